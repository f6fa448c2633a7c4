// What the toolkit writes of its own while the program runs: the file dialogs' state, which it
// keeps in "QtProject.conf" of the user's configuration folder and saves by name, through any link
// there, when a dialog closes. The program's own writes go through the door; this one the
// door's scan of the sources cannot see, so it is tried for real, at the program's window on a
// desktop of the test's own, against a folder another user may change.
#include "tests/app/DesktopReader.h"
#include "tests/app/HostileRun.h"
#include "tests/support/OtherUserFolders.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::Bytes;
using kvtest::Entries;

// Goes through Open Project's file dialog of the program on the desktop, choosing the project
// that is open already (the dialog closes as it does on Cancel, and saves its state the same
// way), and waits until the dialog has been taken apart.
void ChooseInOpenProject(kvtest::TDesktopSession& desktop, kvtest::TRunningKurvex& program, const QString& sample)
{
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !desktop.WindowNames(program.Pid()).isEmpty(); }))
        << "the program never showed itself on the accessibility bus";
    const QString dialog = QStringLiteral("Open Project file(*.KVX)");
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        return desktop.Press(program.Pid(), QString(), QStringLiteral("menu item"),
                             QStringLiteral("Open Project(*.KVX)..."));
    })) << "no Open Project in the menus";
    ASSERT_TRUE(kvtest::WaitUntil([&] { return desktop.WindowNames(program.Pid()).contains(dialog); }))
        << desktop.WindowNames(program.Pid()).join(u'|').toStdString();
    ASSERT_TRUE(kvtest::WaitUntil(
        [&] { return desktop.SetText(program.Pid(), dialog, QStringLiteral("File name:"), sample); }));
    ASSERT_TRUE(kvtest::WaitUntil(
        [&] { return desktop.Press(program.Pid(), dialog, QStringLiteral("push button"), QStringLiteral("Open")); }));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !desktop.WindowNames(program.Pid()).contains(dialog); }));
    // Runs on the defaults, the program may ask whether it should open project files (a box
    // the user answers No), at its start, over the dialog or after it. A command is served
    // once no box is up, and by its answer the dialog has been taken apart and has saved
    // whatever it saves: it is sent aside while the boxes are answered here.
    std::atomic<bool> answered = false;
    int answer = -1;
    std::thread sender([&] {
        answer = kvtest::SendRemoteCommand(program.Socket(), 0, QByteArray());
        answered = true;
    });
    const bool served = desktop.AnswerBoxesUntil(program.Pid(), {QStringLiteral("No"), QStringLiteral("OK")},
                                                 [&] { return answered.load(); });
    sender.join();
    EXPECT_TRUE(served) << desktop.WindowNames(program.Pid()).join(u'|').toStdString();
    EXPECT_NE(answer, -1) << "no answer came";
}

} // namespace

// The configuration folder (XDG_CONFIG_HOME) is a team folder whose access list lets the other
// user change it, where they have made "QtProject.conf" a link to a private file of the user's;
// or one whose default access list would hand them whatever is made there. The program keeps no
// settings there and says why; the user goes through Open Project's file dialog: the private file
// keeps every byte, and nothing is made in the folder.
TEST(ToolkitState, AFileDialogSavesNothingThroughAnotherUsersLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to act as another user";
    using kvtest::TAccessEntry;
    struct Case
    {
        const char* what;
        mode_t mode;
        std::vector<TAccessEntry> list;
        bool defaults; // the folder's default list, not its own
        const char* told;
    };
    const Case cases[] = {
        {"an access list entry lets the other user change the folder", 0750, kvtest::OtherUserMayWrite(), false,
         " is a folder that other users can change."},
        {"the default access list hands what is made there to all others", 0755,
         kvtest::OthersMayWriteWhatIsMade(), true, " is a folder that lets other users change what is made in it"},
    };
    kvtest::TDesktopSession desktop;
    if (!kvtest::StartOrSkip(desktop))
        return;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        const QByteArray notes = "the user's private notes\n";
        kvtest::TPrivateAndTeam folders;
        ASSERT_NO_FATAL_FAILURE(kvtest::MakePrivateAndTeam(dir, QStringLiteral("notes.txt"), notes, c.mode, folders));
        const QString sample = kvtest::CopySamples(dir);
        ASSERT_FALSE(sample.isEmpty());
        const QString& privateDir = folders.Private;
        const QString& victim = folders.File;
        const QString& team = folders.Team;
        if (!(c.defaults ? kvtest::SetDefaultAccessList(team, c.list) : kvtest::SetAccessList(team, c.list)))
            GTEST_SKIP() << "the file system keeps no access lists";
        // Where only the default list is open, the other user can plant nothing: what they
        // would get is the file the toolkit makes there.
        if (!c.defaults) {
            ASSERT_TRUE(kvtest::PlantedByAnotherUser(victim, team + QStringLiteral("/QtProject.conf")));
        }
        const QStringList teamBefore = Entries(team);

        kvtest::TRunningKurvex program;
        QStringList env = desktop.Environment();
        env << QStringLiteral("QT_LOGGING_RULES=*.warning=false") << QStringLiteral("XDG_CONFIG_HOME=") + team;
        ASSERT_TRUE(program.Start({sample}, "xcb", nullptr, env)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        EXPECT_TRUE(program.WaitForStderr(QStringLiteral("The settings are neither read nor saved: ") + team +
                                          QString::fromLatin1(c.told)))
            << program.Stderr().toStdString();

        ASSERT_NO_FATAL_FAILURE(ChooseInOpenProject(desktop, program, sample));

        EXPECT_EQ(Bytes(victim), notes);
        EXPECT_EQ(Entries(privateDir), QStringList{QStringLiteral("notes.txt")});
        EXPECT_EQ(Entries(team), teamBefore);
        EXPECT_EQ(QFileInfo(team + QStringLiteral("/QtProject.conf")).isSymLink(), !c.defaults);
    }
}

// The configuration folder is the user's alone: the toolkit keeps its state there as it always
// does, and Open Project's file dialog remembers the folder the user chose in it for the next
// time, in "QtProject.conf" of that folder. The program says nothing about its settings.
TEST(ToolkitState, AFileDialogRemembersItsFolderInAPrivateConfigurationFolder)
{
    kvtest::TDesktopSession desktop;
    if (!kvtest::StartOrSkip(desktop))
        return;
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString config = dir.File(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0700), 0);

    kvtest::TRunningKurvex program;
    QStringList env = desktop.Environment();
    env << QStringLiteral("QT_LOGGING_RULES=*.warning=false") << QStringLiteral("XDG_CONFIG_HOME=") + config;
    ASSERT_TRUE(program.Start({sample}, "xcb", nullptr, env)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    ASSERT_NO_FATAL_FAILURE(ChooseInOpenProject(desktop, program, sample));

    const QSettings kept(config + QStringLiteral("/QtProject.conf"), QSettings::IniFormat);
    EXPECT_EQ(QUrl(kept.value(QStringLiteral("FileDialog/lastVisited")).toString()).toLocalFile().toStdString(),
              QFileInfo(sample).absolutePath().toStdString())
        << kept.allKeys().join(u'|').toStdString();
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("The settings are neither read nor saved")))
        << program.Stderr().toStdString();
}
