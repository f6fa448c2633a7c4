/*
 * Drives TFormatFileDlg over real files and checks what it previews and what it stores in a
 * TDataFileFormat. A test writes a file and fills the record, calls SetMode and then FormShow,
 * works the widgets or calls their handlers, and reads the grids or calls WriteBack. Other tests
 * go through accept or ExecFormatFileDlg, with the answers to the dialogs queued in DialogSeam.
 * That queue is shared by the whole program, so it is reset around each test. Several tests show
 * the same dialog twice, to catch what an earlier record leaves behind.
 */
#include "dialogs/FormatFileDlg.h"

#include "common/MessageDlg.h"
#include "controls/KvStrGrid.h"
#include "data/BookSource.h"
#include "data/FileFormat.h"
#include "data/FormatDetect.h"
#include "platform/rtl/StringList.h"
#include "sheet/Workbook.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace {

// Members are built in the order they are declared, so AppReady must stay above Dlg, and Dir above
// Dlg keeps the directory alive until the dialog is gone.
class FormatFileDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture's members, Dlg among them, already exist when SetUp runs, so this call alone
        // would come too late for the dialog.
        kvtest::EnsureApp();
        DialogSeam::Reset();
    }
    void TearDown() override { DialogSeam::Reset(); }

    // A delimited file loaded into the record as the detection leaves it.
    void LoadCsv(TDataFileFormat& format, const QByteArray& text,
                 const QString& name = QStringLiteral("d.csv"))
    {
        const QString path = Dir.Write(name, text);
        // A failed ASSERT_TRUE returns from this helper only, which is why it must return void;
        // the calling test carries on.
        ASSERT_TRUE(LoadFormatLines(format, path, LineSources::File));
        InitFileFormatFromPath(format, path);
        format.Type = DataFileTypes::Comma;
        // One blank column type is the state before the dialog: tests tell a written record from
        // an untouched one by this count of 1.
        format.valueType->Add(QString());
    }
    // Adds the line ends itself, so line is passed without one.
    static QByteArray Lines(int count, const QByteArray& line)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += line + "\r\n";
        return out;
    }
    // A binary file of records float, 4 skipped bytes, double.
    QString WriteBinary(int records)
    {
        QByteArray data;
        // Record i is 16 bytes: 0.5 * i as a float, four zero bytes, then 10 + i as a double. The
        // preview tests work out their expected cells from this.
        for (int i = 0; i < records; ++i) {
            const float f = 0.5f * i;
            const double d = 10.0 + i;
            data.append(reinterpret_cast<const char*>(&f), 4);
            // The length is passed because a plain C string would end at its first zero byte.
            data.append("\0\0\0\0", 4);
            data.append(reinterpret_cast<const char*>(&d), 8);
        }
        return Dir.Write(QStringLiteral("r.bin"), data);
    }
    // Each code is one field: 0 a float, 1 a double, a negative number that many skipped bytes.
    // "0,-4,1" therefore matches the records WriteBinary makes; tests that look only at codes may
    // pass others.
    void SetupBinary(TDataFileFormat& format, const QString& codes)
    {
        const QString path = WriteBinary(12);
        InitFileFormatFromPath(format, path);
        format.Type = DataFileTypes::Binary;
        format.DataFileName = path;
        format.valueType->SetCommaText(codes);
    }

    // The application object must exist before the dialog is made.
    bool AppReady = (kvtest::EnsureApp(), true);
    kvtest::TempDir Dir;
    TFormatFileDlg Dlg;
};

} // namespace

