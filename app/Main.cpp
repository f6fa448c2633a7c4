#include "app/Main.h"

#include "app/DeadLink.h"
#include "app/FileChooser.h"
#include "app/FitResult.h"
#include "app/Icons.h"
#include "app/MainMouse.h"
#include "app/RemoteServer.h"
#include "app/Splash.h"
#include "app/UserMessage.h"
#include "app/PsetDlg.h"
#include "app/MainProjectHost.h"
#include "common/IniLists.h"
#include "common/IniLocation.h"
#include "common/IniPlacement.h"
#include "common/MessageDlg.h"
#include "common/PathReferences.h"
#include "common/SysFacts.h"
#include "common/TempPaths.h"
#include "common/TextHelpers.h"
#include "controls/KvStrGrid.h"
#include "controls/KvTabControl.h"
#include "controls/ResizeDockSite.h"
#include "data/Archive.h"
#include "data/ArcOpenDlg.h"
#include "data/DataReader.h"
#include "data/ReadYield.h"
#include "dialogs/FormatFileDlg.h"
#include "draw/BlockList.h"
#include "draw/Graph.h"
#include "draw/Page.h"
#include "draw/Readout.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Images.h"
#include "platform/gfx/PainterDevice.h"
#include "platform/gfx/TextFit.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SafePath.h"
#include "platform/ui/WindowPicture.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "update/OrgNetwork.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <cstdio>

