/*
 * Checks that ini numbers keep their period under comma settings, that texts which are no number
 * yield the caller's default, and how padded number texts look at their limits.
 */
#include "common/unreferenced/IniNumbers.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/IniFile.h"

#include <gtest/gtest.h>

namespace {

TFormatSettings CommaSettings()
{
    TFormatSettings settings = InvariantFormatSettings();
    settings.DecimalSeparator = QLatin1Char(',');
    settings.ThousandSeparator = QLatin1Char('.');
    return settings;
}

TEST(IniFloat, PeriodWhateverTheLocale)
{
    TScopedFormatSettings comma(CommaSettings());
    TMemIniFile ini;
    WriteIniFloat(ini, u"s"_qs, u"k"_qs, 1.5);
    // The raw text is compared too, since a write and a read that both used the comma would still
    // give back 1.5.
    EXPECT_EQ(ini.ReadString(u"s"_qs, u"k"_qs, QString()), u"1.5"_qs);
    EXPECT_EQ(ReadIniFloat(ini, u"s"_qs, u"k"_qs, 0), 1.5);
}

TEST(IniFloat, TextsThatAreNoNumberGiveTheDefault)
{
    for (const bool comma : {false, true}) {
        TScopedFormatSettings settings(comma ? CommaSettings() : InvariantFormatSettings());
        // The whole text has to be a number: "1.2.3" gives 9, not 1.2, while blanks around "7" do
        // no harm.
        const struct
        {
            QString text;
            double expected;
        } cases[] = {
            {u"-2.5e3"_qs, -2500}, {u" 7 "_qs, 7}, {u"abc"_qs, 9},   {u"-"_qs, 9}, {u"."_qs, 9},
            {u"1e"_qs, 9},         {u"+"_qs, 9},   {u"1.2.3"_qs, 9}, {u""_qs, 9},
        };
        for (const auto& c : cases) {
            TMemIniFile ini;
            ini.WriteString(u"s"_qs, u"k"_qs, c.text);
            EXPECT_EQ(ReadIniFloat(ini, u"s"_qs, u"k"_qs, 9), c.expected) << c.text.toStdString();
        }
        TMemIniFile empty;
        EXPECT_EQ(ReadIniFloat(empty, u"s"_qs, u"missing"_qs, 9), 9);
    }
}

TEST(NumberText, PaddedForms)
{
    EXPECT_EQ(FormatFloatWidth(3.25, 8, ffFixed, 15, 2), u"    3.25"_qs);
    // 123456.50 takes nine characters, one over the width, so the exponent form with its eight is
    // expected.
    EXPECT_EQ(FormatFloatWidth(123456.5, 8, ffFixed, 15, 2), u"1.23E+05"_qs);
    EXPECT_EQ(IntToStrPadded(0, 3, QLatin1Char('0')), u"000"_qs);
    // Zeros pad the digits and leave the sign out of the width; blanks, below, count the sign.
    EXPECT_EQ(IntToStrPadded(-5, 3, QLatin1Char('0')), u"-005"_qs);
    EXPECT_EQ(IntToStrPadded(-5, 4, QLatin1Char(' ')), u"  -5"_qs);
    EXPECT_EQ(IntToStrPadded(12345, 3, QLatin1Char('0')), u"12345"_qs);
    // INT_MIN has no positive counterpart in int, so its digits cannot come from a plain negation.
    EXPECT_EQ(IntToStrPadded(INT_MIN, 3, QLatin1Char('0')), u"-2147483648"_qs);
    EXPECT_EQ(RemoveSpaces(u"1 234 567\t8"_qs), u"1234567\t8"_qs);
}

} // namespace
