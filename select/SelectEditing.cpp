#include "select/Select.h"

#include "common/GridHelpers.h"
#include "common/GridSort.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "scale/rows/AxisRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Axis-row columns a row paste carries: the scale, not the label, marker, title or source.
constexpr int AxisPasteColumns[] = {TAxisRow::Factor,   TAxisRow::Offset, TAxisRow::AutoFlags,
                                    TAxisRow::Max,      TAxisRow::Min,    TAxisRow::Pitch,
                                    TAxisRow::SubCount, TAxisRow::Kind,   TAxisRow::MeanCount};

// The columns that name a block rather than style it.
constexpr int IdentityColumns[] = {TBlockRow::defaultName, TBlockRow::FileName, TBlockRow::SheetName,
                                   TBlockRow::SourceName};

// Title of a layout row made by New.
const QString NewLayoutTitle = QStringLiteral("New");
const QString ReloadMessage = QStringLiteral("You must reload data files.");

bool IsDataRow(const TStringGridModel& g, int row)
{
    return row >= g.FixedRows() && row < g.RowCount();
}

int BlockFlagsOf(const TStringGridModel& g, int row)
{
    return StrToIntDef(g.Cells(TBlockRow::dSW, row).trimmed(), 0);
}

} // namespace

bool TGraphModel::SetBlockSwitch(int row, bool on)
{
    TStringGridModel& g = *m_block;
    if (row < 0 || row >= g.RowCount())
        return false;
    // A block that draws nothing would only look broken when "on". A flags cell that is not a
    // number (typed in cell editing) counts as drawing nothing instead of failing halfway.
    if (on && (BlockFlagsOf(g, row) & (TBlockFlags::bfMark | TBlockFlags::bfLine)) == 0)
        on = false;
    Run(QStringLiteral("set block switch"), [&] {
        const QString before = g.Cells(TBlockRow::sw, row);
        g.SetCells(TBlockRow::sw, row, on ? QStringLiteral("on") : QStringLiteral("off"));
        if (Hooks.BlockRowChanged)
            Hooks.BlockRowChanged(row);
        return g.Cells(TBlockRow::sw, row) != before;
    });
    return on;
}

void TGraphModel::ExchangeBlockRows(int row1, int row2)
{
    TStringGridModel& g = *m_block;
    if (row1 < 1 || row2 < 1 || row1 >= g.RowCount() || row2 >= g.RowCount() || row1 == row2)
        return;
    // The blocks come in the order their files give them whenever the files are read: the
    // project keeps only the order of its files (OrderLoadedFiles), so a block moved among the
    // blocks is no change of it. The tabs' switch lists are read as sets and do not mind.
    Run(QStringLiteral("exchange block rows"), [&] {
        g.ExchangeRows(row1, row2);
        TellBlockRowsRenumbered();
        return false;
    });
}

void TGraphModel::MoveBlockRow(int fromRow, int toRow)
{
    TStringGridModel& g = *m_block;
    if (fromRow < 1 || toRow < 1 || fromRow >= g.RowCount() || toRow >= g.RowCount() || fromRow == toRow)
        return;
    Run(QStringLiteral("move block row"), [&] {
        g.MoveRow(fromRow, toRow);
        TellBlockRowsRenumbered();
        return false;
    });
}

void TGraphModel::OrderBlockRows(const std::vector<int>& ranks)
{
    if (ranks.size() != static_cast<size_t>(m_block->RowCount()))
        return;
    // As with a block moved by hand, the order of the blocks is none of the project's.
    Run(QStringLiteral("order block rows"), [&] {
        SortGridRows(*m_block, TBlockRow::FileName, false, false, true, -1, -1, -1, &ranks);
        TellBlockRowsRenumbered();
        return false;
    });
}

