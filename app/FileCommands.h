#pragma once

#include "app/WindowServices.h"
#include "common/LazyWindow.h"

#include <QStringList>

class QWidget;
class TDesktopCommands;
class TFormatFileDlg;
class TMessageSink;
class TProject;
struct TMainActions;

// The File menu of the main window: opening projects and data files (also from the recent lists
// and from archives), saving, the data-file format, and the recent lists shown in the menus.
// Owned by the main window, over which its dialogs open. It opens and saves the project, reads
// data into it, fills the recent lists' menus and sets the states of the commands that show
// them; the main timer stands still while a dialog waits on the user.
class TFileCommands
{
public:
    TFileCommands(QWidget& window, TMessageSink& messages, TProject& project, TMainActions& actions,
                  TMainTimer& timer, TCommandStates& commands, TRecentListChecks& recent,
                  TLazyWindow<TFormatFileDlg>& formatDlg, TDesktopCommands& desktop);

    // Opens a project (tag 0), or starts a new one from a data file (tag 1).
    void ActionOpenKVXExecute(int tag);
    void ActionOpenDataExecute();
    void ActionHistoryOpenExecute();
    // With a sender the "LastOpen" file list is written too. False when the write failed
    // (after the message).
    bool ActionSaveKVXExecute(bool withSender);
    bool ActionSaveAsKVXExecute();
    void ActionEditKVXExecute(bool withSender);
    void ActionReOpenKvxExecute(int index);
    void ActionReOpenDataExecute(int index);
    // The recent lists into the menus: 0 both, 1 projects, 2 data files.
    void FileMenuExecute(int which = 0);
    void MIniSameDirClick();
    // A .lzh or .zip named without a member as the members the user chooses in the archive
    // dialog, each as the archive, "|" and the member: one for a new project, any number
    // otherwise (`filter` the dialog's file types; empty for all). Empty when the dialog is left
    // with Cancel. Any other name comes back alone.
    QStringList ArchiveMembersChosen(const QString& path, bool single, const QString& filter = QString());

private:
    QWidget& m_window;
    TMessageSink& m_messages;
    TProject& m_project;
    TMainActions& m_actions;
    TMainTimer& m_timer;
    TCommandStates& m_commands;
    TRecentListChecks& m_recent;
    TLazyWindow<TFormatFileDlg>& m_formatDlg;
    TDesktopCommands& m_desktop;
};
