#include "select/DocumentEdit.h"

#include "common/ProjectBounds.h"
#include "common/ProjectLines.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"

#include <algorithm>
#include <iterator>
#include <map>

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

TDocumentEdit FittedDocumentEdit(const TDocumentEdit& edit, const TSavedRows& rows, QStringList& notes)
{
    if (edit.Table == nullptr || !rows || !DocumentEditRefusal(edit).isEmpty())
        return edit;
    const TStringGridModel& g = *edit.Table;
    const auto widest = [&](int col) -> qsizetype { return rows.Widest ? rows.Widest(col) : 0; };
    qsizetype room = 0;
    for (int c = 0; c < g.ColCount(); ++c)
        room += widest(c);
    // The row as the program may yet write it: each of its own cells at its widest.
    const auto roomy = [&](TStringList cells) {
        for (int c = 0; c < cells.Count(); ++c) {
            if (const qsizetype w = widest(c); cells[c].size() < w)
                cells.SetStrings(c, QString(w, u'9'));
        }
        return cells;
    };
    const auto drawn = [&](size_t i) {
        return std::find(edit.Drawn.begin(), edit.Drawn.end(), static_cast<int>(i)) != edit.Drawn.end();
    };
    // The edit's cells by row, in the order given.
    std::map<int, std::vector<size_t>> byRow;
    for (size_t i = 0; i < edit.Cells.size(); ++i)
        byRow[edit.Cells[i].Y].push_back(i);
    // Most rows are far inside the bound whatever their line's form (a value's quotes doubled,
    // a key's characters written as escapes of up to ten): they are not written out to be
    // measured, so an edit of a million rows costs little more than it did.
    const auto surelyFits = [&](int row, const std::vector<size_t>& mine) {
        qsizetype size = 0;
        for (int c = 0; c < g.ColCount(); ++c)
            size += g.Cells(c, row).size();
        for (const size_t i : mine) {
            const QString& text = edit.Texts[static_cast<qsizetype>(i)];
            if (ProjectLineFault(text) != TLineFault::None)
                return false;
            size += text.size();
        }
        return 10 * (size + room) + 3 * qsizetype(g.ColCount()) + 64 <= MaxProjectLineChars;
    };
    TDocumentEdit fitted = edit;
    for (auto& [row, mine] : byRow) {
        if (surelyFits(row, mine))
            continue;
        TStringList cells = g.Rows(row);
        for (const size_t i : mine)
            cells.SetStrings(fitted.Cells[i].X, fitted.Texts[static_cast<qsizetype>(i)]);
        const int r = row;
        const auto line = [&](const TStringList& c) { return rows.Line(r, roomy(c)); };
        const auto fault = [&](const TStringList& c) { return ProjectLineFault(line(c)); };
        if (fault(cells) == TLineFault::None)
            continue;
        // Only the user's texts are fitted: a number the drawing sets goes in whole.
        std::vector<size_t> typed;
        std::copy_if(mine.begin(), mine.end(), std::back_inserter(typed), [&](size_t i) { return !drawn(i); });
        // A row the save would refuse whatever the edit's texts were is not the edit's doing.
        TStringList blank = cells;
        for (const size_t i : typed)
            blank.SetStrings(fitted.Cells[i].X, QString());
        if (fault(blank) != TLineFault::None)
            continue;
        std::stable_sort(typed.begin(), typed.end(), [&](size_t a, size_t b) {
            return fitted.Texts[static_cast<qsizetype>(a)].size() > fitted.Texts[static_cast<qsizetype>(b)].size();
        });
        for (const size_t i : typed) {
            const int col = fitted.Cells[i].X;
            const TFittedText fit = FitTypedText(fitted.Texts[static_cast<qsizetype>(i)], [&](const QString& text) {
                TStringList c = cells;
                c.SetStrings(col, text);
                return line(c);
            });
            if (fit.Whole())
                continue;
            fitted.Texts[static_cast<qsizetype>(i)] = fit.Text;
            cells.SetStrings(col, fit.Text);
            const QString heading =
                rows.Column ? rows.Column(col) : g.FixedRows() > 0 ? g.Cells(col, 0) : QString();
            const QString cell = heading.isEmpty() ? QStringLiteral("column %1").arg(col) : u'"' + heading + u'"';
            notes.append(FittedTextNote(
                QStringLiteral("The text of %1 in row %2 of the %3").arg(cell).arg(r).arg(rows.Table), fit));
            if (fault(cells) == TLineFault::None)
                break;
        }
    }
    return fitted;
}
