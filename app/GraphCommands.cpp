// The Graph and Option menus' commands of the main window.
#include "app/GraphCommands.h"

#include "app/MainActions.h"
#include "app/Project.h"
#include "app/OptionDlg.h"
#include "common/IniLists.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "select/DrawOption.h"
#include "common/MessageDlg.h"
#include "dialogs/EditDlg.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdlib>

// Fills the main window's Graph and Option menus and carries out their commands. Build stores the
// actions it makes in the shared TMainActions, where other code such as the tool bar picks them
// up, so it has to run before that code. A triggered item hands an integer tag to its handler,
// which turns it into a page, an axis row or a kind of default. The handlers work on the project's
// model and options and leave the selection and annotation windows to the tool windows role. Only
// references are kept, so the objects passed in must outlive this one.
TGraphCommands::TGraphCommands(QWidget& window, TProject& project, TMainActions& actions, TMainTimer& timer,
                               TToolWindowServices& tools, TSettingsWriter& settings, TDockSites& docks)
    : QObject(&window), m_window(window), m_project(project), m_actions(actions), m_timer(timer),
      m_tools(tools), m_settings(settings), m_docks(docks)
{
}

TGraphCommands::~TGraphCommands() = default;

// Run this once, after GraphMenu, OptionMenu and MIniSameDir exist: they are used unchecked, and a
// second run would add the items again.
void TGraphCommands::Build()
{
    m_actions.ActionSelectWindow =
        MakeAction(m_window, "ActionSelectWindow", QStringLiteral("Draw &Select Form"), 0);
    m_actions.ActionAxisSelect =
        MakeAction(m_window, "ActionAxisSelect", QStringLiteral("Axis Sele&ct..."), 1);
    m_actions.ActionAxisSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    m_actions.ActionBlockSelect =
        MakeAction(m_window, "ActionBlockSelect", QStringLiteral("&Block Select..."), 2);
    m_actions.ActionBlockSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    // No shortcut: Ctrl+S is Project Save's.
    m_actions.ActionPosSelect =
        MakeAction(m_window, "ActionPosSelect", QStringLiteral("&Position Select..."), 3);
    m_actions.ActionPosEdit =
        MakeAction(m_window, "ActionPosEdit", QStringLiteral("Positio&n Properties..."));
    m_actions.ActionLegendWindow =
        MakeAction(m_window, "ActionLegendWindow", QStringLiteral("Text/Arrow/ImageFile Select Form(&L)"));
    // These four share one handler and differ only in their tag, so a new command in this list
    // needs a tag that ActionSelectExecute can turn into a page.
    for (QAction* a : {m_actions.ActionSelectWindow, m_actions.ActionAxisSelect, m_actions.ActionBlockSelect,
                       m_actions.ActionPosSelect})
        connect(a, &QAction::triggered, this, [this, a] { ActionSelectExecute(a->property("Tag").toInt()); });
    connect(m_actions.ActionPosEdit, &QAction::triggered, this, [this] { ActionPosEditExecute(); });
    connect(m_actions.ActionLegendWindow, &QAction::triggered, this, [this] { m_tools.ShowLegendWindow(); });
    // Graph menu: the windows and one item per axis, enabled while the axis has a row.
    m_actions.GraphMenu->addSeparator();
    for (QAction* a : {m_actions.ActionSelectWindow, m_actions.ActionAxisSelect, m_actions.ActionBlockSelect,
                       m_actions.ActionPosSelect, m_actions.ActionPosEdit, m_actions.ActionLegendWindow})
        m_actions.GraphMenu->addAction(a);
    m_actions.AxisMenu = m_actions.GraphMenu->addMenu(QStringLiteral("Axis Pr&operties"));
    m_actions.AxisMenu->setObjectName(QStringLiteral("AxisMenu"));
    // The last axis id gets no item. Index 0 is X, the next PanelCount indexes are Y and the rest
    // are R; GraphMenuExecute has to run over the same range.
    for (int i = 0; i < AxisIdCount - 1; ++i) {
        const auto axis = static_cast<TAxisId>(i);
        // Numbers restart for the R axes: with five panels, index 7 gives 7 - 5 = 2, captioned "R2
        // Axis" and named KR2.
        const int k = i <= PanelCount ? i : i - PanelCount;
        const QString caption = i == 0            ? QStringLiteral("&X Axis")
                                : i <= PanelCount ? QStringLiteral("Y&%1 Axis").arg(k)
                                                  : QStringLiteral("R%1 Axis").arg(k);
        QAction* item = m_actions.AxisMenu->addAction(caption);
        const int tag = AxisMenuTag(axis);
        item->setObjectName(i == 0 ? QStringLiteral("KX1")
                                   : (i <= PanelCount ? QStringLiteral("KY") : QStringLiteral("KR")) +
                                         QString::number(k));
        item->setProperty("Tag", tag);
        // Stored under the axis id, not the menu tag, because GraphMenuExecute looks the item up
        // by id.
        m_actions.AxisItems[static_cast<size_t>(i)] = item;
        connect(item, &QAction::triggered, this, [this, tag] { KEditAxisClick(tag); });
    }
    connect(m_actions.GraphMenu, &QMenu::aboutToShow, this, [this] { GraphMenuExecute(); });

    m_actions.ActionOptionDlg =
        MakeAction(m_window, "ActionOptionDlg", QStringLiteral("&Option Dialog..."), 0);
    // Everything below is inserted before MIniSameDir, so the items appear in the order they are
    // made and that switch stays beneath them.
    m_actions.OptionMenu->insertAction(m_actions.MIniSameDir, m_actions.ActionOptionDlg);
    connect(m_actions.ActionOptionDlg, &QAction::triggered, this, [this] { ActionOptionDlgExecute(0); });
    const std::array<const char*, 5> pages = {"  &Block...", "  Scale Line(&G)...", "  &Title...",
                                              "  &Scale Text...", "  &Axis Text..."};
    // Tag 0 is taken by the plain dialog command, so the pages count from 1 and the caption index
    // is one less: tag 3 shows pages[2], the title page.
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* item = MakeAction(m_window, ("OptionPage" + QByteArray::number(tag)).constData(),
                                   QString::fromLatin1(pages[static_cast<size_t>(tag - 1)]), tag);
        m_actions.OptionMenu->insertAction(m_actions.MIniSameDir, item);
        connect(item, &QAction::triggered, this, [this, tag] { ActionOptionDlgExecute(tag); });
    }
    m_actions.OptionMenu->insertSeparator(m_actions.MIniSameDir);
    // The order is fixed by KINI1Click: an entry's position plus one is the tag that decides what
    // is stored.
    const std::array<std::pair<const char*, const char*>, 3> defaults = {
        {{"KINI1", "Save tab&le to INI"},
         {"KINI2", "Save to &INI (Kurvex.ini)"},
         {"KdefaultINI1", "Save &default to INI"}}};
    for (int tag = 1; tag <= 3; ++tag) {
        const auto& [name, caption] = defaults[static_cast<size_t>(tag - 1)];
        QAction* item = MakeAction(m_window, name, QString::fromLatin1(caption), tag);
        m_actions.OptionMenu->insertAction(m_actions.MIniSameDir, item);
        connect(item, &QAction::triggered, this, [this, tag] { KINI1Click(tag); });
    }
    m_actions.OptionMenu->insertSeparator(m_actions.MIniSameDir);
}

