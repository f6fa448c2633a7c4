/*
 * Converts doubles and integers to text and back, and fills in Format strings. Going out, Expand
 * turns a double into decimal digits with an exponent, RoundTo cuts those digits to the wanted
 * length, and one of the layout functions (general, exponent, fixed or picture) writes them with
 * the separators of the given settings. Coming in, FastParse checks the grammar and converts short
 * numbers itself, while longer ones go through ParsePlain to the library parser. The overloads
 * without a settings argument use the global FormatSettings, so their result follows its current
 * separators.
 */
#include "platform/rtl/NumberText.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A decimal form of a double: value = 0.d1 d2 ... dn x 10^exponent, d1 not zero.
struct TDecimal
{
    // Kept even when the value rounds to zero, so a layout must look at zero as well before it
    // writes a minus.
    bool negative = false;
    // True exactly when count is 0. The layouts test it first, because digits[0] means nothing
    // then.
    bool zero = true;
    // Place of the decimal point counted from before the first digit: 1234.5 has 4, 0.5 has 0 and
    // 0.05 has -1. When positive it is the number of integer digits.
    int exponent = 0;
    int count = 0;
    // Characters '0' to '9' without a terminator. Only the first count are valid; DigitAt gives
    // '0' for the places beyond them.
    char digits[24] = {};
};

// The number of digits Expand asks for, and therefore the highest precision FloatToStrF lets
// through. It must stay within the size of TDecimal::digits, and the buffer in Expand has to hold
// that many digits plus point and exponent.
constexpr int kMaxDigits = 18;

// Restores the form the other functions rely on: the last kept digit is not zero, and a value with
// no digits left is a proper zero with exponent 0. RoundTo needs this to recognise a tail of
// exactly "5" by its length alone.
void StripTrailingZeros(TDecimal& d)
{
    while (d.count > 0 && d.digits[d.count - 1] == '0') {
        --d.count;
    }
    if (d.count == 0) {
        d.zero = true;
        d.exponent = 0;
    }
}

// The value's first 18 significant digits, correctly rounded from the binary value. Rounding to
// fewer digits then works on these decimal digits, half away from zero, as people round.
void Expand(double v, TDecimal& d)
{
    // Resets everything first, so a zero can return at once with no digits and only its sign
    // recorded; signbit also sees the sign of -0.0, which a comparison with 0 would miss.
    d = TDecimal();
    d.negative = std::signbit(v);
    if (v == 0) {
        return;
    }
    // Room for the 18 digits, the point, the exponent and the terminator that strchr needs below;
    // to_chars writes no terminator itself.
    char buf[48];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, kMaxDigits - 1);
    *res.ptr = 0;
    // buf holds d.ddddddddddddddddde+XX
    d.digits[0] = buf[0];
    // Skips the point at buf[1], so that the digits lie side by side.
    std::memcpy(d.digits + 1, buf + 2, kMaxDigits - 1);
    d.count = kMaxDigits;
    const char* e = std::strchr(buf, 'e');
    int x = 0;
    // from_chars does not accept a leading "+", so that sign is stepped over, while a "-" is left
    // for it to read.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, x);
    // The text has one digit before the point and TDecimal has none, hence one more: 1234.5 prints
    // as 1.2345e+03 and gets exponent 4.
    d.exponent = x + 1;
    d.zero = false;
    StripTrailingZeros(d);
}

// Whether the exact binary value v, whose first 18 digits round to a tail of exactly "5" after
// its first n significant digits, lies at or above that half: the 18 digits may have rounded
// ...4999 up to ...5000 (111796.7754767265 is 111796.77547672649979... exactly), and rounding
// those digits again would go up where the value itself rounds down. A double's exact decimal
// expansion has at most 767 significant digits, so asking for 780 gives all of them.
bool ExactTailRoundsUp(double v, int n)
{
    // Holds the first digit, the point, 780 further digits and the exponent; a smaller buffer
    // would make to_chars fail.
    char buf[800];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 780);
    if (res.ec != std::errc())
        return true;
    // buf holds d.ddd...e+XX: significant digit k stands at k, or k + 1 behind the point.
    return buf[n == 0 ? 0 : n + 1] >= '5';
}

// Keeps n significant digits of the value v that d was expanded from; a digit 5 or more after
// them rounds up (half away from zero, as people round).
void RoundTo(TDecimal& d, int n, double v)
{
    // Nothing to cut when the value already has n digits or fewer. The missing places are not
    // filled here; the layouts write them as zeros through DigitAt.
    if (d.zero || n >= d.count) {
        return;
    }
    // A negative n means the first digit lies more than one place behind the last one kept, so the
    // value is below half a unit there and becomes zero: 0.0004 to two decimals has exponent -3
    // and n = -1. With n = 0 the first digit still decides, so 0.006 becomes 0.01.
    if (n < 0) {
        d.count = 0;
        StripTrailingZeros(d);
        return;
    }
    // Only a tail that is a single "5" is in doubt, since the 18 digits may have been rounded up
    // to it. With any digit left after the "5", or a different digit in its place, the stored
    // digits settle the direction.
    const bool up = d.count == n + 1 && d.digits[n] == '5' ? ExactTailRoundsUp(v, n) : d.digits[n] >= '5';
    d.count = n;
    if (up) {
        int i = n - 1;
        // Nines that take a carry turn into zeros, which are not stored, so they are simply
        // dropped: 12997 cut to four digits goes up at the "2" and leaves "13" with the same
        // exponent.
        while (i >= 0 && d.digits[i] == '9') {
            --i;
        }
        // All kept digits were nines, or none were kept: the result is a single "1" one place
        // higher. 999.6 to three digits becomes "1" with exponent 4, which is 1000. Layouts must
        // therefore read the exponent after rounding, not before.
        if (i < 0) {
            d.digits[0] = '1';
            d.count = 1;
            d.exponent += 1;
        } else {
            d.digits[i]++;
            d.count = i + 1;
        }
    }
    StripTrailingZeros(d);
}

