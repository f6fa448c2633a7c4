/*
 * Turns the text that a book's parts use for integers, decimals, flags, cell references and ISO
 * dates into numbers. The byte functions hold the grammar; the UTF-16 overloads check the length,
 * narrow the text through Latin1Of and pass it on. Parsers report bad text by returning false,
 * while the IntOr0 pair folds failure into 0. Rows and columns come out counted from 0, and dates
 * as days since 30 December 1899 with the time of day as a fraction. Nothing is kept between
 * calls.
 */
#include "sheet/XlsxValues.h"

#include "sheet/XlsxParts.h"

#include <QDate>

#include <charconv>
#include <cmath>

namespace xlsx {

// On a character above 0xFF this stops with out holding only the characters before it, so out is
// usable only after a true result.
bool Latin1Of(QStringView text, std::string& out)
{
    out.clear();
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
        out += char(c.unicode());
    }
    return true;
}

// The result is a view into the caller's bytes, so it lives no longer than they do. Text that is
// all blanks gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Whole decimal number with an optional sign that fits 32 signed bits.
bool ReadInt(std::string_view text, int32_t& value)
{
    if (text.empty())
        return false;
    // from_chars takes a minus but no plus, so the plus is dropped here. It stays in front of a
    // minus, or "+-5" would be read as -5; a lone "+" stays too, and both then fail below.
    if (text[0] == '+' && text.size() > 1 && text[1] != '-')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: ec catches overflow and missing digits, the end pointer catches
    // trailing characters. For "12x" value is already 12 when false is returned.
    return ec == std::errc() && end == text.data() + text.size();
}

bool ReadInt(QStringView text, int32_t& value)
{
    std::string bytes;
    // The length test comes first so that a long text is refused before it is copied. A sign and
    // ten digits need 11 characters.
    return text.size() <= 16 && Latin1Of(text, bytes) && ReadInt(std::string_view(bytes), value);
}

int32_t IntOr0(std::string_view text)
{
    int32_t value = 0;
    // The result decides, not value, because a failed read such as "12x" may already have stored a
    // number.
    return ReadInt(text, value) ? value : 0;
}

int32_t IntOr0(QStringView text)
{
    int32_t value = 0;
    return ReadInt(text, value) ? value : 0;
}

// A number in the notation of the parts: optional sign, digits, a point as the decimal
// separator and an optional exponent, the same whatever the user's locale. White space around
// it is allowed; "INF", "NaN" and numbers beyond the range of a double are not numbers here.
bool ReadDecimal(std::string_view text, double& value)
{
    text = Trimmed(text);
    if (text.empty())
        return false;
    bool digits = false;
    // from_chars in general format would also accept words such as "inf" and "nan"; letting only
    // these characters through keeps them out. The order of the signs, the point and the exponent
    // is left for from_chars to check.
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c != '.' && c != '+' && c != '-' && c != 'e' && c != 'E')
            return false;
    }
    if (!digits)
        return false;
    if (text[0] == '+')
        text.remove_prefix(1);
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// "1" and "true" switch a flag on; everything else ("0", "false", junk) leaves it off.
bool IsTrue(std::string_view text)
{
    return text == "1" || text == "true";
}

void InsertSorted(std::vector<int32_t>& list, int32_t value)
{
    // Rows and columns come in ascending order in sound parts.
    if (list.empty() || list.back() < value) {
        // Appending keeps the usual ascending input free of any search. A value equal to or below
        // the last one goes through the binary search, which drops duplicates.
        list.push_back(value);
        return;
    }
    const auto it = std::lower_bound(list.begin(), list.end(), value);
    if (it == list.end() || *it != value)
        list.insert(it, value);
}

