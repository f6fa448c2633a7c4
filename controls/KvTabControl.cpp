/*
 * Adds closing, in-place renaming and drag moving or copying to a tab bar. User input ends in
 * TabClose, TabAdd, TabMove or TabRename, which hand the change to the owner's handler when one is
 * set and otherwise alter the bar directly. m_silent is raised around the bar's own index changes
 * to keep them from reaching OnChange. One close button serves all tabs, so code that changes the
 * tabs or their layout calls SyncCloseButton to place it again. CanChange runs before input may
 * switch tabs, because it first commits an open rename.
 */
#include "controls/KvTabControl.h"

#include "controls/PointerImages.h"

#include <algorithm>

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

// Sent with empty data: the format only marks the drag, and the tab meant is the current one at
// the drop.
const QString kTabMimeType = QStringLiteral("application/x-kurvex-tab");
// How far the mouse travels with the button held before a press becomes a drag.
constexpr int kDragThreshold = 5;
constexpr int kCloseButtonSize = 16;
// Half lies on either side of the tab's edge, two pixels each way.
constexpr int kDividerThickness = 4;

// The close button's picture: a red square with a white cross outlined in grey, inside a grey
// frame; the bottom row and the right column stay transparent.
QPixmap MakeCloseGlyph()
{
    QPixmap glyph(kCloseButtonSize, kCloseButtonSize);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    const QColor grey(128, 128, 128);
    // The fills cover pixels 0 to 14 and 1 to 13, which leaves a frame one pixel wide.
    p.fillRect(0, 0, 15, 15, grey);
    p.fillRect(1, 1, 13, 13, QColor(220, 30, 30));
    p.setRenderHint(QPainter::Antialiasing, false);
    // The wide grey cross goes first, so the thin white one drawn over it keeps a grey edge.
    p.setPen(QPen(grey, 3, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(4, 4, 10, 10);
    p.drawLine(10, 4, 4, 10);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(4, 4, 10, 10);
    p.drawLine(10, 4, 4, 10);
    return glyph;
}

// The pointer of a copying drag: the arrow with a small page carrying a plus sign below its
// right side; hot spot at the arrow's tip.
QCursor MakeDragPlusCursor()
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    DrawArrowPointer(p);
    // DrawArrowPointer leaves its own pen and brush set, so the page's colours are chosen after
    // it.
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(12, 17, 11, 13);
    p.drawLine(15, 23, 20, 23);
    p.drawLine(17, 20, 17, 26);
    p.end();
    return QCursor(image, 0, 0);
}

} // namespace

TKvTabControl::TKvTabControl(QWidget* parent) : QTabBar(parent)
{
    // Moves must arrive with no button held, or the close button could not follow the pointer.
    setMouseTracking(true);
    setAcceptDrops(true);
    setExpanding(false);
    setDrawBase(true);
    setSelectionBehaviorOnRemove(QTabBar::SelectRightTab);

    m_closeButtonWidget = new QToolButton(this);
    m_closeButtonWidget->setObjectName(QStringLiteral("CloseButton"));
    m_closeButtonWidget->setAutoRaise(true);
    m_closeButtonWidget->setFixedSize(kCloseButtonSize, kCloseButtonSize);
    m_closeButtonWidget->setIconSize(QSize(kCloseButtonSize, kCloseButtonSize));
    m_closeButtonWidget->setIcon(QIcon(MakeCloseGlyph()));
    m_closeButtonWidget->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    m_closeButtonWidget->setFocusPolicy(Qt::NoFocus);
    m_closeButtonWidget->hide();
    connect(m_closeButtonWidget, &QToolButton::clicked, this, [this] { CloseButtonClick(); });

    // The active tab has moved, so the button is synced even when m_silent holds OnChange back.
    connect(this, &QTabBar::currentChanged, this, [this](int) {
        SyncCloseButton();
        if (!m_silent && OnChange)
            OnChange(this);
    });
}

TKvTabControl::~TKvTabControl() = default;

void* TKvTabControl::TabObject(int index) const
{
    // The pointer is kept as an integer in the tab's data; a tab without data yields null.
    return reinterpret_cast<void*>(tabData(index).value<quintptr>());
}

void TKvTabControl::SetTabObject(int index, void* object)
{
    setTabData(index, QVariant::fromValue(quintptr(object)));
}

