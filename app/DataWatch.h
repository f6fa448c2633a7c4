#pragma once

#include <QObject>

class TFormMain;

// The main timer: keeps the paste command enabled only while the clipboard holds text for
// loaded data, and re-reads data files that another program keeps writing; also the paste of
// data text from the clipboard. Owned by the main window, whose timer it runs on.
class TDataWatch : public QObject
{
    Q_OBJECT

public:
    explicit TDataWatch(TFormMain& main);
    ~TDataWatch() override;

    // Connects the timer and the paste command, and starts the timer.
    void Start();
    void Timer1Timer();
    void ActionPasteFromClipExecute();

private:
    TFormMain& m_main;
};
