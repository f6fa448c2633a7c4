// Names and titles that files written by other programs bring into a project, as a user meets
// them: a book whose sheet's name holds a line break, a UTF-16 file whose block column holds half
// of a surrogate pair, a title line of megabytes. The project holds each as its records can keep
// it and says so in the status bar; the project then saves, and opened again it has the same
// blocks.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "common/ProjectBounds.h"
#include "data/DoubleTbl.h"
#include "model/BlockTable.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/GridModel.h"
#include "select/Select.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/RemoteClient.h"

#include <QFileInfo>


namespace {

using kvtest::ProgramRun;

// The keys of the blocks, in the table's order.
QStringList BlockKeys(const TGraphModel& model)
{
    QStringList keys;
    for (int r = 1; r < model.BlockRowCount(); ++r)
        keys.append(model.StrGridBlock->Cells(TBlockRow::defaultName, r));
    return keys;
}

// A book of one sheet of two columns, its sheet named "Run", a line break and "1".
QString BookOfABrokenSheetName(const kvtest::TempDir& dir)
{
    xlsxtest::TBook book = xlsxtest::MakeBook(
        {{QStringLiteral("RunBREAK1"),
          xlsxtest::SheetXml(QStringLiteral("<row><c t=\"inlineStr\"><is><t>t</t></is></c>"
                                            "<c t=\"inlineStr\"><is><t>v</t></is></c></row>"
                                            "<row><c><v>1</v></c><c><v>2</v></c></row>"
                                            "<row><c><v>2</v></c><c><v>3</v></c></row>"))}});
    book.Set(QStringLiteral("xl/workbook.xml"),
             book.Get(QStringLiteral("xl/workbook.xml")).replace("RunBREAK1", "Run&#10;1"));
    return book.Save(dir, QStringLiteral("book.xlsx"));
}

TEST_F(ProgramRun, NamesNoProjectLineKeepsAreHeldSaidAndSaved)
{
    // The sample's station file in UTF-16, as a spreadsheet saves "Unicode text", its second
    // station named with a lone high half.
    const QString lone = QStringLiteral("So") + QChar(0xD800) + QStringLiteral("uth");
    QString stations = QStringLiteral("Station,Time,Temperature (deg C),Humidity (%),Pressure\r\n");
    for (int i = 0; i < 4; ++i)
        stations += (i < 2 ? QStringLiteral("North") : lone) + QStringLiteral(",2024-05-01 00:0%1,%2,50,1010\r\n")
                                                                   .arg(i)
                                                                   .arg(10 + i);
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(stations.utf16()), stations.size() * 2);
    Dir.Write(QStringLiteral("weather.csv"), utf16);
    const QString book = BookOfABrokenSheetName(Dir);
    // A fixed-column file under a title line of two mebibytes.
    const QString longTitle = Dir.Write(QStringLiteral("long.txt"), QByteArray(2 << 20, 't') +
                                                                        "\r\n[ Time ][ Volt ]\r\n     1     2.5\r\n"
                                                                        "     2    2.75\r\n");

    Run([&](TFormMain& main) {
        const TGraphModel& model = main.Project.Model();
        const QString mark(QChar(QChar::ReplacementCharacter));
        const struct
        {
            const char* What;
            QString Project;
            QStringList Keys;
            QString Said;
            QString Data; // opened as a new project; none: the project is opened again
        } cases[] = {
            {"a lone half in a block column", Dir.File(QStringLiteral("sample.kvx")),
             {QStringLiteral("weather(North)"), QStringLiteral("weather(So") + mark + QStringLiteral("uth)")},
             QStringLiteral("1 block name of weather.csv held a line break or a tab, left out, or a character no "
                            "project file can keep, shown as \uFFFD."),
             QString()},
            {"a line break in a sheet's name", Dir.File(QStringLiteral("book.kvx")), {QStringLiteral("book[Run1]")},
             QStringLiteral("1 block name of book.xlsx held a line break or a tab, left out, or a character no "
                            "project file can keep, shown as \uFFFD."),
             book},
            {"a title line of two mebibytes", Dir.File(QStringLiteral("long.kvx")), {QStringLiteral("long")},
             QStringLiteral("The page title of long.txt was cut to the %1 characters a project keeps.")
                 .arg(MaxColumnTitleChars),
             longTitle},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.What);
            DialogSeam::Reset();
            if (c.Data.isEmpty()) {
                ASSERT_NO_FATAL_FAILURE(ReopenThroughTheMenu(main, c.Project, 3));
            } else {
                FileChooserSeam::PushAnswer({c.Data});
                DialogSeam::PushAnswer(mrOk); // the format as found
                main.Actions.ActionNewKVX->trigger();
                ASSERT_EQ(main.Project.File.Path(), c.Project) << DialogSeam::ShownTexts().join(u'|').toStdString();
            }
            EXPECT_EQ(BlockKeys(model), c.Keys);
            EXPECT_EQ(main.StatusText(), c.Said);
            EXPECT_LE(main.Project.DrawOption.Title1.size(), MaxColumnTitleChars);

            // Saved without a word against it, the names as the blocks hold them.
            DialogSeam::Reset();
            ASSERT_TRUE(main.Files.ActionSaveKVXExecute(false)) << DialogSeam::ShownTexts().join(u'|').toStdString();
            EXPECT_FALSE(main.Project.Modified());
            EXPECT_TRUE(DialogSeam::Shown().empty()) << DialogSeam::ShownTexts().join(u'|').toStdString();
            const QString onList =
                TMemIniFile(c.Project).ReadString(QStringLiteral("Tabs"), QStringLiteral("onList0"), QString());
            for (const QString& key : c.Keys)
                EXPECT_TRUE(onList.contains(key)) << onList.toStdString();
        }
    });

    // Each project opened again by the program as it starts: the page is drawn, and the project
    // saves with the same blocks. The book's is made anew by the program, as another process
    // opens the book in it.
    const QStringList quiet{QStringLiteral("QT_LOGGING_RULES=*.warning=false")};
    {
        ASSERT_TRUE(QFile::remove(Dir.File(QStringLiteral("book.kvx"))));
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({}, "offscreen", nullptr, quiet)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(book)), 1)
            << program.Stderr().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
        int status = -1;
        ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
        EXPECT_EQ(TMemIniFile(Dir.File(QStringLiteral("book.kvx")))
                      .ReadString(QStringLiteral("Tabs"), QStringLiteral("onList0"), QString()),
                  QStringLiteral("book[Run1]"))
            << program.Stderr().toStdString();
    }
    for (const QString& name : {QStringLiteral("sample.kvx"), QStringLiteral("book.kvx")}) {
        SCOPED_TRACE(name.toStdString());
        const QString project = Dir.File(name);
        const QString onList = TMemIniFile(project).ReadString(QStringLiteral("Tabs"), QStringLiteral("onList0"), QString());
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({project}, "offscreen", nullptr, quiet))
            << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        const QString png = Dir.File(QStringLiteral("page.png"));
        QFile::remove(png);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 1)
            << program.Stderr().toStdString();
        EXPECT_TRUE(QFileInfo(png).size() > 0);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
        int status = -1;
        ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
        EXPECT_FALSE(program.Stderr().contains(QStringLiteral("not written"))) << program.Stderr().toStdString();
        EXPECT_EQ(TMemIniFile(project).ReadString(QStringLiteral("Tabs"), QStringLiteral("onList0"), QString()), onList);
    }
}

} // namespace
