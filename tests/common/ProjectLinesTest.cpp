// A typed text fitted to the line of the project file it goes into: the longest start whose line
// the save takes, cut between characters, with what no line keeps shown as U+FFFD.
#include "common/IniLists.h"
#include "common/ProjectBounds.h"
#include "common/ProjectLines.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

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

TEST(ProjectLines, TheLineJudgementIsTheSaves)
{
    EXPECT_EQ(ProjectLineFault(QString(MaxProjectLineChars, u'x')), TLineFault::None);
    EXPECT_EQ(ProjectLineFault(QString(MaxProjectLineChars + 1, u'x')), TLineFault::TooLong);
    EXPECT_EQ(ProjectLineFault(QStringLiteral("a=") + QChar(0)), TLineFault::Unwritable);
    EXPECT_EQ(ProjectLineFault(QStringLiteral("a=") + QChar(0xDC00)), TLineFault::Unwritable);
    EXPECT_EQ(ProjectLineFault(QStringLiteral("a=") + QString::fromUcs4(U"\U0001F600")), TLineFault::None);
}

} // namespace
