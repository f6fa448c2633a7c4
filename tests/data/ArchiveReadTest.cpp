// Archive members read as data files from end to end: split, extracted into a private folder,
// read into blocks, and the extracted copy and its folder gone afterwards.
#include "data/Archive.h"
#include "data/DataReader.h"

#include "common/MessageDlg.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/TestSupport.h"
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
    // What the program does with a reference: split, extract, read with the archive as the
    // member argument.
    bool ReadReference(const QString& reference)
    {
        QString member = reference;
        QString archive;
        if (!SplitArchivePath(member, archive) ||
            !ExtractArchiveMember(member, archive, QString(), Scope.Context().Messages))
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
    ASSERT_EQ(Scope.MainWindow.Removals.size(), 1u);
    EXPECT_TRUE(TmpEntries().isEmpty());
}

} // namespace
