/*
 * Lends the parameter editor what it needs from a main window, mostly by forwarding to the
 * project, view and page. BindEditor hooks the same lazily made editor to the annotation rows.
 */
#include "app/EditorBinding.h"

#include "app/Main.h"
#include "dialogs/EditDlg.h"
#include "select/Legend.h"

#include <QAction>

TProgramEditServices::TProgramEditServices(TFormMain& main) : m_main(main)
{
    // Addresses taken once, so both objects must stay in place while the editor is used.
    Model = &main.Project.Model();
    Legend = &main.Project.Annotations();
}

// Defined here because unique_ptr needs the complete TEditDlg to delete it.
TProgramEditServices::~TProgramEditServices() = default;

TEditDlg& TProgramEditServices::Editor()
{
    if (!m_editor)
        m_editor = std::make_unique<TEditDlg>(*this);
    return *m_editor;
}

void TProgramEditServices::ReleaseEditor()
{
    m_editor.reset();
}

TDrawOption& TProgramEditServices::DrawOption()
{
    return m_main.Project.DrawOption;
}

double TProgramEditServices::DrawingScale()
{
    // A scale of zero or below becomes 0.05, so callers get a positive one.
    return m_main.View.DrawingScale > 0 ? m_main.View.DrawingScale : 0.05;
}

bool TProgramEditServices::ChooseFont(TFont& font)
{
    return m_main.Graph.ChooseFont(font);
}

QString TProgramEditServices::AxisChangeRefusal(int row, const TStringList& cells)
{
    return m_main.AxisChangeRefusal({{row, cells}});
}

void BindEditor(TFormMain& main)
{
    main.Project.Annotations().Hooks.EditRow = [&main](TLegendKind kind) {
        TEditDlg& dialog = main.EditServices.Editor();
        // A row just added has no neighbours to step to while it is being made; an existing
        // row has its steps.
        const bool adding = main.Project.Annotations().AddingRow();
        dialog.ActionBeforeItem->setVisible(!adding);
        dialog.ActionNextItem->setVisible(!adding);
        // The kind is an offset from epText: kind 2 opens page epText + 2.
        const bool ok = ExecEditDlg(dialog, epText + static_cast<int>(kind));
        // The dialog outlives this call, so hidden steps would stay hidden at its next opening.
        dialog.ActionBeforeItem->setVisible(true);
        dialog.ActionNextItem->setVisible(true);
        return ok;
    };
}

void UnbindEditor(TFormMain& main)
{
    // Unhooked first, as a later row edit would make the editor anew.
    main.Project.Annotations().Hooks.EditRow = nullptr;
    main.EditServices.ReleaseEditor();
}
