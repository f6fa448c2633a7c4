#pragma once

#include <QString>

class TStringList;

// Tables taken from the clipboard: an HTML table, an XML Spreadsheet range or plain text, each
// row one list item with its cells separated by tabs and the line breaks inside a cell replaced
// by a text of the caller's choice.
//
// Clipboard formats here are MIME types. The HTML format is the first offered type that begins
// with "text/html" or "HTML Format"; the XML Spreadsheet format the first whose name holds
// "XML Spreadsheet" (as the office programs name it, also inside a type's parameters).

// ---- clipboard formats -------------------------------------------------------------------------

// The offered formats, each after a line feed, in the clipboard's order (empty when it offers
// none). Remembers the names of the HTML and XML Spreadsheet formats the first time it meets
// them; a remembered name is never replaced.
QString ListClipboardFormats();
// The remembered names, empty until a listing met them.
QString& HtmlFormatId();
QString& XmlSpreadsheetFormatId();
// Tests: forget both names.
void ResetClipboardFormatIds();

// The data of one format as text: the whole block, zero bytes included, decoded from UTF-8
// (from UTF-16 when it starts with a UTF-16 byte-order mark). With an empty name the formats
// are listed first, which may fill the referenced name. Empty when the format is not offered.
QString GetClipboardFormatText(QString& formatId);

// ---- readers -----------------------------------------------------------------------------------

// One item per row end ("</TR>", or "</tr>" when the markup has no "</TBODY>") of the HTML text
// cut to its table body: blanks next to tags, tabs and CR LF pairs dropped, "</TD>" a tab,
// "<BR>" lineBreakText, every other tag removed, then entities decoded. Returns the list's
// text.
QString ParseHtmlTable(const QString& html, TStringList& list, const QString& lineBreakText);
QString ParseClipboardHtmlTable(TStringList& list, const QString& lineBreakText);

// The value of the attribute "ss:<attribute>" in the first start tag of element, unchanged;
// empty when there is none.
QString GetSsAttribute(const QString& text, const QString& element, const QString& attribute);

// The most cells an XML Spreadsheet table may declare; a larger declared size is not read.
constexpr qint64 kMaxXmlSpreadsheetCells = 4'000'000;

// Exactly the declared rows of the table, each the tab-joined (JoinQuotedFields) line of the
// declared columns; rows and cells are placed by their ss:Index or after the one before, empty
// elements (<Cell/>, <Row/>) included. A missing, non-positive or oversized declared size gives
// an empty list. A row or cell placed outside the declared size raises EStringListError, an
// index that is no integer EConvertError; the list then keeps what was filled so far. Returns
// the list's text.
QString ParseXmlSpreadsheet(const QString& xml, TStringList& list, const QString& lineBreakText);
QString ParseClipboardXmlSpreadsheet(TStringList& list, const QString& lineBreakText);

// Plain text split at CR LF into items, a bare line feed inside an item replaced by
// lineBreakText. A final CR LF adds no empty item.
QString ParsePlainTable(const QString& text, TStringList& list, const QString& lineBreakText);

// Chooses the reader by the format description (ListClipboardFormats when empty): "Star Embed"
// the HTML reader, else "XML Spreadsheet" the XML Spreadsheet reader, else the clipboard's
// plain text. Returns the list's text.
QString ReadClipboardTable(TStringList& list, const QString& lineBreakText, QString formats);

// ---- entities ----------------------------------------------------------------------------------

// The named character references of HTML 4.01 ("&lt;", "&nbsp;", "&eacute;", ...; names case
// sensitive) replaced by their characters, in one pass from left to right: what a reference
// produces is never read again, so "&amp;lt;" gives "&lt;". Anything else, numeric references
// included, stays as it is.
QString DecodeHtmlEntities(const QString& text);
