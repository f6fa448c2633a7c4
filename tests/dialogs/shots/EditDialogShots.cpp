// Saves a picture of each page of the parameter editor on a sample row, previews included:
//   edit_dialog_shots <output folder>
// Meant to run under a virtual display, for looking at the pages.

#include "dialogs/EditDlg.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "tests/dialogs/FakeRows.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QThread>

#include <array>
#include <cstdio>
#include <memory>

namespace {

// Shows the parameter editor once and saves a PNG of each page, fed from one sample row per page.
// The entries stand in page order, because the page number indexes them; their cells go into
// in-memory grids that the dialog reaches through its services interface, along with a current row
// and drawing options. The main loop then selects, activates and grabs page after page.
const std::array<QStringList, EditPageCount> SampleRows = {
    QStringList{"5", "Y1", "Temperature\\n(C)", "1", "0", "3", "38640", "38636.5", "0.25", "4", "2", "3", "0", "0"},
    QStringList{"on", "Station A", "A", "9", "3", "2", "150", "30", "30", "150", "1835015", "255", "a.csv(A)", "5",
                "0", "a", "16711680", "1120030", "300030100", "", "A"},
    QStringList{"Two panels", "1", "2", "25", "20", "240", "80", "60", "50", "10", "40", "40", "210", "297"},
    QStringList{"on", "Peak\\nat noon", "7", "3000", "4000", "1", "50", "10", "", "", "", "", "15", "0", "12632256"},
    QStringList{"on", "1000", "2000", "5000", "6000", "1", "3", "30", "255"},
    QStringList{"on", "pics/logo.png", "8", "1000", "2000", "0.5", "1", "", "", "", "", ""},
};

class TShotServices : public TEditDlgServices
{
public:
    TShotServices()
    {
        for (int page = 0; page < EditPageCount; ++page) {
            auto grid = std::make_unique<TStringGridModel>();
            // The grid is as wide as its sample row, so the copy loop below stays within the list.
            grid->SetColCount(static_cast<int>(SampleRows[static_cast<size_t>(page)].size()));
            grid->SetRowCount(page == epAxis ? 7 : 3);
            grid->SetFixedRows(page == epAxis ? 0 : 1);
            // The axis grid has no header, and its sample goes in row 5 of 0 to 6; the other grids
            // keep row 0 as a fixed header and use row 1.
            const int row = page == epAxis ? 5 : 1;
            for (int c = 0; c < grid->ColCount(); ++c)
                grid->SetCells(c, row, SampleRows[static_cast<size_t>(page)][c]);
            Grids[static_cast<size_t>(page)] = std::move(grid);
            // Must follow the move above: the current row is stored by grid pointer, and
            // Grid(page) is null until then.
            SetCurrentRow(page, row);
        }
        Options.TimeFormat = QStringLiteral("m/d h:nn");
    }
    TStringGridModel* Grid(int page) override { return Grids[static_cast<size_t>(page)].get(); }
    TDrawOption& DrawOption() override { return Options; }
    double DrawingScale() override { return 0.1; }
    QString DataDir() override { return QDir::tempPath(); }
    int LayoutPanelCount() override { return 2; }
    TFont* TextRowFont(const TStringGridModel&, int) override { return &Font; }
    int CurrentRow(int page) override { return Rows.Row(Grid(page)); }
    void SetCurrentRow(int page, int row) override { Rows.SetRow(Grid(page), row); }

    std::array<std::unique_ptr<TStringGridModel>, EditPageCount> Grids;
    edittest::TFakeRows Rows;
    TDrawOption Options;
    TFont Font;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication has already removed the Qt options it knows, so "-platform offscreen out"
    // leaves "out" as argv[1].
    if (argc < 2) {
        std::fprintf(stderr, "usage: edit_dialog_shots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    TShotServices services;
    {
        TEditDlg dialog(services);
        dialog.show();
        for (int page = 0; page < EditPageCount; ++page) {
            dialog.SetActivePage(page);
            dialog.setResult(0);
            // The dialog is shown only once, so activation is called by hand for each page, after
            // the page is set and the result cleared.
            dialog.FormActivate();
            // At least 200 ms per page (20 x 10 ms) of event handling, so that pending layout,
            // paint and short timers run before the grab.
            for (int i = 0; i < 20; ++i) {
                QApplication::processEvents();
                QThread::msleep(10);
            }
            const QString out = QDir(folder).filePath(QStringLiteral("edit_page_%1.png").arg(page));
            dialog.grab().save(out);
            std::printf("%s\n", qPrintable(out));
        }
    }
    return 0;
}
