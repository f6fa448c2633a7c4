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
#include "tests/support/ZipWriter.h"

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

// The sample project, copied into `dir`, on a desktop of the test's own.
void StartOnDesktop(const kvtest::TDesktopSession& desktop, const kvtest::TempDir& dir, kvtest::TRunningKurvex& program)
{
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    QStringList env = desktop.Environment();
    env << QStringLiteral("QT_LOGGING_RULES=*.warning=false");
    ASSERT_TRUE(program.Start({sample}, "xcb", nullptr, env)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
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
    kvtest::TRunningKurvex program;
    StartOnDesktop(desktop, dir, program);
    if (::testing::Test::HasFatalFailure())
        return;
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

namespace {

// The sample project started offscreen, with a change of its own: another data file read into
// it, which its next save lists. Path of that file.
QString StartChanged(kvtest::TRunningKurvex& program, const kvtest::TempDir& dir)
{
    const QString more = dir.File(QStringLiteral("more.csv"));
    if (!QFile::copy(dir.File(QStringLiteral("weather.csv")), more))
        return QString();
    kvtest::StartOn(program, {dir.File(QStringLiteral("sample.kvx"))});
    if (kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(more)) != 1)
        return QString();
    return more;
}

// The error output from `from` on.
QString SaidSince(const kvtest::TRunningKurvex& program, qsizetype from)
{
    return program.Stderr().mid(from);
}

} // namespace

// Where nobody sees the window, the open of another project over unsaved changes has nobody to
// answer "... is changed. Save?": it answers 0, says why, and the project stays with its changes,
// which the save that ends the script then writes, as it always did.
TEST(RemoteRefusals, AnOpenNobodyCanAnswerKeepsTheChanges)
{
    kvtest::TempDir dir;
    ASSERT_FALSE(kvtest::CopySamples(dir).isEmpty());
    kvtest::TRunningKurvex program;
    ASSERT_FALSE(StartChanged(program, dir).isEmpty()) << program.Stderr().toStdString();
    const QString sample = dir.File(QStringLiteral("sample.kvx"));
    const QString other = dir.File(QStringLiteral("sensors.kvx"));
    const QByteArray otherBefore = kvtest::Bytes(other);

    const qsizetype from = program.Stderr().size();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(other)), 0) << program.Stderr().toStdString();
    const QString said = SaidSince(program, from);
    EXPECT_TRUE(said.contains(QStringLiteral("sample.kvx is changed."))) << said.toStdString();
    EXPECT_TRUE(said.contains(
        QStringLiteral("sample.kvx stays open with its changes not saved: nobody answered whether to save them.")))
        << said.toStdString();

    // The save the script ends with writes the project that stayed, with its change.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1) << program.Stderr().toStdString();
    int status = 0;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Failure().toStdString();
    EXPECT_TRUE(kvtest::Bytes(sample).contains("more.csv")) << kvtest::Bytes(sample).toStdString();
    EXPECT_EQ(kvtest::Bytes(other), otherBefore);
}

