#!/usr/bin/env python3
"""Writes windows1252.bdt, byte by byte from the file layout: a data file as older programs wrote
it, its texts in Windows-1252 rather than UTF-8. The text field "cultura" is 20 bytes wide; the
numeric field's name "preço" is in Windows-1252 too. Its rows:
  "Produção de Maçãs" in Windows-1252 (17 bytes; 21 in UTF-8), 2.5
  "Maçã" in UTF-8, 3
  "Produção de Maçãs e Pêras" in Windows-1252 (25 bytes, more than the field holds), missing
Read as Windows-1252 and cut to the field's 20 bytes, the third is "Produção de Maçãs e ", which
takes 24 bytes in UTF-8. Run from this directory: python3 make_windows1252_bdt.py"""
import struct

FIELDS = [("cultura".encode("cp1252"), 1, 20), ("preço".encode("cp1252"), 6, 0)]   # name, kind, size
ROWS = [
    ("Produção de Maçãs".encode("cp1252"), 2.5),
    ("Maçã".encode("utf-8"), 3.0),
    ("Produção de Maçãs e Pêras".encode("cp1252"), None),
]


def field_def(name, kind, size):
    return struct.pack("<i", len(name)) + name + struct.pack("<i", len(name)) + name + struct.pack("<HHB", size, kind, 0)


def record(text, number):
    bitmap = 0 if number is not None else 2
    values = struct.pack("<i", len(text)) + text
    if number is not None:
        values += struct.pack("<d", number)
    return b"\xfe\x00" + bytes([bitmap]) + values


out = b"BinBufDataSet" + bytes([20]) + struct.pack("<H", len(FIELDS))
out += b"".join(field_def(*f) for f in FIELDS) + struct.pack("<i", 1)
out += b"".join(record(*r) for r in ROWS)
with open("windows1252.bdt", "wb") as f:
    f.write(out)
assert len(ROWS[0][0]) == 17 and len(ROWS[0][0].decode("cp1252").encode("utf-8")) == 21
assert ROWS[2][0][:20].decode("cp1252") == "Produção de Maçãs e " and len("Produção de Maçãs e ".encode("utf-8")) == 24
