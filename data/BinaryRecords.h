#pragma once

#include <cstdint>
#include <vector>

class TStringList;
struct TReadState;

// Field codes of a binary record layout; a negative code -k stands for k filler bytes.
namespace BinaryCodes {
constexpr std::int32_t Float32 = 0;
constexpr std::int32_t Float64 = 1;
constexpr std::int32_t Int16 = 2;
constexpr std::int32_t Int32 = 3;
} // namespace BinaryCodes

// The largest record a layout may describe. A hand-edited project could ask for a filler of
// gigabytes, and the record buffer is allocated at that size.
constexpr std::int64_t MaxBinaryRecordSize = 16 << 20;

// Converts the layout (one decimal code per entry) into `codes` and answers the record size
// in bytes; `valueCount` receives the number of value fields. A code that is no integer, a
// code above 3, or a record larger than MaxBinaryRecordSize raises EReadError.
int BinaryRecordSize(const TStringList& valueTypes, std::vector<std::int32_t>& codes, int& valueCount);

// Decodes one record of little-endian fields into values 0, 1, ... in field order, skipping
// fillers, until the codes or valueCount values are done. A field that would reach past
// recordSize ends the decoding, so a layout that disagrees with the size stays inside the
// record. Always true.
bool DecodeBinaryRecord(const unsigned char* record, int recordSize, const std::int32_t* codes, double* values,
                        int codeCount, int valueCount);

// The binary branch of a read: the data file at state.Path (or state.Stream for bytes sent
// by another process) as records after a header of DummyLine bytes, every record the line
// step selects one row. Raises EReadError (or the stream's errors) to fail the read.
void ReadBinarySource(TReadState& state);
