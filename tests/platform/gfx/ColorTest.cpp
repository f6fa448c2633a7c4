/*
 * Checks the translation of colours between numbers, the names and hex forms of project files, the
 * words shown in colour boxes, and the RGB values used for drawing. The expected tables are
 * written out here and compared in both directions, so a wrong entry can't confirm itself through
 * a round trip. System colours are resolved last, against a changed application palette for
 * windows and against fixed light values for pages.
 */
#include "platform/gfx/Color.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QPalette>

#include <span>

#include <gtest/gtest.h>

namespace {

// Values hold red in the lowest byte, then green, then blue, so clRed is 0x0000FF and clBlue
// 0xFF0000. The type is unsigned because system colours such as 0xFF000005 don't fit a signed
// 32-bit number; the tests cast them to TColor, where they become negative.
struct TNamedValue
{
    const char* Name;
    std::uint32_t Value;
};

// Every name the project files may carry, with its value written out independently of the
// program's own table.
const TNamedValue AllNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
};

TEST(ColorText, EveryNameRoundTripsAndIgnoresLetterCase)
{
    // Catches a row lost from or added to the list, which the loop below wouldn't notice.
    EXPECT_EQ(std::size(AllNames), 52u);
    for (const auto& entry : AllNames) {
        const QString name = QString::fromLatin1(entry.Name);
        const TColor value = TColor(entry.Value);
        EXPECT_EQ(StringToColor(name), value) << entry.Name;
        EXPECT_EQ(StringToColor(name.toLower()), value) << entry.Name;
        EXPECT_EQ(StringToColor(name.toUpper()), value) << entry.Name;
        // Reading ignores the letter case, but writing has to bring back the capitals of the
        // table.
        EXPECT_EQ(ColorToString(value), name) << entry.Name;
    }
}

TEST(ColorText, UnnamedColoursAreEightUpperCaseHexDigits)
{
    // 64, 128 and 255 are 40, 80 and FF in hex, and with blue first they read FF8040. The leading
    // zeros keep the width at eight digits.
    EXPECT_EQ(ColorToString(RGBColor(64, 128, 255)), QStringLiteral("0x00FF8040"));
    EXPECT_EQ(StringToColor(QStringLiteral("0x00FF8040")), RGBColor(64, 128, 255));
    EXPECT_EQ(ColorToString(RGBColor(1, 2, 3)), QStringLiteral("0x00030201"));
    // A system-looking value without a name keeps all 32 bits.
    EXPECT_EQ(ColorToString(TColor(0xFF000019)), QStringLiteral("0xFF000019"));
    EXPECT_EQ(StringToColor(QStringLiteral("0xFF000019")), TColor(0xFF000019));
    // A negative number is written as its 32-bit pattern: -2 is 0xFFFFFFFE.
    EXPECT_EQ(ColorToString(-2), QStringLiteral("0xFFFFFFFE"));
}

// Hex may start with 0x, x or $ in either case, and a sign may stand before a decimal number or a
// $. Hex fills all 32 bits, so 0xFFFFFFFF is -1, whereas decimal numbers keep to the signed range
// from -2147483648 to 2147483647.
TEST(ColorText, ReadsIntegerForms)
{
    const struct
    {
        const char* Text;
        TColor Value;
    } cases[] = {
        {"0xFF", clRed},
        {"$FF", clRed},
        {"255", clRed},
        {"  255", clRed},
        {"xff", clRed},
        {"X0000FF", clRed},
        {"0X00ff00", clLime},
        {"+255", clRed},
        {"-1", TColor(-1)},
        {"-$10", TColor(-16)},
        {"2147483647", TColor(2147483647)},
        {"-2147483648", TColor(0x80000000u)},
        {"0xFFFFFFFF", TColor(-1)},
        {"0", clBlack},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringToColor(QString::fromLatin1(c.Text)), c.Value) << c.Text;
}

TEST(ColorText, RejectsEverythingElse)
{
    // Several of these lie just past an accepted form: blanks may lead but not trail, 0x1FFFFFFFF
    // needs 33 bits, and 2147483648 is one above the decimal limit. A prefix or sign without
    // digits is no number either.
    for (const char* text : {"", " ", "0x", "$", "+", "-", "12a", "255 ", "clRedd", "cl Red", "0x1FFFFFFFF",
                             "2147483648", "--1", "1.5", "#FF0000", "0x-1"}) {
        EXPECT_THROW(StringToColor(QString::fromLatin1(text)), EConvertError) << '"' << text << '"';
    }
}

// The standard colours in the order the colour boxes offer them, with the words the option
// dialog shows and those the parameter editor's boxes show, written out apart from the table.
const struct
{
    const char* Ident;
    const char* Shown;
    // Differs from Shown in three rows, among them "Medium gray" and "MedGray", so the two
    // spellings can't stand in for each other.
    const char* Box;
} StandardSpellings[] = {
    {"clBlack", "Black", "Black"},           {"clMaroon", "Maroon", "Maroon"},
    {"clGreen", "Green", "Green"},           {"clOlive", "Olive green", "Olive green"},
    {"clNavy", "Navy blue", "Navy blue"},         {"clPurple", "Purple", "Purple"},
    {"clTeal", "Teal", "Teal"},              {"clGray", "Gray", "Gray"},
    {"clSilver", "Silver", "Silver"},        {"clRed", "Red", "Red"},
    {"clLime", "Lime", "Lime"},              {"clYellow", "Yellow", "Yellow"},
    {"clBlue", "Blue", "Blue"},              {"clFuchsia", "Fuchsia", "Fuchsia"},
    {"clAqua", "Aqua", "Aqua"},              {"clWhite", "White", "White"},
    {"clMoneyGreen", "Money green", "MoneyGreen"}, {"clSkyBlue", "Sky blue", "SkyBlue"},
    {"clCream", "Cream", "Cream"},           {"clMedGray", "Medium gray", "MedGray"},
};

