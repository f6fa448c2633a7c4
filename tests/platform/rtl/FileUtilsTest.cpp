#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FolderAt.h"
#include "platform/rtl/Streams.h"

#include "tests/support/CurrentDir.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <vector>
#include <cmath>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

using kvtest::ScopedCurrentDir;

// The local time as a file modification time.
void SetModified(const QString& path, int year, int month, int day, int hour, int minute, int second)
{
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    struct utimbuf times {};
    times.actime = times.modtime = mktime(&local);
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

// Only "/" separates folders; "\\" is a character of a name, as any other.
TEST(FileUtils, SplittingPathsAtSlashesOnly)
{
    struct Case {
        QString path, filePath, fileDir, fileName, fileExt;
    } cases[] = {
        {u"/a/b/c.txt"_qs, u"/a/b/"_qs, u"/a/b"_qs, u"c.txt"_qs, u".txt"_qs},
        {u"C:\\d\\run.1.csv"_qs, QString(), QString(), u"C:\\d\\run.1.csv"_qs, u".csv"_qs},
        {u"dir\\sub/file"_qs, u"dir\\sub/"_qs, u"dir\\sub"_qs, u"file"_qs, QString()},
        {u"/file.tar.gz"_qs, u"/"_qs, u"/"_qs, u"file.tar.gz"_qs, u".gz"_qs},
        {u"\\file"_qs, QString(), QString(), u"\\file"_qs, QString()},
        {u"noext"_qs, QString(), QString(), u"noext"_qs, QString()},
        {u"/a.b/c"_qs, u"/a.b/"_qs, u"/a.b"_qs, u"c"_qs, QString()},
        {u"x.d\\c"_qs, QString(), QString(), u"x.d\\c"_qs, u".d\\c"_qs},
        {u".bashrc"_qs, QString(), QString(), u".bashrc"_qs, u".bashrc"_qs},
        {u"name."_qs, QString(), QString(), u"name."_qs, u"."_qs},
        {u"/a/b/"_qs, u"/a/b/"_qs, u"/a/b"_qs, QString(), QString()},
        {u"データ/測定.csv"_qs, u"データ/"_qs, u"データ"_qs, u"測定.csv"_qs, u".csv"_qs},
        {QString(), QString(), QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
        EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
        EXPECT_EQ(ExtractFileName(c.path), c.fileName);
        EXPECT_EQ(ExtractFileExt(c.path), c.fileExt);
    }
}

TEST(FileUtils, ChangingExtensionsAndTrailingSeparators)
{
    struct ExtCase {
        QString path, ext, expected;
    } exts[] = {
        {u"a/b.txt"_qs, u".csv"_qs, u"a/b.csv"_qs},
        {u"a.b/c"_qs, u".x"_qs, u"a.b/c.x"_qs},
        {u"a.b\\c"_qs, u".x"_qs, u"a.x"_qs},
        {u"C:\\d\\run.1.csv"_qs, u".kvx"_qs, u"C:\\d\\run.1.kvx"_qs},
        {u"f.txt"_qs, QString(), u"f"_qs},
        {u"f"_qs, QString(), u"f"_qs},
        {QString(), u".kvx"_qs, u".kvx"_qs},
    };
    for (const auto& c : exts)
        EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.expected) << c.path.toStdString();

    struct TrailCase {
        QString path, included, excluded;
    } trails[] = {
        {QString(), u"/"_qs, QString()},     {u"/"_qs, u"/"_qs, u"/"_qs},       {u"a"_qs, u"a/"_qs, u"a"_qs},
        {u"a/"_qs, u"a/"_qs, u"a"_qs},       {u"a\\"_qs, u"a\\/"_qs, u"a\\"_qs},   {u"/x/y"_qs, u"/x/y/"_qs, u"/x/y"_qs},
    };
    for (const auto& c : trails) {
        EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.included) << c.path.toStdString();
        EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.excluded) << c.path.toStdString();
    }
}

TEST(FileUtils, ExpandingAndRelatingPaths)
{
    kvtest::TempDir dir;
    const QString cwd = QDir(dir.Path()).canonicalPath();
    ScopedCurrentDir inside(cwd);

    struct Case {
        QString path, expected;
    } cases[] = {
        {u"x.csv"_qs, cwd + u"/x.csv"_qs},
        {u"sub\\..\\y.csv"_qs, cwd + u"/sub\\..\\y.csv"_qs},
        {u"./a/./b"_qs, cwd + u"/a/b"_qs},
        {u"/a/./b/../c"_qs, u"/a/c"_qs},
        {u"/a//b"_qs, u"/a/b"_qs},
        {u"/../../x"_qs, u"/x"_qs},
        {u"/.."_qs, u"/"_qs},
        {u"/a/b/"_qs, u"/a/b/"_qs},
        {u"\\srv\\share\\f"_qs, cwd + u"/\\srv\\share\\f"_qs},
        {u"/a/b/.."_qs, u"/a"_qs},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFileName(c.path), c.expected) << c.path.toStdString();

    struct RelCase {
        QString base, dest, expected;
    } rels[] = {
        {u"/p/proj.kvx"_qs, u"/p/data/a.csv"_qs, u"data/a.csv"_qs},
        {u"/p/sub/proj.kvx"_qs, u"/p/a.csv"_qs, u"../a.csv"_qs},
        {u"/p/"_qs, u"/q/r/a.csv"_qs, u"../q/r/a.csv"_qs},
        {u"/p/x.kvx"_qs, u"/p/x.csv"_qs, u"x.csv"_qs},
        {u"/p/ab/x.kvx"_qs, u"/p/abc/y.csv"_qs, u"../abc/y.csv"_qs}, // folder names, not text prefixes
        {u"/p\\proj.kvx"_qs, u"/p\\d\\a.csv"_qs, u"p\\d\\a.csv"_qs},
        {u"proj.kvx"_qs, cwd + u"/d/a.csv"_qs, u"d/a.csv"_qs},
    };
    for (const auto& c : rels)
        EXPECT_EQ(ExtractRelativePath(c.base, c.dest), c.expected) << c.base.toStdString() << " " << c.dest.toStdString();
}

