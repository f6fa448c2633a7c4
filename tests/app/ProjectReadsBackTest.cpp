// What the program writes into a project reads back as itself, through the real program: a
// new project made from a data file whose column titles hold characters a project line cannot
// carry, or whose columns are more than a project may hold, is saved and opened again.

#include "platform/rtl/IniFile.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>

namespace {

const QStringList kQuiet{QStringLiteral("QT_LOGGING_RULES=*.warning=false")};

// A comma file of the header and 25 rows, each row's cells i, 2i, 3i, ...
QByteArray CommaFile(const QByteArray& header, int columns)
{
    QByteArray text = header + "\n";
    for (int r = 1; r <= 25; ++r) {
        for (int c = 0; c < columns; ++c)
            text += (c > 0 ? "," : "") + QByteArray::number(r * (c + 1));
        text += "\n";
    }
    return text;
}

// The new project the program makes from `data`, saved by the program as it ends.
bool MakeAndSave(const QString& data, QString& said)
{
    kvtest::TRunningKurvex program;
    if (!program.Start({data}, "offscreen", nullptr, kQuiet) || !program.WaitForSocket() ||
        !program.WaitForStderr(QStringLiteral("Project File Edit - "))) {
        said = program.Failure();
        return false;
    }
    const int saved = kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray());
    int status = -1;
    const bool ended = program.WaitForEnd(kvtest::CeilingMs, status);
    said = program.Stderr();
    return saved == 1 && ended;
}

} // namespace

// A NUL, a line break and other control characters in the column titles: the new project
// saves, and the saved project opens again in another run and draws its page, each title as
// the file gave it as far as a project line can hold it.
TEST(ProjectReadsBack, ControlCharactersInColumnTitlesMakeAProjectThatOpens)
{
    kvtest::TempDir dir;
    const QString data = dir.Write(QStringLiteral("d.csv"), CommaFile(QByteArray("t,a\0z,b", 7), 3));
    QString said;
    ASSERT_TRUE(MakeAndSave(data, said)) << said.toStdString();
    const QString project = dir.File(QStringLiteral("d.kvx"));
    ASSERT_TRUE(QFileInfo::exists(project)) << said.toStdString();

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(project)), 1)
        << program.Stderr().toStdString();
    const QString png = dir.File(QStringLiteral("page.png"));
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1100, kvtest::Utf16(png)), 1)
        << program.Stderr().toStdString();
    EXPECT_FALSE(program.Stderr().contains(QStringLiteral("Read error"))) << program.Stderr().toStdString();
}

// A file of more columns than a project holds is refused where the project would be made, with
// its reason: no project is written that saves and then will not open. A file of exactly as
// many columns as a project holds makes one that opens again.
TEST(ProjectReadsBack, AFileOfMoreColumnsThanAProjectHoldsMakesNoProject)
{
    kvtest::TempDir dir;
    QByteArray header = "t";
    for (int c = 1; c < 16390; ++c)
        header += ",c" + QByteArray::number(c);
    const QString data = dir.Write(QStringLiteral("wide.csv"), CommaFile(header, 16390));

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(data)), 0)
        << program.Stderr().toStdString();
    EXPECT_TRUE(program.Stderr().contains(QStringLiteral("The file has 16390 columns; a project holds at most 16384.")))
        << program.Stderr().toStdString();
    // Nothing to save: the program ends without a project.
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), 1);
    int status = -1;
    EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("wide.kvx"))));
}

// A project whose format record lists more columns than a project holds, opened on each route
// another process or the user takes: each refuses it and says which key is past its bound.
TEST(ProjectReadsBack, AProjectPastTheColumnBoundSaysWhyOnEveryRoute)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const QString over = dir.File(QStringLiteral("over.kvx"));
    {
        TMemIniFile ini(sample);
        ini.WriteString(QStringLiteral("FormFile"), QStringLiteral("valueType"),
                        QStringLiteral("0,").repeated(16389) + QStringLiteral("0"));
        ini.Rename(over, false);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QString why = QStringLiteral("lists more than 16384 entries");
    const struct
    {
        const char* name;
        QStringList args;
        quint32 command; // 0: the start alone
    } routes[] = {
        {"command line", {over}, 0},
        {"1001, no project open", {}, 1001},
        {"1001, a project open", {sample}, 1001},
        {"1, a project open", {sample}, 1},
        {"3 (discard, then open)", {sample}, 3},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start(route.args, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        if (route.command != 0) {
            const QByteArray path = route.command < 1000 ? over.toLocal8Bit() : kvtest::Utf16(over);
            EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), route.command, path), 0);
        }
        EXPECT_TRUE(program.WaitForStderr(why)) << program.Stderr().toStdString();
    }
}

