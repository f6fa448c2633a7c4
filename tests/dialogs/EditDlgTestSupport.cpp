#include "tests/dialogs/EditDlgTestSupport.h"

namespace edittest {

namespace {
// Indexed by page number; SetRow and RowOf work to these widths.
constexpr std::array<int, EditPageCount> ColumnCounts = {14, 21, 14, 15, 9, 12};
} // namespace

TFakeEditServices::TFakeEditServices()
{
    for (int page = 0; page < EditPageCount; ++page) {
        auto grid = std::make_unique<TStringGridModel>();
        grid->SetColCount(ColumnCounts[static_cast<size_t>(page)]);
        grid->SetRowCount(8);
        // The axis grid has two fixed columns and no fixed row; the other pages have a heading in
        // row 0, so their data starts at row 1.
        grid->SetFixedRows(page == epAxis ? 0 : 1);
        grid->SetFixedCols(page == epAxis ? 2 : 0);
        Grids[static_cast<size_t>(page)] = std::move(grid);
    }
    for (auto& font : TextFonts)
        font = std::make_unique<TFont>();
}

bool TFakeEditServices::ChooseFont(TFont& font)
{
    // No face means Cancel, and the font stays untouched.
    if (ChosenFace.isEmpty())
        return false;
    font.SetName(ChosenFace);
    return true;
}

TFont* TFakeEditServices::TextRowFont(const TStringGridModel&, int row)
{
    return row >= 0 && row < static_cast<int>(TextFonts.size()) ? TextFonts[static_cast<size_t>(row)].get()
                                                                  : nullptr;
}

void SetRow(TStringGridModel& grid, int row, const QStringList& cells)
{
    // Missing cells are cleared and surplus ones ignored, so nothing of an earlier row remains.
    for (int c = 0; c < grid.ColCount(); ++c)
        grid.SetCells(c, row, c < cells.size() ? cells[c] : QString());
}

QStringList RowOf(const TStringGridModel& grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid.ColCount(); ++c)
        cells.append(grid.Cells(c, row));
    return cells;
}

void EditDlgTest::SetUp()
{
    // Qt needs the application object before any widget is made.
    kvtest::EnsureApp();
    DialogSeam::Reset();
    Dlg = std::make_unique<TEditDlg>(Services);
}

void EditDlgTest::TearDown()
{
    // The dialog refers to Services, so it goes first.
    Dlg.reset();
    DialogSeam::Reset();
}

void EditDlgTest::Open(int page, int row)
{
    Services.SetCurrentRow(page, row);
    Dlg->SetActivePage(page);
    Dlg->setResult(0);
    Dlg->FormActivate();
}

void EditDlgTest::Close(bool ok)
{
    // Sets the result directly, so the checks in accept() are not run.
    Dlg->setResult(ok ? QDialog::Accepted : QDialog::Rejected);
    Dlg->FormDeactivate(true);
}

QStringList EditDlgTest::RoundTrip(int page, int row)
{
    Open(page, row);
    Close(true);
    return RowOf(Grid(page), row);
}

} // namespace edittest
