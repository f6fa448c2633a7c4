// The block list: its size from the listed names, its frame styles and its rows of samples
// and names.
#include "draw/BlockList.h"
#include "draw/DrawnCells.h"
#include "draw/Graph.h"
#include "draw/RectCells.h"
#include "select/DrawOption.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/draw/PageTestModel.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {

class BlockList : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        SetCurrentDrawOption(Pass, &Option);
        Option.ShadowC = 0x654321;
        Option.BackColorB = 0xF0F0F0;
        Pass.AnyPanelHasRight = false;
        // Listed: rows a, b, c. Left out: one switched off and one without the list flag, both
        // with the widest names.
        const struct
        {
            const char* name;
            int flags;
            const char* sw;
            int colour;
        } blocks[] = {
            {"alpha", 7, "on", 0x0000FF},
            {"beta//two\\nlines", 7 | 0x4000, "on", 0x00FF00},
            {"gamma^2", 5, "on", 0xFF0000},
            {"switched off with a long name", 7, "off", 0},
            {"not listed, with a long name", 3, "on", 0},
        };
        for (const auto& b : blocks) {
            const int row = Page.AddBlock(QString::fromLatin1(b.name).section(u'/', 0, 0), {{1, 1}, {2, 2}});
            Page.SetBlock(row, TBlockRow::BlockName, QString::fromLatin1(b.name));
            Page.SetBlock(row, TBlockRow::dSW, b.flags);
            Page.SetBlock(row, TBlockRow::sw, QString::fromLatin1(b.sw));
            Page.SetBlock(row, TBlockRow::color, b.colour);
        }
    }

    QSize Text(const QString& name) { return MeasureTextBlock(Pass, name, Option.BlockFont, S); }

    static constexpr double S = 0.1;
    TDrawOption Option;
    drawtest::TPageModel Page{2};
};

TEST_F(BlockList, TheBoxHoldsTheListedNamesAndTheShadowWidensTheImage)
{
    // Names are measured without their comments.
    const QStringList names = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma^2")};
    int w = 0, h = 0;
    for (const QString& name : names) {
        w = std::max(w, Text(name).width());
        h = TruncToInt(h + S * Option.Space2 + Text(name).height());
    }
    const int boxWidth = TruncToInt(S * (Option.LineLen + 3 * Option.Space) + w);
    const int boxHeight = TruncToInt(S * 2 * Option.Space + h);
    const int shadow = TruncToInt(S * Option.Shadow);
    for (int frame : {0, 1, 2, 3}) {
        Option.Frame = frame;
        int a = 0, b = 0, c = 0, d = 0;
        ASSERT_TRUE(GetBlockListSize(Pass, Page.View, Canvas, S, a, b, c, d));
        EXPECT_EQ(a, boxWidth) << frame;
        EXPECT_EQ(b, boxHeight) << frame;
        EXPECT_EQ(c, frame >= 2 ? boxWidth + shadow : boxWidth) << frame;
        EXPECT_EQ(d, frame >= 2 ? boxHeight + shadow : boxHeight) << frame;
    }
    // The drawing context is the caller's again.
    EXPECT_EQ(Pass.DrawCanvas, &Canvas);
    EXPECT_EQ(Pass.DrawScale, 1.0);
}

TEST_F(BlockList, NothingListedMeansNoListAndSizesUntouched)
{
    for (int row = 1; row < Page.Model.StrGridBlock->RowCount(); ++row)
        Page.SetBlock(row, TBlockRow::dSW, 3);
    int a = -1, b = -2, c = -3, d = -4;
    EXPECT_FALSE(GetBlockListSize(Pass, Page.View, Canvas, S, a, b, c, d));
    EXPECT_EQ(QString("%1 %2 %3 %4").arg(a).arg(b).arg(c).arg(d), QStringLiteral("-1 -2 -3 -4"));
}

