/*
 * Checks how clipboard data becomes table rows. The HTML, XML Spreadsheet and plain text readers
 * each replace a list's contents with one item per row, cells parted by tabs, and
 * ReadClipboardTable picks one of them by the formats present. Format names, once found, are
 * remembered between calls, so the clipboard is filled through SetClipboard, which also forgets
 * them; one test goes round it to see a remembered name outlive its clipboard.
 */
#include "common/unreferenced/ClipboardTable.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Brackets each item, so that item borders and empty items count in a comparison: no items give an
// empty text, one empty item gives "<>", and "ab" differs from "a" followed by "b".
std::string Show(const QStringList& items)
{
    QString out;
    for (const QString& s : items)
        out += QLatin1Char('<') + s + QLatin1Char('>');
    return out.toStdString();
}

// Puts formats on the clipboard in the given order.
void SetClipboard(std::initializer_list<std::pair<QString, QByteArray>> formats)
{
    // Qt's clipboard exists only once there is an application object.
    kvtest::EnsureApp();
    auto* data = new QMimeData;
    for (const auto& [name, bytes] : formats)
        data->setData(name, bytes);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    // Without this, names remembered from an earlier clipboard would be looked up in the new one.
    ResetClipboardFormatIds();
}

// ---- entities --------------------------------------------------------------------------------

TEST(DecodeHtmlEntities, NamedReferencesOnceFromLeftToRight)
{
    // A reference counts only with its exact letter case and its semicolon; the rest stays as
    // written, numeric references included. Decoding goes on behind each replacement: in
    // "&amp;lt;" the first five characters become "&", and "lt;" is then plain text, giving
    // "&lt;". In "&&lt;" the first ampersand starts no reference and stays.
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {u""_qs, u""_qs},
        {u"no ampersand"_qs, u"no ampersand"_qs},
        {u"salt & pepper &x; &;"_qs, u"salt & pepper &x; &;"_qs},
        {u"&lt;b&gt;bold&lt;/b&gt;"_qs, u"<b>bold</b>"_qs},
        {u"a&nbsp;b"_qs, u"a\u00A0b"_qs},
        {u"&amp; b"_qs, u"& b"_qs},
        {u"&Agrave;&agrave;&AMP;"_qs, u"\u00C0\u00E0&AMP;"_qs},
        {u"&nbsp x"_qs, u"&nbsp x"_qs},
        {u"&#13;&#10;&#x41;"_qs, u"&#13;&#10;&#x41;"_qs},
        {u"&lt;&gt;"_qs, u"<>"_qs},
        // Produced text is never read again.
        {u"&amp;lt; &amp;quot; &amp;amp;"_qs, u"&lt; &quot; &amp;"_qs},
        {u"&&lt;"_qs, u"&<"_qs},
        // The references every HTML text may use, with their right characters.
        {u"&fnof;&piv;&Acirc;&rsaquo;&euro;"_qs, u"\u0192\u03D6\u00C2\u203A\u20AC"_qs},
        {u"&zwnj;&zwj;&lrm;&rlm;&shy;"_qs, u"\u200C\u200D\u200E\u200F\u00AD"_qs},
        {u"&lang;&rang;&thetasym;&alefsym;"_qs, u"\u2329\u232A\u03D1\u2135"_qs},
        {u"&Sigma;&sigmaf;&Omega;&yuml;&Yuml;"_qs, u"\u03A3\u03C2\u03A9\u00FF\u0178"_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHtmlEntities(c.text), c.expected) << c.text.toStdString();
}

// ---- HTML tables -----------------------------------------------------------------------------

