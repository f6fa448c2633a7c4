#include "sheet/Workbook.h"

// The .xls reader is not written yet; until it is, every such book reads as unreadable.
bool ReadBiffBook(TWorkbook&)
{
    return false;
}
