// A typed text fitted to the line of the project file it goes into: the longest start whose line
// the save takes, cut between characters, with what no line keeps shown as U+FFFD.
#include "common/IniLists.h"
#include "common/ProjectBounds.h"
#include "common/ProjectLines.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

TEST(ProjectLines, ATypedTextIsCutToTheLongestStartItsLineHolds)
{
    // A cell of a table's row: a comma list, which doubles every quote.
    const auto line = [](const QString& text) {
        TStringList cells;
        cells.Add(text);
        return StoredRowLine(1, cells);
    };
    const qsizetype room = MaxProjectLineChars - QStringLiteral("1=").size();
    const QString face = QString::fromUcs4(U"\U0001F600");
    const struct
    {
        const char* Name;
        QString Typed;
        QString Kept;
        bool Replaced;
    } cases[] = {
        {"short", QStringLiteral("volts"), QStringLiteral("volts"), false},
        {"letters filling the line", QString(room, u'a'), QString(room, u'a'), false},
        {"a letter more", QString(room + 1, u'a'), QString(room, u'a'), false},
        // Doubled in the line and quoted: each quote takes two characters of it.
        {"quotes", QString(32767, u'"'), QString((room - 2) / 2, u'"'), false},
        // Cut between characters, never between the halves of a pair.
        {"pairs", face.repeated(40000), face.repeated(room / 2), false},
        {"pairs and a letter", u'a' + face.repeated(40000), u'a' + face.repeated((room - 1) / 2), false},
        {"code 0", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a\uFFFDb"), true},
        {"half a pair", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("a\uFFFDb"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFittedText fit = FitTypedText(c.Typed, line);
        EXPECT_EQ(fit.Text, c.Kept);
        EXPECT_EQ(fit.Replaced, c.Replaced);
        EXPECT_EQ(fit.Typed, CharacterCount(c.Typed));
        EXPECT_EQ(fit.Kept, CharacterCount(c.Kept));
        EXPECT_EQ(fit.Whole(), c.Kept == c.Typed);
        EXPECT_EQ(fit.LineChars, line(c.Typed).size());
        EXPECT_EQ(ProjectLineFault(line(fit.Text)), TLineFault::None);
        const QString note = FittedTextNote(QStringLiteral("The title"), fit);
        const QString refusal = FittedTextRefusal(QStringLiteral("The title"), fit);
        EXPECT_EQ(note.isEmpty(), fit.Whole()) << note.toStdString();
        EXPECT_EQ(refusal.isEmpty(), fit.Whole()) << refusal.toStdString();
        if (fit.Cut()) {
            EXPECT_EQ(note, QStringLiteral("The title was cut to %L1 of its %L2 characters: it would have made a "
                                           "line of %L3 characters in the project file, more than the %L4 a line "
                                           "may hold.")
                                .arg(fit.Kept)
                                .arg(fit.Typed)
                                .arg(fit.LineChars)
                                .arg(MaxProjectLineChars));
            EXPECT_EQ(refusal, QStringLiteral("The title would make a line of %L1 characters in the project file, "
                                              "more than the %L2 a line may hold: at most %L3 of its %L4 characters "
                                              "fit.")
                                   .arg(fit.LineChars)
                                   .arg(MaxProjectLineChars)
                                   .arg(fit.Kept)
                                   .arg(fit.Typed));
        }
    }
}

// A line that holds a typed text as it stands (a value, an entry of a comma list) cannot keep
// a line break: the text goes without it, its breaks at the ends dropped and each other one a
// blank, and says so. A table's row writes a break as "\\n" and keeps it.
TEST(ProjectLines, ALineBreakGoesWhereItsLineCannotKeepIt)
{
    const auto value = [](const QString& text) { return ValueKeyLine(QStringLiteral("Name"), text); };
    const auto row = [](const QString& text) {
        TStringList cells;
        cells.Add(text);
        return StoredRowLine(1, cells);
    };
    const struct
    {
        const char* Name;
        std::function<QString(const QString&)> Line;
        QString Typed;
        QString Kept;
    } cases[] = {
        {"LF at the end", value, QStringLiteral("Run 5\n"), QStringLiteral("Run 5")},
        {"CR at the end", value, QStringLiteral("Run 5\r"), QStringLiteral("Run 5")},
        {"CR LF at both ends", value, QStringLiteral("\r\nRun 5\r\n"), QStringLiteral("Run 5")},
        {"CR LF between words", value, QStringLiteral("Run\r\n5"), QStringLiteral("Run 5")},
        {"LF CR between words: two breaks", value, QStringLiteral("Run\n\r5"), QStringLiteral("Run  5")},
        {"breaks alone", value, QStringLiteral("\n\r\n"), QString()},
        {"a table's row keeps it", row, QStringLiteral("Run\n5"), QStringLiteral("Run\n5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFittedText fit = FitTypedText(c.Typed, c.Line);
        EXPECT_EQ(fit.Text, c.Kept);
        EXPECT_EQ(fit.BreaksTaken, c.Kept != c.Typed);
        EXPECT_FALSE(fit.Cut());
        EXPECT_EQ(ProjectLineFault(c.Line(fit.Text)), TLineFault::None);
        const QString note = FittedTextNote(QStringLiteral("The tab name"), fit);
        const QString refusal = FittedTextRefusal(QStringLiteral("The tab name"), fit);
        if (fit.BreaksTaken) {
            EXPECT_EQ(note, QStringLiteral("The tab name held a line break, which its line in the project file cannot "
                                           "keep: it was taken without it."));
            EXPECT_EQ(refusal,
                      QStringLiteral("The tab name holds a line break, which its line in the project file cannot keep."));
        } else {
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        }
    }
    // Taken out first, then cut: the note says both, the count of characters held after the break.
    const TFittedText both = FitTypedText(QString(MaxProjectLineChars, u'a') + u'\n', value);
    EXPECT_TRUE(both.BreaksTaken);
    EXPECT_TRUE(both.Cut());
    EXPECT_EQ(both.Held, MaxProjectLineChars);
    EXPECT_EQ(value(both.Text).size(), MaxProjectLineChars);
}

// The widest texts the program writes as numbers into cells are no wider than the room a typed
// text leaves them.
TEST(ProjectLines, NumbersTheProgramWritesFitTheRoomLeftForThem)
{
    for (const double v : {-2.2250738585072014e-308, -4.9406564584124654e-324, -1.7976931348623157e308,
                           -0.00012345678901234568, -1.2345678901234567e16, -123456789012345.67, -1.0 / 3.0}) {
        SCOPED_TRACE(v);
        EXPECT_LE(FloatToStrExact(v).size(), WidestNumberChars) << FloatToStrExact(v).toStdString();
        EXPECT_LE(FloatToStrF(v, ffGeneral, 17, 0).size(), WidestNumberChars);
    }
    EXPECT_EQ(QString::number(std::numeric_limits<int>::min()).size(), WidestIntegerChars);
}

TEST(ProjectLines, TheLineJudgementIsTheSaves)
{
    EXPECT_EQ(ProjectLineFault(QString(MaxProjectLineChars, u'x')), TLineFault::None);
    EXPECT_EQ(ProjectLineFault(QString(MaxProjectLineChars + 1, u'x')), TLineFault::TooLong);
    EXPECT_EQ(ProjectLineFault(QStringLiteral("a=") + QChar(0)), TLineFault::Unwritable);
    EXPECT_EQ(ProjectLineFault(QStringLiteral("a=") + QChar(0xDC00)), TLineFault::Unwritable);
    EXPECT_EQ(ProjectLineFault(QStringLiteral("a=") + QString::fromUcs4(U"\U0001F600")), TLineFault::None);
    EXPECT_EQ(ProjectLineFault(QStringLiteral("a=b\n")), TLineFault::LineBreak);
    EXPECT_EQ(ProjectLineFault(QStringLiteral("a=\rb")), TLineFault::LineBreak);
    EXPECT_EQ(ProjectLineFault(QStringLiteral("a=\n") + QChar(0)), TLineFault::Unwritable);
    EXPECT_EQ(ProjectLineFault(QString(MaxProjectLineChars, u'x') + u'\n'), TLineFault::LineBreak);
}

} // namespace
