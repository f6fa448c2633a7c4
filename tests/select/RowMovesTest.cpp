// A row move of a document table reaches whoever follows it once, by whichever way it was made:
// the document's own command, or the table moved by a view over it (a row dragged in a grid),
// with no window relaying it.
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using TMoves = std::vector<std::pair<int, int>>;

TEST(RowMoves, ALayoutMoveIsToldOnceAndMarksOnce)
{
    kvtest::TModelScope s;
    s.Model.SetDefaultDrawFormats();
    TMoves told;
    s.Model.Hooks.LayoutRowMoved = [&](int from, int to) { told.emplace_back(from, to); };
    s.Model.MoveLayoutRow(1, 3);
    EXPECT_EQ(told, (TMoves{{1, 3}}));
    EXPECT_EQ(s.Main.ModifiedMarks, 1);
    // A view's drag moves the table itself.
    kvtest::Writable(s.Model, TGraphTable::Pos).MoveRow(4, 2);
    EXPECT_EQ(told, (TMoves{{1, 3}, {4, 2}}));
    EXPECT_EQ(s.Main.ModifiedMarks, 2);
    // Refused moves are no moves.
    s.Model.MoveLayoutRow(0, 2);
    s.Model.MoveLayoutRow(2, 2);
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(s.Main.ModifiedMarks, 2);
}

TEST(RowMoves, AnAnnotationMoveIsToldOnceAndMarksOnce)
{
    TAnnotations notes;
    int marks = 0;
    notes.Hooks.Edit = [&](const TDocumentEdit& edit) {
        const bool changed = ApplyDocumentEdit(edit);
        marks += changed ? 1 : 0;
        return changed;
    };
    TMoves told;
    notes.Hooks.RowMoved = [&](TLegendKind kind, int from, int to) {
        EXPECT_EQ(kind, TLegendKind::Arrow);
        told.emplace_back(from, to);
    };
    TStringGridModel& arrows = kvtest::Writable(notes, TLegendKind::Arrow);
    arrows.SetRowCount(4);
    for (int row = 1; row < 4; ++row)
        arrows.SetCells(1, row, QString::number(row));
    notes.MoveLegendRow(TLegendKind::Arrow, 1, 3);
    EXPECT_EQ(told, (TMoves{{1, 3}}));
    EXPECT_EQ(marks, 1);
    arrows.MoveRow(3, 1);
    EXPECT_EQ(told, (TMoves{{1, 3}, {3, 1}}));
    EXPECT_EQ(marks, 2);
    EXPECT_EQ(arrows.Cells(1, 1), QStringLiteral("1"));
}

} // namespace
