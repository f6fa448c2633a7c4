#pragma once

#include "app/MainActions.h"
#include "app/AnnotationPlacement.h"
#include "app/DataWatch.h"
#include "app/DesktopCommands.h"
#include "app/EditorBinding.h"
#include "app/FileCommands.h"
#include "app/GraphCommands.h"
#include "app/GraphImage.h"
#include "app/PrintExport.h"
#include "app/Project.h"
#include "app/RemoteCommands.h"
#include "app/TabCommands.h"
#include "app/ViewState.h"
#include "app/WindowServices.h"
#include "common/LazyWindow.h"
#include "common/MessageSink.h"
#include "data/DataFiles.h"
#include "data/DataServices.h"
#include "data/FormatDetect.h"
#include "draw/AxisDraw.h"
#include "draw/Graph.h"
#include "draw/HitTest.h"
#include "model/LegendTables.h"
#include "select/DrawOption.h"
#include "select/GraphTables.h"

#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;
class TCanvas;
class TBitmap;
class TFormatFileDlg;
class TMetafile;
class TPrnSetDlg;
struct TGraphView;
class TKvTabControl;
struct TGraphView;
class TDeadLinkChecks;
class TFormLSQ;
class TRemoteCommandServer;
class TFormSplash;
class TResizeDockSite;
class TSettingHis;
class TMainMouse;
class TViewMouse;

class TMainProjectHost;

