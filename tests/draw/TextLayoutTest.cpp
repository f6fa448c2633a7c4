// No text of a page wipes out another or the frame: axis texts are drawn on white boxes, so a
// box over another text or a frame line hides what lies beneath. Every golden page is read
// back through the same check (the zoomed page, two drawings in one listing, checks its own),
// and each way a page used to get it wrong has its own case.
#include "draw/Graph.h"
#include "draw/RichText.h"
#include "platform/rtl/FormatSettings.h"
#include "select/DrawOption.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/draw/PageTestModel.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextLayoutCheck.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>

namespace {

// The listing of a golden file cut into its drawings: each "# ..." line starts a new one.
std::vector<std::pair<QString, QStringList>> GoldenDrawings(const QString& name)
{
    QFile file(kvtest::FixturePath(QStringLiteral("draw"), name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    std::vector<std::pair<QString, QStringList>> drawings{{name, {}}};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("# ")))
            drawings.push_back({name + QStringLiteral(": ") + line.mid(2), {}});
        else
            drawings.back().second.append(line);
    }
    return drawings;
}

TEST(TextLayout, NoGoldenPageHasATextOverAnotherOrOverTheFrame)
{
    for (const char* name :
         {"page_one_panel.txt", "page_three_panels.txt", "page_log_panel.txt", "page_time_axis.txt",
          "page_tags.txt", "page_fits.txt", "annotations_page.txt", "axes_grid.txt"}) {
        for (const auto& [drawing, lines] : GoldenDrawings(QString::fromLatin1(name))) {
            // The block list of the fit page is drawn in its own picture.
            if (drawing.endsWith(QLatin1String("block list")))
                continue;
            // The axes of the grid listing are drawn alone, wider than a sheet, on no page.
            const QRect page = QString::fromLatin1(name) == QLatin1String("axes_grid.txt")
                                   ? QRect(-100000, -100000, 200000, 200000)
                                   : kvtest::A4Page();
            const QStringList faults = kvtest::TextLayoutFaults(lines, page);
            EXPECT_TRUE(faults.isEmpty()) << drawing.toStdString() << ":\n"
                                          << faults.join(u'\n').toStdString();
        }
    }
}

class TextLayoutPage : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        SetCurrentDrawOption(Pass, &Option);
    }

    // One panel of a block of (x, y) rows, X on column 1 and Y on column 2.
    static void OnePanel(drawtest::TPageModel& page, const std::vector<std::vector<double>>& rows)
    {
        const int row = page.AddBlock(QStringLiteral("b"), rows);
        page.SetBlock(row, TBlockRow::dSW, 3);
        page.Model.AssignAxis(drawtest::TPageModel::AxisRow(1), TAxisId::X);
        page.Model.AssignAxis(drawtest::TPageModel::AxisRow(2), TAxisId::Y1);
    }

    // The boxes of the labels (a block's runs together) whose top lies at the given one,
    // from left to right.
    static std::vector<QRect> Row(const std::vector<kvtest::TRecordedText>& texts, int top)
    {
        std::map<int, QRect> groups;
        for (const auto& t : texts)
            groups[t.Group] = groups[t.Group].united(t.Box);
        std::vector<QRect> row;
        for (const auto& [group, box] : groups)
            if (box.top() == top)
                row.push_back(box);
        std::sort(row.begin(), row.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
        return row;
    }

    TDrawOption Option;
    TScopedFormatSettings Format{InvariantFormatSettings()};
};

