#include "select/DocumentEdit.h"

#include "platform/ui/GridModel.h"

#include <algorithm>

QString DocumentEditRefusal(const TDocumentEdit& edit)
{
    if (edit.Table == nullptr && edit.Apply)
        return QString();
    if (edit.Table == nullptr)
        return QStringLiteral("no table");
    if (static_cast<qsizetype>(edit.Cells.size()) != edit.Texts.size())
        return QStringLiteral("%1 cells, %2 texts").arg(edit.Cells.size()).arg(edit.Texts.size());
    const TStringGridModel& g = *edit.Table;
    for (const TGridCoord& cell : edit.Cells) {
        if (cell.X < 0 || cell.X >= g.ColCount() || cell.Y < g.FixedRows() || cell.Y >= g.RowCount())
            return QStringLiteral("cell (%1, %2) is outside the table's rows").arg(cell.X).arg(cell.Y);
    }
    return QString();
}

bool HandCellTexts(const TStringGridModel& table, const QString& name, const std::vector<TGridCoord>& cells,
                   const QStringList& texts, const std::function<bool(const TDocumentEdit&)>& edit)
{
    TDocumentEdit given = TDocumentEdit::CellTexts(name, table);
    given.Cells = cells;
    given.Texts = texts;
    const bool taken = DocumentEditRefusal(given).isEmpty();
    edit(given);
    return taken;
}

bool ApplyDocumentEdit(const TDocumentEdit& edit)
{
    if (!DocumentEditRefusal(edit).isEmpty())
        return false;
    bool changed = false;
    for (size_t i = 0; i < edit.Cells.size(); ++i) {
        const TGridCoord& cell = edit.Cells[i];
        const QString& text = edit.Texts[static_cast<qsizetype>(i)];
        if (edit.Table->Cells(cell.X, cell.Y) == text)
            continue;
        // The one place a document's cell is written: its owner handed the table out read-only
        // and runs this as its command.
        const_cast<TStringGridModel*>(edit.Table)->SetCells(cell.X, cell.Y, text);
        const bool drawn = std::find(edit.Drawn.begin(), edit.Drawn.end(), static_cast<int>(i)) != edit.Drawn.end();
        changed = changed || !drawn;
    }
    if (edit.Apply)
        changed = edit.Apply() || changed;
    return changed;
}

TGridRect DocumentEditBounds(const TDocumentEdit& edit)
{
    if (edit.Cells.empty())
        return TGridRect{0, 0, -1, -1};
    TGridRect r{edit.Cells.front().X, edit.Cells.front().Y, edit.Cells.front().X, edit.Cells.front().Y};
    for (const TGridCoord& c : edit.Cells) {
        r.Left = std::min(r.Left, c.X);
        r.Top = std::min(r.Top, c.Y);
        r.Right = std::max(r.Right, c.X);
        r.Bottom = std::max(r.Bottom, c.Y);
    }
    return r;
}
