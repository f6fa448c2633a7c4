/*
 * Turns TColor values into drawable RGB and into text, and back again. Drawing goes through
 * ColorToRGB, which resolves system colours either from the live Qt palette or from a fixed page
 * table, depending on the scheme. Text goes through ColorTable, searched from the top by value or
 * by name, with hexadecimal or integer text as the fallback for values that have no name. The
 * lookups that return bool write their output argument only on success.
 */
#include "platform/gfx/Color.h"

#include "platform/rtl/Exceptions.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdint>
#include <iterator>
#include <limits>

namespace {

// Every named value appears once, so a name and its value map both ways. The standard colours
// come first, in the order the colour boxes offer them.
constexpr TNamedColor ColorTable[] = {
    {clBlack, "clBlack", "Black", "Black"},
    {clMaroon, "clMaroon", "Maroon", "Maroon"},
    {clGreen, "clGreen", "Green", "Green"},
    {clOlive, "clOlive", "Olive green", "Olive green"},
    {clNavy, "clNavy", "Navy blue", "Navy blue"},
    {clPurple, "clPurple", "Purple", "Purple"},
    {clTeal, "clTeal", "Teal", "Teal"},
    {clGray, "clGray", "Gray", "Gray"},
    {clSilver, "clSilver", "Silver", "Silver"},
    {clRed, "clRed", "Red", "Red"},
    {clLime, "clLime", "Lime", "Lime"},
    {clYellow, "clYellow", "Yellow", "Yellow"},
    {clBlue, "clBlue", "Blue", "Blue"},
    {clFuchsia, "clFuchsia", "Fuchsia", "Fuchsia"},
    {clAqua, "clAqua", "Aqua", "Aqua"},
    {clWhite, "clWhite", "White", "White"},
    {clMoneyGreen, "clMoneyGreen", "Money green", "MoneyGreen"},
    {clSkyBlue, "clSkyBlue", "Sky blue", "SkyBlue"},
    {clCream, "clCream", "Cream", "Cream"},
    {clMedGray, "clMedGray", "Medium gray", "MedGray"},
    {clNone, "clNone", nullptr, nullptr},
    {clDefault, "clDefault", nullptr, nullptr},
    {clScrollBar, "clScrollBar", nullptr, nullptr},
    {clBackground, "clBackground", nullptr, nullptr},
    {clActiveCaption, "clActiveCaption", nullptr, nullptr},
    {clInactiveCaption, "clInactiveCaption", nullptr, nullptr},
    {clMenu, "clMenu", nullptr, nullptr},
    {clWindow, "clWindow", nullptr, nullptr},
    {clWindowFrame, "clWindowFrame", nullptr, nullptr},
    {clMenuText, "clMenuText", nullptr, nullptr},
    {clWindowText, "clWindowText", nullptr, nullptr},
    {clCaptionText, "clCaptionText", nullptr, nullptr},
    {clActiveBorder, "clActiveBorder", nullptr, nullptr},
    {clInactiveBorder, "clInactiveBorder", nullptr, nullptr},
    {clAppWorkSpace, "clAppWorkSpace", nullptr, nullptr},
    {clHighlight, "clHighlight", nullptr, nullptr},
    {clHighlightText, "clHighlightText", nullptr, nullptr},
    {clBtnFace, "clBtnFace", nullptr, nullptr},
    {clBtnShadow, "clBtnShadow", nullptr, nullptr},
    {clGrayText, "clGrayText", nullptr, nullptr},
    {clBtnText, "clBtnText", nullptr, nullptr},
    {clInactiveCaptionText, "clInactiveCaptionText", nullptr, nullptr},
    {clBtnHighlight, "clBtnHighlight", nullptr, nullptr},
    {cl3DDkShadow, "cl3DDkShadow", nullptr, nullptr},
    {cl3DLight, "cl3DLight", nullptr, nullptr},
    {clInfoText, "clInfoText", nullptr, nullptr},
    {clInfoBk, "clInfoBk", nullptr, nullptr},
    {clHotLight, "clHotLight", nullptr, nullptr},
    {clGradientActiveCaption, "clGradientActiveCaption", nullptr, nullptr},
    {clGradientInactiveCaption, "clGradientInactiveCaption", nullptr, nullptr},
    {clMenuHighlight, "clMenuHighlight", nullptr, nullptr},
    {clMenuBar, "clMenuBar", nullptr, nullptr},
};

// Counts the leading rows of ColorTable, clBlack to clMedGray, that have Shown and Boxed texts.
// StandardColors cuts the table at this row, so a standard colour added or removed there must
// change this number too.
constexpr std::size_t StandardColorCount = 20;

// The system colours of a page: a light desktop's, fixed, so that no page takes its ink from
// the desktop it happens to be drawn on. They are what the desktop palette below gives on the
// toolkit's own light palette, so a page looks as it always did on a light desktop.
constexpr TColor PageSystemColors[31] = {
    RGBColor(239, 239, 239), // scroll bar
    RGBColor(159, 159, 159), // background
    RGBColor(48, 140, 198),  // active caption
    RGBColor(239, 239, 239), // inactive caption
    RGBColor(239, 239, 239), // menu
    RGBColor(255, 255, 255), // window
    RGBColor(118, 118, 118), // window frame
    RGBColor(0, 0, 0),       // menu text
    RGBColor(0, 0, 0),       // window text
    RGBColor(255, 255, 255), // caption text
    RGBColor(239, 239, 239), // active border
    RGBColor(239, 239, 239), // inactive border
    RGBColor(159, 159, 159), // application work space
    RGBColor(48, 140, 198),  // highlight
    RGBColor(255, 255, 255), // highlight text
    RGBColor(239, 239, 239), // button face
    RGBColor(184, 184, 184), // button shadow
    RGBColor(190, 190, 190), // grey text
    RGBColor(0, 0, 0),       // button text
    RGBColor(0, 0, 0),       // inactive caption text
    RGBColor(255, 255, 255), // button highlight
    RGBColor(118, 118, 118), // 3D dark shadow
    RGBColor(202, 202, 202), // 3D light
    RGBColor(0, 0, 0),       // info text
    RGBColor(255, 255, 220), // info background
    RGBColor(0, 0, 0),       // (no colour has index 25)
    RGBColor(0, 0, 255),     // hot light
    RGBColor(48, 140, 198),  // gradient active caption
    RGBColor(239, 239, 239), // gradient inactive caption
    RGBColor(48, 140, 198),  // menu highlight
    RGBColor(239, 239, 239), // menu bar
};

// Each system colour index stands for the palette entry that plays the same part in a Qt style.
QColor DesktopSystemColor(int index)
{
    // Without a GUI application object there is no application palette to ask, so a default-built
    // palette stands in.
    const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
    // Reads the active group; the cases for inactive captions, the inactive border and grey text
    // ask the palette for their own group instead.
    auto role = [&](QPalette::ColorRole r) { return palette.color(QPalette::Active, r); };
    switch (index) {
    case 0:
        return role(QPalette::Button);
    case 1:
        return role(QPalette::Dark);
    case 2:
        return role(QPalette::Highlight);
    case 3:
        return palette.color(QPalette::Inactive, QPalette::Window);
    case 4:
        return role(QPalette::Window);
    case 5:
        return role(QPalette::Base);
    case 6:
        return role(QPalette::Shadow);
    case 7:
        return role(QPalette::WindowText);
    case 8:
        return role(QPalette::Text);
    case 9:
        return role(QPalette::HighlightedText);
    case 10:
        return role(QPalette::Window);
    case 11:
        return palette.color(QPalette::Inactive, QPalette::Window);
    case 12:
        return role(QPalette::Dark);
    case 13:
        return role(QPalette::Highlight);
    case 14:
        return role(QPalette::HighlightedText);
    case 15:
        return role(QPalette::Button);
    case 16:
        return role(QPalette::Mid);
    case 17:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18:
        return role(QPalette::ButtonText);
    case 19:
        return palette.color(QPalette::Inactive, QPalette::WindowText);
    case 20:
        return role(QPalette::Light);
    case 21:
        return role(QPalette::Shadow);
    case 22:
        return role(QPalette::Midlight);
    case 23:
        return role(QPalette::ToolTipText);
    case 24:
        return role(QPalette::ToolTipBase);
    case 26:
        return role(QPalette::Link);
    case 27:
        return role(QPalette::Highlight);
    case 28:
        return palette.color(QPalette::Inactive, QPalette::Window);
    case 29:
        return role(QPalette::Highlight);
    case 30:
        return role(QPalette::Window);
    default:
        // Index 25 and everything from 31 to 255 end here, giving the same black that ColorToRGB
        // gives those indexes for a page.
        return QColor(Qt::black);
    }
}

// Folds only A to Z, so the result does not depend on the locale and accented letters must match
// exactly. The length test comes first because the loop indexes both texts by the length of the
// first.
bool EqualsAsciiNoCase(const QString& a, const char* b)
{
    const QLatin1StringView bv(b);
    if (a.size() != bv.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        // The step through unsigned char keeps a byte above 0x7F from being sign-extended into a
        // different 16-bit value.
        char16_t y = char16_t(static_cast<unsigned char>(bv[i].toLatin1()));
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Knows nothing of the base: a letter gives 10 to 15 even in decimal text, and the caller rejects
// digits too large for its base. Any other character gives -1.
int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Leading spaces, a sign, then decimal digits or hex digits after $, 0x, 0X, x or X, and
// nothing after them. Hex texts may fill all 32 bits (0xFF000008 is clWindowText); decimal
// texts must fit a signed 32-bit value.
bool ParseColorInteger(const QString& text, TColor& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only spaces are skipped, not tabs. Spaces after the digits fail later, as DigitValue returns
    // -1 for them.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        // Needs a second character, so a lone "0" falls through and is read as a decimal zero.
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    // Refuses texts that have no digits at all: empty, only spaces, a lone sign or a bare prefix
    // such as "$".
    if (i >= n)
        return false;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int d = DigitValue(text[i].unicode());
        if (d < 0 || d >= base)
            return false;
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(d);
        // Checking after each digit keeps the magnitude within 32 bits before the next
        // multiplication, so the 64-bit value cannot wrap however long the text is.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (base == 10) {
        // The negative range reaches one further: "-2147483648" is accepted while "2147483648" is
        // refused.
        const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
        if (magnitude > limit)
            return false;
    }
    // Negation is done on unsigned bits, where wrapping is defined: "-1" becomes 0xFFFFFFFF, and
    // "-$FF" becomes 0xFFFFFF01.
    const std::uint32_t bits =
        negative ? std::uint32_t(0u - std::uint32_t(magnitude)) : std::uint32_t(magnitude);
    value = TColor(bits);
    return true;
}


} // namespace

TColor ColorToRGB(TColor color, TColorScheme scheme)
{
    if (color == clNone)
        return clWhite;
    if (color == clDefault)
        return clBlack;
    if (IsSystemColor(color)) {
        // IsSystemColor tests only the top byte, so the index can be anything from 0 to 255 and
        // bits 8 to 23 are ignored: 0xFF000108 resolves like clWindowText, index 8.
        const int index = color & 0xFF;
        if (scheme == TColorScheme::Desktop)
            return QColorToColor(DesktopSystemColor(index));
        return index < int(std::size(PageSystemColors)) ? PageSystemColors[index] : clBlack;
    }
    // Drops whatever the top byte holds: 0x02FF0000 becomes 0x00FF0000, which is clBlue.
    return color & 0x00FFFFFF;
}

QColor ColorToQColor(TColor color, TColorScheme scheme)
{
    const TColor rgb = ColorToRGB(color, scheme);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Converts to RGB first, since a QColor may be held in another model such as HSV. Alpha is lost,
// and the top byte of the result is zero, so it is a plain colour and not a system one.
TColor QColorToColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return RGBColor(c.red(), c.green(), c.blue());
}

// Compares the stored value, not the resolved one: clWindowText keeps its own name although it is
// drawn black on a page.
bool ColorToIdent(TColor color, QString& name)
{
    for (const TNamedColor& entry : ColorTable) {
        if (entry.Color == color) {
            name = QString::fromLatin1(entry.Ident);
            return true;
        }
    }
    return false;
}

bool IdentToColor(const QString& name, TColor& color)
{
    for (const TNamedColor& entry : ColorTable) {
        if (EqualsAsciiNoCase(name, entry.Ident)) {
            color = entry.Color;
            return true;
        }
    }
    return false;
}

QString ColorToString(TColor color)
{
    QString name;
    if (ColorToIdent(color, name))
        return name;
    // The unsigned cast prints the 32-bit pattern, as system colours are negative TColor values.
    // Upper-casing also turns the prefix into "0X", so it is put back: RGBColor(10, 11, 12) gives
    // "0x000C0B0A", which StringToColor can read.
    return QStringLiteral("0x%1")
        .arg(std::uint32_t(color), 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(0, 2, QStringLiteral("0x"));
}

TColor StringToColor(const QString& text)
{
    // Names are tried before numbers and must match whole, so leading spaces are accepted only in
    // front of a number.
    TColor color = 0;
    if (IdentToColor(text, color))
        return color;
    if (ParseColorInteger(text, color))
        return color;
    // Reached for malformed text and for numbers out of range alike; the message quotes the text
    // as given.
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

std::span<const TNamedColor> NamedColors()
{
    // The span views the static table, so it stays valid for the life of the program.
    return ColorTable;
}

std::span<const TNamedColor> StandardColors()
{
    return std::span<const TNamedColor>(ColorTable).first(StandardColorCount);
}

QString ColorBoxName(const TNamedColor& color)
{
    // Takes the row itself and does no search; a row whose Boxed is null gives an empty text.
    return QString::fromLatin1(color.Boxed);
}

QString ColorDisplayName(TColor color)
{
    // Searching only the standard rows means Shown is not null in any row compared or returned.
    for (const TNamedColor& entry : StandardColors())
        if (entry.Color == color)
            return QString::fromLatin1(entry.Shown);
    return QString();
}

bool DisplayNameToColor(const QString& name, TColor& color)
{
    for (const TNamedColor& entry : StandardColors()) {
        // Matches Shown and not Boxed, so "Money green" is found while "MoneyGreen" is not.
        if (name == QLatin1StringView(entry.Shown)) {
            color = entry.Color;
            return true;
        }
    }
    return false;
}