// Each page drew a text over another or over the frame before its axis texts were laid out
// together; the name says which.
TEST_F(TextLayoutPage, PagesThatUsedToWipeOutTheirOwnTexts)
{
    struct TCase
    {
        const char* Name;
        std::vector<std::vector<double>> Rows;
        std::function<void(drawtest::TPageModel&)> Set;
    };
    const int xRow = drawtest::TPageModel::AxisRow(1);
    const int yRow = drawtest::TPageModel::AxisRow(2);
    // A fixed range whose ends are no ticks, so that no label of that axis sits at a corner.
    const auto Fixed = [](drawtest::TPageModel& page, int row, double min, double max, double pitch) {
        page.SetAxis(row, TAxisRow::AutoFlags, QStringLiteral("0"));
        page.SetAxis(row, TAxisRow::Min, QString::number(min));
        page.SetAxis(row, TAxisRow::Max, QString::number(max));
        page.SetAxis(row, TAxisRow::Pitch, QString::number(pitch));
    };
    const std::vector<TCase> cases = {
        // Y labels such as "1200*10^3" are wider than the 18 mm left for the title.
        {"a Y title beside wide labels",
         {{0, 0}, {10, 1.2e6}},
         [&](drawtest::TPageModel& page) {
             page.SetAxis(yRow, TAxisRow::Title, QStringLiteral("load [N]"));
             Fixed(page, xRow, 0.5, 10.5, 2);
         }},
        // "0" of Y at the left bottom corner over the top of "0*10^3" of X.
        {"corner labels", {{0, 0}, {9000, 50}}, [](drawtest::TPageModel&) {}},
        // The raised decade of "10^0" reaches up over the bottom frame line.
        {"an exponent under the frame",
         {{1, 1}, {1000, 50}},
         [&](drawtest::TPageModel& page) {
             page.SetAxis(xRow, TAxisRow::Kind, QStringLiteral("1"));
             Fixed(page, yRow, 0.5, 60.5, 10);
         }},
        // Offsets that put the labels against the frame line, or the X row inside the plot
        // area across it: each row or column moves just off the line, on its own side.
        {"labels set against the frame",
         {{1, 1}, {9, 9}},
         [&](drawtest::TPageModel&) {
             Option.ScaleY0dx = -10;
             Option.ScaleR0dx = 10;
             Option.ScaleXdy = 300;
         }},
        // Dates on Y: a whole date at the corner where the first X date hangs.
        {"dates at both corners",
         {{45411, 45411}, {45414, 45414}},
         [&](drawtest::TPageModel& page) {
             page.SetAxis(xRow, TAxisRow::Kind, QStringLiteral("2"));
             page.SetAxis(yRow, TAxisRow::Kind, QStringLiteral("2"));
         }},
    };
    for (const TCase& c : cases) {
        Option = TDrawOption();
        drawtest::TPageModel page(2);
        OnePanel(page, c.Rows);
        c.Set(page);
        Device.Clear();
        ASSERT_TRUE(drawtest::DrawAndApply(page.Model, Pass, Canvas, page.View, 0.1, QPoint(0, 0))) << c.Name;
        EXPECT_TRUE(kvtest::TextsKeepApart(Device.Lines(), kvtest::A4Page())) << c.Name;
    }
}

