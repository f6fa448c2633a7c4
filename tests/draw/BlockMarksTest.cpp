// The marks of a block series: bubble series (circles without a line whose size follows the
// Z column, scaled over the Z axis row's range) and the plain marks they fall back to, and
// which axis pass queues the block's tag where.
#include "draw/AxisDraw.h"
#include "draw/Marks.h"
#include "draw/Series.h"
#include "draw/Tags.h"
#include "platform/rtl/StringList.h"
#include "scale/AxisRecord.h"
#include "select/DrawOption.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/draw/PageTestModel.h"
#include "tests/platform/gfx/GfxTestHelpers.h"
#include "platform/gfx/Images.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include <vector>

namespace {

using drawtest::TPageModel;

class BlockMarks : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        SetCurrentDrawOption(Pass, &Option);
        drawtest::PlainPanelAxes(Pass);
        Page.Model.RowX = TPageModel::AxisRow(1);
        Page.Model.RowY[0] = TPageModel::AxisRow(2);
        Page.Model.RowZ = TPageModel::AxisRow(3);
        ZRange(TPageModel::AxisRow(3), QStringLiteral("10"), QStringLiteral("0"));
        // The first equation row holds a range too, so only the rule keeps it from sizing.
        ZRange(0, QStringLiteral("10"), QStringLiteral("0"));
        Block = Page.AddBlock(QStringLiteral("b"), Rows);
        Page.SetBlock(Block, TBlockRow::MkSz, 200);
        Page.SetBlock(Block, TBlockRow::color, 0x0000ff);
        Page.SetBlock(Block, TBlockRow::MkW, 20);
        Page.SetBlock(Block, TBlockRow::TagName, QStringLiteral("bubbles"));
    }

    // A white square of `size` pixels for the marks to be drawn on.
    static void Whiten(TBitmap& bitmap, int size)
    {
        bitmap.Canvas().Brush.Color = clWhite;
        bitmap.Canvas().FillRect(TRect(0, 0, size, size));
    }

    // The blocks' marks drawn on `drawn` (white first) at `scale`; the point the pen ends on.
    QPoint DrawMarksOnto(TBitmap& drawn, int size, double scale)
    {
        Whiten(drawn, size);
        Pass.DrawScale = scale;
        Pass.DrawOrigin = QPoint(0, 0);
        Pass.DrawCanvas = &drawn.Canvas();
        Pass.LastPenPoint = QPoint(-100, -100);
        DrawBlockMarks(Pass, Page.View, 0);
        return Pass.LastPenPoint;
    }

    // A tag small enough to lie inside the small panel where its anchor rule puts it, beside
    // the last mark: a larger one would be moved in from the panel's edge.
    void SmallTag()
    {
        Page.SetBlock(Block, TBlockRow::TagName, QStringLiteral("b"));
        Option.TagFont.SetSize(4);
    }

    void ZRange(int row, const QString& max, const QString& min)
    {
        Page.SetAxis(row, TAxisRow::Max, max);
        Page.SetAxis(row, TAxisRow::Min, min);
        Page.SetAxis(row, TAxisRow::Pitch, QStringLiteral("1"));
    }

    // What DrawMark gives for the given kind and the sizes of the rows (-1: no mark), drawn
    // with the block's colour.
    QString Expected(int kind, const std::vector<int>& sizes)
    {
        Use(1.0, QPoint(0, 0));
        Canvas.Pen.Color = TColor(0x0000ff);
        SetMarkBrush(Pass, kind, 20);
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i] >= 0)
                DrawMark(Pass, DataToPoint(Pass, Rows[i][0], Rows[i][1], Pass.AxisY[0]), kind, sizes[i]);
        return Device.Text();
    }

    QString Drawn()
    {
        Use(1.0, QPoint(0, 0));
        Canvas.Pen.Color = TColor(0x0000ff);
        DrawBlockMarks(Pass, Page.View, 0);
        return Device.Text();
    }

    // x, y and z of each data row; the Z range is 0 to 10 and the block's mark size 200.
    const std::vector<std::vector<double>> Rows = {{10, 50, 5},  {20, 50, 10}, {30, 50, 12},
                                                   {40, 50, -1}, {50, 50, 0},  {60, 50, 2.5}};
    TDrawOption Option;
    TPageModel Page{3};
    int Block = 0;
};

