/*
 * Turns mouse input on the graph view and its block list into zooming, axis ranges, moved or
 * hidden elements, placed annotations and opened editors. The free functions do the geometry and
 * need no host; the state machine carries a gesture from Press through Move to Release in m_state,
 * m_press, m_drag and m_pressCode. What a gesture shows meanwhile stands in the frame, rubber line
 * and clip members, and the host's OverlayChanged tells of a change to them. Element moves, hiding
 * and stored axis ranges go through the host's Edit. The block list has handlers of its own, which
 * share m_state and m_grabOffset with the image.
 */
#include "app/ViewMouse.h"

#include "data/DoubleTbl.h"
#include "draw/AxisDraw.h"
#include "draw/RectCells.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "select/DocumentEdit.h"
#include "select/DrawOption.h"
#include "select/Legend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int Trunc(double value)
{
    return static_cast<int>(std::trunc(value));
}

// Fills in the position and leaves the rest at its defaults. That is enough for dragging an arrow
// end, where Release takes the page point and reads no region or axis value.
TCursorSample PlainSample(QPoint point)
{
    TCursorSample sample;
    sample.X = point.x();
    sample.Y = point.y();
    return sample;
}

// Adds a move to an integer cell of a row; a cell that is no integer counts as 0.
void AddToCell(TStringList& cells, int col, int delta)
{
    cells.SetStrings(col, QString::number(StrToIntDef(cells[col], 0) + delta));
}

} // namespace

QPoint ConfinePoint(QPoint p, const QRect& area)
{
    // std::clamp needs its low bound not above its high one, which an empty rectangle breaks. In a
    // 100 by 50 area at the origin, (120, -3) becomes (99, 0), as QRect's right and bottom are its
    // last pixels.
    if (area.isEmpty())
        return p;
    return QPoint(std::clamp(p.x(), area.left(), area.right()), std::clamp(p.y(), area.top(), area.bottom()));
}

QString PickStatusText(TPickCode code)
{
    if (code == pkNothing)
        return QString();
    QString text = QString::fromLatin1(ViewTexts::Properties);
    // Axes and tags get no move text because Press starts no drag for them.
    if (!IsAxisPick(code) && !IsTagPick(code))
        text += QStringLiteral(" / ") + QString::fromLatin1(ViewTexts::RightMove);
    // The NoShow text brings its own separator. The titles, the annotations and the tags can
    // be hidden, the axis titles and the axes not.
    if (code > pkXAxisTitle)
        text += QString::fromLatin1(ViewTexts::NoShow);
    return text;
}

TBandRange BandRange(TViewDragState band, const TCursorSample& s, const TCursorSample& d, int rowX,
                     const std::array<int, 5>& rowY)
{
    TBandRange range;
    // A negative region at either end gives no band; Release applies a band when its row is 0 or
    // more.
    if (s.Region < 0 || d.Region < 0)
        return range;
    if (band == vdXBand) {
        // The thousands of a region tell where the point lies across the X axis: 0 within its
        // range, 1 or 2 beyond one of its ends. With both points beyond, there is no value to
        // take.
        const int a = s.Region / 1000;
        const int b = d.Region / 1000;
        if (a != 0 && b != 0)
            return range;
        range.Row = rowX;
        if (a == 0 && b == 0) {
            const bool pressLeft = s.X < d.X;
            range.Min = pressLeft ? s.XValue : d.XValue;
            range.Max = pressLeft ? d.XValue : s.XValue;
        } else {
            // One point is in range and gives its value; the other leaves its side open. A press
            // in region 2 and a release in region 1002 give k = 1: Min is MissingValue and Max is
            // the X value of the press.
            const double v = a == 0 ? s.XValue : d.XValue;
            const int k = a == 0 ? b : a;
            range.Min = k == 1 ? MissingValue : v;
            range.Max = k == 2 ? MissingValue : v;
        }
    } else if (band == vdYBand) {
        const int a = s.Region % 100;
        const int b = d.Region % 100;
        // The last two digits are even on a panel and odd beside one, so panel 1 is 2, panel 2 is
        // 4, and 3 lies between them. The press decides the panel if it is on one, otherwise the
        // release does.
        const int p = a % 2 == 0 ? a : b % 2 == 0 ? b : 0;
        if (p <= 0 || p / 2 > static_cast<int>(rowY.size()))
            return range;
        range.Row = rowY[static_cast<size_t>(p / 2 - 1)];
        if (range.Row < 0)
            return TBandRange();
        const int a1 = a - p;
        const int b1 = b - p;
        if (a1 == b1) {
            // View y grows downward, so the point with the larger Y holds the lower limit.
            const bool pressLower = s.Y > d.Y;
            range.Min = pressLower ? s.YValue : d.YValue;
            range.Max = pressLower ? d.YValue : s.YValue;
        } else {
            // The sign tells on which side the other point left the panel. Pressing in 2 and
            // releasing in 3 gives p = 2 and k = 1: the row is rowY[0], Min is MissingValue and
            // Max is the Y value of the press.
            const double v = a1 == 0 ? s.YValue : d.YValue;
            const int k = a1 == 0 ? b1 : a1;
            range.Min = k > 0 ? MissingValue : v;
            range.Max = k < 0 ? MissingValue : v;
        }
    }
    return range;
}

