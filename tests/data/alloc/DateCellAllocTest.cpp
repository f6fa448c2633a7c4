// A logger's time column is converted row by row on the reading threads: a date or a time read
// from the bytes of a line must not take a string on the heap, as a plain number does not.
#include "tests/support/CountingAllocator.h"

#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "data/FileFormat.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <string>
#include <vector>

using kvtest::alloc::TAllocationCount;

TEST(DateCells, AreReadFromTheBytesWithoutTheHeap)
{
#ifdef KURVEX_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator stands where this program's counting one would";
#endif
    struct TLocaleCase
    {
        const char* Locale;
        std::vector<std::string> Texts;
    };
    // The ISO forms in any locale, and each locale's own date and time forms.
    const std::vector<TLocaleCase> cases = {
        {"en_US",
         {"2024-05-01 00:00:00", "2024-05-01T13:30:00.250", " 2024-05-01 13:30 ", "2024/05/01 13:30:00",
          "5/1/2024 13:30:00", "5/1/2024", "13:30:00.5", "1:30:00 PM", "2024-05-01"}},
        {"ja_JP", {"2024/05/01 13:30:00", "2024/5/1", "13:30:00.25", "2024-05-01 00:00:00.000001"}},
        {"de_DE", {"2024-05-01 00:00:00", "13:30:00"}},
    };
    for (const TLocaleCase& c : cases) {
        SCOPED_TRACE(c.Locale);
        TScopedFormatSettings settings(FormatSettingsForLocale(QLocale(QString::fromLatin1(c.Locale))));
        // What the conversion gives through a string on the heap, the way it used to go.
        std::vector<double> expected;
        for (const std::string& text : c.Texts)
            expected.push_back(StrToValue(QString::fromLatin1(text.c_str()), MissingValue, nullptr));

        std::vector<double> read(c.Texts.size());
        {
            for (size_t i = 0; i < c.Texts.size(); ++i) {
                TAllocationCount count;
                read[i] = StrToValue(
                    QLatin1StringView(c.Texts[i].data(), static_cast<qsizetype>(c.Texts[i].size())),
                    MissingValue, nullptr);
                EXPECT_EQ(count.Stop(), 0) << "allocations while reading " << c.Texts[i];
            }
        }
        for (size_t i = 0; i < c.Texts.size(); ++i) {
            SCOPED_TRACE(c.Texts[i]);
            EXPECT_TRUE(IsValidValue(read[i], DefaultInvalidValueCheck));
            EXPECT_EQ(read[i], expected[i]);
        }
    }
}
