#include "common/ProjectBounds.h"
#include "data/DoubleTbl.h"
#include "data/Equation.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "select/AutoRange.h"
#include "tests/data/DataFakes.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/KeptTitleCases.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kvtest::RowCells;
using kvtest::TModelScope;

QString Mark(const TGraphModel& m, int row)
{
    return m.StrGridAxis->Cells(TAxisRow::AxisMark, row);
}

TEST(AxisTable, FreshTableHoldsTheFiveEquationRows)
{
    TModelScope s;
    const TStringGridModel& g = *s.Model.StrGridAxis;
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.ColCount(), TAxisRow::ColCount);
    EXPECT_EQ(g.FixedCols(), 2);
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.Cells(TAxisRow::Tag, 0), u"A"_qs);
    EXPECT_EQ(g.Cells(TAxisRow::Tag, 4), u"E"_qs);
    EXPECT_EQ(g.Cells(TAxisRow::Title, 2), u"User Trans. Equ. C"_qs);
    EXPECT_EQ(s.Model.RowX, -1);
    EXPECT_EQ(s.Model.RowZ, -1);
}

TEST(AxisTable, InitAxisRowWritesTheDefaults)
{
    TModelScope s;
    s.AddDataColumns(3);
    kvtest::Writable(s.Model, TGraphTable::Axis).SetCells(TAxisRow::AxisMark, 7, u"Y2"_qs);
    kvtest::Writable(s.Model, TGraphTable::Axis).SetCells(TAxisRow::Max, 7, u"99"_qs);
    s.Model.InitAxisRow(7, u"T"_qs);
    EXPECT_EQ(RowCells(*s.Model.StrGridAxis, 7, 0, 13),
              QStringList({u"3"_qs, QString(), u"T"_qs, u"1"_qs, u"0"_qs, u"15"_qs, u"0"_qs, u"0"_qs, u"0"_qs,
                           u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));
}

TEST(AxisTable, AssignAxisSequences)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(6); // rows 5 .. 10

    // The row leaves the axis it fed; the axis leaves its old row.
    m.AssignAxis(6, TAxisId::X);
    m.AssignAxis(8, TAxisId::Y1);
    m.AssignAxis(6, TAxisId::Y1);
    EXPECT_EQ(m.RowX, -1);
    EXPECT_EQ(m.RowY[0], 6);
    EXPECT_EQ(Mark(m, 6), u"Y1"_qs);
    EXPECT_EQ(Mark(m, 8), QString());

    // No row: the axis is cleared.
    m.AssignAxis(9, TAxisId::R3);
    EXPECT_EQ(Mark(m, 9), u"R3"_qs);
    m.AssignAxis(-1, m.RowR[2], u"R3"_qs);
    EXPECT_EQ(m.RowR[2], -1);
    EXPECT_EQ(Mark(m, 9), QString());

    // A row equal to the row count counts as none.
    m.AssignAxis(10, TAxisId::Z);
    m.AssignAxis(m.StrGridAxis->RowCount(), TAxisId::Z);
    EXPECT_EQ(m.RowZ, -1);
    EXPECT_EQ(Mark(m, 10), QString());

    // The same row again: the field and the marker keep it; nothing changed, nothing is marked.
    m.AssignAxis(5, TAxisId::X);
    s.Main.ModifiedMarks = 0;
    m.AssignAxis(5, TAxisId::X);
    EXPECT_EQ(m.RowX, 5);
    EXPECT_EQ(Mark(m, 5), u"X"_qs);
    EXPECT_EQ(s.Main.ModifiedMarks, 0);

    // An axis field that points past the table never writes outside it.
    m.RowR[4] = 50;
    m.AssignAxis(7, TAxisId::R5);
    EXPECT_EQ(m.RowR[4], 7);
    EXPECT_EQ(m.StrGridAxis->RowCount(), 11);
}

TEST(AxisTable, MenuCommands)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(4);
    // The axis menu's items carry their axis as a Tag.
    TAxisId axis = TAxisId::X;
    ASSERT_TRUE(AxisFromMenuTag(-2, axis));
    m.AssignAxis(6, axis);
    EXPECT_EQ(m.RowR[1], 6);
    EXPECT_FALSE(AxisFromMenuTag(7, axis)); // no axis has this Tag
    EXPECT_EQ(m.RowR[1], 6);
    EXPECT_EQ(Mark(m, 6), u"R2"_qs);

    m.AssignAxis(5, TAxisId::X);
    m.ClearAxisOfRow(5); // X only moves, it is never cleared
    EXPECT_EQ(m.RowX, 5);
    m.ClearAxisOfRow(8); // feeds nothing
    EXPECT_EQ(m.RowR[1], 6);
    m.ClearAxisOfRow(6);
    EXPECT_EQ(m.RowR[1], -1);
    EXPECT_EQ(Mark(m, 6), QString());
}

