#include "platform/gfx/Color.h"

#include "platform/rtl/Exceptions.h"

#include <QGuiApplication>
#include <QPalette>

#include <cstdint>
#include <limits>

namespace {

struct TColorName
{
    TColor Color;
    const char* Name;
};

// Every named value appears once, so a name and its value map both ways.
const TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
};

// Each system colour index stands for the palette entry that plays the same part in a Qt style.
QColor SystemQColor(int index)
{
    const QPalette palette = qGuiApp ? QGuiApplication::palette() : QPalette();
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
        return QColor(Qt::black);
    }
}

bool EqualsAsciiNoCase(const QString& a, const char* b)
{
    const QLatin1StringView bv(b);
    if (a.size() != bv.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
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
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    if (i >= n)
        return false;
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int d = DigitValue(text[i].unicode());
        if (d < 0 || d >= base)
            return false;
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(d);
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (base == 10) {
        const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
        if (magnitude > limit)
            return false;
    }
    const std::uint32_t bits =
        negative ? std::uint32_t(0u - std::uint32_t(magnitude)) : std::uint32_t(magnitude);
    value = TColor(bits);
    return true;
}

const std::vector<TColorDisplayName> DisplayNames = {
    {clBlack, "Black"},
    {clMaroon, "Maroon"},
    {clGreen, "Green"},
    {clOlive, "Olive green"},
    {clNavy, "Navy blue"},
    {clPurple, "Purple"},
    {clTeal, "Teal"},
    {clGray, "Gray"},
    {clSilver, "Silver"},
    {clRed, "Red"},
    {clLime, "Lime"},
    {clYellow, "Yellow"},
    {clBlue, "Blue"},
    {clFuchsia, "Fuchsia"},
    {clAqua, "Aqua"},
    {clWhite, "White"},
    {clMoneyGreen, "Money green"},
    {clSkyBlue, "Sky blue"},
    {clCream, "Cream"},
    {clMedGray, "Medium gray"},
};

} // namespace

TColor ColorToRGB(TColor color)
{
    if (color == clNone)
        return clWhite;
    if (color == clDefault)
        return clBlack;
    if (IsSystemColor(color))
        return QColorToColor(SystemQColor(color & 0xFF));
    return color & 0x00FFFFFF;
}

QColor ColorToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QColorToColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return RGBColor(c.red(), c.green(), c.blue());
}

bool ColorToIdent(TColor color, QString& name)
{
    for (const auto& entry : ColorNames) {
        if (entry.Color == color) {
            name = QString::fromLatin1(entry.Name);
            return true;
        }
    }
    return false;
}

bool IdentToColor(const QString& name, TColor& color)
{
    for (const auto& entry : ColorNames) {
        if (EqualsAsciiNoCase(name, entry.Name)) {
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
    return QStringLiteral("0x%1")
        .arg(std::uint32_t(color), 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(0, 2, QStringLiteral("0x"));
}

TColor StringToColor(const QString& text)
{
    TColor color = 0;
    if (IdentToColor(text, color))
        return color;
    if (ParseColorInteger(text, color))
        return color;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

const std::vector<TColorDisplayName>& StandardColorDisplayNames()
{
    return DisplayNames;
}

QString ColorDisplayName(TColor color)
{
    for (const auto& entry : DisplayNames)
        if (entry.Color == color)
            return QString::fromLatin1(entry.Name);
    return QString();
}

bool DisplayNameToColor(const QString& name, TColor& color)
{
    for (const auto& entry : DisplayNames) {
        if (name == QLatin1StringView(entry.Name)) {
            color = entry.Color;
            return true;
        }
    }
    return false;
}
