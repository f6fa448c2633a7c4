#pragma once

#include "common/MessageDlg.h"

#include <QString>

#include <cstdint>

// The one way a message reaches the user from below the windows: data reading, the graph
// model and the drawing say what they have to say to a sink, and only the window that
// implements it decides how it is shown. A test records instead, so nothing opens a box.

// Where a message box stands.
enum class TMessageOwner : std::uint8_t
{
    Main,   // over the program's main window
    Active, // over whichever window is active now (the main window, a dialog, or none)
    Cursor, // at the mouse pointer, wherever the user is looking
};

// How a message is shown.
enum class TMessageWay : std::uint8_t
{
    Box,       // a modal message box
    StatusBar, // the main window's status bar, nothing asked
    // Why something the user or another process asked for was not done, where a box would
    // hold up whoever waits for the outcome (the user has just answered the question it
    // follows, or nobody can): the status bar and the error output, nothing asked.
    Said,
};

struct TUserMessage
{
    QString Text;
    // Error, warning, information, or a question asked for confirmation.
    TMsgDlgType Kind = mtError;
    // More than one button asks the user; the answer is the modal result of the one pressed.
    TMsgDlgButtons Buttons = mbOKOnly;
    TMessageOwner Owner = TMessageOwner::Main;
    TMessageWay Way = TMessageWay::Box;
    // A box that closes by itself after this many seconds, answering as its default button
    // would (0: it waits for the user).
    unsigned Seconds = 0;
    // The button Enter presses and a countdown answers, when the box shows it.
    int DefaultButton = mbOK;
};

class TMessageSink
{
public:
    virtual ~TMessageSink() = default;
    // Tells the user and answers the modal result of the button pressed (mrNone when nobody
    // answered; a status-bar message answers mrNone).
    virtual int Tell(const TUserMessage& message) = 0;
};

// Tells through `sink`; without one nothing is shown and the answer is mrNone.
inline int TellUser(TMessageSink* sink, const TUserMessage& message)
{
    return sink != nullptr ? sink->Tell(message) : mrNone;
}
