// A station file whose stations are named in Japanese only after a hundred rows of plain ASCII, as
// iconv writes it (tests/fixtures/data/make_late_japanese.sh), read as the sample project's data
// file by the program started as `main` starts it. Its rows are drawn and its stations named as
// the same text written in UTF-8 draws and names them: ISO-2022-JP rows are not cut at the ","
// inside their names' 7-bit bytes, and EUC-JP names are not read as Shift_JIS, on the page (its
// block list names the stations) or in the project saved.

#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"
#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <sys/wait.h>

namespace {

QByteArray Fixture(const char* name)
{
    QFile file(kvtest::FixturePath(QStringLiteral("data"), QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TSampleRun
{
    QImage Page;
    // The blocks the saved project's first tab draws, by name.
    QStringList Blocks;
    QString Failure;
};

// The sample project over `data` as its weather.csv: its first tab's page as another process
// exports it, and the blocks that tab draws in the project another process has saved as the
// program ends (command 2 without a name).
TSampleRun SampleOver(const QByteArray& data)
{
    TSampleRun out;
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    if (sample.isEmpty()) {
        out.Failure = QStringLiteral("no sample");
        return out;
    }
    dir.Write(QStringLiteral("weather.csv"), data);
    kvtest::TRunningKurvex program;
    if (!program.Start({sample}, "offscreen") || !program.WaitForSocket()) {
        out.Failure = program.Failure();
        return out;
    }
    const QString png = dir.File(QStringLiteral("page.png"));
    if (kvtest::SendRemoteCommand(program.Socket(), 100, png.toUtf8()) != 1) {
        out.Failure = QStringLiteral("export refused: ") + program.Stderr();
        return out;
    }
    out.Page = QImage(png).convertToFormat(QImage::Format_RGB32);
    int status = -1;
    if (kvtest::SendRemoteCommand(program.Socket(), 2, QByteArray()) != 1 ||
        !program.WaitForEnd(kvtest::CeilingMs, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out.Failure = QStringLiteral("not saved and ended: ") + program.Stderr();
        return out;
    }
    TStringList drawn;
    drawn.SetCommaText(
        TMemIniFile(sample).ReadString(QStringLiteral("Tabs"), QStringLiteral("onList0"), QString()));
    out.Blocks = kvtest::Entries(drawn);
    if (out.Page.isNull())
        out.Failure = QStringLiteral("no page written");
    return out;
}

} // namespace

TEST(LateJapanese, StationsNamedAfterAsciiRowsAreDrawnAndSavedAsWritten)
{
    const QByteArray written = Fixture("late_japanese_utf8.csv");
    const qsizetype japanese = written.indexOf(QStringLiteral("\n福岡管区気象台,").toUtf8());
    ASSERT_GT(japanese, 1024);
    const TSampleRun reference = SampleOver(written);
    ASSERT_TRUE(reference.Failure.isEmpty()) << reference.Failure.toStdString();
    ASSERT_EQ(reference.Blocks,
              (QStringList{QStringLiteral("weather(North)"), QStringLiteral("weather(福岡管区気象台)"),
                           QStringLiteral("weather(静岡地方気象台)")}));
    // The Japanese stations' rows are on the page: without them it is another page.
    const TSampleRun ascii = SampleOver(written.left(japanese + 1));
    ASSERT_TRUE(ascii.Failure.isEmpty()) << ascii.Failure.toStdString();
    ASSERT_FALSE(ascii.Page == reference.Page);

    const struct
    {
        const char* What;
        const char* File;
    } cases[] = {
        {"iconv -t ISO-2022-JP", "late_japanese_iso2022jp.csv"},
        {"iconv -t EUC-JP", "late_japanese_eucjp.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray bytes = Fixture(c.File);
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_EQ(bytes.left(japanese), written.left(japanese)) << "the same ASCII rows first";
        const TSampleRun run = SampleOver(bytes);
        ASSERT_TRUE(run.Failure.isEmpty()) << run.Failure.toStdString();
        EXPECT_EQ(run.Blocks, reference.Blocks);
        EXPECT_TRUE(run.Page == reference.Page) << "the page differs from the UTF-8 file's";
    }
}
