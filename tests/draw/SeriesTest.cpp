// The series drawers and the page: block selection, data points with the moving mean, the
// pixel-column reduction of lines checked on real pixels, and whole pages on a bitmap.
#include "data/DoubleTbl.h"
#include "draw/AxisDraw.h"
#include "draw/Graph.h"
#include "draw/Series.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/Select.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/draw/PageTestModel.h"
#include "tests/platform/gfx/GfxTestHelpers.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace gfxtest;
using drawtest::TPageModel;

namespace {

// The drawing context of a test, in a pass of the test's own.
class SeriesDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        Pass.DrawCanvas = &Bitmap.Canvas();
        Pass.DrawScale = 0.1;
        Pass.DrawOrigin = QPoint(0, 0);
        Pass.LastPenPoint = QPoint(-100, -100);
        TakeSkippedElements(Pass);
    }
    // X and Y1 from 0 to 100 over the page square 100..1900 (pixels 10..190 at scale 0.1).
    void PlainAxes(int kind = akNormalAuto) { drawtest::PlainPanelAxes(Pass, kind); }

    TDrawPass Pass;
    TBitmap Bitmap{200, 200};
};

TEST_F(SeriesDrawing, MeanValueAveragesTheNearestValidNeighboursInDataSpace)
{
    PlainAxes();
    TPageModel m(2);
    struct TCase
    {
        int meanCount;
        std::vector<double> values;
        std::vector<std::pair<int, double>> points; // rows that give a point, and its y
    };
    const std::vector<TCase> cases = {
        {0, {1, 2, MissingValue, 4}, {{0, 1}, {1, 2}, {3, 4}}},
        {2, {1, 2, 3, 4, 5, 6}, {{2, 3}, {3, 4}}},
        {1, {1, MissingValue, 3, 5}, {{2, 3}}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<std::vector<double>> rows;
        for (std::size_t i = 0; i < cases[c].values.size(); ++i)
            rows.push_back({double(i), cases[c].values[i]});
        const int row = m.AddBlock(QStringLiteral("b%1").arg(c), rows);
        const TDoubleTbl& table = *m.Model.BlockTable(row);
        TDrawAxis y = Pass.AxisY[0];
        y.MeanCount = cases[c].meanCount;
        std::vector<std::pair<int, double>> got;
        for (int r = 0; r < table.GetRowCount(); ++r) {
            double x = 0, v = 0;
            if (MeanValue(Pass, m.View, x, v, table, r, 5, 6, y)) {
                EXPECT_EQ(x, r);
                got.emplace_back(r, v);
            }
        }
        EXPECT_EQ(got, cases[c].points) << "case " << c;
    }
}

// A line drawn on an axis with a moving mean is the line of the means, point for point: the line
// a table of those means draws without one (no point where no mean is made, at the start and
// around a cell without a value).
TEST_F(SeriesDrawing, ALineOnAnAxisWithAMovingMeanIsTheLineOfItsMeans)
{
    PlainAxes();
    constexpr int Rows = 300;
    std::vector<std::vector<double>> raw;
    for (int i = 0; i < Rows; ++i)
        raw.push_back({i * (100.0 / Rows), 50 + 30 * std::sin(i * 0.05) + (i * 7919 % 13) - 6});
    raw[150][1] = MissingValue;
    const auto drawn = [&](const std::vector<std::vector<double>>& rows, int meanCount) {
        TPageModel m(3);
        m.Model.RowX = 5;
        m.Model.RowY[0] = 6;
        m.SetBlock(m.AddBlock(QStringLiteral("logger"), rows), TBlockRow::dSW, 2);
        Pass.AxisY[0].MeanCount = meanCount;
        TRecordingDevice device(QSize(200, 200));
        TCanvas canvas(&device);
        Pass.DrawCanvas = &canvas;
        Pass.LastPenPoint = QPoint(-100, -100);
        DrawBlockLines(Pass, m.View, 0);
        return device.Lines();
    };
    for (const int meanCount : {1, 4}) {
        SCOPED_TRACE(meanCount);
        // The means as the drawing makes them, row by row.
        TPageModel m(3);
        const int block = m.AddBlock(QStringLiteral("logger"), raw);
        TDrawAxis axis = Pass.AxisY[0];
        axis.MeanCount = meanCount;
        std::vector<std::vector<double>> means;
        for (int r = 0; r < Rows; ++r) {
            double x = 0, y = 0;
            const bool made = MeanValue(Pass, m.View, x, y, *m.Model.BlockTable(block), r, 5, 6, axis);
            means.push_back({raw[std::size_t(r)][0], made ? y : MissingValue});
        }
        const QStringList withMean = drawn(raw, meanCount);
        EXPECT_GT(withMean.size(), 1);
        EXPECT_EQ(withMean, drawn(means, 0));
    }
}

TEST_F(SeriesDrawing, BlockSelectionFollowsTheSwitchTheOrderAndTheFlags)
{
    PlainAxes();
    TPageModel m(2);
    const int a = m.AddBlock(QStringLiteral("a"), {{1, 1}});
    const int b = m.AddBlock(QStringLiteral("b"), {{2, 2}});
    const int c = m.AddBlock(QStringLiteral("c"), {{3, 3}});
    m.SetBlock(b, TBlockRow::sw, QStringLiteral("On"));
    m.SetBlock(c, TBlockRow::dSW, QStringLiteral("7a"));
    TBlockRowData row;
    EXPECT_TRUE(GetBlockRow(Pass, m.View, 1, false, row));
    EXPECT_EQ(row.Row, a);
    EXPECT_EQ(row.Flags, 7);
    EXPECT_FALSE(GetBlockRow(Pass, m.View, 2, false, row)); // "On" is not "on"
    EXPECT_TRUE(TakeSkippedElements(Pass).isEmpty());
    // A flags cell that is no integer skips that block alone and is reported.
    EXPECT_FALSE(GetBlockRow(Pass, m.View, 3, false, row));
    EXPECT_FALSE(TakeSkippedElements(Pass).isEmpty());
    // Reversed, step 1 is the last row.
    GetBlockRow(Pass, m.View, 1, true, row);
    EXPECT_EQ(row.Row, c);
    GetBlockRow(Pass, m.View, 3, true, row);
    EXPECT_EQ(row.Row, a);
}

TEST_F(SeriesDrawing, VisibilityOfBlocksBesideAboveAndOnALogAxis)
{
    PlainAxes();
    TPageModel m(3);
    m.Model.RowX = 5;
    m.Model.RowY[0] = 6;
    m.Model.RowR[0] = 7;
    const int inside = m.AddBlock(QStringLiteral("in"), {{10, 10, 0}, {20, 20, 0}});
    const int left = m.AddBlock(QStringLiteral("left"), {{-50, 10, 5}, {-20, 20, 5}});
    const int above = m.AddBlock(QStringLiteral("above"), {{10, 500, 5}, {20, 600, 5}});
    EXPECT_TRUE(IsBlockVisible(Pass, m.View, *m.Model.BlockTable(inside), 0));
    EXPECT_FALSE(IsBlockVisible(Pass, m.View, *m.Model.BlockTable(left), 0));
    EXPECT_FALSE(IsBlockVisible(Pass, m.View, *m.Model.BlockTable(above), 0));
    // Above Y but inside R: visible only with a right-hand axis.
    Pass.AxisR[0] = Pass.AxisY[0];
    Pass.PanelHasRight = true;
    EXPECT_TRUE(IsBlockVisible(Pass, m.View, *m.Model.BlockTable(above), 0));
    EXPECT_FALSE(IsBlockVisible(Pass, m.View, *m.Model.BlockTable(left), 0));
    Pass.PanelHasRight = false;

    // On a log axis a block whose minimum is 0 or below still shows its positive values.
    Pass.AxisY[0].Kind = akLog;
    Pass.AxisY[0].Min = 0;
    Pass.AxisY[0].Max = 3;
    Pass.AxisY[0].Pitch = 1;
    const int zero = m.AddBlock(QStringLiteral("zero"), {{10, 0, 0}, {20, 50, 0}});
    const int negative = m.AddBlock(QStringLiteral("neg"), {{10, -5, 0}, {20, -1, 0}});
    EXPECT_TRUE(IsBlockVisible(Pass, m.View, *m.Model.BlockTable(zero), 0));
    EXPECT_FALSE(IsBlockVisible(Pass, m.View, *m.Model.BlockTable(negative), 0));
}

// The same line drawn through every point and through the kept points of each pixel column.
void ExpectSamePixels(TDrawPass& pass, const std::vector<QPoint>& points, const TDrawAxis& axis, int width,
                      const char* shape)
{
    TBitmap all(200, 200), reduced(200, 200);
    for (TBitmap* b : {&all, &reduced}) {
        b->Canvas().FillRect(TRect(0, 0, 200, 200));
        b->Canvas().Pen.Color = clBlack;
    }
    pass.DrawCanvas = &all.Canvas();
    SetPenWidth(pass, width);
    pass.MinPenStep = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        DrawClippedLine(pass, points[i - 1], points[i], &axis, true, i == 1);
    pass.DrawCanvas = &reduced.Canvas();
    SetPenWidth(pass, width);
    DrawSeriesLine(pass, points, 0, 0, axis, false);
    const std::vector<QPoint> kept = ReduceToPixelColumns(pass, points);
    EXPECT_LT(kept.size(), points.size() / 4) << shape;
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (all.Image().pixel(x, y) != reduced.Image().pixel(x, y) && differ++ < 5)
                ADD_FAILURE() << shape << " width " << width << " differs at " << x << "," << y << " all "
                              << IsWhite(all.Image(), x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_FALSE(IsWhite(all.Image(), 100, 100) && InkBounds(all.Image()).Right == 0) << shape;
}

TEST_F(SeriesDrawing, PixelColumnReductionDrawsTheSamePixels)
{
    PlainAxes();
    std::mt19937 random(27);
    std::uniform_int_distribution<int> noise(0, 2000);
    std::map<std::string, std::vector<QPoint>> shapes;
    for (int i = 0; i < 20000; ++i) {
        const int x = 100 + i * 1800 / 20000;
        shapes["noise"].emplace_back(x, noise(random));
        shapes["steps"].emplace_back(x, 300 + (i / 3000) * 250);
        shapes["spikes"].emplace_back(x, i % 997 == 0 ? -400 : 1000 + (i % 7));
        shapes["sine"].emplace_back(x, 1000 + int(900 * std::sin(i * 0.003)));
    }
    for (const auto& [name, points] : shapes)
        for (int width : {0, 30})
            ExpectSamePixels(Pass, points, Pass.AxisY[0], width, name.c_str());
}

// Four series shapes in data units on axes from 0 to 100; the noise and the spikes leave the
// plot area above and below. x runs in steps that put many points exactly on page units.
std::map<std::string, std::vector<std::vector<double>>> DataShapes()
{
    std::mt19937 random(61);
    std::uniform_real_distribution<double> noise(-10, 110);
    std::map<std::string, std::vector<std::vector<double>>> shapes;
    for (int i = 0; i < 20000; ++i) {
        const double x = i * 0.005;
        shapes["noise"].push_back({x, noise(random)});
        shapes["steps"].push_back({x, 10 + (i / 3000) * 12.5});
        shapes["spikes"].push_back({x, i % 997 == 0 ? 130 : (i % 1499 == 0 ? -40 : 50 + (i % 7) * 0.05)});
        shapes["sine"].push_back({x, 50 + 45 * std::sin(i * 0.003)});
    }
    return shapes;
}

TEST_F(SeriesDrawing, ABlockLineDrawnFromItsTableHasThePixelsOfEveryPoint)
{
    // The block's line is read, mapped and reduced in one pass over its table; the picture is
    // that of every row's point drawn, on a linear and a logarithmic Y axis, in data order and
    // reversed (flag 0x8000), with wide and thin pens. With a split ratio the runs are
    // compared with the runs drawn from gathered points.
    struct TCase
    {
        int flags;
        int width;
        int splitRatio;
        bool logY;
    };
    const TCase cases[] = {{2, 0, 0, false}, {2, 30, 0, false}, {2 | 0x8000, 0, 0, false},
                           {2, 0, 0, true},  {2, 0, 60, false}, {2 | 0x8000, 30, 60, false}};
    for (const auto& [name, rows] : DataShapes()) {
        for (const TCase& c : cases) {
            PlainAxes();
            if (c.logY) {
                Pass.AxisY[0].Kind = akLog;
                Pass.AxisY[0].Min = 0; // 1 .. 1000 after the log
                Pass.AxisY[0].Max = 3;
                Pass.AxisY[0].Pitch = 1;
            }
            TPageModel m(2);
            m.Model.RowX = 5;
            m.Model.RowY[0] = 6;
            m.View.SplitRatio = c.splitRatio;
            const int row = m.AddBlock(QStringLiteral("b"), rows);
            m.SetBlock(row, TBlockRow::dSW, QString::number(c.flags));
            m.SetBlock(row, TBlockRow::LnW, QString::number(c.width));
            TBitmap block(200, 200), expected(200, 200);
            for (TBitmap* b : {&block, &expected}) {
                b->Canvas().FillRect(TRect(0, 0, 200, 200));
                b->Canvas().Pen.Color = clBlack;
            }
            Pass.DrawCanvas = &block.Canvas();
            DrawBlockLines(Pass, m.View, 0);

            Pass.DrawCanvas = &expected.Canvas();
            SetPenWidth(Pass, c.width);
            std::vector<double> xs, ys;
            const TDoubleTbl& table = *m.Model.BlockTable(row);
            for (int r = 0; r < table.GetRowCount(); ++r) {
                const int at = (c.flags & 0x8000) ? table.GetRowCount() - 1 - r : r;
                double x = 0, y = 0;
                if (MeanValue(Pass, m.View, x, y, table, at, 5, 6, Pass.AxisY[0])) {
                    xs.push_back(x);
                    ys.push_back(y);
                }
            }
            ASSERT_GT(xs.size(), 1000u) << name;
            if (c.splitRatio > 0) {
                DrawBlockRuns(Pass, m.View, 0, ckPolyOpen, 0, Pass.AxisY[0], int(xs.size()), xs.data(),
                              ys.data());
            } else {
                Pass.MinPenStep = 0;
                for (std::size_t i = 1; i < xs.size(); ++i)
                    DrawClippedLine(Pass, DataToPoint(Pass, xs[i - 1], ys[i - 1], Pass.AxisY[0]),
                                    DataToPoint(Pass, xs[i], ys[i], Pass.AxisY[0]), &Pass.AxisY[0], true,
                                    i == 1);
            }
            int differ = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    differ += block.Image().pixel(x, y) != expected.Image().pixel(x, y);
            EXPECT_EQ(differ, 0) << name << " flags " << c.flags << " width " << c.width << " split "
                                 << c.splitRatio << (c.logY ? " log" : "");
            EXPECT_GT(InkBounds(block.Image()).Right, 100) << name;
        }
    }
}

TEST_F(SeriesDrawing, LinesPreparedForEveryPanelInOnePassDrawAsReadFromTheTable)
{
    // A page prepares the solid lines of all its panels in one pass over each table before
    // drawing them; each panel then draws exactly what reading the table for it would draw:
    // two panels and a right axis over one table, a reversed block with its own right-axis
    // style, with and without a run split. A line whose axis changed after it was prepared is
    // read from the table again.
    const std::vector<std::vector<double>> noise = DataShapes()["noise"];
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 0; i < noise.size(); ++i)
        rows.push_back({noise[i][0], noise[i][1], 50 + 40 * std::sin(i * 0.002) + noise[i][1] * 0.05});
    for (const int splitRatio : {0, 60}) {
        for (const bool changed : {false, true}) {
            PlainAxes();
            Pass.AxisY[1] = Pass.AxisY[0];
            SetAxisGeometry(Pass.AxisY[1], 1000, 800);
            Pass.AxisR[0] = Pass.AxisY[0];
            Pass.AxisR[0].Min = 20;
            Pass.AxisR[0].Max = 80;
            TPageModel m(3);
            m.Model.RowX = 5;
            m.Model.RowY[0] = 6;
            m.Model.RowY[1] = 7;
            m.Model.RowR[0] = 7;
            m.View.SplitRatio = splitRatio;
            const int plain = m.AddBlock(QStringLiteral("plain"), rows);
            m.SetBlock(plain, TBlockRow::dSW, 2);
            m.SetBlock(plain, TBlockRow::LnW, 30);
            const int styled = m.AddBlock(QStringLiteral("styled"), rows);
            m.SetBlock(styled, TBlockRow::dSW, 2 | 0x8000 | 0x80000 | 0x100000);
            m.SetBlock(styled, TBlockRow::RLineCode, 12); // solid, width 12
            const auto draw = [&](TCanvas& canvas) {
                Pass.DrawCanvas = &canvas;
                for (int k = 0; k < 2; ++k) {
                    Pass.PanelHasRight = k == 0;
                    DrawBlockLines(Pass, m.View, k);
                }
            };
            TRecordingDevice read(QSize(200, 200)), prepared(QSize(200, 200));
            TCanvas readCanvas(&read), preparedCanvas(&prepared);
            {
                const TPreparedBlockLines lines(Pass, m.View, {true, true}, {true, false});
                if (changed)
                    Pass.AxisY[0].Max = 90;
                draw(preparedCanvas);
            }
            draw(readCanvas);
            EXPECT_EQ(prepared.Lines(), read.Lines())
                << "split " << splitRatio << (changed ? " changed" : "");
            EXPECT_GT(read.Lines().size(), 500) << "split " << splitRatio;
        }
    }
}

// The lines of panel 0 (and its right-hand axis, when the panel has one) as a recording device
// notes them: prepared before the panel is drawn, and read from the tables as it is drawn.
struct TPreparedAndRead
{
    QStringList Prepared, Read;
};
TPreparedAndRead DrawPreparedAndRead(TDrawPass& pass, const TGraphView& view)
{
    TRecordingDevice read(QSize(200, 200)), prepared(QSize(200, 200));
    TCanvas readCanvas(&read), preparedCanvas(&prepared);
    {
        const TPreparedBlockLines lines(pass, view, {true, false}, {pass.PanelHasRight, false});
        pass.DrawCanvas = &preparedCanvas;
        pass.LastPenPoint = QPoint(-100, -100);
        DrawBlockLines(pass, view, 0);
    }
    pass.DrawCanvas = &readCanvas;
    pass.LastPenPoint = QPoint(-100, -100);
    DrawBlockLines(pass, view, 0);
    return {prepared.Lines(), read.Lines()};
}

// A logger's line of tens of thousands of rows is prepared from its table's runs, reading rows
// only where a run does not lie inside what its pixel column already shows; the line is the
// line read row by row, segment for segment: equal values that tie for a column's lowest or
// highest point, values beyond the limit, NaN and cells without a value inside runs, a line that
// climbs through many pixel rows of each column (its runs end on rows read later), a clock that
// stands still for a long stretch (one pixel column of many thousand rows) or runs back, lines
// above and below the plot area, logarithmic axes, a time axis before its epoch (where a day's
// fraction counts back), a reversed block, the right-hand axis.
TEST_F(SeriesDrawing, LinesPreparedOverTheTablesRunsAreTheLinesReadRowByRow)
{
    constexpr int Rows = 40000;
    std::mt19937 random(95);
    const auto noise = [&](double spread) {
        return (static_cast<int>(random() % 2001) - 1000) * spread / 1000;
    };
    struct TCase
    {
        const char* Name;
        std::function<std::vector<double>(int)> Row; // x, y, r of row i
        std::function<void(TDrawPass&, TPageModel&, int block)> Set;
    };
    const auto plain = [&](int i) {
        return std::vector<double>{i * (100.0 / Rows), 50 + 30 * std::sin(i * 3e-4) + noise(5),
                                   40 + noise(10)};
    };
    const std::vector<TCase> cases = {
        {"noise", plain, nullptr},
        {"ties of few levels",
         [&](int i) {
             return std::vector<double>{i * (100.0 / Rows), 40 + double(random() % 4) * 10,
                                        50 + double(i / 64 % 3)};
         },
         nullptr},
        {"values without a point inside runs",
         [&](int i) {
             std::vector<double> row = plain(i);
             if (i % 997 == 500)
                 row[1] = MissingValue;
             if (i % 1499 == 700)
                 row[1] = -3e20;
             if (i % 2003 == 1000)
                 row[0] = std::numeric_limits<double>::quiet_NaN();
             if (i % 5003 == 17)
                 row[1] = std::numeric_limits<double>::quiet_NaN();
             return row;
         },
         nullptr},
        {"a clock that stands still, then runs back",
         [&](int i) {
             std::vector<double> row = plain(i);
             row[0] = i < 5000 ? i * 0.002 : i < 30000 ? 10.0 : 10 + (Rows - i) * 0.001 + noise(0.5);
             return row;
         },
         nullptr},
        {"a wave that climbs through many pixel rows in every column",
         [&](int i) {
             std::vector<double> row = plain(i);
             row[1] = 50 + 45 * std::sin(i * 2 * 3.141592653589793 / 1500) + noise(1);
             return row;
         },
         nullptr},
        {"above and below the plot area",
         [&](int i) {
             std::vector<double> row = plain(i);
             row[1] = 50 + 70 * std::sin(i * 1e-3) + noise(20);
             return row;
         },
         nullptr},
        {"a logarithmic Y axis", plain,
         [](TDrawPass& pass, TPageModel&, int) {
             pass.AxisY[0].Kind = akLog;
             pass.AxisY[0].Min = 1;
             pass.AxisY[0].Max = 2.5;
         }},
        {"a logarithmic X axis",
         [&](int i) {
             std::vector<double> row = plain(i);
             row[0] = 1 + i * 0.01;
             return row;
         },
         [](TDrawPass& pass, TPageModel&, int) {
             pass.AxisX.Kind = akLog;
             pass.AxisX.Min = 0;
             pass.AxisX.Max = 3;
         }},
        {"a time axis over days before its epoch, whose fraction counts back",
         [&](int i) {
             std::vector<double> row = plain(i);
             row[0] = -60 + i * (100.0 / Rows);
             return row;
         },
         [](TDrawPass& pass, TPageModel&, int) {
             pass.AxisX.Kind = akTimeUser;
             pass.AxisX.Min = -60;
             pass.AxisX.Max = 40;
         }},
        {"a reversed block", plain,
         [](TDrawPass&, TPageModel& m, int block) { m.SetBlock(block, TBlockRow::dSW, 2 | 0x8000); }},
        {"a scaled axis and the right-hand axis", plain,
         [](TDrawPass& pass, TPageModel& m, int block) {
             pass.AxisY[0].Factor = -2;
             pass.AxisY[0].Offset = 150;
             pass.PanelHasRight = true;
             pass.AxisR[0] = pass.AxisY[0];
             pass.AxisR[0].Factor = 1;
             pass.AxisR[0].Offset = 0;
             pass.AxisR[0].Min = 30;
             pass.AxisR[0].Max = 50;
             m.Model.RowR[0] = 7;
             m.SetBlock(block, TBlockRow::dSW, 2 | 0x80000);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        PlainAxes();
        Pass.PanelHasRight = false;
        TPageModel m(3);
        m.Model.RowX = 5;
        m.Model.RowY[0] = 6;
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < Rows; ++i)
            rows.push_back(c.Row(i));
        const int block = m.AddBlock(QStringLiteral("logger"), rows);
        m.SetBlock(block, TBlockRow::dSW, 2);
        if (c.Set)
            c.Set(Pass, m, block);
        const TPreparedAndRead lines = DrawPreparedAndRead(Pass, m.View);
        EXPECT_GT(lines.Read.size(), 100);
        EXPECT_EQ(lines.Prepared, lines.Read);
    }
}

// A page drawn again after its table changed draws the line of the table as it is now, whatever
// the table went through since its runs were last read: rows added (a spike among them, beyond
// every value before), a cell set in the middle of the line, rows taken back and others read in
// their place, the validity limit lowered below values already summarised and raised again, an X
// cell set with the Y column as it was.
// The view keeps its lines from one drawing to the next: a drawing goes on from the line of the
// last one only where the table just gained rows and the axes are as they were (with and without
// a run split), or where they are again as in one of the last few drawings, and reads the whole
// table otherwise: after a cell or the axis changed, rows were taken back or the limit moved, for
// a reversed block.
TEST_F(SeriesDrawing, ALineDrawnAgainAfterItsTableChangedIsTheLineOfItsCellsNow)
{
    for (const int splitRatio : {0, 60}) {
        SCOPED_TRACE(splitRatio ? "a run split" : "no run split");
        PlainAxes();
        TPageModel m(3);
        m.Model.RowX = 5;
        m.Model.RowY[0] = 6;
        m.View.SplitRatio = splitRatio;
        TLineCarry carry;
        m.View.LineCarry = &carry;
        constexpr int Rows = 30000;
        const auto row = [](int i) {
            // Now and then a jump that a run split breaks the line at.
            return std::vector<double>{i * (60.0 / Rows), 50 + 20 * std::sin(i * 1e-3) +
                                                              (i * 7919 % 13) * 0.3 +
                                                              (i % 4000 < 5 ? 30 : 0)};
        };
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < Rows; ++i)
            rows.push_back(row(i));
        const int block = m.AddBlock(QStringLiteral("logger"), rows);
        m.SetBlock(block, TBlockRow::dSW, 2);
        TDoubleTbl& table = *m.Model.BlockTable(block);
        const auto append = [&](int count, double spikeAt) {
            const int from = table.GetRowCount();
            for (int i = from; i < from + count; ++i) {
                std::vector<double> r = row(i);
                if (i == from + count / 2)
                    r[1] = spikeAt;
                std::vector<double> cells(static_cast<std::size_t>(table.ColCount - TDoubleTbl::CalcColumns),
                                          MissingValue);
                std::copy(r.begin(), r.end(), cells.begin());
                table.AddRow(cells);
            }
            table.RecalcFrom(from);
        };
        // A new limit, and the extremes under it, as the options take it.
        const auto limit = [&](double value) {
            m.Limit = m.View.InvalidValueCheck = value;
            for (const int col : {5, 6})
                table.Recalc(col);
        };
        const struct
        {
            const char* What;
            std::function<void()> Change;
            int TakenUp;
        } steps[] = {
            {"the first drawing", [] {}, 0},
            {"a second's rows added", [&] { append(1000, 95); }, 1},
            {"a few rows added", [&] { append(5, 3); }, 1},
            {"nothing added", [] {}, 1},
            {"rows added to a line read in reverse",
             [&] {
                 m.SetBlock(block, TBlockRow::dSW, 2 | 0x8000);
                 append(700, 4);
             },
             0},
            {"in order again", [&] { m.SetBlock(block, TBlockRow::dSW, 2); }, 1},
            {"the axis moved", [&] { Pass.AxisY[0].Max = 110; }, 0},
            {"rows added on the moved axis", [&] { append(300, 50); }, 1},
            {"the axis back, more rows",
             [&] {
                 Pass.AxisY[0].Max = 100;
                 append(64, 60);
             },
             1},
            {"cells set in the middle",
             [&] {
                 for (const int at : {12345, 15000, 17777, 22222, 25001})
                     table.SetValue(at, 6, at % 2 ? 99 : 1);
             },
             0},
            // An X cell alone (a calculated X column's equation edited, the axes as they were).
            {"an X cell set in the middle", [&] { table.SetValue(16000, 5, 45); }, 0},
            {"a cell set in the last rows", [&] { table.SetValue(table.GetRowCount() - 1, 6, 2); }, 0},
            {"rows added after it", [&] { append(2000, 96); }, 1},
            {"rows taken back and others read",
             [&] {
                 table.DropRows(20000);
                 append(15000, 97);
             },
             0},
            {"the limit lowered below summarised values", [&] { limit(60); }, 0},
            // The cells did not change: the line of the drawing before the last is still true.
            {"the limit raised again", [&] { limit(DefaultInvalidValueCheck); }, 1},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.What);
            step.Change();
            const TPreparedAndRead lines = DrawPreparedAndRead(Pass, m.View);
            EXPECT_GT(lines.Read.size(), 100);
            EXPECT_EQ(lines.Prepared, lines.Read);
            EXPECT_EQ(carry.LastTakenUp(), step.TakenUp);
        }
    }
}

