#pragma once

#include <QString>

// A date-time value (days since 30 December 1899) as text with the precision its span needs:
// the short date and the time when the span exceeds a year, month/day and the time when it
// exceeds two days, else the time alone, with milliseconds when the seconds would hide more
// than 0.01 s. A span below -1000 takes the value itself as the span; any other negative span
// counts by its magnitude.
QString TimeToAxisText(double value, double span);
