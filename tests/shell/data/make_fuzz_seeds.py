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


if __name__ == "__main__":
    main()
