#!/usr/bin/env python3
"""Exact one-way analysis of variance of data far from zero, for the bootstrap's report: three
levels of 21 values 1e12 + a_j + 0.1 l (l = 0, 1, 2), the a_j below, each value the double the
program stores (the same sum in double precision). Sums of squares, mean squares, F, the general
mean and the CV in rational arithmetic (fractions) of the stored doubles, printed rounded to the
report's decimals (half to even on the exact value).

Run: python3 tests/engines/anova/data/bootstrap_far_from_zero.py
"""
from decimal import Decimal, ROUND_HALF_EVEN, getcontext
from fractions import Fraction as Q

getcontext().prec = 60
BASE = 1000000000000.0
A = [0.4, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5]


def fixed(q, d):
    x = Decimal(q.numerator) / Decimal(q.denominator)
    return str(x.quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_EVEN))


def main():
    groups = [[Q(BASE + a + 0.1 * l) for a in A] for l in range(3)]
    n = sum(len(g) for g in groups)
    means = [sum(g) / len(g) for g in groups]
    grand = sum(sum(g) for g in groups) / n
    sse = sum(sum((y - m) ** 2 for y in g) for g, m in zip(groups, means))
    sst = sum(sum((y - grand) ** 2 for y in g) for g in groups)
    ssb = sst - sse
    qmb, qme = ssb / 2, sse / (n - 3)
    print("SQ trat", fixed(ssb, 6), "QM trat", fixed(qmb, 8), "F", fixed(qmb / qme, 3))
    print("SQ erro", fixed(sse, 6), "QM erro", fixed(qme, 8))
    print("SQ total", fixed(sst, 6))
    print("general mean", fixed(grand, 10))
    cv2 = Q(10000) * qme / grand ** 2   # CV squared, in percent squared
    cv = Decimal(cv2.numerator) / Decimal(cv2.denominator)
    print("CV", str(cv.sqrt().quantize(Decimal("0.0001"), rounding=ROUND_HALF_EVEN)))
    print("means", [fixed(m, 6) for m in means])
    # The same with the last value of the third level left out: a general mean that no long
    # double holds to the report's ten decimals.
    groups[2].pop()
    n = sum(len(g) for g in groups)
    print("unequal levels, general mean", fixed(sum(sum(g) for g in groups) / n, 10))


if __name__ == "__main__":
    main()
