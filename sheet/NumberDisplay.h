#pragma once

#include <QString>

class TWorkbook;

// Days from 30 December 1899 to 1 January 1904: a 1904-system serial plus this is the same
// day in the program's own date numbers.
constexpr double Date1904Offset = 1462.0;

// The fixed date/time pattern of a built-in format id; empty for a plain-number id.
QString BuiltInDatePattern(int formatId);
// The pattern a number cell of that id is shown with in that book; empty for a plain number.
QString NumberFormatPattern(const TWorkbook* book, int formatId);
