// Whole pages drawn by DrawGraph and compared with their recordings: one panel, stacked
// panels with borrowed rows and right-hand axes, a logarithmic panel, a time axis, tags of
// every origin, and fitted curves with their fit text and the block list. With
// KURVEX_PAGE_PNG set to a folder each page is also drawn there as a PNG to look at.
#include "data/DataServices.h"
#include "draw/AxisDraw.h"
#include "draw/BlockList.h"
#include "draw/Graph.h"
#include "draw/Tags.h"
#include "platform/gfx/Images.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "scale/AxisRecord.h"
#include "scale/Ticks.h"
#include "scale/rows/AxisRows.h"
#include "select/DrawOption.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/draw/PageTestModel.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/ModelFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace {

using drawtest::TPageModel;

class PageGolden : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        SetCurrentDrawOption(Pass, &Option);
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
        EXPECT_TRUE(drawtest::DrawAndApply(page.Model, Pass, Canvas, page.View, 0.1, QPoint(0, 0), &message,
                                           {}, nullptr, &FitText))
            << message.toStdString();
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        const QString text = Device.Text();
        const QString folder = qEnvironmentVariable("KURVEX_PAGE_PNG");
        if (!folder.isEmpty()) {
            TBitmap bitmap(2100, 2970);
            bitmap.Canvas().FillRect(TRect(0, 0, 2100, 2970));
            const TGraphView& view = page.View;
            drawtest::DrawAndApply(page.Model, Pass, bitmap.Canvas(), view, 0.1, QPoint(0, 0));
            int a = 0, b = 0, c = 0, d = 0;
            if (GetBlockListSize(Pass, view, bitmap.Canvas(), 0.1, a, b, c, d))
                DrawBlockList(Pass, view, bitmap.Canvas(), 0.1, a, b, c, d, 1450, 520, 0, 0);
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
    // The fit text of the drawings made by Draw.
    QStringList FitText;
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

// The view's switch leaves the X labels and title out and nothing else.
TEST_F(PageGolden, XAxisTextsFollowTheViewsSwitch)
{
    TPageModel page(2);
    Block(page, QStringLiteral("sine"),
          Wave(25, 0, 0.5, [](double i) { return 50 + 40 * std::sin(i * 0.3); }), 3, 0x0000C0, 2);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    const QString shown = Draw(page, QStringLiteral("page_x_texts_shown"));
    page.View.ShowXAxisTexts = false;
    const QString hidden = Draw(page, QStringLiteral("page_x_texts_hidden"));
    const auto texts = [](const QString& recording) {
        QStringList out;
        for (const kvtest::TRecordedText& t : kvtest::RecordedTexts(recording.split(u'\n')))
            out.append(t.Text);
        return out;
    };
    const QStringList withX = texts(shown);
    QStringList withoutX = texts(hidden);
    ASSERT_LT(withoutX.size(), withX.size());
    EXPECT_TRUE(withX.contains(QStringLiteral("c1")));
    EXPECT_FALSE(withoutX.contains(QStringLiteral("c1")));
    // The Y labels and title stay.
    for (const QString& text : withoutX)
        EXPECT_TRUE(withX.contains(text)) << text.toStdString();
    // The next drawing shows them again.
    page.View.ShowXAxisTexts = true;
    EXPECT_EQ(Draw(page, QStringLiteral("page_x_texts_shown")), shown);
}

TEST_F(PageGolden, ThreePanelsWithBorrowedRowsAndRightAxes)
{
    TPageModel page(5);
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({double(i), 10 + i * 0.5 * (i % 3), 100.0 - 4 * i, 0.2 * i * i, 1000.0 * (i % 4)});
    Block(page, QStringLiteral("pressure"), rows, 3, 0x008000, 1);
    page.Model.SetCurrentRow(TGraphTable::Pos, 3);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    page.Model.AssignAxis(TPageModel::AxisRow(3), TAxisId::Y3);
    page.Model.AssignAxis(TPageModel::AxisRow(5), TAxisId::R1);
    page.Model.AssignAxis(TPageModel::AxisRow(4), TAxisId::R3);
    const QString text = Draw(page, QStringLiteral("page_three_panels"));
    // Panel 2 borrowed panel 1's row for the drawing only.
    EXPECT_EQ(page.Model.RowY[1], -1);
    EXPECT_EQ(Pass.AxisY[1].Max, Pass.AxisY[0].Max);
    EXPECT_TRUE(Pass.AnyPanelHasRight);
    EXPECT_EQ(Pass.AxisR[0].PixelOrigin, Pass.AxisY[0].PixelOrigin);
    EXPECT_EQ(Pass.AxisR[2].PixelLength, Pass.AxisY[2].PixelLength);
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
    EXPECT_TRUE(IsLogAxis(Pass.AxisY[0]));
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
    EXPECT_EQ(Pass.AxisY[0].Min, 0);
    EXPECT_EQ(Pass.AxisY[0].Max, 4);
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
    EXPECT_TRUE(IsTimeAxis(Pass.AxisX));
    EXPECT_GOLDEN("draw", "page_time_axis.txt", text);
}

TEST_F(PageGolden, TagsOfEveryOrigin)
{
    TPageModel page(2);
    TStringList tags;
    page.View.TagList = &tags;
    page.View.TagShow = true;
    Pass.ScreenCanvas = &Canvas;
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
    ASSERT_TRUE(drawtest::DrawAndApply(page.Model, Pass, paper, page.View, 0.2, QPoint(0, 0)));
    EXPECT_EQ(tags.Text(), onView);
    EXPECT_EQ(printer.Text().count(QStringLiteral("\"origin ")), 9);
    TRect rect;
    const QStringList first = tags[0].split(u',');
    const QPoint inside((first[1].toInt() + first[3].toInt()) / 2, (first[0].toInt() + first[2].toInt()) / 2);
    // Lines queue their tags before marks: the first entry is the line's.
    EXPECT_EQ(first[6], QString::number(line));
    EXPECT_EQ(HitTestTags(Pass, tags, inside, rect), line);

    // Without "Show Tag" nothing is drawn, but the list is filled all the same.
    page.View.TagShow = false;
    Device.Clear();
    ASSERT_TRUE(drawtest::DrawAndApply(page.Model, Pass, Canvas, page.View, 0.1, QPoint(0, 0)));
    EXPECT_FALSE(Device.Text().contains(QStringLiteral("\"origin ")));
    EXPECT_EQ(tags.Count(), 12);
}

// A fitted curve over a block with a blank cell, under a validity limit raised above the
// missing value: the blank row was taken as a point at 1.34e40, the least-squares line ran
// through it and its fit text named a slope of some 1e39. The fit is that of the real points
// alone, for every kind of curve, whatever the limit.
TEST_F(PageGolden, AFitLeavesABlankCellOutAtEveryLimit)
{
    const std::vector<std::vector<double>> real = {{1, 5}, {2, 6}, {4, 8}, {5, 9.5}, {6, 10}};
    std::vector<std::vector<double>> withBlank = real;
    withBlank.insert(withBlank.begin() + 2, {3, MissingValue});
    struct TCase
    {
        const char* Name;
        int Curve;
    };
    const TCase cases[] = {{"least squares, degree 1", ckLsq1},
                           {"least squares, degree 2", ckLsq1 + 1},
                           {"spline", ckSplineOpen}};
    for (const TCase& c : cases) {
        for (const double limit : {DefaultInvalidValueCheck, 1e50, 1e305}) {
            SCOPED_TRACE(testing::Message() << c.Name << ", limit " << limit);
            const auto drawn = [&](const std::vector<std::vector<double>>& rows) {
                TPageModel page(2);
                page.Limit = limit;
                page.View.InvalidValueCheck = limit;
                Option.InvalidValueCheck = limit;
                Block(page, QStringLiteral("fit"), rows, 0x7, 0x0000C0, 1, c.Curve);
                page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
                page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
                FitText.clear();
                const QString recording = Draw(page, QStringLiteral("fit_over_blank"));
                return std::pair{recording, FitText};
            };
            const auto [withBlankPage, withBlankFit] = drawn(withBlank);
            const auto [realPage, realFit] = drawn(real);
            EXPECT_EQ(withBlankFit.join(u'\n').toStdString(), realFit.join(u'\n').toStdString());
            EXPECT_EQ(withBlankPage.toStdString(), realPage.toStdString());
        }
    }
    Option.InvalidValueCheck = DefaultInvalidValueCheck;
}

TEST_F(PageGolden, FittedCurvesWithTheirFitTextAndTheBlockList)
{
    TPageModel page(2);
    const QStringList& fit = FitText;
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
    ASSERT_TRUE(GetBlockListSize(Pass, page.View, Canvas, 0.1, a, b, c, d));
    text += QStringLiteral("# block list\n");
    Device.Clear();
    DrawBlockList(Pass, page.View, Canvas, 0.1, a, b, c, d, 1450, 520, 0, 0);
    text += Device.Text() + QStringLiteral("# fit text\n") + fit.join(u'\n') + u'\n';
    ASSERT_EQ(fit.filter(QStringLiteral("u[L")).size(), 2);
    EXPECT_EQ(fit.mid(0, 5),
              (QStringList{QString(44, u'-'), QStringLiteral("BlockName =\tleast squares"), QString(),
                           QStringLiteral("x (X axis)=\tdistance"), QStringLiteral("y (Y axis)=\theight")}));
    EXPECT_GOLDEN("draw", "page_fits.txt", text);
}

// Ranges that used to draw nothing, or numbers that were not the data's: each draws its data
// with a readable number of distinct labels on both axes, its grid lines bounded.
struct TPageRangeCase
{
    const char* Name;
    int XKind;
    int YKind;
    std::vector<std::vector<double>> Rows;
    // Expected label counts on each axis (inclusive): 140 mm of X, 200 mm of Y (whose target
    // follows the X step: about one label per X step).
    int MinXLabels, MaxXLabels, MinYLabels, MaxYLabels;
};

// The labels of the drawing: X labels hang below the bottom frame, moved down as far as the
// corner labels need (their first line counts),
// Y labels end left of the left frame; titles and rotated texts are left out.
struct TPageLabels
{
    QStringList X, Y;
    int GridLines = 0;
};

TPageLabels LabelsOf(const TDrawPass& pass, const QStringList& lines)
{
    TPageLabels labels;
    // The pages are drawn at 0.1 device pixel per page unit from the page's corner.
    const int left = AxisOrigin(pass.AxisX) / 10;
    const int bottom = AxisEnd(pass.AxisY[0]) / 10;
    const QRegularExpression text(QStringLiteral("^TextOut (-?\\d+),(-?\\d+) \"(.*)\" size=(\\d+)x(\\d+) "
                                                 "font\\([^)]*,0\\)"));
    // A label is a chain of runs, each starting where the one before ended (an exponent is a
    // run of its own, raised).
    struct TChain
    {
        QString Text;
        int X = 0, Y = 0, End = 0;
    };
    std::vector<TChain> chains;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("LineTo ")) && line.contains(QStringLiteral("pen(clGray")))
            ++labels.GridLines;
        const QRegularExpressionMatch m = text.match(line);
        if (!m.hasMatch())
            continue;
        const int x = m.captured(1).toInt(), y = m.captured(2).toInt(), w = m.captured(4).toInt();
        if (!chains.empty() && std::abs(chains.back().End - x) <= 1 && chains.back().Y != y &&
            std::abs(chains.back().Y - y) < 40) {
            chains.back().Text += m.captured(3);
            chains.back().End = x + w;
        } else {
            chains.push_back(TChain{m.captured(3), x, y, x + w});
        }
    }
    std::vector<int> xCentres;
    for (const TChain& c : chains) {
        if (c.Y >= bottom && c.Y <= bottom + 40) {
            labels.X.append(c.Text);
            xCentres.push_back((c.X + c.End) / 2);
        } else if (std::abs(c.End - (left - 10)) <= 2) {
            labels.Y.append(c.Text);
        } else if (c.Y > bottom + 40 && c.Y <= bottom + 100) {
            // The second line of a two-line time label, centred under its first.
            for (int i = int(xCentres.size()) - 1; i >= 0; --i)
                if (std::abs(xCentres[i] - (c.X + c.End) / 2) <= 2) {
                    labels.X[i] += QStringLiteral("\\n") + c.Text;
                    break;
                }
        }
    }
    return labels;
}