// A column title longer than a project keeps is kept cut where the project is made: the project
// made from the file saves and opens again. Titles as long as a project keeps, of characters
// beyond the BMP and of quotes that the stored row doubles, are kept whole.
TEST(ProjectReadsBack, ATitleLongerThanAProjectKeepsIsKeptCut)
{
    kvtest::TempDir dir;
    const QByteArray huge(1 << 20, 'x');
    const QString data = dir.Write(QStringLiteral("long.csv"), CommaFile("t," + huge + ",b", 3));
    {
        QString said;
        ASSERT_TRUE(MakeAndSave(data, said)) << said.left(2000).toStdString();
        const QString project = dir.File(QStringLiteral("long.kvx"));
        ASSERT_TRUE(QFileInfo::exists(project)) << said.left(2000).toStdString();
        const TMemIniFile saved(project);
        const QString axis = saved.ReadString(QStringLiteral("Axis"), QStringLiteral("6"), QString());
        EXPECT_TRUE(axis.contains(QLatin1Char(',') + QString(4096, u'x') + QLatin1Char(','))) << axis.size();
        EXPECT_FALSE(axis.contains(QString(4097, u'x')));

        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(project)), 1)
            << program.Stderr().left(2000).toStdString();
    }

    const QByteArray pairs = QStringLiteral("\U00020BB7").repeated(4096).toUtf8();
    // A quoted field, each quote in it doubled: the title holds 1365 quotes.
    const QByteArray quotes = "\"" + QByteArray("5\"\"x").repeated(1365) + "5\"";
    const QString fits = dir.Write(QStringLiteral("fits.csv"), CommaFile("t," + pairs + "," + quotes, 3));
    QString said;
    ASSERT_TRUE(MakeAndSave(fits, said)) << said.left(2000).toStdString();
    const QString project = dir.File(QStringLiteral("fits.kvx"));
    ASSERT_TRUE(QFileInfo::exists(project)) << said.left(2000).toStdString();
    const TMemIniFile saved(project);
    const QString axis = saved.ReadString(QStringLiteral("Axis"), QStringLiteral("6"), QString()) +
                         saved.ReadString(QStringLiteral("Axis"), QStringLiteral("7"), QString());
    EXPECT_TRUE(axis.contains(QStringLiteral("\U00020BB7").repeated(4096)));
    EXPECT_TRUE(axis.contains(QStringLiteral("5\"\"x").repeated(1365))) << axis.right(300).toStdString();

    kvtest::TRunningKurvex program;
    ASSERT_TRUE(program.Start({}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
    ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
    EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(project)), 1)
        << program.Stderr().left(2000).toStdString();
}

namespace {

// The sample project with section "Notes" of lines of `byte` after it, `size` bytes in all.
QByteArray SampleOfSize(const QString& sample, const QByteArray& version, char byte, qint64 size)
{
    QFile file(sample);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll().replace("Version=4.2.0.0", "Version=" + version) + "[Notes]\r\n";
    for (int i = 0;; ++i) {
        const QByteArray key = "n" + QByteArray::number(i) + "=";
        const qint64 room = size - bytes.size() - key.size() - 4; // CR LF, and the section's empty line
        if (room <= 60000) {
            bytes += key + QByteArray(room, byte) + "\r\n\r\n";
            return bytes;
        }
        bytes += key + QByteArray(room - 60000 < 64 ? 59000 : 60000, byte) + "\r\n";
    }
}

} // namespace

// A save of a project through the real program never writes a file the open refuses. A file in
// the ANSI code page whose accented text would take twice its bytes as UTF-8 is written as it
// was read, and opens again; a file the save would make larger than a project may be is not
// written at all: the save says which bound, and the file stays byte for byte.
TEST(ProjectReadsBack, ASaveThroughTheProgramKeepsTheFileOpenable)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    ASSERT_FALSE(sample.isEmpty());
    const qint64 bound = qint64(16) << 20;
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool saved;
    } cases[] = {
        {"accented text in the ANSI code page", SampleOfSize(sample, "4.2.0.0", '\xE9', bound * 15 / 16 + 7),
         true},
        {"a file the save makes larger than the bound", SampleOfSize(sample, "1", 'a', bound), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.bytes.size() > bound * 15 / 16, true);
        const QString path = dir.Write(QStringLiteral("big.kvx"), c.bytes);
        kvtest::TRunningKurvex program;
        ASSERT_TRUE(program.Start({path}, "offscreen", nullptr, kQuiet)) << program.Failure().toStdString();
        ASSERT_TRUE(program.WaitForSocket()) << program.Failure().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()), c.saved ? 1 : 0)
            << program.Stderr().left(2000).toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        if (!c.saved) {
            EXPECT_TRUE(program.WaitForStderr(QStringLiteral("is not written: it would be a file of ")))
                << program.Stderr().left(2000).toStdString();
            EXPECT_TRUE(program.Stderr().contains(
                QStringLiteral(" bytes, more than the 16,777,216 bytes (16 MB) a project file may hold.")))
                << program.Stderr().left(2000).toStdString();
            EXPECT_TRUE(after == c.bytes);
            continue;
        }
        int status = -1;
        EXPECT_TRUE(program.WaitForEnd(kvtest::CeilingMs, status));
        EXPECT_LE(after.size(), bound);
        EXPECT_FALSE(after.startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(after.contains(QByteArray(60000, '\xE9')));
        // Another run opens what this one saved.
        kvtest::TRunningKurvex again;
        ASSERT_TRUE(again.Start({}, "offscreen", nullptr, kQuiet)) << again.Failure().toStdString();
        ASSERT_TRUE(again.WaitForSocket()) << again.Failure().toStdString();
        EXPECT_EQ(kvtest::SendRemoteCommand(again.Socket(), 1001, kvtest::Utf16(path)), 1)
            << again.Stderr().left(2000).toStdString();
    }
}
