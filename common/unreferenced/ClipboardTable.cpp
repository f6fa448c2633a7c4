/*
 * Turns a table on the clipboard into a string list with one item per row and tabs between the
 * cells. ReadClipboardTable chooses among HTML, spreadsheet XML and plain text by the format
 * names; the first two are fetched as text through a remembered format name and then parsed, with
 * entities decoded last. The remembered names are shared by all calls: listing the formats fills
 * them when empty, and they stay until they are reset. The parsers that take their text as an
 * argument need no clipboard. Each parser empties the list first and returns the list's whole
 * text.
 */
#include "common/unreferenced/ClipboardTable.h"

#include "common/unreferenced/FieldLists.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>

namespace {

// The two remembered format names live for the whole run, as a format keeps its name.
QString g_htmlFormatId;
// Empty means not found yet. ListClipboardFormats stores the first match and leaves a filled name
// alone.
QString g_xmlSpreadsheetFormatId;

const QMimeData* ClipboardData()
{
    // Qt's clipboard needs a running GUI application; without one, callers get null and treat it
    // as an empty clipboard. The clipboard owns the returned object and may replace it when its
    // content changes, so it is fetched anew for each use and not kept.
    if (!QGuiApplication::instance())
        return nullptr;
    return QGuiApplication::clipboard()->mimeData();
}

bool IsHtmlFormatName(const QString& name)
{
    // Accepts the MIME type as well as the native Windows name, each also with something after it.
    return name.startsWith(u"text/html") || name.startsWith(u"HTML Format");
}

bool IsXmlSpreadsheetName(const QString& name)
{
    // Looked for anywhere in the name, because Qt can wrap a native Windows format name in a
    // longer MIME string.
    return name.contains(u"XML Spreadsheet");
}

// ---- entities ----------------------------------------------------------------------------------

struct TEntity
{
    // Without the "&" and ";" around it, and with letter case that counts: "Auml" and "auml" are
    // different characters.
    const char* Name;
    // One UTF-16 unit, so a character above 0xFFFF cannot be entered in the table.
    char16_t Character;
};

// The HTML 4.01 character entity references.
constexpr TEntity kEntities[] = {
    {"quot", 0x22},      {"amp", 0x26},      {"lt", 0x3C},        {"gt", 0x3E},       {"nbsp", 0xA0},
    {"iexcl", 0xA1},     {"cent", 0xA2},     {"pound", 0xA3},     {"curren", 0xA4},   {"yen", 0xA5},
    {"brvbar", 0xA6},    {"sect", 0xA7},     {"uml", 0xA8},       {"copy", 0xA9},     {"ordf", 0xAA},
    {"laquo", 0xAB},     {"not", 0xAC},      {"shy", 0xAD},       {"reg", 0xAE},      {"macr", 0xAF},
    {"deg", 0xB0},       {"plusmn", 0xB1},   {"sup2", 0xB2},      {"sup3", 0xB3},     {"acute", 0xB4},
    {"micro", 0xB5},     {"para", 0xB6},     {"middot", 0xB7},    {"cedil", 0xB8},    {"sup1", 0xB9},
    {"ordm", 0xBA},      {"raquo", 0xBB},    {"frac14", 0xBC},    {"frac12", 0xBD},   {"frac34", 0xBE},
    {"iquest", 0xBF},    {"Agrave", 0xC0},   {"Aacute", 0xC1},    {"Acirc", 0xC2},    {"Atilde", 0xC3},
    {"Auml", 0xC4},      {"Aring", 0xC5},    {"AElig", 0xC6},     {"Ccedil", 0xC7},   {"Egrave", 0xC8},
    {"Eacute", 0xC9},    {"Ecirc", 0xCA},    {"Euml", 0xCB},      {"Igrave", 0xCC},   {"Iacute", 0xCD},
    {"Icirc", 0xCE},     {"Iuml", 0xCF},     {"ETH", 0xD0},       {"Ntilde", 0xD1},   {"Ograve", 0xD2},
    {"Oacute", 0xD3},    {"Ocirc", 0xD4},    {"Otilde", 0xD5},    {"Ouml", 0xD6},     {"times", 0xD7},
    {"Oslash", 0xD8},    {"Ugrave", 0xD9},   {"Uacute", 0xDA},    {"Ucirc", 0xDB},    {"Uuml", 0xDC},
    {"Yacute", 0xDD},    {"THORN", 0xDE},    {"szlig", 0xDF},     {"agrave", 0xE0},   {"aacute", 0xE1},
    {"acirc", 0xE2},     {"atilde", 0xE3},   {"auml", 0xE4},      {"aring", 0xE5},    {"aelig", 0xE6},
    {"ccedil", 0xE7},    {"egrave", 0xE8},   {"eacute", 0xE9},    {"ecirc", 0xEA},    {"euml", 0xEB},
    {"igrave", 0xEC},    {"iacute", 0xED},   {"icirc", 0xEE},     {"iuml", 0xEF},     {"eth", 0xF0},
    {"ntilde", 0xF1},    {"ograve", 0xF2},   {"oacute", 0xF3},    {"ocirc", 0xF4},    {"otilde", 0xF5},
    {"ouml", 0xF6},      {"divide", 0xF7},   {"oslash", 0xF8},    {"ugrave", 0xF9},   {"uacute", 0xFA},
    {"ucirc", 0xFB},     {"uuml", 0xFC},     {"yacute", 0xFD},    {"thorn", 0xFE},    {"yuml", 0xFF},
    {"OElig", 0x152},    {"oelig", 0x153},   {"Scaron", 0x160},   {"scaron", 0x161},  {"Yuml", 0x178},
    {"fnof", 0x192},     {"circ", 0x2C6},    {"tilde", 0x2DC},    {"Alpha", 0x391},   {"Beta", 0x392},
    {"Gamma", 0x393},    {"Delta", 0x394},   {"Epsilon", 0x395},  {"Zeta", 0x396},    {"Eta", 0x397},
    {"Theta", 0x398},    {"Iota", 0x399},    {"Kappa", 0x39A},    {"Lambda", 0x39B},  {"Mu", 0x39C},
    {"Nu", 0x39D},       {"Xi", 0x39E},      {"Omicron", 0x39F},  {"Pi", 0x3A0},      {"Rho", 0x3A1},
    {"Sigma", 0x3A3},    {"Tau", 0x3A4},     {"Upsilon", 0x3A5},  {"Phi", 0x3A6},     {"Chi", 0x3A7},
    {"Psi", 0x3A8},      {"Omega", 0x3A9},   {"alpha", 0x3B1},    {"beta", 0x3B2},    {"gamma", 0x3B3},
    {"delta", 0x3B4},    {"epsilon", 0x3B5}, {"zeta", 0x3B6},     {"eta", 0x3B7},     {"theta", 0x3B8},
    {"iota", 0x3B9},     {"kappa", 0x3BA},   {"lambda", 0x3BB},   {"mu", 0x3BC},      {"nu", 0x3BD},
    {"xi", 0x3BE},       {"omicron", 0x3BF}, {"pi", 0x3C0},       {"rho", 0x3C1},     {"sigmaf", 0x3C2},
    {"sigma", 0x3C3},    {"tau", 0x3C4},     {"upsilon", 0x3C5},  {"phi", 0x3C6},     {"chi", 0x3C7},
    {"psi", 0x3C8},      {"omega", 0x3C9},   {"thetasym", 0x3D1}, {"upsih", 0x3D2},   {"piv", 0x3D6},
    {"bull", 0x2022},    {"hellip", 0x2026}, {"prime", 0x2032},   {"Prime", 0x2033},  {"oline", 0x203E},
    {"frasl", 0x2044},   {"weierp", 0x2118}, {"image", 0x2111},   {"real", 0x211C},   {"trade", 0x2122},
    {"alefsym", 0x2135}, {"larr", 0x2190},   {"uarr", 0x2191},    {"rarr", 0x2192},   {"darr", 0x2193},
    {"harr", 0x2194},    {"crarr", 0x21B5},  {"lArr", 0x21D0},    {"uArr", 0x21D1},   {"rArr", 0x21D2},
    {"dArr", 0x21D3},    {"hArr", 0x21D4},   {"forall", 0x2200},  {"part", 0x2202},   {"exist", 0x2203},
    {"empty", 0x2205},   {"nabla", 0x2207},  {"isin", 0x2208},    {"notin", 0x2209},  {"ni", 0x220B},
    {"prod", 0x220F},    {"sum", 0x2211},    {"minus", 0x2212},   {"lowast", 0x2217}, {"radic", 0x221A},
    {"prop", 0x221D},    {"infin", 0x221E},  {"ang", 0x2220},     {"and", 0x2227},    {"or", 0x2228},
    {"cap", 0x2229},     {"cup", 0x222A},    {"int", 0x222B},     {"there4", 0x2234}, {"sim", 0x223C},
    {"cong", 0x2245},    {"asymp", 0x2248},  {"ne", 0x2260},      {"equiv", 0x2261},  {"le", 0x2264},
    {"ge", 0x2265},      {"sub", 0x2282},    {"sup", 0x2283},     {"nsub", 0x2284},   {"sube", 0x2286},
    {"supe", 0x2287},    {"oplus", 0x2295},  {"otimes", 0x2297},  {"perp", 0x22A5},   {"sdot", 0x22C5},
    {"lceil", 0x2308},   {"rceil", 0x2309},  {"lfloor", 0x230A},  {"rfloor", 0x230B}, {"lang", 0x2329},
    {"rang", 0x232A},    {"loz", 0x25CA},    {"spades", 0x2660},  {"clubs", 0x2663},  {"hearts", 0x2665},
    {"diams", 0x2666},   {"ensp", 0x2002},   {"emsp", 0x2003},    {"thinsp", 0x2009}, {"zwnj", 0x200C},
    {"zwj", 0x200D},     {"lrm", 0x200E},    {"rlm", 0x200F},     {"ndash", 0x2013},  {"mdash", 0x2014},
    {"lsquo", 0x2018},   {"rsquo", 0x2019},  {"sbquo", 0x201A},   {"ldquo", 0x201C},  {"rdquo", 0x201D},
    {"bdquo", 0x201E},   {"dagger", 0x2020}, {"Dagger", 0x2021},  {"permil", 0x2030}, {"lsaquo", 0x2039},
    {"rsaquo", 0x203A},  {"euro", 0x20AC},
};

// The length of "thetasym". DecodeHtmlEntities looks up no longer name, so this must grow with the
// table if a longer one is added.
constexpr qsizetype kLongestEntityName = 8;

const QHash<QString, char16_t>& EntityTable()
{
    // Built on the first call and then shared; C++ guarantees that the initialisation of a local
    // static runs once, even with several threads.
    static const QHash<QString, char16_t> table = [] {
        QHash<QString, char16_t> t;
        for (const TEntity& e : kEntities)
            t.insert(QString::fromLatin1(e.Name), e.Character);
        return t;
    }();
    return table;
}

// ---- markup helpers ----------------------------------------------------------------------------

// Drops every run of blanks that stands directly before a "<" or directly after a ">".
QString DropBlanksNextToTags(const QString& s)
{
    QString out;
    out.reserve(s.size());
    // Handles a whole run of blanks at a time, so "<TD> a b </TD>" becomes "<TD>a b</TD>": the
    // blank inside the text touches no tag and stays. Only the space character counts as a blank
    // here.
    for (qsizetype i = 0; i < s.size();) {
        if (s[i] != QLatin1Char(' ')) {
            out += s[i++];
            continue;
        }
        qsizetype end = i;
        while (end < s.size() && s[end] == QLatin1Char(' '))
            ++end;
        // Looks at the output and not the input; as runs are taken whole, its last character is
        // the one directly before the run.
        const bool afterTag = !out.isEmpty() && out.back() == QLatin1Char('>');
        const bool beforeTag = end < s.size() && s[end] == QLatin1Char('<');
        if (!afterTag && !beforeTag)
            out += s.mid(i, end - i);
        i = end;
    }
    return out;
}

// Removes every "<...>" stretch. A "<" with no ">" after it ends the work and stays with the
// rest of the text, as does a ">" that no "<" opened; the scan always ends.
QString StripTags(const QString& s)
{
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        // Quotes are not regarded: the first ">" ends the stretch. "a<b>c<d" gives "ac<d", since
        // the second "<" finds no end.
        const qsizetype open = s.indexOf(QLatin1Char('<'), i);
        if (open < 0)
            break;
        const qsizetype close = s.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        out += QStringView(s).mid(i, open - i);
        i = close + 1;
    }
    out += QStringView(s).mid(i);
    return out;
}

