// Data files as statistics packages, data portals, plotting programs, spreadsheets and loggers
// write them, started as a new project with File > New Project(KVX)... in the window the program
// starts, and each judged by the page it draws: the titles of its axes and their ranges against
// the values the file holds.
#include "app/FileChooser.h"
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLocale>

#include <memory>
#include <optional>
#include <string>

namespace {

QByteArray Fixture(const char* name)
{
    QFile file(kvtest::FixturePath(QStringLiteral("data"), QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The range an axis was drawn with.
struct TDrawnAxis
{
    QString Title;
    double Min = 0;
    double Max = 0;
};

// What an axis must span: its drawn range reaches from `Low` or below to `High` or above, and
// stays below `Ceiling` (a range stretched to a value the data does not hold passes it).
struct TSpan
{
    double Low;
    double High;
    double Ceiling;
};

void ExpectSpan(const TDrawnAxis& axis, const TSpan& span, const std::string& what)
{
    EXPECT_LE(axis.Min, span.Low) << what << ", axis " << axis.Title.toStdString();
    EXPECT_GE(axis.Max, span.High) << what << ", axis " << axis.Title.toStdString();
    EXPECT_LT(axis.Max, span.Ceiling) << what << ", axis " << axis.Title.toStdString();
}

class WrittenElsewhere : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Program.RegistrationOffered();
        Program.LoadEquations();
        Form = Program.NewForm();
        Form->CommandLine.clear();
        Form->FormShow();
        DialogSeam::Reset();
    }
    void TearDown() override { Form.reset(); }

    TGraphModel& Model() { return Form->Project.Model(); }

    // File -> New Project(KVX)... with the file (written as `bytes`) chosen and the format
    // dialog confirmed; the question to save the project left is answered No.
    void NewProject(const char* name, const QByteArray& bytes)
    {
        ASSERT_FALSE(bytes.isEmpty()) << name;
        const QString path = Dir.Write(QString::fromLatin1(name), bytes);
        FileChooserSeam::PushAnswer({path});
        DialogSeam::Reset();
        if (Form->Project.Modified())
            DialogSeam::PushAnswer(mrNo); // the question to save the project left
        DialogSeam::PushAnswer(mrOk);
        Form->Actions.ActionNewKVX->trigger();
        EXPECT_EQ(DialogSeam::PendingAnswers(), 0) << name;
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - ") +
                                           QString::fromLatin1(name).section(u'.', 0, 0) +
                                           QStringLiteral(".kvx"))
            << name << ": " << DialogSeam::ShownTexts().join(u'|').toStdString();
    }
    // The axis row titled `title`, -1 for none.
    int RowTitled(const QString& title)
    {
        const TStringGridModel& axes = *Model().StrGridAxis;
        for (int r = TAxisRow::EquationRows; r < axes.RowCount(); ++r)
            if (axes.Cells(TAxisRow::Title, r) == title)
                return r;
        return -1;
    }
    QStringList Titles()
    {
        QStringList titles;
        const TStringGridModel& axes = *Model().StrGridAxis;
        for (int r = TAxisRow::EquationRows; r < axes.RowCount(); ++r)
            titles.append(axes.Cells(TAxisRow::Title, r));
        return titles;
    }
    // The page with the columns `x` and `y` on its X axis and first panel, drawn as Ctrl+D draws
    // it: the title and the automatic range of each axis.
    std::pair<TDrawnAxis, TDrawnAxis> Page(int x, int y)
    {
        Model().AssignAxis(x, TAxisId::X);
        Model().AssignAxis(y, TAxisId::Y1);
        TRecordingDevice device(QSize(800, 1100));
        TCanvas canvas(&device);
        EXPECT_TRUE(Form->DrawViewGraph(canvas));
        const TStringGridModel& axes = *Model().StrGridAxis;
        const auto drawn = [&](int row) {
            TDrawnAxis axis;
            axis.Title = axes.Cells(TAxisRow::Title, row);
            axis.Min = StrToFloatDef(axes.Cells(TAxisRow::Min, row), MissingValue);
            axis.Max = StrToFloatDef(axes.Cells(TAxisRow::Max, row), MissingValue);
            return axis;
        };
        // The X axis' title is on the page as written.
        const TDrawnAxis drawnX = drawn(x);
        if (!drawnX.Title.isEmpty()) {
            EXPECT_EQ(device.Lines().filter(u'"' + drawnX.Title + u'"').size(), 1)
                << drawnX.Title.toStdString();
        }
        return {drawnX, drawn(y)};
    }
    // The file's one block.
    const TDoubleTbl* Block()
    {
        EXPECT_EQ(Model().BlockRowCount(), 2);
        return Model().BlockRowCount() == 2 ? Model().BlockTable(1) : nullptr;
    }

    kvtest::TempDir Dir;
    kvtest::ProgramEnvironment Program{Dir};
    std::unique_ptr<TFormMain> Form;
};

// A name row that holds numbers (years as a data portal names its columns, written by pandas;
// hours by year as R's write.csv writes them) names the columns and is no row of data: the
// column titled 1998 ranges over its data, 1.2 to 3, not up to 1998, and the portal's table has
// its four countries, not a fifth row at (1960, 1961). A project saved and opened again reads
// the file the same way.
TEST_F(WrittenElsewhere, ANameRowOfNumbersIsNoRowOfData)
{
    NewProject("hours_by_year.csv", Fixture("hours_by_year.csv"));
    ASSERT_EQ(Titles(),
              QStringList({QStringLiteral("hour"), QStringLiteral("1998"), QStringLiteral("1999")}));
    const auto check = [&](const char* when) {
        const TDoubleTbl* block = Block();
        ASSERT_NE(block, nullptr) << when;
        EXPECT_EQ(block->GetRowCount(), 4) << when;
        const auto [x, y] = Page(RowTitled(QStringLiteral("hour")), RowTitled(QStringLiteral("1998")));
        ExpectSpan(x, {0, 3, 10}, when);
        ExpectSpan(y, {1.2, 3, 10}, when);
    };
    check("new project");
    // The same table in a book, its years typed as numbers, as a spreadsheet keeps them.
    QByteArray sheet =
        "<row><c t=\"inlineStr\"><is><t>hour</t></is></c><c><v>1998</v></c><c><v>1999</v></c></row>";
    for (const char* row : {"0,1.2,1.4", "1,2.1,2.3", "2,2.8,2.6", "3,3,2.9"}) {
        sheet += "<row>";
        for (const QByteArray& value : QByteArray(row).split(','))
            sheet += "<c><v>" + value + "</v></c>";
        sheet += "</row>";
    }
    NewProject("hours_book.xlsx",
               xlsxtest::MakeBook({{QStringLiteral("Hours"), xlsxtest::SheetXml(QString::fromLatin1(sheet))}})
                   .Zip());
    ASSERT_EQ(Titles(),
              QStringList({QStringLiteral("hour"), QStringLiteral("1998"), QStringLiteral("1999")}));
    check("book");

    NewProject("hours_by_year.csv", Fixture("hours_by_year.csv"));
    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    FileChooserSeam::PushAnswer({Dir.File(QStringLiteral("hours_by_year.kvx"))});
    Form->Actions.ActionOpenKVX->trigger();
    ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - hours_by_year.kvx"));
    check("project reopened");

    NewProject("population_wide.csv", Fixture("population_wide.csv"));
    const int x = RowTitled(QStringLiteral("1960"));
    const int y = RowTitled(QStringLiteral("1961"));
    ASSERT_GE(x, 0);
    ASSERT_GE(y, 0);
    const TDoubleTbl* block = Block();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetRowCount(), 4);
    EXPECT_EQ(block->GetMin(x), 9443);
    EXPECT_EQ(block->GetMin(y), 10216);
    const auto [pageX, pageY] = Page(x, y);
    ExpectSpan(pageX, {9443, 223285, 1e6}, "population");
    ExpectSpan(pageY, {10216, 228858, 1e6}, "population");
}

