/*
 * Checks helpers that wrap and draw cell text, size grid rows, trim lines, read text from streams
 * and draw tab captions. Expected widths and centred positions come from the canvas's own text
 * measures rather than fixed pixels. Tests of drawing give the canvas a recording device and read
 * its lines back; these pile up until cleared, so it is cleared before a new count.
 */
#include "common/unreferenced/CellDrawing.h"

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTabWidget>

namespace {

TFont TestFont()
{
    TFont font;
    font.SetName(u"DejaVu Sans"_qs);
    font.SetHeight(-13);
    return font;
}

TEST(BreakCellText, BreaksBetweenCharactersToTheWidth)
{
    kvtest::EnsureApp();
    TCanvas canvas;
    canvas.Font = TestFont();
    const QString word(16, QLatin1Char('a'));
    const int full = canvas.TextWidth(word);
    // The limit is strict, with 2 pixels to spare: were "a" 8 wide, full is 128 and the limit 66,
    // so 8 letters (64) fit, a ninth (72) does not, and two lines of 8 result.
    const QStringList two = BreakCellText(canvas, word, full / 2 + 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two.join(QString()), word); // between characters, nothing lost
    for (const QString& line : two)
        EXPECT_LT(canvas.TextWidth(line), full / 2 + 2);
    EXPECT_EQ(BreakCellText(canvas, word, 0), QStringList{word}); // nothing fits: one line
    EXPECT_EQ(BreakCellText(canvas, QString(), 100), QStringList());
    // One pixel more than the letter, since a line has to stay below the width.
    EXPECT_EQ(BreakCellText(canvas, u"ab"_qs, canvas.TextWidth(u"a"_qs) + 1),
              (QStringList{u"a"_qs, u"b"_qs}));
}

TEST(DrawWrappedCellText, FillsAndDrawsInsideTheCell)
{
    kvtest::EnsureApp();
    TRecordingDevice device;
    TCanvas canvas(&device);
    canvas.Font = TestFont();
    // Empty text still gets its background filled, and no TextOut follows.
    DrawWrappedCellText(canvas, TRect(0, 0, 40, 40), QString(), false);
    ASSERT_EQ(device.Lines().size(), 1);
    EXPECT_TRUE(device.Lines()[0].startsWith(u"FillRect"_qs));
    device.Clear();
    DrawWrappedCellText(canvas, TRect(0, 0, 60, 60), u"wrapwrapwrap"_qs, true);
    EXPECT_GT(device.Lines().filter(u"TextOut"_qs).size(), 1);
}

TEST(SetGridRowHeightFromFont, TextHeightPlusExtraPlusOne)
{
    kvtest::EnsureApp();
    TStringGrid grid;
    const TFont font = TestFont();
    SetGridRowHeightFromFont(grid, 2, &font);
    EXPECT_EQ(grid.Font.Name(), u"DejaVu Sans"_qs);
    // Measured after the call, once the font is set: text height plus the 2 asked for plus 1. A
    // null font is accepted below, and the same sum holds with 0.
    EXPECT_EQ(grid.DefaultRowHeight(), grid.Canvas.TextHeight(u"["_qs) + 3);
    SetGridRowHeightFromFont(grid, 0, nullptr);
    EXPECT_EQ(grid.DefaultRowHeight(), grid.Canvas.TextHeight(u"["_qs) + 1);
}

TEST(TrimLines, TrimsEveryItem)
{
    TStringList lines;
    TrimLines(lines);
    EXPECT_EQ(lines.Count(), 0);
    lines.Add(u"   "_qs);
    lines.Add(u"\t a b \r"_qs);
    TrimLines(lines);
    // A blank item stays in the list as an empty string, so indexes do not shift.
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], u"a b"_qs);
}