// Takes capital letters followed by digits, with no "$" and no sheet name. row and col are written
// only on success, so a failed call leaves them as they were.
bool ParseCellRefBytes(std::string_view ref, int& row, int& col)
{
    size_t i = 0;
    int column = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        if (i >= 3)
            return false;
        // Letters are digits 1 to 26 in base 26: "BC" gives 2, then 2 * 26 + 3 = 55, which is
        // returned as column 54. "XFD" gives 16384, the last one allowed.
        column = column * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    if (i == 0 || column > kMaxColumns)
        return false;
    const std::string_view rest = ref.substr(i);
    // The row must be plain digits: no sign, no blanks.
    if (rest.empty() || rest.size() > 7)
        return false;
    // With at most seven digits the number stays below ten million, so it can't overflow an int
    // before the range test.
    int number = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > kMaxRows)
        return false;
    row = number - 1;
    col = column - 1;
    return true;
}

bool IsoToDateTimeBytes(std::string_view text, double& value)
{
    text = Trimmed(text);
    size_t i = 0;
    // On success this moves i past the digits; on failure i stays, though out may be half built.
    auto digits = [&](int count, int& out) {
        if (i + count > text.size())
            return false;
        out = 0;
        for (int k = 0; k < count; ++k) {
            const char c = text[i + k];
            if (c < '0' || c > '9')
                return false;
            out = out * 10 + (c - '0');
        }
        i += count;
        return true;
    };
    auto expect = [&](char c) {
        if (i < text.size() && text[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    double days = 0;
    bool hasDate = false;
    int y = 0, m = 0, d = 0;
    // A dash at index 4 marks a date; other text is read as a bare time with an optional leading
    // "T".
    if (text.size() >= 10 && text[4] == '-') {
        if (!digits(4, y) || !expect('-') || !digits(2, m) || !expect('-') || !digits(2, d))
            return false;
        const QDate date(y, m, d);
        if (!date.isValid())
            return false;
        // Day 0 is 30 December 1899, so 1900-01-01 becomes 2 and 2024-01-01 becomes 45292.
        days = double(date.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
        hasDate = true;
        if (i == text.size()) {
            value = days;
            return true;
        }
        if (!expect('T') && !expect(' '))
            return false;
    } else {
        expect('T');
    }
    int h = 0, mi = 0, s = 0;
    if (!digits(2, h) || !expect(':') || !digits(2, mi))
        return false;
    double seconds = 0;
    if (expect(':')) {
        if (!digits(2, s))
            return false;
        seconds = s;
        if (expect('.') || expect(',')) {
            double scale = 0.1;
            const size_t start = i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                seconds += scale * (text[i] - '0');
                scale /= 10;
                ++i;
            }
            if (i == start)
                return false;
        }
    }
    // A zone is read for its form only, as "Z", "+01", "+0100" or "+01:00". It does not shift the
    // value, which keeps the clock time as written.
    if (expect('Z')) {
    } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
        int zh = 0, zm = 0;
        if (!digits(2, zh))
            return false;
        expect(':');
        if (i < text.size() && !digits(2, zm))
            return false;
    }
    // Hour 24 passes only as exactly 24:00, which gives a fraction of 1. Seconds below 61 leave
    // room for a leap second.
    if (i != text.size() || h > 24 || mi > 59 || seconds >= 61 || (h == 24 && (mi || seconds)))
        return false;
    // 18:00 gives 0.75. With a date before the epoch the fraction is subtracted: 1899-12-29 06:00
    // has days -1 and fraction 0.25, and becomes -1.25.
    const double fraction = (h * 3600.0 + mi * 60.0 + seconds) / 86400.0;
    // Before the epoch the whole days count down while the time of day still counts up, the
    // same as the serials the books themselves store.
    value = hasDate ? (days < 0 ? days - fraction : days + fraction) : fraction;
    return true;
}

} // namespace xlsx

using namespace xlsx;

bool ParseCellRef(QStringView ref, int& row, int& col)
{
    std::string bytes;
    // A valid reference has at most three letters and seven digits, so longer text is turned away
    // before it is copied.
    return ref.size() <= 16 && Latin1Of(ref, bytes) && ParseCellRefBytes(bytes, row, col);
}

bool IsoToDateTime(QStringView text, double& value)
{
    std::string bytes;
    return text.size() <= 64 && Latin1Of(text, bytes) && IsoToDateTimeBytes(bytes, value);
}
