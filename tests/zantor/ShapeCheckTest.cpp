// The library refuses a text that cannot be an equation (a name the parser does not know, a
// character no operator has) before it makes a parser for it: a file of junk would otherwise
// cost a parser and a thrown error for every cell. The refusal must never turn away a text the
// parser computes, so it is held against the parser itself.

#include "zantor/ShapeCache.h"

#include <gtest/gtest.h>

#include <muParser.h>

#include <random>
#include <string>
#include <vector>

namespace {

using zantor::CanBeEquation;
using zantor::SplitShape;

std::string Shape(const std::u16string& text)
{
    std::string shape;
    std::vector<double> numbers;
    return SplitShape(text.c_str(), shape, numbers) ? shape : std::string("\x01 refused by the split");
}

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Whether the parser, set up as the library sets it up, gives one value for the shape (what the
// library computes from; the value itself does not matter here).
bool ParserTakes(const std::u16string& text)
{
    std::string shape;
    std::vector<double> numbers;
    if (!SplitShape(text.c_str(), shape, numbers))
        return false;
    mu::Parser parser;
    zantor::ConfigureParser(parser);
    std::vector<double> values(numbers.size() + 1, 1.5);
    for (std::size_t k = 0; k < numbers.size(); ++k)
        parser.DefineVar(zantor::ParameterName(k), &values[k]);
    try {
        parser.SetExpr(shape);
        parser.Eval();
        return parser.GetNumResults() == 1;
    } catch (const mu::Parser::exception_type&) {
        return false;
    }
}

} // namespace

TEST(ShapeCheck, EveryNameAndOperatorOfTheParserPasses)
{
    const char16_t* texts[] = {
        u"2^10",
        u"1+2*3",
        u"(1+2)*3",
        u"-(3)+1",
        u"  1 +\t2 ",
        u"sqrt(16)",
        u"abs(-2.5)",
        u"min(3,4)+max(3,4)",
        u"sum(1,2,3)",
        u"avg(1,2)",
        u"exp(0)",
        u"ln(e)",
        u"log(e)",
        u"log10(1000)",
        u"log2(8)",
        u"sin(pi/2)",
        u"cos(0)+tan(0)",
        u"asin(1)",
        u"acos(1)+atan(0)",
        u"atan2(1,2)",
        u"sinh(0)+cosh(0)+tanh(0)",
        u"asinh(0)+acosh(1)+atanh(0)",
        u"sign(-2)+rint(2.4)",
        u"floor(2.5)+ceil(2.5)+trunc(2.7)",
        u"mod(-1,24)",
        u"_pi+_e",
        u"1<2",
        u"1>2",
        u"1<=2",
        u"1>=2",
        u"1==2",
        u"1!=2",
        u"1&&0",
        u"1||0",
        u"1?2:3",
        u"2.5E-7*4",
        u".5+5.",
    };
    for (const char16_t* t : texts) {
        const std::u16string text(t);
        EXPECT_TRUE(ParserTakes(text)) << Narrow(text); // the table itself is sound
        EXPECT_TRUE(CanBeEquation(Shape(text))) << Narrow(text);
    }
}

TEST(ShapeCheck, JunkIsRefusedBeforeTheParser)
{
    const char16_t* texts[] = {
        u"x",  u"x+1", u"foo(1)", u"Sin(1)", u"PI",  u"#",   u"1#2",  u"$1",  u"50%",
        u"~1", u"'1'", u"{1}",    u"[1]",    u"1;2", u"a@b", u"1\\2", u"`1`", u"1\x7f",
    };
    for (const char16_t* t : texts)
        EXPECT_FALSE(CanBeEquation(Shape(t))) << Narrow(t);
}

// Seeded random texts of numbers, names, operators and stray characters: whatever the check
// refuses, the parser refuses as well.
TEST(ShapeCheck, NothingRefusedThatTheParserComputes)
{
    const char16_t* pieces[] = {
        u"1",  u"2.5", u"3e2", u"e", u"pi", u"_pi", u"x", u"ab",    u"sin(", u"min(", u"atan2(", u"(",
        u")",  u"+",   u"-",   u"*", u"/",  u"^",   u"<", u">",     u"=",    u"==",   u"!",      u"&&",
        u"||", u"?",   u":",   u",", u" ",  u"\t",  u"#", u"$",     u"%",    u"~",    u"'",      u"{",
        u"}",  u"[",   u"]",   u";", u"@",  u"\\",  u"`", u"floor", u"Q",    u"E",    u".",      u"_e",
    };
    std::mt19937 random(52);
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        const int length = 1 + int(random() % 6);
        for (int k = 0; k < length; ++k)
            text += pieces[random() % std::size(pieces)];
        const std::string shape = Shape(text);
        if (!CanBeEquation(shape)) {
            ++refused;
            ASSERT_FALSE(ParserTakes(text)) << Narrow(text);
        }
    }
    EXPECT_GT(refused, 1000); // the check was put to work
}
