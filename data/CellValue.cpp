#include "data/CellValue.h"

#include "data/DoubleTbl.h"
#include "data/Equation.h"
#include "data/FileFormat.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {

// A cell that is a date or a time is short; longer texts are no date and take the slow road.
constexpr qsizetype ShortCell = 96;

// The characters of a view, one code unit each: the ISO forms below are read alike from a
// line's bytes and from UTF-16 text.
template <typename Ch> struct TChars
{
    const Ch* Data;
    qsizetype Size;

    bool IsDigitAt(qsizetype pos) const { return pos < Size && Data[pos] >= Ch('0') && Data[pos] <= Ch('9'); }
    bool Is(qsizetype pos, char c) const { return pos < Size && Data[pos] == Ch(c); }
};

TChars<char16_t> Chars(QStringView text)
{
    return {text.utf16(), text.size()};
}

TChars<char> Chars(QLatin1StringView text)
{
    return {text.data(), text.size()};
}

// Reads `count` digits from pos (count 0: one or two), advancing pos; -1 when they are not there.
template <typename Ch> int ReadDigits(const TChars<Ch>& t, qsizetype& pos, int count)
{
    const int least = count == 0 ? 1 : count;
    const int most = count == 0 ? 2 : count;
    int value = 0;
    int n = 0;
    while (n < most && t.IsDigitAt(pos)) {
        value = value * 10 + (t.Data[pos] - Ch('0'));
        ++pos;
        ++n;
    }
    return n >= least ? value : -1;
}

// Reads `count` digits (see ReadDigits) and then, when `separator` is not 0, that character.
template <typename Ch>
bool ReadPart(const TChars<Ch>& t, qsizetype& pos, int count, char separator, int& value)
{
    value = ReadDigits(t, pos, count);
    if (value < 0)
        return false;
    if (separator == 0)
        return true;
    if (!t.Is(pos, separator))
        return false;
    ++pos;
    return true;
}

// The digits after the seconds' point as a fraction of a second, every digit kept: loggers write
// microseconds, and a span of a millisecond is drawn from them.
template <typename Ch> double FractionOfSecond(const Ch* digits, qsizetype count)
{
    double fraction = 0;
    double scale = 0.1;
    for (qsizetype i = 0; i < count; ++i) {
        fraction += (digits[i] - Ch('0')) * scale;
        scale /= 10;
    }
    return fraction;
}

// A time of day (with or without a date before it) in the settings' order and separators. The
// digits after the seconds' mark are a fraction of a second however many there are: one or two
// ("56.5" is 500 ms) as well as the microseconds loggers write. The mark is "." or "," (as in
// the ISO forms) or the locale's decimal separator; the conversion reads the first three digits
// as milliseconds, and any further digits are added to its value.
bool TryTimeValue(QStringView text, TDateTime& value, const TFormatSettings& settings)
{
    // Blanks after the seconds would be taken for digits of their fraction.
    text = text.trimmed();
    const qsizetype colon = text.lastIndexOf(settings.TimeSeparator);
    qsizetype mark = colon + 1;
    while (mark < text.size() && text[mark].unicode() >= u'0' && text[mark].unicode() <= u'9')
        ++mark;
    const bool seconds = colon >= 0 && mark > colon + 1 && mark < text.size();
    const char16_t c = seconds ? text[mark].unicode() : 0;
    if (!seconds || (c != u'.' && c != u',' && c != settings.DecimalSeparator.unicode()))
        return TryStrToDateTime(text, value, settings);
    qsizetype end = mark + 1;
    while (end < text.size() && text[end].unicode() >= u'0' && text[end].unicode() <= u'9')
        ++end;
    const qsizetype digits = end - mark - 1;
    // The text as the conversion reads it: the locale's separator and exactly three digits.
    const qsizetype length = mark + 4 + (text.size() - end);
    QVarLengthArray<char16_t, ShortCell> normal(length);
    char16_t* out = normal.data();
    out = std::copy(text.utf16(), text.utf16() + mark, out);
    *out++ = settings.DecimalSeparator.unicode();
    for (qsizetype k = 0; k < 3; ++k)
        *out++ = k < digits ? text[mark + 1 + k].unicode() : u'0';
    std::copy(text.utf16() + end, text.utf16() + text.size(), out);
    if (!TryStrToDateTime(QStringView(normal.data(), length), value, settings))
        return false;
    if (digits > 3) {
        // A moment before 30 December 1899 counts its time of day backwards from the date.
        const double rest = FractionOfSecond(text.utf16() + mark + 4, digits - 3) / 1000 / SecsPerDay;
        value += value < 0 ? -rest : rest;
    }
    return true;
}