TEST(ParseHtmlTable, RowsCellsAndLineBreaks)
{
    // A backslash and an "n", two characters, so that a replaced BR tag cannot be confused with a
    // real line feed kept from the source.
    const QString br = u"\\n"_qs;
    // Letter case goes by the body tag: with an upper-case TBODY the rows and cells must be upper
    // case, without it lower case, and a mixture yields no rows. TH cells set no tab, so "a" and
    // "b" run together. CR LF vanishes while a lone LF stays. Blanks beside any bracket go, even a
    // stray one: "a > b < c" becomes "a >b< c". A "<" that meets another "<" before a ">" is text,
    // not a tag. Entities are decoded last, so "&lt;x&gt;" is not stripped as a tag.
    const struct
    {
        const char* name;
        QString html;
        QStringList rows;
    } cases[] = {
        {"two cells", u"<TBODY><TR><TD>1</TD><TD>2</TD></TR></TBODY>"_qs, {u"1\t2"_qs}},
        {"upper body, lower rows", u"<TBODY><tr><td>1</td></tr></TBODY>"_qs, {}},
        {"no body, upper rows", u"<html><head></head><body><TR><TD>1</TD></TR></body>"_qs, {}},
        {"no body, lower rows",
         u"<html><head>x</head><body><table><tr><td>1</td><td>2</td></tr>"
         u"<tr><td>3</td><td>4</td></tr></table></body></html>"_qs,
         {u"1\t2"_qs, u"3\t4"_qs}},
        {"line break in a cell", u"<TBODY><TR><TD>a<BR>b</TD><TD><BR></TD></TR></TBODY>"_qs, {u"a\\nb\t"_qs}},
        {"blanks next to tags", u"<TBODY><TR><TD>  x  y  </TD> <TD>z</TD></TR></TBODY>"_qs, {u"x  y\tz"_qs}},
        {"CR LF and LF", u"<TBODY><TR><TD>a\r\nb</TD><TD>c\nd</TD></TR></TBODY>"_qs, {u"ab\tc\nd"_qs}},
        {"entities after tags", u"<TBODY><TR><TD>&lt;x&gt;</TD></TR></TBODY>"_qs, {u"<x>"_qs}},
        {"header cells", u"<TBODY><TR><TH>a</TH><TH>b</TH></TR></TBODY>"_qs, {u"ab"_qs}},
        {"attributes and spans",
         u"<TBODY><TR class=\"r\"><TD colspan=\"2\"><FONT size=2>w</FONT></TD>"
         u"<TD>v</TD></TR></TBODY>"_qs,
         {u"w\tv"_qs}},
        {"caption", u"<TBODY>Cap<TR><TD>1</TD></TR><TR><TD>2</TD></TR></TBODY>"_qs, {u"Cap1"_qs, u"2"_qs}},
        {"unclosed tag", u"<TBODY><TR><TD>a<b</TD></TR></TBODY>"_qs, {u"a<b"_qs}},
        {"stray brackets", u"<tr><td>a > b < c</td></tr>"_qs, {u"a >b< c"_qs}},
        {"tag never closed", u"<tr><td>x</td><td>1 <x</tr>"_qs, {u"x\t1<x"_qs}},
        {"nothing", u""_qs, {}},
    };
    for (const auto& c : cases) {
        TStringList list;
        // A leftover item, which the reader has to clear even when it finds no rows.
        list.Add(u"old"_qs);
        const QString text = ParseHtmlTable(c.html, list, br);
        EXPECT_EQ(Show(kvtest::Entries(list)), Show(c.rows)) << c.name;
        EXPECT_EQ(text, list.Text()) << c.name;
    }
}

TEST(ParseHtmlTable, HeaderLinesJoinTheFirstRowWithoutBodyOrHead)
{
    // With neither TBODY nor head to start from, everything before the first row belongs to it.
    // The two CR LF vanish, and the last "1" of the result is the cell's.
    TStringList list;
    ParseHtmlTable(u"Version:0.9\r\nStartHTML:1\r\n<tr><td>1</td></tr>"_qs, list, u" "_qs);
    EXPECT_EQ(Show(kvtest::Entries(list)), Show({u"Version:0.9StartHTML:11"_qs}));
}

TEST(ParseHtmlTable, TagRemovalEndsOnEveryShape)
{
    // Brackets in every order and count: the reader must finish and keep what is not a tag.
    QString html = u"<tr><td>"_qs;
    // Repeats "<>x", so empty brackets, stray text and the closing row tag all meet.
    for (int i = 0; i < 2000; ++i)
        html += (i % 3 == 0) ? u"<"_qs : (i % 3 == 1 ? u">"_qs : u"x"_qs);
    html += u"</tr>"_qs;
    TStringList list;
    ParseHtmlTable(html, list, u" "_qs);
    EXPECT_EQ(list.Count(), 1);
}

// ---- XML Spreadsheet tables ------------------------------------------------------------------

