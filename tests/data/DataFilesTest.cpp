#include "data/DataFiles.h"

#include "common/MessageDlg.h"
#include "data/Archive.h"
#include "data/DataServices.h"
#include "data/FileFormat.h"
#include "data/ReadContext.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StringList.h"
#include "tests/support/MessageSinks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>

namespace {

struct TReadCall
{
    int Index;
    QString Path, Member;
    bool operator==(const TReadCall&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TReadCall& c)
{
    return os << c.Index << " " << c.Path.toStdString() << " " << c.Member.toStdString();
}

class TFakeMain : public DataFileServices, public MainWindowServices
{
public:
    TDataFileFormat Record;
    TStringList Files, History;
    std::vector<std::int32_t> Ages;
    int SaveEnabled = 0;
    std::vector<TReadCall> Reads;

    double InvalidValueCheck() const override { return DefaultInvalidValueCheck; }
    TDataFileFormat* DataFileFormat() override { return &Record; }
    const TStringList& DataFiles() const override { return Files; }
    const std::vector<std::int32_t>& DataFileAges() const override { return Ages; }
    TStringList& DataFileHistory() override { return History; }
    TStringList& LoadedFiles() override { return Files; }
    std::vector<std::int32_t>& LoadedAges() override { return Ages; }
    // Each change of the project's lists is one the user can save.
    void ChangeDataFiles(const QString&, const std::function<bool()>& change) override
    {
        if (change())
            ++SaveEnabled;
    }
    bool IsProjectFile(const QString& path, bool quiet) override
    {
        EXPECT_TRUE(quiet);
        return path.endsWith(QStringLiteral(".kvx"));
    }
    void ReadSource(const TReadContext&, int index, const QString& path, const QString& member) override
    {
        Reads.push_back({index, path, member});
        // The reader deletes an extracted copy when it is done with it.
        if (!member.isEmpty())
            DeleteExtractedMember(path);
    }
};

// Sets a file's last change to a fixed moment so stamps differ by whole minutes.
void SetModified(const QString& path, std::time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

constexpr std::time_t Base = 1700000000; // November 2023

class DataFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DialogSeam::Reset();
        Main.Record.DataDir = Dir.Path() + u'/';
        QDir(Dir.Path()).mkpath(QStringLiteral("one"));
        QDir(Dir.Path()).mkpath(QStringLiteral("two"));
    }
    void TearDown() override
    {
        DialogSeam::Reset();
    }
    // The read as the project starts it: the fake's lists and format, messages through the seam.
    TReadContext Context()
    {
        TReadContext context;
        context.Main = &Main;
        context.Files = &Main;
        context.Messages = &Seam;
        return context;
    }
    kvtest::TSeamSink Seam;
    QString Make(const QString& name, std::time_t when)
    {
        const QString path = Dir.Write(name, "1,2\r\n");
        SetModified(path, when);
        return path;
    }

    kvtest::TempDir Dir;
    TFakeMain Main;
};

} // namespace

TEST_F(DataFiles, ResolvesRelativeReferencesAgainstTheDataFolder)
{
    EXPECT_EQ(ResolveDataPath(&Main.Record, QStringLiteral("one/a.csv"), false),
              Dir.Path() + QStringLiteral("/one/a.csv"));
    EXPECT_EQ(ResolveDataPath(&Main.Record, QStringLiteral("/abs/b.csv"), false),
              QStringLiteral("/abs/b.csv"));
    // Only the archive part is a path; the member name passes unchanged.
    EXPECT_EQ(ResolveDataPath(&Main.Record, QStringLiteral("arc/z.zip|sub/m.csv"), false),
              Dir.Path() + QStringLiteral("/arc/z.zip|sub/m.csv"));
    EXPECT_EQ(ResolveDataPath(&Main.Record, QStringLiteral("arc/z.zip|sub/m.csv"), true),
              Dir.Path() + QStringLiteral("/arc/z.zip"));
    // Double quotes are characters of the names, in either part: "north.csv" is not north.csv.
    EXPECT_EQ(ResolveDataPath(&Main.Record, QStringLiteral("\"north.csv\""), false),
              Dir.Path() + QStringLiteral("/\"north.csv\""));
    EXPECT_EQ(ResolveDataPath(&Main.Record, QStringLiteral("\"z.zip\"|\"m.csv\""), false),
              Dir.Path() + QStringLiteral("/\"z.zip\"|\"m.csv\""));
}

