/*
 * Turns the dates of server and local files into a list of copy and remove steps, and that list
 * into a shell script that works after the program has ended. PlanUpdate makes the plan, each copy
 * step's checksum is then filled in with a value as FileSha256 gives it, and WriteUpdateScript
 * stores the text built by UpdateScriptText. Inside the script the shell variable failed carries
 * the state: once it is set, no further file is copied or put in place, while cleanup, report and
 * restart still follow.
 */
#include "update/UpdateScript.h"

#include "common/FileQuery.h"
#include "common/TempPaths.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SafePath.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fixed part in front of the steps: the two helpers the steps call and the message for a
// failed update. A copy counts only when its size and SHA-256 equal those of its source, read
// both before and after the copy, so a source that changes meanwhile fails the update too.
constexpr char kHead[] = R"SH(#!/bin/sh
# Brings Kurvex up to date from the file server once the program has ended. Every file is
# copied beside the one it replaces and checked against its source and against the sum the
# program found when it looked at it; the copies are put in place only when all of them
# arrived whole, so a failed update leaves the program as it was.
failed=
running=
report=
update_id=

# tell REASON: on the terminal, in the report the program's next start shows, and on the desktop.
tell() {
	echo "Kurvex: the update from the file server failed: $1" >&2
	if [ -n "$report" ]; then
		printf '%s\n%s\n' "$update_id" "$1" > "$report.part" && mv -f -- "$report.part" "$report"
	fi
	if command -v notify-send >/dev/null 2>&1; then
		notify-send 'Kurvex' "The update from the file server failed: $1" >/dev/null 2>&1
	fi
}

# bring SOURCE TARGET SHA256: copies SOURCE beside TARGET, with the mode of TARGET when it
# exists. The copy keeps the source's date, so the program's next start finds nothing newer to
# bring. The copy must hold the bytes the program looked at: by the time this runs, someone may
# have put other files where the source was.
bring() {
	[ -z "$failed" ] || return 0
	size=$(wc -c < "$1") && sum=$(sha256sum < "$1") &&
		cp --preserve=timestamps -- "$1" "$2.kvupdate" &&
		{ [ ! -e "$2" ] || chmod --reference="$2" -- "$2.kvupdate"; } &&
		[ "$(wc -c < "$2.kvupdate")" = "$size" ] && [ "$(sha256sum < "$2.kvupdate")" = "$sum" ] &&
		[ "$(wc -c < "$1")" = "$size" ] && [ "$(sha256sum < "$1")" = "$sum" ] ||
		{ failed="$1 did not arrive whole"; return 0; }
	[ "$(sha256sum < "$2.kvupdate" | cut -d' ' -f1)" = "$3" ] ||
		failed="$1 is not the file that was checked before the update"
}

# put TARGET: replaces TARGET by its checked copy.
put() {
	[ -z "$failed" ] || return 0
	mv -f -- "$1.kvupdate" "$1" || failed="$1 could not be replaced"
}

)SH";

} // namespace