// Command 3 named with a project that cannot be opened (missing, a folder, a data file, a name
// holding a line break) answers 0 with the reason and drops nothing: the changes stay marked, so
// the close that follows asks about them.
TEST(RemoteRefusals, ADropThatCannotOpenTheProjectNamedKeepsTheChangesMarked)
{
    kvtest::TempDir dir;
    ASSERT_FALSE(kvtest::CopySamples(dir).isEmpty());
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("folder.kvx"))));
    const struct
    {
        QString Name;
        QString Says;
    } cases[] = {
        {dir.File(QStringLiteral("none.kvx")), dir.File(QStringLiteral("none.kvx")) + QStringLiteral(" is not exist.")},
        {dir.File(QStringLiteral("folder.kvx")),
         dir.File(QStringLiteral("folder.kvx")) + QStringLiteral(" is a folder, not a file.")},
        {dir.File(QStringLiteral("weather.csv")),
         dir.File(QStringLiteral("weather.csv")) + QStringLiteral(" is not Kurvex project file.")},
        {dir.File(QStringLiteral("line\nbreak.kvx")), QStringLiteral("its name holds a line break")},
    };
    kvtest::TRunningKurvex program;
    ASSERT_FALSE(StartChanged(program, dir).isEmpty()) << program.Stderr().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const qsizetype from = program.Stderr().size();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1003, Utf16(c.Name)), 0);
        EXPECT_TRUE(program.WaitForStderr(c.Says)) << program.Failure().toStdString();
        // Refused before anything was asked or dropped.
        EXPECT_FALSE(SaidSince(program, from).contains(QStringLiteral("is changed."))) << program.Stderr().toStdString();
    }
    const qsizetype from = program.Stderr().size();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 3, QByteArray()), 1) << program.Stderr().toStdString();
    EXPECT_TRUE(SaidSince(program, from).contains(QStringLiteral("sample.kvx is changed.")))
        << program.Stderr().toStdString();
    int status = 0;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status)) << program.Failure().toStdString();
}

// Every 0 of an open says why on the error output: a new project from an empty or blank file
// (no columns, and not taken as binary records), an archive named without a member and no member
// chosen, data text that gives no row.
TEST(RemoteRefusals, EveryFailedOpenSaysWhy)
{
    kvtest::TempDir dir;
    ASSERT_FALSE(kvtest::CopySamples(dir).isEmpty());
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("station.csv"), kvtest::Bytes(dir.File(QStringLiteral("weather.csv"))));
    const QString pack = dir.File(QStringLiteral("pack.zip"));
    ASSERT_TRUE(zip.Save(pack));
    const QString empty = dir.Write(QStringLiteral("empty.csv"), QByteArray());
    const QString blank = dir.Write(QStringLiteral("blank.txt"), "  \n\n \n");
    const QString noColumns = QStringLiteral(" has no line that a comma, tab or blank parts into two columns or more");
    const struct
    {
        const char* What;
        quint32 DwData;
        QByteArray Payload;
        QString Says;
    } cases[] = {
        {"an empty file", 1001, Utf16(empty), empty + noColumns},
        {"a blank file", 1001, Utf16(blank), blank + noColumns},
        {"an archive with no member chosen", 1001, Utf16(pack),
         pack + QStringLiteral(" is not opened: no member of it was chosen in the archive dialog.")},
        {"data text of no row", 4, QByteArray("t,v\n"), QStringLiteral("Remote data text: ")},
    };
    kvtest::TRunningKurvex program;
    // No project: a file opened makes one.
    kvtest::StartOn(program, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const qsizetype from = program.Stderr().size();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), c.DwData, c.Payload), 0);
        EXPECT_TRUE(program.WaitForStderr(c.Says)) << program.Failure().toStdString();
        EXPECT_TRUE(SaidSince(program, from).contains(c.Says)) << program.Stderr().toStdString();
    }
}

