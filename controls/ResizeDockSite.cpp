#include "controls/ResizeDockSite.h"

#include <algorithm>

#include <QApplication>
#include <QChildEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <QMouseEvent>

TResizeDockSite::TResizeDockSite(QMainWindow* owner, const QString& name, TAlign align)
    : QObject(owner), m_owner(owner),
      m_align(align == TAlign::alNone || align == TAlign::alClient ? TAlign::alLeft : align)
{
    setObjectName(name);
    m_owner->installEventFilter(this);
    for (QDockWidget* form : m_owner->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        Watch(form);
}

TResizeDockSite::~TResizeDockSite()
{
    if (m_owner)
        m_owner->removeEventFilter(this);
}

Qt::DockWidgetArea TResizeDockSite::Area() const
{
    switch (m_align) {
    case TAlign::alTop:
        return Qt::TopDockWidgetArea;
    case TAlign::alBottom:
        return Qt::BottomDockWidgetArea;
    case TAlign::alRight:
        return Qt::RightDockWidgetArea;
    default:
        return Qt::LeftDockWidgetArea;
    }
}

std::vector<QDockWidget*> TResizeDockSite::DockClients() const
{
    std::vector<QDockWidget*> clients;
    const auto inSite = [this](const QDockWidget* form) {
        return form && form->parentWidget() == m_owner && !form->isFloating() &&
               m_owner->dockWidgetArea(const_cast<QDockWidget*>(form)) == Area();
    };
    for (const QPointer<QDockWidget>& form : m_order) {
        if (inSite(form))
            clients.push_back(form);
    }
    // Windows docked here by the user's own drag come after those the site placed.
    for (QDockWidget* form : m_owner->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (inSite(form) && std::find(clients.begin(), clients.end(), form) == clients.end())
            clients.push_back(form);
    }
    return clients;
}

std::vector<QDockWidget*> TResizeDockSite::VisibleClients() const
{
    std::vector<QDockWidget*> visible;
    for (QDockWidget* form : DockClients()) {
        if (!form->isHidden())
            visible.push_back(form);
    }
    return visible;
}

QRect TResizeDockSite::PlaceOf(const QDockWidget& form) const
{
    // Windows tabbed together share one place; Qt parks the ones behind the shown tab outside
    // the window, so the group's place is that of the member lying in the window.
    const QList<QDockWidget*> group = m_owner->tabifiedDockWidgets(const_cast<QDockWidget*>(&form));
    const auto shownArea = [this](const QRect& r) {
        const QRect inside = r.intersected(m_owner->rect());
        return qint64(inside.width()) * inside.height();
    };
    QRect place = form.geometry();
    for (const QDockWidget* other : group) {
        if (shownArea(other->geometry()) > shownArea(place))
            place = other->geometry();
    }
    return place;
}

QRect TResizeDockSite::ClientArea() const
{
    QRect area;
    for (QDockWidget* form : VisibleClients())
        area = area.united(PlaceOf(*form));
    return area;
}

int TResizeDockSite::MeasuredSize() const
{
    const QRect area = ClientArea();
    return Horizontal() ? area.height() : area.width();
}

int TResizeDockSite::Width() const
{
    if (Horizontal())
        return ClientArea().width();
    return m_open ? m_size : 0;
}

int TResizeDockSite::Height() const
{
    if (!Horizontal())
        return ClientArea().height();
    return m_open ? m_size : 0;
}

void TResizeDockSite::ApplySize(int size)
{
    // Sizes come from settings files too; the site never claims more than its window has.
    const int extent = Horizontal() ? m_owner->height() : m_owner->width();
    m_size = std::clamp(size, 0, std::max(0, extent));
    const std::vector<QDockWidget*> visible = VisibleClients();
    if (visible.empty())
        return;
    QList<QDockWidget*> docks(visible.begin(), visible.end());
    QList<int> sizes;
    for (int i = 0; i < docks.size(); ++i)
        sizes << m_size;
    m_owner->resizeDocks(docks, sizes, Horizontal() ? Qt::Vertical : Qt::Horizontal);
}

void TResizeDockSite::SetWidth(int width)
{
    // The length along the window's edge belongs to the main window; only a side site's
    // width is the site's own, and a closed site stays at 0.
    if (!Horizontal() && m_open)
        ApplySize(width);
}

void TResizeDockSite::SetHeight(int height)
{
    if (Horizontal() && m_open)
        ApplySize(height);
}

void TResizeDockSite::SetVisible(bool visible)
{
    m_visible = visible;
}

QPoint TResizeDockSite::ClientPos(const QDockWidget& form) const
{
    return PlaceOf(form).topLeft() - ClientArea().topLeft();
}

TDockOrientation TResizeDockSite::DockOrientationOf(const QDockWidget& form) const
{
    const QRect r = PlaceOf(form);
    bool above = false;
    for (QDockWidget* other : VisibleClients()) {
        if (other == &form)
            continue;
        const QRect o = PlaceOf(*other);
        if (o.right() < r.left() && o.bottom() >= r.top() && o.top() <= r.bottom())
            return TDockOrientation::doVertical;
        if (o.bottom() < r.top() && o.right() >= r.left() && o.left() <= r.right())
            above = true;
    }
    return above ? TDockOrientation::doHorizontal : TDockOrientation::doNoOrient;
}

void TResizeDockSite::ManualDock(QDockWidget& form, QDockWidget* dropControl, TAlign side)
{
    Watch(&form);
    // Qt gives the window a size of its own as soon as it is in the area; the dock size it
    // comes with is the one it had before.
    if (!m_dockSize.contains(&form))
        m_dockSize.insert(&form, Horizontal() ? TBDockHeight(form) : LRDockWidth(form));
    m_order.removeAll(&form);
    m_order.append(&form);
    const std::vector<QDockWidget*> clients = DockClients();
    const bool dropHere = dropControl && dropControl != &form &&
                          std::find(clients.begin(), clients.end(), dropControl) != clients.end();
    if (dropHere && side == TAlign::alBottom)
        m_owner->splitDockWidget(dropControl, &form, Qt::Vertical);
    else if (dropHere && side == TAlign::alRight)
        m_owner->splitDockWidget(dropControl, &form, Qt::Horizontal);
    else
        m_owner->addDockWidget(Area(), &form);
    // Qt keeps a floating window floating when it is added to an area.
    form.setFloating(false);
    AlignControls();
}

void TResizeDockSite::SetClientSize(QDockWidget& form, int width, int height)
{
    const std::vector<QDockWidget*> clients = VisibleClients();
    if (std::find(clients.begin(), clients.end(), &form) == clients.end() || clients.size() < 2)
        return;
    // Across the site the size is the site's; along it each window keeps its share.
    if (Horizontal())
        m_owner->resizeDocks({&form}, {width}, Qt::Horizontal);
    else
        m_owner->resizeDocks({&form}, {height}, Qt::Vertical);
}

void TResizeDockSite::SplitterCanResize(int& newSize)
{
    if (newSize < m_minSize)
        newSize = m_minSize;
    m_newSplitSize = newSize;
    if (m_lastSplitSize == -1)
        m_lastSplitSize = newSize;
}

void TResizeDockSite::SplitterMoved()
{
    if (m_lastSplitSize >= 0 && m_open)
        ApplySize(m_newSplitSize);
    m_lastSplitSize = -1;
}

void TResizeDockSite::Open(QDockWidget* first)
{
    m_open = true;
    ApplySize(m_dockSize.value(first, Horizontal() ? TBDockHeight(*first) : LRDockWidth(*first)));
}

void TResizeDockSite::Close()
{
    m_open = false;
    m_size = 0;
}

void TResizeDockSite::ScheduleAlign()
{
    if (m_alignPending)
        return;
    m_alignPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_alignPending = false;
            AlignControls();
        },
        Qt::QueuedConnection);
}