// A table with row names, as R's write.table writes it (space- or tab-separated) and as a data
// frame prints with its unnamed index, has one name fewer than its data lines: the names belong
// to the columns right of the row names, so the axis titled AGE shows ages and the one titled
// SPEND spending up to 1,898.
TEST_F(WrittenElsewhere, RowNamesLeaveEveryTitleOnItsColumn)
{
    for (const char* name : {"spending_rownames.txt", "spending_rownames.tsv", "spending_printed.txt"}) {
        NewProject(name, Fixture(name));
        EXPECT_EQ(Titles(), QStringList({QString(), QStringLiteral("AGE"), QStringLiteral("SPEND")})) << name;
        const int age = RowTitled(QStringLiteral("AGE"));
        const int spend = RowTitled(QStringLiteral("SPEND"));
        ASSERT_GE(age, 0) << name;
        ASSERT_GE(spend, 0) << name;
        const TDoubleTbl* block = Block();
        ASSERT_NE(block, nullptr) << name;
        EXPECT_EQ(block->GetRowCount(), 5) << name;
        const auto [x, y] = Page(age, spend);
        ExpectSpan(x, {23, 67, 100}, name);
        ExpectSpan(y, {640, 1898, 2500}, name);
    }
}

// Comment lines that hold a comma (a plotting program's table of a curve, a logger's header)
// do not make a space-separated file a comma file: the file opens, its columns are named from
// the comment line above the data, and the page spans the data.
TEST_F(WrittenElsewhere, CommentLinesDoNotDecideTheFormat)
{
    const struct
    {
        const char* Name;
        QStringList Titles;
        int Rows;
        double XMax;
        double YMin;
        double YMax;
    } cases[] = {
        {"curve_table.dat", {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("type")}, 5, 4, 1, 9},
        {"logger_comments.txt", {QStringLiteral("time"), QStringLiteral("temperature")}, 4, 30, 21.5, 22.4},
    };
    for (const auto& c : cases) {
        NewProject(c.Name, Fixture(c.Name));
        EXPECT_EQ(Form->Project.File.Format.Type, DataFileTypes::Space) << c.Name;
        ASSERT_EQ(Titles(), c.Titles) << c.Name;
        const TDoubleTbl* block = Block();
        ASSERT_NE(block, nullptr) << c.Name;
        EXPECT_EQ(block->GetRowCount(), c.Rows) << c.Name;
        const auto [x, y] = Page(TAxisRow::EquationRows, TAxisRow::EquationRows + 1);
        ExpectSpan(x, {0, c.XMax, 2 * c.XMax}, c.Name);
        ExpectSpan(y, {c.YMin, c.YMax, 2 * c.YMax}, c.Name);
    }
}