TEST(FileUtils, ExistenceAndFolders)
{
    kvtest::TempDir dir;
    const QString file = dir.Write("f.txt", "x");
    const QString dangling = dir.File("dangling");
    ASSERT_EQ(symlink(QFile::encodeName(dir.File("nowhere")).constData(), QFile::encodeName(dangling).constData()), 0);
    const QString dirLink = dir.File("dirlink");
    ASSERT_EQ(symlink(QFile::encodeName(dir.Path()).constData(), QFile::encodeName(dirLink).constData()), 0);

    struct Case {
        const char* name;
        QString path;
        bool file, fileNoFollow, folder, folderNoFollow;
    } cases[] = {
        {"file", file, true, true, false, false},
        {"folder", dir.Path(), false, false, true, true},
        {"missing", dir.File("none"), false, false, false, false},
        {"dangling link", dangling, false, true, false, false},
        {"link to a folder", dirLink, false, true, true, false},
        {"empty", QString(), false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(c.path), c.file);
        EXPECT_EQ(FileExists(c.path, false), c.fileNoFollow);
        EXPECT_EQ(DirectoryExists(c.path), c.folder);
        EXPECT_EQ(DirectoryExists(c.path, false), c.folderNoFollow);
    }

    EXPECT_TRUE(ForceDirectories(dir.File("a/b/c")));
    EXPECT_TRUE(DirectoryExists(dir.File("a/b/c")));
    EXPECT_TRUE(ForceDirectories(dir.File("a/b/c/"))); // already there
    EXPECT_FALSE(ForceDirectories(dir.File("f.txt/sub")));
    EXPECT_FALSE(ForceDirectories(QString()));

    EXPECT_FALSE(DeleteFile(dir.File("a")));       // a folder is not deleted
    EXPECT_FALSE(DeleteFile(dir.File("none")));
    EXPECT_TRUE(DeleteFile(dangling));             // the link itself
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_FALSE(FileExists(file));
}

