#include "platform/sys/FileTypes.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/JudgedFolder.h"
#include "platform/sys/SysEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>

namespace {

QString HomeFolder()
{
    const std::optional<QString> home = GetEnv(QStringLiteral("HOME"));
    return home && !home->isEmpty() ? *home : QDir::homePath();
}

// An XDG base folder: the variable when it holds an absolute path, else the default below home.
QString BaseFolder(const char* variable, const char* fallback)
{
    const std::optional<QString> value = GetEnv(QString::fromLatin1(variable));
    if (value && QDir::isAbsolutePath(*value))
        return QDir::cleanPath(*value);
    return QDir::cleanPath(HomeFolder() + u'/' + QString::fromLatin1(fallback));
}

bool IsNameCharacter(QChar c, bool dotAllowed)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'+' || c == u'-' || (dotAllowed && c == u'.');
}

bool IsPlainName(const QString& text, bool dotAllowed)
{
    if (text.isEmpty() || text.startsWith(u'.') || text.startsWith(u'-'))
        return false;
    for (const QChar c : text)
        if (!IsNameCharacter(c, dotAllowed))
            return false;
    return true;
}

QString XmlEscaped(const QString& text)
{
    QString out = text.toHtmlEscaped();
    // Control characters have no place in XML 1.0; a line break becomes a blank.
    for (QChar& c : out)
        if (c.unicode() < 0x20)
            c = u' ';
    return out;
}

// A value of a desktop entry: backslashes and line breaks written as its escapes.
QString DesktopValue(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

// The files are written as the settings are: never through a link or into a folder that
// another user could have chosen, and no folder is made in a place that others may change.
// A new file is the user's alone, unless others must read it (`mode`).
bool Save(const QString& path, const QByteArray& bytes, QString* error, mode_t mode = 0600)
{
    QString problem;
    if (!ForceTrustedDirectories(path, &problem)) {
        if (error)
            *error = QStringLiteral("%1 is not written: %2").arg(path, problem);
        return false;
    }
    return SaveFileBytes(path, bytes, error, TPathTrust::Own, mode);
}

// mimeapps.list with `mime=entry` as the default application, every other line kept.
QByteArray WithDefaultApplication(const QByteArray& old, const QString& mime, const QString& entry)
{
    const QString section = QStringLiteral("[Default Applications]");
    const QString line = mime + u'=' + entry;
    QStringList lines = QString::fromUtf8(old).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    int header = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == section) {
            header = i;
            break;
        }
    }
    if (header < 0) {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QString());
        lines.append(section);
        lines.append(line);
    } else {
        int i = header + 1;
        bool replaced = false;
        for (; i < lines.size() && !lines[i].trimmed().startsWith(u'['); ++i) {
            const QString key = lines[i].section(u'=', 0, 0).trimmed();
            if (key == mime) {
                lines[i] = line;
                replaced = true;
            }
        }
        if (!replaced)
            lines.insert(header + 1, line);
    }
    return (lines.join(u'\n') + u'\n').toUtf8();
}

// Why a tool that refreshes the cache in `folder` could be led to write where another user
// chose; empty when it may run. The tool writes by name, through whatever links it meets, into
// the folder and, for the MIME cache, into a folder of each media type in it: the folder and
// each folder in it are judged as the folder of a file of the program's own.
QString CacheFoldersProblem(const QString& folder, bool typeFolders)
{
    QStringList names;
    QString problem;
    if (!ListJudgedFolder(folder, TPathTrust::Own, names, &problem))
        return problem.isEmpty() ? QStringLiteral("%1 cannot be listed.").arg(folder) : problem;
    if (!typeFolders)
        return QString();
    for (const QString& name : names) {
        bool refused = false;
        const TDescriptor held(OpenJudgedFolder(folder + u'/' + name, TPathTrust::Own, &problem, &refused));
        // A file of the cache is no folder to write into.
        if (!held.IsOpen() && (refused || errno != ENOTDIR))
            return problem;
    }
    return QString();
}

// Runs a cache refresher when it is installed and every folder it writes is closed to others;
// its outcome does not decide the registration. Why it was not run goes to *notice.
void RunIfInstalled(const QString& tool, const QString& folder, bool typeFolders, QString* notice)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return;
    if (const QString problem = CacheFoldersProblem(folder, typeFolders); !problem.isEmpty()) {
        if (notice) {
            if (!notice->isEmpty())
                *notice += u'\n';
            *notice += QStringLiteral("%1 is not run, the cache stays as it was: %2").arg(tool, problem);
        }
        return;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments({folder});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (process.waitForStarted(5000) && !process.waitForFinished(20000))
        process.kill();
}

} // namespace

