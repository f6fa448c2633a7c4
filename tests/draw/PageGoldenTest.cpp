// Whole pages drawn by DrawGraph and compared with their recordings: one panel, stacked
// panels with borrowed rows and right-hand axes, a logarithmic panel, a time axis, tags of
// every origin, and fitted curves with their fit text and the block list. With
// KURVEX_PAGE_PNG set to a folder each page is also drawn there as a PNG to look at.
#include "draw/BlockList.h"
#include "draw/Graph.h"
#include "draw/Tags.h"
#include "platform/gfx/Images.h"
#include "platform/rtl/StringList.h"
#include "scale/AxisRecord.h"
#include "select/DrawOption.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/draw/PageTestModel.h"
#include "tests/support/GoldenFile.h"

#include <QDir>

#include <cmath>

namespace {

using drawtest::TPageModel;

class PageGolden : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        SetCurrentDrawOption(&Option);
    }
    void TearDown() override
    {
        SetCurrentDrawOption(nullptr);
        ScreenCanvas = nullptr;
        AxisX = TDrawAxis();
        AxisY = {};
        AxisR = {};
        DrawPanelCount = 0;
        PanelHasRight = false;
        AnyPanelHasRight = false;
        TakeSkippedElements();
        RecordingContext::TearDown();
    }

    // A block of the given columns with a style: flags, colour, mark kind and curve kind.
    static int Block(TPageModel& page, const QString& name, const std::vector<std::vector<double>>& rows,
                     int flags, int colour, int mark = 0, int curve = 0)
    {
        const int row = page.AddBlock(name, rows);
        page.SetBlock(row, TBlockRow::BlockName, name);
        page.SetBlock(row, TBlockRow::dSW, flags);
        page.SetBlock(row, TBlockRow::color, colour);
        page.SetBlock(row, TBlockRow::Mk, mark);
        page.SetBlock(row, TBlockRow::Curve, curve);
        return row;
    }

    // The page's recording (and, when asked, its picture); the drawing must succeed.
    QString Draw(TPageModel& page, const QString& name)
    {
        Device.Clear();
        QString message;
        EXPECT_TRUE(DrawGraph(Canvas, page.View, 0.1, QPoint(0, 0), &message)) << message.toStdString();
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        const QString text = Device.Text();
        const QString folder = qEnvironmentVariable("KURVEX_PAGE_PNG");
        if (!folder.isEmpty()) {
            TBitmap bitmap(2100, 2970);
            bitmap.Canvas().FillRect(TRect(0, 0, 2100, 2970));
            TGraphView view = page.View;
            view.FitText = nullptr;
            DrawGraph(bitmap.Canvas(), view, 0.1, QPoint(0, 0));
            int a = 0, b = 0, c = 0, d = 0;
            if (GetBlockListSize(view, bitmap.Canvas(), 0.1, a, b, c, d))
                DrawBlockList(view, bitmap.Canvas(), 0.1, a, b, c, d, 1450, 520, 0, 0);
            bitmap.Image().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
        return text;
    }

    static std::vector<std::vector<double>> Wave(int n, double x0, double dx, double (*f)(double))
    {
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({x0 + i * dx, f(i)});
        return rows;
    }

    TDrawOption Option;
};

TEST_F(PageGolden, OnePanel)
{
    TPageModel page(2);
    Block(page, QStringLiteral("sine"),
          Wave(25, 0, 0.5, [](double i) { return 50 + 40 * std::sin(i * 0.3); }), 3, 0x0000C0, 2);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    EXPECT_GOLDEN("draw", "page_one_panel.txt", Draw(page, QStringLiteral("page_one_panel")));
}

TEST_F(PageGolden, ThreePanelsWithBorrowedRowsAndRightAxes)
{
    TPageModel page(5);
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({double(i), 10 + i * 0.5 * (i % 3), 100.0 - 4 * i, 0.2 * i * i, 1000.0 * (i % 4)});
    Block(page, QStringLiteral("pressure"), rows, 3, 0x008000, 1);
    page.Model.StrGridPos->SetRow(3);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    page.Model.AssignAxis(TPageModel::AxisRow(3), TAxisId::Y3);
    page.Model.AssignAxis(TPageModel::AxisRow(5), TAxisId::R1);
    page.Model.AssignAxis(TPageModel::AxisRow(4), TAxisId::R3);
    const QString text = Draw(page, QStringLiteral("page_three_panels"));
    // Panel 2 borrowed panel 1's row for the drawing only.
    EXPECT_EQ(page.Model.RowY[1], -1);
    EXPECT_EQ(AxisY[1].Max, AxisY[0].Max);
    EXPECT_TRUE(AnyPanelHasRight);
    EXPECT_EQ(AxisR[0].PixelOrigin, AxisY[0].PixelOrigin);
    EXPECT_EQ(AxisR[2].PixelLength, AxisY[2].PixelLength);
    EXPECT_GOLDEN("draw", "page_three_panels.txt", text);
}

