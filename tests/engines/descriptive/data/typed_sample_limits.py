#!/usr/bin/env python3
"""The class table of a typed sample whose values fall on class limits, in exact decimal
arithmetic (fractions of the decimals typed), apart from the program.

Sample 5,8 5,2 6,1 5,9 6,4 5,5 6,0 5,7 (decimal commas, as typed): Scott's number of classes
k = round(1 + R n^(1/3) / (3.49 s)), width c = R / (k - 1), limits from min - c/2, each class
closed on the left [LI, LS); 5.5 and 6.1 lie exactly on limits. Grouped median
LI + c (n/2 - F) / FO of the class where the cumulative count passes n/2, mode
LI + c d1 / (d1 + d2) of the first class of highest count; both printed with 6 decimals (half to
even on the exact value), as the report writes them.

Run: python3 tests/descriptive/data/typed_sample_limits.py
"""
from decimal import Decimal, ROUND_HALF_EVEN, getcontext
from fractions import Fraction as Q

import mpmath

getcontext().prec = 50
TYPED = ["5,8", "5,2", "6,1", "5,9", "6,4", "5,5", "6,0", "5,7"]


def fixed(q, d):
    return str((Decimal(q.numerator) / Decimal(q.denominator)).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_EVEN))


def main():
    x = [Q(t.replace(",", ".")) for t in TYPED]
    n = len(x)
    mean = sum(x) / n
    s2 = sum((v - mean) ** 2 for v in x) / (n - 1)
    R = max(x) - min(x)
    kk = 1 + mpmath.mpf(R.numerator) / R.denominator * mpmath.cbrt(n) / (mpmath.mpf("3.49") * mpmath.sqrt(mpmath.mpf(s2.numerator) / s2.denominator))
    k = int(mpmath.nint(kk))
    c = R / (k - 1)
    li = [min(x) - c / 2 + j * c for j in range(k)]
    counts = [sum(1 for v in x if li[j] <= v < li[j] + c) for j in range(k)]
    print("k from", mpmath.nstr(kk, 10), "=", k, " c =", c, " limits", [str(v) for v in li + [li[-1] + c]])
    print("counts", counts)
    F = 0
    for j in range(k):
        if F <= Q(n, 2) < F + counts[j]:
            median = li[j] + c * (Q(n, 2) - F) / counts[j]
            break
        F += counts[j]
    m = max(range(k), key=lambda j: (counts[j], -j))
    d1 = counts[m] - (counts[m - 1] if m > 0 else 0) if k > 1 else counts[m]
    d2 = counts[m] - (counts[m + 1] if m < k - 1 else 0) if k > 1 else counts[m]
    if m == 0:
        d1 = counts[0]
    if m == k - 1:
        d2 = counts[k - 1]
    mode = li[m] + c * Q(d1, d1 + d2)
    print("median", median, "=", fixed(median, 6), " mode", mode, "=", fixed(mode, 6))


if __name__ == "__main__":
    main()
