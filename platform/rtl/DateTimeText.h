#pragma once

#include "platform/rtl/FormatSettings.h"

#include <QString>

#include <functional>

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = 24 * 60 * 60;
constexpr int MSecsPerDay = 24 * 60 * 60 * 1000;

// 1 January 0001 and 31 December 9999, the range of the calendar.
constexpr TDateTime MinDateTime = -693593.0;
constexpr TDateTime MaxDateTime = 2958465.99999999;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Years 1..9999, months 1..12, days of that month.
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeDate(int year, int month, int day); // raises EConvertError
// Hours 0..23, minutes 0..59, seconds 0..59, milliseconds 0..999; gives the fraction of a day.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value);
TDateTime EncodeTime(int hour, int min, int sec, int msec); // raises EConvertError
// A date plus a time of day, following the backwards count of days before 1899-12-30.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// The time of day is rounded to whole milliseconds; a time that rounds up to midnight belongs
// to the next day. Values outside the calendar decode to year 0 or below / beyond 9999.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// Writes a moment after a pattern. Letters in any case; a run of one letter is one element:
//   c            short date, then (unless midnight) a blank and the long time
//   d dd         day;   ddd dddd  short/long weekday name;  ddddd dddddd  short/long date
//   m mm         month, or minutes when the nearest letter before is an h;  mmm mmmm  names
//   yy yyyy      two-digit (also "y") / four-digit year (also "yyy" and longer)
//   g / gg ggg   era abbreviation / era name;  e ee  year of the era, without / with zero
//   h hh         hour; 12-hour clock when an AM/PM, A/P or AMPM element comes before the
//                next hour element (or came earlier in the pattern)
//   n nn, s ss   minutes, seconds;  z zzz  milliseconds without / with three digits
//   t tt         short / long time;  aaa aaaa  short / long weekday name
//   am/pm a/p    "am" or "pm" ("a" or "p") in the case written;  ampm  the locale's designators
//   / :          the date / time separator;  'text' "text"  the text itself
// Any other character is copied. Raises EConvertError for a moment outside years 1..9999
// (or not a number).
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings);

// Reading dates and times in the settings' order and separators:
//   date: two or three numbers separated by the date separator, in the order of the short date
//         format (day-month-year, month-day-year or year-month-day); without a year the current
//         year; a year of one or two digits falls within the two-digit window around now.
//   time: hours, optionally ":" minutes, ":" seconds and decimal separator + milliseconds,
//         with an optional AM/PM designator before or after.
//   date and time: a date, then blanks, then a time; or a time alone.
// The order of a date's elements: 'D' day-month-year, 'M' month-day-year, 'Y' year-month-day,
// whichever element the short date format names first (month first when it names none).
char ShortDateOrder(const TFormatSettings& settings);
bool TryStrToDate(const QString& text, TDateTime& value);
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings);
bool TryStrToTime(const QString& text, TDateTime& value);
bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDateTime(const QString& text, TDateTime& value);
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings);
// The same on a view of the text, for readers that convert cells where they lie.
bool TryStrToDateTime(QStringView text, TDateTime& value, const TFormatSettings& settings);

// The local date and time; Date is the date alone.
TDateTime Now();
TDateTime Date();
// Replaces the clock behind Now and Date (tests); an empty function restores the system clock.
void SetNowProvider(std::function<TDateTime()> provider);