std::vector<std::vector<double>> Series(int n, double x0, double dx, double y0, double dy)
{
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({x0 + i * dx, y0 + i * dy});
    return rows;
}

TEST_F(PageGolden, RangesThatUsedToDrawNothingOrWrongNumbers)
{
    const double ms = 1 / 86400000.0;
    const TPageRangeCase cases[] = {
        {"a constant column of microsecond epoch times", 0, 0, Series(10, 1.7e15, 0, 0, 1), 3, 13, 3, 24},
        // Sixteen-digit labels: three fit on 140 mm.
        {"microsecond epoch times 1e15 to 1e15+3", 0, 0, Series(4, 1e15, 1, 0, 1), 3, 13, 3, 24},
        {"nanosecond epoch times 1e18 to 1e18+3", 0, 0, Series(4, 1e18, 1, 0, 1), 3, 13, 3, 24},
        {"microsecond epoch times a millisecond long", 0, 0, Series(11, 1.7e15, 100, 0, 1), 3, 13, 3, 24},
        {"a constant Y of epoch times", 0, 0, Series(10, 0, 1, 1.7e15, 0), 3, 13, 3, 24},
        {"two hundred years", akTimeAuto, 0, Series(21, EncodeDate(1900, 1, 1), 3652.5, 0, 1), 3, 13, 3, 24},
        {"a thousand years", akTimeAuto, 0, Series(11, EncodeDate(1100, 1, 1), 36525, 0, 1), 3, 13, 3, 24},
        {"one millisecond", akTimeAuto, 0, Series(11, EncodeDate(2024, 5, 1) + 0.5, ms / 10, 0, 1), 3, 13, 3,
         24},
        {"fifty microseconds", akTimeAuto, 0, Series(11, EncodeDate(2024, 5, 1) + 0.5, ms / 200, 0, 1), 3, 13,
         3, 24},
        {"two days of readings", akTimeAuto, 0, Series(25, EncodeDate(2024, 5, 1), 1 / 12.0, 0, 1), 3, 7, 3,
         24},
        // Up to the validity limit (1e20) of the drawing options.
        {"three hundred decades", 0, akLog, {{0, 1e-300}, {1, 1e-100}, {2, 1e19}}, 3, 13, 3, 24},
        {"three hundred decades on X", akLog, 0, {{1e-300, 0}, {1e-100, 1}, {1e19, 2}}, 3, 13, 3, 24},
    };
    for (const TPageRangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPageModel page(2);
        Block(page, QStringLiteral("data"), c.Rows, 3, 0x0000C0, 0);
        page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
        page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
        page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Kind, QString::number(c.XKind));
        page.SetAxis(TPageModel::AxisRow(2), TAxisRow::Kind, QString::number(c.YKind));
        const QString text = Draw(page, QString::fromLatin1(c.Name).replace(u' ', u'_'));
        const TPageLabels labels = LabelsOf(Pass, text.split(u'\n'));
        EXPECT_GE(labels.X.size(), c.MinXLabels) << labels.X.join(u'|').toStdString();
        EXPECT_LE(labels.X.size(), c.MaxXLabels) << labels.X.join(u'|').toStdString();
        EXPECT_GE(labels.Y.size(), c.MinYLabels) << labels.Y.join(u'|').toStdString();
        EXPECT_LE(labels.Y.size(), c.MaxYLabels) << labels.Y.join(u'|').toStdString();
        EXPECT_EQ(QSet<QString>(labels.X.begin(), labels.X.end()).size(), labels.X.size())
            << labels.X.join(u'|').toStdString();
        EXPECT_EQ(QSet<QString>(labels.Y.begin(), labels.Y.end()).size(), labels.Y.size())
            << labels.Y.join(u'|').toStdString();
        // Two hundred years in the year rule's 6-year steps: a grid line every 4 mm.
        EXPECT_LE(labels.GridLines, 90);
        // The marks of the data are drawn inside the plot.
        EXPECT_EQ(text.count(QStringLiteral("Ellipse ")), int(c.Rows.size()));
        // The stored ends read back as the range that was drawn.
        for (const int row : {TPageModel::AxisRow(1), TPageModel::AxisRow(2)}) {
            TDrawAxis again;
            EXPECT_TRUE(ReadAxisRow(again, page.Model.StrGridAxis->Rows(row), nullptr));
            const TDrawAxis& drawn = row == TPageModel::AxisRow(1) ? Pass.AxisX : Pass.AxisY[0];
            EXPECT_EQ(again.Min, drawn.Min);
            EXPECT_EQ(again.Max, drawn.Max);
        }
    }
}