TViewDragState ZoomFrameFor(QPoint press, QPoint mouse, QSize image, QRect& frame)
{
    // A side shorter than ZoomDragLimit counts as not dragged. Both short is still a click, a
    // short height makes an X band over the full image height, and a short width makes a Y band
    // over the full width.
    const bool sy = std::abs(press.y() - mouse.y()) < ZoomDragLimit;
    const bool sx = std::abs(press.x() - mouse.x()) < ZoomDragLimit;
    int left = press.x(), top = press.y(), right = mouse.x(), bottom = mouse.y();
    TViewDragState state = vdZoomFrame;
    if (sx && sy) {
        state = vdIdle;
    } else if (sy) {
        state = vdXBand;
        top = 0;
        bottom = image.height();
    } else if (sx) {
        state = vdYBand;
        left = 0;
        right = image.width();
    }
    // A drag up or to the left shows the same frame as one down or to the right.
    frame = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                  QSize(std::abs(right - left), std::abs(bottom - top)));
    return state;
}

TRectZoom ComputeRectZoom(int x0, int y0, int x1, int y1, int cw, int ch)
{
    TRectZoom zoom;
    zoom.Shift = QPoint(std::min(x0, x1), std::min(y0, y1));
    // A release back on the press line would divide by zero; one pixel stands for it.
    const int w = std::max(std::abs(x0 - x1), 1);
    const int h = std::max(std::abs(y0 - y1), 1);
    // The width is fitted first, and the height takes over if the result would be too tall. In a
    // client area of 801 by 601, a 100 by 50 frame keeps factor 8 and gives 800 by 400; a 100 by
    // 100 frame would need 800 in height, so the factor drops to 6 and the image to 600 by 600.
    zoom.Factor = (cw - 1.0) / w;
    zoom.Image = QSize(cw - 1, Trunc(h * zoom.Factor));
    if (zoom.Factor > (ch - 1.0) / h) {
        zoom.Factor = (ch - 1.0) / h;
        zoom.Image = QSize(Trunc(w * zoom.Factor), ch - 1);
    }
    return zoom;
}

QPoint ViewToPage(QPoint view, QPointF origin, double zoom)
{
    // Adding 0.5 before the cut rounds positive results to the nearest page point. With origin 10
    // and zoom 2, view 25 gives 12.5 + 10 + 0.5 = 23. PageToView cuts without rounding and takes
    // 23 back to 26, so a round trip need not return the same pixel.
    return QPoint(Trunc(view.x() / zoom + origin.x() + 0.5), Trunc(view.y() / zoom + origin.y() + 0.5));
}

QPoint PageToView(QPoint page, QPointF origin, double zoom)
{
    return QPoint(Trunc((page.x() - origin.x()) * zoom), Trunc((page.y() - origin.y()) * zoom));
}

