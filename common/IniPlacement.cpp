#include "common/IniPlacement.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

TMonitorSource g_monitorSource;

const char* const kBorderStyleProperty = "BorderStyle";
const char* const kUndockWidthProperty = "UndockWidth";
const char* const kUndockHeightProperty = "UndockHeight";
const char* const kLRDockWidthProperty = "LRDockWidth";
const char* const kTBDockHeightProperty = "TBDockHeight";

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

// A size property that was never set (or set to 0 or less) reads as 0.
int SizeProperty(const QWidget& form, const char* name)
{
    const QVariant v = form.property(name);
    return v.isValid() ? v.toInt() : 0;
}

QString SectionOf(const QWidget& form, const QString& section)
{
    return section.isEmpty() ? form.objectName() : section;
}

// Window geometry as the section stores it: the frame's top-left and the window's own size.
void SetBounds(QWidget& form, int left, int top, int width, int height)
{
    // A window is placed by its client area, the same rectangle WindowPos reports: a frame
    // position restored as a client one (or the other way round) moves the window by its
    // title bar at every start, and the frame is not known until the window manager has
    // framed the window.
    if (form.isWindow())
        form.setGeometry(left, top, width, height);
    else {
        form.move(left, top);
        form.resize(width, height);
    }
}

// Where a window stands, as SetBounds takes it: a window's client area, a child's position.
QPoint WindowPos(const QWidget& form)
{
    return form.isWindow() ? form.geometry().topLeft() : form.pos();
}

// Docked: in one of its main window's dock areas (a dock window that was never added to an
// area is neither docked nor floating).
bool IsDocked(const QDockWidget& form)
{
    auto* window = qobject_cast<QMainWindow*>(form.parentWidget());
    return !form.isFloating() && window &&
           window->dockWidgetArea(const_cast<QDockWidget*>(&form)) != Qt::NoDockWidgetArea;
}

} // namespace

TFormBorderStyle FormBorderStyle(const QWidget& form)
{
    const QVariant v = form.property(kBorderStyleProperty);
    if (v.isValid())
        return TFormBorderStyle(v.toInt());
    if (qobject_cast<const QDockWidget*>(&form))
        return TFormBorderStyle::bsSizeToolWin;
    if (form.minimumSize() == form.maximumSize())
        return form.windowType() == Qt::Dialog ? TFormBorderStyle::bsDialog : TFormBorderStyle::bsSingle;
    return TFormBorderStyle::bsSizeable;
}

void SetFormBorderStyle(QWidget& form, TFormBorderStyle style)
{
    form.setProperty(kBorderStyleProperty, int(style));
}

bool IsSizeableBorder(const QWidget& form)
{
    switch (FormBorderStyle(form)) {
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin:
        return true;
    default:
        return false;
    }
}

int UndockWidth(const QWidget& form)
{
    const int w = SizeProperty(form, kUndockWidthProperty);
    return w > 0 ? w : form.width();
}

int UndockHeight(const QWidget& form)
{
    const int h = SizeProperty(form, kUndockHeightProperty);
    return h > 0 ? h : form.height();
}

int LRDockWidth(const QWidget& form)
{
    const int w = SizeProperty(form, kLRDockWidthProperty);
    return w > 0 ? w : UndockWidth(form);
}

int TBDockHeight(const QWidget& form)
{
    const int h = SizeProperty(form, kTBDockHeightProperty);
    return h > 0 ? h : UndockHeight(form);
}

void SetUndockWidth(QWidget& form, int width)
{
    form.setProperty(kUndockWidthProperty, width);
}

void SetUndockHeight(QWidget& form, int height)
{
    form.setProperty(kUndockHeightProperty, height);
}

void SetLRDockWidth(QWidget& form, int width)
{
    form.setProperty(kLRDockWidthProperty, width);
}

void SetTBDockHeight(QWidget& form, int height)
{
    form.setProperty(kTBDockHeightProperty, height);
}

