// A file read again that turns out damaged or changed while it is read is no read: the project
// keeps what it held (the blocks, their values and extremes, the loaded-file entry and its
// stamp, the modified mark), the user is told why, and the starter learns that it failed.
#include "data/Archive.h"
#include "data/DataFiles.h"
#include "data/DataReader.h"
#include "data/InPlaceReader.h"

#include "common/MessageDlg.h"
#include "platform/rtl/StringList.h"
#include "platform/sys/LibraryLoader.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/LzhWriter.h"
#include "tests/support/MessageSinks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// The project as a read of a data file meets it: loaded-file lists, the modified mark, the
// drawing options of the fake main window.
class TProjectFake : public kvtest::TFakeMainWindowModel, public DataFileServices
{
public:
    TStringList Files, History;
    std::vector<std::int32_t> Ages;
    bool Modified = false;

    const TStringList& DataFiles() const override { return Files; }
    const std::vector<std::int32_t>& DataFileAges() const override { return Ages; }
    TStringList& DataFileHistory() override { return History; }
    TStringList& LoadedFiles() override { return Files; }
    std::vector<std::int32_t>& LoadedAges() override { return Ages; }
    void ChangeDataFiles(const QString&, const std::function<bool()>& change) override
    {
        Modified = change() || Modified;
    }
    void LetGoChanges() override { Modified = false; }
    bool ProjectModified() const override { return Modified; }
    bool IsProjectFile(const QString&, bool) override { return false; }
    bool Edit(const TDocumentEdit& edit) override
    {
        const bool changed = ApplyDocumentEdit(edit);
        Modified = Modified || changed;
        return changed;
    }
    void RemoveLoadedDataFile(int index) override
    {
        TFakeMainWindowModel::RemoveLoadedDataFile(index);
        ForgetDataFile(index);
    }
    QStringList LoadedDataFiles() const override { return kvtest::Entries(Files); }
};

// What the user has of the project: every block with its columns and their extremes, the
// loaded files with their stamps, and whether there is something to save.
struct TProjectState
{
    QStringList Keys;
    std::vector<std::vector<double>> Values;
    std::vector<double> Extremes;
    QStringList Files;
    std::vector<std::int32_t> Ages;
    bool Modified = false;
    bool operator==(const TProjectState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TProjectState& s)
{
    os << "blocks " << s.Keys.join(u' ').toStdString() << ", rows";
    for (const auto& column : s.Values)
        os << ' ' << column.size();
    os << ", extremes";
    for (const double x : s.Extremes)
        os << ' ' << x;
    os << ", files " << s.Files.join(u' ').toStdString() << ", ages";
    for (const std::int32_t age : s.Ages)
        os << ' ' << age;
    return os << ", modified " << s.Modified;
}

constexpr int Columns = 3;

// A logger's text of about `bytes` bytes: x from -50000 up, two curves; `scale` tells two
// versions of it apart.
QByteArray LogText(qint64 bytes, int scale = 1)
{
    QByteArray text = "x,y1,y2\r\n";
    text.reserve(bytes + 64);
    for (int i = 0; text.size() < bytes; ++i)
        text += QByteArray::number(-50000 + i) + ',' + QByteArray::number((i % 551) * 0.1 * scale) + ',' +
                QByteArray::number(-(i % 97) * scale) + "\r\n";
    return text;
}

// A big member is read while it is inflated; a small one is inflated whole first.
const QByteArray& BigText()
{
    static const QByteArray text = LogText(qint64(10) << 20);
    return text;
}
const QByteArray SmallText = LogText(6000);

// Flips 64 bytes in the middle of the bytes, far from the headers at both ends.
QByteArray Flipped(QByteArray bytes)
{
    for (int i = 0; i < 64; ++i)
        bytes[bytes.size() / 2 + i] = char(bytes[bytes.size() / 2 + i] ^ 0x5A);
    return bytes;
}

QByteArray ZipOf(const QByteArray& text, qint64 declared = -1)
{
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("log.csv"), text, true, declared);
    return zip.Bytes();
}

QByteArray LzhOf(const QByteArray& text)
{
    kvtest::TLzhMember member{"", "log.csv", text};
    member.Method = "-lh5-";
    member.Packed = kvtest::LzhLiteralLh5(text);
    return kvtest::LzhArchive({member});
}

// The archive library without the functions that hand out a member's bytes: a big member is
// then extracted by the library while it is read.
class TExtractingLoader : public TDlLibraryLoader
{
public:
    void* Symbol(void* handle, const char* name) override
    {
        return std::strcmp(name, "UnlhaOpenMemberW") == 0 ? nullptr : TDlLibraryLoader::Symbol(handle, name);
    }
};

