/*
 * Holds the calculations behind the parameter editor: packing style fields into one integer,
 * turning an example time into a format, building input masks, widening year patterns, splitting
 * and joining escaped lines, and reading an alignment from an origin code. The functions share no
 * changing state and can be called in any order. The example texts and the token table have to fit
 * each other, since TimeFormatFromExample replaces only the numbers and words in that table.
 */
#include "dialogs/EditRules.h"

#include <cmath>

std::int32_t EncodeShownMarkCode(int kind, double size, double width)
{
    // Kind 2, size 5 and width 1 give 2005001. The sum has to fit 32 bits, because converting a
    // larger double is undefined.
    return static_cast<std::int32_t>(std::trunc(kind * 1000000.0 + size * 1000.0 + width));
}

std::int32_t EncodeShownLineCode(int type, int curve, double width, double pitch)
{
    // The 64-bit head keeps the products from overflowing, but the total still has to fit 32 bits.
    // Type 3, curve 2, width 4 and pitch 5 give 302004005.
    const std::int64_t head = std::int64_t{type} * 100000000 + std::int64_t{curve} * 1000000;
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(head) + width * 1000.0 + pitch));
}

const std::array<QString, 12> TimeFormatExamples = {
    QStringLiteral("1997-03-04"),   QStringLiteral("1997/3/4"),     QStringLiteral("1997/3/4 1:30 PM"),
    QStringLiteral("1997/3/4 13:30"), QStringLiteral("3/4"),        QStringLiteral("Mar. 4, 97"),
    QStringLiteral("March 04, 1997"), QStringLiteral("13:30"),      QStringLiteral("1:30 pm"),
    QStringLiteral("13:30:55"),     QStringLiteral("PM1:30:55"),    QStringLiteral("13:30:55.456"),
};

namespace {

struct TTimeToken
{
    const char16_t* Sample;
    const char16_t* Pattern;
    // Keeps PM and pm apart. Without it the pm entry would also match inside the AM/PM just
    // inserted.
    bool ExactCase;
};

// In this order: longer numbers before the numbers they contain, full names before their
// short forms, and the quoting of date words before "''" joins neighbouring quoted words.
constexpr TTimeToken TimeTokens[] = {
    {u"1997", u"yyyy", false}, {u"97", u"yy", false},        {u"09", u"ee", false},
    {u"9", u"E", false},       {u"平成", u"gg", false},      {u"平", u"G", false},
    {u"March", u"mmmm", false}, {u"Mar", u"mmm", false},     {u"03", u"mm", false},
    {u"04", u"dd", false},     {u"13", u"h", false},         {u"30", u"nn", false},
    {u"55", u"ss", false},     {u"456", u"zzz", false},      {u"3", u"m", false},
    {u"4", u"d", false},       {u"1", u"h", false},          {u"PM", u"AM/PM", true},
    {u"pm", u"am/pm", true},   {u"火曜日", u"aaaa", false},  {u"火", u"aaa", false},
    {u"\\n", u"'\\n'", false}, {u"年", u"'年'", false},      {u"月", u"'月'", false},
    {u"日", u"'日'", false},   {u"時", u"'時'", false},      {u"分", u"'分'", false},
    {u"秒", u"'秒'", false},   {u"''", u"", false},
};

} // namespace

QString TimeFormatFromExample(const QString& example)
{
    QString text = example;
    // Each replacement works on the result of the one before. In 1997/3/4 1:30 PM the 30 turns to
    // nn before the lone 3 turns to m, and the end result is yyyy/m/d h:nn AM/PM.
    for (const TTimeToken& token : TimeTokens)
        text.replace(QString::fromUtf16(token.Sample), QString::fromUtf16(token.Pattern),
                     token.ExactCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return text;
}

QString TimeEditMask(const QString& text)
{
    QString mask;
    mask.reserve(text.size() + 4);
    for (QChar c : text)
        mask.append(c >= QLatin1Char('0') && c <= QLatin1Char('9') ? QLatin1Char('0') : c);
    // 13:30:55 becomes 00:00:00cccc, while 13:30:55.456 becomes 00:00:00.000 with nothing
    // appended.
    if (!text.contains(QLatin1Char('.')))
        mask.append(QLatin1String("cccc"));
    return mask;
}

QString WithFourDigitYears(const QString& dateFormat)
{
    QString out;
    out.reserve(dateFormat.size() + 2);
    for (qsizetype i = 0; i < dateFormat.size();) {
        const QChar c = dateFormat[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text is written as it stands, whatever letters it holds.
            const qsizetype close = dateFormat.indexOf(c, i + 1);
            // A quote that is not closed runs to the end of the text.
            const qsizetype end = close < 0 ? dateFormat.size() : close + 1;
            out += QStringView(dateFormat).mid(i, end - i);
            i = end;
            continue;
        }
        if (c.toLower() != QLatin1Char('y')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < dateFormat.size() && dateFormat[end].toLower() == QLatin1Char('y'))
            ++end;
        // A run of four or more keeps its own letters; a shorter one is replaced whole, so yy/m/d
        // becomes yyyy/m/d.
        out += end - i >= 4 ? QStringView(dateFormat).mid(i, end - i) : QStringView(u"yyyy");
        i = end;
    }
    return out;
}

QStringList SplitEscapedLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('n')) {
            lines.append(text.mid(start, i - start));
            i += 2;
            start = i;
        } else {
            // The escaped character belongs to the line and never starts a separator.
            i += 2;
        }
    }
    // A lone backslash at the end takes i one past the size, but the last line is cut from start,
    // so the backslash stays in it.
    lines.append(text.mid(start));
    return lines;
}

QString JoinEscapedLines(const QStringList& lines)
{
    return lines.join(QLatin1String("\\n"));
}

TLineAlign AlignOfOrigin(int code)
{
    // The remainder of a negative code is zero or negative in C++, so -1 falls to the default;
    // code 5 gives 2, right.
    switch (code % 3) {
    case 1: return TLineAlign::Centre;
    case 2: return TLineAlign::Right;
    default: return TLineAlign::Left;
    }
}
