// Names and cells that run to megabytes, at the window as a user meets them: the program started
// as `main` starts it on a display of the test's own, worked over the accessibility bus, and
// judged by its answers, the page it exports and the memory it took. A window shows such a text
// at what its room shows, so it answers as it does for a short one.
#include "tests/app/DesktopReader.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <thread>

namespace {

// What the program may take at most for a page of the sample, whatever its names hold: the
// program's own bound for a read, max(2 x file, 256 MiB), as no file here is larger than 128 MiB.
constexpr qint64 MemoryBound = qint64(256) << 20;

class LongTextAtTheWindow : public ::testing::Test
{
protected:
    void SetUp() override { kvtest::StartOrSkip(Desktop); }

    void Start(const QStringList& args)
    {
        QStringList env = Desktop.Environment();
        env << QStringLiteral("QT_LOGGING_RULES=*.warning=false");
        ASSERT_TRUE(Program.Start(args, "xcb", nullptr, env)) << Program.Failure().toStdString();
        ASSERT_TRUE(Program.WaitForSocket()) << Program.Failure().toStdString();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !Desktop.WindowNames(Program.Pid()).isEmpty(); }))
            << "the program never showed itself on the accessibility bus";
    }

    bool PressWhenThere(const QString& window, const QString& role, const QString& name)
    {
        return kvtest::WaitUntil([&] { return Desktop.Press(Program.Pid(), window, role, name); });
    }

    // The page exported through the socket as another process asks for it; whether it came.
    void ExportsAPage(const kvtest::TempDir& dir)
    {
        const QString png = dir.File(QStringLiteral("page.png"));
        ASSERT_EQ(kvtest::SendRemoteCommand(Program.Socket(), 1100, kvtest::Utf16(png)), 1)
            << Program.Stderr().toStdString();
        const QImage page(png);
        EXPECT_FALSE(page.isNull());
    }

    kvtest::TDesktopSession Desktop;
    kvtest::TRunningKurvex Program;
};

QString Letters(qsizetype count)
{
    return QStringLiteral("Northwest").repeated(count / 9 + 1).left(count);
}

// The sample's first station named with a name of 20,000 letters; the Select Form opened on its
// blocks (Graph > Block Select...), whose grid, list and hint show that name shortened. The
// program answers an export of the page as it does for a short name, within its memory bound.
TEST_F(LongTextAtTheWindow, ABlockNameOf20000LettersLeavesTheProgramAnswering)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString data = dir.File(QStringLiteral("weather.csv"));
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QString name = Letters(20000);
    text.replace(QRegularExpression(QStringLiteral("^North,"), QRegularExpression::MultilineOption),
                 name + QLatin1Char(','));
    ASSERT_TRUE(text.contains(name));
    dir.Write(QStringLiteral("weather.csv"), text.toUtf8());
    Start({sample});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(PressWhenThere(QString(), QStringLiteral("menu item"), QStringLiteral("Block Select...")))
        << Desktop.WindowNames(Program.Pid()).join(u'|').toStdString();
    ExportsAPage(dir);
    EXPECT_TRUE(Program.Running());
    if (kvtest::MemoryMeasured) {
        EXPECT_LE(Program.PeakMemory(), MemoryBound) << "peak " << (Program.PeakMemory() >> 20) << " MiB";
    }
}

// A new project of a comma file whose header's first cell holds 16 MiB: the format dialog comes
// up with the cell in its preview, the user presses OK, and the file is read and its page
// exported, within the program's memory bound.
TEST_F(LongTextAtTheWindow, AHeaderCellOf16MiBPassesTheFormatDialog)
{
    kvtest::TempDir dir;
    QByteArray csv = Letters(16 << 20).toLatin1() + ",volts,amps\n";
    for (int i = 0; i < 50; ++i)
        csv += QByteArray::number(i) + ',' + QByteArray::number(i * 0.5) + ',' + QByteArray::number(i % 7) + '\n';
    const QString path = dir.Write(QStringLiteral("long_header.csv"), csv);
    Start({});
    if (HasFatalFailure())
        return;
    int opened = -1;
    std::thread opener([&] { opened = kvtest::SendRemoteCommand(Program.Socket(), 1001, kvtest::Utf16(path)); });
    const bool pressed = PressWhenThere(QString(), QStringLiteral("push button"), QStringLiteral("OK"));
    opener.join();
    ASSERT_TRUE(pressed) << "no format dialog: " << Desktop.WindowNames(Program.Pid()).join(u'|').toStdString();
    ASSERT_EQ(opened, 1) << Program.Stderr().toStdString();
    ExportsAPage(dir);
    if (kvtest::MemoryMeasured) {
        EXPECT_LE(Program.PeakMemory(), MemoryBound + csv.size() * 2)
            << "peak " << (Program.PeakMemory() >> 20) << " MiB";
    }
}

} // namespace