namespace {

constexpr int RecentLimit = 10;
constexpr int RecentSlots = 16;
// Widths of the status bar's panels 1 to 7; panel 0 takes what is left.
constexpr std::array<int, 8> PanelWidths = {400, 20, 76, 20, 76, 20, 76, 30};

int TagOf(const QAction* action)
{
    return action != nullptr ? action->property("Tag").toInt() : 0;
}

// The leading number of a size text: digits with an optional decimal point ("150%" is 150,
// "Fit Width" and "abc" give 0).
double LeadingNumber(const QString& text)
{
    int end = 0;
    bool point = false;
    while (end < text.size() && (text[end].isDigit() || (text[end] == u'.' && !point))) {
        point = point || text[end] == u'.';
        ++end;
    }
    bool ok = false;
    const double v = text.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The view's image

TGraphImage::TGraphImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void TGraphImage::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TGraphImage::ClearPicture()
{
    Picture = NewPagePicture(size().expandedTo(QSize(1, 1)));
    update();
}

void TGraphImage::EmptyPicture()
{
    Picture = QImage();
    update();
}

void TGraphImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (Picture.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawImage(0, 0, Picture);
}

// ---------------------------------------------------------------------------------------------
// Free helpers

void MergeRecentProjects(TStringList& list, const TStringList& disk)
{
    for (int i = 0; i < disk.Count(); ++i) {
        if (IndexOfPath(list, disk[i]) >= 0) {
            while (list.Count() >= RecentLimit)
                list.Delete(list.Count() - 1);
            return;
        }
        // Below the current first entry; an empty list simply takes the entry.
        list.Insert(std::min(1, list.Count()), disk[i]);
    }
}

// A side of the view in pixels: no larger than a widget can be, so that a paper size too large
// for the screen (a hand-edited layout) gives the largest view, with a scale that matches it,
// instead of a number that does not fit.
namespace {
int ViewSide(double pixels)
{
    if (!(pixels > 0))
        return 0;
    return static_cast<int>(std::min(pixels, double(QWIDGETSIZE_MAX)));
}
} // namespace

TDrawPass ViewPass(TViewState& view, const TDrawOption& option)
{
    TDrawPass pass = PassFollowing(view.Axes, &option);
    pass.Scratch = &view.Scratch;
    return pass;
}

TViewSize ComputeViewSize(int itemIndex, const QString& text, int pixelsPerInch, int paperWidth,
                          double pageAspect, int clientWidth, int clientHeight, int scrollBarWidth)
{
    TViewSize size;
    if (itemIndex != 0) {
        const double v = LeadingNumber(text);
        if (v > 300 || v < 10)
            return size;
        size.HorizontalBar = true;
        size.Width = ViewSide(v / 100 * pixelsPerInch / 25.4 * paperWidth);
    } else {
        size.VerticalBar = clientWidth > clientHeight * pageAspect;
        const int width = size.VerticalBar ? clientWidth - scrollBarWidth : clientWidth;
        size.Width = width - 1;
    }
    size.Accepted = true;
    size.Width = std::max(size.Width, 1);
    size.Height = ViewSide(size.Width / pageAspect);
    size.Scale = size.Width / (paperWidth * 100.0);
    return size;
}

// ---------------------------------------------------------------------------------------------
// Construction

TFormMain::TFormMain(TMemIniFile* settings, QWidget* parent) : QMainWindow(parent)
{
    Project.SetSettings(settings);
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Kurvex"));
    // The application's icon is every window's, the about box's and the splash's.
    QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(ProgramIcon());
    resize(703, 681);
    setMinimumSize(277, 415);
    setAcceptDrops(true);
    // Moves over the window's own area (between its controls) clear the view's hint text.
    setMouseTracking(true);
    CommandLine = QCoreApplication::arguments().mid(1);

    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildView();
    BuildStatusBar();
    // What a save did that the user did not ask for (a replaced file of another group, a new file
    // with the mode its disk gives every file) is said on the status bar, and the error output
    // keeps it; a save off the window's thread says it when the window comes to it.
    SetSaveNoticeSink([window = QPointer<TFormMain>(this)](const QString& said) {
        const QString text = MessageText(said);
        std::fprintf(stderr, "Kurvex: %s\n", qPrintable(text));
        std::fflush(stderr);
        QMetaObject::invokeMethod(qApp, [window, text] {
            if (window)
                window->SetStatusText(text);
        });
    });
    Tabs.Build();
    BuildCommands();
    BuildPopupMenus();
    BuildToolButtons();
    Output.Build();
    MouseEditing = std::make_unique<TMainMouse>(*this);
    Placement.Build();

    ResizeDockSiteR = new TResizeDockSite(this, QStringLiteral("ResizeDockSiteR"), TAlign::alRight);
    ResizeDockSiteL = new TResizeDockSite(this, QStringLiteral("ResizeDockSiteL"), TAlign::alLeft);
    ResizeDockSiteB = new TResizeDockSite(this, QStringLiteral("ResizeDockSiteB"), TAlign::alBottom);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Watch.Start();

    FormatFileDlg.Make = [this] {
        auto dialog = std::make_unique<TFormatFileDlg>(this);
        dialog->AxisTable = &Project;
        return dialog;
    };

    m_projectHost = std::make_unique<TMainProjectHost>(*this);
    Project.SetHost(m_projectHost.get());
    FollowProject();
    KeepPaintingWhileReading();
}

TFormMain::~TFormMain()
{
    SetReadYield({});
    SetSaveNoticeSink({});
    // Mouse editing filters the events of the view's widgets and reads this window's members
    // in them; the base class hides (a shown window) and destroys those widgets after this
    // body, so it must be gone before.
    MouseEditing.reset();
    // The checks of the recent lists end before the lists they apply to go.
    DeadLinks.reset();
    // The tool windows show the project's tables; the window that owns them is made after this
    // one and takes them away before it (ToolWindows.h), so none is left here to outlive the
    // project.
    WriteSettingsFile(true);
    Project.SetHost(nullptr);
}

QAction* TFormMain::MakeAction(const char* name, const QString& caption, int tag)
{
    return ::MakeAction(*this, name, caption, tag);
}

void TFormMain::BuildActions()
{
    Actions.ActionShowToolbar = MakeAction("ActionShowToolbar", QStringLiteral("Show &Toolbar"), 1);
    Actions.ActionShowStatusbar = MakeAction("ActionShowStatusbar", QStringLiteral("Show &Statusbar"), 4);
    for (QAction* a : {Actions.ActionShowToolbar, Actions.ActionShowStatusbar}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    Actions.ActionHistoryOpen = MakeAction("ActionHistoryOpen", QStringLiteral("Re-Open(Last Finished)(&B)"));
    Actions.ActionNewKVX = MakeAction("ActionNewKVX", QStringLiteral("&New Project(KVX)..."), 1);
    Actions.ActionNewKVX->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    Actions.ActionOpenKVX = MakeAction("ActionOpenKVX", QStringLiteral("&Open Project(*.KVX)..."));
    Actions.ActionLastDatafilesOpen =
        MakeAction("ActionLastDatafilesOpen", QStringLiteral("Last DataFiles Open at a &time"));
    Actions.ActionLastDatafilesOpen->setCheckable(true);
    Actions.ActionLastDatafilesOpen->setChecked(true);
    Actions.ActionLastDatafilesOpen->setToolTip(QStringLiteral("Open last data files, when Project opened"));
    Actions.ActionOpenData = MakeAction("ActionOpenData", QStringLiteral("Open(Data&File)..."));
    Actions.ActionOpenData->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    Actions.ActionSaveKVX = MakeAction("ActionSaveKVX", QStringLiteral("Project &Save"));
    Actions.ActionSaveKVX->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    Actions.ActionSaveAsKVX = MakeAction("ActionSaveAsKVX", QStringLiteral("Project Save &As..."));
    Actions.ActionSaveAsKVX->setShortcut(QKeySequence(QStringLiteral("F12")));
    Actions.ActionEditKVX = MakeAction("ActionEditKVX", QStringLiteral("&Edit Project Properties..."));
    Actions.ActionPrint = MakeAction("ActionPrint", QStringLiteral("&Print..."));
    Actions.ActionPrint->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    Actions.ActionCopy2ClipMeta =
        MakeAction("ActionCopy2ClipMeta", QStringLiteral("Copy to Clipboard(&Meta)"));
    Actions.ActionCopy2ClipBMP =
        MakeAction("ActionCopy2ClipBMP", QStringLiteral("Copy to Clipboard(&Bitmap)"), 1);
    Actions.ActionFileOutput = MakeAction("ActionFileOutput", QStringLiteral("&File Output..."), 5);
    Actions.ActionDraw = MakeAction("ActionDraw", QStringLiteral("Re&Draw"));
    Actions.ActionDraw->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    Actions.ActionDraw->setToolTip(QStringLiteral("ReDraw"));
    Actions.ActionAddArrow = MakeAction("ActionAddArrow", QStringLiteral("Add &Arrow"), 109);
    Actions.ActionAddText = MakeAction("ActionAddText", QStringLiteral("Add T&ext"), 110);
    Actions.ActionAddFile = MakeAction("ActionAddFile", QStringLiteral("Add Ima&ge File"), 110);
    Actions.ActionPasteFromClip =
        MakeAction("ActionPasteFromClip", QStringLiteral("Paste Data from Clipboard"));
    Actions.ActionPasteFromClip->setVisible(false);
    Actions.ActionScaleTab =
        MakeAction("ActionScaleTab", QStringLiteral("Enabled change Scale setting e&very tab"));
    Actions.ActionBlockRevDraw = MakeAction("ActionBlockRevDraw", QStringLiteral("&Reverse Draw order"));
    Actions.ActionShowXaxis = MakeAction("ActionShowXaxis", QStringLiteral("Show &X Axis Scale/Title"));
    Actions.ActionSoftGrayScale = MakeAction(
        "ActionSoftGrayScale", QStringLiteral("Set Grayscale at Applitation(for monotone printer)"));
    for (QAction* a : {Actions.ActionScaleTab, Actions.ActionBlockRevDraw, Actions.ActionShowXaxis,
                       Actions.ActionSoftGrayScale})
        a->setCheckable(true);
    Actions.ActionScaleTab->setChecked(true);
    Actions.ActionShowXaxis->setChecked(true);
    Actions.ActionDelAllKVX = MakeAction("ActionDelAllKVX", QStringLiteral("&Clear KVX files history list"));
    Actions.ActionDelAllDATA =
        MakeAction("ActionDelAllDATA", QStringLiteral("&Clear data file history list"));
    Actions.ActionExit = MakeAction("ActionExit", QStringLiteral("E&xit"));

    for (int i = 0; i < RecentSlots; ++i) {
        const QByteArray n = QByteArray::number(i, 16).toUpper();
        Actions.ActionReOpenKvx[i] = MakeAction(("ActionReOpenKvx" + n).constData(), QString(), 1);
        Actions.ActionReOpenData[i] = MakeAction(("ActionReOpenData" + n).constData(), QString());
        connect(Actions.ActionReOpenKvx[i], &QAction::triggered, this,
                [this, i] { Files.ActionReOpenKvxExecute(i); });
        connect(Actions.ActionReOpenData[i], &QAction::triggered, this,
                [this, i] { Files.ActionReOpenDataExecute(i); });
    }

    connect(Actions.ActionShowToolbar, &QAction::toggled, this,
            [this](bool on) { ToolBar1->setVisible(on); });
    connect(Actions.ActionShowStatusbar, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    connect(Actions.ActionHistoryOpen, &QAction::triggered, this,
            [this] { Files.ActionHistoryOpenExecute(); });
    connect(Actions.ActionNewKVX, &QAction::triggered, this, [this] { Files.ActionOpenKVXExecute(1); });
    connect(Actions.ActionOpenKVX, &QAction::triggered, this, [this] { Files.ActionOpenKVXExecute(0); });
    connect(Actions.ActionOpenData, &QAction::triggered, this, [this] { Files.ActionOpenDataExecute(); });
    connect(Actions.ActionSaveKVX, &QAction::triggered, this, [this] { Files.ActionSaveKVXExecute(true); });
    connect(Actions.ActionSaveAsKVX, &QAction::triggered, this, [this] { Files.ActionSaveAsKVXExecute(); });
    connect(Actions.ActionEditKVX, &QAction::triggered, this, [this] { Files.ActionEditKVXExecute(true); });
    connect(Actions.ActionDraw, &QAction::triggered, this, [this] { ActionDrawExecute(true); });
    connect(Actions.ActionDelAllKVX, &QAction::triggered, this, [this] {
        Project.ProjectHistory.Clear();
        Files.FileMenuExecute(1);
    });
    connect(Actions.ActionDelAllDATA, &QAction::triggered, this, [this] {
        // The data files' history is saved with the project: emptying it is a change to keep.
        Project.Edit(TDocumentEdit::Operation(QStringLiteral("data file history emptied"), [this] {
            const bool had = Project.File.DataFileHistory.Count() > 0;
            Project.File.DataFileHistory.Clear();
            return had;
        }));
        Files.FileMenuExecute(2);
    });
    connect(Actions.ActionExit, &QAction::triggered, this, &QWidget::close);
}

void TFormMain::BuildMenus()
{
    // Each menu's underlined letters pick one item each, so a few captions underline another
    // letter than the first word's.
    Actions.FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    Actions.FileMenu->setObjectName(QStringLiteral("FileMenu"));
    connect(Actions.FileMenu, &QMenu::aboutToShow, this, [this] { Files.FileMenuExecute(0); });
    Actions.FileMenu->addAction(Actions.ActionHistoryOpen);
    Actions.FileMenu->addSeparator();
    Actions.FileMenu->addAction(Actions.ActionNewKVX);
    Actions.FileMenu->addAction(Actions.ActionOpenKVX);
    Actions.KReOpenKvx = Actions.FileMenu->addMenu(QStringLiteral("&Re-open Project"));
    Actions.KReOpenKvx->setObjectName(QStringLiteral("KReOpenKvx"));
    for (QAction* a : Actions.ActionReOpenKvx)
        Actions.KReOpenKvx->addAction(a);
    Actions.FileMenu->addAction(Actions.ActionLastDatafilesOpen);
    Actions.FileMenu->addAction(Actions.ActionSaveKVX);
    Actions.FileMenu->addAction(Actions.ActionSaveAsKVX);
    Actions.FileMenu->addAction(Actions.ActionEditKVX);
    Actions.FileMenu->addSeparator();
    Actions.FileMenu->addAction(Actions.ActionOpenData);
    Actions.KReOpenData = Actions.FileMenu->addMenu(QStringLiteral("Re-open &Data File"));
    Actions.KReOpenData->setObjectName(QStringLiteral("KReOpenData"));
    for (QAction* a : Actions.ActionReOpenData)
        Actions.KReOpenData->addAction(a);
    Actions.FileMenu->addAction(Actions.ActionPasteFromClip);
    Actions.FileMenu->addSeparator();
    Actions.FileMenu->addAction(Actions.ActionPrint);
    Actions.Print1 = Actions.FileMenu->addMenu(QStringLiteral("Output(&Z)"));
    Actions.Print1->setObjectName(QStringLiteral("Print1"));
    Actions.Print1->addAction(Actions.ActionCopy2ClipMeta);
    Actions.Print1->addAction(Actions.ActionCopy2ClipBMP);
    Actions.Print1->addAction(Actions.ActionFileOutput);
    Actions.FileMenu->addSeparator();
    Actions.FileMenu->addAction(Actions.ActionExit);

    Actions.ViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    Actions.ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    Actions.ViewMenu->addAction(Actions.ActionShowToolbar);
    Actions.ViewMenu->addAction(Actions.ActionShowStatusbar);
    Actions.KSize = Actions.ViewMenu->addMenu(QStringLiteral("Draw Si&ze"));
    Actions.KSize->setObjectName(QStringLiteral("KSize"));
    auto* sizes = new QActionGroup(this);
    for (int i = 0; i < 8; ++i) {
        Actions.NSize[i] = MakeAction(("NSize" + QByteArray::number(i)).constData(), QString(), i);
        Actions.NSize[i]->setCheckable(true);
        sizes->addAction(Actions.NSize[i]);
        Actions.KSize->addAction(Actions.NSize[i]);
        connect(Actions.NSize[i], &QAction::triggered, this, [this, i] { NSizeChangeClick(i); });
    }
    Actions.NSize[0]->setChecked(true);

    Actions.GraphMenu = menuBar()->addMenu(QStringLiteral("&Graph"));
    Actions.GraphMenu->setObjectName(QStringLiteral("GraphMenu"));
    Actions.GraphMenu->addAction(Actions.ActionAddArrow);
    Actions.GraphMenu->addAction(Actions.ActionAddText);
    Actions.GraphMenu->addAction(Actions.ActionAddFile);
    Actions.GraphMenu->addSeparator();
    Actions.GraphMenu->addAction(Actions.ActionBlockRevDraw);
    Actions.GraphMenu->addAction(Actions.ActionShowXaxis);
    Actions.GraphMenu->addAction(Actions.ActionScaleTab);
    Actions.GraphMenu->addSeparator();
    Actions.GraphMenu->addAction(Actions.ActionDraw);

    Actions.OptionMenu = menuBar()->addMenu(QStringLiteral("&Option"));
    Actions.OptionMenu->setObjectName(QStringLiteral("OptionMenu"));
    Actions.MIniSameDir = Actions.OptionMenu->addAction(QStringLiteral("Use INI &file at Kurvex folder"));
    Actions.MIniSameDir->setObjectName(QStringLiteral("MIniSameDir"));
    Actions.MIniSameDir->setCheckable(true);
    Actions.MIniSameDir->setEnabled(false);
    connect(Actions.MIniSameDir, &QAction::triggered, this, [this] { Files.MIniSameDirClick(); });
    Actions.associateEXT1 =
        Actions.OptionMenu->addAction(QStringLiteral("Associate File&Ext(.kvx) to Kurvex"));
    Actions.associateEXT1->setObjectName(QStringLiteral("associateEXT1"));
    connect(Actions.associateEXT1, &QAction::triggered, this, [this] { Desktop.associateEXT1Click(); });

    Actions.HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    Actions.HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    Actions.UpdateCheck = Actions.HelpMenu->addAction(QStringLiteral("&Update check from Internet Web"));
    Actions.UpdateCheck->setObjectName(QStringLiteral("UpdateCheck"));
    connect(Actions.UpdateCheck, &QAction::triggered, this, [this] { Desktop.UpdateCheckClick(); });
    // "C" opens the contents of the help.
    Actions.AutoUpdateCheck =
        Actions.HelpMenu->addAction(QStringLiteral("Auto Update Check at &Executing start"));
    Actions.AutoUpdateCheck->setObjectName(QStringLiteral("AutoUpdateCheck"));
    Actions.AutoUpdateCheck->setCheckable(true);
    Actions.AutoUpdateCheck->setChecked(true);
    // Inside the organisation the file server keeps the program current; the switch is for the
    // web check only.
    if (Settings() != nullptr)
        ReadUpdateSettings(*Settings());
    Actions.AutoUpdateCheck->setEnabled(!IsInOrganisationNetwork());

    Actions.BlockShow = new QAction(QStringLiteral("Show &Block List"), this);
    Actions.BlockShow->setObjectName(QStringLiteral("BlockShow"));
    Actions.BlockShow->setCheckable(true);
    Actions.BlockShow->setChecked(true);
    Actions.TagShow = new QAction(QStringLiteral("Sho&w Tag"), this);
    Actions.TagShow->setObjectName(QStringLiteral("TagShow"));
    Actions.TagShow->setCheckable(true);
    Actions.TagShow->setChecked(true);
}

void TFormMain::BuildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);

    ToolBar1->setIconSize(QSize(22, 22));

    ToolButtonOpenKVX = new QToolButton(ToolBar1);
    ToolButtonOpenKVX->setObjectName(QStringLiteral("ToolButtonOpenKVX"));
    ToolButtonOpenKVX->setText(QStringLiteral("Open Project"));
    ToolButtonOpenKVX->setIcon(CommandIcon("open-project", "document-open"));
    ToolButtonOpenKVX->setToolTip(Actions.ActionOpenKVX->toolTip());
    ToolButtonOpenKVX->setPopupMode(QToolButton::MenuButtonPopup);
    connect(ToolButtonOpenKVX, &QToolButton::clicked, this, [this] { Files.ActionOpenKVXExecute(0); });
    ToolBar1->addWidget(ToolButtonOpenKVX);

    ToolButtonOpen = new QToolButton(ToolBar1);
    ToolButtonOpen->setObjectName(QStringLiteral("ToolButtonOpen"));
    ToolButtonOpen->setText(QStringLiteral("Open Data"));
    ToolButtonOpen->setIcon(CommandIcon("open-data"));
    ToolButtonOpen->setToolTip(Actions.ActionOpenData->toolTip());
    ToolButtonOpen->setPopupMode(QToolButton::MenuButtonPopup);
    connect(ToolButtonOpen, &QToolButton::clicked, this, [this] { Files.ActionOpenDataExecute(); });
    ToolBar1->addWidget(ToolButtonOpen);

    // The command buttons go here once every command is made (BuildToolButtons).
    m_toolButtonsEnd = ToolBar1->addSeparator();

    ComboBoxSize = new QComboBox(ToolBar1);
    ComboBoxSize->setObjectName(QStringLiteral("ComboBoxSize"));
    ComboBoxSize->setEditable(true);
    ComboBoxSize->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxSize->addItems({QStringLiteral("Fit Width"), QStringLiteral("200%"), QStringLiteral("150%"),
                            QStringLiteral("100%"), QStringLiteral("75%"), QStringLiteral("50%"),
                            QStringLiteral("25%"), QStringLiteral("10%")});
    ComboBoxSize->setToolTip(QStringLiteral("Draw Size"));
    connect(ComboBoxSize, &QComboBox::activated, this, [this] { ComboBoxSizeChange(); });
    connect(ComboBoxSize->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // A typed size counts as no item of the list, unless it is one. Leaving the list's item
        // empties the edit, so the text is read first and put back.
        const QString typed = ComboBoxSize->currentText();
        const int item = ComboBoxSize->findText(typed);
        if (item != ComboBoxSize->currentIndex()) {
            ComboBoxSize->setCurrentIndex(item);
            if (item < 0)
                ComboBoxSize->setEditText(typed);
        }
        ComboBoxSizeChange();
    });
    ToolBar1->addWidget(ComboBoxSize);

    auto* label = new QLabel(QStringLiteral("Line auto\nsplit ratio"), ToolBar1);
    label->setObjectName(QStringLiteral("Label1"));
    ToolBar1->addWidget(label);
    JvxSlider1 = new QSlider(Qt::Horizontal, ToolBar1);
    JvxSlider1->setObjectName(QStringLiteral("JvxSlider1"));
    JvxSlider1->setRange(0, 100);
    JvxSlider1->setMaximumWidth(120);
    JvxSlider1->setToolTip(QStringLiteral("Auto Split ratio(Opend line only)\n(0: serial, 100: max)"));
    ToolBar1->addWidget(JvxSlider1);
}

void TFormMain::BuildToolButtons()
{
    // The buttons are the commands' own actions: they follow their enabled states, and
    // their pictures show in the menus too.
    struct TButton
    {
        const char* Name;
        QAction* Action;
        const char* Icon;
        const char* Theme;
    };
    const TButton buttons[] = {
        {"ToolButtonNewKVX", Actions.ActionNewKVX, "new-project", "document-new"},
        {"ToolButtonSaveKVX", Actions.ActionSaveKVX, "save", "document-save"},
        {"ToolButtonPaste", Actions.ActionPasteFromClip, "paste", "edit-paste"},
        {nullptr, nullptr, nullptr, nullptr},
        {"ToolButtonPrint", Actions.ActionPrint, "print", "document-print"},
        {"ToolButtonCopy", Actions.ActionCopy2ClipMeta, "copy", "edit-copy"},
        {nullptr, nullptr, nullptr, nullptr},
        {"ToolButtonDraw", Actions.ActionDraw, "draw", nullptr},
        {"ToolButtonSelect", Actions.ActionSelectWindow, "select", nullptr},
        {"ToolButtonOption", Actions.ActionOptionDlg, "option", nullptr},
        {nullptr, nullptr, nullptr, nullptr},
        {"ToolButtonArrow", Actions.ActionAddArrow, "arrow", nullptr},
        {"ToolButtonText", Actions.ActionAddText, "text", nullptr},
        {"ToolButtonFile", Actions.ActionAddFile, "image-file", nullptr},
        {"ToolButtonLegend", Actions.ActionLegendWindow, "legend", nullptr},
    };
    for (const TButton& b : buttons) {
        if (b.Action == nullptr) {
            ToolBar1->insertSeparator(m_toolButtonsEnd);
            continue;
        }
        b.Action->setIcon(CommandIcon(b.Icon, b.Theme));
        ToolBar1->insertAction(m_toolButtonsEnd, b.Action);
        ToolBar1->widgetForAction(b.Action)->setObjectName(QString::fromLatin1(b.Name));
    }
}

void TFormMain::BuildView()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TabControl1 = new TKvTabControl(central);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->SetAllowTabMoving(true);
    TabControl1->SetAllowTabCopy(true);
    TabControl1->SetCloseButton(true);
    TabControl1->setToolTip(QStringLiteral(
        "Click: Tab Change\nAlt+Click: Tab Change without Block On/Off\nDarg: Move\nCtrl+Drag: Copy"));
    layout->addWidget(TabControl1);

