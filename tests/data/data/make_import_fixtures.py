#!/usr/bin/python3
"""Writes the workbook fixtures of the import tests with writers independent of ours.

Run from this folder with Debian's python3 and python3-openpyxl, python3-xlwt, python3-odf:
    /usr/bin/python3 make_import_fixtures.py

Every fixture holds the same small trial in its first worksheet (a second worksheet must be
ignored):

    trat | y                     | data       | obs      | flag
    A    | 1.5                   | 25/12/2020 | primeiro | TRUE
    B    | 3   (formula =B2*2)   | 02/01/2021 | inline   | FALSE
    C    | (blank)               | (blank)    | x        | (blank)
    (blank first cell: the row is skipped)  | 7 | ... | perdido
    D    | 1234567.891 shown "#,##0.00"     | (blank) | 0,5 | TRUE
"""
import datetime
import re
import struct
import zipfile

import openpyxl
import xlwt
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P

HEADER = ["trat", "y", "data", "obs", "flag"]


# ---------------------------------------------------------------- xlsx (openpyxl)
def make_xlsx(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Ensaio"
    ws.append(HEADER)
    ws.append(["A", 1.5, datetime.date(2020, 12, 25), "primeiro", True])
    ws.append(["B", "=B2*2", datetime.date(2021, 1, 2), "inline", False])
    ws.append(["C", None, None, "x", None])
    ws.append([None, 7, None, "perdido", None])
    ws.append(["D", 1234567.891, None, "0,5", True])
    ws["C2"].number_format = "dd/mm/yyyy"
    ws["C3"].number_format = "dd/mm/yyyy"
    ws["B6"].number_format = "#,##0.00"
    other = wb.create_sheet("Outra")
    other.append(["nao", "ler"])
    other.append([1, 2])
    wb.save(path)

    # openpyxl writes every text inline and formulas without a cached value. Move the texts of
    # the first sheet, except "inline", into a shared-string table and give the formula the
    # value a spreadsheet program would have cached.
    zin = zipfile.ZipFile(path)
    parts = {n: zin.read(n) for n in zin.namelist()}
    zin.close()
    sheet = parts["xl/worksheets/sheet1.xml"].decode()
    shared = []

    def to_shared(m):
        ref, text = m.group(1), m.group(2)
        if text == "inline":
            return m.group(0)
        shared.append(text)
        return '<c r="%s" t="s"><v>%d</v></c>' % (ref, len(shared) - 1)

    sheet = re.sub(r'<c r="([A-Z]+[0-9]+)" t="inlineStr"><is><t>([^<]*)</t></is></c>', to_shared, sheet)
    sheet = sheet.replace("<f>B2*2</f><v></v>", "<f>B2*2</f><v>3</v>")
    assert "<v>3</v>" in sheet and "inline" in sheet and shared
    parts["xl/worksheets/sheet1.xml"] = sheet.encode()
    sst = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">'
           % (len(shared), len(shared)))
    sst += "".join("<si><t>%s</t></si>" % s for s in shared) + "</sst>"
    parts["xl/sharedStrings.xml"] = sst.encode()
    rels = parts["xl/_rels/workbook.xml.rels"].decode()
    rels = rels.replace("</Relationships>",
                        '<Relationship Id="rIdSst" Type="http://schemas.openxmlformats.org/officeDocument/'
                        '2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    parts["xl/_rels/workbook.xml.rels"] = rels.encode()
    types = parts["[Content_Types].xml"].decode()
    types = types.replace("</Types>",
                          '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                          'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    parts["[Content_Types].xml"] = types.encode()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zout:
        for name, data in parts.items():
            zout.writestr(name, data)


# ---------------------------------------------------------------- xls (xlwt)
def make_xls(path):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Ensaio")
    date = xlwt.easyxf(num_format_str="dd/mm/yyyy")
    thousands = xlwt.easyxf(num_format_str="#,##0.00")
    for j, h in enumerate(HEADER):
        ws.write(0, j, h)
    ws.write(1, 0, "A"); ws.write(1, 1, 1.5); ws.write(1, 2, datetime.date(2020, 12, 25), date)
    ws.write(1, 3, "primeiro"); ws.write(1, 4, True)
    ws.write(2, 0, "B"); ws.write(2, 1, 3); ws.write(2, 2, datetime.date(2021, 1, 2), date)
    ws.write(2, 3, "inline"); ws.write(2, 4, False)
    ws.write(3, 0, "C"); ws.write(3, 3, "x")
    ws.write(4, 1, 7); ws.write(4, 3, "perdido")
    ws.write(5, 0, "D"); ws.write(5, 1, 1234567.891, thousands); ws.write(5, 3, "0,5"); ws.write(5, 4, True)
    other = wb.add_sheet("Outra")
    other.write(0, 0, "nao")
    wb.save(path)


# ---------------------------------------------------------------- ods (odfpy)
def cell(value=None, kind=None, text=None, repeat=None):
    attrs = {}
    if repeat:
        attrs["numbercolumnsrepeated"] = repeat
    if kind == "float":
        attrs.update(valuetype="float", value=value)
    elif kind == "date":
        attrs.update(valuetype="date", datevalue=value)
    elif kind == "boolean":
        attrs.update(valuetype="boolean", booleanvalue=value)
    elif kind == "string":
        attrs.update(valuetype="string")
    c = TableCell(**attrs)
    shown = text if text is not None else value
    if kind is not None and shown is not None:
        c.addElement(P(text=str(shown)))
    return c


def make_ods(path):
    doc = OpenDocumentSpreadsheet()
    table = Table(name="Ensaio")
    header = TableRow()
    for h in HEADER:
        header.addElement(cell(h, "string"))
    header.addElement(cell(repeat=1000))                       # trailing blank cells
    table.addElement(header)
    rows = [
        [cell("A", "string"), cell("1.5", "float", "1,50"), cell("2020-12-25", "date", "25/12/20"),
         cell("primeiro", "string"), cell("true", "boolean", "VERDADEIRO")],
        [cell("B", "string"), cell("3", "float"), cell("2021-01-02", "date", "02/01/21"),
         cell("inline", "string"), cell("false", "boolean", "FALSO")],
        [cell("C", "string"), cell(), cell(), cell("x", "string"), cell()],
        [cell(), cell("7", "float"), cell(), cell("perdido", "string"), cell()],
        [cell("D", "string"), cell("1234567.891", "float", "1.234.567,89"), cell(),
         cell("0,5", "string"), cell("true", "boolean", "VERDADEIRO")],
    ]
    for cells in rows:
        r = TableRow()
        for c in cells:
            r.addElement(c)
        table.addElement(r)
    # Three fields filled by one cell repeated three times, on a row repeated twice.
    r = TableRow(numberrowsrepeated=2)
    r.addElement(cell("E", "string"))
    r.addElement(cell("7", "float", repeat=3))
    r.addElement(cell("rep", "string"))
    table.addElement(r)
    # The blank rows a spreadsheet program writes to the end of the sheet.
    blank = TableRow(numberrowsrepeated=1048000)
    blank.addElement(cell(repeat=1024))
    table.addElement(blank)
    doc.spreadsheet.addElement(table)
    other = Table(name="Outra")
    r = TableRow()
    r.addElement(cell("nao", "string"))
    other.addElement(r)
    doc.spreadsheet.addElement(other)
    doc.save(path)


# ---------------------------------------------------------------- xlsb (assembled by hand)
# BIFF12 records: a record type of one or two bytes and a size of one to four bytes, seven
# bits in each byte with the high bit set when another byte follows; then the body.
def varint(v, max_bytes):
    out = bytearray()
    for _ in range(max_bytes):
        b = v & 0x7F
        v >>= 7
        out.append(b | (0x80 if v else 0))
        if not v:
            break
    return bytes(out)


def record(rtype, body=b""):
    return varint(rtype, 2) + varint(len(body), 4) + body


def wide(s):                       # XLWideString: character count, UTF-16LE
    data = s.encode("utf-16-le")
    return struct.pack("<I", len(data) // 2) + data


def cellhdr(col, style=0):         # Cell: column, 24-bit style index and flags
    return struct.pack("<II", col, style)


def rk_int(v):                     # RkNumber holding an integer
    return struct.pack("<I", ((v << 2) | 0x2) & 0xFFFFFFFF)


def rk_div100(v100):               # RkNumber holding an integer divided by 100
    return struct.pack("<I", ((v100 << 2) | 0x3) & 0xFFFFFFFF)


BrtRowHdr, BrtCellBlank, BrtCellRk, BrtCellBool, BrtCellReal, BrtCellSt, BrtCellIsst = 0, 1, 2, 4, 5, 6, 7
BrtFmlaString, BrtFmlaNum, BrtSSTItem = 8, 9, 19
BrtBeginSheet, BrtEndSheet, BrtBeginSheetData, BrtEndSheetData = 129, 130, 145, 146
BrtBundleSh, BrtBeginSst, BrtEndSst, BrtBeginBundleShs, BrtEndBundleShs = 156, 159, 160, 143, 144
BrtFmt, BrtXF, BrtBeginStyleSheet, BrtEndStyleSheet = 44, 47, 278, 279
BrtBeginFmts, BrtEndFmts, BrtBeginCellXFs, BrtEndCellXFs = 615, 616, 617, 618


def row(r):                        # BrtRowHdr: row, style, height, flags, column spans (none)
    return record(BrtRowHdr, struct.pack("<IIHHBI", r, 0, 300, 0, 0, 0))


def xf(fmt):                       # BrtXF: parent, number format, font, fill, border, then flags
    return record(BrtXF, struct.pack("<HHHHHBBHBB", 0xFFFF, fmt, 0, 0, 0, 0, 0, 0, 0, 0))


def make_xlsb(path):
    # Cell formats: 0 general, 1 the custom format 164 "dd/mm/yyyy", 2 the built-in date format 14.
    styles = record(BrtBeginStyleSheet)
    styles += record(BrtBeginFmts, struct.pack("<I", 1)) + record(BrtFmt, struct.pack("<H", 164) + wide("dd/mm/yyyy"))
    styles += record(BrtEndFmts)
    styles += record(BrtBeginCellXFs, struct.pack("<I", 3)) + xf(0) + xf(164) + xf(14) + record(BrtEndCellXFs)
    styles += record(BrtEndStyleSheet)

    sst = ["trat", "y", "data", "obs", "flag", "primeiro"]
    shared = record(BrtBeginSst, struct.pack("<II", len(sst), len(sst)))
    for s in sst:
        shared += record(BrtSSTItem, b"\x00" + wide(s))
    shared += record(BrtEndSst)

    first = record(BrtBeginSheet) + record(BrtBeginSheetData)
    first += row(0) + b"".join(record(BrtCellIsst, cellhdr(j) + struct.pack("<I", j)) for j in range(5))
    first += row(1)
    first += record(BrtCellSt, cellhdr(0) + wide("A"))
    first += record(BrtCellRk, cellhdr(1) + rk_div100(150))                   # 1.5
    first += record(BrtCellReal, cellhdr(2, 1) + struct.pack("<d", 44190.0))   # 25/12/2020
    first += record(BrtCellIsst, cellhdr(3) + struct.pack("<I", 5))
    first += record(BrtCellBool, cellhdr(4) + b"\x01")
    first += row(2)
    first += record(BrtCellSt, cellhdr(0) + wide("B"))
    # Formula value cells: the value, then flags and an (empty) formula.
    first += record(BrtFmlaNum, cellhdr(1) + struct.pack("<dHII", 3.0, 0, 0, 0))
    first += record(BrtCellRk, cellhdr(2, 2) + rk_int(44198))                  # 02/01/2021
    first += record(BrtFmlaString, cellhdr(3) + wide("inline") + struct.pack("<HII", 0, 0, 0))
    first += record(BrtCellBool, cellhdr(4) + b"\x00")
    first += row(3)
    first += record(BrtCellSt, cellhdr(0) + wide("C"))
    first += record(BrtCellBlank, cellhdr(1))
    first += record(BrtCellSt, cellhdr(3) + wide("x"))
    first += row(4)
    first += record(BrtCellRk, cellhdr(1) + rk_int(7))
    first += record(BrtCellSt, cellhdr(3) + wide("perdido"))
    first += row(5)
    first += record(BrtCellSt, cellhdr(0) + wide("D"))
    first += record(BrtCellReal, cellhdr(1) + struct.pack("<d", 1234567.891))
    first += record(BrtCellSt, cellhdr(3) + wide("0,5"))
    first += record(BrtCellBool, cellhdr(4) + b"\x01")
    first += record(BrtEndSheetData) + record(BrtEndSheet)

    second = record(BrtBeginSheet) + record(BrtBeginSheetData) + row(0)
    second += record(BrtCellSt, cellhdr(0) + wide("nao")) + record(BrtEndSheetData) + record(BrtEndSheet)

    # The workbook lists "Ensaio" (rId2, stored as sheet2.bin) before "Outra" (rId1, sheet1.bin):
    # the first sheet is the workbook's first, not the first file.
    def bundle(rel, name, tab):
        return record(BrtBundleSh, struct.pack("<II", 0, tab) + wide(rel) + wide(name))
    workbook = record(BrtBeginBundleShs) + bundle("rId2", "Ensaio", 1) + bundle("rId1", "Outra", 2)
    workbook += record(BrtEndBundleShs)

    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    root_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                 'package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" '
                 'Target="xl/workbook.bin"/></Relationships>' % rel)
    wb_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
               'package/2006/relationships">'
               '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.bin"/>'
               '<Relationship Id="rId2" Type="%s/worksheet" Target="worksheets/sheet2.bin"/>'
               '<Relationship Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.bin"/>'
               '<Relationship Id="rId4" Type="%s/styles" Target="styles.bin"/>'
               '</Relationships>' % (rel, rel, rel, rel))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("_rels/.rels", root_rels)
        z.writestr("xl/workbook.bin", workbook)
        z.writestr("xl/_rels/workbook.bin.rels", wb_rels)
        z.writestr("xl/sharedStrings.bin", shared)
        z.writestr("xl/styles.bin", styles)
        z.writestr("xl/worksheets/sheet1.bin", second)
        z.writestr("xl/worksheets/sheet2.bin", first)


if __name__ == "__main__":
    make_xlsx("trial.xlsx")
    make_xls("trial.xls")
    make_ods("trial.ods")
    make_xlsb("trial.xlsb")