TEST_F(PageGolden, LogarithmicPanel)
{
    TPageModel page(2);
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({double(i), std::pow(10.0, i * 0.2)});
    Block(page, QStringLiteral("decades"), rows, 3, 0x800080, 4);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    page.SetAxis(TPageModel::AxisRow(2), TAxisRow::Kind, QStringLiteral("1"));
    const QString text = Draw(page, QStringLiteral("page_log_panel"));
    EXPECT_TRUE(IsLogAxis(AxisY[0]));
    EXPECT_GOLDEN("draw", "page_log_panel.txt", text);
}

TEST_F(PageGolden, ALogPanelOverDataReachingZeroShowsItsPositiveValues)
{
    TPageModel page(2);
    // Zeros and negatives among values from 2.5 to 6300: eight positive points.
    const std::vector<double> ys = {0, 2.5, -3, 12, 40, 0, 150, 600, 2000, -1, 6300, 5};
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 0; i < ys.size(); ++i)
        rows.push_back({double(i), ys[i]});
    Block(page, QStringLiteral("counts"), rows, 0x1, 0x800080, 0);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    page.SetAxis(TPageModel::AxisRow(2), TAxisRow::Kind, QStringLiteral("1"));
    const QString text = Draw(page, QStringLiteral("page_log_zeros"));
    EXPECT_EQ(AxisY[0].Min, 0);
    EXPECT_EQ(AxisY[0].Max, 4);
    EXPECT_EQ(text.count(QStringLiteral("Ellipse ")), 8);
}

TEST_F(PageGolden, TimeAxis)
{
    TPageModel page(2);
    // Three days of readings every three hours from 1 March 2023.
    Block(page, QStringLiteral("temperature"),
          Wave(25, 44986, 0.125, [](double i) { return 12 + 6 * std::sin(i * 0.785) + i * 0.1; }), 2,
          0x0060C0);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Kind, QStringLiteral("2"));
    const QString text = Draw(page, QStringLiteral("page_time_axis"));
    EXPECT_TRUE(IsTimeAxis(AxisX));
    EXPECT_GOLDEN("draw", "page_time_axis.txt", text);
}