TEST_F(BlockList, FrameStylesShadowAndFrameColours)
{
    struct TCase
    {
        int frame;
        int polygons;     // shadow and box
        QString firstPen; // colour of the first polygon's pen
        QString boxPen;   // colour of the box's frame
    };
    const TCase cases[] = {
        {0, 1, QStringLiteral("clWhite"), QStringLiteral("clWhite")},
        {1, 1, QStringLiteral("0x00654321"), QStringLiteral("0x00654321")},
        {2, 2, QStringLiteral("0x00654321"), QStringLiteral("clBlack")},
        {3, 2, QStringLiteral("0x00654321"), QStringLiteral("clBlack")},
    };
    for (const TCase& c : cases) {
        Option.Frame = c.frame;
        int a = 0, b = 0, w = 0, h = 0;
        ASSERT_TRUE(GetBlockListSize(Pass, Page.View, Canvas, S, a, b, w, h));
        Device.Clear();
        DrawBlockList(Pass, Page.View, Canvas, S, a, b, w, h, 10, 20, 0, 0);
        const QStringList polygons = Calls(QStringLiteral("Polygon"));
        ASSERT_GE(polygons.size(), c.polygons) << c.frame;
        EXPECT_TRUE(polygons[0].contains(QStringLiteral("pen(") + c.firstPen)) << polygons[0].toStdString();
        const QString& box = polygons[c.polygons - 1];
        EXPECT_TRUE(box.contains(QStringLiteral("pen(") + c.boxPen)) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("brush(0x00F0F0F0"))) << box.toStdString();
        // The box's pen stays inside the box: inset by half the pen and one pixel.
        const int m = TruncToInt(0.5 * TruncToInt(Option.FrameW * S) + 1);
        EXPECT_TRUE(box.startsWith(QStringLiteral("Polygon %1,%2 %1,%3 %4,%3 %4,%2 ")
                                       .arg(10 + m)
                                       .arg(20 + m)
                                       .arg(20 + b - m)
                                       .arg(10 + a - m)))
            << box.toStdString();
        if (c.frame == 2) {
            EXPECT_TRUE(polygons[0].startsWith(QStringLiteral("Polygon %1,%2 %1,%3 %4,%3 %4,%2 ")
                                                   .arg(10 + w - a)
                                                   .arg(20 + h - b)
                                                   .arg(20 + h)
                                                   .arg(10 + w)))
                << polygons[0].toStdString();
        }
    }
}

TEST_F(BlockList, NamesFollowTheirSamplesInTheBlockColourOrTheFontColour)
{
    int a = 0, b = 0, w = 0, h = 0;
    ASSERT_TRUE(GetBlockListSize(Pass, Page.View, Canvas, S, a, b, w, h));
    DrawBlockList(Pass, Page.View, Canvas, S, a, b, w, h, 0, 0, 0, 0);
    QStringList texts = Calls(QStringLiteral("TextOut"));
    ASSERT_EQ(texts.size(), 4); // alpha, beta, gamma and its raised 2
    EXPECT_TRUE(texts[0].contains(QStringLiteral("\"alpha\"")) &&
                texts[0].contains(QStringLiteral(",clRed,")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("\"beta\"")) &&
                texts[1].contains(QStringLiteral(",clLime,")));
    EXPECT_TRUE(texts[2].contains(QStringLiteral("\"gamma\"")) &&
                texts[2].contains(QStringLiteral(",clBlue,")));
    // Rows go down, each name right of its sample.
    const int sampleRight = TruncToInt(S * (Option.LineLen + 2 * Option.Space));
    int previousY = -1;
    for (int i = 0; i < 3; ++i) {
        const QStringList at = texts[i].section(u' ', 1, 1).split(u',');
        EXPECT_GE(at[0].toInt(), sampleRight - 1) << texts[i].toStdString();
        EXPECT_GT(at[1].toInt(), previousY) << texts[i].toStdString();
        previousY = at[1].toInt();
    }
    // The last row ends inside the box.
    EXPECT_LT(previousY + Text(QStringLiteral("gamma")).height(), b);

    Option.AutoColor = false;
    Option.BlockFont.SetColor(0x123456);
    Device.Clear();
    DrawBlockList(Pass, Page.View, Canvas, S, a, b, w, h, 0, 0, 0, 0);
    texts = Calls(QStringLiteral("TextOut"));
    for (const QString& t : texts)
        EXPECT_TRUE(t.contains(QStringLiteral(",0x00123456,"))) << t.toStdString();
}