TEST_F(FormatFileDlg, DelimitedPreviewRowsAndFlagToggleStoredWithoutLineNumbers)
{
    TDataFileFormat format;
    LoadCsv(format, Lines(5, "1,2,3"));
    Dlg.SetMode(false);
    Dlg.FormShow(format);
    EXPECT_EQ(Dlg.PageControl1->currentWidget(), Dlg.TabSheet2);
    // Two heading rows and the five lines of the file.
    EXPECT_EQ(Dlg.StrGrid1->RowCount(), 7);
    EXPECT_EQ(Dlg.StrGrid1->ColWidths(0), 24);
    EXPECT_EQ(Dlg.windowTitle(), QStringLiteral("Project File Edit - CSV File(comma)"));
    EXPECT_EQ(Dlg.EditBlock->text(), QStringLiteral("%FILE%"));

    Dlg.StrGrid1ToggleFlag(3);
    EXPECT_EQ(Dlg.StrGrid1->Cells(3, 0), QStringLiteral("1"));
    // Grid column 0 holds the line numbers and is not stored, so the flag set in grid column 3
    // lands at index 2 and three entries are written, not four.
    ASSERT_TRUE(Dlg.WriteBack());
    ASSERT_EQ(format.valueType->Count(), 3);
    EXPECT_EQ(format.valueType->Strings(0), QString());
    EXPECT_EQ(format.valueType->Strings(2), QStringLiteral("1"));
    EXPECT_EQ(format.ProjectName, QStringLiteral("d.kvx"));

    TDataFileFormat longer;
    LoadCsv(longer, Lines(100, "1,2"), QStringLiteral("long.csv"));
    Dlg.FormShow(longer);
    EXPECT_EQ(Dlg.StrGrid1->RowCount(), 30);
    EXPECT_EQ(Dlg.StrGrid1->Cells(0, 29), QStringLiteral("28"));
}

TEST_F(FormatFileDlg, NarrowerFileAfterAWiderOneStoresOnlyItsColumns)
{
    TDataFileFormat wide;
    LoadCsv(wide, Lines(3, "1,2,3,4,5"), QStringLiteral("wide.csv"));
    Dlg.SetMode(false);
    Dlg.FormShow(wide);
    TDataFileFormat narrow;
    LoadCsv(narrow, Lines(3, "1,2"), QStringLiteral("narrow.csv"));
    Dlg.FormShow(narrow);
    // The grid has just held five columns; what is stored must come from the two-column file, not
    // from the widest one shown so far.
    ASSERT_TRUE(Dlg.WriteBack());
    EXPECT_EQ(narrow.valueType->Count(), 2);
}

TEST_F(FormatFileDlg, CtrlClickSetsBlockColumnAndNameRowInConfirmModeOnly)
{
    TDataFileFormat format;
    LoadCsv(format, Lines(5, "1,2,3"));
    Dlg.SetMode(false);
    Dlg.FormShow(format);
    Dlg.StrGrid1CtrlClick(3, 4);
    EXPECT_EQ(Dlg.EditBlockCol->text(), QStringLiteral("3"));
    EXPECT_EQ(Dlg.JvSpinEditNameRow->value(), 3);

    Dlg.SetMode(true);
    Dlg.FormShow(format);
    // With SetMode(true) the same handlers must leave the block column and the flags alone.
    Dlg.StrGrid1CtrlClick(2, 5);
    Dlg.StrGrid1ToggleFlag(2);
    EXPECT_EQ(Dlg.EditBlockCol->text(), QString());
    EXPECT_EQ(Dlg.StrGrid1->Cells(2, 0), QString());
    // isHidden tells whether the field itself was hidden. The dialog is never shown in this test,
    // so isVisible would be false for its children whatever the mode.
    EXPECT_TRUE(Dlg.JvSpinEditNameRow->isHidden());
    EXPECT_FALSE(Dlg.RadioGroup1->isEnabled());
}

TEST_F(FormatFileDlg, MouseOnThePreviewTogglesFlagsAndCtrlClickPicksBlockColumn)
{
    TDataFileFormat format;
    LoadCsv(format, Lines(8, "1,2,3,4"));
    Dlg.SetMode(false);
    Dlg.FormShow(format);
    Dlg.resize(600, 500);
    // The dialog is shown and its events are run so that the grid is laid out before cell
    // positions are asked for.
    Dlg.show();
    QApplication::processEvents();
    // Sends a press and a release at the middle of a cell. They go to the viewport, where a scroll
    // area takes its mouse events, and the release names the left button while reporting none
    // still held.
    auto click = [this](int col, int row, Qt::KeyboardModifiers keys) {
        const TRect r = Dlg.StrGrid1->CellRect(col, row);
        const QPointF at((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
        QWidget* view = Dlg.StrGrid1->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          keys);
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, keys);
        QApplication::sendEvent(view, &release);
    };
    click(3, 0, Qt::NoModifier);
    EXPECT_EQ(Dlg.StrGrid1->Cells(3, 0), QStringLiteral("1"));
    // A flag that was set goes back to "0", not to the blank it started from.
    click(3, 0, Qt::NoModifier);
    EXPECT_EQ(Dlg.StrGrid1->Cells(3, 0), QStringLiteral("0"));

    // A plain click on a data row must not pick a block column; that takes Ctrl, as in the next
    // click.
    click(2, 5, Qt::NoModifier);
    EXPECT_EQ(Dlg.EditBlockCol->text(), QString());
    click(3, 4, Qt::ControlModifier);
    EXPECT_EQ(Dlg.EditBlockCol->text(), QStringLiteral("3"));
    EXPECT_EQ(Dlg.JvSpinEditNameRow->value(), 3);
    Dlg.hide();
}