QString RemoveCrLf(QString s)
{
    // Only the pair is removed and nothing is put in its place; a lone line feed stays.
    return s.remove(QStringLiteral("\r\n"));
}

// The end of the start tag that begins at `open` (the index of its ">"), skipping quoted
// attribute values; -1 when the tag never closes.
qsizetype TagEnd(const QString& s, qsizetype open)
{
    // Null while outside quotes, otherwise the quote character that opened the value. Only the
    // same character closes it, so an apostrophe within double quotes changes nothing and a ">"
    // there does not end the tag.
    QChar quote;
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i;
        }
    }
    return -1;
}

// Writes every empty element "<name .../>" as "<name ...>" + content + "</name>", so that the
// search for end tags sees it as the element of its own that it is.
QString ExpandEmptyElements(const QString& s, const QString& name, const QString& content)
{
    const QString open = QLatin1Char('<') + name;
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (true) {
        const qsizetype at = s.indexOf(open, i);
        if (at < 0)
            break;
        const qsizetype after = at + open.size();
        const QChar next = after < s.size() ? s[after] : QChar();
        // The character after the name must end it, or a search for "<Row" would also take an
        // element whose name merely begins so.
        const bool isElement = next == QLatin1Char('/') || next == QLatin1Char('>') || next.isSpace();
        const qsizetype end = isElement ? TagEnd(s, at) : -1;
        if (end < 0) {
            // Copies up to and including the name and goes on behind it. This keeps the text
            // unchanged and moves the search forward, so the loop ends.
            out += QStringView(s).mid(i, after - i);
            i = after;
            continue;
        }
        // With name Cell and the content the spreadsheet reader gives, <Cell ss:Index="3"/>
        // becomes <Cell ss:Index="3"><Data></Data></Cell>. The attributes are kept, as the
        // position is read from them later.
        if (s[end - 1] == QLatin1Char('/')) {
            out += QStringView(s).mid(i, end - 1 - i);
            out += QLatin1Char('>') + content + close;
        } else {
            out += QStringView(s).mid(i, end + 1 - i);
        }
        i = end + 1;
    }
    out += QStringView(s).mid(i);
    return out;
}

