// The small commands of the main window: the tool windows, the Graph and View menus' states,
// the project-level checks, the recent lists' dead-link checks, help, the wheel and the
// split-ratio slider.

#include "app/Main.h"

#include "app/AboutBox.h"
#include "app/DeadLink.h"
#include "app/FitResult.h"
#include "app/ViewMouse.h"
#include "app/OptionDlg.h"
#include "app/Splash.h"
#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "common/IniLists.h"
#include "common/Process.h"
#include "dialogs/EditDlg.h"
#include "dialogs/SelectWindow.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "update/WebUpdate.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

const QString SplitHint = QStringLiteral("Auto Split ratio(Opend line only)\n(0: serial, 100: max)");

} // namespace

void TFormMain::BuildCommands()
{
    Actions.ActionLSQresult = MakeAction("ActionLSQresult", QStringLiteral("Result of LSQ Fit(&2)"));
    Actions.ActionSelectWindow = MakeAction("ActionSelectWindow", QStringLiteral("Draw &Select Form"), 0);
    Actions.ActionAxisSelect = MakeAction("ActionAxisSelect", QStringLiteral("Axis Sele&ct..."), 1);
    Actions.ActionAxisSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    Actions.ActionBlockSelect = MakeAction("ActionBlockSelect", QStringLiteral("&Block Select..."), 2);
    Actions.ActionBlockSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    // No shortcut: Ctrl+S is Project Save's.
    Actions.ActionPosSelect = MakeAction("ActionPosSelect", QStringLiteral("&Position Select..."), 3);
    Actions.ActionPosEdit = MakeAction("ActionPosEdit", QStringLiteral("Positio&n Properties..."));
    Actions.ActionLegendWindow =
        MakeAction("ActionLegendWindow", QStringLiteral("Text/Arrow/ImageFile Select Form(&L)"));
    Actions.ActionEnabledDocking =
        MakeAction("ActionEnabledDocking", QStringLiteral("Enabled Docking Control"));
    Actions.ActionEnabledDocking->setCheckable(true);
    Actions.ActionEnabledDocking->setChecked(true);
    Actions.ActionDelDeadlinkKVX =
        MakeAction("ActionDelDeadlinkKVX", QStringLiteral("&Delete Deadlink KVX files (local only)"));
    Actions.ActionDelDeadlinkDATA =
        MakeAction("ActionDelDeadlinkDATA", QStringLiteral("&Delete Deadlink data files (local only)"));
    for (QAction* a : {Actions.ActionDelDeadlinkKVX, Actions.ActionDelDeadlinkDATA})
        a->setEnabled(false);

    for (QAction* a : {Actions.ActionSelectWindow, Actions.ActionAxisSelect, Actions.ActionBlockSelect,
                       Actions.ActionPosSelect})
        connect(a, &QAction::triggered, this, [this, a] { ActionSelectExecute(a->property("Tag").toInt()); });
    connect(Actions.ActionLSQresult, &QAction::triggered, this, [this] { FormLSQ->show(); });
    connect(Actions.ActionPosEdit, &QAction::triggered, this, [this] { ActionPosEditExecute(); });
    connect(Actions.ActionLegendWindow, &QAction::triggered, this, [this] {
        if (ShowLegendWindow)
            ShowLegendWindow();
    });
    connect(Actions.ActionDelDeadlinkKVX, &QAction::triggered, this,
            [this] { DeadLinks->StartDelete(Project.ProjectHistory, [this] { FileMenuExecute(1); }); });
    connect(Actions.ActionDelDeadlinkDATA, &QAction::triggered, this,
            [this] { DeadLinks->StartDelete(Project.File.DataFileHistory, [this] { FileMenuExecute(2); }); });
    connect(Actions.ActionLastDatafilesOpen, &QAction::triggered, this, [this] { EnableSave(); });
    connect(Actions.BlockShow, &QAction::triggered, this, [this] {
        EnableSave();
        DrawBlockImage();
    });
    connect(Actions.TagShow, &QAction::triggered, this, [this] { EnableSave(); });
    connect(JvxSlider1, &QSlider::valueChanged, this, [this](int v) {
        JvxSlider1Change(v);
        // A drag redraws once, when the slider is let go; a key or a click on the track at once.
        if (!JvxSlider1->isSliderDown())
            JvxSlider1Changed();
    });
    connect(JvxSlider1, &QSlider::sliderReleased, this, [this] { JvxSlider1Changed(); });

    // Graph menu: the windows and one item per axis, enabled while the axis has a row.
    Actions.GraphMenu->addSeparator();
    for (QAction* a : {Actions.ActionSelectWindow, Actions.ActionAxisSelect, Actions.ActionBlockSelect,
                       Actions.ActionPosSelect, Actions.ActionPosEdit, Actions.ActionLegendWindow})
        Actions.GraphMenu->addAction(a);
    Actions.AxisMenu = Actions.GraphMenu->addMenu(QStringLiteral("Axis Pr&operties"));
    Actions.AxisMenu->setObjectName(QStringLiteral("AxisMenu"));
    for (int i = 0; i < AxisIdCount - 1; ++i) {
        const auto axis = static_cast<TAxisId>(i);
        const int k = i <= PanelCount ? i : i - PanelCount;
        const QString caption = i == 0            ? QStringLiteral("&X Axis")
                                : i <= PanelCount ? QStringLiteral("Y&%1 Axis").arg(k)
                                                  : QStringLiteral("R%1 Axis").arg(k);
        QAction* item = Actions.AxisMenu->addAction(caption);
        const int tag = AxisMenuTag(axis);
        item->setObjectName(i == 0 ? QStringLiteral("KX1")
                                   : (i <= PanelCount ? QStringLiteral("KY") : QStringLiteral("KR")) +
                                         QString::number(k));
        item->setProperty("Tag", tag);
        Actions.AxisItems[static_cast<size_t>(i)] = item;
        connect(item, &QAction::triggered, this, [this, tag] { KEditAxisClick(tag); });
    }
    connect(Actions.GraphMenu, &QMenu::aboutToShow, this, [this] { GraphMenuExecute(); });

    Actions.ViewMenu->addSeparator();
    Actions.ViewMenu->addAction(Actions.ActionLSQresult);
    Actions.ViewMenu->addAction(Actions.BlockShow);
    Actions.ViewMenu->addAction(Actions.TagShow);
    connect(Actions.ViewMenu, &QMenu::aboutToShow, this, [this] { ViewMenuExecute(); });
    Actions.ActionOptionDlg = MakeAction("ActionOptionDlg", QStringLiteral("&Option Dialog..."), 0);
    Actions.OptionMenu->insertAction(Actions.MIniSameDir, Actions.ActionOptionDlg);
    connect(Actions.ActionOptionDlg, &QAction::triggered, this, [this] { ActionOptionDlgExecute(0); });
    const std::array<const char*, 5> pages = {"  &Block...", "  Scale Line(&G)...", "  &Title...",
                                              "  &Scale Text...", "  &Axis Text..."};
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* item = MakeAction(("OptionPage" + QByteArray::number(tag)).constData(),
                                   QString::fromLatin1(pages[static_cast<size_t>(tag - 1)]), tag);
        Actions.OptionMenu->insertAction(Actions.MIniSameDir, item);
        connect(item, &QAction::triggered, this, [this, tag] { ActionOptionDlgExecute(tag); });
    }
    Actions.OptionMenu->insertSeparator(Actions.MIniSameDir);
    const std::array<std::pair<const char*, const char*>, 3> defaults = {
        {{"KINI1", "Save tab&le to INI"},
         {"KINI2", "Save to &INI (Kurvex.ini)"},
         {"KdefaultINI1", "Save &default to INI"}}};
    for (int tag = 1; tag <= 3; ++tag) {
        const auto& [name, caption] = defaults[static_cast<size_t>(tag - 1)];
        QAction* item = MakeAction(name, QString::fromLatin1(caption), tag);
        Actions.OptionMenu->insertAction(Actions.MIniSameDir, item);
        connect(item, &QAction::triggered, this, [this, tag] { KINI1Click(tag); });
    }
    Actions.OptionMenu->insertSeparator(Actions.MIniSameDir);
    Actions.OptionMenu->addAction(Actions.ActionEnabledDocking);

    // The pages of the home page come first; they are offered only while an address is set.
    QAction* first = Actions.HelpMenu->actions().value(0);
    QAction* contents = new QAction(QStringLiteral("&Contents"), Actions.HelpMenu);
    contents->setObjectName(QStringLiteral("Contents2"));
    connect(contents, &QAction::triggered, this, [this] { OpenUrl(HomePageUrl(), this); });
    QAction* web = new QAction(QStringLiteral("Kurvex Page(&WEB Japanese Only)..."), Actions.HelpMenu);
    web->setObjectName(QStringLiteral("GoWeb"));
    connect(web, &QAction::triggered, this, [this] { OpenUrl(HomePageUrl(), this); });
    Actions.HelpMenu->insertActions(first, {contents, web});
    Actions.HelpMenu->insertSeparator(first);
    Actions.HelpMenu->addSeparator();
    const auto followHomePage = [contents, web] {
        const bool set = !HomePageUrl().trimmed().isEmpty();
        contents->setEnabled(set);
        web->setEnabled(set);
    };
    followHomePage();
    connect(Actions.HelpMenu, &QMenu::aboutToShow, this, followHomePage);
    QAction* about = Actions.HelpMenu->addAction(QStringLiteral("&About..."));
    about->setObjectName(QStringLiteral("About2"));
    connect(about, &QAction::triggered, this, [this] { About2Click(); });

    TabControl1->installEventFilter(this);
    ScrollBox1->installEventFilter(this);
    ScrollBox1->viewport()->installEventFilter(this);
    FormLSQ = std::make_unique<TFormLSQ>(Settings(), this);
    FormLSQ->hide();
    DeadLinks = std::make_unique<TDeadLinkChecks>();
}