void TGraphModel::CellsWritten(const TStringGridModel& written, const TGridRect& cells)
{
    TGraphTable table = TGraphTable::Axis;
    if (&written == m_block.get())
        table = TGraphTable::Block;
    else if (&written == m_pos.get())
        table = TGraphTable::Pos;
    else if (&written != m_axis.get())
        return;
    TStringGridModel& g = Writable(table);
    const int top = std::max(cells.Top, g.FixedRows());
    const int bottom = std::min(cells.Bottom, g.RowCount() - 1);
    if (table == TGraphTable::Axis) {
        // A scale value typed as a number, a date or a time is kept as a plain number with a
        // point, as the axis editor keeps it: the locale's own form would read otherwise in
        // another locale. A moment typed for an end of a time axis is kept as the axis' value
        // for it. An expression stays as typed.
        for (const int col : {TAxisRow::Factor, TAxisRow::Offset, TAxisRow::Max, TAxisRow::Min, TAxisRow::Pitch}) {
            if (col < cells.Left || col > cells.Right)
                continue;
            for (int row = top; row <= bottom; ++row) {
                const QString text = g.Cells(col, row).trimmed();
                const bool end = col == TAxisRow::Max || col == TAxisRow::Min;
                const double value =
                    AxisEndValue(text, end && IsTimeKind(StrToIntDef(g.Cells(TAxisRow::Kind, row), 0)),
                                 std::numeric_limits<double>::quiet_NaN(), nullptr);
                if (!text.isEmpty() && !std::isnan(value))
                    g.SetCells(col, row, FloatToStrExact(value, InvariantFormatSettings()));
            }
        }
    }
    if (table == TGraphTable::Block && Hooks.BlockRowChanged) {
        for (int row = top; row <= bottom; ++row)
            Hooks.BlockRowChanged(row);
    }
    if (table == TGraphTable::Pos) {
        const int drawn = CurrentRow(TGraphTable::Pos);
        if (drawn >= top && drawn <= bottom)
            ApplyPaperSize();
    }
}

void TGraphModel::ToggleRow(TGraphTable table, int row)
{
    if (table == TGraphTable::Block)
        SetBlockSwitch(row, !IsBlockOn(m_block->Cells(TBlockRow::sw, row)));
    else if (table == TGraphTable::Axis)
        ClearAxisOfRow(row);
}

TBlockRowTexts TGraphModel::ApplyRowDrag(int fromRow, int toRow, int col, bool ctrl, bool alt)
{
    TStringGridModel& g = *m_block;
    TBlockRowTexts before;
    if (fromRow < 1 || toRow < 1 || fromRow >= g.RowCount() || toRow >= g.RowCount())
        return before;
    const int lo = std::min(fromRow, toRow);
    const int hi = std::max(fromRow, toRow);
    if (ctrl) {
        before.FirstRow = lo;
        for (int r = lo; r <= hi; ++r)
            before.Rows.append(RowCommaText(g, r));
        // With Alt one column; a drag on the tree names no column and copies nothing.
        int first = TBlockRow::Curve;
        int last = g.ColCount() - 1;
        if (alt) {
            first = col;
            last = col;
        }
        // The copied style is part of the project: leaving it unmarked would lose it without
        // a save question.
        Run(QStringLiteral("apply row drag"), [&] {
            bool changed = false;
            for (int r = lo; r <= hi; ++r) {
                if (r == fromRow)
                    continue;
                for (int c = std::max(first, 0); c <= last && c < g.ColCount(); ++c) {
                    if (std::find(std::begin(IdentityColumns), std::end(IdentityColumns), c) !=
                        std::end(IdentityColumns))
                        continue;
                    if (g.Cells(c, r) != g.Cells(c, fromRow)) {
                        g.SetCells(c, r, g.Cells(c, fromRow));
                        changed = true;
                    }
                }
                if (Hooks.BlockRowChanged)
                    Hooks.BlockRowChanged(r);
            }
            return changed;
        });
        return before;
    }
    // The switches of the rows dragged over are one change, marked once.
    const bool state = IsBlockOn(g.Cells(TBlockRow::sw, fromRow));
    Run(QStringLiteral("apply row drag"), [&] {
        for (int r = lo; r <= hi; ++r)
            SetBlockSwitch(r, state);
        return false;
    });
    return before;
}

