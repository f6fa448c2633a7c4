#pragma once

#include <array>

class QComboBox;
class QMenuBar;
class QString;
class QTimer;
class TFont;
class TGraphImage;
struct TGraphView;
class TKvTabControl;
class TResizeDockSite;
enum class TLegendKind;
enum class TPlacement;

// What the main window's partners (the command objects it owns) ask of it, one small role
// each. A partner is handed the roles it uses and nothing more, so that its header names no
// window and a test hands it a small fake. The main window implements them all; the tool
// windows role is answered by the window that owns the tool windows (ToolWindows.h).

// The status bar's text line.
class TStatusLine
{
public:
    virtual void SetStatusText(const QString& text) = 0;
    // What the line shows now.
    virtual QString StatusText() const = 0;

protected:
    ~TStatusLine() = default;
};

// The graph view: drawn again after its project changed.
class TGraphRedraw
{
public:
    // With a sender a pending zoom range is dropped.
    virtual void ActionDrawExecute(bool withSender) = 0;
    virtual void RedrawGraph() = 0;

protected:
    ~TGraphRedraw() = default;
};

// The commands' states and the caption, which follow the project and its data.
class TCommandStates
{
public:
    // The data commands enabled once the project holds blocks.
    virtual void EnableDataUI() = 0;
    virtual void UpdateCaption() = 0;

protected:
    ~TCommandStates() = default;
};

// The main timer, which watches the data files and the clipboard; it is stopped while a
// command waits on the user.
class TMainTimer
{
public:
    virtual QTimer& MainTimer() = 0;

protected:
    ~TMainTimer() = default;
};

// The checks of the recent lists for files that are gone.
class TRecentListChecks
{
public:
    // 0 both, 1 projects, 2 data files.
    virtual void StartDeadLinkChecks(int which) = 0;

protected:
    ~TRecentListChecks() = default;
};

// The tool windows beside the main window: the selection window and the annotation window.
// Without them (a window made without its tool windows) each call does nothing.
class TToolWindowServices
{
public:
    // The selection window on a page: -1 as it stands, 0 axes, 1 blocks, 2 layouts.
    virtual void ShowSelectWindow(int page) = 0;
    // The parameter editor of the current row of a page of the selection window (0 axes,
    // 1 blocks, 2 layouts), as the selection window's own Property command opens it.
    virtual void EditSelectionRow(int page) = 0;
    virtual void ShowLegendWindow() = 0;
    // The annotation window turned to the page of a kind of annotation.
    virtual void ShowAnnotationPage(TLegendKind kind) = 0;
    // A cell editor of a table the tool windows show holds text typed and not yet stored.
    virtual bool CellTextWaits() const = 0;
    // The screen view's scale changed: the block style samples drawn at it are drawn again.
    virtual void ViewScaleChanged() {}

protected:
    ~TToolWindowServices() = default;
};

// Where the window that owns the tool windows joins them to the main window, and takes them
// away again before they go.
class TToolWindowSite
{
public:
    // Null when they go.
    virtual void JoinToolWindows(TToolWindowServices* tools) = 0;

protected:
    ~TToolWindowSite() = default;
};

// The main window's way to its tool windows: each call goes to the tool windows joined to it,
// and does nothing before they are joined or after they went.
class TToolWindowRelay final : public TToolWindowServices, public TToolWindowSite
{
public:
    void ShowSelectWindow(int page) override
    {
        if (m_tools != nullptr)
            m_tools->ShowSelectWindow(page);
    }
    void EditSelectionRow(int page) override
    {
        if (m_tools != nullptr)
            m_tools->EditSelectionRow(page);
    }
    void ShowLegendWindow() override
    {
        if (m_tools != nullptr)
            m_tools->ShowLegendWindow();
    }
    void ShowAnnotationPage(TLegendKind kind) override
    {
        if (m_tools != nullptr)
            m_tools->ShowAnnotationPage(kind);
    }
    bool CellTextWaits() const override { return m_tools != nullptr && m_tools->CellTextWaits(); }
    void ViewScaleChanged() override
    {
        if (m_tools != nullptr)
            m_tools->ViewScaleChanged();
    }
    void JoinToolWindows(TToolWindowServices* tools) override { m_tools = tools; }

private:
    TToolWindowServices* m_tools = nullptr;
};

// The program's settings file, written now.
class TSettingsWriter
{
public:
    // False when the write failed (the user was told why).
    virtual bool WriteSettingsFile(bool windowGoing) = 0;

protected:
    ~TSettingsWriter() = default;
};

// The main window's dock sites: right, left and bottom.
class TDockSites
{
public:
    virtual std::array<TResizeDockSite*, 3> DockSites() = 0;

protected:
    ~TDockSites() = default;
};

// The font dialog for the main window's other windows: the font changes only when the user
// confirms.
class TFontChooser
{
public:
    virtual bool ChooseFont(TFont& font) = 0;

protected:
    ~TFontChooser() = default;
};

// What a placement of an annotation with the mouse switches in the window: the menu bar gives
// way to the reduced menu, the buttons beside it are off, and a click on the view places.
class TPlacementSurface
{
public:
    virtual QMenuBar& PlacementMenuBar() = 0;
    // The open buttons and the block picture.
    virtual void SetPlacementButtonsEnabled(bool enabled) = 0;
    // What a click on the view places now.
    virtual void SetViewPlacement(TPlacement placement) = 0;
    // The status bar painted now, with the hint of the mode.
    virtual void RepaintStatusBar() = 0;

protected:
    ~TPlacementSurface() = default;
};

// The tab bar of the graph tabs, made with the window's view.
class TGraphTabBar
{
public:
    virtual TKvTabControl& TabBar() = 0;

protected:
    ~TGraphTabBar() = default;
};

// The graph view's picture, the size box above it and what the drawing reads of the view.
class TViewPicture
{
public:
    virtual TGraphImage& ViewImage() = 0;
    virtual QComboBox& SizeBox() = 0;
    virtual TGraphView CurrentGraphView() = 0;

protected:
    ~TViewPicture() = default;
};

// The view's size: the size box's choice applied, unless the start has left the view's first
// drawing for later.
class TViewSizing
{
public:
    virtual bool ViewDrawingDeferred() const = 0;
    virtual void ComboBoxSizeChange() = 0;

protected:
    ~TViewSizing() = default;
};