TEST(FileUtils, RenameCopyAndMove)
{
    kvtest::TempDir dir;
    const QString a = dir.Write("a.txt", "A");
    const QString b = dir.Write("b.txt", "B");
    const QString c = dir.File("c.txt");

    EXPECT_FALSE(RenameFile(a, b)); // target exists: both stay
    EXPECT_EQ(FileBytes(a), "A");
    EXPECT_EQ(FileBytes(b), "B");
    EXPECT_TRUE(RenameFile(a, c));
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(FileBytes(c), "A");

    EXPECT_TRUE(ReplaceFile(c, b)); // replaces
    EXPECT_FALSE(FileExists(c));
    EXPECT_EQ(FileBytes(b), "A");

    // Copy: an existing destination is overwritten only when asked.
    const QString src = dir.Write("src.bin", QByteArray("s\0rc", 4));
    ASSERT_EQ(chmod(QFile::encodeName(src).constData(), 0640), 0);
    const QString dst = dir.Write("dst.bin", "old");
    EXPECT_FALSE(CopyFile(src, dst, false));
    EXPECT_EQ(FileBytes(dst), "old");
    EXPECT_TRUE(CopyFile(src, dst, true));
    EXPECT_EQ(FileBytes(dst), QByteArray("s\0rc", 4));
    EXPECT_TRUE(CopyFile(src, dir.File("new.bin"), false));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(dir.File("new.bin")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(CopyFile(dir.File("missing"), dst, true));
    EXPECT_EQ(FileBytes(dst), QByteArray("s\0rc", 4));
    EXPECT_FALSE(CopyFile(src, dir.File("no/such/folder/x"), true));
    EXPECT_FALSE(CopyFile(dir.Path(), dir.File("x"), true)); // a folder is not a file
    // No half-made copies are left behind.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << QDir(dir.Path()).entryList().join(u' ').toStdString();

    // Move: refuses an existing destination.
    EXPECT_FALSE(MoveFile(src, dst));
    EXPECT_TRUE(FileExists(src));
    EXPECT_TRUE(MoveFile(src, dir.File("moved.bin")));
    EXPECT_FALSE(FileExists(src));
    EXPECT_EQ(FileBytes(dir.File("moved.bin")), QByteArray("s\0rc", 4));
    EXPECT_FALSE(MoveFile(dir.File("missing"), dir.File("m2")));
}

TEST(FileUtils, PackedFileDates)
{
    kvtest::TempDir dir;
    const QString f = dir.Write("f.txt", "x");

    SetModified(f, 2024, 3, 15, 13, 45, 31);
    // 2024-03-15: (44 << 9 | 3 << 5 | 15); 13:45:31: (13 << 11 | 45 << 5 | 31 / 2)
    EXPECT_EQ(FileAge(f), 0x586F6DAF);
    double when = 0;
    ASSERT_TRUE(FileAge(f, when));
    EXPECT_NEAR(when, 45366 + (13 * 3600 + 45 * 60 + 31) / 86400.0, 1e-9);

    SetModified(f, 1975, 6, 1, 0, 0, 0);
    EXPECT_EQ(FileAge(f), -1); // before the packed range
    EXPECT_EQ(FileAge(dir.File("missing")), -1);
    EXPECT_EQ(FileAge(dir.Path()), -1);
    double untouched = 7;
    EXPECT_FALSE(FileAge(dir.File("missing"), untouched));
    EXPECT_EQ(untouched, 7);

    struct Case {
        const char* name;
        qint32 packed;
        double dateTime;
    } cases[] = {
        {"afternoon, odd second rounded down", static_cast<qint32>(0x586F6DAF), 45366 + 49530 / 86400.0},
        {"first packed instant", 0x00210000, 29221.0},
        {"last packed instant", static_cast<qint32>(0xFF9FBF7Du), 75971 + (86400 - 2) / 86400.0},
        {"leap day", PackFileDate(2000, 2, 29, 12, 0, 0), 36585.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(FileDateToDateTime(c.packed), c.dateTime, 1e-9);
        EXPECT_EQ(DateTimeToFileDate(c.dateTime), c.packed);
    }
    EXPECT_EQ(DateTimeToFileDate(45366 + 49531 / 86400.0), static_cast<qint32>(0x586F6DAF)); // 2-second steps
    EXPECT_EQ(DateTimeToFileDate(45366 + 86399.9999 / 86400.0), PackFileDate(2024, 3, 16, 0, 0, 0));

    struct Bad {
        const char* name;
        qint32 packed;
    } bad[] = {
        {"month 0", PackFileDate(2000, 0, 1, 0, 0, 0)},
        {"month 13", PackFileDate(2000, 13, 1, 0, 0, 0)},
        {"30 February", PackFileDate(2001, 2, 29, 0, 0, 0)},
        {"day 0", PackFileDate(2000, 1, 0, 0, 0, 0)},
        {"hour 24", PackFileDate(2000, 1, 1, 24, 0, 0)},
        {"minute 60", PackFileDate(2000, 1, 1, 0, 60, 0)},
        {"second 60", PackFileDate(2000, 1, 1, 0, 0, 60)},
    };
    for (const auto& c : bad)
        EXPECT_EQ(FileDateToDateTime(c.packed), 0.0) << c.name;

    EXPECT_EQ(DateTimeToFileDate(29220.5), 0);     // 1979-12-31
    EXPECT_EQ(DateTimeToFileDate(75972.0), 0);     // 2108-01-01
    EXPECT_EQ(DateTimeToFileDate(std::nan("")), 0);
    EXPECT_EQ(PackFileDate(1979, 12, 31, 0, 0, 0), -1);
}

TEST(FileUtils, MatchesMask)
{
    struct Case {
        QString name, masks;
        bool matches;
    } cases[] = {
        {u"Data.CSV"_qs, u"*.csv"_qs, true},
        {u"data.csv"_qs, u"*.txt;*.csv"_qs, true},
        {u"a.csv"_qs, u" *.txt ; *.CSV "_qs, true},
        {u"a.csv"_qs, u"*.txt"_qs, false},
        {u"abc"_qs, u"a?c"_qs, true},
        {u"ac"_qs, u"a?c"_qs, false},
        {u"abbc"_qs, u"a?c"_qs, false},
        {u"file"_qs, u"*.*"_qs, false}, // the dot is a character like any other
        {u"file.x"_qs, u"*.*"_qs, true},
        {u"b1.dat"_qs, u"[a-c]?.dat"_qs, true},
        {u"B1.dat"_qs, u"[a-c]?.dat"_qs, true},
        {u"d1.dat"_qs, u"[a-c]?.dat"_qs, false},
        {u"d1.dat"_qs, u"[!a-c]?.dat"_qs, true},
        {u"x.dat"_qs, u"[xyz].dat"_qs, true},
        {u"a[b"_qs, u"a[b"_qs, true}, // an unclosed set is a plain character
        {u"ÄB.txt"_qs, u"äb.TXT"_qs, true},
        {u"aXbXc"_qs, u"*b*c"_qs, true},
        {u"abcd"_qs, u"*b"_qs, false},
        {u"run.1.csv"_qs, u"ru*.1.csv"_qs, true},
        {QString(), u"*"_qs, true},
        {u"abc"_qs, QString(), false},
        {u"abc"_qs, u";;"_qs, false},
        {u"x.lzh"_qs, u"*.zip;*.lzh"_qs, true},
        {u"abXab"_qs, u"*ab"_qs, true},     // the star must give back what it took
        {u"aaa.csv.bak"_qs, u"*.csv"_qs, false},
        // Many stars over a long name: answered without trying every split.
        {QString(80, u'a'), u"*a*a*a*a*a*a*a*a*a*a*a*a*b"_qs, false},
        {QString(80, u'a') + u'b', u"*a*a*a*a*a*a*a*a*a*a*a*a*b"_qs, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.masks), c.matches) << c.name.toStdString() << " ~ " << c.masks.toStdString();
}

TEST(FileUtils, EnvironmentVariables)
{
    const QString name = u"KURVEX_TEST_VARIABLE"_qs;
    EXPECT_TRUE(SetEnvironmentVariable(name, u"C:\\Temp ä"_qs));
    EXPECT_EQ(GetEnvironmentVariable(name), u"C:\\Temp ä"_qs);
    EXPECT_TRUE(SetEnvironmentVariable(name, QString()));
    EXPECT_TRUE(qgetenv("KURVEX_TEST_VARIABLE").isNull());
    EXPECT_EQ(GetEnvironmentVariable(name), QString());
    EXPECT_FALSE(SetEnvironmentVariable(u"A=B"_qs, u"x"_qs));
    EXPECT_FALSE(SetEnvironmentVariable(QString(), u"x"_qs));
}

} // namespace

namespace {

QStringList FolderEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(SaveFileBytes, WriteFailureKeepsTheOldFile)
{
    // Small saves are the ones a buffered writer only flushes when it commits: every size
    // must fail before the old file is touched.
    kvtest::TempDir dir;
    for (const qint64 size : {qint64(300), qint64(5000), qint64(100000)}) {
        const QString path = dir.Write(u"settings.ini"_qs, "old content");
        const QByteArray bytes(size, 'n');
        QString error;
        bool saved = true;
        {
            kvtest::FileSizeLimit limit(200);
            saved = SaveFileBytes(path, bytes, &error);
        }
        EXPECT_FALSE(saved) << size;
        EXPECT_TRUE(error.contains(u"settings.ini"_qs)) << error.toStdString();
        EXPECT_EQ(FileBytes(path), QByteArray("old content")) << size;
        EXPECT_EQ(FolderEntries(dir.Path()), QStringList{u"settings.ini"_qs}) << size;
    }
    // A new file that cannot be written completely is not left behind at all.
    kvtest::FileSizeLimit limit(200);
    EXPECT_FALSE(SaveFileBytes(dir.File(u"new.ini"_qs), QByteArray(1000, 'n')));
    EXPECT_EQ(FolderEntries(dir.Path()), QStringList{u"settings.ini"_qs});
}

TEST(SaveFileBytes, FullDiskKeepsTheOldFile)
{
    kvtest::TinyFileSystem disk(64);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QString path = disk.Write(u"project.ini"_qs, "[old]\r\nk=1\r\n");
    disk.FillUp();
    for (const qint64 size : {qint64(10), qint64(4096), qint64(20000)}) {
        QString error;
        EXPECT_FALSE(SaveFileBytes(path, QByteArray(size, 'n'), &error)) << size;
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
        EXPECT_EQ(FileBytes(path), QByteArray("[old]\r\nk=1\r\n")) << size;
        EXPECT_EQ(FolderEntries(disk.Path()), (QStringList{u"filler"_qs, u"project.ini"_qs})) << size;
    }
    // With room again the same save goes through.
    disk.Free();
    ASSERT_TRUE(SaveFileBytes(path, QByteArray(20000, 'n')));
    EXPECT_EQ(FileBytes(path), QByteArray(20000, 'n'));
    EXPECT_EQ(FolderEntries(disk.Path()), QStringList{u"project.ini"_qs});
}

TEST(SaveFileBytes, ReplacesOnlyRegularFiles)
{
    kvtest::TempDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkdir(u"folder"_qs));
    const QString fifo = dir.File(u"pipe"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& name : {u"folder"_qs, u"pipe"_qs}) {
        QString error;
        EXPECT_FALSE(SaveFileBytes(dir.File(name), "x", &error)) << name.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(dir.File(u"folder"_qs)).isDir());
    EXPECT_EQ(FolderEntries(dir.Path()), (QStringList{u"folder"_qs, u"pipe"_qs}));
    EXPECT_FALSE(SaveFileBytes(QString(), "x"));
    EXPECT_FALSE(SaveFileBytes(dir.File(u"missing/x.ini"_qs), "x"));

    // A new file gets what the umask allows, an existing one keeps its mode.
    const QString made = dir.File(u"made.ini"_qs);
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(SaveFileBytes(made, "1"));
    ::umask(mask);
    auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    EXPECT_EQ(modeOf(made), 0644u);
    ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0640), 0);
    ASSERT_TRUE(SaveFileBytes(made, "2"));
    EXPECT_EQ(modeOf(made), 0640u);
    EXPECT_EQ(FileBytes(made), QByteArray("2"));
}

