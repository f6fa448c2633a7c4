// The same column opened as a book and as comma text, as a new user opens a data file: text and
// empty cells are no values, in either, and only a number that reaches the validity limit is
// said to be left out; the status bar says the same for both.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "tests/sheet/XlsxTestBooks.h"

#include <QStatusBar>

namespace {

using kvtest::ProgramRun;

// Cells of the column "reading" between the row numbers and a column of numbers (which keeps
// every row a row): numbers, texts, an empty cell and one number beyond the limit.
const char* const Readings[] = {"5", "n/a", "6.5", "--", "7", "", "1e25", "8"};

QString BookOfReadings(const kvtest::TempDir& dir)
{
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                       "<sheetData><row><c t=\"inlineStr\"><is><t>t</t></is></c>"
                       "<c t=\"inlineStr\"><is><t>reading</t></is></c>"
                       "<c t=\"inlineStr\"><is><t>spare</t></is></c></row>";
    int t = 1;
    for (const char* reading : Readings) {
        const QByteArray cell = QByteArray(reading);
        bool number = false;
        cell.toDouble(&number);
        sheet += "<row><c><v>" + QByteArray::number(t++) + "</v></c>";
        if (number)
            sheet += "<c><v>" + cell + "</v></c>";
        else if (!cell.isEmpty())
            sheet += "<c t=\"inlineStr\"><is><t>" + cell + "</t></is></c>";
        else
            sheet += "<c/>";
        sheet += "<c><v>1</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    return xlsxtest::MakeBook({{QStringLiteral("Data"), sheet}}).Save(dir, QStringLiteral("readings.xlsx"));
}

QString TextOfReadings(const kvtest::TempDir& dir)
{
    QByteArray text = "t,reading,spare\r\n";
    int t = 1;
    for (const char* reading : Readings)
        text += QByteArray::number(t++) + "," + reading + ",1\r\n";
    return dir.Write(QStringLiteral("readings.csv"), text);
}

TEST_F(ProgramRun, TextAndEmptyCellsOfABookAreNoValuesBeyondTheLimit)
{
    Run([&](TFormMain& main) {
        QStringList said;
        for (const QString& file : {BookOfReadings(Dir), TextOfReadings(Dir)}) {
            SCOPED_TRACE(file.toStdString());
            FileChooserSeam::PushAnswer({file});
            DialogSeam::PushAnswer(mrNo); // the sample is not saved
            DialogSeam::PushAnswer(mrOk); // the format as found
            main.Actions.ActionNewKVX->trigger();
            main.ActionDrawExecute(true);
            ASSERT_TRUE(main.View.GraphValid);
            said.append(main.statusBar()->currentMessage());
            EXPECT_EQ(main.windowTitle(), QStringLiteral("Kurvex - readings.kvx"));
            EXPECT_TRUE(DialogSeam::Shown().size() <= 2) << DialogSeam::ShownTexts().join(u'|').toStdString();
            DialogSeam::Reset();
        }
        EXPECT_EQ(said.front(), QStringLiteral("Not drawn, beyond the validity limit \u00b11E20 (Option \u203a Else): "
                                               "1 value of \"reading\" (column 2)."));
        EXPECT_EQ(said.back(), said.front());
    });
}

} // namespace
