// Starting a project from a data file while another project is open, and the files that the
// File menu and the command line hand to the window but that are no data: every case goes
// through the window as the program starts it, with the sample project open first.
#include "app/FileChooser.h"
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "data/DoubleTbl.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/app/MainFixture.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <memory>

#include <sys/stat.h>

namespace {

const QByteArray Waves = "x,sin,cos\r\n0,0,1\r\n0.5,0.479,0.878\r\n1,0.841,0.540\r\n";

class OpenFromSample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"sample.kvx", "weather.csv"})
            ASSERT_TRUE(QFile::copy(kvtest::SamplesDir() + u'/' + QString::fromLatin1(name),
                                    Dir.File(QString::fromLatin1(name))));
        Program.RegistrationOffered();
        Program.LoadEquations();
    }
    void TearDown() override { Form.reset(); }

    // The program started with these arguments (the sample project unless told otherwise).
    void Start(const QStringList& args)
    {
        Models.reset();
        Form.reset();
        Form = Program.NewForm();
        Models = std::make_unique<kvtest::ProgramModels>(*Form);
        Form->CommandLine = args;
        Form->FormShow();
    }
    void StartWithSample()
    {
        Start({Dir.File(QStringLiteral("sample.kvx"))});
        ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - sample.kvx"));
        ASSERT_GT(Models->Model.BlockRowCount(), 1);
        DialogSeam::Reset();
    }
    // File -> New Project(KVX)... with the file chosen and the format dialog confirmed.
    void NewProjectFromMenu(const QString& path)
    {
        FileChooserSeam::PushAnswer({path});
        DialogSeam::PushAnswer(mrOk);
        Form->Actions.ActionNewKVX->trigger();
    }
    QStringList AxisTitles() const
    {
        QStringList titles;
        const TStringGridModel& axes = *Models->Model.StrGridAxis;
        for (int r = TAxisRow::EquationRows; r < axes.RowCount(); ++r)
            titles.append(axes.Cells(TAxisRow::Title, r));
        return titles;
    }
    QStringList AxisKinds() const
    {
        QStringList kinds;
        const TStringGridModel& axes = *Models->Model.StrGridAxis;
        for (int r = TAxisRow::EquationRows; r < axes.RowCount(); ++r)
            kinds.append(axes.Cells(TAxisRow::Kind, r));
        return kinds;
    }
    int ErrorsShown() const
    {
        int errors = 0;
        for (const TShownDialog& shown : DialogSeam::Shown())
            errors += shown.Kind == mtError ? 1 : 0;
        return errors;
    }

    kvtest::TempDir Dir;
    kvtest::ProgramEnvironment Program{Dir};
    std::unique_ptr<kvtest::ProgramModels> Models;
    std::unique_ptr<TFormMain> Form;
};

