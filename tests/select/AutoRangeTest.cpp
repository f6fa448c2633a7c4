#include <gtest/gtest.h>

#include "data/DoubleTbl.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "select/AutoRange.h"
#include "scale/rows/AxisRows.h"
#include "select/Select.h"
#include "tests/support/ModelFixture.h"

#include <utility>
#include <vector>

namespace {

// A model with data columns c1.. (axis rows 5..) and blocks whose columns hold given values.
class TRangeModel
{
public:
    TGraphModel Model;

    explicit TRangeModel(int dataColumns)
    {
        for (int i = 0; i < dataColumns; ++i) {
            Model.AddAxisColumn(QStringLiteral("c%1").arg(i + 1), i, 0);
        }
    }

    // A block whose data column `col` (0 = axis row 5) holds `values`; the other columns hold
    // no value. Answers the block row.
    int AddBlock(const QString& name, const QString& sw, int col, std::vector<double> values)
    {
        TDoubleTbl* table =
            Model.RegisterBlock(QStringLiteral("f"), QStringLiteral("f"), QString(), name, false);
        const int dataCols = table->ColCount - TDoubleTbl::CalcColumns;
        for (double v : values) {
            std::vector<double> cells(dataCols, MissingValue);
            cells[col] = v;
            table->AddRow(cells);
        }
        table->Recalc(-1);
        const int row = Model.FindBlock(QStringLiteral("f(") + name + u')');
        kvtest::Writable(Model, TGraphTable::Block).SetCells(TBlockRow::sw, row, sw);
        return row;
    }

    void SetAxis(int row, int col, const QString& text) { kvtest::Writable(Model, TGraphTable::Axis).SetCells(col, row, text); }
    QString Axis(int row, int col) const { return Model.StrGridAxis->Cells(col, row); }
    TStringList Row(int row) const { return Model.StrGridAxis->Rows(row); }
};

// The row as NiceAxisRange leaves it for a data range given directly.
TStringList Expected(const TStringList& row, double lo, double hi, int intervals = 5, bool linked = false,
                     int linkedSubCount = 0)
{
    TStringList copy = row;
    EXPECT_TRUE(NiceAxisRange(copy, intervals, linked, linkedSubCount, lo, hi, DefaultInvalidValueCheck));
    return copy;
}

TEST(AutoRangeAxis, TakesTheExtremesOfSwitchedOnBlocksOnly)
{
    TRangeModel m(1);
    m.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {3, 9.7, 5});
    m.AddBlock(QStringLiteral("b"), QStringLiteral("off"), 0, {-100, 100});
    m.AddBlock(QStringLiteral("c"), QStringLiteral("On"), 0, {-100, 100});
    m.AddBlock(QStringLiteral("d"), QStringLiteral(" "), 0, {-100, 100});
    // Hidden from every panel, but switched on: it still widens the axis.
    const int hidden = m.AddBlock(QStringLiteral("e"), QStringLiteral("on"), 0, {0, 1});
    kvtest::Writable(m.Model, TGraphTable::Block).SetCells(TBlockRow::dSW, hidden, QStringLiteral("16376"));

    ASSERT_TRUE(AutoRangeAxis(m.Model, 5, 5, false, 0));
    EXPECT_EQ(m.Axis(5, TAxisRow::Min), QStringLiteral("-2"));
    EXPECT_EQ(m.Axis(5, TAxisRow::Max), QStringLiteral("10"));
    EXPECT_EQ(m.Axis(5, TAxisRow::Pitch), QStringLiteral("2"));
    EXPECT_EQ(m.Axis(5, TAxisRow::SubCount), QStringLiteral("4"));
}