TEST_F(BlockMarks, CirclesWithoutALineAreSizedByTheirZValue)
{
    const std::vector<int> bubbles = {100, 200, 240, -1, 0, 50};
    const std::vector<int> plain(Rows.size(), 200);
    struct TCase
    {
        const char* what;
        int kind, flags, zRow;
        int drawnKind;
        std::vector<int> sizes;
    };
    const int z = TPageModel::AxisRow(3);
    const std::vector<TCase> cases = {
        {"circle", 0, 0x1, z, 0, bubbles},
        {"filled circle", 6, 0x1, z, 6, bubbles},
        {"double circle turns hollow", 5, 0x1, z, HollowCircleMark, bubbles},
        {"double circle with a line", 5, 0x3, z, 5, plain},
        {"square", 1, 0x1, z, 1, plain},
        {"first equation row", 0, 0x1, 0, 0, plain},
        {"no Z column", 0, 0x1, -1, 0, plain},
    };
    for (const TCase& c : cases) {
        Page.Model.RowZ = c.zRow;
        Page.SetBlock(Block, TBlockRow::Mk, c.kind);
        Page.SetBlock(Block, TBlockRow::dSW, c.flags);
        EXPECT_EQ(Drawn().toStdString(), Expected(c.drawnKind, c.sizes).toStdString()) << c.what;
    }
}

TEST_F(BlockMarks, AZRowThatCannotBeLoadedLeavesAPlainSeries)
{
    ZRange(TPageModel::AxisRow(3), QStringLiteral("4"), QStringLiteral("4"));
    Page.SetBlock(Block, TBlockRow::Mk, 5);
    Page.SetBlock(Block, TBlockRow::dSW, 0x1);
    EXPECT_EQ(Drawn().toStdString(), Expected(5, std::vector<int>(Rows.size(), 200)).toStdString());
}

TEST_F(BlockMarks, TheTagTakesTheLastBubbleAndTheRightAxisTheBlocksOwnMarks)
{
    TStringList tags;
    const TTagQueueScope scope(Pass, &tags);
    Page.Model.RowR[0] = TPageModel::AxisRow(2);
    Pass.AxisR[0] = Pass.AxisY[0];
    Pass.PanelHasRight = true;
    Page.SetBlock(Block, TBlockRow::Mk, 5);
    Page.SetBlock(Block, TBlockRow::dSW, 0x1 | 0x4000);
    SmallTag();
    const QString expected = Expected(HollowCircleMark, {100, 200, 240, -1, 0, 50}) +
                             Expected(5, std::vector<int>(Rows.size(), 200));
    EXPECT_EQ(Drawn().toStdString(), expected.toStdString());
    // One tag per axis, each beside the last mark by that mark's size: the last bubble has
    // size 50, the last R mark the block's 200.
    ASSERT_EQ(tags.Count(), 2);
    const QPoint last = DataToPoint(Pass, 60, 50, Pass.AxisY[0]);
    EXPECT_TRUE(tags[0].startsWith(QStringLiteral("%1,%2,").arg(last.x() + 100).arg(last.y())))
        << tags[0].toStdString();
    EXPECT_TRUE(tags[1].startsWith(QStringLiteral("%1,%2,").arg(last.x() + 250).arg(last.y())))
        << tags[1].toStdString();
}

