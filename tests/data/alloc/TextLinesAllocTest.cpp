// A text file in a byte code page is held as its bytes and decoded a window of lines at a time:
// loading it costs its size once, and reading its lines one after another costs a window, never
// the decoded copy of the whole text (a file of junk bytes once cost three times its size).
#include "tests/support/CountingAllocator.h"

#include "data/TextFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using kvtest::alloc::TAllocationCount;

TEST(TextLines, AFileOfJunkCostsItsBytesAndOneWindow)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator stands where this program's counting one would";
#endif
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes +=
            QByteArray::number(i).rightJustified(6) + QByteArray::number(i * 0.25).rightJustified(9) + "\r\n";
    quint32 seed = 99;
    while (bytes.size() < (4 << 20)) {
        seed = seed * 1664525u + 1013904223u;
        bytes += char(seed >> 24);
    }
    kvtest::TempDir dir;
    const QString path = dir.Write(QStringLiteral("junk.dat"), bytes);
    constexpr qsizetype Window = qsizetype(64) << 10;
    TTextLines::SetDecodeWindow(Window);

    TTextLines lines;
    {
        TAllocationCount count;
        ASSERT_TRUE(LoadTextFile(&lines, path));
        EXPECT_TRUE(lines.IsEncoded());
        // The bytes once, and nothing as large as their decoded text beside them.
        EXPECT_LE(count.Largest(), static_cast<size_t>(bytes.size()) + 4096);
    }
    {
        TAllocationCount count;
        qsizetype units = 0;
        for (int i = 0; i < lines.Count(); ++i)
            units += lines.Line(i).size();
        EXPECT_GT(units, bytes.size() / 2);
        // A window of decoded lines (two bytes a character) and the converter's scratch.
        EXPECT_LE(count.Largest(), static_cast<size_t>(4 * Window)) << count.Stop() << " allocations";
    }
    EXPECT_EQ(lines.Line(199).toString(), QStringLiteral("   199    49.75"));
    TTextLines::SetDecodeWindow(0);
}