// The settings of the user with the year-first order of dates: a four-digit year in front of
// "/" names that order in every locale.
TFormatSettings YearFirstSettings()
{
    TFormatSettings settings = FormatSettings;
    settings.DateSeparator = QLatin1Char('/');
    settings.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    return settings;
}

bool StartsWithYearAndSlash(QStringView text)
{
    text = text.trimmed();
    if (text.size() < 5 || text[4] != u'/')
        return false;
    for (qsizetype k = 0; k < 4; ++k) {
        if (text[k].unicode() < u'0' || text[k].unicode() > u'9')
            return false;
    }
    return true;
}

// No zone written: the value the zone signs and the columns' rules hold then.
constexpr int NoZone = INT_MIN;

// What the cells converted since ResetColumnSigns have shown of columns that read better by a
// rule of their own: the first zone met, whether another one was met, and whether a date met
// is none in the locale's order but one in the other. A big file's cells are converted by
// several threads at once.
std::atomic<int> g_firstZone{NoZone};
std::atomic<bool> g_zonesDiffer{false};
std::atomic<bool> g_otherOrderDate{false};

void NoteZone(int minutes)
{
    int first = g_firstZone.load(std::memory_order_relaxed);
    if (first == NoZone && g_firstZone.compare_exchange_strong(first, minutes, std::memory_order_relaxed))
        return;
    if (first != minutes)
        g_zonesDiffer.store(true, std::memory_order_relaxed);
}

// Passes over the zone of an ISO time at pos, when one is written there: "Z", or a sign with the
// hours and, with or without ":", the minutes of the offset, which go to *zone (minutes east of
// universal time; left alone when no zone is written). False when a zone is begun but not
// whole or names no offset (hours over 23, minutes over 59).
template <typename Ch> bool SkipZone(const TChars<Ch>& t, qsizetype& pos, int* zone)
{
    if (t.Is(pos, 'Z')) {
        ++pos;
        *zone = 0;
        return true;
    }
    if (!t.Is(pos, '+') && !t.Is(pos, '-'))
        return true;
    const int sign = t.Is(pos, '-') ? -1 : 1;
    ++pos;
    const int hours = ReadDigits(t, pos, 2);
    if (hours < 0 || hours > 23)
        return false;
    if (t.Is(pos, ':'))
        ++pos;
    else if (!t.IsDigitAt(pos)) {
        *zone = sign * hours * 60;
        return true;
    }
    const int minutes = ReadDigits(t, pos, 2);
    *zone = sign * (hours * 60 + minutes);
    return minutes >= 0 && minutes <= 59;
}

// The ISO 8601 forms that loggers and other programs write whatever the locale: "2024-03-15",
// "2024-03-15 13:30", "2024-03-15T13:30:00" and "2024-03-15 13:30:00.250" (a fraction of any
// length, read to the millisecond), a time also with the zone it was written in ("Z" for
// universal time, "+09:00", "-0500", "+01"). The zone is not applied: the time is the one
// written, as for every other time in a file, so a column keeps the clock its logger showed;
// it goes to *zone when asked (left alone when none is written), and to the column signs.
// Blanks around the text are allowed, as around any number.
// With "/" as the separator the same forms are the year-first dates many loggers write
// ("2024/03/15 13:30:00"): a four-digit year in front names no other order in any locale.
// Nothing when the text is not in that form; the fallback when it is, but names no moment of
// the calendar (2024-02-30).
template <typename View>
std::optional<double> IsoDateTime(View text, double fallback, char separator = '-', int* zoneWritten = nullptr)
{
    int zone = NoZone;
    const auto t = Chars(text.trimmed());
    qsizetype pos = 0;
    int year, month, day, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    if (!ReadPart(t, pos, 4, separator, year) || !ReadPart(t, pos, 0, separator, month) ||
        !ReadPart(t, pos, 0, 0, day))
        return std::nullopt;
    if (pos < t.Size) {
        if (!t.Is(pos, 'T') && !t.Is(pos, ' '))
            return std::nullopt;
        ++pos;
        if (!ReadPart(t, pos, 0, ':', hour) || !ReadPart(t, pos, 2, 0, minute))
            return std::nullopt;
        if (t.Is(pos, ':')) {
            ++pos;
            if (!ReadPart(t, pos, 2, 0, second))
                return std::nullopt;
            if (t.Is(pos, '.') || t.Is(pos, ',')) {
                ++pos;
                const qsizetype first = pos;
                while (t.IsDigitAt(pos))
                    ++pos;
                if (pos == first)
                    return std::nullopt;
                fraction = FractionOfSecond(t.Data + first, pos - first);
            }
        }
        if (!SkipZone(t, pos, &zone) || pos != t.Size)
            return std::nullopt;
    }
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return fallback;
    if (zone != NoZone) {
        NoteZone(zone);
        if (zoneWritten != nullptr)
            *zoneWritten = zone;
    }
    time += fraction / SecsPerDay;
    return ComposeDateTime(date, time);
}

