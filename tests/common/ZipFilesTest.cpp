#include "common/TempPaths.h"
#include "common/ZipFiles.h"

#include "tests/support/TestSupport.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString SampleArchive(const kvtest::TempDir& dir)
{
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("readme.txt"), "top");
    zip.Add(QStringLiteral("data/run1.csv"), "1,2\n3,4\n");
    zip.Add(QStringLiteral("xl/workbook.xml"), "<workbook/>", false);
    zip.Add(QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet/>");
    return dir.Write(QStringLiteral("sample.zip"), zip.Bytes());
}

// Sets TMPDIR for the lifetime of the object.
class TTempDirOverride
{
public:
    explicit TTempDirOverride(const QString& dir) : FOld(qgetenv("TMPDIR")), FHad(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(dir));
    }
    ~TTempDirOverride()
    {
        if (FHad)
            qputenv("TMPDIR", FOld);
        else
            qunsetenv("TMPDIR");
    }

private:
    QByteArray FOld;
    bool FHad;
};

} // namespace

TEST(ZipFilesTest, ListsMemberNames)
{
    kvtest::TempDir dir;
    QStringList names{QStringLiteral("stale")};
    EXPECT_EQ(GetZipEntryNames(SampleArchive(dir), names), 4);
    EXPECT_EQ(names, (QStringList{"readme.txt", "data/run1.csv", "xl/workbook.xml", "xl/worksheets/sheet1.xml"}));

    names = QStringList{QStringLiteral("stale")};
    EXPECT_EQ(GetZipEntryNames(dir.Write(QStringLiteral("plain.txt"), "not an archive"), names), 0);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(GetZipEntryNames(dir.File(QStringLiteral("missing.zip")), names), 0);
}

TEST(ZipFilesTest, ExtractsListedMembersAtTheirPaths)
{
    kvtest::TempDir dir;
    const QString archive = SampleArchive(dir);
    const QString target = dir.File(QStringLiteral("out/deeper"));
    const QStringList names{QStringLiteral("XL/Worksheets/Sheet1.xml"), QStringLiteral("data/run1.csv")};
    ASSERT_TRUE(ExtractZipFiles(archive, target, &names));
    // The path comes from the name asked for; the member is found without regard to case.
    EXPECT_EQ(ReadAll(target + QStringLiteral("/XL/Worksheets/Sheet1.xml")), "<worksheet/>");
    EXPECT_EQ(ReadAll(target + QStringLiteral("/data/run1.csv")), "1,2\n3,4\n");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/readme.txt")));

    // A name the archive lacks fails; what came before it is already on disk.
    const QString second = dir.File(QStringLiteral("second"));
    const QStringList withMissing{QStringLiteral("readme.txt"), QStringLiteral("nothere.txt"), QStringLiteral("data/run1.csv")};
    EXPECT_FALSE(ExtractZipFiles(archive, second, &withMissing));
    EXPECT_EQ(ReadAll(second + QStringLiteral("/readme.txt")), "top");
    EXPECT_FALSE(QFileInfo::exists(second + QStringLiteral("/data/run1.csv")));

    EXPECT_FALSE(ExtractZipFiles(dir.File(QStringLiteral("missing.zip")), dir.File(QStringLiteral("third")), nullptr));
}

TEST(ZipFilesTest, ExtractsEverythingWithoutAList)
{
    kvtest::TempDir dir;
    const QString target = dir.File(QStringLiteral("all"));
    ASSERT_TRUE(ExtractZipFiles(SampleArchive(dir), target, nullptr));
    EXPECT_EQ(ReadAll(target + QStringLiteral("/readme.txt")), "top");
    EXPECT_EQ(ReadAll(target + QStringLiteral("/data/run1.csv")), "1,2\n3,4\n");
    EXPECT_EQ(ReadAll(target + QStringLiteral("/xl/worksheets/sheet1.xml")), "<worksheet/>");
}

TEST(ZipFilesTest, ExtractsOneMemberUnderItsBareName)
{
    kvtest::TempDir dir;
    const QString archive = SampleArchive(dir);
    const QString target = dir.File(QStringLiteral("flat/new"));
    ASSERT_TRUE(ExtractZipEntries(archive, target, QStringLiteral("data/run1.csv")));
    ASSERT_TRUE(ExtractZipEntries(archive, target, QStringLiteral("readme.txt")));
    EXPECT_EQ(ReadAll(target + QStringLiteral("/run1.csv")), "1,2\n3,4\n");
    EXPECT_EQ(ReadAll(target + QStringLiteral("/readme.txt")), "top");
    EXPECT_FALSE(ExtractZipEntries(archive, target, QStringLiteral("nothere.csv")));
}

