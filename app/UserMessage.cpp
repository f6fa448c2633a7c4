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
    return message.Way == TMessageWay::Box ? ShowUserMessageBox(message, nullptr) : mrNone;
}
