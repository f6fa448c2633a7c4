#include "select/Select.h"

#include "common/IniLists.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"

#include <QScopedValueRollback>

namespace {

// The built-in page layouts: five A4 portrait pages with one to five panels.
constexpr int BuiltInLayoutCount = 5;
const std::array<std::array<const char*, TDrawFormatRow::ColCount>, BuiltInLayoutCount> BuiltInLayouts = {{
    {"A4-vert1", "0", "1", "40", "50", "140", "200", "100", "100", "5", "50", "50", "210", "297"},
    {"A4-vert2", "0", "2", "40", "50", "140", "100", "100", "100", "5", "50", "50", "210", "297"},
    {"A4-vert3", "0", "3", "40", "40", "140", "70", "70", "70", "5", "50", "50", "210", "297"},
    {"A4-vert4", "0", "4", "40", "30", "140", "55", "55", "55", "5", "55", "55", "210", "297"},
    {"A4-vert5", "0", "5", "40", "25", "140", "45", "45", "45", "5", "45", "45", "210", "297"},
}};

} // namespace

void TGraphModel::SetDefaultDrawFormats()
{
    TStringGridModel& g = *m_pos;
    if (TMemIniFile* settings = m_project != nullptr ? m_project->SettingsIniFile() : nullptr) {
        const int current =
            LoadGridCells(*settings, g, QStringLiteral("Draw Format"), TDrawFormatRow::FixedRows, false);
        if (current >= 0)
            SetCurrentRow(TGraphTable::Pos, current, TRowReveal::Restored);
    } else {
        g.SetRowCount(TDrawFormatRow::FixedRows + 1);
        for (int c = 0; c < g.ColCount(); ++c)
            g.SetCells(c, TDrawFormatRow::FixedRows, QString());
    }
    if (g.RowCount() >= 2 && StrToIntDef(g.Cells(TDrawFormatRow::type, 1), 0) >= 1)
        return;
    g.SetRowCount(BuiltInLayoutCount + 1);
    g.SetFixedRows(TDrawFormatRow::FixedRows);
    for (int r = 0; r < BuiltInLayoutCount; ++r) {
        for (int c = 0; c < TDrawFormatRow::ColCount; ++c)
            g.SetCells(c, r + 1,
                       QString::fromLatin1(BuiltInLayouts[static_cast<size_t>(r)][static_cast<size_t>(c)]));
    }
    SetCurrentRow(TGraphTable::Pos, 1);
}

TPaperSize TGraphModel::PaperSize(int row) const
{
    const TStringGridModel& g = *m_pos;
    return PaperSizeOf(g.Cells(TDrawFormatRow::size, row), g.Cells(TDrawFormatRow::width, row),
                       g.Cells(TDrawFormatRow::height, row));
}

void TGraphModel::ApplyPaperSize()
{
    const TPaperSize paper = PaperSize(CurrentRow(TGraphTable::Pos));
    if (m_project != nullptr)
        m_project->SetPaperSize(static_cast<double>(paper.Width) / paper.Height, paper.Width);
}

int ReadFileVersion(const TMemIniFile& ini)
{
    QString text =
        ini.ReadString(QStringLiteral("Kurvex"), QStringLiteral("Version"), QStringLiteral("0.00"));
    text.remove(u'.');
    // "3.1" means 3.10: a short text is lengthened with zeros, not with whatever follows.
    while (text.size() < 3)
        text += u'0';
    text.truncate(3);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

int MovedRowIndex(int row, int from, int to)
{
    if (row == from)
        return to;
    if (from < row && row <= to)
        return row - 1;
    if (to <= row && row < from)
        return row + 1;
    return row;
}

void TGraphModel::MoveLayoutRow(int fromRow, int toRow)
{
    TStringGridModel& g = *m_pos;
    const auto layout = [&](int row) { return row >= TDrawFormatRow::FixedRows && row < g.RowCount(); };
    if (!layout(fromRow) || !layout(toRow) || fromRow == toRow)
        return;
    // The order of the layouts is saved with the project: a move is an edit like any other, or
    // closing would not offer to save it.
    Run(QStringLiteral("move layout row"), [&] {
        const QScopedValueRollback moving(m_movingLayout, true);
        const int current = CurrentRow(TGraphTable::Pos);
        g.MoveRow(fromRow, toRow);
        SetCurrentRow(TGraphTable::Pos, MovedRowIndex(current, fromRow, toRow));
        return true;
    });
}

void TGraphModel::LayoutRowMoved(int fromRow, int toRow)
{
    if (Hooks.LayoutRowMoved)
        Hooks.LayoutRowMoved(fromRow, toRow);
    // A table moved by someone beside the command (a view with no mover) has moved the row
    // already: the project is told of it all the same.
    if (!m_movingLayout)
        Run(QStringLiteral("layout row moved"), [] { return true; });
}
