#pragma once

#include "dialogs/EditDlg.h"

#include "common/MessageDlg.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "tests/dialogs/FakeRows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <memory>

namespace edittest {

// The tables, drawing options and main-window answers the editor works with, owned by a test.
class TFakeEditServices : public TEditDlgServices
{
public:
    TFakeEditServices();
    TStringGridModel* Grid(int page) override { return Grids[static_cast<size_t>(page)].get(); }
    TDrawOption& DrawOption() override { return Options; }
    double DrawingScale() override { return 0.05; }
    bool Edit(const TDocumentEdit& edit) override
    {
        const bool changed = ApplyDocumentEdit(edit);
        ModifiedMarks += changed ? 1 : 0;
        return changed;
    }
    bool ChooseFont(TFont& font) override;
    QString DataDir() override { return DataFolder; }
    int LayoutPanelCount() override { return Panels; }
    TFont* TextRowFont(const TStringGridModel& grid, int row) override;
    TEvaluateEquation Evaluator() override { return Evaluate; }
    int CurrentRow(int page) override { return Rows.Row(Grid(page)); }
    void SetCurrentRow(int page, int row) override { Rows.SetRow(Grid(page), row); }

    std::array<std::unique_ptr<TStringGridModel>, EditPageCount> Grids;
    TFakeRows Rows;
    TDrawOption Options;
    int ModifiedMarks = 0;
    // The font chooser's answer: the face it picks, or none (Cancel).
    QString ChosenFace;
    QString DataFolder = QStringLiteral("/data/project");
    int Panels = 5;
    // The evaluator of the edited document; none by default.
    TEvaluateEquation Evaluate = nullptr;
    // Text row fonts by row; a row may carry none.
    std::array<std::unique_ptr<TFont>, 8> TextFonts;
};

// Fills a row from its cells, column 0 first.
void SetRow(TStringGridModel& grid, int row, const QStringList& cells);
QStringList RowOf(const TStringGridModel& grid, int row);

class EditDlgTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TStringGridModel& Grid(int page) { return *Services.Grids[static_cast<size_t>(page)]; }
    // Opens the editor on a row of a page as the callers do, without showing it.
    void Open(int page, int row);
    // Closes it with OK or Cancel, writing back as the dialog does.
    void Close(bool ok);
    // Opens, presses OK and answers the row as written.
    QStringList RoundTrip(int page, int row);

    TFakeEditServices Services;
    std::unique_ptr<TEditDlg> Dlg;
};

} // namespace edittest