// The values a page leaves out because they reach the validity limit are counted over the runs
// of big tables, passing over the runs that hold none: the count is that of every cell, for
// values beyond the limit at the first and last row of runs of every size and inside them, NaN
// and cells without a value (neither counts), a cell set after the runs were made, rows added,
// and the limit moved.
TEST_F(SeriesDrawing, ValuesBeyondTheLimitCountedOverRunsAreThoseOfEveryCell)
{
    PlainAxes();
    TPageModel m(3);
    m.Model.RowX = 5;
    m.Model.RowY[0] = 6;
    constexpr int Rows = 70000;
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < Rows; ++i)
        rows.push_back({i * 1e-3, 50 + (i % 101) * 0.1});
    for (const int at : {0, 63, 64, 1023, 1024, 16383, 16384, 40000, 65535, 65536, Rows - 1})
        rows[static_cast<std::size_t>(at)][1] = at % 2 ? 3e20 : -5e20;
    rows[500][1] = MissingValue;
    rows[501][1] = std::numeric_limits<double>::quiet_NaN();
    rows[30000][0] = 2e21;
    const int block = m.AddBlock(QStringLiteral("logger"), rows);
    m.SetBlock(block, TBlockRow::dSW, 2);
    TDoubleTbl& table = *m.Model.BlockTable(block);
    // Every cell of the two columns, as the count was made before runs.
    const auto expected = [&] {
        std::vector<TValuesBeyondLimit> counts;
        for (const int col : {5, 6}) {
            const long long n = CountBeyondLimit(table.ColumnCells(col), std::size_t(table.GetRowCount()), 1,
                                                 m.View.InvalidValueCheck, 1);
            if (n > 0)
                counts.push_back({col, n});
        }
        return counts;
    };
    const auto counted = [&] { return CountValuesBeyondLimit(Pass, m.View, {true, false}, {false, false}); };
    const auto same = [](const std::vector<TValuesBeyondLimit>& a, const std::vector<TValuesBeyondLimit>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].Row != b[i].Row || a[i].Count != b[i].Count)
                return false;
        return true;
    };
    const struct
    {
        const char* What;
        std::function<void()> Change;
    } steps[] = {
        {"as read", [] {}},
        {"a cell set inside a run", [&] { table.SetValue(33333, 6, 7e22); }},
        {"rows added",
         [&] {
             table.AddRow(std::vector<double>{1, -9e20, MissingValue});
             table.AddRow(std::vector<double>{2, 3, MissingValue});
             table.RecalcFrom(Rows);
         }},
        {"the limit lowered", [&] { m.View.InvalidValueCheck = 55; }},
        {"the limit raised between the values", [&] { m.View.InvalidValueCheck = 1e21; }},
        {"the limit back", [&] { m.View.InvalidValueCheck = DefaultInvalidValueCheck; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        step.Change();
        const std::vector<TValuesBeyondLimit> want = expected();
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(same(counted(), want));
    }
}

// A file that names a new block every few rows gives thousands of small blocks, now and then a
// long one between them: the page prepares the long ones' lines and reads the small ones' tables
// as each panel draws them. Two panels over one table, blocks of 1 to 12 rows meeting on the same
// pixels, in several colours and widths, some reversed, some beyond the plot area, every 40th
// block 400 rows: the page is every block's line through every point drawn in turn, panel by
// panel, in each block's own style.
TEST_F(SeriesDrawing, LinesOfManySmallBlocksGiveThePictureOfEveryLineDrawnInTurn)
{
    PlainAxes();
    SetAxisGeometry(Pass.AxisY[0], 100, 800);
    Pass.AxisY[1] = Pass.AxisY[0];
    SetAxisGeometry(Pass.AxisY[1], 1000, 800);
    TPageModel m(3);
    m.Model.RowX = 5;
    m.Model.RowY[0] = 6;
    m.Model.RowY[1] = 7;
    struct TStyle
    {
        int Flags, Width, Colour;
    };
    std::mt19937 random(76);
    std::vector<std::vector<std::vector<double>>> blocks;
    std::vector<TStyle> styles;
    for (int b = 0; b < 600; ++b) {
        const bool longOne = b % 40 == 17;
        const int count = longOne ? 400 : 1 + static_cast<int>(random() % 12);
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < count; ++i) {
            // Few places, so that the lines of many blocks cross the same pixels; now and then
            // one above the plot area.
            const double x = longOne ? i * 0.25 : (random() % 25) * 4.0 + (random() % 3) * 1e-3;
            const double y = (random() % 23 == 0) ? 130.0 : 50 + (static_cast<int>(random() % 11) - 5) * 7.0;
            rows.push_back({x, y, 100 - y});
        }
        blocks.push_back(rows);
        TStyle style{2, 0, 0x0000ff};
        if (b % 7 == 3)
            style.Colour = 0x00c000;
        if (b % 11 == 5)
            style.Width = 30;
        if (b % 5 == 1)
            style.Flags |= 0x8000;
        styles.push_back(style);
        const int row = m.AddBlock(QStringLiteral("s%1").arg(b), rows);
        m.SetBlock(row, TBlockRow::dSW, style.Flags);
        m.SetBlock(row, TBlockRow::LnW, style.Width);
        m.SetBlock(row, TBlockRow::color, style.Colour);
    }
    TBitmap page(200, 200), expected(200, 200);
    for (TBitmap* b : {&page, &expected})
        b->Canvas().FillRect(TRect(0, 0, 200, 200));
    Pass.DrawCanvas = &page.Canvas();
    {
        const TPreparedBlockLines lines(Pass, m.View, {true, true}, {false, false});
        for (int k = 0; k < 2; ++k)
            DrawBlockLines(Pass, m.View, k);
    }

    Pass.DrawCanvas = &expected.Canvas();
    for (int k = 0; k < 2; ++k) {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            Pass.DrawCanvas->Pen.Color = TColor(styles[b].Colour);
            SetPenWidth(Pass, styles[b].Width);
            Pass.MinPenStep = 0;
            Pass.LastPenPoint = QPoint(-100, -100);
            const auto& rows = blocks[b];
            const bool reversed = (styles[b].Flags & 0x8000) != 0;
            for (std::size_t i = 1; i < rows.size(); ++i) {
                const auto& r0 = rows[reversed ? rows.size() - i : i - 1];
                const auto& r1 = rows[reversed ? rows.size() - 1 - i : i];
                DrawClippedLine(Pass, DataToPoint(Pass, r0[0], r0[1 + k], Pass.AxisY[k]),
                                DataToPoint(Pass, r1[0], r1[1 + k], Pass.AxisY[k]), &Pass.AxisY[k], true, i == 1);
            }
        }
    }
    ASSERT_FALSE(InkBounds(expected.Image()).IsEmpty());
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            differ += page.Image().pixel(x, y) != expected.Image().pixel(x, y);
    EXPECT_EQ(differ, 0);
}

