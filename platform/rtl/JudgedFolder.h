#pragma once

#include "platform/rtl/FolderAt.h"
#include "platform/rtl/SafePath.h"

#include <QString>
#include <QStringList>

// Folders reached by the same judged walk as every write (SafePath.h) and then held by their
// descriptors: what is made, listed or removed in them afterwards goes through FolderAt.h.

// Walks to the folder at `path` and opens it for listing and as the folder of the FolderAt
// calls. The folder is judged as a file's own folder is: with TPathTrust::OwnInSticky it may be a
// sticky folder others add to (as /tmp), with TPathTrust::Own not. -1 with errno set and the
// reason in *problem, a sentence that names the path.
int OpenJudgedFolder(const QString& path, TPathTrust trust, QString* problem = nullptr,
                     bool* refused = nullptr);

// Makes the last folder of `path` with mode 0700 in the folder it lies in, as the walk with
// TPathTrust::Own judged it. A folder of the user's own already there (not a link) is closed to
// others. True when it was made or something is there already (the caller judges what); false
// with the reason in *problem when the walk refuses the way or nothing can be made.
bool MakePrivateFolder(const QString& path, QString* problem = nullptr);

// Removes what lies at `path`, a folder with everything in it, through the folder it lies in as
// the walk judged it with `trust`. A link in the last part is removed as a link, never followed;
// inside the folder nothing is followed either.
bool RemoveJudgedTree(const QString& path, TPathTrust trust, QString* problem = nullptr);

// The names in the folder at `path` (judged as OpenJudgedFolder does), "." and ".." left out.
bool ListJudgedFolder(const QString& path, TPathTrust trust, QStringList& names, QString* problem = nullptr);
