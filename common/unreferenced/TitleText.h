#pragma once

#include <QString>

class TStringList;

// Title case for headings and the leading English article of a title ("A ", "The ").

// Every word of the text in title case: its first letter raised, an all-capitals word lowered
// first ("NASA" gives "Nasa"). A word found in the exception list (ASCII letters compared
// without case) takes the list's spelling; a lower-case entry ("of") still gets its capital at
// the start of the text or after an opening bracket or quote. Inside parentheses "with" and
// "w/" stay lower case. Words end at blanks, line breaks, tabs, double quotes and
// . , : ; & [ ] ( ) < > { } / -; an apostrophe belongs to its word. The result has the length
// of the text.
QString CapitalizeWords(const QString& text, const TStringList* exceptions);

// The text without a leading "A " or "The " (letter case ignored); otherwise unchanged.
QString StripLeadingArticle(const QString& text);
// The same, with the article as it stood appended after ", ": "The Reader" gives "Reader, The".
QString MoveLeadingArticleToEnd(const QString& text);