// Sets a file's last change to a fixed moment, so the stamps of two versions differ.
void SetModified(const QString& path, std::time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

constexpr std::time_t Base = 1700000000;

void Overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class FailedRead : public ::testing::Test
{
protected:
    kvtest::TempDir Tmp;
    kvtest::TempDir Work;
    TProjectFake Project;
    TDataFileFormat Format;
    TEvaluateEquation Evaluate = kvtest::LoadEquationLibrary();
    kvtest::TReaderModel Model{&Project.Limit, &Project, &Project};
    kvtest::TSeamSink Seam;

    void SetUp() override
    {
        kvtest::EnsureApp();
        FOldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(Tmp.Path()));
        SetArchiveLibrarySite(kvtest::BinDir(), nullptr);
        DialogSeam::Reset();
        Project.Format = &Format;
        Format.iniBlockName = QStringLiteral("%FILE%");
        Format.LineStep = 1;
        Format.Type = DataFileTypes::Comma;
        Format.DataDir = Work.Path() + u'/';
        Model.SetEvaluator(&Evaluate);
        Model.SetSourceColumns({0, 1, 2});
    }
    void TearDown() override
    {
        SetFirstBlockJoined(nullptr);
        SetInPlaceReadLimits(0, 0);
        SetArchiveLibrarySite(QString(), nullptr);
        if (FOldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FOldTmp);
        DialogSeam::Reset();
    }

    // Reads the reference as File > Open does; answers whether the read failed.
    bool Read(const QString& reference, std::uint16_t flags = 0)
    {
        TReadContext context;
        context.Main = &Project;
        context.Selection = &Model;
        context.Files = &Project;
        context.Messages = &Seam;
        return TDataRead(context, TReadWay::Asked).File(reference, flags, false).Failed();
    }

    TProjectState State() const
    {
        TProjectState s;
        s.Keys = Model.Keys();
        for (const QString& key : s.Keys) {
            for (int c = 0; c < Columns; ++c)
                s.Values.push_back(Model.Column(key, c));
            if (const TDoubleTbl* table = Model.Table(key)) {
                for (int c = 0; c < Columns; ++c) {
                    s.Extremes.push_back(table->GetMin(TDoubleTbl::CalcColumns + c));
                    s.Extremes.push_back(table->GetMax(TDoubleTbl::CalcColumns + c));
                }
            }
        }
        s.Files = kvtest::Entries(Project.Files);
        s.Ages = Project.Ages;
        s.Modified = Project.Modified;
        return s;
    }

    QStringList Said() const
    {
        QStringList texts;
        for (const auto& shown : DialogSeam::Shown())
            texts.append(shown.Text);
        return texts;
    }

    QStringList TmpEntries() const
    {
        return QDir(Tmp.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QByteArray FOldTmp;
};

// Every way a member reaches the read: inflated while it is read (big .zip, big .lzh), inflated
// whole first (small .zip, small .lzh), a member whose archive states too small a size. Each is
// read good, then its archive is replaced by a damaged copy (newer, so the file is read again)
// and read again: the blocks keep the good read's values and extremes, the entry its stamp,
// the project its clean mark; the user is told that the member failed, and nothing is left in
// the temporary folder.
TEST_F(FailedRead, ADamagedMemberReadAgainKeepsTheGoodRead)
{
    const QByteArray big = BigText();
    const QByteArray zipBig = ZipOf(big), zipSmall = ZipOf(SmallText);
    const QByteArray lzhBig = LzhOf(big), lzhSmall = LzhOf(SmallText);
    const struct
    {
        const char* What;
        const char* Archive;
        QByteArray Good, Damaged;
        bool LibraryExtracts = false;
    } cases[] = {
        {"big .zip member, bytes flipped mid-stream", "big.zip", zipBig, Flipped(zipBig)},
        {"small .zip member, bytes flipped", "small.zip", zipSmall, Flipped(zipSmall)},
        {"big .zip member stating too small a size", "liar.zip", zipBig, ZipOf(big, big.size() - (1 << 20))},
        {"small .zip member stating too small a size", "smallliar.zip", zipSmall,
         ZipOf(SmallText, SmallText.size() - 1000)},
        {"big -lh5- member cut short", "big.lzh", lzhBig, lzhBig.left(lzhBig.size() / 2)},
        {"small -lh5- member cut short", "small.lzh", lzhSmall, lzhSmall.left(lzhSmall.size() / 2)},
        {"big -lh5- member, bytes flipped", "flipped.lzh", lzhBig, Flipped(lzhBig)},
        {"big -lh5- member cut short, extracted by the library", "extracted.lzh", lzhBig,
         lzhBig.left(lzhBig.size() / 2), true},
        {"big -lh5- member, bytes flipped, extracted by the library", "extflipped.lzh", lzhBig, Flipped(lzhBig),
         true},
    };
    TExtractingLoader extracting;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetArchiveLibrarySite(kvtest::BinDir(), c.LibraryExtracts ? &extracting : nullptr);
        Model.ClearBlocks();
        Project.Files.Clear();
        Project.Ages.clear();
        const QString archive = Work.Write(QString::fromLatin1(c.Archive), c.Good);
        SetModified(archive, Base);
        const QString reference = archive + QStringLiteral("|log.csv");
        ASSERT_FALSE(Read(reference));
        ASSERT_TRUE(Said().isEmpty()) << Said().join(u'\n').toStdString();
        Project.Modified = false;
        const TProjectState good = State();
        ASSERT_EQ(good.Keys, QStringList({"log"}));
        ASSERT_GT(good.Values.front().size(), 100u);

        Overwrite(archive, c.Damaged);
        SetModified(archive, Base + 600);
        EXPECT_TRUE(Read(reference));
        EXPECT_EQ(State(), good);
        ASSERT_EQ(Said().size(), 1) << Said().join(u'\n').toStdString();
        EXPECT_TRUE(Said().front().contains(QStringLiteral("log.csv"))) << Said().front().toStdString();
        EXPECT_TRUE(TmpEntries().isEmpty()) << TmpEntries().join(u' ').toStdString();
        DialogSeam::Reset();

        // A member that never read well leaves nothing either: no entry, no block, no change.
        Model.ClearBlocks();
        Project.Files.Clear();
        Project.Ages.clear();
        EXPECT_TRUE(Read(reference));
        EXPECT_EQ(State(), TProjectState());
        DialogSeam::Reset();
    }
}

// A file that another program rewrites while it is read (the change is made once the first
// block of the read has joined its table) is no read of it: the user is told it changed, and
// the project keeps the data and stamp of its last read. A file that only grew meanwhile (a
// logger writing on), or whose permissions changed, was read as it stood when the read began.
TEST_F(FailedRead, AFileRewrittenWhileItIsReadKeepsTheLastRead)
{
    const QByteArray text = LogText(qint64(2) << 20);
    const QByteArray other = LogText(text.size(), 7);
    const struct
    {
        const char* What;
        std::function<void(const QString& path)> Change;
        bool Fails;
    } cases[] = {
        {"rewritten with other values", [&](const QString& path) { Overwrite(path, other); }, true},
        {"cut shorter", [&](const QString& path) { Overwrite(path, text.left(text.size() / 3)); }, true},
        {"rewritten longer", [&](const QString& path) { Overwrite(path, other + other.mid(9)); }, true},
        {"emptied", [&](const QString& path) { Overwrite(path, QByteArray()); }, true},
        {"grown by rows",
         [&](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("1e9,1e9,1e9\r\n");
         },
         false},
        {"its permissions changed", [&](const QString& path) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0); },
         false},
    };
    for (const int threads : {1, 4}) {
        SetInPlaceReadLimits(threads, 64 << 10);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.What) + ", threads " + std::to_string(threads));
            Model.ClearBlocks();
            Project.Files.Clear();
            Project.Ages.clear();
            const QString path = Work.Write(QStringLiteral("log.csv"), text);
            SetModified(path, Base);
            ASSERT_FALSE(Read(path));
            ASSERT_TRUE(Said().isEmpty()) << Said().join(u'\n').toStdString();
            Project.Modified = false;
            const TProjectState good = State();
            ASSERT_GT(good.Values.front().size(), 100000u);

            SetModified(path, Base + 600);
            int changes = 0;
            SetFirstBlockJoined([&] {
                ++changes;
                c.Change(path);
            });
            EXPECT_EQ(Read(path), c.Fails);
            SetFirstBlockJoined(nullptr);
            EXPECT_EQ(changes, 1);
            if (c.Fails) {
                EXPECT_EQ(State(), good);
                ASSERT_EQ(Said().size(), 1);
                EXPECT_TRUE(Said().front().contains(FileChangedText())) << Said().front().toStdString();
            } else {
                const TProjectState read = State();
                EXPECT_EQ(read.Values, good.Values);
                EXPECT_EQ(read.Extremes, good.Extremes);
                EXPECT_TRUE(Said().isEmpty()) << Said().join(u'\n').toStdString();
            }
            DialogSeam::Reset();
        }
    }
}

} // namespace