void TResizeDockSite::AlignControls()
{
    if (m_aligning || !m_owner)
        return;
    m_aligning = true;
    const std::vector<QDockWidget*> clients = DockClients();
    // A window that left keeps the dock size it had here, so it comes back at that size.
    for (auto it = m_dockSize.begin(); it != m_dockSize.end();) {
        if (std::find(clients.begin(), clients.end(), it.key()) == clients.end()) {
            if (Horizontal())
                SetTBDockHeight(*it.key(), it.value());
            else
                SetLRDockWidth(*it.key(), it.value());
            it = m_dockSize.erase(it);
        } else {
            ++it;
        }
    }
    for (QDockWidget* form : clients) {
        if (!m_dockSize.contains(form))
            m_dockSize.insert(form, Horizontal() ? TBDockHeight(*form) : LRDockWidth(*form));
    }
    const std::vector<QDockWidget*> visible = VisibleClients();
    if (visible.empty() && m_open)
        Close();
    else if (!visible.empty() && !m_open)
        Open(visible.front());
    m_aligning = false;
}

void TResizeDockSite::SetAlign(TAlign align)
{
    if (align == TAlign::alNone || align == TAlign::alClient || align == m_align)
        return;
    const std::vector<QDockWidget*> clients = DockClients();
    m_align = align;
    for (QDockWidget* form : clients)
        m_owner->addDockWidget(Area(), form);
    if (m_open && !clients.empty()) {
        m_open = false;
        AlignControls();
    }
}

void TResizeDockSite::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    for (QDockWidget* form : m_owner->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        ApplyEnabled(form);
}

void TResizeDockSite::ApplyEnabled(QDockWidget* form) const
{
    form->setAllowedAreas(m_enabled ? form->allowedAreas() | Area() : form->allowedAreas() & ~Area());
}

void TResizeDockSite::Watch(QDockWidget* form)
{
    if (!form || m_watched.contains(form))
        return;
    m_watched.insert(form);
    ApplyEnabled(form);
    // Every site watches every tool window of its main window; each acts only on its own area.
    connect(form, &QDockWidget::dockLocationChanged, this, [this] { ScheduleAlign(); });
    connect(form, &QDockWidget::topLevelChanged, this, [this] { ScheduleAlign(); });
    connect(form, &QObject::destroyed, this, [this, form] {
        m_watched.remove(form);
        m_dockSize.remove(form);
    });
    form->installEventFilter(this);
}

bool TResizeDockSite::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner) {
        switch (event->type()) {
        case QEvent::ChildPolished:
            if (auto* form = qobject_cast<QDockWidget*>(static_cast<QChildEvent*>(event)->child()))
                Watch(form);
            break;
        case QEvent::MouseButtonPress:
            // Presses that reach the main window itself, not one of its children, land on
            // the separators between the dock areas and the centre.
            m_pressOnSeparator = m_open && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            m_lastSplitSize = -1;
            break;
        case QEvent::MouseMove:
            if (m_pressOnSeparator && m_open) {
                const int measured = MeasuredSize();
                if (measured != m_size || m_lastSplitSize >= 0) {
                    int proposed = measured;
                    SplitterCanResize(proposed);
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_pressOnSeparator) {
                m_pressOnSeparator = false;
                if (const int measured = MeasuredSize(); measured != m_size) {
                    int proposed = measured;
                    SplitterCanResize(proposed);
                }
                SplitterMoved();
            }
            break;
        default:
            break;
        }
        return false;
    }
    // A window also hides while it is being destroyed, so the site looks at its windows only
    // once control is back in the event loop.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        ScheduleAlign();
    return false;
}
