#pragma once

#include "common/IniPlacement.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class QDockWidget;
class QMainWindow;

enum class TResizeStyle
{
    rsNone,
    rsLine,
    rsUpdate,
    rsPattern
};

// One dock site of the main window: one of its dock areas, chosen by the alignment. The area
// itself is Qt's; the site adds the sizing rules the tool windows rely on. An empty site takes
// no room; the first visible window docked into it opens it at that window's remembered dock
// width (left and right sites) or dock height (top and bottom sites); the separator on its inner
// side resizes it; when its last visible window leaves or hides, it closes to size 0 again.
//
// Qt's dock areas keep no panel of their own, so the stored layout reads a little differently
// here: a docked window's position is taken from the top-left of the site's windows together;
// its dock orientation is read from where it lies (right of another window of the site, below
// one, or neither); only the size across the site is the site's own, the length along the main
// window's edge follows the main window; and a docked window's own size is applied only along
// the site, where its neighbours share the room.
class TResizeDockSite : public QObject, public TDockSiteServices
{
    Q_OBJECT

public:
    explicit TResizeDockSite(QMainWindow* owner, const QString& name = QString(),
                             TAlign align = TAlign::alLeft);
    ~TResizeDockSite() override;

    QMainWindow* Owner() const { return m_owner; }

    TAlign Align() const { return m_align; }
    // alNone, alClient and the current value are ignored; otherwise the docked windows move
    // with the site to the new side.
    void SetAlign(TAlign align);
    bool Beveled() const { return m_beveled; }
    void SetBeveled(bool beveled) { m_beveled = beveled; }
    // The smallest size the separator leaves the site with.
    int MinSize() const { return m_minSize; }
    void SetMinSize(int minSize) { m_minSize = minSize < 0 ? 0 : minSize; }
    TResizeStyle ResizeStyle() const { return m_resizeStyle; }
    void SetResizeStyle(TResizeStyle style) { m_resizeStyle = style; }
    // The constructor leaves a site invisible; its owner shows it.
    bool Visible() const { return m_visible; }

    // A disabled site takes no window: the user's drags pass it by. Windows already docked
    // stay where they are.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    // Open: at least one visible window is docked and the separator shows.
    bool IsOpen() const { return m_open; }

    // TDockSiteServices
    QString Name() const override { return objectName(); }
    int Width() const override;
    int Height() const override;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetVisible(bool visible) override;
    std::vector<QDockWidget*> DockClients() const override;
    QPoint ClientPos(const QDockWidget& form) const override;
    TDockOrientation DockOrientationOf(const QDockWidget& form) const override;
    void ManualDock(QDockWidget& form, QDockWidget* dropControl, TAlign side) override;
    void SetClientSize(QDockWidget& form, int width, int height) override;

    // The separator's notifications: each proposed size during a drag, and the drag's end.
    // The site takes the latest proposed size when the drag ends; a drag that proposed
    // nothing leaves it as it was.
    void SplitterCanResize(int& newSize);
    void SplitterMoved();

    // Brings the open or closed state in line with the visible windows; runs by itself (from
    // the event loop) when a window docks, leaves, shows or hides.
    void AlignControls();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::DockWidgetArea Area() const;
    bool Horizontal() const { return m_align == TAlign::alTop || m_align == TAlign::alBottom; }
    std::vector<QDockWidget*> VisibleClients() const;
    QRect PlaceOf(const QDockWidget& form) const;
    QRect ClientArea() const;
    int MeasuredSize() const;
    void ApplySize(int size);
    void Watch(QDockWidget* form);
    void ApplyEnabled(QDockWidget* form) const;
    void ScheduleAlign();
    void Open(QDockWidget* first);
    void Close();

    QMainWindow* m_owner;
    TAlign m_align;
    bool m_beveled = false;
    int m_minSize = 30;
    TResizeStyle m_resizeStyle = TResizeStyle::rsPattern;
    bool m_visible = false;
    bool m_enabled = true;
    bool m_open = false;
    // Size across the site (width of a left or right site) while open.
    int m_size = 0;
    int m_lastSplitSize = -1;
    int m_newSplitSize = 0;
    bool m_pressOnSeparator = false;
    bool m_aligning = false;
    bool m_alignPending = false;
    // Docked windows in the order they came, so the site has an order of its own.
    QList<QPointer<QDockWidget>> m_order;
    // The dock size each window had while docked here, fixed when it leaves.
    QHash<QDockWidget*, int> m_dockSize;
    QSet<QDockWidget*> m_watched;
};