// What a page keeps of its lines while it draws them costs little for a block of a few rows:
// fifty thousand of them (a file that names a new block every five rows) on two panels and a
// right-hand axis, counted as the heap holds it while the prepared lines live. Keeping every
// block's line in containers of its own took some 550 bytes a block.
TEST_F(SeriesDrawing, ThePreparedLinesOfManySmallBlocksHoldLittle)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
    PlainAxes();
    Pass.AxisY[1] = Pass.AxisY[0];
    SetAxisGeometry(Pass.AxisY[1], 1000, 800);
    Pass.AxisR[0] = Pass.AxisY[0];
    TPageModel m(3);
    m.Model.RowX = 5;
    m.Model.RowY[0] = 6;
    m.Model.RowY[1] = 7;
    m.Model.RowR[0] = 7;
    constexpr int Blocks = 50000;
    for (int b = 0; b < Blocks; ++b) {
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back({(b % 100) + i * 0.2, 50.0 + i, 40.0 - i});
        const int row = m.AddBlock(QStringLiteral("s%1").arg(b), rows);
        m.SetBlock(row, TBlockRow::dSW, 2 | 0x80000);
    }
    const std::size_t before = kvtest::HeapBytesHeld();
    const TPreparedBlockLines lines(Pass, m.View, {true, true}, {true, false});
    const std::size_t after = kvtest::HeapBytesHeld();
    const double perBlock = (static_cast<double>(after) - static_cast<double>(before)) / Blocks;
    EXPECT_LT(perBlock, 50.0) << "bytes a block";
}