// The days of a common year before the first of each month (January is 1).
constexpr int DaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// 0001-01-01 is day -693593.
constexpr int DayBeforeFirstYear = -693594;

// The parts of a moment as written, before any check against the calendar or the clock.
struct TMomentParts
{
    int Century = 0, YearOfCentury = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// The value of each character as a digit, or a large number for any other (a negative char too).
template <typename Ch> unsigned DigitAt(const Ch* s, qsizetype i)
{
    return static_cast<unsigned>(s[i]) - unsigned('0');
}

// Two digits at i and i + 1 into value; false when either is no digit.
template <typename Ch> bool TwoDigitsAt(const Ch* s, qsizetype i, int& value)
{
    const unsigned high = DigitAt(s, i), low = DigitAt(s, i + 1);
    value = static_cast<int>(high * 10 + low);
    return high <= 9 && low <= 9;
}

// The digits of the full-width shapes (their marks checked already), one at a time.
template <typename Ch> bool ReadFixedDigits(const Ch* s, qsizetype n, TMomentParts& p)
{
    if (!TwoDigitsAt(s, 0, p.Century) || !TwoDigitsAt(s, 2, p.YearOfCentury) || !TwoDigitsAt(s, 5, p.Month) ||
        !TwoDigitsAt(s, 8, p.Day))
        return false;
    if (n > 10 && (!TwoDigitsAt(s, 11, p.Hour) || !TwoDigitsAt(s, 14, p.Minute)))
        return false;
    return n <= 16 || TwoDigitsAt(s, 17, p.Second);
}

// A line's bytes are read eight at a time: a column of millions of these is the common case.
// The bytes of w at the places of `mask` become the digits' values at their places (0 elsewhere);
// false when one of them is no digit. Every other byte must be one of the shapes' marks, which
// are small enough that the test of one byte never carries into the next.
bool DigitBytes(std::uint64_t w, std::uint64_t mask, std::uint64_t& values)
{
    constexpr std::uint64_t Zeros = 0x3030303030303030ULL;
    constexpr std::uint64_t UpToNine = 0x7676767676767676ULL; // 0x80 - 10 in every byte
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    const std::uint64_t v = w ^ Zeros;
    values = v & mask;
    return (((v + UpToNine) | v) & Highs & mask) == 0;
}

// Byte k of the result: ten times digit k plus digit k + 1 (a two-digit number starting at k).
std::uint64_t DigitPairs(std::uint64_t values)
{
    return values * 10 + (values >> 8);
}

int ByteAt(std::uint64_t w, int k)
{
    return static_cast<int>((w >> (8 * k)) & 0xFF);
}

bool ReadFixedDigits(const char* s, qsizetype n, TMomentParts& p)
{
    static_assert(std::endian::native == std::endian::little);
    // "YYYY-MM-": digits at bytes 0-3 and 5-6.
    std::uint64_t w;
    std::memcpy(&w, s, 8);
    std::uint64_t values;
    if (!DigitBytes(w, 0x00FFFF00FFFFFFFFULL, values))
        return false;
    std::uint64_t pairs = DigitPairs(values);
    p.Century = ByteAt(pairs, 0);
    p.YearOfCentury = ByteAt(pairs, 2);
    p.Month = ByteAt(pairs, 5);
    if (n == 10)
        return TwoDigitsAt(s, 8, p.Day);
    // "DD hh:mm": digits at bytes 0-1, 3-4 and 6-7.
    std::memcpy(&w, s + 8, 8);
    if (!DigitBytes(w, 0xFFFF00FFFF00FFFFULL, values))
        return false;
    pairs = DigitPairs(values);
    p.Day = ByteAt(pairs, 0);
    p.Hour = ByteAt(pairs, 3);
    p.Minute = ByteAt(pairs, 6);
    return n <= 16 || TwoDigitsAt(s, 17, p.Second);
}

// The shapes nearly every logger writes, each part at its full width: "YYYY-MM-DD",
// "YYYY-MM-DD hh:mm", "YYYY-MM-DD hh:mm:ss" and that with a fraction after "." or ",", with "T"
// for the blank, "/" for both dashes and "Z" after the time. They are read at their fixed places
// and the day comes from arithmetic, as IsoDateTime would give it but without its search and its
// calls; a logger's time column is millions of these. Nothing for any other shape (blanks around
// it too), which the general reading then takes.
template <typename Ch> std::optional<double> FixedIsoDateTime(const Ch* s, qsizetype n, double fallback)
{
    // A time in universal time is the same shape with its mark after it.
    const bool universal = n > 16 && s[n - 1] == Ch('Z');
    if (universal)
        --n;
    if (n != 10 && n != 16 && n != 19 && n < 21)
        return std::nullopt;
    // The marks first: the digits of a line's bytes are tested eight at a time around them.
    const Ch mark = s[4];
    if ((mark != Ch('-') && mark != Ch('/')) || s[7] != mark)
        return std::nullopt;
    if (n > 10 &&
        ((s[10] != Ch(' ') && s[10] != Ch('T')) || s[13] != Ch(':') || (n > 16 && s[16] != Ch(':'))))
        return std::nullopt;
    double fraction = 0;
    if (n > 19) {
        if (s[19] != Ch('.') && s[19] != Ch(','))
            return std::nullopt;
        for (qsizetype i = 20; i < n; ++i) {
            if (DigitAt(s, i) > 9)
                return std::nullopt;
        }
        fraction = FractionOfSecond(s + 20, n - 20);
    }
    TMomentParts p;
    if (!ReadFixedDigits(s, n, p))
        return std::nullopt;
    const int year = p.Century * 100 + p.YearOfCentury;
    const bool leap = (p.YearOfCentury != 0 ? p.YearOfCentury : p.Century) % 4 == 0;
    const int month = p.Month;
    const int monthDays = month == 2 ? (leap ? 29 : 28) : 30 + ((month + (month >> 3)) & 1);
    if (year < 1 || month < 1 || month > 12 || p.Day < 1 || p.Day > monthDays || p.Hour > 23 ||
        p.Minute > 59 || p.Second > 59)
        return fallback;
    const int before = year - 1;
    const int date = DayBeforeFirstYear + before * 365 + before / 4 - before / 100 + before / 400 +
                     DaysBeforeMonth[month] + (leap && month > 2 ? 1 : 0) + p.Day;
    if (universal)
        NoteZone(0);
    // The time of day as the general reading composes it, to the same bit.
    double time = (((p.Hour * 60 + p.Minute) * 60 + p.Second) * 1000) / double(MSecsPerDay);
    time += fraction / SecsPerDay;
    return ComposeDateTime(date, time);
}

// Three numbers joined by "/": a date in some order, never a quotient.
bool IsSlashDate(QStringView text)
{
    const QStringView t = text.trimmed();
    int parts = 1;
    bool digits = false;
    for (const QChar c : t) {
        if (c == u'/') {
            if (!digits)
                return false;
            ++parts;
            digits = false;
        } else if (c.isDigit() && c.unicode() < 0x80) {
            digits = true;
        } else {
            return false;
        }
    }
    return parts == 3 && digits;
}

// The user's settings with the day and the month the other way round; none where dates are
// written year first.
std::optional<TFormatSettings> OtherOrderSettings()
{
    const char order = ShortDateOrder(FormatSettings);
    if (order == 'Y')
        return std::nullopt;
    TFormatSettings settings = FormatSettings;
    settings.ShortDateFormat = order == 'D' ? QStringLiteral("m/d/yyyy") : QStringLiteral("d/m/yyyy");
    settings.ShortDateFormat.replace(u'/', settings.DateSeparator);
    return settings;
}

// A date of three numbers and the locale's date separator, a time after it or not, read in the
// order of `settings`. False for any other text, a year-first date among them.
bool SlashDateValue(QStringView text, const TFormatSettings& settings, double& value)
{
    const QStringView t = text.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    const QStringView date = blank < 0 ? t : t.left(blank);
    if (settings.DateSeparator != u'/' || !IsSlashDate(date) || StartsWithYearAndSlash(t))
        return false;
    return t.contains(u':') ? TryTimeValue(t, value, settings) : TryStrToDateTime(t, value, settings);
}

// A date the locale's order refuses is noted when it reads in the other order.
void NoteOtherOrder(QStringView text)
{
    double value = 0;
    const std::optional<TFormatSettings> other = OtherOrderSettings();
    if (other && SlashDateValue(text, *other, value))
        g_otherOrderDate.store(true, std::memory_order_relaxed);
}

// No one writes an equation this long into a cell; the library would parse a cell of millions
// of digits whole, taking seconds and gigabytes to give the fallback.
constexpr qsizetype MaxEquationText = 4096;

// A big file is parsed by several threads; the library keeps one parser, so cells that reach
// it take turns.
std::mutex g_library;

double Evaluate(QStringView text, double fallback, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated)
{
    if (evaluate == nullptr || text.size() > MaxEquationText)
        return fallback;
    // A tab inside a cell is a delimiter the read did not cut at ("3<TAB>-3" of a tab file read
    // as comma text): the library would take it for a blank and compute 3-3. Nobody types a tab
    // into an equation.
    if (text.contains(u'\t'))
        return fallback;
    if (evaluated != nullptr) {
        if (const double* kept = evaluated->Find(text, fallback, evaluate))
            return *kept;
    }
    const QString owned = text.toString(); // the library takes a text that ends in a zero
    double value = fallback;
    {
        std::lock_guard lock(g_library);
        value = evaluate(reinterpret_cast<const char16_t*>(owned.utf16()), fallback);
    }
    if (evaluated != nullptr)
        evaluated->Keep(text, fallback, evaluate, value);
    return value;
}

} // namespace

