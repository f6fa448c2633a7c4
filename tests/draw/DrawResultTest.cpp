// A drawing reads the graph model and hands back what it chose; the caller writes it back.

#include "draw/DrawResult.h"
#include "draw/Graph.h"
#include "draw/Readout.h"
#include "draw/Series.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "sheet/Worksheet.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/draw/PageTestModel.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using drawtest::TPageModel;

const int XRow = TPageModel::AxisRow(1);
const int YRow = TPageModel::AxisRow(2);
const int RRow = TPageModel::AxisRow(3);

class DrawResultPage : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        Page.View.Legend = &Legend;
        Page.View.TagList = &Tags;
        Page.View.TagShow = true;
        // A line of 21 points in each of three columns, tagged, all axes automatic.
        std::vector<std::vector<double>> rows;
        for (int i = 0; i <= 20; ++i)
            rows.push_back({3.7 + i * 4.6, 0.013 * i * i - 1.1, 250 + 17.5 * i});
        const int block = Page.AddBlock(QStringLiteral("b"), rows);
        Page.SetBlock(block, TBlockRow::dSW, 0x2 | 0x4000);
        Page.SetBlock(block, TBlockRow::TagName, QStringLiteral("tagged"));
        Page.Model.AssignAxis(XRow, TAxisId::X);
        Page.Model.AssignAxis(YRow, TAxisId::Y1);
        Page.Model.AssignAxis(RRow, TAxisId::R1);
        // Annotation texts whose rectangles the view keeps in their cells; the second came
        // without a font of its own.
        kvtest::Writable(Legend, TLegendKind::Text).SetRowCount(3);
        const QStringList text{"on", "Note", "0", "9000", "5000", "0", "50", "10",
                               "",   "",     "",  "",     "0",    "1", "0"};
        for (int r = 1; r <= 2; ++r) {
            for (int c = 0; c < text.size(); ++c)
                kvtest::Writable(Legend, TLegendKind::Text).SetCells(c, r, text[c]);
        }
    }

    // Everything of the model and the view a drawing could write into.
    struct TSnapshot
    {
        std::vector<QStringList> Axes;
        QStringList Annotation;
        QString Tags;
        bool operator==(const TSnapshot&) const = default;
    };
    TSnapshot Snapshot() const
    {
        return TSnapshot{Page.Model.AxisRows(), Legend.StrGridText->RowCells(1), Tags.Text()};
    }

    TPageModel Page{3};
    TAnnotations Legend;
    TStringList Tags;
};

// Whatever the drawing (on the view or on paper, the first or a redraw, with two panels sharing
// a row, labels too wide for the automatic step, a zoom), the model and the view are left as
// they were; only applying the result writes. Each case adds to the page of the one before.
TEST_F(DrawResultPage, ADrawingLeavesTheModelAndTheViewAsTheyWere)
{
    struct TCase
    {
        const char* Name;
        std::function<void(TPageModel&)> Set;
        bool OnView;
        TZoomRequest Zoom;
    };
    const TCase cases[] = {
        {"on the view", [](TPageModel&) {}, true, {}},
        {"on paper", [](TPageModel&) {}, false, {}},
        {"two panels, the second borrowing Y1's row",
         [](TPageModel& p) { p.Model.SetCurrentRow(TGraphTable::Pos, 2); },
         true,
         {}},
        {"X labels too wide for the automatic step",
         [](TPageModel& p) {
             p.SetAxis(XRow, TAxisRow::Factor, QStringLiteral("1000"));
             p.SetAxis(XRow, TAxisRow::Offset, QStringLiteral("1700000000000000"));
         },
         true,
         {}},
        {"a zoom of Y1", [](TPageModel&) {}, true, {YRow, 0.1, 0.9}},
        {"a zoom of X on paper", [](TPageModel&) {}, false, {XRow, 20, 40}},
    };
    for (const TCase& c : cases) {
        c.Set(Page);
        // A first drawing for the zoom to start from, written back as the window does.
        Pass.ScreenCanvas = &Canvas;
        ASSERT_TRUE(drawtest::DrawAndApply(Page.Model, Pass, Canvas, Page.View, 0.1, QPoint(0, 0))) << c.Name;
        // Cells the drawing would choose anew, and stale view state it would refill.
        for (const int row : {XRow, YRow, RRow}) {
            Page.SetAxis(row, TAxisRow::Max, QStringLiteral("1"));
            Page.SetAxis(row, TAxisRow::Min, QStringLiteral("0"));
        }
        kvtest::Writable(Legend, TLegendKind::Text).SetCells(TLegendTextRow::RectTop, 1, QStringLiteral("7"));
        Tags.Clear();
        Tags.Add(QStringLiteral("stale"));
        const TSnapshot before = Snapshot();

        TRecordingDevice paper(QSize(4000, 6000));
        TCanvas paperCanvas(&paper);
        Pass.ScreenCanvas = c.OnView ? &Canvas : nullptr;
        (void)DrawGraph(Pass, c.OnView ? Canvas : paperCanvas, Page.View, 0.1, QPoint(0, 0), c.Zoom);
        EXPECT_TRUE(Snapshot() == before) << c.Name;
    }
    // Nor was the text row without a font given one: the drawings read it as the default.
    EXPECT_EQ(TextRowFont(*Legend.StrGridText, 2), nullptr);
}