TEST_F(BlockMarks, TagsComeFromTheLineOrTheLastDrawnMarkOnEachAxis)
{
    Page.Model.RowZ = -1;
    Page.Model.RowR[0] = TPageModel::AxisRow(2);
    const QPoint first = DataToPoint(Pass, 10, 50, Pass.AxisY[0]),
                 last = DataToPoint(Pass, 60, 50, Pass.AxisY[0]);
    auto at = [](QPoint p, int size) { return QStringLiteral("%1,%2").arg(p.x() + size + 50).arg(p.y()); };
    struct TCase
    {
        const char* what;
        int flags, kind;
        bool right;
        int xMin;            // the X axis' minimum; 70 puts every point left of the panel
        QStringList anchors; // of the tags queued, in order; "line" for a tag the line placed
    };
    const QString line = QStringLiteral("line");
    const int own = 0x100000 | 0x40000;
    const std::vector<TCase> cases = {
        {"marks", 0x1 | 0x4000, 0, false, 0, {at(last, 200)}},
        {"marks and line: the line's tag only", 0x3 | 0x4000, 0, false, 0, {line}},
        {"reversed: at the first row", 0x1 | 0x4000 | 0x8000, 0, false, 0, {at(first, 200)}},
        {"invisible kind still places it", 0x1 | 0x4000, 35, false, 0, {at(last, 200)}},
        {"all points beside the panel", 0x1 | 0x4000, 0, false, 70, {}},
        {"no tag flag", 0x1, 0, false, 0, {}},
        {"line and marks on Y and R", 0x3 | 0x4000, 0, true, 0, {line, line, at(last, 200)}},
        {"R line bit: no tag from the R marks", 0x3 | 0x4000 | 0x80000, 0, true, 0, {line, line}},
        {"R marks in their own size", 0x1 | 0x4000 | own, 0, true, 0, {at(last, 200), at(last, 70)}},
    };
    Page.SetBlock(Block, TBlockRow::RMarkCode, 2 * 1000000 + 70 * 1000 + 10);
    Page.SetBlock(Block, TBlockRow::Ln, 0);
    Page.SetBlock(Block, TBlockRow::LnP, 0);
    Page.SetBlock(Block, TBlockRow::Curve, 0);
    SmallTag();
    for (const TCase& c : cases) {
        TStringList tags;
        const TTagQueueScope scope(Pass, &tags);
        Pass.AxisX.Min = c.xMin;
        Pass.AxisR[0] = Pass.AxisY[0];
        Pass.PanelHasRight = c.right;
        Page.SetBlock(Block, TBlockRow::Mk, c.kind);
        Page.SetBlock(Block, TBlockRow::dSW, c.flags);
        Use(1.0, QPoint(0, 0));
        DrawBlockLines(Pass, Page.View, 0);
        const int fromLines = tags.Count();
        DrawBlockMarks(Pass, Page.View, 0);
        QStringList got;
        for (int i = 0; i < tags.Count(); ++i)
            got.append(i < fromLines ? line : tags[i].section(u',', 0, 1));
        EXPECT_EQ(got.join(u'|').toStdString(), c.anchors.join(u'|').toStdString()) << c.what;
    }
    Pass.AxisX.Min = 0;
}

TEST_F(BlockMarks, ABlockWithACellThatIsNoIntegerIsSkippedAndNamedTheOthersDraw)
{
    Page.Model.RowZ = -1;
    const int good = Page.AddBlock(QStringLiteral("good"), {{50, 50}});
    Page.SetBlock(good, TBlockRow::dSW, 0x3);
    Page.SetBlock(Block, TBlockRow::dSW, 0x3);
    struct TCase
    {
        int col;
        bool marks; // the marks drawer reads the cell; else the lines drawer
    };
    for (const TCase c : {TCase{TBlockRow::Mk, true}, TCase{TBlockRow::MkSz, true},
                          TCase{TBlockRow::Ln, false}, TCase{TBlockRow::Curve, false}}) {
        const QString kept = Page.Model.StrGridBlock->Cells(c.col, Block);
        Page.SetBlock(Block, c.col, QStringLiteral("2x"));
        TakeSkippedElements(Pass);
        Use(1.0, QPoint(0, 0));
        if (c.marks)
            DrawBlockMarks(Pass, Page.View, 0);
        else
            DrawBlockLines(Pass, Page.View, 0);
        // Only the good block's single point: one mark, or a line of one point, which draws
        // nothing but is no failure.
        EXPECT_EQ(Device.Lines().size(), c.marks ? 1 : 0) << c.col;
        EXPECT_EQ(TakeSkippedElements(Pass), QStringLiteral("block row %1 column %2").arg(Block).arg(c.col));
        Page.SetBlock(Block, c.col, kept);
    }
}

