#pragma once

#include "data/ReadContext.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TDataFileFormat;
class TStream;
class TStringList;
struct TReadContext;
struct TReadResume;

// What a data file looked like when it was last looked at. The packed file age steps in two
// seconds, so a file that grows twice within one slot is told apart by its size and its exact
// modification time; the status change time tells a file whose permissions were mended.
struct TFileSignature
{
    bool Exists = false;
    qint64 Size = -1;
    qint64 Modified = 0; // nanoseconds since the epoch
    qint64 Changed = 0;  // nanoseconds since the epoch
    bool operator==(const TFileSignature&) const = default;
};

// The signature of whatever the path names now (links followed); Exists is false when nothing is there.
TFileSignature FileSignature(const QString& path);

// What opening data files asks of the project and the graph model: the loaded-file lists, the
// save action, the project-file test and the update bracket of the block tree and grid. The
// project implements it and hands it in with the read's context (TReadContext::Files); tests
// hand in a fake. Archive members are extracted and sources read here, by data reading itself.
class DataFileServices
{
public:
    DataFileServices();
    virtual ~DataFileServices();
    DataFileServices(const DataFileServices&) = delete;
    DataFileServices& operator=(const DataFileServices&) = delete;
    // References relative to the data folder and their packed file dates, entry for entry. They
    // are saved with the project: a read changes them only through the steps below, each made
    // through the project's command.
    virtual const TStringList& DataFiles() const = 0;
    virtual const std::vector<std::int32_t>& DataFileAges() const = 0;
    // Recent data files, newest first.
    virtual TStringList& DataFileHistory() = 0;
    // Joins a data file to the loaded files: a change of the project.
    void AddDataFile(const QString& reference, std::int32_t stamp);
    // The stamp of entry `index` after the file was read again. The project keeps it to know
    // when the file changes; a newer stamp is no change the user made.
    void SetDataFileAge(int index, std::int32_t stamp);
    // Drops entry `index` of the loaded data files and their age stamps.
    virtual void ForgetDataFile(int index);
    // Whether the project is modified.
    virtual bool ProjectModified() const { return false; }
    // A read's file entry as it stood before the read, and the project's mark.
    struct TEntryBefore
    {
        int Entry = -1;
        QString Reference;
        std::int32_t Age = 0;
        bool Modified = false;
    };
    // The loaded-file entry of a file (or an archive member); -1 when it has none.
    int FindLoadedEntry(const TDataFileFormat& format, const QString& path, const QString& archive) const;
    TEntryBefore EntryBefore(const TDataFileFormat& format, const QString& path, const QString& archive) const;
    // A read that failed puts back what it changed: its file's entry and stamp as they were (none
    // when it had none), and the project unmodified when it was so before.
    void PutBackFailedRead(const TDataFileFormat& format, const QString& path, const QString& archive,
                           const TEntryBefore& before);
    virtual bool IsProjectFile(const QString& path, bool quiet) = 0;
    // Why a file that bears a project's name cannot be opened as one (too big, or over the
    // bounds of a project), to be said after its path; empty for any other file. Such a file
    // is no data either.
    virtual QString ProjectRefusal(const QString& path)
    {
        (void)path;
        return QString();
    }
    // Reads one file into blocks: `index` is its loaded-file entry (-1 for a forced re-read),
    // `member` the archive member's name when `path` is its extracted copy. Data reading's own
    // reader; a test that watches the reads puts itself in between.
    virtual void ReadSource(const TReadContext& context, int index, const QString& path, const QString& member);
    // A read of loaded-file entry `reference` starts, with the file (or archive) as it is now.
    virtual void DataFileReading(const QString& reference, const TFileSignature& signature)
    {
        (void)reference, (void)signature;
    }
    // A read of a data file went through and the file stays loaded.
    virtual void DataFileRead() {}
    // Where the last read of loaded-file entry `reference` ended, for a watched re-read that
    // takes up from there (see TReadResume): taken by the read, and given back renewed once it
    // went through. Null when there is none; a project that keeps none reads files whole.
    virtual std::shared_ptr<TReadResume> TakeReadResume(const QString& reference)
    {
        (void)reference;
        return nullptr;
    }
    virtual void KeepReadResume(const QString& reference, std::shared_ptr<TReadResume> resume)
    {
        (void)reference, (void)resume;
    }

protected:
    // The lists as the steps change them.
    virtual TStringList& LoadedFiles() = 0;
    virtual std::vector<std::int32_t>& LoadedAges() = 0;
    // Runs one step as the project's command: `change` makes it and answers whether the project
    // differs now.
    virtual void ChangeDataFiles(const QString& /*name*/, const std::function<bool()>& change) { change(); }
    // The project's changes are let go (a failed read found it unmodified).
    virtual void LetGoChanges() {}

private:
    struct TLoadedKeysHolder;
    mutable std::unique_ptr<TLoadedKeysHolder> m_loadedKeys;
};

