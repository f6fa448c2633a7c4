// A cell without a number stays without one at every validity limit: the one test of validity
// knows the marks, and no unit of the program tests a value against the limit by hand.
#include "model/NoValue.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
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