QString Sheet(const QString& table, const QString& rows)
{
    // The table argument is the whole opening tag, which lets a case change or omit the declared
    // size; the closing tag is added here.
    return u"<?xml version=\"1.0\"?>\r\n<Workbook><Styles><Style ss:ID=\"s\"/></Styles>\r\n<Worksheet>"_qs +
           table + rows + u"</Table></Worksheet></Workbook>"_qs;
}

// The digits in the name are columns, then rows: 3 wide and 2 high.
const QString kTable32 = u"<Table ss:ExpandedColumnCount=\"3\" ss:ExpandedRowCount=\"2\">"_qs;
const QString kTable33 = u"<Table ss:ExpandedColumnCount=\"3\" ss:ExpandedRowCount=\"3\">"_qs;

// The attributes follow "<Cell" directly, so they must bring their own leading space.
QString Cell(const QString& value, const QString& attributes = QString())
{
    return u"<Cell"_qs + attributes + u"><Data ss:Type=\"String\">"_qs + value + u"</Data></Cell>"_qs;
}

TEST(ParseXmlSpreadsheet, PlacesRowsAndCellsInTheDeclaredGrid)
{
    // Two quote characters, which is how an empty cell reads in a row's text. The grid is filled
    // to its declared size, so unused cells and rows show up like this.
    const QString e = u"\"\""_qs;
    const QString emptyRow = e + u"\t"_qs + e + u"\t"_qs + e;
    // Indexes count from 1, and cells without one go on from the last position: after a cell at
    // Index 2 the next lands in column 3. Only the encoded pair "&#13;&#10;" becomes the line
    // break text; a single "&#10;" is left alone. Markup inside Data is kept, and a cell with text
    // but no Data gives its raw source. Values holding blanks or quotes are quoted, inner quotes
    // doubled. A missing or negative size gives no rows.
    const struct
    {
        const char* name;
        QString xml;
        QStringList rows;
    } cases[] = {
        {"one row",
         Sheet(kTable32, u"<Row>"_qs + Cell(u"a"_qs) + Cell(u"b"_qs) + u"</Row>\r\n"_qs),
         {u"a\tb\t"_qs + e, emptyRow}},
        {"indexed row and cell",
         Sheet(kTable33, u"<Row>"_qs + Cell(u"a"_qs) + u"</Row><Row ss:Index=\"3\">"_qs + Cell(u"x"_qs) +
                             Cell(u"y"_qs, u" ss:Index=\"3\""_qs) + u"</Row>"_qs),
         {u"a\t"_qs + e + u"\t"_qs + e, emptyRow, u"x\t"_qs + e + u"\ty"_qs}},
        {"continues after an indexed cell",
         Sheet(kTable33, u"<Row>"_qs + Cell(u"a"_qs, u" ss:Index=\"2\""_qs) + Cell(u"b"_qs) + u"</Row>"_qs),
         {e + u"\ta\tb"_qs, emptyRow, emptyRow}},
        {"encoded line break",
         Sheet(kTable32, u"<Row>"_qs + Cell(u"one&#13;&#10;two&#10;x"_qs) + u"</Row>"_qs),
         {u"one|two&#10;x\t"_qs + e + u"\t"_qs + e, emptyRow}},
        {"prefixed data",
         Sheet(kTable32, u"<Row><Cell><ss:Data ss:Type=\"String\">p</ss:Data></Cell></Row>"_qs),
         {u"p\t"_qs + e + u"\t"_qs + e, emptyRow}},
        {"formatted data",
         Sheet(kTable32, u"<Row><Cell><ss:Data ss:Type=\"String\"><B>b</B>&amp;</ss:Data></Cell></Row>"_qs),
         {u"<B>b</B>&\t"_qs + e + u"\t"_qs + e, emptyRow}},
        {"no data element",
         Sheet(kTable32, u"<Row><Cell ss:StyleID=\"s\">raw</Cell></Row>"_qs),
         {u"\"<Cell ss:StyleID=\"\"s\"\">raw\"\t"_qs + e + u"\t"_qs + e, emptyRow}},
        {"empty cells keep their column",
         Sheet(kTable32, u"<Row><Cell/><Cell ss:StyleID=\"s\"/>"_qs + Cell(u"c"_qs) + u"</Row>"_qs),
         {e + u"\t"_qs + e + u"\tc"_qs, emptyRow}},
        {"indexed empty cell",
         Sheet(kTable32, u"<Row>"_qs + Cell(u"a"_qs) + u"<Cell ss:Index=\"3\" ss:StyleID=\"s\"/></Row>"_qs),
         {u"a\t"_qs + e + u"\t"_qs + e, emptyRow}},
        {"empty row keeps its place",
         Sheet(kTable33, u"<Row/><Row>"_qs + Cell(u"r2"_qs) + u"</Row>"_qs),
         {emptyRow, u"r2\t"_qs + e + u"\t"_qs + e, emptyRow}},
        {"quoted cells",
         Sheet(kTable32, u"<Row>"_qs + Cell(u"a b"_qs) + u"</Row>"_qs),
         {u"\"a b\"\t"_qs + e + u"\t"_qs + e, emptyRow}},
        {"no size", Sheet(u"<Table>"_qs, u"<Row>"_qs + Cell(u"a"_qs) + u"</Row>"_qs), {}},
        {"negative size",
         Sheet(u"<Table ss:ExpandedColumnCount=\"-1\" ss:ExpandedRowCount=\"-4\">"_qs, u""_qs),
         {}},
        {"no table", u"<Workbook/>"_qs, {}},
    };
    for (const auto& c : cases) {
        TStringList list;
        const QString text = ParseXmlSpreadsheet(c.xml, list, u"|"_qs);
        EXPECT_EQ(Show(kvtest::Entries(list)), Show(c.rows)) << c.name;
        EXPECT_EQ(text, list.Text()) << c.name;
    }
}