bool StoreElementMove(TPickCode code, const TRect& r, int dx, int dy, TDrawOption& options,
                      TGraphHitRects& rects, TAnnotations* legend)
{
    if (IsTitlePick(code)) {
        // The upper title has slot 0 and the other title, whose code is lower, the slot after it.
        // The vertical offsets of titles and axis titles count upward while dy counts downward,
        // hence the minus; annotation rows below add dy instead.
        rects.TitleRect[static_cast<size_t>(pkUpperTitle - code)] = r;
        (code == pkUpperTitle ? options.Title1dx : options.Title2dx) += dx;
        (code == pkUpperTitle ? options.Title1dy : options.Title2dy) -= dy;
        return true;
    }
    if (code == pkXAxisTitle) {
        rects.XAxisTitleRect = r;
        options.AxisXdx += dx;
        options.AxisXdy -= dy;
        return true;
    }
    if (YAxisTitlePanel(code) >= 0) {
        const auto k = static_cast<size_t>(YAxisTitlePanel(code));
        rects.YAxisTitleRect[k] = r;
        options.AxisYdx[k] += dx;
        options.AxisYdy[k] -= dy;
        return true;
    }
    if (RAxisTitlePanel(code) >= 0) {
        const auto k = static_cast<size_t>(RAxisTitlePanel(code));
        rects.RAxisTitleRect[k] = r;
        options.AxisRdx[k] += dx;
        options.AxisRdy[k] -= dy;
        return true;
    }
    const bool image = IsImagePick(code);
    // Arrows are turned away here because their ends are stored by SetArrowEnd. False tells the
    // caller that nothing was stored.
    if (!legend || code <= pkNothing || (!image && code >= pkArrowStart))
        return false;
    const TStringGridModel& grid = image ? *legend->StrGridFile : *legend->StrGridText;
    const int row = PickRow(code);
    if (row < 1 || row >= grid.RowCount())
        return false;
    TStringList cells = grid.Rows(row);
    // A short row is padded to the grid's width, so that the comparison below finds a cell in
    // every column.
    while (cells.Count() < grid.ColCount())
        cells.Add(QString());
    WriteRectCells(cells, r.Left, r.Top, r.Right, r.Bottom, 0);
    // Texts and images share the columns of their anchor.
    AddToCell(cells, TLegendTextRow::X1, dx);
    AddToCell(cells, TLegendTextRow::Y1, dy);
    // The row's new place goes through the annotations' command, every cell that moved.
    TDocumentEdit moved = TDocumentEdit::CellTexts(QStringLiteral("annotation moved"), grid);
    for (int col = 0; col < grid.ColCount(); ++col) {
        if (cells.Strings(col) != grid.Cells(col, row))
            moved.Set(col, row, cells.Strings(col));
    }
    // A move that changes no cell text makes no edit, yet still counts as handled.
    if (!moved.Cells.empty())
        legend->Edit(moved);
    return true;
}