void TGraphModel::ExchangeBlockRowTexts(TBlockRowTexts& rows)
{
    TStringGridModel& g = *m_block;
    Run(QStringLiteral("exchange block row texts"), [&] {
        bool changed = false;
        for (int i = 0; i < rows.Rows.size(); ++i) {
            const int r = rows.FirstRow + i;
            // The window drops its undo whenever rows come or go; still, no row outside the table.
            if (r < 1 || r >= g.RowCount())
                continue;
            const QString held = RowCommaText(g, r);
            if (held != rows.Rows[i])
                changed = true;
            // The block's identity is never part of a style copy; its texts stay exactly as read
            // (comma text would turn an empty sheet name into a space). Texts only: the row keeps
            // its data table and tree node.
            QStringList identity;
            for (int c : IdentityColumns)
                identity.append(g.Cells(c, r));
            SetRowCommaText(g, r, rows.Rows[i]);
            for (int k = 0; k < identity.size(); ++k)
                g.SetCells(IdentityColumns[k], r, identity[k]);
            rows.Rows[i] = held;
            if (Hooks.BlockRowChanged)
                Hooks.BlockRowChanged(r);
        }
        return changed;
    });
}

QStringList TGraphModel::CopyRowTexts(TGraphTable table, int row) const
{
    const TStringGridModel& g = Writable(table);
    return row >= 0 && row < g.RowCount() ? g.RowCells(row) : QStringList();
}

bool TGraphModel::PasteRow(TGraphTable table, int row, const QStringList& texts)
{
    TStringGridModel& g = Writable(table);
    if (!IsDataRow(g, row))
        return false;
    const auto take = [&](int c) {
        if (c < texts.size() && c < g.ColCount())
            g.SetCells(c, row, texts[c]);
    };
    Run(QStringLiteral("paste row"), [&] {
        const QStringList before = g.RowCells(row);
        switch (table) {
        case TGraphTable::Axis:
            for (int c : AxisPasteColumns)
                take(c);
            break;
        case TGraphTable::Block:
            for (int c = 0; c < g.ColCount(); ++c) {
                if (IsBlockStyleColumn(c))
                    take(c);
            }
            if (Hooks.BlockRowChanged)
                Hooks.BlockRowChanged(row);
            if (Hooks.BlockRowPasted)
                Hooks.BlockRowPasted(row);
            break;
        case TGraphTable::Pos:
            for (int c = 0; c < g.ColCount(); ++c)
                take(c);
            break;
        }
        // A row pasted onto itself (or onto a row that has its style already) changes nothing.
        return g.RowCells(row) != before;
    });
    return true;
}

bool TGraphModel::InsertRowAfter(TGraphTable table, int row)
{
    TStringGridModel& g = Writable(table);
    const int r = row;
    const bool axis = table == TGraphTable::Axis;
    // A block row stands for one read block (its key, its data table): a copy would be a second
    // row of the same block. Before equation
    // E a new axis row would push an equation out of rows 0 to 4.
    if (table == TGraphTable::Block || !IsDataRow(g, r) || (axis && r < TAxisRow::EquationRows - 1))
        return false;
    return Run(QStringLiteral("insert row after"), [&] {
        if (!g.InsertBlankRow(r + 1))
            return false;
        // Rows after r moved down with their objects; the new row takes only the texts of row r.
        for (int c = 0; c < g.ColCount(); ++c)
            g.SetCells(c, r + 1, g.Cells(c, r));
        if (axis) {
            g.SetCells(TAxisRow::AxisMark, r + 1, QString());
            for (int i = r + 1; i < g.RowCount(); ++i)
                g.SetCells(TAxisRow::Tag, i, AxisRowTag(i));
            for (int i = 0; i < AxisIdCount; ++i) {
                int& field = AxisField(static_cast<TAxisId>(i));
                if (field > r)
                    ++field;
            }
            if (Hooks.AxisRowInserted)
                Hooks.AxisRowInserted(r);
            TellUser(Messages,
                     TUserMessage{ReloadMessage, mtWarning, mbOKOnly, TMessageOwner::Main, TMessageWay::Box});
        } else {
            if (Hooks.LayoutRowInserted)
                Hooks.LayoutRowInserted(r);
            g.SetCells(TDrawFormatRow::Title, r + 1, NewLayoutTitle);
        }
        SetCurrentRow(table, r + 1);
        return true;
    });
}

