#pragma once

#include <QString>

class TStringList;

// Lists as one delimited line, name=value entries, and the common start of list entries.

// The entries joined by the separator (empty: a tab), each passed through QuoteIfNeeded with a
// tab as the delimiter and the double quote, so an empty entry becomes two double quotes and
// one holding a blank, line feed, tab or double quote is quoted; an entry that holds the
// separator is quoted as well. Only the first entry is trimmed first.
QString JoinQuotedFields(const TStringList& list, const QString& separator);

// Sets the value of the entry `name`. A missing entry is appended (not when the value is empty
// and addEmpty is false). With a joiner, the value is appended to the present one, the joiner
// between them when the present one is not empty. Setting an empty value removes the entry.
// True when the list changed.
bool SetNameValue(TStringList& list, const QString& name, const QString& value, const QString& joiner,
                  bool addEmpty);

// The longest text every entry begins with (UTF-16 units compared exactly); empty for an empty
// list.
QString CommonPrefix(const TStringList& list);
