// The data readers convert every cell of a file, so number reading must not allocate; an ini
// document is read into room of its own size. This program takes the C allocator's place
// (glibc lets the executable define malloc and friends) and counts the calls made while a
// check is armed on the calling thread, with the largest size asked for.

#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#ifndef KURVEX_SANITIZE
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}
#endif

namespace {
thread_local bool t_armed = false;
thread_local long t_allocations = 0;
thread_local size_t t_largest = 0;

[[maybe_unused]] void Count(size_t size)
{
    if (t_armed) {
        ++t_allocations;
        t_largest = size > t_largest ? size : t_largest;
    }
}
} // namespace

#ifndef KURVEX_SANITIZE
extern "C" {
void* malloc(size_t size)
{
    Count(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    Count(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    Count(size);
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size)
{
    Count(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    Count(size);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    Count(size);
    void* p = __libc_memalign(alignment, size);
    if (!p) {
        return 12; // ENOMEM
    }
    *out = p;
    return 0;
}
void free(void* p)
{
    __libc_free(p);
}
}
#endif

namespace {

class TAllocationCount
{
public:
    TAllocationCount()
    {
        t_allocations = 0;
        t_largest = 0;
        t_armed = true;
    }
    ~TAllocationCount() { t_armed = false; }
    long Stop()
    {
        t_armed = false;
        return t_allocations;
    }
    size_t Largest() const { return t_largest; }
};

} // namespace

TEST(NumberReading, AllocatesNothing)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator stands where this program's counting one would";
#endif
    // The counter sees the allocations of this program and those of Qt's strings.
    {
        TAllocationCount count;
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
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    TMemIniFile ini(QString{});
    ini.Rename(path, false);
    size_t largest = 0;
    {
        TAllocationCount count;
        ASSERT_TRUE(ini.ReadFile());
        count.Stop();
        largest = count.Largest();
    }
    EXPECT_EQ(ini.ReadString(QStringLiteral("Section199"), QStringLiteral("Key"), QString()),
              QStringLiteral("Value 199"));
    EXPECT_LT(largest, size_t(1) << 20) << "bytes asked for at once";
}