double AnswersFifty(const char16_t*, double)
{
    return 50;
}

// Axis cells that hold an expression are computed by the model's evaluator: a fixed end the
// drawing maps as it stands, and a factor the automatic range of X is taken through; the real
// library would give 6 and 2.
TEST_F(DrawResultPage, AxisExpressionsComputeWithTheModelsEvaluator)
{
    TEvaluateEquation fifty = AnswersFifty;
    Page.Model.SetEvaluator(&fifty);
    Page.SetAxis(YRow, TAxisRow::AutoFlags, QStringLiteral("0"));
    Page.SetAxis(YRow, TAxisRow::Min, QStringLiteral("0"));
    Page.SetAxis(YRow, TAxisRow::Max, QStringLiteral("2*3"));
    Page.SetAxis(YRow, TAxisRow::Pitch, QStringLiteral("10"));
    Page.SetAxis(XRow, TAxisRow::Factor, QStringLiteral("1+1"));
    Pass.ScreenCanvas = &Canvas;
    const TDrawResult result = DrawGraph(Pass, Canvas, Page.View, 0.1, QPoint(0, 0));
    ASSERT_TRUE(result.Drawn) << result.Message.toStdString();
    EXPECT_EQ(AxisMin(Pass.AxisY[0]), 0);
    EXPECT_EQ(AxisMax(Pass.AxisY[0]), 50);
    // X's values 3.7 .. 95.7 times 50.
    EXPECT_EQ(AxisMin(Pass.AxisX), 0);
    EXPECT_EQ(AxisMax(Pass.AxisX), 5000);
}