TEST(AutoRangeAxis, MapsThroughFactorAndOffsetAndKeepsPositiveValuesOnLogAxes)
{
    // Block a holds 2..5, block b -5..100.
    struct
    {
        const char* name;
        bool aOn, bOn;
        const char* factor;
        const char* kind;
        int linkedSubCount;
        double lo, hi; // the range NiceAxisRange is expected to get
    } cases[] = {
        {"factor -1", true, false, "-1", "0", 0, -5, -2},
        {"a factor cell that does not convert counts as 1", true, true, "abc", "0", 0, -5, 100},
        {"log drops the negative minimum", false, true, "1", "1", 0, 100, 100},
        {"linked to a log panel", false, true, "1", "0", -1, 100, 100},
    };
    for (const auto& c : cases) {
        TRangeModel m(1);
        m.AddBlock(QStringLiteral("a"), c.aOn ? QStringLiteral("on") : QStringLiteral("off"), 0, {2, 5});
        m.AddBlock(QStringLiteral("b"), c.bOn ? QStringLiteral("on") : QStringLiteral("off"), 0, {-5, 100});
        m.SetAxis(5, TAxisRow::Factor, QString::fromLatin1(c.factor));
        m.SetAxis(5, TAxisRow::Kind, QString::fromLatin1(c.kind));
        const bool linked = c.linkedSubCount != 0;
        const TStringList expected = Expected(m.Row(5), c.lo, c.hi, 5, linked, c.linkedSubCount);
        ASSERT_TRUE(AutoRangeAxis(m.Model, 5, 5, linked, c.linkedSubCount)) << c.name;
        EXPECT_EQ(m.Row(5).CommaText(), expected.CommaText()) << c.name;
    }
}

TEST(AutoRangeAxis, ALogAxisRangesOverThePositiveValuesOfBlocksReachingZeroOrBelow)
{
    // The range comes from the values mapped above 0, wherever they lie among the rows; the
    // stored extremes of such a block would leave only its maximum.
    struct
    {
        const char* name;
        std::vector<double> values;
        const char* factor;
        const char* offset;
        double lo, hi; // the range NiceAxisRange is expected to get
    } cases[] = {
        {"zero minimum", {5, 0, 1.5, 20, 3}, "1", "0", 1.5, 20},
        {"negatives before and after", {-3, 0.5, -7, 8, 0}, "1", "0", 0.5, 8},
        {"reaching into the first decades", {0, 1, 2, 4, 8, 12, 0}, "1", "0", 1, 12},
        {"negative factor", {-20, 0, 4, -2}, "-1", "0", 2, 20},
        {"offset pulls values below 0", {0.5, 2, 11}, "1", "-1", 1, 10},
        {"invalid values are passed over", {0, 3, MissingValue, 40}, "1", "0", 3, 40},
        {"all positive: the extremes serve", {4, 0.25, 9}, "1", "0", 0.25, 9},
    };
    for (const auto& c : cases) {
        TRangeModel m(1);
        m.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, c.values);
        m.SetAxis(5, TAxisRow::Kind, QStringLiteral("1"));
        m.SetAxis(5, TAxisRow::Factor, QString::fromLatin1(c.factor));
        m.SetAxis(5, TAxisRow::Offset, QString::fromLatin1(c.offset));
        const TStringList expected = Expected(m.Row(5), c.lo, c.hi);
        ASSERT_TRUE(AutoRangeAxis(m.Model, 5, 5, false, 0)) << c.name;
        EXPECT_EQ(m.Row(5).CommaText(), expected.CommaText()) << c.name;
    }

    // Data from 2.5 to 6300 with zeros among them span the decades 10^0 to 10^4; the maximum
    // alone would have given 10^2 to 10^4.
    TRangeModel wide(1);
    wide.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {0, 2.5, 40, 6300, -1});
    wide.SetAxis(5, TAxisRow::Kind, QStringLiteral("1"));
    ASSERT_TRUE(AutoRangeAxis(wide.Model, 5, 5, false, 0));
    EXPECT_EQ(wide.Axis(5, TAxisRow::Min), QStringLiteral("1"));
    EXPECT_EQ(wide.Axis(5, TAxisRow::Max), QStringLiteral("10000"));

    // Linked to a log panel the same holds; a block with no positive value adds nothing.
    TRangeModel m(1);
    m.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {0, 2, 50});
    m.AddBlock(QStringLiteral("none"), QStringLiteral("on"), 0, {-4, 0, -1});
    const TStringList expected = Expected(m.Row(5), 2, 50, 5, true, -1);
    ASSERT_TRUE(AutoRangeAxis(m.Model, 5, 5, true, -1));
    EXPECT_EQ(m.Row(5).CommaText(), expected.CommaText());
    // Linked to a linear panel, of any sub-division count (0 too), the values at 0 and below
    // count.
    for (const int sub : {0, 4}) {
        TRangeModel linear(1);
        linear.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {-4, 0, 50});
        const TStringList all = Expected(linear.Row(5), -4, 50, 5, true, sub);
        ASSERT_TRUE(AutoRangeAxis(linear.Model, 5, 5, true, sub)) << sub;
        EXPECT_EQ(linear.Row(5).CommaText(), all.CommaText()) << sub;
    }
    TRangeModel nothing(1);
    nothing.AddBlock(QStringLiteral("none"), QStringLiteral("on"), 0, {-4, 0, -1});
    nothing.SetAxis(5, TAxisRow::Kind, QStringLiteral("1"));
    EXPECT_FALSE(AutoRangeAxis(nothing.Model, 5, 5, false, 0));
}