TEST_F(PageGolden, TagsOfEveryOrigin)
{
    TPageModel page(2);
    TStringList tags;
    page.View.TagList = &tags;
    page.View.TagShow = true;
    ScreenCanvas = &Canvas;
    // Nine mark-only blocks of one point each, tagged with their fixed origin, on a grid.
    for (int origin = 0; origin < 9; ++origin) {
        const double x = 20 + 30 * (origin % 3), y = 20 + 30 * (origin / 3);
        const int row =
            Block(page, QStringLiteral("o%1").arg(origin), {{x, y}}, 0x1 | 0x4000 | 0x10000, 0x404040, 1);
        page.SetBlock(row, TBlockRow::TagName, QStringLiteral("origin %1").arg(origin));
        page.SetBlock(row, TBlockRow::TagOrigin, origin);
    }
    // A line with its automatic tag beyond its end, one turned by a fixed angle and one whose
    // tag text is only a comment.
    const int line =
        Block(page, QStringLiteral("rising"), {{5, 5}, {50, 30}, {95, 60}}, 0x2 | 0x4000, 0x0000FF);
    page.SetBlock(line, TBlockRow::TagName, QStringLiteral("rising//auto"));
    const int turned =
        Block(page, QStringLiteral("turned"), {{5, 95}, {60, 90}}, 0x3 | 0x4000 | 0x20000, 0x008000, 3);
    page.SetBlock(turned, TBlockRow::TagName, QStringLiteral("turned 30"));
    page.SetBlock(turned, TBlockRow::TagAngle, 30);
    const int hidden = Block(page, QStringLiteral("hidden"), {{80, 10}}, 0x1 | 0x4000, 0xFF0000, 5);
    page.SetBlock(hidden, TBlockRow::TagName, QStringLiteral("//no text"));
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::AutoFlags, QStringLiteral("0"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Min, QStringLiteral("0"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Max, QStringLiteral("100"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Pitch, QStringLiteral("20"));

    QString text = Draw(page, QStringLiteral("page_tags"));
    ASSERT_EQ(tags.Count(), 12);
    text += QStringLiteral("# tag list\n") + tags.Text();
    EXPECT_GOLDEN("draw", "page_tags.txt", text);

    // Printing draws the tags again but leaves the view's entries, which picking reads.
    const QString onView = tags.Text();
    TRecordingDevice printer(QSize(2100, 2970));
    TCanvas paper(&printer);
    ASSERT_TRUE(DrawGraph(paper, page.View, 0.2, QPoint(0, 0)));
    EXPECT_EQ(tags.Text(), onView);
    EXPECT_EQ(printer.Text().count(QStringLiteral("\"origin ")), 9);
    TRect rect;
    const QStringList first = tags[0].split(u',');
    const QPoint inside((first[1].toInt() + first[3].toInt()) / 2, (first[0].toInt() + first[2].toInt()) / 2);
    // Lines queue their tags before marks: the first entry is the line's.
    EXPECT_EQ(first[6], QString::number(line));
    EXPECT_EQ(HitTestTags(tags, inside, rect), line);

    // Without "Show Tag" nothing is drawn, but the list is filled all the same.
    page.View.TagShow = false;
    Device.Clear();
    ASSERT_TRUE(DrawGraph(Canvas, page.View, 0.1, QPoint(0, 0)));
    EXPECT_FALSE(Device.Text().contains(QStringLiteral("\"origin ")));
    EXPECT_EQ(tags.Count(), 12);
}

TEST_F(PageGolden, FittedCurvesWithTheirFitTextAndTheBlockList)
{
    TPageModel page(2);
    QStringList fit;
    page.View.FitText = &fit;
    std::vector<std::vector<double>> points = {{5, 22},  {15, 48}, {25, 61}, {35, 55}, {45, 70},
                                               {55, 66}, {65, 83}, {75, 80}, {85, 96}, {95, 92}};
    Block(page, QStringLiteral("spline through"), points, 0x7, 0xC00000, 0, ckSplineOpen);
    std::vector<std::vector<double>> shifted;
    for (const auto& p : points)
        shifted.push_back({p[0], p[1] - 20});
    const int lsq = Block(page, QStringLiteral("least squares"), shifted, 0x7, 0x0000C0, 1, ckLsq1);
    page.SetBlock(lsq, TBlockRow::Ln, 2);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Title, QStringLiteral("distance"));
    page.SetAxis(TPageModel::AxisRow(2), TAxisRow::Title, QStringLiteral("height"));

    QString text = Draw(page, QStringLiteral("page_fits"));
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(GetBlockListSize(page.View, Canvas, 0.1, a, b, c, d));
    text += QStringLiteral("# block list\n");
    Device.Clear();
    DrawBlockList(page.View, Canvas, 0.1, a, b, c, d, 1450, 520, 0, 0);
    text += Device.Text() + QStringLiteral("# fit text\n") + fit.join(u'\n') + u'\n';
    ASSERT_EQ(fit.filter(QStringLiteral("u[L")).size(), 2);
    EXPECT_EQ(fit.mid(0, 5),
              (QStringList{QString(44, u'-'), QStringLiteral("BlockName =\tleast squares"), QString(),
                           QStringLiteral("x (X axis)=\tdistance"), QStringLiteral("y (Y axis)=\theight")}));
    EXPECT_GOLDEN("draw", "page_fits.txt", text);
}

TEST_F(PageGolden, AnXStepTooShortToMeasureStillDrawsThePage)
{
    TPageModel page(2);
    Block(page, QStringLiteral("b"), Wave(10, 0, 100, [](double i) { return i; }), 3, 0);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    // One millimetre of X axis over 0..1000 in steps of 1: a step of 0.1 page unit.
    page.Model.StrGridPos->SetCells(TDrawFormatRow::dx, 1, QStringLiteral("1"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::AutoFlags, QStringLiteral("0"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Min, QStringLiteral("0"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Max, QStringLiteral("1000"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Pitch, QStringLiteral("1"));
    Draw(page, QStringLiteral("page_short_x"));
    EXPECT_EQ(AxisLength(AxisX), 100);
    // The Y axis still gets a range with a sound step.
    EXPECT_GT(AxisPitch(AxisY[0]), 0);
    EXPECT_LE(AxisSpan(AxisY[0]) / AxisPitch(AxisY[0]), 20);
}

TEST_F(PageGolden, APanelCountOutsideOneToFiveIsLimitedToThePanelsThatExist)
{
    TPageModel page(2);
    Block(page, QStringLiteral("b"), Wave(10, 0, 1, [](double i) { return i; }), 3, 0);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    for (const auto& [cell, panels] : std::vector<std::pair<QString, int>>{{QStringLiteral("9"), 5},
                                                                           {QStringLiteral("0"), 1},
                                                                           {QStringLiteral("-3"), 1},
                                                                           {QStringLiteral("5"), 5}}) {
        page.Model.StrGridPos->SetCells(TDrawFormatRow::type, 1, cell);
        Device.Clear();
        EXPECT_TRUE(DrawGraph(Canvas, page.View, 0.1, QPoint(0, 0))) << cell.toStdString();
        EXPECT_EQ(DrawPanelCount, panels) << cell.toStdString();
    }
}

TEST_F(PageGolden, ADrawingOnAnotherCanvasLeavesTheViewsContextWhateverItsScale)
{
    TPageModel page(2);
    Block(page, QStringLiteral("b"), Wave(10, 0, 1, [](double i) { return i; }), 3, 0);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    TRecordingDevice otherDevice(QSize(2100, 2970));
    TCanvas other(&otherDevice);
    for (const double scale : {0.2, -1.0, -2.0}) {
        Use(0.05, QPoint(100, 50));
        ASSERT_TRUE(DrawGraph(other, page.View, scale, QPoint(10, 20))) << scale;
        EXPECT_FALSE(otherDevice.Lines().isEmpty()) << scale;
        EXPECT_EQ(DrawCanvas, &Canvas) << scale;
        EXPECT_EQ(DrawScale, 0.05) << scale;
        EXPECT_EQ(DrawOrigin, QPoint(100, 50)) << scale;
        otherDevice.Clear();
    }
}

} // namespace
