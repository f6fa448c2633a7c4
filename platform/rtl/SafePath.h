#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

// Every file the program writes, creates or removes is reached by one walk: from "/" part by
// part, each folder opened by descriptor without following a link, and each part judged as it
// is reached. The work then happens through the descriptor of the folder that was judged, so a
// folder swapped for a link after the walk changes nothing: the descriptor still names the
// folder that was judged, whatever its name now leads to.
//
// A link is followed (its target walked the same way, ".." after it going to the folder the
// link led into, as the kernel does) only when nobody else could have put it there. Two degrees
// of trust:
enum class TPathTrust {
    // A path the user named. Any folder may hold the file, a team's shared one too; a link is
    // followed when the folder it lies in cannot be changed by another user
    // (OthersMayChangeFolder), or when it belongs to the user or root and lies in a sticky
    // folder of root's or the user's, where nobody else can have given it its name.
    Named,
    // A file the program chooses for itself (settings, the file-type registration, the update
    // script). Every folder on the way belongs to root or the user and may be changed by others
    // only when it is sticky and above the file's own folder; no link lies in a folder that
    // another user may change.
    Own,
    // As Own, but the file's own folder may also be a sticky folder others may add to (as /tmp),
    // for a file the caller creates itself: others cannot rename or remove it there.
    OwnInSticky,
};

// The end of a walk: the folder the last part lies in, held open, and that part's name.
class TJudgedPath
{
public:
    TJudgedPath() = default;
    ~TJudgedPath();
    TJudgedPath(TJudgedPath&& other) noexcept;
    TJudgedPath& operator=(TJudgedPath&& other) noexcept;
    TJudgedPath(const TJudgedPath&) = delete;
    TJudgedPath& operator=(const TJudgedPath&) = delete;

    // The folder, opened with O_PATH: usable as the folder of the *at calls.
    int Folder() const { return m_folder; }
    // The last part's name inside Folder(); never "." or "..", never a link that was followed.
    const QByteArray& Name() const { return m_name; }
    // The folder's path as the walk reached it, for messages.
    const QString& FolderPath() const { return m_folderPath; }
    QString FilePath() const;
    // Whether something is there under Name(), and what (not following a link).
    bool Exists() const { return m_exists; }
    const struct stat& Stat() const { return m_stat; }
    // The walk stopped at a folder that does not exist yet (only when the caller let it):
    // Folder() is the nearest one that does, Name() the first part missing.
    bool FolderMissing() const { return m_folderMissing; }
    // The last part of the path named was a link, and Name() is where it led.
    bool ThroughLink() const { return m_throughLink; }

private:
    friend struct TPathWalker;
    int m_folder = -1;
    QByteArray m_name;
    QString m_folderPath;
    bool m_exists = false;
    bool m_folderMissing = false;
    bool m_throughLink = false;
    struct stat m_stat
    {
    };
};

// How a walk ends.
struct TWalkOptions
{
    TPathTrust Trust = TPathTrust::Named;
    // Follow a link in the last part (a save replaces the file a link names); without it the
    // link itself is the last part (removing a link removes the link).
    bool FollowLast = true;
    // Make the missing folders on the way (mkdirat through the judged folder).
    bool MakeFolders = false;
    // Stop without failing at the first missing folder (FolderMissing() tells).
    bool StopAtMissing = false;
};

// The system's words for an error number, for the reasons the door gives.
QString SystemReason(int error);

// Walks `path` (made absolute against the current folder) and judges every part. False with
// errno set and the reason in *problem, a sentence that names the path: "<path> is a link in
// <folder>, a folder that other users can change.", "<folder> belongs to another user.",
// "<folder> is a folder that other users can change.", or the system's reason for a part that
// cannot be reached ("<path> cannot be looked at (<reason>)."). *refused tells a judgement from
// a failure of the system.
bool WalkPath(const QString& path, const TWalkOptions& options, TJudgedPath& out, QString* problem = nullptr,
              bool* refused = nullptr);

// Walks to the entry `path` names itself, a link there taken as the link (what a removal
// removes), with the trust given; as WalkPath otherwise.
bool WalkToEntry(const QString& path, TPathTrust trust, TJudgedPath& out, QString* problem = nullptr);

// Opens (or with O_CREAT makes) the file at `path` through a judged walk; the descriptor, or -1
// with errno set and the reason in *problem. O_NOFOLLOW and O_CLOEXEC are always added: the
// walk already followed what may be followed. Opened to be written (or emptied), a file of
// another user's is refused ("<path> belongs to another user.", *refused set) and left as it
// was: O_TRUNC empties only the user's own.
int OpenJudgedFile(const QString& path, TPathTrust trust, int flags, mode_t mode, QString* problem = nullptr,
                   bool* refused = nullptr);
// Removes the file (or the link itself) at `path` through a judged walk of its folder.
bool RemoveJudgedFile(const QString& path, TPathTrust trust, QString* problem = nullptr);

// Whether a new file can be made in the folder: a probe under a fresh name is made and removed
// through the walked folder, so it never lands anywhere else. False with errno set and, for a
// refusal of the walk, the reason in *problem (*refused tells).
bool CanCreateFileIn(const QString& folder, QString* problem = nullptr, bool* refused = nullptr);

// Tests only: called once a save has walked its path and holds the folder, before anything is
// written there; a test swaps folders for links in between.
void SetAfterWalkHookForTests(std::function<void()> hook);
void RunAfterWalkHook();
// The user whom the link rule checks links against (the process's own, unless a test chose).
uid_t LinkFollowerUid();