void TKvTabControl::InsertTab(int index, const QString& text, void* object)
{
    // The first tab put into an empty bar becomes current at once, which would otherwise reach
    // OnChange before the object is stored.
    m_silent = true;
    // An index out of range appends the tab, so the object is stored under the index actually
    // returned.
    const int at = insertTab(index, text);
    SetTabObject(at, object);
    m_silent = false;
}

void TKvTabControl::DeleteTab(int index)
{
    if (index < 0 || index >= count())
        return;
    // Removing the current tab makes the bar select another; callers that want this reported call
    // OnChange themselves.
    m_silent = true;
    removeTab(index);
    m_silent = false;
}

void TKvTabControl::SetTabIndex(int index)
{
    m_silent = true;
    setCurrentIndex(index);
    m_silent = false;
}

void TKvTabControl::SetCloseButton(bool show)
{
    if (show == m_closeButton)
        return;
    m_closeButton = show;
    // Tabs already on the bar gain or lose their room here; later ones get it in tabInserted.
    for (int i = 0; i < count(); ++i)
        SetButtonRoom(i);
    SyncCloseButton();
    update();
}

void TKvTabControl::SetButtonRoom(int index)
{
    QWidget* room = tabButton(index, QTabBar::RightSide);
    if (m_closeButton && room == nullptr) {
        // An empty widget of the button's size: the bar keeps its place free of the caption,
        // and the one close button is shown over the place of the active tab.
        room = new QWidget(this);
        room->setObjectName(QStringLiteral("CloseButtonRoom"));
        room->setFixedSize(kCloseButtonSize, kCloseButtonSize);
        // Presses and moves over the empty widget must reach the bar, which would otherwise lose
        // track of the pointer there.
        room->setAttribute(Qt::WA_TransparentForMouseEvents);
        setTabButton(index, QTabBar::RightSide, room);
    } else if (!m_closeButton && room != nullptr) {
        setTabButton(index, QTabBar::RightSide, nullptr);
        // Taking a widget off a tab hides it but does not delete it.
        room->deleteLater();
    }
}

void TKvTabControl::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    SetButtonRoom(index);
    SyncCloseButton();
}

void TKvTabControl::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    SyncCloseButton();
}

void TKvTabControl::tabLayoutChange()
{
    QTabBar::tabLayoutChange();
    SyncCloseButton();
}

void TKvTabControl::SyncCloseButton()
{
    // The bar lays out its tabs already while it is being made.
    if (m_closeButtonWidget == nullptr)
        return;
    // Tabs can shift under a resting pointer, so the last position seen is tested again against
    // the new layout.
    if (m_pointerIn)
        UpdateCloseButton(m_pointer);
    else
        m_closeButtonWidget->hide();
}

void TKvTabControl::SetMoveDividerColor(TColor color)
{
    m_moveDividerColor = color;
    if (m_lastNewIndex >= 0)
        update();
}

QPixmap TKvTabControl::CloseButtonGlyph() const
{
    return m_closeButtonWidget->icon().pixmap(kCloseButtonSize, kCloseButtonSize);
}

bool TKvTabControl::IsVertical() const
{
    switch (shape()) {
    case RoundedWest:
    case RoundedEast:
    case TriangularWest:
    case TriangularEast:
        return true;
    default:
        return false;
    }
}

bool TKvTabControl::CanCloseTab(int index)
{
    if (index < 0 || index >= count())
        return false;
    // Starts as true, so closing is allowed without a handler or when the handler leaves the flag
    // alone.
    bool allowClose = true;
    if (OnTabClosing)
        OnTabClosing(this, index, allowClose);
    return allowClose;
}

// Closes without asking; CloseButtonClick calls CanCloseTab first. The removal and the new
// selection are both silent, so OnChange is called by hand, and only when the active tab was the
// one closed.
void TKvTabControl::TabClose(int index)
{
    if (index < 0 || index >= count())
        return;
    if (OnTabClosed) {
        // The owner takes the tab off its list and shows what is left.
        OnTabClosed(this, index);
        SyncCloseButton();
        return;
    }
    // Read before the removal, which changes the current index.
    const int active = currentIndex();
    DeleteTab(index);
    if (index == active && count() > 0) {
        // The tab that slides into the gap becomes active, or the last one if there is none:
        // closing tab 2 of three leaves two, so tab 1 is chosen, while closing tab 0 chooses the
        // new tab 0.
        const int next = index < count() ? index : count() - 1;
        SetTabIndex(next);
        if (OnChange)
            OnChange(this);
    }
    SyncCloseButton();
}