TEST_F(FormatFileDlg, BinaryPageShowsCodesTitlesAndDecodedRecords)
{
    TDataFileFormat format;
    SetupBinary(format, QStringLiteral("0,-4,1"));
    Dlg.SetMode(false);
    Dlg.FormShow(format);
    EXPECT_EQ(Dlg.PageControl1->currentWidget(), Dlg.TabSheet3);
    EXPECT_EQ(Dlg.Label3->text(), QStringLiteral("Dummy Bytes Count"));
    EXPECT_EQ(Dlg.JvSpinEditCount->value(), 3);
    // A title row, a row of codes and eight of the twelve records. Unlike StrGrid1 this grid has
    // no column of line numbers, so field 0 is column 0.
    EXPECT_EQ(Dlg.StrGrid2->RowCount(), 10);
    const QStringList titles{Dlg.StrGrid2->Cells(0, 0), Dlg.StrGrid2->Cells(1, 0), Dlg.StrGrid2->Cells(2, 0)};
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Value1"), QStringLiteral("dummy"), QStringLiteral("Value2")}));
    // Row 2 is record 0, so row 3 shows record 1, 0.5 * 1, and row 9 shows record 7, 10 + 7 = 17.
    // Skipped bytes show as blank.
    EXPECT_EQ(Dlg.StrGrid2->Cells(0, 3), QStringLiteral("0.5"));
    EXPECT_EQ(Dlg.StrGrid2->Cells(1, 3), QString());
    EXPECT_EQ(Dlg.StrGrid2->Cells(2, 9), QStringLiteral("17"));

    // Skipping one record's bytes moves the preview on by one record.
    Dlg.JvSpinEditDummyLine->setValue(16);
    // The skip is counted in bytes: 4 + 4 + 8 = 16 drops record 0, and row 2, which is record 0
    // without a skip, now shows 11 from record 2 - 1 = 1.
    EXPECT_EQ(Dlg.StrGrid2->Cells(2, 2), QStringLiteral("11"));

    // Choosing double for the first field re-decodes with the new layout.
    Dlg.StrGrid2->SetCol(1);
    // The handler works on the grid's current column, so SetCol comes first. Column 1 has the code
    // -4, and the spin box shows its byte count without the sign.
    Dlg.StrGrid2Click();
    EXPECT_TRUE(Dlg.JvSpinEdit1->isEnabled());
    EXPECT_EQ(Dlg.JvSpinEdit1->value(), 4);
}

// An axis table of the five equation rows and the data columns "time" and "volt".
class TTwoColumnAxes : public AxisTableServices
{
public:
    void InitAxisGrid() override {}
    void AddAxisColumn(const QString&, int, int) override {}
    std::vector<QStringList> AxisRows() const override
    {
        std::vector<QStringList> rows;
        // The equation rows come first so that the test fails if titles are taken from the top of
        // the table instead of from its data rows.
        for (const char* tag : {"A", "B", "C", "D", "E"})
            rows.push_back(
                {QLatin1String(tag), QString(), QStringLiteral("User Trans. Equ. ") + QLatin1String(tag)});
        // The first and third cells make the title: "1" and "time" give "1_time".
        rows.push_back({QStringLiteral("1"), QString(), QStringLiteral("time")});
        rows.push_back({QStringLiteral("2"), QString(), QStringLiteral("volt")});
        return rows;
    }
    void SetAxisRows(const std::vector<QStringList>&) override {}
};

