/*
 * Picks a date-time format by the size of the span, then reads a time-only result back to decide
 * whether it needs milliseconds.
 */
#include "draw/TimeAxisText.h"

#include "platform/rtl/DateTimeText.h"

#include <cmath>

namespace {
// 0.01 s in days.
constexpr double HundredthSecond = 1.1574074074074073e-07;
} // namespace

QString TimeToAxisText(double value, double span)
{
    // A negative value taken as the span is not negated, so it ends in the time-only format.
    if (span < -1000)
        span = value;
    else if (span < 0)
        span = -span;
    QString format;
    if (span > 365)
        format = QStringLiteral("ddddd hh:nn:ss");
    else if (span > 2)
        format = QStringLiteral("m/d hh:nn:ss");
    else
        format = QStringLiteral("hh:nn:ss");
    QString text = FormatDateTime(format, value);
    // A value of 0.25 s (about 2.9e-06 days) reads back as 0, off by more than the limit, so
    // milliseconds are added; text that fails to parse gets them too.
    if (span <= 2) {
        TDateTime back = 0;
        if (!TryStrToTime(text, back) || std::fabs(back - value) > HundredthSecond)
            text = FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), value);
    }
    return text;
}