// The new project's axis rows come from its own file or the user's defaults, never from the
// project being left: the sample's "Station", "Time" (a date axis) and "Temperature" rows share
// the CSV's column keys and used to be copied onto it, and saved into its project.
TEST_F(OpenFromSample, NewProjectTakesNoAxisRowsFromTheProjectItLeaves)
{
    StartWithSample();
    const QString csv = Dir.Write(QStringLiteral("waves.csv"), Waves);
    NewProjectFromMenu(csv);
    ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - waves.kvx"));
    EXPECT_EQ(AxisTitles(), QStringList({QStringLiteral("x"), QStringLiteral("sin"), QStringLiteral("cos")}));
    EXPECT_EQ(AxisKinds(), QStringList({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));

    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    const TMemIniFile saved(Dir.File(QStringLiteral("waves.kvx")));
    TStringList rows;
    for (int r = 5; r < 8; ++r)
        rows.Add(saved.ReadString(QStringLiteral("Axis"), QString::number(r), QString()));
    const QString text = rows.CommaText();
    EXPECT_FALSE(text.contains(QStringLiteral("Station"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Temperature"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("sin"))) << text.toStdString();
}

// The new project's own file beside the data gives its rows back; the user's defaults in the
// settings file do when it has none.
TEST_F(OpenFromSample, NewProjectTakesItsRowsFromItsOwnFileOrTheDefaults)
{
    Dir.Write(QStringLiteral("waves.kvx"), "[Kurvex]\r\nVersion=4.2.0.0\r\n[Axis]\r\nCount=6\r\n"
                                           "5=1,,\"Phase (rad)\",1,0,15,0,0,0,0,0,0,0,0\r\n");
    Program.Settings->WriteString(QStringLiteral("Axis"), QStringLiteral("Count"), QStringLiteral("7"));
    Program.Settings->WriteString(QStringLiteral("Axis"), QStringLiteral("6"),
                                  QStringLiteral("2,,\"Default sine\",1,0,15,0,0,0,0,0,1,0,0"));
    StartWithSample();
    NewProjectFromMenu(Dir.Write(QStringLiteral("waves.csv"), Waves));
    EXPECT_EQ(AxisTitles(),
              QStringList({QStringLiteral("Phase (rad)"), QStringLiteral("sin"), QStringLiteral("cos")}));

    StartWithSample();
    NewProjectFromMenu(Dir.Write(QStringLiteral("other.csv"), Waves));
    ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - other.kvx"));
    EXPECT_EQ(AxisTitles(),
              QStringList({QStringLiteral("x"), QStringLiteral("Default sine"), QStringLiteral("cos")}));
}

// A project whose data files are all missing shows an empty view, not the picture and block
// list of the project before it under its own caption.
TEST_F(OpenFromSample, ProjectWithMissingDataShowsNothingOfTheOneBefore)
{
    StartWithSample();
    Form->Actions.ActionDraw->trigger();
    ASSERT_FALSE(Form->Image1->Picture.isNull());
    ASSERT_FALSE(Form->ImageB->Picture.isNull());

    const QString lost =
        Dir.Write(QStringLiteral("lost.kvx"), "[Kurvex]\r\nVersion=4.2.0.0\r\n"
                                              "[LastOpen]\r\nbool=1\r\nCount=1\r\n0=gone.csv\r\n");
    FileChooserSeam::PushAnswer({lost});
    DialogSeam::PushAnswer(mrOk); // "... is not exist."
    Form->Actions.ActionOpenKVX->trigger();
    ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - lost.kvx"));
    EXPECT_EQ(ErrorsShown(), 1);
    EXPECT_TRUE(Form->Image1->Picture.isNull());
    EXPECT_TRUE(Form->ImageB->Picture.isNull());
    EXPECT_EQ(Models->Model.BlockRowCount(), 1);
}

// A first line of numbers is data: the columns get no names from it and no row is lost.
TEST_F(OpenFromSample, FirstLineOfNumbersIsData)
{
    const struct
    {
        const char* Name;
        QByteArray Text;
        QStringList Titles;
        int Rows;
    } cases[] = {
        {"plain.csv", "0.00,-0.25588\r\n0.5,0.1\r\n1,0.3\r\n", {QString(), QString()}, 3},
        {"gaps.csv", "1,,3\r\n2,5,6\r\n", {QString(), QString(), QString()}, 2},
        {"dated.csv", "2024/05/01 10:00,3.5\r\n2024/05/01 11:00,3.7\r\n", {QString(), QString()}, 2},
        {"named.csv", "time,volts\r\n0,1\r\n1,2\r\n", {QStringLiteral("time"), QStringLiteral("volts")}, 2},
        {"units.csv", "t,1\r\n0,1\r\n1,2\r\n", {QStringLiteral("t"), QStringLiteral("1")}, 2},
        // A date of slashes alone or a time of colons alone is a number; a name after a number
        // makes a name row; one number beside a gap does not (the gap keeps its row out of the
        // table either way).
        {"days.csv", "2024/05/01,3.5\r\n2024/05/02,3.7\r\n", {QString(), QString()}, 2},
        {"clock.csv", "10:00,3.5\r\n11:00,3.7\r\n", {QString(), QString()}, 2},
        {"late.csv", "0,volts\r\n0,1\r\n1,2\r\n", {QStringLiteral("0"), QStringLiteral("volts")}, 2},
        {"one.csv", "5,\r\n0,1\r\n1,2\r\n", {QString(), QString()}, 2},
    };
    StartWithSample();
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.Name);
        NewProjectFromMenu(Dir.Write(name, c.Text));
        const QString project = QString(name).replace(QStringLiteral(".csv"), QStringLiteral(".kvx"));
        ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - ") + project);
        EXPECT_EQ(AxisTitles(), c.Titles) << c.Name;
        ASSERT_EQ(Models->Model.BlockRowCount(), 2) << c.Name;
        const TDoubleTbl* table = Models->Model.BlockTable(1);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->GetRowCount(), c.Rows) << c.Name;
        // No name row is left behind for a fixed-column project to take its first line as a title.
        EXPECT_EQ(Form->Project.File.Format.NameRow, 1) << c.Name;
        DialogSeam::PushAnswer(mrNo); // the question to save the project left
    }
}

// A data file of UTF-16 or UTF-32 text led by its byte-order mark (a spreadsheet's "Unicode
// text", say) has zero bytes among its first thousand: it was offered as binary records of
// floats, and the format dialog's OK then opened nothing and said nothing. It is read as the
// text it is: its delimiter, its column names and its numbers.
TEST_F(OpenFromSample, WideTextLedByItsMarkIsReadAsText)
{
    const struct
    {
        const char* Name;
        const char* Text;
        QStringConverter::Encoding Encoding;
        TDataFileType Type;
    } cases[] = {
        {"unicode.txt", "Zeit\tWert A\r\n0.5\t1.25\r\n1\t-2\r\n", QStringConverter::Utf16LE, DataFileTypes::Tab},
        {"big.csv", "Zeit,Wert A\r\n0.5,1.25\r\n1,-2\r\n", QStringConverter::Utf16BE, DataFileTypes::Comma},
        {"wide32.txt", "Zeit\tWert A\n0.5\t1.25\n1\t-2\n", QStringConverter::Utf32LE, DataFileTypes::Tab},
    };
    StartWithSample();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringEncoder encoder(c.Encoding, QStringEncoder::Flag::WriteBom);
        const QString name = QString::fromLatin1(c.Name);
        NewProjectFromMenu(Dir.Write(name, encoder.encode(QString::fromLatin1(c.Text))));
        ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - ") + QFileInfo(name).completeBaseName() +
                                           QStringLiteral(".kvx"));
        EXPECT_EQ(Form->Project.File.Format.Type, c.Type);
        EXPECT_EQ(AxisTitles(), (QStringList{QStringLiteral("Zeit"), QStringLiteral("Wert A")}));
        ASSERT_EQ(Models->Model.BlockRowCount(), 2);
        const TDoubleTbl* table = Models->Model.BlockTable(1);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->GetRowCount(), 2);
        EXPECT_EQ(table->GetValue(0, TDoubleTbl::CalcColumns), 0.5);
        EXPECT_EQ(table->GetValue(0, TDoubleTbl::CalcColumns + 1), 1.25);
        EXPECT_EQ(table->GetValue(1, TDoubleTbl::CalcColumns), 1);
        EXPECT_EQ(table->GetValue(1, TDoubleTbl::CalcColumns + 1), -2);
        EXPECT_EQ(ErrorsShown(), 0);
        DialogSeam::PushAnswer(mrNo); // the question to save the project left
    }
}

