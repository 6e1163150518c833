#!/usr/bin/env python3
"""Exact values of model terms on values stored as doubles (tests/regression/model_terms_test.cpp).

Each value is read as the double the data table stores; the term is taken exactly (fractions) or,
for a power that is not a whole number, with mpmath at 80 digits. Printed as the pair of long
doubles hi + lo that the test reads (hi the value rounded to 64 bits, lo the rest rounded again),
each with 22 significant digits, which strtold reads back exactly.

Run: python3 term_values_oracle.py
"""
from fractions import Fraction
import mpmath

mpmath.mp.dps = 80


def round64(q):
    """q rounded to the nearest long double (64-bit significand), halves to even."""
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    scale = Fraction(2) ** (63 - e)
    m = a * scale
    whole = m.numerator // m.denominator
    rest = m - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * Fraction(whole) / scale


def to_fraction(x):
    """An mpmath value as a fraction (to its 80 digits)."""
    return Fraction(mpmath.nstr(x, 75, min_fixed=-200, max_fixed=200))


def show(q):
    hi = round64(q)
    lo = round64(q - hi)
    f = lambda v: mpmath.nstr(mpmath.mpf(v.numerator) / v.denominator, 22) if v != 0 else '0'
    return '"%s", "%s"' % (f(hi), f(lo))


d = lambda v: Fraction(float(v))
x = d(-8.781464495)
cases = [
    ('V1^10', [-8.781464495], x ** 10),
    ('V1*V1', [1e12 + 0.5], d(1e12 + 0.5) ** 2),
    ('(V1+V2)/2', [0.1, 0.2], (d(0.1) + d(0.2)) / 2),
    ('V1/3', [1.0], Fraction(1, 3)),
    ('V1^-3', [0.1], d(0.1) ** -3),
    ('V1^0.5', [2.0], to_fraction(mpmath.sqrt(2))),
    ('V1^1.5', [7.3], to_fraction(mpmath.power(mpmath.mpf(d(7.3).numerator) / d(7.3).denominator, 1.5))),
    ('V1*V2-V1', [3.0000000001, 0.9999999999], d(3.0000000001) * d(0.9999999999) - d(3.0000000001)),
]
for term, values, exact in cases:
    print('    {"%s", {%s}, %s},' % (term, ', '.join(repr(v) for v in values), show(exact)))
