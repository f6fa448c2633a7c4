#pragma once

#include "common/MessageSink.h"
#include "data/Equation.h"

class AxisTableServices;
class DataFileServices;
class FormatDialogServices;
class MainWindowServices;
class SelectionServices;
class TDataFileFormat;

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
    // The file read is one another program may still be writing: a last line without its line
    // end is left for the next read, which finds it whole.
    bool HoldUnfinishedLine = false;
    // Set when the read of a file failed (a source found damaged or changed while it was read,
    // one that could not be read or extracted): the blocks it would have replaced are kept.
    // Whoever hands it in also puts the loaded-file lists back as they were; the reader then
    // leaves them alone.
    bool* Failed = nullptr;
    void NoteFailed() const
    {
        if (Failed != nullptr)
            *Failed = true;
    }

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
};