// The position an ss:Index attribute gives (counted from 1), or the one after `previous`.
int NextPosition(const QString& text, const QString& element, int previous)
{
    const QString index = GetSsAttribute(text, element, QStringLiteral("Index"));
    // The result counts from 0, so an index of "4" gives 3. Callers start with -1 as previous,
    // which makes the first unnumbered element 0.
    return index.isEmpty() ? previous + 1 : StrToInt(index) - 1;
}

} // namespace

// ---- clipboard formats -------------------------------------------------------------------------

QString& HtmlFormatId()
{
    // A reference to the shared name itself, which GetClipboardFormatText relies on to see it
    // filled by the listing.
    return g_htmlFormatId;
}

QString& XmlSpreadsheetFormatId()
{
    return g_xmlSpreadsheetFormatId;
}

void ResetClipboardFormatIds()
{
    // After this the next listing picks the names afresh.
    g_htmlFormatId.clear();
    g_xmlSpreadsheetFormatId.clear();
}

QString ListClipboardFormats()
{
    QString out;
    const QMimeData* data = ClipboardData();
    if (!data)
        return out;
    // Each name is preceded by a line feed, the first as well: two formats give "\na\nb". No data
    // gives an empty text.
    for (const QString& name : data->formats()) {
        if (g_htmlFormatId.isEmpty() && IsHtmlFormatName(name))
            g_htmlFormatId = name;
        else if (g_xmlSpreadsheetFormatId.isEmpty() && IsXmlSpreadsheetName(name))
            g_xmlSpreadsheetFormatId = name;
        out += QLatin1Char('\n') + name;
    }
    return out;
}