// A view keeps the lines of its drawings for the next one only where that costs less than the
// table's own runs: a line that goes back and forth over the page (a day's clock read again and
// again) keeps most of its points and is not kept, so a file of such lines is drawn within the
// memory it took before; a line that goes across the page once is kept.
TEST_F(SeriesDrawing, ALineThatGoesBackAndForthIsNotKeptForTheNextDrawing)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
    constexpr int Rows = 200000;
    for (const bool backAndForth : {true, false}) {
        SCOPED_TRACE(backAndForth ? "back and forth" : "across once");
        PlainAxes();
        TPageModel m(3);
        m.Model.RowX = 5;
        m.Model.RowY[0] = 6;
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < Rows; ++i)
            rows.push_back(
                {backAndForth ? (i % 2000) * 0.05 : i * (100.0 / Rows), 50 + (i * 7919 % 61) * 0.5});
        m.SetBlock(m.AddBlock(QStringLiteral("clock"), rows), TBlockRow::dSW, 2);
        // The heap's bytes a drawing leaves held (the table's runs are made by the first one).
        const auto heldAfterDrawing = [&] {
            const std::size_t before = kvtest::HeapBytesHeld();
            {
                const TPreparedAndRead lines = DrawPreparedAndRead(Pass, m.View);
                EXPECT_EQ(lines.Prepared, lines.Read);
            }
            return static_cast<double>(kvtest::HeapBytesHeld()) - static_cast<double>(before);
        };
        heldAfterDrawing();
        const double without = heldAfterDrawing();
        TLineCarry carry;
        m.View.LineCarry = &carry;
        const double with = heldAfterDrawing();
        DrawPreparedAndRead(Pass, m.View);
        EXPECT_EQ(carry.LastTakenUp(), backAndForth ? 0 : 1);
        if (backAndForth) {
            EXPECT_LT(with - without, Rows / 8.0) << "bytes kept";
        }
    }
}