// UTF-16 text whose name row is longer than the first thousand bytes (a title of a few hundred
// characters does it) opened nothing and said nothing, where the same text in UTF-8 opened: the
// head looked at held no line end. The whole name row is looked at, marked or not, in either
// byte order, however long the title: the project has the three columns and their numbers.
TEST_F(OpenFromSample, WideTextWithALongNameRowIsReadAsText)
{
    const struct
    {
        const char* Name;
        QStringConverter::Encoding Encoding;
        bool Mark;
    } encodings[] = {
        {"le-marked", QStringConverter::Utf16LE, true},
        {"be-marked", QStringConverter::Utf16BE, true},
        {"le", QStringConverter::Utf16LE, false},
        {"be", QStringConverter::Utf16BE, false},
    };
    StartWithSample();
    for (const auto& e : encodings) {
        for (const qsizetype length : {qsizetype(600), qsizetype(2000), qsizetype(2) << 20}) {
            const QString name = QStringLiteral("%1-%2.csv").arg(QString::fromLatin1(e.Name)).arg(length);
            SCOPED_TRACE(name.toStdString());
            QString title;
            while (title.size() < length)
                title += QStringLiteral("Spannung U\u00e4 ");
            title.truncate(length);
            QStringEncoder encoder(e.Encoding,
                                   e.Mark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
            const QByteArray bytes = encoder.encode(QStringLiteral("Zeit,") + title +
                                                    QStringLiteral(",Strom\r\n0.5,1.25,-2\r\n1,3,4\r\n"));
            const int errorsBefore = ErrorsShown();
            NewProjectFromMenu(Dir.Write(name, bytes));
            ASSERT_EQ(Form->windowTitle().toStdString(),
                      "Kurvex - " + QFileInfo(name).completeBaseName().toStdString() + ".kvx");
            EXPECT_EQ(ErrorsShown(), errorsBefore);
            EXPECT_EQ(Form->Project.File.Format.Type, DataFileTypes::Comma);
            const QStringList titles = AxisTitles();
            ASSERT_EQ(titles.size(), 3);
            EXPECT_EQ(titles[0], QStringLiteral("Zeit"));
            EXPECT_TRUE(titles[1].size() > 100 && title.startsWith(titles[1]))
                << titles[1].left(200).toStdString();
            EXPECT_EQ(titles[2], QStringLiteral("Strom"));
            ASSERT_EQ(Models->Model.BlockRowCount(), 2);
            const TDoubleTbl* table = Models->Model.BlockTable(1);
            ASSERT_NE(table, nullptr);
            ASSERT_EQ(table->GetRowCount(), 2);
            EXPECT_EQ(table->GetValue(0, TDoubleTbl::CalcColumns + 1), 1.25);
            EXPECT_EQ(table->GetValue(1, TDoubleTbl::CalcColumns + 2), 4);
            DialogSeam::PushAnswer(mrNo); // the question to save the project left
        }
    }
}

// A spreadsheet book opened into a project that reads delimited text is not read as text
// (which gave nothing and said nothing): the user is told why, and the book is not loaded.
TEST_F(OpenFromSample, BookIntoATextProjectSaysWhy)
{
    StartWithSample();
    const QString book = kvtest::SamplesDir() + QStringLiteral("/growth.xlsx");
    const QStringList before = Form->Project.LoadedDataFiles();
    FileChooserSeam::PushAnswer({book});
    DialogSeam::PushAnswer(mrOk);
    Form->Actions.ActionOpenData->trigger();
    ASSERT_EQ(DialogSeam::ShownTexts().size(), 1);
    const QString text = DialogSeam::ShownTexts().front();
    EXPECT_TRUE(text.contains(QStringLiteral("growth.xlsx"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("spreadsheet book"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("comma-separated text"))) << text.toStdString();
    EXPECT_EQ(Form->Project.LoadedDataFiles(), before);

    // A ".xls" that holds text, as some exports write, is still read as text.
    const QString textXls =
        Dir.Write(QStringLiteral("export.xls"), "Station,Time,Temperature,Humidity,Pressure\r\n"
                                                "South,2024-05-01 00:00,7.8,68,1011.0\r\n");
    DialogSeam::Reset();
    FileChooserSeam::PushAnswer({textXls});
    Form->Actions.ActionOpenData->trigger();
    EXPECT_EQ(ErrorsShown(), 0);
    EXPECT_TRUE(Form->Project.LoadedDataFiles().contains(QStringLiteral("export.xls")));
}

// What the command line or the Open Project dialog hands over but cannot be a project says
// why: a folder or a named pipe bearing a project's name, and a project file past the size a
// project document may have, which is not read as data either.
TEST_F(OpenFromSample, ProjectNamesThatAreNoProjectSayWhy)
{
    const QString folder = Dir.File(QStringLiteral("folder.kvx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = Dir.File(QStringLiteral("pipe.kvx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString big = Dir.Write(QStringLiteral("big.kvx"), "[Kurvex]\r\nVersion=4.2.0.0\r\n");
    {
        QFile file(big);
        ASSERT_TRUE(file.resize(TMemIniFile::MaxFileBytes + (qint64(1) << 20)));
    }
    const struct
    {
        QString Path;
        const char* Says;
    } cases[] = {
        {folder, "is a folder, not a file."},
        {pipe, "is a named pipe, not a file."},
        {big, "is too big for a project file (17 MB; a project file holds at most 16 MB)."},
    };
    for (const auto& c : cases) {
        // The real start with the name on the command line.
        Start({c.Path});
        ASSERT_EQ(DialogSeam::Shown().size(), 1u) << c.Says;
        EXPECT_EQ(DialogSeam::Shown()[0].Kind, mtError) << c.Says;
        const QString text = DialogSeam::ShownTexts().front();
        EXPECT_TRUE(text.contains(c.Path + u' ' + QString::fromLatin1(c.Says))) << text.toStdString();
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kurvex"));
        DialogSeam::Reset();

        // File -> Open Project.
        FileChooserSeam::PushAnswer({c.Path});
        DialogSeam::PushAnswer(mrOk);
        Form->Actions.ActionOpenKVX->trigger();
        ASSERT_EQ(DialogSeam::ShownTexts().size(), 1) << c.Says;
        EXPECT_TRUE(DialogSeam::ShownTexts().front().contains(QString::fromLatin1(c.Says)))
            << DialogSeam::ShownTexts().front().toStdString();
        DialogSeam::Reset();
    }
}

// The same oversized project file handed to an open project as data (File -> Open Data) is
// refused with the reason, not read.
TEST_F(OpenFromSample, OversizedProjectIsNoDataEither)
{
    StartWithSample();
    const QString big = Dir.Write(QStringLiteral("big.kvx"), "[Kurvex]\r\nVersion=4.2.0.0\r\n");
    {
        QFile file(big);
        ASSERT_TRUE(file.resize(TMemIniFile::MaxFileBytes + 1));
    }
    const QStringList before = Form->Project.LoadedDataFiles();
    FileChooserSeam::PushAnswer({big});
    DialogSeam::PushAnswer(mrOk);
    Form->Actions.ActionOpenData->trigger();
    ASSERT_EQ(DialogSeam::ShownTexts().size(), 1);
    EXPECT_TRUE(DialogSeam::ShownTexts().front().contains(QStringLiteral("is too big for a project file")))
        << DialogSeam::ShownTexts().front().toStdString();
    EXPECT_EQ(Form->Project.LoadedDataFiles(), before);
}

// A tab count no save writes ("HistoryCount=2147483647") is damage: the project is refused with
// the key named, and the sample stays open, rather than open with tabs the file never held.
TEST_F(OpenFromSample, DamagedTabCountIsRefusedNamingTheKey)
{
    StartWithSample();
    const QString title = Form->windowTitle();
    const QString project = Dir.Write(QStringLiteral("tabs.kvx"),
                                      "[Kurvex]\r\nVersion=4.2.0.0\r\n"
                                      "[Tabs]\r\nHistoryCount=2147483647\r\nlastTab=1\r\n"
                                      "History0=first,-1,1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,1500,1500,END\r\n"
                                      "History1=second,-1,1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,1500,1500,END\r\n");
    DialogSeam::Reset();
    FileChooserSeam::PushAnswer({project});
    Form->Actions.ActionOpenKVX->trigger();
    EXPECT_EQ(Form->windowTitle(), title);
    ASSERT_EQ(DialogSeam::Shown().size(), 1u);
    EXPECT_TRUE(
        DialogSeam::ShownTexts().front().contains(QStringLiteral("\"HistoryCount\" of section [Tabs]")))
        << DialogSeam::ShownTexts().front().toStdString();
}

} // namespace

// A data file whose lines never give numbers in two columns (dates the reading does not take,
// words) reads no row and so no block: the user is told which file and which columns had no
// numbers, where the view used to stay blank without a word. A file that holds no more than its
// column names yet (a logger just started) is said as that. No project is made of such a file
// (once an empty one was left bound to its name).
TEST_F(OpenFromSample, FileThatGivesNoRowNamesItsColumnsWithoutNumbers)
{
    const QString noRow =
        QStringLiteral("No row of data was read: a row needs numbers in two columns or more");
    const struct
    {
        const char* Name;
        QByteArray Text;
        QString Reason;
    } cases[] = {
        {"prices.csv", "Date,Close\r\n19-Sep-03,10.5\r\n20-Sep-03,10.7\r\n",
         noRow + QStringLiteral(".\n\"Date\" (column 1): no line has a number in this column.")},
        // Not all ASCII, so read the long way.
        {"meteo.csv", "Date,Note,Temp\xc3\xa9rature\r\n19-Sep-03,sunny,10.5\r\n20-Sep-03,rain,10.7\r\n",
         noRow + QStringLiteral(".\n\"Date\" (column 1): no line has a number in this column."
                                "\n\"Note\" (column 2): no line has a number in this column.")},
        {"apart.csv", "a,b\r\n1,\r\n,2\r\n",
         noRow + QStringLiteral(", and no line has numbers in two of them.")},
        {"names.csv", "t,volts\r\n",
         QStringLiteral("No row of data was read: no line of the file holds a number in its data columns.")},
        // Numbers beyond the validity limit are numbers: the reason names the limit.
        {"far.csv", "t,volts\r\n1e25,2e25\r\n-3e30,4e21\r\n",
         QStringLiteral("No row of data was read: every number in the file's data columns is beyond the "
                        "validity limit \u00b11E20 (Option \u203a Else).")},
        {"farvolts.csv", "t,volts\r\n1,2e25\r\n2,4e21\r\n",
         noRow + QStringLiteral(".\n\"volts\" (column 2): every number in this column is beyond the validity "
                                "limit \u00b11E20 (Option \u203a Else).")},
        // So are numbers that equal a mark of a cell without a number.
        {"marks.csv", "t,volts\r\n1.343348e40,1e308\r\n-1E+308,-13433480000000000000000000000000000000000\r\n",
         QStringLiteral("No row of data was read: every number in the file's data columns is beyond the "
                        "validity limit \u00b11E20 (Option \u203a Else).")},
        {"markvolts.csv", "t,volts\r\n1,1.343348e40\r\n2,1e308\r\n",
         noRow + QStringLiteral(".\n\"volts\" (column 2): every number in this column is beyond the validity "
                                "limit \u00b11E20 (Option \u203a Else).")},
    };
    StartWithSample();
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.Name);
        NewProjectFromMenu(Dir.Write(name, c.Text));
        ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex"));
        EXPECT_FALSE(Form->Project.IsOpen()) << c.Name;
        EXPECT_EQ(Models->Model.BlockRowCount(), 1) << c.Name;
        EXPECT_FALSE(Form->Actions.ActionDraw->isEnabled()) << c.Name;
        QStringList errors;
        for (const TShownDialog& shown : DialogSeam::Shown()) {
            if (shown.Kind == mtError)
                errors.append(shown.Text);
        }
        const QStringList expected{QStringLiteral("Read error!!  ") + name + QStringLiteral("\n\n") +
                                   c.Reason};
        EXPECT_EQ(errors, expected) << c.Name;
        DialogSeam::Reset();
    }
}

// Column titles of a new file, made through the File menu: a character of code 0 in a title,
// which no project line can keep, is shown as U+FFFD and the status bar says so; other control
// characters are kept as they are. Saved and opened again, the project has the same titles.
TEST_F(OpenFromSample, ATitleCharacterNoProjectKeepsIsReplacedAndSaid)
{
    StartWithSample();
    static const char bytes[] = "t,a\0z,b\x01y\r\n0,1,2\r\n1,2,3\r\n2,3,4\r\n";
    const QString csv = Dir.Write(QStringLiteral("marks.csv"), QByteArray(bytes, sizeof bytes - 1));
    NewProjectFromMenu(csv);
    ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - marks.kvx"));
    const QStringList titles{QStringLiteral("t"), QStringLiteral("a\uFFFDz"), QStringLiteral("b\x01y")};
    EXPECT_EQ(AxisTitles(), titles);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("1 column title of marks.csv held a character no project file "
                                                 "can keep (code 0, or half a surrogate pair), shown as \uFFFD."));

    ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
    Start({Dir.File(QStringLiteral("marks.kvx"))});
    ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - marks.kvx"));
    EXPECT_EQ(AxisTitles(), titles);
    EXPECT_EQ(ErrorsShown(), 0) << DialogSeam::ShownTexts().join(u'|').toStdString();
}

// A column title longer than a project keeps, made through the File menu: it is kept cut between
// characters and the status bar says so, in a sentence that counts the titles as English does,
// and only so when what lies past the cut is a character no project can keep (code 0): no
// character of the kept title was replaced. Saved and opened again, the project has the same
// titles.
TEST_F(OpenFromSample, ATitleLongerThanAProjectKeepsIsCutAndSaid)
{
    const QString pair = QStringLiteral("\U00020BB7");
    {
        StartWithSample();
        const QString longTitle = QString(4095, u'x') + pair + QStringLiteral("tail");
        const QString twice =
            Dir.Write(QStringLiteral("twice.csv"),
                      (QStringLiteral("t,") + longTitle + u',' + longTitle + QStringLiteral("\r\n0,1,2\r\n1,2,3\r\n"))
                          .toUtf8());
        NewProjectFromMenu(twice);
        ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - twice.kvx"));
        EXPECT_EQ(Form->StatusText(), QStringLiteral("2 column titles of twice.csv were cut to the 4096 characters a "
                                                     "project keeps."));
    }
    const struct
    {
        const char* Name;
        QString Title;
        QString Kept;
    } cases[] = {
        {"wide", QString(4095, u'x') + pair + QStringLiteral("tail"), QString(4095, u'x') + pair},
        {"zeropast", QString(4096, u'x') + QChar(0) + QStringLiteral("tail"), QString(4096, u'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        StartWithSample();
        const QString name = QString::fromLatin1(c.Name);
        const QString csv =
            Dir.Write(name + QStringLiteral(".csv"),
                      (QStringLiteral("t,") + c.Title + QStringLiteral("\r\n0,1\r\n1,2\r\n")).toUtf8());
        NewProjectFromMenu(csv);
        ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - ") + name + QStringLiteral(".kvx"))
            << DialogSeam::ShownTexts().join(u'|').toStdString();
        const QStringList titles{QStringLiteral("t"), c.Kept};
        EXPECT_EQ(AxisTitles(), titles);
        EXPECT_EQ(Form->StatusText(),
                  QStringLiteral("1 column title of %1.csv was cut to the 4096 characters a project keeps.").arg(name));

        ASSERT_TRUE(Form->Files.ActionSaveKVXExecute(true));
        Start({Dir.File(name + QStringLiteral(".kvx"))});
        ASSERT_EQ(Form->windowTitle(), QStringLiteral("Kurvex - ") + name + QStringLiteral(".kvx"));
        EXPECT_EQ(AxisTitles(), titles);
        EXPECT_EQ(ErrorsShown(), 0) << DialogSeam::ShownTexts().join(u'|').toStdString();
    }
}