// A list whose place is taken by drawn cells goes to the nearest place that takes it whole,
// among its own, the sheet's edges and the edges of the drawn cells; of two places equally
// near, the first, top down and then left to right. On sheets of cells drawn at random, more
// and more densely, the place found is the one a walk over all those places finds.
TEST_F(BlockList, AListWhosePlaceIsTakenGoesToTheNearestPlaceThatTakesItWhole)
{
    constexpr double Scale = 0.3;
    const auto paper = Page.Model.PaperSize(Page.Model.CurrentRow(TGraphTable::Pos));
    const TRect sheet(0, 0, TruncToInt(paper.Width * 100.0 * Scale), TruncToInt(paper.Height * 100.0 * Scale));
    ASSERT_FALSE(sheet.IsEmpty());
    TBlockListLayout layout;
    ASSERT_TRUE(GetBlockListSize(Pass, Page.View, Canvas, Scale, INT_MAX, layout));
    const int w = layout.TotalWidth, h = layout.TotalHeight;
    int moved = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rnd(seed);
        TDrawnCells drawn(Scale, QPoint(0, 0), QSize(int(paper.Width * 100), int(paper.Height * 100)));
        const double cell = TDrawnCells::CellSize * Scale;
        // Cells drawn here and there, and short strokes across.
        const int marks = 10 + int(seed % 8) * 40;
        for (int m = 0; m < marks; ++m) {
            const int c = int(rnd() % unsigned(drawn.Columns())), r = int(rnd() % unsigned(drawn.Rows()));
            const int across = m % 5 == 0 ? int(rnd() % 40) : 0;
            drawn.Box(TRect(int(std::ceil(c * cell)), int(std::ceil(r * cell)), int(std::ceil((c + across) * cell)),
                            int(std::ceil(r * cell))),
                      1, nullptr);
        }
        // Where the whole list has room below and to the right.
        const QPoint start(int(rnd() % unsigned(sheet.Right - w)), int(rnd() % unsigned(sheet.Bottom - 2 * h)));
        TBlockListPlacement placed;
        ASSERT_TRUE(PlaceBlockList(Pass, Page.View, Canvas, Scale, start, {}, placed, &drawn));

        std::vector<int> xs = {start.x(), sheet.Left, sheet.Right - w};
        std::vector<int> ys = {start.y(), sheet.Top, sheet.Bottom - h};
        for (int c = 0; c <= drawn.Columns(); ++c)
            xs.insert(xs.end(), {TruncToInt(std::ceil(c * cell)), TruncToInt(std::floor(c * cell)) - w});
        for (int r = 0; r <= drawn.Rows(); ++r)
            ys.insert(ys.end(), {TruncToInt(std::ceil(r * cell)), TruncToInt(std::floor(r * cell)) - h});
        for (std::vector<int>* v : {&xs, &ys}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        std::optional<QPoint> nearest;
        double least = 0;
        for (const int y : ys)
            for (const int x : xs) {
                const TRect box(x, y, x + w, y + h);
                if (x < sheet.Left || box.Right > sheet.Right || y < sheet.Top || box.Bottom > sheet.Bottom ||
                    drawn.AnyUnder(box, Scale))
                    continue;
                const double d = std::hypot(double(x - start.x()), double(y - start.y()));
                if (!nearest || d < least) {
                    nearest = QPoint(x, y);
                    least = d;
                }
            }
        if (!nearest)
            continue; // no place takes it whole: the most shown is another rule
        EXPECT_EQ(placed.At, *nearest);
        EXPECT_EQ(placed.Layout.Entries.size(), layout.Entries.size());
        moved += placed.At != start ? 1 : 0;
    }
    // The seeds reach lists that move, and lists that stay.
    EXPECT_GT(moved, 10);
    EXPECT_LT(moved, 40);
}

