#include "sheet/XlsxParts.h"

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "sheet/XmlScanner.h"

#include <QDate>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The largest sheet a book can describe.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
// Column widths set by one part, at most: sound parts set each column once.
constexpr int64_t kMaxColumnsSet = 4 * kMaxColumns;

// The parser is fed in pieces of this size, so a part of any size costs the same memory.
constexpr qint64 kFeedSize = 16 * 1024;
// No single token of a sound part comes near this (a cell holds at most 32767 characters);
// a part whose parser waits for more than this without finishing a token is damaged or
// hostile.
constexpr qint64 kMaxPendingBytes = 64 * 1024 * 1024;

// Stored width per character of a column's "width": 8.5 characters are 2000 units.
constexpr double kWidthScale = 2000.0 / 8.5;

// A pull parser over a part source that asks the source for more bytes only when it needs
// them. A document type declaration is refused outright: a book never needs one, and it is
// the door to entity expansion attacks.
class TXmlPull
{
public:
    explicit TXmlPull(const TXlsxSource& source) : FSource(source) {}

    // The next token; false at the end of the document, on a failure and when the part stops
    // early (Failed and Truncated tell which).
    bool Next()
    {
        if (FDone)
            return false;
        for (;;) {
            const QXmlStreamReader::TokenType token = R.readNext();
            if (token == QXmlStreamReader::Invalid) {
                if (R.error() == QXmlStreamReader::PrematureEndOfDocumentError && !FSourceEnded) {
                    if (!Feed())
                        return Stop(true, false);
                    continue;
                }
                if (R.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return Stop(false, true);
                return Stop(true, false);
            }
            if (token == QXmlStreamReader::DTD)
                return Stop(true, false);
            if (token == QXmlStreamReader::EndDocument)
                return Stop(false, false);
            FPending = 0;
            return true;
        }
    }

    bool Failed() const { return FFailed; }
    bool Truncated() const { return FTruncated; }
    bool IsStart() const { return R.tokenType() == QXmlStreamReader::StartElement; }
    bool IsEnd() const { return R.tokenType() == QXmlStreamReader::EndElement; }

    QXmlStreamReader R;

private:
    bool Stop(bool failed, bool truncated)
    {
        FDone = true;
        FFailed = failed;
        FTruncated = truncated;
        return false;
    }

    bool Feed()
    {
        QByteArray chunk(kFeedSize, Qt::Uninitialized);
        const qint64 got = FSource(chunk.data(), kFeedSize);
        if (got < 0)
            return false;
        if (got == 0) {
            FSourceEnded = true;
            return true;
        }
        FPending += got;
        if (FPending > kMaxPendingBytes)
            return false;
        chunk.resize(got);
        R.addData(chunk);
        return true;
    }

    const TXlsxSource& FSource;
    qint64 FPending = 0;
    bool FSourceEnded = false;
    bool FDone = false;
    bool FFailed = false;
    bool FTruncated = false;
};

// The element's name without its prefix: parts read without namespace processing see "x:c"
// where others write "c".
QStringView LocalNameOf(const QXmlStreamReader& reader)
{
    const QStringView name = reader.name();
    return name.mid(name.indexOf(u':') + 1);
}

// Reads on to the end of the element whose start was the last token. False when the
// document ended first.
bool SkipElement(TXmlPull& x)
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

// Appends the element's own text (character and CDATA tokens directly inside it) and reads on
// to its end. Comments and processing instructions inside are passed over.
bool ReadOwnText(TXmlPull& x, QString& out)
{
    int depth = 0;
    while (x.Next()) {
        switch (x.R.tokenType()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            if (depth-- == 0)
                return true;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 0)
                out += x.R.text();
            break;
        default:
            break;
        }
    }
    return false;
}