std::vector<TMonitorInfo> Monitors()
{
    if (g_monitorSource)
        return g_monitorSource();
    std::vector<TMonitorInfo> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.push_back({screen->geometry(), screen->availableGeometry()});
    return monitors;
}

void SetMonitorSource(TMonitorSource source)
{
    g_monitorSource = std::move(source);
}

int MonitorIndexAt(int x, int y)
{
    const std::vector<TMonitorInfo> monitors = Monitors();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QRect& b = monitors[i].Bounds;
        // 64-bit sums: stored coordinates may be anything.
        if (b.left() <= x && qint64(x) < qint64(b.left()) + b.width() && b.top() <= y &&
            qint64(y) < qint64(b.top()) + b.height())
            return int(i);
    }
    return -1;
}

QRect FitRectToMonitor(const QRect& r)
{
    const int left = r.left();
    const int top = r.top();
    const qint64 cx = qint64(left) + r.width() / 2;
    const qint64 cy = qint64(top) + r.height() / 2;
    const auto clampInt = [](qint64 v) {
        return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    const std::vector<TMonitorInfo> monitors = Monitors();
    const int i = MonitorIndexAt(clampInt(cx), clampInt(cy));
    if (i < 0) {
        // Lost (its monitor has gone, or the settings file asks for a window far larger than
        // any screen, whose centre lies beyond them all): to the screen's corner, and no larger
        // than the monitor there.
        const int corner = std::max(MonitorIndexAt(0, 0), 0);
        QSize size = r.size();
        if (!monitors.empty())
            size = size.boundedTo(monitors[std::size_t(corner)].Bounds.size());
        return QRect(QPoint(0, 0), size);
    }
    const TMonitorInfo& m = monitors[std::size_t(i)];
    const QRect& a = m.WorkArea;
    // A window is never larger than its monitor: every pixel of it costs memory, and a side
    // beyond the screen can never be seen.
    const int w = std::min(r.width(), m.Bounds.width());
    const int h = std::min(r.height(), m.Bounds.height());
    // QRect's right() and bottom() are the last pixel inside; the edges here are just outside.
    const qint64 aRight = qint64(a.left()) + a.width();
    const qint64 aBottom = qint64(a.top()) + a.height();
    int newLeft = left;
    if (w > a.width() || left < a.left())
        newLeft = m.Bounds.left();
    else if (qint64(left) + w > aRight)
        newLeft = int(aRight - w);
    int newTop = top;
    if (h > a.height() || top < a.top())
        newTop = m.Bounds.top();
    else if (qint64(top) + h > aBottom)
        newTop = int(aBottom - h);
    return QRect(newLeft, newTop, w, h);
}

namespace {

// The frame the window manager has put around a window so far (none before it framed it).
QMargins FrameMargins(const QWidget& w)
{
    const QRect client = w.geometry();
    const QRect frame = w.frameGeometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Where a window whose client area is `wanted` lands: its whole frame, title bar included, on
// a monitor and no larger than it.
QRect FittedClientRect(const QWidget& form, const QRect& wanted)
{
    if (!form.isWindow())
        return FitRectToMonitor(wanted);
    const QMargins margins = FrameMargins(form);
    const QRect fitted = FitRectToMonitor(wanted.marginsAdded(margins));
    return fitted.marginsRemoved(margins);
}

// Sets a window's place and size from stored values, fitted first: a window is never made
// larger than the screen, not even for a moment.
void PlaceFitted(QWidget& form, int left, int top, int width, int height)
{
    // A settings file edited by hand can hold any number: a rectangle's far edge must still be
    // a number.
    constexpr int Far = 1 << 20;
    const QRect wanted(std::clamp(left, -Far, Far), std::clamp(top, -Far, Far), std::clamp(width, 0, Far),
                       std::clamp(height, 0, Far));
    const QRect fitted = FittedClientRect(form, wanted);
    SetBounds(form, fitted.left(), fitted.top(), fitted.width(), fitted.height());
}

} // namespace

void FitFormToMonitor(QWidget& form, int left, int top)
{
    if (left == -1 && top == -1) {
        const QPoint pos = WindowPos(form);
        left = pos.x();
        top = pos.y();
    }
    const QRect fitted = FittedClientRect(form, QRect(QPoint(left, top), form.size()));
    SetBounds(form, fitted.left(), fitted.top(), fitted.width(), fitted.height());
}

void FitAgainWhenFramed(QWidget& form)
{
    if (!form.isWindow())
        return;
    if (form.frameGeometry() != form.geometry()) {
        // Framed already, perhaps only since the last fitting looked.
        FitFormToMonitor(form);
        return;
    }
    // A window manager frames a window a moment after it is shown, and only then is the
    // title bar's height known: a window restored at the top of the screen may have put its
    // title bar above it. Look again for a while; a window that never gets a frame (no window
    // manager) stops being watched.
    auto* timer = new QTimer(&form);
    timer->setInterval(50);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, &form, [&form, timer, tries] {
        if (form.frameGeometry() != form.geometry()) {
            FitFormToMonitor(form);
            timer->deleteLater();
        } else if (++*tries >= 60) {
            timer->deleteLater();
        }
    });
    timer->start();
}

namespace {

class TScreenKeeper : public QObject
{
public:
    explicit TScreenKeeper(QWidget& dialog) : QObject(&dialog), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("kvScreenKeeper"));
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::Show)
            Fit();
        return false;
    }

