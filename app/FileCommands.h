#pragma once

class TFormMain;

// The File menu of the main window: opening projects and data files (also from the recent lists
// and from archives), saving, the data-file format, and the recent lists shown in the menus.
// Owned by the main window, over which its dialogs open.
class TFileCommands
{
public:
    explicit TFileCommands(TFormMain& main);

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

private:
    TFormMain& m_main;
};
