// The block list: its size from the listed names, its frame styles and its rows of samples
// and names.
#include "draw/BlockList.h"
#include "draw/RectCells.h"
#include "select/DrawOption.h"
#include "tests/draw/DrawTestHelpers.h"
#include "tests/draw/PageTestModel.h"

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

} // namespace
