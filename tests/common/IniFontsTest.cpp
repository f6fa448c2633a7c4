/*
 * Checks how a font goes into an ini section and comes back, in two forms: separate keys through
 * WriteFontKeys and ReadFontKeys, and one comma-separated value through WriteFontText and
 * ReadFontText. The tests write or plant text in an in-memory ini, then read it into a TFont whose
 * starting state is often chosen so that a kept attribute and a replaced one look different. Exact
 * stored spellings are pinned as well as the round trip, because project files carry them. Many
 * expected values lean on SampleFont, so its attributes and the tables must change together.
 */
#include "common/IniFonts.h"

#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsTypes.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

namespace {

const QString kSec = QStringLiteral("Font");

// Gives name, charset, size, colour and style a known value each. StoredValuesRead repeats size 9,
// charset 1 and clBlack as the values that must survive a read, so a change here has to be made
// there too.
TFont SampleFont()
{
    TFont f;
    f.SetName(QStringLiteral("Arial"));
    f.SetCharset(1);
    f.SetSize(9);
    f.SetColor(clBlack);
    f.SetStyle(fsBold | fsItalic);
    return f;
}

TEST(FontStyleText, WordsInFixedOrderTrimmed)
{
    EXPECT_EQ(FontStyleToText(fsBold | fsItalic), u"Bold Italic"_qs);
    EXPECT_EQ(FontStyleToText(fsStrikeOut), u"StrikeOut"_qs);
    EXPECT_EQ(FontStyleToText(fsUnderline), u"Underline"_qs);
    EXPECT_EQ(FontStyleToText(0), QString());
    EXPECT_EQ(FontStyleToText(fsBold | fsItalic | fsUnderline | fsStrikeOut),
              u"Bold Italic Underline StrikeOut"_qs);
    // Reading: any order, other text ignored, letter case matters.
    EXPECT_EQ(TextToFontStyle(u"StrikeOut xx Bold"_qs), fsBold | fsStrikeOut);
    EXPECT_EQ(TextToFontStyle(u"bold italic"_qs), 0);
}

TEST(FontKeys, IndexChoosesKeyNamesAndRoundTrips)
{
    // A negative index gives the bare key names, such as FontName; index 2 appends its digits and
    // gives FontName2.
    for (int index : {-1, 2}) {
        SCOPED_TRACE(index);
        const QString suffix = index < 0 ? QString() : QString::number(index);
        TMemIniFile ini;
        WriteFontKeys(ini, kSec, SampleFont(), index);
        EXPECT_EQ(ini.ReadString(kSec, u"FontName"_qs + suffix, {}), u"Arial"_qs);
        EXPECT_EQ(ini.ReadString(kSec, u"FontCharset"_qs + suffix, {}), u"1"_qs);
        EXPECT_EQ(ini.ReadString(kSec, u"FontSize"_qs + suffix, {}), u"9"_qs);
        EXPECT_EQ(ini.ReadString(kSec, u"FontColor"_qs + suffix, {}), u"clBlack"_qs);
        EXPECT_EQ(ini.ReadString(kSec, u"FontStyle"_qs + suffix, {}), u"Bold Italic"_qs);
        TStringList keys;
        ini.ReadSection(kSec, keys);
        // Exactly five keys: a bare name written beside the suffixed one would raise this count.
        EXPECT_EQ(keys.Count(), 5);

        TFont back;
        ReadFontKeys(ini, kSec, back, index);
        EXPECT_EQ(back.Data(), SampleFont().Data());
    }
}

TEST(FontKeys, EmptyStyleClearsMissingStyleKeeps)
{
    TFont plain = SampleFont();
    plain.SetStyle(0);
    TMemIniFile ini;
    WriteFontKeys(ini, kSec, plain, -1);
    // Having no style is stored as a present but empty value. The default x on the next read would
    // show through if the key were missing, which an empty default would hide.
    EXPECT_TRUE(ini.ValueExists(kSec, u"FontStyle"_qs));
    EXPECT_EQ(ini.ReadString(kSec, u"FontStyle"_qs, u"x"_qs), QString());

    // Starts bold and italic, so a style of 0 after the read can only come from the empty
    // FontStyle value.
    TFont f = SampleFont();
    ReadFontKeys(ini, kSec, f, -1);
    EXPECT_EQ(f.Style(), 0);

    ini.DeleteKey(kSec, u"FontStyle"_qs);
    ini.DeleteKey(kSec, u"FontColor"_qs);
    // Underline and red differ from what the ini held before the two deletions, so the checks
    // below prove that an absent key leaves its attribute alone.
    f.SetStyle(fsUnderline);
    f.SetColor(clRed);
    ReadFontKeys(ini, kSec, f, -1);
    EXPECT_EQ(f.Style(), fsUnderline);
    EXPECT_EQ(f.Color(), clRed);
}

TEST(FontKeys, MissingSectionChangesNothing)
{
    TMemIniFile ini;
    TFont f = SampleFont();
    ReadFontKeys(ini, kSec, f, 3);
    EXPECT_EQ(f.Data(), SampleFont().Data());
}

TEST(FontKeys, StoredValuesRead)
{
    // Each row plants one key and lists the colour, size and charset expected afterwards;
    // attributes the row does not name keep the sample's values. A colour holds red in its lowest
    // byte: 0xFF is red, and 0x00FF8040 splits into red 0x40 = 64, green 0x80 = 128 and blue 0xFF
    // = 255. A charset keeps only its low byte, so 300 becomes 300 - 256 = 44, while a size is
    // taken as it stands, negative included. Text that is no number changes nothing.
    const struct
    {
        const char* key;
        const char* value;
        TColor color;
        int size;
        int charset;
    } cases[] = {
        {"FontColor", "clwindowtext", clWindowText, 9, 1},
        {"FontColor", "0xFF", clRed, 9, 1},
        {"FontColor", "$FF", clRed, 9, 1},
        {"FontColor", "255", clRed, 9, 1},
        {"FontColor", "0x00FF8040", RGBColor(64, 128, 255), 9, 1},
        {"FontSize", "300", clBlack, 300, 1},
        {"FontSize", "-12", clBlack, -12, 1},
        {"FontSize", "big", clBlack, 9, 1},
        {"FontCharset", "300", clBlack, 9, 44},
        {"FontCharset", "x", clBlack, 9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        TMemIniFile ini;
        ini.WriteString(kSec, QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        TFont f = SampleFont();
        ReadFontKeys(ini, kSec, f, -1);
        EXPECT_EQ(f.Color(), c.color);
        EXPECT_EQ(f.Size(), c.size);
        EXPECT_EQ(f.Charset(), c.charset);
    }
}

TEST(FontKeys, UnnamedColourWrittenAsHexAndReadBack)
{
    TFont f = SampleFont();
    f.SetColor(RGBColor(64, 128, 255));
    TMemIniFile ini;
    WriteFontKeys(ini, kSec, f, -1);
    EXPECT_EQ(ini.ReadString(kSec, u"FontColor"_qs, {}), u"0x00FF8040"_qs);
    TFont back;
    ReadFontKeys(ini, kSec, back, -1);
    EXPECT_EQ(back.Color(), RGBColor(64, 128, 255));
}

// A damaged colour used to raise out of the reader with the font half set, so the project
// failed to open. Now the colour keeps its value and the style after it is still read.
TEST(FontKeys, BadColourKeepsColourAndReadsRest)
{
    TMemIniFile ini;
    ini.WriteString(kSec, u"FontName7"_qs, u"Courier"_qs);
    ini.WriteInteger(kSec, u"FontSize7"_qs, 14);
    ini.WriteString(kSec, u"FontColor7"_qs, u"clReddish"_qs);
    ini.WriteString(kSec, u"FontStyle7"_qs, u"Underline"_qs);
    TFont f = SampleFont();
    // Navy is not the sample's black, so a colour reset to black would be noticed as well as one
    // taken from the unknown name.
    f.SetColor(clNavy);
    EXPECT_NO_THROW(ReadFontKeys(ini, kSec, f, 7));
    EXPECT_EQ(f.Name(), u"Courier"_qs);
    EXPECT_EQ(f.Size(), 14);
    EXPECT_EQ(f.Color(), clNavy);
    EXPECT_EQ(f.Style(), fsUnderline);
}

TEST(FontText, ValueFormAndRoundTrip)
{
    TMemIniFile ini;
    // The entries run name, charset, size, colour, style. An entry containing a space is quoted,
    // hence Bold Italic in quotes and Arial without.
    WriteFontText(ini, SampleFont(), kSec, u"TagFont"_qs);
    EXPECT_EQ(ini.ReadString(kSec, u"TagFont"_qs, {}), u"Arial,1,9,clBlack,\"Bold Italic\""_qs);

    TFont gothic;
    gothic.SetName(u"MS UI Gothic"_qs);
    gothic.SetCharset(128);
    gothic.SetSize(10);
    gothic.SetColor(clWindowText);
    gothic.SetStyle(0);
    WriteFontText(ini, gothic, kSec, u"G"_qs);
    // The empty style still leaves its comma at the end, so the value keeps five entries and reads
    // back as a font without style.
    EXPECT_EQ(ini.ReadString(kSec, u"G"_qs, {}), u"\"MS UI Gothic\",128,10,clWindowText,"_qs);

    for (const TFont& font : {SampleFont(), gothic}) {
        TMemIniFile one;
        WriteFontText(one, font, kSec, u"K"_qs);
        TFont back;
        // Preset to a style neither font has, so that the empty style of the second font must
        // actively clear it.
        back.SetStyle(fsStrikeOut);
        ReadFontText(one, back, kSec, u"K"_qs);
        EXPECT_EQ(back.Data(), font.Data());
    }

    TFont hex = SampleFont();
    hex.SetColor(RGBColor(64, 128, 255));
    WriteFontText(ini, hex, kSec, u"H"_qs);
    EXPECT_EQ(ini.ReadString(kSec, u"H"_qs, {}), u"Arial,1,9,0x00FF8040,\"Bold Italic\""_qs);
    TFont back;
    ReadFontText(ini, back, kSec, u"H"_qs);
    EXPECT_EQ(back.Color(), RGBColor(64, 128, 255));
}

TEST(FontText, EntryCountDecides)
{
    // Fewer than four entries leave the whole font untouched, even the name. Four are enough to
    // set name, charset, size and colour, and entries after the fifth are ignored.
    const struct
    {
        const char* value; // nullptr: key missing
        bool changes;
    } cases[] = {
        {nullptr, false},
        {"Times,2,11", false},
        {"Times,2,11,clRed", true},
        {"Times,2,11,clRed,Bold,extra", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        TMemIniFile ini;
        if (c.value)
            ini.WriteString(kSec, u"K"_qs, QString::fromLatin1(c.value));
        TFont f = SampleFont();
        ReadFontText(ini, f, kSec, u"K"_qs);
        if (!c.changes) {
            EXPECT_EQ(f.Data(), SampleFont().Data());
            continue;
        }
        EXPECT_EQ(f.Name(), u"Times"_qs);
        EXPECT_EQ(f.Charset(), 2);
        EXPECT_EQ(f.Size(), 11);
        EXPECT_EQ(f.Color(), clRed);
        // Four entries read as no style.
        EXPECT_EQ(f.Style(), QString::fromLatin1(c.value).count(u',') == 3 ? 0 : fsBold);
    }
}

// Differs from the separate keys, where an unreadable size or charset keeps the font's value: here
// both become 0. The colour is kept in either form, and the style behind it is still read.
TEST(FontText, BadNumbersGiveZeroBadColourKeepsColour)
{
    TMemIniFile ini;
    ini.WriteString(kSec, u"K"_qs, u"Times,cs,sz,notacolour,StrikeOut"_qs);
    TFont f = SampleFont();
    f.SetColor(clTeal);
    EXPECT_NO_THROW(ReadFontText(ini, f, kSec, u"K"_qs));
    EXPECT_EQ(f.Name(), u"Times"_qs);
    EXPECT_EQ(f.Charset(), 0);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.Color(), clTeal);
    EXPECT_EQ(f.Style(), fsStrikeOut);
}

TEST(FontText, EmptyNameKeepsFace)
{
    TMemIniFile ini;
    ini.WriteString(kSec, u"K"_qs, u",1,9,clBlack,"_qs);
    TFont f = SampleFont();
    ReadFontText(ini, f, kSec, u"K"_qs);
    EXPECT_EQ(f.Name(), u"Arial"_qs);
}

} // namespace

namespace {

// A font of every named colour is saved under the colour's identifier, as the project files
// carry it, and read back from it in any letter case; a colour without a name as its number.
TEST(FontKeys, EveryNamedColourIsSavedByItsIdentifierAndReadInAnyCase)
{
    for (const TNamedColor& named : NamedColors()) {
        SCOPED_TRACE(named.Ident);
        TFont font = SampleFont();
        font.SetColor(named.Color);
        TMemIniFile ini;
        WriteFontKeys(ini, kSec, font, 1);
        const QString ident = QString::fromLatin1(named.Ident);
        EXPECT_EQ(ini.ReadString(kSec, u"FontColor1"_qs, {}), ident);
        for (const QString& text : {ident, ident.toLower(), ident.toUpper()}) {
            ini.WriteString(kSec, u"FontColor1"_qs, text);
            TFont back;
            ReadFontKeys(ini, kSec, back, 1);
            EXPECT_EQ(back.Color(), named.Color) << text.toStdString();
        }
    }
    TFont font = SampleFont();
    // Red is the lowest byte, so 1, 2, 3 is stored in reverse order as 03, 02, 01 under a leading
    // 00.
    font.SetColor(RGBColor(1, 2, 3));
    TMemIniFile ini;
    WriteFontKeys(ini, kSec, font, -1);
    EXPECT_EQ(ini.ReadString(kSec, u"FontColor"_qs, {}), u"0x00030201"_qs);
}

} // namespace
