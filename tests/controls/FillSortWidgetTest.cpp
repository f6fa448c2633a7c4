/*
 * Sends mouse events to a shown TKvStrGrid and checks what fill drags, double presses, header
 * clicks and the painted sort mark do to it. The fixture builds the grid in SetUp and feeds its
 * press clock from m_now, so a test decides whether two presses belong together. A fill test sets
 * the fill mode and editing, selects the base cells, calls PastADoublePress, then hovers over the
 * corner of the selection box, presses there and moves. Written cells are compared once the button
 * is up again, the hint and the fill range while it is still down.
 */
#include "controls/KvStrGrid.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Hints.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown grid of 12 rows of 20 pixels and 4 columns of 60, driven by real mouse events.
class FillSortWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        // The grid tells a double press by the test's clock: time passes only when a test says.
        TKvStrGrid::SetPressClock([this] { return m_now; });
        grid = std::make_unique<TKvStrGrid>();
        grid->SetColCount(4);
        grid->SetRowCount(12);
        grid->SetDefaultRowHeight(20);
        grid->SetDefaultColWidth(60);
        grid->resize(320, 300);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get(), kvtest::CeilingMs));
        QApplication::processEvents();
    }

    // Asks the grid for the rectangle on each call, so the point follows scrolling. A point kept
    // from before a scroll would lie in another row.
    QPoint CellCentre(int col, int row) const
    {
        const TRect r = grid->CellRect(col, row);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // The event is built by hand so that it can carry the held buttons. A move has no button of
    // its own, hence Qt::NoButton, while the buttons argument tells a drag (left button held) from
    // mere hovering.
    void Move(QPoint p, Qt::MouseButtons buttons)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), grid->viewport()->mapToGlobal(QPointF(p)),
                         Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
    }
    // Drags the handle of the selection to the middle of a cell and lets go.
    void DragHandleTo(int col, int row)
    {
        // The handle sits on the bottom right corner of the selection's box, so the selection has
        // to be set before this is called.
        const TRect box = grid->BoxRect(grid->Selection());
        const QPoint handle(box.Right, box.Bottom);
        // Hovers over the handle with no button held before pressing, as a real mouse would.
        Move(handle, Qt::NoButton);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, handle);
        EXPECT_TRUE(grid->IsFilling());
        // Two pixels past the middle, because a cell joins the range only once the mouse has
        // passed its middle on the way out from the base.
        Move(CellCentre(col, row) + QPoint(2, 2), Qt::LeftButton);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(col, row));
    }

    // The clock is set on the class, not on one grid, and its lambda holds this fixture's address.
    // It has to be cleared before the fixture goes away, or a later grid would read a dead m_now.
    void TearDown() override { TKvStrGrid::SetPressClock({}); }
    // Lets more time pass than a double press may take: the next press is one of its own.
    void PastADoublePress() { m_now += 550; }

    // Declared before the grid, so the settings are in force when the grid is made and are put
    // back only after it is destroyed.
    TScopedFormatSettings settings{InvariantFormatSettings()};
    std::unique_ptr<TKvStrGrid> grid;
    // Read through the clock lambda. It stands still unless PastADoublePress moves it, so presses
    // sent without that call in between happen at the same moment.
    std::uint32_t m_now = 1000;
};

TEST_F(FillSortWidget, DraggingTheHandleFillsAndLeavesTheOptionsAsTheyWere)
{
    grid->SetFillMode(TGridFillMode::fmVertical);
    grid->SetCells(1, 1, QStringLiteral("1"));
    grid->SetCells(1, 2, QStringLiteral("3"));
    // A press too soon after the grid was made counts as the second of a double press.
    PastADoublePress();

    // Runs the same drag with and without range selection. The final options check would fail if
    // the fill switched goRangeSelect on for its own use and left it on, or dropped it.
    for (const TGridOptions options : {kDefaultGridOptions | goEditing,
                                       (kDefaultGridOptions | goEditing) & ~TGridOptions(goRangeSelect)}) {
        grid->SetOptions(options);
        // Selected afresh on each pass, since the fill stretches the selection down to row 5.
        grid->SetSelection(TGridRect{1, 1, 1, 2});
        DragHandleTo(1, 5);
        EXPECT_FALSE(grid->IsFilling());
        // The base 1, 3 has a step of 2, so rows 3 to 5 continue with 5, 7 and 9.
        EXPECT_EQ(grid->Cells(1, 3), QStringLiteral("5"));
        EXPECT_EQ(grid->Cells(1, 4), QStringLiteral("7"));
        EXPECT_EQ(grid->Cells(1, 5), QStringLiteral("9"));
        EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 1, 5}));
        EXPECT_EQ(grid->Options(), options) << "range selection neither lost nor added";
        EXPECT_TRUE(grid->CanUndo());
        // Empties the filled cells again, so that the second pass starts from the same base and
        // cannot pass on leftovers.
        grid->Undo();
        EXPECT_EQ(grid->Cells(1, 3), QString());
        // Without this the press of the next pass would count as the second half of a double
        // press.
        PastADoublePress();
    }
}

