// The data readers convert every cell of a file, so number reading must not allocate; an ini
// document is read into room of its own size.
#include "tests/support/CountingAllocator.h"

#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

using kvtest::alloc::TAllocationCount;

// Measures heap use of the text readers through a scoped allocation counter. The number test first
// proves that the counter notices allocations, then prepares its inputs, and only then counts
// while it converts them. The ini test writes a small file, reads it under a counter and looks at
// the largest single request. In both, the counter is stopped before the results are checked, so
// the checks' own allocations stay out of the figures.
TEST(NumberReading, AllocatesNothing)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator stands where this program's counting one would";
#endif
    // The counter sees the allocations of this program and those of Qt's strings.
    {
        TAllocationCount count;
        // 100 characters are too many for a string's inline buffer, so this must reach the heap.
        // Without a count above zero here, the zero expected below would prove nothing.
        std::string* probe = new std::string(100, 'x');
        delete probe;
        ASSERT_GT(count.Stop(), 0);
    }
    {
        TAllocationCount count;
        const QString probe = QString::number(123456789.5);
        ASSERT_GT(count.Stop(), 0);
    }

    const std::vector<std::string> texts = {"12",
                                            " -1.5e+3 ",
                                            ".5",
                                            "5.",
                                            "1e-400",
                                            "1e400",
                                            "abc",
                                            "",
                                            "1,5",
                                            "1.5",
                                            "12345678901234567890.5",
                                            "0.000000000000000000000001",
                                            "-0",
                                            "+7E22",
                                            "9007199254740993"};
    // Converted before counting starts, because building each QString may itself allocate.
    std::vector<QString> qtexts;
    for (const std::string& t : texts) {
        qtexts.push_back(QString::fromStdString(t));
    }
    const TFormatSettings point = InvariantFormatSettings();
    TFormatSettings comma = InvariantFormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');

    TAllocationCount count;
    double sum = 0;
    int integers = 0;
    for (int round = 0; round < 3; ++round) {
        // Each text meets both separators, so "1,5" and "1.5" are each tried with the matching one
        // and with the other.
        for (size_t i = 0; i < texts.size(); ++i) {
            double v = 0;
            sum += TryStrToFloat(qtexts[i], v, point) ? v : 0;
            sum += TryStrToFloat(qtexts[i], v, comma) ? v : 0;
            sum += TryStrToFloat(std::string_view(texts[i]), v, '.') ? v : 0;
            sum += TryStrToFloat(std::string_view(texts[i]), v, ',') ? v : 0;
            sum += StrToFloatDef(qtexts[i], 0, point);
            int n = 0;
            integers += TryStrToInt(qtexts[i], n) ? n : 0;
        }
    }
    EXPECT_EQ(count.Stop(), 0);
    EXPECT_NE(sum, 0);
    // Only "12" adds to this sum: the other texts are fractions, exponents, too large for an int,
    // not numbers, or zero. Three rounds of 12 give 36.
    EXPECT_EQ(integers, 3 * 12);
}

// Every project open reads a few small ini documents: each takes room for its own bytes (and
// their text), not for the largest document allowed.
TEST(IniReading, TakesRoomByTheFileSize)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator stands where this program's counting one would";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("small.ini"));
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "[Section" + QByteArray::number(i) + "]\r\nKey=Value " + QByteArray::number(i) + "\r\n";
    {
        // The inner scope closes the file, so its buffered bytes are on disk before it is read.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The braces matter: with QString() this line would declare a function.
    TMemIniFile ini(QString{});
    ini.Rename(path, false);
    size_t largest = 0;
    {
        TAllocationCount count;
        ASSERT_TRUE(ini.ReadFile());
        count.Stop();
        largest = count.Largest();
    }
    // Finding the last section shows that the document was read to its end.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Section199"), QStringLiteral("Key"), QString()),
              QStringLiteral("Value 199"));
    // The text is 5580 bytes, far below this bound of 1048576.
    EXPECT_LT(largest, size_t(1) << 20) << "bytes asked for at once";
}
