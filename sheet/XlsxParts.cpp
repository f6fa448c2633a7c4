#include "sheet/XlsxParts.h"

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"

#include <QDate>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The largest sheet a book can describe.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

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

// Whole decimal number with an optional sign that fits 32 signed bits.
bool ReadInt(QStringView text, int32_t& value)
{
    if (text.isEmpty() || text.size() > 12)
        return false;
    char buffer[16];
    int n = 0;
    for (QChar c : text) {
        if (c.unicode() > 127)
            return false;
        buffer[n++] = char(c.unicode());
    }
    const char* begin = buffer;
    if (*begin == '+' && n > 1 && begin[1] != '-')
        ++begin;
    const auto [end, ec] = std::from_chars(begin, buffer + n, value);
    return ec == std::errc() && end == buffer + n;
}

int32_t IntOr0(QStringView text)
{
    int32_t value = 0;
    return ReadInt(text, value) ? value : 0;
}

// A number in the notation of the parts: optional sign, digits, a point as the decimal
// separator and an optional exponent, the same whatever the user's locale. White space around
// it is allowed; "INF", "NaN" and numbers beyond the range of a double are not numbers here.
bool ReadDecimal(QStringView text, double& value)
{
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 400)
        return false;
    char buffer[408];
    int n = 0;
    bool digits = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            digits = true;
        else if (u != '.' && u != '+' && u != '-' && u != 'e' && u != 'E')
            return false;
        buffer[n++] = char(u);
    }
    if (!digits)
        return false;
    const char* begin = buffer;
    if (*begin == '+')
        ++begin;
    const auto [end, ec] = std::from_chars(begin, buffer + n, value, std::chars_format::general);
    return ec == std::errc() && end == buffer + n && std::isfinite(value);
}

// "1" and "true" switch a flag on; everything else ("0", "false", junk) leaves it off.
bool IsTrue(QStringView text)
{
    return text == u"1" || text == u"true";
}

