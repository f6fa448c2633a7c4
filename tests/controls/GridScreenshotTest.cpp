/*
 * Produces two pictures of the grid on a real display for a person to judge, and is skipped unless
 * an environment variable names the output file. The first shows a table drawn by DrawTableCell,
 * with a hint window over a long note. The second shows a table of 100000 rows in the grid's own
 * drawing, scrolled to the middle with an editor open. Both are grabbed from the screen, so the
 * windows are placed at a fixed spot and events are processed for a while before each grab.
 */
#include "common/GridHelpers.h"
#include "common/GridSort.h"
#include "controls/KvStrGrid.h"
#include "platform/ui/Hints.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Draws the grid as the program's annotation tables do: check boxes in the switch column,
// fixed cells centred, other cells left-aligned.
void DrawTableCell(TStringGrid* sender, int col, int row, const TRect& rect, TGridDrawState state)
{
    // The event hands over the base type. The cast holds because this handler is set on a
    // TKvStrGrid only.
    auto* grid = static_cast<TKvStrGrid*>(sender);
    grid->SetCanvasColor(col, row, state);
    // The header cell of column 0 is left out and drawn as text, since it holds a title and no
    // switch.
    if (col == 0 && row >= grid->FixedRows()) {
        grid->Canvas.FillRect(rect);
        // Only the exact text "on" ticks the box; any other text, an empty one included, leaves it
        // clear.
        DrawCheckBoxCell(*grid, rect, grid->Cells(col, row) == QLatin1String("on"));
        return;
    }
    DrawGridCellText(*grid, rect, col, row, (state & gdFixed) ? 0 : -1, false);
}

// A table on a real display, with its hint up, saved as a picture for a person to look at.
// Runs only when KURVEX_GRID_SCREENSHOT names the file to write (under an X server).
TEST(GridScreenshot, TableWithCheckBoxesSelectionAndHint)
{
    const QString path = qEnvironmentVariable("KURVEX_GRID_SCREENSHOT");
    if (path.isEmpty())
        GTEST_SKIP() << "set KURVEX_GRID_SCREENSHOT to a PNG path";
    kvtest::EnsureApp();
    // The handler is shared by the whole program, not tied to this grid, so it is taken off again
    // once the first picture is saved.
    SetShowHintHandler(PlaceGridHint);

    TKvStrGrid grid;
    grid.setWindowTitle(QStringLiteral("Annotations"));
    grid.SetColCount(6);
    grid.SetRowCount(14);
    grid.Font.SetHeight(-13);
    // Derives the row height from the font, so it has to follow SetHeight. The next line then uses
    // that height as a width, which makes the check box column square.
    grid.FontToDefaultRowHeight(4);
    grid.SetColWidths(0, grid.DefaultRowHeight());
    grid.SetColWidths(1, 150);
    grid.SetColWidths(5, 110);
    // Switches off the grid's own cell drawing, so that DrawTableCell paints the cells alone.
    grid.DefaultDrawing = false;
    grid.OnDrawCell = DrawTableCell;
    grid.SetOptions(grid.Options() | goColSizing | goRowMoving | goThumbTracking | goDrawFocusSelected);
    grid.SetShowHint(true);
    const char* headers[] = {"sw", "Text", "X", "Y", "Angle", "Note"};
    for (int c = 0; c < 6; ++c)
        grid.SetCells(c, 0, QString::fromLatin1(headers[c]));
    for (int r = 1; r < 14; ++r) {
        // Rows 3, 6, 9 and 12 are off, so the picture shows both states of the box.
        grid.SetCells(0, r, r % 3 == 0 ? QStringLiteral("off") : QStringLiteral("on"));
        grid.SetCells(1, r, QStringLiteral("Sample %1 [mV]").arg(r));
        grid.SetCells(2, r, QString::number(r * 12.5));
        grid.SetCells(3, r, QString::number(100 - r * 3.25));
        grid.SetCells(4, r, QString::number((r * 15) % 90));
        grid.SetCells(5, r, QStringLiteral("ok"));
    }
    // Far wider than its 110 pixel column, which gives the hint something to show. It comes after
    // the loop, which would overwrite it with "ok".
    grid.SetCells(5, 6, QStringLiteral("Peak after the second heating step | check the baseline"));
    grid.resize(620, 330);
    grid.move(20, 20);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid, kvtest::CeilingMs));
    grid.FocusCell(2, 3, true);
    grid.FocusCell(3, 5, false);
    grid.setFocus();

    const TRect note = grid.CellRect(5, 6);
    const QPoint mouse((note.Left + note.Right) / 2, (note.Top + note.Bottom) / 2);
    // Prepares the hint for the cell under the mouse before the tooltip event asks for it.
    ASSERT_TRUE(UpdateGridCellHint(grid, mouse.x(), mouse.y()));
    QHelpEvent help(QEvent::ToolTip, mouse, grid.viewport()->mapToGlobal(mouse));
    QApplication::sendEvent(grid.viewport(), &help);
    ASSERT_TRUE(HintWindowVisible());
    // Twenty rounds of 20 ms give the display about 0.4 seconds to paint the grid and the hint.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    // Takes the screen rather than the widget, because the hint is a window of its own. The grid
    // ends at 640 by 350, inside the 700 by 400 area.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 700, 400);
    ASSERT_TRUE(shot.save(path));
    SetShowHintHandler(nullptr);
    ReleaseHintWindow();
    grid.hide();

    // A long table in the grid's own drawing, scrolled, with a cell open for editing.
    TKvStrGrid plain;
    plain.SetColCount(15);
    plain.SetRowCount(100000);
    plain.SetOptions(plain.Options() | goEditing);
    // Row 0 holds titles, column 0 the row number and the rest a value with two decimals: row
    // 50003, column 3 gives 12500.75 + 3 = 12503.75.
    for (int r = 0; r < 100000; ++r)
        for (int c = 0; c < 15; ++c)
            plain.SetCells(c, r,
                           r == 0   ? QStringLiteral("Col %1").arg(c)
                           : c == 0 ? QString::number(r)
                                    : QString::number(r * 0.25 + c, 'f', 2));
    plain.resize(620, 330);
    plain.move(20, 20);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain, kvtest::CeilingMs));
    plain.setFocus();
    plain.ScrollToRow(50000);
    // Three rows below the one just scrolled to. F2 then opens the editor in this cell, so the
    // focus has to be set first.
    plain.FocusCell(3, 50003, true);
    QTest::keyClick(&plain, Qt::Key_F2);
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
    QString plainPath = path;
    // A path ending in table.png becomes table-plain.png, so the first picture is kept.
    plainPath.replace(QStringLiteral(".png"), QStringLiteral("-plain.png"));
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 700, 400).save(plainPath));
}

} // namespace
