// Books as a spreadsheet program writes them, opened as a new project (File > New Project, the
// format dialog answered as it comes up): one with a stray value in the sheet's last cell draws
// its rows as a book without it does, and one whose relationships part was damaged in transit
// is refused with the reason, never drawn from another of its sheets.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "model/AxisTable.h"
#include "model/BlockTable.h"
#include "platform/ui/GridModel.h"

#include <cmath>

namespace {

using kvtest::ProgramRun;

// A book of the kept test books (tests/fixtures/app/books/make_books.py), copied into the run's
// folder.
QString Book(const kvtest::TempDir& dir, const char* name)
{
    const QString fileName = QString::fromLatin1(name);
    const QString copy = dir.File(fileName);
    EXPECT_TRUE(QFile::copy(kvtest::FixturePath(QStringLiteral("app/books"), fileName), copy)) << name;
    return copy;
}

// Opens `book` as a new project, the format dialog answered OK as it comes up, the project left
// not saved.
void OpenAsNewProject(TFormMain& main, const QString& book)
{
    FileChooserSeam::PushAnswer({book});
    if (main.Project.Modified())
        DialogSeam::PushAnswer(mrNo);
    DialogSeam::PushAnswer(mrOk);
    main.Actions.ActionNewKVX->trigger();
}

struct TAxisShown
{
    QString Title;
    double Min = 0;
    double Max = 0;
};

// An axis of the drawn page as its scale labels run: the range the drawing chose.
TAxisShown AxisShown(TFormMain& main, int row)
{
    const TStringGridModel& axes = *main.Project.Model().StrGridAxis;
    if (row < 0 || row >= axes.RowCount())
        return {};
    return {axes.Cells(TAxisRow::Title, row), axes.Cells(TAxisRow::Min, row).toDouble(),
            axes.Cells(TAxisRow::Max, row).toDouble()};
}

// Whether an axis' range holds the data from `low` to `high` and is no more than about twice as
// wide: the labels of an axis that also spans a value not on the page would lie far beyond.
void ExpectRangeOf(const TAxisShown& axis, const char* title, double low, double high)
{
    SCOPED_TRACE(title);
    EXPECT_EQ(axis.Title, QLatin1String(title));
    EXPECT_LE(axis.Min, low);
    EXPECT_GE(axis.Max, high);
    EXPECT_LT(axis.Max - axis.Min, 2 * (high - low) + 1);
}

// Rows of the block table whose file is the book's.
QStringList BlocksOf(TFormMain& main, const QString& baseName)
{
    const TStringGridModel& blocks = *main.Project.Model().StrGridBlock;
    QStringList found;
    for (int r = 1; r < blocks.RowCount(); ++r)
        for (int c = 0; c < blocks.ColCount(); ++c)
            if (blocks.Cells(c, r).contains(baseName)) {
                found.append(blocks.Cells(c, r));
                break;
            }
    return found;
}

// A logger's run of 40 rows (t 1 .. 40, volts 0.75 .. 10.5) with one value in the sheet's very
// last cell, XFD1048576 in an .xlsx book and IV65536 in an .xls one: the page is the run's, its
// axes ranging over its rows, whatever lies a million rows down or sixteen thousand columns
// across.
TEST_F(ProgramRun, ABookWithAValueInItsLastCellDrawsItsRows)
{
    Run([&](TFormMain& main) {
        for (const char* name : {"far_cell.xlsx", "far_cell.xls"}) {
            SCOPED_TRACE(name);
            const QString book = Book(Dir, name);
            OpenAsNewProject(main, book);
            ASSERT_EQ(main.windowTitle().toStdString(), "Kurvex - far_cell.kvx");
            main.ActionDrawExecute(true);
            ASSERT_TRUE(main.View.GraphValid) << DialogSeam::ShownTexts().join(u'|').toStdString();
            for (const TShownDialog& shown : DialogSeam::Shown())
                EXPECT_NE(shown.Kind, mtError) << shown.Text.toStdString();
            const auto& model = main.Project.Model();
            ExpectRangeOf(AxisShown(main, model.RowX), "t", 1, 40);
            ExpectRangeOf(AxisShown(main, model.RowY[0]), "volts", 0.75, 10.5);
            DialogSeam::Reset();
        }
    });
}

// A book of two sheets, "Run" (volts 1 .. 10) and "Spare" (100 .. 1000), whose relationships
// part came through with the two sheets' parts swapped and its checksum as written: the book is
// refused, the message says which part and why, and no block of the book is drawn, least of
// all the spare sheet's values under the run's name.
TEST_F(ProgramRun, ABookWhoseRelationshipsAreDamagedIsRefusedWithTheReason)
{
    Run([&](TFormMain& main) {
        const QString book = Book(Dir, "damaged_rels.xlsx");
        OpenAsNewProject(main, book);
        QString error;
        for (const TShownDialog& shown : DialogSeam::Shown())
            if (shown.Kind == mtError)
                error += shown.Text;
        EXPECT_TRUE(error.contains(QStringLiteral("\"xl/_rels/workbook.xml.rels\""))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("checksum"))) << error.toStdString();
        EXPECT_NE(main.windowTitle().toStdString(), "Kurvex - damaged_rels.kvx");
        const QStringList blocks = BlocksOf(main, QStringLiteral("damaged_rels"));
        EXPECT_TRUE(blocks.isEmpty()) << blocks.join(u'|').toStdString();
        DialogSeam::Reset();
    });
}

} // namespace
