#!/usr/bin/env python3
"""Writes the large book the book benchmark reads: 1,000,000 rows of 20 columns, A to O
numbers, P to T texts in shared strings (P one of its own in every row, Q one of a thousand,
R to T one of ten each), with its size stated in the sheet. Streamed into the package, so the
writer never holds the sheet. Usage: make_big_book.py OUT.xlsx [ROWS]"""
import sys
import zipfile

ROWS = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
NUMBERS = 15
TEXTS = 5
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def column(c):
    name = ""
    c += 1
    while c:
        c, rest = divmod(c - 1, 26)
        name = chr(65 + rest) + name
    return name


def strings():
    # Shared-string positions: P's own texts first, then Q's thousand, then R to T's ten each.
    yield from ("ID-%07d" % r for r in range(ROWS))
    yield from ("group %d" % g for g in range(1000))
    for c in range(3):
        yield from ("kind %s%d" % ("rst"[c], k) for k in range(10))


def text_index(r, t):
    if t == 0:
        return r
    if t == 1:
        return ROWS + r % 1000
    return ROWS + 1000 + (t - 2) * 10 + (r * 7 + t) % 10


def main():
    out = sys.argv[1]
    names = [column(c) for c in range(NUMBERS + TEXTS)]
    unique = ROWS + 1000 + 30
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % RELS)
        z.writestr("xl/workbook.xml",
                   '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
                   '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>' % (MAIN, RELS))
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
                   '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>'
                   % (RELS, RELS))
        with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as f:
            f.write(('<?xml version="1.0"?><sst xmlns="%s" count="%d" uniqueCount="%d">'
                     % (MAIN, ROWS * TEXTS, unique)).encode())
            chunk = []
            for s in strings():
                chunk.append("<si><t>%s</t></si>" % s)
                if len(chunk) == 10000:
                    f.write("".join(chunk).encode())
                    chunk = []
            f.write(("".join(chunk) + "</sst>").encode())
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(('<?xml version="1.0"?><worksheet xmlns="%s"><dimension ref="A1:%s%d"/><sheetData>'
                     % (MAIN, names[-1], ROWS)).encode())
            chunk = []
            for r in range(ROWS):
                n = r + 1
                cells = ["<c r=\"%s%d\"><v>%.15g</v></c>" % (names[c], n, n * 1.37 + c * 0.001 + (n % 7) * 1e-5)
                         for c in range(NUMBERS)]
                cells += ["<c r=\"%s%d\" t=\"s\"><v>%d</v></c>" % (names[NUMBERS + t], n, text_index(r, t))
                          for t in range(TEXTS)]
                chunk.append("<row r=\"%d\">%s</row>" % (n, "".join(cells)))
                if len(chunk) == 5000:
                    f.write("".join(chunk).encode())
                    chunk = []
            f.write(("".join(chunk) + "</sheetData></worksheet>").encode())


main()
