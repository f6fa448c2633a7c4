#pragma once

#include "draw/HitTest.h"
#include "select/DocumentEdit.h"
#include "platform/gfx/GraphicsTypes.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <vector>

class TAnnotations;
struct TDrawOption;
struct TGraphHitRects;

// Mouse editing of the graph view, without a window: the main window feeds it the presses,
// moves, releases and double clicks of the view image, of the lifted picture and of the block
// list, and carries out what it asks of its host. Tests drive it with synthetic events.

// What a drag on the view is doing.
enum TViewDragState
{
    vdIdle = 0,
    vdZoomFrame = 1,
    vdXBand = 2,
    vdYBand = 3,
    vdPlaceArrow = 4,
    vdPlaceText = 5,
    vdPlaceImage = 6,
    vdMoveBlockList = 7,
    vdMoveArrowEnd = 8,
    vdMoveElement = 9
};

// A point of the view (pixels) with the region code and the axis values under it.
struct TCursorSample
{
    int X = 0;
    int Y = 0;
    int Region = 0;
    double XValue = 0.0;
    double YValue = 0.0;
};

enum class TViewCursor
{
    Default,
    Cross,
    Hand,
    SizeAll
};

// The control a drag keeps the pointer on: the view image, the lifted picture or the block list.
enum class TConfine
{
    Image,
    Lifted,
    BlockList
};

// The point of an area nearest to p (p itself when inside; an empty area keeps p).
QPoint ConfinePoint(QPoint p, const QRect& area);

// The annotation a placement puts on the page.
enum class TPlacement
{
    None,
    Arrow,
    Text,
    Image
};

// A left drag shorter than this in a direction does not count in that direction.
inline constexpr int ZoomDragLimit = 30;

// The status texts of the view.
namespace ViewTexts {
inline const char* const Drag = "Drag";
inline const char* const Click = "Click";
inline const char* const DragMove = "Drag(Move)";
inline const char* const RedrawZoom = "Double Click: ReDraw / Left Drag: Zoom";
inline const char* const NoShow = " / Shift+Click: NoShow";
inline const char* const Properties = "Double Click: Properties";
inline const char* const RedrawMaxMin = "Double Click: ReDraw / Shift+Left Drag: set Max Min";
inline const char* const RightMove = "Right Drag: Move";
inline const char* const Redraw = "Double Click: ReDraw";
} // namespace ViewTexts

// The hover text of a pick code (empty for 0: the caller shows RedrawZoom then).
QString PickStatusText(TPickCode code);

// The axis row and range of a band drag from press S to the end D: row -1 when the band
// changes nothing (both ends outside the X span, or outside all panels, or a panel without a
// Y row). A bound left open is MissingValue.
struct TBandRange
{
    int Row = -1;
    double Min = 0.0;
    double Max = 0.0;
};
TBandRange BandRange(TViewDragState band, const TCursorSample& s, const TCursorSample& d, int rowX,
                     const std::array<int, 5>& rowY);

// The frame shown during a left drag from press to mouse, and the state it makes: a flat drag
// becomes a band over the whole image height (X) or width (Y), a short one no frame at all.
TViewDragState ZoomFrameFor(QPoint press, QPoint mouse, QSize image, QRect& frame);

// The magnification and image size that show the rectangle between two corners in a client
// area of cw x ch pixels, filling it in one direction with the rectangle's proportions.
struct TRectZoom
{
    QPoint Shift;
    double Factor = 1.0;
    QSize Image;
};
TRectZoom ComputeRectZoom(int x0, int y0, int x1, int y1, int cw, int ch);

// Page point (0.01 mm) of a view pixel and back, at a view origin (page units) and zoom (pixels
// per page unit).
QPoint ViewToPage(QPoint view, QPointF origin, double zoom);
QPoint PageToView(QPoint page, QPointF origin, double zoom);

// A lifted element dropped at R (view pixels), dx, dy its move in page units (down positive):
// its rectangle becomes R and its stored position follows. Titles and axis titles keep their
// offsets in the drawing options (y upwards); texts and images in their rows. False for codes
// that cannot be moved this way.
bool StoreElementMove(TPickCode code, const TRect& r, int dx, int dy, TDrawOption& options,
                      TGraphHitRects& rects, TAnnotations* legend);

// The block row of the block-list entry at height y of the list image: entries are the listed
// rows with their name heights (pixels); each limit lies half a Space below the next entry's
// top. -1 below the last entry.
struct TListedBlock
{
    int Row = 0;
    int Height = 0;
};
int BlockListRowAt(const std::vector<TListedBlock>& entries, int space, int space2, double scale, int y);

// What the state machine asks of the main window.
class TViewMouseHost
{
public:
    virtual ~TViewMouseHost() = default;
    virtual bool GraphValid() = 0;
    virtual TPickCode PickAt(QPoint point, TRect& rect) = 0;
    // The sample under a point; writes the values into the status bar.
    virtual TCursorSample Sample(QPoint point) = 0;
    virtual QSize ImageSize() = 0;
    virtual QPointF ViewOrigin() = 0;
    virtual double Zoom() = 0;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetCursor(TViewCursor cursor) = 0;
    // Keeps the pointer on a control while a button drags: returns the point (in the control's
    // coordinates) moved onto the control's shown part, where the pointer is put too. Each move
    // of a drag asks again, so the pointer is free once the drag ends.
    virtual QPoint ConfineCursor(TConfine control, QPoint point) = 0;
    // Whether a right press may open the view's context menu.
    virtual void SetContextMenuAllowed(bool allowed) = 0;
    // The frame, the rubber line or the lifted picture changed.
    virtual void OverlayChanged() = 0;
    // The project's one command for a change of the document (a drag or click that stores).
    virtual bool Edit(const TDocumentEdit& edit) = 0;
    // The status bar's axis values as a line of the fit-result text (Ctrl+click).
    virtual void AppendCursorValues() = 0;
    // Shows the values under the mouse in a hint at once (Ctrl held), or ends a shown hint.
    virtual void ShowValueHint() = 0;
    virtual void CancelHint() = 0;
    virtual void SetHint(const QString& text) = 0;

