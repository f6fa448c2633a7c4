/*
 * Compares a text with an expected file among the fixtures, or rewrites that file when the
 * environment asks for it. The whole texts decide the match; splitting into lines serves only the
 * failure message.
 */
#include "tests/support/GoldenFile.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace kvtest {

namespace {

// How many differing lines a failure lists before it stops.
constexpr int ShownDifferences = 8;

// A closing newline ends the last line and starts no new one: "a\nb\n" gives two lines.
QStringList SplitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString DescribeDifference(const QStringList& expected, const QStringList& actual)
{
    QString out;
    int shown = 0;
    const qsizetype n = std::max(expected.size(), actual.size());
    // Runs to the longer of the two lists, so lines that only one side has are reported against an
    // end marker.
    for (qsizetype i = 0; i < n && shown < ShownDifferences; ++i) {
        const QString e = i < expected.size() ? expected[i] : QStringLiteral("<end of file>");
        const QString a = i < actual.size() ? actual[i] : QStringLiteral("<end of drawing>");
        if (e == a)
            continue;
        // Both texts go in through one two-argument call, so a "%3" inside the expected line is
        // not taken for a placeholder.
        out += QStringLiteral("line %1\n  expected: %2\n  actual:   %3\n").arg(i + 1).arg(e, a);
        ++shown;
    }
    out += QStringLiteral("(%1 expected lines, %2 drawn)").arg(expected.size()).arg(actual.size());
    return out;
}

} // namespace

bool RegeneratingGoldens()
{
    // Only the exact value "1" counts; unset, empty or "true" leaves the expected files untouched.
    return qgetenv("KURVEX_REGENERATE") == "1";
}

::testing::AssertionResult MatchesGolden(const QString& folder, const QString& name, const QString& actual)
{
    const QString path = FixturePath(folder, name);
    if (RegeneratingGoldens()) {
        // A fixture in a new folder can be created too, since opening the file would not make its
        // folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(actual.toUtf8()) < 0)
            return ::testing::AssertionFailure() << "cannot rewrite " << path.toStdString();
        std::printf("regenerated %s\n", qPrintable(path));
        return ::testing::AssertionSuccess();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure()
               << "no expected drawing " << path.toStdString()
               << " (run the test once with KURVEX_REGENERATE=1 to create it, then read it)";
    const QString expected = QString::fromUtf8(file.readAll());
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "drawing differs from " << path.toStdString() << "\n"
           << DescribeDifference(SplitLines(expected), SplitLines(actual)).toStdString();
}

} // namespace kvtest
