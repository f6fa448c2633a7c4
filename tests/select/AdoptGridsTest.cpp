#include "data/DoubleTbl.h"
#include "platform/ui/GridModel.h"
#include "tests/select/SelectFakes.h"

#include <gtest/gtest.h>

namespace {

// The window shows the model in its own grids: handing the tables over keeps every cell, the
// data tables and the current rows, and the model works on the new grids from then on.
TEST(ModelGrids, AdoptedGridsCarryTheTables)
{
    // The grids outlive the model that works on them, as the window's do.
    TStringGridModel axis, block, pos;
    kvtest::TModelScope s;
    TGraphModel& m = s.Model;
    s.AddDataColumns(2);
    m.AssignAxis(6, TAxisId::Y1);
    m.SetDefaultDrawFormats();
    m.StrGridPos->SetRow(3);
    TDoubleTbl* table = m.RegisterBlock(u"f"_qs, u"f"_qs, QString(), u"a"_qs, true);

    m.AdoptGrids(axis, block, pos);
    EXPECT_EQ(m.StrGridAxis, &axis);
    EXPECT_EQ(m.StrGridBlock, &block);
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

    // The model goes on in the new grids.
    m.AddAxisColumn(u"more"_qs, 9, 0);
    EXPECT_EQ(axis.RowCount(), 8);
    EXPECT_EQ(m.RegisterBlock(u"f"_qs, u"f"_qs, QString(), u"a"_qs, false), table);
    EXPECT_EQ(table->ColCount, 7);
}

} // namespace
