#!/usr/bin/env python3
"""Writes two data files of the same trial, byte by byte from the file layout:
nonfinite.bdt holds NaN (a quiet one and a signalling one) and both infinities in numeric
fields; nonfinite_missing.bdt has those cells missing (null bit set) and is otherwise equal.
Run from this directory: python3 make_nonfinite_bdt.py"""
import math
import struct

FIELDS = [("trat", 6, 0), ("y", 6, 0), ("grupo", 1, 100)]   # name, kind code, size
QNAN = float("nan")
SNAN = struct.unpack("<d", struct.pack("<Q", 0x7FF0000000000001))[0]   # signalling NaN bits
ROWS = [
    (1, 10.2, "a"), (1, QNAN, "a"), (1, 11.5, "b"), (1, 9.8, "b"),
    (2, 14.1, "a"), (2, math.inf, "a"), (2, 13.7, "b"), (2, 15.2, "b"),
    (3, 8.9, "a"), (3, 9.6, "a"), (3, -math.inf, "b"), (3, 9.1, "b"),
    (SNAN, 12.0, "c"),
]


def field_def(name, kind, size):
    b = name.encode("utf-8")
    return struct.pack("<i", len(b)) + b + struct.pack("<i", len(b)) + b + struct.pack("<HHB", size, kind, 0)


def record(row, drop_nonfinite):
    bitmap = 0
    values = b""
    for i, ((_, kind, _), v) in enumerate(zip(FIELDS, row)):
        if kind == 6:
            raw = struct.pack("<d", v)
            if drop_nonfinite and not math.isfinite(struct.unpack("<d", raw)[0]):
                bitmap |= 1 << i
                continue
            values += raw
        else:
            t = v.encode("utf-8")
            values += struct.pack("<i", len(t)) + t
    return b"\xFE\x00" + bytes([bitmap]) + values


def write(name, drop_nonfinite):
    out = b"BinBufDataSet" + bytes([20]) + struct.pack("<H", len(FIELDS))
    out += b"".join(field_def(*f) for f in FIELDS) + struct.pack("<i", 1)
    out += b"".join(record(r, drop_nonfinite) for r in ROWS)
    with open(name, "wb") as f:
        f.write(out)


write("nonfinite.bdt", False)
write("nonfinite_missing.bdt", True)
