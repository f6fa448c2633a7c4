#include "sheet/NumberDisplay.h"

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/NumberText.h"

QString BuiltInDatePattern(int formatId)
{
    // Only the built-in date and time formats that the display patterns can show; the ones
    // with month names (15-17) and elapsed hours (46) stay plain numbers.
    switch (formatId) {
    case 14:
        return QStringLiteral("ddddd");
    case 18:
        return QStringLiteral("h:nn AM/PM");
    case 19:
        return QStringLiteral("h:nn:ss AM/PM");
    case 20:
        return QStringLiteral("h:nn");
    case 21:
        return QStringLiteral("h:nn:ss");
    case 22:
        return QStringLiteral("c");
    case 27:
    case 36:
    case 50:
    case 57:
        return QStringLiteral("GE.M.D");
    case 28:
    case 29:
    case 51:
    case 54:
    case 58:
        return QStringLiteral("GGGE'年'M'月'D'日'");
    case 30:
        return QStringLiteral("M/D/YY");
    case 31:
        return QStringLiteral("YYYY'年'M'月'D'日'");
    case 32:
        return QStringLiteral("h'時'nn'分'");
    case 33:
        return QStringLiteral("h'時'nn'分'ss'秒'");
    case 34:
    case 52:
    case 55:
        return QStringLiteral("YYYY'年'M'月'");
    case 35:
    case 53:
    case 56:
        return QStringLiteral("M'月'D'日'");
    case 45:
        return QStringLiteral("nn:ss");
    case 47:
        return QStringLiteral("nn:ss.zzz");
    default:
        return QString();
    }
}

QString NumberFormatPattern(const TWorkbook* book, int formatId)
{
    // What the book defines for an id holds, below 164 too: books saved by other programs
    // give the ids of the built-in range their own codes. The built-in table serves the ids
    // the book leaves alone.
    if (book)
        if (const QString* pattern = book->FindNumberFormat(formatId))
            return *pattern;
    if (formatId >= 14 && formatId <= 58)
        return BuiltInDatePattern(formatId);
    return QString();
}

QString TWorksheet::FormatNumber(double value, int formatId) const
{
    QString text = FloatToStr(value);
    const QString pattern = NumberFormatPattern(FOwner, formatId);
    if (!pattern.isEmpty()) {
        // The 1900 system's serials are the program's own date numbers (leap-day quirk and all,
        // as every spreadsheet has it); date cells of a 1904 book were shifted to them when
        // they were added.
        try {
            text = FormatDateTime(pattern, value);
        } catch (...) {
            // A serial outside the calendar keeps its plain number.
        }
    }
    return text;
}