// Each page left a text off the A4 sheet, let two texts of neighbouring panels touch, or drew a
// tag across its panel's frame and ticks; the name says which, and what else is checked.
TEST_F(TextLayoutPage, PagesThatPutTextsOffTheSheetOrAgainstEachOther)
{
    using TTexts = std::vector<kvtest::TRecordedText>;
    struct TCase
    {
        const char* Name;
        std::function<void(drawtest::TPageModel&)> Set;
        std::function<void(const QStringList& lines, const TTexts& texts)> Check;
    };
    const int xRow = drawtest::TPageModel::AxisRow(1);
    const auto Fixed = [](drawtest::TPageModel& page, int row, const QString& min, const QString& max,
                          const QString& pitch) {
        page.SetAxis(row, TAxisRow::AutoFlags, QStringLiteral("0"));
        page.SetAxis(row, TAxisRow::Min, min);
        page.SetAxis(row, TAxisRow::Max, max);
        page.SetAxis(row, TAxisRow::Pitch, pitch);
    };
    // Ten rows over X 0..9: column 2 from 10^15 by 2.5, column 3 by 1e-7 from 0, column 4 and 5
    // the same times 3 and 7.
    const auto Rows = [] {
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back({double(i), 1e15 + i * 2.5, i * 1e-7, i * 3e-7, i * 7e-7});
        return rows;
    };
    const auto Has = [](const TTexts& texts, const QString& text) {
        return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.Text == text; });
    };
    // The labels of 10^15 + 0 ... 25 by 2.5 are written as differences from 10^15, which stands
    // once beside them; every label tells its tick apart, and no label has all the digits.
    const auto WrittenFromAnOffset = [&](const QStringList&, const TTexts& texts) {
        EXPECT_TRUE(Has(texts, QStringLiteral("+10")) && Has(texts, QStringLiteral("15")));
        for (const char* label : {"0.0", "2.5", "12.5", "25.0"})
            EXPECT_TRUE(Has(texts, QString::fromLatin1(label))) << label;
        for (const auto& t : texts)
            EXPECT_FALSE(t.Text.contains(QLatin1String("00000"))) << t.Text.toStdString();
    };
    const std::vector<TCase> cases = {
        {"10^15 + fractions on Y, with its title",
         [&](drawtest::TPageModel& page) {
             const int y = drawtest::TPageModel::AxisRow(2);
             page.Model.AssignAxis(y, TAxisId::Y1);
             page.SetAxis(y, TAxisRow::Title, QStringLiteral("load [N]"));
             Fixed(page, y, QStringLiteral("1e15"), QStringLiteral("1000000000000025"),
                   QStringLiteral("2.5"));
         },
         [&](const QStringList& lines, const TTexts& texts) {
             WrittenFromAnOffset(lines, texts);
             EXPECT_TRUE(Has(texts, QStringLiteral("load [N]")));
         }},
        {"10^15 + fractions on the right-hand axis, with its title",
         [&](drawtest::TPageModel& page) {
             const int y = drawtest::TPageModel::AxisRow(3);
             const int r = drawtest::TPageModel::AxisRow(2);
             page.Model.AssignAxis(y, TAxisId::Y1);
             page.Model.AssignAxis(r, TAxisId::R1);
             Fixed(page, y, QStringLiteral("0"), QStringLiteral("1e-6"), QStringLiteral("1e-7"));
             page.SetAxis(r, TAxisRow::Title, QStringLiteral("count"));
             Fixed(page, r, QStringLiteral("1e15"), QStringLiteral("1000000000000025"),
                   QStringLiteral("2.5"));
         },
         [&](const QStringList& lines, const TTexts& texts) {
             WrittenFromAnOffset(lines, texts);
             EXPECT_TRUE(Has(texts, QStringLiteral("count")));
         }},
        // Differences that carry an exponent take it out too, before the offset: 0 ... 10 beside
        // "*10^-6 +10^9" fit the 30 mm right of the panel, title and all.
        {"10^9 + millionths on the right-hand axis",
         [&](drawtest::TPageModel& page) {
             const int y = drawtest::TPageModel::AxisRow(3);
             const int r = drawtest::TPageModel::AxisRow(2);
             page.Model.AssignAxis(y, TAxisId::Y1);
             page.Model.AssignAxis(r, TAxisId::R1);
             Fixed(page, y, QStringLiteral("0"), QStringLiteral("1e-6"), QStringLiteral("1e-7"));
             page.SetAxis(r, TAxisRow::Title, QStringLiteral("count"));
             Fixed(page, r, QStringLiteral("1e9"), QStringLiteral("1000000000.00001"),
                   QStringLiteral("1e-6"));
         },
         [&](const QStringList&, const TTexts& texts) {
             // Right of the panel's frame (X ends at 180 mm).
             TTexts right;
             std::copy_if(texts.begin(), texts.end(), std::back_inserter(right),
                          [](const auto& t) { return t.Box.left() > 1800; });
             for (const char* text : {"0", "5", "10", "*10", "-6", " +10", "9", "count"})
                 EXPECT_TRUE(Has(right, QString::fromLatin1(text))) << text;
             for (const auto& t : texts)
                 EXPECT_FALSE(t.Text.contains(QLatin1String("00000"))) << t.Text.toStdString();
         }},
        // Whole numbers of sixteen digits are written with the exponent they need.
        {"whole numbers of 16 digits on Y",
         [&](drawtest::TPageModel& page) {
             const int y = drawtest::TPageModel::AxisRow(2);
             page.Model.AssignAxis(y, TAxisId::Y1);
             page.SetAxis(y, TAxisRow::Kind, QStringLiteral("3"));
             page.SetAxis(y, TAxisRow::Title, QStringLiteral("count"));
             Fixed(page, y, QStringLiteral("0"), QStringLiteral("2e15"), QStringLiteral("2e14"));
         },
         [&](const QStringList&, const TTexts& texts) {
             for (const char* label : {"0.0*10", "0.4*10", "2.0*10"})
                 EXPECT_TRUE(Has(texts, QString::fromLatin1(label))) << label;
             EXPECT_TRUE(Has(texts, QStringLiteral("count")));
             for (const auto& t : texts)
                 EXPECT_FALSE(t.Text.contains(QLatin1String("00000"))) << t.Text.toStdString();
         }},
        // The raised exponent of a panel's top label came within a pixel of the bottom label of
        // the panel above.
        {"labels with exponents on five panels",
         [&](drawtest::TPageModel& page) {
             page.Model.SetCurrentRow(TGraphTable::Pos, 5);
             page.Model.AssignAxis(drawtest::TPageModel::AxisRow(3), TAxisId::Y1);
             page.Model.AssignAxis(drawtest::TPageModel::AxisRow(4), TAxisId::Y2);
             page.Model.AssignAxis(drawtest::TPageModel::AxisRow(5), TAxisId::Y3);
         },
         [](const QStringList&, const TTexts&) {}},
    };
    for (const TCase& c : cases) {
        Option = TDrawOption();
        drawtest::TPageModel page(5);
        const int row = page.AddBlock(QStringLiteral("b"), Rows());
        page.SetBlock(row, TBlockRow::dSW, 3);
        page.Model.AssignAxis(xRow, TAxisId::X);
        c.Set(page);
        TRecordingDevice sheet(QSize(2100, 2970));
        TCanvas canvas(&sheet);
        ASSERT_TRUE(drawtest::DrawAndApply(page.Model, Pass, canvas, page.View, 0.1, QPoint(0, 0))) << c.Name;
        EXPECT_TRUE(kvtest::TextsKeepApart(sheet.Lines(), kvtest::A4Page())) << c.Name;
        SCOPED_TRACE(c.Name);
        c.Check(sheet.Lines(), kvtest::RecordedTexts(sheet.Lines()));
    }
}

