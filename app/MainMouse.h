#pragma once

#include "app/ViewMouse.h"

#include <QObject>
#include <QWidget>

class TFormMain;

// Shows what a drag on the view draws over the page: the zoom frame, the rubber line of an arrow
// and the lifted picture of a moved element. It lies over the whole view image and lets every
// mouse event through.
class TViewOverlay : public QWidget
{
public:
    TViewOverlay(QWidget* parent, const TViewMouse& mouse);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TViewMouse& m_mouse;
};

// The main window's side of mouse editing: the mouse events of the view image, of the scroll
// box and of the block list go to the state machine, and its requests are carried out on the
// window, the graph model and the annotation rows.
class TMainMouse : public QObject, public TViewMouseHost
{
public:
    explicit TMainMouse(TFormMain& main);
    // Stops filtering the view's events; the overlay paints from the state machine, so it goes
    // with it.
    ~TMainMouse() override;

    TViewMouse Mouse;
    TViewOverlay* Overlay;

    bool GraphValid() override;
    TPickCode PickAt(QPoint point, TRect& rect) override;
    TCursorSample Sample(QPoint point) override;
    QSize ImageSize() override;
    QPointF ViewOrigin() override;
    double Zoom() override;
    void SetStatusText(const QString& text) override;
    void SetCursor(TViewCursor cursor) override;
    QPoint ConfineCursor(TConfine control, QPoint point) override;
    void SetContextMenuAllowed(bool allowed) override;
    void OverlayChanged() override;
    bool Edit(const TDocumentEdit& edit) override;
    void AppendCursorValues() override;
    void ShowValueHint() override;
    void CancelHint() override;
    void SetHint(const QString& text) override;
    bool ArrowEnds(int row, QPoint& start, QPoint& end) override;
    void DrawArrow(int row, bool white) override;
    void SetArrowEnd(int row, bool endPoint, QPoint page) override;
    QImage LiftPixels(const TRect& rect) override;
    void PutPixels(const QImage& picture, QPoint topLeft) override;
    void StoreMove(TPickCode code, const TRect& r, int dx, int dy) override;
    void HideElement(TPickCode code, const TRect& rect) override;
    int AxisRowX() override;
    std::array<int, 5> AxisRowsY() override;
    bool ApplyBand(const TBandRange& band, bool store) override;
    void ZoomToRect(int x0, int y0, int x1, int y1) override;
    void Redraw() override;
    void PlaceArrow(QPoint start, QPoint end) override;
    void PlaceText(QPoint at) override;
    void PlaceImage(QPoint at) override;
    void EndPlacement() override;
    void EditAxis(int menuTag) override;
    void EditTitles() override;
    void OpenBlockEditor(int row) override;
    void EditAnnotation(TPickCode code) override;
    QPoint BlockListPos() override;
    void MoveBlockList(QPoint topLeft) override;
    void DropBlockList(QPoint topLeft) override;
    void HideBlockList() override;
    int BlockListRowAt(int y) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFormMain& m_main;
    bool m_contextMenuAllowed = true;
};
