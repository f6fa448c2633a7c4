#include "sheet/XlsxParts.h"

#include "sheet/Workbook.h"
#include "sheet/Worksheet.h"
#include "sheet/XlsxValues.h"

#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using namespace xlsx;

namespace {

// The parser is fed in pieces of this size, so a part of any size costs the same memory.
constexpr qint64 kFeedSize = 16 * 1024;
// No single token of a sound part comes near this (a cell holds at most 32767 characters);
// a part whose parser waits for more than this without finishing a token is damaged or
// hostile.
constexpr qint64 kMaxPendingBytes = 64 * 1024 * 1024;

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

// The text of a shared string: its own "t", or the "t" of each of its runs, joined. Phonetic runs are reading
// aids, not part of the text.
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
        // The book's date system: serials of a 1904 book count from 1 January 1904.
        if (x.R.name() == u"workbookPr") {
            const QStringView flag = AttrOf(x.R.attributes(), u"date1904");
            book.SetDate1904(flag == u"1" || flag.compare(u"true", Qt::CaseInsensitive) == 0);
        }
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
            // "veryHidden" sheets (shown only by macros) are hidden all the more.
            const QStringView state = AttrOf(attributes, u"state");
            const bool hidden = book.GetVisibleOnlyMode() &&
                                (state.compare(u"hidden", Qt::CaseInsensitive) == 0 ||
                                 state.compare(u"veryHidden", Qt::CaseInsensitive) == 0);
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
    // How many strings the table says it holds, before them: a table that may not fit is
    // counted first (the reader reads the part again for that).
    bool counted = false;
    const qint64 unique = AttrOf(x.R.attributes(), u"uniqueCount").toLongLong(&counted);
    if (counted) {
        book.DeclareSharedStrings(unique);
        if (book.CountsFirst())
            return true;
    }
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
                // Kept even when it shows no date: it replaces the built-in format of its id.
                book.AddNumberFormat(
                    TWorkbook::ConvertExcelFormat(AttrOf(attributes, u"formatCode").toString()), id);
            }
            if (!SkipElement(x))
                return false;
        }
        if (!x.IsEnd())
            break;
    }
    return false;
}