// A list put against a text or a wide frame line moves off it, as far as a reader sees: a
// millimetre clear of every text (right against a label it reads as one with it), and off every
// pixel of a frame line drawn with a wide pen, also where the list's edge ends a few pixels into
// a millimetre cell of the line and the cells are no whole number of pixels.
TEST_F(BlockList, AListKeepsAMillimetreFromTextsAndStaysOffWideFrameLines)
{
    const auto paper = Page.Model.PaperSize(Page.Model.CurrentRow(TGraphTable::Pos));
    const QSize sheet(int(paper.Width * 100), int(paper.Height * 100));
    // Device pixels from box a to box b across and down; negative where they overlap that way.
    const auto apart = [](const TRect& a, const TRect& b) {
        return std::max(std::max(b.Left - a.Right, a.Left - b.Right), std::max(b.Top - a.Bottom, a.Top - b.Bottom));
    };
    enum TSide
    {
        Left,
        Above,
        Right,
        Below
    };
    struct TCase
    {
        const char* Name;
        double Scale;
        bool Frame; // a frame drawn with a wide pen; else a text
        TSide Side; // where the list stands against it
        int Into;   // device pixels the list reaches into it (negative: short of it)
    };
    const TCase cases[] = {
        {"over a text's left end", 0.3, false, Left, 20},
        {"half a millimetre left of a text", 0.3, false, Left, -15},
        {"half a millimetre above a text", 0.37, false, Above, -18},
        {"a pixel right of a text's right end", 0.37, false, Right, -1},
        {"over a text's bottom", 0.3, false, Below, 4},
        // Less than a pixel a millimetre, as a page shown small: a pixel clear still.
        {"right against a text, 0.8 px a millimetre", 0.008, false, Left, 0},
        {"5 px into the frame's left line", 0.3, true, Left, 5},
        {"5 px into the frame's top line", 0.3, true, Above, 5},
        {"5 px into the frame's left line, cells of 37 px", 0.37, true, Left, 5},
        {"5 px into the frame's top line, cells of 37 px", 0.37, true, Above, 5},
        {"5 px into the frame's right line", 0.3, true, Right, 5},
        {"5 px into the frame's bottom line, cells of 37 px", 0.37, true, Below, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const double s = c.Scale;
        TBlockListLayout layout;
        ASSERT_TRUE(GetBlockListSize(Pass, Page.View, Canvas, s, INT_MAX, layout));
        const int w = layout.TotalWidth, h = layout.TotalHeight;
        const int cell = int(TDrawnCells::CellSize * s);
        // The middle of millimetre cell n, device pixels.
        const auto middle = [&](int n) { return int((n + 0.5) * TDrawnCells::CellSize * s); };
        TDrawnCells drawn(s, QPoint(0, 0), sheet);
        std::vector<TRect> texts;
        std::vector<TRect> ink; // device pixels a reader sees drawn, each half-open
        if (c.Frame) {
            // Lines through the middles of their cells, 21 or 25 px wide: within one cell.
            const int pen = cell * 2 / 3 | 1, half = pen / 2;
            const TRect f(middle(80), middle(60), middle(150), middle(200));
            TCanvas frame;
            frame.SetCoverage(&drawn);
            frame.Pen.Width = pen;
            frame.Rectangle(f.Left, f.Top, f.Right, f.Bottom);
            ink = {TRect(f.Left - half, f.Top - half, f.Left + half + 1, f.Bottom + half + 1),
                   TRect(f.Right - half, f.Top - half, f.Right + half + 1, f.Bottom + half + 1),
                   TRect(f.Left - half, f.Top - half, f.Right + half + 1, f.Top + half + 1),
                   TRect(f.Left - half, f.Bottom - half, f.Right + half + 1, f.Bottom + half + 1)};
        } else {
            texts = {TRect(7000, 9000, 11000, 9500)};
            const TRect& t = texts[0];
            ink = {TRect(int(std::floor(t.Left * s)), int(std::floor(t.Top * s)), int(std::ceil(t.Right * s)),
                         int(std::ceil(t.Bottom * s)))};
        }
        // The list against the first box of ink on the side asked for.
        const TRect& target = c.Frame ? ink[c.Side == Left || c.Side == Right ? (c.Side == Left ? 0 : 1)
                                                                              : (c.Side == Above ? 2 : 3)]
                                      : ink[0];
        const int midX = (target.Left + target.Right) / 2 - w / 2, midY = (target.Top + target.Bottom) / 2 - h / 2;
        const QPoint start = c.Side == Left    ? QPoint(target.Left + c.Into - w, midY)
                             : c.Side == Right ? QPoint(target.Right - c.Into, midY)
                             : c.Side == Above ? QPoint(midX, target.Top + c.Into - h)
                                               : QPoint(midX, target.Bottom - c.Into);
        TBlockListPlacement placed;
        ASSERT_TRUE(PlaceBlockList(Pass, Page.View, Canvas, s, start, texts, placed, &drawn));
        EXPECT_NE(placed.At, start) << "the list stayed where it was put";
        const TRect box(placed.At.x(), placed.At.y(), placed.At.x() + placed.Layout.TotalWidth,
                        placed.At.y() + placed.Layout.TotalHeight);
        for (const TRect& i : ink) {
            if (c.Frame)
                EXPECT_GE(apart(box, i), 0) << "the list at " << box.Left << "," << box.Top << " lies on the frame";
            else
                EXPECT_GE(apart(box, i), std::max(1, int(100 * s))) << "the list at " << box.Left << "," << box.Top;
        }
    }
}

// Many blocks on the sheet of the default layout: every tenth is not marked for the list and
// every tenth from the fifth is switched off, so 480 of the 600 are listed.
class BlockListOnTheSheet : public drawtest::RecordingContext
{
protected:
    void SetUp() override
    {
        RecordingContext::SetUp();
        SetCurrentDrawOption(Pass, &Option);
        Pass.AnyPanelHasRight = false;
        for (int i = 0; i < Count; ++i) {
            const QString name = QStringLiteral("b%1").arg(i, 4, 10, QLatin1Char('0'));
            const int row = Page.AddBlock(name, {{double(i), double(i)}, {i + 1.0, i + 2.0}});
            Page.SetBlock(row, TBlockRow::BlockName, name);
            Page.SetBlock(row, TBlockRow::dSW, i % 10 == 0 ? 3 : 7);
            if (i % 10 == 5)
                Page.SetBlock(row, TBlockRow::sw, QStringLiteral("off"));
            if (i % 10 != 0 && i % 10 != 5)
                Listed.append(name);
        }
        Page.Model.AssignAxis(drawtest::TPageModel::AxisRow(1), TAxisId::X);
        Page.Model.AssignAxis(drawtest::TPageModel::AxisRow(2), TAxisId::Y1);
        SheetHeight = Page.Model.PaperSize(Page.Model.CurrentRow(TGraphTable::Pos)).Height * 100;
    }

    // The box height of the first n listed names, added up as the list adds its rows.
    int BoxHeight(int n)
    {
        int h = 0;
        for (int i = 0; i < n; ++i)
            h = TruncToInt(h + S * Option.Space2 +
                           MeasureTextBlock(Pass, Listed[i], Option.BlockFont, S).height());
        return TruncToInt(S * 2 * Option.Space + h);
    }

    // Switches every block off but the first listed one, in a plain frame; its row.
    int ListOnlyTheFirst()
    {
        Option.Frame = 1;
        int kept = -1;
        for (int row = 1; row < Page.Model.StrGridBlock->RowCount(); ++row) {
            if (Page.Model.StrGridBlock->Cells(TBlockRow::BlockName, row) == Listed[0])
                kept = row;
            else
                Page.SetBlock(row, TBlockRow::sw, QStringLiteral("off"));
        }
        return kept;
    }

    // The one listed name, `width` wide, is kept with a box of exactly its width where the sheet
    // is that wide, and left out where it is a pixel narrower, half as wide or 200 wide (every
    // name here is wider).
    void ExpectKeptOnlyAtItsWidth(int width)
    {
        const int lead = TruncToInt(S * (Option.LineLen + 3 * Option.Space));
        for (const int across : {lead + width, lead + width - 1, lead + width / 2, lead + 200}) {
            SCOPED_TRACE(testing::Message() << across - lead << " of " << width);
            TBlockListLayout layout;
            const bool any = GetBlockListSize(Pass, Page.View, Canvas, S, INT_MAX, layout, across);
            EXPECT_EQ(any, across == lead + width);
            EXPECT_EQ(layout.LeftOut, any ? 0 : 1);
            if (any) {
                EXPECT_EQ(layout.BoxWidth, lead + width);
            }
        }
    }

    static constexpr double S = 0.1;
    static constexpr int Count = 600;
    TDrawOption Option;
    drawtest::TPageModel Page{2};
    QStringList Listed;
    int SheetHeight = 0;
};

// The list stops at the last entry that fits above the sheet's bottom, shadow and all, and
// only counts the rest; the first entry too: a list whose top lies at the bottom has none.
TEST_F(BlockListOnTheSheet, TheListEndsAtTheLastEntryThatFitsOnTheSheet)
{
    ASSERT_EQ(Listed.size(), 480);
    ASSERT_EQ(SheetHeight, 29700);
    const struct
    {
        int top; // page units
        int frame;
    } cases[] = {{1500, 1}, {1500, 3}, {20000, 2}, {29300, 0}, {29500, 1}, {29700, 1}};
    for (const auto& c : cases) {
        Option.Frame = c.frame;
        const int shadow = c.frame >= 2 ? TruncToInt(S * Option.Shadow) : 0;
        const int room = BlockListRoom(Pass, Page.View, S, c.top);
        EXPECT_EQ(room, TruncToInt((SheetHeight - c.top) * S)) << c.top;
        TBlockListLayout layout;
        if (BoxHeight(1) + shadow > room) {
            EXPECT_FALSE(GetBlockListSize(Pass, Page.View, Canvas, S, room, layout)) << c.top;
            EXPECT_EQ(layout.LeftOut, Listed.size()) << c.top;
            EXPECT_TRUE(layout.Entries.empty()) << c.top;
            continue;
        }
        ASSERT_TRUE(GetBlockListSize(Pass, Page.View, Canvas, S, room, layout)) << c.top;
        const int shown = int(layout.Entries.size());
        ASSERT_GE(shown, 1) << c.top;
        ASSERT_LT(shown, Listed.size()) << c.top;
        EXPECT_EQ(shown + layout.LeftOut, Listed.size()) << c.top;
        for (int i = 0; i < shown; ++i)
            ASSERT_EQ(layout.Entries[i].Block.Cells.value(TBlockRow::BlockName), Listed[i])
                << c.top << " " << i;
        EXPECT_EQ(layout.BoxHeight, BoxHeight(shown)) << c.top;
        EXPECT_EQ(layout.TotalHeight, layout.BoxHeight + shadow) << c.top;
        EXPECT_LE(layout.TotalHeight, room) << c.top;
        EXPECT_GT(BoxHeight(shown + 1) + shadow, room) << c.top;

        // Drawn, it holds those names and no more, and its box ends where the layout said.
        const int top = TruncToInt(c.top * S);
        Device.Clear();
        DrawBlockList(Pass, Canvas, S, layout, 10, top, 0, 0);
        const QStringList texts = Calls(QStringLiteral("TextOut"));
        ASSERT_EQ(texts.size(), shown) << c.top;
        EXPECT_TRUE(texts.last().contains(QStringLiteral("\"%1\"").arg(Listed[shown - 1])))
            << texts.last().toStdString();
        const QStringList polygons = Calls(QStringLiteral("Polygon"));
        ASSERT_FALSE(polygons.isEmpty());
        const int boxBottom = polygons.last().section(u' ', 2, 2).section(u',', 1, 1).toInt();
        EXPECT_LT(boxBottom, top + layout.BoxHeight) << polygons.last().toStdString();
        EXPECT_LE(boxBottom, TruncToInt(SheetHeight * S)) << c.top;
    }
    // Without a sheet to end on the list holds every listed block.
    TBlockListLayout all;
    ASSERT_TRUE(GetBlockListSize(Pass, Page.View, Canvas, S, INT_MAX, all));
    EXPECT_EQ(int(all.Entries.size()), Listed.size());
    EXPECT_EQ(all.LeftOut, 0);
    EXPECT_EQ(all.BoxHeight, BoxHeight(Listed.size()));
}

// The list's top swept down the whole sheet two pixels at a time, with and without a shadow:
// wherever an entry is shown, the whole image ends on the sheet, its shadow drawn there too,
// and the entry after the last one shown would not have fitted, shadow and all; near the
// bottom, where not even the first fits, none is. Among the tops are those where the box alone
// had room for one more entry and only its shadow had not.
TEST_F(BlockListOnTheSheet, TheShadowStaysOnTheSheetWhereverTheListStarts)
{
    // The box heights of the first n listed names, for every n.
    std::vector<int> boxHeights(size_t(Listed.size()) + 1);
    for (int n = 0, h = 0; n <= Listed.size(); ++n) {
        boxHeights[size_t(n)] = TruncToInt(S * 2 * Option.Space + h);
        if (n < Listed.size()) {
            const int name = MeasureTextBlock(Pass, Listed[n], Option.BlockFont, S).height();
            h = TruncToInt(h + S * Option.Space2 + name);
        }
    }
    const int sheetBottom = TruncToInt(SheetHeight * S);
    const QRegularExpression point(QStringLiteral("^-?\\d+,(-?\\d+)$"));
    for (const int frame : {1, 2, 3}) {
        Option.Frame = frame;
        const int shadow = frame >= 2 ? TruncToInt(S * Option.Shadow) : 0;
        int shadowDecided = 0;
        int noneShown = 0;
        for (int top = 0; top <= SheetHeight; top += 20) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << ", top " << top);
            const int room = BlockListRoom(Pass, Page.View, S, top);
            TBlockListLayout layout;
            const bool any = GetBlockListSize(Pass, Page.View, Canvas, S, room, layout);
            ASSERT_EQ(any, boxHeights[1] + shadow <= room);
            if (!any) {
                ASSERT_EQ(layout.LeftOut, Listed.size());
                ++noneShown;
                continue;
            }
            const int shown = int(layout.Entries.size());
            ASSERT_GE(shown, 1);
            ASSERT_EQ(shown + layout.LeftOut, Listed.size());
            ASSERT_EQ(layout.BoxHeight, boxHeights[size_t(shown)]);
            ASSERT_EQ(layout.TotalHeight, layout.BoxHeight + shadow);
            ASSERT_LE(layout.TotalHeight, room);
            if (layout.LeftOut > 0) {
                ASSERT_GT(boxHeights[size_t(shown) + 1] + shadow, room);
                shadowDecided += boxHeights[size_t(shown) + 1] <= room ? 1 : 0;
            }

            // Drawn, the lowest point of its polygons (the shadow's, where it has one) is on
            // the sheet.
            const int deviceTop = TruncToInt(top * S);
            Device.Clear();
            DrawBlockList(Pass, Canvas, S, layout, 10, deviceTop, 0, 0);
            int lowest = INT_MIN;
            for (const QString& polygon : Calls(QStringLiteral("Polygon")))
                for (const QString& token : polygon.split(u' ')) {
                    const QRegularExpressionMatch m = point.match(token);
                    if (m.hasMatch())
                        lowest = std::max(lowest, m.captured(1).toInt());
                }
            ASSERT_GT(lowest, deviceTop);
            if (shadow > 0) {
                ASSERT_EQ(lowest, deviceTop + layout.TotalHeight);
            }
            ASSERT_LE(lowest, sheetBottom);
        }
        if (shadow > 0) {
            EXPECT_GT(shadowDecided, 0) << frame;
        }
        EXPECT_GT(noneShown, 0) << frame;
    }
}

