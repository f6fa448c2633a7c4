#include "sheet/Workbook.h"

// The .xlsx/.xlsm reader is not written yet; until it is, every such book reads as unreadable.
bool ReadXlsxBook(TWorkbook&)
{
    return false;
}
