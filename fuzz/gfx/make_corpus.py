#!/usr/bin/env python3
"""Writes the seed pictures of fuzz_metafile: a small enhanced metafile and a small placeable
Windows metafile holding the records the player knows best (pens, brushes, fonts, lines,
shapes, text, a bitmap, clipping)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "fuzz_metafile")


def emf():
    records = []

    def rec(kind, payload=b""):
        while len(payload) % 4:
            payload += b"\0"
        records.append(struct.pack("<II", kind, 8 + len(payload)) + payload)

    rec(38, struct.pack("<IIiiI", 1, 6, 3, 0, 0x0000FF))             # pen
    rec(37, struct.pack("<I", 1))
    rec(39, struct.pack("<IIII", 2, 0, 0x00FF00, 0))                 # brush
    rec(37, struct.pack("<I", 2))
    rec(4, struct.pack("<iiiiI", 0, 0, 40, 30, 3) + struct.pack("<6i", 1, 2, 30, 25, 40, 3))
    rec(43, struct.pack("<4i", 5, 5, 20, 15))
    rec(46, struct.pack("<8i", 10, 10, 30, 25, 30, 17, 10, 17))
    rec(33)
    rec(30, struct.pack("<4i", 0, 0, 25, 20))
    face = "DejaVu Sans".encode("utf-16-le").ljust(64, b"\0")
    rec(82, struct.pack("<Iiiiii8B", 3, -12, 0, 900, 900, 400, 0, 0, 0, 1, 0, 0, 0, 0) + face)
    rec(37, struct.pack("<I", 3))
    text = "Ab".encode("utf-16-le")
    rec(84, struct.pack("<4iIff", 0, 0, 0, 0, 1, 0, 0) + struct.pack("<iiIIIiiiiI", 5, 20, 2, 76, 0, 0, 0, 0, 0, 80)
        + text + struct.pack("<ii", 7, 7))
    rec(34, struct.pack("<i", -1))
    dib = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0) + bytes(range(16))
    rec(81, struct.pack("<4i6iIIIIIIii", 0, 0, 9, 9, 30, 20, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 8, 8)
        + dib)
    rec(14, struct.pack("<III", 0, 16, 20))
    body = b"".join(records)
    header = struct.pack("<II4i4iIIIIHHIII2i2iIII2I", 1, 108, 0, 0, 39, 29, 0, 0, 1058, 794, 0x464D4520,
                         0x10000, 108 + len(body), len(records) + 1, 4, 0, 0, 0, 0, 1920, 1440, 508, 381, 0, 0, 0,
                         508000, 381000)
    return header + body


def wmf():
    records = []

    def rec(function, payload=b""):
        if len(payload) % 2:
            payload += b"\0"
        records.append(struct.pack("<IH", 3 + len(payload) // 2, function) + payload)

    rec(0x0103, struct.pack("<h", 8))
    rec(0x020B, struct.pack("<hh", 0, 0))
    rec(0x020C, struct.pack("<hh", 30, 40))
    rec(0x02FA, struct.pack("<HhhI", 0, 2, 0, 0xFF0000))
    rec(0x012D, struct.pack("<H", 0))
    rec(0x02FC, struct.pack("<HIH", 0, 0x00FFFF, 0))
    rec(0x012D, struct.pack("<H", 1))
    rec(0x0325, struct.pack("<H6h", 3, 1, 2, 30, 25, 39, 3))
    rec(0x0324, struct.pack("<H6h", 3, 5, 5, 15, 5, 10, 12))
    rec(0x041B, struct.pack("<4h", 28, 38, 20, 25))
    rec(0x02FB, struct.pack("<5h8B", -12, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0) + b"DejaVu Sans".ljust(32, b"\0"))
    rec(0x012D, struct.pack("<H", 2))
    rec(0x0521, struct.pack("<H", 2) + b"Hi" + struct.pack("<hh", 20, 3))
    rec(0x0000)
    body = b"".join(records)
    largest = max(struct.unpack_from("<I", r)[0] for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(body) // 2, 3, largest, 0)
    placeable = struct.pack("<IH4hHI", 0x9AC6CDD7, 0, 0, 0, 40, 30, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    return placeable + struct.pack("<H", checksum) + header + body


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    with open(os.path.join(HERE, "shapes.emf"), "wb") as f:
        f.write(emf())
    with open(os.path.join(HERE, "shapes.wmf"), "wb") as f:
        f.write(wmf())
