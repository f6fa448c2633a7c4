#pragma once
// Filling the program's string lists in tests (kvtest::Entries reads them back).

#include "platform/rtl/StringList.h"

#include <QStringList>

namespace kvtest {

// Makes `items` the entries of the list, in order.
inline void SetEntries(TStringList& list, const QStringList& items)
{
    list.Clear();
    for (const QString& s : items)
        list.Add(s);
}

} // namespace kvtest