// The text of a string item (a shared string or an inline string): its own "t", or the "t"
// of each of its runs, joined. Phonetic runs are reading aids, not part of the text.
bool ReadStringItem(TXmlPull& x, QString& out)
{
    int depth = 0;
    bool inRun = false;
    while (x.Next()) {
        if (x.IsStart()) {
            const QStringView name = LocalNameOf(x.R);
            if (depth == 0 && name == u"t") {
                if (!ReadOwnText(x, out))
                    return false;
                continue;
            }
            if (depth == 0 && name == u"r") {
                inRun = true;
                ++depth;
                continue;
            }
            if (depth == 1 && inRun && name == u"t") {
                if (!ReadOwnText(x, out))
                    return false;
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

// Walks to the document element; false when there is none.
bool EnterRoot(TXmlPull& x)
{
    while (x.Next())
        if (x.IsStart())
            return true;
    return false;
}

// The texts of values reach these readers as bytes (worksheet parts) or as UTF-16 (the other
// parts); the byte forms do the work.
bool Latin1Of(QStringView text, std::string& out)
{
    out.clear();
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
        out += char(c.unicode());
    }
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Whole decimal number with an optional sign that fits 32 signed bits.
bool ReadInt(std::string_view text, int32_t& value)
{
    if (text.empty())
        return false;
    if (text[0] == '+' && text.size() > 1 && text[1] != '-')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ReadInt(QStringView text, int32_t& value)
{
    std::string bytes;
    return text.size() <= 16 && Latin1Of(text, bytes) && ReadInt(std::string_view(bytes), value);
}

int32_t IntOr0(std::string_view text)
{
    int32_t value = 0;
    return ReadInt(text, value) ? value : 0;
}

int32_t IntOr0(QStringView text)
{
    int32_t value = 0;
    return ReadInt(text, value) ? value : 0;
}

// A number in the notation of the parts: optional sign, digits, a point as the decimal
// separator and an optional exponent, the same whatever the user's locale. White space around
// it is allowed; "INF", "NaN" and numbers beyond the range of a double are not numbers here.
bool ReadDecimal(std::string_view text, double& value)
{
    text = Trimmed(text);
    if (text.empty())
        return false;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c != '.' && c != '+' && c != '-' && c != 'e' && c != 'E')
            return false;
    }
    if (!digits)
        return false;
    if (text[0] == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// "1" and "true" switch a flag on; everything else ("0", "false", junk) leaves it off.
bool IsTrue(std::string_view text)
{
    return text == "1" || text == "true";
}

void InsertSorted(std::vector<int32_t>& list, int32_t value)
{
    // Rows and columns come in ascending order in sound parts.
    if (list.empty() || list.back() < value) {
        list.push_back(value);
        return;
    }
    const auto it = std::lower_bound(list.begin(), list.end(), value);
    if (it == list.end() || *it != value)
        list.insert(it, value);
}

QStringView AttrOf(const QXmlStreamAttributes& attributes, QStringView qualifiedName)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.qualifiedName() == qualifiedName)
            return a.value();
    return {};
}

// The relationship id of a sheet: an "id" attribute in a namespace, whatever prefix the book
// binds that namespace to ("r:id", "ns1:id").
QString SheetRelId(const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return QString();
}

struct TRelationship
{
    QString Id;
    QString Part;
    bool Worksheet = false;
};

bool ReadRelationships(const TXlsxSource& source, std::vector<TRelationship>& rels)
{
    TXmlPull x(source);
    x.R.setNamespaceProcessing(true);
    if (!EnterRoot(x))
        return !x.Failed() && !x.Truncated();
    while (x.Next()) {
        if (x.IsEnd())
            return true;
        if (!x.IsStart())
            continue;
        const QXmlStreamAttributes attributes = x.R.attributes();
        if (AttrOf(attributes, u"TargetMode").compare(u"External", Qt::CaseInsensitive) != 0) {
            TRelationship rel;
            rel.Id = AttrOf(attributes, u"Id").toString();
            rel.Part = ResolveXlsxTarget(AttrOf(attributes, u"Target").toString());
            const QStringView type = AttrOf(attributes, u"Type");
            // The type says what a relationship leads to; a book without types is judged by
            // where its targets lie.
            rel.Worksheet = type.isEmpty() ? rel.Part.startsWith(u"xl/worksheets/sheet", Qt::CaseInsensitive)
                                           : type.endsWith(u"/worksheet");
            if (!rel.Part.isEmpty())
                rels.push_back(std::move(rel));
        }
        if (!SkipElement(x))
            break;
    }
    return false;
}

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

bool ParseCellRefBytes(std::string_view ref, int& row, int& col);
bool IsoToDateTimeBytes(std::string_view text, double& value);

// One cell of the row being read, kept until the row is complete.
struct TPendingCell
{
    enum TKind : uint8_t { KNumber, KText, KShared, KBool };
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
        FSheet = book.GetCurrentSheet();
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
            if (!colsSeen && name == "cols") {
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

    bool Fail()
    {
        FFailed = true;
        return false;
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
            if (hasWidth && FSheet)
                FSheet->SetColWidth(c - 1, width);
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
        if (FVisibleOnly && IsTrue(FX.Attribute("hidden"))) {
            int32_t r = 0;
            if (!ReadInt(FX.Attribute("r"), r) || r < 1 || r > kMaxRows)
                return Fail();
            InsertSorted(FBook.HiddenRows(), r - 1);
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

    enum class TType { None, Shared, Str, Bool, Error, Inline, Date, Other };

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
        TType type = TType::None;
        int32_t xfValue = 0;
        for (int i = 0; i < attributeCount; ++i) {
            const std::string_view name = FX.AttributeName(i);
            if (name == "r")
                placed = ParseCellRefBytes(FX.AttributeValue(i), row, col);
            else if (name == "t")
                type = TypeOf(FX.AttributeValue(i));
            else if (name == "s")
                xfValue = IntOr0(FX.AttributeValue(i));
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
        if (!placed)
            return true;
        if (FValue.empty() && type == TType::Inline)
            FValue.swap(FInline);
        if (FValue.empty())
            return true;

        TPendingCell cell{col, row, TPendingCell::KNumber, 0, -1, 0.0, QString()};
        if (attributeCount <= 1) {
            if (!ReadDecimal(FValue, cell.Value)) {
                cell.Kind = TPendingCell::KText;
                cell.Text = FX.ToQString(FValue);
            }
        } else {
            switch (type) {
            case TType::Shared: {
                int32_t index = 0;
                if (!ReadInt(FValue, index) || index < 0)
                    return true;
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
                if (!(type == TType::Date ? IsoToDateTimeBytes(FValue, cell.Value) : ReadDecimal(FValue, cell.Value)))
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
    std::vector<TPendingCell> FCells;
    std::string FValue;
    std::string FInline;
};

} // namespace

bool ParseCellRef(QStringView ref, int& row, int& col)
{
    std::string bytes;
    return ref.size() <= 16 && Latin1Of(ref, bytes) && ParseCellRefBytes(bytes, row, col);
}

namespace {

bool ParseCellRefBytes(std::string_view ref, int& row, int& col)
{
    size_t i = 0;
    int column = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        if (i >= 3)
            return false;
        column = column * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    if (i == 0 || column > kMaxColumns)
        return false;
    const std::string_view rest = ref.substr(i);
    // The row must be plain digits: no sign, no blanks.
    if (rest.empty() || rest.size() > 7)
        return false;
    int number = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > kMaxRows)
        return false;
    row = number - 1;
    col = column - 1;
    return true;
}

} // namespace

QString ResolveXlsxTarget(const QString& targetIn)
{
    QString target = QUrl::fromPercentEncoding(targetIn.toUtf8());
    target.replace(u'\\', u'/');
    if (target.isEmpty() || target.contains(u':'))
        return QString();
    QStringList levels;
    if (!target.startsWith(u'/'))
        levels << QStringLiteral("xl");
    for (const QString& level : target.split(u'/', Qt::SkipEmptyParts)) {
        if (level == u".")
            continue;
        if (level == u"..") {
            if (levels.isEmpty())
                return QString();
            levels.removeLast();
            continue;
        }
        levels << level;
    }
    return levels.join(u'/');
}

bool IsoToDateTime(QStringView text, double& value)
{
    std::string bytes;
    return text.size() <= 64 && Latin1Of(text, bytes) && IsoToDateTimeBytes(bytes, value);
}

namespace {

bool IsoToDateTimeBytes(std::string_view text, double& value)
{
    text = Trimmed(text);
    size_t i = 0;
    auto digits = [&](int count, int& out) {
        if (i + count > text.size())
            return false;
        out = 0;
        for (int k = 0; k < count; ++k) {
            const char c = text[i + k];
            if (c < '0' || c > '9')
                return false;
            out = out * 10 + (c - '0');
        }
        i += count;
        return true;
    };
    auto expect = [&](char c) {
        if (i < text.size() && text[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    double days = 0;
    bool hasDate = false;
    int y = 0, m = 0, d = 0;
    if (text.size() >= 10 && text[4] == '-') {
        if (!digits(4, y) || !expect('-') || !digits(2, m) || !expect('-') || !digits(2, d))
            return false;
        const QDate date(y, m, d);
        if (!date.isValid())
            return false;
        days = double(date.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
        hasDate = true;
        if (i == text.size()) {
            value = days;
            return true;
        }
        if (!expect('T') && !expect(' '))
            return false;
    } else {
        expect('T');
    }
    int h = 0, mi = 0, s = 0;
    if (!digits(2, h) || !expect(':') || !digits(2, mi))
        return false;
    double seconds = 0;
    if (expect(':')) {
        if (!digits(2, s))
            return false;
        seconds = s;
        if (expect('.') || expect(',')) {
            double scale = 0.1;
            const size_t start = i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                seconds += scale * (text[i] - '0');
                scale /= 10;
                ++i;
            }
            if (i == start)
                return false;
        }
    }
    if (expect('Z')) {
    } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
        int zh = 0, zm = 0;
        if (!digits(2, zh))
            return false;
        expect(':');
        if (i < text.size() && !digits(2, zm))
            return false;
    }
    if (i != text.size() || h > 24 || mi > 59 || seconds >= 61 || (h == 24 && (mi || seconds)))
        return false;
    const double fraction = (h * 3600.0 + mi * 60.0 + seconds) / 86400.0;
    // Before the epoch the whole days count down while the time of day still counts up, the
    // same as the serials the books themselves store.
    value = hasDate ? (days < 0 ? days - fraction : days + fraction) : fraction;
    return true;
}

} // namespace

bool ReadXlsxWorkbook(TWorkbook& book, const TXlsxSource& workbookPart, const TXlsxSource& relsPart,
                      TXlsxSheetList& list)
{
    std::vector<TRelationship> rels;
    if (!ReadRelationships(relsPart, rels))
        return false;

    TXmlPull x(workbookPart);
    x.R.setNamespaceProcessing(true);
    if (!EnterRoot(x))
        return !x.Failed() && !x.Truncated();
    bool sheetsSeen = false;
    while (x.Next()) {
        if (x.IsEnd())
            return true;
        if (!x.IsStart())
            continue;
        if (sheetsSeen || x.R.name() != u"sheets") {
            if (!SkipElement(x))
                break;
            continue;
        }
        sheetsSeen = true;
        while (x.Next()) {
            if (x.IsEnd())
                break;
            if (!x.IsStart())
                continue;
            const QXmlStreamAttributes attributes = x.R.attributes();
            const QString id = SheetRelId(attributes);
            const auto rel = std::find_if(rels.begin(), rels.end(), [&id](const TRelationship& r) {
                return r.Id.compare(id, Qt::CaseInsensitive) == 0;
            });
            // A sheet without its relationship cannot be found: the book is broken, and a
            // book read without one of its sheets would mislead.
            if (rel == rels.end())
                return false;
            const bool hidden = book.GetVisibleOnlyMode() &&
                                AttrOf(attributes, u"state").compare(u"hidden", Qt::CaseInsensitive) == 0;
            if (rel->Worksheet && !hidden) {
                list.Names << AttrOf(attributes, u"name").toString();
                list.Parts << rel->Part;
            }
            if (!SkipElement(x))
                return false;
        }
        if (!x.IsEnd())
            break;
    }
    return false;
}

bool ReadXlsxSharedStrings(TWorkbook& book, const TXlsxSource& part)
{
    book.ClearSharedStrings();
    TXmlPull x(part);
    x.R.setNamespaceProcessing(false);
    if (!EnterRoot(x))
        return !x.Failed() && !x.Truncated();
    QString text;
    while (x.Next()) {
        if (x.IsEnd())
            return true;
        if (!x.IsStart())
            continue;
        const QStringView name = LocalNameOf(x.R);
        if (name != u"si") {
            if (!SkipElement(x))
                break;
            continue;
        }
        text.resize(0);
        if (!ReadStringItem(x, text))
            break;
        // Every item takes its own place, so the cells' indices stay right.
        book.AddSharedString(text);
    }
    return false;
}

bool ReadXlsxStyles(TWorkbook& book, const TXlsxSource& part)
{
    book.XfFormats().clear();
    book.NumberFormats().clear();
    TXmlPull x(part);
    x.R.setNamespaceProcessing(false);
    if (!EnterRoot(x))
        return !x.Failed() && !x.Truncated();
    bool xfsSeen = false;
    bool formatsSeen = false;
    while (x.Next()) {
        if (x.IsEnd())
            return true;
        if (!x.IsStart())
            continue;
        const QStringView name = LocalNameOf(x.R);
        const bool xfs = !xfsSeen && name == u"cellXfs";
        const bool formats = !formatsSeen && name == u"numFmts";
        if (!xfs && !formats) {
            if (!SkipElement(x))
                break;
            continue;
        }
        (xfs ? xfsSeen : formatsSeen) = true;
        while (x.Next()) {
            if (x.IsEnd())
                break;
            if (!x.IsStart())
                continue;
            const QXmlStreamAttributes attributes = x.R.attributes();
            const int32_t id = IntOr0(AttrOf(attributes, u"numFmtId"));
            if (xfs) {
                book.XfFormats().push_back(id);
            } else {
                const QString pattern = TWorkbook::ConvertExcelFormat(AttrOf(attributes, u"formatCode").toString());
                if (!pattern.isEmpty())
                    book.AddNumberFormat(pattern, id);
            }
            if (!SkipElement(x))
                return false;
        }
        if (!x.IsEnd())
            break;
    }
    return false;
}

bool ReadXlsxSheet(TWorkbook& book, const TXlsxSource& part)
{
    TSheetReader reader(book, part);
    return reader.Read();
}
