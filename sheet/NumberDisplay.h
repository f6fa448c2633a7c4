#pragma once

#include <QString>

class TWorkbook;

// The fixed date/time pattern of a built-in format id; empty for a plain-number id.
QString BuiltInDatePattern(int formatId);
// The pattern a number cell of that id is shown with in that book; empty for a plain number.
QString NumberFormatPattern(const TWorkbook* book, int formatId);
