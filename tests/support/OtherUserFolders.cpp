/*
 * Sets up the folders and access lists with which tests let a second local user change what the
 * superuser's code reads and writes. Owners and modes are set by direct system calls whose failure
 * stops the running test, a link is planted through AsAnotherUser, and the list builders only
 * return entries for the caller to apply.
 */
#include "tests/support/OtherUserFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace kvtest {

void OwnAndMode(const QString& path, uid_t owner, mode_t mode)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0) << path.toStdString();
    // The mode comes last, because a change of owner can clear the set-user-ID and set-group-ID
    // bits.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

bool PlantedByAnotherUser(const QString& target, const QString& link)
{
    // Encoded here: the other user's process calls the system alone.
    const QByteArray from = QFile::encodeName(target);
    const QByteArray at = QFile::encodeName(link);
    return AsAnotherUser([&] { return ::symlink(from.constData(), at.constData()) == 0 ? 0 : 1; }) == 0;
}

std::vector<TAccessEntry> OtherUserMayWrite(unsigned short others)
{
    // The mask caps what the named user gets: with a mask of 5 the entry of 7 would grant no
    // write.
    return {
        {TAccessEntry::UserObj, 7},
        {TAccessEntry::User, 7, kOtherUser},
        {TAccessEntry::GroupObj, 5},
        {TAccessEntry::Mask, 7},
        {TAccessEntry::Other, others},
    };
}

std::vector<TAccessEntry> OthersMayWriteWhatIsMade()
{
    return {{TAccessEntry::UserObj, 7}, {TAccessEntry::GroupObj, 5}, {TAccessEntry::Other, 7}};
}

void MakePrivateAndTeam(const TempDir& dir, const QString& file, const QByteArray& bytes, mode_t teamMode,
                        TPrivateAndTeam& made)
{
    // An ASSERT leaves only the function it stands in, so each call is wrapped to stop here too.
    ASSERT_NO_FATAL_FAILURE(OwnAndMode(dir.Path(), 0, 0755));
    made.Private = dir.File(QStringLiteral("private"));
    ASSERT_TRUE(QDir().mkdir(made.Private));
    ASSERT_NO_FATAL_FAILURE(OwnAndMode(made.Private, 0, 0700));
    made.File = dir.Write(QStringLiteral("private/") + file, bytes);
    made.Team = dir.File(QStringLiteral("team"));
    ASSERT_TRUE(QDir().mkdir(made.Team));
    ASSERT_NO_FATAL_FAILURE(OwnAndMode(made.Team, 0, teamMode));
}

} // namespace kvtest
