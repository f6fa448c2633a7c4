// Data files whose first line is longer than a mebibyte, opened as a new project by another
// process through the program started as `main` starts it: a comment line, a paragraph of prose,
// a header of ten thousand names, a row of names in UTF-16. Each makes a project of all the
// columns its rows hold and draws; a first line longer than a read takes is refused with that
// reason, at once.

#include "common/IniLists.h"
#include "common/ProjectBounds.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <sys/resource.h>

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

// The address space a shared machine may leave a program (`ulimit -v 4000000`).
constexpr rlim_t kSharedMachineSpace = rlim_t(4000000) * 1024;

// Starts the program with its address space limited as a shared machine limits it: the limit is
// this process's own while the program is started, so that the program has it from its start.
bool StartLimited(kvtest::TRunningKurvex& program, const QStringList& args, const QStringList& env)
{
    rlimit old{};
    ::getrlimit(RLIMIT_AS, &old);
    rlimit limited = old;
    limited.rlim_cur = std::min(old.rlim_max, kSharedMachineSpace);
    ::setrlimit(RLIMIT_AS, &limited);
    const bool started = program.Start(args, "offscreen", nullptr, env);
    ::setrlimit(RLIMIT_AS, &old);
    return started;
}

// A fixed-column file under a title line: the title line, the header of two bracketed names,
// the units and three rows.
QByteArray UnderTitleLine(const QByteArray& titleLine)
{
    return titleLine + "\r\n[ Time ][ Volt ]\r\n   s       V\r\n     1     2.5\r\n     2    2.75\r\n     3     3.0\r\n";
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

// A fixed-column file whose title line (above its header) is megabytes long, opened as a new
// project by another process in the program started under the address space a shared machine
// leaves it (4 GB): the page takes the title cut where a project cuts a title, in any encoding
// the line is read in, and draws; the project saved as the program ends holds that title, and
// the program started on it draws the page and saves it again unchanged. A title line longer
// than a read takes is refused with that reason.
TEST(LongFirstLines, ATitleLineOfMegabytesIsCutWhereAProjectCutsATitle)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit the case is about";
#endif
    kvtest::TempDir dir;
    const QString digits = QStringLiteral("0123456789");
    const QString jiKanji = QStringLiteral("\u6642"); // a character of two bytes in Shift_JIS and EUC-JP
    const QStringList japanese{QStringLiteral("LC_ALL=ja_JP.UTF-8"), QStringLiteral("LANG=ja_JP.UTF-8")};
    const auto repeated = [](const QByteArray& unit, qint64 bytes) {
        QByteArray line = unit.repeated(static_cast<qsizetype>(bytes / unit.size()));
        return line + QByteArray(static_cast<qsizetype>(bytes - line.size()), 'x');
    };
    const struct
    {
        const char* Name;
        qint64 Bytes; // of the title line, its line break not counted
        QByteArray Unit; // what the line repeats after its leading blanks
        QString Kept; // the page title kept; empty: the file is refused
        QStringList Env;
    } cases[] = {
        {"two.txt", qint64(2) << 20, "0123456789", digits.repeated(MaxColumnTitleChars / 10 + 1).left(MaxColumnTitleChars),
         {}},
        {"utf8.txt", qint64(2) << 20, jiKanji.toUtf8(), jiKanji.repeated(MaxColumnTitleChars), {}},
        {"sjis.txt", qint64(2) << 20, QStringEncoder("Shift_JIS").encode(jiKanji), jiKanji.repeated(MaxColumnTitleChars),
         japanese},
        {"euc.txt", qint64(2) << 20, QStringEncoder("EUC-JP").encode(jiKanji), jiKanji.repeated(MaxColumnTitleChars),
         japanese},
        {"sixteen.txt", qint64(16) << 20, "0123456789",
         digits.repeated(MaxColumnTitleChars / 10 + 1).left(MaxColumnTitleChars), {}},
        {"most.txt", (qint64(64) << 20) - 1, "0123456789",
         digits.repeated(MaxColumnTitleChars / 10 + 1).left(MaxColumnTitleChars), {}},
        {"over.txt", (qint64(64) << 20) + 1, "0123456789", QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString data = dir.File(QString::fromLatin1(c.Name));
        {
            QFile file(data);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Leading blanks the title leaves out.
            const QByteArray line = "   " + repeated(c.Unit, c.Bytes - 3);
            ASSERT_EQ(file.write(UnderTitleLine(line)), line.size() + UnderTitleLine(QByteArray()).size());
        }
        QStringList env = kQuiet + c.Env;
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(StartLimited(program, {}, env)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        const int opened = kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(data));
        if (c.Kept.isEmpty()) {
            QFile::remove(data);
            EXPECT_EQ(opened, 0) << program.Stderr().left(2000).toStdString();
            EXPECT_TRUE(program.WaitForStderr(QStringLiteral("A line of the file is longer than 64 MiB")))
                << program.Stderr().left(2000).toStdString();
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
            int status = -1;
            EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
            EXPECT_TRUE(WIFEXITED(status)) << status;
            continue;
        }
        EXPECT_EQ(opened, 1) << program.Stderr().left(2000).toStdString();
        const QString png = dir.File(QStringLiteral("page.png"));
        QFile::remove(png);
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 1)
            << program.Stderr().left(2000).toStdString();
        EXPECT_GT(QFileInfo(png).size(), 0);
        // Saved as it ends.
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
        int status = -1;
        ASSERT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << program.Stderr().left(2000).toStdString();
        const QString said = program.Stderr().left(2000);
        EXPECT_FALSE(said.contains(QStringLiteral("not written")) || said.contains(QStringLiteral("Error")))
            << said.toStdString();
        const QString project = dir.File(QFileInfo(data).completeBaseName() + QStringLiteral(".kvx"));
        ASSERT_TRUE(QFileInfo::exists(project)) << said.toStdString();
        {
            TMemIniFile ini(project);
            EXPECT_EQ(ini.ReadString(QStringLiteral("FormFile"), QStringLiteral("Type"), QString()), QStringLiteral("0"));
            EXPECT_EQ(ReadValueKey(ini, QStringLiteral("Option(Title1)"), QStringLiteral("Title1"), QString()), c.Kept);
            EXPECT_EQ(ReadValueKey(ini, QStringLiteral("Tabs"), QStringLiteral("TitleU0"), QString()), c.Kept);
        }

        // Reopened (its data read again), drawn and saved again, without a word against it.
        kvtest::TRunningKurvex again;
        ASSERT_TRUE(StartLimited(again, {project}, env)) << again.Failure().toStdString();
        ASSERT_TRUE(again.WaitForSocket()) << again.Failure().toStdString();
        QFile::remove(png);
        EXPECT_EQ(kvtest::SendRemoteCommand(again.Socket(), 1100, kvtest::Utf16(png)), 1)
            << again.Stderr().left(2000).toStdString();
        EXPECT_GT(QFileInfo(png).size(), 0);
        EXPECT_EQ(kvtest::SendRemoteCommand(again.Socket(), 2, QByteArray()), 1);
        ASSERT_TRUE(again.WaitForEnd(kvtest::CeilingMs, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(again.Stderr().contains(QStringLiteral("not written"))) << again.Stderr().left(2000).toStdString();
        QFile::remove(project);
        QFile::remove(data);
    }
}
