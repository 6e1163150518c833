#!/usr/bin/python3
"""Writes the xls fixtures of the import tests. Run from this folder with Debian's python3 and
LibreOffice (soffice) installed:
    /usr/bin/python3 make_xls_fixtures.py

formulas.xls: a worksheet of formulas saved by LibreOffice, which stores each formula's result
beside it (numbers in the FORMULA record, texts in the STRING record that follows it):

    nome | valor            | texto
    A    | =1+2      -> 3    | ="txt"&"E" -> txtE
    B    | =-1/5     -> -0.2 | =""       -> (empty text)
    C    | =1/3      -> 1/3  | ="a"      -> a
    D    | =0.7*2    -> 1.4  | =1>0      -> TRUE
    E    | ="txt"&"E" -> txtE | x

damaged.xls: trial.xls (see make_import_fixtures.py) with one byte changed: the high byte of
the length of its shared-string record, so that the record claims more bytes than a record may
hold.
"""
import os
import shutil
import struct
import subprocess
import tempfile
from xml.sax.saxutils import escape

ROWS = [
    ["nome", "valor", "texto"],
    ["A", "=1+2", '="txt"&"E"'],
    ["B", "=-1/5", '=""'],
    ["C", "=1/3", '="a"'],
    ["D", "=0.7*2", "=1>0"],
    ["E", '="txt"&"E"', "x"],
]


def cell(value):
    if value.startswith("="):
        # A formula without a result: LibreOffice computes it on loading and saves the result.
        return '<table:table-cell table:formula="of:%s"/>' % escape(value, {'"': "&quot;"})
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(value)


def make_formulas(path):
    rows = "".join("<table:table-row>%s</table:table-row>" % "".join(cell(v) for v in row) for row in ROWS)
    fods = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>'
            '<table:table table:name="Formulas">%s</table:table></office:spreadsheet></office:body></office:document>'
            % rows)
    work = tempfile.mkdtemp()
    try:
        src = os.path.join(work, "formulas.fods")
        with open(src, "w", encoding="utf-8") as f:
            f.write(fods)
        subprocess.run(["soffice", "--headless", "--convert-to", "xls", "--outdir", work, src], check=True,
                       capture_output=True)
        shutil.copyfile(os.path.join(work, "formulas.xls"), path)
    finally:
        shutil.rmtree(work)


def make_damaged(source, path):
    data = bytearray(open(source, "rb").read())
    # The shared-string record: type 0x00FC, a 16-bit length, then the total and unique counts.
    at = -1
    start = 0
    while True:
        at = data.find(b"\xfc\x00", start)
        assert at >= 0, "no shared-string record"
        length, total, unique = struct.unpack_from("<HII", data, at + 2)
        if 8 <= length <= 8224 and 0 < unique <= total < 1000:
            break
        start = at + 1
    data[at + 3] = 0x7F
    open(path, "wb").write(bytes(data))


if __name__ == "__main__":
    make_formulas("formulas.xls")
    make_damaged("trial.xls", "damaged.xls")
