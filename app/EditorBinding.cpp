#include "app/EditorBinding.h"

#include "app/Main.h"
#include "dialogs/EditDlg.h"
#include "select/Legend.h"

#include <QAction>

#include <memory>

namespace {

class TProgramEditServices : public TEditDlgServices
{
public:
    explicit TProgramEditServices(TFormMain& main) : m_main(main)
    {
        Model = &main.Project.Model();
        Legend = &main.Project.Annotations();
    }
    TDrawOption& DrawOption() override { return m_main.Project.DrawOption; }
    double DrawingScale() override { return m_main.View.DrawingScale > 0 ? m_main.View.DrawingScale : 0.05; }

private:
    TFormMain& m_main;
};

std::unique_ptr<TProgramEditServices> Services;

} // namespace

void BindEditor(TFormMain& main)
{
    Services = std::make_unique<TProgramEditServices>(main);
    SetEditDlgServices(Services.get());
    main.Project.Annotations().Hooks.EditRow = [](TLegendKind kind) {
        // A row just added has no neighbours to step to while it is being made.
        TEditDlg& dialog = EditDlg();
        dialog.ActionBeforeItem->setVisible(false);
        dialog.ActionNextItem->setVisible(false);
        const bool ok = ExecEditDlg(dialog, epText + static_cast<int>(kind));
        dialog.ActionBeforeItem->setVisible(true);
        dialog.ActionNextItem->setVisible(true);
        return ok;
    };
}

void UnbindEditor(TFormMain& main)
{
    main.Project.Annotations().Hooks.EditRow = nullptr;
    ReleaseEditDlg();
    SetEditDlgServices(nullptr);
    Services.reset();
}
