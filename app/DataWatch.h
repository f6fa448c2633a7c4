#pragma once

#include "app/WindowServices.h"

#include <QObject>

class QWidget;
class TProject;
struct TMainActions;

// The main timer: keeps the paste command enabled only while the clipboard holds text for
// loaded data, and re-reads data files that another program keeps writing; also the paste of
// data text from the clipboard. Owned by the main window, whose timer it runs on: it reads the
// project's data files, sets the paste command, says on the status line when a watched file
// cannot be read, and draws the graph again when one changed.
class TDataWatch : public QObject
{
    Q_OBJECT

public:
    TDataWatch(QWidget& window, TProject& project, TMainActions& actions, TMainTimer& timer,
               TStatusLine& status, TGraphRedraw& view, TCommandStates& commands);
    ~TDataWatch() override;

    // Connects the timer and the paste command, and starts the timer.
    void Start();
    void Timer1Timer();
    void ActionPasteFromClipExecute();

private:
    QWidget& m_window;
    TProject& m_project;
    TMainActions& m_actions;
    TMainTimer& m_timer;
    TStatusLine& m_status;
    TGraphRedraw& m_view;
    TCommandStates& m_commands;
};