TEST(ParseXmlSpreadsheet, DeclaredSizeIsBounded)
{
    // A whole worksheet (its product wraps to 0 in 32 bits) and sizes beyond any clipboard range
    // are refused before anything is allocated.
    for (const auto& size : {std::pair{16384, 1048576}, std::pair{65536, 65536}, std::pair{2000000000, 2},
                             std::pair{4000, 1001}}) {
        TStringList list;
        const QString xml =
            Sheet(QStringLiteral("<Table ss:ExpandedColumnCount=\"%1\" ss:ExpandedRowCount=\"%2\">")
                      .arg(size.first)
                      .arg(size.second),
                  u""_qs);
        // The last pair is 4,004,000 cells, refused for its total although neither number is large
        // by itself.
        EXPECT_EQ(ParseXmlSpreadsheet(xml, list, u" "_qs), QString()) << size.first << "x" << size.second;
        EXPECT_EQ(list.Count(), 0);
    }
    TStringList list;
    ParseXmlSpreadsheet(
        Sheet(u"<Table ss:ExpandedColumnCount=\"4000\" ss:ExpandedRowCount=\"1000\">"_qs, u""_qs), list,
        u" "_qs);
    // 4000 by 1000, or 4,000,000 cells, is still accepted; one row more is refused above.
    EXPECT_EQ(list.Count(), 1000);
}

TEST(ParseXmlSpreadsheet, PositionsOutsideTheGridAreReported)
{
    // In a grid of 3 columns and 2 rows: a fourth cell, a third row, and a row index of 0, which
    // lies before the first. Each throws instead of being clamped or skipped.
    const QString cases[] = {
        Sheet(kTable32,
              u"<Row>"_qs + Cell(u"a"_qs) + Cell(u"b"_qs) + Cell(u"c"_qs) + Cell(u"d"_qs) + u"</Row>"_qs),
        Sheet(kTable32, u"<Row ss:Index=\"3\">"_qs + Cell(u"a"_qs) + u"</Row>"_qs),
        Sheet(kTable32, u"<Row ss:Index=\"0\">"_qs + Cell(u"a"_qs) + u"</Row>"_qs),
    };
    for (const QString& xml : cases) {
        TStringList list;
        EXPECT_THROW(ParseXmlSpreadsheet(xml, list, u" "_qs), EStringListError);
    }
    TStringList list;
    // An index that is no number fails in the conversion, before any position is checked, hence
    // the other exception type.
    EXPECT_THROW(ParseXmlSpreadsheet(
                     Sheet(kTable32, u"<Row>"_qs + Cell(u"a"_qs, u" ss:Index=\"x\""_qs) + u"</Row>"_qs), list,
                     u" "_qs),
                 EConvertError);
    EXPECT_EQ(list.Count(), 2); // the pre-filled rows stay
}