int BlockListRowAt(const std::vector<TListedBlock>& entries, int space, int space2, double scale, int y)
{
    // Heights are added as they are, while the spacings are scaled. With space 10, space2 4, scale
    // 1 and heights of 20, the limits run 15, 39, 63: y = 39 is the first entry and y = 40 the
    // second. A point above the first entry counts as that entry, and one below the last gives -1.
    int limit = Trunc(space * 3.0 / 2.0 * scale);
    for (const TListedBlock& entry : entries) {
        limit = Trunc(entry.Height + space2 * scale + limit);
        if (limit >= y)
            return entry.Row;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The state machine

void TViewMouse::SetCursor(TViewCursor cursor)
{
    // The remembered cursor doubles as a mode: Cross tells Move, Release and ConfinedToImage that
    // a drag or a placement may be under way, and anything else means hovering.
    m_cursor = cursor;
    m_host.SetCursor(cursor);
}

void TViewMouse::SetStatus(const QString& text)
{
    m_status = text;
    m_host.SetStatusText(text);
}

void TViewMouse::Press(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint point)
{
    if (!m_host.GraphValid())
        return;
    m_press = m_drag = m_host.Sample(point);
    // DoubleClick on the image sets this flag. The press that follows it picks nothing and starts
    // no drag, so the pick code stays cleared.
    if (IgnoreNextPress) {
        IgnoreNextPress = false;
        return;
    }
    TRect rect;
    m_pressCode = m_host.PickAt(point, rect);
    m_state = vdIdle;
    if (m_placement != TPlacement::None) {
        m_state = m_placement == TPlacement::Arrow  ? vdPlaceArrow
                  : m_placement == TPlacement::Text ? vdPlaceText
                                                    : vdPlaceImage;
        SetCursor(TViewCursor::Cross);
        return;
    }
    if (button == Qt::RightButton) {
        if (m_pressCode == 0) {
            m_host.SetContextMenuAllowed(true);
            return;
        }
        if (IsArrowPick(m_pressCode)) {
            const int row = PickRow(m_pressCode);
            QPoint start, end;
            if (m_host.ArrowEnds(row, start, end)) {
                // The end that was not grabbed stays put and becomes the start of the rubber line.
                // It is known in page coordinates and has to be converted to the view, where the
                // pointer already is.
                const QPoint fixed = IsArrowEndPick(m_pressCode) ? start : end;
                m_press = PlainSample(PageToView(fixed, m_host.ViewOrigin(), m_host.Zoom()));
                m_drag = PlainSample(point);
                m_state = vdMoveArrowEnd;
                SetCursor(TViewCursor::Cross);
                m_host.DrawArrow(row, true);
                RubberVisible = true;
                m_host.OverlayChanged();
            }
        } else if (!IsAxisPick(m_pressCode) && !IsTagPick(m_pressCode)) {
            ClipPicture = m_host.LiftPixels(rect);
            ClipRect = rect.ToQRect();
            ClipVisible = true;
            // Move subtracts this offset to place the lifted piece. Grabbed at (110, 60) with its
            // corner at (100, 50), the offset is (10, 10), and a pointer at (130, 60) puts the
            // corner at (120, 50).
            m_grabOffset = point - rect.TopLeft();
            m_liftedRect = rect;
            m_state = vdMoveElement;
            SetCursor(TViewCursor::SizeAll);
            m_host.OverlayChanged();
        }
        m_host.SetContextMenuAllowed(false);
        SetStatus(QString::fromLatin1(ViewTexts::DragMove));
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // The state stays vdIdle until Move has seen a drag long enough, which is how Release tells a
    // click from a frame.
    SetCursor(TViewCursor::Cross);
}

void TViewMouse::TrackZoomFrame()
{
    // Worked out afresh from the press at every move, so one drag can change between frame and
    // band, or fall back to vdIdle when the pointer returns to its start. Release acts on the last
    // result.
    m_state =
        ZoomFrameFor(QPoint(m_press.X, m_press.Y), QPoint(m_drag.X, m_drag.Y), m_host.ImageSize(), Frame);
    const bool band = m_state == vdXBand || m_state == vdYBand;
    FrameVisible = m_state != vdIdle;
    SetStatus(QString::fromLatin1(band ? ViewTexts::RedrawMaxMin : ViewTexts::RedrawZoom));
    m_host.OverlayChanged();
}

void TViewMouse::Hover(QPoint point)
{
    TRect rect;
    const TPickCode code = m_host.PickAt(point, rect);
    if (code != 0) {
        SetCursor(TViewCursor::Hand);
        SetStatus(PickStatusText(code));
    } else {
        SetCursor(TViewCursor::Default);
        SetStatus(QString::fromLatin1(ViewTexts::RedrawZoom));
    }
}

// Hands the point back unchanged unless a button is held and a Cross drag has a state. A left drag
// is therefore confined from the move after the one that first made its frame or band.
QPoint TViewMouse::ConfinedToImage(Qt::MouseButtons buttons, QPoint point)
{
    // A drag under way keeps the pointer on the image, so frames, bands and rubber lines end
    // on the page.
    if (m_cursor != TViewCursor::Cross || m_state == vdIdle || buttons == Qt::NoButton)
        return point;
    return m_host.ConfineCursor(TConfine::Image, point);
}

void TViewMouse::Move(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint point)
{
    if (m_state == vdMoveElement) {
        // The grabbed point stays under the pointer.
        m_host.CancelHint();
        ClipRect.moveTopLeft(point - m_grabOffset);
        m_host.OverlayChanged();
        if (buttons != Qt::NoButton)
            m_host.ConfineCursor(TConfine::Lifted, point);
        return;
    }
    point = ConfinedToImage(buttons, point);
    const TCursorSample sample = m_host.Sample(point);
    // Kept so that the hint below changes only with the status text, not with every move.
    const QString before = m_status;
    if (m_cursor == TViewCursor::Cross) {
        if (m_state == vdPlaceArrow || m_state == vdMoveArrowEnd) {
            m_drag = sample;
            RubberVisible = true;
            m_host.OverlayChanged();
        } else if (m_placement == TPlacement::None && (buttons & Qt::LeftButton)) {
            m_drag = sample;
            TrackZoomFrame();
        }
    } else {
        Hover(point);
    }
    // With Ctrl the value hint comes first, for points on a panel and within the X range: region 4
    // passes, while 5 (beside a panel) and 1004 (beyond the X range) do not.
    if ((keys & Qt::ControlModifier) && sample.Region >= 0 && sample.Region < 1000 && sample.Region % 2 == 0)
        m_host.ShowValueHint();
    else if (m_cursor == TViewCursor::Default)
        m_host.CancelHint();
    else if (m_status != before)
        m_host.SetHint(QString(m_status).replace(QStringLiteral(" / "), QStringLiteral("\n")));
}

void TViewMouse::MoveOutside(bool overScrollBox)
{
    SetStatus(overScrollBox ? QString::fromLatin1(ViewTexts::Redraw) : QString());
}

// Common end of image and block list drags. It leaves the visible flags of frame, rubber line and
// clip alone, so a caller must clear those it used beforehand.
void TViewMouse::EndDrag()
{
    SetStatus(QString());
    m_state = vdIdle;
    SetCursor(TViewCursor::Default);
    m_host.OverlayChanged();
}

void TViewMouse::Release(Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint point)
{
    if (m_state == vdMoveElement) {
        DropLifted();
        return;
    }
    // The release ends the drag where the confined pointer was.
    point = ConfinedToImage(button, point);
    // Read once before anything is applied, so that both ends of a placed arrow are converted with
    // the same view.
    const QPointF origin = m_host.ViewOrigin();
    const double zoom = m_host.Zoom();
    const QPoint page = ViewToPage(point, origin, zoom);
    if (keys & Qt::ControlModifier)
        m_host.AppendCursorValues();
    if (m_cursor != TViewCursor::Cross) {
        m_state = vdIdle;
        return;
    }
    const bool shift = keys & Qt::ShiftModifier;
    if (m_placement != TPlacement::None) {
        // The state is copied because it is reset before the placing calls, which still need to
        // know what to place. If no press came first it is vdIdle, and the mode ends with nothing
        // placed.
        const TViewDragState state = m_state;
        // Placement mode ends before the editor of the new row opens.
        m_placement = TPlacement::None;
        m_state = vdIdle;
        RubberVisible = false;
        m_host.OverlayChanged();
        m_host.EndPlacement();
        if (state == vdPlaceArrow)
            m_host.PlaceArrow(ViewToPage(QPoint(m_press.X, m_press.Y), origin, zoom), page);
        else if (state == vdPlaceText)
            m_host.PlaceText(page);
        else if (state == vdPlaceImage)
            m_host.PlaceImage(page);
    } else if (m_state == vdXBand || m_state == vdYBand) {
        FrameVisible = false;
        m_host.OverlayChanged();
        if (button == Qt::LeftButton) {
            // The band comes from the last tracked m_drag, not from the release point, so it
            // matches the frame last shown.
            const TBandRange band =
                BandRange(m_state, m_press, m_drag, m_host.AxisRowX(), m_host.AxisRowsY());
            if (band.Row >= 0) {
                // With Shift the band is stored in the axis rows: a change of the document.
                if (shift)
                    m_host.Edit(TDocumentEdit::Operation(QStringLiteral("axis range stored"),
                                                         [&] { return m_host.ApplyBand(band, true); }));
                else
                    m_host.ApplyBand(band, false);
            }
        }
    } else if (m_state == vdIdle && shift && m_pressCode > pkXAxisTitle) {
        // Only a click hides: a frame or an arrow end released with Shift ends as its drag.
        TRect rect;
        const TPickCode code = m_host.PickAt(point, rect);
        // Press and release must pick the same element; letting go elsewhere hides nothing.
        if (code == m_pressCode && code != 0) {
            m_host.Edit(TDocumentEdit::Operation(QStringLiteral("element hidden"), [&] {
                m_host.HideElement(code, rect);
                return true;
            }));
        }
    } else if (m_state == vdMoveArrowEnd) {
        RubberVisible = false;
        const int row = PickRow(m_pressCode);
        m_host.Edit(TDocumentEdit::Operation(QStringLiteral("arrow end moved"), [&] {
            m_host.SetArrowEnd(row, IsArrowEndPick(m_pressCode), page);
            return true;
        }));
        m_host.DrawArrow(row, false);
    } else if (m_state == vdZoomFrame) {
        FrameVisible = false;
        m_host.OverlayChanged();
        m_host.ZoomToRect(m_press.X, m_press.Y, point.x(), point.y());
    }
    EndDrag();
}

void TViewMouse::DropLifted()
{
    const TRect r = TRect::FromQRect(ClipRect);
    // A piece dropped where it was lifted has its pixels put back without an edit, so a plain
    // right click leaves the document unchanged.
    if (r != m_liftedRect) {
        m_host.PutPixels(ClipPicture, r.TopLeft());
        const double zoom = m_host.Zoom();
        // Offsets are stored in page units, cut toward zero: at zoom 2 a shift of 20 pixels stores
        // 10, and one of 5 stores 2.
        const int dx = static_cast<int>(std::trunc((r.Left - m_liftedRect.Left) / zoom));
        const int dy = static_cast<int>(std::trunc((r.Top - m_liftedRect.Top) / zoom));
        // The operation refers to locals of this method and reads m_pressCode, so Edit has to run
        // it before returning, and the code may be cleared only afterwards.
        m_host.Edit(TDocumentEdit::Operation(QStringLiteral("element moved"), [&] {
            m_host.StoreMove(m_pressCode, r, dx, dy);
            return true;
        }));
    } else {
        m_host.PutPixels(ClipPicture, r.TopLeft());
    }
    m_pressCode = 0;
    ClipVisible = false;
    ClipPicture = QImage();
    EndDrag();
}

void TViewMouse::DoubleClick(TDoubleClickAt at)
{
    // Works on what the preceding press picked. The copy is needed because the member is cleared
    // before the last test.
    const TPickCode code = m_pressCode;
    const TPickCode title = PickAxisTitleOf(code);
    if (title == pkXAxisTitle) {
        m_host.EditAxis(0);
    } else if (YAxisTitlePanel(title) >= 0) {
        // EditAxis takes 0 for the X axis, positive numbers for Y panels and negative ones for R
        // panels. The added 1 keeps panel 0 apart from X: Y panel 0 is 1, R panel 1 is -2.
        m_host.EditAxis(YAxisTitlePanel(title) + 1);
    } else if (RAxisTitlePanel(title) >= 0) {
        m_host.EditAxis(-(RAxisTitlePanel(title) + 1));
    } else if (IsTitlePick(code)) {
        m_host.EditTitles();
    } else if (IsTagPick(code)) {
        m_host.OpenBlockEditor(PickTagRow(code));
    } else if (code > pkNothing) {
        m_host.EditAnnotation(code);
    }
    ClipVisible = false;
    IgnoreNextPress = at == TDoubleClickAt::Image;
    m_pressCode = 0;
    SetCursor(TViewCursor::Default);
    m_host.OverlayChanged();
    if (code == 0)
        m_host.Redraw();
}

void TViewMouse::SetPlacement(TPlacement placement)
{
    m_placement = placement;
    if (placement == TPlacement::None) {
        m_state = vdIdle;
        RubberVisible = false;
        SetCursor(TViewCursor::Default);
        SetStatus(QString());
        m_host.OverlayChanged();
        return;
    }
    // This only arms the mode: m_state gets its placing value from the next Press, and the Cross
    // cursor keeps Move from picking elements until then.
    SetCursor(TViewCursor::Cross);
    SetStatus(QString::fromLatin1(placement == TPlacement::Arrow ? ViewTexts::Drag : ViewTexts::Click));
}

// ---------------------------------------------------------------------------------------------
// The block list

void TViewMouse::ListPress(Qt::MouseButton button, QPoint point)
{
    // Stored for the left button too, since ListDoubleClick finds its row from this point.
    m_grabOffset = point;
    if (button == Qt::LeftButton)
        return;
    m_state = vdMoveBlockList;
    SetCursor(TViewCursor::SizeAll);
    SetStatus(QString::fromLatin1(ViewTexts::DragMove));
}

void TViewMouse::ListMove(Qt::MouseButtons buttons, QPoint point)
{
    if (m_state == vdMoveBlockList) {
        m_host.CancelHint();
        // The point is relative to the list, so its distance from the grabbed point is the step to
        // add: a list at (50, 40) grabbed at (5, 5), with the pointer now at (8, 5), goes to (53,
        // 40).
        m_host.MoveBlockList(m_host.BlockListPos() + point - m_grabOffset);
        // The list has moved under the pointer: the grabbed point is where the pointer is now.
        if (buttons != Qt::NoButton)
            m_host.ConfineCursor(TConfine::BlockList, m_grabOffset);
        return;
    }
    SetStatus(PickStatusText(1));
}

void TViewMouse::ListRelease(Qt::KeyboardModifiers keys)
{
    // Hiding does not depend on a move: with Shift at the end of a drag the list is hidden first
    // and its position is still dropped below.
    if (keys & Qt::ShiftModifier) {
        m_host.Edit(TDocumentEdit::Operation(QStringLiteral("block list hidden"), [&] {
            m_host.HideBlockList();
            return true;
        }));
    }
    if (m_state == vdMoveBlockList) {
        m_host.DropBlockList(m_host.BlockListPos());
    }
    EndDrag();
}

void TViewMouse::ListDoubleClick()
{
    const int row = m_host.BlockListRowAt(m_grabOffset.y());
    if (row >= 0)
        m_host.OpenBlockEditor(row);
}
