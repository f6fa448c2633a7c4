// Where the tool windows are at start and at close: their own sections of the settings file
// hold their placement, docking and visibility; the dock sites' keys (section "main") hold
// which window sits in which site.

#include "app/Main.h"

#include "common/IniPlacement.h"
#include "controls/ResizeDockSite.h"
#include "platform/rtl/IniFile.h"

#include <QAction>
#include <QDockWidget>

namespace {

struct TToolWindowEntry
{
    const char* Name;
    bool ShownByDefault;
};

// In the order they are restored and stored.
constexpr TToolWindowEntry ToolWindowEntries[] = {
    {"FormSelect", true},
    {"FormLegend", false},
    {"FormLSQ", false},
};

} // namespace

void TFormMain::RestoreToolWindows(const TMemIniFile& ini)
{
    for (const TToolWindowEntry& entry : ToolWindowEntries) {
        const QString section = QString::fromLatin1(entry.Name);
        QDockWidget* form = findChild<QDockWidget*>(section, Qt::FindDirectChildrenOnly);
        if (form == nullptr)
            continue;
        form->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
        // A window never stored keeps its design place; the dock sites have already taken
        // the windows they list.
        if (ini.SectionExists(section))
            LoadDockFormBounds(ini, *form, section, HostDockSite(*form), true, nullptr);
        form->setVisible(ini.ReadBool(section, QStringLiteral("Visible"), entry.ShownByDefault));
    }
    Actions.ActionEnabledDocking->setChecked(ResizeDockSiteR->Enabled());
}

void TFormMain::StoreToolWindows(TMemIniFile& ini) const
{
    for (const TToolWindowEntry& entry : ToolWindowEntries) {
        const QString section = QString::fromLatin1(entry.Name);
        if (const auto* form = findChild<const QDockWidget*>(section, Qt::FindDirectChildrenOnly))
            SaveDockFormBounds(ini, *form, section);
    }
}