QString GetClipboardFormatText(QString& formatId)
{
    // The listing fills the two shared names and not this parameter, so it helps only when
    // formatId refers to one of them. Any other empty string stays empty and gives an empty text.
    if (formatId.isEmpty())
        ListClipboardFormats();
    const QMimeData* data = ClipboardData();
    if (formatId.isEmpty() || !data || !data->hasFormat(formatId))
        return QString();
    const QByteArray bytes = data->data(formatId);
    int markLength = 0;
    // Only a byte-order mark of an encoding with two-byte units, such as UTF-16, leads to
    // GetString. Bytes with no mark or with another one are read as UTF-8.
    if (const std::optional<TEncoding> marked = TEncoding::DetectPreamble(bytes, &markLength, false);
        marked && marked->UnitSize() == 2)
        return marked->GetString(bytes);
    return QString::fromUtf8(bytes);
}

// ---- readers -----------------------------------------------------------------------------------

QString ParseHtmlTable(const QString& html, TStringList& list, const QString& lineBreakText)
{
    // The tags in capitals serve text that has a "</TBODY>"; without one they are turned to small
    // letters below. The choice matters because rows are found by a search that respects case,
    // while the replacements ignore it.
    QString rowStart = QStringLiteral("<TR>");
    QString rowEnd = QStringLiteral("</TR>");
    QString lineBreak = QStringLiteral("<BR>");
    QString cellEnd = QStringLiteral("</TD>");

    QString text = html;
    // 7 is the length of "<TBODY>", and of "</head>" further down.
    if (const qsizetype body = text.indexOf(u"<TBODY>"); body >= 0)
        text.remove(0, body + 7);
    if (const qsizetype bodyEnd = text.indexOf(u"</TBODY>"); bodyEnd >= 0) {
        text.truncate(bodyEnd);
    } else {
        rowStart = AnsiLowerCase(rowStart);
        rowEnd = AnsiLowerCase(rowEnd);
        lineBreak = AnsiLowerCase(lineBreak);
        cellEnd = AnsiLowerCase(cellEnd);
        if (const qsizetype head = text.indexOf(u"</head>"); head >= 0)
            text.remove(0, head + 7);
        if (const qsizetype bodyEnd2 = text.indexOf(u"</body>"); bodyEnd2 >= 0)
            text.truncate(bodyEnd2);
    }

    list.Clear();
    constexpr TReplaceFlags kAll = rfReplaceAll | rfIgnoreCase;
    qsizetype pos = 0;
    while (true) {
        // A row is everything from the end of the previous one up to and including its end tag.
        // What follows the last end tag is ignored, and a text without one leaves the list empty.
        const qsizetype end = text.indexOf(rowEnd, pos);
        if (end < 0)
            break;
        QString row = text.mid(pos, end + rowEnd.size() - pos);
        pos = end + rowEnd.size();

        // Must come before the replacements, which look for tags standing directly side by side,
        // such as a cell end followed by the row end.
        row = DropBlanksNextToTags(row);
        // Tabs of the source go first, since from here on a tab means the border between two
        // cells.
        row.remove(QLatin1Char('\t'));
        row = RemoveCrLf(row);
        // A break tag directly between two other tags, as in a cell holding nothing else, adds no
        // line to the text.
        row = StringReplace(row, QLatin1Char('>') + lineBreak + QLatin1Char('<'), QStringLiteral("><"), kAll);
        // The last cell's end goes together with the row's, before the other cell ends become
        // tabs, so a row has no tab at its end: <TR><TD>a</TD><TD>b</TD></TR> gives "a", a tab and
        // "b".
        row = StringReplace(row, cellEnd + rowEnd, QString(), kAll);
        row = StringReplace(row, rowEnd, QString(), kAll);
        row = StringReplace(row, rowStart, QString(), kAll);
        row = StringReplace(row, cellEnd, QStringLiteral("\t"), kAll);
        row = StringReplace(row, lineBreak, lineBreakText, kAll);
        // Tags are stripped before entities are decoded. The other way round, a cell showing
        // "&lt;b&gt;" would become "<b>" and be lost as a tag.
        list.Add(DecodeHtmlEntities(StripTags(row)));
    }
    return list.Text();
}

