// An axis label dropped on the selection window's axis table, through the window the table is
// shown in as the window system hands a drop to it: the row under the pointer takes the axis,
// whether the selection window is docked in the main window or floats on its own.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "dialogs/SelectWindow.h"
#include "model/AxisTable.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWindow>

namespace {

using kvtest::ProgramRun;

TEST_F(ProgramRun, AnAxisLabelDroppedOnTheAxisTableLandsOnTheRowUnderThePointer)
{
    Run([&](TFormMain& main) {
        TSelectWindow& select = *SelectWindow;
        for (const bool floating : {false, true}) {
            SCOPED_TRACE(floating ? "floating" : "docked");
            select.setFloating(floating);
            select.show();
            select.PageControl1->setCurrentIndex(0);
            select.FormActivate();
            QWidget* top = select.window();
            ASSERT_EQ(top == &main, !floating);
            ASSERT_TRUE(kvtest::WaitUntil([&] {
                QApplication::processEvents();
                return top->windowHandle() != nullptr && top->windowHandle()->isExposed();
            }));
            TKvStrGrid& grid = *select.StrGridAxis;
            const TGraphModel& model = main.Project.Model();
            // Each data row in turn that is not the X axis already, as far as the table shows.
            int dropped = 0;
            for (int row = TAxisRow::EquationRows; row < grid.RowCount(); ++row) {
                const TRect cell = grid.CellRect(TAxisRow::Title, row);
                if (row == model.RowX || cell.Bottom <= cell.Top || cell.Right <= cell.Left)
                    continue;
                const QPoint inTable((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
                if (!grid.viewport()->rect().contains(inTable))
                    continue;
                // Where the window system says the pointer is: in the top-level window the table
                // lies in.
                const QPoint inWindow = grid.viewport()->mapTo(top, inTable);
                QMimeData data;
                data.setData(QStringLiteral("application/x-kurvex-axis-label"),
                             QByteArray::number(static_cast<int>(TAxisId::X)));
                QDragEnterEvent enter(inWindow, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(top->windowHandle(), &enter);
                QDragMoveEvent move(inWindow, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(top->windowHandle(), &move);
                QDropEvent drop(inWindow, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(top->windowHandle(), &drop);
                EXPECT_EQ(model.RowX, row) << "dropped at row " << row;
                EXPECT_EQ(model.StrGridAxis->Cells(TAxisRow::AxisMark, row), QStringLiteral("X"));
                ++dropped;
            }
            EXPECT_GE(dropped, 2);
        }
    });
}

} // namespace
