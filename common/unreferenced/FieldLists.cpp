/*
 * Joins string lists into one delimited line, edits name=value entries and finds the text that
 * entries share at their start. Joining passes every entry through one quoting helper, which
 * judges it against the separator in use; nothing is kept between calls.
 */
#include "common/unreferenced/FieldLists.h"

#include "common/Quoting.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

namespace {

// An entry is quoted by the tab rule, and also when it holds the separator, which would
// otherwise split it into two fields when the line is read back.
QString QuoteField(const QString& entry, const QString& separator)
{
    const QChar quote = QLatin1Char('"');
    const QString quoted = QuoteIfNeeded(entry, QLatin1Char('\t'), quote);
    // An unchanged result means the tab rule added no quotes, and testing that first keeps a
    // quoted entry from being quoted twice. With the separator ";" the entry a;b passes the tab
    // rule untouched and is quoted only here.
    if (quoted == entry && entry.contains(separator))
        return AnsiQuotedStr(entry, quote);
    return quoted;
}

} // namespace

QString JoinQuotedFields(const TStringList& list, const QString& separator)
{
    const QString glue = separator.isEmpty() ? QStringLiteral("\t") : separator;
    QString line;
    for (int i = 0; i < list.Count(); ++i) {
        if (i == 0)
            line = QuoteField(Trim(list[0]), glue);
        else
            line += glue + QuoteField(list[i], glue);
    }
    return line;
}

bool SetNameValue(TStringList& list, const QString& name, const QString& value, const QString& joiner,
                  bool addEmpty)
{
    const int index = list.IndexOfName(name);
    if (index < 0) {
        if (value.isEmpty() && !addEmpty)
            return false;
        list.Add(name + QLatin1Char('=') + value);
        return true;
    }
    const QString current = list.ValueFromIndex(index);
    QString next = value;
    if (!joiner.isEmpty())
        next = current.isEmpty() ? value : current + joiner + value;
    if (current == next)
        return false;
    list.SetValueFromIndex(index, next);
    return true;
}

QString CommonPrefix(const TStringList& list)
{
    if (list.Count() < 1)
        return QString();
    QString prefix = list[0];
    // The prefix can only shrink, so the loop may stop once it is empty: abc, abd, ax leaves abc,
    // then ab, then a.
    for (int i = 1; i < list.Count() && !prefix.isEmpty(); ++i) {
        const QString& item = list[i];
        qsizetype j = 0;
        const qsizetype n = std::min(prefix.size(), item.size());
        while (j < n && prefix[j] == item[j])
            ++j;
        prefix.truncate(j);
    }
    return prefix;
}