namespace {

// Which of the two marks of a time or a date the text holds; a ":" decides at once.
template <typename View> void FindMarks(View text, bool& colon, bool& slash)
{
    colon = slash = false;
    for (const auto c : text) {
        if (c == u':') {
            colon = true;
            return;
        }
        if (c == u'/')
            slash = true;
    }
}

} // namespace

// One search for both kinds of text: a Latin-1 byte and a UTF-16 unit compare by their code.
template <typename Text>
const double* TEvaluatedTexts::FindText(Text text, double fallback, TEvaluateEquation evaluate) const
{
    if (evaluate != m_evaluate)
        return nullptr;
    const auto size = static_cast<std::size_t>(text.size());
    const auto holds = [&](const TEntry& entry) {
        if (entry.Text.size() != size || entry.Fallback != fallback)
            return false;
        std::size_t k = 0;
        while (k < size && entry.Text[k] == text[static_cast<qsizetype>(k)].unicode())
            ++k;
        return k == size;
    };
    // The entry found last first: names that take turns repeat one name for a run of rows. A
    // text is kept once, so whichever entry holds it is the one.
    if (m_last < m_count && holds(m_entries[static_cast<std::size_t>(m_last)]))
        return &m_entries[static_cast<std::size_t>(m_last)].Value;
    for (int i = 0; i < m_count; ++i) {
        if (i != m_last && holds(m_entries[static_cast<std::size_t>(i)])) {
            m_last = i;
            return &m_entries[static_cast<std::size_t>(i)].Value;
        }
    }
    return nullptr;
}

