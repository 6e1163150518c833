# Expected texts of fmtFixedSum (tests/numerics/report_format_test.cpp): each pair (hi, lo) is
# read as the 80-bit long double values of its C++ literals (decimal literals through mpmath at
# 64 bits, rounded to nearest as the compiler rounds them; hexadecimal ones are exact), and their
# exact sum is rounded to the decimals, half to even.
from decimal import Decimal, ROUND_HALF_EVEN, getcontext
from fractions import Fraction
import re

import mpmath

getcontext().prec = 200
mpmath.mp.prec = 64


def term(text):
    text = text.rstrip('L')
    if text.startswith('0x'):
        return Fraction(float.fromhex(text))
    sign, m, e, _ = mpmath.mpf(text)._mpf_
    return (-1) ** sign * Fraction(int(m)) * Fraction(2) ** int(e)


def long_double(literal):
    """Exact value of a sum of long double literals, each rounded on its own ('1e12L + 0.5L')."""
    total = Fraction(0)
    for sign, t in re.findall(r'([+-]?)\s*([0-9a-fA-Fx.p+-]+?L)', literal.replace(' ', '')):
        total += -term(t) if sign == '-' else term(t)
    return total


CASES = [
    ('1e12L + 0.5L', '0x1p-40L', 12),
    ('1e15L', '0.1L', 6),
    ('1e9L', '-0x1p-45L', 12),
    ('1e12L + 0.5L', '0x1p-60L', 0),
    ('1e12L + 0.5L', '-0x1p-60L', 0),
    ('-1e15L - 0.5L', '-0.0625L', 3),
    ('-1e12L', '0.25L', 2),
    ('0.75L', '0x1p-70L', 19),
]

for hi, lo, d in CASES:
    exact = long_double(hi) + long_double(lo)
    text = (Decimal(exact.numerator) / Decimal(exact.denominator)).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_EVEN)
    print(f'{{fmtFixedSum({hi}, {lo}, 0, {d}), "{text}"}},')
