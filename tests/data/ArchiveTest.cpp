#include "data/ArcOpenDlg.h"
#include "data/Archive.h"

#include "common/MessageDlg.h"
#include "platform/sys/LibraryLoader.h"
#include "unlha/Unlha.h"
#include "tests/support/LzhWriter.h"
#include "tests/support/MessageSinks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kvtest::TLzhMember;

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The real loader, with entry points that can be made to go missing; counts loads and frees.
class TCountingLoader : public TLibraryLoader
{
public:
    std::set<std::string> Missing;
    int Loads = 0;
    int Frees = 0;
    void* Load(const QString& path) override
    {
        void* handle = FReal.Load(path);
        if (handle != nullptr)
            ++Loads;
        return handle;
    }
    void* Symbol(void* handle, const char* name) override
    {
        return Missing.count(name) != 0 ? nullptr : FReal.Symbol(handle, name);
    }
    void Free(void* handle) override
    {
        ++Frees;
        FReal.Free(handle);
    }

private:
    TDlLibraryLoader FReal;
};

// The real loader whose archive command is followed by a step of the test: what another user
// does to the extraction's folder while the command runs.
class TSwappingLoader : public TCountingLoader
{
public:
    static inline std::function<void()> AfterCommand;
    void* Symbol(void* handle, const char* name) override
    {
        void* real = TCountingLoader::Symbol(handle, name);
        if (real == nullptr || std::string(name) != "UnlhaW")
            return real;
        RealCommand = reinterpret_cast<TUnlhaW>(real);
        return reinterpret_cast<void*>(&Command);
    }

private:
    static inline TUnlhaW RealCommand = nullptr;
    static int Command(void* window, const char16_t* line, char16_t* output, uint32_t size)
    {
        const int result = RealCommand(window, line, output, size);
        if (AfterCommand)
            AfterCommand();
        return result;
    }
};

// Every test runs with its own temporary folder and the built archive library.
class ArchiveMembers : public ::testing::Test
{
protected:
    // Messages go through the dialog seam, as the main window shows them.
    kvtest::TSeamSink Seam;
    void SetUp() override
    {
        kvtest::EnsureApp();
        FOldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.Path()));
        SetArchiveLibrarySite(kvtest::BinDir(), &loader);
        DialogSeam::Reset();
    }
    void TearDown() override
    {
        SetArchiveLibrarySite(QString(), nullptr);
        if (FOldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FOldTmp);
        DialogSeam::Reset();
    }
    QString Fixture(const char* name) const { return kvtest::FixturePath("data", name); }

    kvtest::TempDir tmp;  // the temporary folder of the run
    kvtest::TempDir work; // archives the tests write
    TCountingLoader loader;

private:
    QByteArray FOldTmp;
};

TEST_F(ArchiveMembers, ArchiverFollowsTheExtensionAlone)
{
    struct TCase
    {
        const char* Path;
        bool Zip;
    };
    for (const TCase& c : {TCase{"data.ZIP", true}, TCase{"/d/x.zip", true}, TCase{"a.lzh.Zip", true},
                           TCase{"data.lha", false}, TCase{"data.LZH", false}, TCase{"data.csv", false},
                           TCase{"noext", false}, TCase{"a.zip.lzh", false}, TCase{"zip", false}}) {
        const TArchiver archiver = SelectArchiver(c.Path);
        EXPECT_EQ(archiver.IsZip(), c.Zip) << c.Path;
        EXPECT_EQ(archiver.EntryPrefix, c.Zip ? "UnZip" : "Unlha") << c.Path;
        EXPECT_EQ(archiver.LibraryName, c.Zip ? "libunzip32.so" : "libunlha32.so") << c.Path;
    }
}

TEST_F(ArchiveMembers, SplitsReferencesAtTheFirstTwoParts)
{
    const QString archive = work.Write("a.lzh", "x");
    const QString plain = work.Write("plain.csv", "1,2");
    struct TCase
    {
        QString Reference;
        bool Exists;
        QString Member;
        QString Archive;
    };
    const QList<TCase> cases = {
        {plain, true, plain, ""},
        {work.File("gone.csv"), false, work.File("gone.csv"), ""},
        {archive + "|sub/m.csv", true, "sub/m.csv", archive},
        {archive + "|m.csv|ignored|too", true, "m.csv", archive},
        {work.File("gone.lzh") + "|m.csv", false, "m.csv", work.File("gone.lzh")},
        {work.Path() + "|m.csv", false, "m.csv", work.Path()}, // a folder is no archive file
    };
    for (const TCase& c : cases) {
        QString reference = c.Reference;
        QString archiveOut = "stale";
        EXPECT_EQ(SplitArchivePath(reference, archiveOut), c.Exists) << c.Reference.toStdString();
        EXPECT_EQ(reference, c.Member);
        EXPECT_EQ(archiveOut, c.Archive);
    }
}