// Two stations on two panels, as in the weather sample: each line runs into a corner of its
// panel, and its tag, turned along the line's end, used to cross the frame and the ticks.
TEST_F(TextLayoutPage, TagsAtTheEndOfALineStayInsideTheirPanel)
{
    drawtest::TPageModel page(3);
    page.Model.SetCurrentRow(TGraphTable::Pos, 2);
    page.View.TagShow = true;
    const auto Line = [&](const QString& name, const std::vector<std::vector<double>>& rows) {
        const int row = page.AddBlock(name, rows);
        page.SetBlock(row, TBlockRow::dSW, 0x2 | 0x4000);
        page.SetBlock(row, TBlockRow::TagName, name);
        return row;
    };
    // North falls into the bottom right corner of the upper panel, South rises into the top
    // right corner of the lower one.
    Line(QStringLiteral("North"), {{0, 20, MissingValue}, {8, 12, MissingValue}, {10, 6, MissingValue}});
    Line(QStringLiteral("South"), {{0, MissingValue, 50}, {8, MissingValue, 60}, {10, MissingValue, 76}});
    const int xRow = drawtest::TPageModel::AxisRow(1);
    page.Model.AssignAxis(xRow, TAxisId::X);
    page.Model.AssignAxis(drawtest::TPageModel::AxisRow(2), TAxisId::Y1);
    page.Model.AssignAxis(drawtest::TPageModel::AxisRow(3), TAxisId::Y2);
    const auto Fixed = [&](int row, const char* min, const char* max, const char* pitch) {
        page.SetAxis(row, TAxisRow::AutoFlags, QStringLiteral("0"));
        page.SetAxis(row, TAxisRow::Min, QString::fromLatin1(min));
        page.SetAxis(row, TAxisRow::Max, QString::fromLatin1(max));
        page.SetAxis(row, TAxisRow::Pitch, QString::fromLatin1(pitch));
    };
    Fixed(xRow, "0", "10", "2");
    Fixed(drawtest::TPageModel::AxisRow(2), "6", "22", "2");
    Fixed(drawtest::TPageModel::AxisRow(3), "48", "76", "4");
    ASSERT_TRUE(drawtest::DrawAndApply(page.Model, Pass, Canvas, page.View, 0.1, QPoint(0, 0)));

    const std::vector<QRect> frames = kvtest::RecordedFrames(Device.Lines());
    ASSERT_EQ(frames.size(), 2u);
    // Inside the frame line and the 3 mm major ticks along it, at 10 pixels a millimetre.
    const int ticks = (Option.GridFrameW / 2 + Option.ScaleLL) / 10;
    const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(Device.Lines());
    for (std::size_t panel = 0; panel < 2; ++panel) {
        const QString tag = panel == 0 ? QStringLiteral("North") : QStringLiteral("South");
        const auto it =
            std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.Text == tag; });
        ASSERT_NE(it, texts.end()) << tag.toStdString();
        const QRect inside = frames[panel].adjusted(ticks, ticks, -ticks, -ticks);
        EXPECT_TRUE(inside.contains(it->Box))
            << tag.toStdString() << " at " << it->Box.left() << "," << it->Box.top() << " " << it->Box.width()
            << "x" << it->Box.height() << " outside " << inside.left() << "," << inside.top() << " "
            << inside.width() << "x" << inside.height();
        // Moved in no further than needed: it still reaches the edge it ran into, the bottom
        // or the right one for North, the top or the right one for South.
        const int bottomOrTop =
            panel == 0 ? inside.bottom() - it->Box.bottom() : it->Box.top() - inside.top();
        EXPECT_LE(std::min(inside.right() - it->Box.right(), bottomOrTop), 2) << tag.toStdString();
    }
    EXPECT_TRUE(kvtest::TextsKeepApart(Device.Lines(), kvtest::A4Page()));
}