void TGraphCommands::ActionSelectExecute(int tag)
{
    // Tags count from 1 and pages from 0: Block Select has tag 2 and asks for page 1. Tag 0, the
    // plain window command, passes -1.
    m_tools.ShowSelectWindow(tag - 1);
}

int TGraphCommands::AxisRowForMenuTag(int tag) const
{
    // Rejected before the tag is used, since its absolute value minus one indexes the row arrays
    // below.
    if (tag < -PanelCount || tag > PanelCount)
        return -1;
    const TGraphModel& model = m_project.Model();
    if (tag == 0)
        return model.RowX;
    // The sign picks the kind and the size the number. With tag -3 and R rows {4, -1, -1}, the
    // search tries R3 and R2, then returns row 4 of R1.
    const auto& rows = tag > 0 ? model.RowY : model.RowR;
    // A missing axis falls back to the lower ones of its own kind only.
    for (int k = std::abs(tag); k >= 1; --k)
        if (rows[static_cast<size_t>(k - 1)] >= 0)
            return rows[static_cast<size_t>(k - 1)];
    return -1;
}

void TGraphCommands::KEditAxisClick(int tag)
{
    const int row = AxisRowForMenuTag(tag);
    const TStringGridModel& axes = *m_project.Model().StrGridAxis;
    if (row < 0 || row >= axes.RowCount())
        return;
    // EditSelectionRow is not told the row, so the axis row has to be made current first.
    m_project.Model().SetCurrentRow(TGraphTable::Axis, row);
    m_tools.EditSelectionRow(0);
}