// A link that another user could have put in a folder, or given its name there, must not aim
// a save at a file of this user: in a folder another user may change (theirs, or open to others,
// sticky or not) only the user's own links and root's are followed, and those only in a sticky
// folder of root's or the user's, where nobody else can rename them. Links in folders only root
// and the user may change are followed as before.
TEST(SaveFileBytes, OtherUsersLinksInSharedFoldersAreRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give links to another user (see the next test)";
    constexpr uid_t other = 4242;
    kvtest::TempDir dir;
    struct Case
    {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool refused;
        gid_t folderGroup = 0;
    };
    const std::vector<Case> cases = {
        {"another user's link in a sticky shared folder", 01777, 0, other, true},
        {"the user's own link there", 01777, 0, 0, false},
        {"the link of the folder's owner, another user", 01777, other, other, true},
        {"another user's link in a shared folder without the sticky bit", 0777, 0, other, true},
        {"another user's link in a folder of theirs that only they may write", 0755, other, other, true},
        {"another user's link in a folder another group may write", 0775, 0, other, true, other},
        {"the user's own link in a folder of another user", 0777, other, 0, true},
        {"another user's link in a sticky folder only its owner may write", 01755, 0, other, false},
        {"another user's link in a folder only the user may write", 0755, 0, other, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString victim = dir.Write(QStringLiteral("victim%1.ini").arg(n), "secret");
        const QString folder = dir.File(QStringLiteral("shared%1").arg(n++));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString link = folder + "/out.png";
        ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.folderOwner, c.folderGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        QString error;
        EXPECT_EQ(SaveFileBytes(link, "image", &error), !c.refused);
        EXPECT_EQ(FileBytes(victim), c.refused ? QByteArray("secret") : QByteArray("image"));
        if (c.refused) {
            EXPECT_EQ(error, QStringLiteral("Cannot write file \"%1\". %1 is a link in %2, a folder that other "
                                            "users can change.")
                                 .arg(link, folder));
        }
        // The link stays a link, and no temporary file is left in either folder.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(FolderEntries(folder), QStringList{u"out.png"_qs});
        // A chain is checked at every link: the user's own link in a private folder that leads to
        // the shared link is refused the same way.
        const QString own = dir.File(QStringLiteral("own%1").arg(n));
        ASSERT_EQ(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(own).constData()), 0);
        EXPECT_EQ(SaveFileBytes(own, "again"), !c.refused);
        EXPECT_EQ(FileBytes(victim), c.refused ? QByteArray("secret") : QByteArray("again"));
    }
}

// The same refusal without the superuser's rights: a link of this user in the system's shared
// temporary folder, checked as if another user followed it.
TEST(SaveFileBytes, LinkRuleSeenByAnotherUser)
{
    const QByteArray shared = QFile::encodeName(QDir::tempPath());
    struct stat st
    {
    };
    if (::stat(shared.constData(), &st) != 0 || !(st.st_mode & S_ISVTX) || !(st.st_mode & S_IWOTH) ||
        st.st_uid == ::geteuid())
        GTEST_SKIP() << "the temporary folder is no sticky shared folder of another owner";
    kvtest::TempDir dir;
    const QString victim = dir.Write(u"victim.ini"_qs, "secret");
    const QString link =
        QDir::tempPath() + QStringLiteral("/kurvex-link-%1-%2").arg(::getpid()).arg(std::rand());
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    const uid_t me = ::geteuid();
    SetLinkFollowerUidForTests(static_cast<long>(me == 4242 ? 4243 : 4242));
    const bool refusedForOther = !SaveFileBytes(link, "x");
    SetLinkFollowerUidForTests(-1);
    const bool followedForMe = SaveFileBytes(link, "mine");
    ::unlink(QFile::encodeName(link).constData());
    EXPECT_TRUE(refusedForOther);
    EXPECT_TRUE(followedForMe);
    EXPECT_EQ(FileBytes(victim), QByteArray("mine"));
}

// kill -9 during a save leaves its hidden temporary file. The next save of the same file
// removes those of its own that nobody holds any more; a live save's (locked, or just made)
// and anything that is not a save's temporary of this file stay.
TEST(SaveFileBytes, StaleTemporariesOfKilledSavesAreRemoved)
{
    kvtest::TempDir dir;
    const QString target = dir.Write(u"p.kvx"_qs, "old");
    auto old = [&](const QString& name) {
        const QString path = dir.Write(name, QByteArray(1000, 't'));
        SetModified(path, 2020, 1, 1, 12, 0, 0);
        return path;
    };
    old(u".p.kvx.save-3k9z1q"_qs);
    old(u".p.kvx.save-0"_qs);
    const QString live = old(u".p.kvx.save-livesave"_qs);
    dir.Write(u".p.kvx.save-justmade"_qs, "t");
    old(u".q.kvx.save-3k9z1q"_qs);
    old(u".p.kvx.save-NOTOURS"_qs);
    old(u".p.kvx.save-"_qs);
    old(u"p.kvx.save-3k9z1q"_qs);
    ASSERT_EQ(::symlink("p.kvx", QFile::encodeName(dir.File(u".p.kvx.save-link"_qs)).constData()), 0);

    // Another save still writing its temporary holds it locked.
    const int held = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(SaveFileBytes(target, "new"));
    ::close(held);

    EXPECT_EQ(FileBytes(target), QByteArray("new"));
    EXPECT_EQ(FolderEntries(dir.Path()),
              (QStringList{u".p.kvx.save-"_qs, u".p.kvx.save-NOTOURS"_qs, u".p.kvx.save-justmade"_qs,
                           u".p.kvx.save-link"_qs, u".p.kvx.save-livesave"_qs, u".q.kvx.save-3k9z1q"_qs,
                           u"p.kvx"_qs, u"p.kvx.save-3k9z1q"_qs}));
}