// Drawing the lines and marks of blocks of a few rows leaves their tables as the read left
// them: a column that holds one value in every row (or numbers the rows) stays a rule, and the
// heap holds no more than before. Laying such columns out for the drawing kept some hundred
// bytes more for every block of a page of one-row blocks.
TEST_F(SeriesDrawing, DrawingSmallBlocksLaysOutNoCellsInTheirTables)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
    PlainAxes();
    struct TCase
    {
        int Rows;
        bool Marks;
    };
    for (const TCase c : {TCase{1, false}, TCase{1, true}, TCase{3, false}, TCase{3, true}}) {
        SCOPED_TRACE(testing::Message() << c.Rows << " rows, " << (c.Marks ? "marks" : "lines"));
        TPageModel m(3);
        m.Model.RowX = 5;
        m.Model.RowY[0] = 6;
        constexpr int Blocks = 20000;
        for (int b = 0; b < Blocks; ++b) {
            // Y holds one value in all rows: it is kept as a rule (X too in a block of one row).
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < c.Rows; ++i)
                rows.push_back({i + 1.0, 10.0 + b % 80, 7.0});
            const int row = m.AddBlock(QStringLiteral("s%1").arg(b), rows);
            m.SetBlock(row, TBlockRow::dSW, c.Marks ? 1 : 2);
        }
        const auto held = [] {
            const struct mallinfo2 info = mallinfo2();
            return info.uordblks + info.hblkhd;
        };
        const int last = m.Model.BlockRowCount() - 1;
        const bool xStored = m.Model.BlockTable(last)->IsColumnStored(5);
        ASSERT_FALSE(m.Model.BlockTable(last)->IsColumnStored(6)) << "the fixture's Y is a rule";
        const std::size_t before = held();
        if (c.Marks)
            DrawBlockMarks(Pass, m.View, 0);
        else
            DrawBlockLines(Pass, m.View, 0);
        const std::size_t after = held();
        EXPECT_EQ(m.Model.BlockTable(last)->IsColumnStored(5), xStored);
        EXPECT_FALSE(m.Model.BlockTable(last)->IsColumnStored(6));
        EXPECT_LT((static_cast<double>(after) - static_cast<double>(before)) / Blocks, 4.0) << "bytes a block";
        if (c.Marks || c.Rows > 1) {
            EXPECT_FALSE(InkBounds(Bitmap.Image()).IsEmpty()) << "something was drawn";
        }
    }
}

