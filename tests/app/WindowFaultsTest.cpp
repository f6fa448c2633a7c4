// The program's windows as a user meets them after start-up: what a new annotation, the
// window's placement and the editor's fields do right after the user's action, without a page
// change or a restart in between.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "controls/KvStrGrid.h"
#include "dialogs/EditDlg.h"
#include "dialogs/LegendWindow.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"

#include <QDockWidget>
#include <QTabWidget>
#include <QTest>

namespace {

using kvtest::ProgramRun;

TLegendWindow* LegendWindowOf(TFormMain& main)
{
    for (QDockWidget* dock : main.findChildren<QDockWidget*>()) {
        if (auto* window = dynamic_cast<TLegendWindow*>(dock))
            return window;
    }
    return nullptr;
}

// Double click on a data row of the window's page, as the user does it.
void DoubleClickRow(TKvStrGrid& grid, int row)
{
    const TRect cell = grid.CellRect(1, row);
    const QPoint at((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// An annotation added on the view can be used in the annotation window at once: the window
// shows the page of its kind, and that page takes the mouse (a double click opens the editor on
// the new row) without the user changing pages first.
TEST_F(ProgramRun, AnAddedAnnotationIsUsableAtOnceOnItsPage)
{
    Run([&](TFormMain& main) {
        main.Actions.ActionLegendWindow->trigger();
        TLegendWindow* window = LegendWindowOf(main);
        ASSERT_NE(window, nullptr);
        // The text page is shown while it has no row: it is disabled until a row comes.
        window->PageControl1->setCurrentIndex(int(TLegendKind::Text));
        QApplication::processEvents();
        ASSERT_FALSE(window->Grids[size_t(TLegendKind::Text)]->isEnabled());

        struct TCase
        {
            QAction* Add;
            TLegendKind Kind;
            int EditorPage;
        } cases[] = {
            {main.Actions.ActionAddText, TLegendKind::Text, epText},
            {main.Actions.ActionAddArrow, TLegendKind::Arrow, epArrow},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Add->objectName().toStdString());
            c.Add->trigger();
            DialogSeam::PushAnswer(mrOk); // the editor of the new annotation
            if (c.Kind == TLegendKind::Arrow) {
                QTest::mousePress(main.Image1, Qt::LeftButton, {}, QPoint(200, 200));
                QMouseEvent move(QEvent::MouseMove, QPoint(320, 260),
                                 main.Image1->mapToGlobal(QPoint(320, 260)), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QCoreApplication::sendEvent(main.Image1, &move);
                QTest::mouseRelease(main.Image1, Qt::LeftButton, {}, QPoint(320, 260));
            } else {
                QTest::mouseClick(main.Image1, Qt::LeftButton, {}, QPoint(200, 200));
            }
            QApplication::processEvents();
            ASSERT_EQ(DialogSeam::PendingAnswers(), 0) << "no annotation was added";

            EXPECT_EQ(window->PageControl1->currentIndex(), int(c.Kind));
            TKvStrGrid& grid = *window->Grids[size_t(c.Kind)];
            EXPECT_TRUE(grid.isEnabled());
            EXPECT_TRUE(grid.Options() & goRowSelect);

            const size_t shown = DialogSeam::Shown().size();
            DialogSeam::PushAnswer(mrCancel);
            DoubleClickRow(grid, 1);
            ASSERT_EQ(DialogSeam::Shown().size(), shown + 1) << "the double click opened no editor";
            EXPECT_EQ(EditDlg().ActivePage(), c.EditorPage);
        }
    });
}

} // namespace
