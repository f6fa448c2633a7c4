// Archive members read as data files from end to end: split, extracted into a private folder,
// read into blocks, and the extracted copy and its folder gone afterwards.
#include "data/Archive.h"
#include "data/DataReader.h"
#include "data/InPlaceReader.h"

#include "common/MessageDlg.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/TestSupport.h"
#include "tests/support/LzhWriter.h"
#include "tests/support/ZipWriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

using TValues = std::vector<double>;

class ArchiveRead : public ::testing::Test
{
protected:
    kvtest::TReaderScope Scope;
    kvtest::TempDir Tmp;
    kvtest::TempDir Work;

    void SetUp() override
    {
        FOldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(Tmp.Path()));
        SetArchiveLibrarySite(kvtest::BinDir(), nullptr);
        Scope.Format.Type = DataFileTypes::Comma;
        Scope.Selection.SetSourceColumns({0, 1});
    }
    void TearDown() override
    {
        SetArchiveLibrarySite(QString(), nullptr);
        if (FOldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FOldTmp);
    }
    // What the program does with a reference of a text read: split, extract (a big member
    // while it is read), read with the archive as the member argument.
    bool ReadReference(const QString& reference)
    {
        QString member = reference;
        QString archive;
        if (!SplitArchivePath(member, archive) ||
            !ExtractArchiveMember(member, archive, QString(), Scope.Context().Messages, true))
            return false;
        ReadDataSource(Scope.Context(), DataSources::File, nullptr, 0, member, archive);
        return true;
    }
    QStringList TmpEntries() const
    {
        return QDir(Tmp.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QByteArray FOldTmp;
};

TEST_F(ArchiveRead, MembersOfZipAndLzhArchivesBecomeBlocks)
{
    kvtest::TZipWriter zip;
    zip.Add("runs/run1.csv", "x,y\r\n1,1\r\n2,4\r\n3,9\r\n");
    const QString zipPath = Work.File("runs.zip");
    ASSERT_TRUE(zip.Save(zipPath));

    ASSERT_TRUE(ReadReference(zipPath + "|runs/run1.csv"));
    EXPECT_EQ(Scope.Selection.Keys(), QStringList({"run1"}));
    EXPECT_EQ(Scope.Selection.Column("run1", 1), TValues({1, 4, 9}));
    EXPECT_TRUE(TmpEntries().isEmpty());

    for (const char* fixture : {"members_lh0.lzh", "members_lh5.lzh"}) {
        Scope.Selection.ClearBlocks();
        ASSERT_TRUE(ReadReference(kvtest::FixturePath("data", fixture) + "|sub/dir/a.csv")) << fixture;
        EXPECT_EQ(Scope.Selection.Keys(), QStringList({"a"})) << fixture;
        const TValues b = Scope.Selection.Column("a", 1);
        ASSERT_EQ(b.size(), 60u) << fixture;
        EXPECT_EQ(b.front(), 1.5);
        EXPECT_EQ(b.back(), 60.5);
        EXPECT_TRUE(TmpEntries().isEmpty()) << fixture;
    }
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// A read that fails still removes the extracted copy and its folder.
TEST_F(ArchiveRead, ExtractedCopyGoesAlsoAfterAFailedRead)
{
    Scope.Selection.SetAxisKeys({{"letters", "0"}, {"1", "0"}});
    ASSERT_TRUE(ReadReference(kvtest::FixturePath("data", "members_lh5.lzh") + "|run1.csv"));
    ASSERT_TRUE(Scope.MainWindow.Outcome.Failed);
    EXPECT_TRUE(TmpEntries().isEmpty());
}

// Rows of a logger's text, big enough that the member is read while it is still being extracted.
QByteArray BigMemberText()
{
    QByteArray text = "time,a,b\r\n";
    for (int i = 0; text.size() < (12 << 20); ++i)
        text += QByteArray::number(i) + ',' + QByteArray::number(i % 977 * 0.125) + ',' +
                QByteArray::number(-i / 3) + "\r\n";
    return text;
}

// A big member is read while it is still being extracted: the values are those of the same
// text as a plain file, from a deflated and a stored .zip member and a stored .lzh member, and
// the extracted copy goes afterwards.
TEST_F(ArchiveRead, ABigMemberReadWhileItIsExtractedGivesThePlainFilesValues)
{
    const QByteArray text = BigMemberText();
    const QString plain = Work.File("log.csv");
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    ReadDataSource(Scope.Context(), DataSources::File, nullptr, 0, plain, QString());
    const TValues a = Scope.Selection.Column("log", 0), b = Scope.Selection.Column("log", 1);
    ASSERT_GT(a.size(), 500000u);

    struct TCase
    {
        const char* what;
        QString archive;
    };
    kvtest::TZipWriter deflated, stored;
    deflated.Add("data/log.csv", text);
    stored.Add("log.csv", text, false);
    const QString deflatedPath = Work.File("deflated.zip"), storedPath = Work.File("stored.zip");
    ASSERT_TRUE(deflated.Save(deflatedPath));
    ASSERT_TRUE(stored.Save(storedPath));
    const QString lzhPath = Work.File("log.lzh");
    {
        QFile file(lzhPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kvtest::LzhArchive({kvtest::TLzhMember{"", "log.csv", text}}));
    }
    for (const auto& [what, reference] :
         {std::pair{"deflated zip", deflatedPath + "|data/log.csv"}, std::pair{"stored zip", storedPath + "|log.csv"},
          std::pair{"stored lzh", lzhPath + "|log.csv"}}) {
        Scope.Selection.ClearBlocks();
        QString member = reference, archive;
        ASSERT_TRUE(SplitArchivePath(member, archive));
        ASSERT_TRUE(ExtractArchiveMember(member, archive, QString(), Scope.Context().Messages, true)) << what;
        // Handed to the read while the extraction is under way, and whole once the read ends.
        EXPECT_NE(MemberUnderExtraction(member), nullptr) << what;
        ReadDataSource(Scope.Context(), DataSources::File, nullptr, 0, member, archive);
        EXPECT_EQ(MemberUnderExtraction(member), nullptr) << what;
        EXPECT_EQ(Scope.Selection.Keys(), QStringList({"log"})) << what;
        EXPECT_TRUE(Scope.Selection.Column("log", 0) == a) << what;
        EXPECT_TRUE(Scope.Selection.Column("log", 1) == b) << what;
        EXPECT_TRUE(TmpEntries().isEmpty()) << what;
    }
    EXPECT_TRUE(!Scope.MainWindow.Outcome.Failed);
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// A big .zip member is read from memory while it is inflated, and only its head goes to the
// file: a member whose text turns out not to be ASCII further on is read the long way from the
// whole member after all, and a blank line longer than the inflating runs ahead of the read
// (it waits for the read to let bytes go) is passed over; with one reading thread and with
// several, the values are those of the same text as a plain file, and the format's lines
// afterwards are the head of the member.
TEST_F(ArchiveRead, ABigZipMemberReadFromMemoryGivesThePlainFilesValues)
{
    const QByteArray rows = BigMemberText();
    const struct
    {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"not ASCII further on", rows + "7,1.5,-2,caf\xc3\xa9\r\n" + rows.mid(10, 1 << 20)},
        {"a long blank line", rows.left(3 << 20) + QByteArray(20 << 20, ' ') + "\r\n" + rows.mid(10, 2 << 20)},
    };
    for (const auto& c : cases) {
        for (const int threads : {1, 0}) {
            SetInPlaceReadLimits(threads, 0);
            const QString plain = Work.File("log.csv");
            {
                QFile file(plain);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_EQ(file.write(c.text), c.text.size());
            }
            Scope.Selection.ClearBlocks();
            ReadDataSource(Scope.Context(), DataSources::File, nullptr, 0, plain, QString());
            const TValues a = Scope.Selection.Column("log", 0), b = Scope.Selection.Column("log", 1);
            ASSERT_GT(a.size(), 100000u) << c.what;

            kvtest::TZipWriter zip;
            zip.Add("log.csv", c.text);
            const QString zipPath = Work.File("log.zip");
            ASSERT_TRUE(zip.Save(zipPath));
            Scope.Selection.ClearBlocks();
            QString member = "log.csv";
            ASSERT_TRUE(ExtractArchiveMember(member, zipPath, QString(), Scope.Context().Messages, true)) << c.what;
            ASSERT_NE(MemberUnderExtraction(member), nullptr) << c.what;
            ReadDataSource(Scope.Context(), DataSources::File, nullptr, 0, member, zipPath);
            EXPECT_TRUE(Scope.Selection.Column("log", 0) == a) << c.what << ' ' << threads;
            EXPECT_TRUE(Scope.Selection.Column("log", 1) == b) << c.what << ' ' << threads;
            ASSERT_TRUE(Scope.Format.Lines) << c.what;
            EXPECT_EQ(Scope.Format.Lines->Line(0).toString(), QStringLiteral("time,a,b")) << c.what;
            EXPECT_TRUE(TmpEntries().isEmpty()) << c.what;
        }
    }
    SetInPlaceReadLimits(0, 0);
    EXPECT_TRUE(!Scope.MainWindow.Outcome.Failed);
    EXPECT_TRUE(DialogSeam::Shown().empty());
}

// A big stored and a big -lh5- .lzh member are read from memory as the library hands out their
// bytes, only their head in the file: with one reading thread and with several the values are
// those of the same text as a plain file, also when the text turns out not to be ASCII further
// on and the whole member has to be written after all. One changed byte of either member's data is found by
// its checksum only at the end: the read then keeps no rows and says the member could not be
// extracted, with the checksum as the reason, and leaves no copy behind.
TEST_F(ArchiveRead, ABigLzhMemberReadFromMemoryGivesThePlainFilesValuesOrNoneWhenDamaged)
{
    const QByteArray text = BigMemberText();
    // Text that turns out not to be ASCII further on is read the long way from the whole member,
    // which the library then writes to the file after all.
    const QByteArray notAscii = text + "7,1.5,-2,caf\xc3\xa9\r\n" + text.mid(10, 1 << 20);
    kvtest::TLzhMember stored{"", "log.csv", text};
    kvtest::TLzhMember packed{"", "log.csv", text};
    packed.Method = "-lh5-";
    packed.Packed = kvtest::LzhLiteralLh5(text);
    kvtest::TLzhMember oldLevel = stored;
    oldLevel.Level = 1;
    kvtest::TLzhMember packedNotAscii{"", "log.csv", notAscii};
    packedNotAscii.Method = "-lh5-";
    packedNotAscii.Packed = kvtest::LzhLiteralLh5(notAscii);
    const struct
    {
        const char* what;
        kvtest::TLzhMember member;
    } cases[] = {{"stored", stored},
                 {"-lh5-", packed},
                 {"stored, level 1", oldLevel},
                 {"-lh5-, not ASCII further on", packedNotAscii}};
    for (const auto& c : cases) {
        const QString plain = Work.File("log.csv");
        {
            QFile file(plain);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.member.Data), c.member.Data.size());
        }
        Scope.Selection.ClearBlocks();
        ReadDataSource(Scope.Context(), DataSources::File, nullptr, 0, plain, QString());
        const TValues a = Scope.Selection.Column("log", 0), b = Scope.Selection.Column("log", 1);
        ASSERT_GT(a.size(), 500000u) << c.what;
        const QByteArray archive = kvtest::LzhArchive({c.member});
        for (const bool damaged : {false, true}) {
            QByteArray bytes = archive;
            if (damaged) // a byte in the middle of the member's data: a digit of a row
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
            const QString lzhPath = Work.File("log.lzh");
            {
                QFile file(lzhPath);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_EQ(file.write(bytes), bytes.size());
            }
            for (const int threads : {1, 0}) {
                SetInPlaceReadLimits(threads, 0);
                Scope.Selection.ClearBlocks();
                Scope.MainWindow.Outcome = {};
                DialogSeam::Reset();
                QString member = "log.csv";
                ASSERT_TRUE(ExtractArchiveMember(member, lzhPath, QString(), Scope.Context().Messages, true))
                    << c.what;
                // From memory: the extraction counts the bytes it has handed out.
                const std::shared_ptr<TMemberExtraction> extraction = MemberUnderExtraction(member);
                ASSERT_NE(extraction, nullptr) << c.what;
                EXPECT_TRUE(extraction->Counted) << c.what;
                ReadDataSource(Scope.Context(), DataSources::File, nullptr, 0, member, lzhPath);
                const std::string what = std::string(c.what) + (damaged ? " damaged, " : ", ") +
                                         std::to_string(threads) + " threads";
                if (damaged) {
                    for (const QString& key : Scope.Selection.Keys())
                        EXPECT_TRUE(Scope.Selection.Column(key, 0).empty()) << what;
                    ASSERT_EQ(DialogSeam::Shown().size(), 1u) << what;
                    const QString said = DialogSeam::Shown().front().Text;
                    EXPECT_TRUE(said.contains(ExtractFailedText("log.csv"))) << what;
                    EXPECT_TRUE(said.contains("checksum")) << what << ' ' << said.toStdString();
                } else {
                    EXPECT_TRUE(Scope.Selection.Column("log", 0) == a) << what;
                    EXPECT_TRUE(Scope.Selection.Column("log", 1) == b) << what;
                    EXPECT_TRUE(DialogSeam::Shown().empty()) << what;
                }
                EXPECT_TRUE(TmpEntries().isEmpty()) << what;
            }
        }
    }
    SetInPlaceReadLimits(0, 0);
}

