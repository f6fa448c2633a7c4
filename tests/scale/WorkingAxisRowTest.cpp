#include <gtest/gtest.h>

#include "data/DoubleTbl.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/StringList.h"
#include "scale/AxisRecord.h"
#include "scale/rows/AxisRows.h"

#include <string>
#include <tuple>

// An axis row a drawing works on keeps what it chose as numbers: ranging it again and mapping
// it read those numbers, and the cells get the same texts as ranging the cells themselves.

namespace {

TStringList AxisRow(int kind, int flags, const char* max, const char* min, const char* pitch, const char* sub)
{
    TStringList row;
    for (int i = 0; i < 14; ++i)
        row.Add(QString());
    row.SetStrings(TAxisRow::Title, QStringLiteral("t"));
    row.SetStrings(TAxisRow::Factor, QStringLiteral("1"));
    row.SetStrings(TAxisRow::Offset, QStringLiteral("0"));
    row.SetStrings(TAxisRow::AutoFlags, QString::number(flags));
    row.SetStrings(TAxisRow::Max, QString::fromLatin1(max));
    row.SetStrings(TAxisRow::Min, QString::fromLatin1(min));
    row.SetStrings(TAxisRow::Pitch, QString::fromLatin1(pitch));
    row.SetStrings(TAxisRow::SubCount, QString::fromLatin1(sub));
    row.SetStrings(TAxisRow::Kind, QString::number(kind));
    return row;
}

constexpr int AllAuto = TAxisAuto::Min | TAxisAuto::Max | TAxisAuto::Pitch | TAxisAuto::SubCount;

// The same row ranged twice (as two panels sharing it are), once on its cells and once as a
// working row: the cells end with the same texts.
TEST(WorkingAxisRow, RangedTwiceEndsWithTheTextsOfTheCellsRangedTwice)
{
    struct TCase
    {
        const char* Name;
        TStringList Row;
        double Lo1, Hi1;
        int Target1;
        double Lo2, Hi2;
        int Target2;
        // A step given for the ranging only (as a coarser step for wide labels is): in the
        // cells as text, in the working row as a chosen number over a cell that has none.
        const char* GivenStep = nullptr;
    };
    const double day = EncodeDate(2024, 4, 30);
    const TCase cases[] = {
        {"ends that are sums of tenths", AxisRow(akNormalAuto, AllAuto, "0", "0", "0", "5"), 0.05, 0.29, 3,
         0.05, 0.29, 7},
        {"a step fixed by the user",
         AxisRow(akNormalAuto, TAxisAuto::Min | TAxisAuto::Max, "0", "0", "0.3", "3"), -1.05, 2.2, 5, -1.05,
         2.2, 9},
        {"logarithmic", AxisRow(akLog, AllAuto, "1", "1", "1", "5"), 0.02, 370, 5, 0.02, 370, 2},
        {"time of day", AxisRow(akTimeAuto, AllAuto, "0", "0", "0", "5"), day + 0.1, day + 0.35, 6, day + 0.1,
         day + 0.35, 3},
        {"fewer intervals the second time", AxisRow(akNormalAuto, AllAuto, "9", "2", "1", "2"), 1e-7, 3.3e-7,
         10, 1e-7, 3.3e-7, 2},
        {"a step given for the ranging",
         AxisRow(akNormalAuto, AllAuto & ~TAxisAuto::Pitch, "0", "0", "0", "5"), 12.3, 987.6, 8, 12.3, 987.6,
         8, "200"},
    };
    for (const TCase& c : cases) {
        TStringList cells = c.Row;
        TWorkingAxisRow work{c.Row, {}};
        if (c.GivenStep) {
            cells.SetStrings(TAxisRow::Pitch, QString::fromLatin1(c.GivenStep));
            work.Chosen.Pitch = QString::fromLatin1(c.GivenStep).toDouble();
        }
        QString message;
        // The same two scalings, one after the other, on the cells and on the working row.
        for (const auto& [target, lo, hi] :
             {std::tuple{c.Target1, c.Lo1, c.Hi1}, std::tuple{c.Target2, c.Lo2, c.Hi2}}) {
            ASSERT_TRUE(NiceAxisRange(cells, target, false, 0, lo, hi, DefaultInvalidValueCheck, &message))
                << c.Name;
            ASSERT_TRUE(NiceAxisRange(work, target, false, 0, lo, hi, DefaultInvalidValueCheck, &message))
                << c.Name;
        }
        for (const int col : {TAxisRow::Min, TAxisRow::Max, TAxisRow::Pitch, TAxisRow::SubCount})
            EXPECT_EQ(WorkingCellText(work, col).toStdString(), cells.Strings(col).toStdString())
                << c.Name << ", cell " << col;
        // The working row's own cells are as they were.
        EXPECT_EQ(work.Cells.Text(), c.Row.Text()) << c.Name;
        if (c.GivenStep)
            continue;
        TStringList written = c.Row;
        WriteChosenCells(work.Chosen, written);
        EXPECT_EQ(written.Text(), cells.Text()) << c.Name;
    }
}

// A chosen end is mapped as the number it is, not as the text it will be written as.
TEST(WorkingAxisRow, ChosenNumbersAreReadAsTheyAre)
{
    const double low = 0.1 + 0.2;
    ASSERT_NE(low, 0.3);
    TWorkingAxisRow work{AxisRow(akNormalAuto, 0, "5", "-5", "1", "5"), {}};
    work.Chosen.Min = low;
    work.Chosen.MinTextPitch = 0.1;
    work.Chosen.Pitch = 0.1;
    TDrawAxis axis;
    ASSERT_TRUE(ReadAxisRow(axis, work, nullptr));
    EXPECT_EQ(AxisMin(axis), low);
    EXPECT_EQ(AxisMax(axis), 5); // not chosen: the cell
    EXPECT_EQ(AxisPitch(axis), 0.1);
    EXPECT_EQ(WorkingCellText(work, TAxisRow::Min), QStringLiteral("0.3"));
    EXPECT_EQ(WorkingCellText(work, TAxisRow::Max), QStringLiteral("5"));
}

} // namespace