TEST(GetSsAttribute, FirstStartTagOnly)
{
    const QString text = u"<Tables ss:X=\"t\"><Table ss:Index=\"2\" ss:Empty=\"\" ss:Open=\"x>"_qs;
    EXPECT_EQ(GetSsAttribute(text, u"Table"_qs, u"X"_qs), u"t"_qs); // "<Tables" begins with "<Table"
    // Only the first matching tag is searched, and that is "<Tables"; the Index in the second tag
    // is not seen.
    EXPECT_EQ(GetSsAttribute(text, u"Table"_qs, u"Index"_qs), QString());
    EXPECT_EQ(GetSsAttribute(u"<Cell ss:Index=\"2\" ss:Empty=\"\">"_qs, u"Cell"_qs, u"Index"_qs), u"2"_qs);
    // An empty value reads the same as a missing attribute.
    EXPECT_EQ(GetSsAttribute(u"<Cell ss:Empty=\"\">"_qs, u"Cell"_qs, u"Empty"_qs), QString());
    // An unclosed quote, an unclosed tag and blanks around the equals sign all count as no
    // attribute.
    EXPECT_EQ(GetSsAttribute(u"<Cell ss:Index=\"2>"_qs, u"Cell"_qs, u"Index"_qs), QString());
    EXPECT_EQ(GetSsAttribute(u"<Cell ss:Index=\"2\""_qs, u"Cell"_qs, u"Index"_qs), QString());
    EXPECT_EQ(GetSsAttribute(u"<Row ss:Index = \"2\">"_qs, u"Row"_qs, u"Index"_qs), QString());
}

// ---- plain text and the clipboard ----------------------------------------------------------

TEST(ParsePlainTable, SplitsAtCrLfOnly)
{
    // A CR LF at the end closes the last row and adds none, while one between two others gives an
    // empty row. So "\r\n" alone is one empty row and empty text is no row. The line feed inside
    // the quoted cell becomes the break text, its quotes stay, and a lone CR is kept.
    const struct
    {
        QString text;
        QStringList rows;
    } cases[] = {
        {u"a\tb\r\nc\td\r\n"_qs, {u"a\tb"_qs, u"c\td"_qs}}, {u"\r\n"_qs, {u""_qs}},
        {u"a\r\n\r\nb"_qs, {u"a"_qs, u""_qs, u"b"_qs}},     {u"whole text"_qs, {u"whole text"_qs}},
        {u"\"x\ny\"\tz\rw\r\n"_qs, {u"\"x|y\"\tz\rw"_qs}},  {u""_qs, {}},
    };
    for (const auto& c : cases) {
        TStringList list;
        ParsePlainTable(c.text, list, u"|"_qs);
        EXPECT_EQ(Show(kvtest::Entries(list)), Show(c.rows)) << c.text.toStdString();
    }
}

TEST(ClipboardFormats, ListsAndRemembersTheFirstMatchingFormats)
{
    SetClipboard({});
    EXPECT_EQ(ListClipboardFormats(), QString());
    QString id;
    EXPECT_EQ(GetClipboardFormatText(id), QString());

    // Order matters: two names match HTML and the first is taken. The XML Spreadsheet name is
    // found inside a longer one.
    SetClipboard({{u"text/plain"_qs, "x"},
                  {u"text/html;charset=utf-8"_qs, "<b>first</b>"},
                  {u"text/html"_qs, "<b>second</b>"},
                  {u"application/x-qt-windows-mime;value=\"XML Spreadsheet\""_qs, "<xml/>"}});
    // Every name is preceded by a line feed, the first one too.
    EXPECT_EQ(ListClipboardFormats(),
              u"\ntext/plain\ntext/html;charset=utf-8\ntext/html\napplication/x-qt-windows-mime;value=\"XML "
              u"Spreadsheet\""_qs);
    EXPECT_EQ(HtmlFormatId(), u"text/html;charset=utf-8"_qs);
    EXPECT_EQ(GetClipboardFormatText(HtmlFormatId()), u"<b>first</b>"_qs);
    EXPECT_EQ(GetClipboardFormatText(XmlSpreadsheetFormatId()), u"<xml/>"_qs);

    // A remembered name stays; a clipboard without it gives nothing.
    auto* other = new QMimeData;
    other->setData(u"text/html"_qs, "<i>new</i>");
    // Set directly, not through SetClipboard, whose reset would let the new name be found.
    QGuiApplication::clipboard()->setMimeData(other);
    ListClipboardFormats();
    EXPECT_EQ(HtmlFormatId(), u"text/html;charset=utf-8"_qs);
    EXPECT_EQ(GetClipboardFormatText(HtmlFormatId()), QString());
}

