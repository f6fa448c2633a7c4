#include "data/DoubleTbl.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "tests/select/SelectFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A view laid over the model's tables shows them as they are: every cell, the data tables and
// the current rows stay the model's, and a change on either side is the same change.
TEST(ModelTables, ViewsShowTheModelsOwnTables)
{
    kvtest::TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(2);
    m.AssignAxis(6, TAxisId::Y1);
    m.SetDefaultDrawFormats();
    m.SetCurrentRow(TGraphTable::Pos, 3);
    TDoubleTbl* table = m.RegisterBlock(u"f"_qs, u"f"_qs, QString(), u"a"_qs, true);

    TStringGridView axis, block, pos;
    axis.ShowTable(*m.StrGridAxis);
    block.ShowTable(*m.StrGridBlock);
    pos.ShowTable(*m.StrGridPos);
    pos.SetRow(m.CurrentRow(TGraphTable::Pos));
    EXPECT_EQ(&axis.Table(), m.StrGridAxis);
    EXPECT_FALSE(axis.OwnsTable());
    EXPECT_EQ(axis.RowCount(), 7);
    EXPECT_EQ(axis.ColCount(), TAxisRow::ColCount);
    EXPECT_EQ(axis.FixedCols(), 2);
    EXPECT_EQ(axis.FixedRows(), 0);
    EXPECT_EQ(axis.Cells(TAxisRow::AxisMark, 6), u"Y1"_qs);
    EXPECT_EQ(block.FixedRows(), 1);
    EXPECT_EQ(block.Cells(TBlockRow::defaultName, 1), u"f(a)"_qs);
    EXPECT_EQ(m.BlockTable(1), table);
    EXPECT_EQ(pos.Row(), 3);
    EXPECT_EQ(pos.Cells(TDrawFormatRow::Title, 0), u"Title"_qs);

    // The model's changes are the view's, without a copy.
    m.AddAxisColumn(u"more"_qs, 9, 0);
    EXPECT_EQ(axis.RowCount(), 8);
    EXPECT_EQ(axis.Cells(TAxisRow::Title, 7), u"more"_qs);
    EXPECT_EQ(m.RegisterBlock(u"f"_qs, u"f"_qs, QString(), u"a"_qs, false), table);
    EXPECT_EQ(table->ColCount, 7);
    m.DeleteLayoutRow(2);
    EXPECT_EQ(m.CurrentRow(TGraphTable::Pos), 2) << "the layout shown goes to the one before";
    EXPECT_EQ(pos.Row(), 2) << "the view's current row went with its row";

    // A view only shows the document's table: what it is told to write goes nowhere, so a
    // window cannot change the document past its command.
    const QString sw = m.StrGridBlock->Cells(TBlockRow::sw, 1);
    block.SetCells(TBlockRow::sw, 1, u"off"_qs);
    block.SetRowCount(1);
    block.ExchangeRows(0, 1);
    block.MoveRow(1, 0);
    EXPECT_EQ(block.WritableTable(), nullptr);
    EXPECT_EQ(m.StrGridBlock->Cells(TBlockRow::sw, 1), sw);
    EXPECT_EQ(m.StrGridBlock->RowCount(), 2);
    EXPECT_EQ(m.StrGridBlock->Cells(TBlockRow::defaultName, 1), u"f(a)"_qs);

    // Views that go leave the tables, their objects and current rows as they were.
    const int rows = m.StrGridPos->RowCount();
    pos.SetTable(nullptr);
    EXPECT_TRUE(pos.OwnsTable());
    EXPECT_EQ(m.StrGridPos->RowCount(), rows);
    EXPECT_EQ(m.CurrentRow(TGraphTable::Pos), 2);
    EXPECT_EQ(m.BlockTable(1), table);
}