    // Arrow rows: the ends in page units (false when the row has none), drawn in white or in its
    // own colour, and one end written.
    virtual bool ArrowEnds(int row, QPoint& start, QPoint& end) = 0;
    virtual void DrawArrow(int row, bool white) = 0;
    virtual void SetArrowEnd(int row, bool endPoint, QPoint page) = 0;
    // The pixels of a rectangle of the view (then painted white), and a picture put back.
    virtual QImage LiftPixels(const TRect& rect) = 0;
    virtual void PutPixels(const QImage& picture, QPoint topLeft) = 0;
    // A lifted element dropped: rectangle and stored position follow (StoreElementMove).
    virtual void StoreMove(TPickCode code, const TRect& r, int dx, int dy) = 0;
    // Hides a title, a tag or an annotation (Shift+click); rect is what HitTest left.
    virtual void HideElement(TPickCode code, const TRect& rect) = 0;

    // Bands and zooms.
    virtual int AxisRowX() = 0;
    virtual std::array<int, 5> AxisRowsY() = 0;
    // Draws with the row's range replaced, or (store) writes the range into the axis table and
    // draws normally. False when the range cannot be drawn: nothing changed, the reason said.
    virtual bool ApplyBand(const TBandRange& band, bool store) = 0;
    virtual void ZoomToRect(int x0, int y0, int x1, int y1) = 0;
    virtual void Redraw() = 0;

    // Placement of new annotations at page points; EndPlacement leaves placement mode.
    virtual void PlaceArrow(QPoint start, QPoint end) = 0;
    virtual void PlaceText(QPoint at) = 0;
    virtual void PlaceImage(QPoint at) = 0;
    virtual void EndPlacement() = 0;

    // Editors: an axis by its menu tag (X 0, Y 1..5, R -1..-5), the title page of the option
    // dialog, a block row, an annotation row by its pick code.
    virtual void EditAxis(int menuTag) = 0;
    virtual void EditTitles() = 0;
    virtual void OpenBlockEditor(int row) = 0;
    virtual void EditAnnotation(TPickCode code) = 0;

    // The block list image: its place in the view and its listed entries; hidden by Shift.
    virtual QPoint BlockListPos() = 0;
    virtual void MoveBlockList(QPoint topLeft) = 0;
    virtual void DropBlockList(QPoint topLeft) = 0;
    virtual void HideBlockList() = 0;
    virtual int BlockListRowAt(int y) = 0;
};

// The mouse on the graph view. Points are pixels of the view image, also while a lifted picture
// follows the pointer (the view keeps the pointer from the press to the release); the block list
// reports its points in its own image.
class TViewMouse
{
public:
    explicit TViewMouse(TViewMouseHost& host) : m_host(host) {}

    void Press(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint point);
    void Move(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint point);
    void Release(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint point);
    // A double click on the image stands for a press that follows it and is swallowed; one on
    // the scroll box outside the image has no press of the image to swallow, so the user's next
    // press there (the next drag) goes through.
    enum class TDoubleClickAt
    {
        Image,
        OutsideImage
    };
    void DoubleClick(TDoubleClickAt at);
    // The pointer over the scroll box outside the image, or elsewhere in the window.
    void MoveOutside(bool overScrollBox);

    // The block list image.
    void ListPress(Qt::MouseButton button, QPoint point);
    void ListMove(Qt::MouseButtons buttons, QPoint point);
    void ListRelease(Qt::KeyboardModifiers keys);
    void ListDoubleClick();

    // Placement mode: started by an add action (TPlacement::None ends it).
    void SetPlacement(TPlacement placement);
    TPlacement Placement() const { return m_placement; }

    TViewDragState DragState() const { return m_state; }
    TPickCode PressPickCode() const { return m_pressCode; }
    const TCursorSample& PressSample() const { return m_press; }
    const TCursorSample& DragSample() const { return m_drag; }
    TViewCursor Cursor() const { return m_cursor; }
    // Set by a double click on the image: the next press belongs to it and is ignored.
    bool IgnoreNextPress = false;

    // What the overlay shows: the zoom frame, the rubber line, the lifted picture.
    bool FrameVisible = false;
    QRect Frame;
    bool RubberVisible = false;
    QLine Rubber() const { return QLine(m_press.X, m_press.Y, m_drag.X, m_drag.Y); }
    bool ClipVisible = false;
    QRect ClipRect;
    QImage ClipPicture;

private:
    void SetCursor(TViewCursor cursor);
    void SetStatus(const QString& text);
    void TrackZoomFrame();
    void DropLifted();
    void EndDrag();
    void Hover(QPoint point);
    QPoint ConfinedToImage(Qt::MouseButtons buttons, QPoint point);

    TViewMouseHost& m_host;
    TViewDragState m_state = vdIdle;
    TPlacement m_placement = TPlacement::None;
    TPickCode m_pressCode = 0;
    TCursorSample m_press;
    TCursorSample m_drag;
    QPoint m_grabOffset;
    TRect m_liftedRect;
    TViewCursor m_cursor = TViewCursor::Default;
    QString m_status;
};