// Members land in a fresh folder of their own: a file of the same name in the temporary
// folder is neither replaced nor, later, deleted with the extracted copy.
TEST_F(ArchiveMembers, ExtractsIntoAFreshFolderAndRemovesOnlyThat)
{
    kvtest::TZipWriter zip;
    zip.Add("sub/dir/a.csv", "1,2\r\n3,4\r\n");
    const QString zipPath = work.File("d.ZIP");
    ASSERT_TRUE(zip.Save(zipPath));
    const QString bystander = tmp.Write("a.csv", "not yours");

    struct TCase
    {
        QString Archive;
        QString Member;
        QByteArray Start;
    };
    for (const TCase& c : {TCase{zipPath, "sub/dir/a.csv", "1,2\r\n3,4\r\n"},
                           TCase{Fixture("members_lh0.lzh"), "sub/dir/a.csv", "a,b\r\n10,1.5\r\n"},
                           TCase{Fixture("members_lh5.lzh"), "sub/dir/a.csv", "a,b\r\n10,1.5\r\n"},
                           TCase{Fixture("members_lh5.lzh"), "run1.csv", "x,y\r\n1,1\r\n2,4\r\n"}}) {
        QString member = c.Member;
        ASSERT_TRUE(ExtractArchiveMember(member, c.Archive, QString(), &Seam)) << c.Archive.toStdString();
        const QFileInfo extracted(member);
        EXPECT_EQ(extracted.fileName(), QFileInfo(c.Member).fileName());
        EXPECT_EQ(QFileInfo(extracted.absolutePath()).absolutePath(), QDir(tmp.Path()).absolutePath());
        EXPECT_NE(extracted.absolutePath(), QDir(tmp.Path()).absolutePath());
        EXPECT_TRUE(ReadAll(member).startsWith(c.Start)) << member.toStdString();
        EXPECT_EQ(ReadAll(bystander), "not yours");

        DeleteExtractedMember(member);
        EXPECT_EQ(Entries(tmp.Path()), QStringList({"a.csv"}));
    }
    // The library is loaded for each operation and freed right after.
    EXPECT_EQ(loader.Loads, 3);
    EXPECT_EQ(loader.Frees, 3);
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// Zips that other archivers write with awkward names (tests/fixtures/data/make_zip_names.py): the
// member named is the one every zip tool reads, the exact name (never one in other letters) and
// the last entry of a name before the ones it replaced; a folder written with "\\" is unpacked
// as the file its last level names, inside the extraction's own folder. A big member, inflated
// while it is read, is picked the same way.
TEST_F(ArchiveMembers, TheMemberNamedIsTheOneZipToolsRead)
{
    const QByteArray right = "x,y\r\n0,1\r\n1,3\r\n2,2\r\n3,4\r\n";
    const QByteArray wrong = "x,y\r\n0,50\r\n1,-40\r\n2,90\r\n3,-70\r\n";
    QByteArray bigRight = "x,y\n", bigWrong = "x,y\n";
    for (int i = 0; bigRight.size() < (9 << 20); ++i) {
        bigRight += QByteArray::number(i) + ",1\n";
        bigWrong += QByteArray::number(i) + ",-1\n";
    }
    kvtest::TZipWriter big;
    big.Add("data.csv", bigWrong);
    big.Add("Data.csv", bigWrong);
    big.Add("data.csv", bigRight);
    big.Add("site1\\big.csv", bigRight);
    const QString bigZip = work.Write("big.zip", big.Bytes());
    const struct
    {
        QString Archive;
        const char* Member;
        const QByteArray& Bytes;
        const char* File;
        bool WhileRead;
    } cases[] = {
        {Fixture("zip_two_cases.zip"), "data.csv", right, "data.csv", false},
        {Fixture("zip_two_cases.zip"), "Data.csv", wrong, "Data.csv", false},
        {Fixture("zip_added_again.zip"), "data.csv", right, "data.csv", false},
        {Fixture("zip_added_again.zip"), "data.csv", right, "data.csv", true},
        {Fixture("zip_backslash.zip"), "site1\\data.csv", right, "data.csv", false},
        {Fixture("zip_backslash.zip"), "site1\\data.csv", right, "data.csv", true},
        {bigZip, "data.csv", bigRight, "data.csv", true},
        {bigZip, "site1\\big.csv", bigRight, "big.csv", true},
        {bigZip, "site1\\big.csv", bigRight, "big.csv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QFileInfo(c.Archive).fileName().toStdString() + "|" + c.Member +
                     (c.WhileRead ? " while read" : ""));
        QString member = QString::fromLatin1(c.Member);
        ASSERT_TRUE(ExtractArchiveMember(member, c.Archive, QString(), &Seam, c.WhileRead))
            << DialogSeam::ShownTexts().join(u'\n').toStdString();
        QString reason;
        EXPECT_TRUE(FinishMemberExtraction(member, &reason)) << reason.toStdString();
        EXPECT_EQ(QFileInfo(member).fileName(), QString::fromLatin1(c.File));
        // In a fresh folder of its own in the temporary folder, never beside it or above.
        EXPECT_EQ(QFileInfo(QFileInfo(member).absolutePath()).absolutePath(),
                  QDir(tmp.Path()).absolutePath());
        const QByteArray read = ReadAll(member);
        EXPECT_TRUE(read == c.Bytes) << read.left(40).toStdString();
        DeleteExtractedMember(member);
        EXPECT_EQ(Entries(tmp.Path()), QStringList());
    }
    EXPECT_TRUE(DialogSeam::Shown().empty());

    // A name in other letters is another name, as it is for files: no member is taken for it.
    QString otherCase = QStringLiteral("DATA.CSV");
    EXPECT_FALSE(ExtractArchiveMember(otherCase, Fixture("zip_two_cases.zip"), QString(), &Seam, false));
    EXPECT_TRUE(DialogSeam::ShownTexts().join(u'\n').contains(QStringLiteral("The archive holds no member \"DATA.CSV\".")))
        << DialogSeam::ShownTexts().join(u'\n').toStdString();
    EXPECT_EQ(Entries(tmp.Path()), QStringList());
}

TEST_F(ArchiveMembers, DeletingNeverRemovesAFolderItDidNotMake)
{
    const QString own = tmp.Write("x.csv", "1");
    DeleteExtractedMember(own);
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo(tmp.Path()).isDir());
}

