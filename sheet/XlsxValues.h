#pragma once

#include <QStringView>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reading the values that the parts of a book write as text: integers, numbers, flags, cell
// references and dates. The texts reach them as bytes (worksheet parts) or as UTF-16 (the
// other parts); the byte forms do the work.
namespace xlsx {

// The largest sheet a book can describe.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

bool Latin1Of(QStringView text, std::string& out);
std::string_view Trimmed(std::string_view text);
// Whole decimal number with an optional sign that fits 32 signed bits.
bool ReadInt(std::string_view text, int32_t& value);
bool ReadInt(QStringView text, int32_t& value);
// The integer, or 0 when the text is not one.
int32_t IntOr0(std::string_view text);
int32_t IntOr0(QStringView text);
// A number in the notation of the parts: optional sign, digits, a point as the decimal
// separator and an optional exponent, the same whatever the user's locale. White space around
// it is allowed; "INF", "NaN" and numbers beyond the range of a double are not numbers here.
bool ReadDecimal(std::string_view text, double& value);
// "1" and "true" switch a flag on; everything else ("0", "false", junk) leaves it off.
bool IsTrue(std::string_view text);
// Adds value to an ascending list that holds each value once.
void InsertSorted(std::vector<int32_t>& list, int32_t value);
// The byte forms of ParseCellRef and IsoToDateTime.
bool ParseCellRefBytes(std::string_view ref, int& row, int& col);
bool IsoToDateTimeBytes(std::string_view text, double& value);

} // namespace xlsx