QString ParseClipboardHtmlTable(TStringList& list, const QString& lineBreakText)
{
    return ParseHtmlTable(GetClipboardFormatText(HtmlFormatId()), list, lineBreakText);
}

QString GetSsAttribute(const QString& text, const QString& element, const QString& attribute)
{
    // Takes the first element whose name begins with the given one, so callers pass text cut to
    // begin near the element they mean.
    const qsizetype open = text.indexOf(QLatin1Char('<') + element);
    if (open < 0)
        return QString();
    const qsizetype close = text.indexOf(QLatin1Char('>'), open);
    if (close < 0)
        return QString();
    // The search is confined to the start tag, so an attribute of a nested element is not taken
    // for this one's. For <Cell ss:Index="4"> and Index the result is "4"; a missing attribute and
    // an empty one both give an empty string.
    const QStringView tag = QStringView(text).mid(open, close + 1 - open);
    const QString key = QStringLiteral("ss:") + attribute + QStringLiteral("=\"");
    const qsizetype at = tag.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype start = at + key.size();
    const qsizetype end = tag.indexOf(QLatin1Char('"'), start);
    if (end < 0)
        return QString();
    return tag.mid(start, end - start).toString();
}

QString ParseXmlSpreadsheet(const QString& xml, TStringList& list, const QString& lineBreakText)
{
    QString text = xml;
    if (const qsizetype styles = text.indexOf(u"</Styles>"); styles >= 0)
        text.remove(0, styles + 9 + 1);
    list.Clear();
    // A missing or unreadable count becomes 0, which the check below turns into an empty list.
    const int cols =
        StrToIntDef(GetSsAttribute(text, QStringLiteral("Table"), QStringLiteral("ExpandedColumnCount")), 0);
    const int rows =
        StrToIntDef(GetSsAttribute(text, QStringLiteral("Table"), QStringLiteral("ExpandedRowCount")), 0);
    // The declared size is filled before any row is read, so it is the input that decides how
    // much is allocated: refuse what no clipboard range needs.
    if (cols <= 0 || rows <= 0 || qint64(cols) * rows > kMaxXmlSpreadsheetCells)
        return list.Text();

    // Holds the cells of one row, exactly cols of them, and is reused for each row.
    TStringList work;
    for (int c = 0; c < cols; ++c)
        work.Add(QString());
    // The list is filled with empty rows of full width first, so rows that the XML skips by a row
    // index still stand in their place with all their columns.
    const QString emptyRow = JoinQuotedFields(work, QStringLiteral("\t"));
    for (int r = 0; r < rows; ++r)
        list.Add(emptyRow);

    // An empty cell gets an empty Data element, so its value is empty and not its markup.
    text = ExpandEmptyElements(text, QStringLiteral("Row"), QString());
    // Both expansions must precede the search for end tags. In <Cell/><Cell><Data>x</Data></Cell>
    // the first "</Cell>" would otherwise close both cells, and x would land in column 0 instead
    // of 1.
    text = ExpandEmptyElements(text, QStringLiteral("Cell"), QStringLiteral("<Data></Data>"));
    int rowPos = -1;
    qsizetype pos = 0;
    while (true) {
        const qsizetype rowEnd = text.indexOf(u"</Row>", pos);
        if (rowEnd < 0)
            break;
        // Line breaks of the file's own layout go here; those meant as cell content are written as
        // character references and are handled below.
        const QString row = RemoveCrLf(text.mid(pos, rowEnd - pos));
        pos = rowEnd + 6;
        rowPos = NextPosition(row, QStringLiteral("Row"), rowPos);
        // Cleared for each row, or a cell skipped by an index would show the value of the row
        // before.
        for (int c = 0; c < cols; ++c)
            work.SetStrings(c, QString());

        int colPos = -1;
        qsizetype cellPos = 0;
        while (true) {
            const qsizetype cellEnd = row.indexOf(u"</Cell>", cellPos);
            if (cellEnd < 0)
                break;
            QString cell = row.mid(cellPos, cellEnd - cellPos);
            cellPos = cellEnd + 7;
            // Drops what stands before the cell, for the first cell the row's own start tag.
            if (const qsizetype start = cell.indexOf(u"<Cell"); start >= 0)
                cell.remove(0, start);
            // An index moves the count for the cells after it too: three cells of which only the
            // second has an index, 4, go to columns 0, 3 and 4.
            colPos = NextPosition(cell, QStringLiteral("Cell"), colPos);
            // Makes the prefixed start and end tags look like the plain ones, so the search below
            // handles both.
            cell.replace(QStringLiteral("ss:Data"), QStringLiteral("Data"));
            if (const qsizetype data = cell.indexOf(u"<Data"); data >= 0) {
                if (const qsizetype close = cell.indexOf(QLatin1Char('>'), data); close >= 0)
                    cell.remove(0, close + 1);
                if (const qsizetype dataEnd = cell.indexOf(u"</Data"); dataEnd >= 0)
                    cell.truncate(dataEnd);
            }
            // Done before decoding, which knows only named entities and would leave these numeric
            // references in the text.
            cell.replace(QStringLiteral("&#13;&#10;"), lineBreakText);
            work.SetStrings(colPos, DecodeHtmlEntities(cell));
        }
        // Replaces the empty row put there at the start, joined by the same function so that both
        // have the same form.
        list.SetStrings(rowPos, JoinQuotedFields(work, QStringLiteral("\t")));
    }
    return list.Text();
}

