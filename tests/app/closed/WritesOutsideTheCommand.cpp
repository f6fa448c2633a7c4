// Code that holds the open project reads its tables (the graph model's and the annotations')
// but cannot write them: each case below is a write that must not compile (the suite builds one
// case at a time and expects the compiler's refusal); READS must compile. The owners' own
// edits, run as the project's command, are the only writers.
#include "app/Project.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "select/Legend.h"
#include "select/DocumentEdit.h"
#include "select/Select.h"

#include <memory>

int Touch(TProject& project, const TGraphModel& seen, TStringGridView& view)
{
    TGraphModel& model = project.Model();
    int n = 0;
#if defined(READS)
    // Reading is open to all: a cell, the counts, a row, a look-up, a view over the table, and
    // a change handed to the command.
    n += model.StrGridAxis->Cells(0, 5).size() + model.StrGridBlock->RowCount() + seen.StrGridPos->ColCount();
    n += model.Table(TGraphTable::Block).FindInColumn(0, QStringLiteral("x"));
    n += static_cast<int>(model.StrGridAxis->RowCells(5).size());
    n += project.Annotations().StrGridText->RowCount() + project.Annotations().Grid(TLegendKind::File).ColCount();
    view.ShowTable(*model.StrGridBlock);
    TDocumentEdit edit = TDocumentEdit::CellTexts(QStringLiteral("typed"), *model.StrGridAxis);
    edit.Set(2, 5, QStringLiteral("title"));
    n += project.Edit(edit) ? 1 : 0;
#elif defined(SET_CELL)
    model.StrGridAxis->SetCells(2, 5, QStringLiteral("title"));
#elif defined(SET_CELL_CONST_MODEL)
    seen.StrGridBlock->SetCells(2, 1, QStringLiteral("off"));
#elif defined(SET_ROW_COUNT)
    model.StrGridBlock->SetRowCount(1);
#elif defined(SWAP_ROWS)
    model.StrGridPos->ExchangeRows(1, 2);
#elif defined(MOVE_ROW)
    model.Table(TGraphTable::Block).MoveRow(1, 2);
#elif defined(PERMUTE_ROWS)
    model.StrGridBlock->PermuteRows({0, 2, 1});
#elif defined(SET_ROW_OBJECT)
    model.StrGridBlock->SetRowObject(1, nullptr);
#elif defined(SET_ROWS)
    model.StrGridAxis->SetRows(5, TStringList());
#elif defined(WRITABLE_POINTER)
    TStringGridModel* table = model.StrGridAxis;
    table->SetCells(2, 5, QStringLiteral("title"));
#elif defined(VIEW_GIVEN_DOCUMENT_TABLE)
    view.SetTable(model.StrGridBlock);
#elif defined(EDIT_TABLE_WRITTEN)
    TDocumentEdit edit = TDocumentEdit::CellTexts(QStringLiteral("typed"), *model.StrGridAxis);
    edit.Table->SetCells(2, 5, QStringLiteral("title"));
#elif defined(MODEL_WRITABLE)
    model.Writable(TGraphTable::Axis).SetCells(2, 5, QStringLiteral("title"));
#elif defined(ANNOTATION_CELL)
    project.Annotations().StrGridText->SetCells(1, 1, QStringLiteral("note"));
#elif defined(ANNOTATION_ROW_COUNT)
    project.Annotations().Grid(TLegendKind::Arrow).SetRowCount(1);
#elif defined(ANNOTATION_MOVE_ROW)
    project.Annotations().StrGridFile->MoveRow(1, 2);
#else
#error "name one case"
#endif
    (void)seen;
    (void)view;
    return n;
}