TEST(ClipboardFormats, TakesTheWholeBlockWithItsZeroBytes)
{
    // The length is given because a literal would otherwise end at its zero byte. The 10 bytes
    // decode to 9 characters, "é" taking two bytes, and the closing zero is kept as a character.
    SetClipboard({{u"text/html"_qs, QByteArray("<b>\xC3\xA9</b>\0", 10)}});
    const QString text = GetClipboardFormatText(HtmlFormatId());
    EXPECT_EQ(HtmlFormatId(), u"text/html"_qs);
    ASSERT_EQ(text.size(), 9);
    EXPECT_EQ(text.back(), QChar(0));
    EXPECT_EQ(text.left(8), u"<b>é</b>"_qs);

    // The leading FF FE marks little-endian UTF-16: the mark is dropped and the other 6 bytes make
    // 3 characters.
    SetClipboard({{u"text/html"_qs, QByteArray("\xFF\xFE<\0b\0>\0", 8)}});
    EXPECT_EQ(GetClipboardFormatText(HtmlFormatId()), u"<b>"_qs);
}

TEST(ReadClipboardTable, ChoosesTheReaderByTheFormats)
{
    const QByteArray html = "<table><tr><td>h1</td><td>h2</td></tr></table>";
    const QByteArray xml = Sheet(u"<Table ss:ExpandedColumnCount=\"1\" ss:ExpandedRowCount=\"1\">"_qs,
                                 u"<Row><Cell><Data>x1</Data></Cell></Row>"_qs)
                               .toUtf8();
    const QString starEmbed =
        u"application/x-openoffice-embed-source-xml;windows_formatname=\"Star Embed Source (XML)\""_qs;
    const QString xmlFormat = u"XML Spreadsheet"_qs;

    // All the formats are there, and the Star Embed name makes the HTML reader win over XML
    // Spreadsheet and plain text.
    SetClipboard(
        {{u"text/plain"_qs, "p1\tp2\r\np3"}, {u"text/html"_qs, html}, {starEmbed, "?"}, {xmlFormat, xml}});
    TStringList list;
    EXPECT_EQ(ReadClipboardTable(list, u" "_qs, QString()), u"h1\th2\r\n"_qs);

    // Without Star Embed, XML Spreadsheet goes before plain text.
    SetClipboard({{u"text/plain"_qs, "p1\tp2\r\np3"}, {xmlFormat, xml}});
    EXPECT_EQ(ReadClipboardTable(list, u" "_qs, QString()), u"x1\r\n"_qs);

    SetClipboard({{u"text/plain"_qs, "p1\tp2\r\np3"}, {u"text/html"_qs, html}});
    // HTML without Star Embed is passed over for plain text. The result ends in CR LF though the
    // source does not, because a list's text closes each line.
    EXPECT_EQ(ReadClipboardTable(list, u" "_qs, QString()), u"p1\tp2\r\np3\r\n"_qs);
    // The caller's description decides; a format that is not there gives an empty list.
    EXPECT_EQ(ReadClipboardTable(list, u" "_qs, u"\nXML Spreadsheet"_qs), QString());
    EXPECT_EQ(list.Count(), 0);
    // The clipboard is unchanged and holds no Star Embed format; the description alone selects the
    // HTML reader, and part of the name is enough.
    EXPECT_EQ(ReadClipboardTable(list, u" "_qs, u"\nStar Embed"_qs), u"h1\th2\r\n"_qs);

    SetClipboard({});
    EXPECT_EQ(ReadClipboardTable(list, u" "_qs, QString()), QString());
}

} // namespace