TEST(ZipFilesTest, MembersNeverLandOutsideTheFolder)
{
    kvtest::TempDir dir;
    const QString outside = dir.File(QStringLiteral("outside"));
    QDir().mkpath(outside);
    for (const QString& name : {QStringLiteral("../escaped.txt"), QStringLiteral("a/../../escaped.txt"),
                                QStringLiteral("/tmp/escaped-absolute.txt"), QStringLiteral("..\\escaped.txt"),
                                QStringLiteral("C:/escaped.txt")}) {
        kvtest::TZipWriter zip;
        zip.Add(name, "evil");
        const QString archive = dir.Write(QStringLiteral("evil.zip"), zip.Bytes());
        const QString target = dir.File(QStringLiteral("target"));
        EXPECT_FALSE(ExtractZipFiles(archive, target, nullptr)) << name.toStdString();
        const QStringList names{name};
        EXPECT_FALSE(ExtractZipFiles(archive, target, &names)) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("escaped.txt")))) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/escaped-absolute.txt"))) << name.toStdString();
    }
    // A symbolic link inside the folder does not lead the writing elsewhere.
    const QString target = dir.File(QStringLiteral("linked"));
    QDir().mkpath(target);
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), target + QStringLiteral("/file.txt")));
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("sub/planted.txt"), "evil");
    const QString viaFolder = dir.Write(QStringLiteral("via-folder.zip"), zip.Bytes());
    kvtest::TZipWriter zip2;
    zip2.Add(QStringLiteral("file.txt"), "evil");
    const QString viaFile = dir.Write(QStringLiteral("via-file.zip"), zip2.Bytes());
    EXPECT_FALSE(ExtractZipFiles(viaFolder, target, nullptr));
    EXPECT_FALSE(ExtractZipFiles(viaFile, target, nullptr));
    EXPECT_FALSE(ExtractZipEntries(viaFile, target, QStringLiteral("file.txt")));
    EXPECT_TRUE(QDir(outside).entryList(QDir::Files).isEmpty());
}

TEST(ZipFilesTest, OversizedMembersAreRefused)
{
    kvtest::TempDir dir;
    kvtest::TZipWriter zip;
    zip.Add(QStringLiteral("zeros.bin"), QByteArray(8 << 20, '\0'));       // far beyond 200:1
    zip.Add(QStringLiteral("liar.txt"), QByteArray("twenty bytes of text"), false, 5); // larger than declared
    const QString archive = dir.Write(QStringLiteral("bomb.zip"), zip.Bytes());
    EXPECT_FALSE(ExtractZipEntries(archive, dir.Path(), QStringLiteral("zeros.bin")));
    EXPECT_FALSE(ExtractZipEntries(archive, dir.Path(), QStringLiteral("liar.txt")));
}

TEST(ZipFilesTest, DeletesAFolderTree)
{
    kvtest::TempDir dir;
    for (const QString& suffix : {QStringLiteral("/"), QString()}) {
        const QString folder = dir.File(QStringLiteral("tree"));
        QDir().mkpath(folder + QStringLiteral("/a/b"));
        dir.Write(QStringLiteral("tree/a/b/file.txt"), "x");
        dir.Write(QStringLiteral("tree/.hidden"), "x");
        EXPECT_TRUE(DeleteFolderTree(folder + suffix)) << suffix.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << suffix.toStdString();
    }
    // Links inside are removed, their targets kept.
    const QString kept = dir.Write(QStringLiteral("kept.txt"), "keep");
    QDir().mkpath(dir.File(QStringLiteral("withlink")));
    ASSERT_TRUE(QFile::link(dir.Path(), dir.File(QStringLiteral("withlink/up"))));
    ASSERT_TRUE(QFile::link(kept, dir.File(QStringLiteral("withlink/kept"))));
    EXPECT_TRUE(DeleteFolderTree(dir.File(QStringLiteral("withlink"))));
    EXPECT_EQ(ReadAll(kept), "keep");
    EXPECT_FALSE(DeleteFolderTree(dir.File(QStringLiteral("never-was"))));
}

TEST(ZipFilesTest, RefusesFoldersThatMustNeverGo)
{
    kvtest::TempDir dir;
    const QString tmp = dir.File(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    TTempDirOverride override(tmp);
    for (const QString& folder : {QString(), QStringLiteral("/"), QStringLiteral("//"), QDir::homePath(),
                                  QDir::homePath() + QStringLiteral("/"), tmp, tmp + QStringLiteral("/"),
                                  tmp + QStringLiteral("/../tmp"), GetTempDir(), QDir::tempPath()})
        EXPECT_FALSE(DeleteFolderTree(folder)) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(tmp).isDir());
    EXPECT_TRUE(QFileInfo(QDir::homePath()).isDir());
}
