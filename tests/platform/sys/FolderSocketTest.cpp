#include "platform/sys/FolderSocket.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool Answers(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answered;
}

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

} // namespace

// The socket lives only in a private folder of the user's, and what it leaves there is its own:
// a folder others may enter is refused with its reason; a socket nobody listens on any more is
// replaced, a living one is not; closing removes the socket, but not another one put under its
// name meanwhile.
TEST(FolderSocket, ListensOnlyInAPrivateFolderAndRemovesOnlyItsOwnSocket)
{
    kvtest::TempDir dir;
    const QString open = dir.File(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    TFolderSocket refused;
    QString error;
    EXPECT_FALSE(refused.Listen(open + QStringLiteral("/s.sock"), &error));
    EXPECT_EQ(error, open + QStringLiteral(" is open to other users (mode 0755)."));
    EXPECT_EQ(Entries(open), QStringList{});

    const QString path = dir.File(QStringLiteral("s.sock"));
    {
        TFolderSocket first;
        ASSERT_TRUE(first.Listen(path, &error)) << error.toStdString();
        EXPECT_TRUE(Answers(path));
        TFolderSocket second;
        EXPECT_FALSE(second.Listen(path, &error));
        EXPECT_EQ(error, QStringLiteral("Another window already listens on ") + path);
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
        // Given up for dead: its socket is moved aside and stays behind it.
        ASSERT_EQ(::rename(QFile::encodeName(path).constData(),
                           QFile::encodeName(path + QStringLiteral(".old")).constData()),
                  0);
    }
    ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".old")).constData(),
                       QFile::encodeName(path).constData()),
              0);
    EXPECT_FALSE(Answers(path));
    TFolderSocket later;
    ASSERT_TRUE(later.Listen(path, &error)) << error.toStdString();
    EXPECT_TRUE(Answers(path));
    EXPECT_EQ(Entries(dir.Path()), (QStringList{QStringLiteral("open"), QStringLiteral("s.sock")}));

    // Another window took the name while this one still ran.
    TFolderSocket other;
    const QString aside = dir.File(QStringLiteral("aside"));
    ASSERT_TRUE(QDir().mkdir(aside));
    ASSERT_EQ(::chmod(QFile::encodeName(aside).constData(), 0700), 0);
    ASSERT_TRUE(other.Listen(aside + QStringLiteral("/s.sock"), &error)) << error.toStdString();
    ASSERT_EQ(::rename(QFile::encodeName(aside + QStringLiteral("/s.sock")).constData(),
                       QFile::encodeName(path).constData()),
              0);
    later.Close();
    EXPECT_TRUE(Answers(path));
}