TEST_F(DataFiles, RegistersRelativeReferenceWithStampAndMarksTheProjectModified)
{
    const QString path = Make(QStringLiteral("one/data.csv"), Base);
    EXPECT_EQ(RegisterDataFile(Context(), path, QString()), 0);
    EXPECT_EQ(Main.Files.CommaText(), QStringLiteral("one/data.csv"));
    ASSERT_EQ(Main.Ages.size(), 1u);
    EXPECT_GT(Main.Ages[0], 0);
    EXPECT_EQ(Main.SaveEnabled, 1);
}

TEST_F(DataFiles, SameNameInAnotherFolderIsADifferentFile)
{
    const QString first = Make(QStringLiteral("one/data.csv"), Base);
    const QString second = Make(QStringLiteral("two/data.csv"), Base - 3600); // older
    EXPECT_EQ(RegisterDataFile(Context(), first, QString()), 0);
    EXPECT_EQ(RegisterDataFile(Context(), second, QString()), 1);
    EXPECT_EQ(Main.Files.Count(), 2);
}

TEST_F(DataFiles, UnchangedFileIsNotReadAgainUnlessForcedAndNewerIsReread)
{
    const QString path = Make(QStringLiteral("one/data.csv"), Base);
    EXPECT_EQ(TDataRead(Context(), TReadWay::Asked).File(QStringLiteral("one/data.csv"), 0, false).Flags, 0);
    ASSERT_EQ(Main.Reads.size(), 1u);
    EXPECT_EQ(Main.Reads[0], (TReadCall{0, path, QString()}));
    EXPECT_EQ(Main.Record.DataFileName, path);
    EXPECT_EQ(Main.History.CommaText(), QStringLiteral("one/data.csv"));

    // Unchanged: nothing registered, read or shown.
    const TReadResult unchanged = TDataRead(Context(), TReadWay::Asked).File(QStringLiteral("one/data.csv"), 0, false);
    EXPECT_EQ(unchanged.Flags, 0);
    EXPECT_EQ(unchanged.End, TReadEnd::Unchanged);
    EXPECT_EQ(Main.Reads.size(), 1u);
    EXPECT_EQ(Main.Files.Count(), 1);
    EXPECT_TRUE(DialogSeam::Shown().empty());

    // Forced: read with no entry.
    EXPECT_TRUE(TDataRead(Context(), TReadWay::Asked).File(QStringLiteral("one/data.csv"), ReadFlags::Force, false).GaveRows());
    ASSERT_EQ(Main.Reads.size(), 2u);
    EXPECT_EQ(Main.Reads[1].Index, -1);

    // Changed on disk: its cached lines go and the entry is read again with its new stamp.
    Main.Record.Lines = std::make_unique<TTextLines>();
    const std::int32_t oldStamp = Main.Ages[0];
    SetModified(path, Base + 600);
    EXPECT_TRUE(TDataRead(Context(), TReadWay::Asked).File(QStringLiteral("one/data.csv"), 0, false).GaveRows());
    ASSERT_EQ(Main.Reads.size(), 3u);
    EXPECT_EQ(Main.Reads[2].Index, 0);
    EXPECT_GT(Main.Ages[0], oldStamp);
    EXPECT_EQ(Main.Record.Lines, nullptr);
    EXPECT_EQ(Main.Files.Count(), 1);
}