private:
    void Fit()
    {
        QWidget& w = m_dialog;
        const std::vector<TMonitorInfo> monitors = Monitors();
        const QRect client = w.geometry();
        int index = MonitorIndexAt(client.center().x(), client.center().y());
        if (index < 0 && w.parentWidget() != nullptr) {
            const QPoint c = w.parentWidget()->window()->geometry().center();
            index = MonitorIndexAt(c.x(), c.y());
        }
        if (index < 0 && monitors.empty())
            return;
        const QRect area = monitors[std::size_t(std::max(index, 0))].WorkArea;
        // Before the window manager has framed the dialog its frame is not known: the frame of
        // the window it opens over stands for it.
        QMargins margins = FrameMargins(w);
        if (margins.isNull() && w.parentWidget() != nullptr)
            margins = FrameMargins(*w.parentWidget()->window());
        const QSize room(area.width() - margins.left() - margins.right(),
                         area.height() - margins.top() - margins.bottom());
        if (client.width() > room.width() || client.height() > room.height())
            w.resize(client.size().boundedTo(room).expandedTo(w.minimumSize()));
        FitFormToMonitor(w, w.geometry().left(), w.geometry().top());
        FitAgainWhenFramed(w);
    }

    QWidget& m_dialog;
};

} // namespace

void KeepDialogOnScreen(QWidget& dialog)
{
    if (dialog.findChild<TScreenKeeper*>(QStringLiteral("kvScreenKeeper"), Qt::FindDirectChildrenOnly) == nullptr)
        new TScreenKeeper(dialog);
}

TDockSiteServices* HostDockSite(const QDockWidget& form)
{
    if (!IsDocked(form))
        return nullptr;
    for (QObject* child : form.parentWidget()->children()) {
        auto* site = dynamic_cast<TDockSiteServices*>(child);
        if (!site)
            continue;
        for (const QDockWidget* client : site->DockClients()) {
            if (client == &form)
                return site;
        }
    }
    return nullptr;
}

QDockWidget* FindDockForm(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dock = qobject_cast<QDockWidget*>(top); dock && dock->objectName() == name)
            return dock;
        if (auto* dock = top->findChild<QDockWidget*>(name))
            return dock;
    }
    return nullptr;
}

