#include "common/TempPaths.h"

#include "platform/rtl/FileUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace {

using kvtest::ScopedEnv;

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Fixed tick count and a scripted run of random numbers (the last one repeats).
TTempNameSources Scripted(quint32 tick, std::vector<int> randoms)
{
    auto queue = std::make_shared<std::vector<int>>(std::move(randoms));
    auto next = std::make_shared<size_t>(0);
    TTempNameSources s;
    s.TickCount = [tick] { return tick; };
    s.Random = [queue, next] {
        int value = (*queue)[std::min(*next, queue->size() - 1)];
        ++*next;
        return value;
    };
    return s;
}

TEST(TempPaths, TempDirComesFromTmpdir)
{
    struct Case {
        std::optional<QString> tmpdir;
        QString expected;
    } cases[] = {
        {u"/var/tmp"_qs, u"/var/tmp/"_qs},
        {u"/var/tmp/"_qs, u"/var/tmp/"_qs},
        {u"/home/u/tmp dir"_qs, u"/home/u/tmp dir/"_qs},
        {std::nullopt, u"/tmp/"_qs},
        {QString(), u"/tmp/"_qs},
    };
    for (const auto& c : cases) {
        ScopedEnv env("TMPDIR", c.tmpdir);
        EXPECT_EQ(GetTempDir(), c.expected) << (c.tmpdir ? c.tmpdir->toStdString() : "unset");
    }
}

TEST(TempPaths, TempFileNamePatternAndCreation)
{
    kvtest::TempDir dir;
    ScopedEnv env("TMPDIR", dir.Path());

    const QString name = MakeTempFileName(u"$$update"_qs, u".bat"_qs, Scripted(0x12ABCD, {0x13F}));
    EXPECT_EQ(name, dir.Path() + u"/$$update0012ABCD3F.bat"_qs);
    // The name is taken at once: an empty file only its owner can use.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(MakeTempFileName(u"x"_qs, QString(), Scripted(0xFFFFFFFF, {0})), dir.Path() + u"/xFFFFFFFF00"_qs);
    EXPECT_EQ(MakeTempFileName(QString(), u".t"_qs, Scripted(0, {255})), dir.Path() + u"/00000000FF.t"_qs);

    // The default sources give the same shape.
    const QString real = MakeTempFileName(u"kv"_qs, u".tmp"_qs);
    EXPECT_TRUE(FileExists(real));
    const QString file = ExtractFileName(real);
    EXPECT_EQ(file.size(), 2 + 8 + 2 + 4);
    EXPECT_TRUE(file.mid(2, 10).contains(QRegularExpression(u"^[0-9A-F]{10}$"_qs))) << file.toStdString();
}

TEST(TempPaths, TempFileNameNeverReusesAnExistingName)
{
    kvtest::TempDir dir;
    ScopedEnv env("TMPDIR", dir.Path());

    // Same millisecond, same random byte: the second caller gets the next byte's name.
    const QString first = MakeTempFileName(u"p"_qs, u".x"_qs, Scripted(7, {0x3F}));
    const QString second = MakeTempFileName(u"p"_qs, u".x"_qs, Scripted(7, {0x3F, 0x3F + 256, 0x40}));
    EXPECT_EQ(first, dir.Path() + u"/p000000073F.x"_qs);
    EXPECT_EQ(second, dir.Path() + u"/p0000000740.x"_qs);

    // A file or a planted link under the name is left alone.
    const QString kept = dir.Write(u"q0000000101.x"_qs, "keep");
    const QString target = dir.File(u"target"_qs);
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir.File(u"q0000000102.x"_qs)).constData()), 0);
    EXPECT_EQ(MakeTempFileName(u"q"_qs, u".x"_qs, Scripted(1, {1, 2, 3})), dir.Path() + u"/q0000000103.x"_qs);
    EXPECT_EQ(FileBytes(kept), "keep");
    EXPECT_FALSE(FileExists(target, false));

    // Every try clashing, or no folder to make it in at all, gives up with an empty name.
    EXPECT_EQ(MakeTempFileName(u"p"_qs, u".x"_qs, Scripted(7, {0x3F})), QString());
    ScopedEnv missing("TMPDIR", dir.File(u"no/such/folder"_qs));
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::optional<QString>());
    ScopedEnv cache("XDG_CACHE_HOME", kept + u"/cache"_qs);
    EXPECT_EQ(MakeTempFileName(u"p"_qs, u".x"_qs, Scripted(7, {1})), QString());
}

