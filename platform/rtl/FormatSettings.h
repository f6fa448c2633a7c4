#pragma once

#include <QChar>
#include <QString>

#include <array>
#include <vector>

class QLocale;

// A moment as the program stores it: days since 30 December 1899, the time of day as the
// fraction. Before that day the integer part counts backwards while the fraction still counts
// forward from midnight, so -1.25 is 29 December 1899, 06:00.
using TDateTime = double;

// One era of a calendar that counts years by eras (the Japanese calendar).
struct TEraInfo
{
    QString Name;      // full name, shown for "gg"
    QString ShortName; // abbreviation, shown for "g"
    int StartYear = 1; // first day of the era in the Gregorian calendar
    int StartMonth = 1;
    int StartDay = 1;
};

// How numbers and moments are written and read. One program-wide record, filled from the
// user's locale at start; tests replace it with fixed settings.
//
// Date and time formats use the notation of FormatDateTime ("m" month, "n" minutes, "AMPM" the
// locale's designators). Name arrays are 0-based: months from January, days from Sunday.
struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;
    std::array<QString, 7> LongDayNames;
    // Oldest era first. Empty when the locale's calendar has no eras: then "g" writes nothing
    // and "e" writes the Gregorian year.
    std::vector<TEraInfo> Eras;
    // Two-digit years read from text land within this many years before the current year and
    // (100 - window) years after it.
    int TwoDigitYearCenturyWindow = 50;
};

// The settings in force. Every conversion without an explicit settings argument reads them.
extern TFormatSettings FormatSettings;

// Fixed English (United States) settings: "." decimal separator, "," thousands, "m/d/yyyy",
// "h:nn:ss AMPM". The program-wide record holds these until InitFormatSettingsFromLocale runs.
TFormatSettings InvariantFormatSettings();

// Settings of a locale; a Japanese locale gets the Japanese era calendar.
TFormatSettings FormatSettingsForLocale(const QLocale& locale);

// Fills the program-wide record from the user's locale (LC_ALL, LC_TIME, LC_NUMERIC, LANG).
void InitFormatSettingsFromLocale();

// Puts other settings in force for the life of the object and restores the previous ones.
class TScopedFormatSettings
{
public:
    explicit TScopedFormatSettings(const TFormatSettings& settings) : m_saved(FormatSettings)
    {
        FormatSettings = settings;
    }
    ~TScopedFormatSettings() { FormatSettings = m_saved; }
    TScopedFormatSettings(const TScopedFormatSettings&) = delete;
    TScopedFormatSettings& operator=(const TScopedFormatSettings&) = delete;

private:
    TFormatSettings m_saved;
};
