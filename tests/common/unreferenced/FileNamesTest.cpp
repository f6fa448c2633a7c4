/*
 * Exercises file helpers against real files in temporary folders: name cleaning, creation times,
 * copying by age, moving to the trash, sizes and the folder dialog. What comes from the
 * surroundings is replaced where a test would otherwise depend on it: the tick source, the
 * environment lookup and the dialog's answer. These replacements have to be in place before the
 * helper is called, and must not outlast the test. Where the file system itself decides the
 * outcome, the expectation is computed from what it reports, or the test is skipped.
 */
#include "common/unreferenced/FileNames.h"

#include "common/MessageDlg.h"
#include "platform/sys/SysEnv.h"
#include "common/FileQuery.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <dirent.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so only a comparison with non-empty content also
// proves that the file exists.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With replace set, each character turns into a full-width or typographic look-alike, otherwise it
// is dropped: C:\a\b.txt becomes Cab.txt. Blanks and a final dot are left alone.
TEST(MakeValidFileName, ReplacesOrRemovesTheNineCharacters)
{
    const struct
    {
        QString text;
        bool replace;
        QString expected;
    } cases[] = {
        {u"C:\\a\\b.txt"_qs, false, u"Cab.txt"_qs},
        {u"C:\\a\\b.txt"_qs, true, u"C：￥a￥b.txt"_qs},
        {u"a/b*c?d\"e<f>g|h"_qs, true, u"a／b＊c？d”e＜f＞g｜h"_qs},
        {u"a/b*c?d\"e<f>g|h"_qs, false, u"abcdefgh"_qs},
        {u""_qs, true, u""_qs},
        {u" plain name. "_qs, false, u" plain name. "_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeValidFileName(c.text, c.replace), c.expected) << c.text.toStdString();
}

TEST(FileCreationTime, ReportsFailureWhenTheTimeCannotBeSet)
{
    kvtest::TempDir dir;
    const QString file = dir.Write(u"f.txt"_qs, "x");
    const QString other = dir.Write(u"g.txt"_qs, "y");
    const TFileTime someTime = DateTimeToFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
    EXPECT_FALSE(SetFileCreationTime(someTime, dir.File(u"missing"_qs)));
    EXPECT_FALSE(CopyFileCreationTime(dir.File(u"missing"_qs), file));
    EXPECT_FALSE(SetFileCreationTime(someTime, file)); // cannot be written here
    // Root may write despite the permission bits, so the read-only case says something only for
    // other users.
    if (geteuid() != 0) {
        QFile::setPermissions(file, QFile::ReadOwner);
        EXPECT_FALSE(SetFileCreationTime(someTime, file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
    TFileTime own;
    if (!GetFileCreationTime(file, own))
        GTEST_SKIP() << "this file system does not record creation times";
    EXPECT_TRUE(SetFileCreationTime(own, file)); // already has it: nothing to write
    EXPECT_TRUE(CopyFileCreationTime(file, file));
    TFileTime otherTime;
    ASSERT_TRUE(GetFileCreationTime(other, otherTime));
    // Both files are written in quick succession and may share a creation time, so the copy is
    // expected to succeed exactly when the times agree.
    EXPECT_EQ(CopyFileCreationTime(other, file), otherTime == own);
}

TEST(FileCreationTime, FileTimeCountsFrom1601)
{
    const TFileTime t = DateTimeToFileTime(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    // From 1601 to 1970 are 134774 days; times 86400 seconds and 10000000 steps of 100 ns that
    // gives 116444736000000000.
    EXPECT_EQ((quint64(t.HighDateTime) << 32) | t.LowDateTime, 116444736000000000ULL);
}

// ReadWrite keeps the content, where WriteOnly would truncate it. A failed ASSERT leaves only this
// helper, not the test that called it.
void SetAge(const QString& path, const QDateTime& moment)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(moment, QFileDevice::FileModificationTime));
}

TEST(CopyIfNewer, CopiesOnlyANewerSource)
{
    // The dates are awaited however long a look takes: the clock its limit is measured with
    // stands still.
    SetTickSource([] { return 0u; });
    // A destructor resets the tick source whichever way the test ends, so the stopped clock does
    // not reach later tests.
    struct TRestore
    {
        ~TRestore() { SetTickSource({}); }
    } restore;
    kvtest::TempDir dir;
    const QString source = dir.Write(u"s.txt"_qs, "new");
    const QString destination = dir.File(u"d.txt"_qs);
    // Mid-minute: dates are compared packed, where a change of minute is a jump of its own.
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0, 40));
    SetAge(source, now);
    EXPECT_TRUE(CopyIfNewer(source, destination)); // a missing destination counts as older
    EXPECT_EQ(ReadAll(destination), QByteArray("new"));

    // Writing stamps the file with the present time, so its age has to be set afterwards.
    dir.Write(u"d.txt"_qs, "old");
    SetAge(destination, now.addSecs(-10)); // within the margin
    EXPECT_FALSE(CopyIfNewer(source, destination));
    EXPECT_EQ(ReadAll(destination), QByteArray("old"));

    SetAge(destination, now.addSecs(-3600));
    EXPECT_TRUE(CopyIfNewer(source, destination));
    EXPECT_EQ(ReadAll(destination), QByteArray("new"));
    EXPECT_FALSE(CopyIfNewer(dir.File(u"missing"_qs), destination));
}

class DeleteToRecycleBinTest : public ::testing::Test
{
protected:
    kvtest::TempDir home;
    kvtest::TempDir work;
    // Declared after home because the lookup reads it: members are destroyed in reverse order, so
    // env goes first.
    TScopedEnv env{[this](const QString& name) -> std::optional<QString> {
        if (name == u"XDG_DATA_HOME")
            return home.Path();
        return std::nullopt;
    }};

    QString Trash() const { return home.Path() + u"/Trash/"_qs; }
};

TEST_F(DeleteToRecycleBinTest, MovesIntoTheTrashWithItsInfo)
{
    EXPECT_EQ(TrashFolder(), Trash());
    const QString file = work.Write(u"a b%.txt"_qs, "data");
    ASSERT_TRUE(DeleteToRecycleBin(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(ReadAll(Trash() + u"files/a b%.txt"_qs), QByteArray("data"));
    // The info file holds the original path percent-encoded except for the slashes: a b%.txt is
    // stored as a%20b%25.txt.
    const QByteArray info = ReadAll(Trash() + u"info/a b%.txt.trashinfo"_qs);
    EXPECT_TRUE(
        info.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(file, "/") + "\nDeletionDate="))
        << info.toStdString();

    // The same name again gets a name of its own; nothing in the trash is replaced.
    work.Write(u"a b%.txt"_qs, "second");
    ASSERT_TRUE(DeleteToRecycleBin(file));
    EXPECT_EQ(ReadAll(Trash() + u"files/a b%.txt"_qs), QByteArray("data"));
    EXPECT_EQ(ReadAll(Trash() + u"files/a b%.txt.2"_qs), QByteArray("second"));
    EXPECT_TRUE(QFile::exists(Trash() + u"info/a b%.txt.2.trashinfo"_qs));
}

TEST_F(DeleteToRecycleBinTest, FoldersAndWildcards)
{
    QDir(work.Path()).mkpath(u"sub/inner"_qs);
    ASSERT_TRUE(DeleteToRecycleBin(work.File(u"sub/"_qs)));
    EXPECT_TRUE(QFileInfo(Trash() + u"files/sub/inner"_qs).isDir());

    work.Write(u"x.log"_qs, "1");
    work.Write(u"y.log"_qs, "2");
    work.Write(u"z.txt"_qs, "3");
    ASSERT_TRUE(DeleteToRecycleBin(work.File(u"*.log"_qs)));
    EXPECT_TRUE(QFile::exists(Trash() + u"files/x.log"_qs));
    EXPECT_TRUE(QFile::exists(Trash() + u"files/y.log"_qs));
    EXPECT_TRUE(QFile::exists(work.File(u"z.txt"_qs)));
}

TEST_F(DeleteToRecycleBinTest, FailuresAreReported)
{
    EXPECT_FALSE(DeleteToRecycleBin(QString()));
    EXPECT_FALSE(DeleteToRecycleBin(work.File(u"missing.txt"_qs)));
    EXPECT_FALSE(DeleteToRecycleBin(work.File(u"*.none"_qs)));
    // The trash cannot go into itself.
    QDir().mkpath(Trash() + u"files"_qs);
    // The folder was created just above, so the refusal does not come from a missing path.
    EXPECT_FALSE(DeleteToRecycleBin(Trash()));
    EXPECT_TRUE(QFileInfo(Trash()).isDir());
}

TEST(GetFileSizeByName, SizesOfFilesAndPatterns)
{
    kvtest::TempDir dir;
    const QString big = dir.File(u"big.bin"_qs);
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 5 GiB is 5368709120 bytes, more than 32 bits can hold, so a size cut to its low half
        // would show.
        ASSERT_TRUE(f.resize(qint64(5) << 30)); // sparse: takes no room
    }
    EXPECT_EQ(GetFileSizeByName(big), qint64(5) << 30);
    dir.Write(u"a.dat"_qs, "12345");
    dir.Write(u"b.dat"_qs, "123");
    EXPECT_EQ(GetFileSizeByName(dir.File(u"a.dat"_qs)), 5);
    EXPECT_EQ(GetFileSizeByName(dir.File(u"missing.dat"_qs)), 0);
    EXPECT_EQ(GetFileSizeByName(dir.File(u"*.none"_qs)), 0);
    EXPECT_EQ(GetFileSizeByName(dir.Path()), 0);

    // The first match in the order the folder lists its entries.
    DIR* d = opendir(QFile::encodeName(dir.Path()).constData());
    ASSERT_NE(d, nullptr);
    QString first;
    // readdir gives the raw order, where a QDir listing would sort by name by default.
    while (const dirent* e = readdir(d)) {
        const QString name = QString::fromLocal8Bit(e->d_name);
        if (first.isEmpty() && name.endsWith(u".dat"))
            first = name;
    }
    closedir(d);
    EXPECT_EQ(GetFileSizeByName(dir.File(u"?.dat"_qs)), first == u"a.dat" ? 5 : 3);
}

TEST(SelectFolder, CancelKeepsNothingAndOkTakesTheFolder)
{
    kvtest::EnsureApp();
    DialogSeam::Reset();
    kvtest::TempDir dir;
    QString folder = dir.File(u"missing"_qs);
    DialogSeam::PushAnswer(QDialog::Rejected);
    EXPECT_FALSE(SelectFolder(folder, u"Choose"_qs));
    EXPECT_EQ(folder, QString()); // a folder that does not exist is not offered
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Caption, u"Choose"_qs);

    folder = dir.Path();
    DialogSeam::PushAnswer(QDialog::Accepted);
    EXPECT_TRUE(SelectFolder(folder, u"Choose"_qs));
    // Canonical paths are compared, since the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(dir.Path()).canonicalPath());
    DialogSeam::Reset();
}

} // namespace
