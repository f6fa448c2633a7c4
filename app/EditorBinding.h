#pragma once

#include "dialogs/EditServices.h"

class TFormMain;

// The parameter editor's services of a main window: the tables of its project's graph model and
// annotation rows, its project's drawing options and modified mark, and its view's scale. The
// window owns them and hands them to the editor wherever it opens it.
class TProgramEditServices : public TEditDlgServices
{
public:
    explicit TProgramEditServices(TFormMain& main);
    TDrawOption& DrawOption() override;
    double DrawingScale() override;
    // The window's chooser, which holds the timer while it is open.
    bool ChooseFont(TFont& font) override;

private:
    TFormMain& m_main;
};

// Lets the window's annotation rows run the editor, on the window's services, on a row just
// added. Undone by UnbindEditor, which also frees the editor.
void BindEditor(TFormMain& main);
void UnbindEditor(TFormMain& main);
