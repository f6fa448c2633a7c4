// What the started program answers another process when it does not do what was asked, and what
// it leaves behind: a save the file system refuses keeps the project's changes marked, so the
// next close still asks; a picture that is not there answers 0 at once without opening its
// editor; and every refusal says its own reason on the error output (and on the status bar of a
// window on a desktop).

#include "tests/app/DesktopReader.h"
#include "tests/app/HostileRun.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using kvtest::Utf16;

// Rows of data text, as another process sends them with command 4.
const QByteArray kRows = "t,v\n1,2\n2,3\n3,5\n";

QString Latin1Name(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

// A save the file system refuses (mounted read-only, where no user may write) answers 0 and
// leaves the project's changes marked: the close that follows asks about them (where nobody sees
// the window, the question goes to the error output and is answered No). Both saving commands,
// the one without the list of data files as well.
TEST(RemoteRefusals, ASaveTheFileSystemRefusesKeepsTheChangesMarked)
{
    for (const quint32 save : {2u, 5u}) {
        SCOPED_TRACE(save);
        kvtest::TinyFileSystem disk(4096);
        if (!disk.Mounted())
            GTEST_SKIP() << disk.Reason().toStdString();
        for (const char* name : {"sample.kvx", "weather.csv"})
            ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QLatin1String(name),
                                    disk.File(QLatin1String(name))));
        const QString project = disk.File(QStringLiteral("sample.kvx"));
        kvtest::TRunningKurvex program;
        kvtest::StartOn(program, {project});
        // Data text read into the project is a change of it.
        ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 4, kRows), 1) << program.Stderr().toStdString();
        const QByteArray before = kvtest::Bytes(project);
        if (!disk.MakeReadOnly())
            GTEST_SKIP() << disk.Reason().toStdString();

        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), save, QByteArray()), 0)
            << program.Stderr().toStdString();
        EXPECT_TRUE(program.WaitForStderr(QStringLiteral("Project save failed. ") + project))
            << program.Failure().toStdString();
        EXPECT_EQ(kvtest::Bytes(project), before);
        EXPECT_TRUE(program.Running()) << "the program stays with the project it could not save";
        EXPECT_FALSE(program.Stderr().contains(QStringLiteral("is changed.")));

        // Dropping the changes and ending: the window asks first, as at any close of a modified
        // project.
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 3, QByteArray()), 1)
            << program.Stderr().toStdString();
        EXPECT_TRUE(program.WaitForStderr(QStringLiteral("sample.kvx is changed.")))
            << program.Failure().toStdString();
        int status = 0;
        EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Failure().toStdString();
    }
}

// A picture named to an open project that is not there to show (no such file, a folder of that
// name, a file that holds no picture) answers 0 at once with the reason on the error output: no
// "Image File Parameter Edit" box is opened for it (where nobody sees the window, a box's caption
// goes to the error output). A picture that is there opens that box.
TEST(RemoteRefusals, APictureThatIsNotThereAnswersZeroWithoutABox)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("folder.png"))));
    const QString box = QStringLiteral("Image File Parameter Edit");
    const struct
    {
        QString Path;
        const char* Says;
    } cases[] = {
        {dir.File(QStringLiteral("none.png")), " is not exist."},
        {dir.File(QStringLiteral("none.jpg")), " is not exist."},
        {dir.File(QStringLiteral("folder.png")), " is a folder, not a file."},
        {dir.Write(QStringLiteral("words.png"), "no picture here\n"), " holds no picture that can be read."},
    };
    kvtest::TRunningKurvex program;
    kvtest::StartOn(program, {sample});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(c.Path)), 0);
        EXPECT_TRUE(program.WaitForStderr(c.Path + QLatin1String(c.Says))) << program.Failure().toStdString();
        EXPECT_FALSE(program.Stderr().contains(box)) << program.Stderr().toStdString();
    }
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString real = dir.File(QStringLiteral("real.png"));
    ASSERT_TRUE(picture.save(real));
    kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(real));
    EXPECT_TRUE(program.WaitForStderr(box)) << program.Failure().toStdString();
}

