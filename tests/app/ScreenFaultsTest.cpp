// What a user sees of the view and the selection window right after start-up: a drag after a
// double click, the names of the block table, the first rows of the position page and the
// switch cells of the block table.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "controls/KvStrGrid.h"
#include "dialogs/SelectWindow.h"
#include "model/BlockTable.h"
#include "platform/gfx/Color.h"
#include "select/Select.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

namespace {

using kvtest::ProgramRun;

// A left drag on the view from a to b, as the user makes it.
void DragOnView(TFormMain& main, QPoint a, QPoint b)
{
    QTest::mousePress(main.Image1, Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, b, main.Image1->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(main.Image1, &move);
    QTest::mouseRelease(main.Image1, Qt::LeftButton, {}, b);
    QApplication::processEvents();
}

// The drag that follows a double click zooms into its rectangle, wherever the double click was:
// on the page (its second press is the double click's own) or on the scroll box beside the page
// (no press of the page belongs to it).
TEST_F(ProgramRun, TheFirstDragAfterADoubleClickZooms)
{
    Run([](TFormMain& main) {
        const QPoint onPage(8, 8);
        struct TCase
        {
            const char* Where;
            QWidget* Target;
        } cases[] = {
            {"on the page", main.Image1},
            {"beside the page", main.ScrollBox1->viewport()},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Where);
            // The double click redraws the whole page: no zoom is left from the case before.
            QTest::mouseClick(main.Image1, Qt::LeftButton, {}, onPage);
            QTest::mouseDClick(c.Target, Qt::LeftButton, {}, onPage);
            QTest::mouseRelease(c.Target, Qt::LeftButton, {}, onPage);
            QApplication::processEvents();
            const double zoom = main.View.Zoom;
            ASSERT_FALSE(main.View.RestoreView);

            DragOnView(main, QPoint(120, 200), QPoint(320, 360));
            EXPECT_TRUE(main.View.RestoreView) << "the drag was ignored";
            EXPECT_GT(main.View.Zoom, zoom * 1.5);
        }
    });
}

// The cell as the grid paints it on the screen.
QImage ShownCell(TKvStrGrid& grid, int col, int row)
{
    grid.InvalidateGrid();
    return grid.viewport()->grab(grid.CellRect(col, row).ToQRect()).toImage();
}

// Names read from a file called "a_iso.csv" show in the block table, and in its hint when the
// column cuts them short, as the file is called; the row keeps the name as stored, escaped for
// the drawing.
TEST_F(ProgramRun, BlockNamesShowAsTheyReadInTheBlockTable)
{
    Dir.Write(QStringLiteral("a_iso.csv"), QByteArrayLiteral("x,y\r\n1,2\r\n2,3\r\n3,5\r\n"));
    Run([&](TFormMain& main) {
        DialogSeam::PushAnswer(mrOk); // a format question, should one come
        ASSERT_TRUE(main.Project.OpenData(Dir.File(QStringLiteral("a_iso.csv"))));
        QApplication::processEvents();
        SelectWindow->PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
        TKvStrGrid& grid = *SelectWindow->StrGridBlock;
        int row = -1;
        for (int r = 1; r < grid.RowCount(); ++r)
            if (grid.Cells(TBlockRow::BlockName, r).startsWith(QStringLiteral("a\\_iso")))
                row = r;
        ASSERT_GT(row, 0) << "the file's block is not registered with its escaped name";

        for (const int col : {int(TBlockRow::BlockName), int(TBlockRow::TagName)}) {
            SCOPED_TRACE(col);
            const QString stored = grid.Cells(col, row);
            ASSERT_TRUE(stored.contains(QStringLiteral("\\_"))) << stored.toStdString();
            const QImage shown = ShownCell(grid, col, row);
            // The same cell holding the name as it reads must look the same.
            grid.SetCells(col, row, QString(stored).remove(u'\\'));
            const QImage plain = ShownCell(grid, col, row);
            grid.SetCells(col, row, stored);
            EXPECT_EQ(shown, plain) << "the cell shows the escape of " << stored.toStdString();

            // A column too narrow for the name: the hint names it whole, as it reads.
            const int width = grid.ColWidths(col);
            grid.SetColWidths(col, 12);
            const TRect cell = grid.CellRect(col, row);
            grid.SetHint(QString());
            QMouseEvent over(QEvent::MouseMove, QPointF(cell.Left + 4, cell.Top + 4),
                             grid.viewport()->mapToGlobal(QPointF(cell.Left + 4, cell.Top + 4)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(grid.viewport(), &over);
            EXPECT_EQ(grid.Hint(), QString(stored).remove(u'\\'));
            grid.SetColWidths(col, width);
        }
        EXPECT_EQ(grid.Cells(TBlockRow::BlockName, row).count(u'\\'), 1) << "the stored name changed";
    });
}

// The switch cells of the block table are painted whole in the colour of the switch column,
// with the box in the middle: nothing of an earlier paint (the cell's text, the row that stood
// there before a scroll or a move) shows beside the box.
TEST_F(ProgramRun, TheBlockTablesSwitchCellIsPaintedWhole)
{
    Run([&](TFormMain&) {
        SelectWindow->PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
        TKvStrGrid& grid = *SelectWindow->StrGridBlock;
        ASSERT_GE(grid.RowCount(), 3);
        const QRgb fixed = ColorToQColor(grid.FixedColor, TColorScheme::Desktop).rgb();
        for (int row = 1; row < grid.RowCount(); ++row) {
            SCOPED_TRACE(row);
            // The text under the box is what the cell held; an unfilled cell would show it.
            ASSERT_FALSE(grid.Cells(TBlockRow::sw, row).trimmed().isEmpty());
            const QImage cell = ShownCell(grid, TBlockRow::sw, row);
            const int middle = cell.height() / 2;
            // The box leaves at least a pixel of the cell on each side.
            for (const QPoint at : {QPoint(1, 1), QPoint(1, middle), QPoint(cell.width() - 2, middle),
                                    QPoint(cell.width() - 2, cell.height() - 2)})
                EXPECT_EQ(cell.pixel(at), fixed) << at.x() << "," << at.y();
            EXPECT_NE(cell.pixel(cell.width() / 2, middle), fixed) << "no box drawn";
        }
    });
}

} // namespace