TEST(AxisTable, InitAxisGridDropsAssignmentsIntoAndBeyondTheTable)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(3);
    m.AssignAxis(5, TAxisId::X);
    m.AssignAxis(2, TAxisId::Y1);
    m.AssignAxis(7, TAxisId::R1);
    int boxResets = 0;
    m.Hooks.AxisTableReset = [&] { ++boxResets; };
    m.UserEqu[0] = u"%1*2"_qs;
    m.InitAxisGrid();
    EXPECT_EQ(m.StrGridAxis->RowCount(), 5);
    EXPECT_EQ(m.RowY[0], -1);
    EXPECT_EQ(Mark(m, 2), QString());
    // Rows 5 and 7 no longer exist: the axes do not wait for whatever column lands there.
    EXPECT_EQ(m.RowX, -1);
    EXPECT_EQ(m.RowR[0], -1);
    s.AddDataColumns(3);
    EXPECT_EQ(m.RowX, -1);
    EXPECT_EQ(boxResets, 1) << "the equation box is emptied";
    EXPECT_EQ(m.UserEqu[0], u"%1*2"_qs);
}

TEST(AxisTable, AddAxisColumnKeepsKeysAndEscapesLineFeeds)
{
    TModelScope s;
    s.Model.AddAxisColumn(u"a\nb"_qs, 12, 20);
    const TStringGridModel& g = *s.Model.StrGridAxis;
    EXPECT_EQ(g.Cells(TAxisRow::Title, 5), u"a\\nb"_qs);
    EXPECT_EQ(g.Cells(TAxisRow::Tag, 5), u"1"_qs);
    EXPECT_EQ(g.Cells(TAxisRow::SourceCol, 5), u"12"_qs);
    EXPECT_EQ(g.Cells(TAxisRow::SourceEnd, 5), u"20"_qs);
}

// A title longer than a project keeps one is kept cut there, between characters, and says
// so; as long a title, a line break held as two characters, is kept whole.
TEST(AxisTable, AddAxisColumnCutsATitleLongerThanAProjectKeeps)
{
    const QString pair = QStringLiteral("\U00020BB7");
    const qsizetype bound = MaxColumnTitleChars;
    const struct
    {
        const char* what;
        QString title;
        QString kept;
        bool cut;
    } cases[] = {
        {"as long as the bound", QString(bound, u'x'), QString(bound, u'x'), false},
        {"one longer", QString(bound + 1, u'x'), QString(bound, u'x'), true},
        {"an n past the bound", QString(bound, u'x') + u"nn"_qs, QString(bound, u'x'), true},
        {"a pair across the bound", QString(bound - 1, u'x') + pair + u"yz"_qs, QString(bound - 1, u'x') + pair,
         true},
        {"pairs only", pair.repeated(bound + 3), pair.repeated(bound), true},
        {"a line break held as two", QString(bound - 2, u'x') + u"\n"_qs, QString(bound - 2, u'x') + u"\\n"_qs,
         false},
        {"a line break past the bound", QString(bound - 1, u'x') + u"\n"_qs, QString(bound - 1, u'x'),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TModelScope s;
        const TGraphModel::TTitleKept kept = s.Model.AddAxisColumn(c.title, 3, 0);
        EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::Title, 5), c.kept);
        EXPECT_EQ(kept.Cut, c.cut);
        EXPECT_FALSE(kept.Replaced);
    }
}

// The axis table holds each title of the shared table as a project keeps it, and says what
// befell it as that does.
TEST(AxisTable, AddAxisColumnKeepsEveryTitleAsAProjectKeepsIt)
{
    for (const kvtest::TKeptTitleCase& c : kvtest::KeptTitleCases()) {
        SCOPED_TRACE(c.What);
        TModelScope s;
        const TGraphModel::TTitleKept kept = s.Model.AddAxisColumn(c.Title, 3, 0);
        EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::Title, 5), c.Kept);
        EXPECT_EQ(kept.Replaced, c.Replaced);
        EXPECT_EQ(kept.Cut, c.Cut);
    }
}