// Files the user names are offered to be read again when they are loaded and unchanged: Yes
// reads that one, No passes it over, Yes to All reads it and the rest of the list without asking.
TEST_F(DataFiles, NamedFilesLoadedAndUnchangedAreOfferedAgain)
{
    TStringList list;
    list.SetCommaText(QStringLiteral("one/a.csv,one/b.csv,one/c.csv"));
    for (int i = 0; i < list.Count(); ++i)
        Make(list[i], Base);
    ReadDataFiles(Context(), list, 0);
    ASSERT_EQ(Main.Reads.size(), 3u);

    // No, Yes, and the last file without Yes to All.
    DialogSeam::PushAnswers({mrNo, mrYes, mrNo});
    EXPECT_EQ(ReadDataFiles(Context(), list, ReadFlags::AskReopen), ReadFlags::AskReopen);
    const auto& shown = DialogSeam::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Text, QStringLiteral("a.csv is already opened.\nRe-Open?"));
    EXPECT_EQ(shown[0].Kind, mtConfirmation);
    EXPECT_EQ(shown[0].Buttons, MsgDlgButtons({mbYes, mbYesToAll, mbNo}));
    EXPECT_EQ(shown[2].Buttons, MsgDlgButtons({mbYes, mbNo}));
    ASSERT_EQ(Main.Reads.size(), 4u);
    EXPECT_TRUE(Main.Reads[3].Path.endsWith(QStringLiteral("/b.csv")));
    EXPECT_EQ(Main.Reads[3].Index, -1);

    // Yes to All on the first reads all three.
    DialogSeam::Reset();
    DialogSeam::PushAnswer(mrYesToAll);
    ReadDataFiles(Context(), list, ReadFlags::AskReopen);
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(Main.Reads.size(), 7u);

    // Without the flag nothing is asked or read, as for the project's own list.
    DialogSeam::Reset();
    ReadDataFiles(Context(), list, 0);
    EXPECT_TRUE(DialogSeam::Shown().empty());
    EXPECT_EQ(Main.Reads.size(), 7u);
}

TEST_F(DataFiles, ArchiveMemberIsFoundAgainByArchiveAndMember)
{
    kvtest::TZipWriter writer;
    writer.Add(QStringLiteral("m.csv"), "1,2\r\n");
    const QString zip = Dir.Path() + QStringLiteral("/one/pack.zip");
    ASSERT_TRUE(writer.Save(zip));
    SetModified(zip, Base);
    Make(QStringLiteral("two/pack.zip"), Base);
    EXPECT_EQ(RegisterDataFile(Context(), QStringLiteral("m.csv"), zip), 0);
    EXPECT_EQ(Main.Files.CommaText(), QStringLiteral("one/pack.zip|m.csv"));
    EXPECT_EQ(RegisterDataFile(Context(), QStringLiteral("m.csv"), zip), -1);
    EXPECT_EQ(RegisterDataFile(Context(), QStringLiteral("n.csv"), zip), 1);
    EXPECT_EQ(
        RegisterDataFile(Context(), QStringLiteral("m.csv"), Dir.Path() + QStringLiteral("/two/pack.zip")),
        2);
    EXPECT_EQ(Main.Files.Count(), 3);

    EXPECT_TRUE(
        TDataRead(Context(), TReadWay::Asked).File(QStringLiteral("one/pack.zip|m.csv"), ReadFlags::Force, false).GaveRows());
    // The reader gets the extracted copy and the member's name.
    ASSERT_EQ(Main.Reads.size(), 1u);
    EXPECT_EQ(Main.Reads[0].Index, -1);
    EXPECT_TRUE(Main.Reads[0].Path.endsWith(QStringLiteral("/m.csv")));
    EXPECT_EQ(Main.Reads[0].Member, QStringLiteral("m.csv"));
    EXPECT_FALSE(QFile::exists(Main.Reads[0].Path));
    EXPECT_EQ(Main.History.Strings(0), QStringLiteral("one/pack.zip|m.csv"));
}

