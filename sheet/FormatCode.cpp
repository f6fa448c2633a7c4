#include "sheet/Workbook.h"

#include "platform/rtl/DateTimeText.h"

namespace {

bool StartsWithAt(const QString& text, qsizetype pos, QStringView word)
{
    return QStringView(text).mid(pos).startsWith(word, Qt::CaseInsensitive);
}

// Whether a format code shows a date or a time: it must hold a date or time element of its own
// notation outside quoted text, bracketed tags ([Red], [$-411], [DBNum1]), escaped characters
// and the fill and spacing codes. Letters there are literal or colour names, the "E+"/"E-" of a
// scientific code is an exponent and "General" is the general number format; none of them
// makes a number a date.
bool HoldsDateTimeElement(const QString& code)
{
    const qsizetype n = code.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'\\' || c == u'_' || c == u'*') {
            i += 2;
            continue;
        }
        if (StartsWithAt(code, i, u"general")) {
            i += 7;
            continue;
        }
        const char16_t lower = c.toLower().unicode();
        if (lower == u'e' && i + 1 < n && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            i += 2;
            continue;
        }
        switch (lower) {
        case u'y':
        case u'm':
        case u'd':
        case u'h':
        case u's':
        case u'g':
        case u'e':
            return true;
        default:
            break;
        }
        if (StartsWithAt(code, i, u"am/pm") || StartsWithAt(code, i, u"a/p") || StartsWithAt(code, i, u"aaa"))
            return true;
        ++i;
    }
    return false;
}

} // namespace

QString TWorkbook::ConvertExcelFormat(QString code)
{
    // Elapsed hours or minutes before a colon and month names have no counterpart in the
    // display patterns; such cells show their plain number.
    const QString lower = code.toLower();
    if (lower.contains(u"h]:") || lower.contains(u"m]:") || lower.contains(u"mmm"))
        return QString();

    if (!HoldsDateTimeElement(code))
        return QString();
    // A code that formatting leaves as it is (but for its quotes) shows no moment either; and
    // one the formatter cannot write at all is no pattern.
    try {
        QString unquoted = code;
        unquoted.remove(u'"');
        if (FormatDateTime(code, Now()) == unquoted)
            return QString();
    } catch (...) {
        return QString();
    }

    const qsizetype cut = code.indexOf(u";@");
    if (cut >= 0)
        code.truncate(cut);

    // Bracketed tags outside quoted text: a locale tag only chooses the book's language (the
    // pattern follows the user's), and colours and conditions have no place in a date pattern.
    // Elapsed times, the one tag that shows a value, were turned away above.
    for (qsizetype i = 0; i < code.size();) {
        if (code[i] == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            i = end < 0 ? code.size() : end + 1;
        } else if (code[i] == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            code.remove(i, close < 0 ? code.size() - i : close - i + 1);
        } else {
            ++i;
        }
    }

    struct TReplacement
    {
        const char16_t* From;
        const char16_t* To;
        Qt::CaseSensitivity Case;
    };
    // Order matters: the longer forms go first so that "mm" becomes "nn" as a whole, the
    // minute forms before the escaped minute unit is quoted, and the backslashes last.
    static const TReplacement replacements[] = {
        {u"\\年", u"'年'", Qt::CaseSensitive},       {u"\\月", u"'月'", Qt::CaseSensitive},
        {u"\\日", u"'日'", Qt::CaseSensitive},       {u"\\時", u"'時'", Qt::CaseSensitive},
        {u"mm\\分", u"nn'分'", Qt::CaseInsensitive}, {u"m\\分", u"n'分'", Qt::CaseInsensitive},
        {u"mm:", u"nn:", Qt::CaseInsensitive},       {u":mm", u":nn", Qt::CaseInsensitive},
        {u"m:", u"n:", Qt::CaseInsensitive},         {u":m", u":n", Qt::CaseInsensitive},
        {u"\\分", u"'分'", Qt::CaseSensitive},       {u"\\秒", u"'秒'", Qt::CaseSensitive},
        {u"ss.000", u"ss.zzz", Qt::CaseInsensitive}, {u"ss.00", u"ss.zzz", Qt::CaseInsensitive},
        {u"ss.0", u"ss.zzz", Qt::CaseInsensitive},   {u"aaaa", u"dddd", Qt::CaseSensitive},
        {u"aaa", u"ddd", Qt::CaseSensitive},         {u"\\", u"", Qt::CaseSensitive},
    };
    for (const TReplacement& r : replacements)
        code.replace(QString::fromUtf16(r.From), QString::fromUtf16(r.To), r.Case);
    return code;
}