TEST(AxisTable, AddAxisColumnRestoresTheSavedRowWithTheSameKeys)
{
    TModelScope s;
    // Row 3 is an equation row and never compared; of rows 5 and 6 the lower wins.
    s.Main.Project = kvtest::IniFromText(u"[Axis]\nCount=7\n"
                                         "3=D,,eq,1,0,15,0,0,0,0,0,7,9,0\n"
                                         "5=9,Y1,Speed,2,1,12,100,-5,10,4,3,7,9,2\n"
                                         "6=9,X,Other,3,3,3,3,3,3,3,3,7,9,3\n"_qs);
    s.Model.AddAxisColumn(u"raw"_qs, 7, 9);
    EXPECT_EQ(RowCells(*s.Model.StrGridAxis, 5, 0, 13),
              QStringList({u"1"_qs, QString(), u"Speed"_qs, u"2"_qs, u"1"_qs, u"12"_qs, u"100"_qs, u"-5"_qs,
                           u"10"_qs, u"4"_qs, u"3"_qs, u"7"_qs, u"9"_qs, u"2"_qs}));
    // Other keys keep the defaults.
    s.Model.AddAxisColumn(u"raw2"_qs, 7, 10);
    EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::Title, 6), u"raw2"_qs);
    EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::AutoFlags, 6), u"15"_qs);
}

TEST(AxisTable, UnboundProjectRestoresNothing)
{
    TModelScope s;
    s.Main.Project.reset();
    s.Model.AddAxisColumn(u"raw"_qs, 0, 0);
    EXPECT_EQ(s.Model.StrGridAxis->Cells(TAxisRow::Title, 5), u"raw"_qs);
    TStringList saved;
    s.Model.ReadAxisSection(saved);
    EXPECT_EQ(saved.Count(), 0);
}

TEST(UserEquations, ExpandTokens)
{
    TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(8); // 13 rows: data columns 1 .. 8
    m.AssignAxis(5, TAxisId::X);
    const struct
    {
        const char* stored;
        const char* expanded;
    } cases[] = {
        {"%1*2", ",5,*2"},         // data column 1 is row 5
        {"%X+%a", ",5,+,0,"},      // either letter case
        {"sqrt(%c)", "sqrt(,2,)"}, // equation C is row 2
        {"%8/%9", ",12,/%9"},      // there is no data column 9
        {"%10", ",5,0"},           // no data column 10; data column 1's token is its prefix
        {"%%2", "%,6,"},           // only the second "%" starts a token
        {"%F+%0", "%F+%0"},        // no row has these tokens
        {"", ""},
        {"1,5", "1,5"}, // the user's own commas pass unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        m.UserEqu[1] = QString::fromLatin1(c.stored);
        EXPECT_EQ(m.ExpandUserEquation(1), QString::fromLatin1(c.expanded));
    }
    EXPECT_EQ(m.ExpandUserEquation(5), QString());
    EXPECT_EQ(m.ExpandUserEquation(-1), QString());
}

TEST(UserEquations, LongerTokensFirstAndUnassignedX)
{
    TModelScope s;
    s.AddDataColumns(20); // 25 rows
    s.Model.UserEqu[0] = u"%12-%1"_qs;
    EXPECT_EQ(s.Model.ExpandUserEquation(0), u",16,-,5,"_qs);
    s.Model.UserEqu[0] = u"%x"_qs;
    EXPECT_EQ(s.Model.ExpandUserEquation(0), u",-1,"_qs);
}

TEST(UserEquations, CommitRecomputesTheEditedColumnAndThoseThatReadIt)
{
    TModelScope s;
    const TEvaluateEquation calc = kvtest::LoadEquationLibrary();
    ASSERT_NE(calc, nullptr);
    s.Model.SetEvaluator(&calc);
    TGraphModel& m = s.Model;
    s.AddDataColumns(1);
    TDoubleTbl* table = m.RegisterBlock(u"f"_qs, u"f"_qs, QString(), QString(), true);
    table->AddRow({3.0});
    m.UserEqu[0] = u"%1*2"_qs;
    m.UserEqu[1] = u"%A+1"_qs;
    table->Recalc(-1);
    EXPECT_EQ(table->GetValue(0, 0), 6.0);
    EXPECT_EQ(table->GetValue(0, 1), 7.0);

    s.Main.ModifiedMarks = 0;
    m.CommitUserEquation(0, u"%1*10"_qs);
    EXPECT_EQ(m.UserEqu[0], u"%1*10"_qs);
    EXPECT_EQ(table->GetValue(0, 0), 30.0);
    EXPECT_EQ(table->GetValue(0, 1), 31.0) << "B reads A";
    EXPECT_GT(s.Main.ModifiedMarks, 0);
    EXPECT_EQ(s.Main.StatusTexts, QStringList({u"Now calcurate User Trans. equ"_qs, QString()}));

    // Without a window nothing is pending; a window's pending edit is taken when asked for.
    s.Main.ModifiedMarks = 0;
    m.TakePendingEdits();
    EXPECT_EQ(s.Main.ModifiedMarks, 0);
    m.Hooks.TakePendingEdits = [&] { m.CommitUserEquation(0, u"%1*20"_qs); };
    m.TakePendingEdits();
    EXPECT_EQ(table->GetValue(0, 0), 60.0);
}

