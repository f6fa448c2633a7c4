// A data file whose name holds a tab, which the system allows and a project's name may not hold,
// sent by another process (command 1001) with no project open, to the program started as `main`
// starts it: on a desktop of the test's own, where its user presses OK in the format dialog, and
// offscreen, where nobody does. Either way the project is made under the file's name with "_" for
// the tab, the sender has 1, and the project is saved as the program ends and opens again.

#include "tests/app/DesktopReader.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <thread>

namespace {

const QByteArray Rows = "t,volts\n1,2.5\n2,3.5\n3,4.5\n";

// Opens the file by command 1001 in `program`, pressing OK in the format dialog through
// `desktop` when one is given; the sender's answer.
int SendOpen(kvtest::TRunningKurvex& program, const QString& data, kvtest::TDesktopSession* desktop)
{
    std::atomic<int> answer{-2};
    std::thread sender([&] { answer = kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(data)); });
    if (desktop != nullptr) {
        QString dialog;
        EXPECT_TRUE(kvtest::WaitUntil([&] {
            for (const QString& name : desktop->WindowNames(program.Pid()))
                if (name.startsWith(QStringLiteral("Project File Edit")))
                    dialog = name;
            return !dialog.isEmpty() || answer != -2;
        })) << "no format dialog: "
            << desktop->WindowNames(program.Pid()).join(u'|').toStdString();
        if (!dialog.isEmpty()) {
            EXPECT_TRUE(kvtest::WaitUntil([&] {
                return answer != -2 ||
                       desktop->Press(program.Pid(), dialog, QStringLiteral("push button"), QStringLiteral("OK"));
            }));
        }
        // OK is pressed once; a refusal of the name would keep the dialog up with a box beside it.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return answer != -2 || !desktop->BoxNames(program.Pid()).isEmpty(); }));
        EXPECT_TRUE(desktop->BoxNames(program.Pid()).isEmpty())
            << desktop->WindowTexts(program.Pid(), desktop->BoxNames(program.Pid()).value(0)).join(u' ').toStdString();
    }
    kvtest::WaitUntil([&] { return answer != -2; });
    sender.join();
    return answer;
}

void OpenSaveReopen(const char* platform, kvtest::TDesktopSession* desktop)
{
    kvtest::TempDir dir;
    const QString data = dir.Write(QStringLiteral("x\ty.csv"), Rows);
    ASSERT_FALSE(data.isEmpty());
    const QString project = dir.File(QStringLiteral("x_y.kvx"));
    QStringList env = desktop != nullptr ? desktop->Environment() : QStringList();
    env << QStringLiteral("QT_LOGGING_RULES=*.warning=false");
    {
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({}, platform, nullptr, env)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        if (desktop != nullptr) {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return !desktop->WindowNames(program.Pid()).isEmpty(); }))
                << "the program never showed itself on the accessibility bus";
        }
        EXPECT_EQ(SendOpen(program, data, desktop), 1) << program.Stderr().toStdString();
        if (desktop != nullptr) {
            const QStringList panels = desktop->StatusBarTexts(program.Pid());
            EXPECT_FALSE(panels.value(0).contains(QStringLiteral("Now DataFile reading"))) << panels.value(0).toStdString();
        }
        const QString png = dir.File(QStringLiteral("page.png"));
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 1)
            << program.Stderr().toStdString();
        EXPECT_GT(QFileInfo(png).size(), 0);
        // Saved as it ends, under the name offered.
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1) << program.Stderr().toStdString();
        int status = -1;
        EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
        ASSERT_TRUE(QFileInfo::exists(project)) << program.Stderr().toStdString();
    }
    // The project opens again and draws its data.
    kvtest::TRunningKurvex again;
    ASSERT_TRUE(again.Start({project}, "offscreen", nullptr, {QStringLiteral("QT_LOGGING_RULES=*.warning=false")}))
        << again.Failure().toStdString();
    ASSERT_TRUE(again.WaitForSocket()) << again.Failure().toStdString();
    const QString png = dir.File(QStringLiteral("again.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(again.Socket(), 1100, kvtest::Utf16(png)), 1) << again.Stderr().toStdString();
    EXPECT_GT(QFileInfo(png).size(), 0);
}

TEST(TabNamedData, OffscreenTheProjectIsMadeUnderANameItKeeps)
{
    OpenSaveReopen("offscreen", nullptr);
}

TEST(TabNamedData, AtTheWindowOkMakesTheProjectUnderANameItKeeps)
{
    kvtest::TDesktopSession desktop;
    if (!kvtest::StartOrSkip(desktop))
        return;
    OpenSaveReopen("xcb", &desktop);
}

} // namespace