// The result holds the chosen ranges as numbers; applying writes their texts where the old
// cells differ, and on the view the tags, the annotation rectangles and the hit rectangles.
TEST_F(DrawResultPage, TheResultCarriesTheChosenRangesAndApplyingWritesThem)
{
    // Cells unlike what will be chosen: a cell that already holds the choice is left alone.
    Page.SetAxis(XRow, TAxisRow::Min, QStringLiteral("7"));
    Page.SetAxis(XRow, TAxisRow::SubCount, QStringLiteral("9"));
    Pass.ScreenCanvas = &Canvas;
    const TDrawResult result = DrawGraph(Pass, Canvas, Page.View, 0.1, QPoint(0, 0));
    ASSERT_TRUE(result.Drawn) << result.Message.toStdString();
    EXPECT_TRUE(result.OnView);
    EXPECT_TRUE(result.TitlesDrawn);
    // The order of the ranging: X first, then the panel's Y and its right-hand axis.
    ASSERT_EQ(result.Ranges.size(), 3u);
    EXPECT_EQ(result.Ranges[0].Row, XRow);
    EXPECT_EQ(result.Ranges[1].Row, YRow);
    EXPECT_EQ(result.Ranges[2].Row, RRow);
    const TAxisRowChoice& x = *result.ChoiceFor(XRow);

    ASSERT_TRUE(x.Min && x.Max && x.Pitch && x.SubCount);
    EXPECT_EQ(*x.Min, 0);
    EXPECT_EQ(*x.Max, 100);
    EXPECT_EQ(*x.Pitch, 20);
    EXPECT_EQ(*x.SubCount, 4);
    // The axis was mapped from these same numbers.
    EXPECT_EQ(AxisMin(Pass.AxisX), *x.Min);
    EXPECT_EQ(AxisMax(Pass.AxisX), *x.Max);
    EXPECT_EQ(AxisPitch(Pass.AxisX), *x.Pitch);
    EXPECT_EQ(result.Tags.Count(), 2); // the line's tag on Y1 and on R1
    EXPECT_FALSE(result.AnnotationRects.empty());

    TGraphHitRects rects;
    rects.TitleRect[0] = TRect(1, 2, 3, 4);
    ApplyDrawResult(result, Page.Model, Page.View, &rects);
    const TStringGridModel& axes = *Page.Model.StrGridAxis;
    EXPECT_EQ(axes.Cells(TAxisRow::Min, XRow), QStringLiteral("0"));
    EXPECT_EQ(axes.Cells(TAxisRow::Max, XRow), QStringLiteral("100"));
    EXPECT_EQ(axes.Cells(TAxisRow::Pitch, XRow), QStringLiteral("20"));
    EXPECT_EQ(axes.Cells(TAxisRow::SubCount, XRow), QStringLiteral("4"));
    EXPECT_EQ(Tags.Text(), result.Tags.Text());
    EXPECT_EQ(rects.XAxisRect, result.HitRects.XAxisRect);
    EXPECT_FALSE(rects.XAxisRect.IsEmpty());
    // The titles were drawn: theirs replace those of the last drawing.
    EXPECT_EQ(rects.TitleRect[0], result.HitRects.TitleRect[0]);
    EXPECT_NE(rects.TitleRect[0], TRect(1, 2, 3, 4));
    EXPECT_FALSE(Legend.StrGridText->Cells(TLegendTextRow::RectTop, 1).isEmpty());

    // On paper only the ranges are written: the view keeps its tags and rectangles.
    const QString viewTags = Tags.Text();
    const TGraphHitRects viewRects = rects;
    Page.SetAxis(XRow, TAxisRow::Max, QStringLiteral("1"));
    Pass.ScreenCanvas = nullptr;
    TRecordingDevice paper(QSize(4000, 6000));
    TCanvas paperCanvas(&paper);
    const TDrawResult printed = DrawGraph(Pass, paperCanvas, Page.View, 0.2, QPoint(0, 0));
    ASSERT_TRUE(printed.Drawn);
    EXPECT_FALSE(printed.OnView);
    ApplyDrawResult(printed, Page.Model, Page.View, &rects);
    EXPECT_EQ(axes.Cells(TAxisRow::Max, XRow), QStringLiteral("100"));
    EXPECT_EQ(Tags.Text(), viewTags);
    EXPECT_EQ(rects.XAxisRect, viewRects.XAxisRect);

    // A page that cannot be drawn leaves the titles' rectangles of the last drawing.
    Pass.ScreenCanvas = &Canvas;
    kvtest::Writable(Page.Model, TGraphTable::Pos).SetCells(TDrawFormatRow::dx, 1, QStringLiteral("wide"));
    rects.TitleRect[1] = TRect(5, 6, 7, 8);
    const TDrawResult failed = DrawGraph(Pass, Canvas, Page.View, 0.1, QPoint(0, 0));
    EXPECT_FALSE(failed.Drawn);
    ApplyDrawResult(failed, Page.Model, Page.View, &rects);
    EXPECT_EQ(rects.TitleRect[1], TRect(5, 6, 7, 8));
}

