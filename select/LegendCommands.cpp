#include "select/Legend.h"

#include "common/GridHelpers.h"
#include "common/IniLists.h"
#include "common/ProjectLines.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

const QString On = QStringLiteral("on");
const QString Off = QStringLiteral("off");

bool IsDataRow(const TStringGridModel& grid, int row)
{
    return row >= 1 && row < grid.RowCount();
}

// The cells a style paste carries, by kind.
std::vector<int> StyleCols(TLegendKind kind)
{
    switch (kind) {
    case TLegendKind::Arrow:
        return {TLegendArrowRow::Width, TLegendArrowRow::color, TLegendArrowRow::Type0, TLegendArrowRow::Type1};
    case TLegendKind::File:
        return {TLegendFileRow::Spare, TLegendFileRow::scale, TLegendFileRow::Pos, TLegendFileRow::AtLast};
    case TLegendKind::Text:
        break;
    }
    return {TLegendTextRow::Width, TLegendTextRow::Pos,    TLegendTextRow::Frame,
            TLegendTextRow::Space, TLegendTextRow::BackSW, TLegendTextRow::color};
}

} // namespace

namespace {

// What the program writes into an annotation row itself: the switch ("off" at its widest), the
// place a mouse moves it to and the rectangle each drawing leaves in it.
qsizetype LegendCellWidest(TLegendKind kind, int col)
{
    if (col == 0)
        return 3;
    const bool rect = kind != TLegendKind::Arrow && col >= TLegendTextRow::RectTop && col < TLegendTextRow::RectTop + 4;
    const bool place = kind == TLegendKind::Arrow ? col >= TLegendArrowRow::X0 && col <= TLegendArrowRow::Y1
                                                  : col == TLegendTextRow::X1 || col == TLegendTextRow::Y1;
    return rect || place ? WidestIntegerChars : 0;
}

} // namespace

TSavedRows TAnnotations::SavedRows(const TStringGridModel& table) const
{
    for (const auto& [kind, name] : {std::pair{TLegendKind::Text, "annotation text table"},
                                     std::pair{TLegendKind::Arrow, "annotation arrow table"},
                                     std::pair{TLegendKind::File, "annotation image table"}}) {
        if (&table == &Grid(kind))
            return TSavedRows{QString::fromLatin1(name), StoredRowLine, {},
                              [kind](int col) { return LegendCellWidest(kind, col); }};
    }
    return TSavedRows{};
}

bool TAnnotations::Edit(const TDocumentEdit& edit)
{
    return Hooks.Edit ? Hooks.Edit(edit) : ApplyDocumentEdit(edit);
}

bool TAnnotations::Run(const QString& what, const std::function<bool()>& apply)
{
    return Edit(TDocumentEdit::Operation(what, apply));
}

void TAnnotations::SetNoShow(bool noShow)
{
    if (NoShow == noShow)
        return;
    Run(QStringLiteral("set no show"), [&] {
        NoShow = noShow;
        if (Hooks.NoShowChanged)
            Hooks.NoShowChanged();
        return true;
    });
}

void TAnnotations::Erase(TLegendKind kind, int row)
{
    if (Hooks.EraseRow)
        Hooks.EraseRow(kind, Grid(kind).RowCells(row));
}

void TAnnotations::ToggleLegendRow(TLegendKind kind, int row)
{
    TStringGridModel& grid = Writable(kind);
    if (!IsDataRow(grid, row))
        return;
    Run(QStringLiteral("toggle legend row"), [&] {
        if (grid.Cells(0, row) != On) {
            grid.SetCells(0, row, On);
            if (Hooks.DrawRow)
                Hooks.DrawRow(kind, row);
            return true;
        }
        grid.SetCells(0, row, Off);
        Erase(kind, row);
        return true;
    });
}

bool TAnnotations::EditLegendRow(TLegendKind kind, int row)
{
    TStringGridModel& grid = Writable(kind);
    if (!IsDataRow(grid, row))
        return false;
    const QStringList old = grid.RowCells(row);
    SetCurrentRow(kind, row);
    if (Hooks.EditRow && !Hooks.EditRow(kind))
        return false;
    if (Hooks.EraseRow)
        Hooks.EraseRow(kind, old);
    // An edit accepted is meant to be seen.
    Run(QStringLiteral("edit legend row"), [&] {
        const bool off = grid.Cells(0, row) != On;
        grid.SetCells(0, row, On);
        return off;
    });
    if (Hooks.DrawRow)
        Hooks.DrawRow(kind, row);
    return true;
}

TLegendRowCopy TAnnotations::CopyLegendRow(TLegendKind kind, int row)
{
    TLegendRowCopy copy;
    TStringGridModel& grid = Writable(kind);
    if (!IsDataRow(grid, row))
        return copy;
    copy.Cells = grid.RowCells(row);
    if (kind == TLegendKind::Text)
        copy.Font.Assign(TextFont(row));
    return copy;
}

bool TAnnotations::CanPasteLegendStyle(TLegendKind kind, const TLegendRowCopy& copy) const
{
    return !copy.Cells.isEmpty() && copy.Cells.size() == Grid(kind).ColCount();
}

