#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QDockWidget;
class QWidget;
class TMemIniFile;

// Window placement and dock layout kept in ini sections.
//
// A window's section (default: its object name) holds `Left`, `Top` and, for windows with a
// sizeable border, `Width` and `Height`. Dockable windows (QDockWidget) also keep `Visible`,
// `Docking`, `DockOrientation` (only while docked), `UndockWidth`, `UndockHeight`,
// `LRDockWidth` and `TBDockHeight`. A dock site keeps its size under K_W and K_H and the names
// of its windows, in restore order, as comma text under K (default "DockClient").

// Border styles, numbered as the stored files and the forms know them.
enum class TFormBorderStyle
{
    bsNone = 0,
    bsSingle = 1,
    bsSizeable = 2,
    bsDialog = 3,
    bsToolWindow = 4,
    bsSizeToolWin = 5
};

// Dock orientation of a docked window: how it sits against the window docked before it.
enum class TDockOrientation
{
    doNoOrient = 0,
    doHorizontal = 1, // below its neighbour
    doVertical = 2    // right of its neighbour
};

// Where a window docks against a neighbour.
enum class TAlign
{
    alNone = 0,
    alTop = 1,
    alBottom = 2,
    alLeft = 3,
    alRight = 4,
    alClient = 5
};

// A window's border style: the "BorderStyle" property when one was set on it, else a dock
// widget is a sizeable tool window, a window of fixed size a dialog or a single border, and
// anything else sizeable.
TFormBorderStyle FormBorderStyle(const QWidget& form);
void SetFormBorderStyle(QWidget& form, TFormBorderStyle style);
// True for sizeable, tool window and sizeable tool window.
bool IsSizeableBorder(const QWidget& form);

// Sizes a dockable window remembers besides its current one. Each falls back as the forms do:
// the docked sizes to the undocked ones, those to the current size.
int UndockWidth(const QWidget& form);
int UndockHeight(const QWidget& form);
int LRDockWidth(const QWidget& form);
int TBDockHeight(const QWidget& form);
void SetUndockWidth(QWidget& form, int width);
void SetUndockHeight(QWidget& form, int height);
void SetLRDockWidth(QWidget& form, int width);
void SetTBDockHeight(QWidget& form, int height);

// One monitor: its full bounds and its work area (the bounds less panels and task bars).
struct TMonitorInfo
{
    QRect Bounds;
    QRect WorkArea;
};
using TMonitorSource = std::function<std::vector<TMonitorInfo>()>;
// The monitors in the screen's order; by default those of QGuiApplication::screens().
std::vector<TMonitorInfo> Monitors();
// Replaces where the monitors come from (tests pass fake ones); an empty function restores
// the screens.
void SetMonitorSource(TMonitorSource source);

// Index of the first monitor whose bounds hold the point, or -1.
int MonitorIndexAt(int x, int y);
// Moves the window into the work area of the monitor under its centre (left and top both -1:
// its current position), and makes it no larger than that monitor. A window whose centre lies
// on no monitor goes to 0, 0, no larger than the monitor there; one wider or taller than the
// work area, or starting before it, is aligned to the monitor's edge. A top-level window's
// position is that of its client area, as the bounds helpers store it, and its frame (title bar
// included, as far as the window manager has reported it) is what is fitted.
void FitFormToMonitor(QWidget& form, int left = -1, int top = -1);
// Fits the window once more as soon as a window manager has given it a frame, when it has none
// yet (LoadFormBounds does this after its own fitting).
void FitAgainWhenFramed(QWidget& form);
// Where a window of the rectangle's size, placed at its top-left, lands under the same rule, and
// the size it gets there.
QRect FitRectToMonitor(const QRect& r);
// Keeps a dialog on the screen it opens on: every time it is shown, a dialog larger than the
// work area of that monitor is made smaller, as far as its layout lets it (a dialog whose pages
// scroll lets it), and then moved into the work area, again once the window manager has framed
// it. Every modal window the program opens through its dialog seam gets this.
void KeepDialogOnScreen(QWidget& dialog);

// What the layout helpers need of a dock site. The main window's dock sites implement it.
class TDockSiteServices
{
public:
    virtual ~TDockSiteServices() = default;
    virtual QString Name() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetVisible(bool visible) = 0;
    // The windows docked in the site, in the site's own order.
    virtual std::vector<QDockWidget*> DockClients() const = 0;
    // The window's position relative to the site's client area.
    virtual QPoint ClientPos(const QDockWidget& form) const = 0;
    // How the window sits against the window docked before it.
    virtual TDockOrientation DockOrientationOf(const QDockWidget& form) const = 0;
    // Docks the window into the site: beside dropControl on the given side, or on its own
    // when there is none.
    virtual void ManualDock(QDockWidget& form, QDockWidget* dropControl, TAlign side) = 0;
    // Sets a docked window's size as far as the site's layout lets it.
    virtual void SetClientSize(QDockWidget& form, int width, int height) = 0;
};

// The dock site holding a docked window: a child object of its main window that offers the
// site services and lists the window among its clients; null for a floating window.
TDockSiteServices* HostDockSite(const QDockWidget& form);
// The dockable window of that object name among the application's windows, or null.
QDockWidget* FindDockForm(const QString& name);

void SaveFormBounds(TMemIniFile& ini, const QWidget& form, const QString& section = QString());
void LoadFormBounds(const TMemIniFile& ini, QWidget& form, const QString& section, int defaultLeft,
                    int defaultTop, int defaultWidth, int defaultHeight,
                    TDockSiteServices* dockSite = nullptr);
void SaveDockFormBounds(TMemIniFile& ini, const QDockWidget& form, const QString& section = QString());
void LoadDockFormBounds(const TMemIniFile& ini, QDockWidget& form, const QString& section,
                        TDockSiteServices* dockSite, bool noDock, QDockWidget* dropControl);
void SaveDockLayout(TMemIniFile& ini, const TDockSiteServices& site, const QString& section = QString(),
                    const QString& key = QString());
void LoadDockLayout(const TMemIniFile& ini, TDockSiteServices& site, const QString& section = QString(),
                    const QString& key = QString());