void TKvTabControl::TabAdd(int newIndex, const QString& tabName)
{
    // An index out of range means the end, which also covers the -1 of a drop with no divider
    // shown.
    if (newIndex < 0 || newIndex > count())
        newIndex = count();
    if (!CanChange())
        return;
    if (OnTabAdded) {
        // The owner adds the tab to its list, makes it current and shows it.
        OnTabAdded(this, newIndex, tabName);
        return;
    }
    InsertTab(newIndex, tabName);
    SetTabIndex(newIndex);
}

// Moves the current tab so that it ends at newIndex. A handler is also told of a move onto the
// same place or from -1; the bar's own move skips both.
void TKvTabControl::TabMove(int newIndex)
{
    if (newIndex < 0 || newIndex >= count())
        return;
    const int from = currentIndex();
    if (OnTabMoved) {
        OnTabMoved(this, from, newIndex);
    } else if (from >= 0 && from != newIndex) {
        m_silent = true;
        moveTab(from, newIndex);
        m_silent = false;
    }
    SyncCloseButton();
}

void TKvTabControl::TabRename(int index, const QString& newName)
{
    if (index < 0 || index >= count())
        return;
    // The owner renames the tab on its list and shows the name.
    if (OnTabRename)
        OnTabRename(this, index, newName);
    else if (newName != tabText(index))
        setTabText(index, newName);
    HideEditor();
}

// Creates the editor on first use and lays it over the active tab. Nothing happens while a rename
// is open or when there is no tab.
void TKvTabControl::GoEditTabName()
{
    if (!m_editWindow) {
        m_editWindow = new QLineEdit(this);
        m_editWindow->setObjectName(QStringLiteral("EditWindow"));
        m_editWindow->setFixedWidth(0);
        m_editWindow->hide();
        m_editWindow->installEventFilter(this);
    }
    if (m_editing || currentIndex() < 0)
        return;
    const QRect r = tabRect(currentIndex());
    // The fixed width of 0 set at creation pinned both limits, and the geometry below could not
    // widen the editor until they are released.
    m_editWindow->setMinimumWidth(0);
    m_editWindow->setMaximumWidth(QWIDGETSIZE_MAX);
    if (!IsVertical()) {
        m_editWindow->setGeometry(r);
    } else {
        // Side tabs are narrow: the editor takes the tab's length less a margin either side.
        const int width = std::max(r.width(), r.height() - 2 * fontMetrics().height());
        const bool west = shape() == RoundedWest || shape() == TriangularWest;
        const int left = west ? r.left() : r.left() + r.width() - width;
        m_editWindow->setGeometry(left, r.top(), width, m_editWindow->sizeHint().height());
    }
    m_editWindow->setText(tabText(currentIndex()));
    // The commit uses this index, not the one current by then.
    m_editIndex = currentIndex();
    m_editing = true;
    m_editWindow->show();
    m_editWindow->raise();
    m_editWindow->setFocus();
    m_editWindow->selectAll();
}

void TKvTabControl::HideEditor()
{
    // Cleared before hiding, because hiding the focused editor sends FocusOut, and CommitEditor
    // must then find nothing to do. This is how Escape drops the text.
    m_editing = false;
    if (m_editWindow)
        m_editWindow->hide();
}

void TKvTabControl::CommitEditor()
{
    if (!m_editing)
        return;
    // Cleared before TabRename, which hides the editor and may bring the FocusOut back here; the
    // name would be committed twice.
    m_editing = false;
    TabRename(m_editIndex, m_editWindow->text());
}

bool TKvTabControl::CanChange()
{
    // The rename stands even if the handler then refuses the change.
    CommitEditor();
    bool allowChange = true;
    if (OnChanging)
        OnChanging(this, allowChange);
    return allowChange;
}

bool TKvTabControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editWindow) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CommitEditor();
                // Consumed, so the key acts on the rename alone and goes no further.
                return true;
            }
            if (key == Qt::Key_Escape) {
                HideEditor();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            CommitEditor();
        }
    }
    return QTabBar::eventFilter(watched, event);
}