// Of the marks a series puts on one device pixel only the last is drawn. The picture must be
// the one every mark drawn in turn gives: outline marks paint white over the marks before them,
// so the kept mark has to be the last one, not the first.
TEST_F(BlockMarks, ASeriesOfManyMarksOnFewPixelsGivesThePictureOfEveryMarkDrawn)
{
    Page.Model.RowZ = -1;
    std::mt19937 random(20261213);
    std::uniform_real_distribution<double> along(0, 100);
    std::normal_distribution<double> around(50, 1);
    std::vector<std::vector<double>> dense, sparse;
    for (int i = 0; i < 20000; ++i)
        dense.push_back({along(random), around(random)});
    for (int i = 0; i < 12; ++i)
        sparse.push_back({i * 8.0 + 3, 20.0 + (i % 5) * 13});
    // Values of few decimals, as loggers write them, land on whole page units, where the
    // doubles cannot tell the unit (nor at times the pixel) without the exact mapping.
    std::vector<std::vector<double>> rounded;
    for (int i = 0; i < 20000; ++i)
        rounded.push_back({i / 200.0, std::round(around(random) * 100) / 100});
    struct TSeries
    {
        const char* what;
        const std::vector<std::vector<double>>& rows;
    };
    for (const TSeries& series :
         {TSeries{"dense", dense}, TSeries{"sparse", sparse}, TSeries{"rounded", rounded}}) {
        const int block = Page.AddBlock(QString::fromLatin1(series.what), series.rows);
        for (int row = 1; row < Page.Model.StrGridBlock->RowCount(); ++row)
            Page.SetBlock(row, TBlockRow::sw, row == block ? QStringLiteral("on") : QStringLiteral("off"));
        Page.SetBlock(block, TBlockRow::MkSz, 60);
        Page.SetBlock(block, TBlockRow::MkW, 20);
        Page.SetBlock(block, TBlockRow::color, 0x0000ff);
        Page.SetBlock(block, TBlockRow::dSW, 0x1);
        // On the dense series every kind (each is drawn once and copied to the points): outlines
        // (white inside), filled shapes, half fills, the hollow circle; on the others outline
        // circle and square, filled circle, a half fill and the hollow circle.
        const std::vector<int> fewKinds{0, 1, 6, 14, HollowCircleMark};
        std::vector<int> kinds = fewKinds;
        if (&series.rows == &dense) {
            kinds.resize(31);
            std::iota(kinds.begin(), kinds.end(), 0);
            kinds.push_back(HollowCircleMark);
        }
        for (const int kind : kinds) {
            Page.SetBlock(block, TBlockRow::Mk, kind);
            // At 0.1 pixel per page unit the plot area has a grid of its pixels; at 1 it is too
            // big for one (as a print is) and the pixels seen are kept in a set.
            for (const auto& [scale, origin] :
                 {std::pair{0.1, QPoint(0, 0)}, std::pair{1.0, QPoint(800, 900)}}) {
                // Big marks on every point are slow to draw one by one: the few kinds only.
                if (scale > 0.5 && std::find(fewKinds.begin(), fewKinds.end(), kind) == fewKinds.end())
                    continue;
                TBitmap drawn(200, 200), expected(200, 200);
                for (TBitmap* b : {&drawn, &expected}) {
                    b->Canvas().Brush.Color = clWhite;
                    b->Canvas().FillRect(TRect(0, 0, 200, 200));
                }
                Pass.DrawScale = scale;
                Pass.DrawOrigin = origin;
                Pass.DrawCanvas = &drawn.Canvas();
                Pass.DrawCanvas->Pen.Color = TColor(0x0000ff);
                DrawBlockMarks(Pass, Page.View, 0);
                Pass.DrawCanvas = &expected.Canvas();
                Pass.DrawCanvas->Pen.Color = TColor(0x0000ff);
                SetMarkBrush(Pass, kind, 20);
                for (const auto& r : series.rows)
                    DrawMark(Pass, DataToPoint(Pass, r[0], r[1], Pass.AxisY[0]), kind, 60);
                EXPECT_TRUE(drawn.Image() == expected.Image())
                    << series.what << " kind " << kind << " scale " << scale;
                if (series.rows.size() > 1000) {
                    EXPECT_FALSE(gfxtest::InkBounds(drawn.Image()).IsEmpty()) << "scale " << scale;
                }
            }
            // And the dense series is drawn with far fewer marks than it has points.
            Use(0.1, QPoint(0, 0));
            SetMarkBrush(Pass, kind, 20);
            DrawMark(Pass, QPoint(500, 500), kind, 60);
            const auto perMark = std::max<std::size_t>(Device.Lines().size(), 1);
            Use(0.1, QPoint(0, 0));
            DrawBlockMarks(Pass, Page.View, 0);
            const auto marks = Device.Lines().size() / perMark;
            if (series.rows.size() > 1000)
                EXPECT_LT(marks, series.rows.size() / 4) << kind;
            else
                EXPECT_GE(marks, series.rows.size()) << kind;
        }
        Page.SetBlock(block, TBlockRow::sw, QStringLiteral("off"));
    }
}

