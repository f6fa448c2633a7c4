// Data files whose first line is longer than a mebibyte, opened as a new project by another
// process through the program started as `main` starts it: a comment line, a paragraph of prose,
// a header of ten thousand names, a row of names in UTF-16. Each makes a project of all the
// columns its rows hold and draws; a first line longer than a read takes is refused with that
// reason, at once.

#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace {

const QStringList kQuiet{QStringLiteral("QT_LOGGING_RULES=*.warning=false")};

// Twenty rows of three columns.
QByteArray ThreeColumnRows()
{
    QByteArray rows;
    for (int r = 1; r <= 20; ++r)
        rows += QByteArray::number(r) + "," + QByteArray::number(2 * r) + "," + QByteArray::number(r % 7) + "\n";
    return rows;
}

} // namespace

// The project the program makes of each file is one of comma text with all the columns its rows
// hold, and its page is drawn; nothing is asked or refused. Each project, saved as the program
// ends, keeps one entry per column in its format record (a first line taken as a column's title
// is kept cut, as long as a project keeps a title).
TEST(LongFirstLines, AFileWhoseFirstLineIsMegabytesLongMakesAProjectOfAllItsColumns)
{
    kvtest::TempDir dir;
    QByteArray prose;
    while (prose.size() < (2 << 20))
        prose += "the quick brown fox jumps over the lazy dog ";
    QByteArray header;
    QByteArray wideRows;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 0; c < 10000; ++c)
            wideRows += (c > 0 ? "," : "") + QByteArray::number(r * (c + 1));
        wideRows += "\n";
    }
    for (int c = 0; c < 10000; ++c)
        header += (c > 0 ? "," : "") + QByteArray::number(c).rightJustified(200, 'n');
    const struct
    {
        const char* Name;
        QByteArray Text;
        int SavedColumns;
    } cases[] = {
        {"comment.csv", "# " + QByteArray(2 << 20, 'c') + "\nt,a,b\n" + ThreeColumnRows(), 3},
        {"prose.txt", prose + "\nt,a,b\n" + ThreeColumnRows(), 3},
        {"wide.csv", header + "\n" + wideRows, 10000},
        // UTF-16 led by its mark, as a spreadsheet saves "Unicode text": its zeros are the text's.
        {"unicode.csv",
         QStringEncoder(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom)
             .encode(QStringLiteral("t,") + QString(2 << 20, u'\u00e4') + QStringLiteral(",b\n") +
                     QString::fromLatin1(ThreeColumnRows())),
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString data = dir.Write(QString::fromLatin1(c.Name), c.Text);
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(data)), 1)
            << program.Stderr().left(2000).toStdString();
        const QString png = dir.File(QStringLiteral("page.png"));
        QFile::remove(png);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 1)
            << program.Stderr().left(2000).toStdString();
        EXPECT_GT(QFileInfo(png).size(), 0);
        // Saved as it ends.
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
        int status = -1;
        EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
        const QString said = program.Stderr().left(2000);
        // The format dialog was offered the file as comma text.
        EXPECT_TRUE(said.contains(QStringLiteral("Project File Edit - CSV File(comma)"))) << said.toStdString();
        for (const char* refusal : {"Binary file?", "columns; a project holds", "Read error"})
            EXPECT_FALSE(said.contains(QString::fromLatin1(refusal))) << said.toStdString();
        const QString project = dir.File(QFileInfo(data).completeBaseName() + QStringLiteral(".kvx"));
        ASSERT_TRUE(QFileInfo::exists(project)) << said.toStdString();
        TMemIniFile ini(project);
        EXPECT_EQ(ini.ReadString(QStringLiteral("FormFile"), QStringLiteral("Type"), QString()), QStringLiteral("1"));
        TStringList columns;
        columns.SetCommaText(ini.ReadString(QStringLiteral("FormFile"), QStringLiteral("valueType"), QString()));
        EXPECT_EQ(columns.Count(), c.SavedColumns);
    }
}

// A first line longer than the longest line a read takes (64 MiB): refused with that reason, not
// with a count of the columns in a part of it; the sender has its answer, and no box waits.
TEST(LongFirstLines, AFirstLineLongerThanAReadTakesIsRefusedWithThatReason)
{
    kvtest::TempDir dir;
    const QString data = dir.File(QStringLiteral("huge.csv"));
    {
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray cells = QByteArray("1,").repeated(1 << 19);
        for (int i = 0; i < 65; ++i)
            ASSERT_EQ(file.write(cells), cells.size());
        ASSERT_GT(file.write("\n1,2\n3,4\n"), 0);
    }
    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(data)), 0)
        << program.Stderr().toStdString();
    const QString said = program.Stderr();
    EXPECT_TRUE(said.contains(QStringLiteral("huge.csv")) &&
                said.contains(QStringLiteral("A line of the file is longer than 64 MiB")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("columns; a project holds"))) << said.toStdString();
    QFile::remove(data);
}
