/*
 * Tests what the six pages have in common: loading and writing a row, stepping between rows,
 * captions, refusal of bad cells, and marking of the project. EditFrame fills all grids with rows
 * already in the form the editor writes, so a difference or a mark comes from what the test did.
 * The later fixtures replace the fake services by the default ones, on an annotation model and on
 * graph models. They show that edits, fonts, folders and options reach the model or services the
 * editor was given.
 */
#include "tests/dialogs/EditDlgTestSupport.h"
#include "tests/select/SelectFakes.h"
#include "tests/support/ModelFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace edittest {
namespace {

// One row of each page in the form the page writes it, so OK without edits changes nothing.
const std::array<QStringList, EditPageCount> CanonicalRows = {
    QStringList{"1", "Y1", "Temp\\n(C)", "1", "0", "0", "20.5", "1.5", "2", "5", "0", "3", "0", "2"},
    QStringList{"on",  "b1",    "b1", "0", "3", "1",   "120",     "40",        "40", "150", "802823",
                "255", "f(b1)", "3",  "0", "f", "255", "3120040", "100040150", "",   "b1"},
    QStringList{"Layout", "0", "2", "25", "20", "150", "100", "50", "0", "15", "0", "0", "210", "297"},
    QStringList{"on", "Hello\\n\"World\"", "5", "3000", "4000", "1", "50", "10", "", "", "", "", "30", "1",
                "16777215"},
    QStringList{"on", "100", "-200", "3000", "4000", "0", "2", "20", "255"},
    QStringList{"on", "img/a.png", "4", "1000", "2000", "0.12346", "1", "", "", "", "", ""},
};

// The row to open on each page: row 5 for the axis page and row 1 for the others, whose row 0 is a
// heading. Each has a row after it, which the bad cell test uses.
const std::array<int, EditPageCount> FirstRows = {5, 1, 1, 1, 1, 1};

class EditFrame : public EditDlgTest
{
protected:
    // Fills every row, so a step to a neighbour also finds one that loads whole.
    void SetUp() override
    {
        EditDlgTest::SetUp();
        for (int page = 0; page < EditPageCount; ++page)
            for (int row = 0; row < Grid(page).RowCount(); ++row)
                SetRow(Grid(page), row, CanonicalRows[static_cast<size_t>(page)]);
    }
};

TEST_F(EditFrame, OkWithoutEditsRewritesEveryPageByteForByte)
{
    // One dialog goes through all pages in turn, so values left by one page would show up in the
    // row of the next. The mark count is checked once after the loop and covers all of them.
    for (int page = 0; page < EditPageCount; ++page) {
        const int row = FirstRows[static_cast<size_t>(page)];
        EXPECT_EQ(RoundTrip(page, row), CanonicalRows[static_cast<size_t>(page)]) << "page " << page;
        EXPECT_TRUE(Dlg->RowLoaded()) << "page " << page;
    }
    EXPECT_EQ(Services.ModifiedMarks, 0);
}

TEST_F(EditFrame, CancelWritesNothing)
{
    // Changes a text and a number, so both kinds of control are covered, and neither may reach the
    // row after Cancel.
    Open(epPosition, 2);
    Dlg->EditTitle1->setText(QStringLiteral("changed"));
    Dlg->JvSpinEditX0->setValue(40);
    Close(false);
    EXPECT_EQ(RowOf(Grid(epPosition), 2), CanonicalRows[epPosition]);
    EXPECT_EQ(Services.ModifiedMarks, 0);
}

TEST_F(EditFrame, OkAfterOnlyChoosingAFontMarksTheProject)
{
    // With an empty face the fake chooser answers Cancel, and there would be no font change to
    // save.
    Services.ChosenFace = QStringLiteral("DejaVu Serif");
    Open(epAxis, 5);
    Dlg->FontButtonClick(1);
    Close(true);
    // The cells are unchanged, so the one mark can only come from the font, which is kept in the
    // drawing options.
    EXPECT_EQ(RowOf(Grid(epAxis), 5), CanonicalRows[epAxis]);
    EXPECT_EQ(Services.ModifiedMarks, 1);
    EXPECT_EQ(Services.Options.AxisFont.Name(), QStringLiteral("DejaVu Serif"));
}

TEST_F(EditFrame, StepActionsFollowTheRowPosition)
{
    struct Case
    {
        int RowCount;
        int Row;
        bool Before;
        bool Next;
    };
    // Row 0 is a heading, so of eight rows 1 is the first and 7 the last that can be edited. With
    // two rows, row 1 is the only one and both steps are off.
    const Case cases[] = {{8, 1, false, true}, {8, 3, true, true}, {8, 7, true, false}, {2, 1, false, false}};
    for (const Case& c : cases) {
        Grid(epArrow).SetRowCount(c.RowCount);
        Open(epArrow, c.Row);
        EXPECT_EQ(Dlg->ActionBeforeItem->isEnabled(), c.Before) << c.RowCount << "/" << c.Row;
        EXPECT_EQ(Dlg->ActionNextItem->isEnabled(), c.Next) << c.RowCount << "/" << c.Row;
    }
}

TEST_F(EditFrame, NextStepSavesTheRowLeftAndCancelKeepsIt)
{
    Open(epArrow, 1);
    Dlg->JvSpinEditXA0->setValue(777);
    // The step writes the row being left before it loads the next one, which is why 777 is in row
    // 1 and the control shows 100 from row 2.
    Dlg->ToolButtonFwdNextClick(1);
    EXPECT_EQ(Services.CurrentRow(epArrow), 2);
    EXPECT_EQ(Grid(epArrow).Cells(1, 1), QStringLiteral("777"));
    EXPECT_EQ(Dlg->JvSpinEditXA0->value(), 100) << "the next row is loaded";
    EXPECT_EQ(Services.ModifiedMarks, 1);
    Dlg->JvSpinEditXA0->setValue(888);
    // Cancel drops only the 888 typed since the step. Row 1 was already saved by it and keeps its
    // 777.
    Close(false);
    EXPECT_EQ(RowOf(Grid(epArrow), 2), CanonicalRows[epArrow]);
}

TEST_F(EditFrame, CaptionsNameThePage)
{
    Open(epImage, 1);
    EXPECT_EQ(Dlg->windowTitle(), QStringLiteral("Image File Parameter Edit"));
    EXPECT_EQ(Dlg->HelpContext(), 260);
    // The block caption ends with the expression of the loaded row, f(b1), so it depends on the
    // row as well as on the page. The axis page opened next must not keep that ending.
    Open(epBlock, 1);
    EXPECT_EQ(Dlg->windowTitle(), QStringLiteral("Block Parameter Edit - f(b1)"));
    Open(epAxis, 5);
    EXPECT_EQ(Dlg->windowTitle(), QStringLiteral("Axis Parameter Edit"));
}

// A row that does not load whole must not be written back with another row's values mixed in.
TEST_F(EditFrame, ARowWithABadCellIsNamedAndNeverWritten)
{
    struct Case
    {
        int Page;
        int Col;
        const char* Text;
    };
    // Covers words, an empty cell, and texts that are numbers but not whole ones where a whole
    // number is needed: 1.5 and 1e3 are refused in such columns.
    const Case cases[] = {
        {epAxis, 9, "five"},   {epAxis, 5, "1.5"},  {epPosition, 3, "x"}, {epPosition, 13, ""},
        {epText, 2, "centre"}, {epText, 14, "red"}, {epArrow, 8, "0x"},   {epArrow, 1, "1e3"},
        {epImage, 5, "big"},   {epImage, 3, "1.5"},
    };
    for (const Case& c : cases) {
        const int good = FirstRows[static_cast<size_t>(c.Page)];
        const int bad = good + 1;
        // A good row with an edit first, so the controls hold values of another row.
        Open(c.Page, good);
        ASSERT_TRUE(Dlg->RowLoaded());
        Grid(c.Page).SetCells(c.Col, bad, QString::fromLatin1(c.Text));
        const QStringList before = RowOf(Grid(c.Page), bad);
        Open(c.Page, bad);
        EXPECT_FALSE(Dlg->RowLoaded()) << c.Page << "/" << c.Col;
        // The blank after the number is part of the search, so a message about column 14 would not
        // pass for column 1.
        EXPECT_TRUE(Dlg->LoadError().contains(QStringLiteral("Column %1 ").arg(c.Col)))
            << Dlg->LoadError().toStdString();
        EXPECT_FALSE(Dlg->OKBtn->isEnabled());
        // OK is disabled, but Close sets the accepted result directly. The write itself has to
        // refuse a row that was not loaded, and so has the save made by the step after it.
        Close(true);
        Dlg->ToolButtonFwdNextClick(-1);
        EXPECT_EQ(RowOf(Grid(c.Page), bad), before) << c.Page << "/" << c.Col;
        EXPECT_TRUE(Dlg->RowLoaded()) << "stepping away loads the good row";
        // Restores the row, because several cases use the same page and would otherwise meet the
        // bad cell of an earlier one.
        SetRow(Grid(c.Page), bad, CanonicalRows[static_cast<size_t>(c.Page)]);
    }
    EXPECT_EQ(Services.ModifiedMarks, 0);
}

TEST_F(EditFrame, ScriptedAnswersGoThroughTheDialogSeam)
{
    Services.SetCurrentRow(epArrow, 1);
    // The answer stands for the user closing the dialog. It is pushed first because ExecEditDlg
    // returns only after the dialog is closed.
    DialogSeam::PushAnswer(mrCancel);
    EXPECT_FALSE(ExecEditDlg(*Dlg, epArrow));
    // The control limits 2000 to its maximum of 1000 on loading. OK therefore writes another text
    // than the cell held, which gives the single mark without any edit.
    Grid(epArrow).SetCells(7, 1, QStringLiteral("2000"));
    DialogSeam::PushAnswer(mrOk);
    EXPECT_TRUE(ExecEditDlg(*Dlg, epArrow));
    EXPECT_EQ(Grid(epArrow).Cells(7, 1), QStringLiteral("1000")) << "the width control keeps its range";
    EXPECT_EQ(Services.ModifiedMarks, 1);
    // Both runs are recorded, the cancelled one too, so index 1 is the one ended with OK.
    ASSERT_EQ(DialogSeam::Shown().size(), 2u);
    EXPECT_EQ(DialogSeam::Shown()[1].Caption, QStringLiteral("Arrow Parameter Edit"));
}

// Two editors open at once write to, and mark the project of, only the services each was given;
// an editor made later on the other services, while the first stays, loads, writes and marks
// those only.
TEST_F(EditFrame, EachEditorWorksOnTheServicesItWasGiven)
{
    TFakeEditServices other;
    TStringGridModel& theirs = *other.Grids[epPosition];
    for (int row = 0; row < theirs.RowCount(); ++row)
        SetRow(theirs, row, CanonicalRows[epPosition]);
    // Makes row 2 of the second set differ from ours, so a load from the wrong services shows at
    // once.
    theirs.SetCells(0, 2, QStringLiteral("Their second"));
    other.Options.TimeFormat = QStringLiteral("hh:nn");
    Services.Options.TimeFormat = QStringLiteral("yyyy/mm/dd");

    // Loaded before the first editor and kept open, so both hold an unsaved title for row 1 when
    // the first one closes.
    TEditDlg otherDlg(other);
    other.SetCurrentRow(epPosition, 1);
    otherDlg.SetActivePage(epPosition);
    otherDlg.FormActivate();
    Open(epPosition, 1);
    Dlg->EditTitle1->setText(QStringLiteral("mine"));
    otherDlg.EditTitle1->setText(QStringLiteral("theirs"));

    // Only the first editor closes here. The second still has its text in the controls, so its
    // grid must show the old title and no mark.
    Close(true);
    EXPECT_EQ(Grid(epPosition).Cells(0, 1), QStringLiteral("mine"));
    EXPECT_EQ(theirs.Cells(0, 1), QStringLiteral("Layout"));
    EXPECT_EQ(Services.ModifiedMarks, 1);
    EXPECT_EQ(other.ModifiedMarks, 0);

    otherDlg.setResult(QDialog::Accepted);
    otherDlg.FormDeactivate(true);
    EXPECT_EQ(theirs.Cells(0, 1), QStringLiteral("theirs"));
    EXPECT_EQ(Grid(epPosition).Cells(0, 1), QStringLiteral("mine"));
    EXPECT_EQ(other.ModifiedMarks, 1);
    EXPECT_EQ(Services.ModifiedMarks, 1);

    // Made while both earlier editors still exist, to show that a new editor does not take over
    // the services of the first or redirect it to its own.
    TEditDlg later(other);
    other.SetCurrentRow(epPosition, 2);
    later.SetActivePage(epPosition);
    later.FormActivate();
    EXPECT_EQ(later.EditTitle1->text(), QStringLiteral("Their second"));
    later.EditTitle1->setText(QStringLiteral("moved"));
    later.setResult(QDialog::Accepted);
    later.FormDeactivate(true);
    EXPECT_EQ(theirs.Cells(0, 2), QStringLiteral("moved"));
    EXPECT_EQ(Grid(epPosition).Cells(0, 2), QStringLiteral("Layout"));
    EXPECT_EQ(other.ModifiedMarks, 2);
    EXPECT_EQ(Services.ModifiedMarks, 1);

    // The drawing options come from the services too: the axis page shows their time format,
    // the first editor its own.
    other.SetCurrentRow(epAxis, FirstRows[epAxis]);
    SetRow(*other.Grids[epAxis], FirstRows[epAxis], CanonicalRows[epAxis]);
    later.SetActivePage(epAxis);
    later.FormActivate();
    EXPECT_EQ(later.EditTimeFormat->text(), QStringLiteral("hh:nn"));
    Open(epAxis, FirstRows[epAxis]);
    EXPECT_EQ(Dlg->EditTimeFormat->text(), QStringLiteral("yyyy/mm/dd"));
}

} // namespace
} // namespace edittest

