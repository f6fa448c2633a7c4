/*
 * Turns a message told to a sink into a timed dialog; before the main window exists, a message for
 * any other way joins a list.
 */
#include "app/UserMessage.h"

#include "common/MessageDlg.h"

int ShowUserMessageBox(const TUserMessage& message, QWidget* mainWindow)
{
    QWidget* owner = message.Owner == TMessageOwner::Main ? mainWindow : nullptr;
    return ShowTimedMessageDlg(message.Text, message.Kind, message.Buttons, message.DefaultButton, owner,
                               message.Seconds, message.Owner == TMessageOwner::Cursor);
}

int TStartMessageSink::Tell(const TUserMessage& message)
{
    if (message.Way == TMessageWay::Box)
        return ShowUserMessageBox(message, nullptr);
    // Without a list the text is dropped.
    if (m_notices != nullptr)
        m_notices->append(message.Text);
    return mrNone;
}
