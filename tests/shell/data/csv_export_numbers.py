# Texts the csv export gives for numbers (tests/shell/export_test.cpp): the fewest significant
# digits that read back as the same double (Python's repr gives them), in the general form:
# scientific below 1e-5 and when the exponent reaches max(15, digits), fixed otherwise; ',' as the
# decimal mark. Each text is checked to read back as its double.
from decimal import Decimal
import sys

def text(x):
    if x == 0:
        return "-0" if str(x).startswith("-") else "0"
    d = Decimal(repr(abs(x)))
    sign, digits, exp = d.normalize().as_tuple()
    digits = "".join(map(str, digits))
    e = d.normalize().adjusted()
    p = len(digits)
    if abs(x) < 0.00001 or e >= max(15, p):
        body = digits[0] + ("," + digits[1:] if p > 1 else "") + ("E-" if e < 0 else "E+") + str(abs(e))
    elif e < 0:
        body = "0," + "0" * (-e - 1) + digits
    elif e + 1 >= p:
        body = digits + "0" * (e + 1 - p)
    else:
        body = digits[:e + 1] + "," + digits[e + 1:]
    out = ("-" if x < 0 else "") + body
    assert float(out.replace(",", ".")) == x
    return out

values = [sys.float_info.max, -sys.float_info.max, 1.79769313486231e308, 1.5e308, 0.1 + 0.2, 0.3,
          9007199254740994.0, 100.0, 1e15, 1e-5, 5e-324, 2.2250738585072014e-308, 1e22, 1.2345678901234568e17,
          123456789012345.6, -1234567.890123, 6.02214076e23, -0.0]
for x in values:
    print(repr(x), text(x))
