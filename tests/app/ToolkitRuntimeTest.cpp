// The toolkit's runtime folder: the toolkit makes it at its start by name, in $XDG_RUNTIME_DIR
// or, where that does not suit it, as "runtime-<user>" in $TMPDIR, whoever's those folders are.
// The program hands it a folder it judged before the toolkit starts, or none.
#include "app/StartUp.h"
#include "common/unreferenced/HandOver.h"
#include "platform/rtl/SessionRuntime.h"
#include "tests/app/HostileRun.h"
#include "tests/support/OtherUserFolders.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::Entries;
using kvtest::OwnAndMode;

// Every entry below `folder`, however deep: what a start made anywhere in it.
QStringList AllBelow(const QString& folder)
{
    QStringList all;
    for (const QString& name : Entries(folder)) {
        all << name;
        const QString path = folder + u'/' + name;
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            for (const QString& inner : AllBelow(path))
                all << name + u'/' + inner;
    }
    return all;
}

} // namespace

// TMPDIR is another user's folder, and so is the folder the runtime folder lies in (missing,
// or there and theirs), or TMPDIR is another user's sticky folder open to all with the user's
// runtime folder open to others. The real program starts: nothing is made in any of the other
// user's folders, the toolkit's runtime folder is the program's own under /tmp, and the error
// output says why the runtime folder named was passed over, for the toolkit and for the socket.
TEST(ToolkitRuntime, TheStartMakesNothingInAnotherUsersFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give folders to another user";
    struct Case
    {
        const char* what;
        mode_t tempMode;   // of TMPDIR, another user's
        const char* run;   // XDG_RUNTIME_DIR below the test's folder
        bool runMade;      // made before the start (with the owner and mode below)
        uid_t runOwner;
        mode_t runMode;
        const char* told;  // "<run>", "<temp>" stand for the folders
    };
    const Case cases[] = {
        {"a runtime folder still to be made in another user's folder", 0755, "theirs/run", false, 0, 0,
         "<temp> belongs to another user."},
        {"another user's runtime folder", 0755, "theirs/run", true, kvtest::kOtherUser, 0700,
         "<temp> belongs to another user."},
        {"another user's sticky temporary folder and a runtime folder open to others", 01777, "run", true, 0, 0755,
         "<run> is open to other users (mode 0755)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        const QString temp = dir.File(QStringLiteral("theirs"));
        ASSERT_TRUE(QDir().mkdir(temp));
        OwnAndMode(temp, kvtest::kOtherUser, c.tempMode);
        const QString run = dir.File(QString::fromLatin1(c.run));
        if (c.runMade) {
            ASSERT_TRUE(QDir().mkdir(run));
            OwnAndMode(run, c.runOwner, c.runMode);
        }
        const QStringList before = AllBelow(dir.Path());

        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({}, "offscreen", nullptr,
                                  {QStringLiteral("TMPDIR=") + temp, QStringLiteral("XDG_RUNTIME_DIR=") + run}))
            << program.Failure().toStdString();
        // Said once the window is up, the toolkit long started: where the commands are served,
        // or why they are off.
        ASSERT_TRUE(program.WaitForStderr(QStringLiteral("emote commands are "))) << program.Failure().toStdString();
        const QString own = RemoteCommandFallbackFolder();
        QString told = QString::fromLatin1(c.told);
        told.replace(QStringLiteral("<run>"), run).replace(QStringLiteral("<temp>"), temp);
        EXPECT_TRUE(program.Stderr().contains(
            QStringLiteral("Kurvex: The toolkit's runtime folder is %1, not %2: %3\n").arg(own, run, told)))
            << program.Stderr().toStdString();
        // The program's own socket still goes by the runtime folder the session named, whether
        // it serves there or another window of this user's, started beside it, already does.
        EXPECT_TRUE(program.Stderr().contains(QStringLiteral("not in the runtime folder: ") + told.chopped(1)))
            << program.Stderr().toStdString();
        EXPECT_EQ(AllBelow(dir.Path()), before) << "nothing made in the other user's folders";
        struct stat st = {};
        ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

// The judgement itself, and the toolkit's own answer after it (the same call it makes at its
// start): the user's runtime folder where it is the user's alone, else the program's own, else
// none, and then nothing made where another user could change it; the session's value stays
// what the program's own choices go by.
TEST(ToolkitRuntime, TheToolkitGetsAJudgedFolderOrNone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give folders to another user";
    struct Case
    {
        const char* what;
        const char* run;      // XDG_RUNTIME_DIR below the test's folder; null: unset
        mode_t runMode;       // 0: not made
        uid_t runOwner;
        uid_t ownOwner;       // of the program's own folder, made beforehand with `ownMode` unless 0
        mode_t ownMode;
        bool tempTheirs;      // TMPDIR is another user's folder (else a private folder of the user's)
        // "run", "own", "tmp" (its own fallback in the temporary folder, a private one of the
        // user's) or "" (none)
        const char* toolkit;
        const char* told;     // the start of what is said; "" nothing
        // The toolkit's own fallback in the temporary folder is there already, another user's.
        bool tempRunTheirs = false;
    };
    const uid_t me = ::geteuid();
    const uid_t other = kvtest::kOtherUser;
    const Case cases[] = {
        {"the user's own runtime folder", "run", 0700, me, me, 0, true, "run", ""},
        {"no runtime folder named", nullptr, 0, me, me, 0, true, "own", ""},
        {"a runtime folder open to others", "run", 0755, me, me, 0, true, "own",
         "The toolkit's runtime folder is <own>, not <run>: <run> is open to other users (mode 0755)."},
        {"another user's runtime folder", "run", 0700, other, me, 0, true, "own",
         "The toolkit's runtime folder is <own>, not <run>: <run> belongs to another user."},
        {"a runtime folder of the user's closer than the toolkit takes", "run", 0500, me, me, 0, true, "own",
         "The toolkit's runtime folder is <own>, not <run>: <run> has mode 0500, not 0700."},
        {"the program's own folder left closer than the toolkit takes", nullptr, 0, me, me, 0500, true, "own", ""},
        {"the program's own folder open to others", nullptr, 0, me, me, 0755, true, "",
         "The toolkit has no runtime folder: XDG_RUNTIME_DIR is unset. <own> is open to other users (mode 0755). "
         "<temp> belongs to another user."},
        {"the program's own folder made by another user", "run", 0755, me, other, 0700, true, "",
         "The toolkit has no runtime folder: <run> is open to other users (mode 0755). <own> belongs to another "
         "user. <temp> belongs to another user."},
        {"neither, with a temporary folder of the user's", nullptr, 0, me, other, 0700, false, "tmp",
         "The toolkit's runtime folder is <temprun>: XDG_RUNTIME_DIR is unset. <own> belongs to another user."},
        {"a runtime folder still to be made in another user's folder, and the program's own made by another user",
         "theirs/run", 0, me, other, 0700, true, "",
         "The toolkit has no runtime folder: <theirs> belongs to another user. <own> belongs to another user. "
         "<temp> belongs to another user."},
        {"a runtime folder still to be made in another user's folder, with a temporary folder of the user's",
         "theirs/run", 0, me, other, 0700, false, "tmp",
         "The toolkit's runtime folder is <temprun>: <theirs> belongs to another user. <own> belongs to another "
         "user."},
        {"neither, and the toolkit's own fallback made by another user", nullptr, 0, me, other, 0700, false, "",
         "The toolkit has no runtime folder: XDG_RUNTIME_DIR is unset. <own> belongs to another user. <temprun> "
         "belongs to another user.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        const QString theirs = dir.File(QStringLiteral("theirs"));
        ASSERT_TRUE(QDir().mkdir(theirs));
        OwnAndMode(theirs, other, 0755);
        const QString mine = dir.File(QStringLiteral("mine"));
        ASSERT_TRUE(QDir().mkdir(mine));
        OwnAndMode(mine, me, 0700);
        const QString temp = c.tempTheirs ? theirs : mine;
        const QString run = c.run ? dir.File(QString::fromLatin1(c.run)) : QString();
        if (c.runMode != 0) {
            ASSERT_TRUE(QDir().mkdir(run));
            OwnAndMode(run, c.runOwner, c.runMode);
        }
        const QString own = dir.File(QStringLiteral("own"));
        if (c.ownMode != 0) {
            ASSERT_TRUE(QDir().mkdir(own));
            OwnAndMode(own, c.ownOwner, c.ownMode);
        }
        const QString tempRun = temp + QStringLiteral("/runtime-") + QString::fromLocal8Bit(::getpwuid(me)->pw_name);
        if (c.tempRunTheirs) {
            ASSERT_TRUE(QDir().mkdir(tempRun));
            OwnAndMode(tempRun, other, 0700);
        }
        const QStringList theirsBefore = AllBelow(theirs);

        kvtest::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", c.run ? std::optional<QString>(run) : std::nullopt);
        kvtest::ScopedEnv tempEnv("TMPDIR", temp);
        ForgetSessionRuntimeDirForTests();
        const QString said = KeepToolkitRuntimeFromOthers(own);
        const QString session = KeptSessionRuntimeDir().value_or(QStringLiteral("<nothing kept>"));
        const QString toolkit = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        const QString tempAfter = qEnvironmentVariable("TMPDIR");
        ForgetSessionRuntimeDirForTests();

        QString told = QString::fromLatin1(c.told);
        told.replace(QStringLiteral("<run>"), run)
            .replace(QStringLiteral("<own>"), own)
            .replace(QStringLiteral("<temprun>"), tempRun)
            .replace(QStringLiteral("<temp>"), temp)
            .replace(QStringLiteral("<theirs>"), theirs);
        if (told.isEmpty())
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        else
            EXPECT_TRUE(said.startsWith(told)) << said.toStdString() << "\n" << told.toStdString();
        EXPECT_EQ(session, run) << "the program's own choices go by what the session named";
        const QString kind = QString::fromLatin1(c.toolkit);
        if (kind == u"tmp")
            EXPECT_EQ(toolkit, tempRun);
        else
            EXPECT_EQ(toolkit, kind == u"run" ? run : kind == u"own" ? own : QString());
        if (kind == u"own" || kind == u"tmp") {
            struct stat st = {};
            ASSERT_EQ(::lstat(QFile::encodeName(kind == u"own" ? own : tempRun).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, me);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
        EXPECT_EQ(AllBelow(theirs), theirsBefore) << "nothing made in the other user's folder";
        EXPECT_EQ(tempAfter, kind.isEmpty() ? QStringLiteral("/dev/null") : temp);
    }
}