// Reads a digit by position and gives '0' outside the stored ones on either side. Layouts depend
// on both: a negative index yields the zeros between the point and the first digit of a small
// number, an index past the end yields the trailing zeros.
char DigitAt(const TDecimal& d, int index)
{
    return index >= 0 && index < d.count ? d.digits[index] : '0';
}

// Text for the values that have no digits. Callers must branch here before Expand, which expects a
// finite number; the sign of a NaN is not shown.
QString SpecialText(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Writes the sign and the digits of an exponent, padded with zeros to minDigits but never cut: 5
// with minDigits 2 gives "05", 123 stays "123". A minus is written in any case, a plus only on
// request.
void AppendExponent(QString& out, int e, bool plusSign, int minDigits)
{
    if (e < 0) {
        out += QLatin1Char('-');
    } else if (plusSign) {
        out += QLatin1Char('+');
    }
    const QString digits = QString::number(std::abs(e));
    for (int i = int(digits.size()); i < minDigits; ++i) {
        out += QLatin1Char('0');
    }
    out += digits;
}

// Shortest layout with at most `precision` significant digits, without trailing zeros. A value
// that is zero gives a plain "0", also for -0.0.
QString GeneralText(double value, int precision, int expDigits, const TFormatSettings& fs)
{
    TDecimal d;
    Expand(value, d);
    RoundTo(d, precision, value);
    if (d.zero) {
        return QStringLiteral("0");
    }
    QString out;
    if (d.negative) {
        out += QLatin1Char('-');
    }
    const int e = d.exponent;
    // Plain notation is kept while the integer part fits the precision and at most three zeros
    // follow the point. 0.0001 has exponent -3 and stays plain, 0.00001 has -4 and becomes 1E-5;
    // with precision 15, 1e15 has exponent 16 and becomes 1E15.
    if (e > precision || e < -3) {
        out += QLatin1Char(d.digits[0]);
        if (d.count > 1) {
            out += fs.DecimalSeparator;
            for (int i = 1; i < d.count; ++i) {
                out += QLatin1Char(d.digits[i]);
            }
        }
        out += QLatin1Char('E');
        AppendExponent(out, e - 1, false, expDigits);
        return out;
    }
    if (e <= 0) {
        out += QLatin1Char('0');
        out += fs.DecimalSeparator;
        // One zero for each step the exponent lies below 0: 0.05 has exponent -1, so "0." is
        // followed by one "0" and then the "5".
        for (int i = e; i < 0; ++i) {
            out += QLatin1Char('0');
        }
        for (int i = 0; i < d.count; ++i) {
            out += QLatin1Char(d.digits[i]);
        }
        return out;
    }
    // An integer part longer than the stored digits is filled up with zeros, as for 1200, which is
    // held as "12" with exponent 4.
    for (int i = 0; i < e; ++i) {
        out += QLatin1Char(DigitAt(d, i));
    }
    if (d.count > e) {
        out += fs.DecimalSeparator;
        for (int i = e; i < d.count; ++i) {
            out += QLatin1Char(d.digits[i]);
        }
    }
    return out;
}

// Writes one digit, the point and precision - 1 further digits, zeros included, then an exponent
// with its sign in every case. 1234.5 with precision 3 and two exponent digits gives 1.23E+03.
QString ExponentText(double value, int precision, int expDigits, const TFormatSettings& fs)
{
    TDecimal d;
    Expand(value, d);
    RoundTo(d, precision, value);
    QString out;
    if (d.negative && !d.zero) {
        out += QLatin1Char('-');
    }
    out += QLatin1Char(DigitAt(d, 0));
    if (precision > 1) {
        out += fs.DecimalSeparator;
        for (int i = 1; i < precision; ++i) {
            out += QLatin1Char(DigitAt(d, i));
        }
    }
    out += QLatin1Char('E');
    // A zero has no meaningful exponent, and exponent - 1 would print -1 for it.
    AppendExponent(out, d.zero ? 0 : d.exponent - 1, true, expDigits);
    return out;
}

// Writes exactly `decimals` places after the point, with thousand separators on request. Digits
// beyond `precision` are shown as zeros, so a large number with many decimals does not show more
// digits than were asked for.
QString FixedText(double value, int precision, int decimals, bool thousands, const TFormatSettings& fs)
{
    TDecimal d;
    Expand(value, d);
    if (!d.zero && d.exponent > precision) {
        // Too many integer digits for the precision: the general form shows the value honestly.
        return GeneralText(value, precision, 0, fs);
    }
    // Counts significant digits from the first one: 1234.567 to two decimals has exponent 4 and
    // keeps 6 digits, giving 1234.57. The precision is the upper bound.
    RoundTo(d, std::min(precision, d.exponent + decimals), value);
    QString out;
    // A negative value that rounded away is written without a minus: -0.001 to two decimals is
    // 0.00.
    if (d.negative && !d.zero) {
        out += QLatin1Char('-');
    }
    const int e = d.zero ? 0 : d.exponent;
    if (e <= 0) {
        out += QLatin1Char('0');
    } else {
        for (int i = 0; i < e; ++i) {
            out += QLatin1Char(DigitAt(d, i));
            const int rest = e - 1 - i;
            // A separator goes behind a digit when a multiple of three integer digits is still to
            // come, and never behind the last one: in 1234 only the "1" has three after it.
            if (thousands && rest > 0 && rest % 3 == 0) {
                out += fs.ThousandSeparator;
            }
        }
    }
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        for (int k = 0; k < decimals; ++k) {
            // The first decimal is at index e. For 0.05, e is -1, so index -1 gives "0" and index
            // 0 gives "5".
            out += QLatin1Char(d.zero ? '0' : DigitAt(d, e + k));
        }
    }
    return out;
}

