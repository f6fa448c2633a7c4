#include "app/MainMouse.h"

#include "app/FitResult.h"
#include "app/Main.h"
#include "dialogs/LegendWindow.h"
#include "draw/DrawContext.h"
#include "draw/Graph.h"
#include "draw/Readout.h"
#include "draw/Series.h"
#include "draw/RectCells.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "select/GraphTables.h"
#include "select/Legend.h"
#include "select/Select.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QStatusBar>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

#include <array>

namespace {

QStringList RowCells(const TStringGridModel& grid, int row)
{
    return grid.RowCells(row);
}

// What a point of the view can pick now: the annotation rows, the tags when shown, the titles
// and axes, and the view's origin and zoom for the arrows.
TPickSources PickSources(TProject& project, const TViewState& view)
{
    TPickSources sources;
    sources.Legend = &project.Annotations();
    sources.TagList = project.Checked(TMainCheck::TagShow) ? &project.TagList : nullptr;
    sources.Rects = &view.HitRects;
    sources.ViewOrigin = view.ViewOrigin;
    sources.Zoom = view.Zoom;
    return sources;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The overlay

TViewOverlay::TViewOverlay(QWidget* parent, const TViewMouse& mouse) : QWidget(parent), m_mouse(mouse)
{
    setObjectName(QStringLiteral("ViewOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TViewOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_mouse.ClipVisible && !m_mouse.ClipPicture.isNull())
        painter.drawImage(m_mouse.ClipRect.topLeft(), m_mouse.ClipPicture);
    // Black with a white companion line, so the frame and the line show on any colour.
    const auto outline = [&painter](const std::function<void()>& draw) {
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        draw();
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        draw();
    };
    if (m_mouse.FrameVisible)
        outline([&] { painter.drawRect(m_mouse.Frame.adjusted(0, 0, -1, -1)); });
    if (m_mouse.RubberVisible)
        outline([&] { painter.drawLine(m_mouse.Rubber()); });
}

// ---------------------------------------------------------------------------------------------
// The window's side

TMainMouse::TMainMouse(TFormMain& main) : QObject(&main), Mouse(*this), m_main(main)
{
    Overlay = new TViewOverlay(main.Image1->parentWidget(), Mouse);
    Overlay->resize(0, 0);
    main.Image1->installEventFilter(this);
    main.ImageB->installEventFilter(this);
    main.ScrollBox1->viewport()->installEventFilter(this);
    // Moves without a button reach only widgets that track the mouse.
    main.ScrollBox1->viewport()->setMouseTracking(true);
    // The state machine reads the values under the pointer itself.
    main.Image1->OnMouseMove = nullptr;
}

TMainMouse::~TMainMouse()
{
    m_main.Image1->removeEventFilter(this);
    m_main.ImageB->removeEventFilter(this);
    m_main.ScrollBox1->viewport()->removeEventFilter(this);
    delete Overlay;
}

bool TMainMouse::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
    if (watched == m_main.Image1) {
        if (type == QEvent::ContextMenu)
            return !m_contextMenuAllowed;
        if (!mouse)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (type == QEvent::MouseMove) {
            Mouse.Move(e->buttons(), e->modifiers(), p);
        } else if (type == QEvent::MouseButtonPress) {
            Mouse.Press(e->button(), e->modifiers(), p);
        } else if (type == QEvent::MouseButtonRelease) {
            Mouse.Release(e->button(), e->modifiers(), p);
        } else {
            // The second press of a double click comes as the double click; only the left
            // button's is one, other buttons press again.
            if (e->button() == Qt::LeftButton)
                Mouse.DoubleClick(TViewMouse::TDoubleClickAt::Image);
            Mouse.Press(e->button(), e->modifiers(), p);
        }
        return true;
    }
    if (watched == m_main.ImageB) {
        if (!mouse)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            Mouse.ListPress(e->button(), p);
        if (type == QEvent::MouseMove)
            Mouse.ListMove(e->buttons(), p);
        else if (type == QEvent::MouseButtonRelease)
            Mouse.ListRelease(e->modifiers());
        // The double click stands for its second press: the entry under it opens.
        else if (type == QEvent::MouseButtonDblClick && e->button() == Qt::LeftButton)
            Mouse.ListDoubleClick();
        return type != QEvent::MouseMove;
    }
    if (watched == m_main.ScrollBox1->viewport()) {
        if (type == QEvent::MouseMove)
            Mouse.MoveOutside(true);
        else if (type == QEvent::MouseButtonDblClick)
            Mouse.DoubleClick(TViewMouse::TDoubleClickAt::OutsideImage);
    }
    return false;
}

bool TMainMouse::GraphValid()
{
    return m_main.View.GraphValid;
}

TPickCode TMainMouse::PickAt(QPoint point, TRect& rect)
{
    TDrawPass pass = ViewPass(m_main.View, m_main.Project.DrawOption);
    if (m_main.Image1->Picture.isNull())
        return HitTest(pass, PickSources(m_main.Project, m_main.View), point, rect);
    // Tags are picked on the view's own canvas.
    TPainterDevice device(&m_main.Image1->Picture, TColorScheme::Page);
    TCanvas canvas(&device);
    pass.ScreenCanvas = pass.DrawCanvas = &canvas;
    return HitTest(pass, PickSources(m_main.Project, m_main.View), point, rect);
}

TCursorSample TMainMouse::Sample(QPoint point)
{
    TCursorSample sample;
    sample.X = point.x();
    sample.Y = point.y();
    TCursorTexts texts;
    double y = 0.0;
    sample.Region = ShowCursorValues(m_main.View.Axes, m_main.CurrentGraphView(), point.x(), point.y(), texts,
                                     &sample.XValue, &y);
    sample.YValue = y;
    if (texts.Changed)
        m_main.ShowReadout(texts.X, texts.Y, texts.R);
    return sample;
}

QSize TMainMouse::ImageSize()
{
    return m_main.Image1->size();
}

QPointF TMainMouse::ViewOrigin()
{
    return m_main.View.ViewOrigin;
}

double TMainMouse::Zoom()
{
    return m_main.View.Zoom;
}

void TMainMouse::SetStatusText(const QString& text)
{
    m_main.StatusPanels[0]->setText(text);
    m_main.StatusPanels[0]->repaint();
}

void TMainMouse::SetCursor(TViewCursor cursor)
{
    static constexpr std::array<Qt::CursorShape, 4> shapes{Qt::ArrowCursor, Qt::CrossCursor,
                                                           Qt::PointingHandCursor, Qt::SizeAllCursor};
    m_main.Image1->setCursor(shapes[static_cast<size_t>(cursor)]);
}

QPoint TMainMouse::ConfineCursor(TConfine control, QPoint point)
{
    QWidget* widget = control == TConfine::BlockList ? m_main.ImageB : m_main.Image1;
    QWidget* viewport = m_main.ScrollBox1->viewport();
    if (!widget->isVisible() || !viewport->isAncestorOf(widget))
        return point;
    // Only the part the scroll box shows: a zoomed page reaches past it, under other windows.
    QRect area = QRect(widget->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    area &= control == TConfine::Lifted ? Mouse.ClipRect : widget->rect();
    const QPoint inside = ConfinePoint(point, area);
    // Where the window system lets a program place the pointer, it stays on the control; where
    // it does not, the drag goes on outside and the point is still taken on the control.
    static const bool canPlace = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (inside != point && canPlace)
        QCursor::setPos(widget->screen(), widget->mapToGlobal(inside));
    return inside;
}

void TMainMouse::SetContextMenuAllowed(bool allowed)
{
    m_contextMenuAllowed = allowed;
}

void TMainMouse::OverlayChanged()
{
    Overlay->setGeometry(m_main.Image1->geometry());
    Overlay->raise();
    Overlay->update();
}

bool TMainMouse::Edit(const TDocumentEdit& edit)
{
    return m_main.Project.Edit(edit);
}

void TMainMouse::AppendCursorValues()
{
    const auto& panels = m_main.StatusPanels;
    if (panels[2]->text().isEmpty())
        return;
    QString line = panels[2]->text() + u'\t' + panels[4]->text();
    if (!panels[6]->text().isEmpty())
        line += u'\t' + panels[6]->text();
    m_main.FormLSQ->AppendText(line);
}

void TMainMouse::ShowValueHint()
{
    const auto& panels = m_main.StatusPanels;
    QString hint = panels[2]->text() + QStringLiteral(", ") + panels[4]->text();
    if (!panels[6]->text().isEmpty())
        hint += QStringLiteral(" (R= ") + panels[6]->text() + u')';
    m_main.Image1->setToolTip(hint);
    QToolTip::showText(QCursor::pos(), hint, m_main.Image1);
}

void TMainMouse::CancelHint()
{
    QToolTip::hideText();
}

void TMainMouse::SetHint(const QString& text)
{
    m_main.Image1->setToolTip(text);
}

bool TMainMouse::ArrowEnds(int row, QPoint& start, QPoint& end)
{
    if (row < 1 || row >= m_main.Project.Annotations().StrGridArrow->RowCount())
        return false;
    const TStringGridModel& grid = *m_main.Project.Annotations().StrGridArrow;
    std::array<int, 4> v{};
    for (int i = 0; i < 4; ++i) {
        if (!TryStrToInt(grid.Cells(TLegendArrowRow::X0 + i, row), v[static_cast<size_t>(i)]))
            return false;
    }
    start = QPoint(v[0], v[1]);
    end = QPoint(v[2], v[3]);
    return true;
}

void TMainMouse::DrawArrow(int row, bool white)
{
    TAnnotations::THooks& hooks = m_main.Project.Annotations().Hooks;
    if (white && hooks.EraseRow)
        hooks.EraseRow(TLegendKind::Arrow, RowCells(*m_main.Project.Annotations().StrGridArrow, row));
    else if (!white && hooks.DrawRow)
        hooks.DrawRow(TLegendKind::Arrow, row);
}

void TMainMouse::SetArrowEnd(int row, bool endPoint, QPoint page)
{
    if (row < 1 || row >= m_main.Project.Annotations().StrGridArrow->RowCount())
        return;
    TDocumentEdit edit =
        TDocumentEdit::CellTexts(QStringLiteral("arrow end moved"), *m_main.Project.Annotations().StrGridArrow);
    const int col = endPoint ? TLegendArrowRow::X1 : TLegendArrowRow::X0;
    edit.Set(col, row, QString::number(page.x()));
    edit.Set(col + 1, row, QString::number(page.y()));
    m_main.Project.Edit(edit);
}

QImage TMainMouse::LiftPixels(const TRect& rect)
{
    QImage& picture = m_main.Image1->Picture;
    if (picture.isNull())
        return QImage();
    const QImage lifted = picture.copy(rect.ToQRect());
    QPainter painter(&picture);
    painter.fillRect(rect.ToQRect(), Qt::white);
    painter.end();
    m_main.Image1->update();
    return lifted;
}

void TMainMouse::PutPixels(const QImage& picture, QPoint topLeft)
{
    if (m_main.Image1->Picture.isNull() || picture.isNull())
        return;
    QPainter painter(&m_main.Image1->Picture);
    painter.drawImage(topLeft, picture);
    painter.end();
    m_main.Image1->update();
}

void TMainMouse::StoreMove(TPickCode code, const TRect& r, int dx, int dy)
{
    StoreElementMove(code, r, dx, dy, m_main.Project.DrawOption, m_main.View.HitRects,
                     &m_main.Project.Annotations());
}

void TMainMouse::HideElement(TPickCode code, const TRect& rect)
{
    const auto paintWhite = [this, &rect] {
        if (m_main.Image1->Picture.isNull())
            return;
        QPainter painter(&m_main.Image1->Picture);
        painter.fillRect(rect.ToQRect(), Qt::white);
        painter.end();
        m_main.Image1->update();
    };
    if (IsTitlePick(code)) {
        (code == pkUpperTitle ? m_main.Project.DrawOption.Title1Enabled
                              : m_main.Project.DrawOption.Title2Enabled) = false;
        paintWhite();
    } else if (IsTagPick(code)) {
        const TStringGridModel& grid = *m_main.Project.Model().StrGridBlock;
        const int b = PickTagRow(code);
        if (b >= grid.RowCount())
            return;
        m_main.Project.Model().SetCurrentRow(TGraphTable::Block, b);
        const int flags = StrToIntDef(grid.Cells(TBlockRow::dSW, b), 0) & ~TBlockFlags::bfTag;
        TDocumentEdit edit = TDocumentEdit::CellTexts(QStringLiteral("tag hidden"), grid);
        edit.Set(TBlockRow::dSW, b, QString::number(flags));
        m_main.Project.Edit(edit);
        paintWhite();
    } else if (code > pkNothing) {
        m_main.Placement.SelectAnnotationRow(code);
        m_main.Project.Annotations().ToggleLegendRow(TAnnotationPlacement::KindOfPick(code), PickRow(code));
    }
}

int TMainMouse::AxisRowX()
{
    return m_main.Project.Model().RowX;
}

std::array<int, 5> TMainMouse::AxisRowsY()
{
    std::array<int, 5> rows{-1, -1, -1, -1, -1};
    std::copy(m_main.Project.Model().RowY.begin(), m_main.Project.Model().RowY.end(), rows.begin());
    return rows;
}

bool TMainMouse::ApplyBand(const TBandRange& band, bool store)
{
    // A range the page cannot be drawn over is neither drawn nor stored: the page stays and
    // the status bar says why.
    const QString refused = m_main.ZoomRefusal(TZoomRequest{band.Row, band.Min, band.Max});
    if (!refused.isEmpty()) {
        m_main.SayZoomRefused(refused);
        return false;
    }
    m_main.View.AxisRowForZoom = band.Row;
    m_main.View.ZoomMin = band.Min;
    m_main.View.ZoomMax = band.Max;
    if (store) {
        m_main.Project.Model().SetAxisRange(band.Row, band.Min, band.Max);
        m_main.ActionDrawExecute(true);
    } else {
        m_main.ActionDrawExecute(false);
    }
    return true;
}

void TMainMouse::ZoomToRect(int x0, int y0, int x1, int y1)
{
    QScrollBar* h = m_main.ScrollBox1->horizontalScrollBar();
    QScrollBar* v = m_main.ScrollBox1->verticalScrollBar();
    if (!m_main.View.RestoreView) {
        m_main.View.RestoreView = true;
        m_main.View.SavedScrollPos = QPoint(h->value(), v->value());
    }
    // The client area without scroll bars; the image fills it in one direction.
    const int frame = 2 * m_main.ScrollBox1->frameWidth();
    const TRectZoom zoom = ComputeRectZoom(x0, y0, x1, y1, m_main.ScrollBox1->width() - frame,
                                           m_main.ScrollBox1->height() - frame);
    m_main.View.ZoomFrameShift = zoom.Shift;
    m_main.View.ZoomFrameFactor = zoom.Factor;
    // The image fits the client area; the draw action puts the bars' own policies back.
    m_main.ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_main.ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_main.Image1->resize(zoom.Image);
    if (QWidget* page = m_main.ScrollBox1->widget())
        page->resize(zoom.Image);
    m_main.View.ViewOrigin += QPointF(zoom.Shift.x() / m_main.View.Zoom, zoom.Shift.y() / m_main.View.Zoom);
    m_main.View.Zoom *= zoom.Factor;
    h->setValue(0);
    v->setValue(0);
    m_main.Image1->ClearPicture();
    {
        TPainterDevice device(&m_main.Image1->Picture, TColorScheme::Page);
        TCanvas canvas(&device);
        m_main.DrawViewGraph(canvas, -zoom.Factor, zoom.Shift);
    }
    m_main.Image1->update();
}

void TMainMouse::Redraw()
{
    m_main.ActionDrawExecute(true);
}

void TMainMouse::PlaceArrow(QPoint start, QPoint end)
{
    m_main.Project.Annotations().AddLegendArrow(start.x(), start.y(), end.x(), end.y());
    // The window's page is enabled and put in row selection only when it is activated: an
    // added row would otherwise ignore the mouse until the user changes pages.
    m_main.Placement.ShowAnnotationPage(TLegendKind::Arrow);
}

void TMainMouse::PlaceText(QPoint at)
{
    m_main.Project.Annotations().AddLegendText(at.x(), at.y());
    // The window's page is enabled and put in row selection only when it is activated: an
    // added row would otherwise ignore the mouse until the user changes pages.
    m_main.Placement.ShowAnnotationPage(TLegendKind::Text);
}

void TMainMouse::PlaceImage(QPoint at)
{
    m_main.Project.Annotations().AddLegendFile(at.x(), at.y(), QString());
    // The window's page is enabled and put in row selection only when it is activated: an
    // added row would otherwise ignore the mouse until the user changes pages.
    m_main.Placement.ShowAnnotationPage(TLegendKind::File);
}

void TMainMouse::EndPlacement()
{
    if (m_main.Placement.PendingAddAction)
        m_main.Placement.ActionAddLegendExecute(m_main.Placement.PendingAddAction);
}

void TMainMouse::EditAxis(int menuTag)
{
    m_main.Graph.KEditAxisClick(menuTag);
}

void TMainMouse::EditTitles()
{
    m_main.Graph.ActionOptionDlgExecute(3);
}

void TMainMouse::OpenBlockEditor(int row)
{
    if (row < 1 || row >= m_main.Project.Model().StrGridBlock->RowCount())
        return;
    m_main.Project.Model().SetCurrentRow(TGraphTable::Block, row);
    m_main.Tools.EditSelectionRow(1);
}

void TMainMouse::EditAnnotation(TPickCode code)
{
    m_main.Placement.SelectAnnotationRow(code);
    m_main.Project.Annotations().EditLegendRow(TAnnotationPlacement::KindOfPick(code), PickRow(code));
}

QPoint TMainMouse::BlockListPos()
{
    return m_main.ImageB->pos();
}

void TMainMouse::MoveBlockList(QPoint topLeft)
{
    m_main.ImageB->move(topLeft);
}

void TMainMouse::DropBlockList(QPoint topLeft)
{
    // The list lies in the scrolled page, so its place needs no scroll correction.
    // Dropped where the drawing put it (which may be clear of the labels rather than where the
    // user left it): nothing was moved.
    if (topLeft == m_main.View.BlockListShownAt)
        return;
    const double scale = m_main.View.DrawingScale > 0 ? m_main.View.DrawingScale : 1.0;
    const int left = static_cast<int>(std::trunc(topLeft.x() / scale + 0.5));
    const int top = static_cast<int>(std::trunc(topLeft.y() / scale + 0.5));
    TProjectFile& file = m_main.Project.File;
    m_main.Project.Edit(TDocumentEdit::Operation(QStringLiteral("block list moved"), [&file, left, top] {
        if (left == file.BlockLeft && top == file.BlockTop)
            return false;
        file.BlockLeft = left;
        file.BlockTop = top;
        return true;
    }));
    m_main.View.BlockListShownAt = topLeft;
}

void TMainMouse::HideBlockList()
{
    m_main.Actions.BlockShow->setChecked(false);
    m_main.DrawBlockImage();
}

int TMainMouse::BlockListRowAt(int y)
{
    const TStringGridModel& grid = *m_main.Project.Model().StrGridBlock;
    const TDrawOption& option = m_main.Project.DrawOption;
    std::vector<TListedBlock> entries;
    TDrawPass pass = ViewPass(m_main.View, option);
    const TGraphView view = m_main.CurrentGraphView();
    const double scale = m_main.View.DrawingScale;
    // The names below the click are not measured: the entries end once they reach it.
    int reached = TruncToInt(option.Space * 3.0 / 2.0 * scale);
    for (int r = 1; r < grid.RowCount(); ++r) {
        // The entries the list shows, by the list's own rule: a block whose data is not loaded
        // or whose flags cannot be read has no entry to click.
        int flags = 0;
        if (!GetBlockRowFlags(pass, view, r, flags) || !(flags & TBlockFlags::bfListed))
            continue;
        const int height =
            MeasureTextBlock(pass, grid.Cells(TBlockRow::BlockName, r), option.BlockFont, scale).height();
        entries.push_back({r, height});
        reached = TruncToInt(height + option.Space2 * scale + reached);
        if (reached >= y)
            break;
    }
    return ::BlockListRowAt(entries, option.Space, option.Space2, m_main.View.DrawingScale, y);
}

// ---------------------------------------------------------------------------------------------
// The main window's commands of mouse editing

TViewMouse& TFormMain::ViewMouse()
{
    return MouseEditing->Mouse;
}

QMenuBar& TFormMain::PlacementMenuBar()
{
    return *menuBar();
}

void TFormMain::SetPlacementButtonsEnabled(bool enabled)
{
    ToolButtonOpenKVX->setEnabled(enabled);
    ToolButtonOpen->setEnabled(enabled);
    ImageB->setEnabled(enabled);
}

void TFormMain::SetViewPlacement(TPlacement placement)
{
    ViewMouse().SetPlacement(placement);
}

void TFormMain::RepaintStatusBar()
{
    statusBar()->repaint();
}