TEST(OpenRegularFile, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    kvtest::TempDir dir;
    const QString file = dir.Write(u"data.txt"_qs, "1,2\n");
    ASSERT_TRUE(QDir(dir.Path()).mkdir(u"folder"_qs));
    const QString fifo = dir.File(u"pipe.csv"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = dir.File(u"dangling.xls"_qs);
    ASSERT_TRUE(QFile::link(dir.File(u"gone"_qs), dangling));
    const QString linked = dir.File(u"linked.txt"_qs);
    ASSERT_TRUE(QFile::link(file, linked));

    const struct
    {
        QString path;
        bool opens;
    } cases[] = {
        {file, true},     {linked, true},    {dir.File(u"folder"_qs), false}, {fifo, false},
        {dangling, false}, {dir.File(u"missing"_qs), false}, {u"/dev/null"_qs, false},
    };
    for (const auto& c : cases) {
        QString error;
        const int fd = OpenRegularFile(c.path, &error);
        EXPECT_EQ(fd >= 0, c.opens) << c.path.toStdString();
        if (fd >= 0) {
            ::close(fd);
        } else {
            EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
        }

        QFile qfile;
        EXPECT_EQ(OpenRegularFile(qfile, c.path), c.opens) << c.path.toStdString();
        if (c.opens) {
            EXPECT_EQ(qfile.readAll(), QByteArray("1,2\n"));
        }
    }
}

// Only a name that leads nowhere is said to be missing; what else keeps the system from a file
// is said as the system says it.
TEST(NotAFileReason, SaysWhatIsThereOrWhyNothingCanBeReached)
{
    kvtest::TempDir dir;
    const QString file = dir.Write(u"data.txt"_qs, "1,2\n");
    ASSERT_TRUE(QDir(dir.Path()).mkdir(u"folder"_qs));
    const QString loop = dir.File(u"loop.csv"_qs);
    ASSERT_TRUE(QFile::link(loop, loop));
    const QString pair = dir.File(u"ping.kvx"_qs);
    ASSERT_TRUE(QFile::link(dir.File(u"pong.kvx"_qs), pair));
    ASSERT_TRUE(QFile::link(pair, dir.File(u"pong.kvx"_qs)));
    const QString dangling = dir.File(u"dangling.csv"_qs);
    ASSERT_TRUE(QFile::link(dir.File(u"gone"_qs), dangling));
    const QString loopText = u" cannot be opened: "_qs + QString::fromLocal8Bit(std::strerror(ELOOP)) + u'.';
    const struct
    {
        QString path;
        QString says;
    } cases[] = {
        {file, QString()},
        {dir.File(u"folder"_qs), u" is a folder, not a file."_qs},
        {dir.File(u"missing.csv"_qs), u" is not exist."_qs},
        {dangling, u" is not exist."_qs},
        {file + u"/below"_qs, u" is not exist."_qs},
        {loop, loopText},
        {pair, loopText},
        {loop + u"/below"_qs, loopText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotAFileReason(c.path), c.says) << c.path.toStdString();
}

// A file that opens but whose bytes cannot be read is told from one that reads, with the
// system's reason; what cannot be opened says that instead.
TEST(FileUtils, ReadFailureReasonTellsWhatCannotBeRead)
{
    kvtest::TempDir dir;
    const QString empty = dir.Write(QStringLiteral("empty.txt"), QByteArray());
    const struct
    {
        QString Path;
        QString Reason;
    } cases[] = {
        {dir.Write(QStringLiteral("a.txt"), "1,2\n"), QString()},
        {empty, QString()},
        {QStringLiteral("/proc/self/mem"),
         QStringLiteral(" cannot be read: ") + QString::fromLocal8Bit(std::strerror(EIO))},
        // Its size says 0, its reads give bytes.
        {QStringLiteral("/proc/self/maps"),
         QStringLiteral(" cannot be read as data: it gives bytes though its size is 0 (a file the system makes "
                        "as it is read).")},
        {dir.File(QStringLiteral("missing.txt")),
         QStringLiteral(" cannot be opened: ") + QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadFailureReason(c.Path), c.Reason) << c.Path.toStdString();
    EXPECT_TRUE(ReadFailureReason(dir.Path()).startsWith(QStringLiteral(" cannot be opened: ")));
}

namespace {

// Whether the other user may open the file for writing, as the kernel answers them.
bool OtherUserMayWrite(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    return kvtest::AsAnotherUser([&] {
               const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW);
               if (fd < 0)
                   return 1;
               ::close(fd);
               return 0;
           }) == 0;
}

} // namespace

// A folder whose default access list gives another user, a group with another member or all
// others write: every file the program makes there gets its mode from the program, given before
// a byte is written, so the list opens none of them to writing. A document the user names is
// still written there (as the user's mask would have it, readable where the mask lets others
// read); a file of the program's own is not made there at all, and the refusal says why.
TEST(SaveFileBytes, ANewFileIsNotOpenedToOthersByTheFolderDefaultAccessList)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to try the files as another user";
    using kvtest::TAccessEntry;
    constexpr unsigned int kOtherGroup = 65534;
    const auto defaults = [](std::vector<TAccessEntry> named, unsigned short others) {
        std::vector<TAccessEntry> entries{{TAccessEntry::UserObj, 7}};
        for (const TAccessEntry& e : named)
            if (e.Tag == TAccessEntry::User)
                entries.push_back(e);
        entries.push_back({TAccessEntry::GroupObj, 5});
        for (const TAccessEntry& e : named)
            if (e.Tag == TAccessEntry::Group)
                entries.push_back(e);
        entries.push_back({TAccessEntry::Mask, 7});
        entries.push_back({TAccessEntry::Other, others});
        return entries;
    };
    struct Case
    {
        const char* what;
        std::vector<TAccessEntry> list;
        const char* told;
    };
    const std::vector<Case> cases = {
        {"a named user's entry", defaults({{TAccessEntry::User, 7, kvtest::kOtherUser}}, 0),
         "a default access list entry for user "},
        {"a named group's entry", defaults({{TAccessEntry::Group, 7, kOtherGroup}}, 0),
         "a default access list entry for group "},
        {"the entry of all others", defaults({}, 7), "a default access list entry for all other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        const QString team = dir.File(QStringLiteral("team"));
        ASSERT_TRUE(QDir().mkdir(team));
        ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0755), 0);
        if (!kvtest::SetDefaultAccessList(team, c.list))
            GTEST_SKIP() << "the file system keeps no access lists";
        // What the list gives a file made by name with the usual mode, as the other user meets it.
        const QString plain = team + QStringLiteral("/plain.txt");
        {
            QFile made(plain);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        }
        EXPECT_TRUE(OtherUserMayWrite(plain)) << "the default list opens a file made the usual way";

        const QString source = dir.Write(QStringLiteral("source.csv"), "1,2\n");
        ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0644), 0);
        const struct
        {
            const char* writer;
            std::function<bool(const QString&)> write;
        } writers[] = {
            {"a save", [](const QString& path) { return SaveFileBytes(path, "saved"); }},
            {"a stream that creates its file",
             [](const QString& path) {
                 TFileStream stream(path, fmCreate);
                 stream.WriteBuffer("streamed", 8);
                 return true;
             }},
            {"a copy", [&](const QString& path) { return CopyFile(source, path, false); }},
        };
        for (const auto& w : writers) {
            SCOPED_TRACE(w.writer);
            const QString made = team + u'/' + QString::fromLatin1(w.writer).replace(u' ', u'-');
            ASSERT_TRUE(w.write(made));
            EXPECT_FALSE(OtherUserMayWrite(made));
            struct stat st = {};
            ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0022, 0u) << std::oct << (st.st_mode & 07777);
        }

        const QString settings = team + QStringLiteral("/Kurvex.ini");
        QString error;
        EXPECT_FALSE(SaveFileBytes(settings, "[Kurvex]\n", &error, TPathTrust::Own));
        EXPECT_TRUE(error.contains(team + QStringLiteral(" is a folder that lets other users change what is made in it (") +
                                   QString::fromLatin1(c.told)))
            << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(settings));
    }
    // Where nothing is handed on, a file of the program's own is the user's alone.
    kvtest::TempDir dir;
    const QString own = dir.File(QStringLiteral("Kurvex.ini"));
    ASSERT_TRUE(SaveFileBytes(own, "[Kurvex]\n", nullptr, TPathTrust::Own));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A file "pic.png" whose owner, group and mode the case gives, in a folder of the case's mode,
