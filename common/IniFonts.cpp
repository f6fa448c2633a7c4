/*
 * Keeps a font in an ini file, either as five keys or as one comma-text value, and reads it back.
 * Both layouts share the colour text and the style words, so a change to either affects both. Each
 * writer has a reader that must use the same key names or the same entry order. Reading changes
 * the font passed in property by property, so what cannot be taken from the file may stay as the
 * caller set it.
 */
#include "common/IniFonts.h"

#include "platform/gfx/Color.h"
#include "platform/gfx/GraphicsTypes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

namespace {

// Readers pass this as the default of keys whose absence must leave the font unchanged.
const QString kNotFound = QStringLiteral("NotFound");

// Index 0 gives the plain key names just as -1 does; index 3 gives FontName3.
QString KeySuffix(int index)
{
    return index >= 1 ? QString::number(index) : QString();
}

// A damaged colour entry must not stop a project from opening, so a text that is neither a
// colour name nor an integer simply leaves the colour as it was.
void SetColorFromText(TFont& font, const QString& text)
{
    // StringToColor throws before SetColor is reached, which is why the old colour survives. Other
    // exceptions pass through.
    try {
        font.SetColor(StringToColor(text));
    } catch (const EConvertError&) {
    }
}

} // namespace

QString FontStyleToText(unsigned char style)
{
    QString text;
    if (style & fsBold)
        text += QStringLiteral("Bold ");
    if (style & fsItalic)
        text += QStringLiteral("Italic ");
    if (style & fsUnderline)
        text += QStringLiteral("Underline ");
    if (style & fsStrikeOut)
        text += QStringLiteral("StrikeOut");
    // Removes the space left behind when StrikeOut is not the last word, as in "Bold ".
    return text.trimmed();
}

unsigned char TextToFontStyle(const QString& text)
{
    // Starts from no style, so an empty text clears all four and unknown words are ignored.
    unsigned char style = 0;
    if (text.contains(QStringLiteral("Bold")))
        style |= fsBold;
    if (text.contains(QStringLiteral("Italic")))
        style |= fsItalic;
    if (text.contains(QStringLiteral("Underline")))
        style |= fsUnderline;
    if (text.contains(QStringLiteral("StrikeOut")))
        style |= fsStrikeOut;
    return style;
}

void WriteFontKeys(TMemIniFile& ini, const QString& section, const TFont& font, int index)
{
    const QString suffix = KeySuffix(index);
    ini.WriteString(section, QStringLiteral("FontName") + suffix, font.Name());
    ini.WriteInteger(section, QStringLiteral("FontCharset") + suffix, font.Charset());
    ini.WriteInteger(section, QStringLiteral("FontSize") + suffix, font.Size());
    ini.WriteString(section, QStringLiteral("FontColor") + suffix, ColorToString(font.Color()));
    ini.WriteString(section, QStringLiteral("FontStyle") + suffix, FontStyleToText(font.Style()));
}

void ReadFontKeys(const TMemIniFile& ini, const QString& section, TFont& font, int index)
{
    const QString suffix = KeySuffix(index);
    // The font's own value serves as the default, so a missing key sets what is already there.
    font.SetName(ini.ReadString(section, QStringLiteral("FontName") + suffix, font.Name()));
    font.SetCharset(
        std::uint8_t(ini.ReadInteger(section, QStringLiteral("FontCharset") + suffix, font.Charset())));
    font.SetSize(ini.ReadInteger(section, QStringLiteral("FontSize") + suffix, font.Size()));
    // A marker as default lets a missing key skip the colour conversion altogether.
    const QString color = ini.ReadString(section, QStringLiteral("FontColor") + suffix, kNotFound);
    if (color != kNotFound)
        SetColorFromText(font, color);
    const QString style = ini.ReadString(section, QStringLiteral("FontStyle") + suffix, kNotFound);
    // An empty style text is not the marker: it sets the font to no style.
    if (style != kNotFound)
        font.SetStyle(TextToFontStyle(style));
}

void WriteFontText(TMemIniFile& ini, const TFont& font, const QString& section, const QString& key)
{
    // The order is fixed, since ReadFontText goes by position. Comma text quotes an entry with
    // spaces, so "Bold Italic" remains one entry.
    TStringList entries;
    entries.Add(font.Name());
    entries.Add(QString::number(font.Charset()));
    entries.Add(QString::number(font.Size()));
    entries.Add(ColorToString(font.Color()));
    entries.Add(FontStyleToText(font.Style()));
    ini.WriteString(section, key, entries.CommaText());
}

void ReadFontText(const TMemIniFile& ini, TFont& font, const QString& section, const QString& key)
{
    TStringList entries;
    entries.SetCommaText(ini.ReadString(section, key, kNotFound));
    // A missing key reads as the marker, which is a single entry, and so ends here too.
    if (entries.Count() <= 3)
        return;
    // A value of four entries is an old one without style: it reads as no style.
    entries.Add(QString());
    // With five entries stored, the empty one just added is the sixth and is not read.
    font.SetName(entries[0]);
    // Unlike in ReadFontKeys, the fallback for an unreadable charset or size is 0, not the font's
    // current value.
    font.SetCharset(std::uint8_t(StrToIntDef(entries[1], 0)));
    font.SetSize(StrToIntDef(entries[2], 0));
    SetColorFromText(font, entries[3]);
    font.SetStyle(TextToFontStyle(entries[4]));
}
