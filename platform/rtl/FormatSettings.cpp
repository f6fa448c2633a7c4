#include "platform/rtl/FormatSettings.h"

#include <QLocale>

TFormatSettings FormatSettings = InvariantFormatSettings();

TFormatSettings InvariantFormatSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char('.');
    s.ThousandSeparator = QLatin1Char(',');
    s.DateSeparator = QLatin1Char('/');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortDateFormat = QStringLiteral("m/d/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    s.ShortTimeFormat = QStringLiteral("h:nn AMPM");
    s.LongTimeFormat = QStringLiteral("h:nn:ss AMPM");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    static const char* const months[12] = {"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
    static const char* const days[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 12; ++i) {
        s.LongMonthNames[i] = QString::fromLatin1(months[i]);
        s.ShortMonthNames[i] = s.LongMonthNames[i].left(3);
    }
    for (int i = 0; i < 7; ++i) {
        s.LongDayNames[i] = QString::fromLatin1(days[i]);
        s.ShortDayNames[i] = s.LongDayNames[i].left(3);
    }
    return s;
}

namespace {

// Qt writes formats in its own letters (M month, m minutes, H 24-hour, AP designators, t zone);
// the program's formatter knows its own. Quoted text passes through.
QString TranslateQtFormat(const QString& qt, bool timeFormat)
{
    QString out;
    int i = 0;
    const int n = qt.size();
    while (i < n) {
        const QChar c = qt[i];
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && qt[j] != QLatin1Char('\'')) {
                ++j;
            }
            if (j == i + 1) {
                // Qt's '' is a literal quote; double quotes keep it literal for us.
                out += QStringLiteral("\"'\"");
            } else {
                out += qt.mid(i, j - i + 1);
            }
            i = j + 1;
            continue;
        }
        int run = 1;
        while (i + run < n && qt[i + run] == c) {
            ++run;
        }
        const char ch = c.toLatin1();
        switch (ch) {
        case 'M':
            out += QString(run, QLatin1Char('m'));
            break;
        case 'm':
            out += QString(run, timeFormat ? QLatin1Char('n') : QLatin1Char('m'));
            break;
        case 'H':
            out += QString(qMin(run, 2), QLatin1Char('h'));
            break;
        case 'h':
            out += QString(qMin(run, 2), QLatin1Char('h'));
            break;
        case 'y':
            out += run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'A':
        case 'a':
            // "AP", "ap", "A" or "a": the locale's designators.
            out += QStringLiteral("AMPM");
            if (i + run < n && (qt[i + run] == QLatin1Char('P') || qt[i + run] == QLatin1Char('p'))) {
                ++run;
            }
            break;
        case 't':
            // Time zone: the program's times are local and carry no zone. Drop a blank before
            // it, and the brackets some locales put around it.
            while (out.endsWith(QLatin1Char(' '))) {
                out.chop(1);
            }
            if (out.endsWith(QLatin1Char('(')) && i + run < n && qt[i + run] == QLatin1Char(')')) {
                out.chop(1);
                ++run;
                while (out.endsWith(QLatin1Char(' '))) {
                    out.chop(1);
                }
            }
            break;
        default:
            out += qt.mid(i, run);
            break;
        }
        i += run;
    }
    return out.trimmed();
}

// The first character of a format that is neither a letter nor a quote nor a blank, after a
// letter: the separator the locale writes between the parts.
QChar SeparatorOf(const QString& format, QChar fallback)
{
    bool afterLetter = false;
    for (QChar c : format) {
        // Direction marks around the separator are invisible; the separator is the visible one.
        if (c.category() == QChar::Other_Format || c.isMark()) {
            continue;
        }
        if (c.isLetter()) {
            afterLetter = true;
        } else if (afterLetter && c != QLatin1Char(' ') && c != QLatin1Char('\'') && c != QLatin1Char('"') &&
                   c != QLatin1Char(',')) {
            return c;
        }
    }
    return fallback;
}

void SetJapaneseEras(TFormatSettings& s)
{
    struct TEraRow
    {
        const char16_t* name;
        int y, m, d;
    };
    static const TEraRow rows[] = {
        {u"明治", 1868, 1, 1}, {u"大正", 1912, 7, 30}, {u"昭和", 1926, 12, 25},
        {u"平成", 1989, 1, 8}, {u"令和", 2019, 5, 1},
    };
    s.Eras.clear();
    for (const TEraRow& r : rows) {
        TEraInfo era;
        era.Name = QString::fromUtf16(r.name);
        era.ShortName = era.Name.left(1);
        era.StartYear = r.y;
        era.StartMonth = r.m;
        era.StartDay = r.d;
        s.Eras.push_back(era);
    }
}

} // namespace

TFormatSettings FormatSettingsForLocale(const QLocale& locale)
{
    TFormatSettings s = InvariantFormatSettings();
    if (locale.language() == QLocale::C) {
        // The bare C locale (no LANG at all) writes dates with month names only; numeric
        // English dates serve such a system better and read back.
        return s;
    }
    const QString dec = locale.decimalPoint();
    if (dec.size() == 1) {
        s.DecimalSeparator = dec[0];
    }
    const QString group = locale.groupSeparator();
    if (group.size() == 1) {
        s.ThousandSeparator = group[0];
    }
    s.ShortDateFormat = TranslateQtFormat(locale.dateFormat(QLocale::ShortFormat), false);
    s.LongDateFormat = TranslateQtFormat(locale.dateFormat(QLocale::LongFormat), false);
    s.ShortTimeFormat = TranslateQtFormat(locale.timeFormat(QLocale::ShortFormat), true);
    s.LongTimeFormat = TranslateQtFormat(locale.timeFormat(QLocale::LongFormat), true);
    s.DateSeparator = SeparatorOf(s.ShortDateFormat, QLatin1Char('/'));
    s.TimeSeparator = SeparatorOf(s.ShortTimeFormat, QLatin1Char(':'));
    if (!locale.amText().isEmpty()) {
        s.TimeAMString = locale.amText();
    }
    if (!locale.pmText().isEmpty()) {
        s.TimePMString = locale.pmText();
    }
    for (int i = 0; i < 12; ++i) {
        s.LongMonthNames[i] = locale.monthName(i + 1, QLocale::LongFormat);
        s.ShortMonthNames[i] = locale.monthName(i + 1, QLocale::ShortFormat);
    }
    for (int i = 0; i < 7; ++i) {
        // Qt counts days from Monday (1) to Sunday (7); ours start on Sunday.
        const int qtDay = i == 0 ? 7 : i;
        s.LongDayNames[i] = locale.dayName(qtDay, QLocale::LongFormat);
        s.ShortDayNames[i] = locale.dayName(qtDay, QLocale::ShortFormat);
    }
    if (locale.language() == QLocale::Japanese) {
        SetJapaneseEras(s);
    }
    return s;
}

void InitFormatSettingsFromLocale()
{
    FormatSettings = FormatSettingsForLocale(QLocale::system());
}