void SaveFormBounds(TMemIniFile& ini, const QWidget& form, const QString& section)
{
    const QString sec = SectionOf(form, section);
    if (const auto* dock = qobject_cast<const QDockWidget*>(&form)) {
        SaveDockFormBounds(ini, *dock, sec);
        return;
    }
    const QPoint pos = WindowPos(form);
    ini.WriteInteger(sec, kLeft, pos.x());
    ini.WriteInteger(sec, kTop, pos.y());
    if (IsSizeableBorder(form)) {
        ini.WriteInteger(sec, kWidth, form.width());
        ini.WriteInteger(sec, kHeight, form.height());
    }
}

void LoadFormBounds(const TMemIniFile& ini, QWidget& form, const QString& section, int defaultLeft,
                    int defaultTop, int /*defaultWidth*/, int /*defaultHeight*/, TDockSiteServices* dockSite)
{
    QString sec = section;
    if (sec.isEmpty()) {
        sec = form.objectName();
        defaultLeft = WindowPos(form).x();
        defaultTop = WindowPos(form).y();
    }
    if (auto* dock = qobject_cast<QDockWidget*>(&form)) {
        LoadDockFormBounds(ini, *dock, sec, dockSite, false, nullptr);
        return;
    }
    const int l = ini.ReadInteger(sec, kLeft, defaultLeft);
    const int t = ini.ReadInteger(sec, kTop, defaultTop);
    int w = form.width();
    int h = form.height();
    if (IsSizeableBorder(form)) {
        w = ini.ReadInteger(sec, kWidth, w);
        h = ini.ReadInteger(sec, kHeight, h);
    }
    PlaceFitted(form, l, t, w, h);
    FitAgainWhenFramed(form);
}

void SaveDockFormBounds(TMemIniFile& ini, const QDockWidget& form, const QString& section)
{
    const QString sec = SectionOf(form, section);
    const TDockSiteServices* site = HostDockSite(form);
    const bool docked = IsDocked(form);
    const QPoint pos = site ? site->ClientPos(form) : WindowPos(form);
    // Whether the user has it shown, also while its main window is not on screen yet.
    ini.WriteBool(sec, QStringLiteral("Visible"), !form.isHidden());
    ini.WriteInteger(sec, kLeft, pos.x());
    ini.WriteInteger(sec, kTop, pos.y());
    ini.WriteInteger(sec, kWidth, form.width());
    ini.WriteInteger(sec, kHeight, form.height());
    ini.WriteBool(sec, QStringLiteral("Docking"), docked);
    if (docked) {
        const TDockOrientation orientation =
            site ? site->DockOrientationOf(form) : TDockOrientation::doNoOrient;
        ini.WriteInteger(sec, QStringLiteral("DockOrientation"), int(orientation));
    }
    ini.WriteInteger(sec, QStringLiteral("UndockWidth"), UndockWidth(form));
    ini.WriteInteger(sec, QStringLiteral("UndockHeight"), UndockHeight(form));
    ini.WriteInteger(sec, QStringLiteral("LRDockWidth"), LRDockWidth(form));
    ini.WriteInteger(sec, QStringLiteral("TBDockHeight"), TBDockHeight(form));
}

