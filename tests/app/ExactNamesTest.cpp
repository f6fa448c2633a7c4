// Names of files as this system has them: two names that differ only in letter case are two
// files, and "\" is a character of a name. Delete Deadlink takes from a recent list the entry
// whose file is gone, never its namesake in another case; a data file named a\b.csv makes the
// project a\b.kvx beside it.
#include "tests/app/ProgramRun.h"

#include "app/DeadLink.h"
#include "app/Main.h"
#include "model/BlockTable.h"
#include "platform/ui/GridModel.h"
#include "tests/support/RemoteClient.h"

#include <sys/wait.h>

namespace {

using kvtest::ProgramRun;

// The paths the re-open entries of a recent list show, in menu order.
QStringList ReopenEntries(const std::array<QAction*, 16>& actions)
{
    QStringList shown;
    for (QAction* a : actions)
        if (a->isVisible())
            shown.append(a->toolTip());
    return shown;
}

TEST_F(ProgramRun, DeleteDeadlinkTakesTheDeadOfTwoNamesDifferingInCase)
{
    Run([&](TFormMain& main) {
        for (const bool projects : {true, false}) {
            const QString live = Dir.Write(projects ? QStringLiteral("Run.kvx") : QStringLiteral("Run.csv"), "1,2\n");
            const QString dead = Dir.File(projects ? QStringLiteral("run.kvx") : QStringLiteral("run.csv"));
            ASSERT_FALSE(QFile::exists(dead));
            for (const bool liveFirst : {true, false}) {
                SCOPED_TRACE(std::string(projects ? "projects" : "data files") +
                             (liveFirst ? ", the live entry first" : ", the dead entry first"));
                TStringList& list = projects ? main.Project.ProjectHistory : main.Project.File.DataFileHistory;
                main.DeadLinks->WaitForAll();
                list.Clear();
                list.Add(liveFirst ? live : dead);
                list.Add(liveFirst ? dead : live);
                main.Files.FileMenuExecute(projects ? 1 : 2);
                main.DeadLinks->WaitForAll();
                QApplication::processEvents();
                QAction* command =
                    projects ? main.Actions.ActionDelDeadlinkKVX : main.Actions.ActionDelDeadlinkDATA;
                ASSERT_TRUE(command->isEnabled()) << "a dead entry was found";

                command->trigger();
                main.DeadLinks->WaitForAll();
                QApplication::processEvents();
                main.DeadLinks->WaitForAll();
                QApplication::processEvents();
                ASSERT_EQ(list.Count(), 1);
                EXPECT_EQ(list[0], live);
                EXPECT_EQ(ReopenEntries(projects ? main.Actions.ActionReOpenKvx : main.Actions.ActionReOpenData),
                          QStringList{live});
            }
        }
    });
}

// The data file's name with its "\" is the project's, in the window and in the file saved.
TEST_F(ProgramRun, ADataFileNamedWithABackslashMakesItsProjectOfThatName)
{
    const QString data = Dir.Write(QStringLiteral("a\\b.csv"), "time,proc\r\n1,2\r\n2,3\r\n");
    Run(
        [&](TFormMain& main) {
            DialogSeam::Reset();
            FileChooserSeam::PushAnswer({data});
            DialogSeam::PushAnswer(mrOk);
            main.Actions.ActionNewKVX->trigger();
            EXPECT_EQ(main.windowTitle(), QStringLiteral("Kurvex - a\\b.kvx"));
            const TStringGridModel& blocks = *main.Project.Model().StrGridBlock;
            ASSERT_GE(blocks.RowCount(), 2);
            EXPECT_EQ(blocks.Cells(TBlockRow::FileName, 1), QStringLiteral("a\\b"));
            main.Actions.ActionSaveKVX->trigger();
            EXPECT_FALSE(main.Project.Modified());
        },
        false);
    EXPECT_TRUE(QFile::exists(Dir.File(QStringLiteral("a\\b.kvx"))));
    EXPECT_FALSE(QFile::exists(Dir.File(QStringLiteral("b.kvx"))));
}

// The same file named on the command line of the program started in a process of its own,
// saved by the command of another process.
TEST(ExactNamesRoads, ADataFileNamedWithABackslashOnTheCommandLine)
{
    kvtest::TempDir dir;
    const QString data = dir.Write(QStringLiteral("a\\b.csv"), "time,proc\r\n1,2\r\n2,3\r\n");
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({data}, "offscreen")) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForStderr(QStringLiteral("Project File Edit - "))) << program.Stderr().toStdString();
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
    int status = -1;
    ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << program.Stderr().toStdString();
    const QByteArray saved = kvtest::FileBytes(dir.File(QStringLiteral("a\\b.kvx")));
    EXPECT_TRUE(saved.contains("a\\b.csv")) << program.Stderr().toStdString();
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("b.kvx"))));
}

} // namespace
