#pragma once

#include "app/MainActions.h"
#include "app/GraphImage.h"
#include "app/Project.h"
#include "app/ViewState.h"
#include "common/LazyWindow.h"
#include "common/MessageSink.h"
#include "data/DataFiles.h"
#include "data/DataServices.h"
#include "data/FormatDetect.h"
#include "draw/AxisDraw.h"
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
// commands, shows the project's values and answers the project's questions (through its host,
// MainProject.cpp).
class TFormMain : public QMainWindow, public TMessageSink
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
    TLazyWindow<TFormatFileDlg> FormatFileDlg;
    // Menus and commands.
    TMainActions Actions;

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
    bool WriteSettingsFile(bool windowGoing = false);

    // Project opening and the command states.
    bool IsProjectFile(const QString& path, bool quiet) { return Project.IsProjectFile(path, quiet); }
    bool AskSaveProject(TSaveQuestion mode = TSaveQuestion::Ask);
    bool OpenProject(const QString& path, bool quiet, bool reread, TSaveQuestion mode = TSaveQuestion::Ask);
    bool OpenDataFile(const QString& reference);
    void DisableProjectUI();
    void EnableDataUI();
    void UpdateCaption();
    bool Modified() const { return Project.Modified(); }
    void EnableSave() { Project.SetModified(true); }

    // Commands.
    void ActionOpenKVXExecute(int tag);
    void ActionOpenDataExecute();
    void ActionHistoryOpenExecute();
    // With a sender the "LastOpen" file list is written too. False when the write failed
    // (after the message).
    bool ActionSaveKVXExecute(bool withSender);
    bool ActionSaveAsKVXExecute();
    void ActionEditKVXExecute(bool withSender);
    void ActionReOpenKvxExecute(int index);
    void ActionReOpenDataExecute(int index);
    void FileMenuExecute(int which = 0);
    void MIniSameDirClick();
    // Registers ".kvx" as this program's project file type for the user; says so when it fails.
    void associateEXT1Click();
    // At start, until a program of this version has ended once: offers the registration when
    // no program opens ".kvx" yet.
    void OfferFileAssociation();
    // Asks the home page's version file and reports the outcome whatever it is.
    void UpdateCheckClick();

    // ---- graph tabs (MainTabs.cpp): the tab bar shows the project's tabs -------------------
    // The snapshot of tab `index`; null outside the tabs.
    TSettingHis* TabSetting(int index) const;
    // The live graph into a snapshot, and a snapshot back into the live graph.
    void CaptureTab(TSettingHis& his);
    void ApplyTab(TSettingHis& his, bool redraw, bool blocks);
    void TabControl1Changing(bool& allowChange);
    void TabControl1Change();
    void TabControl1TabClosing(int index, bool& allowClose);
    void TabControl1TabClosed(int index);
    void TabControl1TabAdded(int index, const QString& name);
    void ActionInsertTabExecute(int tag);
    void ActionDeleteTabExecute();
    void ActionMoveTabExecute(int tag);
    void ActionTabExecute();
    // The keys held at this moment (Alt, Ctrl change what tab commands do); tests set their own.
    std::function<Qt::KeyboardModifiers()> KeyModifiers;

    // The annotation window's switch columns (0 texts, 1 arrows, 2 image files) as comma text;
    // unset, snapshots keep what they hold.
    std::function<QString(int grid)> LegendSwitches;
    std::function<void(int grid, const QString& onList)> SetLegendSwitches;

    // ---- other processes and dropped files (MainRemote.cpp) -----------------------------
    // Commands of other processes (kind and payload as the message carries them): answers
    // whether the command did what it was asked.
    virtual bool HandleCopyData(quint32 kind, const QByteArray& payload);
    // Opens a file of any kind: a project, an image annotation or data. With reload a data
    // file is read again even when unchanged, and the open project reopens without a question.
    bool OpenAnyFile(const QString& path, bool reload, TSaveQuestion mode = TSaveQuestion::Ask);
    // Ask while the user can see the window, else refuse.
    TSaveQuestion QuestionMode() const;
    // Writes the current tab's page at 100 % view size, drawn apart from the view (which keeps
    // its picture), in the format the path's extension names; false, with the reason in the
    // status bar, when the page could not be drawn, for any other extension or a failed write.
    bool ExportViewPicture(const QString& path);
    // Files dropped on the window, opened one after the other.
    void JvDragDrop1Drop(const QStringList& files);
    // Listens for other processes' commands on the per-user socket (or `path`); false when the
    // socket could not be made, with the reason in `error`.
    bool StartRemoteServer(const QString& path = QString(), QString* error = nullptr);
    // Runs once, after the start (the command line served) as soon as no other process waits
    // for an answer.
    std::function<void()> AfterStart;
    // Runs fn once no other process waits on the socket for an answer (at once without one).
    void WhenRemoteIdle(std::function<void()> fn);
    // Set while a remote command opens or reads, so a nested one is answered with nothing.
    bool RemoteBusy = false;
    // A long read of data gives the window its turn now and then: it paints (its last picture)
    // and takes in other processes' commands, which wait until the read ends; the user's input
    // waits too. A drawing or a close asked for meanwhile is done once the read has ended.
    void KeepPaintingWhileReading();

    // ---- small commands (MainCommands.cpp) ---------------------------------------------
    // The fit-result window, made hidden with the main window.
    std::unique_ptr<TFormLSQ> FormLSQ;
    // The dead-link checks of the recent lists; none outlives the window.
    std::unique_ptr<TDeadLinkChecks> DeadLinks;
    // The splash of the command-line opening at start; null otherwise.
    std::unique_ptr<TFormSplash> Splash;
    // The windows of other parts, joined as they are built: the selection window on a page
    // (-1 as it stands, 0 axes, 1 blocks, 2 layouts), the annotation window.
    std::function<void(int page)> ShowSelectWindow;
    std::function<void()> ShowLegendWindow;
    // The parameter editor on the axis row of a menu tag (0 X, 1..5 Y1..Y5, -1..-5 R1..R5):
    // a Y or R axis without a row falls back to the next lower one of its kind; nothing
    // happens when none has a row.
    void KEditAxisClick(int tag);
    // The axis-table row the editor would open for a menu tag; -1 when none.
    int AxisRowForMenuTag(int tag) const;
    // The parameter editor on the current page-layout row.
    void ActionPosEditExecute();
    void ActionSelectExecute(int tag);
    void GraphMenuExecute();
    void ViewMenuExecute();
    void About2Click();
    void JvxSlider1Change(int value);
    void JvxSlider1Changed();
    // Starts the dead-link checks of the recent lists: 0 both, 1 projects, 2 data files.
    void StartDeadLinkChecks(int which);
    // Scrolls the view by a 32nd of its height, down for a negative delta.
    void ScrollViewByWheel(int delta);
    void SetSplashPath(const QString& path);
    // The font dialog for other windows: the font changes only when the user confirms.
    bool ChooseFont(TFont& font);
    // The option dialog on the page of `tag` (1 to 5), or the page shown last (0); the project
    // is marked modified at OK.
    void ActionOptionDlgExecute(int tag);
    // Stores the user's defaults in the settings file: 1 the page layouts, 2 the drawing
    // options, 3 the block template.
    void KINI1Click(int tag);

    // ---- timer, paste and re-reading (MainTimer.cpp) ------------------------------------
    void Timer1Timer();
    // Whether a file (a full or relative path) is among the loaded data files.
    bool IsLoadedDataFile(const QString& path) const;
    void ActionPasteFromClipExecute();

    // The view.
    void TabControl1Resize();
    void ComboBoxSizeChange();
    void NSizeChangeClick(int tag);
    // With a sender a pending zoom range is dropped.
    void ActionDrawExecute(bool withSender);
    void RedrawGraph();
    void DrawBlockImage();
    // What the page drawing, the block list and the cursor readout read of this window.
    TGraphView CurrentGraphView();
    // The axis values under the pointer in the status bar.
    void Image1MouseMove(QPoint point);
    void StatusBarMainResize();
    // The one place that draws the page on the view's canvas (at DrawingScale from the page's
    // corner, or relative to the last view drawing for a negative scale, Graph.h); the titles'
    // and axes' rectangles land in HitRects. True when a page was drawn.
    bool DrawViewGraph(TCanvas& canvas, double scale = 0.0, QPoint origin = QPoint());
    // The page drawn on a printer, picture or clipboard canvas; a page that cannot be drawn
    // says why in a message box.
    bool DrawPageOn(TCanvas& canvas, double scale, QPoint origin);
    // What a point of the view can pick now: the annotation rows, the tags when shown, the
    // titles and axes, and the view's origin and zoom for the arrows.
    TPickSources PickSources();

    // ---- mouse editing of the view and placement of annotations (MainMouse.cpp) ---------
    std::unique_ptr<TMainMouse> MouseEditing;
    TViewMouse& ViewMouse();
    // The add action of a placement under way, and the hint it had before it read "Cancel".
    QAction* PendingAddAction = nullptr;
    QString SavedAddHint;
    // Starts the placement of the action's annotation, or cancels it when under way.
    void ActionAddLegendExecute(QAction* action);
    void CancelAddLegendClick();
    // Normal mode, or placement mode with only the given add action left enabled.
    void SetPlacementMode(bool normal, QAction* action);
    // The annotation window's page and current row of a picked annotation.
    // The pointer's values on the status bar (X, Y, right-hand axis), each panel wide enough.
    void ShowReadout(const QString& x, const QString& y, const QString& r);
    // Brings the annotation window to the page of the kind and makes that page usable.
    void ShowAnnotationPage(TLegendKind kind);
    void SelectAnnotationRow(TPickCode code);
    // The parameter editor on a block row, from the selection window's block page.
    void OpenBlockEditor(int row);
    // Shows the rectangle between two corners (view pixels) in the whole view.
    void ZoomToRect(int x0, int y0, int x1, int y1);

    // ---- printing, image export and the clipboard (PrintExport.cpp) ---------------------
    TLazyWindow<TPrnSetDlg> PrnSetDlg;
    void ActionPrintExecute();
    // A printer that writes a file asks for its name (through the file chooser); false when
    // the user cancelled. Other printers need nothing.
    bool ChoosePrintFile();
    // Prints the chosen tabs, or in copy mode draws them onto one metafile that goes into the
    // target image (within the two maxima) or, without one, onto the clipboard.
    void PrintTabPages(bool copyMode, QLabel* target, int maxHeight, int maxWidth);
    // The current tab's page (and block list) onto the metafile, else onto the bitmap, at a
    // surface size in pixels; with useScreenState a metafile gets the view's own scale and
    // origin (a zoomed view as shown).
    void RenderToMetafile(bool useScreenState, TMetafile* metafile, TBitmap* bitmap, double scale, int width,
                          int height, int blockX, int blockY, int originX, int originY);
    void DrawTabOnCanvas(TCanvas& canvas, double scale, int blockX, int blockY);
    // The Output commands: 0 metafile to the clipboard, 1 bitmap to the clipboard, 2 and more
    // the save dialog and ExportImage.
    void KMetaExecute(int tag);
    // Writes the graph in the format the extension names (.emf, .wmf, .jpg, .jpeg, .png, .bmp);
    // false, after a message unless quiet, for any other extension or a failed write.
    bool ExportImage(const QString& path, bool quiet = false);
    // The same for a page drawn at `scale` onto a picture of `size` (the raster formats take
    // the picture, the metafiles are drawn afresh at that scale and size). A failed write
    // says the system's reason, in the box or, when quiet, in why. A picture handed over
    // (moved in) takes the block list on its own pixels; a shared one (the view's) stays as
    // it is and the block list goes on a copy.
    bool WritePicture(const QString& path, bool quiet, double scale, QImage picture, QSize size,
                      QString* why = nullptr);
    // A picture of the page (blank when null) at `size` with the block list drawn on it.
    QImage ComposeClipBitmap(QImage picture, QSize size, double scale, int left, int top);
    // The last export's file name (without folder) and type, for the next export of the run.
    QString ExportFileName;
    int ExportFilterIndex = 1;
    // Hooks of the tabs and the block list: a tab's snapshot applied without a redraw, the
    // current tab applied again with one, the block list drawn at a device position with the
    // scale and the page origin (page units) of the graph beneath it.
    std::function<void(int index)> ApplyTabForPrint;
    std::function<void()> ReapplyCurrentTab;
    std::function<void(TCanvas& canvas, double scale, QPoint position, QPoint origin)> BlockListPainter;

    // The one way messages of data reading, the model, the project and the drawing reach the
    // user: a box over this window (or the active one), or the status bar.
    int Tell(const TUserMessage& message) override;

    // What data reading and the project ask of the window.
    void SetStatusText(const QString& text);
    void BeginHourglass();
    void EndHourglass();
    void SetTimerEnabled(bool enabled);

    // The selection window's block rows, the template row 0 included.
    int BlockRowCount() const;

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
    void BuildTabActions();
    void FollowModelRows();
    void StartTimer1();
    void BuildCommands();
    void BuildPopupMenus();
    void BuildPrintExport();
    void BuildMouseEditing();
    QAction* MakeAction(const char* name, const QString& caption, int tag = 0);
    void CloseBrokenProject(const QString& message);
    QAction* CheckAction(TMainCheck item) const;
    // The widgets that show the project's plain values: set from it, and writing into it.
    void FollowProject();
    void ShowProjectValue(TProjectChange change, TMainCheck item);
    friend class TMainProjectHost;
    // Saves to the bound path, or as newPath when one is given; false after the message.
    bool SaveProject(const QString& newPath, bool withSender);
    // The tab bar made to show the project's tabs: their number, names and current tab.
    void ShowProjectTabs();
    void ClearViewPictures();

    bool m_shown = false;
    bool m_closing = false;
    // The file-type question was asked in this run.
    bool m_associationOffered = false;
    // FormShow has read the command line: remote commands are served from then on.
    bool m_startDone = false;
    void StartDone();
    // The start left the view's drawing until the commands already waiting are answered.
    bool m_viewDrawingDeferred = false;
    // Asked for while a read ran: drawn (with the sender's resets when one asked) or closed
    // once it has ended.
    bool m_drawAfterRead = false;
    bool m_drawAfterReadWithSender = false;
    bool m_closeAfterRead = false;
    void ReadEnded();
    // Puts a window on screen now: the work that follows runs without the event loop.
    static void PaintNow(QWidget& window);
    // The bounds of the first window on a fresh settings file.
    void PlaceFirstWindow();
    int m_cursorDepth = 0;
    // What the tab bar is doing while the project's tabs change: carrying out itself what it
    // told the project (it needs no showing), or being made to show the project's tabs (its
    // own changes then are no news for the project).
    enum class TTabBarEcho
    {
        None,
        FromBar,
        Showing
    };
    TTabBarEcho m_tabBarEcho = TTabBarEcho::None;
    std::unique_ptr<TMainProjectHost> m_projectHost;
    std::unique_ptr<TRemoteCommandServer> m_remoteServer;
    // The separator in front of the size box; the command buttons stand before it.
    QAction* m_toolButtonsEnd = nullptr;
};

// True for the extensions of image files an annotation can show.
bool IsImageFileName(const QString& path);
// True when the extension names a picture type ExportImage writes.
bool IsExportPictureName(const QString& path);

// The recent-project list merged with the copy on disk: disk entries the list does not hold go
// in below the first entry (so several new ones end up in reverse order) until the first entry
// both hold; then the list is cut to 9 entries and the rest of the disk list is ignored. An
// empty list takes the disk entries as they stand.
void MergeRecentProjects(TStringList& list, const TStringList& disk);