// ---- picture formats ----

struct TPicture
{
    int intCount = 0;      // digit placeholders before the decimal point
    int firstIntZero = -1; // index of the first "0" among them
    int fracCount = 0;     // digit placeholders after the decimal point
    int lastFracZero = 0;  // fraction digits always written
    // Set by a "," anywhere outside quotes ahead of the exponent; its position does not matter.
    bool thousands = false;
    bool scientific = false;
    // The zeros of the exponent element, the least number of digits its exponent is written with.
    int expDigits = 0;
};

bool IsQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

// Length of an exponent element "E+00" at i (0 when there is none).
int ExponentElementLength(QStringView s, int i)
{
    // The letter counts as an exponent only with a sign and at least one "0" behind it. An "E" in
    // ordinary text therefore stays a literal, and Analyse and ApplyPicture agree on this because
    // both ask here.
    const QChar c = s[i];
    if (c != QLatin1Char('E') && c != QLatin1Char('e')) {
        return 0;
    }
    if (i + 2 >= s.size() || (s[i + 1] != QLatin1Char('+') && s[i + 1] != QLatin1Char('-'))) {
        return 0;
    }
    int j = i + 2;
    while (j < s.size() && s[j] == QLatin1Char('0')) {
        ++j;
    }
    return j - (i + 2) > 0 ? j - i : 0;
}

// First pass over a picture section: counts the placeholders so that ApplyPicture can round before
// it writes anything. Both passes must skip quotes and stop at the exponent in the same way, or
// the digits would be dealt out to the wrong places.
TPicture Analyse(QStringView s)
{
    TPicture p;
    bool point = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (IsQuote(c)) {
            int j = i + 1;
            while (j < s.size() && s[j] != c) {
                ++j;
            }
            // Moves to the closing quote. Without one, j is the end of the text, so an open quote
            // makes the whole rest literal.
            i = j;
            continue;
        }
        if (const int len = ExponentElementLength(s, i)) {
            p.scientific = true;
            p.expDigits = len - 2;
            // Behind the exponent no character is a placeholder any more; ApplyPicture copies that
            // part as text.
            break;
        }
        switch (c.unicode()) {
        case '0':
            if (point) {
                ++p.fracCount;
                p.lastFracZero = p.fracCount;
            } else {
                if (p.firstIntZero < 0) {
                    p.firstIntZero = p.intCount;
                }
                ++p.intCount;
            }
            break;
        case '#':
            if (point) {
                ++p.fracCount;
            } else {
                ++p.intCount;
            }
            break;
        case '.':
            point = true;
            break;
        case ',':
            p.thousands = true;
            break;
        default:
            break;
        }
    }
    return p;
}