const double* TEvaluatedTexts::Find(QLatin1StringView text, double fallback, TEvaluateEquation evaluate) const
{
    return FindText(text, fallback, evaluate);
}

const double* TEvaluatedTexts::Find(QStringView text, double fallback, TEvaluateEquation evaluate) const
{
    return FindText(text, fallback, evaluate);
}

void TEvaluatedTexts::Keep(QStringView text, double fallback, TEvaluateEquation evaluate, double value)
{
    if (text.size() > LongestKept)
        return;
    if (evaluate != m_evaluate) {
        m_evaluate = evaluate;
        m_count = 0;
        m_next = 0;
    }
    TEntry& entry = m_entries[static_cast<std::size_t>(m_next)];
    entry.Text.assign(text.utf16(), static_cast<std::size_t>(text.size()));
    entry.Fallback = fallback;
    entry.Value = value;
    m_next = (m_next + 1) % Capacity;
    m_count = std::min(m_count + 1, Capacity);
}

double StrToValue(QStringView text, double fallback, TEvaluateEquation evaluate)
{
    return StrToValue(text, fallback, evaluate, nullptr);
}

namespace {

// StrToValue; for a cell of a data file (`file`) a plain number passes through FileNumber.
double ConvertText(QStringView text, double fallback, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated,
                   bool file)
{
    if (const std::optional<double> fixed = FixedIsoDateTime(text.utf16(), text.size(), fallback))
        return *fixed;
    bool colon, slash;
    FindMarks(text, colon, slash);
    // A four-digit year in front reads as a month or a day in no locale, so the year-first
    // forms are tried before the locale's own: the same values, without the locale's rule for
    // short years (which asks the clock) on every cell of a logger's time column.
    if (colon) {
        if (const std::optional<double> iso = IsoDateTime(text, fallback))
            return *iso;
        if (const std::optional<double> yearFirst = IsoDateTime(text, fallback, '/'))
            return *yearFirst;
        TDateTime value = 0;
        if (TryTimeValue(text, value, FormatSettings))
            return value;
        // A year-first date with a time the year-first forms above do not take (a time with
        // AM or PM) reads as it reads where the locale's dates are year-first.
        if (StartsWithYearAndSlash(text) && TryTimeValue(text, value, YearFirstSettings()))
            return value;
        NoteOtherOrder(text);
        return fallback;
    }
    if (slash) {
        if (const std::optional<double> yearFirst = IsoDateTime(text, fallback, '/'))
            return *yearFirst;
        TDateTime value = 0;
        if (TryStrToDateTime(text, value, FormatSettings))
            return value;
        // A date written in another order than the locale's ("1/31/2024" where dates read
        // year/month/day) is not a value here, and surely not 1 / 31 / 2024.
        if (IsSlashDate(text)) {
            NoteOtherOrder(text);
            return fallback;
        }
    }
    double number = 0;
    if (TryStrToFloat(text, number, FormatSettings.DecimalSeparator))
        return file ? FileNumber(number) : number;
    // "2024-03-15" is a date, not 2024 - 3 - 15.
    if (const std::optional<double> iso = IsoDateTime(text, fallback))
        return *iso;
    return Evaluate(text, fallback, evaluate, evaluated);
}

// Dates, times and other texts that are not plain numbers are read where they lie, widened on
// the stack: a logger's time column would otherwise cost a string on the heap for every row.
double WidenedValue(QLatin1StringView text, double fallback, TEvaluateEquation evaluate,
                    TEvaluatedTexts* evaluated, bool file)
{
    if (text.size() > ShortCell)
        return ConvertText(QStringView(QString(text)), fallback, evaluate, evaluated, file);
    char16_t wide[ShortCell];
    for (qsizetype i = 0; i < text.size(); ++i)
        wide[i] = static_cast<unsigned char>(text[i].toLatin1());
    return ConvertText(QStringView(wide, text.size()), fallback, evaluate, evaluated, file);
}

double ConvertText(QLatin1StringView text, double fallback, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated,
                   bool file)
{
    if (const std::optional<double> fixed = FixedIsoDateTime(text.data(), text.size(), fallback))
        return *fixed;
    bool colon, slash;
    FindMarks(text, colon, slash);
    const char16_t separator = FormatSettings.DecimalSeparator.unicode();
    if (colon || slash) {
        // A logger's time column: the ISO and year-first forms straight from the bytes.
        if (const std::optional<double> iso = IsoDateTime(text, fallback))
            return *iso;
        if (const std::optional<double> yearFirst = IsoDateTime(text, fallback, '/'))
            return *yearFirst;
        return WidenedValue(text, fallback, evaluate, evaluated, file);
    }
    if (separator > 0x7F)
        return WidenedValue(text, fallback, evaluate, evaluated, file);
    // The common case: a plain number read straight from the bytes.
    double number = 0;
    if (TryStrToFloat(text.data(), text.data() + text.size(), number, static_cast<char>(separator)))
        return file ? FileNumber(number) : number;
    if (const std::optional<double> iso = IsoDateTime(text, fallback))
        return *iso;
    // What the widened text could still be is an equation, and a text longer than any the
    // evaluation takes is none: a header's cell of megabytes is not widened to find that out.
    if (text.size() > MaxEquationText)
        return fallback;
    return WidenedValue(text, fallback, evaluate, evaluated, file);
}

} // namespace

