#include "sheet/XlsxParts.h"

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "sheet/XlsxValues.h"
#include "sheet/XmlScanner.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

using namespace xlsx;

namespace {

// Column widths set by one part, at most: sound parts set each column once.
constexpr int64_t kMaxColumnsSet = 4 * kMaxColumns;

// Stored width per character of a column's "width": 8.5 characters are 2000 units.
constexpr double kWidthScale = 2000.0 / 8.5;

// Reads on to the end of the element whose start was the last token.
bool SkipElement(TXmlScanner& x)
{
    int depth = 0;
    while (x.Next()) {
        if (x.IsStart())
            ++depth;
        else if (x.IsEnd() && depth-- == 0)
            return true;
    }
    return false;
}

// Appends the element's own text and reads on to its end.
bool ReadOwnText(TXmlScanner& x, std::string& out)
{
    int depth = 0;
    while (x.Next()) {
        switch (x.Token()) {
        case TXmlScanner::tStart:
            ++depth;
            break;
        case TXmlScanner::tEnd:
            if (depth-- == 0)
                return true;
            break;
        case TXmlScanner::tText:
            if (depth == 0)
                out += x.Text();
            break;
        default:
            break;
        }
    }
    return false;
}

// The text of an inline string, as ReadStringItem gives that of a shared one.
bool ReadStringItem(TXmlScanner& x, std::string& out)
{
    int depth = 0;
    bool inRun = false;
    while (x.Next()) {
        if (x.IsStart()) {
            const std::string_view name = x.LocalName();
            if ((depth == 0 || (depth == 1 && inRun)) && name == "t") {
                if (!ReadOwnText(x, out))
                    return false;
                continue;
            }
            if (depth == 0 && name == "r") {
                inRun = true;
                ++depth;
                continue;
            }
            if (!SkipElement(x))
                return false;
        } else if (x.IsEnd()) {
            if (depth == 0)
                return true;
            --depth;
            inRun = false;
        }
    }
    return false;
}

// One cell of the row being read, kept until the row is complete.
struct TPendingCell
{
    enum TKind : uint8_t
    {
        KNumber,
        KText,
        KShared,
        KBool
    };
    int Col;
    int Row;
    TKind Kind;
    uint16_t Xf;
    int Shared;
    double Value;
    QString Text;
};

class TSheetReader
{
public:
    TSheetReader(TWorkbook& book, const TXlsxSource& source) : FBook(book), FX(source)
    {
        FVisibleOnly = book.GetVisibleOnlyMode();
        // A sheet that is only counted keeps its widths as they are: they are set when it is read.
        FSheet = book.IsCounting() ? nullptr : book.GetCurrentSheet();
    }

    bool Read()
    {
        FBook.HiddenCols().clear();
        FBook.HiddenRows().clear();
        if (!EnterRoot())
            return Outcome();
        bool colsSeen = false;
        while (FX.Next()) {
            if (FX.IsEnd())
                return true;
            if (!FX.IsStart())
                continue;
            const std::string_view name = FX.LocalName();
            if (!colsSeen && name == "dimension") {
                // The sheet's size, said before its cells: a sheet that may not fit is counted
                // before it is read (the reader reads the part again for that).
                DeclareDimension();
                if (FBook.CountsFirst())
                    return Outcome();
                if (!SkipElement(FX))
                    return Outcome();
            } else if (!colsSeen && name == "cols") {
                colsSeen = true;
                if (!ReadCols())
                    return Outcome();
            } else if (name == "sheetData") {
                // What follows the cells (page setup, breaks, drawings) is of no interest.
                ReadRows();
                return Outcome();
            } else if (!SkipElement(FX)) {
                return Outcome();
            }
        }
        return Outcome();
    }

private:
    bool EnterRoot()
    {
        while (FX.Next())
            if (FX.IsStart())
                return true;
        return false;
    }

    // A part that simply stops keeps what was complete; anything else that ends the reading
    // early is a failure. A part in a 16-bit encoding gives an empty sheet.
    bool Outcome() const { return !FX.Failed() && !FFailed; }

public:
    const char* LimitReason() const { return FX.LimitReason(); }

private:
    bool Fail()
    {
        FFailed = true;
        return false;
    }

    // "A1:T1000000", or one cell; anything else says nothing.
    void DeclareDimension()
    {
        const std::string_view ref = FX.Attribute("ref");
        const std::size_t colon = ref.find(':');
        int firstRow = 0, firstCol = 0;
        if (!ParseCellRefBytes(ref.substr(0, colon), firstRow, firstCol))
            return;
        int lastRow = firstRow, lastCol = firstCol;
        if (colon != std::string_view::npos && !ParseCellRefBytes(ref.substr(colon + 1), lastRow, lastCol))
            return;
        // Columns from A on: a reader picks columns by their place.
        FBook.DeclareSheetSize(int64_t(std::abs(lastRow - firstRow)) + 1, int64_t(std::max(firstCol, lastCol)) + 1);
    }