bool TAnnotations::PasteLegendStyle(TLegendKind kind, int row, const TLegendRowCopy& copy)
{
    TStringGridModel& grid = Writable(kind);
    if (!IsDataRow(grid, row) || !CanPasteLegendStyle(kind, copy))
        return false;
    Run(QStringLiteral("paste legend style"), [&] {
        const QStringList before = grid.RowCells(row);
        const TFont fontBefore = kind == TLegendKind::Text ? TextFont(row) : TFont();
        for (int c : StyleCols(kind))
            grid.SetCells(c, row, copy.Cells[c]);
        if (kind == TLegendKind::Text)
            TextFont(row).Assign(copy.Font);
        // A style pasted onto a row that has it already changes nothing.
        return grid.RowCells(row) != before || (kind == TLegendKind::Text && !(TextFont(row) == fontBefore));
    });
    return true;
}

void TAnnotations::FillLegendSwitches(TLegendKind kind, int fromRow, int toRow)
{
    TStringGridModel& grid = Writable(kind);
    if (!IsDataRow(grid, fromRow) || !IsDataRow(grid, toRow))
        return;
    const QString sw = grid.Cells(0, fromRow);
    Run(QStringLiteral("fill legend switches"), [&] {
        bool changed = false;
        for (int r = std::min(fromRow, toRow); r <= std::max(fromRow, toRow); ++r) {
            changed = changed || grid.Cells(0, r) != sw;
            grid.SetCells(0, r, sw);
        }
        return changed;
    });
}

void TAnnotations::MoveLegendRow(TLegendKind kind, int fromRow, int toRow)
{
    TStringGridModel& grid = Writable(kind);
    if (!IsDataRow(grid, fromRow) || !IsDataRow(grid, toRow) || fromRow == toRow)
        return;
    // The current row keeps its place; the row moved does not take it along.
    Run(QStringLiteral("move legend row"), [&] {
        const QScopedValueRollback moving(m_moving, true);
        const int current = CurrentRow(kind);
        grid.MoveRow(fromRow, toRow);
        SetCurrentRow(kind, current);
        return true;
    });
}

void TAnnotations::DragLegendRow(TLegendKind kind, int fromRow, int toRow)
{
    TStringGridModel& grid = Writable(kind);
    if (!IsDataRow(grid, fromRow) || !IsDataRow(grid, toRow) || fromRow == toRow)
        return;
    // The current row goes along with the row dragged, as the window shows it.
    Run(QStringLiteral("drag legend row"), [&] {
        const QScopedValueRollback moving(m_moving, true);
        grid.MoveRow(fromRow, toRow);
        return true;
    });
}

void TAnnotations::LegendRowMoved(TLegendKind kind, int fromRow, int toRow)
{
    if (Hooks.RowMoved)
        Hooks.RowMoved(kind, fromRow, toRow);
    // A table moved by someone beside the commands (a view with no mover) has moved the row
    // already: the project is told of it all the same.
    if (!m_moving)
        Run(QStringLiteral("legend row moved"), [] { return true; });
}

void TAnnotations::KdeleteClick(TLegendKind kind, int row)
{
    TStringGridModel& grid = Writable(kind);
    if (!IsDataRow(grid, row))
        return;
    // The last row is emptied instead: an empty one stays as it was.
    Run(QStringLiteral("kdelete click"), [&] {
        const int rows = grid.RowCount();
        const QStringList cells = grid.RowCells(row);
        DeleteLegendRow(kind, row);
        return grid.RowCount() != rows || grid.RowCells(row) != cells;
    });
}

QString TAnnotations::LegendOnList(TLegendKind kind) const
{
    const TStringGridModel& grid = Grid(kind);
    TStringList list;
    for (int r = 0; r < grid.RowCount(); ++r)
        list.Add(grid.Cells(0, r));
    return list.CommaText();
}

void TAnnotations::ApplyLegendOnList(TLegendKind kind, const QString& text)
{
    TStringGridModel& grid = Writable(kind);
    TStringList list;
    list.SetCommaText(text);
    for (int r = 1; r < std::min(list.Count(), grid.RowCount()); ++r)
        grid.SetCells(0, r, list[r]);
}

QString MoveOnListEntry(const QString& text, int fromRow, int toRow, const QString& shown)
{
    // A tab that never kept a choice shows the rows as they are; it keeps none.
    if (fromRow < 0 || toRow < 0 || text.isEmpty())
        return text;
    TStringList list;
    list.SetCommaText(text);
    const int needed = std::max(fromRow, toRow) + 1;
    if (list.Count() < needed) {
        // Rows added after the tab's list was made: the tab takes them as the table showed
        // them before the move.
        TStringList before;
        before.SetCommaText(shown);
        if (before.Count() < needed)
            return text;
        before.Move(toRow, fromRow);
        while (list.Count() < needed)
            list.Add(before[list.Count()]);
    }
    list.Move(fromRow, toRow);
    return list.CommaText();
}