QString ParseClipboardXmlSpreadsheet(TStringList& list, const QString& lineBreakText)
{
    return ParseXmlSpreadsheet(GetClipboardFormatText(XmlSpreadsheetFormatId()), list, lineBreakText);
}

QString ParsePlainTable(const QString& text, TStringList& list, const QString& lineBreakText)
{
    list.Clear();
    qsizetype pos = 0;
    while (true) {
        // Only CR LF ends a row. A line feed on its own lies within a cell and becomes
        // lineBreakText.
        qsizetype brk = text.indexOf(u"\r\n", pos);
        if (brk < 0) {
            // A CR LF at the very end therefore adds no empty row, while an empty line in the
            // middle does: "a\r\n\r\nb\r\n" gives "a", "" and "b".
            if (pos >= text.size())
                break;
            brk = text.size();
        }
        QString line = text.mid(pos, brk - pos);
        line.replace(QLatin1Char('\n'), lineBreakText);
        list.Add(line);
        pos = brk + 2;
    }
    return list.Text();
}

QString ReadClipboardTable(TStringList& list, const QString& lineBreakText, QString formats)
{
    // A caller that has already listed the formats can pass that text and spare a second listing.
    if (formats.isEmpty())
        formats = ListClipboardFormats();
    // The order decides when several formats are present: this name leads to the HTML even if
    // spreadsheet XML is there too, and plain text is the last resort.
    if (formats.contains(u"Star Embed"))
        return ParseClipboardHtmlTable(list, lineBreakText);
    if (formats.contains(u"XML Spreadsheet"))
        return ParseClipboardXmlSpreadsheet(list, lineBreakText);
    const QMimeData* data = ClipboardData();
    // Without data the parser gets an empty string, which still clears the list of an earlier
    // table.
    return ParsePlainTable(data && data->hasText() ? data->text() : QString(), list, lineBreakText);
}

