#include "common/unreferenced/TitleText.h"

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

namespace {

// Stands for "no character" before the first word and after the last.
constexpr char32_t kNone = 0xFFFFFFFF;

bool IsSeparator(char32_t c)
{
    switch (c) {
    case U' ':
    case U'.':
    case U',':
    case U':':
    case U';':
    case U'&':
    case U'[':
    case U']':
    case U'(':
    case U')':
    case U'<':
    case U'>':
    case U'{':
    case U'}':
    case U'/':
    case U'-':
    case U'\n':
    case U'\r':
    case U'\t':
    case U'"':
        return true;
    default:
        return false;
    }
}

bool IsOpener(char32_t c)
{
    switch (c) {
    case U'[':
    case U'(':
    case U'<':
    case U'{':
    case U'"':
    case U'\'':
    case U'\n':
    case U'\r':
    case U'\t':
        return true;
    default:
        return false;
    }
}

bool IsCloser(char32_t c)
{
    switch (c) {
    case U']':
    case U')':
    case U'>':
    case U'}':
    case U'"':
    case U'\'':
        return true;
    default:
        return false;
    }
}

// Equal when only the case of ASCII letters differs.
bool SameAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// The code point starting at index i (a lone surrogate stands for itself).
char32_t CodePointAt(const QString& s, qsizetype i, int* units = nullptr)
{
    qsizetype end = i;
    const char32_t c = NextCharacter(s, end);
    if (units)
        *units = static_cast<int>(end - i);
    return c;
}

bool IsLower(const QString& s, qsizetype i)
{
    return QChar::isLower(CodePointAt(s, i));
}

// Writes a code point over the one at index i, which takes the same number of units.
void PutCodePoint(QString& s, qsizetype i, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        s[i] = QChar(QChar::highSurrogate(c));
        s[i + 1] = QChar(QChar::lowSurrogate(c));
    } else {
        s[i] = QChar(char16_t(c));
    }
}

// Lower or upper case by the simple one-to-one mapping, so the text keeps its length ("İ"
// would grow under the full mapping) and a word can be written back in place.
QString MapCaseInPlace(QString s, bool upper)
{
    for (qsizetype i = 0; i < s.size();) {
        int units = 1;
        const char32_t c = CodePointAt(s, i, &units);
        const char32_t m = upper ? QChar::toUpper(c) : QChar::toLower(c);
        if (m != c && QChar::requiresSurrogates(m) == (units == 2))
            PutCodePoint(s, i, m);
        i += units;
    }
    return s;
}

// The word's letter raised at index j: the Latin-1 letters by their fixed offset, every other
// lower-case letter by its Unicode upper case (an offset of 32 would corrupt it).
void RaiseLetter(QString& r, qsizetype j)
{
    int units = 1;
    const char32_t c = CodePointAt(r, j, &units);
    if (!QChar::isLower(c))
        return;
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE)) {
        r[j] = QChar(char16_t(c - 32));
        return;
    }
    const char32_t upper = QChar::toUpper(c);
    if (upper != c && QChar::requiresSurrogates(upper) == (units == 2))
        PutCodePoint(r, j, upper);
}

QString Replacement(const QString& w, qsizetype start, char32_t before, char32_t after,
                    const TStringList* exceptions)
{
    QString r;
    if (exceptions) {
        if (SameAscii(w, u"w") && after == U'/') {
            r = QStringLiteral("w");
        } else {
            const bool skipList = (SameAscii(w, u"a") && after != U' ') ||
                                  (SameAscii(w, u"US") && !IsCloser(after)) ||
                                  (SameAscii(w, u"La") && after == U'-');
            if (!skipList) {
                for (int k = 0; k < exceptions->Count(); ++k) {
                    if (SameAscii(exceptions->Strings(k), w)) {
                        r = exceptions->Strings(k);
                        break;
                    }
                }
            }
        }
    }
    bool capitalise = r.isEmpty() || (IsLower(r, 0) && (before == kNone || IsOpener(before)));
    // A parenthesis that opens the whole text does not count.
    if (capitalise && start > 1 && before == U'(' && (r == u"with" || (r == u"w" && after == U'/')))
        capitalise = false;
    if (!capitalise)
        return r;

    r = w;
    const qsizetype n = r.size();
    qsizetype j = 0;
    while (j < n - 1 && IsOpener(r[j].unicode()))
        ++j;
    bool hasLower = false;
    bool hasUpper = false;
    for (qsizetype k = j + 1; k < n && !(hasLower && hasUpper); ++k) {
        hasLower = hasLower || r[k].isLower();
        hasUpper = hasUpper || r[k].isUpper();
    }
    if (hasUpper && !hasLower)
        r = MapCaseInPlace(w, false);
    RaiseLetter(r, j);
    return r;
}

// Upper case of the first count units, enough for the article test.
QString UpperHead(const QString& text, qsizetype count)
{
    return MapCaseInPlace(text.left(count), true);
}

// Length of the leading article with its blank: 2, 4 or 0.
qsizetype ArticleLength(const QString& text)
{
    const QString head = UpperHead(text, 4);
    if (head.startsWith(u"A "))
        return 2;
    if (head.startsWith(u"THE "))
        return 4;
    return 0;
}

} // namespace

QString CapitalizeWords(const QString& text, const TStringList* exceptions)
{
    QString s = text;
    const qsizetype length = s.size();
    qsizetype start = 0; // first unit of the current word
    char32_t before = kNone;
    for (qsizetype i = 0; i <= length && start < length; ++i) {
        if (i < length && s[i].isHighSurrogate() && i + 1 < length && s[i + 1].isLowSurrogate()) {
            ++i; // a pair is one character, and never a separator
            continue;
        }
        if (i < length && !IsSeparator(s[i].unicode()))
            continue;
        const char32_t after = i < length ? char32_t(s[i].unicode()) : kNone;
        if (start < i) {
            const QString word = s.mid(start, i - start);
            const QString r = Replacement(word, start, before, after, exceptions);
            if (r.size() == word.size() && r != word)
                s.replace(start, word.size(), r);
        }
        start = i + 1;
        before = after;
    }
    return s;
}

QString StripLeadingArticle(const QString& text)
{
    return text.mid(ArticleLength(text));
}

QString MoveLeadingArticleToEnd(const QString& text)
{
    const qsizetype n = ArticleLength(text);
    if (n == 0)
        return text;
    return text.mid(n) + QStringLiteral(", ") + text.left(n - 1);
}