// A time axis counts the days of date-times before 1900, whose time of day is a negative
// fraction, on from their midnight: on 13 July 1600 18:00 is the latest moment, though its
// number is the lowest; the block's stored extremes would have put it first.
TEST(AutoRangeAxis, ATimeAxisRangesOverTheMomentsOfDatesBefore1900)
{
    TRangeModel m(1);
    m.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {-109377.25, -109377.75, -109377.5});
    m.SetAxis(5, TAxisRow::Kind, QStringLiteral("2"));
    const TStringList expected = Expected(m.Row(5), -109377 + 0.25, -109377 + 0.75);
    ASSERT_TRUE(AutoRangeAxis(m.Model, 5, 5, false, 0));
    EXPECT_EQ(m.Row(5).CommaText(), expected.CommaText());
}

// With the validity limit above the missing marker, data beyond it range as themselves: they
// were ranged from the marker the range started at (the axis of 8.4e199 ran from 0), and an
// axis without a switched-on block took the two markers for its ends.
TEST(AutoRangeAxis, ValuesBeyondTheMissingMarkerRangeAsThemselves)
{
    const double limit = 1e305;
    TRangeModel m(1);
    m.Model.SetInvalidValueCheck(&limit);
    m.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {8.4397e199, 8.4399e199});
    m.SetAxis(5, TAxisRow::Pitch, QStringLiteral("2e194"));
    m.SetAxis(5, TAxisRow::AutoFlags, QStringLiteral("11"));
    ASSERT_TRUE(AutoRangeAxis(m.Model, 5, 5, false, 0));
    EXPECT_EQ(m.Axis(5, TAxisRow::Min), QStringLiteral("8.43968E199"));
    EXPECT_EQ(m.Axis(5, TAxisRow::Max), QStringLiteral("8.43992E199"));

    TRangeModel negative(1);
    negative.Model.SetInvalidValueCheck(&limit);
    negative.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {-4e64, -3.9e64});
    ASSERT_TRUE(AutoRangeAxis(negative.Model, 5, 5, false, 0));
    EXPECT_LT(negative.Axis(5, TAxisRow::Max).toDouble(), -3.8e64) << "the data's own maximum";

    TRangeModel off(1);
    off.Model.SetInvalidValueCheck(&limit);
    off.AddBlock(QStringLiteral("a"), QStringLiteral("off"), 0, {1, 3});
    const QString before = off.Row(5).CommaText();
    EXPECT_FALSE(AutoRangeAxis(off.Model, 5, 5, false, 0));
    EXPECT_EQ(off.Row(5).CommaText(), before);
}

TEST(AutoRangeAxis, BlocksWithoutValuesOrColumnAddNothing)
{
    TRangeModel m(2);
    m.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {1, 3});
    m.AddBlock(QStringLiteral("none"), QStringLiteral("on"), 1, {7, 8}); // nothing in column 0
    // A block made before the axis table grew has no column for the new row; one without a
    // table at all has nothing either.
    const int narrow = m.AddBlock(QStringLiteral("narrow"), QStringLiteral("on"), 0, {-50, 50});
    m.Model.AddAxisColumn(QStringLiteral("c3"), 2, 0);
    const int bare = m.AddBlock(QStringLiteral("bare"), QStringLiteral("on"), 2, {-70, 70});
    m.Model.TakeBlockTable(bare);
    ASSERT_LT(m.Model.BlockTable(narrow)->ColCount, 8);

    const TStringList expected5 = Expected(m.Row(5), -50, 50);
    ASSERT_TRUE(AutoRangeAxis(m.Model, 5, 5, false, 0));
    EXPECT_EQ(m.Row(5).CommaText(), expected5.CommaText());

    // Row 7 exists only in the table of no block but the bare one: no data.
    m.SetAxis(7, TAxisRow::Max, QStringLiteral("4"));
    const QString before = m.Row(7).CommaText();
    QString message;
    EXPECT_FALSE(AutoRangeAxis(m.Model, 7, 5, false, 0, &message));
    EXPECT_EQ(message, QStringLiteral("Axis \"c3\" (column 3): no switched-on block has a number in this column."));
    EXPECT_EQ(m.Row(7).CommaText(), before);
}

