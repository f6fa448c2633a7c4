#pragma once

#include "common/MessageSink.h"
#include "data/Equation.h"

#include <QString>

#include <cstdint>

class AxisTableServices;
class DataFileServices;
class FormatDialogServices;
class MainWindowServices;
class SelectionServices;
class TDataFileFormat;

// How a read came about, which decides where what it has to say is said.
enum class TReadWay : std::uint8_t
{
    // The user asked for it (a menu, a drop, the command line, a project opened, another
    // process's open of a file): a box over the window says what failed.
    Asked,
    // Text another process sent: nobody may be at the window, so no box; the sender learns
    // why from the read's outcome.
    Sent,
    // The timer's re-read of a file that changed: no box, the data of the last good read stay,
    // and the watcher says why on the status bar and reads the file again when it changes.
    Watched,
};

// What a read came to: whether it failed, whether it gave no row, and why (the reason alone,
// without the file's name, as the status bar and a sender take it).
struct TReadOutcome
{
    bool Failed = false;
    // The read went through (or, for a read whose no row is a failure, failed) and gave no row
    // to any block.
    bool NoRow = false;
    QString Reason;
};

// What one read needs of the program above data reading, handed in by whoever starts the read
// (the project, a window, a test): the project's side (format, options, loaded-file lists, the
// status bar), the graph model's blocks and axis table, the format dialog, and the sink every
// message of the read goes to. A member left null reads as absent: no model gives no blocks,
// no sink shows nothing.
struct TReadContext
{
    MainWindowServices* Main = nullptr;
    SelectionServices* Selection = nullptr;
    DataFileServices* Files = nullptr;
    AxisTableServices* AxisTable = nullptr;
    FormatDialogServices* FormatDialog = nullptr;
    TMessageSink* Messages = nullptr;
    TReadWay Way = TReadWay::Asked;
    // The file read is one another program may still be writing: a last line without its line
    // end is left for the next read, which finds it whole.
    bool HoldUnfinishedLine = false;
    // The read under way keeps the tables it replaces until it has ended, and gives them back
    // when it fails: a reader inside it needs no keeping of its own.
    bool KeptRead = false;
    // A read of a file that gives no row is a failed one: the blocks it replaced come back and
    // it is said as a failure (an open whose answer is its outcome). Otherwise a read the user
    // asked for that finds no row stands, said, and its file stays loaded (a logger's file that
    // holds its column names alone yet is read again when it grows).
    bool NoRowFails = false;
    // Where the read's outcome goes; null when its starter does not ask. A failed read keeps the
    // blocks it would have replaced; whoever started it (TDataRead) puts the loaded-file lists
    // back as they were.
    TReadOutcome* Outcome = nullptr;

    // The one way a read says why it failed: recorded in the outcome and, for a read the user
    // asked for, shown in a box (`shown`, or the reason itself when that is empty). A failure
    // with nothing to say (the user already answered a box about it) gives empty texts.
    void FailRead(const QString& reason, const QString& shown = QString(),
                  TMessageOwner owner = TMessageOwner::Main) const;
    // Why a read that went through gave no row: said the same way, and no failure.
    void SayNoRow(const QString& reason, const QString& shown = QString()) const;
    bool ReadFailed() const { return Outcome != nullptr && Outcome->Failed; }

    // The project's data-file format; null without one.
    TDataFileFormat* Format() const;
    // The project's validity limit of values (a row needs two valid ones); the default without
    // a project. It cannot change while one read runs.
    double InvalidValueCheck() const;
    // The evaluator of the model read into, for cells that hold an expression; null without a
    // model.
    TEvaluateEquation Evaluator() const;
    // An error, warning or information box over the main window; the answer of its button.
    int Tell(const QString& text, TMsgDlgType kind = mtError, TMsgDlgButtons buttons = mbOKOnly,
             TMessageOwner owner = TMessageOwner::Main) const
    {
        return TellUser(Messages, TUserMessage{text, kind, buttons, owner, TMessageWay::Box});
    }
    // Why something was not done, said without a box (the user has just answered the question
    // that decided it, or nobody could).
    void Say(const QString& text) const
    {
        TellUser(Messages, TUserMessage{text, mtWarning, mbOKOnly, TMessageOwner::Main, TMessageWay::Said});
    }
};
