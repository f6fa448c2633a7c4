#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <dlfcn.h>
#include <limits>
#include <string>

namespace {

using TCalc = double (*)(const char16_t*, double);

// Loads the library the way the program does, by absolute path from the program's folder, and
// finds the export by its C name.
TCalc LoadCalc()
{
    static TCalc calc = [] {
        const QByteArray path = (kvtest::BinDir() + QStringLiteral("/libZantor.so")).toLocal8Bit();
        void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return TCalc(nullptr);
        return reinterpret_cast<TCalc>(dlsym(handle, "ZantorCalcW"));
    }();
    return calc;
}

double Calc(const std::u16string& text, double fallback)
{
    return LoadCalc()(text.c_str(), fallback);
}

// The program stores this marker for "no value"; the library must hand it back bit for bit.
constexpr double Missing = 1.343348e40;

class ZantorCalc : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(LoadCalc(), nullptr) << "libZantor.so or ZantorCalcW missing"; }
};

struct TValueCase
{
    const char16_t* Text;
    double Expected;
};

TEST_F(ZantorCalc, ComputesTheTextsTheProgramHandsIn)
{
    const TValueCase cases[] = {
        {u"2^10", 1024},
        {u"1+2*3", 7},
        {u"(1+2)*3", 9},
        {u"(12.5)*2+(3.25)", 28.25},
        {u"(-1.5)*2", -3},
        {u"-(3)+1", -2},
        {u"2^-1", 0.5},
        {u"7/2", 3.5},
        {u"(1E20)/(1e+20)", 1},
        {u"(2.5E-7)*4", 1e-6},
        {u".5+5.", 5.5},
        {u"  1 +\t2 ", 3},
        {u"sqrt(16)", 4},
        {u"abs(-2.5)", 2.5},
        {u"min(3,4)+max(3,4)", 7},
        {u"exp(0)", 1},
        {u"ln(e)", 1},
        {u"log10(1000)", 3},
        {u"sin(pi/2)", 1},
        {u"cos(0)+tan(0)", 1},
        {u"asin(1)*2", 3.141592653589793},
        {u"acos(1)+atan(0)", 0},
        {u"sinh(0)+cosh(0)+tanh(0)", 1},
        {u"(1e-400)+3", 3},
        {u"(4.9e-324)*0+1", 1},
        {u"floor(2.5)+floor(-2.5)", -1},
        {u"ceil(2.5)+ceil(-2.5)", 1},
        {u"trunc(2.7)+trunc(-2.7)", 0},
        {u"mod(7,3)", 1},
        {u"mod(-1,24)", 23},
        {u"mod(7,-3)", -2},
        {u"mod(5.5,2)", 1.5},
        // The time of day of a date-time number.
        {u"45366.5625-floor(45366.5625)", 0.5625},
        {u"mod(45366.5625,1)", 0.5625},
    };
    for (const auto& c : cases) {
        const double got = Calc(c.Text, Missing);
        EXPECT_NEAR(got, c.Expected, 1e-12 * std::max(1.0, std::fabs(c.Expected)))
            << std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text));
    }
}

TEST_F(ZantorCalc, AnswersExactlyTheFallbackForWhatItCannotCompute)
{
    const char16_t* texts[] = {
        u"",          // empty
        u"   ",       // nothing but spaces
        u"1/0",       // infinite
        u"0/0",       // not a number
        u"sqrt(-1)",  // not a number
        u"ln(0)",     // minus infinity
        u"1e400",     // beyond the doubles
        u"1+",        // syntax
        u"(1+2",      // unbalanced
        u"1.2.3",     // two numbers in a row
        u"2pi",       // no implied product
        u"foo(1)",    // unknown function
        u"x+1",       // unknown name
        u"1,5",       // a list, not one value (a comma decimal reaches us like this)
        u"(1,5)",
        u"\"12\"",    // string literal
        u"\u00e41+1", // outside ASCII
        u"1\uff0b1",  // a full-width plus
        u"_z0+1",     // the library's own parameter names are not the user's
        u"mod(1,0)",  // no remainder
        u"mod(1)",    // mod needs two arguments
        u"floor(1,2)",
    };
    const double fallbacks[] = {7, -1, 0, Missing, -Missing,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
    for (const char16_t* text : texts) {
        for (double fallback : fallbacks) {
            const double got = Calc(text, fallback);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(fallback))
                << std::string(text, text + std::char_traits<char16_t>::length(text)) << " gave "
                << got;
        }
    }
    EXPECT_EQ(LoadCalc()(nullptr, 5.5), 5.5);
}

TEST_F(ZantorCalc, NamedExamples)
{
    EXPECT_EQ(Calc(u"1/0", 7), 7);
    EXPECT_EQ(Calc(u"", -1), -1);
    EXPECT_EQ(Calc(u"2^10", 0), 1024);
}

// Texts of one shape share their parsed form; each call must still see its own numbers,
// also when the shape comes back after many others pushed it out of the cache.
TEST_F(ZantorCalc, SameShapeOtherNumbersAndShapesComingBack)
{
    EXPECT_EQ(Calc(u"(1)+(2)", Missing), 3);
    EXPECT_EQ(Calc(u"(5)+(7)", Missing), 12);
    EXPECT_EQ(Calc(u"(5.5)+(-7)", Missing), -1.5);

    // 200 shapes: "1+1", "1+1+1", ... each seen twice, round robin, so every one is evicted
    // and parsed again.
    for (int round = 0; round < 2; ++round) {
        for (int n = 1; n <= 200; ++n) {
            std::u16string text = u"(2)";
            for (int k = 0; k < n; ++k)
                text += u"+(3)";
            ASSERT_EQ(Calc(text, Missing), 2 + 3 * n) << "n " << n << " round " << round;
        }
    }
}

// A shape that failed stays a failure for other numbers, and does not spoil good shapes.
TEST_F(ZantorCalc, BadShapeDoesNotSpoilOthers)
{
    EXPECT_EQ(Calc(u"(1)+*(2)", -1), -1);
    EXPECT_EQ(Calc(u"(3)+*(4)", -2), -2);
    EXPECT_EQ(Calc(u"(3)+(4)", -2), 7);
    // A value-dependent failure is not a shape failure: the next numbers compute.
    EXPECT_EQ(Calc(u"(1)/(0)", -3), -3);
    EXPECT_EQ(Calc(u"(1)/(4)", -3), 0.25);
}

// Equation texts always write "." for decimals, so the user's locale must not change reading.
TEST_F(ZantorCalc, ReadsNumbersTheSameInAnyLocale)
{
    const char* locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"};
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* name : locales) {
        if (std::setlocale(LC_ALL, name) == nullptr)
            continue;
        EXPECT_EQ(Calc(u"(1.5)*2", Missing), 3) << name;
        EXPECT_EQ(Calc(u"1,5", Missing), Missing) << name;
    }
    std::setlocale(LC_ALL, before.c_str());
}

} // namespace