TEST_F(FillSortWidget, ClickingTheHeaderSortsAndASecondClickReverses)
{
    const QStringList keys = {"10", "b", "9", "A"};
    // One header row plus the four keys, so the column has no empty cells to sort along.
    grid->SetRowCount(1 + static_cast<int>(keys.size()));
    for (int i = 0; i < keys.size(); ++i)
        grid->SetCells(2, i + 1, keys[i]);
    grid->SetSortEnabled(true);
    const TRect header = grid->CellRect(2, 0);
    // Five pixels in from the right edge lies inside the strip of the header that takes sort
    // clicks.
    const QPoint zone(header.Right - 5, (header.Top + header.Bottom) / 2);
    auto column = [&] {
        QStringList out;
        for (int r = 1; r < grid->RowCount(); ++r)
            out << grid->Cells(2, r);
        return out;
    };

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, zone);
    EXPECT_EQ(grid->SortCol(), 2);
    EXPECT_FALSE(grid->SortReverse());
    // Numbers come first and by value, so 9 is before 10, and texts follow them.
    EXPECT_EQ(column(), (QStringList{"9", "10", "A", "b"}));

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, zone);
    EXPECT_TRUE(grid->SortReverse());
    EXPECT_EQ(column(), (QStringList{"b", "A", "10", "9"}));

    // Outside the zone a header click does not sort.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(header.Left + 5, zone.y()));
    // A sorting click here would have turned the order round again and made this false.
    EXPECT_TRUE(grid->SortReverse());
}

TEST_F(FillSortWidget, DragShowsTheNextValueAsAHint)
{
    grid->SetFillMode(TGridFillMode::fmVertical);
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetCells(1, 1, QStringLiteral("No08"));
    grid->SetCells(1, 2, QStringLiteral("No09"));
    grid->SetSelection(TGridRect{1, 1, 1, 2});
    PastADoublePress();
    const TRect box = grid->BoxRect(grid->Selection());
    Move(QPoint(box.Right, box.Bottom), Qt::NoButton);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(box.Right, box.Bottom));
    Move(CellCentre(1, 4) + QPoint(2, 2), Qt::LeftButton);
    // Row 4 belongs to the range being filled but not to the base, which ends at row 2.
    EXPECT_TRUE(grid->IsFillRange(1, 4));
    EXPECT_FALSE(grid->IsFillBaseRange(1, 4));
    EXPECT_TRUE(HintWindowVisible());
    // The base No08, No09 steps by 1, so row 3 gets No10 and row 4, under the mouse, No11.
    EXPECT_EQ(HintWindowText(), QStringLiteral("No11"));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 4));
    EXPECT_FALSE(HintWindowVisible());
    EXPECT_FALSE(grid->IsFillRange(1, 4)) << "only while a drag runs";
    EXPECT_EQ(grid->Cells(1, 4), QStringLiteral("No11"));
}

