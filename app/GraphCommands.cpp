// The Graph and Option menus' commands of the main window.
#include "app/GraphCommands.h"

#include "app/Main.h"
#include "app/OptionDlg.h"
#include "common/IniLists.h"
#include "common/MessageDlg.h"
#include "dialogs/EditDlg.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

#include <array>
#include <cstdlib>

TGraphCommands::TGraphCommands(TFormMain& main) : QObject(&main), m_main(main) {}

TGraphCommands::~TGraphCommands() = default;

void TGraphCommands::Build()
{
    m_main.Actions.ActionSelectWindow =
        m_main.MakeAction("ActionSelectWindow", QStringLiteral("Draw &Select Form"), 0);
    m_main.Actions.ActionAxisSelect =
        m_main.MakeAction("ActionAxisSelect", QStringLiteral("Axis Sele&ct..."), 1);
    m_main.Actions.ActionAxisSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    m_main.Actions.ActionBlockSelect =
        m_main.MakeAction("ActionBlockSelect", QStringLiteral("&Block Select..."), 2);
    m_main.Actions.ActionBlockSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    // No shortcut: Ctrl+S is Project Save's.
    m_main.Actions.ActionPosSelect =
        m_main.MakeAction("ActionPosSelect", QStringLiteral("&Position Select..."), 3);
    m_main.Actions.ActionPosEdit =
        m_main.MakeAction("ActionPosEdit", QStringLiteral("Positio&n Properties..."));
    m_main.Actions.ActionLegendWindow =
        m_main.MakeAction("ActionLegendWindow", QStringLiteral("Text/Arrow/ImageFile Select Form(&L)"));
    for (QAction* a : {m_main.Actions.ActionSelectWindow, m_main.Actions.ActionAxisSelect,
                       m_main.Actions.ActionBlockSelect, m_main.Actions.ActionPosSelect})
        connect(a, &QAction::triggered, this, [this, a] { ActionSelectExecute(a->property("Tag").toInt()); });
    connect(m_main.Actions.ActionPosEdit, &QAction::triggered, this, [this] { ActionPosEditExecute(); });
    connect(m_main.Actions.ActionLegendWindow, &QAction::triggered, this, [this] { m_main.ShowLegendWindow(); });
    // Graph menu: the windows and one item per axis, enabled while the axis has a row.
    m_main.Actions.GraphMenu->addSeparator();
    for (QAction* a : {m_main.Actions.ActionSelectWindow, m_main.Actions.ActionAxisSelect,
                       m_main.Actions.ActionBlockSelect, m_main.Actions.ActionPosSelect,
                       m_main.Actions.ActionPosEdit, m_main.Actions.ActionLegendWindow})
        m_main.Actions.GraphMenu->addAction(a);
    m_main.Actions.AxisMenu = m_main.Actions.GraphMenu->addMenu(QStringLiteral("Axis Pr&operties"));
    m_main.Actions.AxisMenu->setObjectName(QStringLiteral("AxisMenu"));
    for (int i = 0; i < AxisIdCount - 1; ++i) {
        const auto axis = static_cast<TAxisId>(i);
        const int k = i <= PanelCount ? i : i - PanelCount;
        const QString caption = i == 0            ? QStringLiteral("&X Axis")
                                : i <= PanelCount ? QStringLiteral("Y&%1 Axis").arg(k)
                                                  : QStringLiteral("R%1 Axis").arg(k);
        QAction* item = m_main.Actions.AxisMenu->addAction(caption);
        const int tag = AxisMenuTag(axis);
        item->setObjectName(i == 0 ? QStringLiteral("KX1")
                                   : (i <= PanelCount ? QStringLiteral("KY") : QStringLiteral("KR")) +
                                         QString::number(k));
        item->setProperty("Tag", tag);
        m_main.Actions.AxisItems[static_cast<size_t>(i)] = item;
        connect(item, &QAction::triggered, this, [this, tag] { KEditAxisClick(tag); });
    }
    connect(m_main.Actions.GraphMenu, &QMenu::aboutToShow, this, [this] { GraphMenuExecute(); });

    m_main.Actions.ActionOptionDlg =
        m_main.MakeAction("ActionOptionDlg", QStringLiteral("&Option Dialog..."), 0);
    m_main.Actions.OptionMenu->insertAction(m_main.Actions.MIniSameDir, m_main.Actions.ActionOptionDlg);
    connect(m_main.Actions.ActionOptionDlg, &QAction::triggered, this, [this] { ActionOptionDlgExecute(0); });
    const std::array<const char*, 5> pages = {"  &Block...", "  Scale Line(&G)...", "  &Title...",
                                              "  &Scale Text...", "  &Axis Text..."};
    for (int tag = 1; tag <= 5; ++tag) {
        QAction* item = m_main.MakeAction(("OptionPage" + QByteArray::number(tag)).constData(),
                                          QString::fromLatin1(pages[static_cast<size_t>(tag - 1)]), tag);
        m_main.Actions.OptionMenu->insertAction(m_main.Actions.MIniSameDir, item);
        connect(item, &QAction::triggered, this, [this, tag] { ActionOptionDlgExecute(tag); });
    }
    m_main.Actions.OptionMenu->insertSeparator(m_main.Actions.MIniSameDir);
    const std::array<std::pair<const char*, const char*>, 3> defaults = {
        {{"KINI1", "Save tab&le to INI"},
         {"KINI2", "Save to &INI (Kurvex.ini)"},
         {"KdefaultINI1", "Save &default to INI"}}};
    for (int tag = 1; tag <= 3; ++tag) {
        const auto& [name, caption] = defaults[static_cast<size_t>(tag - 1)];
        QAction* item = m_main.MakeAction(name, QString::fromLatin1(caption), tag);
        m_main.Actions.OptionMenu->insertAction(m_main.Actions.MIniSameDir, item);
        connect(item, &QAction::triggered, this, [this, tag] { KINI1Click(tag); });
    }
    m_main.Actions.OptionMenu->insertSeparator(m_main.Actions.MIniSameDir);
}

