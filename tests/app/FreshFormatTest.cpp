// A new project is read by what its own file is, whatever project came before it: a text file
// made a new project after a book is read as text and names its blocks as text does, a book
// after a text file names them as a book does. A text file given to a book project (a command
// of another process, a second file on the command line, a drop) is refused with the reason and
// the way to a project of its own, and the book project stays as it was.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "app/RemoteCommands.h"
#include "model/BlockTable.h"
#include "platform/ui/GridModel.h"
#include "tests/sheet/XlsxTestBooks.h"
#include "tests/support/RemoteClient.h"

#include <sys/wait.h>

namespace {

using kvtest::ProgramRun;

const QByteArray TextData = "time,proc\r\n1,2\r\n2,3\r\n3,5\r\n";

const QString Refusal = QStringLiteral("The file is no spreadsheet book, and this project reads spreadsheet books.");

// A book of one sheet, "Growth", with its names in the first row.
QString WriteBook(const kvtest::TempDir& dir)
{
    QString rows = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>hour</t></is></c>"
                                  "<c r=\"B1\" t=\"inlineStr\"><is><t>size</t></is></c></row>");
    for (int r = 2; r <= 5; ++r)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"B%1\"><v>%3</v></c></row>")
                    .arg(r)
                    .arg(r - 1)
                    .arg(r * r);
    return xlsxtest::MakeBook({{QStringLiteral("Growth"), xlsxtest::SheetXml(rows)}})
        .Save(dir, QStringLiteral("growth.xlsx"));
}

// The block names the selection window lists, row by row.
QStringList BlockNames(TFormMain& main)
{
    const TStringGridModel& blocks = *main.Project.Model().StrGridBlock;
    QStringList names;
    for (int row = 1; row < blocks.RowCount(); ++row)
        if (!blocks.Cells(TBlockRow::defaultName, row).isEmpty())
            names.append(blocks.Cells(TBlockRow::BlockName, row));
    return names;
}

// File > New Project on the file, the format dialog answered OK as it shows the file; a project
// left is not saved.
void NewProject(TFormMain& main, const QString& file)
{
    FileChooserSeam::PushAnswer({file});
    if (main.Project.Modified())
        DialogSeam::PushAnswer(mrNo);
    DialogSeam::PushAnswer(mrOk);
    main.Actions.ActionNewKVX->trigger();
}

TEST_F(ProgramRun, ANewProjectIsReadByItsOwnFileAfterAnotherKind)
{
    const QString book = WriteBook(Dir);
    const QString text = Dir.Write(QStringLiteral("t.csv"), TextData);
    const struct
    {
        const char* Name;
        QString First, Second;
        const char* Project;
        QStringList Blocks;
    } cases[] = {
        {"a text file after a book", book, text, "t.kvx", {QStringLiteral("t")}},
        {"a book after a text file", text, book, "growth.kvx", {QStringLiteral("growth[Growth]")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Run(
            [&](TFormMain& main) {
                DialogSeam::Reset();
                NewProject(main, c.First);
                NewProject(main, c.Second);
                EXPECT_EQ(DialogSeam::PendingAnswers(), 0);
                EXPECT_EQ(main.windowTitle(), QStringLiteral("Kurvex - ") + QString::fromLatin1(c.Project));
                EXPECT_EQ(BlockNames(main), c.Blocks);
            },
            false);
    }
}

// Dropped on the window of a book project.
TEST_F(ProgramRun, ATextFileDroppedOnABookProjectIsRefusedWithTheWay)
{
    const QString book = WriteBook(Dir);
    const QString text = Dir.Write(QStringLiteral("t.csv"), TextData);
    Run(
        [&](TFormMain& main) {
            DialogSeam::Reset();
            NewProject(main, book);
            ASSERT_EQ(BlockNames(main), QStringList{QStringLiteral("growth[Growth]")});
            DialogSeam::Reset();
            DialogSeam::PushAnswer(mrOk);
            main.Remote.JvDragDrop1Drop({text});
            const QString said = DialogSeam::ShownTexts().join(u'|');
            EXPECT_TRUE(said.contains(QStringLiteral("t.csv")) && said.contains(Refusal)) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("New Project(KVX)..."))) << said.toStdString();
            EXPECT_EQ(main.windowTitle(), QStringLiteral("Kurvex - growth.kvx"));
            EXPECT_EQ(BlockNames(main), QStringList{QStringLiteral("growth[Growth]")});
        },
        false);
}

// The program in a process of its own: a book then a text file, by the command line and by the
// command of another process. Nobody sees its screen; what it says goes to its error output.
TEST(FreshFormatRoads, ATextFileGivenToABookProjectIsRefusedWithTheReason)
{
    kvtest::TempDir dir;
    const QString book = WriteBook(dir);
    const QString text = dir.Write(QStringLiteral("t.csv"), TextData);
    for (const bool commandLine : {true, false}) {
        SCOPED_TRACE(commandLine ? "command line" : "command 1001");
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start(commandLine ? QStringList{book, text} : QStringList{}, "offscreen"))
            << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        if (!commandLine) {
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(book)), 1)
                << program.Stderr().toStdString();
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(text)), 0)
                << program.Stderr().toStdString();
        }
        ASSERT_TRUE(program.WaitForStderr(Refusal)) << program.Stderr().toStdString();
        EXPECT_TRUE(program.Stderr().contains(QStringLiteral("t.csv"))) << program.Stderr().toStdString();
        // The book project, as it was, is saved and the program ends.
        ASSERT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
        int status = -1;
        ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << program.Stderr().toStdString();
        const QByteArray saved = kvtest::FileBytes(dir.File(QStringLiteral("growth.kvx")));
        EXPECT_TRUE(saved.contains("growth.xlsx")) << saved.constData();
        EXPECT_FALSE(saved.contains("t.csv")) << saved.constData();
        ASSERT_TRUE(QFile::remove(dir.File(QStringLiteral("growth.kvx"))));
    }
}

} // namespace