// A name is left out where it would run past the sheet's right edge and kept where it ends on
// it, however long it is: the decision is the whole name's, though only about as much of a long
// name as the sheet shows is laid out to make it.
TEST_F(BlockListOnTheSheet, ANameIsKeptOrLeftOutByItsWholeWidthHoweverLong)
{
    const int kept = ListOnlyTheFirst();
    ASSERT_GT(kept, 0);
    const QString word = QStringLiteral("Northwest");
    for (const qsizetype length : {qsizetype(9), qsizetype(300), qsizetype(5000), qsizetype(1) << 18}) {
        const QString name = word.repeated(length / word.size() + 1).left(length);
        Page.SetBlock(kept, TBlockRow::BlockName, name);
        const int width = MeasureTextBlock(Pass, name, Option.BlockFont, S).width();
        SCOPED_TRACE(testing::Message() << length << " letters");
        ExpectKeptOnlyAtItsWidth(width);
    }
}

// A name that starts with a long run of marks without width (one letter, then thousands of
// combining accents) and only then has words: the starts that the marks make are narrower than
// the room however long, so nothing short of the whole name decides it. It is kept at exactly
// its width and left out a pixel narrower, as a name of the words alone would be.
TEST_F(BlockListOnTheSheet, ANameThatStartsWithoutWidthIsJudgedByTheWordsAfter)
{
    const int kept = ListOnlyTheFirst();
    ASSERT_GT(kept, 0);
    for (const int words : {1, 3}) {
        const QString tail = QStringLiteral(" Northwest").repeated(words);
        const int tailWidth = MeasureTextBlock(Pass, tail, Option.BlockFont, S).width();
        ASSERT_GT(tailWidth, 0);
        // More marks than the longest start measured before the whole: twice the room and more.
        const QString start = QStringLiteral("N") + QString(4 * tailWidth + 512, QChar(0x0301));
        const QString name = start + tail;
        Page.SetBlock(kept, TBlockRow::BlockName, name);
        const int startWidth = MeasureTextBlock(Pass, start, Option.BlockFont, S).width();
        const int width = MeasureTextBlock(Pass, name, Option.BlockFont, S).width();
        ASSERT_LT(2 * startWidth, tailWidth) << words;
        ASSERT_GE(width, tailWidth) << words;
        SCOPED_TRACE(testing::Message() << words << " words");
        ExpectKeptOnlyAtItsWidth(width);
    }
}

