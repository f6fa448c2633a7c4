#pragma once

#include "common/MessageDlg.h"
#include "common/MessageSink.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace kvtest {

// Shows every message as the main window does, through the dialog seam: a test reads it from
// DialogSeam::Shown() and answers it with DialogSeam::PushAnswer. Status-bar messages are kept.
class TSeamSink : public TMessageSink
{
public:
    QStringList StatusTexts;
    int Tell(const TUserMessage& message) override
    {
        // Said without a box, as the window says it: on the status bar.
        if (message.Way == TMessageWay::StatusBar || message.Way == TMessageWay::Said) {
            StatusTexts.append(message.Text);
            return mrNone;
        }
        return ShowTimedMessageDlg(message.Text, message.Kind, message.Buttons, message.DefaultButton,
                                   nullptr, message.Seconds, message.Owner == TMessageOwner::Cursor);
    }
};

// Keeps every message and answers from its queue (mrNone when the queue is empty); shows nothing.
class TRecordingSink : public TMessageSink
{
public:
    std::vector<TUserMessage> Messages;
    std::deque<int> Answers;
    int Tell(const TUserMessage& message) override
    {
        Messages.push_back(message);
        if (Answers.empty())
            return mrNone;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TUserMessage& m : Messages)
            texts.append(m.Text);
        return texts;
    }
};

} // namespace kvtest