    bool ReadCols()
    {
        while (FX.Next()) {
            if (FX.IsEnd()) {
                // Hidden columns were gathered as they came; the placement of cells needs them
                // ascending and once each.
                std::vector<int32_t>& hidden = FBook.HiddenCols();
                std::sort(hidden.begin(), hidden.end());
                hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
                // Cells move left past hidden columns; so do the widths, as in the .xls reader:
                // hidden columns were given width 0, and dropping those keeps every remaining
                // width with its column.
                if (FVisibleOnly && FSheet)
                    FSheet->DropZeroWidths();
                return true;
            }
            if (!FX.IsStart())
                continue;
            if (!ReadCol() || !SkipElement(FX))
                return false;
        }
        return false;
    }

    bool ReadCol()
    {
        const int32_t min = IntOr0(FX.Attribute("min"));
        const int32_t max = IntOr0(FX.Attribute("max"));
        const std::string_view widthText = FX.Attribute("width");
        const bool hidden = IsTrue(FX.Attribute("hidden"));
        const bool hasWidth = !widthText.empty();
        int width = 0;
        if (hasWidth) {
            double w = 0;
            if (!ReadDecimal(widthText, w))
                return Fail();
            const double units = std::trunc(w * kWidthScale);
            width = units >= double(INT_MAX) ? INT_MAX : units <= double(INT_MIN) ? INT_MIN : int(units);
        }
        // A range outside the sheet is damage; taking it would mean columns that cannot exist.
        if (min < 1 || max > kMaxColumns || max < min)
            return true;
        if (!FVisibleOnly && hidden)
            return true;
        // Column ranges of a sound part do not overlap, so they add up to the sheet's columns
        // at most; a part that repeats them without end only costs time.
        FColumnsSet += max - min + 1;
        if (FColumnsSet > kMaxColumnsSet)
            return true;
        for (int c = min; c <= max; ++c) {
            if (hidden)
                FBook.HiddenCols().push_back(c - 1);
            if (FSheet && (hidden || hasWidth))
                FSheet->SetColWidth(c - 1, hidden ? 0 : width);
        }
        return true;
    }

    void ReadRows()
    {
        while (FX.Next()) {
            if (FX.IsEnd())
                return;
            if (!FX.IsStart())
                continue;
            if (!ReadRow())
                return;
        }
    }

    bool ReadRow()
    {
        // "r" is optional: a row without it follows the row before. Only a hidden row must
        // be placed for sure, since the rows after it move up past it.
        const std::string_view rText = FX.Attribute("r");
        const bool hidden = FVisibleOnly && IsTrue(FX.Attribute("hidden"));
        int32_t r = 0;
        if (!rText.empty() && ReadInt(rText, r) && r >= 1 && r <= kMaxRows)
            FRow = r - 1;
        else if (!rText.empty() && hidden)
            return Fail();
        else
            FRow = std::min(FRow + 1, kMaxRows - 1);
        FCol = -1;
        if (hidden) {
            InsertSorted(FBook.HiddenRows(), FRow);
            return SkipElement(FX);
        }
        FCells.clear();
        while (FX.Next()) {
            if (FX.IsEnd()) {
                Commit();
                return true;
            }
            if (FX.IsStart() && !ReadCell())
                return false;
        }
        return false;
    }

    enum class TType
    {
        None,
        Shared,
        Str,
        Bool,
        Error,
        Inline,
        Date,
        Other
    };

    static TType TypeOf(std::string_view t)
    {
        if (t.empty())
            return TType::None;
        if (t == "s")
            return TType::Shared;
        if (t == "str")
            return TType::Str;
        if (t == "b")
            return TType::Bool;
        if (t == "e")
            return TType::Error;
        if (t == "inlineStr")
            return TType::Inline;
        if (t == "d")
            return TType::Date;
        return TType::Other;
    }

