/*
 * Drives the view's mouse handling with made-up presses, moves and releases and checks what it
 * asks of its host. A fake host answers the questions from settable fields and records the
 * requests, so a test sets the elements, feeds events through one TViewMouse and then reads the
 * record. State carries over from one event to the next: a press picks the element, a move decides
 * the kind of drag, and a release or double click acts on both, so the order of the calls matters.
 * The geometry beneath it, such as zoom frames, band ranges, page points, list rows and stored
 * moves, is checked through free functions without a mouse object.
 */
#include "app/ViewMouse.h"

#include "data/DoubleTbl.h"
#include "draw/AxisDraw.h"
#include "draw/RectCells.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "select/DrawOption.h"
#include "select/Legend.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using ::testing::Test;

// A view of 800 x 600 pixels whose elements are given by rectangles, with the axis values of a
// sample made from its point: one panel from y 100 to 500, the X span from x 100 to 700.
class FakeView : public TViewMouseHost
{
public:
    // Answer of GraphValid. With false a press picks nothing, while hovering goes on working.
    bool Valid = true;
    // Pickable elements by code. The map is ordered, so where rectangles overlap the lowest code
    // is found first.
    std::map<TPickCode, TRect> Elements;
    QPointF Origin;
    // Pixels per page unit: at 0.04 one pixel is 25 page units, so view x 300 with the origin at 0
    // is page x 7500.
    double ZoomValue = 0.04;
    // Table row of the Y axis for panel 1, panel 2 and so on; -1 stands for a panel without one.
    // Rows 3 and 4 differ from the X axis row 1, so a mix-up shows in the band's row.
    std::array<int, 5> RowsY{3, 4, -1, -1, -1};
    // Page-unit ends of arrow row 1.
    QPoint ArrowStart{1000, 1000}, ArrowEnd{5000, 1000};

    // What the machine asked.
    QString Status;
    TViewCursor CursorShown = TViewCursor::Default;
    // Empty until the machine decides about the menu. A comparison with false therefore fails when
    // nothing was decided, not just when the menu was allowed.
    std::optional<bool> ContextMenu;
    // Counts the document edits asked for, so 0 after a gesture means it left the project
    // unmarked.
    int Modified = 0;
    int Redraws = 0;
    std::optional<TBandRange> Band;
    bool BandStored = false;
    std::optional<QRect> Zoomed;
    std::vector<std::pair<TPickCode, TRect>> Hidden;
    // Row and white flag of each arrow drawing in call order; white is the erasing pass.
    std::vector<std::pair<int, bool>> ArrowDraws;
    // True for the arrow's end point, false for its start, with the new place in page units.
    std::optional<std::pair<bool, QPoint>> ArrowEndSet;
    std::optional<std::tuple<TPickCode, TRect, int, int>> Stored;
    // Log of the placement, editor and value requests in call order, so a test can check the
    // sequence as well as the arguments.
    std::vector<QString> Calls;
    QPoint ListPos{200, 100};
    std::optional<QPoint> ListDropped;
    bool ListHidden = false;

