/*
 * Looks for a program file in a fixed order of folders, and starts the command line associated
 * with a file type. SearchFileInPath returns the first hit, so the order of its steps decides
 * which of several equally named files wins. OpenWithAssociatedProgram fetches the command, lets
 * InsertFileName put the file in and hands the result to RunCommand; RunAssociatedProgram runs the
 * fetched command without that step.
 */
#include "common/unreferenced/ProgramSearch.h"

#include "common/FileQuery.h"
#include "common/Process.h"
#include "common/Quoting.h"
#include "common/SysFacts.h"
#include "common/unreferenced/SystemQueries.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/sys/SysEnv.h"

#include <QDir>

namespace {

constexpr int kShowNormal = 5; // the show state of a window shown normally
// The limit counts per folder, so ten PATH folders that do not answer can hold the search for
// about five seconds.
constexpr int kPathFolderLimitMs = 500;

// Every "%1" of the command, in double quotes or bare, replaced by the (already quoted) file in
// one pass, so a "%1" inside the file's own name is never replaced again.
QString InsertFileName(const QString& command, const QString& quoted)
{
    const QString inQuotes = QStringLiteral("\"%1\"");
    const QString bare = QStringLiteral("%1");
    QString out;
    for (qsizetype i = 0; i < command.size();) {
        // The quoted form must be tested first: matching the bare one inside it would leave the
        // command's own quotes around a file that may already carry quotes.
        if (QStringView(command).mid(i).startsWith(inQuotes)) {
            out += quoted;
            i += inQuotes.size();
        } else if (QStringView(command).mid(i).startsWith(bare)) {
            out += quoted;
            i += bare.size();
        } else {
            out += command[i++];
        }
    }
    return out;
}

} // namespace

QString SearchFileInPath(const QString& fileName, const QString& folder)
{
    if (fileName.isEmpty())
        return QString();
    const QString first = folder.isEmpty() ? ExtractFilePath(GetProgramPath()) : folder;
    const QString fixed[] = {
        first + fileName,
        GetSystemRootDir() + fileName,
        GetWinDir() + QStringLiteral("System/") + fileName,
        GetWinDir() + fileName,
    };
    // The array order is the priority; these folders are checked without a time limit.
    for (const QString& candidate : fixed)
        if (FileExists(candidate))
            return candidate;

    TStringList folders;
    // An unset PATH is read as empty text, and the search goes on to the current folder.
    SplitDelimited(GetEnv(QStringLiteral("PATH")).value_or(QString()), folders, QStringLiteral(":"),
                   QChar(0));
    for (int i = 0; i < folders.Count(); ++i) {
        const QString entry = DequoteText(folders[i], QLatin1Char('"'));
        // An empty entry would mean the current folder, which comes last of all.
        if (entry.isEmpty())
            continue;
        const QString candidate = IncludeTrailingPathDelimiter(entry) + fileName;
        if (FileExistsTimed(candidate, kPathFolderLimitMs))
            return candidate;
    }
    const QString current = IncludeTrailingPathDelimiter(QDir::currentPath()) + fileName;
    return FileExists(current) ? current : QString();
}

bool OpenWithAssociatedProgram(const QString& fileName, bool wait, const QString& extension,
                               TMessageSink* messages)
{
    if (fileName.isEmpty())
        return false;
    // A given extension overrides the file's own, so a file can be opened as another type; with
    // neither there is nothing to look up.
    const QString ext = extension.isEmpty() ? ExtractFileExt(fileName) : extension;
    if (ext.isEmpty())
        return false;
    QString command = GetAssociatedCommand(ext, false);
    if (command.isEmpty())
        return false;
    // "-v.txt" becomes "./-v.txt", the same file; this comes before quoting so that the prefix
    // lands inside any quotes.
    const QString file = fileName.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + fileName : fileName;
    const QString quoted = QuoteIfNeeded(file, QLatin1Char('\t'), QLatin1Char('"'));
    return RunCommand(InsertFileName(command, quoted), wait, kShowNormal, false, QString(), messages) != 0;
}

bool RunAssociatedProgram(const QString& extension, int showCmd, TMessageSink* messages)
{
    const QString command = GetAssociatedCommand(extension, false);
    if (command.isEmpty())
        return false;
    return RunCommand(command, false, showCmd, false, QString(), messages) != 0;
}