TEST(AutoRangeAxis, WithoutDataOnlyTheRowsOwnEndsCanServe)
{
    TRangeModel m(1);
    m.AddBlock(QStringLiteral("a"), QStringLiteral("off"), 0, {1, 3});
    const QString before = m.Row(5).CommaText();
    EXPECT_FALSE(AutoRangeAxis(m.Model, 5, 5, false, 0));
    EXPECT_EQ(m.Row(5).CommaText(), before);

    m.SetAxis(5, TAxisRow::AutoFlags, QStringLiteral("12"));
    m.SetAxis(5, TAxisRow::Max, QStringLiteral("9.7"));
    m.SetAxis(5, TAxisRow::Min, QStringLiteral("0"));
    ASSERT_TRUE(AutoRangeAxis(m.Model, 5, 5, false, 0));
    EXPECT_EQ(m.Axis(5, TAxisRow::Pitch), QStringLiteral("2"));
    EXPECT_EQ(m.Axis(5, TAxisRow::Max), QStringLiteral("9.7"));
}

TEST(AutoRangeAxis, AValueMappedBeyondTheLimitRefusesTheRange)
{
    TRangeModel m(1);
    m.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {1, 3e19});
    m.SetAxis(5, TAxisRow::Factor, QStringLiteral("10"));
    EXPECT_FALSE(AutoRangeAxis(m.Model, 5, 5, false, 0));
}

TEST(AutoRangeAxis, RowsOutsideTheTableAndBadKindsAreReported)
{
    TRangeModel m(1);
    m.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {1, 3});
    for (int row : {-1, 6, 1000}) {
        QString message;
        EXPECT_FALSE(AutoRangeAxis(m.Model, row, 5, false, 0, &message)) << row;
        EXPECT_FALSE(message.isEmpty()) << row;
    }
    // The table's first row, equation A's column (without an equation it numbers the rows), is
    // in it.
    const TStringList first = Expected(m.Row(0), 1, 2);
    QString none;
    ASSERT_TRUE(AutoRangeAxis(m.Model, 0, 5, false, 0, &none)) << none.toStdString();
    EXPECT_EQ(m.Row(0).CommaText(), first.CommaText());
    m.SetAxis(5, TAxisRow::Kind, QStringLiteral("log"));
    QString message;
    EXPECT_FALSE(AutoRangeAxis(m.Model, 5, 5, false, 0, &message));
    EXPECT_EQ(message, QStringLiteral("Axis \"c1\": the kind cell \"log\" is not an integer."));
}

} // namespace