// A new project's detection looks at a member before the read: the read takes that copy rather
// than unpacking the member again; a read of another member, or none, lets it go with its folder.
TEST_F(DataFiles, AMemberOpenedForALookIsTheCopyItsReadTakes)
{
    kvtest::TZipWriter writer;
    writer.Add(QStringLiteral("m.csv"), "1,2\r\n");
    writer.Add(QStringLiteral("n.csv"), "3,4\r\n");
    const QString zip = Dir.Path() + QStringLiteral("/one/pack.zip");
    ASSERT_TRUE(writer.Save(zip));
    enum class TNext
    {
        SameMember,
        OtherMember,
        NoRead
    };
    for (const TNext next : {TNext::SameMember, TNext::OtherMember, TNext::NoRead}) {
        Main.Reads.clear();
        QString looked;
        {
            TDataRead read(Context(), TReadWay::Asked);
            ASSERT_TRUE(read.Open(zip + QStringLiteral("|m.csv")));
            looked = read.Path();
            QFile copy(looked);
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            ASSERT_EQ(copy.readAll(), QByteArray("1,2\r\n"));
            if (next != TNext::NoRead) {
                const TReadResult got = read.File(next == TNext::SameMember ? QStringLiteral("one/pack.zip|m.csv")
                                                                            : QStringLiteral("one/pack.zip|n.csv"),
                                                  ReadFlags::Force, false);
                EXPECT_TRUE(got.GaveRows()) << int(next);
                ASSERT_EQ(Main.Reads.size(), 1u) << int(next);
                EXPECT_EQ(Main.Reads[0].Path == looked, next == TNext::SameMember) << int(next);
                EXPECT_EQ(Main.Reads[0].Member,
                          next == TNext::SameMember ? QStringLiteral("m.csv") : QStringLiteral("n.csv"));
            }
        }
        // Nothing unpacked stays behind: neither the copy nor the folder made for it.
        EXPECT_FALSE(QFileInfo::exists(looked)) << int(next);
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(looked).absolutePath())) << int(next);
    }
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

TEST_F(DataFiles, MissingFilesAskYesOrYesToAllAndTheLastOnlyOK)
{
    TStringList list;
    list.SetCommaText(QStringLiteral("a.csv,b&c.csv,d.csv"));

    // Yes goes on asking; the last file has only OK.
    DialogSeam::PushAnswers({mrYes, mrYes, mrOk});
    EXPECT_EQ(ReadDataFiles(Context(), list, 0), 0);
    const auto& shown = DialogSeam::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Buttons, MsgDlgButtons({mbYes, mbYesToAll}));
    EXPECT_EQ(shown[0].Kind, mtError);
    EXPECT_EQ(shown[1].Text,
              QStringLiteral("Open file failed.\n") + Dir.Path() + QStringLiteral("/b&c.csv is not exist."));
    EXPECT_EQ(shown[2].Buttons, mbOKOnly);

    // Yes to All silences the rest of the list.
    DialogSeam::Reset();
    DialogSeam::PushAnswer(mrYesToAll);
    EXPECT_EQ(ReadDataFiles(Context(), list, 0), ReadFlags::NoMissingReport);
    EXPECT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(Main.Files.IsEmpty());
    EXPECT_TRUE(Main.Reads.empty());
}

// Every way of reading meets the same checks and fails the same way, and says it where the
// way's user sees it: a box only for a read the user asked for; the timer's re-read and another
// process's read keep the reason for the status bar or the answer. The loaded files stay.
TEST_F(DataFiles, EachCheckFailsAlikeOnEveryWayAndBoxesOnlyWhatTheUserAskedFor)
{
    kvtest::TZipWriter writer;
    writer.Add(QStringLiteral("m.csv"), "1,2\r\n");
    ASSERT_TRUE(writer.Save(Dir.File(QStringLiteral("pack.zip"))));
    Dir.Write(QStringLiteral("book.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    Dir.Write(QStringLiteral("bad\nname.csv"), "1,2\r\n");
    QDir(Dir.Path()).mkpath(QStringLiteral("folder.csv"));
    const struct
    {
        const char* What;
        QString Reference;
        QString Says; // in the box and in the reason
    } cases[] = {
        {"missing", QStringLiteral("gone.csv"), QStringLiteral("gone.csv is not exist.")},
        {"a folder", QStringLiteral("folder.csv"), QStringLiteral("folder.csv is a folder, not a file.")},
        {"a book read as text", QStringLiteral("book.xls"), QStringLiteral("The file is a spreadsheet book")},
        {"no such member", QStringLiteral("pack.zip|n.csv"), QStringLiteral("n.csv")},
        {"a name of two lines", QStringLiteral("bad\nname.csv"), QStringLiteral("line")},
    };
    for (const auto& c : cases) {
        for (const TReadWay way : {TReadWay::Asked, TReadWay::Watched, TReadWay::Sent}) {
            SCOPED_TRACE(std::string(c.What) + " way " + std::to_string(int(way)));
            DialogSeam::Reset();
            if (way == TReadWay::Asked)
                DialogSeam::PushAnswer(mrOk);
            const TReadResult got = TDataRead(Context(), way).File(c.Reference, ReadFlags::Force, false);
            EXPECT_TRUE(got.Failed());
            EXPECT_TRUE(got.Reason.contains(c.Says, Qt::CaseInsensitive)) << got.Reason.toStdString();
            const auto& shown = DialogSeam::Shown();
            if (way == TReadWay::Asked) {
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0].Kind, mtError);
                EXPECT_TRUE(shown[0].Text.contains(c.Says, Qt::CaseInsensitive)) << shown[0].Text.toStdString();
            } else {
                EXPECT_TRUE(shown.empty()) << shown.front().Text.toStdString();
            }
            EXPECT_TRUE(Main.Files.IsEmpty());
            EXPECT_TRUE(Main.Reads.empty());
        }
    }
}