TEST_F(TextLayoutPage, TimeLabelsNeverTouchAndKeepTheirSize)
{
    // 30 April to 3 May 2024 in steps of three hours: 24 ticks on 140 mm.
    drawtest::TPageModel page(2);
    OnePanel(page, {{45412, 1}, {45415, 2}});
    const int xRow = drawtest::TPageModel::AxisRow(1);
    page.SetAxis(xRow, TAxisRow::Kind, QStringLiteral("2"));
    page.SetAxis(xRow, TAxisRow::AutoFlags, QStringLiteral("0"));
    page.SetAxis(xRow, TAxisRow::Min, QStringLiteral("45412"));
    page.SetAxis(xRow, TAxisRow::Max, QStringLiteral("45415"));
    page.SetAxis(xRow, TAxisRow::Pitch, QStringLiteral("0.125"));
    ASSERT_TRUE(drawtest::DrawAndApply(page.Model, Pass, Canvas, page.View, 0.1, QPoint(0, 0)));
    EXPECT_TRUE(kvtest::TextsKeepApart(Device.Lines(), kvtest::A4Page()));

    const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(Device.Lines());
    const auto first = std::find_if(texts.begin(), texts.end(),
                                    [](const auto& t) { return t.Text == QLatin1String("4/30/2024"); });
    ASSERT_NE(first, texts.end());
    const int height = first->Box.height();
    // No label is squeezed into the tick spacing: every run keeps the font's size.
    for (const auto& t : texts) {
        if (t.Text != QLatin1String("(background)") && t.Text != QLatin1String("c1") &&
            t.Box.top() >= first->Box.top()) {
            EXPECT_EQ(t.Box.height(), height) << t.Text.toStdString();
        }
    }
    // A quarter of a line at least lies between two neighbouring labels.
    QRect firstBox;
    for (const auto& t : texts)
        if (t.Group == first->Group)
            firstBox = firstBox.united(t.Box);
    const std::vector<QRect> row = Row(texts, firstBox.top());
    ASSERT_GE(row.size(), 3u);
    for (std::size_t i = 1; i < row.size(); ++i)
        EXPECT_GE(row[i].left() - row[i - 1].right() - 1, height / 4) << i;
}