// The marks' page positions of a recording: the centres of the circles drawn.
std::vector<QPoint> MarkCentres(const QString& text)
{
    std::vector<QPoint> centres;
    const QRegularExpression ellipse(QStringLiteral("^Ellipse (-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)"));
    for (const QString& line : text.split(u'\n')) {
        const QRegularExpressionMatch m = ellipse.match(line);
        if (m.hasMatch())
            centres.emplace_back((m.captured(1).toInt() + m.captured(3).toInt()) / 2,
                                 (m.captured(2).toInt() + m.captured(4).toInt()) / 2);
    }
    return centres;
}

std::size_t Distinct(const std::vector<int>& values)
{
    return QSet<int>(values.begin(), values.end()).size();
}

// Automatic axes as the ranging rules draw them, where the drawing used to make steps coarser
// than the rules, end below the data or flatten a real spread into one value: the data fill
// their axes and every point lies inside them.
TEST_F(PageGolden, AutomaticAxesFollowTheRangingRulesAndHoldEveryPoint)
{
    const double t2024 = EncodeDate(2024, 1, 1);
    const double us = 1 / 86400e6;
    const std::vector<std::vector<double>> sixDecades = {{0, 1},   {1, 10},  {2, 100}, {3, 1e3},
                                                         {4, 1e4}, {5, 1e5}, {6, 1e6}};
    std::vector<std::vector<double>> decades;
    for (int e = -298; e <= 299; e += 3)
        decades.push_back({double(decades.size()), std::pow(10.0, e)});
    const struct
    {
        const char* Name;
        int XKind, YKind;
        std::vector<std::vector<double>> Rows;
        int XLength; // mm, 0: the layout's
        int YLength;
        double Invalid; // the validity limit of the values, 0: the program's default
        int FontSize;   // of the tick labels, 0: the drawing options' default
        std::function<void(const TDrawPass&, const TPageLabels&, const std::vector<QPoint>&)> Check;
    } cases[] = {
        // A month pitch: the maximum goes up to the first of September, not down to 1 August.
        {"a day a row from 1 May to 24 August", akTimeAuto, 0, Series(116, EncodeDate(2024, 5, 1), 1, 0, 1),
         0, 0, 0, 0,
         [](const TDrawPass& pass, const TPageLabels&, const std::vector<QPoint>&) {
             EXPECT_EQ(pass.AxisX.Max, EncodeDate(2024, 9, 1));
             EXPECT_EQ(pass.AxisX.Min, EncodeDate(2024, 4, 1));
         }},
        // Three months by the month rule on 100 mm: 1 December to 1 May by a month, not
        // 1 November to 1 May by two.
        {"1 January to 31 March", akTimeAuto, 0, Series(91, t2024, 1, 0, 1), 100, 0, 0, 0,
         [](const TDrawPass& pass, const TPageLabels&, const std::vector<QPoint>&) {
             EXPECT_EQ(pass.AxisX.Min, EncodeDate(2023, 12, 1));
             EXPECT_EQ(pass.AxisX.Max, EncodeDate(2024, 5, 1));
             EXPECT_NEAR(pass.AxisX.Pitch, 30.4368498984375, 1e-9);
         }},
        // Six readings a microsecond apart (a unit and a half in the last place of the
        // date-time): an axis of microseconds, each reading at its own place (not one vertical
        // line on a three-day axis).
        {"a five-microsecond burst", akTimeAuto, 0, Series(6, t2024 + 200.5, us, 0, 1), 0, 0, 0, 0,
         [us](const TDrawPass& pass, const TPageLabels& labels, const std::vector<QPoint>& marks) {
             EXPECT_LT(pass.AxisX.Max - pass.AxisX.Min, 20 * us);
             std::vector<int> xs;
             for (const QPoint& p : marks)
                 xs.push_back(p.x());
             EXPECT_EQ(Distinct(xs), 6u);
             // No step finer than four of a date-time's own steps (0.63 us in 2024): every
             // label names a moment of its own (a step of 0.08 us labelled 0.0000006,
             // 0.0000019, ... where the readings are).
             const double t = pass.AxisX.Max;
             EXPECT_GE(pass.AxisX.Pitch, 4 * (std::nextafter(t, HUGE_VAL) - t));
             EXPECT_EQ(labels.X.size(), QSet<QString>(labels.X.begin(), labels.X.end()).size())
                 << labels.X.join(u'|').toStdString();
         }},
        // Values 0.125 apart: a step of 0.5 at least, labels at values of their own (a step of
        // 0.03 put 0.96 and 2.04 on the readings 1 and 2, and the labels 30 or 45 px apart).
        {"1e15 to 1e15+3 on Y", 0, 0, Series(13, 0, 1, 1e15, 0.25), 0, 0, 0, 0,
         [](const TDrawPass& pass, const TPageLabels& labels, const std::vector<QPoint>& marks) {
             EXPECT_GE(pass.AxisY[0].Pitch, 0.5);
             EXPECT_GE(labels.Y.size(), 3);
             EXPECT_EQ(labels.Y.size(), QSet<QString>(labels.Y.begin(), labels.Y.end()).size())
                 << labels.Y.join(u'|').toStdString();
             std::vector<int> ys;
             for (const QPoint& p : marks)
                 ys.push_back(p.y());
             EXPECT_EQ(Distinct(ys), 13u);
             // Each label names a value of its own ("0.96" and "0.99" both read 1e15 + 1).
             std::set<double> named;
             for (const QString& label : labels.Y) {
                 double v = 0;
                 ASSERT_TRUE(TryStrToFloat(label, v)) << label.toStdString();
                 named.insert(v);
             }
             EXPECT_EQ(named.size(), std::size_t(labels.Y.size())) << labels.Y.join(u'|').toStdString();
         }},
        {"1e15 to 1e15+2 on Y", 0, 0, Series(11, 0, 1, 1e15, 0.2), 0, 0, 0, 0,
         [](const TDrawPass& pass, const TPageLabels& labels, const std::vector<QPoint>& marks) {
             EXPECT_LT(pass.AxisY[0].Max - pass.AxisY[0].Min, 10);
             std::vector<int> ys;
             for (const QPoint& p : marks)
                 ys.push_back(p.y());
             EXPECT_GE(Distinct(ys), 9u);
             EXPECT_GE(labels.Y.size(), 3);
         }},
        // One unit either side (999 to 1001), not a hundredth of the value.
        {"a constant of 1000", 0, 0, Series(5, 0, 1, 1000, 0), 0, 0, 0, 0,
         [](const TDrawPass& pass, const TPageLabels&, const std::vector<QPoint>&) {
             EXPECT_GE(pass.AxisY[0].Min, 998.5);
             EXPECT_LE(pass.AxisY[0].Max, 1001.5);
             EXPECT_LE(pass.AxisY[0].Pitch, 0.5);
         }},
        // Six decades on 45 mm in 10-point labels: each decade has room for its label, and for
        // its minors 2..9.
        {"six decades on 45 mm", 0, akLog, sixDecades, 0, 45, 0, 10,
         [](const TDrawPass& pass, const TPageLabels& labels, const std::vector<QPoint>&) {
             // (The raised decade follows its "10" in the recording.)
             EXPECT_EQ(labels.Y, (QStringList{"100", "101", "102", "103", "104", "105", "106"}))
                 << labels.Y.join(u'|').toStdString();
             std::vector<int> minors;
             TickPositions(pass.AxisY[0], minors, 5, false);
             EXPECT_EQ(minors.size(), 6u * 8u);
         }},
        // In the default 14-point labels a label takes 7.7 mm with its gap: every other decade
        // is labelled, and every decade keeps its minors 2..9.
        {"six decades on 45 mm in larger labels", 0, akLog, sixDecades, 0, 45, 0, 0,
         [](const TDrawPass& pass, const TPageLabels& labels, const std::vector<QPoint>&) {
             EXPECT_EQ(labels.Y, (QStringList{"100", "102", "104", "106"}))
                 << labels.Y.join(u'|').toStdString();
             std::vector<int> minors;
             TickPositions(pass.AxisY[0], minors, 5, false);
             EXPECT_EQ(minors.size(), 6u * 8u + 3u);
         }},
        // Every third decade from 1e-298 to 1e299, the values' limit raised above them: the
        // axis reaches the largest, and every mark is drawn inside the panel. (Under the
        // default limit of 1e20 the larger ones are not valid values and are not drawn.)
        {"1e-298 to 1e299", 0, akLog, decades, 0, 0, 1e300, 0,
         [n = decades.size()](const TDrawPass& pass, const TPageLabels&, const std::vector<QPoint>& marks) {
             EXPECT_GE(pass.AxisY[0].Max, 299);
             EXPECT_LE(pass.AxisY[0].Min, -298);
             EXPECT_EQ(marks.size(), n);
             for (const QPoint& p : marks) {
                 EXPECT_GE(p.y() * 10, AxisOrigin(pass.AxisY[0]) - 10);
                 EXPECT_LE(p.y() * 10, AxisEnd(pass.AxisY[0]) + 10);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPageModel page(2);
        if (c.Invalid > 0)
            page.Limit = c.Invalid;
        Block(page, QStringLiteral("data"), c.Rows, 3, 0x0000C0, 0);
        page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
        page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
        page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Kind, QString::number(c.XKind));
        page.SetAxis(TPageModel::AxisRow(2), TAxisRow::Kind, QString::number(c.YKind));
        if (c.XLength > 0)
            kvtest::Writable(page.Model, TGraphTable::Pos).SetCells(TDrawFormatRow::dx, 1, QString::number(c.XLength));
        if (c.YLength > 0)
            kvtest::Writable(page.Model, TGraphTable::Pos).SetCells(DrawFormatAxisLengthCol[0], 1, QString::number(c.YLength));
        if (c.Invalid > 0)
            page.View.InvalidValueCheck = c.Invalid;
        const TFont font = Option.ScaleFont;
        if (c.FontSize > 0)
            Option.ScaleFont.SetSize(c.FontSize);
        const QString text = Draw(page, QString::fromLatin1(c.Name).replace(u' ', u'_'));
        Option.ScaleFont = font;
        c.Check(Pass, LabelsOf(Pass, text.split(u'\n')), MarkCentres(text));
    }
}

// Every reason a page, a panel or a right-hand axis cannot be drawn comes back in words that
// name the axis and its column (the automatic range's own reasons used to be dropped: the user
// read "DrawBlock not selected." or nothing).
TEST_F(PageGolden, WhyAPageOrAPanelCannotBeDrawnNamesTheAxis)
{
    const double none = MissingValue;
    const struct
    {
        const char* Name;
        std::vector<std::vector<double>> Rows;
        const char* Switch;
        std::vector<std::pair<int, QString>> XCells, YCells; // axis-row cells set
        bool RightAxis;
        bool Drawn;
        const char* Message;
    } cases[] = {
        {"no block switched on", {{1, 2}, {2, 3}}, "off", {}, {}, false, false, "DrawBlock not selected."},
        {"dates the reading did not convert",
         {{none, 2}, {none, 3}},
         "on",
         {},
         {},
         false,
         false,
         "X axis \"c1\" (column 1): no switched-on block has a number in this column."},
        {"a kind cell that is not an integer",
         {{1, 2}, {2, 3}},
         "on",
         {{TAxisRow::Kind, QStringLiteral("x")}},
         {},
         false,
         false,
         "X axis \"c1\": the kind cell \"x\" is not an integer."},
        {"a fixed end beyond the validity limit",
         {{1, 2}, {2, 3}},
         "on",
         {{TAxisRow::AutoFlags, QStringLiteral("0")},
          {TAxisRow::Max, QStringLiteral("1e25")},
          {TAxisRow::Pitch, QStringLiteral("1")}},
         {},
         false,
         false,
         "X axis \"c1\" (column 1): the maximum \"1e25\" lies beyond the validity limit \u00b11E20 (Option "
         "\u203a Else)."},
        {"years beyond the calendar",
         {{2900000, 2}, {2958000, 3}},
         "on",
         {{TAxisRow::Kind, QStringLiteral("2")}},
         {},
         false,
         false,
         "X axis \"c1\": the time range reaches beyond the years 1 to 9999."},
        {"a Y column without numbers",
         {{1, none}, {2, none}},
         "on",
         {},
         {},
         false,
         true,
         "Y1 axis \"c2\" (column 2): no switched-on block has a number in this column. Panel 1 is not "
         "drawn."},
        {"a logarithmic Y over negative values",
         {{1, -2}, {2, -3}},
         "on",
         {},
         {{TAxisRow::Kind, QStringLiteral("1")}},
         false,
         true,
         "Y1 axis \"c2\" (column 2): no switched-on block has a number above 0 in this column (a logarithmic "
         "axis shows only those). Panel 1 is not drawn."},
        {"a right-hand axis over a column without numbers",
         {{1, 2, none}, {2, 3, none}},
         "on",
         {},
         {},
         true,
         true,
         "R1 axis \"c3\" (column 3): no switched-on block has a number in this column. The right-hand axis "
         "of "
         "panel 1 is not drawn."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPageModel page(3);
        const int row = Block(page, QStringLiteral("b"), c.Rows, 3, 0);
        page.SetBlock(row, TBlockRow::sw, QString::fromLatin1(c.Switch));
        page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
        page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
        if (c.RightAxis)
            page.Model.AssignAxis(TPageModel::AxisRow(3), TAxisId::R1);
        for (const auto& [col, text] : c.XCells)
            page.SetAxis(TPageModel::AxisRow(1), col, text);
        for (const auto& [col, text] : c.YCells)
            page.SetAxis(TPageModel::AxisRow(2), col, text);
        QString message;
        EXPECT_EQ(drawtest::DrawAndApply(page.Model, Pass, Canvas, page.View, 0.1, QPoint(0, 0), &message),
                  c.Drawn);
        EXPECT_EQ(message, QString::fromUtf8(c.Message));
    }
}

TEST_F(PageGolden, AnXStepTooShortToMeasureStillDrawsThePage)
{
    TPageModel page(2);
    Block(page, QStringLiteral("b"), Wave(10, 0, 100, [](double i) { return i; }), 3, 0);
    page.Model.AssignAxis(TPageModel::AxisRow(1), TAxisId::X);
    page.Model.AssignAxis(TPageModel::AxisRow(2), TAxisId::Y1);
    // One millimetre of X axis over 0..1000 in steps of 1: a step of 0.1 page unit.
    kvtest::Writable(page.Model, TGraphTable::Pos).SetCells(TDrawFormatRow::dx, 1, QStringLiteral("1"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::AutoFlags, QStringLiteral("0"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Min, QStringLiteral("0"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Max, QStringLiteral("1000"));
    page.SetAxis(TPageModel::AxisRow(1), TAxisRow::Pitch, QStringLiteral("1"));
    Draw(page, QStringLiteral("page_short_x"));
    EXPECT_EQ(AxisLength(Pass.AxisX), 100);
    // The Y axis still gets a range with a sound step.
    EXPECT_GT(AxisPitch(Pass.AxisY[0]), 0);
    EXPECT_LE(AxisSpan(Pass.AxisY[0]) / AxisPitch(Pass.AxisY[0]), 20);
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
        kvtest::Writable(page.Model, TGraphTable::Pos).SetCells(TDrawFormatRow::type, 1, cell);
        Device.Clear();
        EXPECT_TRUE(drawtest::DrawAndApply(page.Model, Pass, Canvas, page.View, 0.1, QPoint(0, 0)))
            << cell.toStdString();
        EXPECT_EQ(Pass.DrawPanelCount, panels) << cell.toStdString();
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
        ASSERT_TRUE(drawtest::DrawAndApply(page.Model, Pass, other, page.View, scale, QPoint(10, 20)))
            << scale;
        EXPECT_FALSE(otherDevice.Lines().isEmpty()) << scale;
        EXPECT_EQ(Pass.DrawCanvas, &Canvas) << scale;
        EXPECT_EQ(Pass.DrawScale, 0.05) << scale;
        EXPECT_EQ(Pass.DrawOrigin, QPoint(100, 50)) << scale;
        otherDevice.Clear();
    }
}

} // namespace