QString FileTypeMimeName(const QString& progId)
{
    return QStringLiteral("application/x-") + progId.toLower();
}

QString DesktopExecForProgram(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = program.isEmpty();
    for (const QChar c : program)
        quote = quote || reserved.contains(c);
    QString argument;
    if (quote) {
        argument = QStringLiteral("\"");
        for (const QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                argument += u'\\';
            argument += c;
        }
        argument += u'"';
    } else {
        argument = program;
    }
    argument.replace(u'%', QStringLiteral("%%"));
    return DesktopValue(argument) + QStringLiteral(" %f");
}

bool RegisterFileType(const TFileTypeRegistration& r, QString* error, QString* notice)
{
    if (notice)
        notice->clear();
    QString extension = r.Extension;
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    extension = extension.toLower();
    if (!IsPlainName(extension, false) || !IsPlainName(r.ProgId, true)) {
        if (error)
            *error = QStringLiteral("The file type \"%1\" or its name \"%2\" cannot be registered.")
                         .arg(r.Extension, r.ProgId);
        return false;
    }
    const QString id = r.ProgId.toLower();
    const QString mime = FileTypeMimeName(r.ProgId);
    const QString data = BaseFolder("XDG_DATA_HOME", ".local/share");
    const QString config = BaseFolder("XDG_CONFIG_HOME", ".config");
    const QString listPath = config + QStringLiteral("/mimeapps.list");
    const QString packagePath = data + QStringLiteral("/mime/packages/") + id + QStringLiteral(".xml");
    const QString entryPath = data + QStringLiteral("/applications/") + id + QStringLiteral(".desktop");
    const QString iconPath = data + QStringLiteral("/icons/hicolor/scalable/apps/") + r.IconName + QStringLiteral(".svg");
    // Nothing is written unless every file may be: a registration stopped half-way by a folder
    // of someone else would leave a type that opens with nothing.
    const bool withIcon = !r.IconSvg.isEmpty() && IsPlainName(r.IconName, false);
    QStringList targets{packagePath, entryPath, listPath};
    if (withIcon)
        targets.append(iconPath);
    for (const QString& path : targets) {
        const QString problem = TrustedPathProblem(path);
        if (!problem.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1 is not written: %2").arg(path, problem);
            return false;
        }
    }

    const QString package = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                           "  <mime-type type=\"%1\">\n"
                                           "    <comment>%2</comment>\n"
                                           "    <glob pattern=\"*.%3\"/>\n"
                                           "  </mime-type>\n"
                                           "</mime-info>\n")
                                .arg(mime, XmlEscaped(r.Description), extension);
    if (!Save(packagePath, package.toUtf8(), error))
        return false;

    QString iconLine;
    if (withIcon) {
        if (!Save(iconPath, r.IconSvg, error, 0644))
            return false;
        iconLine = QStringLiteral("Icon=") + r.IconName + u'\n';
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "MimeType=%3;\n"
                                         "%4"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(DesktopValue(r.Description), DesktopExecForProgram(r.ProgramPath), mime,
                                   iconLine);
    const QString entryName = id + QStringLiteral(".desktop");
    // The desktop reads the entry and its icon; nobody else may change them.
    if (!Save(entryPath, entry.toUtf8(), error, 0644))
        return false;

    QByteArray old;
    QFile list(listPath);
    if (QFileInfo::exists(listPath) && !QFileInfo(listPath).isFile()) {
        if (error)
            *error = QStringLiteral("%1 is not a regular file.").arg(listPath);
        return false;
    }
    if (list.exists()) {
        if (!list.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Cannot read %1.").arg(listPath);
            return false;
        }
        old = list.readAll();
        list.close();
    }
    if (!Save(listPath, WithDefaultApplication(old, mime, entryName), error))
        return false;

    RunIfInstalled(QStringLiteral("update-mime-database"), data + QStringLiteral("/mime"), true, notice);
    RunIfInstalled(QStringLiteral("update-desktop-database"), data + QStringLiteral("/applications"), false,
                   notice);
    return true;
}
