// Shortening and drawing a line in a room: the outcome of a text that fits or nearly fits is
// the plain one, and a text of megabytes costs what its room shows.
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/gfx/TextFit.h"
#include "platform/gfx/TextShaper.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A font of fixed metrics for every test.
TFontData TestFont()
{
    TFontData font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Height = -12;
    return font;
}

// A measure that keeps count of what it was asked to measure.
struct TCountingMeasure
{
    TTextMeasure Inner = MeasureOf(TestFont());
    qsizetype Calls = 0;
    qsizetype Longest = 0;
    TTextMeasure Measure()
    {
        return [this](const QString& text) {
            ++Calls;
            Longest = std::max(Longest, text.size());
            return Inner(text);
        };
    }
};

// The cut a user expects, found the plain way: the longest start of whole characters that fits
// with the ellipsis.
QString PlainElideEnd(const QString& line, int room, const TTextMeasure& width)
{
    if (width(line) <= room)
        return line;
    for (qsizetype k = CharacterStartBefore(line, line.size()); k > 0; k = CharacterStartBefore(line, k))
        if (width(line.left(k) + QStringLiteral("...")) <= room)
            return line.left(k) + QStringLiteral("...");
    return QStringLiteral("...");
}

bool SplitsAPair(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && (i + 1 == text.size() || !text[i + 1].isLowSurrogate()))
            return true;
        if (text[i].isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate()))
            return true;
    }
    return false;
}

class TextFit : public ::testing::Test
{
protected:
    void SetUp() override { kvtest::EnsureApp(); }
};

TEST_F(TextFit, ShortensAsTheCharacterByCharacterCutDoes)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // a character of two units
    const QStringList lines = {
        QStringLiteral("alphabetical"),
        QStringLiteral("a b c d e f g h i j k l m n o p"),
        QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln"),
        face.repeated(12),
        QStringLiteral("ab") + face + QStringLiteral("cd") + face + face + QStringLiteral("efgh"),
        QString(300, u'W'),
        QString(900, u'i') + QStringLiteral("end"),
    };
    const TTextMeasure width = MeasureOf(TestFont());
    for (const QString& line : lines) {
        for (int room : {0, 5, 18, 31, 47, 80, 150, 400, 2000, 20000}) {
            SCOPED_TRACE(QStringLiteral("%1 in %2 px").arg(line.left(20)).arg(room).toStdString());
            const QString end = ElideEnd(line, room, width);
            EXPECT_EQ(end, PlainElideEnd(line, room, width));
            EXPECT_EQ(FitsRoom(line, room, width), width(line) <= room);

            const QString middle = ElideMiddle(line, room, width, QStringLiteral("..."));
            EXPECT_FALSE(SplitsAPair(middle));
            if (width(line) <= room) {
                EXPECT_EQ(middle, line);
                continue;
            }
            const qsizetype dots = middle.indexOf(QStringLiteral("..."));
            ASSERT_GE(dots, 0);
            const QString start = middle.left(dots);
            const QString tail = middle.mid(dots + 3);
            EXPECT_TRUE(line.startsWith(start));
            EXPECT_TRUE(line.endsWith(tail));
            EXPECT_LT(start.size() + tail.size(), line.size());
            EXPECT_GE(CharacterCount(start), CharacterCount(tail));
            if (start.isEmpty())
                continue;
            EXPECT_LE(width(middle), room);
            // One character more on the side whose turn it is would not fit.
            const QString more = CharacterCount(start) > CharacterCount(tail)
                                     ? start + QStringLiteral("...") + line.right(tail.size() + 2)
                                     : line.left(start.size() + 2) + QStringLiteral("...") + tail;
            if (more.size() - 3 < line.size() && !SplitsAPair(more)) {
                EXPECT_GT(width(more), room);
            }
        }
    }
}