// Second pass: rounds the value as the picture asks, prepares the integer and fraction digits as
// strings, then walks the picture and puts them in place of its placeholders. The digits are those
// of the absolute value; a minus appears only with writeSign, which FormatFloat sets when no
// section for negative values takes over.
QString ApplyPicture(QStringView s, double value, bool writeSign, const TFormatSettings& fs)
{
    const TPicture p = Analyse(s);
    TDecimal d;
    Expand(std::fabs(value), d);

    std::string intDigits;
    std::string fracDigits;
    int shownExponent = 0;
    if (p.scientific) {
        RoundTo(d, std::min(p.intCount + p.fracCount, 15), value);
        if (!d.zero) {
            // Moves the point behind as many digits as the picture has integer places: 12345 in
            // "0.00E+00" has exponent 5 and one integer place, so it shows 1.23 with exponent 4.
            shownExponent = d.exponent - p.intCount;
            for (int i = 0; i < p.intCount; ++i) {
                intDigits += DigitAt(d, i);
            }
            for (int k = 0; k < p.fracCount; ++k) {
                fracDigits += DigitAt(d, p.intCount + k);
            }
        }
    } else {
        // Integer parts of more than 18 digits leave the picture aside and get the general form;
        // the sign is put back because the digits came from the absolute value.
        if (!d.zero && d.exponent > 18) {
            return GeneralText(writeSign ? -std::fabs(value) : std::fabs(value), 15, 0, fs);
        }
        // At most 15 significant digits are shown, the same as FloatToStr; places beyond them
        // become zeros. A value below 1 that survives rounding has no integer digits here, so
        // "#.##" shows 0.5 without a leading zero.
        RoundTo(d, std::min(15, d.exponent + p.fracCount), value);
        if (!d.zero) {
            for (int i = 0; i < d.exponent; ++i) {
                intDigits += DigitAt(d, i);
            }
            for (int k = 0; k < p.fracCount; ++k) {
                fracDigits += DigitAt(d, d.exponent + k);
            }
        }
    }
    // From the first "0" on, each integer place is mandatory, even a "#" behind it: "#,##0" needs
    // one digit, "0#" needs two.
    const int minInt = p.firstIntZero >= 0 ? p.intCount - p.firstIntZero : 0;
    if (int(intDigits.size()) < minInt) {
        intDigits.insert(0, minInt - intDigits.size(), '0');
    }
    // Places up to the last "0" are always written; those after it only as far as a digit other
    // than zero reaches. In "0.0##", 1.25 shows two decimals and 1.5 shows one.
    int shownFrac = p.lastFracZero;
    for (int k = int(fracDigits.size()) - 1; k >= shownFrac; --k) {
        if (fracDigits[k] != '0') {
            shownFrac = k + 1;
            break;
        }
    }
    fracDigits.resize(std::min<size_t>(fracDigits.size(), shownFrac));
    while (int(fracDigits.size()) < shownFrac) {
        fracDigits += '0';
    }

    QString out;
    // The minus stands before the whole picture, including literal text at its start: -5 in
    // "$0.00" gives -$5.00. A value rounded to zero gets none.
    if (writeSign && !d.zero) {
        out += QLatin1Char('-');
    }
    const int len = int(intDigits.size());
    // The rank counts integer digits from the right, starting at 0, so separators fall behind
    // ranks 3, 6 and so on, wherever the placeholders stand.
    auto emitInt = [&](int rank) {
        out += QLatin1Char(intDigits[len - 1 - rank]);
        if (p.thousands && rank > 0 && rank % 3 == 0) {
            out += fs.ThousandSeparator;
        }
    };
    auto emitAllIntFrom = [&](int fromRank) {
        for (int r = len - 1; r >= fromRank; --r) {
            emitInt(r);
        }
    };
    int intPos = 0;
    int fracPos = 0;
    bool point = false;
    bool done = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (IsQuote(c)) {
            int j = i + 1;
            while (j < s.size() && s[j] != c) {
                out += s[j];
                ++j;
            }
            i = j;
            continue;
        }
        if (!done) {
            if (const int elen = ExponentElementLength(s, i)) {
                if (!point && p.intCount == 0) {
                    emitAllIntFrom(0);
                }
                out += c;
                AppendExponent(out, shownExponent, s[i + 1] == QLatin1Char('+'), elen - 2);
                i += elen - 1;
                done = true;
                continue;
            }
        }
        const char16_t u = c.unicode();
        if (!done && (u == '0' || u == '#')) {
            if (!point) {
                const int rank = p.intCount - 1 - intPos;
                // The first placeholder also takes the digits the picture has no place for, so
                // that a large number is never cut: 1234 in "0.0" writes ranks 3 to 1 here and
                // rank 0 just below.
                if (intPos == 0) {
                    emitAllIntFrom(rank + 1);
                }
                // No digit for this place means an optional "#" that stays empty; mandatory places
                // were filled with zeros beforehand.
                if (rank < len) {
                    emitInt(rank);
                }
                ++intPos;
            } else {
                if (fracPos < shownFrac) {
                    out += QLatin1Char(fracDigits[fracPos]);
                }
                ++fracPos;
            }
            continue;
        }
        if (!done && u == '.') {
            if (!point) {
                point = true;
                // A picture such as ".00" has no integer placeholder, so the integer digits are
                // written in front of the point: 12.5 gives 12.50.
                if (p.intCount == 0) {
                    emitAllIntFrom(0);
                }
                // The separator is left out when no fraction digit follows: 5 in "0.##" is "5".
                if (shownFrac > 0) {
                    out += fs.DecimalSeparator;
                }
            }
            continue;
        }
        if (!done && u == ',') {
            continue;
        }
        out += c;
    }
    return out;
}

// ---- reading numbers ----

constexpr int kStackText = 128;

// Only the space counts; a tab or line break around a number makes it invalid.
bool IsBlank(char16_t c)
{
    return c == u' ';
}

