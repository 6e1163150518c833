# Texts the csv export gives for numbers near the largest double (tests/shell/export_test.cpp):
# 15 significant digits rounded half to even, unless that passes the largest double; then the
# first 15 digits as they are (rounded toward zero). Exact decimal values from Python's Decimal.
from decimal import Decimal, ROUND_HALF_EVEN, ROUND_DOWN, getcontext
import sys

getcontext().prec = 400
largest = Decimal(sys.float_info.max)

def text(x):
    d = Decimal(x)
    exponent = d.adjusted()
    quantum = Decimal(1).scaleb(exponent - 14)
    rounded = d.quantize(quantum, rounding=ROUND_HALF_EVEN)
    if abs(rounded) > largest:
        rounded = d.quantize(quantum, rounding=ROUND_DOWN)
    digits = format(abs(rounded).scaleb(-exponent), "f").rstrip("0").rstrip(".")
    return ("-" if x < 0 else "") + digits.replace(".", ",") + "E+" + str(exponent)

for x in [sys.float_info.max, -sys.float_info.max, 1.79769313486231e308, 1.5e308]:
    print(repr(x), text(x))
