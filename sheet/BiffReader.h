#pragma once

#include <cstdint>

// The .xls book reader: BIFF2 to BIFF8 record streams, from the workbook stream of a compound
// document or from a plain file. Its entry point, ReadBiffBook, is declared with the workbook.

// An RK number of a cell record: bit 0 scales by 0.01, bit 1 marks a 30-bit integer, otherwise
// the upper 30 bits of a double whose lower 34 bits are zero.
double DecodeRk(uint32_t rk);