// Puts the button over the tab's room or, if it has none, against the tab's edge: at the bottom,
// centred, for side tabs, otherwise at the right, centred in height.
void TKvTabControl::PlaceCloseButton(int index)
{
    if (const QWidget* room = tabButton(index, QTabBar::RightSide)) {
        // The room is a child of the bar, as the button is, so its position can be used unchanged.
        m_closeButtonWidget->move(room->pos());
        return;
    }
    const QRect r = tabRect(index);
    const int bw = m_closeButtonWidget->width();
    const int bh = m_closeButtonWidget->height();
    // One past the last pixel, unlike QRect::right(): a tab at 100 with width 80 gives 180, and a
    // button 16 wide goes to 164.
    const int right = r.left() + r.width();
    const int bottom = r.top() + r.height();
    if (IsVertical())
        m_closeButtonWidget->move((r.left() + right - bw) / 2, bottom - bh);
    else
        m_closeButtonWidget->move(right - bw, (r.top() + bottom - bh) / 2);
}

void TKvTabControl::UpdateCloseButton(const QPoint& pos)
{
    const int active = currentIndex();
    if (m_closeButton && count() > 1 && active >= 0 && tabAt(pos) == active) {
        PlaceCloseButton(active);
        m_closeButtonWidget->show();
        m_closeButtonWidget->raise();
    } else {
        m_closeButtonWidget->hide();
    }
}

void TKvTabControl::CloseButtonClick()
{
    // The last tab stays: a project always shows one graph.
    const int active = currentIndex();
    if (count() > 1 && CanCloseTab(active))
        TabClose(active);
    SyncCloseButton();
}

void TKvTabControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const int i = tabAt(pos);
        // A refused press never reaches the base class, so the tab does not switch, and m_pressed
        // is not set, so no drag can start from it.
        if (i >= 0 && i != currentIndex() && !CanChange()) {
            event->accept();
            return;
        }
    }
    QTabBar::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = pos;
    }
}

void TKvTabControl::mouseMoveEvent(QMouseEvent* event)
{
    QTabBar::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    m_pointerIn = rect().contains(pos);
    m_pointer = pos;
    UpdateCloseButton(pos);
    // The distance is the sum of both axes: 3 across and 2 down makes 5 and starts the drag, 3 and
    // 1 does not.
    if (m_pressed && m_allowTabMoving && (event->buttons() & Qt::LeftButton) &&
        (pos - m_pressPos).manhattanLength() >= kDragThreshold)
        StartDrag();
}

void TKvTabControl::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    QTabBar::mouseReleaseEvent(event);
}

void TKvTabControl::leaveEvent(QEvent* event)
{
    QTabBar::leaveEvent(event);
    // Later calls of SyncCloseButton, for instance after a layout change, must keep the button
    // hidden.
    m_pointerIn = false;
    m_closeButtonWidget->hide();
}

void TKvTabControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTabBar::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(this);
}

void TKvTabControl::keyPressEvent(QKeyEvent* event)
{
    // Keys that switch tabs ask first, like a click does.
    const int key = event->key();
    const bool switches =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (switches && count() > 1 && !CanChange()) {
        // Accepted though unused, so that a refused key is not passed on to the parent widget.
        event->accept();
        return;
    }
    QTabBar::keyPressEvent(event);
}

void TKvTabControl::wheelEvent(QWheelEvent* event)
{
    // Asked for any turn of the wheel, even one that would not leave the current tab.
    if (count() > 1 && !CanChange()) {
        event->accept();
        return;
    }
    QTabBar::wheelEvent(event);
}

void TKvTabControl::StartDrag()
{
    // exec returns only when the drag is over, and the release that ends it does not come to
    // mouseReleaseEvent, so the press is ended here.
    m_pressed = false;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kTabMimeType, QByteArray());
    drag->setMimeData(data);
    static const QCursor plus = MakeDragPlusCursor();
    drag->setDragCursor(plus.pixmap(), Qt::CopyAction);
    // No target took the drag, so a divider still showing is removed.
    if (drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction) == Qt::IgnoreAction)
        DragCanceled();
}