// The sum comes out as 64 lowercase digits, the form sha256sum prints, because the script compares
// the two as text. An empty file still has a sum, so an empty result always means failure.
QString FileSha256(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct stat st = {};
    QFile file;
    // The type is checked on the open descriptor, not on the path, so the file judged is the one
    // read even if the name is replaced meanwhile. Once the QFile has opened it, the descriptor is
    // closed with the QFile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

namespace {

const QString kLibrary = QString::fromLatin1(UpdateLibraryName);
const QString kHelper = QString::fromLatin1(UpdateHelperName);

} // namespace

// Leaves Sha256, ReportPath and UpdateId empty. The caller must set the sum of each copy step
// before the script is written, since a step without one makes the whole update fail.
TUpdatePlan PlanUpdate(const TUpdateRequest& request, qint64 programPid)
{
    TUpdatePlan plan;
    plan.ProgramPid = programPid;
    const QString& src = request.Source;
    const QString& exe = request.Program;
    const auto bringWhenNewer = [&plan](const QString& from, const QString& to) {
        if (IsFileNewer(from, to))
            plan.Steps.append({from, to});
    };
    // No date is compared here or for the library: the request already holds that decision.
    if (request.BringProgram)
        plan.Steps.append({src, exe});
    if (request.Japanese)
        bringWhenNewer(ChangeFileExt(src, QStringLiteral(".jpn")),
                       ChangeFileExt(exe, QStringLiteral(".jpn")));
    if (request.CopyHelpFiles)
        for (const char* ext : {".chm", ".hlp", ".cnt", ".txt"})
            bringWhenNewer(ChangeFileExt(src, QString::fromLatin1(ext)),
                           ChangeFileExt(exe, QString::fromLatin1(ext)));
    // The suffix has no dot, so a program "kurvex" gives "kurvexSelvane". The empty source marks
    // the step as a removal.
    const QString oldHelper = ChangeFileExt(exe, QString::fromLatin1(UpdateOldHelperSuffix));
    if (FileExists(oldHelper))
        plan.Steps.append({QString(), oldHelper});
    const QString serverDir = ExtractFilePath(src);
    const QString programDir = ExtractFilePath(exe);
    bringWhenNewer(serverDir + kHelper, programDir + kHelper);
    if (request.LibraryNewer)
        plan.Steps.append({serverDir + kLibrary, programDir + kLibrary});
    if (request.Restart)
        plan.Restart = QStringList{exe} + request.Parameters;
    return plan;
}

// Nothing is special to the shell within single quotes except the quote itself, so each one closes
// the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString ShellQuote(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString UpdateScriptText(const TUpdatePlan& plan)
{
    QString s = QString::fromUtf8(kHead);
    // Must follow the fixed head, which sets both variables to empty. Without a report path they
    // stay so, and tell writes no report.
    if (!plan.ReportPath.isEmpty())
        s += QStringLiteral("report=") + ShellQuote(plan.ReportPath) + QStringLiteral("\nupdate_id=") +
             ShellQuote(plan.UpdateId) + u'\n';
    // Deleting a running program's file is possible here, so its end is waited for by its
    // process, and only for a while: a program that does not end gets no new files.
    s += QStringLiteral("n=0\nwhile kill -0 %1 2>/dev/null; do\n"
                        "\tif [ \"$n\" -ge %2 ]; then\n"
                        "\t\trunning=1\n"
                        "\t\tfailed='the program did not end'\n"
                        "\t\tbreak\n"
                        "\tfi\n"
                        "\tn=$((n + 1))\n"
                        "\tsleep 1\n"
                        "done\n")
             .arg(plan.ProgramPid)
             .arg(plan.WaitSeconds);
    // All copies are made before the first one is put in place. A missing sum is still written as
    // '', which keeps the argument count at three and matches no file.
    for (const TUpdateStep& step : plan.Steps)
        if (!step.Source.isEmpty())
            s += QStringLiteral("bring ") + ShellQuote(step.Source) + u' ' + ShellQuote(step.Target) + u' ' +
                 ShellQuote(step.Sha256) + u'\n';
    s += QStringLiteral("if [ -z \"$failed\" ]; then\n");
    // Removals stand inside the same condition, so the old helper's file stays when a copy failed.
    for (const TUpdateStep& step : plan.Steps)
        s += step.Source.isEmpty() ? QStringLiteral("\trm -f -- ") + ShellQuote(step.Target) + u'\n'
                                   : QStringLiteral("\tput ") + ShellQuote(step.Target) + u'\n';
    s += QStringLiteral("fi\n");
    // Outside the condition, so that a failed update's copies go as well. After a success they
    // have been renamed and rm -f finds nothing.
    for (const TUpdateStep& step : plan.Steps)
        if (!step.Source.isEmpty())
            s += QStringLiteral("rm -f -- ") +
                 ShellQuote(step.Target + QString::fromLatin1(UpdateCopySuffix)) + u'\n';
    // Exported before the restart below, because the new program gets the variable only through
    // its inherited environment.
    s += QStringLiteral("if [ -n \"$failed\" ]; then\n"
                        "\ttell \"$failed\"\n"
                        "\t%1=1\n"
                        "\texport %1\n"
                        "fi\n")
             .arg(QString::fromLatin1(UpdateFailedVariable));
    // A failed update still restarts the program, unless the old one never ended and would then
    // run twice. The & lets the script go on to remove itself.
    if (!plan.Restart.isEmpty()) {
        QStringList words;
        for (const QString& word : plan.Restart)
            words.append(ShellQuote(word));
        s += QStringLiteral("if [ -z \"$running\" ]; then\n\t") + words.join(u' ') +
             QStringLiteral(" &\nfi\n");
    }
    s += QStringLiteral("rm -f -- ") + ShellQuote(plan.ScriptPath) + u'\n';
    // A bare exit returns the status of the test before it: 0 after a success, 1 after a failure.
    s += QStringLiteral("[ -z \"$failed\" ]\nexit\n");
    return s;
}

QString UpdateScriptFolderProblem()
{
    return TrustedPathProblem(GetTempDir() + QStringLiteral("$$update.sh"), true);
}

QString WriteUpdateScript(TUpdatePlan& plan)
{
    const QString path = MakeTempFileName(QStringLiteral("$$update"), QStringLiteral(".sh"));
    if (path.isEmpty())
        return QString();
    // Set before the text is built, since the script's own rm line names this path.
    plan.ScriptPath = path;
    // Encoded as file names are, so the paths in the script name the same files that the program
    // opens.
    const QByteArray bytes = QFile::encodeName(UpdateScriptText(plan));
    // The name was created just now, exclusively and for the owner only; it is opened again
    // through the temporary folder as it was judged, without following links, and must still
    // be that one file before it is made runnable.
    bool written = false;
    const int fd = OpenJudgedFile(path, TPathTrust::OwnInSticky, O_WRONLY | O_TRUNC | O_NOFOLLOW, 0);
    if (fd >= 0) {
        struct stat st = {};
        written = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                  st.st_nlink == 1 && ::fchmod(fd, 0700) == 0;
        qsizetype done = 0;
        // One write may take only part: of 5000 bytes, 4096 may go first and the loop then sends
        // the other 904. An interrupted call is repeated; any other error, or a write of nothing,
        // ends the loop as a failure.
        while (written && done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            done += n > 0 ? n : 0;
        }
        // The close comes first in the condition so that it runs even after a failed write; its
        // own error counts too, as it may report data that was not stored.
        written = ::close(fd) == 0 && written;
    }
    // A partly written script must not stay where it could be run, and the cleared path keeps the
    // plan from naming a removed file.
    if (!written) {
        RemoveJudgedFile(path, TPathTrust::OwnInSticky);
        plan.ScriptPath.clear();
        return QString();
    }
    return path;
}
