#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TLibraryLoader;
class TMessageSink;

// Members of .lzh and .zip archives as data files. A member is referred to as the archive's
// path, "|" and the member's name. The .lzh route goes through the archive library in the
// program's folder, loaded for each operation and freed right after; the .zip route through
// the zip helpers of common/.

inline constexpr char LhaLibraryName[] = "libunlha32.so";
// Only tells the zip route apart; nothing by this name is ever loaded.
inline constexpr char ZipLibraryName[] = "libunzip32.so";

struct TArchiver
{
    QString LibraryName;
    QString EntryPrefix; // "Unlha" or "UnZip"
    bool IsZip() const { return EntryPrefix == QLatin1String("UnZip"); }
};

// By the extension alone: ".zip" in any letter case is the zip route, anything else .lzh.
TArchiver SelectArchiver(const QString& archivePath);

// The folder the archive library is loaded from (absolute) and the loader that loads it.
// Defaults: the program's own folder and the system loader. Tests point them elsewhere.
void SetArchiveLibrarySite(const QString& programDir, TLibraryLoader* loader);
QString ArchiveLibraryPath();

// The parts of a reference between its "|" (one part for a plain path), each as it stands: a
// double quote is a character of a file's name like any other, so "north.csv" in quotes is not
// north.csv, which another user may have put beside it.
QStringList ReferenceParts(const QString& reference);

// Splits "archive|member" at the first two "|" parts (more are ignored): reference becomes
// the member, archive the archive path. A plain path leaves reference alone and empties
// archive. True when the file to open (the archive, or the plain file) exists.
bool SplitArchivePath(QString& reference, QString& archive);

// The name the file of an archive's member is given when it is extracted: the file's name a
// read of the member names its blocks after.
QString MemberFileName(const QString& member, const QString& archive);

// Extracts one member into a fresh folder of its own (mode 0700), made inside folder (empty:
// the temporary folder, or the user's private folder where other users can change that one, see
// SafeTempDir), so the extraction can neither replace a file already there nor be removed later
// together with somebody else's file. The folder is held by its descriptor from the moment it is
// made: the writing goes through it, and so does every removal. On success member becomes the
// full path of the extracted file. Failures tell `messages` why (missing library, failed
// extraction, no folder that only the user can change).
//
// With `whileRead` a big .zip member is inflated on a thread of its own while the caller reads
// it: the call returns as soon as the file is there, the in-place text read takes its bytes as
// they come (MemberUnderExtraction), and whoever reads the file otherwise first waits for the
// whole member (FinishMemberExtraction). Only a text read asks for it.
bool ExtractArchiveMember(QString& member, const QString& archive, const QString& folder,
                          TMessageSink* messages, bool whileRead = false);

// A member still being extracted while it is read: its size as the archive declares it (the
// file's size once it is whole), and how the extraction stands.
struct TMemberExtraction
{
    qint64 Size = 0;
    // Waits a moment for more bytes: until the extraction ends, or until the byte at `at` has
    // come (briefly, where the extraction does not tell). False once it has ended; `reason` then
    // says why it failed, empty when it did not.
    bool Wait(QString& reason, qint64 at = -1);
    // Copies the member's bytes from `from` on that are still held in memory, up to count, to
    // `to`; answers how many (0 when the byte at `from` is not held: not come yet, or only in
    // the file by now).
    qint64 CopyHeld(qint64 from, qint64 count, char* to);

    std::mutex Mutex;
    std::condition_variable Changed;
    bool Done = false;
    QString Failure; // why the extraction failed, in words for the user
    std::thread Thread;
    // The file being written, open for reading: the member's own name, or the private name an
    // archive library writes under before it gives the whole member its name.
    int Fd = -1;

    // The read in place is done with the member's bytes before `before`: they leave memory.
    void Release(qint64 before);
    // Whether the byte at `at` has come but is neither held nor in the file any more.
    bool Gone(qint64 at);

    // A .zip member inflated here, or an .lzh member the archive library hands out in pieces, is
    // not written whole while it is read: fresh pages of a file of hundreds of megabytes cost
    // more than the inflating. Its pieces stay in memory until the
    // read is done with them, a few megabytes at most while the read keeps up, and only its head
    // goes to the file (what the format dialog shows later). Whoever needs the whole file after
    // all (a read that could not be done in place) has it written by FinishMemberExtraction.
    struct TPiece
    {
        qint64 At = 0;
        qint64 Size = 0;
        std::unique_ptr<char[]> Bytes;
    };
    std::vector<std::shared_ptr<TPiece>> Held;  // in member order
    std::vector<std::shared_ptr<TPiece>> Spare; // out of Held, for the next pieces
    qint64 Produced = 0;      // bytes of the member that have come
    qint64 InFile = 0;        // the bytes [0, InFile) are in the file
    qint64 ReleasedBefore = 0;
    int Waiting = 0;          // reading threads waiting for bytes not come yet
    bool Counted = false;     // Produced tells how far the member has come
    bool Finishing = false;   // the read is over: nothing is held for it any more
    bool Abandoned = false;   // the rest of the member is not wanted from this extraction
    bool WholeInFile = true;  // false while only the head is in the file
    QString Member;           // the member's name in the archive
    // Writes the whole member to the file when that is needed (why says why it failed).
    std::function<bool(QString& why)> WriteWhole;
};

// The extraction under way of the file at path (ExtractArchiveMember with whileRead), or null.
std::shared_ptr<TMemberExtraction> MemberUnderExtraction(const QString& path);

// Waits until the extraction of the file at path has ended (at once when there is none); false,
// with why in `reason`, when it failed: the file is then not the whole member. With wholeFile
// the member is then in the file whole, written now if only its head was; without it the
// file holds at least the member's first FormatPreviewBytes and tells by its size that more
// follows.
bool FinishMemberExtraction(const QString& path, QString* reason, bool wholeFile = true);

// Deletes an extracted member and the fresh folder ExtractArchiveMember made for it, once its
// extraction has ended. Only a folder this run made for an extraction is removed, with what the
// extraction left in it, through the folder's descriptor: a link or another folder that was put
// under its name is never followed.
void DeleteExtractedMember(const QString& path);

enum class TListResult
{
    Listed,     // the member names are in the list (possibly none)
    NoLibrary,  // the archive library or one of its entry points is missing
    Unreadable, // the archive could not be opened
};

// The member names of an archive in archive order; shows no message.
TListResult ListArchiveMembers(const QString& archive, QStringList& members);

// Message texts.
QString LibraryNotFoundText(const TArchiver& archiver);
QString ExtractFailedText(const QString& member);
// The same with why, on a line of its own, when there is a reason.
QString ExtractFailedText(const QString& member, const QString& reason);
QString ArchiveUnreadableText(const QString& archive);