void TFormMain::ActionSelectExecute(int tag)
{
    if (ShowSelectWindow)
        ShowSelectWindow(tag - 1);
}

int TFormMain::AxisRowForMenuTag(int tag) const
{
    if (tag < -PanelCount || tag > PanelCount)
        return -1;
    const TGraphModel& model = Project.Model();
    if (tag == 0)
        return model.RowX;
    const auto& rows = tag > 0 ? model.RowY : model.RowR;
    // A missing axis falls back to the lower ones of its own kind only.
    for (int k = std::abs(tag); k >= 1; --k)
        if (rows[static_cast<size_t>(k - 1)] >= 0)
            return rows[static_cast<size_t>(k - 1)];
    return -1;
}

void TFormMain::KEditAxisClick(int tag)
{
    const int row = AxisRowForMenuTag(tag);
    TStringGridModel& axes = *Project.Model().StrGridAxis;
    if (row < 0 || row >= axes.RowCount() || SelectWindow == nullptr)
        return;
    axes.SetRow(row);
    SelectWindow->PageControl1->setCurrentIndex(0);
    SelectWindow->FormActivate();
    SelectWindow->PropertyClick();
}

void TFormMain::ActionPosEditExecute()
{
    if (SelectWindow == nullptr)
        return;
    // The current layout row stays what it is.
    SelectWindow->PageControl1->setCurrentIndex(2);
    SelectWindow->FormActivate();
    SelectWindow->PropertyClick();
}