TEST_F(FillSortWidget, DoublePressFillsDownAlongsideTheNeighbourColumn)
{
    grid->SetFillMode(TGridFillMode::fmVertical);
    grid->SetOptions(grid->Options() | goEditing);
    // Column 1 has text down to row 8 and column 2 only in its two base rows. The neighbour alone
    // therefore decides how far the fill runs.
    for (int r = 1; r <= 8; ++r)
        grid->SetCells(1, r, QStringLiteral("t%1").arg(r));
    grid->SetCells(2, 1, QStringLiteral("1"));
    grid->SetCells(2, 2, QStringLiteral("2"));
    grid->SetSelection(TGridRect{2, 1, 2, 2});
    PastADoublePress();
    const TRect box = grid->BoxRect(grid->Selection());
    const QPoint handle(box.Right, box.Bottom);
    Move(handle, Qt::NoButton);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, handle);
    // The second press arrives as a double-click event, after a full press and release at the same
    // point. The clock has not moved since the first press, so the two count as a pair.
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(handle),
                       grid->viewport()->mapToGlobal(QPointF(handle)), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &second);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, handle);
    EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("3"));
    EXPECT_EQ(grid->Cells(2, 8), QStringLiteral("8"));
    // Row 9 is the first one without text in the neighbour column, so the fill has to stop above
    // it.
    EXPECT_EQ(grid->Cells(2, 9), QString());
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 1, 2, 8}));
}

TEST_F(FillSortWidget, DraggingAgainstTheBottomEdgeScrollsOneRowPerMove)
{
    // Forty rows of 20 pixels are far more than the 300 pixel high widget can show, which leaves
    // room to scroll.
    grid->SetRowCount(40);
    grid->SetFillMode(TGridFillMode::fmVertical);
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetSelection(TGridRect{1, 1, 1, 1});
    PastADoublePress();
    const TRect box = grid->BoxRect(grid->Selection());
    Move(QPoint(box.Right, box.Bottom), Qt::NoButton);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(box.Right, box.Bottom));
    // Taken after the press, so the counts below measure the moves alone.
    const int top = grid->TopRow();
    // Three pixels above the lower edge of the client area. Only x is taken from a cell, so the
    // point stays valid while the rows scroll.
    const QPoint nearBottom(CellCentre(1, 1).x(), grid->ClientHeight() - 3);
    Move(nearBottom, Qt::LeftButton);
    EXPECT_EQ(grid->TopRow(), top + 1);
    // The very same point again: one more move event scrolls one more row, although the mouse has
    // not travelled.
    Move(nearBottom, Qt::LeftButton);
    EXPECT_EQ(grid->TopRow(), top + 2);
    // Back on the top row the grid scrolls back up.
    Move(CellCentre(1, grid->TopRow()), Qt::LeftButton);
    EXPECT_EQ(grid->TopRow(), top + 1);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, grid->TopRow()));
    EXPECT_FALSE(grid->IsFilling());
}

TEST_F(FillSortWidget, SortMarkPointsUpThenDown)
{
    grid->SetSortEnabled(true);
    grid->SetSortCol(2);
    const TRect header = grid->CellRect(2, 0);
    QImage image(grid->ClientWidth(), grid->ClientHeight(), QImage::Format_RGB32);
    // Paints into an image instead of the screen. The image is cleared each time, so the mark of
    // the first painting cannot show through in the second.
    auto paint = [&] {
        image.fill(Qt::white);
        TPainterDevice device(&image, TColorScheme::Desktop);
        TCanvas canvas(&device);
        grid->PaintCells(canvas, TRect(0, 0, grid->ClientWidth(), grid->ClientHeight()));
        // Ends the painting before the pixels are read.
        device.End();
    };
    const int mid = (header.Top + header.Bottom) / 2;
    // The mark is centred 6 pixels in from the right edge: with Right at 180 this gives (168 +
    // 180) / 2 = 174.
    const int cx = (header.Right - 12 + header.Right) / 2;
    paint();
    // The centre pixel serves as the mark's own colour, so the test need not know which colour is
    // used. Both directions cover this point, and they differ in the pixels two to the left.
    const QRgb mark = image.pixel(cx, mid);
    EXPECT_EQ(image.pixel(cx - 2, mid + 1), mark) << "wide end at the bottom";
    EXPECT_NE(image.pixel(cx - 2, mid - 3), mark);
    grid->SetSortReverse(true);
    paint();
    EXPECT_NE(image.pixel(cx - 2, mid + 1), mark);
    EXPECT_EQ(image.pixel(cx - 2, mid - 3), mark) << "wide end at the top";
}

} // namespace
