/*
 * Converts between a day-count value (whole days since 1899-12-30, the time of day as a fraction)
 * and calendar fields or text. Decoding and formatting both go through DecodeMoment, which splits
 * the value once into day and milliseconds, so date and time never disagree about rounding.
 * Reading runs the other way: a scanner walks the text, picks the fields by the settings' order
 * and separators, and leaves range checks to TryEncodeDate and TryEncodeTime. Overloads without
 * settings use the global FormatSettings. The one piece of state kept here is the replaceable
 * clock behind Now, which also supplies missing years and the two-digit year window when dates are
 * read.
 */
#include "platform/rtl/DateTimeText.h"

#include "platform/rtl/Exceptions.h"

#include <QDateTime>

#include <cmath>

namespace {

std::function<TDateTime()> g_nowProvider;

// Days between 1970-01-01 and 1899-12-30, the program's day 0.
constexpr qint64 kEpochOffset = 25569;

// Day count of a proleptic Gregorian date relative to 1970-01-01 (works for any year).
qint64 DaysFromCivil(qint64 y, int m, int d)
{
    // The year is counted from March, so the leap day falls at its very end and month lengths
    // follow one formula. January and February therefore belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 first to get the floor;
    // year -1 then lies in era -1, not era 0.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // March 1 gives day 0 of the shifted year and January 1 gives (153 * 10 + 2) / 5 = 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01.
    // For 1970-01-01 itself: era 4, doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, using the same March-based year and 400-year eras; the constants
// of the two must stay in step.
void CivilFromDays(qint64 z, qint64& y, int& m, int& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Removes the leap days counted so far before dividing by 365. Without the corrections the
    // last days of a leap cycle would land in the following year.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 were counted with the previous March-based year, so they get the year back
    // here.
    y = yoe + era * 400 + (m <= 2);
}

// Values far outside the calendar still decode without overflow.
constexpr double kDecodeLimit = 1e11;

// The calendar day (days since 1899-12-30) and the milliseconds of the day. A time that
// rounds up to 24:00 moves to the next day.
void SplitDateTime(TDateTime value, qint64& day, qint64& msec)
{
    // NaN and infinities cannot be converted to an integer, so they decode as midnight of day 0.
    if (!std::isfinite(value)) {
        day = 0;
        msec = 0;
        return;
    }
    // Keeps the conversion to qint64 defined and the resulting year, about 274 million at the
    // limit, within an int.
    value = std::clamp(value, -kDecodeLimit, kDecodeLimit);
    const double whole = std::trunc(value);
    day = qint64(whole);
    // The fraction counts forward from midnight even when the value is negative: -1.25 is day -1
    // at 06:00, not 18:00 of the day before. That is why the absolute value is taken.
    msec = std::llround(std::fabs(value - whole) * MSecsPerDay);
    if (msec >= MSecsPerDay) {
        msec -= MSecsPerDay;
        // Adding one is right on both sides of day 0, because the day number itself rises with the
        // calendar; a time on day -1 that rounds up to midnight becomes day 0.
        day += 1;
    }
}

// One decoded moment, filled by DecodeMoment and then only read by the formatter and the public
// decoding functions.
struct TMoment
{
    qint64 day = 0;
    int year = 0, month = 0, dayOfMonth = 0;
    int hour = 0, min = 0, sec = 0, msec = 0;
    int weekday = 1; // 1 = Sunday
};

// The date comes from the day number after rounding, so it already includes a carry past midnight.
// The weekday adds 7 before the last remainder because day % 7 is negative before day 0: day 0
// gives 6 + 1 = 7, day -1 gives 5 + 1 = 6.
TMoment DecodeMoment(TDateTime value)
{
    TMoment m;
    qint64 ms = 0;
    SplitDateTime(value, m.day, ms);
    qint64 y = 0;
    CivilFromDays(m.day - kEpochOffset, y, m.month, m.dayOfMonth);
    m.year = int(y);
    m.hour = int(ms / 3600000);
    m.min = int(ms / 60000 % 60);
    m.sec = int(ms / 1000 % 60);
    m.msec = int(ms % 1000);
    // 1899-12-30 was a Saturday.
    m.weekday = int(((m.day % 7) + 7 + 6) % 7) + 1;
    return m;
}

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Changes ASCII letters only, so a non-ASCII letter in a pattern can never turn into a format
// element.
char16_t UpperAscii(char16_t u)
{
    return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
}

// Whether `word` (upper-case ASCII) stands at position i of s, in any letter case.
bool MatchesAt(QStringView s, qsizetype i, const char* word)
{
    for (qsizetype k = 0; word[k]; ++k) {
        if (i + k >= s.size() || UpperAscii(s[i + k].unicode()) != char16_t(word[k])) {
            return false;
        }
    }
    return true;
}

// Expands a pattern into text by walking it once and appending to m_out. It keeps references to
// the settings and the moment, so both must outlive it.
class TDateFormatter
{
public:
    TDateFormatter(const TFormatSettings& fs, const TMoment& m) : m_fs(fs), m_m(m) {}

    void Append(QStringView format, int level)
    {
        // Locale formats are expanded one level deep; a locale format that names itself
        // ("ddddd" inside the short date format) must not recurse.
        if (level >= 2) {
            return;
        }
        // Both variables belong to one Append call, so an expanded locale format starts afresh: an
        // h before it does not turn its m into minutes.
        char16_t lastLetter = u' ';
        bool twelveHour = false;
        const qsizetype n = format.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar starter = format[i];
            const qsizetype at = i;
            ++i;
            // Consumes the rest of the run and returns its length including the starter. The
            // comparison is case-sensitive, so "Mm" is two runs of one letter. It advances i, so
            // call it once per element.
            auto runLength = [&]() {
                while (i < n && format[i] == starter) {
                    ++i;
                }
                return int(i - at);
            };
            char16_t token = UpperAscii(starter.unicode());
            if (IsAsciiLetter(starter)) {
                // Separators do not change lastLetter, so in "hh:mm" the m still follows the h and
                // means minutes. In "hh:nn mm" the nearest letter is n, and the m stays a month.
                if (token == u'M' && lastLetter == u'H') {
                    token = u'N';
                }
                lastLetter = token;
            }
            switch (token) {
            case u'Y': {
                const int count = runLength();
                if (count <= 2) {
                    // The double remainder keeps the result in 0..99 even for a negative year;
                    // 2005 is written as 05.
                    Number(((m_m.year % 100) + 100) % 100, 2);
                } else {
                    Number(m_m.year, 4);
                }
                break;
            }
            case u'G': {
                const int count = runLength();
                const TEraInfo* era = CurrentEra();
                if (era) {
                    m_out += count == 1 ? era->ShortName : era->Name;
                }
                break;
            }
            case u'E': {
                const int count = runLength();
                const TEraInfo* era = CurrentEra();
                // The year an era starts in is its year 1: with a start in 2019, 2024 is written
                // as 6. Without a matching era the calendar year is written.
                const int year = era ? m_m.year - era->StartYear + 1 : m_m.year;
                Number(year, count == 1 ? 1 : 2);
                break;
            }
            case u'M': {
                const int count = runLength();
                if (count <= 2) {
                    Number(m_m.month, count);
                } else if (count == 3) {
                    m_out += m_fs.ShortMonthNames[m_m.month - 1];
                } else {
                    m_out += m_fs.LongMonthNames[m_m.month - 1];
                }
                break;
            }
            case u'D': {
                const int count = runLength();
                if (count <= 2) {
                    Number(m_m.dayOfMonth, count);
                } else if (count == 3) {
                    m_out += m_fs.ShortDayNames[m_m.weekday - 1];
                } else if (count == 4) {
                    m_out += m_fs.LongDayNames[m_m.weekday - 1];
                } else if (count == 5) {
                    Append(m_fs.ShortDateFormat, level + 1);
                } else {
                    Append(m_fs.LongDateFormat, level + 1);
                }
                break;
            }
            case u'H': {
                const int count = runLength();
                // Once a half-day marker has been seen or found ahead, the rest of this pattern
                // stays on the 12-hour clock, so the search is not repeated.
                if (!twelveHour) {
                    twelveHour = HalfDayMarkerFollows(format, i);
                }
                int hour = m_m.hour;
                if (twelveHour) {
                    // Midnight and noon are both written as 12 on the 12-hour clock; 13 becomes 1.
                    if (hour == 0) {
                        hour = 12;
                    } else if (hour > 12) {
                        hour -= 12;
                    }
                }
                // The run length is the minimum width, capped at two, so "hhh" pads no further
                // than "hh".
                Number(hour, std::min(count, 2));
                break;
            }
            case u'N':
                Number(m_m.min, std::min(runLength(), 2));
                break;
            case u'S':
                Number(m_m.sec, std::min(runLength(), 2));
                break;
            case u'Z':
                Number(m_m.msec, std::min(runLength(), 3));
                break;
            case u'T':
                Append(runLength() == 1 ? m_fs.ShortTimeFormat : m_fs.LongTimeFormat, level + 1);
                break;
            case u'C':
                // The run is consumed even though its length does not matter; otherwise "cc" would
                // write the date twice.
                runLength();
                Append(m_fs.ShortDateFormat, level + 1);
                if (m_m.hour != 0 || m_m.min != 0 || m_m.sec != 0 || m_m.msec != 0) {
                    m_out += QLatin1Char(' ');
                    Append(m_fs.LongTimeFormat, level + 1);
                }
                break;
            case u'A':
                if (MatchesAt(format, at, "AM/PM")) {
                    // Copies the half that applies from the pattern itself, which keeps its letter
                    // case: offset 0 is the "am" part, offset 3 the "pm" part.
                    m_out += format.mid(at + (m_m.hour >= 12 ? 3 : 0), 2);
                    i = at + 5;
                    twelveHour = true;
                } else if (MatchesAt(format, at, "A/P")) {
                    m_out += format[at + (m_m.hour >= 12 ? 2 : 0)];
                    i = at + 3;
                    twelveHour = true;
                } else if (MatchesAt(format, at, "AMPM")) {
                    m_out += m_m.hour < 12 ? m_fs.TimeAMString : m_fs.TimePMString;
                    i = at + 4;
                    twelveHour = true;
                } else if (MatchesAt(format, at, "AAAA")) {
                    m_out += m_fs.LongDayNames[m_m.weekday - 1];
                    i = at + 4;
                } else if (MatchesAt(format, at, "AAA")) {
                    m_out += m_fs.ShortDayNames[m_m.weekday - 1];
                    i = at + 3;
                } else {
                    m_out += starter;
                }
                break;
            case u'/':
                // A null separator means the locale has none, so nothing is written.
                if (!m_fs.DateSeparator.isNull()) {
                    m_out += m_fs.DateSeparator;
                }
                break;
            case u':':
                if (!m_fs.TimeSeparator.isNull()) {
                    m_out += m_fs.TimeSeparator;
                }
                break;
            case u'\'':
            case u'"': {
                const qsizetype from = i;
                // Text up to the matching quote is copied untouched, and the other kind of quote
                // may stand inside it. An unclosed quote takes the rest of the pattern.
                while (i < n && format[i] != starter) {
                    ++i;
                }
                m_out += format.mid(from, i - from);
                if (i < n) {
                    ++i;
                }
                break;
            }
            default:
                m_out += starter;
                break;
            }
        }
    }

    const QString& Text() const { return m_out; }

private:
    // The 12-hour clock applies when a half-day marker follows before the next hour element.
    static bool HalfDayMarkerFollows(QStringView format, qsizetype from)
    {
        bool quoted = false;
        QChar quote;
        for (qsizetype p = from; p < format.size(); ++p) {
            const QChar c = format[p];
            // Quoted text is passed over, so an h or a inside it neither ends the search nor
            // counts as a marker.
            if (quoted) {
                if (c == quote) {
                    quoted = false;
                }
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quoted = true;
                quote = c;
                continue;
            }
            const char16_t u = UpperAscii(c.unicode());
            if (u == u'A') {
                return MatchesAt(format, p, "AM/PM") || MatchesAt(format, p, "A/P") ||
                       MatchesAt(format, p, "AMPM");
            }
            if (u == u'H') {
                return false;
            }
        }
        return false;
    }

    // Returns the last entry in list order that has begun by the moment's date, so the list has to
    // run from oldest to newest for this to be the current era. Null when none has begun.
    const TEraInfo* CurrentEra() const
    {
        const TEraInfo* found = nullptr;
        for (const TEraInfo& era : m_fs.Eras) {
            const bool started = m_m.year > era.StartYear ||
                                 (m_m.year == era.StartYear &&
                                  (m_m.month > era.StartMonth ||
                                   (m_m.month == era.StartMonth && m_m.dayOfMonth >= era.StartDay)));
            if (started) {
                found = &era;
            }
        }
        return found;
    }

    // Pads with zeros to minDigits; the sign is written first and does not count toward the width,
    // so -5 with two digits is "-05".
    void Number(int value, int minDigits)
    {
        QString digits = QString::number(std::abs(value));
        if (value < 0) {
            m_out += QLatin1Char('-');
        }
        for (int k = int(digits.size()); k < minDigits; ++k) {
            m_out += QLatin1Char('0');
        }
        m_out += digits;
    }

    const TFormatSettings& m_fs;
    const TMoment& m_m;
    QString m_out;
};

// ---- reading ----

class TScanner
{
public:
    TScanner(QStringView s, const TFormatSettings& fs) : m_s(s), m_fs(fs) {}