    bool GraphValid() override { return Valid; }
    // Takes the first element whose rectangle holds the point, with no extra margin. A miss gives
    // code 0 and an empty rectangle, so no rectangle of an earlier hit is left in the caller's
    // variable.
    TPickCode PickAt(QPoint point, TRect& rect) override
    {
        for (const auto& [code, r] : Elements) {
            if (ElementHitTest(r, point, 0, 0)) {
                rect = r;
                return code;
            }
        }
        rect = TRect();
        return 0;
    }
    // The values run on linearly outside the axes, so the region alone tells whether a point lies
    // on the graph. Point (200, 150) gives X value 10, Y value 35 and region 102.
    TCursorSample Sample(QPoint p) override
    {
        TCursorSample s;
        s.X = p.x();
        s.Y = p.y();
        // The region is a sum of a column and a row part: 1000 left of the X span, 100 within it,
        // 2000 to its right.
        const int h = p.x() < 100 ? 1000 : p.x() > 700 ? 2000 : 100;
        // Rows from the top: 1 above the panels, 2 for panel 1 (y 100 to 300), 3 for the gap (301
        // to 319), 4 for panel 2 (320 to 500), 5 below. Both ends of a panel belong to it.
        const int v = p.y() < 100 ? 1 : p.y() <= 300 ? 2 : p.y() < 320 ? 3 : p.y() <= 500 ? 4 : 5;
        s.Region = h + v;
        s.XValue = (p.x() - 100) / 10.0;
        s.YValue = (500 - p.y()) / 10.0;
        return s;
    }
    QSize ImageSize() override { return QSize(800, 600); }
    QPointF ViewOrigin() override { return Origin; }
    double Zoom() override { return ZoomValue; }
    void SetStatusText(const QString& text) override { Status = text; }
    void SetCursor(TViewCursor cursor) override { CursorShown = cursor; }
    // The image is shown whole; the pointer is kept on it.
    std::vector<std::pair<TConfine, QPoint>> Confined;
    // The call is recorded with the point as asked, before clamping. Image points end at 799 and
    // 599, the last pixels of an 800 x 600 area; the other kinds of confinement return the point
    // unchanged.
    QPoint ConfineCursor(TConfine control, QPoint point) override
    {
        Confined.emplace_back(control, point);
        return control == TConfine::Image ? ConfinePoint(point, QRect(0, 0, 800, 600)) : point;
    }
    void SetContextMenuAllowed(bool allowed) override { ContextMenu = allowed; }
    void OverlayChanged() override {}
    // The edit is counted before it is applied, so the count does not depend on whether applying
    // it succeeds.
    bool Edit(const TDocumentEdit& edit) override
    {
        ++Modified;
        return ApplyDocumentEdit(edit);
    }
    void AppendCursorValues() override { Calls.push_back(QStringLiteral("values")); }
    void ShowValueHint() override {}
    void CancelHint() override {}
    void SetHint(const QString&) override {}
    // Both ends are filled in for whatever row is asked, but the result is true for row 1 alone,
    // the one arrow this view has.
    bool ArrowEnds(int row, QPoint& start, QPoint& end) override
    {
        start = ArrowStart;
        end = ArrowEnd;
        return row == 1;
    }
    void DrawArrow(int row, bool white) override { ArrowDraws.emplace_back(row, white); }
    void SetArrowEnd(int, bool endPoint, QPoint page) override
    {
        ArrowEndSet = std::make_pair(endPoint, page);
    }
    // Gives a picture of the rectangle's own size, so the size of the lifted clip can be checked
    // against the element.
    QImage LiftPixels(const TRect& rect) override
    {
        QImage image(rect.Width(), rect.Height(), QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }
    void PutPixels(const QImage&, QPoint) override {}
    void StoreMove(TPickCode code, const TRect& r, int dx, int dy) override
    {
        Stored = std::make_tuple(code, r, dx, dy);
    }
    void HideElement(TPickCode code, const TRect& rect) override { Hidden.emplace_back(code, rect); }
    int AxisRowX() override { return 1; }
    std::array<int, 5> AxisRowsY() override { return RowsY; }
    // Reports success without checking the range; the store flag is kept apart to tell a passing
    // change of range from one written to the project.
    bool ApplyBand(const TBandRange& band, bool store) override
    {
        Band = band;
        BandStored = store;
        return true;
    }
    // The corners are kept as given, not normalised, so a drag up and to the left yields a
    // rectangle of negative size and a test can tell the press corner from the release corner.
    void ZoomToRect(int x0, int y0, int x1, int y1) override
    {
        Zoomed = QRect(QPoint(x0, y0), QPoint(x1, y1));
    }
    void Redraw() override { ++Redraws; }
    void PlaceArrow(QPoint a, QPoint b) override
    {
        Calls.push_back(QStringLiteral("arrow %1 %2 %3 %4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y()));
    }
    void PlaceText(QPoint at) override
    {
        Calls.push_back(QStringLiteral("text %1 %2").arg(at.x()).arg(at.y()));
    }
    void PlaceImage(QPoint at) override
    {
        Calls.push_back(QStringLiteral("image %1 %2").arg(at.x()).arg(at.y()));
    }
    void EndPlacement() override { Calls.push_back(QStringLiteral("end")); }
    void EditAxis(int tag) override { Calls.push_back(QStringLiteral("axis %1").arg(tag)); }
    void EditTitles() override { Calls.push_back(QStringLiteral("titles")); }
    void OpenBlockEditor(int row) override { Calls.push_back(QStringLiteral("block %1").arg(row)); }
    void EditAnnotation(TPickCode code) override
    {
        Calls.push_back(QStringLiteral("annotation %1").arg(code));
    }
    QPoint BlockListPos() override { return ListPos; }
    // Writes back to the position BlockListPos reports, so a following move starts from where the
    // list now is.
    void MoveBlockList(QPoint topLeft) override { ListPos = topLeft; }
    void DropBlockList(QPoint topLeft) override { ListDropped = topLeft; }
    void HideBlockList() override { ListHidden = true; }
    // A single entry, row 2, fills the top 30 pixels; below it there is no entry.
    int BlockListRowAt(int y) override { return y < 30 ? 2 : -1; }
};

constexpr auto Left = Qt::LeftButton;
constexpr auto Right = Qt::RightButton;
constexpr auto NoKeys = Qt::KeyboardModifiers();
constexpr auto Shift = Qt::KeyboardModifiers(Qt::ShiftModifier);

// The framework builds a new fixture for each test, so no drag or record leaks between tests. The
// view is declared before the mouse because members are built in that order and the mouse is
// constructed from the view.
class ViewMouseTest : public Test
{
protected:
    FakeView View;
    TViewMouse Mouse{View};

    // A left drag from a to b through one move.
    void LeftDrag(QPoint a, QPoint b, Qt::KeyboardModifiers keys = NoKeys)
    {
        Mouse.Press(Left, keys, a);
        Mouse.Move(Left, keys, b);
        Mouse.Release(Left, keys, b);
    }
    void RightDrag(QPoint a, QPoint b, Qt::KeyboardModifiers keys = NoKeys)
    {
        Mouse.Press(Right, keys, a);
        Mouse.Move(Right, keys, b);
        Mouse.Release(Right, keys, b);
    }
};

// From the press at (200, 200) a distance of 29 pixels in both directions is still a click and 30
// in both is a zoom frame. Long in one direction and short in the other is a band: (100, 229) is
// 100 across and 29 down, so an X band.
TEST(ViewMouseFrame, DragLengthDecidesBetweenClickBandAndFrame)
{
    struct Case
    {
        QPoint mouse;
        TViewDragState state;
        QRect frame;
    };
    const QPoint press(200, 200);
    // A band's frame spans the whole image across its direction, hence height 600 for an X band
    // and width 800 for a Y band.
    for (const Case& c : {
             Case{{229, 229}, vdIdle, {}},
             Case{{171, 171}, vdIdle, {}},
             Case{{300, 210}, vdXBand, QRect(200, 0, 100, 600)},
             Case{{100, 229}, vdXBand, QRect(100, 0, 100, 600)},
             Case{{210, 300}, vdYBand, QRect(0, 200, 800, 100)},
             Case{{230, 230}, vdZoomFrame, QRect(200, 200, 30, 30)},
             // Up and to the left: the same frame as the other way round.
             Case{{150, 120}, vdZoomFrame, QRect(150, 120, 50, 80)},
         }) {
        QRect frame;
        EXPECT_EQ(ZoomFrameFor(press, c.mouse, QSize(800, 600), frame), c.state)
            << c.mouse.x() << "," << c.mouse.y();
        // A click has no frame to compare; its empty expected rectangle is a filler.
        if (c.state != vdIdle) {
            EXPECT_EQ(frame, c.frame) << c.mouse.x() << "," << c.mouse.y();
        }
    }
}

// 29 pixels both ways is the longest drag that still counts as a click, so a hand that trembles
// while clicking changes nothing.
TEST_F(ViewMouseTest, ShortDragIsAClickThatNeitherZoomsNorSetsARange)
{
    LeftDrag({200, 200}, {229, 229});
    EXPECT_FALSE(View.Zoomed);
    EXPECT_FALSE(View.Band);
    EXPECT_EQ(Mouse.DragState(), vdIdle);
    EXPECT_EQ(View.CursorShown, TViewCursor::Default);
    EXPECT_EQ(View.Modified, 0);
}

// The move sets state, frame and status text, and the release acts on them. The band from x 200 to
// 300 becomes the X range 10 to 20, as (200 - 100) / 10 and (300 - 100) / 10.
TEST_F(ViewMouseTest, FlatDragIsABandAndALargeOneAZoomFrame)
{
    Mouse.Press(Left, NoKeys, {200, 200});
    Mouse.Move(Left, NoKeys, {300, 210});
    EXPECT_EQ(Mouse.DragState(), vdXBand);
    EXPECT_TRUE(Mouse.FrameVisible);
    EXPECT_EQ(Mouse.Frame, QRect(200, 0, 100, 600));
    EXPECT_EQ(View.Status, QString::fromLatin1(ViewTexts::RedrawMaxMin));
    Mouse.Release(Left, NoKeys, {300, 210});
    ASSERT_TRUE(View.Band);
    EXPECT_EQ(View.Band->Row, 1);
    EXPECT_DOUBLE_EQ(View.Band->Min, 10.0);
    EXPECT_DOUBLE_EQ(View.Band->Max, 20.0);
    // Without Shift the range is applied to the view but not stored, so the project is not marked
    // as changed.
    EXPECT_FALSE(View.BandStored);
    EXPECT_EQ(View.Modified, 0);
    EXPECT_FALSE(Mouse.FrameVisible);

    LeftDrag({500, 400}, {300, 200});
    ASSERT_TRUE(View.Zoomed);
    // The release point is the second corner.
    EXPECT_EQ(*View.Zoomed, QRect(QPoint(500, 400), QPoint(300, 200)));
}

// Shift turns the same band into a lasting change: the range is stored, through one document edit.
TEST_F(ViewMouseTest, ShiftBandWritesTheRangeAndMarksTheProject)
{
    LeftDrag({200, 200}, {300, 210}, Shift);
    ASSERT_TRUE(View.Band);
    EXPECT_TRUE(View.BandStored);
    EXPECT_EQ(View.Modified, 1);
    // Not a Shift+click: nothing is hidden.
    EXPECT_TRUE(View.Hidden.empty());
}

// An end of the band outside the axis or in another panel leaves that side of the range open,
// given as MissingValue. A Y band belongs to the panel it starts in, and row -1 means that no axis
// was chosen.
TEST(ViewMouseBand, RowAndRangeFollowTheEndsRegions)
{
    FakeView view;
    const auto sample = [&view](int x, int y) { return view.Sample(QPoint(x, y)); };
    const std::array<int, 5> rows{3, 4, -1, -1, -1};
    struct Case
    {
        const char* name;
        TViewDragState band;
        QPoint s, d;
        int row;
        double min, max;
    };
    // Two traces: from x 300 to 50 the first end reads 20 and the second lies in the left margin,
    // so the range is open to 20. From y 150 to 250 the values are 35 and 25, which come out in
    // rising order as 25 to 35.
    for (const Case& c : {
             Case{"X inside, drag left", vdXBand, {400, 200}, {200, 210}, 1, 10.0, 30.0},
             Case{"X into the left margin", vdXBand, {300, 200}, {50, 210}, 1, MissingValue, 20.0},
             Case{"X into the right margin", vdXBand, {300, 200}, {750, 210}, 1, 20.0, MissingValue},
             Case{"X from the right margin in", vdXBand, {750, 200}, {300, 210}, 1, 20.0, MissingValue},
             Case{"X both outside", vdXBand, {50, 200}, {750, 210}, -1, 0, 0},
             Case{"Y inside panel 1", vdYBand, {200, 150}, {205, 250}, 3, 25.0, 35.0},
             // Into panel 2: panel 1's row, the lower end open.
             Case{"Y from panel 1 into panel 2", vdYBand, {200, 150}, {205, 400}, 3, MissingValue, 35.0},
             Case{"Y from panel 2 up into panel 1", vdYBand, {200, 400}, {205, 150}, 4, 10.0, MissingValue},
             Case{"Y above all panels to below", vdYBand, {200, 50}, {205, 550}, -1, 0, 0},
         }) {
        const TBandRange r = BandRange(c.band, sample(c.s.x(), c.s.y()), sample(c.d.x(), c.d.y()), 1, rows);
        EXPECT_EQ(r.Row, c.row) << c.name;
        // Where no row is chosen the range has no meaning, so the zeros in those cases are not
        // compared.
        if (c.row >= 0) {
            // MissingValue is compared as an ordinary number here; a NaN would equal nothing,
            // itself included.
            EXPECT_DOUBLE_EQ(r.Min, c.min) << c.name;
            EXPECT_DOUBLE_EQ(r.Max, c.max) << c.name;
        }
    }
    // A panel without a Y row chooses nothing.
    const std::array<int, 5> none{-1, -1, -1, -1, -1};
    EXPECT_EQ(BandRange(vdYBand, sample(200, 150), sample(205, 250), 1, none).Row, -1);
}

// The smaller of the two possible factors wins, so the whole rectangle fits. For 300 x 150 pixels
// these are 799 / 300 = 2.66 and 599 / 150 = 3.99; with 2.66 the height 399.5 is cut to 399.
TEST(ViewMouseZoom, RectangleFillsTheClientAreaInOneDirection)
{
    struct Case
    {
        QPoint a, b;
        double factor;
        QSize image;
        QPoint shift;
    };
    // The shift is the upper left corner whichever way the rectangle was drawn: from (400, 350) to
    // (300, 50) it is (300, 50). A rectangle without width still gives an image one pixel wide.
    for (const Case& c : {
             Case{{100, 50}, {400, 200}, 799.0 / 300, QSize(799, 399), {100, 50}},
             Case{{400, 350}, {300, 50}, 599.0 / 300, QSize(199, 599), {300, 50}},
             // A release back on the press line does not divide by zero.
             Case{{100, 50}, {100, 350}, 599.0 / 300, QSize(1, 599), {100, 50}},
         }) {
        const TRectZoom z = ComputeRectZoom(c.a.x(), c.a.y(), c.b.x(), c.b.y(), 800, 600);
        EXPECT_DOUBLE_EQ(z.Factor, c.factor);
        EXPECT_EQ(z.Image, c.image);
        EXPECT_EQ(z.Shift, c.shift);
    }
}

TEST(ViewMouseZoom, PagePointsRoundAndViewPointsTruncate)
{
    const QPointF origin(1000, 2000);
    // 50 pixels at 0.04 are 1250 page units, added to the origin's 1000; 10 pixels are 250, added
    // to 2000.
    EXPECT_EQ(ViewToPage(QPoint(50, 10), origin, 0.04), QPoint(2250, 2250));
    EXPECT_EQ(ViewToPage(QPoint(1, 1), origin, 0.3), QPoint(1003, 2003));
    EXPECT_EQ(PageToView(QPoint(2250, 2250), origin, 0.04), QPoint(50, 10));
    // Ten page units at 0.15 are 1.5 pixels and come out as 1; rounding would give 2.
    EXPECT_EQ(PageToView(QPoint(1010, 2010), origin, 0.15), QPoint(1, 1));
}

// Hiding needs the same element under both ends of the click, and an element of a kind that may be
// hidden. A click that fails either test must not mark the project.
TEST_F(ViewMouseTest, ShiftClickHidesOnlyWhatPressAndReleaseBothHit)
{
    // An upper title, the X axis title, a Y axis and text row 7; the first and the last of these
    // can be hidden.
    View.Elements = {{-1, TRect(300, 20, 500, 60)},
                     {-3, TRect(300, 560, 500, 590)},
                     {-10004, TRect(50, 100, 90, 500)},
                     {7, TRect(600, 200, 700, 240)}};
    struct Case
    {
        QPoint press, release;
        bool hidden;
        int modified;
    };
    for (const Case& c : {
             Case{{400, 40}, {410, 45}, true, 1},    // the upper title
             Case{{650, 220}, {660, 225}, true, 1},  // a text annotation
             Case{{400, 40}, {650, 60}, false, 0},   // released off the title (a drag)
             Case{{400, 570}, {400, 570}, false, 0}, // an axis title is not hidden
             Case{{70, 300}, {70, 300}, false, 0},   // nor an axis
             Case{{250, 300}, {250, 300}, false, 0}, // nothing under the mouse: no change at all
         }) {
        // The view lives through the whole loop, so the record of the previous case has to go
        // first.
        View.Hidden.clear();
        View.Modified = 0;
        Mouse.Press(Left, Shift, c.press);
        Mouse.Release(Left, Shift, c.release);
        EXPECT_EQ(!View.Hidden.empty(), c.hidden) << c.press.x() << "," << c.press.y();
        EXPECT_EQ(View.Modified, c.modified) << c.press.x() << "," << c.press.y();
    }
}

// The title covers the whole image, so press and release both hit it and a Shift+click would hide
// it. The 200 x 200 pixel drag has to win over that.
TEST_F(ViewMouseTest, ShiftReleaseOfAZoomFrameZoomsInsteadOfHiding)
{
    View.Elements = {{-1, TRect(0, 0, 800, 600)}};
    LeftDrag({100, 100}, {300, 300}, Shift);
    EXPECT_TRUE(View.Zoomed);
    EXPECT_TRUE(View.Hidden.empty());
    EXPECT_EQ(View.Modified, 0);
}

// The same drag is run with and without Shift because a Shift release otherwise hides what it
// hits; here it must finish the arrow and hide nothing.
TEST_F(ViewMouseTest, ArrowEndDragEndsCleanlyWithOrWithoutShift)
{
    // Row 1 from (1000, 1000) to (5000, 1000) page units: view x 40 to 200 at y 40.
    for (const Qt::KeyboardModifiers keys : {NoKeys, Shift}) {
        // Code 20001 is the end point of arrow row 1, and 10001 is its start. The rectangle lies
        // around the end's view point (200, 40).
        View.Elements = {{20001, TRect(190, 35, 210, 45)}};
        View.ArrowDraws.clear();
        View.ArrowEndSet.reset();
        View.Modified = 0;
        Mouse.Press(Right, keys, {200, 40});
        EXPECT_EQ(Mouse.DragState(), vdMoveArrowEnd);
        // The rubber line starts at the fixed end, the start point.
        EXPECT_EQ(Mouse.PressSample().X, 40);
        EXPECT_EQ(Mouse.PressSample().Y, 40);
        Mouse.Move(Right, keys, {300, 100});
        EXPECT_TRUE(Mouse.RubberVisible);
        EXPECT_EQ(Mouse.Rubber(), QLine(40, 40, 300, 100));
        Mouse.Release(Right, keys, {300, 100});
        EXPECT_FALSE(Mouse.RubberVisible);
        ASSERT_TRUE(View.ArrowEndSet);
        EXPECT_TRUE(View.ArrowEndSet->first);
        // The release at (300, 100) divided by 0.04 gives the page point.
        EXPECT_EQ(View.ArrowEndSet->second, QPoint(7500, 2500));
        // Erased at the press, drawn again in its colour at the release.
        ASSERT_EQ(View.ArrowDraws.size(), 2u);
        EXPECT_TRUE(View.ArrowDraws[0].second);
        EXPECT_FALSE(View.ArrowDraws[1].second);
        EXPECT_EQ(View.Modified, 1);
        EXPECT_TRUE(View.Hidden.empty());
        EXPECT_EQ(Mouse.DragState(), vdIdle);
    }
}

// Taken by code 10001 the start moves and the flag is false. The drop at (80, 80) is page point
// (2000, 2000) at 0.04.
TEST_F(ViewMouseTest, ArrowTakenAtItsStartMovesTheStart)
{
    View.Elements = {{10001, TRect(35, 35, 45, 45)}};
    RightDrag({40, 40}, {80, 80});
    ASSERT_TRUE(View.ArrowEndSet);
    EXPECT_FALSE(View.ArrowEndSet->first);
    EXPECT_EQ(View.ArrowEndSet->second, QPoint(2000, 2000));
}

// The title is taken 10 pixels right of and below its corner, and this offset is kept while it
// moves: with the pointer at (320, 80) the corner is at (310, 70).
TEST_F(ViewMouseTest, LiftedTitleFollowsThePointerAndStoresItsMove)
{
    View.Elements = {{-1, TRect(300, 20, 500, 60)}};
    Mouse.Press(Right, NoKeys, {310, 30});
    EXPECT_EQ(Mouse.DragState(), vdMoveElement);
    EXPECT_TRUE(Mouse.ClipVisible);
    EXPECT_EQ(Mouse.ClipPicture.size(), QSize(200, 40));
    EXPECT_EQ(View.CursorShown, TViewCursor::SizeAll);
    EXPECT_EQ(View.Status, QString::fromLatin1(ViewTexts::DragMove));
    // The right button also opens the context menu, so a press that lifts an element has to forbid
    // it.
    EXPECT_EQ(View.ContextMenu, false);
    Mouse.Move(Right, NoKeys, {320, 80});
    // The grabbed point stays under the pointer.
    EXPECT_EQ(Mouse.ClipRect, QRect(310, 70, 200, 40));
    Mouse.Release(Right, NoKeys, {320, 80});
    ASSERT_TRUE(View.Stored);
    const auto& [code, r, dx, dy] = *View.Stored;
    EXPECT_EQ(code, -1);
    EXPECT_EQ(r, TRect(310, 70, 510, 110));
    // 10 and 50 pixels at 0.04 pixels per page unit.
    EXPECT_EQ(dx, 250);
    EXPECT_EQ(dy, 1250);
    EXPECT_EQ(View.Modified, 1);
    EXPECT_FALSE(Mouse.ClipVisible);
    // The picked element is forgotten at the release, so a later event cannot act on it.
    EXPECT_EQ(Mouse.PressPickCode(), 0);
}

// A press and release on one spot is a move by nothing: neither a position is stored nor an edit
// made.
TEST_F(ViewMouseTest, LiftedElementDroppedInPlaceChangesNothing)
{
    View.Elements = {{5, TRect(300, 20, 500, 60)}};
    RightDrag({310, 30}, {310, 30});
    EXPECT_FALSE(View.Stored);
    EXPECT_EQ(View.Modified, 0);
}

// Empty page lets the menu open. An axis or a tag forbids it and shows the drag text, yet is not
// lifted, so pulling it away moves nothing and stores nothing.
TEST_F(ViewMouseTest, RightPressOnEmptyPageAxisOrTag)
{
    Mouse.Press(Right, NoKeys, {250, 300});
    EXPECT_EQ(View.ContextMenu, true);
    Mouse.Release(Right, NoKeys, {250, 300});

    View.Elements = {{-10003, TRect(100, 500, 700, 530)}, {1000002, TRect(400, 300, 450, 320)}};
    for (const QPoint p : {QPoint(300, 510), QPoint(420, 310)}) {
        // Cleared so that the answer checked below comes from this press and not from the one
        // before.
        View.ContextMenu.reset();
        Mouse.Press(Right, NoKeys, p);
        EXPECT_EQ(View.ContextMenu, false);
        EXPECT_EQ(View.Status, QString::fromLatin1(ViewTexts::DragMove));
        EXPECT_EQ(Mouse.DragState(), vdIdle);
        EXPECT_FALSE(Mouse.ClipVisible);
        Mouse.Move(Right, NoKeys, p + QPoint(50, 50));
        Mouse.Release(Right, NoKeys, p + QPoint(50, 50));
        EXPECT_FALSE(View.Stored);
        EXPECT_EQ(View.Modified, 0);
    }
}

// The text is put together from what the element allows: properties, moving and hiding. Axis
// titles (-3, -13) can be moved but not hidden, tags (1000004) hidden but not moved, an axis
// (-10003) has properties alone, and code 0 gives no text.
TEST(ViewMouseTexts, HoverTextTellsWhatTheElementAllows)
{
    const QString props = QString::fromLatin1(ViewTexts::Properties);
    const QString move = QStringLiteral(" / ") + QString::fromLatin1(ViewTexts::RightMove);
    const QString noShow = QString::fromLatin1(ViewTexts::NoShow);
    struct Case
    {
        TPickCode code;
        QString text;
    };
    for (const Case& c : {Case{3, props + move + noShow}, Case{10002, props + move + noShow},
                          Case{100001, props + move + noShow}, Case{-1, props + move + noShow},
                          Case{-2, props + move + noShow}, Case{-3, props + move}, Case{-13, props + move},
                          Case{-10003, props}, Case{1000004, props + noShow}, Case{0, QString()}})
        EXPECT_EQ(PickStatusText(c.code), c.text) << c.code;
}

// Moves without a button are hovering: they change cursor and status text. Leaving the element has
// to put the cursor back, or the hand would stay over empty page.
TEST_F(ViewMouseTest, HoverShowsHandOverElementsAndTheZoomHintElsewhere)
{
    View.Elements = {{-3, TRect(300, 560, 500, 590)}};
    Mouse.Move(Qt::NoButton, NoKeys, {400, 570});
    EXPECT_EQ(View.CursorShown, TViewCursor::Hand);
    EXPECT_EQ(View.Status, PickStatusText(-3));
    Mouse.Move(Qt::NoButton, NoKeys, {400, 300});
    EXPECT_EQ(View.CursorShown, TViewCursor::Default);
    EXPECT_EQ(View.Status, QString::fromLatin1(ViewTexts::RedrawZoom));
    Mouse.MoveOutside(true);
    EXPECT_EQ(View.Status, QString::fromLatin1(ViewTexts::Redraw));
}

TEST_F(ViewMouseTest, DoubleClickOpensTheEditorOfThePressedElement)
{
    struct Case
    {
        TPickCode code;
        const char* call;
    };
    // Axis titles -4 to -8 lead to tags 1 to 5, -9 to -13 to tags -1 to -5, and -3 to tag 0. An
    // axis has its title's code less 10000, so -10008 opens the same editor as -8, tag 5.
    for (const Case& c :
         {Case{-3, "axis 0"}, Case{-10003, "axis 0"}, Case{-4, "axis 1"}, Case{-10008, "axis 5"},
          Case{-9, "axis -1"}, Case{-10013, "axis -5"}, Case{-1, "titles"}, Case{-2, "titles"},
          Case{1000007, "block 7"}, Case{4, "annotation 4"}, Case{20003, "annotation 20003"},
          Case{100002, "annotation 100002"}}) {
        View.Elements = {{c.code, TRect(0, 0, 100, 100)}};
        View.Calls.clear();
        // The double click carries no position; it opens the element remembered from this press.
        Mouse.Press(Left, NoKeys, {50, 50});
        Mouse.Release(Left, NoKeys, {50, 50});
        Mouse.DoubleClick(TViewMouse::TDoubleClickAt::Image);
        ASSERT_EQ(View.Calls.size(), 1u) << c.code;
        EXPECT_EQ(View.Calls[0], QString::fromLatin1(c.call));
        EXPECT_EQ(View.Redraws, 0);
        // The second press of the double click is swallowed.
        Mouse.Press(Left, NoKeys, {50, 50});
        EXPECT_EQ(Mouse.PressPickCode(), 0);
        // Ends the swallowed press, so the next case starts with one that counts again.
        Mouse.Release(Left, NoKeys, {50, 50});
    }
}

TEST_F(ViewMouseTest, DoubleClickOnEmptyPageRedrawsAndOutsideTheImageKeepsTheNextPress)
{
    Mouse.Press(Left, NoKeys, {50, 50});
    Mouse.Release(Left, NoKeys, {50, 50});
    Mouse.DoubleClick(TViewMouse::TDoubleClickAt::Image);
    EXPECT_EQ(View.Redraws, 1);
    EXPECT_TRUE(View.Calls.empty());
    // The press after a double click on the image is swallowed; this pair uses it up, so the
    // second half starts clean.
    Mouse.Press(Left, NoKeys, {50, 50});
    Mouse.Release(Left, NoKeys, {50, 50});

    // On the scroll box no press of the image follows, so the user's next press on the image
    // is a press of its own.
    View.Elements = {{-1, TRect(0, 0, 100, 100)}};
    Mouse.DoubleClick(TViewMouse::TDoubleClickAt::OutsideImage);
    EXPECT_EQ(View.Redraws, 2);
    Mouse.Press(Left, NoKeys, {50, 50});
    EXPECT_EQ(Mouse.PressPickCode(), -1);
}

// Without a graph a press picks nothing and leaves the cursor alone, but the hover still finds the
// title and shows the hand.
TEST_F(ViewMouseTest, NothingHappensWithoutAGraphButValuesStillShow)
{
    View.Valid = false;
    View.Elements = {{-1, TRect(0, 0, 100, 100)}};
    Mouse.Press(Left, NoKeys, {50, 50});
    EXPECT_EQ(Mouse.PressPickCode(), 0);
    EXPECT_EQ(View.CursorShown, TViewCursor::Default);
    Mouse.Move(Qt::NoButton, NoKeys, {50, 50});
    EXPECT_EQ(View.CursorShown, TViewCursor::Hand);
}

// Text and images go where the button is released; an arrow runs from press to release. At zoom
// 0.1 and origin (1000, 500) the image released at (12, 14) lands on 1000 + 120 and 500 + 140, not
// on the page point of its press at (10, 10).
TEST_F(ViewMouseTest, PlacementTurnsTheGestureIntoPagePoints)
{
    View.Origin = QPointF(1000, 500);
    View.ZoomValue = 0.1;
    struct Case
    {
        TPlacement placement;
        QPoint press, release;
        const char* call;
        const char* status;
    };
    for (const Case& c : {
             Case{TPlacement::Text, {55, 42}, {55, 42}, "text 1550 920", ViewTexts::Click},
             Case{TPlacement::Image, {10, 10}, {12, 14}, "image 1120 640", ViewTexts::Click},
             Case{TPlacement::Arrow, {10, 20}, {110, 220}, "arrow 1100 700 2100 2700", ViewTexts::Drag},
         }) {
        View.Calls.clear();
        Mouse.SetPlacement(c.placement);
        EXPECT_EQ(View.CursorShown, TViewCursor::Cross);
        EXPECT_EQ(View.Status, QString::fromLatin1(c.status));
        // Any button places, even over an element.
        View.Elements = {{-1, TRect(0, 0, 800, 600)}};
        // The title fills the image, so outside placement this right press would lift it; while
        // placing, no clip may appear.
        Mouse.Press(Right, NoKeys, c.press);
        Mouse.Move(Right, NoKeys, c.release);
        EXPECT_EQ(Mouse.RubberVisible, c.placement == TPlacement::Arrow);
        EXPECT_FALSE(Mouse.FrameVisible);
        Mouse.Release(Right, NoKeys, c.release);
        ASSERT_EQ(View.Calls.size(), 2u);
        // The placement ends before the object is placed, so the mouse is back in its normal state
        // whatever placing leads to.
        EXPECT_EQ(View.Calls[0], QStringLiteral("end"));
        EXPECT_EQ(View.Calls[1], QString::fromLatin1(c.call));
        EXPECT_EQ(Mouse.Placement(), TPlacement::None);
        EXPECT_EQ(Mouse.DragState(), vdIdle);
        EXPECT_FALSE(Mouse.RubberVisible);
        EXPECT_FALSE(Mouse.ClipVisible);
    }
}

// A right click and a short left drag both append the values once, and nothing else is logged for
// them.
TEST_F(ViewMouseTest, CtrlReleaseAppendsTheValuesWhateverTheGesture)
{
    Mouse.Press(Right, Qt::ControlModifier, {300, 300});
    Mouse.Release(Right, Qt::ControlModifier, {300, 300});
    LeftDrag({300, 300}, {301, 301}, Qt::ControlModifier);
    EXPECT_EQ(View.Calls, (std::vector<QString>{QStringLiteral("values"), QStringLiteral("values")}));
}

TEST(ViewMouseStore, DroppedElementsKeepTheirNewPlace)
{
    kvtest::EnsureApp();
    TDrawOption options;
    TGraphHitRects rects;
    TAnnotations legend;
    // Three text rows make code 5 a row that does not exist. Row 2 has a numeric position, and the
    // file row's X is a text that is no number.
    kvtest::Writable(legend, TLegendKind::Text).SetRowCount(3);
    kvtest::Writable(legend, TLegendKind::Text).SetCells(TLegendTextRow::X1, 2, QStringLiteral("1000"));
    kvtest::Writable(legend, TLegendKind::Text).SetCells(TLegendTextRow::Y1, 2, QStringLiteral("2000"));
    kvtest::Writable(legend, TLegendKind::File).SetCells(TLegendFileRow::X1, 1, QStringLiteral("x"));
    const TRect r(10, 20, 30, 40);
    const TDrawOption before;

    EXPECT_TRUE(StoreElementMove(-1, r, 250, 1250, options, rects, &legend));
    EXPECT_EQ(options.Title1dx, before.Title1dx + 250);
    // Title offsets grow upwards while the drag counts downwards, so the vertical move is
    // subtracted.
    EXPECT_EQ(options.Title1dy, before.Title1dy - 1250);
    EXPECT_EQ(rects.TitleRect[0], r);
    EXPECT_TRUE(StoreElementMove(-2, r, -5, -7, options, rects, &legend));
    EXPECT_EQ(options.Title2dy, before.Title2dy + 7);
    EXPECT_TRUE(StoreElementMove(-3, r, 1, 2, options, rects, &legend));
    EXPECT_EQ(options.AxisXdy, before.AxisXdy - 2);
    EXPECT_EQ(rects.XAxisTitleRect, r);
    // Left axis title codes start at -4 and right ones at -9, so -6 is entry 2 of the left titles
    // and -13 entry 4 of the right ones.
    EXPECT_TRUE(StoreElementMove(-6, r, 3, 4, options, rects, &legend));
    EXPECT_EQ(options.AxisYdx[2], before.AxisYdx[2] + 3);
    EXPECT_EQ(options.AxisYdy[2], before.AxisYdy[2] - 4);
    EXPECT_EQ(rects.YAxisTitleRect[2], r);
    EXPECT_TRUE(StoreElementMove(-13, r, 3, 4, options, rects, &legend));
    EXPECT_EQ(options.AxisRdx[4], before.AxisRdx[4] + 3);
    EXPECT_EQ(rects.RAxisTitleRect[4], r);

    // Annotation rows: the position grows downwards; a cell that is no number counts as 0.
    EXPECT_TRUE(StoreElementMove(2, r, 100, 200, options, rects, &legend));
    EXPECT_EQ(legend.StrGridText->Cells(TLegendTextRow::X1, 2), QStringLiteral("1100"));
    EXPECT_EQ(legend.StrGridText->Cells(TLegendTextRow::Y1, 2), QStringLiteral("2200"));
    TRect stored;
    ReadRectCells(legend.StrGridText->Rows(2), stored, 0);
    EXPECT_EQ(stored, r);
    // Codes from 100001 are file rows; the cell "x" counts as 0, so a move by 7 leaves 7.
    EXPECT_TRUE(StoreElementMove(100001, r, 7, 8, options, rects, &legend));
    EXPECT_EQ(legend.StrGridFile->Cells(TLegendFileRow::X1, 1), QStringLiteral("7"));

    // Axes, tags, arrows and rows the table does not have are not moved.
    for (const TPickCode code : {-10003, 1000001, 10001, 5, 100009})
        EXPECT_FALSE(StoreElementMove(code, r, 1, 1, options, rects, &legend)) << code;
}

// Every title and axis title code moves its own offsets and rectangle and no other: the
// offsets as one list of (dx, dy) pairs in code order -1 .. -13, the rectangles likewise.
TEST(ViewMouseStore, EachTitleCodeMovesOnlyItsOwnOffsets)
{
    // Puts the offsets in code order, so the pair of code -1 - i sits at 2 * i and 2 * i + 1. For
    // -6, i is 5 and the pair is at 10 and 11, the third left axis title.
    const auto offsets = [](const TDrawOption& o) {
        std::vector<int> v{o.Title1dx, o.Title1dy, o.Title2dx, o.Title2dy, o.AxisXdx, o.AxisXdy};
        for (size_t k = 0; k < 5; ++k)
            v.insert(v.end(), {o.AxisYdx[k], o.AxisYdy[k]});
        for (size_t k = 0; k < 5; ++k)
            v.insert(v.end(), {o.AxisRdx[k], o.AxisRdy[k]});
        return v;
    };
    const auto rectangles = [](const TGraphHitRects& h) {
        std::vector<TRect> v{h.TitleRect[0], h.TitleRect[1], h.XAxisTitleRect};
        v.insert(v.end(), h.YAxisTitleRect.begin(), h.YAxisTitleRect.end());
        v.insert(v.end(), h.RAxisTitleRect.begin(), h.RAxisTitleRect.end());
        return v;
    };
    const TRect r(10, 20, 30, 40);
    for (int i = 0; i < 13; ++i) {
        const TPickCode code = -1 - i;
        TDrawOption options;
        TGraphHitRects rects;
        // Starting from the default offsets and changing one pair makes the comparison of the
        // whole list catch a move that strays into another title.
        std::vector<int> expected = offsets(options);
        // Moved 30 to the right and 70 down the page: y offsets grow upwards.
        expected[static_cast<size_t>(2 * i)] += 30;
        expected[static_cast<size_t>(2 * i + 1)] -= 70;
        std::vector<TRect> expectedRects(13);
        expectedRects[static_cast<size_t>(i)] = r;
        // Titles need no annotation tables, so none are passed.
        ASSERT_TRUE(StoreElementMove(code, r, 30, 70, options, rects, nullptr)) << code;
        EXPECT_EQ(offsets(options), expected) << code;
        EXPECT_EQ(rectangles(rects), expectedRects) << code;
        EXPECT_FALSE(StoreElementMove(code - 10000, r, 30, 70, options, rects, nullptr)) << "its axis";
    }
}

// An entry reaches down to its limit inclusive, and the next begins one pixel lower: 29 is still
// the first entry, 30 the second. Each step is the entry's height 16 plus 1, so 12 + 17 = 29.
// Points above the first entry count as the first, points below the last as none.
TEST(ViewMouseBlockList, EntryLimitsLieHalfASpaceBelowTheNextEntry)
{
    // The first number is the block row that is returned, not the place in the list, so the gaps
    // in 3, 5, 9 would show a mix-up of the two.
    const std::vector<TListedBlock> entries{{3, 16}, {5, 16}, {9, 16}};
    struct Case
    {
        int y;
        int row;
    };
    // The reckoning starts at 12; limits 29, 46, 63.
    for (const Case& c : {Case{0, 3}, Case{20, 3}, Case{29, 3}, Case{30, 5}, Case{46, 5}, Case{47, 9},
                          Case{63, 9}, Case{64, -1}})
        EXPECT_EQ(BlockListRowAt(entries, 200, 40, 0.04, c.y), c.row) << c.y;
    EXPECT_EQ(BlockListRowAt({}, 200, 40, 0.04, 0), -1);
}

// The list moves by the pointer's distance from the press: from (10, 10) to (50, 30) is 40 right
// and 20 down, so (200, 100) becomes (240, 120). The drop reports the last position.
TEST_F(ViewMouseTest, BlockListMovesByRightDragAndHidesByShiftRelease)
{
    Mouse.ListPress(Right, {10, 10});
    EXPECT_EQ(Mouse.DragState(), vdMoveBlockList);
    EXPECT_EQ(View.Status, QString::fromLatin1(ViewTexts::DragMove));
    Mouse.ListMove(Right, {50, 30});
    EXPECT_EQ(View.ListPos, QPoint(240, 120));
    Mouse.ListRelease(NoKeys);
    EXPECT_EQ(View.ListDropped, QPoint(240, 120));
    EXPECT_FALSE(View.ListHidden);
    EXPECT_EQ(Mouse.DragState(), vdIdle);

    // A left press does not drag; a Shift release after it hides the list.
    View.ListDropped.reset();
    Mouse.ListPress(Left, {10, 10});
    Mouse.ListMove(Left, {50, 30});
    EXPECT_EQ(View.ListPos, QPoint(240, 120));
    Mouse.ListRelease(Shift);
    EXPECT_TRUE(View.ListHidden);
    EXPECT_FALSE(View.ListDropped);
    // One edit for both gestures together: dropping the list asks for none, hiding it asks for
    // one.
    EXPECT_EQ(View.Modified, 1);

    // A double click opens the entry under its press.
    Mouse.ListPress(Left, {10, 20});
    Mouse.ListDoubleClick();
    Mouse.ListPress(Left, {10, 40});
    Mouse.ListDoubleClick();
    // The press at y 20 hits row 2 and opens it; the one at y 40 is below the entries and opens
    // nothing.
    EXPECT_EQ(View.Calls, std::vector<QString>{QStringLiteral("block 2")});
}

TEST(ViewMouseConfine, PointsOutsideAnAreaMoveToItsNearestPoint)
{
    const QRect area(10, 20, 100, 50); // right 109, bottom 69
    struct Case
    {
        QPoint p, inside;
    };
    // The two coordinates are limited apart from each other, so (-5, 500) ends in the corner (10,
    // 69). The last row and column belong to the area: y 70 is one too far and becomes 69.
    for (const Case& c : {Case{{50, 40}, {50, 40}}, Case{{5, 40}, {10, 40}}, Case{{200, 40}, {109, 40}},
                          Case{{50, 0}, {50, 20}}, Case{{50, 70}, {50, 69}}, Case{{-5, 500}, {10, 69}},
                          Case{{109, 69}, {109, 69}}})
        EXPECT_EQ(ConfinePoint(c.p, area), c.inside) << c.p.x() << "," << c.p.y();
    // Nothing to keep the pointer on: the point stays.
    EXPECT_EQ(ConfinePoint({-5, 500}, QRect()), QPoint(-5, 500));
}

TEST_F(ViewMouseTest, DragsEndOnTheImageWhenThePointerLeavesIt)
{
    // A zoom frame pulled past the lower right corner ends at the image's last pixels. Only a
    // drag that is already a frame or a band holds the pointer.
    Mouse.Press(Left, NoKeys, {500, 400});
    // This move, inside the image, turns the press into a frame; the next one is then held at the
    // edge.
    Mouse.Move(Left, NoKeys, {600, 500});
    Mouse.Move(Left, NoKeys, {950, 700});
    EXPECT_EQ(Mouse.DragState(), vdZoomFrame);
    // Width and height are distances between the corners: 799 - 500 = 299 and 599 - 400 = 199.
    EXPECT_EQ(Mouse.Frame, QRect(500, 400, 299, 199));
    Mouse.Release(Left, NoKeys, {960, 720});
    ASSERT_TRUE(View.Zoomed);
    EXPECT_EQ(*View.Zoomed, QRect(QPoint(500, 400), QPoint(799, 599)));

    // A band pulled out to the left stops at the image's left edge.
    Mouse.Press(Left, NoKeys, {300, 200});
    Mouse.Move(Left, NoKeys, {200, 205});
    Mouse.Move(Left, NoKeys, {-80, 205});
    EXPECT_EQ(Mouse.DragState(), vdXBand);
    EXPECT_EQ(Mouse.Frame, QRect(0, 0, 300, 600));
    Mouse.Release(Left, NoKeys, {-80, 205});
    ASSERT_TRUE(View.Band);
    // Held at x 0 the end still lies in the left margin, so the range stays open below; the press
    // at x 300 gives the upper value 20.
    EXPECT_DOUBLE_EQ(View.Band->Min, MissingValue);
    EXPECT_DOUBLE_EQ(View.Band->Max, 20.0);

    // A new arrow drawn off the page ends on it.
    View.Calls.clear();
    Mouse.SetPlacement(TPlacement::Arrow);
    Mouse.Press(Left, NoKeys, {100, 100});
    Mouse.Move(Left, NoKeys, {400, -50});
    // An arrow being placed is held from its first move on, without having to reach the length of
    // a frame.
    EXPECT_EQ(Mouse.Rubber(), QLine(100, 100, 400, 0));
    Mouse.Release(Left, NoKeys, {400, -50});
    EXPECT_EQ(View.Calls,
              (std::vector<QString>{QStringLiteral("end"), QStringLiteral("arrow 2500 2500 10000 0")}));
}

TEST_F(ViewMouseTest, OnlyDragsUnderWayHoldThePointer)
{
    // Moving over the view, a left drag still shorter than a frame, and placement before its
    // press leave the pointer free.
    Mouse.Move(Qt::NoButton, NoKeys, {900, 300});
    Mouse.Press(Left, NoKeys, {790, 300});
    // 25 pixels across and past the image's right edge, yet too short for a frame, so it is not
    // held.
    Mouse.Move(Left, NoKeys, {815, 310});
    Mouse.Release(Left, NoKeys, {815, 310});
    Mouse.SetPlacement(TPlacement::Text);
    Mouse.Move(Qt::NoButton, NoKeys, {900, 300});
    // Leaves placement, or the presses below would place a text instead of lifting the element.
    Mouse.SetPlacement(TPlacement::None);
    EXPECT_TRUE(View.Confined.empty());

    // A moved element and the block list keep the pointer on themselves.
    View.Elements = {{7, TRect(600, 200, 700, 240)}};
    Mouse.Press(Right, NoKeys, {650, 220});
    Mouse.Move(Right, NoKeys, {660, 230});
    Mouse.Release(Right, NoKeys, {660, 230});
    Mouse.ListPress(Right, {10, 10});
    Mouse.ListMove(Right, {50, 30});
    Mouse.ListRelease(NoKeys);
    // One request for each drag, made by the move and not repeated by the release. The lifted
    // element asks with the current pointer position, the list with the point where it was taken,
    // since the list itself moves along under the pointer.
    EXPECT_EQ(View.Confined, (std::vector<std::pair<TConfine, QPoint>>{{TConfine::Lifted, {660, 230}},
                                                                       {TConfine::BlockList, {10, 10}}}));
}

} // namespace