void TGraphCommands::ActionSelectExecute(int tag)
{
    m_main.ShowSelectWindow(tag - 1);
}

int TGraphCommands::AxisRowForMenuTag(int tag) const
{
    if (tag < -PanelCount || tag > PanelCount)
        return -1;
    const TGraphModel& model = m_main.Project.Model();
    if (tag == 0)
        return model.RowX;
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
    TStringGridModel& axes = *m_main.Project.Model().StrGridAxis;
    if (row < 0 || row >= axes.RowCount())
        return;
    axes.SetRow(row);
    m_main.EditSelectionRow(0);
}

void TGraphCommands::ActionPosEditExecute()
{
    // The current layout row stays what it is.
    m_main.EditSelectionRow(2);
}

void TGraphCommands::GraphMenuExecute()
{
    for (int i = 0; i < AxisIdCount - 1; ++i)
        m_main.Actions.AxisItems[static_cast<size_t>(i)]->setEnabled(
            m_main.Project.Model().AxisField(static_cast<TAxisId>(i)) >= 0);
}

bool TGraphCommands::ChooseFont(TFont& font)
{
    m_main.Timer1->stop();
    const bool confirmed = ExecFontDialog(font);
    m_main.Timer1->start();
    return confirmed;
}

void TGraphCommands::ActionOptionDlgExecute(int tag)
{
    m_main.Timer1->stop();
    TOptionDlg dialog(m_main);
    dialog.PageControl1->setCurrentIndex(OptionPageForTag(tag));
    dialog.FormActivate();
    if (ExecModalDialog(dialog) == QDialog::Accepted) {
        dialog.OKBtnClick();
        m_main.EnableSave();
    } else if (dialog.FontsChanged()) {
        // A font button changes the font at once and Cancel keeps it; the project then has a
        // change to save like any other.
        m_main.EnableSave();
    }
    RememberOptionPage(dialog.PageControl1->currentIndex());
    m_main.Timer1->start();
}

void TGraphCommands::KINI1Click(int tag)
{
    TMemIniFile* settings = m_main.Settings();
    if (settings == nullptr)
        return;
    if (tag == 2)
        m_main.Project.DrawOption.Write(*settings, &m_main.Project);
    else if (tag == 1)
        SaveGridCells(*settings, *m_main.Project.Model().StrGridPos, QStringLiteral("Draw Format"),
                      TDrawFormatRow::FixedRows, TDrawFormatRow::ColCount, true);
    else if (tag == 3)
        m_main.Project.Model().WriteBlockTemplate(*settings);
    m_main.WriteSettingsFile();
}