// The page drawing says how many entries of the list had no room, beside the other texts the
// sheet had no room for; a list that fits says nothing.
TEST_F(BlockListOnTheSheet, ThePageSaysHowManyEntriesHadNoRoom)
{
    Page.View.BlockListAt = QPoint(1500, 20000);
    TBlockListLayout layout;
    ASSERT_TRUE(
        GetBlockListSize(Pass, Page.View, Canvas, S, BlockListRoom(Pass, Page.View, S, 20000), layout));
    ASSERT_GT(layout.LeftOut, 0);
    TDrawResult result = DrawGraph(Pass, Canvas, Page.View, S, QPoint(0, 0));
    ASSERT_TRUE(result.Drawn) << result.Message.toStdString();
    EXPECT_EQ(result.LeftOut,
              QStringLiteral("No room on the sheet, left out: %1 of 480 entries of the block list.")
                  .arg(layout.LeftOut));

    // Only the first few listed: they fit, and nothing is said.
    for (int row = 10; row < Page.Model.StrGridBlock->RowCount(); ++row)
        Page.SetBlock(row, TBlockRow::sw, QStringLiteral("off"));
    result = DrawGraph(Pass, Canvas, Page.View, S, QPoint(0, 0));
    ASSERT_TRUE(result.Drawn) << result.Message.toStdString();
    EXPECT_TRUE(result.LeftOut.isEmpty()) << result.LeftOut.toStdString();
}

