// Data files as other programs write them, opened as a new data file in the program started as
// a user starts it: named on its command line, or sent by another process with command 1001
// while no project is open. Each draws the page the same values draw from a plain file, and the
// format dialog offers the format the file has.

#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

namespace {

QByteArray Fixture(const QString& name)
{
    QFile file(kvtest::FixturePath(QStringLiteral("data"), name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class TRoad
{
    CommandLine,
    Wide // command 1001, the path in UTF-16
};

struct TNewFilePage
{
    QImage Page;
    QString Said; // the program's error output, where the unanswered format dialog is named
    QString Failure;
};

// The first tab's page of the new project the program makes from `bytes`, saved as `name` in a
// folder of its own (the same name for every file compared, so nothing but the values differs),
// the program started in `locale` and the format dialog left to nobody.
TNewFilePage NewFilePage(const kvtest::TempDir& dir, const QString& folder, const QString& name,
                         const QByteArray& bytes, TRoad road, const QString& locale)
{
    TNewFilePage out;
    if (!QDir().mkpath(dir.File(folder))) {
        out.Failure = QStringLiteral("no folder");
        return out;
    }
    const QString path = dir.Write(folder + u'/' + name, bytes);
    kvtest::TRunningKurvex program;
    const QStringList env{QStringLiteral("LC_ALL=") + locale, QStringLiteral("LANG=") + locale};
    if (!program.Start(road == TRoad::CommandLine ? QStringList{path} : QStringList{}, "offscreen", nullptr,
                       env) ||
        !program.WaitForSocket()) {
        out.Failure = program.Failure();
        return out;
    }
    if (road == TRoad::Wide && kvtest::SendRemoteCommand(program.Socket(), 1001, kvtest::Utf16(path)) != 1) {
        out.Failure = QStringLiteral("command 1001 failed: ") + program.Stderr();
        return out;
    }
    if (!program.WaitForStderr(QStringLiteral("Project File Edit - "))) {
        out.Failure = program.Failure();
        return out;
    }
    const QString png = dir.File(folder + QStringLiteral("/page.png"));
    const int exported = kvtest::SendRemoteCommand(program.Socket(), 100, png.toUtf8());
    out.Said = program.Stderr();
    if (exported != 1) {
        out.Failure = QStringLiteral("export refused: ") + out.Said;
        return out;
    }
    out.Page = QImage(png).convertToFormat(QImage::Format_RGB32);
    if (out.Page.isNull())
        out.Failure = QStringLiteral("no page written");
    return out;
}

} // namespace

// Text in UTF-16 without a byte-order mark (iconv -t UTF-16LE of a comma file) is comma text,
// not binary records, with its lines ended by LF or by a CR alone; a tab file with decimal
// commas (pandas' to_csv(sep="\t", decimal=",")) is tab text whose commas are the values'
// decimal points; and a Shift_JIS file whose title line ends in a stray zero byte is still
// Shift_JIS text, its column names read as written. Each draws what the same values in plain
// text (UTF-8) draw, on both roads into a new project.
TEST(NewFileAsWritten, FilesOfOtherProgramsDrawTheirPlainTextsPage)
{
    const QByteArray wide = Fixture(QStringLiteral("utf16le_no_mark.csv"));
    ASSERT_FALSE(wide.isEmpty());
    ASSERT_FALSE(wide.startsWith("\xFF\xFE"));
    const QByteArray narrow =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.constData()), wide.size() / 2).toUtf8();
    const QByteArray pandas = Fixture(QStringLiteral("tab_decimal_comma.txt"));
    ASSERT_TRUE(pandas.contains("1011,75"));
    QByteArray points = pandas;
    points.replace(',', '.');
    QByteArray narrowCr = narrow;
    narrowCr.replace('\n', '\r');
    const QString crText = QString::fromUtf8(narrowCr);
    const QByteArray wideCr(reinterpret_cast<const char*>(crText.utf16()), crText.size() * 2);
    ASSERT_FALSE(wideCr.contains(QByteArray("\n\0", 2)));
    // 番号,気温,湿度 (number, temperature, humidity) in Shift_JIS and in UTF-8, then a zero byte.
    QByteArray sjis = QByteArray("\x94\xd4\x8d\x86,\x8b"
                                 "C\x89\xb7,\x8e\xbc\x93x") +
                      '\0' + "\r\n";
    QByteArray utf8 = QStringLiteral("番号,気温,湿度").toUtf8() + '\0' + "\r\n";
    for (int i = 0; i < 30; ++i) {
        const QByteArray row = QByteArray::number(i) + "," + QByteArray::number(12 + i % 7) + ".5," +
                               QByteArray::number(40 + (i * 7) % 23) + "\r\n";
        sjis += row;
        utf8 += row;
    }

    const struct
    {
        const char* What;
        QString Name;
        QByteArray File;
        QByteArray Plain;
        QString Caption;
        // Decimal commas are the decimal points of a locale that writes them so.
        QString Locale;
    } cases[] = {
        {"UTF-16LE without a mark", QStringLiteral("data.csv"), wide, narrow,
         QStringLiteral("Project File Edit - CSV File(comma)"), QStringLiteral("C.UTF-8")},
        {"UTF-16LE without a mark, lines ended by CR", QStringLiteral("data.csv"), wideCr, narrowCr,
         QStringLiteral("Project File Edit - CSV File(comma)"), QStringLiteral("C.UTF-8")},
        {"tabs and decimal commas", QStringLiteral("data.txt"), pandas, points,
         QStringLiteral("Project File Edit - CSV File(tab)"), QStringLiteral("de_DE.UTF-8")},
        {"a Shift_JIS title line ending in a zero byte", QStringLiteral("data.csv"), sjis, utf8,
         QStringLiteral("Project File Edit - CSV File(comma)"), QStringLiteral("C.UTF-8")},
    };
    const struct
    {
        const char* What;
        TRoad Road;
    } roads[] = {{"named on the command line", TRoad::CommandLine}, {"command 1001", TRoad::Wide}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        for (const auto& road : roads) {
            SCOPED_TRACE(road.What);
            kvtest::TempDir dir;
            const TNewFilePage plain =
                NewFilePage(dir, QStringLiteral("plain"), c.Name, c.Plain, road.Road, c.Locale);
            ASSERT_TRUE(plain.Failure.isEmpty()) << plain.Failure.toStdString();
            ASSERT_TRUE(plain.Said.contains(c.Caption)) << plain.Said.toStdString();

            const TNewFilePage written =
                NewFilePage(dir, QStringLiteral("other"), c.Name, c.File, road.Road, c.Locale);
            EXPECT_TRUE(written.Failure.isEmpty()) << written.Failure.toStdString();
            EXPECT_TRUE(written.Said.contains(c.Caption)) << written.Said.toStdString();
            EXPECT_FALSE(written.Said.contains(QStringLiteral("Binary File"))) << written.Said.toStdString();
            EXPECT_TRUE(written.Page == plain.Page) << "the page differs from the plain file's";
        }
    }
}