void LoadDockFormBounds(const TMemIniFile& ini, QDockWidget& form, const QString& section,
                        TDockSiteServices* dockSite, bool noDock, QDockWidget* dropControl)
{
    const QString sec = SectionOf(form, section);
    const int w = ini.ReadInteger(sec, kWidth, form.width());
    const int h = ini.ReadInteger(sec, kHeight, form.height());
    const int l = ini.ReadInteger(sec, kLeft, WindowPos(form).x());
    const int t = ini.ReadInteger(sec, kTop, WindowPos(form).y());
    if (!IsDocked(form))
        PlaceFitted(form, l, t, w, h);
    SetUndockWidth(form, ini.ReadInteger(sec, QStringLiteral("UndockWidth"), w));
    SetUndockHeight(form, ini.ReadInteger(sec, QStringLiteral("UndockHeight"), h));
    SetLRDockWidth(form, ini.ReadInteger(sec, QStringLiteral("LRDockWidth"), w));
    SetTBDockHeight(form, ini.ReadInteger(sec, QStringLiteral("TBDockHeight"), h));

    const bool docking = ini.ReadBool(sec, QStringLiteral("Docking"), false);
    if (docking && noDock)
        return; // a window already docked stays where it is
    if (docking && dockSite) {
        const int orientation = ini.ReadInteger(sec, QStringLiteral("DockOrientation"), 0);
        TAlign side = TAlign::alNone;
        if (orientation == int(TDockOrientation::doHorizontal))
            side = TAlign::alBottom;
        else if (orientation == int(TDockOrientation::doVertical))
            side = TAlign::alRight;
        // Docking must not change the sizes the window remembers for the sides.
        const int keptLR = LRDockWidth(form);
        const int keptTB = TBDockHeight(form);
        dockSite->ManualDock(form, dropControl, side);
        SetLRDockWidth(form, keptLR);
        SetTBDockHeight(form, keptTB);
        return;
    }
    // Floats at its stored place, kept on a monitor.
    form.setFloating(true);
    PlaceFitted(form, l, t, w, h);
}

void SaveDockLayout(TMemIniFile& ini, const TDockSiteServices& site, const QString& section,
                    const QString& key)
{
    const QString sec = section.isEmpty() ? site.Name() : section;
    const QString k = key.isEmpty() ? QStringLiteral("DockClient") : key;
    ini.WriteInteger(sec, k + QStringLiteral("_W"), site.Width());
    ini.WriteInteger(sec, k + QStringLiteral("_H"), site.Height());

    struct TEntry
    {
        QString name;
        qint64 order;
    };
    std::vector<TEntry> entries;
    for (QDockWidget* form : site.DockClients()) {
        const QPoint p = site.ClientPos(*form);
        entries.push_back({form->objectName(), qint64(p.x()) + p.y()});
        SaveDockFormBounds(ini, *form);
    }
    // Top-left windows first; equal places keep the site's own order (a stable sort).
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.order < b.order; });
    TStringList names;
    for (const TEntry& e : entries)
        names.Add(e.name);
    ini.WriteString(sec, k, names.CommaText());
}

void LoadDockLayout(const TMemIniFile& ini, TDockSiteServices& site, const QString& section,
                    const QString& key)
{
    const QString sec = section.isEmpty() ? site.Name() : section;
    const QString k = key.isEmpty() ? QStringLiteral("DockClient") : key;
    site.SetVisible(true);
    TStringList names;
    names.SetCommaText(ini.ReadString(sec, k, QString()));

    // A settings file may name a window that no longer exists (edited by hand, or written by
    // another version); such names are passed over and the next window docks beside the last
    // one that was found.
    std::vector<QDockWidget*> forms;
    QDockWidget* previous = nullptr;
    for (int i = 0; i < names.Count(); ++i) {
        QDockWidget* form = FindDockForm(names[i]);
        if (!form)
            continue;
        LoadDockFormBounds(ini, *form, QString(), &site, false, previous);
        form->setVisible(ini.ReadBool(form->objectName(), QStringLiteral("Visible"), true));
        forms.push_back(form);
        previous = form;
    }
    site.SetWidth(ini.ReadInteger(sec, k + QStringLiteral("_W"), site.Width()));
    site.SetHeight(ini.ReadInteger(sec, k + QStringLiteral("_H"), site.Height()));
    // Sizing one window of a site moves its neighbours, so the stored sizes are applied twice
    // to settle.
    for (int pass = 0; pass < 2; ++pass) {
        for (QDockWidget* form : forms) {
            const QString fs = form->objectName();
            site.SetClientSize(*form, ini.ReadInteger(fs, kWidth, form->width()),
                               ini.ReadInteger(fs, kHeight, form->height()));
        }
    }
}