// A column of dates written day first read under a month-first locale (the C locale), and one
// written month first under a day-first one (English, United Kingdom): every day of January is
// a row on its own date, the level rises with the date, and the status bar says how the dates
// were read. A column that fits the locale's order reads as ever, without a word.
TEST_F(WrittenElsewhere, DatesAreReadInTheOrderTheColumnIsWrittenIn)
{
    const TFormatSettings monthFirst = InvariantFormatSettings();
    const TFormatSettings dayFirst =
        FormatSettingsForLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    ASSERT_TRUE(dayFirst.ShortDateFormat.startsWith(u'd', Qt::CaseInsensitive));
    // The days after the 12th alone: no date of the file reads in the locale's order.
    QList<QByteArray> lines = Fixture("daily_dayfirst.csv").split('\n');
    lines.remove(1, 12);
    const QByteArray late = lines.join('\n');
    // The same dates as R's write.csv writes a column of texts: quoted, the names too.
    QByteArray quoted;
    for (const QByteArray& line : Fixture("daily_dayfirst.csv").split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> cells = line.trimmed().split(',');
        quoted += '"' + cells[0] + "\"," + (cells[1] == "level" ? QByteArray("\"level\"") : cells[1]) + '\n';
    }
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        const TFormatSettings* Settings;
        bool Said;
        int FirstDay;
    } cases[] = {
        {"daily_dayfirst.csv", Fixture("daily_dayfirst.csv"), &monthFirst, true, 1},
        {"daily_monthfirst.csv", Fixture("daily_monthfirst.csv"), &dayFirst, true, 1},
        {"late_days.csv", late, &monthFirst, true, 13},
        {"quoted_days.csv", quoted, &monthFirst, true, 1},
        {"daily_dayfirst.csv", Fixture("daily_dayfirst.csv"), &dayFirst, false, 1},
        {"daily_monthfirst.csv", Fixture("daily_monthfirst.csv"), &monthFirst, false, 1},
    };
    const double last = EncodeDate(2024, 1, 31);
    for (const auto& c : cases) {
        const TScopedFormatSettings settings(*c.Settings);
        NewProject(c.Name, c.Bytes);
        const std::string what =
            std::string(c.Name) + (c.Settings == &dayFirst ? " day first" : " month first");
        EXPECT_EQ(Form->StatusText().contains(QStringLiteral("were read")), c.Said)
            << what << ": " << Form->StatusText().toStdString();
        const TDoubleTbl* block = Block();
        ASSERT_NE(block, nullptr) << what;
        const int x = RowTitled(QStringLiteral("date"));
        const int y = RowTitled(QStringLiteral("level"));
        const int rows = 32 - c.FirstDay;
        const double first = EncodeDate(2024, 1, c.FirstDay);
        ASSERT_EQ(block->GetRowCount(), rows) << what;
        for (int row = 0; row < rows; ++row) {
            EXPECT_EQ(block->GetValue(row, x), first + row) << what << " row " << row;
            EXPECT_EQ(block->GetValue(row, y), 9 + c.FirstDay + row) << what << " row " << row;
        }
        ExpectSpan(Page(x, y).first, {first, last, last + 15}, what);
    }
}