// Order of magnitude of a plain decimal text, to tell an underflow from an overflow.
int MagnitudeOf(const char* first, const char* last)
{
    // The result is the same exponent TDecimal uses: "12.5" gives 2, "0.001" gives -2 and "1e-400"
    // gives -399. ParsePlain needs only its sign, because from_chars reports too small and too
    // large with one and the same error code.
    const char* p = first;
    if (p < last && (*p == '+' || *p == '-')) {
        ++p;
    }
    int intDigits = 0;
    int leadingFracZeros = 0;
    bool seenNonZero = false;
    bool point = false;
    int exponent = 0;
    for (; p < last; ++p) {
        const char c = *p;
        if (c == '.') {
            point = true;
        } else if (c == 'e' || c == 'E') {
            const char* q = p + 1;
            const bool minus = q < last && *q == '-';
            if (q < last && (*q == '+' || *q == '-')) {
                ++q;
            }
            long long x = 0;
            for (; q < last && *q >= '0' && *q <= '9'; ++q) {
                // The cap keeps an exponent of any length within the range of int while leaving
                // its sign and its huge size intact.
                x = std::min(x * 10 + (*q - '0'), 1000000000LL);
            }
            exponent = int(minus ? -x : x);
            break;
        } else if (c >= '0' && c <= '9') {
            if (!point) {
                if (seenNonZero || c != '0') {
                    seenNonZero = true;
                    ++intDigits;
                }
            } else if (!seenNonZero) {
                if (c == '0') {
                    ++leadingFracZeros;
                } else {
                    seenNonZero = true;
                }
            }
        }
    }
    return intDigits > 0 ? intDigits + exponent : exponent - leadingFracZeros;
}

// The text holds only digits, signs, exponent letters and "." here.
bool ParsePlain(const char* first, const char* last, double& value)
{
    const char* p = first;
    if (p == last) {
        return false;
    }
    // from_chars takes no leading "+", so it is removed here. A second sign must be refused at
    // this point, or "+-1" would be read as -1.
    if (*p == '+') {
        ++p;
        if (p == last || *p == '-' || *p == '+') {
            return false;
        }
    }
    double v = 0;
    const auto res = std::from_chars(p, last, v, std::chars_format::general);
    // A number followed by something else is an error, not a shorter number.
    if (res.ptr != last) {
        return false;
    }
    if (res.ec == std::errc()) {
        value = v;
        return true;
    }
    // A text too small for a double reads as zero with its sign kept; one too large falls through
    // and fails.
    if (res.ec == std::errc::result_out_of_range && MagnitudeOf(first, last) < 0) {
        value = *p == '-' ? -0.0 : 0.0;
        return true;
    }
    return false;
}

// Most numbers in data files are short: at most 19 significant digits and a small exponent.
// Those convert exactly with one multiplication or division by a power of ten, both operands
// being exact doubles, so the result is correctly rounded without the general parser.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Outcome of FastParse. The value argument is written only with kParsed.
enum TFastResult
{
    kNotANumber,
    kParsed,
    // Well formed, but too long or too far from 1 for a single exact operation.
    kNeedsFullParser
};

// p..end is trimmed. Reads the same grammar as the full parser: [sign] digits [sep digits]
// [E [sign] digits], with at least one mantissa digit.
template <typename Ch> TFastResult FastParse(const Ch* p, const Ch* end, Ch sep, double& value)
{
    bool negative = false;
    if (p < end && (*p == Ch('+') || *p == Ch('-'))) {
        negative = *p == Ch('-');
        ++p;
    }
    // Leading zeros carry no significance; the digits after them build the mantissa, which may
    // wrap past 19 digits, but then the full parser takes over anyway.
    uint64_t mantissa = 0;
    const Ch* const intStart = p;
    while (p < end && *p == Ch('0')) {
        ++p;
    }
    const Ch* sigStart = p;
    unsigned d;
    // Subtracting without sign makes characters below '0' wrap to large numbers, so the one
    // comparison covers both ends of the digit range.
    while (p < end && (d = unsigned(*p) - unsigned('0')) <= 9) {
        mantissa = mantissa * 10 + d;
        ++p;
    }
    ptrdiff_t significant = p - sigStart;
    bool anyDigit = p > intStart;
    int exp10 = 0;
    if (p < end && *p == sep) {
        ++p;
        const Ch* const fracStart = p;
        // Zeros right behind the point carry no significance while no other digit came before
        // them, so they do not count towards the 19. They still move the exponent, since that is
        // measured from fracStart.
        if (mantissa == 0) {
            while (p < end && *p == Ch('0')) {
                ++p;
            }
        }
        sigStart = p;
        while (p < end && (d = unsigned(*p) - unsigned('0')) <= 9) {
            mantissa = mantissa * 10 + d;
            ++p;
        }
        significant += p - sigStart;
        anyDigit = anyDigit || p > fracStart;
        // Every fraction digit, zeros included, divides by ten once more: "12.5" is 125 with -1,
        // "0.0025" is 25 with -4. The bound keeps the later sum with the written exponent inside
        // int.
        exp10 = -int(std::min<ptrdiff_t>(p - fracStart, 1000000));
    }
    const bool tooLong = significant > 19;
    if (!anyDigit) {
        return kNotANumber;
    }
    if (p < end && (*p == Ch('e') || *p == Ch('E'))) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == Ch('+') || *p == Ch('-'))) {
            expNegative = *p == Ch('-');
            ++p;
        }
        if (p == end || *p < Ch('0') || *p > Ch('9')) {
            return kNotANumber;
        }
        int e = 0;
        while (p < end && *p >= Ch('0') && *p <= Ch('9')) {
            // Further digits are read but no longer added, so e stays below a million and cannot
            // overflow; such a number is far outside the fast range anyway.
            if (e < 100000) {
                e = e * 10 + int(*p - Ch('0'));
            }
            ++p;
        }
        exp10 += expNegative ? -e : e;
    }
    if (p != end) {
        return kNotANumber;
    }
    // Comes after the check for leftover characters, so malformed text is refused here whatever
    // its length. It must also stand before the mantissa is used, which may have wrapped by now.
    if (tooLong) {
        return kNeedsFullParser;
    }
    if (mantissa == 0) {
        value = negative ? -0.0 : 0.0;
        return kParsed;
    }
    // Integers up to 2 to the power 53 and powers of ten up to 1e22 are exact as doubles. Beyond
    // either bound the single operation below could round twice.
    if (mantissa > (uint64_t(1) << 53) || exp10 < -22 || exp10 > 22) {
        return kNeedsFullParser;
    }
    double v = double(mantissa);
    v = exp10 < 0 ? v / kPow10[-exp10] : v * kPow10[exp10];
    value = negative ? -v : v;
    return kParsed;
}