void TGraphModel::PasteTable(TGraphTable table, const QString& text)
{
    TStringGridModel& g = Writable(table);
    Run(QStringLiteral("paste table"), [&] {
        const bool blocks = table == TGraphTable::Block;
        TTableTextRules rules;
        rules.LoneCrEndsRow = true;
        rules.EscapeCellLineBreaks = true;
        const std::vector<QStringList> lines = ReadDelimitedTable(text, rules);
        const int n = g.RowCount();
        std::vector<QStringList> before;
        before.reserve(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r)
            before.push_back(g.RowCells(r));
        int count = std::max(g.FixedRows() + static_cast<int>(lines.size()), g.FixedRows() + 1);
        if (table == TGraphTable::Axis)
            count = std::max(count, TAxisRow::EquationRows);

        // A block's data belongs to its key, not to the place its row stood: every table comes
        // off its row here and goes back below to the row that holds its key after the paste. A
        // row whose key no table had (a block deleted and pasted back) is left without one until
        // its file's next read, which reads the file whole to fill it; a table whose key no row
        // holds any more goes.
        std::vector<std::pair<QString, std::unique_ptr<TRowObject>>> tables;
        if (blocks) {
            for (int r = n - 1; r >= 1; --r) {
                tables.emplace_back(g.Cells(TBlockRow::defaultName, r), g.TakeRowObject(r));
                if (r >= count)
                    g.ClearRowCells(r);
            }
            std::reverse(tables.begin(), tables.end());
        }
        g.SetRowCount(count);
        // The block table's switch stands in its fixed column, for the check box, but it is as
        // much the block's as its style: Copy Grid copies it with the row and the paste puts it
        // back as it was copied.
        LinesToGrid(g, lines, false, blocks, false, false, false, false);
        if (blocks) {
            for (int r = 1; r < g.RowCount(); ++r) {
                const QString& key = g.Cells(TBlockRow::defaultName, r);
                for (auto& [owner, object] : tables) {
                    if (object != nullptr && owner == key) {
                        g.SetRowObject(r, std::move(object));
                        break;
                    }
                }
            }
            tables.clear();
            // The tree shows the rows as they now stand.
            if (Hooks.BlocksCleared)
                Hooks.BlocksCleared();
            if (Hooks.BlocksAdded && g.RowCount() > 1)
                Hooks.BlocksAdded(1);
            TellBlockRowsRenumbered();
        }
        if (table == TGraphTable::Axis) {
            // An axis that fed a row that is gone would address a column beyond every table.
            for (int i = 0; i < AxisIdCount; ++i) {
                int& field = AxisField(static_cast<TAxisId>(i));
                if (field >= count)
                    field = -1;
            }
            for (int i = n; i < g.RowCount(); ++i)
                g.SetCells(TAxisRow::Tag, i, AxisRowTag(i));
        }
        // The table pasted back as it was copied changes nothing.
        bool changed = g.RowCount() != n;
        for (int r = 0; r < n && !changed; ++r)
            changed = g.RowCells(r) != before[static_cast<size_t>(r)];
        return changed;
    });
}

void TGraphModel::FinishBlockProperty(int row, bool asDefault)
{
    TStringGridModel& g = *m_block;
    if (row < 0 || row >= g.RowCount())
        return;
    // The names filled in and the template row are saved with the project ("Block History"):
    // a change of either is a change of the document.
    Run(QStringLiteral("finish block property"), [&] {
        bool changed = false;
        const auto set = [&](int col, int r, const QString& text) {
            if (g.Cells(col, r) == text)
                return;
            g.SetCells(col, r, text);
            changed = true;
        };
        if (g.Cells(TBlockRow::BlockName, row).trimmed().isEmpty())
            set(TBlockRow::BlockName, row, EscapeBlockName(g.Cells(TBlockRow::defaultName, row)));
        if (g.Cells(TBlockRow::TagName, row).trimmed().isEmpty())
            set(TBlockRow::TagName, row, g.Cells(TBlockRow::BlockName, row));
        SetBlockSwitch(row, true);
        if (!asDefault || row == TBlockRow::TemplateRow)
            return changed;
        const int t = TBlockRow::TemplateRow;
        set(TBlockRow::sw, t, g.Cells(TBlockRow::sw, row));
        set(TBlockRow::dSW, t, QString::number(BlockFlagsOf(g, row)));
        for (int c : {TBlockRow::TagOrigin, TBlockRow::TagAngle, TBlockRow::color, TBlockRow::Mk, TBlockRow::Ln,
                      TBlockRow::Curve, TBlockRow::MkSz, TBlockRow::LnW, TBlockRow::MkW, TBlockRow::LnP,
                      TBlockRow::Rcolor, TBlockRow::RMarkCode, TBlockRow::RLineCode})
            set(c, t, g.Cells(c, row));
        return changed;
    });
}