// The current row the model keeps goes with its row through every row operation of its table,
// exactly as a view's current row over the same table does.
TEST(ModelTables, CurrentRowGoesWithItsRowLikeAViews)
{
    struct Case
    {
        const char* what;
        int current;
        std::function<void(TStringGridModel&)> change;
        int expected;
    };
    const Case cases[] = {
        {"a row before moves below", 5, [](TStringGridModel& t) { t.MoveRow(2, 8); }, 4},
        {"the row itself moves", 5, [](TStringGridModel& t) { t.MoveRow(5, 1); }, 1},
        {"the row itself moves down", 5, [](TStringGridModel& t) { t.MoveRow(5, 8); }, 8},
        // A row moved onto the current row's place pushes it aside: up when the row came from
        // above, down when it came from below; a move that stops short of it leaves it.
        {"a row before moves onto it", 5, [](TStringGridModel& t) { t.MoveRow(2, 5); }, 4},
        {"a row after moves onto it", 5, [](TStringGridModel& t) { t.MoveRow(8, 5); }, 6},
        {"a row before moves to just above it", 5, [](TStringGridModel& t) { t.MoveRow(2, 4); }, 5},
        {"a row after moves to just below it", 5, [](TStringGridModel& t) { t.MoveRow(8, 6); }, 5},
        {"a row before goes", 5, [](TStringGridModel& t) { t.DeleteRow(3); }, 4},
        {"the row itself goes", 5, [](TStringGridModel& t) { t.DeleteRow(5); }, 5},
        {"the last row goes", 9, [](TStringGridModel& t) { t.DeleteRow(9); }, 8},
        {"rows go in one pass", 6,
         [](TStringGridModel& t) { t.DeleteRows(1, [](int r) { return r % 2 == 0; }); }, 4},
        {"rows are reversed", 2,
         [](TStringGridModel& t) {
             t.PermuteRows({0, 9, 8, 7, 6, 5, 4, 3, 2, 1});
         },
         8},
        {"an insert keeps the place", 4, [](TStringGridModel& t) { t.InsertBlankRow(2); }, 4},
        {"an exchange keeps the place", 4, [](TStringGridModel& t) { t.ExchangeRows(4, 7); }, 4},
        {"the table shrinks", 8, [](TStringGridModel& t) { t.SetRowCount(4); }, 3},
        {"header rows grow", 1, [](TStringGridModel& t) { t.SetFixedRows(3); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStringGridModel table;
        table.SetRowCount(10);
        TTableRowCursor cursor(table);
        TStringGridView view;
        view.SetTable(&table);
        cursor.SetRow(c.current);
        view.SetRow(c.current);
        c.change(table);
        EXPECT_EQ(cursor.Row(), c.expected);
        EXPECT_EQ(view.Row(), c.expected);
    }
}

// Two views over one table each keep their own current cell, selection and scroll position
// while the table's rows move and go under them; row heights stay with their rows.
TEST(ModelTables, TwoViewsKeepTheirOwnStateOverOneTable)
{
    TStringGridModel table;
    table.SetColCount(4);
    table.SetRowCount(40);
    for (int r = 0; r < table.RowCount(); ++r)
        table.SetCells(1, r, QString::number(r));
    TStringGridView a, b;
    for (TStringGridView* v : {&a, &b}) {
        v->SetTable(&table);
        v->SetClientSize(200, 120);
    }
    a.FocusCell(2, 5, true);
    a.FocusCell(3, 7, false);
    b.FocusCell(1, 30, true);
    b.SetRowHeights(30, 40);
    ASSERT_GT(b.TopRow(), 1);

    table.MoveRow(30, 2);
    EXPECT_EQ(b.Row(), 2);
    EXPECT_EQ(b.Cells(1, b.Row()), u"30"_qs);
    EXPECT_EQ(b.RowHeights(2), 40) << "the height went with its row";
    EXPECT_EQ(a.RowHeights(2), a.DefaultRowHeight()) << "the other view's heights are its own";
    EXPECT_EQ(a.Row(), 8);
    EXPECT_EQ(a.Cells(1, a.Row()), u"7"_qs) << "a current row between moves down with its row";
    EXPECT_EQ(a.Col(), 3);

    table.DeleteRow(4);
    EXPECT_EQ(a.Row(), 7);
    EXPECT_EQ(a.Cells(1, a.Row()), u"7"_qs);
    EXPECT_EQ(a.Selection(), (TGridRect{3, 7, 3, 7}))
        << "a row that went along collapses the selection onto it";
    EXPECT_EQ(b.Row(), 2);
    EXPECT_EQ(b.Col(), 1);
    EXPECT_EQ(a.Col(), 3);
    EXPECT_NE(a.TopRow(), b.TopRow());
}

// A view whose table goes first shows an empty table of its own and goes on working; a table
// outliving its views is the usual case and needs nothing.
TEST(ModelTables, AViewOutlivingItsTableFallsBackToItsOwn)
{
    auto table = std::make_unique<TStringGridModel>();
    table->SetRowCount(12);
    TStringGridView view;
    view.SetTable(table.get());
    view.SetRow(10);
    {
        TStringGridView other;
        other.SetTable(table.get());
    }
    table->SetCells(1, 10, u"still heard"_qs);
    table.reset();
    EXPECT_TRUE(view.OwnsTable());
    EXPECT_EQ(view.RowCount(), 5);
    EXPECT_LT(view.Row(), view.RowCount());
    view.SetCells(1, 1, u"x"_qs);
    EXPECT_EQ(view.Cells(1, 1), u"x"_qs);
}

} // namespace
