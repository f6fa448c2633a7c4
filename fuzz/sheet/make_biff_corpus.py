#!/usr/bin/python3
# Writes the seed corpus of the .xls fuzz target (corpus/fuzz_biff_book): books of an independent BIFF8 writer and a
# few hand-made BIFF2/BIFF5 record streams. Run with Debian's python3 (python3-xlwt).
import datetime
import os
import struct
import sys

import xlwt

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_biff_book")
os.makedirs(out, exist_ok=True)


def rec(rid, body=b""):
    return struct.pack("<HH", rid, len(body)) + body


b = xlwt.Workbook()
s = b.add_sheet("First")
for r in range(12):
    s.write(r, 0, "row %d" % r)
    s.write(r, 1, r * 1.25)
s.write(12, 1, datetime.date(2021, 3, 4), xlwt.easyxf(num_format_str="yyyy-mm-dd"))
s.write(13, 1, xlwt.Formula("B1+B2"))
s.col(2).hidden = True
s.col(3).width = 4000
h = b.add_sheet("Hidden")
h.write(0, 0, "x")
h.visibility = 1
b.save(os.path.join(out, "xlwt_book.xls"))

biff2 = rec(0x0009, struct.pack("<HH", 2, 0x10))
biff2 += rec(0x0002, struct.pack("<HH3sH", 0, 0, b"\0\0\0", 42))
biff2 += rec(0x0003, struct.pack("<HH3sd", 1, 0, b"\0\0\0", 2.5))
biff2 += rec(0x0004, struct.pack("<HH3sB", 2, 0, b"\0\0\0", 3) + b"abc")
biff2 += rec(0x000A)
open(os.path.join(out, "biff2_plain.xls"), "wb").write(biff2)

biff4 = rec(0x0409, struct.pack("<HHH", 0, 0x10, 0))
biff4 += rec(0x0208, struct.pack("<HHHHHHI", 1, 0, 2, 255, 0, 0, 0x20))
biff4 += rec(0x007D, struct.pack("<HHHHHH", 1, 2, 3000, 0, 1, 0))
biff4 += rec(0x0203, struct.pack("<HHHd", 2, 3, 0, 7.0))
biff4 += rec(0x0006 | 0x0400, struct.pack("<HHH8sHI", 3, 0, 0, b"\x01\x00\x01\x00\x00\x00\xff\xff", 0, 0))
biff4 += rec(0x000A)
open(os.path.join(out, "biff4_plain.xls"), "wb").write(biff4)
print("corpus written to", out)
