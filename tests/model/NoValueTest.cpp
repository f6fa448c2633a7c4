// A cell without a number stays without one at every validity limit: the one test of validity
// knows the marks, and no unit of the program tests a value against the limit by hand.
#include "model/NoValue.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(NoValue, TheMarksAreNoValueAtAnyLimitAndNumbersCountBelowIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase
    {
        const char* Name;
        double Value;
        bool Valid;  // under every limit above its magnitude
        bool Beyond; // under every limit at or below its magnitude
    };
    const TCase cases[] = {
        {"a plain number", 5, true, true},
        {"a large number between the marks", 1e60, true, true},
        {"a large negative number", -1e200, true, true},
        {"the missing value", MissingValue, false, false},
        {"the negated missing value", -MissingValue, false, false},
        {"a book's mark of a text cell", SheetNoValue, false, false},
        {"its negation", -SheetNoValue, false, false},
        {"NaN", nan, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const double limit : {DefaultInvalidValueCheck, 1e50, 1e305, std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(limit);
            const bool below = std::fabs(c.Value) < limit;
            EXPECT_EQ(IsValidValue(c.Value, limit), c.Valid && below);
            EXPECT_EQ(IsBeyondLimit(c.Value, limit), c.Beyond && !below);
        }
    }
    // The limit itself is beyond, on either side.
    EXPECT_FALSE(IsValidValue(1e50, 1e50));
    EXPECT_FALSE(IsValidValue(-1e50, 1e50));
    EXPECT_TRUE(IsBeyondLimit(-1e50, 1e50));
}

// A number a reader takes from a file passes FileNumber: an ordinary number, NaN and the
// infinities come out as they went in; one equal to a mark comes boxed, no value and beyond no
// limit (so the rule of two valid values a row treats it as the mark), and gives back the mark
// with its sign. Only a box is one.
TEST(NoValue, AFileNumberEqualToAMarkIsBoxedAndGivesItBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : {0.0, -0.0, 5.0, 1e60, -1e200, std::nextafter(MissingValue, 0.0), 1e307, inf, -inf}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(FileNumber(x)), std::bit_cast<std::uint64_t>(x));
        EXPECT_FALSE(IsFileMark(x));
    }
    EXPECT_TRUE(std::isnan(FileNumber(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_FALSE(IsFileMark(std::numeric_limits<double>::quiet_NaN()));
    for (const double mark : {MissingValue, -MissingValue, SheetNoValue, -SheetNoValue}) {
        SCOPED_TRACE(mark);
        const double boxed = FileNumber(mark);
        EXPECT_TRUE(IsFileMark(boxed));
        EXPECT_EQ(FileMarkOf(boxed), std::fabs(mark));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(FileMarkValue(boxed)), std::bit_cast<std::uint64_t>(mark));
        for (const double limit : {DefaultInvalidValueCheck, 1e300, inf}) {
            EXPECT_FALSE(IsValidValue(boxed, limit));
            EXPECT_FALSE(IsBeyondLimit(boxed, limit));
        }
        EXPECT_TRUE(LimitReachesMark(mark, 1e20));
        EXPECT_EQ(LimitReachesMark(mark, 1e300), std::fabs(mark) == SheetNoValue);
        EXPECT_FALSE(LimitReachesMark(mark, 1.5e308));
    }
    EXPECT_FALSE(LimitReachesMark(1e50, 1e20)) << "no mark";
}

// Every line of the program's sources (folders that read, hold, range, draw or fit values) that
// compares a value with the validity limit by hand ("-limit < v && v < limit", "fabs(v) <
// limit", "end < limit"), and does not name the marks on that line.
QStringList HandWrittenLimitTests()
{
    const QString limit =
        QStringLiteral(R"([\w.\->*]*?\b(?:m_limit|limit|Limit|[iI]nvalidValueCheck)\b(?:\(\))?)");
    const QRegularExpression below(QStringLiteral(R"([\w.\]\)]\s*<\s*)") + limit);
    const QRegularExpression reaching(QStringLiteral(R"(fabs\([^()]*\)\s*>=\s*)") + limit);
    const QRegularExpression marks(QStringLiteral(R"(IsNoNumber\(|==\s*-?MissingValue)"));
    const QStringList folders = {QStringLiteral("model"),   QStringLiteral("data"),  QStringLiteral("draw"),
                                 QStringLiteral("scale"),   QStringLiteral("fit"),   QStringLiteral("select"),
                                 QStringLiteral("zantor"),  QStringLiteral("sheet"), QStringLiteral("app"),
                                 QStringLiteral("dialogs"), QStringLiteral("common")};
    QStringList found;
    for (const QString& source : kvtest::ProductSources()) {
        if (!folders.contains(source.section(u'/', 0, 0)))
            continue;
        QFile file(kvtest::SourceDir() + u'/' + source);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if ((below.match(line).hasMatch() || reaching.match(line).hasMatch()) &&
                !marks.match(line).hasMatch())
                found.append(QStringLiteral("%1:%2: %3").arg(source).arg(i + 1).arg(line.trimmed()));
        }
    }
    return found;
}

TEST(NoValue, NoUnitTestsAValueAgainstTheLimitByHand)
{
    EXPECT_EQ(HandWrittenLimitTests().join(u'\n').toStdString(), "")
        << "test validity with IsValidValue (model/NoValue.h), which knows the marks of a cell without a "
           "number";
}

} // namespace
