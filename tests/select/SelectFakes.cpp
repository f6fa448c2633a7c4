/*
 * Sets up a selection model over a fake main window, with the shared dialog seam reset before and
 * after each scope so no state passes between tests.
 */
#include "tests/select/SelectFakes.h"

#include "common/MessageDlg.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "tests/support/TestSupport.h"

namespace kvtest {

TModelScope::TModelScope()
{
    EnsureApp();
    DialogSeam::Reset();
    Main.Format.iniBlockName = QStringLiteral("%FILE%");
    Model.Messages = &Seam;
    Model.SetInvalidValueCheck(&Main.Limit);
}

TModelScope::~TModelScope()
{
    DialogSeam::Reset();
}

void TModelScope::AddDataColumns(int count)
{
    // Counts the data columns already present, so a second call continues the numbering: after
    // three columns, the next is "c4" with key (3, 0).
    const int first = Model.AxisRowCount() - TAxisRow::EquationRows;
    for (int i = 0; i < count; ++i)
        Model.AddAxisColumn(QStringLiteral("c") + QString::number(first + i + 1), first + i, 0);
}

QStringList RowCells(const TStringGridModel& grid, int row, int from, int to)
{
    QStringList cells;
    // Both ends are included; `from` above `to` gives an empty list.
    for (int c = from; c <= to; ++c)
        cells.append(grid.Cells(c, row));
    return cells;
}

std::unique_ptr<TMemIniFile> IniFromText(const QString& text)
{
    auto ini = std::make_unique<TMemIniFile>();
    TStringList lines;
    lines.SetText(text);
    ini->SetStrings(lines);
    return ini;
}

} // namespace kvtest
