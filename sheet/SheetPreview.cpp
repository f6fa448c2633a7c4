/*
 * Builds column letters from the last one back.
 */
#include "sheet/SheetPreview.h"

QString SheetColumnLetters(int index)
{
    QString letters;
    // No zero digit, hence minus one: 26 gives A, then 0, A.
    for (int k = index; k >= 0; k = k / 26 - 1)
        letters.prepend(QChar(u'A' + k % 26));
    return letters;
}
