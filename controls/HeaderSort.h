#pragma once

#include "platform/ui/GridView.h"

#include <QString>

#include <functional>

// Width of the zone at the right end of a header cell that sorts by its column.
inline constexpr int kSortZoneWidth = 12;

// Whether a client x lies in the sort zone of header cell (col, row): a header row, a scrollable
// column unless withFixed, and left of the column-sizing grip when columns can be sized.
bool InHeaderSortZone(const TStringGridView& grid, bool sortEnabled, bool withFixed, int col, int row, int x);

// Orders two cell texts: numbers by value and before every other text, other texts by their
// UTF-16 code units (ASCII letters folded with ignoreCase). Putting the numbers first keeps the
// order total on a column that mixes both, where comparing a number pair by value and the rest
// as text would place "10" < "1a" < "2" < "10".
int CompareSortTexts(const QString& a, const QString& b, bool ignoreCase);

// Sorts the positions from..to by exchanging them, the way a quicksort on an indexable list
// does. The pivot is followed through the exchanges, so every scan stops on it and stays in
// range even for a comparison that is not a consistent order. current follows its element.
void ExchangeSort(int from, int to, int& current, const std::function<int(int, int)>& compare,
                  const std::function<void(int, int)>& exchange);
