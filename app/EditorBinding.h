#pragma once

#include "dialogs/EditServices.h"

#include <memory>

class TEditDlg;
class TFormMain;

// The parameter editor's services of a main window: the tables of its project's graph model and
// annotation rows, its project's drawing options and modified mark, and its view's scale. The
// window owns them, and with them the editor of its document, made on these services.
class TProgramEditServices : public TEditDlgServices
{
public:
    explicit TProgramEditServices(TFormMain& main);
    ~TProgramEditServices() override;
    // The parameter editor of the window's document, made on these services when first asked
    // for; it keeps what it showed last (page, row, position) from one opening to the next.
    TEditDlg& Editor();
    // Frees the editor (a later Editor() makes a new one).
    void ReleaseEditor();

    TDrawOption& DrawOption() override;
    double DrawingScale() override;
    // The window's chooser, which holds the timer while it is open.
    bool ChooseFont(TFont& font) override;
    // Judged by the window's page: a change the page drawn now could not be drawn with.
    QString AxisChangeRefusal(int row, const TStringList& cells) override;

private:
    TFormMain& m_main;
    std::unique_ptr<TEditDlg> m_editor;
};

// Lets the window's annotation rows run the window's editor on a row just added. Undone by
// UnbindEditor, which also frees the editor.
void BindEditor(TFormMain& main);
void UnbindEditor(TFormMain& main);