namespace edittest {
namespace {

// The editor on the program's own annotation model, through the default services.
class EditOnLegendModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        DialogSeam::Reset();
        // The default services reach the annotation tables through this pointer, so it is set
        // before the dialog is made.
        Services.Legend = &Legend;
        Dlg = std::make_unique<TEditDlg>(Services);
        // The model calls this hook to have a row edited and goes by the answer. Adding the kind
        // to the text page works because the annotation pages follow each other in the order of
        // the kinds.
        Legend.Hooks.EditRow = [this](TLegendKind kind) {
            return ExecEditDlg(*Dlg, epText + static_cast<int>(kind));
        };
    }
    void TearDown() override
    {
        // The dialog works on Services, so it is destroyed while the services and the model still
        // exist.
        Dlg.reset();
        DialogSeam::Reset();
    }
    TAnnotations Legend;
    TEditDlgServices Services;
    std::unique_ptr<TEditDlg> Dlg;
};

TEST_F(EditOnLegendModel, NewRowsGoThroughTheEditor)
{
    // AddLegendArrow opens the editor through the hook, so the answer has to be waiting before the
    // call. Its result follows the editor's: true after OK, false after Cancel.
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(Legend.AddLegendArrow(100, 200, 300, 400));
    // The four arguments fill columns 1 to 4, and the remaining cells are the model's defaults,
    // which come through the editor unchanged.
    EXPECT_EQ(RowOf(*Legend.StrGridArrow, 1),
              (QStringList{"on", "100", "200", "300", "400", "0", "2", "50", "0"}));
    DialogSeam::PushAnswer(mrCancel);
    EXPECT_FALSE(Legend.AddLegendArrow(1, 2, 3, 4));
}

