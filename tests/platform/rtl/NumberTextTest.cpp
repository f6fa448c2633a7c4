/*
 * Checks the conversions between numbers and text: floating-point values and integers written out,
 * texts parsed back, and picture and argument formatting. Most tests walk a table whose rows hold
 * an input and the text or value expected for it. Where separators matter, a row runs under two
 * settings, one with a decimal point and one with a decimal comma, so code that hard-codes a
 * separator fails one of the two. Fixed-seed random loops then compare parsing with the C library
 * and check that exact texts read back unchanged. Calls without a settings argument use
 * program-wide settings, which those tests set first through a scoped object.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <limits>
#include <random>
#include <string>

namespace {

// "." as decimal separator, "," for thousands.
TFormatSettings PointLocale()
{
    return InvariantFormatSettings();
}

// "," as decimal separator, "." for thousands.
TFormatSettings CommaLocale()
{
    // Starts from the invariant settings and changes only separators, so the two expected columns
    // of a table can differ in nothing else.
    TFormatSettings s = InvariantFormatSettings();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('.');
    return s;
}

// Infinity and NaN have no digits to write; the tables expect the fixed words INF, -INF and NAN
// for them, whatever the locale or format.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Pins where plain notation gives way to scientific: 0.0001 stays plain but 0.00001 becomes 1E-5,
// and 999999999999999, with fifteen digits, stays plain but 1e15 becomes 1E15.
TEST(FloatToStr, GeneralFormWithFifteenDigits)
{
    struct TCase
    {
        double value;
        const char* point;
        const char* comma;
    };
    // The sum 0.1 + 0.2 is really 0.30000000000000004; the stray digit lies past the fifteenth and
    // is rounded off, leaving 0.3. Negative zero loses its sign.
    const TCase cases[] = {
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {0.1, "0.1", "0,1"},
        {42, "42", "42"},
        {-2.5, "-2.5", "-2,5"},
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {2.0 / 3, "0.666666666666667", "0,666666666666667"},
        {0.1 + 0.2, "0.3", "0,3"},
        {0.0001, "0.0001", "0,0001"},
        {0.00001, "1E-5", "1E-5"},
        {0.000123, "0.000123", "0,000123"},
        {1e15 - 1, "999999999999999", "999999999999999"},
        {1e15, "1E15", "1E15"},
        // Rounding to fifteen digits carries into a new digit and so into scientific form.
        {999999999999999.9, "1E15", "1E15"},
        {123456789012345.6, "123456789012346", "123456789012346"},
        {1e20, "1E20", "1E20"},
        {1e-20, "1E-20", "1E-20"},
        {1.5e-20, "1.5E-20", "1,5E-20"},
        {-1.5e300, "-1.5E300", "-1,5E300"},
        {1.23456789012345678e17, "1.23456789012346E17", "1,23456789012346E17"},
        {45366.5625, "45366.5625", "45366,5625"},
        // Rounded from the exact binary value, not from a shorter decimal form of it: this one
        // is 111796.77547672649979... and its shortest form 111796.7754767265 would round up.
        {111796.7754767265, "111796.775476726", "111796,775476726"},
        // An exact half still rounds away from zero.
        {1234567890123445.0, "1.23456789012345E15", "1,23456789012345E15"},
        {-1234567890123445.0, "-1.23456789012345E15", "-1,23456789012345E15"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308", "1,79769313486232E308"},
        {5e-324, "4.94065645841247E-324", "4,94065645841247E-324"},
        {kNan, "NAN", "NAN"},
        {kInf, "INF", "INF"},
        {-kInf, "-INF", "-INF"},
    };
    for (const TCase& c : cases) {
        // The expected text is streamed as the failure message, so a failing row can be found
        // although all rows share this line.
        EXPECT_EQ(FloatToStr(c.value, PointLocale()), QString::fromLatin1(c.point)) << c.point;
        EXPECT_EQ(FloatToStr(c.value, CommaLocale()), QString::fromLatin1(c.comma)) << c.comma;
    }
}

TEST(FloatToStr, UsesTheProgramWideSettings)
{
    // Must come before the calls below: they pass no settings and so have to pick up the ones
    // installed here.
    TScopedFormatSettings scope(CommaLocale());
    EXPECT_EQ(FloatToStr(0.5), QStringLiteral("0,5"));
    // Covers the thousands separator as well, since 1234.5 becomes 1.234,5 only if both separators
    // come from the program-wide settings.
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 1), QStringLiteral("1.234,5"));
}

TEST(FloatToStrF, FormsPrecisionAndDigits)
{
    struct TCase
    {
        double value;
        TFloatFormat format;
        // Counts significant digits, not decimals: -1234.5 with precision 4 keeps 1.235 and gives
        // -1.235E+3.
        int precision;
        // The meaning depends on the format. For ffFixed and ffNumber it is the number of
        // decimals; for ffExponent and ffGeneral it is the least number of exponent digits, so 123
        // with 3 ends in E+002.
        int digits;
        const char* point;
        const char* comma;
    };
    // Precision limits the fixed form too. A third with 18 decimals yields fifteen real digits and
    // then three zeros, and 1e20 has more integer digits than precision 15 allows, so it falls
    // back to 1E20. Rounding may carry into the exponent: 9.96 at two digits becomes 10, written
    // 1.0E+1.
    const TCase cases[] = {
        // Exponent form keeps its zeros and always signs the exponent.
        {0.25, ffExponent, 2, 4, "2.5E-0001", "2,5E-0001"},
        {7, ffExponent, 2, 4, "7.0E+0000", "7,0E+0000"},
        {0, ffExponent, 3, 2, "0.00E+00", "0,00E+00"},
        {-1234.5, ffExponent, 4, 0, "-1.235E+3", "-1,235E+3"},
        {9.96, ffExponent, 2, 1, "1.0E+1", "1,0E+1"},
        {123, ffExponent, 1, 3, "1E+002", "1E+002"},
        // Fixed and number forms round half away from zero on the decimal digits.
        {3.25, ffFixed, 15, 2, "3.25", "3,25"},
        {2.5, ffFixed, 15, 0, "3", "3"},
        {-2.5, ffFixed, 15, 0, "-3", "-3"},
        {0.125, ffFixed, 15, 2, "0.13", "0,13"},
        {999.999, ffFixed, 15, 2, "1000.00", "1000,00"},
        {0.05, ffFixed, 15, 3, "0.050", "0,050"},
        {-0.001, ffFixed, 15, 2, "0.00", "0,00"},
        {1.0 / 3, ffFixed, 15, 18, "0.333333333333333000", "0,333333333333333000"},
        {1e20, ffFixed, 15, 2, "1E20", "1E20"},
        {1234567.891, ffNumber, 15, 2, "1,234,567.89", "1.234.567,89"},
        {-1000, ffNumber, 15, 0, "-1,000", "-1.000"},
        {100, ffNumber, 15, 0, "100", "100"},
        {0.5, ffNumber, 15, 1, "0.5", "0,5"},
        // General form with a least number of exponent digits, as the cursor readout uses it.
        {0.00001234, ffGeneral, 7, 2, "1.234E-05", "1,234E-05"},
        {12345678, ffGeneral, 7, 2, "1.234568E07", "1,234568E07"},
        {1234567, ffGeneral, 7, 2, "1234567", "1234567"},
        {0.5, ffGeneral, 7, 2, "0.5", "0,5"},
        {kNan, ffFixed, 15, 2, "NAN", "NAN"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, PointLocale()),
                  QString::fromLatin1(c.point))
            << c.point;
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, CommaLocale()),
                  QString::fromLatin1(c.comma))
            << c.comma;
    }
}

// In a picture "." and "," are roles, not characters to copy: "#,##0.00" gives 1,234,567.89 in one
// locale and 1.234.567,89 in the other. A 0 placeholder is always filled, while # stays empty when
// there is no digit for it, so "#" writes nothing for zero.
TEST(FormatFloat, PicturesAndSections)
{
    struct TCase
    {
        // UTF-16 literals, hence the conversions through fromUtf16 in the loop.
        const char16_t* format;
        double value;
        const char16_t* point;
        const char16_t* comma;
    };
    // An empty negative section falls back to the first one and then keeps the minus sign, so
    // "0.0;;'zero'" writes -2 as -2.0. With only two sections, zero uses the first. In exponent
    // pictures the integer placeholders set the mantissa's width: "00.0E+0" turns 12345 into
    // 12.3E+3 rather than 1.2E+4.
    const TCase cases[] = {
        {u"0.00", 1.5, u"1.50", u"1,50"},
        {u"0.00", -1.5, u"-1.50", u"-1,50"},
        {u"#,##0.00", 1234567.891, u"1,234,567.89", u"1.234.567,89"},
        {u"#,##0", 0, u"0", u"0"},
        {u"#,##0", 123, u"123", u"123"},
        {u"#,##0", -1234, u"-1,234", u"-1.234"},
        {u"#,###", 1000000, u"1,000,000", u"1.000.000"},
        {u"#", 0, u"", u""},
        {u"#.##", 0.5, u".5", u",5"},
        {u"0.##", 1, u"1", u"1"},
        {u"0.0#", 1.234, u"1.23", u"1,23"},
        {u"0.0#", 1.2, u"1.2", u"1,2"},
        {u"0.0#", 1, u"1.0", u"1,0"},
        {u"00", 5, u"05", u"05"},
        {u"000.0", 2.25, u"002.3", u"002,3"},
        {u"0", 2.5, u"3", u"3"},
        // A negative value that rounds to zero shows no sign.
        {u"0", -0.4, u"0", u"0"},
        // Digits beyond the placeholders go to the first one; literals stay between digits.
        {u"0-00", 1234, u"12-34", u"12-34"},
        {u"0", 123456, u"123456", u"123456"},
        // Sections: positive; negative (written without sign); zero.
        {u"0.0;(0.0);'zero'", 1.25, u"1.3", u"1,3"},
        {u"0.0;(0.0);'zero'", -1.25, u"(1.3)", u"(1,3)"},
        {u"0.0;(0.0);'zero'", 0, u"zero", u"zero"},
        {u"0.0;;'zero'", -2, u"-2.0", u"-2,0"},
        {u"0.0;(0.0)", 0, u"0.0", u"0,0"},
        {u"'a;b' 0", 7, u"a;b 7", u"a;b 7"},
        // Exponents.
        {u"0.00E+00", 12345, u"1.23E+04", u"1,23E+04"},
        {u"0.00E-00", 12345, u"1.23E04", u"1,23E04"},
        {u"0.00e+0", 0.000123, u"1.23e-4", u"1,23e-4"},
        {u"00.0E+0", 12345, u"12.3E+3", u"12,3E+3"},
        {u"0.00E+00", 0, u"0.00E+00", u"0,00E+00"},
        {u"0.0E+0", -9.96, u"-1.0E+1", u"-1,0E+1"},
        // Literal text.
        {u"'Total: '0", 5, u"Total: 5", u"Total: 5"},
        {u"\"x\"#,##0.0", 1234.56, u"x1,234.6", u"x1.234,6"},
        {u"\"$\"0", -5, u"-$5", u"-$5"},
        {u"0%", 5, u"5%", u"5%"},
        {u"0 'E+'", 5, u"5 E+", u"5 E+"},
        // No picture: the general form.
        {u"", 0.1, u"0.1", u"0,1"},
        {u"0.000", 1e20, u"1E20", u"1E20"},
        {u"0.0", kNan, u"NAN", u"NAN"},
    };
    for (const TCase& c : cases) {
        // Kept in a variable because it is both the argument and the failure message of the two
        // checks.
        const QString format = QString::fromUtf16(c.format);
        EXPECT_EQ(FormatFloat(format, c.value, PointLocale()), QString::fromUtf16(c.point))
            << format.toStdString();
        EXPECT_EQ(FormatFloat(format, c.value, CommaLocale()), QString::fromUtf16(c.comma))
            << format.toStdString();
    }
}

namespace {

struct TParseCase
{
    const char* text;
    bool ok;
    // Compared only where ok is true; the zeros in the refused rows are filler.
    double value;
};

// Texts written with "." where the locale's separator goes; WithComma swaps "." and ",".
const TParseCase kParseCases[] = {
    {"12", true, 12},       {" -1.5e+3 ", true, -1500},
    {".5", true, 0.5},      {"5.", true, 5},
    {"+.5e-1", true, 0.05}, {"-0", true, -0.0},
    {"1E5", true, 1e5},     {"123456789.125", true, 123456789.125},
    {"1e-400", true, 0},    {"1,000", false, 0},
    {"1 000", false, 0},    {"1.2.3", false, 0},
    {"1e5e2", false, 0},    {"1+2", false, 0},
    {"abc", false, 0},      {"0x10", false, 0},
    {"$10", false, 0},      {"", false, 0},
    {"   ", false, 0},      {"-", false, 0},
    {"+", false, 0},        {".", false, 0},
    {"1e", false, 0},       {"1e+", false, 0},
    {"+-1", false, 0},      {"--1", false, 0},
    {"1e400", false, 0},    {"INF", false, 0},
    {"nan", false, 0},      {"1e5.", false, 0},
};

std::string WithComma(const char* text)
{
    // Works on a copy in a single pass. Replacing all points first and all commas afterwards would
    // turn the new commas back into points. Since both characters are swapped, "1,000" becomes
    // "1.000", and the thousands separator is tried, and refused, in each locale.
    std::string s(text);
    for (char& c : s) {
        if (c == '.') {
            c = ',';
        } else if (c == ',') {
            c = '.';
        }
    }
    return s;
}

} // namespace

// Runs each text four ways: in both locales, and through both the QString overload with settings
// and the byte overload that takes only the separator.
TEST(StrToFloat, PlainDecimalNumbersInBothLocales)
{
    for (const TParseCase& c : kParseCases) {
        for (const bool comma : {false, true}) {
            const std::string text = comma ? WithComma(c.text) : std::string(c.text);
            const char sep = comma ? ',' : '.';
            const TFormatSettings fs = comma ? CommaLocale() : PointLocale();
            // A value no row expects, so a parser that reports success without storing a result is
            // caught.
            double v = -99;
            const QString qtext = QString::fromStdString(text);
            EXPECT_EQ(TryStrToFloat(qtext, v, fs), c.ok) << text;
            if (c.ok) {
                EXPECT_EQ(v, c.value) << text;
                // Zero and negative zero compare equal, so only the sign bit shows that "-0" kept
                // its sign.
                EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << text;
            }
            double b = -99;
            EXPECT_EQ(TryStrToFloat(std::string_view(text), b, sep), c.ok) << text << " (bytes)";
            if (c.ok) {
                EXPECT_EQ(b, c.value) << text << " (bytes)";
            }
        }
    }
}

TEST(StrToFloat, OnlyTheLocaleSeparatorCounts)
{
    double v = 0;
    // Null texts in three shapes, a string, a view and raw pointers, must be refused like an empty
    // text rather than read.
    EXPECT_FALSE(TryStrToFloat(QString(), v, PointLocale()));
    EXPECT_FALSE(TryStrToFloat(QStringView(), v, QLatin1Char('.')));
    EXPECT_FALSE(TryStrToFloat(static_cast<const char*>(nullptr), nullptr, v, '.'));
    // The other locale's decimal separator is refused outright, neither skipped as a thousands
    // mark, which would give 15, nor accepted as a decimal one.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5"), v, CommaLocale()));
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), v, CommaLocale()));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1,5"), v, PointLocale()));
    EXPECT_FALSE(TryStrToFloat(std::string_view("1.5"), v, ','));
}

TEST(StrToFloat, LongTextsStillConvert)
{
    // Longer than any stack buffer: 0.000…01e201 with 200 zeros is 1.
    const std::string text = "0." + std::string(200, '0') + "1e201";
    // Shared by both overloads; each success is followed at once by its own check of the value.
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QString::fromStdString(text), v, PointLocale()));
    EXPECT_DOUBLE_EQ(v, 1.0);
    EXPECT_TRUE(TryStrToFloat(std::string_view(WithComma(text.c_str())), v, ','));
    EXPECT_DOUBLE_EQ(v, 1.0);
    // One stray character after 207 valid ones must still fail, so the long route has to check the
    // text to its end.
    EXPECT_FALSE(TryStrToFloat(QString::fromStdString(text + "x"), v, PointLocale()));
}

TEST(StrToFloat, EveryTextConvertsToTheNearestDouble)
{
    // Short texts take a quick exact route, long ones the general parser; both must give the
    // correctly rounded double, which the C library's conversion also gives.
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // newlocale returns zero on failure. The explicit "C" locale makes the reference conversion
    // read "." as the decimal separator whatever locale the process has set.
    ASSERT_NE(cLocale, locale_t(0));
    // A fixed seed repeats the same texts on each run, so a failure can be reproduced. Adding,
    // removing or reordering draws changes all the texts that follow.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        std::string text = (rng() & 1) ? "-" : "";
        // Each part gets 0 to 11 digits, so a text carries up to 22 digits, more than a double can
        // always hold exactly.
        const int intDigits = int(rng() % 12);
        const int fracDigits = int(rng() % 12);
        for (int k = 0; k < intDigits; ++k) {
            text += char('0' + rng() % 10);
        }
        // Without integer digits a point and at least one decimal are forced; otherwise 0 and 0
        // would leave an empty text or a lone "-", which the parser rightly refuses.
        if (intDigits == 0 || fracDigits > 0) {
            text += '.';
            for (int k = 0; k < std::max(fracDigits, 1); ++k) {
                text += char('0' + rng() % 10);
            }
        }
        // About a third of the texts get an exponent from -30 to 30: the remainder runs from 0 to
        // 60 and 30 is taken off.
        if (rng() % 3 == 0) {
            text += 'e' + std::to_string(int(rng() % 61) - 30);
        }
        const double expected = strtod_l(text.c_str(), nullptr, cLocale);
        double q = 0;
        double b = 0;
        // ASSERT rather than EXPECT, so the first wrong text ends the test instead of flooding the
        // log with up to 200000 failures.
        ASSERT_TRUE(TryStrToFloat(QString::fromStdString(text), q, PointLocale())) << text;
        ASSERT_TRUE(TryStrToFloat(std::string_view(text), b, '.')) << text;
        ASSERT_EQ(q, expected) << text;
        ASSERT_EQ(b, expected) << text;
        // Texts such as "-0.0" can be drawn, and plain equality would not notice a lost sign.
        ASSERT_EQ(std::signbit(q), std::signbit(expected)) << text;
    }
    freelocale(cLocale);
}

TEST(StrToFloat, RaisingAndDefaultForms)
{
    TScopedFormatSettings scope(PointLocale());
    EXPECT_EQ(StrToFloat(QStringLiteral("2.5")), 2.5);
    EXPECT_THROW(StrToFloat(QStringLiteral("2,5")), EConvertError);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("x"), -1), -1);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("7"), -1), 7);
    // EXPECT_THROW cannot look inside the exception, so this one is caught by hand; FAIL is
    // reached only when nothing was thrown.
    try {
        StrToFloat(QStringLiteral("abc"));
        FAIL();
    } catch (const EConvertError& e) {
        // The message must quote the refused text, so that the user or a log can tell which input
        // was wrong.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'abc'")));
    }
}

// Fifteen digits do not always identify a double, so exact equality cannot be asked of this form;
// FloatToStrExact is tested for that below.
TEST(StrToFloat, RoundTripsTheGeneralForm)
{
    const double values[] = {0.1, 1.0 / 3, 12345.678, 1e-7, 6.02214076e23, -42.5, 1e300};
    for (const TFormatSettings& fs : {PointLocale(), CommaLocale()}) {
        for (double v : values) {
            double back = 0;
            ASSERT_TRUE(TryStrToFloat(FloatToStr(v, fs), back, fs)) << v;
            // The comma text must read back as the same number that the standard library gets from
            // the point text, so the locale may not change the value.
            EXPECT_DOUBLE_EQ(back, std::stod(FloatToStr(v, PointLocale()).toStdString()));
            // Rounding to fifteen digits errs by at most 5e-15 of the value, which stays inside
            // this relative bound. A fixed bound would suit neither 1e-7 nor 1e300.
            EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
        }
    }
}

// The form a kept number is written in reads back as that very double, in either locale: 15
// digits where they do (the texts every earlier file held), 17 where they do not; and every
// double of many thousands drawn from the whole range, denormals included, reads back.
TEST(FloatToStrExact, ReadsBackAsTheSameDouble)
{
    const double largest = std::numeric_limits<double>::max();
    const double denormal = std::numeric_limits<double>::denorm_min();
    // The last row is the double just below 1e20, 16384 less. Fifteen digits would round it to
    // 1E20, a different double, so seventeen are needed. The smallest denormal needs only fifteen,
    // because its neighbours are so far away.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1e20, "1E20"},
        {0.58, "0.58"},
        {0.0, "0"},
        {largest, "1.7976931348623157E308"},
        {-largest, "-1.7976931348623157E308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014E-308"},
        {denormal, "4.94065645841247E-324"},
        {-denormal, "-4.94065645841247E-324"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.33333333333333331"},
        {std::nextafter(1e20, 0.0), "9.9999999999999984E19"},
    };
    for (const TFormatSettings& fs : {PointLocale(), CommaLocale()}) {
        for (const auto& c : cases) {
            QString expected = QString::fromLatin1(c.text);
            // The table holds point texts only; none has a thousands separator, so replacing the
            // point gives the full expected text for either locale.
            expected.replace(u'.', fs.DecimalSeparator);
            EXPECT_EQ(FloatToStrExact(c.value, fs).toStdString(), expected.toStdString());
        }
    }
    std::mt19937_64 random(122);
    for (int i = 0; i < 20000; ++i) {
        // Random bits rather than random numbers: the exponent bits are drawn evenly too, so tiny
        // and huge magnitudes come up as often as ordinary ones. memcpy reinterprets them without
        // breaking aliasing rules.
        const std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        // Bit patterns with all exponent bits set are infinities or NaN; these have no digits to
        // read back, and a NaN would not even equal itself.
        if (!std::isfinite(v))
            continue;
        for (const TFormatSettings& fs : {PointLocale(), CommaLocale()}) {
            const QString text = FloatToStrExact(v, fs);
            double back = 0;
            ASSERT_TRUE(TryStrToFloat(text, back, fs)) << text.toStdString();
            ASSERT_EQ(back, v) << text.toStdString();
        }
    }
}

TEST(StrToInt, DecimalAndHexadecimalTexts)
{
    struct TCase
    {
        const char* text;
        bool ok;
        int value;
    };
    // Leading blanks are accepted, trailing ones are not. Decimal texts must fit the signed range,
    // but hexadecimal ones may fill all 32 bits and wrap: $FFFFFFFF is 4294967295, which less 2^32
    // is -1. The last row is a digit of another script, refused although Unicode counts it as a
    // digit.
    const TCase cases[] = {
        {"12", true, 12},
        {"  -7", true, -7},
        {"+5", true, 5},
        {"007", true, 7},
        {"$FF", true, 255},
        {"0x1f", true, 31},
        {"0X1F", true, 31},
        {"x10", true, 16},
        {"X10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, std::numeric_limits<int>::min()},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<int>::min()},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999", false, 0},
        {"12 ", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"$G", false, 0},
        {"- 5", false, 0},
        {"٣", false, 0},
    };
    for (const TCase& c : cases) {
        // Read as UTF-8 because of the one row that is not ASCII.
        const QString text = QString::fromUtf8(c.text);
        int v = -99;
        EXPECT_EQ(TryStrToInt(text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            // The three forms must agree on what a number is: where TryStrToInt refuses, StrToInt
            // raises and StrToIntDef returns its default.
            EXPECT_EQ(StrToInt(text), c.value) << c.text;
        } else {
            EXPECT_THROW(StrToInt(text), EConvertError) << c.text;
            EXPECT_EQ(StrToIntDef(text, 77), 77) << c.text;
        }
    }
}

TEST(StrToInt, SixtyFourBitRange)
{
    qint64 v = 0;
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("9223372036854775807"), v));
    EXPECT_EQ(v, std::numeric_limits<qint64>::max());
    // The lowest value's magnitude is one more than the highest value, so the limit has to depend
    // on the sign; the same digits without the minus are refused two lines below.
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("-9223372036854775808"), v));
    EXPECT_EQ(v, std::numeric_limits<qint64>::min());
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), v));
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF"), v));
    EXPECT_EQ(v, -1);
    // This is 2^32, so a result cut down to 32 bits would show up as 0.
    EXPECT_EQ(StrToInt64(QStringLiteral("4294967296")), 4294967296LL);
    EXPECT_THROW(StrToInt64(QStringLiteral("x")), EConvertError);
    EXPECT_EQ(StrToInt64Def(QStringLiteral("x"), 3), 3);
}

TEST(IntToStr, WritesDecimalDigits)
{
    EXPECT_EQ(IntToStr(-42), QStringLiteral("-42"));
    EXPECT_EQ(IntToStr(0), QStringLiteral("0"));
    EXPECT_EQ(IntToStr(qint64(1) << 40), QStringLiteral("1099511627776"));
    // The lowest int has no positive counterpart, so code that negates first and then writes
    // digits would overflow here.
    EXPECT_EQ(IntToStr(std::numeric_limits<int>::min()), QStringLiteral("-2147483648"));
}

TEST(Format, TypesWidthsPrecisionsAndIndexes)
{
    struct TCase
    {
        const char16_t* format;
        // An initializer_list only refers to its elements. They live as long as the local table
        // below, so a row's arguments must not be kept beyond it.
        std::initializer_list<TFormatArg> args;
        const char16_t* point;
        const char16_t* comma;
    };
    // Precision means least digits for integers, with the sign extra (-7 with "%.3d" is -007),
    // greatest length for text and decimals for floats, two by default. Argument indexes count
    // from zero, so %5:s takes the sixth argument and passes over the empty one. A "*" takes the
    // width from the arguments first: 4, then 7, gives three blanks and 7.
    const TCase cases[] = {
        {u"%d items", {3}, u"3 items", u"3 items"},
        {u"%5d|", {42}, u"   42|", u"   42|"},
        {u"%-5d|", {42}, u"42   |", u"42   |"},
        {u"%.3d", {7}, u"007", u"007"},
        {u"%.3d", {-7}, u"-007", u"-007"},
        {u"%d", {qint64(-5000000000)}, u"-5000000000", u"-5000000000"},
        {u"%u", {-1}, u"4294967295", u"4294967295"},
        {u"%x", {255}, u"FF", u"FF"},
        {u"%.4x", {255}, u"00FF", u"00FF"},
        {u"%x", {-1}, u"FFFFFFFF", u"FFFFFFFF"},
        {u"%s=%s", {"a", QStringLiteral("b")}, u"a=b", u"a=b"},
        {u"[%.2s]", {"abcdef"}, u"[ab]", u"[ab]"},
        {u"%.2f", {3.14159}, u"3.14", u"3,14"},
        {u"%f", {2.5}, u"2.50", u"2,50"},
        {u"%.0f", {2.5}, u"3", u"3"},
        {u"%8.3f|", {-1.5}, u"  -1.500|", u"  -1,500|"},
        {u"%n", {1234567.5}, u"1,234,567.50", u"1.234.567,50"},
        {u"100%%", {}, u"100%", u"100%"},
        {u"%1:s %0:s", {"a", "b"}, u"b a", u"b a"},
        {u"%*d", {4, 7}, u"   7", u"   7"},
        {u"%s (Version %d.%d, Build %d, %5:s)",
         {"Linux", 6, 1, 7, "", "x86_64"},
         u"Linux (Version 6.1, Build 7, x86_64)",
         u"Linux (Version 6.1, Build 7, x86_64)"},
    };
    for (const TCase& c : cases) {
        const QString format = QString::fromUtf16(c.format);
        EXPECT_EQ(Format(format, c.args, PointLocale()), QString::fromUtf16(c.point)) << format.toStdString();
        EXPECT_EQ(Format(format, c.args, CommaLocale()), QString::fromUtf16(c.comma)) << format.toStdString();
    }
}

TEST(Format, MismatchedArgumentsRaise)
{
    // The argument's kind must match the type letter exactly; nothing is converted. Even an
    // integer for %f raises, so callers have to pass 1.0 rather than 1.
    EXPECT_THROW(Format(QStringLiteral("%d"), {"x"}), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%s"), {1}), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%f"), {1}), EConvertError);
    // The remaining cases are a missing second argument, an unknown type letter, a format that
    // ends right after "%", and an index past the last argument. Each must raise rather than write
    // a partial text.
    EXPECT_THROW(Format(QStringLiteral("%d %d"), {1}), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%q"), {1}), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%"), {1}), EConvertError);
    EXPECT_THROW(Format(QStringLiteral("%5:d"), {1}), EConvertError);
}