// The question goes to the sink of the read's context, and its answer steers the read: Yes to
// All there silences the rest of the list, and no box opens.
TEST_F(DataFiles, TheMissingFileQuestionIsAnsweredByTheContextsSink)
{
    TStringList list;
    list.SetCommaText(QStringLiteral("a.csv,b.csv,c.csv"));
    kvtest::TRecordingSink sink;
    sink.Answers = {mrYesToAll};
    TReadContext context = Context();
    context.Messages = &sink;
    EXPECT_EQ(ReadDataFiles(context, list, 0), ReadFlags::NoMissingReport);
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_EQ(sink.Messages[0].Text,
              QStringLiteral("Open file failed.\n") + Dir.Path() + QStringLiteral("/a.csv is not exist."));
    EXPECT_EQ(sink.Messages[0].Buttons, MsgDlgButtons({mbYes, mbYesToAll}));
    EXPECT_EQ(sink.Messages[0].Kind, mtError);
    EXPECT_TRUE(DialogSeam::Shown().empty());

    // Without a sink nothing is said, and a read never waits for an answer.
    context.Messages = nullptr;
    EXPECT_EQ(ReadDataFiles(context, list, 0), 0);
    EXPECT_TRUE(DialogSeam::Shown().empty());
    EXPECT_TRUE(Main.Reads.empty());
}

TEST_F(DataFiles, ProjectFileIsSkippedSilently)
{
    Make(QStringLiteral("proj.kvx"), Base);
    EXPECT_EQ(TDataRead(Context(), TReadWay::Asked).File(QStringLiteral("proj.kvx"), 0, false).End, TReadEnd::Skipped);
    EXPECT_TRUE(Main.Reads.empty());
    EXPECT_TRUE(DialogSeam::Shown().empty());
    EXPECT_TRUE(Main.History.IsEmpty());
}