// Why an axis gets no range, read as the user reads it: the reason names what the column's
// numbers are. A number beyond the validity limit or equal to a no-number mark counts wherever
// it lies (in any row, in a column of one value, among the rows the reading left out, in
// the first block) and once is enough; a column without either is one without numbers.
TEST(AutoRangeAxis, WhyAColumnGivesNoRangeNamesWhatItsNumbersAre)
{
    const double M = MissingValue;
    const double L = DefaultInvalidValueCheck;
    const QString axis = QStringLiteral("Axis \"c1\" (column 1): ");
    const QString noNumber = axis + QStringLiteral("no switched-on block has a number in this column.");
    const QString beyond = axis + QStringLiteral("every number of this column lies beyond the validity limit "
                                                 "\u00b1%1 (Option \u203a Else).");
    const QString asMark = axis + QStringLiteral("every number of this column equals a no-number mark "
                                                 "(\u00b11.343348E40), which stands for a cell without a number.");
    const QString givenMax = axis + QStringLiteral("the maximum \"%1\" lies beyond the validity limit \u00b1%2 "
                                                   "(Option \u203a Else).");
    struct TCase
    {
        const char* Name;
        double Limit;
        const char* Kind;
        const char* Factor;
        const char* Offset;
        const char* AutoFlags; // 15: both ends ranged, 13: the minimum only, 12: neither
        const char* Min;
        const char* Max;
        std::vector<double> Values;
        bool On;
        long long LeftOut;     // numbers beyond the limit in rows the reading left out
        long long EqualToMark; // numbers of the file equal to MissingValue
        std::vector<double> Off; // a switched-off block's values
        QString Said;
    };
    const TCase cases[] = {
        {"no number", L, "0", "1", "0", "15", "", "", {M, M}, true, 0, 0, {}, noNumber},
        {"no number at a limit above a mark", 1e300, "0", "1", "0", "15", "", "", {M, M}, true, 0, 0, {},
         noNumber},
        {"one number beyond the limit, in the last row", L, "0", "1", "0", "15", "", "", {M, M, 1e21}, true, 0,
         0, {}, beyond.arg(QStringLiteral("1E20"))},
        {"a column of one number beyond the limit", L, "0", "1", "0", "15", "", "", {-3e21, -3e21}, true, 0, 0,
         {}, beyond.arg(QStringLiteral("1E20"))},
        {"one number beyond the limit in a row left out", L, "0", "1", "0", "15", "", "", {M, M}, true, 1, 0, {},
         beyond.arg(QStringLiteral("1E20"))},
        {"one number equal to a mark the limit reaches", L, "0", "1", "0", "15", "", "", {M, M}, true, 0, 1, {},
         beyond.arg(QStringLiteral("1E20"))},
        {"one number equal to a mark the limit does not reach", 1e300, "0", "1", "0", "15", "", "", {M, M}, true,
         0, 1, {}, asMark},
        {"numbers beyond the limit in a switched-off block only", L, "0", "1", "0", "15", "", "", {M, M}, true, 0,
         0, {1e21, 2e21}, noNumber},
        {"only the minimum ranged, no number", L, "0", "1", "0", "13", "", "8", {M, M}, true, 0, 0, {}, noNumber},
        {"log: a number beyond the limit mapped into 0..1", L, "1", "1e-21", "0", "15", "", "", {5e20, M}, true, 0,
         0, {},
         axis + QStringLiteral("every number above 0 in this column lies beyond the validity limit \u00b11E20 "
                               "(Option \u203a Else).")},
        {"log: a number beyond the limit mapped onto 0", L, "1", "1", "-1e21", "15", "", "", {1e21, M}, true, 0, 0,
         {},
         axis + QStringLiteral("no switched-on block has a number above 0 in this column (a logarithmic axis "
                               "shows only those).")},
        {"log: the given maximum not above 0", L, "1", "1", "0", "12", "1", "-5", {3, 30}, true, 0, 0, {},
         axis + QStringLiteral("a logarithmic axis needs a maximum above 0.")},
        // A given end beyond the limit is the reason, whatever the column holds.
        {"one number, the maximum given beyond the limit", L, "0", "1", "0", "13", "", "1e30", {5}, true, 0, 0, {},
         givenMax.arg(QStringLiteral("1e30"), QStringLiteral("1E20"))},
        {"both ends given, no block switched on", L, "0", "1", "0", "12", "0", "1e30", {3, 30}, false, 0, 0, {},
         givenMax.arg(QStringLiteral("1e30"), QStringLiteral("1E20"))},
        {"both ends given, no number", L, "0", "1", "0", "12", "0", "1e30", {M, M}, true, 0, 0, {},
         givenMax.arg(QStringLiteral("1e30"), QStringLiteral("1E20"))},
        {"both ends given, numbers beyond the limit", L, "0", "1", "0", "12", "0", "1e30", {M, 1e21}, true, 0, 0,
         {}, givenMax.arg(QStringLiteral("1e30"), QStringLiteral("1E20"))},
        {"both ends given, numbers equal to a mark", 1e300, "0", "1", "0", "12", "0", "1e305", {M, M}, true, 0, 1,
         {}, givenMax.arg(QStringLiteral("1e305"), QStringLiteral("1E300"))},
        // A log axis was refused with "needs a maximum above 0", which sent the user looking at
        // the sign of the end: the message names the end and the limit, which the user may raise.
        {"a log maximum past the default limit", L, "1", "1", "0", "12", "1", "1e30", {3, 30}, true, 0, 0, {},
         givenMax.arg(QStringLiteral("1e30"), QStringLiteral("1E20"))},
        {"a log maximum past a raised limit", 1e50, "1", "1", "0", "12", "10", "1e60", {3, 30}, true, 0, 0, {},
         givenMax.arg(QStringLiteral("1e60"), QStringLiteral("1E50"))},
        {"a linear minimum past the limit", L, "0", "1", "0", "12", "-3e25", "5", {3, 30}, true, 0, 0, {},
         axis + QStringLiteral("the minimum \"-3e25\" lies beyond the validity limit \u00b11E20 (Option \u203a Else).")},
        {"both ends of a log axis", L, "1", "1", "0", "12", "2e20", "1e30", {3, 30}, true, 0, 0, {},
         axis + QStringLiteral("the minimum \"2e20\" and the maximum \"1e30\" lie beyond the validity limit "
                               "\u00b11E20 (Option \u203a Else).")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRangeModel m(1);
        m.Model.SetInvalidValueCheck(&c.Limit);
        if (!c.Off.empty())
            m.AddBlock(QStringLiteral("off"), QStringLiteral("off"), 0, c.Off);
        const int block =
            m.AddBlock(QStringLiteral("a"), c.On ? QStringLiteral("on") : QStringLiteral("off"), 0, c.Values);
        TDoubleTbl& table = *m.Model.BlockTable(block);
        if (c.LeftOut > 0)
            table.AddLeftOutBeyondLimit(5, c.LeftOut);
        if (c.EqualToMark > 0)
            table.AddEqualToMark(5, M, c.EqualToMark);
        m.SetAxis(5, TAxisRow::Kind, QLatin1String(c.Kind));
        m.SetAxis(5, TAxisRow::Factor, QLatin1String(c.Factor));
        m.SetAxis(5, TAxisRow::Offset, QLatin1String(c.Offset));
        m.SetAxis(5, TAxisRow::AutoFlags, QLatin1String(c.AutoFlags));
        m.SetAxis(5, TAxisRow::Min, QLatin1String(c.Min));
        m.SetAxis(5, TAxisRow::Max, QLatin1String(c.Max));
        QString message;
        EXPECT_FALSE(AutoRangeAxis(m.Model, 5, 5, false, 0, &message));
        EXPECT_EQ(message, c.Said);
    }
}

// Rows numbering themselves (a calculated column without equation) hold 1, 2, ... : under a
// validity limit of 1 or less every one of them lies beyond it, and the reason says so, not
// that the column has no number. Under a limit some of them are below, they range the axis.
TEST(AutoRangeAxis, RowNumbersBeyondTheLimitAreSaidSo)
{
    struct TCase
    {
        const char* Name;
        double Limit;
        const char* Kind;
        const char* Factor;
        bool Ranged;
        QString Said;
    };
    const TCase cases[] = {
        {"a limit of 1", 1, "0", "1", false,
         QStringLiteral(
             "every number of this column lies beyond the validity limit \u00b11 (Option \u203a Else).")},
        {"a limit of 0.5", 0.5, "0", "1", false,
         QStringLiteral(
             "every number of this column lies beyond the validity limit \u00b10.5 (Option \u203a Else).")},
        {"log, a limit of 1", 1, "1", "1", false,
         QStringLiteral("every number above 0 in this column lies beyond the validity limit \u00b11 (Option "
                        "\u203a Else).")},
        {"log, mapped below 0", 1, "1", "-1", false,
         QStringLiteral("no switched-on block has a number above 0 in this column (a logarithmic axis shows "
                        "only those).")},
        {"a limit of 2.5: rows 1 and 2 range the axis", 2.5, "0", "1", true, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRangeModel m(1);
        m.Model.SetInvalidValueCheck(&c.Limit);
        m.AddBlock(QStringLiteral("a"), QStringLiteral("on"), 0, {0.1, 0.2, 0.3, 0.4});
        int numbered = 0;
        double fill = 0;
        ASSERT_TRUE(m.Model.BlockTable(1)->ColumnRule(0, numbered, fill));
        ASSERT_EQ(numbered, 4);
        m.SetAxis(0, TAxisRow::Kind, QLatin1String(c.Kind));
        m.SetAxis(0, TAxisRow::Factor, QLatin1String(c.Factor));
        m.SetAxis(0, TAxisRow::AutoFlags, QStringLiteral("15"));
        QString message;
        EXPECT_EQ(AutoRangeAxis(m.Model, 0, 5, false, 0, &message), c.Ranged) << message.toStdString();
        if (c.Said.isEmpty())
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        else
            EXPECT_TRUE(message.endsWith(c.Said)) << message.toStdString();
    }
}
