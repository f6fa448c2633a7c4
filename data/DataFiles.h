#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TDataFileFormat;
class TStringList;
struct TReadContext;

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
    virtual ~DataFileServices() = default;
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
    // A read of loaded-file entry `reference` starts, with the file (or archive) as it is now.
    virtual void DataFileReading(const QString& reference, const TFileSignature& signature)
    {
        (void)reference, (void)signature;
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
};

// Read flags, threaded from one ReadDataFile call to the next.
namespace ReadFlags {
constexpr std::uint16_t Force = 1;           // read even when loaded and unchanged
constexpr std::uint16_t NoMissingReport = 2; // the user answered Yes to All
// The user named the files: one loaded and unchanged is offered to be read again, instead of
// being passed over without a word (Yes to All adds Force for the files that follow).
constexpr std::uint16_t AskReopen = 4;
// The timer's re-read of a file that changed, which another program may be writing: a last
// line without its line end is left for the re-read that the file's next change brings,
// however long its writer pauses. A read without this flag takes the file as it stands.
constexpr std::uint16_t Watched = 8;
} // namespace ReadFlags

// A reference made absolute against the format's data folder (the working folder without a
// format); the member part of an archive reference is kept unless `pathOnly`.
QString ResolveDataPath(const TDataFileFormat* format, const QString& reference, bool pathOnly);

// Records a file (or an archive member) with its file date. Returns the entry to read: a new
// entry, or a known one whose file has grown newer; -1 when it is loaded and unchanged.
int RegisterDataFile(const TReadContext& context, const QString& path, const QString& archive);

// Reads one file into blocks: `index` is its loaded-file entry (-1 for a forced re-read),
// `member` the archive member's name when `path` is its extracted copy. Data reading's own
// reader unless a test watches the reads; an empty function puts the own reader back.
using TSourceRead = std::function<void(int index, const QString& path, const QString& member)>;
void SetSourceRead(TSourceRead read);

// Messages (a missing file, a file this project cannot read, a failed read) go to the context's
// sink; a missing file among several asks whether to go on saying so (Yes to All). A file that
// cannot be read (missing, refused, not extracted, found damaged or changed while it was read)
// leaves the project as it was: its blocks, its loaded-file entry and stamp, its modified mark.
// The context's Failed, when given, is set then.
std::uint16_t ReadDataFile(const TReadContext& context, const QString& reference, std::uint16_t flags,
                           bool severalFollow);
std::uint16_t ReadDataFiles(const TReadContext& context, const TStringList& references, std::uint16_t flags);
