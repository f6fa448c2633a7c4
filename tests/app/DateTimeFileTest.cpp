// The sample project over its logger file, opened by the program started as `main` starts it: the
// times of the file's rows, written in the shapes loggers use, are read from the file's bytes
// and draw the same page whichever shape they have, the same as the general reading of a date
// gives it.

#include "tests/support/RemoteClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <functional>

namespace {

// The sample project's first tab as the program exports it, its logger file's times rewritten.
QImage SamplePage(const std::function<QByteArray(const QByteArray&)>& rewrite, QString& failure)
{
    kvtest::TempDir dir;
    const QString sample = kvtest::CopySamples(dir);
    QFile data(dir.File(QStringLiteral("weather.csv")));
    if (!data.open(QIODevice::ReadOnly)) {
        failure = QStringLiteral("no sample data");
        return {};
    }
    const QByteArray text = data.readAll();
    data.close();
    const QByteArray rewritten = rewrite(text);
    if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate) || data.write(rewritten) != rewritten.size()) {
        failure = QStringLiteral("sample data not written");
        return {};
    }
    data.close();

    kvtest::TRunningKurvex program;
    if (!program.Start({sample}, "offscreen") || !program.WaitForSocket()) {
        failure = program.Failure();
        return {};
    }
    const QString png = dir.File(QStringLiteral("page.png"));
    if (kvtest::SendRemoteCommand(program.Socket(), 100, png.toUtf8()) != 1) {
        failure = QStringLiteral("export refused: ") + program.Stderr();
        return {};
    }
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

QByteArray Replaced(const QByteArray& text, const char* pattern, const char* with)
{
    return QString::fromLatin1(text)
        .replace(QRegularExpression(QString::fromLatin1(pattern)), QString::fromLatin1(with))
        .toLatin1();
}

} // namespace

TEST(DateTimeFile, TheShapesOfATimeDrawOnePage)
{
    QString failure;
    const QImage written = SamplePage([](const QByteArray& text) { return text; }, failure);
    ASSERT_FALSE(written.isNull()) << failure.toStdString();
    const struct
    {
        const char* What;
        const char* Pattern;
        const char* With;
    } shapes[] = {
        {"with seconds", "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)", "\\1:00"},
        {"with a fraction", "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)", "\\1:00.000"},
        {"year first with slashes and a T", "(\\d{4})-(\\d\\d)-(\\d\\d) ", "\\1/\\2/\\3T"},
        {"in universal time", "(\\d{4}-\\d\\d-\\d\\d) (\\d\\d:\\d\\d)", "\\1T\\2:00Z"},
        {"with a fraction in universal time", "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)", "\\1:00.000Z"},
        {"with the zone's offset", "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)", "\\1:00+09:00"},
        // A blank in front leaves the shapes read at fixed places to the general reading.
        {"after a blank", "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)", " \\1"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.What);
        const QImage page = SamplePage(
            [&](const QByteArray& text) { return Replaced(text, shape.Pattern, shape.With); }, failure);
        ASSERT_FALSE(page.isNull()) << failure.toStdString();
        EXPECT_TRUE(page == written);
    }
    // The page shows the times: one row's time moved by a day draws another page.
    const QImage moved = SamplePage(
        [](const QByteArray& text) {
            QByteArray t = text;
            const qsizetype at = t.lastIndexOf("2024-05-");
            t[at + 9] = static_cast<char>(t[at + 9] == '9' ? '8' : t[at + 9] + 1);
            return t;
        },
        failure);
    ASSERT_FALSE(moved.isNull()) << failure.toStdString();
    EXPECT_FALSE(moved == written);
}