// Temporary files go only into a folder that no other user can change: $TMPDIR when it is the
// user's own or sticky and root's (as /tmp), else the user's runtime folder when it is the user's
// alone, else a folder of the user's own in the cache folder, closed to others when it was open;
// with none of them, nowhere, and the reason names each folder. A $TMPDIR that is not there, or
// is no folder, is passed over the same way. A name made there lands there and nowhere else.
TEST(TempPaths, TemporaryFilesGoOnlyWhereNoOtherUserCanChangeTheFolder)
{
    const bool root = ::geteuid() == 0;
    enum TTmp
    {
        Folder,
        Missing,
        File
    };
    struct Case
    {
        const char* name;
        TTmp tmpIs;
        mode_t tmpMode;
        bool tmpTheirs;
        mode_t runtimeMode; // 0: XDG_RUNTIME_DIR unset
        bool cacheInTmp;    // the cache folder inside the temporary folder
        const char* chosen; // "tmp", "run", "cache/Kurvex" or "" for none
        const char* why;    // the reason for the temporary folder
        mode_t cacheMode;   // the user's folder in the cache folder, there already (0: not there)
    } cases[] = {
        {"the user's own", Folder, 0700, false, 0700, false, "tmp", "", 0},
        {"sticky and open to all, as /tmp", Folder, 01777, false, 0700, false, "tmp", "", 0},
        {"open to all without the sticky bit", Folder, 0777, false, 0700, false, "run",
         " is a folder that other users can change.", 0},
        {"another user's sticky folder", Folder, 01777, true, 0700, false, "run",
         " belongs to another user.", 0},
        {"another user's, the runtime folder open", Folder, 01777, true, 0755, false, "cache/Kurvex",
         " belongs to another user.", 0},
        {"another user's, no runtime folder", Folder, 01777, true, 0, false, "cache/Kurvex",
         " belongs to another user.", 0},
        {"another user's, no private folder at all", Folder, 01777, true, 0, true, "",
         " belongs to another user.", 0},
        {"open to all, no private folder at all", Folder, 0777, false, 0, true, "",
         " is a folder that other users can change.", 0},
        {"not there", Missing, 0, false, 0700, false, "run", "", 0},
        {"not there, no runtime folder", Missing, 0, false, 0, false, "cache/Kurvex", "", 0},
        {"a file, not a folder", File, 0600, false, 0700, false, "run", "", 0},
        {"a file, no private folder at all", File, 0600, false, 0, true, "",
         " cannot be looked at (Not a directory).", 0},
        {"not there, no runtime folder, the cache folder's own open to others", Missing, 0, false, 0, false,
         "cache/Kurvex", "", 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tmpTheirs && !root) {
            std::cout << "[  SKIPPED ] " << c.name
                      << ": another user's folder needs the superuser's rights\n";
            continue;
        }
        kvtest::TempDir dir;
        const QString tmp = dir.File(u"tmp"_qs), run = dir.File(u"run"_qs);
        const QString cache = c.cacheInTmp ? tmp + u"/cache"_qs : dir.File(u"cache"_qs);
        if (c.tmpIs == Folder) {
            ASSERT_TRUE(QDir().mkpath(tmp));
        } else if (c.tmpIs == File) {
            dir.Write(u"tmp"_qs, "a file");
        }
        ASSERT_TRUE(QDir().mkpath(run));
        if (c.cacheMode != 0) {
            ASSERT_TRUE(QDir().mkpath(cache + u"/Kurvex"_qs));
            ASSERT_EQ(::chmod(QFile::encodeName(cache + u"/Kurvex"_qs).constData(), c.cacheMode), 0);
        }
        if (c.tmpIs != Missing) {
            ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), c.tmpMode), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), c.runtimeMode == 0 ? 0700 : c.runtimeMode), 0);
        if (c.tmpTheirs) {
            ASSERT_EQ(::chown(QFile::encodeName(tmp).constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
        }
        // A folder's change time moves with every entry made or removed in it: set long ago, it
        // tells whether anything came and went.
        const timespec longAgo[2] = {{946684800, 0}, {946684800, 0}};
        if (c.tmpIs != Missing) {
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tmp).constData(), longAgo, 0), 0);
        }
        ScopedEnv tmpdir("TMPDIR", tmp);
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtimeMode == 0 ? std::optional<QString>() : run);
        ScopedEnv cacheHome("XDG_CACHE_HOME", cache);

        QString problem;
        const QString chosen = SafeTempDir(&problem);
        const QString expected = QString::fromLatin1(c.chosen).isEmpty()
                                     ? QString()
                                     : dir.File(QString::fromLatin1(c.chosen).replace(
                                           u"cache"_qs, c.cacheInTmp ? u"tmp/cache"_qs : u"cache"_qs)) +
                                           u'/';
        EXPECT_EQ(chosen, expected);
        const QString name = MakeTempFileName(u"$$update"_qs, u".sh"_qs);
        EXPECT_EQ(ExtractFilePath(name), expected);
        if (std::string(c.chosen) == "cache/Kurvex") {
            struct stat st = {};
            ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
        if (expected.isEmpty()) {
            const QString why = tmp + QString::fromLatin1(c.why);
            EXPECT_EQ(problem, why + u" XDG_RUNTIME_DIR names no folder. "_qs + why);
        }
        // Nothing was written into a temporary folder that others can change, and a missing one
        // was not made.
        if (std::string(c.chosen) != "tmp") {
            struct stat st = {};
            ASSERT_EQ(::stat(QFile::encodeName(tmp).constData(), &st) == 0, c.tmpIs != Missing);
            if (c.tmpIs != Missing) {
                EXPECT_EQ(st.st_mtim.tv_sec, longAgo[1].tv_sec)
                    << "something was made in the temporary folder";
            }
        }
        if (c.tmpIs != Missing) {
            ASSERT_EQ(::chown(QFile::encodeName(tmp).constData(), ::geteuid(), ::getegid()), 0);
        }
    }
}