// newIndex names the gap for the insertion, while tab and before say at which tab's edge it is
// painted: gap 2 may be after tab 1 or before tab 2.
void TKvTabControl::SetDivider(int newIndex, int tab, bool before)
{
    if (m_lastNewIndex >= 0)
        update();
    m_lastNewIndex = newIndex;
    m_dividerTab = tab;
    m_dividerBefore = before;
    update();
}

void TKvTabControl::EraseDivider()
{
    if (m_lastNewIndex >= 0)
        update();
    m_lastNewIndex = -1;
    m_dividerTab = -1;
}

// A copy lands on the side of the tab's middle where the pointer is: with a tab from 100 and 80
// wide, 139 means before and 140 after. A move shows the divider on the far side of the target:
// dragging tab 2 over tab 0 gives gap 0, over tab 4 gap 5. A move onto the current tab is refused.
bool TKvTabControl::DragOverAt(const QPoint& pos, bool ctrl)
{
    const int i = tabAt(pos);
    bool accept = m_allowTabMoving && i >= 0;
    bool before = false;
    if (accept) {
        if (ctrl) {
            if (m_allowTabCopy) {
                const QRect r = tabRect(i);
                before =
                    IsVertical() ? pos.y() < r.top() + r.height() / 2 : pos.x() < r.left() + r.width() / 2;
            } else {
                accept = false;
            }
        } else {
            before = i < currentIndex();
            accept = i != currentIndex();
        }
    }
    if (!accept) {
        EraseDivider();
        return false;
    }
    const int newIndex = before ? i : i + 1;
    // The same gap needs no repaint, however often the pointer moves within it.
    if (newIndex != m_lastNewIndex)
        SetDivider(newIndex, i, before);
    return true;
}

void TKvTabControl::DragDropAt(const QPoint& pos, bool ctrl)
{
    const int i = tabAt(pos);
    // Taken before EraseDivider resets it to -1.
    const int insertAt = m_lastNewIndex;
    EraseDivider();
    if (m_allowTabMoving && i >= 0) {
        if (!ctrl)
            TabMove(i);
        else if (currentIndex() >= 0)
            TabAdd(insertAt, tabText(currentIndex()));
    }
}

void TKvTabControl::DragCanceled()
{
    EraseDivider();
}

void TKvTabControl::paintEvent(QPaintEvent* event)
{
    QTabBar::paintEvent(event);
    // The tabs may have changed since the divider was set, so its tab is checked against the
    // present count.
    if (m_lastNewIndex < 0 || m_dividerTab < 0 || m_dividerTab >= count())
        return;
    const QRect r = tabRect(m_dividerTab);
    QRect bar;
    const int half = kDividerThickness / 2;
    if (IsVertical()) {
        const int y = m_dividerBefore ? r.top() : r.top() + r.height();
        bar = QRect(r.left(), y - half, r.width(), kDividerThickness);
    } else {
        const int x = m_dividerBefore ? r.left() : r.left() + r.width();
        // After a tab from 100 with width 80, x is 180 and the bar covers 178 to 181.
        bar = QRect(x - half, r.top(), kDividerThickness, r.height());
    }
    QPainter p(this);
    p.fillRect(bar, ColorToQColor(m_moveDividerColor, TColorScheme::Desktop));
}

void TKvTabControl::dragEnterEvent(QDragEnterEvent* event)
{
    // Tabs are taken from this same bar only; the drop acts on its own current tab.
    if (event->source() == this && event->mimeData()->hasFormat(kTabMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TKvTabControl::dragMoveEvent(QDragMoveEvent* event)
{
    // Read at each move, so pressing or releasing Ctrl during the drag switches between copying
    // and moving.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->source() == this && DragOverAt(event->position().toPoint(), ctrl)) {
        event->setDropAction(ctrl ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TKvTabControl::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The drag may still return; the reset index makes the next DragOverAt set the divider anew.
    EraseDivider();
    QTabBar::dragLeaveEvent(event);
}

void TKvTabControl::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    DragDropAt(event->position().toPoint(), event->modifiers() & Qt::ControlModifier);
    // An ignored action would make StartDrag treat the finished drop as cancelled.
    event->setDropAction(Qt::IgnoreAction == event->dropAction() ? Qt::MoveAction : event->dropAction());
    event->accept();
}
