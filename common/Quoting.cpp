#include "common/Quoting.h"

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <vector>

namespace {

const QString kCommaMarker = QStringLiteral("$$push_comma$$");

} // namespace

QString QuoteIfNeeded(const QString& text, QChar delimiter, QChar quote)
{
    if (text.isEmpty())
        return QString(2, quote);
    // Every character counts, the first and the last included: a cell that ends in a tab,
    // a line feed or the delimiter would otherwise break the row it is written into.
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == delimiter || c == quote)
            return AnsiQuotedStr(text, quote);
    }
    return text;
}

void SplitDelimited(const QString& text, TStringList& list, const QString& delimiter, QChar quote)
{
    list.Clear();
    if (delimiter.isEmpty()) {
        list.Add(text);
        return;
    }

    if (quote.unicode() == 0) {
        qsizetype start = 0;
        for (;;) {
            const qsizetype found = text.indexOf(delimiter, start);
            if (found < 0)
                break;
            list.Add(DequoteText(text.mid(start, found - start), QLatin1Char('"')));
            start = found + delimiter.size();
        }
        list.Add(DequoteText(text.mid(start), QLatin1Char('"')));
        return;
    }

    // The list parser knows single-character delimiters only, so another delimiter text is
    // turned into commas first; commas of the input are parked under a marker meanwhile and
    // put back afterwards, and delimiters that stood inside quotes are restored.
    const bool comma = delimiter == QLatin1String(",");
    QString work = text;
    if (!comma) {
        work.replace(QLatin1Char(','), kCommaMarker);
        work.replace(delimiter, QStringLiteral(","));
    }
    list.SetDelimiter(QLatin1Char(','));
    list.SetQuoteChar(quote);
    list.SetDelimitedText(work);
    if (comma)
        return;

    std::vector<QString> fields;
    fields.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        QString field = list[i];
        field.replace(QLatin1Char(','), delimiter);
        field.replace(kCommaMarker, QStringLiteral(","));
        fields.push_back(field);
    }
    list.Clear();
    for (const QString& field : fields)
        list.Add(field);
}

QString DequoteText(const QString& text, QChar quote)
{
    if (text.size() < 2 || text.front() != quote || text.back() != quote)
        return text;
    TStringList probe;
    probe.SetCommaText(text);
    if (probe.Count() != 1)
        return text;
    return text.mid(1, text.size() - 2);
}

bool HasBareLineFeed(const QString& text, bool scanAll)
{
    int carriageReturns = 0;
    qsizetype i = 1;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            ++carriageReturns;
            if (!scanAll && carriageReturns > 100)
                return false;
            // The character after a carriage return is taken as the line feed of its pair.
            i += 2;
            continue;
        }
        if (c == QLatin1Char('\n') && text[i - 1] != QLatin1Char('\r'))
            return true;
        ++i;
    }
    return false;
}

QString NormalizeLineBreaks(const QString& text, bool scanAll, const QString& lineBreak)
{
    if (!HasBareLineFeed(text, scanAll))
        return text;
    QString result = text;
    result.replace(QLatin1Char('\n'), lineBreak);
    result.replace(QString(QLatin1Char('\r')) + lineBreak, QStringLiteral("\r\n"));
    return result;
}