// The points of a long series are noted on the pixel grid by several threads, each taking a
// run of them. Runs of points on one pixel straddle the threads' edges, and every pixel is
// revisited from every run, so a pixel must keep the mark of the point that came last, not the
// one a thread happened to note last: the picture is the one a single thread draws.
TEST_F(BlockMarks, MarksNotedOnSeveralThreadsGiveTheOneThreadPicture)
{
    Page.Model.RowZ = -1;
    std::mt19937 random(51);
    std::vector<std::vector<double>> rows;
    while (rows.size() < 30000) {
        // Few places, each hit again and again, in runs of up to nine points on one pixel; a
        // few points lie beside the plot area.
        const double x = (random() % 3 == 0) ? 150.0 : (random() % 40) * 2.5;
        const double y = 50 + (static_cast<int>(random() % 9) - 4) * 3.0;
        const int run = 1 + static_cast<int>(random() % 9);
        for (int i = 0; i < run; ++i)
            rows.push_back({x + i * 1e-4, y});
    }
    const int block = Page.AddBlock(QStringLiteral("runs"), rows);
    for (int row = 1; row < Page.Model.StrGridBlock->RowCount(); ++row)
        Page.SetBlock(row, TBlockRow::sw, row == block ? QStringLiteral("on") : QStringLiteral("off"));
    Page.SetBlock(block, TBlockRow::MkSz, 60);
    Page.SetBlock(block, TBlockRow::MkW, 20);
    Page.SetBlock(block, TBlockRow::color, 0x0000ff);
    const auto draw = [&](int threads, TBitmap& bitmap) {
        bitmap.Canvas().Brush.Color = clWhite;
        bitmap.Canvas().FillRect(TRect(0, 0, 200, 200));
        Pass.DrawScale = 0.1;
        Pass.DrawOrigin = QPoint(0, 0);
        Pass.DrawCanvas = &bitmap.Canvas();
        Pass.DrawCanvas->Pen.Color = TColor(0x0000ff);
        Pass.Threads = threads;
        Pass.LastPenPoint = QPoint(-100, -100);
        DrawBlockMarks(Pass, Page.View, 0);
        Pass.Threads = 0;
        return Pass.LastPenPoint;
    };
    // Outline circles paint white over the marks before them; a half fill draws twice.
    for (const int kind : {0, 1, 14}) {
        for (const int order : {0x1, 0x1 | 0x8000}) { // drawn from the first row, or from the last
            Page.SetBlock(block, TBlockRow::Mk, kind);
            Page.SetBlock(block, TBlockRow::dSW, order);
            TBitmap one(200, 200);
            const QPoint oneLast = draw(1, one);
            ASSERT_FALSE(gfxtest::InkBounds(one.Image()).IsEmpty());
            for (const int threads : {2, 3, 4, 7}) {
                TBitmap many(200, 200);
                const QPoint manyLast = draw(threads, many);
                EXPECT_TRUE(many.Image() == one.Image())
                    << "kind " << kind << " order " << order << ", " << threads << " threads";
                EXPECT_EQ(manyLast, oneLast) << "the pen ends on the last point";
            }
            // And the one-thread picture is every mark drawn in turn.
            TBitmap expected(200, 200);
            expected.Canvas().Brush.Color = clWhite;
            expected.Canvas().FillRect(TRect(0, 0, 200, 200));
            Pass.DrawCanvas = &expected.Canvas();
            Pass.DrawCanvas->Pen.Color = TColor(0x0000ff);
            SetMarkBrush(Pass, kind, 20);
            const TClipArea area = PanelClipArea(Pass, Pass.AxisY[0]);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const auto& r = rows[order & 0x8000 ? rows.size() - 1 - i : i];
                const QPoint p = DataToPoint(Pass, r[0], r[1], Pass.AxisY[0]);
                if (OutCode(p, area) == 0)
                    DrawMark(Pass, p, kind, 60);
            }
            EXPECT_TRUE(one.Image() == expected.Image()) << "kind " << kind << " order " << order;
        }
    }
}

