/*
 * Decides whether a point in a header cell asks for a sort, orders two cell texts, and runs a
 * quicksort that knows rows only by position. The sort asks one callback to compare two positions
 * and tells the other to swap them. Both must therefore work on the table as the earlier swaps
 * have left it.
 */
#include "controls/HeaderSort.h"

#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cmath>

bool InHeaderSortZone(const TStringGridView& grid, bool sortEnabled, bool withFixed, int col, int row, int x)
{
    if (!sortEnabled || row < 0 || row >= grid.FixedRows() || col < 0 || col >= grid.ColCount())
        return false;
    if (col < grid.FixedCols() && !withFixed)
        return false;
    const TRect r = grid.CellRect(col, row);
    if (r.IsEmpty())
        return false;
    // With a grid line of 1 the grip takes (7 - 1) / 2 = 3 pixels, so in a cell ending at x = 100
    // the zone runs from 89 to 96.
    const int m = (grid.Options() & goColSizing) ? (7 - grid.GridLineWidth()) / 2 : 0;
    return r.Right - kSortZoneWidth < x && x < r.Right - m;
}

namespace {

QChar FoldAscii(QChar c)
{
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return QChar(c.unicode() - 'a' + 'A');
    return c;
}

int CompareTexts(const QString& a, const QString& b, bool ignoreCase)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ca = ignoreCase ? FoldAscii(a[i]) : a[i];
        const QChar cb = ignoreCase ? FoldAscii(b[i]) : b[i];
        if (ca != cb)
            return ca.unicode() < cb.unicode() ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

int CompareSortTexts(const QString& a, const QString& b, bool ignoreCase)
{
    double va = 0, vb = 0;
    // A NaN is neither below nor above a number and would pass as equal to each of them, so it is
    // ordered as text.
    const bool na = TryStrToFloat(a, va) && !std::isnan(va);
    const bool nb = TryStrToFloat(b, vb) && !std::isnan(vb);
    if (na && nb)
        return va < vb ? -1 : (va > vb ? 1 : 0);
    if (na != nb)
        return na ? -1 : 1;
    return CompareTexts(a, b, ignoreCase);
}

void ExchangeSort(int from, int to, int& current, const std::function<int(int, int)>& compare,
                  const std::function<void(int, int)>& exchange)
{
    int l = from;
    const int r = to;
    if (l >= r)
        return;
    int i = l;
    do {
        i = l;
        int j = r;
        int p = l + (r - l) / 2;
        do {
            // The bounds only matter for a comparison that does not give 0 for a row against
            // itself; with one that does, the pivot stops both scans.
            while (i < r && compare(i, p) < 0)
                ++i;
            while (j > l && compare(j, p) > 0)
                --j;
            if (i <= j) {
                // Two rows that compare equal stay where they are: exchanging them changes
                // nothing in the order, only moves rows the user sees for no reason.
                if (i != j && compare(i, j) != 0) {
                    exchange(i, j);
                    if (current == i)
                        current = j;
                    else if (current == j)
                        current = i;
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        // The left part is sorted by recursion and the right part by the next round of the loop.
        // Rows 3, 1, 2 become 1, 3, 2 in the first round and 1, 2, 3 in the second.
        if (l < j)
            ExchangeSort(l, j, current, compare, exchange);
        l = i;
    } while (i < r);
}