    bool AtEnd() const { return m_pos >= m_s.size(); }
    qsizetype Pos() const { return m_pos; }
    void SetPos(qsizetype p) { m_pos = p; }

    void Blanks()
    {
        while (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char(' ')) {
            ++m_pos;
        }
    }

    // Up to four digits (a number below 10000); `length` tells how many were written.
    bool Number(int& value, int& length)
    {
        value = 0;
        length = 0;
        // The limit is on the value, not on the digits: "12345" stops after 1234, while leading
        // zeros are consumed and counted in length. Blanks are not skipped here, unlike in Char
        // and Word.
        while (m_pos < m_s.size() && value < 1000) {
            const char16_t c = m_s[m_pos].unicode();
            if (c < u'0' || c > u'9') {
                break;
            }
            value = value * 10 + (c - u'0');
            ++length;
            ++m_pos;
        }
        return length > 0;
    }

    // Skips blanks first, and they stay skipped even when the character does not match.
    bool Char(QChar c)
    {
        Blanks();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool Word(const QString& word)
    {
        // Any text starts with an empty word, so a locale without designators would otherwise
        // match everywhere and force a half-day.
        if (word.isEmpty()) {
            return false;
        }
        Blanks();
        if (m_s.mid(m_pos).startsWith(word, Qt::CaseInsensitive)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    bool Date(TDateTime& value)
    {
        int n1, n2, n3 = 0, l1, l2, l3 = 0;
        Blanks();
        if (!Number(n1, l1) || !Char(m_fs.DateSeparator)) {
            return false;
        }
        Blanks();
        if (!Number(n2, l2)) {
            return false;
        }
        bool three = false;
        const qsizetype save = m_pos;
        if (Char(m_fs.DateSeparator)) {
            Blanks();
            if (!Number(n3, l3)) {
                return false;
            }
            three = true;
        } else {
            m_pos = save;
        }
        int year = 0, month = 0, day = 0, yearLength = 4;
        const char order = DateOrder();
        if (!three) {
            // The year comes from Now, so a replaced clock decides it as well.
            int y, m, d;
            DecodeDate(Now(), y, m, d);
            year = y;
            // With two numbers only the order of day and month matters; a year-first format reads
            // them as month and day.
            if (order == 'D') {
                day = n1;
                month = n2;
            } else {
                month = n1;
                day = n2;
            }
        } else if (order == 'Y') {
            year = n1;
            yearLength = l1;
            month = n2;
            day = n3;
        } else if (order == 'D') {
            day = n1;
            month = n2;
            year = n3;
            yearLength = l3;
        } else {
            month = n1;
            day = n2;
            year = n3;
            yearLength = l3;
        }
        // The written length decides, so "0024" stays year 24 while "24" is moved into the window.
        // The two-number form keeps yearLength at 4 and its current year is left alone.
        if (yearLength <= 2 && year <= 99) {
            int y, m, d;
            DecodeDate(Now(), y, m, d);
            // With a window of 50 and the current year 2024, base is 1974: 80 becomes 1980, while
            // 30 first becomes 1930, lies before base and moves to 2030. A window of 0 keeps the
            // current century.
            const int window = m_fs.TwoDigitYearCenturyWindow;
            const int base = y - window;
            year += base / 100 * 100;
            if (window > 0 && year < base) {
                year += 100;
            }
        }
        // Trailing blanks are consumed so that the callers' AtEnd test accepts them.
        Blanks();
        return TryEncodeDate(year, month, day, value);
    }

    bool Time(TDateTime& value)
    {
        // -1 means no designator was seen; otherwise it holds the hours to add. The search after
        // the time runs only when none stood before it.
        int baseHour = -1;
        if (Word(m_fs.TimeAMString) || Word(QStringLiteral("AM"))) {
            baseHour = 0;
        } else if (Word(m_fs.TimePMString) || Word(QStringLiteral("PM"))) {
            baseHour = 12;
        }
        if (baseHour >= 0) {
            Blanks();
        }
        int hour, min = 0, sec = 0, msec = 0, len;
        if (!Number(hour, len)) {
            return false;
        }
        // Each part is optional, but a separator commits to a number right after it: "8" is 08:00,
        // while "8:" fails.
        if (Char(m_fs.TimeSeparator)) {
            if (!Number(min, len)) {
                return false;
            }
            if (Char(m_fs.TimeSeparator)) {
                if (!Number(sec, len)) {
                    return false;
                }
                if (Char(m_fs.DecimalSeparator)) {
                    // The digits are a count of milliseconds, not a decimal fraction: ".5" is 5 ms
                    // and ".500" is 500 ms.
                    if (!Number(msec, len)) {
                        return false;
                    }
                }
            }
        }
        if (baseHour < 0) {
            if (Word(m_fs.TimeAMString) || Word(QStringLiteral("AM"))) {
                baseHour = 0;
            } else if (Word(m_fs.TimePMString) || Word(QStringLiteral("PM"))) {
                baseHour = 12;
            }
        }
        if (baseHour >= 0) {
            // With a designator only 1..12 are valid hours. 12 AM becomes 0 and 12 PM becomes 0 +
            // 12, so 12 is reduced to 0 before the half-day is added.
            if (hour == 0 || hour > 12) {
                return false;
            }
            if (hour == 12) {
                hour = 0;
            }
            hour += baseHour;
        }
        Blanks();
        return TryEncodeTime(hour, min, sec, msec, value);
    }

private:
    char DateOrder() const { return ShortDateOrder(m_fs); }

    QStringView m_s;
    const TFormatSettings& m_fs;
    qsizetype m_pos = 0;
};

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Returns 0 for a month outside 1..12, so the table is never indexed out of range.
int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Leaves value untouched on failure. The result is a whole number: 1899-12-30 gives 0 and
// 1970-01-01 gives 25569.
bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return false;
    }
    value = double(DaysFromCivil(year, month, day) + kEpochOffset);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v = 0;
    if (!TryEncodeDate(year, month, day, v)) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    return v;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) {
        return false;
    }
    // The largest sum, 86399999, fits an int, and the result stays below 1; 06:00 gives 21600000 /
    // 86400000 = 0.25.
    value = (((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime v = 0;
    if (!TryEncodeTime(hour, min, sec, msec, v)) {
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    }
    return v;
}

// The time moves away from zero on either side: day -1 at 06:00 is -1 - 0.25 = -1.25. Adding would
// give -0.75, which decodes as 18:00 of day 0.
TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const TMoment m = DecodeMoment(value);
    year = m.year;
    month = m.month;
    day = m.dayOfMonth;
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
    const TMoment m = DecodeMoment(value);
    hour = m.hour;
    min = m.min;
    sec = m.sec;
    msec = m.msec;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec)
{
    const TMoment m = DecodeMoment(value);
    year = m.year;
    month = m.month;
    day = m.dayOfMonth;
    hour = m.hour;
    min = m.min;
    sec = m.sec;
    msec = m.msec;
}

int DayOfWeek(TDateTime value)
{
    return DecodeMoment(value).weekday;
}

QString FormatDateTime(const QString& format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings);
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings)
{
    // Whole days are compared because a time on the first day lies numerically below MinDateTime:
    // noon of 0001-01-01 is -693593.5. Finiteness is tested first, as comparisons with NaN are
    // false and would let it through.
    if (!std::isfinite(value) || std::trunc(value) < MinDateTime ||
        std::trunc(value) > std::trunc(MaxDateTime)) {
        throw EConvertError(
            QStringLiteral("%1 is not a date and time of the calendar").arg(value, 0, 'g', 15));
    }
    const TMoment m = DecodeMoment(value);
    TDateFormatter f(settings, m);
    f.Append(format, 0);
    return f.Text();
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    return TryStrToDate(text, value, FormatSettings);
}

// The whole text has to be a date. The result goes through a local variable, so value keeps its
// old content on failure.
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    TScanner sc(text, settings);
    TDateTime v = 0;
    if (!sc.Date(v) || !sc.AtEnd()) {
        return false;
    }
    value = v;
    return true;
}

namespace {

bool ScanTime(QStringView text, TDateTime& value, const TFormatSettings& settings)
{
    TScanner sc(text, settings);
    TDateTime v = 0;
    if (!sc.Time(v) || !sc.AtEnd()) {
        return false;
    }
    value = v;
    return true;
}

} // namespace

bool TryStrToTime(const QString& text, TDateTime& value)
{
    return TryStrToTime(text, value, FormatSettings);
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    return ScanTime(text, value, settings);
}

bool TryStrToDateTime(const QString& text, TDateTime& value)
{
    return TryStrToDateTime(text, value, FormatSettings);
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    return TryStrToDateTime(QStringView(text), value, settings);
}

// Tries a date first, alone or followed by a time. If that fails, the text is scanned again from
// its start as a time alone, since the first scanner has already moved; "12:30" gets its result
// that way when the date separator is not a colon.
bool TryStrToDateTime(QStringView text, TDateTime& value, const TFormatSettings& settings)
{
    TScanner sc(text, settings);
    TDateTime date = 0;
    if (sc.Date(date)) {
        if (sc.AtEnd()) {
            value = date;
            return true;
        }
        TDateTime time = 0;
        if (sc.Time(time) && sc.AtEnd()) {
            value = ComposeDateTime(date, time);
            return true;
        }
    }
    return ScanTime(text, value, settings);
}

TDateTime Now()
{
    if (g_nowProvider) {
        return g_nowProvider();
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return ComposeDateTime(EncodeDate(d.year(), d.month(), d.day()),
                           EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

// Truncating toward zero gives the day for negative values as well, because their time of day also
// extends away from zero.
TDateTime Date()
{
    return std::trunc(Now());
}

// The provider is a plain global without a lock, so replace it only while no other thread reads
// the clock.
void SetNowProvider(std::function<TDateTime()> provider)
{
    g_nowProvider = std::move(provider);
}

char ShortDateOrder(const TFormatSettings& settings)
{
    const QString& f = settings.ShortDateFormat;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Skips quoted text, whose letters are not elements. i lands on the closing quote and
            // the loop steps past it; without a closing quote the search ends.
            qsizetype j = i + 1;
            while (j < f.size() && f[j] != c) {
                ++j;
            }
            i = j;
            continue;
        }
        switch (UpperAscii(c.unicode())) {
        // The era elements count as the year, so a format that opens with an era is read year
        // first.
        case u'Y':
        case u'E':
        case u'G':
            return 'Y';
        case u'M':
            return 'M';
        case u'D':
            return 'D';
        default:
            break;
        }
    }
    return 'M';
}