// named directly or through a link of the user's own.
struct TOtherUserFileCase
{
    const char* what;
    mode_t folderMode;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    bool throughLink;
    bool replaced;
};

std::vector<TOtherUserFileCase> OtherUserFileCases()
{
    const uid_t other = kvtest::kOtherUser;
    return {
        {"another user's file open to all in a sticky shared folder", 01777, other, other, 0666, false, false},
        {"another user's file in a folder of the user's", 0755, other, other, 0644, false, false},
        {"another user's file reached through the user's own link", 0755, other, other, 0666, true, false},
        {"the user's own file in a sticky shared folder", 01777, 0, other, 0640, false, true},
        {"the user's own file open to all, as the user left it", 0755, 0, 0, 0666, false, true},
    };
}

// Makes the case's folder and file "pic.png" holding "their picture"; `named` is the name the
// user gives it (the link, when the case goes through one).
void MakeOtherUserFileCase(const kvtest::TempDir& dir, const QString& folder, const TOtherUserFileCase& c,
                           QString& file, QString& named)
{
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
    file = folder + QStringLiteral("/pic.png");
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("their picture");
    }
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.fileOwner, c.fileGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.fileMode), 0);
    named = file;
    if (c.throughLink) {
        named = dir.File(QStringLiteral("mine.png"));
        ASSERT_TRUE(QFile::link(file, named));
    }
}

// A save over a name another user holds, in a shared sticky folder as in a folder of the user's
// own, directly or through the user's own link: the other user's file keeps its bytes, its owner
// and its mode, and the refusal (asked before any question of replacing) names it. A file of
// the user's own at the name is replaced, and the new one keeps its mode and group.
TEST(SaveFileBytes, AFileOfAnotherUserIsNeverReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give files to another user";
    int n = 0;
    for (const TOtherUserFileCase& c : OtherUserFileCases()) {
        SCOPED_TRACE(c.what);
        kvtest::TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        const QString folder = dir.File(QStringLiteral("shared%1").arg(n++));
        QString file;
        QString named;
        ASSERT_NO_FATAL_FAILURE(MakeOtherUserFileCase(dir, folder, c, file, named));

        bool exists = false;
        const QString refusal = SaveFileRefusal(named, &exists);
        QString error;
        EXPECT_EQ(SaveFileBytes(named, "the user's picture", &error), c.replaced);
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.fileMode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_gid, c.fileGroup);
        EXPECT_EQ(st.st_uid, c.fileOwner);
        if (c.replaced) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            EXPECT_TRUE(exists);
            EXPECT_EQ(FileBytes(file), QByteArray("the user's picture"));
        } else {
            const QString told =
                QStringLiteral("Cannot write file \"%1\". %2 belongs to another user.").arg(named, file);
            EXPECT_EQ(error, told);
            EXPECT_EQ(refusal, told) << "asked before a question of replacing";
            EXPECT_FALSE(exists);
            EXPECT_EQ(FileBytes(file), QByteArray("their picture"));
        }
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_EQ(left, QStringList{QStringLiteral("pic.png")}) << "no temporary file is left";
    }
}

