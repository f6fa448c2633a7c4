#!/usr/bin/python3
"""Writes the seed corpora of the book reader's fuzz targets: small books (members stored, so
that mutations reach the XML) into corpus/book and single parts into corpus/parts."""
import io
import os
import sys
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
book_dir = os.path.join(here, "corpus", "book")
parts_dir = os.path.join(here, "corpus", "parts")
os.makedirs(book_dir, exist_ok=True)
os.makedirs(parts_dir, exist_ok=True)

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
WS_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"

SHEETS = [
    f'<worksheet {NS}><cols><col min="1" max="2" width="8.43" hidden="1"/><col min="3" max="3" width="20"/></cols>'
    '<sheetData><row r="1"><c r="A1"><v>1.5</v></c><c r="B1" t="s"><v>0</v></c><c r="C1" t="b"><v>1</v></c></row>'
    '<row r="2" hidden="1"><c r="A2" t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r></is></c>'
    '<c r="B2" t="d" s="1"><v>2024-03-01T12:00:00</v></c><c r="C2" t="e"><v>#N/A</v></c></row>'
    '<row r="5"><c r="XFD5" s="2"><v>-1E-3</v></c><c r="D5" t="str"><f>A1</f><v>x&amp;y</v></c></row>'
    '</sheetData><pageMargins/></worksheet>',
    '<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>'
    '<x:row r="1"><x:c r="A1"><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>',
]
SST = (f'<sst {NS}><si><t>plain</t></si><si><r><t>ri</t></r><r><rPr><b/></rPr><t>ch</t></r></si>'
       '<si><t>kan</t><rPh sb="0" eb="1"><t>yomi</t></rPh></si><si><t><![CDATA[<c>]]></t></si></sst>')
STYLES = (f'<styleSheet {NS}><numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy/mm/dd hh:mm"/>'
          '<numFmt numFmtId="165" formatCode="0.00%"/></numFmts>'
          '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs></styleSheet>')
WORKBOOK = (f'<workbook {NS} {RNS}><sheets><sheet name="A" sheetId="1" r:id="rId1"/>'
            '<sheet name="B" sheetId="2" state="hidden" r:id="rId2"/><sheet name="C" sheetId="3" r:id="rId3"/>'
            '</sheets></workbook>')
RELS = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{WS_TYPE}" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{WS_TYPE}" Target="/xl/worksheets/sheet2.xml"/>'
        '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" '
        'Target="chartsheets/sheet1.xml"/></Relationships>')


def book(name, parts):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_STORED) as z:
        for part, text in parts.items():
            z.writestr(part, text)
    with open(os.path.join(book_dir, name), "wb") as f:
        f.write(data.getvalue())


full = {"xl/workbook.xml": WORKBOOK, "xl/_rels/workbook.xml.rels": RELS, "xl/sharedStrings.xml": SST,
        "xl/styles.xml": STYLES, "xl/worksheets/sheet1.xml": SHEETS[0], "xl/worksheets/sheet2.xml": SHEETS[1]}
book("full.xlsx", full)
book("no_tables.xlsx", {k: v for k, v in full.items() if k not in ("xl/sharedStrings.xml", "xl/styles.xml")})
book("empty_sheets.xlsx", {**full, "xl/worksheets/sheet1.xml": f"<worksheet {NS}><sheetData/></worksheet>"})

try:
    import openpyxl
    import datetime
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(["t", 1, 2.5, datetime.datetime(2024, 1, 2, 3, 4), True])
    ws.row_dimensions[1].hidden = True
    ws.column_dimensions["B"].width = 12
    out = io.BytesIO()
    wb.save(out)
    # Stored again, so mutations land in the XML rather than in deflate data.
    src = zipfile.ZipFile(io.BytesIO(out.getvalue()))
    book("openpyxl.xlsx", {n: src.read(n) for n in src.namelist()})
except ImportError:
    sys.stderr.write("openpyxl not installed: its seed book is left out\n")

for i, text in enumerate([SHEETS[0], SHEETS[1], SST, STYLES, WORKBOOK + RELS, "AA10\n2024-03-01T12:30:00.5Z\n../a%20b.xml"]):
    selector = [0, 0x30, 1, 2, 3, 4][i]
    with open(os.path.join(parts_dir, f"xml{i}"), "wb") as f:
        f.write(bytes([selector]) + text.encode())