// A comma the user writes between the arguments of a function stays in the equation: the
// column numbers the expansion puts in are still read as columns, the user's commas go to the
// evaluator. The expanded text itself still shows the user's comma as it was written.
TEST(UserEquations, TheUsersCommasSeparateFunctionArguments)
{
    TModelScope s;
    const TEvaluateEquation calc = kvtest::LoadEquationLibrary();
    ASSERT_NE(calc, nullptr);
    s.Model.SetEvaluator(&calc);
    TGraphModel& m = s.Model;
    s.AddDataColumns(3); // rows 5, 6, 7: %1, %2, %3
    TDoubleTbl* table = m.RegisterBlock(u"f"_qs, u"f"_qs, QString(), QString(), true);
    table->AddRow({1234.0, 5.0, 7.0});
    table->AddRow({250.0, -2.0, 1.0});
    const struct
    {
        const char* equation;
        double row0;
        double row1;
    } cases[] = {
        {"mod(%1,100)", 34.0, 50.0},
        {"max(%1/10000,0)", 0.1234, 0.025},
        {"mod(7,4)+%1/10000", 3.1234, 3.025},
        {"max(%2,%3)", 7.0, 1.0},
        {"min(%2, max(%3,6), 3)", 3.0, -2.0},
        {"%1*2+%B", 1234.0 * 2 + 5.0, 250.0 * 2 - 2.0}, // B (below) read after it is computed
    };
    m.UserEqu[1] = u"%2"_qs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.equation);
        m.UserEqu[0] = QString::fromLatin1(c.equation);
        table->Recalc(-1);
        EXPECT_DOUBLE_EQ(table->GetValue(0, 0), c.row0);
        EXPECT_DOUBLE_EQ(table->GetValue(1, 0), c.row1);
        EXPECT_TRUE(m.WhyEquationFails(0).isEmpty()) << m.WhyEquationFails(0).toStdString();
    }
    m.UserEqu[0] = u"mod(%1,100)"_qs;
    EXPECT_EQ(m.ExpandUserEquation(0), u"mod(,5,,100)"_qs);
    EXPECT_EQ(m.ExpandUserEquationParts(0), QStringList({u"mod("_qs, u"5"_qs, u",100)"_qs}));
    m.UserEqu[0] = u"%1*2+%B"_qs;
    EXPECT_EQ(m.ExpandUserEquationParts(0),
              QStringList({QString(), u"5"_qs, u"*2+"_qs, u"1"_qs, QString()}));
}

// An equation that gives no number in any block says which equation it is and why, on the
// status bar when it is committed and after the reason its axis gets no range.
TEST(UserEquations, AnEquationWithoutANumberSaysWhy)
{
    TModelScope s;
    const TEvaluateEquation calc = kvtest::LoadEquationLibrary();
    ASSERT_NE(calc, nullptr);
    s.Model.SetEvaluator(&calc);
    TGraphModel& m = s.Model;
    s.AddDataColumns(2);
    TDoubleTbl* table = m.RegisterBlock(u"f"_qs, u"f"_qs, QString(), QString(), true);
    table->AddRow({4.0, MissingValue});
    table->AddRow({9.0, MissingValue});
    const struct
    {
        const char* equation;
        const char* says; // empty: the equation gives a number
    } cases[] = {
        {"sqrt(%1)", ""},
        {"", ""},
        {"%9*2", "Equation C \"%9*2\" gives no number: \"%9\" names no column (the data columns are %1 to %2, "
                 "the equations %A to %E, the X axis %x)."},
        {"max(%1,", "Equation C \"max(%1,\" gives no number: it cannot be computed: row 1 reads \"max((4),\"."},
        {"nosuch(%1)", "Equation C \"nosuch(%1)\" gives no number: it cannot be computed: row 1 reads "
                       "\"nosuch((4))\"."},
        {"%2+1", "Equation C \"%2+1\" gives no number: the columns it reads hold no number in any row."},
        {"%x", "Equation C \"%x\" gives no number: %x stands for the X axis, and no column is on the X axis."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.equation);
        s.Main.StatusTexts.clear();
        m.CommitUserEquation(2, QString::fromLatin1(c.equation));
        EXPECT_EQ(m.UserEqu[2], QString::fromLatin1(c.equation));
        EXPECT_EQ(m.WhyEquationFails(2), QString::fromUtf8(c.says));
        ASSERT_FALSE(s.Main.StatusTexts.isEmpty());
        EXPECT_EQ(s.Main.StatusTexts.back(), QString::fromUtf8(c.says));
        QString message;
        const bool ranged = AutoRangeAxis(m, 2, 5, false, 0, &message);
        EXPECT_EQ(ranged, *c.says == '\0') << message.toStdString();
        if (!ranged) {
            EXPECT_TRUE(message.endsWith(QStringLiteral(" in this column. ") + QString::fromUtf8(c.says)))
                << message.toStdString();
        }
    }
}