// Lines drawn right across the sheet leave no place that takes the list whole: shown in part, it
// ends above the first line below its top, crossing none of them, in the band that shows the
// most of its entries, and the page counts the rest.
TEST_F(BlockListOnTheSheet, AListShownInPartEndsAboveTheLineBelowIt)
{
    const double s = S;
    const QSize sheet(Page.Model.PaperSize(Page.Model.CurrentRow(TGraphTable::Pos)).Width * 100, SheetHeight);
    TDrawnCells drawn(s, QPoint(0, 0), sheet);
    // Lines 1 px wide at 60, 160 and 250 mm: the widest band between them, 100 mm high, is the
    // second.
    const std::vector<int> lines = {600, 1600, 2500};
    for (const int y : lines)
        drawn.Segment(QPoint(0, y), QPoint(TruncToInt(sheet.width() * s) - 1, y), 1, nullptr);
    for (const QPoint start : {QPoint(100, 100), QPoint(400, 1200)}) {
        SCOPED_TRACE(testing::Message() << start.x() << "," << start.y());
        TBlockListPlacement placed;
        ASSERT_TRUE(PlaceBlockList(Pass, Page.View, Canvas, s, start, {}, placed, &drawn));
        ASSERT_FALSE(placed.Layout.Entries.empty());
        const int top = placed.At.y(), bottom = top + placed.Layout.TotalHeight;
        for (const int y : lines)
            EXPECT_FALSE(top <= y && y < bottom)
                << "the list from " << top << " to " << bottom << " crosses the line at " << y;
        // In the band between 60 and 160 mm.
        EXPECT_GT(top, 600);
        EXPECT_LE(bottom, 1600);
        EXPECT_EQ(int(placed.Layout.Entries.size()) + placed.Layout.LeftOut, Listed.size());
    }
}

