// The selection window's row commands in the running program, on the sample project: the keys
// act on the row current on the page shown, the window keeps what was copied and the undo of a
// style copy, and the model's tables take the change that the next drawing shows.
#include "app/Main.h"
#include "controls/KvStrGrid.h"
#include "dialogs/SelectWindow.h"
#include "select/Select.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>

namespace {

using kvtest::ProgramRun;

QPoint CellCentre(TKvStrGrid& grid, int col, int row)
{
    const TRect r = grid.CellRect(col, row);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

TEST_F(ProgramRun, RowKeysOfTheSelectionWindowCopyPasteUndoAndDelete)
{
    Run([&](TFormMain& main) {
        ASSERT_NE(SelectWindow, nullptr);
        TSelectWindow& window = *SelectWindow;
        TGraphModel& model = main.Project.Model();
        const auto cell = [&](int col, int row) { return model.StrGridBlock->Cells(col, row); };
        QApplication::setActiveWindow(&main);
        window.PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
        TKvStrGrid& blocks = *window.StrGridBlock;
        ASSERT_EQ(window.CurrentGrid(), &blocks);
        ASSERT_EQ(model.BlockRowCount(), 3);
        const QString southBefore = RowCommaText(*model.StrGridBlock, 2);
        ASSERT_NE(cell(TBlockRow::color, 1), cell(TBlockRow::color, 2));

        // Ctrl+C on North, Ctrl+V on South: South takes North's style, keeps its name.
        blocks.setFocus();
        blocks.SetRow(1);
        QTest::keyClick(&blocks, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(window.CopyPage(), 1);
        blocks.SetRow(2);
        QTest::keyClick(&blocks, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(cell(TBlockRow::color, 2), cell(TBlockRow::color, 1));
        EXPECT_EQ(cell(TBlockRow::Mk, 2), cell(TBlockRow::Mk, 1));
        EXPECT_EQ(cell(TBlockRow::BlockName, 2), u"weather(South)"_qs);
        EXPECT_TRUE(main.Project.Modified());

        // Put back by hand; then a Ctrl-drag from South onto North copies South's style, and
        // Ctrl+Z takes it back, a second Ctrl+Z does it again.
        SetRowCommaText(kvtest::Writable(model, TGraphTable::Block), 2, southBefore);
        const QString northBefore = RowCommaText(*model.StrGridBlock, 1);
        window.KeyState = [] { return Qt::ControlModifier; };
        QWidget* view = blocks.viewport();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, CellCentre(blocks, TBlockRow::Mk, 2));
        QTest::mouseMove(view, CellCentre(blocks, TBlockRow::Mk, 1));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, CellCentre(blocks, TBlockRow::Mk, 1));
        window.KeyState = nullptr;
        ASSERT_EQ(cell(TBlockRow::color, 1), cell(TBlockRow::color, 2)) << "the drag copied the style";
        ASSERT_TRUE(window.CanUndo());
        blocks.setFocus();
        QTest::keyClick(&blocks, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(RowCommaText(*model.StrGridBlock, 1), northBefore);
        QTest::keyClick(&blocks, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cell(TBlockRow::color, 1), cell(TBlockRow::color, 2));
        QTest::keyClick(&blocks, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(RowCommaText(*model.StrGridBlock, 1), northBefore);

        // A row copied on the Block page is not pasted on the Position page; Ctrl+Delete there
        // deletes the current layout, and the view draws the layout before it.
        window.PageControl1->setCurrentIndex(2);
        QApplication::processEvents();
        TKvStrGrid& layouts = *window.StrGridPos;
        ASSERT_EQ(window.CurrentGrid(), &layouts);
        layouts.setFocus();
        const int count = layouts.RowCount();
        layouts.SetRow(3);
        const QString third = RowCommaText(layouts, 3);
        QTest::keyClick(&layouts, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(RowCommaText(layouts, 3), third);
        QTest::keyClick(&layouts, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(layouts.RowCount(), count - 1);
        EXPECT_EQ(layouts.Cells(TDrawFormatRow::Title, 3), u"A4-vert4"_qs);
        EXPECT_EQ(model.CurrentRow(TGraphTable::Pos), 2);
        main.Actions.ActionDraw->trigger();
        EXPECT_TRUE(main.View.GraphValid);
    });
}

} // namespace