// A block of a few points on a large page notes its pixels in a list rather than on a grid of
// the whole plot area: the marks it keeps, the last on each pixel in the order of the points,
// give the picture of every mark drawn in turn, and the pen ends on the last point.
TEST_F(BlockMarks, AFewPointsAmongManyPixelsGiveThePictureOfEveryMark)
{
    Page.Model.RowZ = -1;
    std::mt19937 random(7);
    std::vector<std::vector<double>> rows;
    while (rows.size() < 120) {
        const double x = (random() % 5 == 0) ? 150.0 : (random() % 40) * 2.5;
        const double y = 50 + (static_cast<int>(random() % 9) - 4) * 3.0;
        const int run = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < run; ++i)
            rows.push_back({x + i * 1e-4, y});
    }
    const int block = Page.AddBlock(QStringLiteral("few"), rows);
    for (int row = 1; row < Page.Model.StrGridBlock->RowCount(); ++row)
        Page.SetBlock(row, TBlockRow::sw, row == block ? QStringLiteral("on") : QStringLiteral("off"));
    Page.SetBlock(block, TBlockRow::MkSz, 60);
    Page.SetBlock(block, TBlockRow::MkW, 20);
    Page.SetBlock(block, TBlockRow::color, 0x0000ff);
    for (const int kind : {0, 1, 14}) {
        for (const int order : {0x1, 0x1 | 0x8000}) {
            Page.SetBlock(block, TBlockRow::Mk, kind);
            Page.SetBlock(block, TBlockRow::dSW, order);
            TBitmap drawn(400, 400);
            drawn.Canvas().Pen.Color = TColor(0x0000ff);
            const QPoint drawnLast = DrawMarksOnto(drawn, 400, 0.2);
            ASSERT_FALSE(gfxtest::InkBounds(drawn.Image()).IsEmpty());

            TBitmap expected(400, 400);
            Whiten(expected, 400);
            Pass.DrawCanvas = &expected.Canvas();
            Pass.DrawCanvas->Pen.Color = TColor(0x0000ff);
            SetMarkBrush(Pass, kind, 20);
            const TClipArea area = PanelClipArea(Pass, Pass.AxisY[0]);
            QPoint last(-100, -100);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const auto& r = rows[order & 0x8000 ? rows.size() - 1 - i : i];
                const QPoint p = DataToPoint(Pass, r[0], r[1], Pass.AxisY[0]);
                if (OutCode(p, area) == 0) {
                    DrawMark(Pass, p, kind, 60);
                    last = p;
                }
            }
            EXPECT_TRUE(drawn.Image() == expected.Image()) << "kind " << kind << " order " << order;
            EXPECT_EQ(drawnLast, last) << "kind " << kind << " order " << order;
        }
    }
}