// One table holds every named colour: each reads under its identifier and, a standard colour,
// under the words shown for it, and is written under its identifier as before; the colours
// without shown words are read and written by identifier alone.
TEST(ColorText, EveryNamedColourReadsUnderBothSpellingsFromOneTable)
{
    const std::span<const TNamedColor> table = NamedColors();
    // The loop walks the tables by one index, so their lengths must agree before it starts, and
    // the program's table must keep the order of AllNames.
    ASSERT_EQ(table.size(), std::size(AllNames));
    const std::span<const TNamedColor> standard = StandardColors();
    ASSERT_EQ(standard.size(), std::size(StandardSpellings));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TNamedColor& entry = table[i];
        SCOPED_TRACE(AllNames[i].Name);
        EXPECT_STREQ(entry.Ident, AllNames[i].Name);
        EXPECT_EQ(entry.Color, TColor(AllNames[i].Value));
        EXPECT_EQ(StringToColor(QString::fromLatin1(entry.Ident)), entry.Color);
        EXPECT_EQ(ColorToString(entry.Color), QString::fromLatin1(AllNames[i].Name));
        // No entry has the value -1, so a lookup that leaves the result untouched is noticed.
        TColor back = -1;
        if (i < standard.size()) {
            const auto& spelt = StandardSpellings[i];
            // Compares addresses, not contents: the standard colours must be the front part of the
            // one table and not a copy of it.
            EXPECT_EQ(&standard[i], &entry);
            EXPECT_STREQ(entry.Ident, spelt.Ident);
            EXPECT_TRUE(DisplayNameToColor(QString::fromLatin1(spelt.Shown), back));
            EXPECT_EQ(back, entry.Color);
            EXPECT_EQ(ColorDisplayName(entry.Color), QString::fromLatin1(spelt.Shown));
            EXPECT_EQ(ColorBoxName(entry), QString::fromLatin1(spelt.Box));
        } else {
            EXPECT_EQ(entry.Shown, nullptr);
            EXPECT_EQ(entry.Boxed, nullptr);
            EXPECT_EQ(ColorDisplayName(entry.Color), QString());
        }
    }
    EXPECT_EQ(ColorDisplayName(RGBColor(1, 2, 3)), QString());
    TColor unused = 0;
    // The shown words are a box's texts, matched as shown; they are no identifiers of a file.
    EXPECT_FALSE(DisplayNameToColor(QStringLiteral("olive green"), unused));
    EXPECT_FALSE(DisplayNameToColor(QStringLiteral("clOlive"), unused));
    EXPECT_THROW(StringToColor(QStringLiteral("Olive green")), EConvertError);
}

TEST(ColorValue, WindowsTakeSystemColoursFromTheDesktopAndPagesFromALightOne)
{
    kvtest::EnsureApp();
    // A dark desktop: light text on dark windows.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::Base, QColor(10, 20, 30));
    palette.setColor(QPalette::Active, QPalette::Text, QColor(239, 240, 241));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(49, 54, 59));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(70, 80, 90));
    // Taken before the palette is replaced and put back after the loop, so later tests see the
    // original desktop. The checks in between are EXPECTs, which don't leave the test early and
    // skip the restoring.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(palette);
    struct TCase
    {
        TColor Color;
        TColor Desktop;
        TColor Page;
    };
    // Plain colours pass through both schemes unchanged, and clNone and clDefault become white and
    // black in both. The tooltip colour isn't set above, so its desktop value is read from the
    // palette instead of being written out.
    const TCase cases[] = {
        {clWindow, RGBColor(10, 20, 30), clWhite},
        {clWindowText, RGBColor(239, 240, 241), clBlack},
        {clBtnFace, RGBColor(49, 54, 59), RGBColor(239, 239, 239)},
        {clGrayText, RGBColor(70, 80, 90), RGBColor(190, 190, 190)},
        {clInfoBk, QColorToColor(palette.color(QPalette::ToolTipBase)), RGBColor(255, 255, 220)},
        {RGBColor(1, 2, 3), RGBColor(1, 2, 3), RGBColor(1, 2, 3)},
        {clNone, clWhite, clWhite},
        {clDefault, clBlack, clBlack},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(ColorToString(c.Color).toStdString());
        EXPECT_EQ(ColorToRGB(c.Color, TColorScheme::Desktop), c.Desktop);
        EXPECT_EQ(ColorToRGB(c.Color, TColorScheme::Page), c.Page);
        EXPECT_EQ(ColorToQColor(c.Color, TColorScheme::Page),
                  QColor(GetRValue(c.Page), GetGValue(c.Page), GetBValue(c.Page)));
    }
    QApplication::setPalette(saved);

    EXPECT_EQ(ColorToQColor(RGBColor(64, 128, 255), TColorScheme::Desktop), QColor(64, 128, 255));
    EXPECT_EQ(QColorToColor(QColor(64, 128, 255)), RGBColor(64, 128, 255));
}

} // namespace