// A log written across the autumn clock change with the offsets of its times (02:00+02:00, an
// hour later 02:00+01:00) keeps its order: every time is put on the clock of the column's first
// offset, so the rows half an hour apart stay half an hour apart and the steady count rises
// along the X axis up to 04:30 on that clock. Times of one offset read as written.
TEST_F(WrittenElsewhere, TimesWithOffsetsKeepTheirOrderAndSpacing)
{
    const QByteArray log = Fixture("clock_change_log.csv");
    QByteArray summer = log;
    summer.replace("+01:00", "+02:00");
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        // The clock time of the last row on the column's clock.
        double Last;
    } cases[] = {
        {"clock_change_log.csv", log, EncodeDate(2024, 10, 27) + EncodeTime(4, 30, 0, 0)},
        {"one_offset_log.csv", summer, EncodeDate(2024, 10, 27) + EncodeTime(3, 30, 0, 0)},
    };
    for (const auto& c : cases) {
        NewProject(c.Name, c.Bytes);
        const TDoubleTbl* block = Block();
        ASSERT_NE(block, nullptr) << c.Name;
        const int x = RowTitled(QStringLiteral("time"));
        ASSERT_EQ(block->GetRowCount(), 8) << c.Name;
        EXPECT_NEAR(block->GetValue(7, x), c.Last, 1e-9) << c.Name;
        if (c.Bytes == log) {
            for (int row = 1; row < 8; ++row)
                EXPECT_NEAR(block->GetValue(row, x) - block->GetValue(row - 1, x), 1.0 / 48, 1e-9)
                    << c.Name << " row " << row;
        }
        ExpectSpan(Page(x, RowTitled(QStringLiteral("count"))).first,
                   {EncodeDate(2024, 10, 27) + EncodeTime(1, 0, 0, 0), c.Last, c.Last + 1}, c.Name);
    }
}

} // namespace