// ---- entities ----------------------------------------------------------------------------------

QString DecodeHtmlEntities(const QString& text)
{
    qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return text;
    const QHash<QString, char16_t>& table = EntityTable();
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (amp >= 0) {
        out += QStringView(text).mid(pos, amp - pos);
        pos = amp + 1;
        const qsizetype semi = text.indexOf(QLatin1Char(';'), amp + 1);
        // Rejects "&;" and an ampersand with no semicolon after it, and spares the lookup when the
        // semicolon is too far off to end a known name.
        if (semi > amp + 1 && semi - amp - 1 <= kLongestEntityName) {
            const auto it = table.constFind(text.mid(amp + 1, semi - amp - 1));
            if (it != table.constEnd()) {
                out += QChar(it.value());
                // Goes on behind the semicolon, so decoded text is not decoded again: "&amp;lt;"
                // gives "&lt;" and not "<".
                pos = semi + 1;
                amp = text.indexOf(QLatin1Char('&'), pos);
                continue;
            }
        }
        // An unknown name keeps its ampersand, and the search goes on directly behind it, so an
        // entity that begins inside the rejected stretch is still found: "&x&lt;" gives "&x<".
        out += QLatin1Char('&');
        amp = text.indexOf(QLatin1Char('&'), pos);
    }
    out += QStringView(text).mid(pos);
    return out;
}