TEST_F(ArchiveMembers, MissingOrIncompleteLibraryIsReported)
{
    // A program folder without the library (kept out of the temporary folder under watch).
    const QString empty = work.File("nolib");
    ASSERT_TRUE(QDir().mkpath(empty));
    for (int round = 0; round < 2; ++round) {
        DialogSeam::Reset();
        if (round == 0) {
            SetArchiveLibrarySite(empty, &loader);
        } else {
            SetArchiveLibrarySite(kvtest::BinDir(), &loader);
            loader.Missing = {"UnlhaFindNextW"};
        }
        QString member = "run1.csv";
        EXPECT_FALSE(ExtractArchiveMember(member, Fixture("members_lh0.lzh"), QString(), &Seam));
        EXPECT_EQ(member, "run1.csv");
        QStringList members;
        EXPECT_EQ(ListArchiveMembers(Fixture("members_lh0.lzh"), members), TListResult::NoLibrary);
        EXPECT_EQ(DialogSeam::ShownTexts(), QStringList({"libunlha32.so is not found."}));
        EXPECT_EQ(DialogSeam::Shown().front().Kind, mtError);
        EXPECT_EQ(Entries(tmp.Path()), QStringList()) << round;
    }
    EXPECT_EQ(loader.Loads, loader.Frees);
}

TEST_F(ArchiveMembers, DamagedArchivesFailWithTheirMessage)
{
    const QString badCrc = work.Write("crc.lzh", kvtest::LzhArchive({{"", "m&n.csv", "1,2\r\n", true}}));
    const QString junk = work.Write("junk.lzh", "no archive here");
    const QString junkZip = work.Write("junk.zip", "no archive here");

    QString member = "m&n.csv";
    EXPECT_FALSE(ExtractArchiveMember(member, badCrc, QString(), &Seam));
    member = "m.csv";
    EXPECT_FALSE(ExtractArchiveMember(member, junk, QString(), &Seam));
    // A zip member that cannot be extracted is said as well, each with the reason.
    member = "m.csv";
    EXPECT_FALSE(ExtractArchiveMember(member, junkZip, QString(), &Seam));
    EXPECT_EQ(
        DialogSeam::ShownTexts(),
        QStringList({"m&n.csv fail expand.\nThe member's data is damaged: it does not agree with the size or "
                     "the checksum the archive stores for it.",
                     "m.csv fail expand.\nThe archive is missing, unreadable or damaged.",
                     "m.csv fail expand.\n\"" + junkZip + "\" cannot be opened as a zip archive."}));
    EXPECT_TRUE(Entries(tmp.Path()).isEmpty());

    QStringList members = {"stale"};
    EXPECT_EQ(ListArchiveMembers(junk, members), TListResult::Unreadable);
    EXPECT_TRUE(members.isEmpty());
    EXPECT_EQ(ListArchiveMembers(junkZip, members), TListResult::Unreadable);
    EXPECT_EQ(ListArchiveMembers(Fixture("members_lh5.lzh"), members), TListResult::Listed);
    EXPECT_EQ(members, QStringList({"run1.csv", "sub/dir/a.csv", "readme.txt"}));
}