TEST(ReadTextFromStream, TakesCountBytesWithListLineBreaks)
{
    // The text passes through list lines: a lone LF comes out as CR LF, and a break at the very
    // end is dropped.
    const struct
    {
        QByteArray bytes;
        qint64 count;
        QString expected;
    } cases[] = {
        {"a\r\nb", 4, u"a\r\nb"_qs}, {"a\nb", 3, u"a\r\nb"_qs}, {"a\r\n", 3, u"a"_qs},
        {"abcdef", 3, u"abc"_qs},    {"abc", 0, u""_qs},
    };
    for (const auto& c : cases) {
        TMemoryStream source;
        source.WriteBytes(c.bytes);
        // Reading starts at the stream's position, which writing left at the end.
        source.SetPosition(0);
        EXPECT_EQ(ReadTextFromStream(source, c.count, TEncoding::ANSI()), c.expected)
            << c.bytes.toStdString();
        EXPECT_EQ(source.Position(), c.count);
    }
    TMemoryStream source;
    source.WriteBytes(QByteArray("xx\xEF\xBB\xBFh\xC3\xA9"));
    // Skips "xx"; the 6 bytes are the 3-byte mark, which the text leaves out, "h" and the 2 bytes
    // of "é".
    source.SetPosition(2);
    TMemoryStream work;
    TStringList list;
    EXPECT_EQ(ReadTextFromStream(source, 6, TEncoding::UTF8(), &work, &list), u"hé"_qs);
}

TEST(DrawTabCaption, PlacesAndTurnsTheCaption)
{
    kvtest::EnsureApp();
    TRecordingDevice device;
    TCanvas canvas(&device);
    canvas.Font = TestFont();
    const TFont control = TestFont();
    const int w = canvas.TextWidth(u"Tab"_qs);
    // With w = 24, positions 0 and 1 start at x = 28. Position 2 turns the caption by 900 tenths
    // of a degree, so it starts low, at y = 62, and runs up to 38; position 3 starts at 38 and
    // runs down to 62.
    const struct
    {
        int position;
        TRect rect;
        QPoint origin;
        int escapement;
    } cases[] = {
        {0, TRect(0, 10, 80, 30), QPoint((80 - w) / 2, 13), 0},
        {1, TRect(0, 10, 80, 30), QPoint((80 - w) / 2, 30 + control.Height() - 4), 0},
        {2, TRect(0, 0, 20, 100), QPoint(3, (100 + w) / 2), 900},
        {3, TRect(0, 0, 20, 100), QPoint(17, (100 - w) / 2), 2700},
    };
    for (const auto& c : cases) {
        device.Clear();
        // The call leaves its turned font on the canvas, so each case starts from a fresh one.
        canvas.Font = TestFont();
        DrawTabCaption(canvas, u"Tab"_qs, c.position, control, c.rect, false);
        const QStringList text = device.Lines().filter(u"TextOut"_qs);
        ASSERT_EQ(text.size(), 1);
        EXPECT_TRUE(text[0].startsWith(QStringLiteral("TextOut %1,%2 ").arg(c.origin.x()).arg(c.origin.y())))
            << c.position << " " << text[0].toStdString();
        EXPECT_EQ(canvas.Font.Orientation(), c.escapement) << c.position;
        EXPECT_EQ(canvas.Font.Style() & fsUnderline, 0);
    }
    // The active tab: underlined in the highlight colour, which the canvas keeps.
    canvas.Font = TestFont();
    DrawTabCaption(canvas, u"Tab"_qs, 0, control, TRect(0, 0, 80, 20), true);
    EXPECT_NE(canvas.Font.Style() & fsUnderline, 0);
    EXPECT_EQ(canvas.Font.Color(), clHighlight);
    DrawTabCaption(canvas, u"Tab"_qs, 0, control, TRect(0, 0, 80, 20), false);
    EXPECT_EQ(canvas.Font.Color(), clHighlight);

    QTabWidget tabs;
    tabs.addTab(new QWidget, u"First"_qs);
    // This overload takes caption and side from the widget: West is position 2, hence 900 below.
    tabs.setTabPosition(QTabWidget::West);
    device.Clear();
    DrawTabCaption(canvas, tabs, 0, TRect(0, 0, 20, 100), false);
    EXPECT_EQ(canvas.Font.Orientation(), 900);
    EXPECT_EQ(device.Lines().filter(u"\"First\""_qs).size(), 1);
}

} // namespace