// The main window: menus, tool bar, graph tabs, the graph view and the status bar. The open
// project, its plain values and its operations live in Project; the window owns widgets and
// wires them, shows the project's values and answers the project's questions (through its host,
// MainProject.cpp). The commands of the menus are small collaborators it owns (Files, Tabs,
// Remote, Graph, Placement, Watch, Output, Desktop), each given the project, the commands and
// only the roles of the window it uses (WindowServices.h), which the window plays itself.
class TFormMain : public QMainWindow,
                  public TMessageSink,
                  public TStatusLine,
                  public TGraphRedraw,
                  public TCommandStates,
                  public TMainTimer,
                  public TRecentListChecks,
                  public TSettingsWriter,
                  public TDockSites,
                  public TPlacementSurface,
                  public TGraphTabBar,
                  public TViewPicture,
                  public TViewSizing
{
    Q_OBJECT

public:
    // The settings file is the program's; it outlives the window, which writes it when it goes.
    explicit TFormMain(TMemIniFile* settings, QWidget* parent = nullptr);
    ~TFormMain() override;

    // The project: document, data-file format, loaded files, drawing options, histories,
    // page shape and the values the widgets show.
    TProject Project;
    // The program's settings file (null in a window made without one).
    TMemIniFile* Settings() const { return Project.Settings(); }

    // How the page stands on the view.
    TViewState View;
    // The tool windows (ToolWindows.h), once they have joined the window; until then, and after
    // they went, calls to them do nothing.
    TToolWindowRelay Tools;
    // What the parameter editor works on wherever the window opens it: this project's tables
    // and options and this view's scale.
    TProgramEditServices EditServices{*this};

    // The command line of FormShow; the program's arguments unless a test sets it.
    QStringList CommandLine;

    // Components.
    QToolBar* ToolBar1;
    QComboBox* ComboBoxSize;
    QSlider* JvxSlider1;
    QToolButton* ToolButtonOpenKVX;
    QToolButton* ToolButtonOpen;
    TKvTabControl* TabControl1;
    QScrollArea* ScrollBox1;
    TGraphImage* Image1;
    TGraphImage* ImageB;
    std::array<QLabel*, 8> StatusPanels{};
    QTimer* Timer1;
    TResizeDockSite* ResizeDockSiteR;
    TResizeDockSite* ResizeDockSiteL;
    TResizeDockSite* ResizeDockSiteB;
    std::array<TResizeDockSite*, 3> DockSites() override
    {
        return {ResizeDockSiteR, ResizeDockSiteL, ResizeDockSiteB};
    }
    TLazyWindow<TFormatFileDlg> FormatFileDlg;
    // Menus and commands.
    TMainActions Actions;
    // A command of the window, known by its object name, with its menu tag.
    QAction* MakeAction(const char* name, const QString& caption, int tag = 0);

    // Start, once, when the window is first shown: layout and defaults from the settings
    // file, the no-project state, the recent lists and the command-line files.
    void FormShow();
    // Asks to save a modified project and records the window's keys in the settings file;
    // false when the user cancelled.
    bool FormCloseQuery();
    // The tool windows' placement, docking and visibility from and into their own sections.
    void RestoreToolWindows(const TMemIniFile& ini);
    void StoreToolWindows(TMemIniFile& ini) const;
    // Writes the settings file (as UTF-8 when a line needs it). A write that fails keeps the
    // old file whole and tells the user why; the message has no owner window when the window
    // is going.
    bool WriteSettingsFile(bool windowGoing = false) override;
    // Runs once, when the going window has written the settings file: nothing the end must
    // keep is left after that (the program may end there).
    std::function<void()> SettingsWritten;

    // Project opening and the command states.
    bool IsProjectFile(const QString& path, bool quiet) { return Project.IsProjectFile(path, quiet); }
    void DisableProjectUI();
    void EnableDataUI() override;
    // A project is bound: its caption, and its data commands enabled.
    void EnableProjectUI();
    // No project any more: an empty view and the program's own caption.
    void ShowNoProject();
    // The view's pictures and the readout emptied.
    void ClearViewPictures();
    // A plain value of the project shown on the widget that shows it.
    void ShowProjectValue(TProjectChange change, TMainCheck item);
    // Save is offered while the project is marked, and while a cell editor of a tool window
    // holds text typed but not yet in its table: the save takes that text first.
    void EnableSave();
    void UpdateCaption() override;

    // ---- commands with one purpose each, owned and wired by the window --------------------
    // The File menu (FileCommands.h).
    TFileCommands Files{*this, *this, Project, Actions, *this, *this, *this, FormatFileDlg, Desktop};
    // The file type's registration and the version check (DesktopCommands.h).
    TDesktopCommands Desktop{*this, *this, Project};

    // ---- graph tabs (TabCommands.h): the tab bar shows the project's tabs ----------------
    TTabCommands Tabs{*this, Project, Actions, *this};
    TKvTabControl& TabBar() override { return *TabControl1; }

    // ---- other processes and dropped files (RemoteCommands.h, MainRemote.cpp) ------------
    TRemoteCommands Remote{
        {*this, Project, View, *this, *this, *this, *this, *this, Tools, Files, Output}};
    // Runs once, after the start (the command line served) as soon as no other process waits
    // for an answer.
    std::function<void()> AfterStart;
    // The start has left the view's first drawing until the other processes that were waiting
    // are served.
    bool ViewDrawingDeferred() const override { return m_viewDrawingDeferred; }
    // A long read of data, or a long drawing of the view, gives the window its turn at most every
    // intervalMs: it paints (its last picture) and takes in other processes' commands, which wait
    // until the read ends; the user's input waits too. A drawing or a close asked for meanwhile
    // is done once the read has ended.
    void KeepPaintingWhileReading(int intervalMs = 40);

    // ---- the Graph and Option menus (GraphCommands.h) ------------------------------------
    TGraphCommands Graph{*this, Project, Actions, *this, Tools, *this, *this};

    // ---- small commands (MainCommands.cpp) ---------------------------------------------
    // The fit-result window, made hidden with the main window.
    std::unique_ptr<TFormLSQ> FormLSQ;
    // The dead-link checks of the recent lists; none outlives the window.
    std::unique_ptr<TDeadLinkChecks> DeadLinks;
    // The splash of the command-line opening at start; null otherwise.
    std::unique_ptr<TFormSplash> Splash;
    void ViewMenuExecute();
    void About2Click();
    void JvxSlider1Change(int value);
    void JvxSlider1Changed();
    // Starts the dead-link checks of the recent lists: 0 both, 1 projects, 2 data files.
    void StartDeadLinkChecks(int which) override;
    // Scrolls the view by a 32nd of its height, down for a negative delta.
    void ScrollViewByWheel(int delta);
    void SetSplashPath(const QString& path);

    // ---- timer, paste and re-reading (DataWatch.h) -------------------------------------
    TDataWatch Watch{*this, Project, Actions, *this, *this, *this, *this};

    // The view.
    void TabControl1Resize();
    void ComboBoxSizeChange() override;
    void NSizeChangeClick(int tag);
    // With a sender a pending zoom range is dropped.
    void ActionDrawExecute(bool withSender) override;
    void RedrawGraph() override;
    void DrawBlockImage();
    // What the page drawing, the block list and the cursor readout read of this window.
    TGraphView CurrentGraphView() override;
    // The axis values under the pointer in the status bar.
    void Image1MouseMove(QPoint point);
    void StatusBarMainResize();
    // The one place that draws the page on the view's canvas (at DrawingScale from the page's
    // corner, or relative to the last view drawing for a negative scale, Graph.h); the titles'
    // and axes' rectangles land in HitRects. True when a page was drawn.
    bool DrawViewGraph(TCanvas& canvas, double scale = 0.0, QPoint origin = QPoint());
    // Why the view's page cannot be drawn zoomed as asked (its axes ranged on the page as it
    // stands, nothing drawn); empty when it can.
    QString ZoomRefusal(const TZoomRequest& zoom);
    // A zoom that cannot be drawn: the page stays as it is and the status bar says why.
    void SayZoomRefused(const QString& why);
    // After a change of the document: a zoom the view shows that the changed axes cannot show
    // any more is dropped, and the status bar says why.
    void DropZoomNotShown();
    // Why axis rows may not take the cells `rows` (each the whole row as the change would leave
    // it): the page, or a panel of it, that can be drawn now could not be drawn with them.
    // Empty when they may.
    QString AxisChangeRefusal(const std::map<int, TStringList>& rows);

    // ---- mouse editing of the view and placement of annotations (MainMouse.cpp) ---------
    std::unique_ptr<TMainMouse> MouseEditing;
    TViewMouse& ViewMouse();
    // Annotations placed with the mouse (AnnotationPlacement.h).
    TAnnotationPlacement Placement{*this, Project, Actions, *this, Tools};
    QMenuBar& PlacementMenuBar() override;
    void SetPlacementButtonsEnabled(bool enabled) override;
    void SetViewPlacement(TPlacement placement) override;
    void RepaintStatusBar() override;
    // The pointer's values on the status bar (X, Y, right-hand axis), each panel wide enough.
    void ShowReadout(const QString& x, const QString& y, const QString& r);

    // ---- printing, image export and the clipboard (PrintExport.h) -----------------------
    TPrintExport Output{*this, *this, *this, Project, View, Actions, *this, Tabs, *this, *this};
    TGraphImage& ViewImage() override { return *Image1; }
    QComboBox& SizeBox() override { return *ComboBoxSize; }

    // The one way messages of data reading, the model, the project and the drawing reach the
    // user: a box over this window (or the active one), or the status bar.
    int Tell(const TUserMessage& message) override;

    // What data reading and the project ask of the window.
    void SetStatusText(const QString& text) override;
    QString StatusText() const override;
    // Something the start found wrong around the program (settings it cannot keep, remote
    // commands that are off): on the status bar once the command-line files are read, so that
    // their reading does not wipe it.
    void SayStartNotice(const QString& text);
    void BeginHourglass();
    void EndHourglass();
    void SetTimerEnabled(bool enabled);
    QTimer& MainTimer() override;

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildToolButtons();
    void BuildView();
    void BuildStatusBar();
    void BuildCommands();
    void BuildPopupMenus();
    // The widgets that show the project's plain values: set from it, and writing into it.
    void FollowProject();

    bool m_shown = false;
    bool m_closing = false;
    // FormShow has read the command line: remote commands are served from then on.
    bool m_startDone = false;
    QString m_startNotice;
    void StartDone();
    // The start left the view's drawing until the commands already waiting are answered.
    bool m_viewDrawingDeferred = false;
    // Asked for while a read ran: drawn (with the sender's resets when one asked) or closed
    // once it has ended.
    bool m_drawAfterRead = false;
    bool m_drawAfterReadWithSender = false;
    bool m_closeAfterRead = false;
    void ReadEnded();
    // The page drawn on the view on a picture of its own, the window kept turning meanwhile;
    // true when a page was drawn.
    bool DrawViewPage();
    // Told how far the view's drawing under way has come; empty while none is.
    std::function<void(double)> m_drawProgress;
    // Puts a window on screen now: the work that follows runs without the event loop.
    static void PaintNow(QWidget& window);
    // Lays out now whatever waits to be laid out again.
    static void SettleLayouts();
    // The bounds of the first window on a fresh settings file.
    void PlaceFirstWindow();
    int m_cursorDepth = 0;
    // A read's hourglass shows the wait cursor only once the read has lasted until its first
    // yield: the cursor theme is not loaded for a read of a moment, which ends before anything
    // is painted or handled. Any other hourglass shows it at once.
    bool m_waitCursorDeferred = false;
    bool m_waitCursorShown = false;
    void ShowDeferredWaitCursor();
    std::unique_ptr<TMainProjectHost> m_projectHost;
    // The separator in front of the size box; the command buttons stand before it.
    QAction* m_toolButtonsEnd = nullptr;
};

// The recent-project list merged with the copy on disk: disk entries the list does not hold go
// in below the first entry (so several new ones end up in reverse order) until the first entry
// both hold; then the list is cut to 9 entries and the rest of the disk list is ignored. An
// empty list takes the disk entries as they stand.
void MergeRecentProjects(TStringList& list, const TStringList& disk);