bool IsNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'e' || c == u'E';
}

} // namespace

QString FloatToStr(double value)
{
    return FloatToStr(value, FormatSettings);
}

// Fifteen digits hide the binary noise of a double: the sum of 0.1 and 0.2 shows as 0.3. That text
// may not read back as the same value; FloatToStrExact is for that.
QString FloatToStr(double value, const TFormatSettings& settings)
{
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

QString FloatToStrExact(double value)
{
    return FloatToStrExact(value, FormatSettings);
}

// Keeps the usual 15-digit text when it reads back to the same double and goes to 17 digits, which
// identify any double, only when it does not: 0.1 stays 0.1, but the sum of 0.1 and 0.2 becomes
// 0.30000000000000004. The reading uses the same settings, so the separator matches.
QString FloatToStrExact(double value, const TFormatSettings& settings)
{
    const QString usual = FloatToStr(value, settings);
    double back = 0;
    if (!std::isfinite(value) || (TryStrToFloat(usual, back, settings) && back == value))
        return usual;
    return FloatToStrF(value, ffGeneral, 17, 0, settings);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, FormatSettings);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings)
{
    if (!std::isfinite(value)) {
        return SpecialText(value);
    }
    // Expand delivers no more than 18 digits, and the layouts need at least one. The meaning of
    // `digits` depends on the format: the least exponent digits for the exponent and general
    // forms, the decimals for the other two.
    precision = std::clamp(precision, 1, kMaxDigits);
    switch (format) {
    case ffExponent:
        return ExponentText(value, precision, std::clamp(digits, 0, 4), settings);
    case ffFixed:
        return FixedText(value, precision, std::clamp(digits, 0, 18), false, settings);
    case ffNumber:
        return FixedText(value, precision, std::clamp(digits, 0, 18), true, settings);
    case ffGeneral:
    default:
        return GeneralText(value, precision, std::clamp(digits, 0, 4), settings);
    }
}

QString FormatFloat(const QString& format, double value)
{
    return FormatFloat(format, value, FormatSettings);
}

// Splits the format at ";" into sections for positive, negative and zero values and lays the value
// out by the one that fits. An empty or absent section falls back to the first, and an empty first
// section to FloatToStr.
QString FormatFloat(const QString& format, double value, const TFormatSettings& settings)
{
    if (!std::isfinite(value)) {
        return SpecialText(value);
    }
    if (format.isEmpty()) {
        return FloatToStr(value, settings);
    }
    QStringView sections[3];
    int sectionCount = 0;
    const QStringView all(format);
    int start = 0;
    // A ";" inside quotes does not split. After a third ";" the search ends, and what follows it
    // is ignored.
    for (int i = 0; i < all.size() && sectionCount < 3; ++i) {
        if (IsQuote(all[i])) {
            int j = i + 1;
            while (j < all.size() && all[j] != all[i]) {
                ++j;
            }
            i = j;
        } else if (all[i] == QLatin1Char(';')) {
            sections[sectionCount++] = all.mid(start, i - start);
            start = i + 1;
        }
    }
    if (sectionCount < 3) {
        sections[sectionCount++] = all.mid(std::min<qsizetype>(start, all.size()));
    }
    int pick = 0;
    bool writeSign = false;
    // The section is chosen from the value before rounding, so 0.001 with "0.00;;none" uses the
    // first section and shows 0.00.
    if (value == 0) {
        if (sectionCount >= 3 && !sections[2].isEmpty()) {
            pick = 2;
        }
    } else if (value < 0) {
        if (sectionCount >= 2 && !sections[1].isEmpty()) {
            // The negative section brings its own sign or brackets, so none is added: -5 with
            // "0.00;(0.00)" gives (5.00).
            pick = 1;
        } else {
            writeSign = true;
        }
    }
    if (sections[pick].isEmpty()) {
        return FloatToStr(value, settings);
    }
    return ApplyPicture(sections[pick], value, writeSign, settings);
}

bool TryStrToFloat(const QString& text, double& value)
{
    return TryStrToFloat(QStringView(text), value, FormatSettings.DecimalSeparator);
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings)
{
    return TryStrToFloat(QStringView(text), value, settings.DecimalSeparator);
}