// A zoom's bounds reach the mapping as the numbers asked for; the cells get their text, and only
// the ends the row leaves automatic.
TEST_F(DrawResultPage, ZoomBoundsStayNumbersUntilWritten)
{
    Pass.ScreenCanvas = &Canvas;
    ASSERT_TRUE(drawtest::DrawAndApply(Page.Model, Pass, Canvas, Page.View, 0.1, QPoint(0, 0)));
    const double low = 0.1 + 0.2; // not the double that "0.3" reads as
    ASSERT_NE(low, 0.3);
    struct TCase
    {
        const char* Name;
        int Flags; // the row's automatic bits
        const char* Min;
        const char* Max;
    };
    const TCase cases[] = {
        {"both ends automatic", TAxisAuto::Min | TAxisAuto::Max | TAxisAuto::Pitch | TAxisAuto::SubCount,
         "0.3", "0.7"},
        {"the minimum fixed by the user", TAxisAuto::Max | TAxisAuto::Pitch | TAxisAuto::SubCount, "-2",
         "0.7"},
    };
    for (const TCase& c : cases) {
        Page.SetAxis(YRow, TAxisRow::AutoFlags, QString::number(c.Flags));
        Page.SetAxis(YRow, TAxisRow::Min, QStringLiteral("-2"));
        const TDrawResult result =
            DrawGraph(Pass, Canvas, Page.View, 0.1, QPoint(0, 0), TZoomRequest{YRow, low, 0.7});
        ASSERT_TRUE(result.Drawn) << c.Name;
        EXPECT_EQ(AxisMin(Pass.AxisY[0]), low) << c.Name;
        EXPECT_EQ(result.Zoom.Row, YRow) << c.Name;
        ApplyDrawResult(result, Page.Model, Page.View, nullptr);
        EXPECT_EQ(Page.Model.StrGridAxis->Cells(TAxisRow::Min, YRow), QLatin1String(c.Min)) << c.Name;
        EXPECT_EQ(Page.Model.StrGridAxis->Cells(TAxisRow::Max, YRow), QLatin1String(c.Max)) << c.Name;
    }
}

// The page's geometry comes back with the drawing, as the drawing placed it (at its own scale and
// origin, whatever the pass held before): the readout turns the drawing's pixels into the values
// its axes show, with no pass kept.
TEST_F(DrawResultPage, TheReadoutReadsTheAxesTheDrawingReturned)
{
    Pass.ScreenCanvas = &Canvas;
    ASSERT_TRUE(drawtest::DrawAndApply(Page.Model, Pass, Canvas, Page.View, 0.1, QPoint(0, 0)));
    // On paper at twice the scale and shifted: the pass is put back afterwards, the result is not.
    TRecordingDevice paper(QSize(4000, 6000));
    TCanvas paperCanvas(&paper);
    const QPoint origin(-500, 300);
    const double scale = 0.2;
    TViewAxes axes;
    {
        TDrawPass pass = PassFollowing(Pass, nullptr);
        const TDrawResult result = DrawGraph(pass, paperCanvas, Page.View, scale, origin);
        ASSERT_TRUE(result.Drawn);
        axes = result.Axes;
    }
    EXPECT_EQ(axes.DrawScale, scale);
    // The middle of the X axis of the layout (x0 and dx in mm), on the paper's pixels: 50 on the
    // automatic range 0 .. 100.
    const TStringGridModel& layout = *Page.Model.StrGridPos;
    const int row = Page.Model.CurrentRow(TGraphTable::Pos);
    const int middle = (layout.Cells(TDrawFormatRow::x0, row).toInt() * 100 +
                        layout.Cells(TDrawFormatRow::dx, row).toInt() * 100 / 2);
    const int top = layout.Cells(TDrawFormatRow::y0, row).toInt() * 100;
    const int height = layout.Cells(TDrawFormatRow::dy1, row).toInt() * 100;
    const QPoint at(TruncToInt(middle * scale) - TruncToInt(origin.x() * scale),
                    TruncToInt((top + height / 2) * scale) - TruncToInt(origin.y() * scale));
    TCursorTexts texts;
    double x = 0, y = 0;
    EXPECT_EQ(ShowCursorValues(axes, Page.View, at.x(), at.y(), texts, &x, &y), RegionInsideX + 2);
    EXPECT_NEAR(x, 50, 0.5);
    // The Y value in the middle of the panel is the middle of the range the drawings chose.
    const double min = Page.Model.StrGridAxis->Cells(TAxisRow::Min, YRow).toDouble();
    const double max = Page.Model.StrGridAxis->Cells(TAxisRow::Max, YRow).toDouble();
    ASSERT_LT(min, max);
    EXPECT_NEAR(y, (min + max) / 2, (max - min) / 100);
}