// Per device column, the lowest and highest line end a recorded drawing reaches.
std::map<int, std::pair<int, int>> ColumnExtents(const QStringList& lines, int& lineCount)
{
    std::map<int, std::pair<int, int>> extents;
    lineCount = 0;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("LineTo ")))
            continue;
        ++lineCount;
        const QStringList parts = line.split(u' ');
        for (int i = 1; i <= 2; ++i) {
            const QStringList xy = parts[i].split(u',');
            const int x = xy[0].toInt(), y = xy[1].toInt();
            auto [it, fresh] = extents.try_emplace(x, y, y);
            it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
        }
    }
    return extents;
}

TEST_F(SeriesDrawing, AVectorDeviceGetsTheReductionAtItsOwnResolution)
{
    // The same noisy block recorded at two resolutions: the line keeps a few steps per device
    // column of that resolution, and every column reaches as high and as low as the line
    // through every point does there.
    const std::vector<std::vector<double>> rows = DataShapes()["noise"];
    std::map<double, int> kept;
    for (const double scale : {0.1, 0.4}) {
        PlainAxes();
        TPageModel m(2);
        m.Model.RowX = 5;
        m.Model.RowY[0] = 6;
        const int row = m.AddBlock(QStringLiteral("b"), rows);
        m.SetBlock(row, TBlockRow::dSW, QStringLiteral("2"));
        TRecordingDevice reduced(QSize(800, 800)), every(QSize(800, 800));
        TCanvas reducedCanvas(&reduced), everyCanvas(&every);
        Pass.DrawScale = scale;
        Pass.DrawCanvas = &reducedCanvas;
        DrawBlockLines(Pass, m.View, 0);

        Pass.DrawCanvas = &everyCanvas;
        SetPenWidth(Pass, 0);
        Pass.MinPenStep = 0;
        const TDoubleTbl& table = *m.Model.BlockTable(row);
        QPoint previous;
        for (int r = 0; r < table.GetRowCount(); ++r) {
            double x = 0, y = 0;
            ASSERT_TRUE(MeanValue(Pass, m.View, x, y, table, r, 5, 6, Pass.AxisY[0]));
            const QPoint p = DataToPoint(Pass, x, y, Pass.AxisY[0]);
            if (r > 0)
                DrawClippedLine(Pass, previous, p, &Pass.AxisY[0], true, r == 1);
            previous = p;
        }
        int reducedLines = 0, everyLines = 0;
        EXPECT_EQ(ColumnExtents(reduced.Lines(), reducedLines), ColumnExtents(every.Lines(), everyLines))
            << "scale " << scale;
        const int columns = TruncToInt(1800 * scale) + 1;
        EXPECT_LE(reducedLines, 8 * columns) << "scale " << scale;
        EXPECT_GT(everyLines, 10000);
        kept[scale] = reducedLines;
    }
    // Four times the resolution keeps about four times the steps.
    EXPECT_GT(kept[0.4], 3 * kept[0.1]);
}

