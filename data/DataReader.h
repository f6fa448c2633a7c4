#pragma once

#include "data/ReadContext.h"
#include "data/ReadState.h"

#include <QString>

class TStream;

// Reads one source into the tables of its blocks by the project's data-file format: a data
// file (fileIndex its entry in the loaded-file lists), the clipboard text or the bytes of
// `stream`. Blocks that this read added and left empty are dropped at the end. A read of a
// file that fails (a member found damaged once it is inflated whole, a file another program
// rewrote or cut shorter while it was read) tells the context's sink why, names the file, and
// leaves the blocks as they were before it: none of its rows stay. Unless the context watches
// for failures (TReadContext::Failed), it also takes the file off the loaded-file lists. When
// memberName is given, `path` is a temporary extraction and is deleted afterwards.
//
// The clipboard and another process's text are said too when they give no row at all. With
// `problem` given, what would be shown in a box goes there instead (empty when the read gave
// rows): a read another process asked for has nobody to answer a box.
void ReadDataSource(const TReadContext& context, int source, TStream* stream, int fileIndex,
                    const QString& path, const QString& memberName, QString* problem = nullptr);

// Whether the read under way is a watched re-read (see TWatchedRead below): its readers raise
// what they would otherwise report in a message box of their own.
bool InWatchedRead();

// Tells the watched re-read under way why the read of its file failed before its data were
// reached (an archive member that could not be unpacked); false when no watched re-read is under
// way, and the caller says it itself.
bool FailWatchedRead(const QString& reason);

// Whether the read under way of a file keeps the tables it replaces until it ends, and gives
// them back when it fails: a reader inside it needs no keeping of its own.
bool InKeptRead();

// A re-read of a file that the program watches for changes (automatic re-reading). While one
// lives, a read that fails, or gives no row to any block, keeps the data it would have replaced
// and the file's loaded-file entry, and shows no message box: the watcher learns why from
// Failed and Reason and says so itself, and reads the file again when it changes.
class TWatchedRead
{
public:
    TWatchedRead();
    ~TWatchedRead();
    TWatchedRead(const TWatchedRead&) = delete;
    TWatchedRead& operator=(const TWatchedRead&) = delete;

    bool Failed() const { return m_failed; }
    const QString& Reason() const { return m_reason; }
    void Fail(const QString& reason)
    {
        m_failed = true;
        m_reason = reason;
    }

private:
    TWatchedRead* m_outer;
    bool m_failed = false;
    QString m_reason;
};