// Zip members the bounds refuse are said, each with its reason, and leave nothing behind: a
// member that holds far more than its directory entry declares (it would be cut off or fill the
// disk), one whose declared size is past the member limit (a zip64 entry), one that inflates
// past the ratio limit.
TEST_F(ArchiveMembers, RefusedZipMembersSayWhy)
{
    kvtest::TZipWriter zip;
    zip.Add("liar.csv", QByteArray(4 << 20, '1'), true, 1024);
    zip.Add("huge.csv", "1,2\r\n", false, qint64(4) << 30);
    zip.Add("bomb.csv", QByteArray(8 << 20, '\0'));
    zip.Add("fine.csv", "1,2\r\n");
    const QString archive = work.Write("bounds.zip", zip.Bytes());
    const struct
    {
        const char* Member;
        const char* Reason;
    } cases[] = {
        {"liar.csv",
         "The member holds more than the 1024 bytes the archive declares for it; it is not read."},
        {"huge.csv", "The member claims 4096 MiB unpacked; members of more than 1024 MiB are not read."},
        {"bomb.csv", "more than 200 times its packed size; it is not read."},
        // A name that ends in no file could only be unpacked onto its folder or above it.
        {"sub/..", "The member's name ends in no file name."},
        {"dir/", "The member's name ends in no file name."},
    };
    for (const auto& c : cases) {
        DialogSeam::Reset();
        QString member = QString::fromLatin1(c.Member);
        EXPECT_FALSE(ExtractArchiveMember(member, archive, QString(), &Seam)) << c.Member;
        EXPECT_EQ(member, QString::fromLatin1(c.Member));
        ASSERT_EQ(DialogSeam::Shown().size(), 1u) << c.Member;
        EXPECT_EQ(DialogSeam::Shown().front().Kind, mtError);
        const QString text = DialogSeam::ShownTexts().front();
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.Member) + " fail expand.\n")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromLatin1(c.Reason))) << text.toStdString();
        EXPECT_TRUE(Entries(tmp.Path()).isEmpty()) << c.Member;
    }
    // The honest member beside them is unpacked as usual.
    DialogSeam::Reset();
    QString member = "fine.csv";
    ASSERT_TRUE(ExtractArchiveMember(member, archive, QString(), &Seam));
    EXPECT_EQ(ReadAll(member), QByteArray("1,2\r\n"));
    EXPECT_TRUE(DialogSeam::Shown().empty());
    DeleteExtractedMember(member);
}

