#include "dialogs/LegendWindow.h"

#include "controls/KvStrGrid.h"
#include "platform/rtl/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window over a model with two rows of each kind, shown offscreen, and the modified mark and
// view calls the model's hooks see.
class LegendWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        Model.Hooks.IsModified = [this] { return Modified; };
        Model.Hooks.SetModified = [this](bool m) { Modified = m; };
        Model.Hooks.DrawRow = [this](TLegendKind, int row) { View.append(u"draw "_qs + QString::number(row)); };
        Model.Hooks.EraseRow = [this](TLegendKind, const QStringList& cells) { View.append(u"erase "_qs + cells[1]); };
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(Model.AddLegendText(i, i));
            Model.StrGridText->SetCells(TLegendTextRow::Text, i + 1, QStringLiteral("t%1").arg(i + 1));
            ASSERT_TRUE(Model.AddLegendArrow(i, i, i, i));
        }
        Modified = false;
        View.clear();
        Window = std::make_unique<TLegendWindow>(Model, &Settings);
        Window->resize(600, 400);
        Window->show();
    }

    // A press and a release of the left button over two cells of the current grid.
    void Drag(int col0, int row0, int col1, int row1)
    {
        TKvStrGrid& g = Window->CurrentGrid();
        const TRect a = g.CellRect(col0, row0), b = g.CellRect(col1, row1);
        ASSERT_FALSE(a.IsEmpty());
        ASSERT_FALSE(b.IsEmpty());
        Window->StrGridMouseDown(&g, TMouseButton::mbLeft, a.Left + 2, a.Top + 2);
        Window->StrGridMouseUp(&g, TMouseButton::mbLeft, b.Left + 2, b.Top + 2);
    }

    TMemIniFile Settings;
    TFormLegend Model;
    bool Modified = false;
    QStringList View;
    std::unique_ptr<TLegendWindow> Window;
};

TEST_F(LegendWindowTest, TakesOverTheModelsTablesAndKeepsItsLayout)
{
    EXPECT_EQ(Model.StrGridText, Window->Grids[0]);
    EXPECT_EQ(Model.StrGridArrow, Window->Grids[1]);
    EXPECT_EQ(Model.StrGridFile, Window->Grids[2]);
    EXPECT_EQ(Window->Grids[0]->Cells(TLegendTextRow::Text, 2), u"t2"_qs);
    EXPECT_NE(Window->Grids[0]->Objects(TLegendTextRow::Pos, 2), nullptr) << "fonts move with their rows";
    // The image page comes first; without an image its grid is disabled.
    EXPECT_EQ(Window->CurrentKind(), TLegendKind::File);
    EXPECT_FALSE(Window->Grids[2]->isEnabled());
    Window->SetActivePage(TLegendKind::Text);
    EXPECT_TRUE(Window->Grids[0]->isEnabled());
    EXPECT_TRUE(Window->Grids[0]->Options() & goRowSelect);

    // Stored widths come back, except the switch column, which stays square.
    const int rowHeight = Window->Grids[0]->DefaultRowHeight();
    Window->Grids[0]->SetColWidths(0, 77);
    Window->Grids[0]->SetColWidths(1, 222);
    Window.reset();
    // The rows stay with the model when the window goes.
    EXPECT_EQ(Model.StrGridText->Cells(TLegendTextRow::Text, 2), u"t2"_qs);
    EXPECT_NE(Model.StrGridText->Objects(TLegendTextRow::Pos, 2), nullptr);
    EXPECT_EQ(Model.StrGridArrow->RowCount(), 3);
    TFormLegend other;
    TLegendWindow again(other, &Settings);
    EXPECT_EQ(again.Grids[0]->ColWidths(1), 222);
    EXPECT_EQ(again.Grids[0]->ColWidths(0), rowHeight);
}

TEST_F(LegendWindowTest, ClicksSwitchAndDragsFillSwitches)
{
    Window->SetActivePage(TLegendKind::Text);
    Drag(0, 1, 0, 1);
    EXPECT_EQ(Model.StrGridText->Cells(0, 1), u"off"_qs);
    EXPECT_EQ(View, QStringList{u"erase t1"_qs});
    EXPECT_TRUE(Modified);
    Drag(0, 1, 0, 1);
    EXPECT_EQ(Model.StrGridText->Cells(0, 1), u"on"_qs);
    EXPECT_EQ(View.last(), u"draw 1"_qs);

    // From one switch to another: neither changes.
    View.clear();
    Drag(0, 1, 0, 2);
    EXPECT_EQ(Model.StrGridText->Cells(0, 1), u"on"_qs);
    EXPECT_EQ(Model.StrGridText->Cells(0, 2), u"on"_qs);
    // From a text cell of a switched-off row down to the next: the switch text is copied, the
    // view waits for the next drawing, the project knows.
    Model.StrGridText->SetCells(0, 1, u"off"_qs);
    Modified = false;
    Drag(1, 1, 1, 2);
    EXPECT_EQ(Model.StrGridText->Cells(0, 2), u"off"_qs);
    EXPECT_TRUE(View.isEmpty());
    EXPECT_TRUE(Modified);

    // Space switches the current row.
    int key = Qt::Key_Space;
    Window->StrGridKeyDown(Window->Grids[0], key, 0);
    EXPECT_EQ(Model.StrGridText->Cells(0, 2), u"on"_qs);
}

TEST_F(LegendWindowTest, PasteIsOfferedOnlyForRowsOfTheCopiedKind)
{
    Window->SetActivePage(TLegendKind::Arrow);
    EXPECT_FALSE(Window->KPaste->isEnabled());
    Window->Grids[1]->SetRow(1);
    Window->KCopyClick();
    EXPECT_TRUE(Window->KPaste->isEnabled());
    Window->SetActivePage(TLegendKind::Text);
    Drag(1, 1, 1, 1);
    EXPECT_FALSE(Window->KPaste->isEnabled());

    // "NoShow All" hides every annotation at the next drawing and modifies the project.
    Modified = false;
    Window->CheckBoxNoShowLg->setChecked(true);
    EXPECT_TRUE(Model.NoShow);
    EXPECT_TRUE(Modified);
}

TEST_F(LegendWindowTest, DeletingTheLastRowOfAKindDisablesItsGrid)
{
    Window->SetActivePage(TLegendKind::Arrow);
    for (int i = 0; i < 2; ++i) {
        Window->Grids[1]->SetRow(1);
        Window->KdeleteClick();
    }
    EXPECT_EQ(Model.StrGridArrow->RowCount(), 2);
    EXPECT_FALSE(Window->Grids[1]->isEnabled());
    EXPECT_TRUE(Modified);
}

} // namespace