void InsertSorted(std::vector<int32_t>& list, int32_t value)
{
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
        // Prefixes are matched by local name alone; namespace declarations need no checking
        // in a part whose structure is fixed.
        FX.R.setNamespaceProcessing(false);
    }

    bool Read()
    {
        FBook.HiddenCols().clear();
        FBook.HiddenRows().clear();
        if (!EnterRoot(FX))
            return Outcome();
        bool colsSeen = false;
        while (FX.Next()) {
            if (FX.IsEnd())
                return true;
            if (!FX.IsStart())
                continue;
            const QStringView name = LocalName();
            if (!colsSeen && name == u"cols") {
                colsSeen = true;
                if (!ReadCols())
                    return Outcome();
            } else if (name == u"sheetData") {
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
    // A part that simply stops keeps what was complete; anything else that ends the reading
    // early is a failure.
    bool Outcome() const { return !FX.Failed() && !FFailed; }

    bool Fail()
    {
        FFailed = true;
        return false;
    }

    QStringView LocalName() const { return LocalNameOf(FX.R); }

    bool ReadCols()
    {
        while (FX.Next()) {
            if (FX.IsEnd())
                return true;
            if (!FX.IsStart())
                continue;
            if (!ReadCol() || !SkipElement(FX))
                return false;
        }
        return false;
    }

    bool ReadCol()
    {
        const QXmlStreamAttributes attributes = FX.R.attributes();
        const int32_t min = IntOr0(AttrOf(attributes, u"min"));
        const int32_t max = IntOr0(AttrOf(attributes, u"max"));
        const QStringView widthText = AttrOf(attributes, u"width");
        const bool hidden = IsTrue(AttrOf(attributes, u"hidden"));
        bool hasWidth = !widthText.isEmpty();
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
        for (int c = min; c <= max; ++c) {
            if (hidden)
                InsertSorted(FBook.HiddenCols(), c - 1);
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
        if (FVisibleOnly) {
            const QXmlStreamAttributes attributes = FX.R.attributes();
            if (IsTrue(AttrOf(attributes, u"hidden"))) {
                int32_t r = 0;
                if (!ReadInt(AttrOf(attributes, u"r"), r) || r < 1 || r > kMaxRows)
                    return Fail();
                InsertSorted(FBook.HiddenRows(), r - 1);
                return SkipElement(FX);
            }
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

    bool ReadCell()
    {
        const QXmlStreamAttributes attributes = FX.R.attributes();
        const int attributeCount = int(attributes.size());
        QStringView ref, type, style;
        for (const QXmlStreamAttribute& a : attributes) {
            const QStringView name = a.qualifiedName();
            if (name == u"r")
                ref = a.value();
            else if (name == u"t")
                type = a.value();
            else if (name == u"s")
                style = a.value();
        }
        int row = 0, col = 0;
        const bool placed = ParseCellRef(ref, row, col);
        const bool inlineString = type == u"inlineStr";
        const int32_t xfValue = IntOr0(style);

        FValue.resize(0);
        FInline.resize(0);
        bool valueSeen = false;
        while (FX.Next()) {
            if (FX.IsEnd())
                break;
            if (!FX.IsStart())
                continue;
            const QStringView name = LocalName();
            bool ok;
            if (name == u"v" && !valueSeen) {
                valueSeen = true;
                ok = ReadOwnText(FX, FValue);
            } else if (name == u"is" && inlineString) {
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
        if (FValue.isEmpty() && inlineString)
            FValue = FInline;
        if (FValue.isEmpty())
            return true;

        TPendingCell cell{col, row, TPendingCell::KNumber, 0, -1, 0.0, QString()};
        if (attributeCount <= 1) {
            if (!ReadDecimal(FValue, cell.Value)) {
                cell.Kind = TPendingCell::KText;
                cell.Text = FValue;
            }
        } else if (type == u"s") {
            int32_t index = 0;
            if (!ReadInt(FValue, index) || index < 0)
                return true;
            cell.Kind = TPendingCell::KShared;
            cell.Shared = index;
        } else if (type == u"str" || type == u"e" || inlineString) {
            cell.Kind = TPendingCell::KText;
            cell.Text = FValue;
        } else if (type == u"b") {
            cell.Kind = TPendingCell::KBool;
            cell.Value = IntOr0(FValue) != 0 ? 1.0 : 0.0;
        } else {
            cell.Xf = uint16_t(uint32_t(xfValue) & 0xFFFFu);
            const bool read = type == u"d" ? IsoToDateTime(FValue, cell.Value) : ReadDecimal(FValue, cell.Value);
            // A value that cannot be read leaves its place empty; it does not cost the book.
            if (!read)
                return true;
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
    TXmlPull FX;
    TWorksheet* FSheet = nullptr;
    bool FVisibleOnly = false;
    bool FFailed = false;
    std::vector<TPendingCell> FCells;
    QString FValue;
    QString FInline;
};

} // namespace

bool ParseCellRef(QStringView ref, int& row, int& col)
{
    qsizetype i = 0;
    int column = 0;
    while (i < ref.size() && ref[i] >= u'A' && ref[i] <= u'Z') {
        if (i >= 3)
            return false;
        column = column * 26 + (ref[i].unicode() - u'A' + 1);
        ++i;
    }
    if (i == 0 || column > kMaxColumns)
        return false;
    const QStringView rest = ref.mid(i);
    // The row must be plain digits: no sign, no blanks.
    if (rest.isEmpty() || rest.size() > 7)
        return false;
    int number = 0;
    for (QChar c : rest) {
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c.unicode() - u'0');
    }
    if (number < 1 || number > kMaxRows)
        return false;
    row = number - 1;
    col = column - 1;
    return true;
}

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
    text = text.trimmed();
    qsizetype i = 0;
    auto digits = [&](int count, int& out) {
        if (i + count > text.size())
            return false;
        out = 0;
        for (int k = 0; k < count; ++k) {
            const QChar c = text[i + k];
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c.unicode() - u'0');
        }
        i += count;
        return true;
    };
    auto expect = [&](char16_t c) {
        if (i < text.size() && text[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    double days = 0;
    bool hasDate = false;
    int y = 0, m = 0, d = 0;
    if (text.size() >= 10 && text[4] == u'-') {
        if (!digits(4, y) || !expect(u'-') || !digits(2, m) || !expect(u'-') || !digits(2, d))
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
        if (!expect(u'T') && !expect(u' '))
            return false;
    } else {
        expect(u'T');
    }
    int h = 0, mi = 0, s = 0;
    if (!digits(2, h) || !expect(u':') || !digits(2, mi))
        return false;
    double seconds = 0;
    if (expect(u':')) {
        if (!digits(2, s))
            return false;
        seconds = s;
        if (expect(u'.') || expect(u',')) {
            double scale = 0.1;
            const qsizetype start = i;
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
                seconds += scale * (text[i].unicode() - u'0');
                scale /= 10;
                ++i;
            }
            if (i == start)
                return false;
        }
    }
    if (expect(u'Z')) {
    } else if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
        int zh = 0, zm = 0;
        if (!digits(2, zh))
            return false;
        expect(u':');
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