// With no temporary folder that serves, the user's own folder in a cache folder where nothing
// can be made is said with the reason the system gives for it, after the reasons for the others.
// The process file system, where not even the superuser makes a folder, stands for a cache
// folder the user may not write to.
TEST(TempPaths, ACacheFolderWhereNothingCanBeMadeIsSaidWithTheSystemsReason)
{
    struct statfs fs = {};
    if (::statfs("/proc", &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC)
        GTEST_SKIP() << "no process file system at /proc";
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    ASSERT_NE(::mkdir("/proc/Kurvex", 0700), 0);
    const QString cannotMake = reason(errno);
    kvtest::TempDir dir;
    const QString tmp = dir.File(u"tmp"_qs);
    ScopedEnv tmpdir("TMPDIR", tmp);
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::optional<QString>());
    ScopedEnv cacheHome("XDG_CACHE_HOME", u"/proc"_qs);
    QString problem;
    EXPECT_EQ(SafeTempDir(&problem), QString());
    EXPECT_EQ(problem.toStdString(),
              (tmp + u" cannot be looked at ("_qs + reason(ENOENT) +
               u"). XDG_RUNTIME_DIR names no folder. /proc/Kurvex cannot be made ("_qs + cannotMake +
               u")."_qs)
                  .toStdString());
    EXPECT_EQ(MakeTempFileName(u"p"_qs, u".x"_qs), QString());
    EXPECT_FALSE(QFile::exists(u"/proc/Kurvex"_qs));
}