// Trims spaces, tries FastParse and only then narrows the text to char, with "." as separator, for
// ParsePlain. On failure `value` keeps what it held. With a "," as separator a "." is not
// accepted, so "1.5" fails.
bool TryStrToFloat(QStringView text, double& value, QChar decimalSeparator)
{
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end && IsBlank(*p)) {
        ++p;
    }
    while (end > p && IsBlank(end[-1])) {
        --end;
    }
    const qsizetype n = end - p;
    if (n == 0) {
        return false;
    }
    switch (FastParse<char16_t>(p, end, decimalSeparator.unicode(), value)) {
    case kParsed:
        return true;
    case kNotANumber:
        return false;
    case kNeedsFullParser:
        break;
    }
    char stackBuffer[kStackText];
    std::string heapBuffer;
    char* buf = stackBuffer;
    // The length is passed along with the buffer and no terminator is written, so exactly 128
    // characters still fit on the stack.
    if (n > kStackText) {
        heapBuffer.resize(size_t(n));
        buf = heapBuffer.data();
    }
    const char16_t sep = decimalSeparator.unicode();
    bool seenSeparator = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == sep) {
            if (seenSeparator) {
                return false;
            }
            seenSeparator = true;
            buf[i] = '.';
        } else if (IsNumberChar(c)) {
            buf[i] = char(c);
        } else {
            return false;
        }
    }
    return ParsePlain(buf, buf + n, value);
}

// The same reading for byte text, which needs no terminator at `last`. With "." as separator
// nothing has to be replaced, so the text is parsed in place without a copy.
bool TryStrToFloat(const char* first, const char* last, double& value, char decimalSeparator)
{
    while (first < last && *first == ' ') {
        ++first;
    }
    while (last > first && last[-1] == ' ') {
        --last;
    }
    const ptrdiff_t n = last - first;
    if (n <= 0) {
        return false;
    }
    switch (FastParse<char>(first, last, decimalSeparator, value)) {
    case kParsed:
        return true;
    case kNotANumber:
        return false;
    case kNeedsFullParser:
        break;
    }
    if (decimalSeparator == '.') {
        // Already in the form the parser reads; only refuse what it would take beyond ours.
        for (const char* q = first; q < last; ++q) {
            const char c = *q;
            if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')) {
                return false;
            }
        }
        return ParsePlain(first, last, value);
    }
    char stackBuffer[kStackText];
    std::string heapBuffer;
    char* buf = stackBuffer;
    if (n > kStackText) {
        heapBuffer.resize(size_t(n));
        buf = heapBuffer.data();
    }
    bool seenSeparator = false;
    for (ptrdiff_t i = 0; i < n; ++i) {
        const char c = first[i];
        if (c == decimalSeparator) {
            if (seenSeparator) {
                return false;
            }
            seenSeparator = true;
            buf[i] = '.';
        } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E') {
            buf[i] = c;
        } else {
            return false;
        }
    }
    return ParsePlain(buf, buf + n, value);
}

bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator)
{
    return TryStrToFloat(text.data(), text.data() + text.size(), value, decimalSeparator);
}

double StrToFloat(const QString& text)
{
    return StrToFloat(text, FormatSettings);
}