    ScrollBox1 = new QScrollArea(central);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setToolTip(QStringLiteral("Double Click: ReDraw"));
    auto* page = new QWidget;
    Image1 = new TGraphImage(page);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->OnMouseMove = [this](QPoint p) { Image1MouseMove(p); };
    ImageB = new TGraphImage(page);
    ImageB->setObjectName(QStringLiteral("ImageB"));
    ImageB->setCursor(Qt::PointingHandCursor);
    ImageB->resize(0, 0);
    ImageB->setToolTip(
        QStringLiteral("Double Click: Properties,\nRight Drag: Move,\n / Shift+Click: NoShow"));
    ScrollBox1->setWidget(page);
    layout->addWidget(ScrollBox1, 1);
    setCentralWidget(central);
}

namespace {

// Panel 0 of the status bar: messages and hints within its own width, shortened in the middle
// (the start names the matter, the end says why) with the whole text in its tooltip. A message
// of the bar itself is shown here too, so that it never runs under the readouts beside it:
// first, as it tells how the page stands now, and then the panel's own text, which tells what
// befell the last read or command (a title cut, say) and is not lost under it.
class TStatusPanel final : public QLabel
{
public:
    using QLabel::QLabel;

    void SetMessage(const QString& message)
    {
        m_message = message;
        if (QAccessible::isActive()) {
            QAccessibleEvent changed(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
        update();
    }
    // The whole text as the tooltip, when the panel shows less of it.
    void UpdateTip()
    {
        const QString shown = Shown();
        const int room = contentsRect().width() - 2 * margin();
        const QString tip = FitsRoom(shown, room, MeasureOf(fontMetrics())) ? QString() : shown;
        if (tip != toolTip())
            setToolTip(tip);
    }
    // What the panel shows now, on one line: the bar's message, then the panel's own text
    // unless it says the same.
    QString Shown() const
    {
        QString shown = m_message;
        const QString own = text();
        if (!own.isEmpty() && own != m_message)
            shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + own;
        shown.replace(u'\n', u' ');
        return shown;
    }

protected:
    bool event(QEvent* event) override
    {
        // Asked for when the pointer rests on the panel: the text and the width are those of now.
        if (event->type() == QEvent::ToolTip)
            UpdateTip();
        return QLabel::event(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        const QRect room = contentsRect().adjusted(margin(), 0, -margin(), 0);
        const QString shown = Shown();
        const QString fits = ElideMiddle(shown, room.width(), MeasureOf(fontMetrics()));
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fits);
    }

private:
    QString m_message;
};

// What a screen reader or any other program reads from panel 0 is what the panel shows, both
// of its texts, whichever of them changed last.
class TStatusPanelAccessible final : public QAccessibleWidget
{
public:
    explicit TStatusPanelAccessible(TStatusPanel* panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const TStatusPanel*>(widget())->Shown();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* StatusPanelAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String("QLabel"))
        return nullptr;
    auto* panel = dynamic_cast<TStatusPanel*>(object);
    return panel != nullptr ? new TStatusPanelAccessible(panel) : nullptr;
}

} // namespace

void TFormMain::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBarMain"));
    bar->setSizeGripEnabled(false);
    static const bool accessible = [] {
        QAccessible::installFactory(StatusPanelAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    auto* panel0 = new TStatusPanel(bar);
    // Every panel stands for good: the bar's own messages then cover none of them, and go to
    // panel 0.
    for (int i = 0; i < 8; ++i) {
        StatusPanels[i] = i == 0 ? panel0 : new QLabel(bar);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (i == 0)
            StatusPanels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        else
            StatusPanels[i]->setFixedWidth(PanelWidths[i]);
        bar->addPermanentWidget(StatusPanels[i], i == 0 ? 1 : 0);
    }
    connect(bar, &QStatusBar::messageChanged, panel0, [panel0](const QString& message) { panel0->SetMessage(message); });
    StatusPanels[1]->setText(QStringLiteral("X="));
    StatusPanels[3]->setText(QStringLiteral("Y="));
    StatusPanels[5]->setText(QStringLiteral("R="));
}

// ---------------------------------------------------------------------------------------------
// Start

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // After the window is on screen, so the command-line files open over a visible window.
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TFormMain::FormShow()
{
    m_shown = true;
    TMemIniFile& ini = *Settings();

    // The settings may live beside the program only when that folder takes new files.
    const QString programDir = ExtractFilePath(GetProgramPath());
    Actions.MIniSameDir->setEnabled(IsFolderWritable(programDir));
    if (Actions.MIniSameDir->isEnabled()) {
        const bool same = SamePath(ExtractFilePath(ini.FileName()), programDir);
        Actions.MIniSameDir->setChecked(same);
        Actions.MIniSameDir->setProperty("Tag", same ? 1 : 0);
    }

    for (int i = 0; i < 8; ++i)
        Actions.NSize[i]->setText(ComboBoxSize->itemText(i));
    ComboBoxSize->setFixedWidth(QFontMetrics(font()).horizontalAdvance(Actions.NSize[0]->text()) + 26 + 20);

    Project.Unload();
    // The model's messages come to this window (the snapshots follow the model's rows by the
    // project itself).
    Project.Model().Messages = this;

    // Settings files of older versions named the tool windows' sections differently.
    if (!ini.SectionExists(QStringLiteral("FormSelect")) &&
        ini.SectionExists(QStringLiteral("Select Form"))) {
        TStringList lines;
        ini.GetStrings(lines);
        for (int i = 0; i < lines.Count(); ++i) {
            if (lines[i] == QLatin1String("[Select Form]"))
                lines.SetStrings(i, QStringLiteral("[FormSelect]"));
            else if (lines[i] == QLatin1String("[Legend Form]"))
                lines.SetStrings(i, QStringLiteral("[FormLegend]"));
        }
        ini.SetStrings(lines);
        for (const char* section : {"FormSelect", "FormLegend", "FormLSQ"})
            ini.WriteBool(QString::fromLatin1(section), QStringLiteral("Visible"), false);
    }

    if (!ini.ValueExists(QStringLiteral("main"), QStringLiteral("Width")))
        PlaceFirstWindow();
    LoadFormBounds(ini, *this, QStringLiteral("main"), x(), y(), 520, 640);
    {
        const QSignalBlocker block(ComboBoxSize);
        // A size the list does not hold (an edited settings file) is the first, "Fit Width".
        const int size = ini.ReadInteger(QStringLiteral("main"), QStringLiteral("CanvasSize"), 0);
        ComboBoxSize->setCurrentIndex(size >= 0 && size < ComboBoxSize->count() ? size : 0);
        Actions.NSize[std::clamp(ComboBoxSize->currentIndex(), 0, 7)]->setChecked(true);
    }
    Project.File.BlockLeft = 1500;
    Project.File.BlockTop = 1500;
    Project.DrawOption.Read(ini, &Project, &Project.File.Format);
    LoadStringList(ini, Project.ProjectHistory, QStringLiteral("HistoryKVX"));
    Actions.ActionHistoryOpen->setEnabled(
        !ini.ReadString(QStringLiteral("History"), QStringLiteral("KVX"), QString()).isEmpty());
    LoadDockLayout(ini, *ResizeDockSiteR, QStringLiteral("main"), QStringLiteral("DockClientR"));
    LoadDockLayout(ini, *ResizeDockSiteL, QStringLiteral("main"), QStringLiteral("DockClientL"));
    LoadDockLayout(ini, *ResizeDockSiteB, QStringLiteral("main"), QStringLiteral("DockClientB"));
    RestoreToolWindows(ini);
    Actions.AutoUpdateCheck->setChecked(
        ini.ReadBool(QStringLiteral("option"), QStringLiteral("UpdateCheck"), true));
    Files.FileMenuExecute(0);

    Project.DiscardChanges();
    View.GraphValid = false;
    View.Zoom = 1.0;
    View.AxisRowForZoom = -1;
    TabControl1Resize();
    // The window stands at its size now: the memory its first picture is painted into is taken
    // in one step, not a page at a time while that picture is painted.
    ReadyWindowPicture(*this);

    if (CommandLine.isEmpty()) {
        StartDone();
        return;
    }
    // Every argument is made absolute against the folder the program started in: opening a
    // project or data file moves the current folder to the project's.
    // In an archive reference ("archive|member") only the archive is a path here: the member
    // is a name inside the archive, and cleaning it as part of one path would let its ".."
    // levels eat the archive's name and point at a file outside.
    QStringList args;
    for (const QString& arg : CommandLine) {
        const qsizetype bar = arg.indexOf(u'|');
        if (bar < 0)
            args.append(ExpandFileName(GetLongPathText(arg)));
        else
            args.append(ExpandFileName(GetLongPathText(arg.left(bar))) + arg.mid(bar));
    }

    // The splash stays while the arguments are tried as projects; the window owns it and
    // frees it once, before the remaining data files are read. Both are painted first: a big
    // project is read without the event loop, and the screen would stay black meanwhile.
    // Another process already waiting on the socket is answered as soon as the project is
    // read: it gets no splash, which would only make it wait longer.
    PaintNow(*this);
    if (!Remote.Waiting()) {
        Splash.reset(ShowSplash(QColor(0, 255, 255), 14, QColor(0, 0, 128)));
        PaintNow(*Splash);
    }
    for (const QString& arg : args)
        if (Project.Open(arg, true, false))
            break;
    EnableDataUI();
    Splash.reset();

    TStringList files;
    for (const QString& arg : args) {
        if (IsProjectFile(arg, true))
            continue;
        // An archive named without a member: its members as the user chooses them.
        for (const QString& reference : Files.ArchiveMembersChosen(arg, !Project.IsOpen())) {
            if (Project.IsOpen())
                files.Add(reference);
            else
                Project.OpenData(reference);
        }
    }
    ReadDataFiles(Project.ReadContext(), files, ReadFlags::Force);
    EnableDataUI();
    StartDone();
}

void TFormMain::SayStartNotice(const QString& text)
{
    if (m_startDone)
        SetStatusText(text);
    else
        m_startNotice = text;
}

void TFormMain::StartDone()
{
    m_startDone = true;
    if (!m_startNotice.isEmpty())
        SetStatusText(std::exchange(m_startNotice, QString()));
    // What the start changed (the project's commands enabled, the status text, the tool windows'
    // tables) is laid out before the event loop paints it: otherwise the window is painted, laid
    // out again and painted a second time before a waiting sender is served.
    SettleLayouts();
    Remote.Resume();
    // A script started with the program usually sends its next command as soon as it has the
    // answer: the view is drawn once it has gone quiet, not between its commands.
    if (m_viewDrawingDeferred)
        Remote.WhenRemoteQuiet([this] {
            if (!m_viewDrawingDeferred)
                return;
            m_viewDrawingDeferred = false;
            ActionDrawExecute(true);
        });
    // The file-type question, too, waits for the other processes that already wait.
    if (Remote.Waiting())
        Remote.WhenRemoteQuiet([this] { Desktop.OfferFileAssociation(); });
    else
        Desktop.OfferFileAssociation();
    if (AfterStart)
        Remote.WhenRemoteIdle(std::exchange(AfterStart, nullptr));
}

void TFormMain::SettleLayouts()
{
    // Each round lays out what the one before asked for: the window, its docked tool window,
    // that window's pages, their grids.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void TFormMain::PaintNow(QWidget& window)
{
    // The window is painted as it will stand: laid out afterwards, it would be painted again.
    SettleLayouts();
    // The window system shows a new window a little later; until then a paint goes nowhere.
    // Only what the system sends and timers are served meanwhile: no input and no remote
    // command runs before the start is done.
    const QEventLoop::ProcessEventsFlags flags =
        QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    const auto exposed = [&window] {
        return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
    };
    const bool exposedBefore = exposed();
    QElapsedTimer waited;
    waited.start();
    // Waits for the window system's events instead of asking for them over and over: the
    // display server needs a processor to map the window. The tick bounds each wait.
    QTimer tick;
    tick.start(20);
    while (window.isVisible() && window.windowHandle() != nullptr && !exposed() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
    tick.stop();
    QCoreApplication::processEvents(flags);
    // A window exposed meanwhile was painted whole as it came on screen; painting it again
    // would only wait for the display server to take a second full picture. One that was on
    // screen already may hold changes not painted yet.
    if (exposedBefore)
        window.repaint();
}

void TFormMain::PlaceFirstWindow()
{
    // Most of the screen, centred: the graph keeps a useful width beside the docked selection
    // window, and a very large screen does not get a window larger than anyone wants.
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect free = screen->availableGeometry();
    const int width = std::max(minimumWidth(), std::min(free.width() * 4 / 5, 1600));
    const int height = std::max(minimumHeight(), std::min(free.height() * 17 / 20, 1200));
    resize(width, height);
    // The frame's size is known once the window is on screen; until then the client's stands in.
    const QSize frame = isVisible() ? frameGeometry().size() : QSize(width, height);
    move(free.left() + (free.width() - frame.width()) / 2, free.top() + (free.height() - frame.height()) / 2);
}

// ---------------------------------------------------------------------------------------------
// Close

void TFormMain::closeEvent(QCloseEvent* event)
{
    // Not in the middle of a read: the window closes once it has ended.
    if (ReadUnderWay()) {
        m_closeAfterRead = true;
        event->ignore();
        return;
    }
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TFormMain::FormCloseQuery()
{
    // Closing lets the changes go unless the user keeps them: a close nobody can answer (no
    // screen) ends the program as it always has.
    if (!Project.OfferSave(TSaveQuestion::AskElseNo))
        return false;
    TMemIniFile& ini = *Settings();

    if (Actions.MIniSameDir->isEnabled() &&
        TagOf(Actions.MIniSameDir) != (Actions.MIniSameDir->isChecked() ? 1 : 0)) {
        const QString commonPath = GetCommonSettingIniPath(kMakerFolder);
        if (!commonPath.isEmpty() && SettingsPathProblem(commonPath).isEmpty()) {
            TMemIniFile common(commonPath);
            common.SetPathTrust(TPathTrust::Own);
            common.WriteBool(ExtractFileName(ChangeFileExt(GetProgramPath(), QString())),
                             QStringLiteral("inisamedir"), Actions.MIniSameDir->isChecked());
            common.UpdateFile();
        }
        const QString oldName = ini.FileName();
        const QString newName = GetIniFileName(false, kMakerFolder, false);
        if (newName != oldName) {
            ini.Rename(newName, false);
            // The new file is written before the old one goes, so an end in between loses
            // nothing; the destroy handler writes it again with the last keys.
            if (ini.UpdateFile())
                RemoveJudgedFile(oldName, TPathTrust::Own);
            else
                ini.Rename(oldName, false);
        }
    }

    ini.WriteString(QStringLiteral("Kurvex"), QStringLiteral("Version"), GetVersionInfoText());
    SaveFormBounds(ini, *this, QStringLiteral("main"));
    ini.WriteInteger(QStringLiteral("main"), QStringLiteral("CanvasSize"), ComboBoxSize->currentIndex());
    SaveDockLayout(ini, *ResizeDockSiteR, QStringLiteral("main"), QStringLiteral("DockClientR"));
    SaveDockLayout(ini, *ResizeDockSiteL, QStringLiteral("main"), QStringLiteral("DockClientL"));
    SaveDockLayout(ini, *ResizeDockSiteB, QStringLiteral("main"), QStringLiteral("DockClientB"));
    StoreToolWindows(ini);
    ini.WriteBool(QStringLiteral("option"), QStringLiteral("UpdateCheck"),
                  Actions.AutoUpdateCheck->isChecked());
    if (Project.File.IsBound())
        ini.WriteString(QStringLiteral("History"), QStringLiteral("KVX"), Project.File.Path());

    // Another running copy may have added projects to the list on disk since this one started.
    TStringList disk;
    try {
        if (SettingsPathProblem(ini.FileName()).isEmpty()) {
            const TMemIniFile onDisk(ini.FileName());
            LoadStringList(onDisk, disk, QStringLiteral("HistoryKVX"));
        }
    } catch (const Exception&) {
        disk.Clear();
    }
    MergeRecentProjects(Project.ProjectHistory, disk);
    SaveListWhole(ini, Project.ProjectHistory, QStringLiteral("HistoryKVX"));
    m_closing = true;
    return true;
}

bool TFormMain::WriteSettingsFile(bool windowGoing)
{
    bool written = true;
    if (Settings() != nullptr && !Settings()->FileName().isEmpty()) {
        if (Settings()->Encoding().CodePage() != CodePages::Utf8 && IniNeedsUnicode(*Settings()))
            Settings()->SetEncoding(TEncoding::UTF8());
        // Looked at again: what lay safely in a private folder at the start may have been
        // put behind another user's link since.
        QString error = SettingsPathProblem(Settings()->FileName());
        written = error.isEmpty() && Settings()->UpdateFile(&error);
        if (!written)
            ShowMessageDlg(QStringLiteral("The settings were not saved.\n") + error, mtError, mbOKOnly,
                           windowGoing ? nullptr : this);
    }
    if (windowGoing && SettingsWritten)
        std::exchange(SettingsWritten, nullptr)();
    return written;
}

void TFormMain::StatusBarMainResize()
{
    // Panel 0 takes what the other panels and the gaps between them leave (the bar's layout
    // measures it): a width of its own would run its text under the readouts.
    if (QLayout* layout = statusBar()->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    StatusBarMainResize();
    TabControl1Resize();
}

// ---------------------------------------------------------------------------------------------
// Command states

void TFormMain::DisableProjectUI()
{
    TabControl1->setEnabled(false);
    Actions.ActionOpenData->setEnabled(false);
    ToolButtonOpen->setEnabled(false);
    Actions.KReOpenData->setEnabled(false);
    // The save command follows the project's modified mark.
    for (QAction* a : {Actions.ActionSaveAsKVX, Actions.ActionEditKVX})
        a->setEnabled(false);
    Actions.GraphMenu->setEnabled(false);
    Actions.Print1->setEnabled(false);
    for (QAction* a : {Actions.ActionPrint, Actions.ActionCopy2ClipMeta, Actions.ActionCopy2ClipBMP,
                       Actions.ActionFileOutput, Actions.ActionDraw, Actions.ActionAddArrow,
                       Actions.ActionAddText, Actions.ActionAddFile})
        a->setEnabled(false);
    Actions.ActionPasteFromClip->setVisible(false);
}

void TFormMain::EnableDataUI()
{
    // Row 0 of the block rows is the template: data gives at least one more.
    if (Project.Model().BlockRowCount() <= 1)
        return;
    TabControl1->setEnabled(true);
    Actions.GraphMenu->setEnabled(true);
    Actions.Print1->setEnabled(true);
    for (QAction* a : {Actions.ActionPrint, Actions.ActionCopy2ClipMeta, Actions.ActionCopy2ClipBMP,
                       Actions.ActionFileOutput, Actions.ActionDraw, Actions.ActionAddArrow,
                       Actions.ActionAddText, Actions.ActionAddFile})
        a->setEnabled(true);
}

void TFormMain::EnableProjectUI()
{
    UpdateCaption();
    Actions.ActionOpenData->setEnabled(true);
    Actions.ActionPasteFromClip->setVisible(Project.File.Format.Type != DataFileTypes::Binary);
    ToolButtonOpen->setEnabled(true);
    Actions.KReOpenData->setEnabled(Actions.ActionReOpenData[0]->isVisible());
    for (QAction* a : {Actions.ActionSaveAsKVX, Actions.ActionEditKVX})
        a->setEnabled(true);
}

void TFormMain::ShowNoProject()
{
    ClearViewPictures();
    View.GraphValid = false;
    setWindowTitle(QStringLiteral("Kurvex"));
}

void TFormMain::UpdateCaption()
{
    const QString caption = QStringLiteral("Kurvex - ") + Project.File.Format.ProjectName;
    setWindowTitle(caption);
    QApplication::setApplicationDisplayName(QString());
}

// ---------------------------------------------------------------------------------------------
// Opening

void TFormMain::ClearViewPictures()
{
    // The readout belongs to the picture: none is left of a graph no longer shown.
    for (int i : {2, 4, 6})
        StatusPanels[i]->clear();
    Image1->EmptyPicture();
    ImageB->EmptyPicture();
    ImageB->resize(0, 0);
}

// ---------------------------------------------------------------------------------------------
// The view

void TFormMain::TabControl1Resize()
{
    const QScrollBar* bar = ScrollBox1->verticalScrollBar();
    const int barWidth = bar->sizeHint().width();
    // The client area without scroll bars: the view decides which bars it needs.
    const QSize client =
        ScrollBox1->size() - QSize(2 * ScrollBox1->frameWidth(), 2 * ScrollBox1->frameWidth());
    const TViewSize size =
        ComputeViewSize(ComboBoxSize->currentIndex(), ComboBoxSize->currentText(), logicalDpiX(),
                        Project.PaperWidth, Project.PageAspect, client.width(), client.height(), barWidth);
    if (!size.Accepted)
        return;
    ScrollBox1->setHorizontalScrollBarPolicy(size.HorizontalBar ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
    if (ComboBoxSize->currentIndex() == 0)
        ScrollBox1->setVerticalScrollBarPolicy(size.VerticalBar ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAsNeeded);
    else
        ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Image1->resize(size.Width, size.Height);
    if (QWidget* page = ScrollBox1->widget())
        page->resize(size.Width, size.Height);
    const bool rescaled = View.DrawingScale != size.Scale;
    View.DrawingScale = size.Scale;
    if (rescaled)
        Tools.ViewScaleChanged();
}

void TFormMain::ComboBoxSizeChange()
{
    const int index = ComboBoxSize->currentIndex();
    if (index >= 0 && index < 8)
        Actions.NSize[index]->setChecked(true);
    TabControl1Resize();
    ActionDrawExecute(true);
}

void TFormMain::NSizeChangeClick(int tag)
{
    ComboBoxSize->setCurrentIndex(tag);
    ComboBoxSizeChange();
}

TGraphView TFormMain::CurrentGraphView()
{
    TGraphView view = Project.GraphView();
    view.ScreenPixelsPerInch = logicalDpiY();
    return view;
}

bool TFormMain::DrawViewGraph(TCanvas& canvas, double scale, QPoint origin)
{
    const TGraphView view = CurrentGraphView();
    // Every drawing of the page takes its fonts, colours, titles and offsets from the project's
    // drawing options; a zoom builds on the view's last drawing.
    TDrawPass pass = ViewPass(View, Project.DrawOption);
    pass.ScreenCanvas = &canvas;
    pass.Progress = m_drawProgress;
    // The view floats the block list over its page in an image of its own (DrawBlockImage).
    const TDrawResult result =
        DrawPage(pass, canvas, view,
                 TPageRequest{scale != 0.0 ? scale : View.DrawingScale, origin,
                              TZoomRequest{View.AxisRowForZoom, View.ZoomMin, View.ZoomMax}, TBlockListLayer::Apart});
    View.ZoomRefused = !result.ZoomRefused.isEmpty();
    if (View.ZoomRefused) {
        // The zoom asked for has no scale: the view keeps what it shows, the pending zoom goes.
        View.AxisRowForZoom = -1;
        SayZoomRefused(result.ZoomRefused);
        return false;
    }
    // The view keeps the page's geometry for its readout and picking, not the pass.
    View.Axes = result.Axes;
    // The block list is placed on the page as drawn at the view's own scale, never on a zoom.
    if (scale == 0.0) {
        View.PageTexts = result.PageTexts;
        View.BlockList = result.BlockList;
        View.BlockListPlacedFrom = view.BlockListAt;
    }
    ApplyDrawResult(result, Project.Model(), view, &View.HitRects);
    const QString& message = result.Message;
    const bool drawn = result.Drawn;
    // Why the page, a panel or an element could not be drawn goes to the user in a message box
    // (once for the same words: a resize or a timed re-read redraws the page many times) and
    // stays in the status bar. Values left out beyond the validity limit are said there only,
    // after it.
    QString status = message;
    if (!result.LeftOut.isEmpty())
        status += (status.isEmpty() ? QString() : QStringLiteral(" ")) + result.LeftOut;
    if (!status.isEmpty()) {
        Tell(TUserMessage{status, mtError, mbOKOnly, TMessageOwner::Main, TMessageWay::StatusBar});
        View.DrawStatusMessage = status;
    } else {
        // A page drawn whole no longer shows why an earlier drawing left a part of it out.
        if (!View.DrawStatusMessage.isEmpty() && statusBar()->currentMessage() == View.DrawStatusMessage)
            statusBar()->clearMessage();
        View.DrawStatusMessage.clear();
    }
    if (message.isEmpty())
        View.LastDrawMessage.clear();
    else if (message != View.LastDrawMessage) {
        View.LastDrawMessage = message;
        Tell(TUserMessage{message, mtError, mbOKOnly, TMessageOwner::Main, TMessageWay::Box});
    }
    if (!result.FitText.isEmpty())
        FormLSQ->AppendText(result.FitText.join(u'\n'));
    return drawn;
}

QString TFormMain::ZoomRefusal(const TZoomRequest& zoom)
{
    const TGraphView view = CurrentGraphView();
    TDrawPass pass = ViewPass(View, Project.DrawOption);
    QImage none(1, 1, QImage::Format_RGB32);
    TPainterDevice device(&none, TColorScheme::Page);
    TCanvas canvas(&device);
    TZoomRequest ranging = zoom;
    ranging.RangeOnly = true;
    const TDrawResult result = DrawGraph(pass, canvas, view, View.DrawingScale, QPoint(), ranging);
    if (!result.ZoomRefused.isEmpty())
        return result.ZoomRefused;
    return result.Drawn ? QString() : result.Message;
}

void TFormMain::SayZoomRefused(const QString& why)
{
    const QString text = QStringLiteral("The zoom is not drawn: %1").arg(why);
    Tell(TUserMessage{text, mtError, mbOKOnly, TMessageOwner::Main, TMessageWay::StatusBar});
    View.DrawStatusMessage = text;
}

void TFormMain::DropZoomNotShown()
{
    // The view's zoom builds on the axis rows as they were. One the rows as changed cannot show
    // (a logarithmic kind over a zoom below 0, say) would be refused at every later drawing that
    // keeps it, and every copy or export of the view would stop at it in a box: it goes now,
    // said in its own words, and the next drawing draws the page whole. While a read fills the
    // tables, the drawing at its end judges the zoom itself.
    if (View.AxisRowForZoom < 0 || ReadUnderWay())
        return;
    const QString why = ZoomRefusal(TZoomRequest{View.AxisRowForZoom, View.ZoomMin, View.ZoomMax});
    if (why.isEmpty())
        return;
    View.AxisRowForZoom = -1;
    SayZoomRefused(why);
}

QString TFormMain::AxisChangeRefusal(const std::map<int, TStringList>& rows)
{
    // The page is ranged as it stands and as the change would leave it, without a zoom, which
    // the change drops where the rows could not show it (DropZoomNotShown). Only what can be
    // drawn now is kept so: a change to a page that cannot be drawn may be the user's mending of
    // it, and a panel left out already may be mended too.
    const auto range = [this](const std::map<int, TStringList>& proposed) {
        const TGraphView view = CurrentGraphView();
        TDrawPass pass = ViewPass(View, Project.DrawOption);
        QImage none(1, 1, QImage::Format_RGB32);
        TPainterDevice device(&none, TColorScheme::Page);
        TCanvas canvas(&device);
        TZoomRequest ranging;
        ranging.RangeOnly = true;
        ranging.Proposed = proposed;
        return DrawGraph(pass, canvas, view, View.DrawingScale, QPoint(), ranging);
    };
    const TDrawResult before = range({});
    if (!before.Drawn)
        return QString();
    const TDrawResult after = range(rows);
    if (!after.Drawn)
        return QStringLiteral("The axis is not changed: the page could not be drawn so.\n%1").arg(after.Message);
    const int panels = std::min(before.Axes.DrawPanelCount, after.Axes.DrawPanelCount);
    for (int k = 0; k < panels && k < PanelCount; ++k) {
        const QString& why = after.Axes.PanelLeftOut[static_cast<size_t>(k)];
        if (before.Axes.PanelLeftOut[static_cast<size_t>(k)].isEmpty() && !why.isEmpty())
            return QStringLiteral("The axis is not changed: panel %1 could not be drawn so.\n%2").arg(k + 1).arg(why);
    }
    return QString();
}

void TFormMain::Image1MouseMove(QPoint point)
{
    if (!View.GraphValid)
        return;
    TCursorTexts texts;
    ShowCursorValues(View.Axes, CurrentGraphView(), point.x(), point.y(), texts);
    if (!texts.Changed)
        return;
    ShowReadout(texts.X, texts.Y, texts.R);
}

void TFormMain::ShowReadout(const QString& x, const QString& y, const QString& r)
{
    const std::array<std::pair<QLabel*, const QString*>, 3> panels = {
        {{StatusPanels[2], &x}, {StatusPanels[4], &y}, {StatusPanels[6], &r}}};
    bool grown = false;
    for (const auto& [panel, text] : panels) {
        panel->setText(*text);
        // A date and time of a time axis is wider than a plain number: the panel grows to show
        // it whole (and keeps that width, so the bar does not jump with every move).
        const int needed = panel->fontMetrics().horizontalAdvance(*text) + 2 * panel->margin() + 6;
        if (needed > panel->width()) {
            panel->setFixedWidth(needed);
            grown = true;
        }
    }
    if (grown)
        StatusBarMainResize();
}

void TFormMain::ActionDrawExecute(bool withSender)
{
    if (!Actions.ActionDraw->isEnabled())
        return;
    // The tables are being filled: the view keeps its picture until the read has ended.
    if (ReadUnderWay()) {
        m_drawAfterRead = true;
        m_drawAfterReadWithSender = m_drawAfterReadWithSender || withSender;
        return;
    }
    // An equation still being typed is drawn as it stands in the box.
    Project.Model().TakePendingEdits();
    // Another process already waits while the start opens the command line's files: it is
    // answered first (an exported picture is drawn apart from the view), and the view is drawn
    // right after.
    m_viewDrawingDeferred = !m_startDone && Remote.Waiting();
    if (m_viewDrawingDeferred)
        return;
    if (View.RestoreView) {
        TabControl1Resize();
        View.RestoreView = false;
        ScrollBox1->horizontalScrollBar()->setValue(View.SavedScrollPos.x());
        ScrollBox1->verticalScrollBar()->setValue(View.SavedScrollPos.y());
        Image1->ClearPicture();
    }
    FormLSQ->ClearForDrawing();
    View.ViewOrigin = QPointF(0, 0);
    View.Zoom = View.DrawingScale;
    if (withSender) {
        View.AxisRowForZoom = -1;
        View.LastDrawMessage.clear();
    }
    View.GraphValid = DrawViewPage();
    Image1->update();
    if (View.GraphValid)
        DrawBlockImage();
}

bool TFormMain::DrawViewPage()
{
    // A page of a million blocks draws for seconds. It is drawn on a picture of its own while the
    // view keeps showing the last one, and the window takes its turns as during a read: it
    // repaints, the status bar tells how far the drawing has come, and what would change the
    // project or the view under it (another draw, a close, the commands of other processes)
    // waits for its end; the user's input and the timers wait too.
    const QSize size = Image1->size().expandedTo(QSize(1, 1));
    const double scale = View.DrawingScale;
    QImage picture = NewPagePicture(size);
    const QString status = StatusPanels[0]->text();
    bool drawn = false;
    {
        const TReadUnderWay drawing;
        m_drawProgress = [this](double share) {
            const QString text = QStringLiteral("Drawing the page: %1 %").arg(int(share * 100));
            if (StatusPanels[0]->text() != text)
                SetStatusText(text);
            ReadProgress();
        };
        const auto progressEnds = qScopeGuard([this, &status] {
            m_drawProgress = nullptr;
            StatusPanels[0]->setText(status);
        });
        {
            TPainterDevice device(&picture, TColorScheme::Page);
            TCanvas canvas(&device);
            drawn = DrawViewGraph(canvas);
        }
        // A zoom that could not be drawn leaves the page on the view.
        if (View.ZoomRefused)
            return View.GraphValid;
        Image1->Picture = std::move(picture);
        // A view resized meanwhile shows the page at its new size once this drawing has ended;
        // its block list, placed at the view's scale, would not fit this picture.
        if (View.DrawingScale != scale || Image1->size().expandedTo(QSize(1, 1)) != size)
            m_drawAfterRead = true;
    }
    return drawn;
}

void TFormMain::RedrawGraph()
{
    ActionDrawExecute(false);
}

void TFormMain::DrawBlockImage()
{
    ImageB->resize(0, 0);
    ImageB->EmptyPicture();
    View.BlockListShownAt = QPoint(-1, -1);
    if (!Project.Checked(TMainCheck::BlockShow))
        return;
    // The page drawing places the list (the titles keep clear of it too): a list switched on
    // or moved since the last drawing needs the page drawn again, which shows it.
    const QPoint stored(Project.File.BlockLeft, Project.File.BlockTop);
    if (View.BlockListPlacedFrom != stored) {
        if (View.GraphValid)
            RedrawGraph();
        return;
    }
    if (!View.BlockList)
        return;
    const TBlockListPlacement& placed = *View.BlockList;
    // The list floats over the page at its own place; it lies in the scrolled page, so the
    // scroll position needs no correction.
    ImageB->move(placed.At);
    View.BlockListShownAt = placed.At;
    ImageB->resize(placed.Layout.TotalWidth, placed.Layout.TotalHeight);
    TDrawPass pass = ViewPass(View, Project.DrawOption);
    ImageB->Picture = BlockListPicture(pass, View.DrawingScale, placed);
    ImageB->update();
}

// ---------------------------------------------------------------------------------------------
// Services for data reading

int TFormMain::Tell(const TUserMessage& message)
{
    if (message.Way == TMessageWay::StatusBar) {
        statusBar()->showMessage(MessageText(message.Text));
        return mrNone;
    }
    if (message.Way == TMessageWay::Said) {
        // Work done for another process takes it as that process's answer says it; otherwise
        // the error output keeps it for whoever started the program.
        if (!TMessageRedirect::TakeSaid(message.Text)) {
            const QString text = MessageText(message.Text);
            std::fprintf(stderr, "Kurvex: %s\n", qPrintable(text.simplified()));
            std::fflush(stderr);
            SetStatusText(QString(text).replace(u'\n', u' '));
        }
        return mrNone;
    }
    return ShowUserMessageBox(message, this);
}

void TFormMain::SetStatusText(const QString& text)
{
    // A label lays out the whole of its text: a name of megabytes in it would hold the window
    // for minutes. The panel shows a line of some hundred characters anyway.
    StatusPanels[0]->setText(MessageText(text));
    // While a read runs, the window is painted at the read's turns: the text shows at its first
    // (as the hourglass does), and a read over before that neither shows it nor waits for a
    // paint of its own.
    if (ReadUnderWay())
        StatusPanels[0]->update();
    else
        StatusPanels[0]->repaint();
}

QString TFormMain::StatusText() const
{
    return StatusPanels[0]->text();
}

void TFormMain::BeginHourglass()
{
    if (m_cursorDepth++ > 0)
        return;
    m_waitCursorDeferred = ReadUnderWay();
    if (!m_waitCursorDeferred)
        ShowDeferredWaitCursor();
}

void TFormMain::ShowDeferredWaitCursor()
{
    if (m_cursorDepth == 0 || m_waitCursorShown)
        return;
    m_waitCursorDeferred = false;
    m_waitCursorShown = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TFormMain::EndHourglass()
{
    if (m_cursorDepth == 0 || --m_cursorDepth > 0)
        return;
    m_waitCursorDeferred = false;
    if (std::exchange(m_waitCursorShown, false))
        QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------
// The timer

QTimer& TFormMain::MainTimer()
{
    return *Timer1;
}

void TFormMain::SetTimerEnabled(bool enabled)
{
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}