// A big member found damaged only as it is extracted (its checksum, its deflated data) is no
// read, although its rows came in meanwhile: none of them stay, the file leaves the loaded
// files, the user is told the member could not be extracted, and no copy is left behind.
TEST_F(ArchiveRead, ABigMemberFoundDamagedWhileItIsReadLeavesNoRows)
{
    const QByteArray text = BigMemberText();
    kvtest::TZipWriter zip;
    zip.Add("log.csv", text);
    QByteArray broken = zip.Bytes();
    // Bytes in the middle of the deflated data, far from the headers at both ends.
    for (int i = 0; i < 64; ++i)
        broken[broken.size() / 2 + i] = char(broken[broken.size() / 2 + i] ^ 0x5A);
    const QString zipPath = Work.File("broken.zip");
    {
        QFile file(zipPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(broken);
    }
    // Deflated data that inflates whole, under a checksum that does not agree with it (in the
    // member's header and in the directory alike).
    QByteArray wrongSum = zip.Bytes();
    for (const qsizetype at : {qsizetype(14), wrongSum.indexOf("PK\x01\x02") + 16})
        wrongSum[at] = char(wrongSum[at] ^ 0x01);
    const QString crcZipPath = Work.File("badcrc.zip");
    {
        QFile file(crcZipPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(wrongSum);
    }
    const QString lzhPath = Work.File("badcrc.lzh");
    {
        kvtest::TLzhMember member{"", "log.csv", text};
        member.BadCrc = true;
        QFile file(lzhPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kvtest::LzhArchive({member}));
    }
    for (const QString& reference : {zipPath + "|log.csv", crcZipPath + "|log.csv", lzhPath + "|log.csv"}) {
        Scope.Selection.ClearBlocks();
        Scope.MainWindow.Outcome = {};
        DialogSeam::Reset();
        QString member = reference, archive;
        ASSERT_TRUE(SplitArchivePath(member, archive));
        if (ExtractArchiveMember(member, archive, QString(), Scope.Context().Messages, true))
            ReadDataSource(Scope.Context(), DataSources::File, nullptr, 0, member, archive);
        for (const QString& key : Scope.Selection.Keys())
            EXPECT_TRUE(Scope.Selection.Column(key, 0).empty()) << reference.toStdString();
        ASSERT_EQ(DialogSeam::Shown().size(), 1u) << reference.toStdString();
        EXPECT_TRUE(DialogSeam::Shown().front().Text.contains(ExtractFailedText("log.csv"))) << reference.toStdString();
        EXPECT_TRUE(TmpEntries().isEmpty()) << reference.toStdString();
    }
}

} // namespace