// Editing a project's binary layout, the fields that give values are titled after the data rows
// of the axis table of the project the dialog is shown for, in order; skipped bytes are "dummy".
TEST_F(FormatFileDlg, EditedBinaryFieldsAreTitledAfterTheProjectsAxisTable)
{
    TTwoColumnAxes axes;
    // The null case stays last: Dlg outlives axes, and this way it is not left pointing at a table
    // that is gone.
    const struct
    {
        const AxisTableServices* AxisTable;
        QStringList Titles;
    } cases[] = {
        {&axes, {QStringLiteral("1_time"), QStringLiteral("dummy"), QStringLiteral("2_volt")}},
        {nullptr, {QString(), QStringLiteral("dummy"), QString()}},
    };
    for (const auto& c : cases) {
        TDataFileFormat format;
        SetupBinary(format, QStringLiteral("0,-4,1"));
        // Set before FormShow, which fills in the titles. Without a table the value fields have
        // blank titles, while skipped bytes are still "dummy".
        Dlg.AxisTable = c.AxisTable;
        Dlg.SetMode(true);
        Dlg.FormShow(format);
        EXPECT_EQ(
            (QStringList{Dlg.StrGrid2->Cells(0, 0), Dlg.StrGrid2->Cells(1, 0), Dlg.StrGrid2->Cells(2, 0)}),
            c.Titles);
    }
}

TEST_F(FormatFileDlg, RaisingTheFieldCountGivesNewFieldsAFloatAfterASkip)
{
    TDataFileFormat format;
    SetupBinary(format, QStringLiteral("1,-2"));
    Dlg.SetMode(false);
    Dlg.FormShow(format);
    // The two new fields must get code 0 and not repeat the last code, -2, which would only skip
    // more bytes.
    Dlg.JvSpinEditCount->setValue(4);
    EXPECT_EQ(Dlg.StrGrid2->ColCount(), 4);
    EXPECT_EQ(Dlg.StrGrid2->Cells(2, 1), QStringLiteral("0"));
    EXPECT_EQ(Dlg.StrGrid2->Cells(3, 1), QStringLiteral("0"));
}

TEST_F(FormatFileDlg, BinaryWriteBackStoresLayoutAndSignedLineMax)
{
    struct TCase
    {
        bool autoStep;
        int lineMax;
    };
    // The sign of LineMax carries the auto step box: 5000 is stored as -5000 when the box is clear
    // and as 5000 when it is ticked.
    for (const TCase c : {TCase{false, -5000}, TCase{true, 5000}}) {
        TDataFileFormat format;
        SetupBinary(format, QStringLiteral("0,0"));
        Dlg.SetMode(false);
        Dlg.FormShow(format);
        Dlg.CheckBoxAutoStep->setChecked(c.autoStep);
        Dlg.JvSpinEditLineMax->setValue(5000);
        Dlg.EditName->setText(QStringLiteral("run.txt"));
        // Entries that are no number are dropped and the rest keep their order, so "2,x,1" is
        // stored as "2,1".
        Dlg.EditBlockColBin->setText(QStringLiteral("2,x,1"));
        ASSERT_TRUE(Dlg.WriteBack());
        EXPECT_EQ(format.LineMax, c.lineMax);
        EXPECT_EQ(Dlg.JvSpinEditLineStep->isEnabled(), !c.autoStep);
        EXPECT_EQ(format.ProjectName, QStringLiteral("run.kvx"));
        EXPECT_EQ(format.valueType->CommaText(), QStringLiteral("0,0"));
        EXPECT_EQ(format.csvBlockCol->CommaText(), QStringLiteral("2,1"));
    }
}

TEST_F(FormatFileDlg, CodeThatIsNoIntegerIsRefusedAndTheDialogStaysOpen)
{
    TDataFileFormat format;
    SetupBinary(format, QStringLiteral("0,1"));
    Dlg.SetMode(false);
    Dlg.FormShow(format);
    Dlg.StrGrid2->SetCells(1, 1, QStringLiteral("1.5"));
    // Answers the error message that accept raises, so the test does not wait for a user.
    DialogSeam::PushAnswer(mrOk);
    Dlg.accept();
    // A QDialog starts with the result Rejected, so this shows that accept never went through to
    // close it as accepted.
    EXPECT_EQ(Dlg.result(), QDialog::Rejected);
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtError);
    // The refused code must leave the record wholly as it was, including the valid first field.
    EXPECT_EQ(format.valueType->CommaText(), QStringLiteral("0,1"));
}

