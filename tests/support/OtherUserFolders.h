#pragma once
// Folders another local user (kOtherUser) may change, for the tests of what such a user can make
// of the program's reads and writes there. The folders are made by the superuser standing in for
// the user; another user's part is played by AsAnotherUser.

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QString>

#include <vector>

#include <sys/types.h>

namespace kvtest {

// Gives `path` the owner (as its user and its group) and the mode; fails the test where it cannot.
void OwnAndMode(const QString& path, uid_t owner, mode_t mode);

// The other user's link `link` -> `target`, made by them; whether they could.
bool PlantedByAnotherUser(const QString& target, const QString& link);

// An access list that lets the other user change the folder, as "setfacl -m u:OTHER:rwx" gives,
// all others having `others` (4 read, 2 write, 1 search).
std::vector<TAccessEntry> OtherUserMayWrite(unsigned short others = 0);
// A default access list that gives all others write on what is made in the folder.
std::vector<TAccessEntry> OthersMayWriteWhatIsMade();

// The user's private folder and a team folder beside it.
struct TPrivateAndTeam
{
    QString Private; // "private", the user's alone (0700)
    QString File;    // the user's file in it
    QString Team;    // "team", with the mode asked for
};
// Makes `dir` enterable by others (0755), the private folder holding `file` with `bytes`, and the
// team folder with `teamMode`, all the superuser's; fails the test where it cannot.
void MakePrivateAndTeam(const TempDir& dir, const QString& file, const QByteArray& bytes, mode_t teamMode,
                        TPrivateAndTeam& made);

} // namespace kvtest