// Placed over a page: a list put at the sheet's very bottom, where not even its first entry has
// room, moves up until that entry has, and shows it whole on the sheet (it was drawn across the
// edge and counted as shown); a list for which no place on the sheet is clear of the page's
// texts is left out, every listed block counted, instead of lying over them.
TEST_F(BlockListOnTheSheet, AListWithoutRoomWhereItStandsMovesOnTheSheetOrIsLeftOut)
{
    const double s = S;
    const int sheetBottom = TruncToInt(SheetHeight * s);
    const int sheetRight =
        TruncToInt(Page.Model.PaperSize(Page.Model.CurrentRow(TGraphTable::Pos)).Width * 100 * s);
    for (const QPoint start :
         {QPoint(100, sheetBottom), QPoint(100, sheetBottom - 2), QPoint(sheetRight, 1000)}) {
        SCOPED_TRACE(testing::Message() << start.x() << "," << start.y());
        TBlockListPlacement placed;
        ASSERT_TRUE(PlaceBlockList(Pass, Page.View, Canvas, s, start, {}, placed));
        ASSERT_FALSE(placed.Layout.Entries.empty());
        EXPECT_EQ(int(placed.Layout.Entries.size()) + placed.Layout.LeftOut, Listed.size());
        EXPECT_LE(placed.At.y() + placed.Layout.TotalHeight, sheetBottom);
        EXPECT_LE(placed.At.x() + placed.Layout.TotalWidth, sheetRight);
        EXPECT_GE(placed.At.x(), 0);
        EXPECT_GE(placed.At.y(), 0);
    }
    // Texts over the whole sheet but a strip too narrow for the list.
    const std::vector<TRect> texts = {TRect(0, 0, 21000, 29700 - 150)};
    TBlockListPlacement placed;
    EXPECT_FALSE(PlaceBlockList(Pass, Page.View, Canvas, s, QPoint(100, 100), texts, placed));
    EXPECT_EQ(placed.Layout.LeftOut, Listed.size());
    EXPECT_TRUE(placed.Layout.Entries.empty());

    // Drawn over a page, the list at the bottom shows its first entries on the sheet, and the
    // page counts the rest.
    Page.View.BlockListAt = QPoint(1500, 29700);
    const TDrawResult result = DrawGraph(Pass, Canvas, Page.View, S, QPoint(0, 0));
    ASSERT_TRUE(result.Drawn) << result.Message.toStdString();
    ASSERT_TRUE(result.BlockList);
    EXPECT_LE(result.BlockList->At.y() + result.BlockList->Layout.TotalHeight, sheetBottom);
    EXPECT_TRUE(result.LeftOut.contains(QStringLiteral(" of 480 entries of the block list")))
        << result.LeftOut.toStdString();
}

} // namespace