TEST_F(EditOnLegendModel, ATextRowWithoutAFontEditsTheDefaultFont)
{
    TStringGridModel& grid = kvtest::Writable(Legend, TLegendKind::Text);
    SetRow(grid, 1, {"on", "t", "4", "0", "0", "0", "0", "0", "", "", "", "", "0", "0", "0"});
    // The row loses the font the model gave it.
    grid.SetRowObject(1, nullptr);
    // The editor takes the row from the model's current row, so it is selected before the dialog
    // runs.
    Legend.SetCurrentRow(TLegendKind::Text, 1);
    DialogSeam::PushAnswer(mrOk);
    ASSERT_TRUE(ExecEditDlg(*Dlg, epText));
    // With no font on the row, the editor must start from a default one and not from a font left
    // by another row. OK then gives the row a font object of its own.
    EXPECT_EQ(Dlg->TextFont.Data(), TFont().Data());
    EXPECT_NE(TextRowFont(grid, 1), nullptr);
}

// Without services of its own the editor marks, and takes the image folder from, the project of
// the graph model it edits; a model of no project has neither.
TEST(EditOnGraphModel, TheProjectIsTheEditedModels)
{
    kvtest::TModelScope S;
    S.Main.Format.DataDir = QStringLiteral("/data/own");
    TEditDlgServices services;
    services.Model = &S.Model;
    // Stands for any edit that changed something; the services have to pass the mark on to the
    // project of the model set just before.
    services.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
    EXPECT_EQ(S.Main.ModifiedMarks, 1);
    EXPECT_EQ(services.DataDir(), QStringLiteral("/data/own"));

    TGraphModel alone;
    // The same services now point to a model without a project. The count stays at 1, so the
    // earlier project is not marked again, and the folder is empty instead of the old one.
    services.Model = &alone;
    services.Edit(TDocumentEdit::Made(QStringLiteral("a change")));
    EXPECT_EQ(S.Main.ModifiedMarks, 1);
    EXPECT_EQ(services.DataDir(), QString());
}

// Services without drawing options of a window keep options of their own, not shared with
// the services of another document.
TEST(EditOnGraphModel, DrawingOptionsAreEachServicesOwn)
{
    TEditDlgServices first;
    TEditDlgServices second;
    // Both formats are written before either is read; with shared options the second write would
    // replace the first and both would read yyyy.
    first.DrawOption().TimeFormat = QStringLiteral("hh:nn");
    second.DrawOption().TimeFormat = QStringLiteral("yyyy");
    EXPECT_EQ(first.DrawOption().TimeFormat, QStringLiteral("hh:nn"));
    EXPECT_EQ(second.DrawOption().TimeFormat, QStringLiteral("yyyy"));
}

} // namespace
} // namespace edittest
