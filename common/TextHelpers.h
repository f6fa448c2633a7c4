#pragma once

#include <QString>

#include <functional>

class QAction;
class TMemIniFile;
class TStringList;

// Width of a text in pixels, as the caption will be drawn.
using TTextWidth = std::function<int(const QString& text)>;

// Shows a path on an entry of a recent-file list: caption "&<number in hex> <path>" with
// the path shortened to maxWidth pixels and every "&" doubled, the full path as hint, and
// the entry made visible. Without a width function the application font measures. With
// shortenAsPath the leading folders give way to "..." (the file name is never cut);
// without it the text is cut at the end and "..." appended.
void SetPathCaption(QAction* action, const QString& path, int number, int maxWidth, const TTextWidth& width,
                    bool shortenAsPath);

// Moves text, a file path, to the top of a most-recently-used list (inserting it when no
// entry is exactly the same text: paths differing in letter case are different files) and
// trims the list to max entries when max > 0. An empty text changes nothing. Returns text.
QString AddRecentItem(TStringList& list, const QString& text, int max);

// A count with its noun in the number the count takes: "1 block", "2 blocks", "0 blocks".
QString CountedNoun(qsizetype count, const QString& one, const QString& many);

// The number in a text that is a plain decimal number (digits, one decimal separator of
// the program-wide settings, one exponent letter, signs only in front and after the
// exponent letter, blanks around); the fallback for any other text. Never raises.
double StrToFloatStrict(const QString& text, double fallback);

// True when one of the ini's lines (headers and key lines, as it would be saved) does not
// survive a trip through the ANSI code page, so the file has to be written as UTF-8.
bool IniNeedsUnicode(const TMemIniFile& ini);
// True when one of the lines does not survive a trip through the ANSI code page.
bool HasNonAnsiLine(const TStringList& lines);
