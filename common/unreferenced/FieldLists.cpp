#include "common/unreferenced/FieldLists.h"

#include "common/Quoting.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

QString JoinQuotedFields(const TStringList& list, const QString& separator)
{
    const QString glue = separator.isEmpty() ? QStringLiteral("\t") : separator;
    const QChar tab = QLatin1Char('\t');
    const QChar quote = QLatin1Char('"');
    QString line;
    for (int i = 0; i < list.Count(); ++i) {
        if (i == 0)
            line = QuoteIfNeeded(Trim(list[0]), tab, quote);
        else
            line += glue + QuoteIfNeeded(list[i], tab, quote);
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