// Each command answered 0 says why on the error output: a command code the program does not know,
// a payload over the limit, an export to a type no picture is written in or of a tab the project
// does not have (each said as what it is), and a file named in bytes that are no text of the
// locale's character set (Latin-1 under UTF-8): the file is there, and the reason is its name,
// not that it is missing.
TEST(RemoteRefusals, EveryRefusalSaysWhy)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QByteArray latin1 = QFile::encodeName(dir.Path()) + "/caf\xE9.csv";
    {
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, kRows.constData(), size_t(kRows.size())), kRows.size());
        ::close(fd);
    }
    const struct
    {
        const char* What;
        quint32 DwData;
        QByteArray Payload;
        QString Says;
        QString NotSaid;
    } cases[] = {
        {"an unknown command", 7, QByteArray(), QStringLiteral("command 7 is not known"), {}},
        {"an unknown wide command", 2250, Utf16(dir.File(QStringLiteral("a.png"))),
         QStringLiteral("command 250 is not known"), {}},
        {"a payload over the limit", 1, QByteArray((qsizetype(64) << 20) + 1, 'x'),
         QStringLiteral("Remote command 1 refused: its payload of 67108865 bytes is over the limit of 64 MiB"), {}},
        {"an export to another type", 1100, Utf16(dir.File(QStringLiteral("tab.gif"))),
         QStringLiteral("\".gif\" is no type a picture is written in"), QStringLiteral("tab 0")},
        {"an export of a tab the project lacks", 1107, Utf16(dir.File(QStringLiteral("tab.png"))),
         QStringLiteral("the project has no tab 7: its tabs are 0 to 0"), QStringLiteral("no type")},
        {"a Latin-1 name under UTF-8", 1, latin1,
         QStringLiteral("the name \"") + Latin1Name(QFile::encodeName(dir.Path())) +
             QStringLiteral("/caf\\xE9.csv\" is not valid in the character set of the program's locale (UTF-8)"),
         QStringLiteral("is not exist")},
    };
    kvtest::TRunningKurvex program;
    kvtest::StartOn(program, {sample});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const qsizetype before = program.Stderr().size();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), c.DwData, c.Payload), 0);
        EXPECT_TRUE(program.WaitForStderr(c.Says)) << program.Failure().toStdString();
        const QString said = program.Stderr().mid(before);
        EXPECT_TRUE(said.contains(c.Says)) << said.toStdString();
        if (!c.NotSaid.isEmpty()) {
            EXPECT_FALSE(said.contains(c.NotSaid)) << said.toStdString();
        }
    }
    // The project is as it was: an export of its tab is written.
    kvtest::ExpectAnExport(program, dir, 1);
}

// A command that comes while another one waits in a box for the user is answered 0 at once, and
// the program says why, on its status bar too. On a desktop of the test's own, where the box of a
// discard's question stays until it is answered.
TEST(RemoteRefusals, ACommandWhileAnotherWaitsInABoxSaysWhy)
{
    kvtest::TDesktopSession desktop;
    if (!kvtest::StartOrSkip(desktop))
        return;
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    kvtest::TRunningKurvex program;
    QStringList env = desktop.Environment();
    env << QStringLiteral("QT_LOGGING_RULES=*.warning=false");
    ASSERT_TRUE(program.Start({sample}, "xcb", nullptr, env)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 4, kRows), 1) << program.Stderr().toStdString();

    // The discard asks whether to save the changes, and waits.
    std::atomic<int> discarded{-2};
    std::thread first([&] { discarded = kvtest::SendRemoteCommand(program.Socket(), 3, QByteArray()); });
    const bool asked = kvtest::PollUntil([&] { return !desktop.BoxNames(program.Pid()).isEmpty(); });
    EXPECT_TRUE(asked) << program.Stderr().toStdString();
    if (asked) {
        const QString png = dir.File(QStringLiteral("tab.png"));
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 0);
        const QString says = QStringLiteral("Remote command 1100 refused: command 3 is still running");
        EXPECT_TRUE(program.WaitForStderr(says)) << program.Failure().toStdString();
        EXPECT_TRUE(kvtest::PollUntil([&] {
            return desktop.StatusBarTexts(program.Pid()).join(u'|').contains(says);
        })) << desktop.StatusBarTexts(program.Pid()).join(u'|').toStdString();
        EXPECT_FALSE(QFile::exists(png));
        // Cancel keeps the changes and the program.
        EXPECT_TRUE(desktop.AnswerBoxesUntil(program.Pid(), {QStringLiteral("Cancel")},
                                             [&] { return discarded != -2; }));
    }
    program.Signal(SIGKILL);
    first.join();
    if (asked) {
        EXPECT_EQ(discarded, 0);
    }
}
