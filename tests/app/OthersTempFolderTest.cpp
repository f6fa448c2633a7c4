// The program started as `main` starts it with TMPDIR naming another user's folder, open to all
// but sticky as /tmp is: members of the user's own archives that another process opens (remote
// command 1001) are unpacked into the user's private folder, never into that one, where the
// other user could rename the program's folder aside and put a link to the user's files in its
// place for the clean-up to follow.

#include "tests/app/HostileRun.h"
#include "tests/support/LzhWriter.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::Utf16;

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Rows of two numbers up to about `bytes`.
QByteArray Rows(qint64 bytes)
{
    QByteArray csv = "x,y\n";
    csv.reserve(bytes + 64);
    for (int i = 0; csv.size() < bytes; ++i)
        csv += QByteArray::number(i) + ',' + QByteArray::number(i % 977) + '\n';
    return csv;
}

} // namespace

// Small members are unpacked whole, big ones (8 MiB and more) read while they are inflated with
// their head in a file; a damaged big member fails at its end. None of them makes anything in
// the other user's folder, every file of the user's folder keeps its bytes, and each member that
// is sound is read and drawn.
TEST(OthersTempFolder, MembersAreNeverUnpackedIntoAnotherUsersTemporaryFolder)
{
    kvtest::TempDir dir;
    const QString shared = dir.File(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    if (kvtest::AsAnotherUser([] { return 0; }) < 0)
        GTEST_SKIP() << "another user's folder needs the superuser's rights";
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    // A folder's change time moves with every entry made or removed in it: set long ago, it
    // tells whether anything came and went.
    const timespec longAgo[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(shared).constData(), longAgo, 0), 0);

    const QByteArray small = "x,y\n1,2\n2,4\n3,9\n";
    const QByteArray big = Rows(9 << 20);
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("small.csv"), small);
    zip.Add(QStringLiteral("data.csv"), big);
    kvtest::TLzhMember bad{"", "bad.csv", big};
    bad.Packed = kvtest::LzhLiteralLh5(big);
    bad.Method = "-lh5-";
    bad.BadCrc = true;
    // The user's own folder: the archives beside other files, one of them named as a member.
    const QString users = dir.File(QStringLiteral("v"));
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("big.zip"), zip.Bytes()},
        {QStringLiteral("big.lzh"),
         kvtest::LzhArchive({{"", "small.csv", small}, {"", "data.csv", big}, bad})},
        {QStringLiteral("data.csv"), "the user's own data\n"},
        {QStringLiteral("notes.txt"), "notes"},
        {QStringLiteral("plan.kvx"), "[Kurvex]\r\n"},
        {QStringLiteral("photo.png"), "not really"},
    };
    ASSERT_TRUE(QDir().mkpath(users));
    for (const auto& [name, bytes] : files)
        dir.Write(QStringLiteral("v/") + name, bytes);

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start(
        {}, "offscreen", nullptr,
        {QStringLiteral("QT_LOGGING_RULES=*.warning=false"), QStringLiteral("TMPDIR=") + shared}))
        << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    const struct
    {
        const char* Reference;
        bool Sound;
    } members[] = {
        {"big.zip|small.csv", true}, {"big.zip|data.csv", true}, {"big.lzh|small.csv", true},
        {"big.lzh|data.csv", true},  {"big.lzh|bad.csv", false},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.Reference);
        const QString reference = users + u'/' + QString::fromLatin1(m.Reference);
        const int answer = kvtest::SendRemoteCommand(program.Socket(), 1001, Utf16(reference));
        if (m.Sound) {
            EXPECT_EQ(answer, 1) << program.Stderr().toStdString();
            kvtest::ExpectAnExport(program, dir, 1);
        } else {
            EXPECT_GE(answer, 0) << program.Stderr().toStdString();
        }
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, longAgo[1].tv_sec) << "something was made in the other user's folder";
        EXPECT_TRUE(QDir(shared).isEmpty());
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(ReadAll(users + u'/' + name), bytes) << name.toStdString();
    }
}
