/*
 * Turns the text cells of a layout row into page dimensions, from a fixed table for the preset
 * codes or from the row's own cells for the custom one.
 */
#include "select/GraphTables.h"

#include "platform/rtl/NumberText.h"

#include <array>

TPaperSize PaperSizeOf(const QString& sizeCell, const QString& widthCell, const QString& heightCell)
{
    // Indexed by the size code, so the order must follow the pc constants.
    static constexpr std::array<TPaperSize, 4> papers = {TPaperSize{210, 297}, TPaperSize{297, 210},
                                                         TPaperSize{297, 420}, TPaperSize{420, 297}};
    const int code = StrToIntDef(sizeCell, 0);
    if (code >= 0 && code < pcUser)
        return papers[static_cast<size_t>(code)];
    if (code != pcUser)
        return papers[pcA4Vertical];
    TPaperSize user;
    const int width = StrToIntDef(widthCell, user.Width);
    const int height = StrToIntDef(heightCell, user.Height);
    if (width > 0)
        user.Width = width;
    if (height > 0)
        user.Height = height;
    return user;
}