// Printing draws in a pass that follows the view's: a relative scale and a zoom build on the view's
// last drawing as they would in the view's own pass, and the view's pass keeps what picking reads.
TEST_F(DrawResultPage, APassFollowingTheViewsDrawsAsTheViewsOwnAndLeavesItAlone)
{
    // The project's options, with labels larger than the defaults.
    TDrawOption option;
    option.ScaleFont.SetSize(16);
    SetCurrentDrawOption(Pass, &option);
    Pass.ScreenCanvas = &Canvas;
    ASSERT_TRUE(drawtest::DrawAndApply(Page.Model, Pass, Canvas, Page.View, 0.1, QPoint(30, 40)));
    const TZoomRequest zoom{YRow, 0.2, 0.6};
    const auto print = [&](TDrawPass& pass) {
        TRecordingDevice paper(QSize(4000, 6000));
        TCanvas paperCanvas(&paper);
        EXPECT_TRUE(DrawGraph(pass, paperCanvas, Page.View, -2.0, QPoint(5, 5), zoom).Drawn);
        return paper.Text();
    };
    // What drawing in the view's own pass gives, on a copy of it.
    TDrawPass viewsOwn = Pass;
    const QString expected = print(viewsOwn);
    ASSERT_FALSE(expected.isEmpty());

    const TDrawPass before = Pass;
    TDrawPass following = PassFollowing(Pass, &option);
    EXPECT_EQ(print(following), expected);
    EXPECT_EQ(following.DrawCanvas, nullptr);
    EXPECT_EQ(following.GraphHitRects, nullptr);
    // The view's pass is as its drawing left it.
    EXPECT_EQ(Pass.DrawCanvas, before.DrawCanvas);
    EXPECT_EQ(Pass.DrawScale, before.DrawScale);
    EXPECT_EQ(Pass.DrawOrigin, before.DrawOrigin);
    const auto axes = [](const TDrawPass& pass) {
        std::vector<double> out;
        for (const TDrawAxis* a : {&pass.AxisX, &pass.AxisY[0], &pass.AxisR[0]})
            out.insert(out.end(), {a->Min, a->Max, a->Pitch, double(a->PixelOrigin), double(a->PixelLength)});
        return out;
    };
    EXPECT_EQ(axes(Pass), axes(before));
    // The zoom changed the printed pass's Y axis, not the view's.
    EXPECT_NE(axes(following), axes(before));
}

// A long column is counted in runs on several threads: a value beyond the limit at either end of
// a run is counted once, whatever the number of runs, and the count is that of one walk. Cells
// in a row (as a table keeps them) are counted several at a time: the values around the limit,
// the marker of a missing value, NaN and the infinities count alike at every place among them.
TEST(DrawResultLeftOut, ALongColumnIsCountedAlikeInAnyNumberOfRuns)
{
    constexpr std::size_t Rows = 1000003;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const std::size_t stride : {std::size_t(1), std::size_t(2)}) {
        SCOPED_TRACE(testing::Message() << "stride " << stride);
        std::vector<double> cells(Rows * stride, 1.0);
        long long expected = 0;
        const auto put = [&](std::size_t r, double v, bool beyond) {
            cells[r * stride] = v;
            expected += beyond;
        };
        for (std::size_t r : {std::size_t(0), Rows / 4 - 1, Rows / 4, Rows / 3, Rows / 2, Rows - 1})
            put(r, r % 2 ? -1e25 : 1e20, true);
        // Each kind at each of the four places of a step.
        const struct
        {
            double Value;
            bool Beyond;
        } kinds[] = {{nan, false}, {-nan, false},     {MissingValue, false}, {-MissingValue, false},
                     {9.99e19, false}, {-9.99e19, false}, {-1e20, true},        {inf, true},
                     {-inf, true},     {1.0000001e40, true}};
        std::size_t r = 20;
        for (const auto& kind : kinds) {
            for (int place = 0; place < 4; ++place, r += 5)
                put(r, kind.Value, kind.Beyond);
        }
        for (const int threads : {0, 1, 2, 3, 4, 7})
            EXPECT_EQ(CountBeyondLimit(cells.data(), Rows, stride, 1e20, threads), expected)
                << threads << " threads";
        EXPECT_EQ(CountBeyondLimit(cells.data(), 0, stride, 1e20, 4), 0);
        EXPECT_EQ(CountBeyondLimit(cells.data(), 3, stride, 1e20, 8), 1);
        // The cells short of a step, after the last whole one.
        EXPECT_EQ(CountBeyondLimit(cells.data() + (Rows - 3) * stride, 3, stride, 1e20, 1), 1);
        // A limit of 0 or less leaves no value valid: every number counts, but the marker (the
        // 20 cells from row 20 hold the four NaNs, the ones between them).
        EXPECT_EQ(CountBeyondLimit(cells.data() + 20 * stride, 20, stride, 0, 1), 16);
        EXPECT_EQ(CountBeyondLimit(cells.data() + 60 * stride, 1, stride, -1, 1), 0) << "the marker";
    }
}

