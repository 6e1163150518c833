# The texts of tests/shell/import_workbook_test.cpp's workbook dates, from Python's calendar and
# the rules of the 1900 date system of the workbooks: serial 1 is 1900-01-01, the system counts a
# 29 February 1900 (serial 60), so serials from 61 on are days since 1899-12-30 and those below 60
# days since 1899-12-31 (0 is 1899-12-31 and -1, which R's openxlsx writes for 1899-12-30, is
# 1899-12-30). In the 1904 system serial 0 is 1904-01-01. Times are the fraction of a day,
# rounded to the second.
from datetime import date, timedelta
from fractions import Fraction

def clock(seconds):
    return "%02d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)

def split(serial):
    day = int(Fraction(serial) // 1)
    seconds = round((Fraction(serial) - day) * 86400)
    if seconds >= 86400:
        day, seconds = day + 1, seconds - 86400
    return day, seconds

def date1900(serial):
    day, seconds = split(serial)
    if day == 60:
        text = "29/02/1900"
    else:
        d = date(1899, 12, 31) + timedelta(days=day) if day < 60 else date(1899, 12, 30) + timedelta(days=day)
        text = d.strftime("%d/%m/%Y")
    return text + (" " + clock(seconds) if seconds else "")

def date1904(serial):
    day, seconds = split(serial)
    return (date(1904, 1, 1) + timedelta(days=day)).strftime("%d/%m/%Y") + (" " + clock(seconds) if seconds else "")

for s in [-1, 0, 1, 2, 59, 60, 61, 44190, 44190.75, -0.25]:
    print("1900", repr(s), date1900(s))
for s in [0, 1, 43000.5]:
    print("1904", repr(s), date1904(s))
# A time of day: 08:30 is 8.5/24 of a day.
print("time", repr(8.5 / 24), clock(split(8.5 / 24)[1]))
print("time", repr(44190 + 8.5 / 24), clock(split(44190 + 8.5 / 24)[1]))
print("elapsed", 1.5, clock(round(Fraction(1.5) * 86400)))
