// The block table shows each block's line and mark at the scale of the graph view. When the user
// picks another zoom, what the window shows of the table is that picture at the new scale, not
// the one drawn before.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "controls/KvStrGrid.h"
#include "dialogs/SelectWindow.h"
#include "model/BlockTable.h"

#include <QBackingStore>
#include <QComboBox>
#include <QImage>

namespace {

using kvtest::ProgramRun;

// The part of the window's shown picture (what was last painted into it) that the widget's
// rectangle covers.
QImage Shown(QWidget& window, QWidget& widget, const QRect& rect)
{
    QBackingStore* store = window.backingStore();
    if (store == nullptr || store->paintDevice() == nullptr || store->paintDevice()->devType() != QInternal::Image)
        return QImage();
    const auto* picture = static_cast<const QImage*>(store->paintDevice());
    return picture->copy(QRect(widget.mapTo(&window, rect.topLeft()), rect.size()))
        .convertToFormat(QImage::Format_RGB32);
}

TEST_F(ProgramRun, TheBlockTablesStylePicturesFollowTheZoom)
{
    Run([&](TFormMain& main) {
        TKvStrGrid& grid = ShowBlocksAsTable();
        ASSERT_GT(grid.RowCount(), 1);
        QWidget& top = *grid.window();
        ASSERT_TRUE(kvtest::WaitUntil([&] {
            QApplication::processEvents();
            return top.windowHandle() != nullptr && top.windowHandle()->isExposed();
        }));
        const TRect cell = grid.CellRect(TBlockRow::Mk, 1);
        const QRect rect(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
        ASSERT_FALSE(rect.isEmpty());
        ASSERT_TRUE(grid.viewport()->rect().contains(rect));

        for (const int zoom : {5, 1, 0}) { // 50 %, 200 %, fit width
            SCOPED_TRACE(main.ComboBoxSize->itemText(zoom).toStdString());
            const double before = main.View.DrawingScale;
            main.ComboBoxSize->setCurrentIndex(zoom);
            main.ComboBoxSizeChange();
            ASSERT_NE(main.View.DrawingScale, before) << "the zoom changes the view's scale";
            // The picture as the table paints it now, at the new scale, is what the window shows
            // once the paints the change asked for are done.
            const QImage now = grid.viewport()->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
            for (int i = 0; i < 4; ++i)
                QApplication::processEvents();
            EXPECT_EQ(Shown(top, *grid.viewport(), rect), now);
        }
    });
}

} // namespace
