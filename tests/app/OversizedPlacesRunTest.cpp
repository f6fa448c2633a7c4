// A settings file whose windows no screen holds (edited by hand, or written beside a far larger
// monitor) starts the real program as a plain one does: it answers another process, shows the
// page at the screen's size and holds about the memory a normal start holds.

#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

namespace {

constexpr qint64 MiB = qint64(1) << 20;

// The program started on `sample` with `settings` as its settings file; the width of the page
// it exports for the first command and the most memory it held until then, or -1 each when it
// did not answer.
struct TStartSeen
{
    int PageWidth = -1;
    qint64 Peak = -1;
    QString Failure;
};

TStartSeen StartWith(const kvtest::TempDir& dir, const QString& sample, const QByteArray& settings)
{
    TStartSeen seen;
    const QString config = dir.File(QStringLiteral("config"));
    QDir().mkpath(config + QStringLiteral("/VESTRA"));
    QFile file(config + QStringLiteral("/VESTRA/Kurvex.ini"));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("[Kurvex]\r\nVersion=4.2.0.0\r\n[option]\r\nUpdateCheck=0\r\n" + settings) < 0) {
        seen.Failure = QStringLiteral("cannot write the settings");
        return seen;
    }
    file.close();
    kvtest::TRunningKurvex program;
    if (!program.Start({sample}, "offscreen", nullptr,
                       {QStringLiteral("XDG_CONFIG_HOME=") + config,
                        QStringLiteral("QT_LOGGING_RULES=*.warning=false")}) ||
        !program.WaitForSocket()) {
        seen.Failure = program.Failure();
        return seen;
    }
    const QString png = dir.File(QStringLiteral("page.png"));
    QFile::remove(png);
    if (kvtest::SendRemoteCommand(program.Socket(), 100, png.toLocal8Bit()) != 1) {
        seen.Failure = QStringLiteral("the export was not answered\n") + program.Failure();
        return seen;
    }
    seen.PageWidth = QImage(png).width();
    seen.Peak = program.PeakMemory();
    return seen;
}

TEST(OversizedPlacesRun, TheProgramStartsAtItsNormalCost)
{
    kvtest::EnsureApp();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    const TStartSeen plain = StartWith(dir, sample, QByteArray());
    ASSERT_GT(plain.Peak, 0) << plain.Failure.toStdString();
    std::printf("plain start: %lld MiB at most\n", static_cast<long long>(plain.Peak / MiB));

    const QByteArray huge = "1048576";
    const struct
    {
        const char* name;
        QByteArray settings;
    } cases[] = {
        {"sides of 1,048,576 pixels", "[main]\r\nLeft=0\r\nTop=0\r\nWidth=" + huge + "\r\nHeight=" + huge + "\r\n"},
        {"a million pixels high", "[main]\r\nLeft=10\r\nTop=10\r\nWidth=600\r\nHeight=1000000\r\n"},
        {"far off the screen", "[main]\r\nLeft=-" + huge + "\r\nTop=" + huge + "\r\nWidth=" + huge + "\r\nHeight=" +
                                   huge + "\r\n"},
        {"tool windows, dock sites and the view",
         "[main]\r\nWidth=" + huge + "\r\nHeight=" + huge + "\r\nCanvasSize=1000000\r\nDockClientR=FormSelect\r\n" +
             "DockClientR_W=" + huge + "\r\nDockClientR_H=" + huge + "\r\nDockClientB=FormLSQ\r\nDockClientB_W=" +
             huge + "\r\nDockClientB_H=" + huge + "\r\n[FormSelect]\r\nVisible=1\r\nDocking=1\r\nWidth=" + huge +
             "\r\nHeight=" + huge + "\r\nLRDockWidth=" + huge + "\r\nTBDockHeight=" + huge +
             "\r\n[FormLSQ]\r\nVisible=1\r\nDocking=1\r\nDockOrientation=1\r\nWidth=" + huge + "\r\nHeight=" + huge +
             "\r\nTBDockHeight=" + huge + "\r\n[FormLegend]\r\nVisible=1\r\nDocking=0\r\nLeft=" + huge +
             "\r\nTop=-" + huge + "\r\nWidth=" + huge + "\r\nHeight=" + huge + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TStartSeen seen = StartWith(dir, sample, c.settings);
        if (seen.PageWidth <= 0) {
            ADD_FAILURE() << seen.Failure.toStdString();
            continue;
        }
        // The page is shown at the width the window has on the screen.
        EXPECT_LE(seen.PageWidth, screen.width());
        std::printf("%s: %lld MiB at most\n", c.name, static_cast<long long>(seen.Peak / MiB));
        EXPECT_LT(seen.Peak, plain.Peak + 64 * MiB);
    }
}

} // namespace