TEST_F(SeriesDrawing, ReductionKeepsFirstLowestHighestLastInOrder)
{
    Pass.DrawScale = 0.01; // 100 page units per pixel column
    const std::vector<QPoint> many = {{0, 5000}, {1, 7000}, {2, 9000},  {3, 6000}, {4, 1000},
                                      {5, 2000}, {6, 4000}, {150, 500}, {160, 520}};
    // The largest y (9000) comes before the smallest (1000) here, as in the data; points on
    // one pixel keep only the first and the last.
    const std::vector<QPoint> kept = {{0, 5000}, {2, 9000}, {4, 1000}, {6, 4000}, {150, 500}, {160, 520}};
    EXPECT_EQ(ReduceToPixelColumns(Pass, many), kept);
    const std::vector<QPoint> flat = {{200, 500}, {210, 510}, {220, 505}, {230, 501}};
    EXPECT_EQ(ReduceToPixelColumns(Pass, flat), (std::vector<QPoint>{{200, 500}, {230, 501}}));
}

TEST_F(SeriesDrawing, RunsBreakAtJumpsByTheSplitRatio)
{
    PlainAxes();
    TPageModel m(1);
    // Along y = 50: a step of about 20 page units, then one of about 100 (one data unit is 18
    // page units); the plot diagonal is 2545, so ratio 100 breaks above 127 or twice the last
    // step, ratio 50 above 1399 or seven times it.
    const double xs[3] = {10, 10 + 20.0 / 18, 10 + 120.0 / 18};
    const double ys[3] = {50, 50, 50};
    struct TCase
    {
        int ratio;
        bool secondStepDrawn;
    };
    for (const TCase c : {TCase{0, true}, TCase{100, false}, TCase{50, true}}) {
        Bitmap.Canvas().FillRect(TRect(0, 0, 200, 200));
        Bitmap.Canvas().Pen.Color = clBlack;
        SetPenWidth(Pass, 0);
        m.View.SplitRatio = c.ratio;
        DrawBlockRuns(Pass, m.View, 0, ckPolyOpen, 0, Pass.AxisY[0], 3, xs, ys);
        EXPECT_FALSE(IsWhite(Bitmap.Image(), 28, 100)) << c.ratio;
        EXPECT_EQ(!IsWhite(Bitmap.Image(), 35, 100), c.secondStepDrawn) << c.ratio;
    }
    // A closed polyline is never split.
    Bitmap.Canvas().FillRect(TRect(0, 0, 200, 200));
    m.View.SplitRatio = 100;
    DrawBlockRuns(Pass, m.View, 0, ckPolyClose, 0, Pass.AxisY[0], 3, xs, ys);
    EXPECT_FALSE(IsWhite(Bitmap.Image(), 35, 100));
}

