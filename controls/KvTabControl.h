#pragma once

#include "platform/gfx/Color.h"

#include <QPointer>
#include <QTabBar>

#include <functional>

class QLineEdit;
class QToolButton;

// The graph-tab bar: a tab bar that shows a close button on the active tab while the mouse
// is over it and there is more than one tab, renames the active tab in place, moves a tab by dragging it and copies it by
// dragging with Ctrl held (a coloured divider shows where it lands). Each change goes through
// a virtual operation with an event: an owner that handles the event carries the change out
// on its own list of tabs and shows that list on the bar; a bar without an owner's handler
// carries it out itself.
class TKvTabControl : public QTabBar
{
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TKvTabControl* sender)>;
    using TKvTabBarClosingEvent = std::function<void(TKvTabControl* sender, int index, bool& allowClose)>;
    using TKvTabBarItemEvent = std::function<void(TKvTabControl* sender, int index)>;
    using TKvTabBarMoveEvent = std::function<void(TKvTabControl* sender, int fromIndex, int toIndex)>;
    using TKvTabAddEvent = std::function<void(TKvTabControl* sender, int index, const QString& newName)>;
    using TKvTabRenameEvent = std::function<void(TKvTabControl* sender, int index, const QString& newName)>;
    using TTabChangingEvent = std::function<void(TKvTabControl* sender, bool& allowChange)>;

    explicit TKvTabControl(QWidget* parent = nullptr);
    ~TKvTabControl() override;

    // The tabs as texts with an object each, carried along but never owned.
    int TabCount() const { return count(); }
    QString TabText(int index) const { return tabText(index); }
    void* TabObject(int index) const;
    void SetTabObject(int index, void* object);
    void InsertTab(int index, const QString& text, void* object = nullptr);
    void DeleteTab(int index);
    int TabIndex() const { return currentIndex(); }
    // Makes a tab active without the change notification.
    void SetTabIndex(int index);

    bool AllowTabMoving() const { return m_allowTabMoving; }
    void SetAllowTabMoving(bool allow) { m_allowTabMoving = allow; }
    bool AllowTabCopy() const { return m_allowTabCopy; }
    void SetAllowTabCopy(bool allow) { m_allowTabCopy = allow; }
    bool CloseButton() const { return m_closeButton; }
    void SetCloseButton(bool show);
    TColor MoveDividerColor() const { return m_moveDividerColor; }
    void SetMoveDividerColor(TColor color);

    // The close button's picture, so an owner can replace it.
    QPixmap CloseButtonGlyph() const;
    QToolButton* CloseButtonWidget() const { return m_closeButtonWidget; }
    // The rename editor; null until the first rename.
    QLineEdit* EditWindow() const { return m_editWindow; }
    // Insertion index the divider shows during a drag, -1 for none.
    int LastNewIndex() const { return m_lastNewIndex; }

    TKvTabBarClosingEvent OnTabClosing;
    TKvTabBarItemEvent OnTabClosed;
    TKvTabBarMoveEvent OnTabMoved;
    TKvTabAddEvent OnTabAdded;
    TKvTabRenameEvent OnTabRename;
    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    TNotifyEvent OnDblClick;

    virtual bool CanCloseTab(int index);
    virtual void TabClose(int index);
    virtual void TabAdd(int newIndex, const QString& tabName);
    virtual void TabMove(int newIndex);
    virtual void TabRename(int index, const QString& newName);
    // Opens the rename editor over the active tab.
    void GoEditTabName();
    // Commits an open rename, then asks OnChanging.
    virtual bool CanChange();

    // The drag steps, as the drag-and-drop events run them: whether a drop at the point is
    // accepted (showing the divider), the drop itself, and a cancelled drag.
    bool DragOverAt(const QPoint& pos, bool ctrl);
    void DragDropAt(const QPoint& pos, bool ctrl);
    void DragCanceled();
    // Shows or hides the close button for the mouse at this point.
    void UpdateCloseButton(const QPoint& pos);

protected:
    // The button follows every change of the tabs, not only the pointer.
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void tabLayoutChange() override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // With close buttons on, every tab holds an empty place of the button's size beside its
    // caption, so the button never covers the caption.
    void SetButtonRoom(int index);
    // Shows the button over the active tab when the pointer is there and there is more than one
    // tab; hides it otherwise.
    void SyncCloseButton();
    void PlaceCloseButton(int index);
    void CloseButtonClick();
    void HideEditor();
    void CommitEditor();
    void SetDivider(int newIndex, int tab, bool before);
    void EraseDivider();
    bool IsVertical() const;
    void StartDrag();

    QToolButton* m_closeButtonWidget = nullptr;
    QLineEdit* m_editWindow = nullptr;
    int m_editIndex = -1;
    bool m_allowTabMoving = false;
    bool m_allowTabCopy = false;
    bool m_closeButton = false;
    TColor m_moveDividerColor = clHighlight;
    int m_lastNewIndex = -1;
    // Where the divider is drawn: against tab m_dividerTab, before or after it.
    int m_dividerTab = -1;
    bool m_dividerBefore = false;
    QPoint m_pressPos;
    bool m_pressed = false;
    // Set while the change notification of our own index changes is held back.
    bool m_silent = false;
    bool m_editing = false;
    // Where the pointer was last seen over the bar, and whether it is still there.
    QPoint m_pointer;
    bool m_pointerIn = false;
};
