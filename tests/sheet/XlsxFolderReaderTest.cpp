/*
 * Opens small .xlsx books through the reader that unpacks parts into a folder, and checks both
 * what is read and what stays behind on disk. A guard object made first in a test points TMPDIR at
 * a folder of that test and swaps the reader held in BookReaders(), so the plain TWorkbook::Open
 * calls that follow go through ReadXlsxBookViaFolder. Its destructor undoes both, because the
 * environment and the reader entry outlive the test. The tests then list the temporary folder to
 * show that no working copy is left.
 */
#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "sheet/XlsxReader.h"

#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

using namespace xlsxtest;

namespace {

// Points the temporary folder at a folder of the test while it lives, and routes .xlsx books
// through the folder reader.
class TFolderReading
{
public:
    // FDir has to be declared before FTemp: members are initialised in the order of their
    // declaration, and this path is built from FDir.
    TFolderReading() : FTemp(FDir.File(QStringLiteral("tmp")))
    {
        QDir().mkpath(FTemp);
        FOld = qgetenv("TMPDIR");
        // qgetenv gives an empty array both for an unset and for an empty variable, so FHad
        // records which it was and the destructor can restore exactly that state.
        FHad = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(FTemp));
        FSaved = BookReaders().Xlsx;
        BookReaders().Xlsx = ReadXlsxBookViaFolder;
    }
    ~TFolderReading()
    {
        BookReaders().Xlsx = FSaved;
        if (FHad)
            qputenv("TMPDIR", FOld);
        else
            qunsetenv("TMPDIR");
    }
    const kvtest::TempDir& Dir() const { return FDir; }
    const QString& Temp() const { return FTemp; }
    // Hidden entries are listed too, so a leftover whose name starts with a dot also makes the
    // list non-empty.
    QStringList TempContent() const
    {
        return QDir(FTemp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    kvtest::TempDir FDir;
    QString FTemp;
    QByteArray FOld;
    bool FHad = false;
    std::function<bool(TWorkbook&)> FSaved;
};

// The attributes go straight after the closing quote of r, so they must begin with a space, as in
// ' t="s"'.
QString Cell(const QString& ref, const QString& inner, const QString& attributes = QString())
{
    return QStringLiteral("<c r=\"%1\"%2>%3</c>").arg(ref, attributes, inner);
}

// B1 of the first sheet refers to shared string 1 and A2 of the second to shared string 0, so a
// reader that mixed up the indexes or the sheets would show the wrong word.
TBook SampleBook()
{
    return MakeBook(
        {{QStringLiteral("One"),
          SheetXml(QStringLiteral("<row r=\"1\">") +
                   Cell(QStringLiteral("A1"), QStringLiteral("<v>1.5</v>")) +
                   Cell(QStringLiteral("B1"), QStringLiteral("<v>1</v>"), QStringLiteral(" t=\"s\"")) +
                   QStringLiteral("</row>"))},
         {QStringLiteral("Two"),
          SheetXml(QStringLiteral("<row r=\"2\">") +
                   Cell(QStringLiteral("A2"), QStringLiteral("<v>0</v>"), QStringLiteral(" t=\"s\"")) +
                   QStringLiteral("</row>"))}},
        {QStringLiteral("zero"), QStringLiteral("one")});
}

} // namespace

TEST(XlsxFolderReaderTest, ReadsTheSameBookAsThePackageReader)
{
    TFolderReading folder;
    // The dot before "2020" makes the base name differ depending on whether it is cut at the first
    // or at the last dot; the book must read either way.
    const QString path = SampleBook().Save(folder.Dir(), QStringLiteral("Data.2020.xlsx"));
    TWorkbook book;
    ASSERT_TRUE(book.Open(path, false));
    ASSERT_EQ(book.GetSheetCount(), 2);
    EXPECT_EQ(book.GetSheetName(1), QStringLiteral("Two"));
    EXPECT_EQ(book.SelectSheet(0)->GetCellValue(0, 0), 1.5);
    EXPECT_EQ(book.SelectSheet(0)->GetCellString(1, 0), QStringLiteral("one"));
    EXPECT_EQ(book.SelectSheet(1)->GetCellString(0, 1), QStringLiteral("zero"));
    // The working folder and any copy are gone afterwards.
    EXPECT_TRUE(folder.TempContent().isEmpty()) << folder.TempContent().join(u',').toStdString();
}

// A temporary folder open to all gets nothing: the parts go to the user's private folder
// instead and leave it empty again.
TEST(XlsxFolderReaderTest, WorksInAPrivateFolderWhereOthersCouldChangeTheTemporaryOne)
{
    TFolderReading folder;
    ASSERT_EQ(::chmod(QFile::encodeName(folder.Temp()).constData(), 0777), 0);
    const QString runtime = folder.Dir().File(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    const kvtest::ScopedEnv run("XDG_RUNTIME_DIR", runtime);
    // A folder's change time moves with every entry made or removed in it: set long ago, it
    // tells whether anything came and went.
    const timespec longAgo[2] = {{946684800, 0}, {946684800, 0}};
    // This has to follow whatever the test itself puts into the temporary folder. The book is
    // saved later, but into folder.Dir(), one level up, so saving it leaves this time alone.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder.Temp()).constData(), longAgo, 0), 0);
    TWorkbook book;
    ASSERT_TRUE(book.Open(SampleBook().Save(folder.Dir(), QStringLiteral("Data.xlsx")), false));
    EXPECT_EQ(book.SelectSheet(0)->GetCellString(1, 0), QStringLiteral("one"));
    EXPECT_TRUE(folder.TempContent().isEmpty()) << folder.TempContent().join(u',').toStdString();
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.Temp()).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, longAgo[1].tv_sec) << "something was made in the shared folder";
    EXPECT_TRUE(QDir(runtime).isEmpty());
}