// A temporary folder of the program's own is emptied and removed through its descriptor: when
// another user renamed it aside and put a link to the user's folder under its name, the user's
// files stay, what the program wrote goes from the folder it really wrote into, and the link
// (theirs) is left. The folder's name through its descriptor leads into it all the while.
TEST(TempPaths, ATempFolderIsRemovedThroughItsDescriptorNotItsName)
{
    kvtest::TempDir dir;
    const QString users = dir.File(u"v"_qs);
    ASSERT_TRUE(QDir().mkpath(users + u"/sub"_qs));
    const QStringList userFiles{u"a.csv"_qs, u"b.csv"_qs, u"sub/c.csv"_qs};
    for (const QString& name : userFiles)
        dir.Write(u"v/"_qs + name, "mine");

    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped for a link" : "left alone");
        ScopedEnv tmpdir("TMPDIR", dir.Path());
        TTempFolder folder(u"kv-test-"_qs);
        ASSERT_TRUE(folder.Made()) << folder.Problem().toStdString();
        EXPECT_TRUE(ExtractFileName(folder.Path()).startsWith(u"kv-test-"_qs));
        EXPECT_EQ(ExtractFilePath(folder.Path()), dir.Path() + u'/');
        struct stat st = {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder.Path()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);

        const QString aside = dir.File(u"aside"_qs);
        if (swapped) {
            ASSERT_EQ(
                ::rename(QFile::encodeName(folder.Path()).constData(), QFile::encodeName(aside).constData()),
                0);
            ASSERT_EQ(
                ::symlink(QFile::encodeName(users).constData(), QFile::encodeName(folder.Path()).constData()),
                0);
            if (::geteuid() == 0) {
                ASSERT_EQ(::lchown(QFile::encodeName(folder.Path()).constData(), kvtest::kOtherUser,
                                   kvtest::kOtherUser),
                          0);
            }
        }
        // Written by path through the descriptor, as a library that takes paths writes.
        ASSERT_TRUE(QDir().mkpath(folder.Through() + u"/sub"_qs));
        for (const QString& name : {u"a.csv"_qs, u"sub/c.csv"_qs, u".hidden"_qs}) {
            QFile f(folder.Through() + u'/' + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
            f.write("temporary");
        }
        EXPECT_TRUE(folder.HasFile(u"a.csv"_qs));
        EXPECT_FALSE(folder.HasFile(u"sub"_qs));
        EXPECT_EQ(folder.StillNamed(), !swapped);
        EXPECT_EQ(FileBytes(swapped ? aside + u"/a.csv"_qs : folder.Path() + u"/a.csv"_qs), "temporary");
        const QString path = folder.Path();
        folder.Remove();
        EXPECT_FALSE(folder.Made());
        for (const QString& name : userFiles)
            EXPECT_EQ(FileBytes(users + u'/' + name), "mine") << name.toStdString();
        if (swapped) {
            EXPECT_TRUE(QFileInfo(path).isSymLink());
            EXPECT_TRUE(
                QDir(aside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QDir().rmdir(aside));
        } else {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{u"v"_qs});
    }
}

TEST(TempPaths, CopyOrMoveFile)
{
    struct Case {
        const char* name;
        bool sourceExists;
        bool destinationExists;
        bool move;
        bool result;
        QByteArray sourceAfter, destinationAfter;
    } cases[] = {
        {"copy to a new name", true, false, false, true, "S", "S"},
        {"copy overwrites", true, true, false, true, "S", "S"},
        {"move to a new name", true, false, true, true, "<missing>", "S"},
        {"move refuses an existing destination", true, true, true, false, "S", "D"},
        {"missing source, copy", false, true, false, false, "<missing>", "D"},
        {"missing source, move", false, true, true, false, "<missing>", "D"},
        {"missing source, no destination", false, false, false, false, "<missing>", "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        const QString source = dir.File(u"s.txt"_qs), destination = dir.File(u"d.txt"_qs);
        if (c.sourceExists)
            dir.Write(u"s.txt"_qs, "S");
        if (c.destinationExists)
            dir.Write(u"d.txt"_qs, "D");
        EXPECT_EQ(CopyOrMoveFile(source, destination, c.move), c.result);
        EXPECT_EQ(FileBytes(source), c.sourceAfter);
        EXPECT_EQ(FileBytes(destination), c.destinationAfter);
    }

    kvtest::TempDir dir;
    EXPECT_FALSE(CopyOrMoveFile(dir.Path(), dir.File(u"x"_qs), false)); // a folder is no file
    const QString link = dir.File(u"link"_qs);
    dir.Write(u"real.txt"_qs, "R");
    ASSERT_EQ(symlink("real.txt", QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(CopyOrMoveFile(link, dir.File(u"copy.txt"_qs), false)); // links followed
    EXPECT_EQ(FileBytes(dir.File(u"copy.txt"_qs)), "R");
}

TEST(TempPaths, LongPathAndAmpersands)
{
    EXPECT_EQ(GetLongPathText(u"/a/PROGRA~1/x"_qs), u"/a/PROGRA~1/x"_qs);
    EXPECT_EQ(GetLongPathText(QString()), QString());

    struct Case {
        QString text, expected;
    } cases[] = {
        {u"R&D"_qs, u"R&&D"_qs}, {u"plain"_qs, u"plain"_qs}, {u"&&"_qs, u"&&&&"_qs},
        {u"&a&"_qs, u"&&a&&"_qs}, {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeAmpersands(c.text), c.expected) << c.text.toStdString();
}

} // namespace
