#!/usr/bin/env python3
"""Scott-Knott (1974) groups of the test of means of the analysis of variance on InsectSprays
(R datasets) typed as decimals, in exact decimal arithmetic (fractions of the decimals typed,
never of their nearest binary numbers), apart from the program.

Each table holds y = sign * (offset + count * step) for the twelve counts of each spray, typed as
the shortest decimal of that value (for example 100.7 or -1000000000002.6). The means of C, E and
D are equally spaced in every table, so the two cuts of {C, E, D} (or of {D, E, C} when negated)
have the same between-group sum of squares: the test of means keeps the first of equal maxima.

One-way analysis of y by spray: error QM on 66 df, r = 12. For every range the recursion visits:
B0 of each cut (exact), the first cut with the largest B0, sigma^2 = (SSQ + v QM / r) / (v + n),
lambda = B0 / sigma^2 * pi / (2 (pi - 2)), P = upper chi-square tail of lambda on n / (pi - 2)
degrees of freedom (mpmath, 40 digits); split when P <= alpha.

Printed: for every step (as typed), offset, sign and alpha, the groups as runs of positions in
the ascending means (from 1), with the sprays in ascending order of their means, and the smallest
distance of a visited range's P from alpha (the margin of the decision). The same for the
breakdown of spray within each level of a factor G of two levels whose cells both hold the same
table (model spray, G, spray*G): the error has 132 df and the same QM.

Run: python3 tests/anova/data/scott_knott_typed_decimals.py
"""
from fractions import Fraction as Q

import mpmath

from scott_knott_ties import COUNTS, b0 as sk_b0

mpmath.mp.dps = 40

STEPS = ["1", "0.1", "0.01", "0.3"]
OFFSETS = ["0", "100", "10000", "1000000", "100000000", "10000000000", "100000000000", "1000000000000"]
TINY_STEPS = ["1e-9", "1e-10", "3e-10"]   # units of 1e-9, offset 0
ALPHAS = ["0.4", "0.3"]


def scott_knott(m, qm, v, r, alpha):
    """Groups (first, last) from 1 of the ascending means m, and the smallest |P - alpha|."""
    groups, margin = [], [mpmath.inf]

    def part(a, b):
        if a == b:
            groups.append((a + 1, a + 1))
            return
        x = m[a:b + 1]
        n = len(x)
        best, cut = None, None
        for c in range(1, n):
            bb = sk_b0(x, c)
            if best is None or bb > best:      # the first of equal maxima
                best, cut = bb, c
        mean = sum(x) / n
        ssq = sum((y - mean) ** 2 for y in x)
        s2 = (ssq + v * qm / r) / (v + n)
        lam = mpmath.mpf(best.numerator) / best.denominator / (mpmath.mpf(s2.numerator) / s2.denominator)
        lam = lam * mpmath.pi / (2 * (mpmath.pi - 2))
        p = mpmath.gammainc(n / (mpmath.pi - 2) / 2, lam / 2, mpmath.inf, regularized=True) if lam > 0 else 1
        a_ = mpmath.mpf(alpha.numerator) / alpha.denominator
        margin[0] = min(margin[0], abs(p - a_))
        if p <= a_:
            part(a, a + cut - 1)
            part(a + cut, b)
        else:
            groups.append((a + 1, b + 1))

    part(0, len(m) - 1)
    return groups, margin[0]


def run(step, offset, sign, alpha, copies):
    data = {k: [sign * (offset + c * step) for c in v] for k, v in COUNTS.items()}
    means = {k: sum(v) / len(v) for k, v in data.items()}
    order = sorted(means, key=lambda k: means[k])
    m = [means[k] for k in order]
    sse = copies * sum(sum((y - means[k]) ** 2 for y in v) for k, v in data.items())
    v = copies * 66
    groups, margin = scott_knott(m, sse / v, v, 12, alpha)
    return "".join(order), groups, margin


def main():
    cases = []
    for step in STEPS:
        for offset in OFFSETS:
            cases.append((step, offset))
    for step in TINY_STEPS:
        cases.append((step, "0"))
    for copies, title in ((1, "one-way analysis"), (2, "breakdown within each level of G")):
        print(title)
        seen = {}
        smallest = mpmath.inf
        for step, offset in cases:
            for sign in (1, -1):
                for alpha in ALPHAS:
                    order, groups, margin = run(Q(step), Q(offset), sign, Q(alpha), copies)
                    smallest = min(smallest, margin)
                    seen.setdefault((order, tuple(groups)), []).append((step, offset, sign, alpha))
        for (order, groups), which in seen.items():
            print("  sprays in ascending order", order, "groups", list(groups))
            signs = sorted({w[2] for w in which})
            alphas = sorted({w[3] for w in which})
            print("     for", len(which), "tables: signs", signs, "alphas", alphas)
        print("  smallest distance of a P from alpha:", mpmath.nstr(smallest, 6))


if __name__ == "__main__":
    main()
