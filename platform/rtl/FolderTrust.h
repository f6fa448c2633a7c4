#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Who besides the user may change a folder, or look into it: the one rule behind every write's
// walk, the settings, the temporary folders and the folder of the remote command socket.
//
// Root may do anything anyway and is never "another user". Another user may reach into a folder
// through the mode's bits for others, through its group (when the group has a member besides
// the user: someone who has it as primary group, or is named in its member list), or through an
// entry of its access list (a named user, a named group, or the owning group, each limited by
// the list's mask). A group the system knows nothing of counts as having other members.

// What is asked of a folder: whether others may change its entries (add, rename, remove), or
// reach into it at all (read, write or search it), as a private folder must not let them.
enum class TFolderAccess
{
    Change,
    Enter,
};

// How a user other than `user` and root may reach into the folder open at `folder` (any
// descriptor, O_PATH too) whose status is `st`, as a short phrase for a message ("mode 0777",
// "an access list entry for user nobody", "group staff, of which alice is a member", "its
// access list cannot be read (...)"); empty when nobody else can. The owner is not judged here.
QString OthersAccessToFolder(int folder, const struct stat& st, uid_t user, TFolderAccess access);

// How a user other than `user` and root would be let write what is made in the folder open at
// `folder` by its default access list, which every new file and folder there takes for its own
// list (limited only by the mode it is made with): a phrase for a message ("a default access
// list entry for user nobody", "... for group staff, of which alice is a member", "... for all
// other users"); empty when no entry gives anyone else write.
QString OthersDefaultAccessInFolder(int folder, const struct stat& st, uid_t user);

// True when a user other than `user` and root may change the entries of the folder open at
// `folder`: it belongs to someone else, or others may write it by its mode, its group or its
// access list (sticky or not: the caller weighs the sticky bit).
bool OthersMayChangeFolder(int folder, const struct stat& st, uid_t user);

// A folder of the user's alone (LinkFollowerUid()), held open from the moment it was judged: a
// real folder (no link) that belongs to the user, that no other user may enter or change, on a
// way no other user can change (every folder above is root's or the user's and closed to others;
// the one it lies in may be sticky, as /tmp, where nobody else can rename or remove it). What
// is made or removed in it goes through Fd(), so a folder put under its name later is never
// reached.
class TPrivateFolder
{
public:
    TPrivateFolder() = default;
    ~TPrivateFolder();
    TPrivateFolder(TPrivateFolder&& other) noexcept;
    TPrivateFolder& operator=(TPrivateFolder&& other) noexcept;
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    // Judges the folder at `path` and holds it; false with the reason, a sentence that names the
    // folder, in *problem: "<folder> does not exist.", "<folder> is a link, not a folder of its
    // own.", "<folder> is not a folder.", "<folder> belongs to another user.", "<folder> is open
    // to other users (<how>).", or what the walk to it found.
    bool Open(const QString& path, QString* problem = nullptr);
    // As Open, but a missing folder is made first (mode 0700) through the folder it lies in,
    // judged as every folder on the way.
    bool Make(const QString& path, QString* problem = nullptr);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    // Opened O_RDONLY | O_DIRECTORY: serves the *at calls, fgetxattr and a listing alike.
    int Fd() const { return m_fd; }
    // The folder's path as it was judged, without a trailing "/".
    const QString& Path() const { return m_path; }
    const struct stat& Stat() const { return m_stat; }

private:
    bool Judge(const QString& path, bool make, QString* problem);
    int m_fd = -1;
    QString m_path;
    struct stat m_stat
    {
    };
};

// Why `folder` cannot serve as a private folder of the user's (TPrivateFolder::Open's reason);
// empty when it can.
QString PrivateFolderProblem(const QString& folder);