TEST_F(DataFiles, ProjectFileInAnArchiveLeavesNoExtractedCopyBehind)
{
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("proj.kvx"), "[Project]\r\n");
    ASSERT_TRUE(zip.Save(Dir.Path() + QStringLiteral("/pack.zip")));
    kvtest::TempDir extractInto;
    {
        const kvtest::ScopedEnv tmp("TMPDIR", QFile::encodeName(extractInto.Path()).constData());
        EXPECT_EQ(TDataRead(Context(), TReadWay::Asked).File(QStringLiteral("pack.zip|proj.kvx"), 0, false).End,
                  TReadEnd::Skipped);
    }
    EXPECT_TRUE(Main.Reads.empty());
    // Neither the copy nor the folder made for it stays.
    EXPECT_TRUE(QDir(extractInto.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(DataFiles, HistoryKeepsTheTenNewest)
{
    for (int i = 0; i < 12; ++i)
        Make(QStringLiteral("f%1.csv").arg(i), Base);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(TDataRead(Context(), TReadWay::Asked).File(QStringLiteral("f%1.csv").arg(i), 0, false).GaveRows());
    ASSERT_EQ(Main.History.Count(), 10);
    EXPECT_EQ(Main.History.Strings(0), QStringLiteral("f11.csv"));
    EXPECT_EQ(Main.History.Strings(9), QStringLiteral("f2.csv"));
}

// Which entry a file registers against, after the list has changed in every way the program
// changes it (entries added, removed, exchanged, rewritten, the whole list replaced, another
// project's list, another data folder): always the first entry that names the same file, as a
// walk over the entries finds it.
TEST_F(DataFiles, RegistrationFindsTheFirstEntryOfTheFileAfterEveryChangeOfTheList)
{
    for (const char* name : {"one/a.csv", "one/b.csv", "two/a.csv", "two/c.csv"})
        Make(QLatin1String(name), Base + 60);
    const QString one = Dir.Path() + QStringLiteral("/one/"), two = Dir.Path() + QStringLiteral("/two/");
    // The entry each path registers against, -1 for a new one, with every stamp made older so
    // that a found entry answers its index.
    const auto entryOf = [&](TFakeMain& main, const QString& path) {
        main.Ages.assign(static_cast<std::size_t>(main.Files.Count()), 0);
        const int count = main.Files.Count();
        TReadContext context = Context();
        context.Main = &main;
        context.Files = &main;
        const int index = RegisterDataFile(context, path, QString());
        return main.Files.Count() > count ? -1 : index;
    };
    // A walk over the entries, the way a reference names a file.
    const auto walk = [](const TFakeMain& main, const QString& path) {
        for (int i = 0; i < main.Files.Count(); ++i) {
            if (ExpandFileName(ResolveDataPath(&main.Record, main.Files[i], false)) == ExpandFileName(path))
                return i;
        }
        return -1;
    };
    struct TStep
    {
        const char* What;
        std::function<void(TFakeMain&)> Change;
    };
    const TStep steps[] = {
        {"added", [&](TFakeMain& m) { m.Files.Add(QStringLiteral("one/b.csv")); }},
        {"the same name in another folder", [&](TFakeMain& m) { m.Files.Add(QStringLiteral("two/a.csv")); }},
        {"removed in the middle", [&](TFakeMain& m) { m.Files.Delete(0); }},
        {"exchanged", [&](TFakeMain& m) { m.Files.Exchange(0, m.Files.Count() - 1); }},
        {"rewritten", [&](TFakeMain& m) { m.Files.SetStrings(0, QStringLiteral("two/c.csv")); }},
        {"an entry twice",
         [&](TFakeMain& m) { m.Files.Insert(0, Dir.Path() + QStringLiteral("/one/./a.csv")); }},
        {"replaced", [&](TFakeMain& m) { m.Files.SetCommaText(QStringLiteral("two/a.csv,one/a.csv")); }},
        {"another data folder", [&](TFakeMain& m) { m.Record.DataDir = one; }},
        {"emptied", [&](TFakeMain& m) { m.Files.Clear(); }},
    };
    TFakeMain other;
    other.Record.DataDir = two;
    Main.Files.Add(QStringLiteral("one/a.csv"));
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Change(Main);
        for (const QString& path : {one + QStringLiteral("a.csv"), one + QStringLiteral("b.csv"),
                                    two + QStringLiteral("a.csv"), two + QStringLiteral("c.csv")}) {
            SCOPED_TRACE(path.toStdString());
            const int expected = walk(Main, path);
            EXPECT_EQ(entryOf(Main, path), expected);
            if (expected < 0) { // registered now: the next look finds it
                EXPECT_EQ(entryOf(Main, path), Main.Files.Count() - 1);
            }
        }
    }
    // Two projects' lists looked at in turn, one of them changed between its looks.
    Main.Record.DataDir = Dir.Path() + u'/';
    Main.Files.SetCommaText(QStringLiteral("one/a.csv,two/a.csv"));
    other.Files.SetCommaText(QStringLiteral("a.csv,../one/b.csv"));
    EXPECT_EQ(entryOf(Main, two + QStringLiteral("a.csv")), 1);
    EXPECT_EQ(entryOf(other, one + QStringLiteral("b.csv")), 1);
    Main.Files.Exchange(0, 1);
    EXPECT_EQ(entryOf(other, two + QStringLiteral("a.csv")), 0);
    EXPECT_EQ(entryOf(Main, two + QStringLiteral("a.csv")), 0);
}