// Names that climb out of the folder, absolute names and names that would break the command
// line out of its quotes all stay inside the fresh folder; a name with no file name is refused.
TEST_F(ArchiveMembers, HostileMemberNamesNeverWriteOutside)
{
    const QString lzh = work.Write("evil.lzh", kvtest::LzhArchive({
                                                   {"../..", "up.csv", "1,2\r\n"},
                                                   {"/etc", "abs.csv", "3,4\r\n"},
                                                   {"", "x\" -y \"z.csv", "5,6\r\n"},
                                                   {"", "-r.csv", "7,8\r\n"},
                                               }));
    kvtest::TZipWriter zip;
    zip.Add("../../up.csv", "1,2\r\n");
    zip.Add("/etc/abs.csv", "3,4\r\n");
    const QString zipPath = work.File("evil.zip");
    ASSERT_TRUE(zip.Save(zipPath));

    struct TCase
    {
        QString Archive;
        QString Member;
        QString File;
        QByteArray Data;
    };
    // The archive library drops climbing levels from .lzh names as it reads them.
    QStringList listed;
    ASSERT_EQ(ListArchiveMembers(lzh, listed), TListResult::Listed);
    EXPECT_EQ(listed, QStringList({"up.csv", "/etc/abs.csv", "x\" -y \"z.csv", "-r.csv"}));
    for (const TCase& c :
         {TCase{lzh, "up.csv", "up.csv", "1,2\r\n"}, TCase{lzh, "/etc/abs.csv", "abs.csv", "3,4\r\n"},
          TCase{lzh, "x\" -y \"z.csv", "x\" -y \"z.csv", "5,6\r\n"},
          TCase{lzh, "-r.csv", "-r.csv", "7,8\r\n"}, TCase{zipPath, "../../up.csv", "up.csv", "1,2\r\n"},
          TCase{zipPath, "/etc/abs.csv", "abs.csv", "3,4\r\n"}}) {
        QString member = c.Member;
        ASSERT_TRUE(ExtractArchiveMember(member, c.Archive, QString(), &Seam)) << c.Member.toStdString();
        EXPECT_EQ(QFileInfo(member).fileName(), c.File);
        EXPECT_EQ(ReadAll(member), c.Data);
        EXPECT_EQ(QFileInfo(QFileInfo(member).absolutePath()).absolutePath(),
                  QDir(tmp.Path()).absolutePath());
        DeleteExtractedMember(member);
    }
    EXPECT_TRUE(Entries(tmp.Path()).isEmpty());
    EXPECT_EQ(Entries(work.Path()), QStringList({"evil.lzh", "evil.zip"}));
    EXPECT_TRUE(DialogSeam::Shown().empty());

    for (const QString& bad : {QString("sub/.."), QString("sub/"), QString("..")}) {
        QString member = bad;
        EXPECT_FALSE(ExtractArchiveMember(member, lzh, QString(), &Seam));
    }
    EXPECT_EQ(DialogSeam::Shown().size(), 3u);
    EXPECT_TRUE(Entries(tmp.Path()).isEmpty());
}