TEST_F(FormatFileDlg, SkipCaptionFollowsTheFormatEachTime)
{
    TDataFileFormat binary;
    SetupBinary(binary, QStringLiteral("0,0"));
    Dlg.SetMode(false);
    Dlg.FormShow(binary);
    ASSERT_EQ(Dlg.Label3->text(), QStringLiteral("Dummy Bytes Count"));
    TDataFileFormat text;
    LoadCsv(text, Lines(3, "1,2"));
    // The second record goes through the same dialog, so the caption set for the binary file has
    // to be changed back.
    Dlg.FormShow(text);
    EXPECT_EQ(Dlg.Label3->text(), QStringLiteral("Dummy Lines Count"));
}

TEST_F(FormatFileDlg, FixedColumnPageShowsTheFileAndTheCaretPosition)
{
    TDataFileFormat format;
    const QString path = Dir.Write(QStringLiteral("k.txt"), "Blk [Time] [Temp]\r\n  s  C\r\n");
    InitFileFormatFromPath(format, path);
    format.Type = DataFileTypes::FixedColumns;
    format.DataFileName = path;
    Dlg.SetMode(false);
    Dlg.FormShow(format);
    EXPECT_EQ(Dlg.PageControl1->currentWidget(), Dlg.TabSheet1);
    EXPECT_TRUE(Dlg.RichEdit1->toPlainText().startsWith(QStringLiteral("Blk [Time] [Temp]\n")));
    EXPECT_EQ(Dlg.LabelPos->text(), QStringLiteral("( 1 , 1 )"));
    QTextCursor cursor = Dlg.RichEdit1->textCursor();
    cursor.setPosition(18 + 3);
    Dlg.RichEdit1->setTextCursor(cursor);
    EXPECT_EQ(Dlg.LabelPos->text(), QStringLiteral("( 2 , 4 )"));
}