TEST_F(SeriesDrawing, APageWithOnePanelDrawsItsBlockAndRestoresTheContext)
{
    TPageModel m(2);
    std::vector<std::vector<double>> rows;
    for (int i = 0; i <= 200; ++i)
        rows.push_back({i * 0.5, 50 + 40 * std::sin(i * 0.05)});
    m.AddBlock(QStringLiteral("sine"), rows);
    TBitmap page(840, 1200);
    page.Canvas().FillRect(TRect(0, 0, 840, 1200));
    QString message;
    // No axes assigned yet.
    EXPECT_FALSE(drawtest::DrawAndApply(m.Model, Pass, page.Canvas(), m.View, 0.025, QPoint(0, 0), &message));
    EXPECT_EQ(message, QStringLiteral("X Axis not selected."));
    m.Model.AssignAxis(5, TAxisId::X);
    EXPECT_FALSE(drawtest::DrawAndApply(m.Model, Pass, page.Canvas(), m.View, 0.025, QPoint(0, 0), &message));
    EXPECT_EQ(message, QStringLiteral("Y1 Axis not selected."));
    m.Model.AssignAxis(6, TAxisId::Y1);

    EXPECT_TRUE(drawtest::DrawAndApply(m.Model, Pass, page.Canvas(), m.View, 0.025, QPoint(0, 0), &message))
        << message.toStdString();
    EXPECT_EQ(Pass.DrawCanvas, &Bitmap.Canvas());
    EXPECT_EQ(Pass.DrawScale, 0.1);
    EXPECT_LE(Pass.AxisX.Min, 0);
    EXPECT_GE(Pass.AxisX.Max, 100);
    // The curve's ink lies in the plot area: the middle column of the plot has ink between its
    // frame lines.
    const TRect plot(TruncToInt(Pass.AxisX.PixelOrigin * 0.025),
                     TruncToInt(Pass.AxisY[0].PixelOrigin * 0.025), TruncToInt(AxisEnd(Pass.AxisX) * 0.025),
                     TruncToInt(AxisEnd(Pass.AxisY[0]) * 0.025));
    int inked = 0;
    for (int y = plot.Top + 2; y < plot.Bottom - 2; ++y)
        inked += IsWhite(page.Image(), (plot.Left + plot.Right) / 2 + 3, y) ? 0 : 1;
    EXPECT_GT(inked, 0);

    // A layout cell that is not an integer ends the drawing, says so, and restores the context.
    kvtest::Writable(m.Model, TGraphTable::Pos).SetCells(TDrawFormatRow::dx, 1, QStringLiteral("wide"));
    EXPECT_FALSE(drawtest::DrawAndApply(m.Model, Pass, page.Canvas(), m.View, 0.025, QPoint(0, 0), &message));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(Pass.DrawCanvas, &Bitmap.Canvas());
    EXPECT_EQ(Pass.DrawScale, 0.1);
}

// A page with a long line (100,000 rows) first prepares the line in one walk over its table, then
// draws it: the window waiting on the drawing is handed its turns during that walk too, not only
// once lines are drawn. The hook is told before anything of the panel is drawn, with a share
// of the page's walks between 0 and 1 that never goes back.
TEST_F(SeriesDrawing, TheProgressHookTurnsWhileALongLineIsPrepared)
{
    TPageModel m(2);
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 100000; ++i)
        rows.push_back({i * 0.001, 50 + 40 * std::sin(i * 0.0007) + (i % 13)});
    const int block = m.AddBlock(QStringLiteral("long"), rows);
    m.SetBlock(block, TBlockRow::dSW, 2); // the line alone
    m.Model.AssignAxis(5, TAxisId::X);
    m.Model.AssignAxis(6, TAxisId::Y1);
    TRecordingDevice device(QSize(840, 1200));
    TCanvas canvas(&device);
    // For each call: the lines drawn on the page so far, and the share told.
    std::vector<std::pair<int, double>> calls;
    Pass.Progress = [&](double share) {
        const QStringList& drawn = device.Lines();
        const auto lines = std::count_if(drawn.begin(), drawn.end(), [](const QString& line) {
            return line.startsWith(QLatin1String("LineTo ")) || line.startsWith(QLatin1String("Polyline "));
        });
        calls.emplace_back(int(lines), share);
    };
    QString message;
    ASSERT_TRUE(drawtest::DrawAndApply(m.Model, Pass, canvas, m.View, 0.025, QPoint(0, 0), &message))
        << message.toStdString();
    const auto beforeAnyLine =
        std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.first == 0; });
    EXPECT_GE(beforeAnyLine, 1) << "of " << calls.size() << " calls, none came while the line was prepared";
    double last = 0;
    for (const auto& [lines, share] : calls) {
        EXPECT_GE(share, last);
        EXPECT_LE(share, 1.0);
        last = share;
    }
    // The page did draw the line.
    EXPECT_GT(device.Lines().filter(QStringLiteral("Polyline ")).size() +
                  device.Lines().filter(QStringLiteral("LineTo ")).size(),
              0);
}

} // namespace