// A file that names a new block every few rows gives thousands of small blocks drawn alike, one
// after another, their marks on the same pixels again and again, with now and then a block of
// another colour or kind between them, and bubble series on the last marks, sized one by one. The
// page is every mark of every block drawn in turn, in each block's own style; points outside the
// plot area get none, and the pen ends on the last block's last mark.
TEST_F(BlockMarks, ManySmallBlocksGiveThePictureOfEveryMarkDrawnInTurn)
{
    Page.SetBlock(Block, TBlockRow::sw, QStringLiteral("off"));
    struct TStyle
    {
        int Kind, Size, Width, Colour;
        bool Bubbles = false;
    };
    std::mt19937 random(75);
    std::vector<std::vector<std::vector<double>>> blocks;
    std::vector<TStyle> styles;
    for (int b = 0; b < 400; ++b) {
        std::vector<std::vector<double>> rows;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            // Few places, so that blocks meet on pixels and overlap; now and then one outside.
            const double x = (random() % 17 == 0) ? 130.0 : (random() % 25) * 4.0 + (random() % 3) * 1e-3;
            const double y = 50 + (static_cast<int>(random() % 11) - 5) * 4.0;
            // The Z values of the bubble series (0 to 10), one below the range.
            rows.push_back({x, y, static_cast<double>(random() % 12) - 1});
        }
        // The last two blocks are bubble series on the marks of the block before them.
        if (b >= 398) {
            rows = blocks[397];
            for (auto& r : rows)
                r[2] = 4 + static_cast<double>(random() % 7);
            rows.push_back({50, 50, -1}); // below the Z range: no mark
        }
        blocks.push_back(rows);
        // Squares (never bubbles) for the most part.
        TStyle style{1, 60, 20, 0x0000ff};
        if (b % 37 == 5)
            style.Colour = 0x00c000; // another colour between blocks drawn alike
        if (b % 53 == 7)
            style.Kind = 14; // a half fill
        if (b % 61 == 9)
            style = {2, 80, 40, 0x0000ff}; // another kind, size and outline
        if (b >= 200 && b < 260)
            style.Kind = 7; // a run of filled marks, then the outlines again
        if (b >= 398)
            style = {0, 60, 20, 0x0000ff, true}; // circles without a line: bubbles
        styles.push_back(style);
        const int row = Page.AddBlock(QStringLiteral("s%1").arg(b), rows);
        Page.SetBlock(row, TBlockRow::Mk, style.Kind);
        Page.SetBlock(row, TBlockRow::MkSz, style.Size);
        Page.SetBlock(row, TBlockRow::MkW, style.Width);
        Page.SetBlock(row, TBlockRow::color, style.Colour);
    }
    for (const int order : {0x1, 0x1 | 0x8000}) {
        for (int row = 1; row < Page.Model.StrGridBlock->RowCount(); ++row)
            if (row != Block)
                Page.SetBlock(row, TBlockRow::dSW, order);
        TBitmap drawn(200, 200);
        const QPoint drawnLast = DrawMarksOnto(drawn, 200, 0.1);
        ASSERT_FALSE(gfxtest::InkBounds(drawn.Image()).IsEmpty());

        TBitmap expected(200, 200);
        Whiten(expected, 200);
        Pass.DrawCanvas = &expected.Canvas();
        const TClipArea area = PanelClipArea(Pass, Pass.AxisY[0]);
        QPoint last(-100, -100);
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const TStyle& style = styles[b];
            Pass.DrawCanvas->Pen.Color = TColor(style.Colour);
            SetMarkBrush(Pass, style.Kind, style.Width);
            const auto& rows = blocks[b];
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const auto& r = rows[order & 0x8000 ? rows.size() - 1 - i : i];
                const QPoint p = DataToPoint(Pass, r[0], r[1], Pass.AxisY[0]);
                if (style.Bubbles && r[2] < 0)
                    continue;
                if (OutCode(p, area) == 0) {
                    DrawMark(Pass, p, style.Kind, style.Bubbles ? TruncToInt(style.Size * r[2] / 10) : style.Size);
                    last = p;
                }
            }
        }
        EXPECT_TRUE(drawn.Image() == expected.Image()) << "order " << order;
        EXPECT_EQ(drawnLast, last) << "order " << order;
    }
}

} // namespace