// A copy goes through the door a save goes through: over a name another user holds, in a shared
// sticky folder as in a folder of the user's own, directly or through the user's own link, it is
// refused with the save's own reason, asked or not to replace, and their file keeps its bytes,
// owner and mode. A file of the user's own is replaced by the copy and keeps its mode and group,
// not the source's. A file put in place of another user's by a rename is refused as well.
TEST(CopyFile, AFileOfAnotherUserIsNeverReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give files to another user";
    int n = 0;
    for (const TOtherUserFileCase& c : OtherUserFileCases()) {
        for (const bool overwrite : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (overwrite ? ", replacing asked" : ", replacing not asked"));
            kvtest::TempDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
            const QString source = dir.Write(QStringLiteral("source.png"), "the user's picture");
            ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0600), 0);
            const QString folder = dir.File(QStringLiteral("shared%1").arg(n++));
            QString file;
            QString named;
            ASSERT_NO_FATAL_FAILURE(MakeOtherUserFileCase(dir, folder, c, file, named));

            QString error;
            EXPECT_EQ(CopyFile(source, named, overwrite, &error), c.replaced && overwrite) << error.toStdString();
            struct stat st = {};
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.fileMode) << std::oct << (st.st_mode & 07777);
            EXPECT_EQ(st.st_gid, c.fileGroup);
            EXPECT_EQ(st.st_uid, c.fileOwner);
            if (!c.replaced) {
                EXPECT_EQ(error, QStringLiteral("Cannot write file \"%1\". %2 belongs to another user.").arg(named, file));
                EXPECT_EQ(error, SaveFileRefusal(named)) << "the save's own refusal";
            }
            EXPECT_EQ(FileBytes(file), c.replaced && overwrite ? QByteArray("the user's picture")
                                                               : QByteArray("their picture"));
            EXPECT_EQ(FileBytes(source), QByteArray("the user's picture"));
            if (c.throughLink) {
                EXPECT_EQ(QFileInfo(named).symLinkTarget(), file) << "the user's link stays";
            }
            QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            EXPECT_EQ(left, QStringList{QStringLiteral("pic.png")}) << "no temporary file is left";

            if (overwrite && !c.throughLink) {
                // A finished file renamed over the name: only over the user's own.
                const QString made = folder + QStringLiteral("/made.png");
                ASSERT_TRUE(SaveFileBytes(made, "made beside", &error)) << error.toStdString();
                EXPECT_EQ(ReplaceFile(made, file), c.replaced);
                EXPECT_EQ(FileBytes(file), c.replaced ? QByteArray("made beside") : QByteArray("their picture"));
                ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
                EXPECT_EQ(st.st_uid, c.replaced ? 0u : c.fileOwner);
            }
        }
    }
}

// A stream that creates its file writes an existing one in place: only the user's own, which
// keeps its mode. Another user's file at the name, open to all in a shared sticky folder, is
// refused with whose it is, and keeps its bytes and owner.
TEST(FileStream, CreatingOverAnotherUsersFileIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give files to another user";
    kvtest::TempDir dir;
    const QString shared = dir.File(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    struct Case
    {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool written;
    };
    const Case cases[] = {
        {"theirs.txt", kvtest::kOtherUser, 0666, false},
        {"mine.txt", ::geteuid(), 0640, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.Write(QStringLiteral("shared/") + QString::fromLatin1(c.name), "what was there");
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        QString error;
        try {
            TFileStream stream(path, fmCreate);
            stream.WriteBuffer("new", 3);
        } catch (const EFileError& e) {
            error = e.Message();
        }
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.written) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(FileBytes(path), QByteArray("new"));
        } else {
            EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\". %1 belongs to another user.").arg(path));
            EXPECT_EQ(FileBytes(path), QByteArray("what was there"));
        }
    }
}

// The last step of every change, inside a folder held open, goes by the same rule: a rename that
// replaces, and an open for writing (emptying or not), leave another user's file as it was, in a
// shared sticky folder as in a folder of the user's own; the user's own file is replaced or
// written.
TEST(FolderAt, AnotherUsersFileIsNeitherReplacedNorWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give files to another user";
    const struct
    {
        const char* what;
        std::function<bool(int folder)> step; // puts "new" at "file.txt"
    } steps[] = {
        {"a rename that replaces",
         [](int folder) {
             const int fd = CreateFileAt(folder, "made.txt", 0644);
             const bool wrote = fd >= 0 && ::write(fd, "new", 3) == 3;
             if (fd >= 0)
                 ::close(fd);
             const bool renamed = wrote && RenameAt(folder, "made.txt", folder, "file.txt", true);
             if (!renamed)
                 RemoveFileAt(folder, "made.txt");
             return renamed;
         }},
        {"an open for writing that empties",
         [](int folder) {
             const int fd = OpenFileForWritingAt(folder, "file.txt", true, 0644);
             const bool wrote = fd >= 0 && ::write(fd, "new", 3) == 3;
             if (fd >= 0)
                 ::close(fd);
             return wrote;
         }},
        {"an open for writing",
         [](int folder) {
             const int fd = OpenFileForWritingAt(folder, "file.txt", false, 0644);
             const bool wrote = fd >= 0 && ::write(fd, "new", 3) == 3;
             if (fd >= 0)
                 ::close(fd);
             return wrote;
         }},
    };
    struct Case
    {
        const char* what;
        mode_t folderMode;
        uid_t owner;
    };
    const Case cases[] = {
        {"another user's file in a sticky shared folder", 01777, kvtest::kOtherUser},
        {"another user's file in a folder of the user's", 0755, kvtest::kOtherUser},
        {"the user's own file", 0755, ::geteuid()},
    };
    for (const auto& step : steps) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(step.what) + ", " + c.what);
            const bool theirs = c.owner != ::geteuid();
            kvtest::TempDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
            const QString folder = dir.File(QStringLiteral("folder"));
            ASSERT_TRUE(QDir().mkdir(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
            const QString path = dir.Write(QStringLiteral("folder/file.txt"), "what was there");
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
            const TDescriptor held(OpenNamedFolder(QFile::encodeName(folder).constData()));
            ASSERT_TRUE(held.IsOpen());
            errno = 0;
            EXPECT_EQ(step.step(held.Get()), !theirs);
            if (theirs) {
                EXPECT_EQ(errno, EACCES) << std::strerror(errno);
            }
            const QByteArray now = FileBytes(path);
            EXPECT_EQ(now.startsWith("new"), !theirs) << now.toStdString();
            struct stat st = {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, c.owner);
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{QStringLiteral("file.txt")});
        }
    }
}