double StrToFloat(const QString& text, const TFormatSettings& settings)
{
    double v = 0;
    if (!TryStrToFloat(text, v, settings)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
    return v;
}

double StrToFloatDef(const QString& text, double defaultValue)
{
    return StrToFloatDef(text, defaultValue, FormatSettings);
}

double StrToFloatDef(const QString& text, double defaultValue, const TFormatSettings& settings)
{
    double v = 0;
    return TryStrToFloat(text, v, settings) ? v : defaultValue;
}

namespace {

// Reads leading spaces, a sign, an optional "$", "x" or "0x" prefix and digits up to the end of
// the text. Unlike for floating point numbers, trailing spaces are refused. `value` is written
// only on success.
template <typename T> bool ParseInteger(QStringView s, T& value)
{
    using U = std::make_unsigned_t<T>;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == QLatin1Char(' ')) {
        ++i;
    }
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && s[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i < n && (s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') &&
               (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // A sign or a prefix alone is no number.
    if (i == n) {
        return false;
    }
    // The largest magnitude allowed: for a decimal int 2147483647, one more with a minus, so that
    // the lowest value can be read. Hexadecimal may use all bits of the type.
    const U limit =
        hex ? std::numeric_limits<U>::max()
            : (negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max()));
    const unsigned base = hex ? 16 : 10;
    U acc = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (hex && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (hex && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return false;
        }
        // Tests before multiplying, so acc itself never overflows. With limit 2147483647 and acc
        // 214748364, a digit 7 still passes, since 2147483640 / 10 equals acc, and an 8 does not.
        if (acc > (limit - digit) / base) {
            return false;
        }
        acc = acc * base + digit;
    }
    // Hexadecimal texts wrap into the signed range: $FFFFFFFF is -1.
    const U magnitude = negative ? U(0) - acc : acc;
    value = T(magnitude);
    return true;
}

// The integer of `text`; raises EConvertError where it is none.
template <class T> T ParseIntegerOrRaise(const QString& text)
{
    T v = 0;
    if (!ParseInteger<T>(text, v)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return v;
}

template <class T> T ParseIntegerOr(const QString& text, T defaultValue)
{
    T v = 0;
    return ParseInteger<T>(text, v) ? v : defaultValue;
}

} // namespace

bool TryStrToInt(const QString& text, int& value)
{
    return ParseInteger<int>(text, value);
}

int StrToInt(const QString& text)
{
    return ParseIntegerOrRaise<int>(text);
}

int StrToIntDef(const QString& text, int defaultValue)
{
    return ParseIntegerOr<int>(text, defaultValue);
}

bool TryStrToInt64(const QString& text, qint64& value)
{
    return ParseInteger<qint64>(text, value);
}

qint64 StrToInt64(const QString& text)
{
    return ParseIntegerOrRaise<qint64>(text);
}

qint64 StrToInt64Def(const QString& text, qint64 defaultValue)
{
    return ParseIntegerOr<qint64>(text, defaultValue);
}

QString IntToStr(int value)
{
    return QString::number(value);
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

QString Format(const QString& format, std::initializer_list<TFormatArg> args)
{
    return Format(format, args, FormatSettings);
}

// Copies the text and replaces each "%[index:][-][width][.precision]type" by an argument, "%%" by
// a percent sign. A missing argument, an unknown type or an argument of another kind raises
// EConvertError; an integer is not converted for "%f". Arguments left over are ignored.
QString Format(const QString& format, std::initializer_list<TFormatArg> args, const TFormatSettings& settings)
{
    const TFormatArg* argv = args.begin();
    const int argc = int(args.size());
    auto fail = [&]() -> EConvertError {
        return EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
    };
    QString out;
    int next = 0;
    const int n = int(format.size());
    int i = 0;
    // Returns false and leaves the target alone when no number stands at i, so the callers' preset
    // values mean "not given". A "*" uses up the next argument, ahead of the one that is
    // formatted.
    auto readNumber = [&](int& target, bool allowStar) -> bool {
        // A run of digits, or "*" taking an integer argument.
        if (allowStar && i < n && format[i] == QLatin1Char('*')) {
            ++i;
            if (next >= argc || argv[next].Kind() != TFormatArg::kInt) {
                throw fail();
            }
            target = int(argv[next++].Int());
            return true;
        }
        bool any = false;
        int v = 0;
        // isDigit also accepts digits of other scripts, whose distance from '0' would be no digit
        // value, hence the second test.
        while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
            v = std::min(v * 10 + (format[i].unicode() - u'0'), 100000);
            any = true;
            ++i;
        }
        if (any) {
            target = v;
        }
        return any;
    };
    while (i < n) {
        const QChar c = format[i++];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Index, "-", width, precision.
        int number = -1;
        const int save = i;
        if (readNumber(number, false) && i < n && format[i] == QLatin1Char(':')) {
            // Later specifiers without an index go on from here: after "%0:s" a plain "%s" takes
            // argument 1.
            next = number;
            ++i;
        } else {
            // The digits were not an index, so they are read again as the width: "%5d" passes this
            // way.
            i = save;
            number = -1;
        }
        bool left = false;
        if (i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = -1;
        // A negative width from a "*" argument pads nothing and does not switch to left alignment.
        readNumber(width, true);
        int prec = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            // A point without digits means precision 0, so "%.f" writes no decimals, whereas "%f"
            // writes two.
            prec = 0;
            readNumber(prec, true);
        }
        // Checked only now, because a "*" for width or precision may have taken the last argument.
        if (i >= n || next >= argc || next < 0) {
            throw fail();
        }
        const QChar type = format[i++].toLower();
        const TFormatArg& a = argv[next++];
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (a.Kind() != TFormatArg::kInt) {
                throw fail();
            }
            const qint64 v = a.Int();
            bool minus = false;
            quint64 magnitude;
            if (type == QLatin1Char('u')) {
                // A narrow argument is cut to 32 bits first, so -1 shows as 4294967295 and not as
                // the 64-bit value.
                magnitude = a.Wide() ? quint64(v) : quint64(quint32(v));
            } else {
                minus = v < 0;
                // Negating without sign also works for the lowest 64-bit value, whose positive
                // counterpart does not exist in qint64.
                magnitude = minus ? quint64(0) - quint64(v) : quint64(v);
            }
            QString digits = QString::number(magnitude);
            // The precision counts digits without the sign: "%.3d" with -5 gives -005.
            while (prec > 0 && digits.size() < prec) {
                digits.prepend(QLatin1Char('0'));
            }
            piece = minus ? QLatin1Char('-') + digits : digits;
            break;
        }
        case 'x': {
            if (a.Kind() != TFormatArg::kInt) {
                throw fail();
            }
            const quint64 v = a.Wide() ? quint64(a.Int()) : quint64(quint32(a.Int()));
            piece = QString::number(v, 16).toUpper();
            while (prec > 0 && piece.size() < prec) {
                piece.prepend(QLatin1Char('0'));
            }
            break;
        }
        case 's':
            if (a.Kind() != TFormatArg::kString) {
                throw fail();
            }
            // For a string the precision is the most characters taken from its start.
            piece = prec >= 0 ? a.String().left(prec) : a.String();
            break;
        case 'f':
        case 'n':
            if (a.Kind() != TFormatArg::kFloat) {
                throw fail();
            }
            piece = FloatToStrF(a.Float(), type == QLatin1Char('f') ? ffFixed : ffNumber, kMaxDigits,
                                prec >= 0 ? prec : 2, settings);
            break;
        default:
            throw fail();
        }
        // The width is a minimum; a longer piece is written whole.
        if (width > piece.size()) {
            const QString pad(width - piece.size(), QLatin1Char(' '));
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}