namespace {

// The user's folder that another user points a link at: six files of the user's.
struct TUsersFolder
{
    explicit TUsersFolder(const QString& path) : Path(path)
    {
        QDir().mkpath(path);
        for (int i = 0; i < 6; ++i) {
            const QString name = i == 0 ? QStringLiteral("data.csv") : QStringLiteral("file%1.txt").arg(i);
            QFile f(path + u'/' + name);
            if (f.open(QIODevice::WriteOnly))
                f.write("the user's own " + name.toUtf8());
            Files << name;
        }
    }
    // Every file of the folder with its bytes as they were; the first difference when not.
    QString Changed() const
    {
        if (Entries(Path) != Files)
            return QStringLiteral("the folder holds ") + Entries(Path).join(u',');
        for (const QString& name : Files)
            if (ReadAll(Path + u'/' + name) != "the user's own " + name.toUtf8())
                return name + QStringLiteral(" changed");
        return QString();
    }
    QString Path;
    QStringList Files;
};

// What another user does to an extraction folder of theirs to take: renames it aside and puts a
// link to the user's folder under its name, the link theirs.
void SwapForALink(const QString& temp, const QString& target)
{
    const QStringList made = QDir(temp).entryList({QStringLiteral("kv-member-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(made.size(), 1) << made.join(u',').toStdString();
    const QByteArray folder = QFile::encodeName(temp + u'/' + made.first());
    const QByteArray aside = QFile::encodeName(temp + QStringLiteral("/aside"));
    ASSERT_EQ(::rename(folder.constData(), aside.constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), folder.constData()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(folder.constData(), kvtest::kOtherUser, kvtest::kOtherUser), 0);
    }
}

} // namespace

// An extraction that fails cleans up what it made; when its folder was renamed aside meanwhile
// and a link to the user's folder put under its name, the clean-up goes through the folder it
// made, not through the link: every file of the user's stays. A member unpacked whole whose
// folder lost its name so is not read either: under that name lies another folder now.
TEST_F(ArchiveMembers, AFailedExtractionCleansUpNothingThroughALinkPutInItsPlace)
{
    TSwappingLoader swapping;
    SetArchiveLibrarySite(kvtest::BinDir(), &swapping);
    const struct
    {
        const char* What;
        bool Damaged;
        QString Said; // after the member's name and " fail expand.\n"
    } cases[] = {
        {"a damaged member", true,
         "The member's data is damaged: it does not agree with the size or the checksum the archive "
         "stores for it."},
        {"a sound member", false, "%1, the folder it was unpacked into, was moved or replaced meanwhile."},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        DialogSeam::Reset();
        const TUsersFolder users(work.File(QStringLiteral("v%1").arg(++round)));
        const QString archive = work.Write(QStringLiteral("m%1.lzh").arg(round),
                                           kvtest::LzhArchive({{"", "data.csv", "1,2\r\n", c.Damaged}}));
        QString folder;
        TSwappingLoader::AfterCommand = [&] {
            folder = tmp.File(Entries(tmp.Path()).value(0));
            SwapForALink(tmp.Path(), users.Path);
        };
        QString member = "data.csv";
        EXPECT_FALSE(ExtractArchiveMember(member, archive, QString(), &Seam));
        TSwappingLoader::AfterCommand = nullptr;
        EXPECT_EQ(member, "data.csv");
        EXPECT_EQ(users.Changed().toStdString(), "");
        EXPECT_EQ(DialogSeam::ShownTexts(), QStringList({"data.csv fail expand.\n" + c.Said.arg(folder)}));
        // The link is the other user's and stays; the folder renamed aside is empty.
        EXPECT_EQ(Entries(tmp.Path()).size(), 2);
        EXPECT_TRUE(Entries(tmp.File(QStringLiteral("aside"))).isEmpty());
        QFile::remove(folder);
        QDir().rmdir(tmp.File(QStringLiteral("aside")));
    }
    SetArchiveLibrarySite(kvtest::BinDir(), &loader);
}

// The extracted copy is deleted from the folder it was extracted into, even when that folder
// was renamed aside after the extraction and a link to the user's folder put under its name: the
// user's data.csv there stays. Small members of both archive kinds, and big ones read while they
// are inflated (only their head is in the file).
TEST_F(ArchiveMembers, DeletingAnExtractedMemberNeverGoesThroughALinkPutInItsPlace)
{
    QByteArray big = "x,y\n";
    for (int i = 0; big.size() < (9 << 20); ++i)
        big += QByteArray::number(i) + "," + QByteArray::number(i % 977) + "\n";
    kvtest::TZipWriter small;
    small.Add("data.csv", "1,2\r\n");
    kvtest::TZipWriter large;
    large.Add("data.csv", big);
    const struct
    {
        const char* What;
        QString Archive;
        bool WhileRead;
    } cases[] = {
        {"small .zip member", work.Write("small.zip", small.Bytes()), false},
        {"small .lzh member", work.Write("small.lzh", kvtest::LzhArchive({{"", "data.csv", "1,2\r\n"}})),
         false},
        {"big .zip member read while inflated", work.Write("big.zip", large.Bytes()), true},
        {"big .lzh member read in pieces", work.Write("big.lzh", kvtest::LzhArchive({{"", "data.csv", big}})),
         true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TUsersFolder users(work.File(QStringLiteral("v%1").arg(++round)));
        QString member = "data.csv";
        ASSERT_TRUE(ExtractArchiveMember(member, c.Archive, QString(), &Seam, c.WhileRead));
        SwapForALink(tmp.Path(), users.Path);
        DeleteExtractedMember(member);
        EXPECT_EQ(users.Changed().toStdString(), "");
        EXPECT_TRUE(Entries(tmp.File(QStringLiteral("aside"))).isEmpty())
            << Entries(tmp.File(QStringLiteral("aside"))).join(u',').toStdString();
        // Cleared for the next case: the other user's link and the emptied folder.
        QFile::remove(tmp.File(Entries(tmp.Path()).filter(QStringLiteral("kv-member-")).value(0)));
        QDir().rmdir(tmp.File(QStringLiteral("aside")));
        EXPECT_TRUE(Entries(tmp.Path()).isEmpty()) << Entries(tmp.Path()).join(u',').toStdString();
    }
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// A temporary folder that other users can change (another user's, even sticky, or one open to
// all) gets no folder of the extraction: the member is unpacked into the user's private folder
// instead, and where there is none the extraction is refused, saying which folders and why.
TEST_F(ArchiveMembers, NoMemberIsUnpackedWhereOtherUsersCanChangeTheFolder)
{
    const bool root = ::geteuid() == 0;
    const QString runtime = work.File(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    kvtest::TZipWriter zip;
    zip.Add("data.csv", "1,2\r\n");
    const QString zipPath = work.Write("m.zip", zip.Bytes());
    const QString lzhPath = work.Write("m.lzh", kvtest::LzhArchive({{"", "data.csv", "1,2\r\n"}}));
    const struct
    {
        const char* What;
        mode_t Mode;
        bool Theirs;
        const char* Why;
    } folders[] = {
        {"another user's sticky folder", 01777, true, " belongs to another user."},
        {"a folder open to all", 0777, false, " is a folder that other users can change."},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.What);
        if (f.Theirs && !root) {
            std::cout << "[  SKIPPED ] " << f.What
                      << ": another user's folder needs the superuser's rights\n";
            continue;
        }
        const QString shared = work.File(QStringLiteral("shared-%1").arg(int(f.Mode), 0, 8));
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), f.Mode), 0);
        if (f.Theirs) {
            ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), kvtest::kOtherUser, kvtest::kOtherUser),
                      0);
        }
        // A folder's change time moves with every entry made or removed in it: set long ago, it
        // tells whether anything came and went.
        const timespec longAgo[2] = {{946684800, 0}, {946684800, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(shared).constData(), longAgo, 0), 0);
        const auto untouched = [&] {
            struct stat st = {};
            return ::stat(QFile::encodeName(shared).constData(), &st) == 0 &&
                   st.st_mtim.tv_sec == longAgo[1].tv_sec;
        };
        const kvtest::ScopedEnv tmpdir("TMPDIR", shared);
        for (const QString& archive : {zipPath, lzhPath}) {
            {
                const kvtest::ScopedEnv run("XDG_RUNTIME_DIR", runtime);
                QString member = "data.csv";
                ASSERT_TRUE(ExtractArchiveMember(member, archive, QString(), &Seam)) << archive.toStdString();
                EXPECT_EQ(QFileInfo(QFileInfo(member).path()).path(), runtime);
                EXPECT_EQ(ReadAll(member), "1,2\r\n");
                EXPECT_TRUE(untouched());
                DeleteExtractedMember(member);
                EXPECT_TRUE(Entries(runtime).isEmpty());
            }
            {
                // No private folder either: the runtime folder unset, the cache folder in the
                // shared one.
                const kvtest::ScopedEnv run("XDG_RUNTIME_DIR", std::optional<QString>());
                const kvtest::ScopedEnv cache("XDG_CACHE_HOME", shared + QStringLiteral("/cache"));
                DialogSeam::Reset();
                QString member = "data.csv";
                EXPECT_FALSE(ExtractArchiveMember(member, archive, QString(), &Seam));
                EXPECT_EQ(member, "data.csv");
                const QString why = shared + QString::fromLatin1(f.Why);
                EXPECT_EQ(
                    DialogSeam::ShownTexts(),
                    QStringList({"data.csv fail expand.\nThere is no folder to unpack it into that only you "
                                 "can change: " +
                                 why + " XDG_RUNTIME_DIR names no folder. " + why}));
                EXPECT_TRUE(untouched());
            }
        }
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), ::geteuid(), ::getegid()), 0);
    }
}