// A file named with millions of characters is answered at once, and the next command is served:
// every message the name goes into shows a bounded part of it, its start and its end.
TEST(RemoteRefusals, ANameOfMillionsOfCharactersCostsWhatIsShown)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    kvtest::TRunningKurvex program;
    kvtest::StartOn(program, {sample});
    const QString start = dir.File(QStringLiteral("begins-"));
    const QString end = QStringLiteral("-ends.csv");
    const QString name = start + QString(qsizetype(32) << 20, u'x') + end;
    const qsizetype from = program.Stderr().size();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1, name.toUtf8()), 0);
    const QString said = SaidSince(program, from);
    EXPECT_LT(said.size(), 64 * 1024) << "the error output took " << said.size() << " characters";
    EXPECT_TRUE(said.contains(start)) << said.left(512).toStdString();
    // No file can bear such a name: the system says so.
    EXPECT_TRUE(said.contains(end + QStringLiteral(" cannot be opened: File name too long.")))
        << said.right(512).toStdString();
    // The next command is served: the page is exported.
    const QString png = dir.File(QStringLiteral("next.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, Utf16(png)), 1);
    EXPECT_TRUE(QFile::exists(png));
}

// At a window on a desktop of the test's own: a drop named with a project that cannot be opened
// asks nothing and keeps the changes; Cancel at the question whether to save them before another
// project opens answers 0 and says why; a name of millions of characters is said on the status
// bar as a bounded part of it, both ends shown; and the close at the end still asks about the
// changes kept all along.
TEST(RemoteRefusals, AtAWindowEveryZeroSaysWhyAndTheChangesStay)
{
    kvtest::TDesktopSession desktop;
    if (!kvtest::StartOrSkip(desktop))
        return;
    kvtest::TempDir dir;
    kvtest::TRunningKurvex program;
    StartOnDesktop(desktop, dir, program);
    if (::testing::Test::HasFatalFailure())
        return;
    const QString more = dir.File(QStringLiteral("more.csv"));
    ASSERT_TRUE(QFile::copy(dir.File(QStringLiteral("weather.csv")), more));
    ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(more)), 1) << program.Stderr().toStdString();
    const auto statusSays = [&](const QString& text) {
        return kvtest::PollUntil([&] { return desktop.StatusBarTexts(program.Pid()).join(u'|').contains(text); });
    };

    // No question for a project that is not there: the answer comes at once.
    const QString missing = dir.File(QStringLiteral("none.kvx"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1003, Utf16(missing)), 0);
    EXPECT_TRUE(program.WaitForStderr(missing + QStringLiteral(" is not exist."))) << program.Failure().toStdString();
    EXPECT_TRUE(statusSays(missing + QStringLiteral(" is not exist.")));
    EXPECT_TRUE(desktop.BoxNames(program.Pid()).isEmpty());

    // Cancel at the question keeps the project, and the sender learns why.
    std::atomic<int> opened{-2};
    std::thread sender([&] {
        opened = kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(dir.File(QStringLiteral("sensors.kvx"))));
    });
    EXPECT_TRUE(desktop.AnswerBoxesUntil(program.Pid(), {QStringLiteral("Cancel")}, [&] { return opened != -2; }));
    sender.join();
    EXPECT_EQ(opened, 0);
    const QString cancelled =
        QStringLiteral("sample.kvx stays open with its changes not saved: the question whether to save them was cancelled.");
    EXPECT_TRUE(program.WaitForStderr(cancelled)) << program.Failure().toStdString();
    EXPECT_TRUE(statusSays(cancelled));

    // A name of millions of characters: the status bar shows its start and its end.
    const QString start = dir.File(QStringLiteral("begins-"));
    const QString end = QStringLiteral("-ends.csv cannot be opened: File name too long.");
    const QString name = start + QString(qsizetype(32) << 20, u'x') + QStringLiteral("-ends.csv");
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1, name.toUtf8()), 0);
    QString panel;
    EXPECT_TRUE(kvtest::PollUntil([&] {
        const QStringList panels = desktop.StatusBarTexts(program.Pid());
        panel = panels.isEmpty() ? QString() : panels.first();
        return panel.contains(end);
    })) << panel.left(512).toStdString();
    EXPECT_TRUE(panel.contains(start)) << panel.left(512).toStdString();
    EXPECT_LT(panel.size(), 64 * 1024);

    // The close asks about the changes kept; No lets them go and ends the program.
    std::atomic<int> ended{-2};
    std::thread closer([&] { ended = kvtest::SendRemoteCommand(program.Socket(), 3, QByteArray()); });
    QStringList asked;
    EXPECT_TRUE(desktop.AnswerBoxesUntil(program.Pid(), {QStringLiteral("No")}, [&] { return ended != -2; }, &asked));
    closer.join();
    EXPECT_TRUE(asked.join(u' ').contains(QStringLiteral("sample.kvx is changed."))) << asked.join(u'|').toStdString();
    int status = 0;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
}
