#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Who besides the user may change a folder, or look into it: the one rule behind every write's
// walk, the settings and the temporary folders.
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

// True when a user other than `user` and root may change the entries of the folder open at
// `folder`: it belongs to someone else, or others may write it by its mode, its group or its
// access list (sticky or not: the caller weighs the sticky bit).
bool OthersMayChangeFolder(int folder, const struct stat& st, uid_t user);
