#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// A colour as the project files carry it: 0x00BBGGRR for a plain colour (red in the lowest
// byte), 0xFF0000nn for the system colour with index nn, and two special values.
using TColor = std::int32_t;

inline constexpr TColor RGBColor(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

inline constexpr int GetRValue(TColor c)
{
    return c & 0xFF;
}
inline constexpr int GetGValue(TColor c)
{
    return (c >> 8) & 0xFF;
}
inline constexpr int GetBValue(TColor c)
{
    return (c >> 16) & 0xFF;
}

inline constexpr TColor SystemColor(int index)
{
    return TColor(0xFF000000u | std::uint32_t(index));
}

inline constexpr TColor clBlack = RGBColor(0, 0, 0);
inline constexpr TColor clMaroon = RGBColor(128, 0, 0);
inline constexpr TColor clGreen = RGBColor(0, 128, 0);
inline constexpr TColor clOlive = RGBColor(128, 128, 0);
inline constexpr TColor clNavy = RGBColor(0, 0, 128);
inline constexpr TColor clPurple = RGBColor(128, 0, 128);
inline constexpr TColor clTeal = RGBColor(0, 128, 128);
inline constexpr TColor clGray = RGBColor(128, 128, 128);
inline constexpr TColor clSilver = RGBColor(192, 192, 192);
inline constexpr TColor clRed = RGBColor(255, 0, 0);
inline constexpr TColor clLime = RGBColor(0, 255, 0);
inline constexpr TColor clYellow = RGBColor(255, 255, 0);
inline constexpr TColor clBlue = RGBColor(0, 0, 255);
inline constexpr TColor clFuchsia = RGBColor(255, 0, 255);
inline constexpr TColor clAqua = RGBColor(0, 255, 255);
inline constexpr TColor clWhite = RGBColor(255, 255, 255);
inline constexpr TColor clMoneyGreen = RGBColor(192, 220, 192);
inline constexpr TColor clSkyBlue = RGBColor(166, 202, 240);
inline constexpr TColor clCream = RGBColor(255, 251, 240);
inline constexpr TColor clMedGray = RGBColor(160, 160, 164);

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);
inline constexpr TColor clHotLight = SystemColor(26);
inline constexpr TColor clGradientActiveCaption = SystemColor(27);
inline constexpr TColor clGradientInactiveCaption = SystemColor(28);
inline constexpr TColor clMenuHighlight = SystemColor(29);
inline constexpr TColor clMenuBar = SystemColor(30);

inline constexpr bool IsSystemColor(TColor c)
{
    return (std::uint32_t(c) & 0xFF000000u) == 0xFF000000u;
}

// Where a system colour takes its value. A window and its controls follow the desktop's
// palette, dark or light. A page (the graph view, an export, a print, a copy) is the user's
// document: it shows the same on every desktop, so its system colours are those of a light
// desktop (window text black on white), whatever palette the desktop runs. Every conversion
// names the one it means; a canvas device is made for one of them.
enum class TColorScheme
{
    Desktop,
    Page,
};

// The plain 0x00BBGGRR value of a colour; system colours are looked up in the scheme's palette,
// clNone gives white and clDefault black (what they stand for when something is drawn).
TColor ColorToRGB(TColor color, TColorScheme scheme);

// The colour as Qt draws it (always opaque).
QColor ColorToQColor(TColor color, TColorScheme scheme);
TColor QColorToColor(const QColor& color);

// The colour's name when it has one ("clRed"), else "0x" and eight upper-case hex digits.
QString ColorToString(TColor color);

// Reads a colour name (any ASCII letter case) or an integer text (decimal, or hexadecimal after
// "$", "0x", "0X", "x" or "X"); raises EConvertError for anything else.
TColor StringToColor(const QString& text);

// Non-raising forms of the two name lookups; the integer fallback is not tried.
bool ColorToIdent(TColor color, QString& name);
bool IdentToColor(const QString& name, TColor& color);

// The one table of named colours. Each is spelt as a project or settings file carries it, its
// identifier ("clMoneyGreen", read in any ASCII letter case); the twenty standard colours a
// colour box offers are spelt too as the option dialog's boxes show them ("Money green") and as
// the parameter editor's boxes do ("MoneyGreen"), both null for the other colours.
struct TNamedColor
{
    TColor Color;
    const char* Ident;
    const char* Shown;
    const char* Boxed;
};
// Every named colour, the standard ones first.
std::span<const TNamedColor> NamedColors();
// The twenty standard colours, in the order the colour boxes offer them.
std::span<const TNamedColor> StandardColors();
// The word the parameter editor's colour box shows for a named colour.
QString ColorBoxName(const TNamedColor& color);
// The shown words of a standard colour, or an empty text for any other colour.
QString ColorDisplayName(TColor color);
// The standard colour shown as the given words (exact case), or false.
bool DisplayNameToColor(const QString& name, TColor& color);