class ArchiveDialog : public ArchiveMembers
{
protected:
    QStringList Listed(const TArcOpenDlg& dlg)
    {
        QStringList names;
        for (int i = 0; i < dlg.ListBox1->count(); ++i)
            names << dlg.ListBox1->item(i)->text();
        return names;
    }
};

TEST_F(ArchiveDialog, ListsMembersOncePerMatchingMask)
{
    TArcOpenDlg dlg(nullptr);
    dlg.Messages = &Seam;
    dlg.ArchiveName = Fixture("members_lh5.lzh");
    dlg.Filter = "Data|*.csv;*.*|Archive Files(*.LZH;*.ZIP)|*.lzh;*.ZIP|Text|*.txt";
    struct TCase
    {
        int Index;
        QStringList Expected;
    };
    for (const TCase& c : {TCase{0, {"readme.txt", "run1.csv", "run1.csv", "sub/dir/a.csv", "sub/dir/a.csv"}},
                           TCase{1, {}}, TCase{2, {"readme.txt"}}}) {
        dlg.FilterIndex = c.Index;
        dlg.FormActivate();
        EXPECT_EQ(Listed(dlg), c.Expected) << c.Index;
    }
    EXPECT_EQ(dlg.windowTitle(), dlg.ArchiveName);
    EXPECT_EQ(dlg.FilterComboBox1->count(), 3);
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

TEST_F(ArchiveDialog, CapturesTheChoiceWhenItCloses)
{
    kvtest::TZipWriter zip;
    zip.Add("b.csv", "1");
    zip.Add("A.csv", "2");
    zip.Add("c.txt", "3");
    const QString path = work.File("set.zip");
    ASSERT_TRUE(zip.Save(path));

    TArcOpenDlg dlg(nullptr);

    dlg.Messages = &Seam;
    dlg.ArchiveName = path;
    dlg.FormActivate();
    ASSERT_EQ(dlg.ListBox1->count(), 3);
    for (int i = 0; i < 3; ++i)
        dlg.ListBox1->item(i)->setSelected(dlg.ListBox1->item(i)->text() != "c.txt");
    dlg.ListBox1->setCurrentItem(dlg.ListBox1->findItems("b.csv", Qt::MatchExactly).front(),
                                 QItemSelectionModel::NoUpdate);
    dlg.ListBox1DblClick();
    EXPECT_EQ(dlg.result(), mrOk);
    EXPECT_EQ(dlg.FileName, "b.csv");
    EXPECT_EQ(dlg.Files, QStringList({"A.csv", "b.csv"}));
    EXPECT_EQ(dlg.FilterIndex, 0);
}

TEST_F(ArchiveDialog, MissingLibraryOrUnreadableArchiveCancels)
{
    kvtest::TempDir empty;
    SetArchiveLibrarySite(empty.Path(), &loader);
    TArcOpenDlg dlg(nullptr);
    dlg.Messages = &Seam;
    dlg.ArchiveName = Fixture("members_lh0.lzh");
    dlg.FormActivate();
    EXPECT_EQ(dlg.result(), mrCancel);
    EXPECT_TRUE(dlg.Files.isEmpty());

    SetArchiveLibrarySite(kvtest::BinDir(), &loader);
    TArcOpenDlg junk(nullptr);
    junk.Messages = &Seam;
    junk.ArchiveName = work.Write("junk.lzh", "no archive");
    junk.FormActivate();
    EXPECT_EQ(junk.result(), mrCancel);
    EXPECT_EQ(DialogSeam::ShownTexts(), QStringList({"libunlha32.so is not found.",
                                                     junk.ArchiveName + " cannot be opened as an archive."}));
}

// Shown for real, the dialog lists from inside its own loop, so a listing that fails ends it
// as cancelled instead of leaving it open.
TEST_F(ArchiveDialog, ShownForRealAFailedListingEndsItCancelled)
{
    const QString empty = work.File("nolib");
    ASSERT_TRUE(QDir().mkpath(empty));
    SetArchiveLibrarySite(empty, &loader);
    TArcOpenDlg dlg(nullptr);
    dlg.Messages = &Seam;
    dlg.ArchiveName = Fixture("members_lh0.lzh");
    DialogSeam::PushAnswer(DialogSeam::ShowForReal);
    EXPECT_EQ(ExecModalDialog(dlg), mrCancel);
    EXPECT_EQ(dlg.windowTitle(), dlg.ArchiveName);
    EXPECT_TRUE(DialogSeam::ShownTexts().contains("libunlha32.so is not found."));
}

TEST_F(ArchiveDialog, SingleChoiceStartsOnTheFirstMember)
{
    TArcOpenDlg dlg(nullptr);
    dlg.Messages = &Seam;
    dlg.ArchiveName = Fixture("members_lh0.lzh");
    dlg.MultiSelect = false;
    dlg.FormActivate();
    EXPECT_EQ(dlg.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    dlg.done(mrOk);
    EXPECT_EQ(dlg.FileName, "readme.txt");
    EXPECT_EQ(dlg.Files, QStringList({"readme.txt"}));
}

TEST_F(ArchiveDialog, CaptionsFollowTheLanguage)
{
    const QByteArray oldLang = qgetenv("LANG"), oldAll = qgetenv("LC_ALL"), oldMsg = qgetenv("LC_MESSAGES");
    qunsetenv("LC_MESSAGES");
    for (const bool japanese : {false, true}) {
        qputenv("LC_ALL", japanese ? "ja_JP.UTF-8" : "C");
        qputenv("LANG", japanese ? "ja_JP.UTF-8" : "C");
        TArcOpenDlg dlg(nullptr);
        dlg.Messages = &Seam;
        EXPECT_EQ(dlg.windowTitle(), "ArcOpenDlg");
        EXPECT_EQ(dlg.Label2->text(),
                  japanese ? QStringLiteral("ファイルの種類(&T):") : QStringLiteral("File &Type"));
        EXPECT_EQ(dlg.OKBtn->text(), japanese ? QStringLiteral("開く(&O)") : QStringLiteral("&OK"));
        EXPECT_EQ(dlg.CancelBtn->text(), japanese ? QStringLiteral("キャンセル") : QStringLiteral("&Cancel"));
        EXPECT_EQ(dlg.FilterComboBox1->itemText(0),
                  japanese ? QStringLiteral("すべてのファイル(*.*)") : QStringLiteral("All Files(*.*)"));
        EXPECT_EQ(dlg.Filter, "*.*");
        EXPECT_TRUE(dlg.MultiSelect);
        EXPECT_EQ(dlg.FilterIndex, 0);
    }
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("LANG", oldLang);
    restore("LC_ALL", oldAll);
    restore("LC_MESSAGES", oldMsg);
}

} // namespace