// X labels too wide for their tick spacing are shrunk to fit it, but never below three quarters of
// their size: before that, every n-th label is left out, and wide numbers take the exponent or
// offset form the Y axis has. Each case drew its labels a quarter of their size or less.
TEST_F(TextLayoutPage, XLabelsAreThinnedBeforeTheyShrinkUnreadable)
{
    struct TCase
    {
        const char* Name;
        std::vector<double> X;
        int Kind;
        // Texts one of the drawn X labels or the offset must hold.
        std::vector<QString> Shown;
    };
    // Readings from a start value by a step.
    const auto Run = [](double start, double step, int count) {
        std::vector<double> x;
        for (int i = 0; i < count; ++i)
            x.push_back(start + i * step);
        return x;
    };
    const double microsecond = 1e-6 / 86400;
    const std::vector<TCase> cases = {
        // "1700000000020*10^3" and its neighbours: 20 ... 200 beside "*10^3 +17*10^14".
        {"epoch microseconds, one reading in 10 ms",
         Run(1700000000000000, 10000, 21),
         akNormalAuto,
         {QStringLiteral(" +17*10")}},
        // "1700002*10^3" every 2000 s: 0, 2 ... 22 beside "*10^3 +17*10^8".
        {"epoch seconds, one reading a minute",
         Run(1700000000, 60, 361),
         akNormalAuto,
         {QStringLiteral(" +17*10")}},
        {"a 12 microsecond burst on a date", Run(45001.5, microsecond, 13), akTimeAuto, {}},
        {"a 5 microsecond burst on a date", Run(45001.5, microsecond, 6), akTimeAuto, {}},
    };
    // On paper (10 pixels a millimetre) and on the screen, where the labels' font is 18 pixels
    // high.
    for (const double scale : {0.1, 0.037})
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Name);
            SCOPED_TRACE(scale);
            Option = TDrawOption();
            drawtest::TPageModel page(2);
            std::vector<std::vector<double>> rows;
            for (std::size_t i = 0; i < c.X.size(); ++i)
                rows.push_back({c.X[i], double(i % 7)});
            OnePanel(page, rows);
            const int xRow = drawtest::TPageModel::AxisRow(1);
            page.SetAxis(xRow, TAxisRow::Kind, QString::number(c.Kind));
            page.SetAxis(xRow, TAxisRow::Title, QStringLiteral("when"));
            Device.Clear();
            ASSERT_TRUE(drawtest::DrawAndApply(page.Model, Pass, Canvas, page.View, scale, QPoint(0, 0)));
            EXPECT_TRUE(kvtest::TextsKeepApart(Device.Lines(), kvtest::PageRect(QSize(210, 297), scale)));

            const std::vector<QRect> frames = kvtest::RecordedFrames(Device.Lines());
            ASSERT_EQ(frames.size(), 1u);
            const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(Device.Lines());
            // The X labels and their offset, below the frame: each by its tallest run.
            std::map<int, std::pair<int, QString>> labels;
            for (const auto& t : texts) {
                if (t.Box.top() <= frames[0].bottom() || t.Text == QLatin1String("when") ||
                    t.Text == QLatin1String("(background)"))
                    continue;
                auto& [height, text] = labels[t.Group];
                height = std::max(height, t.Box.height());
                text += t.Text;
            }
            int full = 0;
            for (const auto& [group, label] : labels)
                full = std::max(full, label.first);
            EXPECT_GE(labels.size(), 2u);
            // Raised runs alone (an offset's exponent) are smaller by design; every label has a normal run.
            for (const auto& [group, label] : labels)
                EXPECT_GE(label.first * 4, full * 3)
                    << label.second.toStdString() << ": " << label.first << " pixels high of " << full;
            for (const QString& shown : c.Shown) {
                bool found = false;
                for (const auto& [group, label] : labels)
                    found = found || label.second.contains(shown);
                EXPECT_TRUE(found) << shown.toStdString();
            }
        }
}

