/*
 * Keeps font heights in device pixels and converts them to and from points through MulDiv, whose
 * rounding decides the results of Size, SetSize and a change of resolution in Assign.
 */
#include "platform/gfx/GraphicsTypes.h"

#include <cstdint>
#include <cstdlib>

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = std::int64_t(a) * std::int64_t(b);
    const std::int64_t divisor = c;
    std::int64_t q = product / divisor;
    const std::int64_t r = product % divisor;
    // Half away from zero, so that point sizes and pixel heights convert as the stored
    // project files expect.
    if (std::llabs(r) * 2 >= std::llabs(divisor))
        q += ((product < 0) != (divisor < 0)) ? -1 : 1;
    return int(q);
}

QString TLogFont::FaceName() const
{
    int n = 0;
    // A name that fills all 32 units has no terminator, so the count must stop there.
    while (n < 32 && lfFaceName[n] != 0)
        ++n;
    return QString(reinterpret_cast<const QChar*>(lfFaceName), n);
}

void TFont::SetName(const QString& name)
{
    if (!name.isEmpty())
        m_data.Name = name;
}

int TFont::Size() const
{
    return -MulDiv(m_data.Height, 72, m_pixelsPerInch);
}

void TFont::SetSize(int size)
{
    // At 96 pixels per inch, 10 points give 960 / 72 = 13 remainder 24, so height -13; Size then
    // rounds -936 / 96 to -10 and returns 10.
    m_data.Height = -MulDiv(size, m_pixelsPerInch, 72);
}

void TFont::Assign(const TFont& source)
{
    const int ppi = m_pixelsPerInch;
    m_data = source.m_data;
    // With equal resolutions the copied height stays exact, free of rounding through points.
    if (source.m_pixelsPerInch != ppi)
        m_data.Height = -MulDiv(source.Size(), ppi, 72);
}

void TFont::AssignLogFont(const TLogFont& logFont)
{
    m_data.Height = logFont.lfHeight;
    SetName(logFont.FaceName());
    TFontStyles style = 0;
    if (logFont.lfWeight >= 600)
        style |= fsBold;
    if (logFont.lfItalic)
        style |= fsItalic;
    if (logFont.lfUnderline)
        style |= fsUnderline;
    if (logFont.lfStrikeOut)
        style |= fsStrikeOut;
    m_data.Style = style;
    m_data.Charset = logFont.lfCharSet;
    m_data.Orientation = logFont.lfEscapement;
}
