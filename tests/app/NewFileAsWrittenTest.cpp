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
// not binary records; and a tab file with decimal commas (pandas' to_csv(sep="\t",
// decimal=",")) is tab text whose commas are the values' decimal points. Each draws what the
// same values in plain text draw, on both roads into a new project.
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
        {"tabs and decimal commas", QStringLiteral("data.txt"), pandas, points,
         QStringLiteral("Project File Edit - CSV File(tab)"), QStringLiteral("de_DE.UTF-8")},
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