void TFormMain::GraphMenuExecute()
{
    for (int i = 0; i < AxisIdCount - 1; ++i)
        Actions.AxisItems[static_cast<size_t>(i)]->setEnabled(
            Project.Model().AxisField(static_cast<TAxisId>(i)) >= 0);
}

void TFormMain::ViewMenuExecute()
{
    Actions.ActionShowToolbar->setChecked(ToolBar1->isVisible());
    Actions.ActionShowStatusbar->setChecked(statusBar()->isVisible());
    const int index = ComboBoxSize->currentIndex();
    if (index >= 0 && index < 8)
        Actions.NSize[static_cast<size_t>(index)]->setChecked(true);
}

void TFormMain::About2Click()
{
    TAboutBox box(this);
    Timer1->stop();
    ExecModalDialog(box);
    Timer1->start();
}

bool TFormMain::ChooseFont(TFont& font)
{
    Timer1->stop();
    // The font chooser itself is the parameter editor's (called as such, never through an
    // override that might come back here).
    const bool confirmed = EditDlgServices().TEditDlgServices::ChooseFont(font);
    Timer1->start();
    return confirmed;
}

void TFormMain::ActionOptionDlgExecute(int tag)
{
    Timer1->stop();
    TOptionDlg dialog(*this);
    dialog.PageControl1->setCurrentIndex(OptionPageForTag(tag));
    dialog.FormActivate();
    if (ExecModalDialog(dialog) == QDialog::Accepted) {
        dialog.OKBtnClick();
        EnableSave();
    } else if (dialog.FontsChanged()) {
        // A font button changes the font at once and Cancel keeps it; the project then has a
        // change to save like any other.
        EnableSave();
    }
    RememberOptionPage(dialog.PageControl1->currentIndex());
    Timer1->start();
}