    bool ReadCell()
    {
        const int attributeCount = FX.AttributeCount();
        int row = 0, col = 0;
        bool placed = false;
        bool referenced = false;
        TType type = TType::None;
        int32_t xfValue = 0;
        for (int i = 0; i < attributeCount; ++i) {
            const std::string_view name = FX.AttributeName(i);
            if (name == "r") {
                referenced = true;
                placed = ParseCellRefBytes(FX.AttributeValue(i), row, col);
                // Kept for the note of a cell that cannot be placed; a damaged reference
                // may be long, and its start tells enough.
                if (!placed)
                    FBadReference = FX.ToQString(FX.AttributeValue(i).substr(0, 32));
            } else if (name == "t")
                type = TypeOf(FX.AttributeValue(i));
            else if (name == "s")
                xfValue = IntOr0(FX.AttributeValue(i));
        }
        // "r" is optional too: a cell without it takes the column after the previous cell of
        // its row.
        if (!referenced && FRow >= 0 && FCol + 1 < kMaxColumns) {
            row = FRow;
            col = FCol + 1;
            placed = true;
        }
        if (placed) {
            FRow = row;
            FCol = col;
        }

        FValue.clear();
        FInline.clear();
        bool valueSeen = false;
        while (FX.Next()) {
            if (FX.IsEnd())
                break;
            if (!FX.IsStart())
                continue;
            const std::string_view name = FX.LocalName();
            bool ok;
            if (name == "v" && !valueSeen) {
                valueSeen = true;
                ok = ReadOwnText(FX, FValue);
            } else if (name == "is" && type == TType::Inline) {
                ok = ReadStringItem(FX, FInline);
            } else {
                ok = SkipElement(FX);
            }
            if (!ok)
                return false;
        }
        if (!FX.IsEnd())
            return false;
        if (FValue.empty() && type == TType::Inline)
            FValue.swap(FInline);
        if (FValue.empty())
            return true;
        if (!placed) {
            // A value with no place on the sheet: left out, and the user is told.
            FBook.NoteSkippedCell(referenced ? u'"' + FBadReference + u'"'
                                             : QStringLiteral("after XFD%1").arg(int64_t(FRow) + 1),
                                  QStringLiteral("the place is not on a sheet (A1:XFD1048576)"));
            return true;
        }

        TPendingCell cell{col, row, TPendingCell::KNumber, 0, -1, 0.0, QString()};
        if (attributeCount - (referenced ? 1 : 0) == 0) {
            if (!ReadDecimal(FValue, cell.Value)) {
                cell.Kind = TPendingCell::KText;
                cell.Text = FX.ToQString(FValue);
            }
        } else {
            switch (type) {
            case TType::Shared: {
                int32_t index = 0;
                if (!ReadInt(FValue, index) || index < 0) {
                    FBook.NoteSkippedCell(TWorkbook::CellName(col, row),
                                          QStringLiteral("\"%1\" is no shared-string index")
                                              .arg(FX.ToQString(std::string_view(FValue).substr(0, 32))));
                    return true;
                }
                cell.Kind = TPendingCell::KShared;
                cell.Shared = index;
                break;
            }
            case TType::Str:
            case TType::Error:
            case TType::Inline:
                cell.Kind = TPendingCell::KText;
                cell.Text = FX.ToQString(FValue);
                break;
            case TType::Bool:
                cell.Kind = TPendingCell::KBool;
                cell.Value = IntOr0(FValue) != 0 ? 1.0 : 0.0;
                break;
            case TType::Date:
            case TType::None:
            case TType::Other:
                cell.Xf = uint16_t(uint32_t(xfValue) & 0xFFFFu);
                // A value that cannot be read leaves its place empty; it does not cost the book.
                if (!(type == TType::Date ? IsoToDateTimeBytes(FValue, cell.Value)
                                          : ReadDecimal(FValue, cell.Value)))
                    return true;
                break;
            }
        }
        FCells.push_back(std::move(cell));
        return true;
    }

    void Commit()
    {
        for (TPendingCell& cell : FCells) {
            switch (cell.Kind) {
            case TPendingCell::KNumber:
                FBook.AddNumberCell(cell.Col, cell.Row, cell.Value, cell.Xf);
                break;
            case TPendingCell::KText:
                FBook.AddTextCell(cell.Col, cell.Row, cell.Text, -1);
                break;
            case TPendingCell::KShared:
                FBook.AddTextCell(cell.Col, cell.Row, QString(), cell.Shared);
                break;
            case TPendingCell::KBool:
                FBook.AddBoolCell(cell.Col, cell.Row, cell.Value != 0.0);
                break;
            }
        }
        FCells.clear();
    }

    TWorkbook& FBook;
    TXmlScanner FX;
    TWorksheet* FSheet = nullptr;
    bool FVisibleOnly = false;
    bool FFailed = false;
    int64_t FColumnsSet = 0;
    // Where the last row and the last cell of it were placed, for rows and cells without "r".
    int FRow = -1;
    int FCol = -1;
    std::vector<TPendingCell> FCells;
    std::string FValue;
    std::string FInline;
    QString FBadReference;
};

} // namespace

bool ReadXlsxSheet(TWorkbook& book, const TXlsxSource& part)
{
    TSheetReader reader(book, part);
    const bool read = reader.Read();
    if (!read && *reader.LimitReason() != '\0')
        book.SetPartFailCause(QString::fromLatin1(reader.LimitReason()));
    return read;
}
