// Every file the program creates, replaces, renames or deletes, and every folder it lists, goes
// through one door: the path walk of platform/rtl and the descriptor calls behind it. This test
// reads the product's sources and names, by file and line, every writer found anywhere else, so
// that the next one is caught the day it is written.

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Programs run while the program is built, never shipped with it: they write the build's own
// generated files.
const QSet<QString> BuildTools = {
    QStringLiteral("encoding/tools/GenCodeTables.cpp"), // the code page tables
    QStringLiteral("app/icons/RenderIcons.cpp"),        // the icons' pixels
};

// The door.
const QSet<QString> Door = {
    QStringLiteral("platform/rtl/SafePath.cpp"),
    QStringLiteral("platform/rtl/FileUtils.cpp"),
    QStringLiteral("platform/rtl/FolderAt.cpp"),
    QStringLiteral("platform/rtl/JudgedFolder.cpp"),
};

// The source with its comments blanked out (line breaks kept), once with the string literals as
// they are, once with their content blanked too: the patterns look at code only, the arguments
// are read with their texts.
struct TSource
{
    QString Text;
    QString Code;
};

TSource Strip(const QString& source)
{
    TSource out{source, source};
    const auto blank = [&](qsizetype from, qsizetype to, bool inText) {
        for (qsizetype i = from; i < to; ++i) {
            if (out.Code[i] != u'\n')
                out.Code[i] = u' ';
            if (inText && out.Text[i] != u'\n')
                out.Text[i] = u' ';
        }
    };
    const qsizetype n = source.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = source[i];
        const QChar next = i + 1 < n ? source[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype end = source.indexOf(u'\n', i);
            end = end < 0 ? n : end;
            blank(i, end, true);
            i = end;
        } else if (c == u'/' && next == u'*') {
            qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end, true);
            i = end;
        } else if (c == u'R' && next == u'"' &&
                   (i == 0 || !(source[i - 1].isLetterOrNumber() || source[i - 1] == u'_'))) {
            const qsizetype open = source.indexOf(u'(', i + 2);
            const QString delimiter = u')' + source.mid(i + 2, open - i - 2) + u'"';
            qsizetype end = source.indexOf(delimiter, open);
            end = end < 0 ? n : end + delimiter.size();
            blank(open + 1, end - delimiter.size(), false);
            i = end;
        } else if (c == u'"' || (c == u'\'' && (i == 0 || !source[i - 1].isLetterOrNumber()))) {
            qsizetype j = i + 1;
            while (j < n && source[j] != c && source[j] != u'\n')
                j += source[j] == u'\\' ? 2 : 1;
            blank(i + 1, std::min(j, n), false);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The arguments of the call whose "(" is at `open`, split at the commas outside brackets and
// strings (found in the code), each as the text has it.
QStringList Arguments(const TSource& s, qsizetype open)
{
    QStringList args;
    int depth = 0;
    qsizetype from = open + 1;
    for (qsizetype i = open; i < s.Code.size(); ++i) {
        const QChar c = s.Code[i];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth == 0) {
                const QString last = s.Text.mid(from, i - from).trimmed();
                if (!last.isEmpty() || !args.isEmpty())
                    args << last;
                break;
            }
        } else if (c == u',' && depth == 1) {
            args << s.Text.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    return args;
}

// What stands right before a name: "." or "->" (a member), "X::" (qualified by X), "::" (the
// global one) or nothing.
struct TQualifier
{
    bool Member = false;
    QString Scope; // "" for a plain name, "::" for the global one
    qsizetype Start = 0;
};

TQualifier QualifierBefore(const QString& code, qsizetype at)
{
    TQualifier q;
    qsizetype i = at;
    while (i > 0 && code[i - 1].isSpace())
        --i;
    if (i > 0 && code[i - 1] == u'.') {
        q.Member = true;
        q.Start = i - 1;
    } else if (i > 1 && code[i - 1] == u'>' && code[i - 2] == u'-') {
        q.Member = true;
        q.Start = i - 2;
    } else if (i > 1 && code[i - 1] == u':' && code[i - 2] == u':') {
        qsizetype j = i - 2;
        while (j > 0 && IsWordChar(code[j - 1]))
            --j;
        q.Scope = j == i - 2 ? QStringLiteral("::") : code.mid(j, i - 2 - j);
    }
    return q;
}

// The receiver of a member call ending at `dot`: a name, or a temporary "QDir(...)".
QString ReceiverType(const QString& code, qsizetype dot, const QHash<QString, QString>& declared)
{
    qsizetype i = dot;
    while (i > 0 && code[i - 1].isSpace())
        --i;
    if (i > 0 && code[i - 1] == u')') {
        int depth = 0;
        qsizetype j = i - 1;
        for (; j >= 0; --j) {
            if (code[j] == u')')
                ++depth;
            else if (code[j] == u'(' && --depth == 0)
                break;
        }
        qsizetype k = j;
        while (k > 0 && IsWordChar(code[k - 1]))
            --k;
        return code.mid(k, j - k);
    }
    qsizetype k = i;
    while (k > 0 && IsWordChar(code[k - 1]))
        --k;
    return declared.value(code.mid(k, i - k));
}

const QStringList FileTypes = {QStringLiteral("QFile"), QStringLiteral("QDir"), QStringLiteral("QSaveFile"),
                               QStringLiteral("QTemporaryFile"), QStringLiteral("QFileDevice")};

// Calls by name of the system and C library that create, change, remove or list by path.
const QSet<QString> PathCalls = {
    QStringLiteral("unlink"),    QStringLiteral("unlinkat"),    QStringLiteral("rename"),
    QStringLiteral("renameat"),  QStringLiteral("renameat2"),   QStringLiteral("rmdir"),
    QStringLiteral("mkdir"),     QStringLiteral("mkdirat"),     QStringLiteral("symlink"),
    QStringLiteral("symlinkat"), QStringLiteral("link"),        QStringLiteral("linkat"),
    QStringLiteral("truncate"),  QStringLiteral("creat"),       QStringLiteral("mkstemp"),
    QStringLiteral("mkostemp"),  QStringLiteral("mkstemps"),    QStringLiteral("mkdtemp"),
    QStringLiteral("tmpfile"),   QStringLiteral("mkfifo"),      QStringLiteral("mkfifoat"),
    QStringLiteral("mknod"),     QStringLiteral("mknodat"),     QStringLiteral("chmod"),
    QStringLiteral("fchmodat"),  QStringLiteral("chown"),       QStringLiteral("lchown"),
    QStringLiteral("fchownat"),  QStringLiteral("utime"),       QStringLiteral("utimes"),
    QStringLiteral("utimensat"), QStringLiteral("opendir"),     QStringLiteral("scandir"),
    QStringLiteral("glob"),      QStringLiteral("nftw"),        QStringLiteral("setxattr"),
    QStringLiteral("lsetxattr"), QStringLiteral("removexattr"),
    // A command of the shell, and a file a spawned program is given open, write where they like.
    QStringLiteral("system"),    QStringLiteral("popen"),       QStringLiteral("posix_spawn_file_actions_addopen"),
};
// Members of QFile and QDir objects that change the file system.
const QSet<QString> FileMembers = {QStringLiteral("remove"),     QStringLiteral("rename"),
                                   QStringLiteral("copy"),       QStringLiteral("link"),
                                   QStringLiteral("resize"),     QStringLiteral("setPermissions"),
                                   QStringLiteral("moveToTrash"), QStringLiteral("setFileTime")};
// Members that only folders and printers have.
const QSet<QString> PathMembers = {QStringLiteral("mkdir"),
                                   QStringLiteral("mkpath"),
                                   QStringLiteral("rmdir"),
                                   QStringLiteral("rmpath"),
                                   QStringLiteral("removeRecursively"),
                                   QStringLiteral("entryList"),
                                   QStringLiteral("entryInfoList"),
                                   QStringLiteral("setOutputFileName")};
// Types whose objects write or list by path as they are made.
const QSet<QString> WriterTypes = {QStringLiteral("ofstream"),      QStringLiteral("fstream"),
                                   QStringLiteral("wofstream"),     QStringLiteral("wfstream"),
                                   QStringLiteral("basic_ofstream"), QStringLiteral("basic_fstream"),
                                   QStringLiteral("filebuf"),       QStringLiteral("basic_filebuf"),
                                   QStringLiteral("QSaveFile"),     QStringLiteral("QTemporaryFile"),
                                   QStringLiteral("QTemporaryDir"), QStringLiteral("QLockFile"),
                                   QStringLiteral("QDirIterator")};
const QSet<QString> FilesystemCalls = {QStringLiteral("remove"),
                                       QStringLiteral("remove_all"),
                                       QStringLiteral("rename"),
                                       QStringLiteral("copy"),
                                       QStringLiteral("copy_file"),
                                       QStringLiteral("copy_symlink"),
                                       QStringLiteral("create_directory"),
                                       QStringLiteral("create_directories"),
                                       QStringLiteral("create_symlink"),
                                       QStringLiteral("create_hard_link"),
                                       QStringLiteral("create_directory_symlink"),
                                       QStringLiteral("resize_file"),
                                       QStringLiteral("permissions"),
                                       QStringLiteral("directory_iterator"),
                                       QStringLiteral("recursive_directory_iterator")};

// Flags an open may carry and still only read.
bool ReadOnlyFlags(const QString& flags)
{
    static const QSet<QString> reading = {
        QStringLiteral("O_RDONLY"),   QStringLiteral("O_CLOEXEC"),   QStringLiteral("O_DIRECTORY"),
        QStringLiteral("O_NOFOLLOW"), QStringLiteral("O_NONBLOCK"),  QStringLiteral("O_NOCTTY"),
        QStringLiteral("O_PATH"),     QStringLiteral("O_LARGEFILE"), QStringLiteral("O_NOATIME"),
    };
    for (const QString& flag : flags.split(u'|'))
        if (!reading.contains(flag.trimmed()))
            return false;
    return true;
}

// Why the call or name at `at` writes outside the door; empty when it does not.
QString Offence(const TSource& s, qsizetype at, const QString& name, const QHash<QString, QString>& declared)
{
    const QString& code = s.Code;
    qsizetype after = at + name.size();
    while (after < code.size() && code[after].isSpace())
        ++after;
    const bool call = after < code.size() && code[after] == u'(';
    const TQualifier q = QualifierBefore(code, at);

    if (WriterTypes.contains(name) && !q.Member)
        return name + QStringLiteral(" writes by path");
    // The toolkit's settings write a file of their own by path; only the class's own names
    // ("QSettings::setPath", which sends them nowhere) are no settings object.
    if (name == u"QSettings" && !q.Member && !(after + 1 < code.size() && code[after] == u':' && code[after + 1] == u':'))
        return name + QStringLiteral(" writes by path");
    // Writers made on a path or on a device (a buffer in memory): only the first kind writes. A
    // writer is made where the type is followed by its arguments, by a name and its arguments,
    // or (make_unique<T>) by ">" and its arguments; elsewhere the type is only named.
    if (name == u"QImageWriter" || name == u"QPdfWriter" || name == u"QTextDocumentWriter") {
        qsizetype open = after;
        if (open < code.size() && (IsWordChar(code[open]) || code[open] == u'>')) {
            open += code[open] == u'>' ? 1 : 0;
            while (open < code.size() && IsWordChar(code[open]))
                ++open;
            while (open < code.size() && code[open].isSpace())
                ++open;
        }
        const QStringList args =
            open < code.size() && code[open] == u'(' ? Arguments(s, open) : QStringList();
        if (!args.isEmpty() && !args.first().startsWith(u'&'))
            return name + QStringLiteral(" writes by path");
        return {};
    }
    if (!call)
        return {};
    const QStringList args = Arguments(s, after);
    const bool plain = !q.Member && (q.Scope.isEmpty() || q.Scope == u"::" || q.Scope == u"std");
    if (plain && PathCalls.contains(name))
        return name + QStringLiteral("()");
    if (plain && name == u"remove" && args.size() == 1)
        return QStringLiteral("remove() of a file");
    if (plain && (name == u"open" || name == u"open64" || name == u"openat" || name == u"openat64")) {
        const qsizetype index = name.startsWith(u"openat") ? 2 : 1;
        if (args.size() <= index || !ReadOnlyFlags(args[index]))
            return name + QStringLiteral("() that may write: ") + args.join(QStringLiteral(", "));
        return {};
    }
    if (plain && (name == u"fopen" || name == u"fopen64" || name == u"freopen")) {
        const QString mode = args.size() > 1 ? args[1] : QString();
        if (!mode.startsWith(u'"') || mode.contains(u'w') || mode.contains(u'a') || mode.contains(u'+'))
            return name + QStringLiteral("() for writing: ") + mode;
        return {};
    }
    if (FileTypes.contains(q.Scope) && FileMembers.contains(name))
        return q.Scope + QStringLiteral("::") + name + QStringLiteral("()");
    if ((q.Scope == u"filesystem" || q.Scope == u"fs") && FilesystemCalls.contains(name))
        return QStringLiteral("std::filesystem::") + name + QStringLiteral("()");
    if ((q.Scope == u"filesystem" || q.Scope == u"fs") && name == u"last_write_time" && args.size() > 1)
        return QStringLiteral("std::filesystem::last_write_time() that sets it");
    if (name == u"removeServer" && (q.Scope == u"QLocalServer" || q.Member))
        return QStringLiteral("removeServer() of a socket by path");
    if (!q.Member)
        return {};
    if (PathMembers.contains(name))
        return QStringLiteral(".") + name + QStringLiteral("()");
    if ((name == u"setStandardOutputFile" || name == u"setStandardErrorFile") &&
        !(args.size() == 1 && args.first().contains(QStringLiteral("nullDevice"))))
        return QStringLiteral(".") + name + QStringLiteral("() to a file");
    if (name == u"save" && !args.isEmpty() && !args.first().startsWith(u'&'))
        return QStringLiteral(".save() to a path");
    const QString receiver = ReceiverType(code, q.Start, declared);
    if (FileMembers.contains(name) && FileTypes.contains(receiver))
        return receiver + QStringLiteral(".") + name + QStringLiteral("()");
    static const QRegularExpression writeModes(
        QStringLiteral("\\b(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\\b"));
    if (name == u"open" && receiver != u"QBuffer" && writeModes.match(args.join(u',')).hasMatch())
        return QStringLiteral(".open() for writing");
    // A file opened in a mode the line does not say (a variable): it may be a writing one.
    static const QRegularExpression readMode(QStringLiteral("\\bReadOnly\\b"));
    if (name == u"open" && FileTypes.contains(receiver) && !readMode.match(args.join(u',')).hasMatch())
        return QStringLiteral(".open() in a mode not said to read");
    return {};
}

// Every writer in one file's text, as "<file>:<line>: <what>: <the line>".
QStringList Offenders(const QString& file, const QString& source)
{
    const TSource s = Strip(source);
    // The objects of the file's own declarations that stand for files, folders and buffers.
    QHash<QString, QString> declared;
    static const QRegularExpression declaration(QStringLiteral(
        "\\b(QFile|QDir|QSaveFile|QTemporaryFile|QFileDevice|QBuffer)\\b\\s*[*&]?\\s*(\\w+)\\s*[({;=]"));
    for (auto it = declaration.globalMatch(s.Code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        declared.insert(m.captured(2), m.captured(1));
    }
    QStringList found;
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    const QStringList lines = source.split(u'\n');
    for (auto it = word.globalMatch(s.Code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype lineStart = s.Code.lastIndexOf(u'\n', m.capturedStart()) + 1;
        if (s.Code.mid(lineStart, m.capturedStart() - lineStart).trimmed().startsWith(u'#'))
            continue; // an include names a header, not a call
        const QString why = Offence(s, m.capturedStart(), m.captured(), declared);
        if (why.isEmpty())
            continue;
        const int line = int(s.Code.left(m.capturedStart()).count(u'\n'));
        found
            << QStringLiteral("%1:%2: %3: %4").arg(file).arg(line + 1).arg(why, lines.value(line).trimmed());
    }
    return found;
}

// Writers and look-alikes, each as a line of code: the scan catches the first kind and passes
// the second, so that it neither misses a writer nor buries one among false alarms.
TEST(OneDoor, TheScanTellsWritersFromLookAlikes)
{
    const struct
    {
        const char* Code;
        bool Writer;
    } cases[] = {
        {"::unlink(path);", true},
        {"unlinkat(folder, name, 0);", true},
        {"if (rename(a, b) != 0) {}", true},
        {"std::remove(\"f\");", true},
        {"::mkdir(p, 0700);", true},
        {"link(temp.c_str(), target.c_str());", true},
        {"DIR* d = ::opendir(p);", true},
        {"int fd = ::open(p, O_WRONLY | O_CREAT | O_EXCL, 0600);", true},
        {"int fd = ::openat(dir, n,\n    flags, 0644);", true},
        {"FILE* f = fopen(p, \"ab\");", true},
        {"std::ofstream out(p);", true},
        {"QSaveFile f(p);", true},
        {"QFile::remove(p);", true},
        {"QFile file(p); file.open(QIODevice::WriteOnly);", true},
        {"QFile f(p); f.rename(q);", true},
        {"QDir dir(p); dir.remove(n);", true},
        {"QDir(p).removeRecursively();", true},
        {"QDir().mkpath(p);", true},
        {"QStringList l = QDir(p).entryList();", true},
        {"printer->setOutputFileName(path);", true},
        {"QPdfWriter pdf(path);", true},
        {"auto pdf = std::make_unique<QPdfWriter>(path);", true},
        {"process.setStandardOutputFile(log);", true},
        {"image.save(path, \"PNG\");", true},
        {"std::filesystem::remove_all(p);", true},
        {"QSettings settings(org, app); settings.setValue(k, v);", true},
        {"auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);", true},
        {"std::wofstream out(p);", true},
        {"QTextDocumentWriter writer(path);", true},
        {"std::system(command);", true},
        {"FILE* p = popen(command, \"r\");", true},
        {"posix_spawn_file_actions_addopen(&a, 1, path, O_WRONLY | O_CREAT, 0644);", true},
        {"QFile f(p); f.setFileTime(t, QFileDevice::FileModificationTime);", true},
        {"QLocalServer::removeServer(name);", true},
        {"QFile f(p); f.open(mode);", true},
        {"std::filesystem::copy_symlink(a, b);", true},
        {"std::filesystem::last_write_time(p, t);", true},
        {"v.erase(std::remove(v.begin(), v.end(), x), v.end());", false},
        {"bytes.truncate(3);", false},
        {"text.remove(0, 1); list.remove(x);", false},
        {"QBuffer buffer; buffer.open(QIODevice::WriteOnly);", false},
        {"QFile f(p); f.open(QIODevice::ReadOnly);", false},
        {"FILE* f = fopen(p, \"rb\");", false},
        {"int fd = ::open(p, O_RDONLY | O_CLOEXEC | O_NONBLOCK);", false},
        {"int fd = ::openat(dir, \".\", O_RDONLY | O_DIRECTORY);", false},
        {"DIR* d = ::fdopendir(fd);", false},
        {"int fd = OpenJudgedFile(p, TPathTrust::Named, O_WRONLY | O_CREAT, 0644);", false},
        {"RemoveFileAt(folder, name); RenameAt(a, b, c, d, false);", false},
        {"// ::unlink(path) is what this must never do", false},
        {"const char* s = \"rm -- x; mkdir(y)\";", false},
        {"const QString s = R\"(unlink(x))\";", false},
        {"painter.save(); painter->save();", false},
        {"process.setStandardOutputFile(QProcess::nullDevice());", false},
        {"QImageWriter writer(&buffer, \"bmp\");", false},
        {"auto pdf = std::make_unique<QPdfWriter>(&pages);", false},
        {"std::unique_ptr<QPdfWriter> Pdf;\nFill(path);", false},
        {"#include <QTemporaryFile>", false},
        {"m_tabs.remove(index); hash.remove(key);", false},
        {"QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);", false},
        {"QTextDocumentWriter writer(&buffer, \"HTML\");", false},
        {"const QLocale here = QLocale::system();", false},
        {"QFile f(p); f.open(QIODevice::ReadOnly | QIODevice::Text);", false},
        {"const auto when = std::filesystem::last_write_time(p);", false},
    };
    for (const auto& c : cases) {
        const QStringList found = Offenders(QStringLiteral("case.cpp"), QString::fromUtf8(c.Code));
        EXPECT_EQ(!found.isEmpty(), c.Writer) << c.Code << "\n" << found.join(u'\n').toStdString();
    }
}

// The product's own sources: nothing writes, deletes or lists by path outside the door.
// Writers that are not in the product's sources are out of this scan's sight; the tests that
// hold them run them for real against another user's folder: the toolkit's own settings file,
// saved when a file dialog closes (ToolkitState in tests/app), and the tools that refresh the
// desktop's caches after a file type is registered (Registration in tests/assoc).
TEST(OneDoor, EveryWriterOfTheProductGoesThroughTheDoor)
{
    const QString root = kvtest::SourceDir();
    QStringList offenders;
    int scanned = 0;
    for (const QString& relative : kvtest::ProductSources()) {
        if (BuildTools.contains(relative) || Door.contains(relative))
            continue;
        QFile file(root + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        offenders << Offenders(relative, QString::fromUtf8(file.readAll()));
        ++scanned;
    }
    // The whole product was there to be read: a wrong source folder would pass on nothing.
    EXPECT_GT(scanned, 300) << root.toStdString();
    for (const QString& tool : BuildTools)
        EXPECT_TRUE(QFile::exists(root + u'/' + tool))
            << tool.toStdString() << " is no longer there to leave out";
    for (const QString& door : Door)
        EXPECT_TRUE(QFile::exists(root + u'/' + door)) << door.toStdString() << " is no longer there";
    // By file, then by line.
    std::sort(offenders.begin(), offenders.end(), [](const QString& a, const QString& b) {
        const QStringList x = a.split(u':'), y = b.split(u':');
        return x[0] != y[0] ? x[0] < y[0] : x[1].toInt() < y[1].toInt();
    });
    EXPECT_TRUE(offenders.isEmpty())
        << "Writers outside the door (platform/rtl: SafePath, FileUtils, FolderAt, "
           "JudgedFolder):\n"
        << offenders.join(u'\n').toStdString();
}


// The name of the function whose body holds `at`: the last definition begun at the margin
// before it.
QString EnclosingFunction(const QString& code, qsizetype at)
{
    static const QRegularExpression head(QStringLiteral(R"(^[A-Za-z_][^;\n]*?\b(\w+)\s*\()"),
                                         QRegularExpression::MultilineOption);
    QString name;
    for (auto it = head.globalMatch(code.left(at)); it.hasNext();)
        name = it.next().captured(1);
    return name;
}

// Inside the door a name is put in place of a file, or a file emptied, only by the steps that
// judge whose the file is first (a save's and a copy's write, a rename that replaces, an open
// for writing) or that replace nothing (a rename after finding the name free). Another step
// that replaces or empties would pass another user's file by: it is named here by file, line
// and function, so that it is looked at the day it is written.
TEST(OneDoor, InsideTheDoorOnlyTheJudgedStepsReplaceAFile)
{
    const QMap<QString, QSet<QString>> judged = {
        {QStringLiteral("platform/rtl/FileUtils.cpp"),
         {QStringLiteral("RenameFile"), QStringLiteral("ReplaceFile"), QStringLiteral("WriteJudged")}},
        {QStringLiteral("platform/rtl/FolderAt.cpp"), {QStringLiteral("RenameAt"), QStringLiteral("OpenFileForWritingAt")}},
        {QStringLiteral("platform/rtl/SafePath.cpp"), {QStringLiteral("OpenJudgedFile")}},
        {QStringLiteral("platform/rtl/JudgedFolder.cpp"), {}},
    };
    ASSERT_EQ(QSet<QString>(judged.keyBegin(), judged.keyEnd()), Door) << "every file of the door is looked at";
    static const QRegularExpression replacing(
        QStringLiteral(R"((?<![\w])(renameat|ftruncate|truncate|creat)\s*\(|\bO_TRUNC\b)"));
    const QString root = kvtest::SourceDir();
    QStringList offenders;
    for (auto door = judged.cbegin(); door != judged.cend(); ++door) {
        QFile file(root + u'/' + door.key());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << door.key().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        const TSource s = Strip(text);
        const QStringList lines = text.split(u'\n');
        QSet<QString> seen;
        for (auto it = replacing.globalMatch(s.Code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString function = EnclosingFunction(s.Code, m.capturedStart());
            seen.insert(function);
            if (!door.value().contains(function)) {
                const int line = int(s.Code.left(m.capturedStart()).count(u'\n'));
                offenders << QStringLiteral("%1:%2: %3 in %4(): %5")
                                 .arg(door.key())
                                 .arg(line + 1)
                                 .arg(m.captured(0).trimmed(), function, lines.value(line).trimmed());
            }
        }
        for (const QString& function : door.value())
            EXPECT_TRUE(seen.contains(function)) << door.key().toStdString() << ": " << function.toStdString()
                                                 << "() no longer replaces anything; look at the door again";
    }
    EXPECT_TRUE(offenders.isEmpty()) << "Steps of the door that replace or empty a file without judging whose it is:\n"
                                     << offenders.join(u'\n').toStdString();
}
} // namespace