// A sheet of 80 x 160 mm whose two panels end 5 mm above its bottom edge: the X labels were cut
// at the edge, the X title lay wholly below the sheet and the upper title ran off both sides.
// Every text now lies on the sheet: a label row takes a size down to three quarters of its own
// where that fits, the title shrinks to the sheet's width, and what has no room is left out and
// said.
TEST_F(TextLayoutPage, EveryTextStaysOnASmallSheet)
{
    struct TCase
    {
        const char* Name;
        int Kind;
        double Start, Step;
        // X labels expected on the sheet, and what the drawing says it left out.
        int Labels;
        QString LeftOut;
        QString Layout = QStringLiteral("narrow,4,2,30,30,40,60,60,60,5,50,50,80,160");
    };
    const std::vector<TCase> cases = {
        // Two lines a label: no size that can be read fits 5 mm.
        {"dates", akTimeAuto, 45413, 1 / 24.0, 0,
         QStringLiteral("No room on the sheet, left out: X labels, X title.")},
        // One line a label fits at 11 points of 14, the label at the corner beside the lowest Y
        // label left out; the title below them does not.
        {"numbers", akNormalAuto, 0, 2.5, 4, QStringLiteral("No room on the sheet, left out: X title.")},
        // Panels 3 mm from the left edge: no Y label has room beside them; the Y titles have,
        // at a size still read on paper.
        {"panels at the left edge", akNormalAuto, 0, 2.5, 4,
         QStringLiteral("No room on the sheet, left out: Y1 labels, Y2 labels, X labels."),
         QStringLiteral("edge,4,2,3,30,70,50,50,60,5,50,50,80,160")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Option = TDrawOption();
        drawtest::TPageModel page(3);
        const QStringList narrow = c.Layout.split(u',');
        for (int col = 0; col < narrow.size(); ++col)
            kvtest::Writable(page.Model, TGraphTable::Pos).SetCells(col, 1, narrow[col]);
        std::vector<std::vector<double>> rows;
        for (int i = 0; i <= 48; ++i)
            rows.push_back({c.Start + i * c.Step, 10 + 5 * std::sin(i / 4.0), 60 + 20 * std::cos(i / 5.0)});
        const int block = page.AddBlock(QStringLiteral("b"), rows);
        page.SetBlock(block, TBlockRow::dSW, 3);
        const int xRow = drawtest::TPageModel::AxisRow(1);
        page.Model.AssignAxis(xRow, TAxisId::X);
        page.Model.AssignAxis(drawtest::TPageModel::AxisRow(2), TAxisId::Y1);
        page.Model.AssignAxis(drawtest::TPageModel::AxisRow(3), TAxisId::Y2);
        page.SetAxis(xRow, TAxisRow::Title, QStringLiteral("Time"));
        page.SetAxis(xRow, TAxisRow::Kind, QString::number(c.Kind));
        Option.Title1Enabled = true;
        Option.Title1 = QStringLiteral("Weather at the two stations, first days of May 2024");
        const QRect sheet = kvtest::PageRect(QSize(80, 160), 0.1);
        TRecordingDevice device(QSize(800, 1600));
        TCanvas canvas(&device);
        const TDrawResult result = DrawGraph(Pass, canvas, page.View, 0.1, QPoint(0, 0), TZoomRequest{});
        ASSERT_TRUE(result.Drawn) << result.Message.toStdString();
        EXPECT_TRUE(kvtest::TextsKeepApart(device.Lines(), sheet));
        EXPECT_EQ(result.LeftOut.toStdString(), c.LeftOut.toStdString());

        const std::vector<kvtest::TRecordedText> texts = kvtest::RecordedTexts(device.Lines());
        const auto title =
            std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.Text == Option.Title1; });
        ASSERT_NE(title, texts.end());
        // Below the lower panel the labels keep three quarters of their 49 pixels.
        const std::vector<QRect> frames = kvtest::RecordedFrames(device.Lines());
        ASSERT_EQ(frames.size(), 2u);
        int labels = 0;
        for (const auto& t : texts)
            if (t.Box.top() > frames[1].bottom() && t.Text != QLatin1String("(background)") &&
                t.Text != QLatin1String("Time")) {
                ++labels;
                EXPECT_GE(t.Box.height() * 4, 49 * 3) << t.Text.toStdString();
            }
        EXPECT_EQ(labels, c.Labels);
    }
}

TEST_F(TextLayoutPage, ALowerLineLeavesTheSubscriptAboveItWhole)
{
    Use(0.1, QPoint(0, 0));
    TFont font;
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.SetSize(14);
    DrawRichText(Pass, QPoint(5000, 5000), 6, 0, QStringLiteral("H_2@O, CO_2@\\nsecond line"), font, false,
                 clWhite, false, 0, 0, -1);
    EXPECT_TRUE(kvtest::TextsKeepApart(Device.Lines(), kvtest::A4Page()));
    // The text is still written as runs on its lines, with the background beneath the block.
    EXPECT_EQ(Calls(QStringLiteral("TextOut")).size(), 5);
    EXPECT_EQ(Calls(QStringLiteral("Polygon")).size(), 1);
}

} // namespace
