// A big text file is read from its bytes a block of work at a time: the read never holds the
// whole file, whatever its text. A file of station names that are not ASCII once took the read
// that loads the whole text and a table of its lines (some two and a half times the file at
// its peak, beside the values).
#include "tests/support/CountingAllocator.h"

#include "data/DataReader.h"
#include "data/InPlaceReader.h"
#include "data/TextFile.h"
#include "platform/rtl/StringList.h"
#include "tests/data/ReaderFakes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using kvtest::alloc::TAllocationCount;

TEST(InPlaceReadMemory, AFileOfNamesThatAreNotAsciiIsNeverHeldWhole)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator stands where this program's counting one would";
#endif
    constexpr int Rows = 200000;
    constexpr int Stations = 8;
    struct TCase
    {
        const char* Name;
        TDataFileType Type;
    };
    for (const TCase c : {TCase{"fixed columns", DataFileTypes::FixedColumns}, TCase{"comma", DataFileTypes::Comma}}) {
        SCOPED_TRACE(c.Name);
        // "Ω-1" .. "Ω-8": three characters, four bytes; five numbers after each.
        QByteArray bytes;
        for (int i = 0; i < Rows; ++i) {
            char line[96];
            const int station = i / 1000 % Stations + 1;
            if (c.Type == DataFileTypes::FixedColumns)
                std::snprintf(line, sizeof line, "\xCE\xA9-%d    %12.3f%12.3f%12.3f%12.3f%12.3f\n", station, i * 0.5,
                              i % 97 * 1.25, 1000.0 + i % 13, i % 7 * 0.1, i % 31 * 2.0);
            else
                std::snprintf(line, sizeof line, "\xCE\xA9-%d,%.3f,%.3f,%.3f,%.3f,%.3f\n", station, i * 0.5,
                              i % 97 * 1.25, 1000.0 + i % 13, i % 7 * 0.1, i % 31 * 2.0);
            bytes += line;
        }
        kvtest::TempDir dir;
        const QString path = dir.Write(QStringLiteral("stations.txt"), bytes);

        kvtest::TReaderScope scope;
        kvtest::TReaderModel model{&scope.MainWindow.Limit};
        scope.Format.Type = c.Type;
        scope.Format.NameRow = 1;
        if (c.Type == DataFileTypes::FixedColumns) {
            // Characters 1-7 name the block; the fields are counted in characters.
            scope.Format.BlockMin = 1;
            scope.Format.BlockMax = 7;
            model.SetFields({{7, 18}, {19, 30}, {31, 42}, {43, 54}, {55, 66}});
        } else {
            scope.Format.csvBlockCol->Add(QStringLiteral("1"));
            model.SetSourceColumns({1, 2, 3, 4, 5});
        }
        // One thread, as the count sees the allocations of the calling thread only; blocks of
        // work and windows of decoded lines small beside the file, as they are beside a big one.
        SetInPlaceReadLimits(1, 256 << 10);
        TTextLines::SetDecodeWindow(64 << 10);
        std::size_t largest = 0;
        {
            TAllocationCount count;
            ReadDataSource(scope.Context(model), DataSources::File, nullptr, 0, path, QString());
            largest = count.Largest();
        }
        SetInPlaceReadLimits(0, 0);
        TTextLines::SetDecodeWindow(0);

        QStringList expected;
        for (int s = 1; s <= Stations; ++s)
            expected.append(QStringLiteral("stations(\u03A9-%1)").arg(s));
        ASSERT_EQ(model.Keys(), expected);
        int rows = 0;
        for (const QString& key : expected)
            rows += model.Table(key)->GetRowCount();
        EXPECT_EQ(rows, Rows);
        const TDoubleTbl* first = model.Table(expected.front());
        EXPECT_EQ(first->GetValue(1, TDoubleTbl::CalcColumns), 0.5);
        EXPECT_EQ(first->GetValue(1, TDoubleTbl::CalcColumns + 2), 1001.0);
        // Nothing near the file's size: a block of work, a window of decoded lines, a column.
        EXPECT_LT(largest, static_cast<std::size_t>(bytes.size() / 4))
            << largest << " bytes at once for a file of " << bytes.size();
    }
}