TEST(XlsxFolderReaderTest, NeverTouchesFoldersItDidNotMake)
{
    TFolderReading folder;
    // A folder named after the book, and files right in the temporary folder, stay as they are.
    QDir().mkpath(folder.Temp() + QStringLiteral("/Data"));
    QFile keep(folder.Temp() + QStringLiteral("/Data/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();
    QFile other(folder.Temp() + QStringLiteral("/other.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // ".xlsx" has nothing before its extension: a working folder named after the book would then
    // be the temporary folder itself, and clearing it would take other.txt along.
    for (const QString& name : {QStringLiteral("Data.xlsx"), QStringLiteral(".xlsx")}) {
        TWorkbook book;
        EXPECT_TRUE(book.Open(SampleBook().Save(folder.Dir(), name), false)) << name.toStdString();
        EXPECT_TRUE(QFile::exists(folder.Temp() + QStringLiteral("/Data/keep.txt"))) << name.toStdString();
        EXPECT_TRUE(QFile::exists(folder.Temp() + QStringLiteral("/other.txt"))) << name.toStdString();
    }
    EXPECT_EQ(folder.TempContent(), (QStringList{"Data", "other.txt"}));
}

TEST(XlsxFolderReaderTest, PackagesThatDoNotRead)
{
    TFolderReading folder;
    struct
    {
        const char* Case;
        std::function<void(TBook&)> Change;
        bool Ok;
        int Sheets;
    } cases[] = {
        {"no shared strings", [](TBook& b) { b.Remove(QStringLiteral("xl/sharedStrings.xml")); }, false, 0},
        {"no styles", [](TBook& b) { b.Remove(QStringLiteral("xl/styles.xml")); }, false, 0},
        {"no sheet kept",
         [](TBook& b) { b.Set(QStringLiteral("xl/workbook.xml"), "<workbook><sheets/></workbook>"); }, true,
         0},
        {"names in other letter case",
         [](TBook& b) {
             const QByteArray sheet = b.Get(QStringLiteral("xl/worksheets/sheet1.xml"));
             b.Remove(QStringLiteral("xl/worksheets/sheet1.xml"));
             b.Set(QStringLiteral("XL/Worksheets/Sheet1.xml"), sheet);
         },
         true, 2},
        // Names that could not be extracted show that only the needed parts are.
        {"other members are left in the package",
         [](TBook& b) {
             // The path goes three folders down and four up, so it ends one level above the folder
             // it would be extracted to. The two below also end one level above. The last case of
             // the table does the same, but its name begins with xl/worksheets/sheet like a real
             // worksheet part, and there the whole book must be refused.
             b.Set(QStringLiteral("xl/worksheets/_rels/../../../../escaped.xml"), "<x/>");
             b.Set(QStringLiteral("xl/theme/../../../escaped.xml"), "<x/>");
             b.Set(QStringLiteral("docProps/../../escaped.xml"), "<x/>");
         },
         true, 2},
        {"hostile member beside the parts",
         [](TBook& b) { b.Set(QStringLiteral("xl/worksheets/sheet/../../../../escaped.xml"), "<x/>"); },
         false, 0},
    };
    for (const auto& c : cases) {
        TBook book = SampleBook();
        c.Change(book);
        TWorkbook wb;
        EXPECT_EQ(wb.Open(book.Save(folder.Dir()), false), c.Ok) << c.Case;
        EXPECT_EQ(wb.GetSheetCount(), c.Sheets) << c.Case;
        EXPECT_TRUE(folder.TempContent().isEmpty()) << c.Case;
        // TempContent covers a file that escaped into the temporary folder; this covers one that
        // got a level higher, since folder.Dir() is the parent of that folder.
        EXPECT_FALSE(QFile::exists(folder.Dir().File(QStringLiteral("escaped.xml")))) << c.Case;
    }
    TWorkbook missing;
    EXPECT_FALSE(missing.Open(folder.Dir().File(QStringLiteral("missing.xlsx")), false));
    EXPECT_TRUE(folder.TempContent().isEmpty());
}
