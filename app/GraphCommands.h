#pragma once

#include "app/WindowServices.h"

#include <QObject>

class QWidget;
class TFont;
class TProject;
struct TMainActions;

// The Graph and Option menus of the main window: the selection window on a page, the parameter
// editor on an axis or on the current page-layout row, the option dialog and the user's
// defaults in the settings file. Owned by the main window, whose menus it fills; it reaches the
// selection and annotation windows through the tool windows role, and stops the main timer while
// a dialog waits on the user.
class TGraphCommands : public QObject, public TFontChooser
{
    Q_OBJECT

public:
    TGraphCommands(QWidget& window, TProject& project, TMainActions& actions, TMainTimer& timer,
                   TToolWindowServices& tools, TSettingsWriter& settings, TDockSites& docks);
    ~TGraphCommands() override;

    // Makes the commands and puts them into the Graph and Option menus.
    void Build();

    // The parameter editor on the axis row of a menu tag (0 X, 1..5 Y1..Y5, -1..-5 R1..R5):
    // a Y or R axis without a row falls back to the next lower one of its kind; nothing
    // happens when none has a row.
    void KEditAxisClick(int tag);
    // The axis-table row the editor would open for a menu tag; -1 when none.
    int AxisRowForMenuTag(int tag) const;
    // The parameter editor on the current page-layout row.
    void ActionPosEditExecute();
    void ActionSelectExecute(int tag);
    void GraphMenuExecute();
    // The font dialog for other windows: the font changes only when the user confirms.
    bool ChooseFont(TFont& font) override;
    // The option dialog on the page of `tag` (1 to 5), or the page shown last (0); the project
    // is marked modified at OK.
    void ActionOptionDlgExecute(int tag);
    // Stores the user's defaults in the settings file: 1 the page layouts, 2 the drawing
    // options, 3 the block template.
    void KINI1Click(int tag);

private:
    QWidget& m_window;
    TProject& m_project;
    TMainActions& m_actions;
    TMainTimer& m_timer;
    TToolWindowServices& m_tools;
    TSettingsWriter& m_settings;
    TDockSites& m_docks;
};