// Every way of opening an existing file to write it goes by the same rule as a save: another
// user's file, open to all, in a shared sticky folder as in a folder of the user's own, is
// refused with whose it is and keeps its bytes (an open that would empty it empties nothing).
// The user's own file is written in place; another user's file may still be read.
TEST(FileStream, WritingIntoAnotherUsersFileIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give files to another user";
    const struct
    {
        const char* what;
        std::function<QString(const QString& path)> write; // the reason of a refusal, empty when written
        bool writes;
    } openers[] = {
        {"a stream opened for writing",
         [](const QString& path) {
             try {
                 TFileStream stream(path, fmOpenWrite);
                 stream.WriteBuffer("new", 3);
             } catch (const EFileError& e) {
                 return e.Message();
             }
             return QString();
         },
         true},
        {"a stream opened for reading and writing",
         [](const QString& path) {
             try {
                 TFileStream stream(path, fmOpenReadWrite);
                 stream.WriteBuffer("new", 3);
             } catch (const EFileError& e) {
                 return e.Message();
             }
             return QString();
         },
         true},
        {"a judged open that empties the file",
         [](const QString& path) {
             QString problem;
             const int fd = OpenJudgedFile(path, TPathTrust::Named, O_WRONLY | O_TRUNC, 0, &problem);
             if (fd < 0)
                 return problem;
             const bool wrote = ::write(fd, "new", 3) == 3;
             ::close(fd);
             return wrote ? QString() : QStringLiteral("not written");
         },
         true},
        {"a stream opened for reading",
         [](const QString& path) {
             try {
                 TFileStream stream(path, fmOpenRead);
             } catch (const EFileError& e) {
                 return e.Message();
             }
             return QString();
         },
         false},
    };
    struct Case
    {
        const char* what;
        mode_t folderMode;
        uid_t owner;
        bool theirs;
    };
    const Case cases[] = {
        {"another user's file in a sticky shared folder", 01777, kvtest::kOtherUser, true},
        {"another user's file in a folder of the user's", 0755, kvtest::kOtherUser, true},
        {"the user's own file", 0755, ::geteuid(), false},
    };
    for (const auto& o : openers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(o.what) + ", " + c.what);
            kvtest::TempDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
            const QString folder = dir.File(QStringLiteral("folder"));
            ASSERT_TRUE(QDir().mkdir(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
            const QString path = dir.Write(QStringLiteral("folder/file.txt"), "what was there");
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner, c.owner), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
            const QString reason = o.write(path);
            const bool refused = o.writes && c.theirs;
            if (refused) {
                EXPECT_TRUE(reason.endsWith(path + QStringLiteral(" belongs to another user."))) << reason.toStdString();
            } else {
                EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
            }
            const QByteArray now = FileBytes(path);
            if (o.writes && !refused) {
                EXPECT_TRUE(now.startsWith("new")) << now.toStdString();
            } else {
                EXPECT_EQ(now, QByteArray("what was there"));
            }
            struct stat st = {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, c.owner);
        }
    }
}

// Every step of the door that puts a new file in place of the user's own (a save, a copy over
// it, a finished file renamed over it, a stream that creates it, which writes it in place) leaves
// the same accounts reading the file as before: an access list naming a colleague or a group is
// the new file's too, whole, and where the old file had none, none is taken from the folder's
// default list. The test's own accounts are ids nobody holds.
TEST(SaveFileBytes, AReplacedFileKeepsItsAccessListAndNoOtherReaders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to read the files as other accounts";
    using kvtest::TAccessEntry;
    using kvtest::TAccount;
    const std::vector<unsigned int> ids = kvtest::UnusedIds(4);
    ASSERT_EQ(ids.size(), 4u) << "no free ids for the test's own users and groups";
    const uid_t colleague = ids[0], someone = ids[1];
    const gid_t team = ids[2], elsewhere = ids[3];
    const gid_t group = ::getegid();
    const struct
    {
        const char* who;
        TAccount account;
    } readers[] = {
        {"the colleague", {colleague, elsewhere, {}}},
        {"a member of the team group", {someone, team, {}}},
        {"a member of the file's group", {someone, group, {}}},
        {"someone else", {someone, elsewhere, {}}},
    };
    struct Case
    {
        const char* what;
        std::vector<TAccessEntry> list;          // the old file's; empty: none
        std::vector<TAccessEntry> folderDefault; // empty: none
    };
    const std::vector<Case> cases = {
        {"a named user",
         {{TAccessEntry::UserObj, 6},
          {TAccessEntry::User, 4, colleague},
          {TAccessEntry::GroupObj, 0},
          {TAccessEntry::Mask, 4},
          {TAccessEntry::Other, 0}},
         {}},
        {"a named group",
         {{TAccessEntry::UserObj, 6},
          {TAccessEntry::GroupObj, 0},
          {TAccessEntry::Group, 4, team},
          {TAccessEntry::Mask, 4},
          {TAccessEntry::Other, 0}},
         {}},
        {"a default list of the folder",
         {},
         {{TAccessEntry::UserObj, 7},
          {TAccessEntry::User, 7, colleague},
          {TAccessEntry::GroupObj, 5},
          {TAccessEntry::Mask, 7},
          {TAccessEntry::Other, 0}}},
        {"none", {}, {}},
    };
    const struct
    {
        const char* route;
        std::function<bool(const QString& file, const QString& folder)> write;
    } routes[] = {
        {"a save", [](const QString& file, const QString&) { return SaveFileBytes(file, "saved"); }},
        {"a copy over it",
         [](const QString& file, const QString& folder) {
             const QString source = QFileInfo(folder).absolutePath() + QStringLiteral("/source.txt");
             return SaveFileBytes(source, "copied") && CopyFile(source, file, true);
         }},
        {"a finished file renamed over it",
         [](const QString& file, const QString& folder) {
             const QString made = folder + QStringLiteral("/made.txt");
             return SaveFileBytes(made, "made beside") && ReplaceFile(made, file);
         }},
        {"a stream that creates it",
         [](const QString& file, const QString&) {
             TFileStream stream(file, fmCreate);
             stream.WriteBuffer("streamed", 8);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& r : routes) {
            SCOPED_TRACE(r.route);
            kvtest::TempDir dir;
            ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
            const QString folder = dir.File(QStringLiteral("folder"));
            ASSERT_TRUE(QDir().mkdir(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            if (!c.folderDefault.empty() && !kvtest::SetDefaultAccessList(folder, c.folderDefault))
                GTEST_SKIP() << "the file system of " << folder.toStdString() << " keeps no access lists";
            const QString file = dir.Write(QStringLiteral("folder/notes.txt"), "old");
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
            ::removexattr(QFile::encodeName(file).constData(), "system.posix_acl_access");
            if (!c.list.empty() && !kvtest::SetAccessList(file, c.list))
                GTEST_SKIP() << "the file system of " << folder.toStdString() << " keeps no access lists";
            std::vector<bool> before;
            for (const auto& reader : readers)
                before.push_back(kvtest::MayRead(file, reader.account));
            const QByteArray list = kvtest::AccessListBytes(file);
            struct stat old = {};
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &old), 0);

            ASSERT_TRUE(r.write(file, folder));
            struct stat now = {};
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &now), 0);
            EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777) << std::oct << (now.st_mode & 07777);
            EXPECT_EQ(kvtest::AccessListBytes(file).toHex().toStdString(), list.toHex().toStdString());
            for (size_t i = 0; i < std::size(readers); ++i)
                EXPECT_EQ(kvtest::MayRead(file, readers[i].account), bool(before[i])) << readers[i].who;
        }
    }
}