TEST(AxisRange, ZoomedRangeRoundsToSubDivisions)
{
    const struct
    {
        const char* name;
        const char* pitch;
        const char* sub;
        const char* flags;
        double newMin;
        double newMax;
        const char* min;
        const char* max;
        const char* flagsAfter;
    } cases[] = {
        {"rounded outwards", "10", "5", "15", 3.3, 17.1, "2", "18", "12"},
        {"no pitch", "0", "5", "15", 3.3, 17.1, "3.3", "17.1", "12"},
        {"no sub-divisions", "10", "0", "15", 3.3, 17.1, "3.3", "17.1", "12"},
        {"pitch not a value", "x", "5", "15", 3.3, 17.1, "3.3", "17.1", "12"},
        {"falling axis", "-10", "5", "15", 3.3, 17.1, "4", "16", "12"},
        {"one sub-division: whole pitches", "10", "1", "15", 3.3, 17.1, "0", "20", "12"},
        {"sub-divisions below zero", "10", "-1", "15", 3.3, 17.1, "3.3", "17.1", "12"},
        {"maximum beyond the limit", "0", "0", "15", 3.3, 1e25, "3.3", "old", "12"},
        {"not a number", "0", "0", "3", std::nan(""), 5.0, "old", "5", "0"},
        {"flags not an integer", "0", "0", "auto", 1.0, 2.0, "1", "2", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TModelScope s;
        s.AddDataColumns(1);
        TStringGridModel& g = kvtest::Writable(s.Model, TGraphTable::Axis);
        g.SetCells(TAxisRow::Pitch, 5, QString::fromLatin1(c.pitch));
        g.SetCells(TAxisRow::SubCount, 5, QString::fromLatin1(c.sub));
        g.SetCells(TAxisRow::AutoFlags, 5, QString::fromLatin1(c.flags));
        g.SetCells(TAxisRow::Min, 5, u"old"_qs);
        g.SetCells(TAxisRow::Max, 5, u"old"_qs);
        s.Model.SetAxisRange(5, c.newMin, c.newMax);
        EXPECT_EQ(g.Cells(TAxisRow::Min, 5), QString::fromLatin1(c.min));
        EXPECT_EQ(g.Cells(TAxisRow::Max, 5), QString::fromLatin1(c.max));
        EXPECT_EQ(g.Cells(TAxisRow::AutoFlags, 5), QString::fromLatin1(c.flagsAfter));
    }
}

// A log axis steps in decades, its pitch the decades of a step (none given: one): a zoomed
// range goes out to whole steps.
TEST(AxisRange, ZoomedRangeOnALogAxisRoundsToWholeStepsOfDecades)
{
    const struct
    {
        const char* name;
        const char* pitch;
        double newMin;
        double newMax;
        const char* min;
        const char* max;
    } cases[] = {
        {"a decade a step", "1", 0.3, 50, "0.1", "100"},
        {"no pitch: a decade a step", "0", 0.3, 50, "0.1", "100"},
        {"two decades a step", "2", 0.3, 50, "0.01", "100"},
        {"half a decade a step", "0.5", 0.5, 20, "0.316227766016838", "31.6227766016838"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TModelScope s;
        s.AddDataColumns(1);
        TStringGridModel& g = kvtest::Writable(s.Model, TGraphTable::Axis);
        g.SetCells(TAxisRow::Kind, 5, QString::number(akLog));
        g.SetCells(TAxisRow::Pitch, 5, QString::fromLatin1(c.pitch));
        g.SetCells(TAxisRow::SubCount, 5, u"5"_qs);
        s.Model.SetAxisRange(5, c.newMin, c.newMax);
        EXPECT_EQ(g.Cells(TAxisRow::Min, 5), QString::fromLatin1(c.min));
        EXPECT_EQ(g.Cells(TAxisRow::Max, 5), QString::fromLatin1(c.max));
    }
}

} // namespace
