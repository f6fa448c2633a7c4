// Saves the started program refuses, as its user meets them: a project the user made read-only,
// saved by a user who is not the superuser (whom no permission stops); a picture exported to a
// name that is a link to nothing; and the program's own temporary files where TMPDIR names a
// folder open to all that lacks the sticky bit, where any other user could rename them.

#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using kvtest::Utf16;

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

mode_t ModeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// The user (not the superuser) made the project read-only: the program run by that user saves
// nothing over it, though the folder is the user's and would let the new file be renamed into its
// place; it answers 0 and says why. The same project left writable is saved, so the refusal is
// the read-only file's.
TEST(RefusedSaves, AProjectTheUserMadeReadOnlyIsNotSavedOver)
{
    if (kvtest::AsAnotherUser([] { return 0; }) < 0)
        GTEST_SKIP() << "running the program as a user who is not the superuser needs the superuser's rights";
    const QString setpriv = QStringLiteral("/usr/bin/setpriv");
    if (!QFileInfo(setpriv).isExecutable())
        GTEST_SKIP() << "no setpriv to start the program as another user";
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        kvtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        // That user's home, with the program's settings, run-time folder and a project.
        const QString home = dir.File(QStringLiteral("home"));
        const QString config = home + QStringLiteral("/.config");
        const QString runtime = home + QStringLiteral("/run");
        ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/VESTRA")));
        ASSERT_TRUE(QDir().mkpath(runtime));
        dir.Write(QStringLiteral("home/.config/VESTRA/Kurvex.ini"),
                  "[Kurvex]\r\nVersion=4.2.0.0\r\n[option]\r\nUpdateCheck=0\r\n");
        const QString project = home + QStringLiteral("/plan.kvx");
        for (const char* name : {"sample.kvx", "weather.csv"})
            ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QLatin1String(name),
                                    home + u'/' + QLatin1String(name)));
        ASSERT_TRUE(QFile::rename(home + QStringLiteral("/sample.kvx"), project));
        for (const QString& path :
             {home, config, config + QStringLiteral("/VESTRA"), config + QStringLiteral("/VESTRA/Kurvex.ini"),
              runtime, project, home + QStringLiteral("/weather.csv")})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kvtest::kOtherUser, kvtest::kOtherUser),
                      0);
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(project).constData(), readOnly ? 0444 : 0644), 0);
        const QByteArray before = ReadAll(project);

        kvtest::TRunningKurvex program;
        program.Launcher = {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups")};
        ASSERT_TRUE(program.Start(
            {project}, "offscreen", nullptr,
            {QStringLiteral("QT_LOGGING_RULES=*.warning=false"), QStringLiteral("HOME=") + home,
             QStringLiteral("XDG_CONFIG_HOME=") + config, QStringLiteral("XDG_RUNTIME_DIR=") + runtime}))
            << program.Failure().toStdString();
        const QString socket = runtime + QStringLiteral("/kurvex.sock");
        int answer = 2;
        ASSERT_TRUE(kvtest::PollUntil([&] {
            answer = kvtest::SendAsAnotherUser(socket, 2, QByteArray());
            return answer != 2 || !program.Running();
        })) << program.Stderr().toStdString();
        if (readOnly) {
            EXPECT_EQ(ReadAll(project), before);
            EXPECT_EQ(ModeOf(project), mode_t(0444));
            ASSERT_EQ(answer, 0) << program.Stderr().toStdString();
            EXPECT_TRUE(program.WaitForStderr(QStringLiteral("plan.kvx"))) << program.Failure().toStdString();
            EXPECT_TRUE(program.Running()) << "the program stays with the project it could not save";
        } else {
            EXPECT_EQ(answer, 1) << program.Stderr().toStdString();
            int status = 0;
            EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Failure().toStdString();
        }
    }
}

// A picture exported to a name that is a link to nothing in the user's own folder: nothing is
// written, neither where the link leads (a free name in a folder that is there, or a folder
// that is not) nor in the link's place, which stays a link. A free name beside it is written.
TEST(RefusedSaves, AnExportToALinkToNothingIsRefused)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("elsewhere"))));
    kvtest::TRunningKurvex program;
    kvtest::StartOn(program, {sample});
    for (const char* leadsTo : {"elsewhere/page.png", "gone/page.png"}) {
        SCOPED_TRACE(leadsTo);
        const QString target = dir.File(QString::fromLatin1(leadsTo));
        const QString link = dir.File(QStringLiteral("page.png"));
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(link)), 0)
            << program.Stderr().toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link is not replaced by a file";
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("gone"))));
    kvtest::ExpectAnExport(program, dir, 1);
}

// TMPDIR names a folder of the user's that every user may write, but without the sticky bit:
// others could rename or remove what the program makes there. A member of an archive that
// another process opens is unpacked elsewhere (the user's private folder), and read.
TEST(RefusedSaves, TheProgramsOwnFilesAreNotMadeInAFolderOpenToAllWithoutTheStickyBit)
{
    kvtest::TempDir dir;
    const QString open = dir.File(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    // A folder's modification time moves with every entry made or removed in it: set long ago,
    // it tells whether anything came and went.
    const timespec longAgo[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(open).constData(), longAgo, 0), 0);
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("small.csv"), "x,y\n1,2\n2,4\n3,9\n");
    const QString archive = dir.Write(QStringLiteral("arc.zip"), zip.Bytes());

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(
        program.Start({}, "offscreen", nullptr,
                      {QStringLiteral("QT_LOGGING_RULES=*.warning=false"), QStringLiteral("TMPDIR=") + open}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(
        kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(archive + QStringLiteral("|small.csv"))), 1)
        << program.Stderr().toStdString();
    kvtest::ExpectAnExport(program, dir, 1);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(open).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, longAgo[1].tv_sec) << "something was made in the folder open to all";
    EXPECT_TRUE(QDir(open).isEmpty());
}
