#pragma once

#include <QChar>
#include <QString>

class TStringList;

// Splitting one line into fields and quoting fields for one line. The one-line list form
// itself (comma text) is TStringList::CommaText / DelimitedText.

// The text in quote characters (inner quotes doubled) when any of its characters is a
// space, a line feed, the delimiter or the quote; otherwise unchanged. The empty text
// gives two quote characters. A carriage return alone does not ask for quotes.
QString QuoteIfNeeded(const QString& text, QChar delimiter, QChar quote);

// Fills the list with the fields of the text between occurrences of the delimiter text.
// With quote 0 every occurrence splits (n occurrences give n + 1 fields) and each field
// loses enclosing double quotes as DequoteText removes them. With a quote character the
// text is parsed as delimited text with that quote, so quoted fields may hold the
// delimiter; the list is left with delimiter "," and that quote character. An empty
// delimiter gives the whole text as the only field.
void SplitDelimited(const QString& text, TStringList& list, const QString& delimiter, QChar quote);

// The text without its first and last character when both are the quote character and the
// text reads as exactly one comma-text field; otherwise unchanged. Doubled quotes inside
// stay doubled.
QString DequoteText(const QString& text, QChar quote);

// True when a line feed that does not follow a carriage return is found (the first
// character is not examined). Unless scanAll is set the test gives up with false after
// 100 carriage returns, so a long text of ordinary CR LF lines is not scanned to its end.
bool HasBareLineFeed(const QString& text, bool scanAll);

// When the text holds a bare line feed: every line feed that does not follow a carriage
// return becomes lineBreak, CR LF pairs stay. Otherwise the text comes back unchanged.
QString NormalizeLineBreaks(const QString& text, bool scanAll, const QString& lineBreak);