void TFormMain::KINI1Click(int tag)
{
    TMemIniFile* settings = Settings();
    if (settings == nullptr)
        return;
    if (tag == 2)
        Project.DrawOption.Write(*settings);
    else if (tag == 1)
        SaveGridCells(*settings, *Project.Model().StrGridPos, QStringLiteral("Draw Format"),
                      TDrawFormatRow::FixedRows, TDrawFormatRow::ColCount, true);
    else if (tag == 3)
        Project.Model().WriteBlockTemplate(*settings);
    WriteSettingsFile();
}

void TFormMain::JvxSlider1Change(int value)
{
    // The value shows as the slider's tool tip at every step.
    JvxSlider1->setToolTip(QString::number(value));
    StatusPanels[0]->setText(SplitHint.section(u'\n', 0, 0));
}

void TFormMain::JvxSlider1Changed()
{
    EnableSave();
    RedrawGraph();
}

void TFormMain::ScrollViewByWheel(int delta)
{
    const int step = ScrollBox1->viewport()->height() / 32;
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    bar->setValue(bar->value() + (delta < 0 ? step : -step));
}

void TFormMain::wheelEvent(QWheelEvent* event)
{
    ScrollViewByWheel(event->angleDelta().y());
    event->accept();
}

void TFormMain::mouseMoveEvent(QMouseEvent* event)
{
    if (MouseEditing != nullptr)
        ViewMouse().MoveOutside(false);
    QMainWindow::mouseMoveEvent(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over the tabs or the view scrolls the graph, never the tabs.
    if (event->type() == QEvent::Wheel && (watched == TabControl1 || watched == ScrollBox1->viewport())) {
        ScrollViewByWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    // The view changes width without the window doing so when a docked tool window is shown,
    // closed or taken out: a page fitted to the width follows it like a window resize.
    if (event->type() == QEvent::Resize && watched == ScrollBox1)
        TabControl1Resize();
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::SetSplashPath(const QString& path)
{
    if (Splash != nullptr)
        Splash->SetComment(path);
}

void TFormMain::StartDeadLinkChecks(int which)
{
    if (which != 2)
        DeadLinks->StartCheck(Project.ProjectHistory, Actions.ActionReOpenKvx, Actions.ActionDelDeadlinkKVX);
    if (which != 1)
        DeadLinks->StartCheck(Project.File.DataFileHistory, Actions.ActionReOpenData,
                              Actions.ActionDelDeadlinkDATA);
}
