#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets (fuzz/seeds/<reader>/) from the fixtures of this
folder: each workbook whole, and the part inside it that our own code parses (the fuzz targets
take an input that is not a zip package as that part). Run from this folder after the other
fixture scripts:
    /usr/bin/python3 make_fuzz_seeds.py
"""
import os
import shutil
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "..", "..", "..", "fuzz", "seeds")

# The data file of one numeric field x holding 1.5 in an inserted row, byte for byte as the data
# file layout defines it.
BDT = bytes.fromhex("42696E42756644617461536574140100010000007801000000780000060000010000"
                    "00FE040000000000000000000000F83F")

CSV = {
    "semicolon.csv": "trat;y;obs\r\nA;1,5;\"diz \"\"sim\"\"; não\"\r\n\r\nB;;x\r\nC;NaN;\"duas\nlinhas\"\n".encode(),
    "comma.csv": b"x,y\n1,5\n2.5e3,-inf\n",
    "latin1.csv": "nome;preço\nÇ ação;€ 1\n".encode("cp1252"),
}


# A data file of a number and a text field with every row state: unchanged, inserted, an updated
# row (old values, then new), a deleted row, and a run of rows holding nothing.
def logged_bdt():
    import struct

    def text(t):
        b = t.encode()
        return struct.pack("<i", len(b)) + b

    def field(name, size, kind):
        return text(name) + text(name) + struct.pack("<HHB", size, kind, 0)

    out = b"BinBufDataSet\x14" + struct.pack("<H", 2) + field("x", 0, 6) + field("nome", 100, 1) + struct.pack("<i", 1)
    out += b"\xfe\x00\x00" + struct.pack("<d", 1.5) + text("um")
    out += b"\xfe\x04" + struct.pack("<i", 0) + b"\x02" + struct.pack("<d", -2.25)
    out += b"\xfe\x01" + struct.pack("<i", 1) + b"\x00" + struct.pack("<d", 3.0) + text("velho")
    out += b"\xfe\x08" + struct.pack("<i", 1) + b"\x01" + text("novo")
    out += b"\xfe\x00\x03" * 20
    out += b"\xfe\x02" + struct.pack("<i", 2) + b"\x00" + struct.pack("<d", 4.0) + text("apagado")
    return out


# Sheets whose cells and texts run over many chunks: dates, booleans, times and a long text.
ODS_CONTENT = ("<?xml version=\"1.0\"?><office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\">"
               "<office:body><office:spreadsheet><table:table>"
               "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>dia</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>ok</text:p></table:table-cell>"
               "<table:table-cell office:value-type=\"string\"><text:p>obs</text:p></table:table-cell></table:table-row>"
               + "".join("<table:table-row><table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
                         "office:date-value=\"2021-12-%02d\"><text:p>%02d/12/21</text:p></table:table-cell>"
                         "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"%s\"><text:p>x</text:p>"
                         "</table:table-cell><table:table-cell office:value-type=\"time\" office:time-value=\"PT0%dH30M00S\">"
                         "<text:p>%s</text:p></table:table-cell></table:table-row>"
                         % (d, d, "true" if d % 2 else "false", d % 10, "longo " * (d * 7)) for d in range(1, 9))
               + "</table:table></office:spreadsheet></office:body></office:document-content>").encode()

XLSX_SHEET = ("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>dia</t>"
              "</is></c></row>"
              + "".join("<row r=\"%d\"><c r=\"A%d\"><v>%d.5</v></c><c r=\"B%d\" s=\"1\"><v>%d</v></c><c r=\"C%d\" s=\"2\">"
                        "<v>0.3541666666666667</v></c><c r=\"D%d\" t=\"inlineStr\"><is><t>%s &amp; mais</t></is></c></row>"
                        % (r, r, r, r, 40000 + r, r, r, "texto " * r) for r in range(2, 10))
              + "</sheetData></worksheet>").encode()

CSV_CHUNKS = ("id;texto;v\r\n1;\"duas\r\nlinhas; e \"\"aspas\"\"\";1,5\r\n\r\n2;;\r\n3;\"sem fim;2\n4;x;7\n").encode()


def write(reader, name, data):
    folder = os.path.join(SEEDS, reader)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def member(path, name):
    with zipfile.ZipFile(os.path.join(HERE, path)) as z:
        return z.read(name)


def main():
    shutil.rmtree(SEEDS, ignore_errors=True)
    assert len(BDT) == 50
    write("bdt", "one-number.bdt", BDT)
    for name, data in CSV.items():
        write("csv", name, data)
    for reader, fixture, part in [("xlsx", "trial.xlsx", "xl/worksheets/sheet1.xml"),
                                  ("xlsb", "trial.xlsb", "xl/worksheets/sheet2.bin"),
                                  ("ods", "trial.ods", "content.xml")]:
        write(reader, fixture, open(os.path.join(HERE, fixture), "rb").read())
        write(reader, os.path.basename(part), member(fixture, part))
    for fixture in ("trial.xls", "formulas.xls"):
        write("xls", fixture, open(os.path.join(HERE, fixture), "rb").read())
    write("bdt", "logged.bdt", logged_bdt())
    write("ods", "dates.xml", ODS_CONTENT)
    write("xlsx", "dates.xml", XLSX_SHEET)
    write("csv", "chunks.csv", CSV_CHUNKS)
    # The round trip takes the first byte for the reader: 0 bdt, 1 csv, 2 xlsx, 3 xlsb, 4 xls, 5 ods
    # by the spreadsheet rules, 6 ods by the program's own rules.
    for reader, selectors in (("bdt", (0,)), ("csv", (1,)), ("xlsx", (2,)), ("xlsb", (3,)), ("xls", (4,)), ("ods", (5, 6))):
        folder = os.path.join(SEEDS, reader)
        for name in sorted(os.listdir(folder)):
            data = open(os.path.join(folder, name), "rb").read()
            for first in selectors:
                write("roundtrip", "%d-%s" % (first, name), bytes([first]) + data)
    write("roundtrip", "0-windows1252.bdt", b"\x00" + open(os.path.join(HERE, "windows1252.bdt"), "rb").read())
    # The targets that read an input whole and in chunks take the first byte for the chunks.
    for reader in ("bdt", "csv", "xlsx", "xlsb", "ods"):
        folder = os.path.join(SEEDS, reader)
        for name in sorted(os.listdir(folder)):
            data = open(os.path.join(folder, name), "rb").read()
            for first in (0, 1, 2):
                write("chunks_" + reader, "%d-%s" % (first, name), bytes([first]) + data)


if __name__ == "__main__":
    main()
