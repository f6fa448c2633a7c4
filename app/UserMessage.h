#pragma once

#include "common/MessageSink.h"

#include <QStringList>

class QWidget;

// Shows a message told to a sink as a box: over `mainWindow` when it asks for the main window
// (over the active window while there is none yet), over the active window, or at the mouse
// pointer; with its countdown and default button. The answer of the button pressed.
int ShowUserMessageBox(const TUserMessage& message, QWidget* mainWindow);

// The sink of the start before the main window exists: every message is a box over whatever
// window is active, or at the pointer when it asks for that; a status-bar message, which has
// no bar to go to yet, is kept in `notices` for the main window's status bar.
class TStartMessageSink : public TMessageSink
{
public:
    explicit TStartMessageSink(QStringList* notices) : m_notices(notices) {}
    int Tell(const TUserMessage& message) override;

private:
    QStringList* m_notices;
};