void TGraphCommands::ActionPosEditExecute()
{
    // The current layout row stays what it is.
    m_tools.EditSelectionRow(2);
}

void TGraphCommands::GraphMenuExecute()
{
    // An item is enabled by its own axis alone; the fallback to a lower axis in AxisRowForMenuTag
    // does not count here.
    for (int i = 0; i < AxisIdCount - 1; ++i)
        m_actions.AxisItems[static_cast<size_t>(i)]->setEnabled(
            m_project.Model().AxisField(static_cast<TAxisId>(i)) >= 0);
}

bool TGraphCommands::ChooseFont(TFont& font)
{
    m_timer.MainTimer().stop();
    const bool confirmed = ExecFontDialog(font);
    // Started again whether the user confirmed or cancelled.
    m_timer.MainTimer().start();
    return confirmed;
}

void TGraphCommands::ActionOptionDlgExecute(int tag)
{
    m_timer.MainTimer().stop();
    // The options as the project saves them: what the dialog changed there is a change to keep,
    // and an OK that changed nothing is none.
    const auto savedOptions = [this] {
        // Written to a settings object in memory, never to the user's file, so two states can be
        // compared as text.
        TMemIniFile ini;
        m_project.DrawOption.Write(ini, &m_project);
        TStringList lines;
        ini.GetStrings(lines);
        return lines.Text();
    };
    TOptionDlg dialog(m_window, m_project, m_actions, m_timer, m_docks, *this);
    dialog.PageControl1->setCurrentIndex(OptionPageForTag(tag));
    dialog.FormActivate();
    // The fields go into the options at OK, through the project's command; a font button and
    // a check box of a window switch change the project at once, each through the command, and
    // Cancel keeps those like any other change.
    if (ExecModalDialog(dialog) == QDialog::Accepted)
        m_project.Edit(TDocumentEdit::Operation(QStringLiteral("options"), [&] {
            // Taken after the dialog has closed, so changes its buttons already made through their
            // own commands are in both texts and are not counted a second time.
            const QString before = savedOptions();
            dialog.OKBtnClick();
            return savedOptions() != before;
        }));
    // Runs after Cancel too: the page last looked at is remembered, whatever became of the fields.
    RememberOptionPage(dialog.PageControl1->currentIndex());
    m_timer.MainTimer().start();
}

void TGraphCommands::KINI1Click(int tag)
{
    TMemIniFile* settings = m_project.Settings();
    if (settings == nullptr)
        return;
    // Each branch only fills the settings object; the write at the end puts it on disk. Another
    // tag stores nothing new, but the file is still written.
    if (tag == 2)
        m_project.DrawOption.Write(*settings, &m_project);
    else if (tag == 1)
        SaveGridCells(*settings, *m_project.Model().StrGridPos, QStringLiteral("Draw Format"),
                      TDrawFormatRow::FixedRows, TDrawFormatRow::ColCount, true,
                      m_project.Model().CurrentRow(TGraphTable::Pos));
    else if (tag == 3)
        m_project.Model().WriteBlockTemplate(*settings);
    // False tells the writer that the window is staying open, so this is not the final write made
    // at closing.
    m_settings.WriteSettingsFile(false);
}
