// The paper of the layout drawn, typed into its cells on the selection window's Position page:
// the page on the view takes the new shape as soon as the cell is entered, before anything is
// drawn again, and the export of the page has it.

#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "controls/KvStrGrid.h"
#include "dialogs/SelectWindow.h"
#include "model/PageTable.h"
#include "select/Select.h"

#include <QLineEdit>
#include <QTest>

#include <cmath>

namespace {

using kvtest::ProgramRun;

// The user types `text` over a cell of a grid as in a spreadsheet: Alt+E to cell editing, the
// cell chosen, its editor opened, the text typed, Enter, and Alt+E back to whole rows.
void TypeIntoCell(TKvStrGrid& grid, int col, int row, const QString& text)
{
    QApplication::setActiveWindow(grid.window());
    grid.setFocus();
    if (grid.Options() & goRowSelect)
        QTest::keyClick(&grid, Qt::Key_E, Qt::AltModifier);
    ASSERT_FALSE(grid.Options() & goRowSelect) << "Alt+E gives cell editing";
    grid.FocusCell(col, row, true);
    grid.ShowEditor();
    QLineEdit* editor = grid.InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_E, Qt::AltModifier);
}

class LayoutCellEdit : public ProgramRun
{
};

// The sensors sample draws its own layout "Figure", a paper of the user's size (195 x 210 mm).
// Its width typed, then its height: each cell entered gives the view's page that paper's shape.
TEST_F(LayoutCellEdit, APaperSideTypedIntoTheLayoutDrawnResizesThePage)
{
    ProjectName = QStringLiteral("sensors.kvx");
    Run([&](TFormMain& main) {
        TSelectWindow& select = *SelectWindow;
        select.show();
        select.PageControl1->setCurrentIndex(2);
        select.FormActivate();
        QApplication::processEvents();
        const TGraphModel& model = main.Project.Model();
        const int drawn = model.CurrentRow(TGraphTable::Pos);
        ASSERT_EQ(model.StrGridPos->Cells(TDrawFormatRow::Title, drawn), QStringLiteral("Figure"));
        ASSERT_EQ(model.StrGridPos->Cells(TDrawFormatRow::size, drawn).toInt(), int(pcUser));

        // The page on the view: as wide as the view, as high as the paper's shape makes it.
        const auto pageHeightFor = [&](double width, double height) {
            return main.Image1->width() * height / width;
        };
        ASSERT_NEAR(main.Image1->height(), pageHeightFor(195, 210), 1.5)
            << "the sample's paper to begin with";
        const struct
        {
            const char* What;
            int Col;
            const char* Typed;
            double Width;
            double Height;
        } edits[] = {
            {"the width", TDrawFormatRow::width, "300", 300, 210},
            {"the height", TDrawFormatRow::height, "120", 300, 120},
        };
        for (const auto& e : edits) {
            SCOPED_TRACE(e.What);
            ASSERT_NO_FATAL_FAILURE(
                TypeIntoCell(*select.StrGridPos, e.Col, drawn, QString::fromLatin1(e.Typed)));
            ASSERT_EQ(model.StrGridPos->Cells(e.Col, drawn), QString::fromLatin1(e.Typed));
            EXPECT_EQ(main.Project.PaperWidth, int(e.Width));
            EXPECT_NEAR(main.Project.PageAspect, e.Width / e.Height, 1e-9);
            EXPECT_NEAR(main.Image1->height(), pageHeightFor(e.Width, e.Height), 1.5);
            EXPECT_TRUE(main.Project.Modified());
        }
    });
}

} // namespace