// A fixed-column file of many megabytes: the page shows its start, whole lines, not the file.
TEST_F(FormatFileDlg, FixedColumnPageShowsOnlyTheStartOfALargeFile)
{
    TDataFileFormat format;
    const QByteArray line = "  12.5  3.25  7\r\n";
    // Lines adds its own line ends, so the two bytes of this one are cut off. Each line is 17
    // bytes, which makes a file of 6.8 million bytes.
    const QString path = Dir.Write(QStringLiteral("big.txt"), Lines(400'000, line.chopped(2)));
    InitFileFormatFromPath(format, path);
    format.Type = DataFileTypes::FixedColumns;
    format.DataFileName = path;
    Dlg.SetMode(false);
    Dlg.FormShow(format);
    const QString shown = Dlg.RichEdit1->toPlainText();
    EXPECT_LE(shown.size(), FormatPreviewBytes);
    // Rules out an empty or nearly empty page, which would pass the upper limit as well.
    EXPECT_GT(shown.size(), 1000);
    // A cut at a byte count alone could fall inside a line; the last line must be whole, with or
    // without its line end.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("  12.5  3.25  7\n")) ||
                shown.endsWith(QStringLiteral("  12.5  3.25  7")));
}

TEST_F(FormatFileDlg, BookShowsOneTabPerSheetAndTheChosenSheet)
{
    TDataFileFormat format;
    const QString path = kvtest::FixturePath(QStringLiteral("dialogs"), QStringLiteral("three_sheets.xls"));
    // The book is opened into the record before FormShow, as the dialog takes its sheets from
    // there.
    ASSERT_TRUE(format.Workbook->Open(path, false));
    InitFileFormatFromPath(format, path);
    format.Type = DataFileTypes::Book;
    format.VisibleOnly = false;
    format.valueType->Add(QString());
    Dlg.SetMode(false);
    Dlg.FormShow(format);
    ASSERT_EQ(Dlg.TabControl1->count(), 3);
    EXPECT_EQ(Dlg.TabControl1->tabText(2), QStringLiteral("Gamma"));
    EXPECT_EQ(Dlg.EditBlock->text(), QStringLiteral("%FILE%[%SHEET%]"));
    // Row 1 names each column by number and letter, and the sheet's own rows start at row 2.
    EXPECT_EQ(Dlg.StrGrid1->Cells(2, 1), QStringLiteral("2(B)"));
    EXPECT_EQ(Dlg.StrGrid1->Cells(2, 2), QStringLiteral("Temp1"));
    EXPECT_EQ(Dlg.StrGrid1->RowCount(), 2 + 6);
    // Columns as wide as the book sets them (2560 and 3000 units), measured in the grid's font.
    const int zero = Dlg.StrGrid1->Canvas.TextWidth(QStringLiteral("0"));
    // If the zero had no width, the two checks below would pass for columns of width 0.
    EXPECT_GT(zero, 0);
    // A width unit is 1/256 of a character, so 2560 units are ten zeros wide; 3000 units are about
    // 11.7, cut down to whole pixels.
    EXPECT_EQ(Dlg.StrGrid1->ColWidths(1), 10 * zero);
    EXPECT_EQ(Dlg.StrGrid1->ColWidths(2), static_cast<int>(3000 * zero / 256.0));

    Dlg.TabControl1->setCurrentIndex(2);
    EXPECT_EQ(Dlg.StrGrid1->Cells(2, 2), QStringLiteral("Temp3"));
    EXPECT_EQ(Dlg.StrGrid1->RowCount(), 2 + 8);

    Dlg.CheckBoxReverseCell->setChecked(true);
    // Turned, the sheet's three columns become rows below the two headings and its eight rows
    // become columns after the number column. The cell at column 2, row 2 therefore moves to
    // column 1, row 3.
    EXPECT_EQ(Dlg.StrGrid1->RowCount(), 2 + 3);
    EXPECT_EQ(Dlg.StrGrid1->ColCount(), 1 + 8);
    EXPECT_EQ(Dlg.StrGrid1->Cells(1, 3), QStringLiteral("Temp3"));
    ASSERT_TRUE(Dlg.WriteBack());
    EXPECT_TRUE(format.ReverseCell);
}

// A book opened for the preview holds only its first rows; rows shown as columns show every
// row of the sheet all the same, whether the box is ticked in the dialog or was ticked before.
TEST_F(FormatFileDlg, ABookShownTransposedShowsEveryRowOfALongSheet)
{
    QString rows;
    // Row r holds r in column A and 10 * r in column B, so a cell tells which row it came from.
    // The first arg fills every %1 at once and the second fills %2.
    for (int r = 1; r <= 40; ++r)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><v>%2</v></c></row>")
                    .arg(r)
                    .arg(10 * r);
    const QString path =
        xlsxtest::MakeBook({{"Long", xlsxtest::SheetXml(rows)}}).Save(Dir, QStringLiteral("long.xlsx"));
    for (const bool tickedBefore : {false, true}) {
        SCOPED_TRACE(tickedBefore);
        TDataFileFormat format;
        QString reason;
        ASSERT_TRUE(OpenBook(*format.Workbook, path, false, reason, TBookOpening::Lean));
        InitFileFormatFromPath(format, path);
        format.Type = DataFileTypes::Book;
        format.ReverseCell = tickedBefore;
        format.valueType->Add(QString());
        // A new dialog for each pass, so that the box ticked in the first does not decide the
        // second.
        TFormatFileDlg dlg;
        dlg.SetMode(false);
        dlg.FormShow(format);
        if (!tickedBefore) {
            // Unturned, the preview shows the sheet's first rows.
            EXPECT_EQ(dlg.StrGrid1->RowCount(), 30);
            // Grid row 29 is sheet row 28, whose column B holds 280.
            EXPECT_EQ(dlg.StrGrid1->Cells(2, 29), QStringLiteral("280"));
            dlg.CheckBoxReverseCell->setChecked(true);
        }
        // Stops here on a short grid, before the loop reads columns up to 40.
        ASSERT_EQ(dlg.StrGrid1->ColCount(), 1 + 40);
        EXPECT_EQ(dlg.StrGrid1->RowCount(), 2 + 2);
        // Rows 30, 31 and 40 lie beyond the 28 sheet rows the unturned preview shows.
        for (const int r : {1, 30, 31, 40}) {
            EXPECT_EQ(dlg.StrGrid1->Cells(r, 2), QString::number(r)) << r;
            EXPECT_EQ(dlg.StrGrid1->Cells(r, 3), QString::number(10 * r)) << r;
        }
        // Turned with hidden rows left out, it still shows them all (none is hidden here).
        dlg.CheckBoxVisibleOnly->setChecked(true);
        EXPECT_EQ(dlg.StrGrid1->Cells(40, 3), QStringLiteral("400"));
    }
}

TEST_F(FormatFileDlg, SeamAnswerOkWritesTheRecordAndCancelLeavesIt)
{
    TDataFileFormat format;
    LoadCsv(format, Lines(3, "1,2"));
    format.WildCard = QStringLiteral("old*");

    // Each queued answer serves one opening of the dialog, so it is pushed just before the call.
    DialogSeam::PushAnswer(mrCancel);
    EXPECT_FALSE(ExecFormatFileDlg(Dlg, format, true));
    // Still the single blank entry from LoadCsv: Cancel has written nothing.
    EXPECT_EQ(format.valueType->Count(), 1);

    DialogSeam::PushAnswer(mrOk);
    EXPECT_TRUE(ExecFormatFileDlg(Dlg, format, false));
    EXPECT_EQ(format.valueType->Count(), 2);
    // With the last argument false the dialog confirms a new file, and Cancel is not offered.
    EXPECT_FALSE(Dlg.CancelBtn->isEnabled());
    EXPECT_EQ(DialogSeam::Shown().back().Caption, QStringLiteral("Project File Edit - CSV File(comma)"));
}

// The project's name is the one the dialog shows: left as proposed it is the data file's name
// with ".kvx", blanks at its ends and dots inside kept, when a new file is confirmed and when the
// project's properties are confirmed unchanged; a name typed is taken as typed, its extension
// replaced by ".kvx".
TEST_F(FormatFileDlg, TheProjectIsNamedAsTheFieldShowsIt)
{
    // Only the last extension is taken off: "run.2024.csv" is shown as "run.2024". A typed
    // "run.txt" loses ".txt", and a typed name without a dot just gains ".kvx".
    const struct
    {
        const char* File;
        const char* Typed; // nullptr: the field left as shown
        const char* Shown;
        const char* Project;
    } cases[] = {
        {"  lead.csv", nullptr, "  lead", "  lead.kvx"},
        {"lead  .csv", nullptr, "lead  ", "lead  .kvx"},
        {"run.2024.csv", nullptr, "run.2024", "run.2024.kvx"},
        {"d.csv", "  my run ", "d", "  my run .kvx"},
        {"d.csv", "run.txt", "d", "run.kvx"},
        {"d.csv", "  lead", "d", "  lead.kvx"},
    };
    for (const bool withSender : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.File) + (withSender ? " (properties)" : " (new)"));
            TDataFileFormat format;
            LoadCsv(format, Lines(3, "1,2"), QString::fromUtf8(c.File));
            ASSERT_EQ(format.ProjectName, QString::fromUtf8(c.Shown) + QStringLiteral(".kvx"));
            QString shown;
            // This answer makes the dialog really open, so the call below returns only when
            // something closes it.
            DialogSeam::PushAnswer(DialogSeam::ShowForReal);
            // Queued before the dialog opens and run by its own event loop. It must end by
            // pressing OK, or the test would hang; the captured locals outlive it because
            // ExecFormatFileDlg returns first.
            QTimer::singleShot(0, &Dlg, [&] {
                shown = Dlg.EditName->text();
                if (c.Typed != nullptr) {
                    Dlg.EditName->setFocus(Qt::OtherFocusReason);
                    // Selecting the proposed name makes the typed text replace it rather than join
                    // it.
                    Dlg.EditName->selectAll();
                    // Keys are sent as a user would type them, because QLineEdit's setText does
                    // not emit textEdited.
                    QTest::keyClicks(Dlg.EditName, QString::fromUtf8(c.Typed));
                }
                Dlg.OKBtn->click();
            });
            EXPECT_TRUE(ExecFormatFileDlg(Dlg, format, withSender));
            EXPECT_EQ(shown.toStdString(), c.Shown);
            EXPECT_EQ(format.ProjectName.toStdString(), c.Project);
        }
    }
}

// The dialog that confirms a detected file has no Cancel: however it closes (Escape, its frame,
// nobody there to answer it), the file is read with the columns it shows.
TEST_F(FormatFileDlg, ConfirmingADetectedFileTakesItsColumnsHoweverItCloses)
{
    // mrNone stands for a dialog that closed with no answer at all. Both answers must count as
    // consent here, whereas Cancel on a project's properties returns false and writes nothing.
    for (const int answer : {mrCancel, mrNone}) {
        TDataFileFormat format;
        LoadCsv(format, Lines(3, "1,2,3"));
        DialogSeam::PushAnswer(answer);
        EXPECT_TRUE(ExecFormatFileDlg(Dlg, format, false)) << answer;
        EXPECT_EQ(format.valueType->Count(), 3) << answer;
    }
}