// Read flags, threaded from one file's read to the next.
namespace ReadFlags {
// A file that gives no row is a failed open: the project is left as it was (the file's blocks of
// its last read, its loaded-file entry, the modified mark) and the read is said as a failure. An
// open whose answer is its outcome (another process's, a new project's) reads so.
constexpr std::uint16_t NoRowFails = 8;
constexpr std::uint16_t Force = 1;           // read even when loaded and unchanged
constexpr std::uint16_t NoMissingReport = 2; // the user answered Yes to All
// The user named the files: one loaded and unchanged is offered to be read again, instead of
// being passed over without a word (Yes to All adds Force for the files that follow).
constexpr std::uint16_t AskReopen = 4;
} // namespace ReadFlags

// A reference made absolute against the format's data folder (the working folder without a
// format); the member part of an archive reference is kept unless `pathOnly`.
QString ResolveDataPath(const TDataFileFormat* format, const QString& reference, bool pathOnly);

// Records a file (or an archive member) with its file date. Returns the entry to read: a new
// entry, or a known one whose file has grown newer; -1 when it is loaded and unchanged.
int RegisterDataFile(const TReadContext& context, const QString& path, const QString& archive);

// How a read of data ended.
enum class TReadEnd : std::uint8_t
{
    Read,      // read, and it gave rows
    NoRow,     // read, and it gave no row to any block; the file stays loaded
    Failed,    // refused or failed (with NoRowFails, no row too): the project is as it was
    Unchanged, // loaded and unchanged, so not read again (or the user chose not to)
    Skipped,   // no data (a project file among the data files): not read
};

// What one read came to, for whoever asked for it to answer and report from: there is no other
// way to learn it.
struct [[nodiscard]] TReadResult
{
    TReadEnd End = TReadEnd::Failed;
    // Why it failed or gave no row (the reason alone, without the file's name, as the status
    // bar and a sender take it); empty when it did neither.
    QString Reason;
    // The read flags for the next file of a list.
    std::uint16_t Flags = 0;

    bool GaveRows() const { return End == TReadEnd::Read; }
    bool Failed() const { return End == TReadEnd::Failed; }
    // The file is open: read with rows, or loaded and unchanged.
    bool Opened() const { return End == TReadEnd::Read || End == TReadEnd::Unchanged; }
};

// One read of data: a file or an archive member into the project, or text handed over. It holds
// the checks every route makes (the name, the file there and readable, no project file too big
// to be one, no book read as text), the unpacking of a member, the rollback of a read that
// fails (the file's blocks, its loaded-file entry and stamp, the modified mark as they were),
// and what it says, where its way says it (TReadWay): a box for a read the user asked for, the
// outcome alone for a watched re-read and for text another process sent. Every route (a new
// project's file, a file read into the project, a drop, another process's open or text, the
// timer's re-read) reads through one.
class TDataRead
{
public:
    TDataRead(const TReadContext& context, TReadWay way);
    ~TDataRead();
    TDataRead(const TDataRead&) = delete;
    TDataRead& operator=(const TDataRead&) = delete;

    // Before there is a format to read by (a new project's detection looks at the file): the
    // checks, and a member unpacked. False, said the read's way, when the file cannot be read;
    // otherwise Path() is the file to look at. The unpacked member is the one File() of the same
    // reference reads, and goes with the read when nothing reads it.
    bool Open(const QString& reference);
    const QString& Path() const { return m_path; }

    // Reads a data file (a reference, relative to the data folder, "archive|member" for a
    // member) into the project. A missing file among several asks whether to go on saying so
    // (Yes to All); one loaded and unchanged is passed over unless Force, or offered again with
    // AskReopen. Answers how it ended, with the flags for the next file.
    TReadResult File(const QString& reference, std::uint16_t flags, bool severalFollow);

    // Reads text handed over (DataSources::Clipboard, or Message with its bytes in `stream`).
    TReadResult Text(int source, TStream* stream);

private:
    // The result of the read as its outcome stands, read or not.
    TReadResult Result(std::uint16_t flags) const;
    bool Check(const QString& resolved, const QString& archive, const QString& path, bool exists,
               std::uint16_t& flags, bool severalFollow);
    bool Unpack(QString& path, const QString& archive, bool whileRead);
    void Fail(const QString& reason, const QString& shown);

    TReadContext m_context;
    TReadOutcome m_outcome;
    QString m_path;
    // A member Open unpacked, for the read of it that follows.
    QString m_unpacked, m_unpackedArchive, m_unpackedMember;
};

// Reads the files one after the other, each a read the user asked for.
std::uint16_t ReadDataFiles(const TReadContext& context, const TStringList& references, std::uint16_t flags);