double StrToValue(QStringView text, double fallback, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated)
{
    return ConvertText(text, fallback, evaluate, evaluated, false);
}

double StrToValue(QLatin1StringView text, double fallback, TEvaluateEquation evaluate)
{
    return StrToValue(text, fallback, evaluate, nullptr);
}

double StrToValue(QLatin1StringView text, double fallback, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated)
{
    return ConvertText(text, fallback, evaluate, evaluated, false);
}

QString NoNumberMarksText(double limit)
{
    QStringList marks;
    for (const double mark : FileMarks::Marks)
        if (!LimitReachesMark(mark, limit))
            marks.append(QStringLiteral("\u00b1") + FloatToStr(mark));
    return marks.join(QStringLiteral(" or "));
}

double FileCellValue(QStringView text, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated)
{
    return ConvertText(text, MissingValue, evaluate, evaluated, true);
}

double FileCellValue(QLatin1StringView text, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated)
{
    return ConvertText(text, MissingValue, evaluate, evaluated, true);
}

double StrToValue(const QString& text, double fallback, TEvaluateEquation evaluate)
{
    return StrToValue(QStringView(text), fallback, evaluate);
}

bool PickColumns(const double* source, int sourceCount, double* target, int targetCount, const int* picks,
                 double limit)
{
    int valid = 0;
    for (int k = 0; k < targetCount; ++k) {
        if (picks[k] >= 0 && picks[k] < sourceCount) {
            target[k] = source[picks[k]];
            if (IsValidValue(target[k], limit))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

bool ParseCellRow(const TStringList& cells, double* target, int targetCount, const int* picks, double limit,
                  TEvaluateEquation evaluate)
{
    int valid = 0;
    for (int k = 0; k < targetCount; ++k) {
        if (picks[k] >= 0 && picks[k] < cells.Count()) {
            target[k] = FileCellValue(QStringView(cells.Strings(picks[k])), evaluate);
            if (IsValidValue(target[k], limit))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

namespace {

bool IsDoubleWidth(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Whether some character of the line may take other than one column: else its columns are its
// characters.
bool HasWideCandidates(QStringView line, int codePage)
{
    const char16_t below = codePage == CodePages::ShiftJis ? 0x80 : 0x1100;
    for (const QChar c : line)
        if (c.unicode() >= below)
            return true;
    return false;
}

// Where each character of a line begins, in UTF-16 units and in columns; one more entry each
// for the line's end.
struct TLineColumns
{
    std::vector<qsizetype> Units;
    std::vector<qint64> Columns;

    void Measure(QStringView line, int codePage)
    {
        Units.clear();
        Columns.clear();
        qint64 column = 0;
        for (qsizetype i = 0; i < line.size();) {
            Units.push_back(i);
            Columns.push_back(column);
            column += ScreenColumns(NextCharacter(line, i), codePage);
        }
        Units.push_back(line.size());
        Columns.push_back(column);
    }
    qint64 Width() const { return Columns.back(); }
    QStringView Part(QStringView line, qint64 first, qint64 last) const
    {
        const auto begin = std::lower_bound(Columns.begin(), Columns.end() - 1, first);
        const auto end = std::upper_bound(begin, Columns.end() - 1, last);
        const qsizetype from = Units[static_cast<size_t>(begin - Columns.begin())];
        const qsizetype to = Units[static_cast<size_t>(end - Columns.begin())];
        return line.mid(from, to - from);
    }
};

// Fixed fields of a line with characters wider than one column: cut by columns.
bool ParseFixedColumns(QStringView line, double* target, int targetCount, const int* starts, const int* ends,
                       double limit, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated, int codePage)
{
    thread_local TLineColumns columns;
    columns.Measure(line, codePage);
    int valid = 0;
    for (int k = 0; k < targetCount; ++k) {
        if (starts[k] < columns.Width()) {
            target[k] = FileCellValue(columns.Part(line, starts[k], ends[k]), evaluate, evaluated);
            if (IsValidValue(target[k], limit))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

template <typename View>
bool ParseFixedFields(View line, double* target, int targetCount, const int* starts, const int* ends,
                      double limit, const QString& skipChars, TEvaluateEquation evaluate,
                      TEvaluatedTexts* evaluated)
{
    if (line.isEmpty())
        return false;
    if (skipChars.contains(QChar(line.front())))
        return false;
    if constexpr (std::is_same_v<View, QStringView>) {
        if (const int codePage = AnsiCodePage(); HasWideCandidates(line, codePage))
            return ParseFixedColumns(line, target, targetCount, starts, ends, limit, evaluate, evaluated,
                                     codePage);
    }
    int valid = 0;
    for (int k = 0; k < targetCount; ++k) {
        // A field that starts inside the line is read up to the line's end: a header's last
        // bracket often lies beyond shorter data lines.
        if (starts[k] < line.size()) {
            const qsizetype length = ends[k] >= starts[k] ? ends[k] - starts[k] + 1 : 0;
            target[k] = FileCellValue(line.mid(starts[k], length), evaluate, evaluated);
            if (IsValidValue(target[k], limit))
                ++valid;
        } else {
            target[k] = MissingValue;
        }
    }
    return valid > 1;
}

} // namespace

int ScreenColumns(char32_t c, int codePage)
{
    if (c < 0x80)
        return 1;
    if (codePage != CodePages::ShiftJis)
        return IsDoubleWidth(c) ? 2 : 1;
    // The Shift_JIS forms are looked up once per character and thread.
    thread_local std::unordered_map<char32_t, int> widths;
    const auto known = widths.find(c);
    if (known != widths.end())
        return known->second;
    const char32_t one[1] = {c};
    const int width = static_cast<int>(std::max<qsizetype>(EncodeText(QString::fromUcs4(one, 1), codePage).size(), 1));
    widths.emplace(c, width);
    return width;
}

QStringView ColumnPart(QStringView line, qint64 first, qint64 last, int codePage)
{
    if (!HasWideCandidates(line, codePage)) {
        if (first >= line.size() || last < first)
            return QStringView();
        return line.mid(static_cast<qsizetype>(first), static_cast<qsizetype>(std::min<qint64>(last, line.size() - 1) - first + 1));
    }
    thread_local TLineColumns columns;
    columns.Measure(line, codePage);
    if (first >= columns.Width() || last < first)
        return QStringView();
    return columns.Part(line, first, last);
}

bool ParseFixedRow(QAnyStringView line, double* target, int targetCount, const int* starts, const int* ends,
                   double limit, const QString& skipChars, TEvaluateEquation evaluate,
                   TEvaluatedTexts* evaluated)
{
    return line.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>) {
            return ParseFixedFields(view, target, targetCount, starts, ends, limit, skipChars, evaluate,
                                    evaluated);
        } else {
            // UTF-8 text counts characters, not bytes.
            const QString text = view.toString();
            return ParseFixedFields(QStringView(text), target, targetCount, starts, ends, limit, skipChars,
                                    evaluate, evaluated);
        }
    });
}

bool IsEmptyOrCommentLine(QAnyStringView line, const QString& skipChars)
{
    return line.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView> || std::is_same_v<View, QStringView>) {
            return view.isEmpty() || skipChars.contains(QChar(view.front()));
        } else {
            const QString text = view.toString();
            return text.isEmpty() || skipChars.contains(text.front());
        }
    });
}

void ResetColumnSigns()
{
    g_firstZone.store(NoZone, std::memory_order_relaxed);
    g_zonesDiffer.store(false, std::memory_order_relaxed);
    g_otherOrderDate.store(false, std::memory_order_relaxed);
}

bool ColumnSignsSeen()
{
    return g_zonesDiffer.load(std::memory_order_relaxed) || g_otherOrderDate.load(std::memory_order_relaxed);
}

TCellWriting CellWriting(QStringView cell)
{
    TCellWriting writing;
    double value = 0;
    writing.LocaleOrder = SlashDateValue(cell, FormatSettings, value);
    const std::optional<TFormatSettings> other = OtherOrderSettings();
    writing.OtherOrder = other && SlashDateValue(cell, *other, value);
    const QStringView t = cell.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    writing.SlashDate = FormatSettings.DateSeparator == u'/' && IsSlashDate(blank < 0 ? t : t.left(blank)) &&
                        !StartsWithYearAndSlash(t);
    int zone = NoZone;
    if (!IsoDateTime(cell, MissingValue, '-', &zone))
        IsoDateTime(cell, MissingValue, '/', &zone);
    writing.Zone = zone == NoZone ? std::nullopt : std::optional<int>(zone);
    return writing;
}

double RuledCellValue(QStringView cell, const TColumnRule& rule, TEvaluateEquation evaluate,
                      TEvaluatedTexts* evaluated)
{
    if (rule.Zone) {
        int zone = NoZone;
        std::optional<double> written = IsoDateTime(cell, MissingValue, '-', &zone);
        if (!written)
            written = IsoDateTime(cell, MissingValue, '/', &zone);
        // A zone is taken only from a moment of the calendar.
        if (written && zone != NoZone)
            return *written + double(*rule.Zone - zone) / MinsPerDay;
    }
    if (rule.OtherDateOrder) {
        double value = 0;
        if (const std::optional<TFormatSettings> other = OtherOrderSettings();
            other && SlashDateValue(cell, *other, value))
            return value;
    }
    return FileCellValue(cell, evaluate, evaluated);
}
