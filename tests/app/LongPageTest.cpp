// A long page drawn in the window of the program as its entry runs it: a station file that names
// a new station every ten rows draws tens of thousands of blocks, and the window keeps turning
// while it does. What arrives meanwhile (a resize, another draw, a close) waits for the drawing
// and is then served on the page it drew.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "data/ReadYield.h"

#include <QFile>
#include <QImage>
#include <QLabel>

#include <cstdio>

namespace {

using kvtest::ProgramRun;

// The sample's station file with `rows` rows and a new station every `every` of them. The dates
// go round every 28 days (336 rows), so one station's line crosses the page again and again.
void WriteStations(const QString& path, int rows, int every)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text("Station,Time,Temperature,Humidity,Pressure\n");
    char line[96];
    for (int i = 0; i < rows; ++i) {
        const int day = i / 12, hour = i % 12;
        const int n =
            std::snprintf(line, sizeof line, "S%07d,2024-05-%02d %02d:00,%.1f,%d,%.1f\n", i / every,
                          1 + day % 28, 2 * hour, 5 + (i * 7) % 13 * 0.5, 50 + i % 30, 1000 + i % 20 * 0.5);
        text.append(line, n);
    }
    ASSERT_EQ(file.write(text), text.size());
}

class LongPage : public ProgramRun
{
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        WriteStations(Dir.File(QStringLiteral("weather.csv")), Rows, Every);
    }
    static constexpr int Rows = 300000;
    // A new station every so many rows.
    int Every = 10;

    // The draw command on a page of 30,000 blocks (or of one long line), with a resize of the window and a
    // close of it (and with secondDraw another draw) arriving while it draws, handed to the window's thread
    // as the window system's events and other processes' commands are. Meanwhile the view shows
    // its last picture and the status bar how far the drawing has come, and the window stays
    // open. Afterwards the page is drawn again at the view's new size, the window closes, and
    // its picture is the page as drawing it now gives.
    void DrawWithArrivals(bool secondDraw)
    {
        Run([&](TFormMain& main) {
            ASSERT_GT(main.Project.Model().BlockRowCount(), Rows / Every);
            // The window takes its turn at every point a drawing offers one.
            main.KeepPaintingWhileReading(0);
            const QImage last = main.Image1->Picture;
            const QSize sizeBefore = main.Image1->size();
            struct
            {
                bool Ran = false, UnderWay = false, LastShown = false, StillOpen = false;
                QString Status;
            } seen;
            QMetaObject::invokeMethod(
                &main,
                [&] {
                    seen.Ran = true;
                    seen.UnderWay = ReadUnderWay();
                    seen.LastShown = main.Image1->Picture == last;
                    seen.Status = main.StatusPanels[0]->text();
                    main.resize(820, 600);
                    if (secondDraw)
                        main.Actions.ActionDraw->trigger();
                    main.close();
                    seen.StillOpen = main.isVisible();
                },
                Qt::QueuedConnection);
            DialogSeam::PushAnswer(mrNo); // should the close ask to save
            main.Actions.ActionDraw->trigger();
            ASSERT_TRUE(seen.Ran) << "the window took no turn while the page was drawn";
            EXPECT_TRUE(seen.UnderWay);
            EXPECT_TRUE(seen.LastShown) << "the view showed a picture of its own making meanwhile";
            EXPECT_TRUE(seen.Status.startsWith(QStringLiteral("Drawing the page: ")))
                << seen.Status.toStdString();
            EXPECT_TRUE(seen.StillOpen) << "the window closed under the drawing";
            EXPECT_FALSE(main.StatusPanels[0]->text().startsWith(QStringLiteral("Drawing")));

            ASSERT_TRUE(kvtest::WaitUntil([&] { return !main.isVisible(); })) << "the close was lost";
            ASSERT_NE(main.Image1->size(), sizeBefore);
            const QImage shown = main.Image1->Picture;
            EXPECT_EQ(shown.size(), main.Image1->size()) << "the page was not drawn again at the new size";
            EXPECT_TRUE(main.View.GraphValid);
            main.KeepPaintingWhileReading();
            main.RedrawGraph();
            EXPECT_TRUE(main.Image1->Picture == shown) << "the picture is not the page as now drawn";
        });
    }
};

TEST_F(LongPage, AResizeAndACloseWaitForTheDrawingUnderWay)
{
    DrawWithArrivals(false);
}

TEST_F(LongPage, AResizeASecondDrawAndACloseWaitForTheDrawingUnderWay)
{
    DrawWithArrivals(true);
}

// One station whose line crosses the page a thousand times: the window takes its turns while
// the one block's line is drawn too.
class LongLine : public LongPage
{
protected:
    LongLine() { Every = Rows; }
};

TEST_F(LongLine, AResizeAndACloseWaitForTheDrawingOfOneLongBlock)
{
    DrawWithArrivals(false);
}

} // namespace