TEST_F(TextFit, AMegabyteLineCostsWhatItsRoomShows)
{
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const QString& line : {QString(8 << 20, u'W'), face.repeated(2 << 20), QString(4 << 20, u'.')}) {
        for (int room : {0, 60, 300}) {
            SCOPED_TRACE(room);
            TCountingMeasure counting;
            const QString end = ElideEnd(line, room, counting.Measure());
            const QString middle = ElideMiddle(line, room, counting.Measure());
            EXPECT_FALSE(FitsRoom(line, room, counting.Measure()));
            EXPECT_LE(counting.Longest, ShownUnits(room) + 3);
            EXPECT_LE(counting.Calls, 3 * 30);
            EXPECT_FALSE(SplitsAPair(end));
            EXPECT_FALSE(SplitsAPair(middle));
            EXPECT_TRUE(end.endsWith(QStringLiteral("...")));
            EXPECT_LE(counting.Inner(end), std::max(room, counting.Inner(QStringLiteral("..."))));
            // A room shows at least its ShownUnits worth of these: the start drawn reaches its end.
            const QString shown = ShownPart(line, room, TShownSide::Start);
            EXPECT_LE(shown.size(), ShownUnits(room));
            EXPECT_GT(counting.Inner(shown), room);
            EXPECT_TRUE(line.startsWith(shown));
            EXPECT_TRUE(line.endsWith(ShownPart(line, room, TShownSide::End)));
        }
    }
}

// A cell of megabytes drawn into a rectangle: each line drawn is what the rectangle shows of
// it, placed where drawing the whole would place it, and no more lines than reach into it.
TEST_F(TextFit, ACanvasDrawsOnlyWhatTheRectangleShows)
{
    TRecordingDevice recorder;
    TCanvas canvas(&recorder);
    canvas.Font.SetName(QStringLiteral("DejaVu Sans"));
    canvas.Font.SetHeight(-12);
    const int cell = canvas.TextHeight(QStringLiteral("x"));
    const QString longLine = QStringLiteral("head ") + QString(4 << 20, u'x') + QStringLiteral(" tail");
    const QRegularExpression textOut(QStringLiteral("^TextOut (-?\\d+),(-?\\d+) \"([^\"]*)\""));
    const struct
    {
        const char* Name;
        QString Text;
        TTextFormat Format;
        const char* Start; // what the first line drawn starts with
        const char* End;   // and ends with
        int Lines;
    } cases[] = {
        {"left", longLine, tfNoPrefix, "head x", "xxx", 1},
        {"right", longLine, tfNoPrefix | tfRight, "xxx", "x tail", 1},
        {"ellipsis", longLine, tfNoPrefix | tfEndEllipsis, "head x", "x...", 1},
        {"many lines", QStringLiteral("head\n").repeated(1 << 20), tfNoPrefix, "head", "head", 3},
        {"many words", QStringLiteral("head ").repeated(1 << 20), tfNoPrefix | tfWordBreak, "head", "head", 3},
        {"one long word wrapped", longLine, tfNoPrefix | tfWordBreak, "head", "head", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        recorder.Clear();
        TRect rect(10, 0, 110, 3 * cell);
        canvas.TextRect(rect, c.Text, c.Format);
        const QStringList lines = recorder.Lines();
        ASSERT_EQ(lines.size(), c.Lines);
        const QRegularExpressionMatch first = textOut.match(lines[0]);
        ASSERT_TRUE(first.hasMatch()) << lines[0].left(200).toStdString();
        const QString drawn = first.captured(3);
        EXPECT_TRUE(drawn.startsWith(QLatin1String(c.Start))) << drawn.left(40).toStdString();
        EXPECT_TRUE(drawn.endsWith(QLatin1String(c.End))) << drawn.right(40).toStdString();
        EXPECT_LE(drawn.size(), ShownUnits(rect.Width()) + 3);
        // Right-aligned: its end stands at the rectangle's right edge, as the whole line's would.
        const int x = first.captured(1).toInt();
        if (c.Format & tfRight)
            EXPECT_EQ(x + canvas.TextWidth(drawn), rect.Right);
        else
            EXPECT_EQ(x, rect.Left);
        if (c.Lines > 1)
            continue;
        if (c.Format & tfEndEllipsis)
            EXPECT_LE(canvas.TextWidth(drawn), rect.Width());
        else
            EXPECT_GE(canvas.TextWidth(drawn), rect.Width());
    }
}

// The shaping cache weighs its texts: long texts shaped one after another leave a bounded
// cache behind, not a count of entries each as long as it likes.
TEST_F(TextFit, TheShapingCacheHoldsABoundedAmountOfText)
{
    const TFontData font = TestFont();
    const std::size_t before = kvtest::HeapBytesHeld();
    for (int i = 0; i < 300; ++i)
        ShapeText(font, QString::number(i) + QString(20000, u'm'));
    const std::size_t after = kvtest::HeapBytesHeld();
    EXPECT_LT(after, before + (32u << 20)) << (after - before) / (1 << 20) << " MiB held";
}

} // namespace