// Values whose magnitude reaches the validity limit are not drawn, and the result says how many
// of which column: only cells that hold a number (not MissingValue, nor the mark of a book's text
// or empty cell), only blocks switched on, only the columns of the axes drawn, the limit itself
// included, under the view's limit.
TEST(DrawResultLeftOut, ValuesBeyondTheLimitAreCountedByColumn)
{
    kvtest::EnsureApp();
    const QString note =
        QStringLiteral("Not drawn, beyond the validity limit \u00b1%1 (Option \u203a Else): %2.");
    struct TCase
    {
        const char* Name;
        std::vector<std::vector<double>> Rows;
        std::function<void(TPageModel&, int block)> Set;
        QString LeftOut;
    };
    const std::vector<TCase> cases = {
        {"values within the limit", {{1, 2, 3}, {2, 3, 4}}, nullptr, QString()},
        {"cells without a value",
         {{1, MissingValue, 3}, {2, -MissingValue, 3}, {3, 4, 5}},
         nullptr,
         QString()},
        {"text and empty cells of a book, beside one number beyond",
         {{1, SheetNoValue, 3}, {2, 5, 3}, {3, -SheetNoValue, 5}, {4, 1e25, 6}, {5, 7, 7}},
         nullptr,
         note.arg(QStringLiteral("1E20"), QStringLiteral("1 value of \"c2\" (column 2)"))},
        {"at the limit and beyond it, either sign",
         {{1, 1e20, 3}, {2, -1e20, 4}, {3, 5, 5}, {4, 6e30, 6}, {5, 7, 7}},
         nullptr,
         note.arg(QStringLiteral("1E20"), QStringLiteral("3 values of \"c2\" (column 2)"))},
        {"one in X, two in Y, one beside an axis not drawn",
         {{-1e21, 1, 1e25}, {2, 1e25, 3}, {3, 1e21, 4}, {4, 5, 5}},
         nullptr,
         note.arg(QStringLiteral("1E20"),
                  QStringLiteral("1 value of \"c1\" (column 1), 2 of \"c2\" (column 2)"))},
        {"the right-hand column",
         {{1, 1, 1e25}, {2, 2, 3}, {3, 3, 4}},
         [](TPageModel& page, int) { page.Model.AssignAxis(RRow, TAxisId::R1); },
         note.arg(QStringLiteral("1E20"), QStringLiteral("1 value of \"c3\" (column 3)"))},
        {"a text column of a book, the same marker in every row, on the right-hand axis: no value at all",
         {{1, 1, 1e308}, {2, 2, 1e308}, {3, 3, 1e308}},
         [](TPageModel& page, int) {
             page.Model.AssignAxis(RRow, TAxisId::R1);
             // Another block gives the right-hand axis its range.
             const int other = page.AddBlock(QStringLiteral("numbers"), {{1, 1, 5}, {2, 2, 6}});
             page.SetBlock(other, TBlockRow::dSW, 0x2 | 0x1);
             page.Model.BlockTable(other)->Recalc(-1);
         },
         QString()},
        {"a logarithmic axis",
         {{1, 1e3, 0}, {2, 1e25, 0}, {3, 1e19, 0}},
         [](TPageModel& page, int) { page.SetAxis(YRow, TAxisRow::Kind, QStringLiteral("1")); },
         note.arg(QStringLiteral("1E20"), QStringLiteral("1 value of \"c2\" (column 2)"))},
        {"a block switched off",
         {{1, 1e25, 0}, {2, 2, 0}},
         [](TPageModel& page, int block) {
             page.SetBlock(block, TBlockRow::sw, QStringLiteral("off"));
             page.SetBlock(page.AddBlock(QStringLiteral("on"), {{1, 2, 0}, {2, 3, 0}}), TBlockRow::dSW, 0x2);
         },
         QString()},
        {"a limit of one million",
         {{1, 2e6, 0}, {2, 2, 0}, {3, 3, 0}},
         [](TPageModel& page, int) { page.Limit = 1e6; },
         note.arg(QStringLiteral("1000000"), QStringLiteral("1 value of \"c2\" (column 2)"))},
        // The numbers of a file equal to a mark that its reading counted: their cells hold the
        // mark. Beyond a limit below the mark, said as equal to it above.
        {"numbers of a file equal to the marks, at the default limit",
         {{1, MissingValue, 0}, {2, 2, 0}, {3, SheetNoValue, 0}, {4, 3, 0}},
         [](TPageModel& page, int block) {
             page.Model.BlockTable(block)->AddEqualToMark(YRow, MissingValue, 1);
             page.Model.BlockTable(block)->AddEqualToMark(YRow, -SheetNoValue, 2);
         },
         note.arg(QStringLiteral("1E20"), QStringLiteral("3 values of \"c2\" (column 2)"))},
        {"numbers of a file equal to the marks, at the limit 1E300",
         {{1, MissingValue, 0}, {2, 2, 0}, {3, SheetNoValue, 0}, {4, 3, 0}},
         [](TPageModel& page, int block) {
             page.Limit = 1e300;
             page.Model.BlockTable(block)->AddEqualToMark(YRow, MissingValue, 1);
             page.Model.BlockTable(block)->AddEqualToMark(YRow, SheetNoValue, 2);
             page.Model.BlockTable(block)->AddEqualToMark(XRow, -MissingValue, 1);
         },
         note.arg(QStringLiteral("1E300"), QStringLiteral("2 values of \"c2\" (column 2)")) +
             QStringLiteral(" Not drawn, equal to a no-number mark (\u00b11.343348E40), which stands for a "
                            "cell without a number: 1 value of \"c1\" (column 1), 1 of \"c2\" (column 2).")},
        {"numbers of a file equal to the marks, at a limit above both",
         {{1, MissingValue, 0}, {2, 2, 0}, {3, SheetNoValue, 0}, {4, 3, 0}},
         [](TPageModel& page, int block) {
             page.Limit = 1.5e308;
             page.Model.BlockTable(block)->AddEqualToMark(YRow, MissingValue, 1);
             page.Model.BlockTable(block)->AddEqualToMark(YRow, SheetNoValue, 2);
         },
         QStringLiteral("Not drawn, equal to a no-number mark (\u00b11.343348E40 or \u00b11E308), which stands "
                        "for a cell without a number: 3 values of \"c2\" (column 2).")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPageModel page(3);
        const int block = page.AddBlock(QStringLiteral("b"), c.Rows);
        page.SetBlock(block, TBlockRow::dSW, 0x2 | 0x1);
        page.Model.AssignAxis(XRow, TAxisId::X);
        page.Model.AssignAxis(YRow, TAxisId::Y1);
        // A second block, always off, with values beyond any limit.
        const int off = page.AddBlock(QStringLiteral("off"), {{1e30, 1e30, 1e30}});
        page.SetBlock(off, TBlockRow::sw, QStringLiteral("off"));
        if (c.Set)
            c.Set(page, block);
        page.View.InvalidValueCheck = page.Limit;
        for (const int b : {block, off})
            page.Model.BlockTable(b)->Recalc(-1);
        TDrawPass pass;
        TRecordingDevice device(QSize(2100, 2970));
        TCanvas canvas(&device);
        const TDrawResult result = DrawGraph(pass, canvas, page.View, 0.1, QPoint(0, 0), TZoomRequest{});
        ASSERT_TRUE(result.Drawn) << result.Message.toStdString();
        EXPECT_EQ(result.LeftOut, c.LeftOut);
    }
}

} // namespace
