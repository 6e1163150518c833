#!/usr/bin/python3
# Exact one-way analyses of variance of the NIST StRD data sets SiRstv, SmLs01-09 and AtmWtAg, and
# of SmLs04, SmLs07, SmLs09 and AtmWtAg without their first observation: every sum of squares,
# mean square, F and general mean in rational arithmetic (fractions) of the 64-bit doubles the data
# table holds, the probability of F from mpmath at 50 digits. The tests keep the values as literals
# (nist_oneway_test.cpp); nothing here runs in CI.
#
# SiRstv and AtmWtAg are read from nist_SiRstv.txt and nist_AtmWtAg.txt (group value, one a line,
# as published). The SmLs sets follow their published definition: 9 treatments of 21 (SmLs01, 04,
# 07), 201 (02, 05, 08) or 2001 (03, 06, 09) replicates; with b(1) = 0.2, b(i) = 0.1 for even i and
# 0.3 for odd i > 1, replicate j of treatment t reads offset + b(t) + b(j) written in decimal, the
# offset 1 (SmLs01-03), 1000000 (04-06) or 1000000000000 (07-09); rows by treatment, then replicate.
#
# Run: /usr/bin/python3 nist_oneway_oracle.py
import os
from fractions import Fraction

import mpmath as mp

HERE = os.path.dirname(os.path.abspath(__file__))
mp.mp.dps = 50


def read(name):
    rows = []
    with open(os.path.join(HERE, name)) as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            g, v = line.split()
            rows.append((int(g), float(v)))
    return rows


def smls(k):
    offset = ['1', '1000000', '1000000000000'][(k - 1) // 3]
    reps = [21, 201, 2001][(k - 1) % 3]
    tenths = lambda i: 2 if i == 1 else (1 if i % 2 == 0 else 3)
    return [(t, float(offset + '.' + str(tenths(t) + tenths(j)))) for t in range(1, 10) for j in range(1, reps + 1)]


def exact(rows):
    groups = {}
    for g, v in rows:
        groups.setdefault(g, []).append(Fraction(v))
    n = len(rows)
    mean = sum(Fraction(v) for _, v in rows) / n
    within = Fraction(0)
    between = Fraction(0)
    for ys in groups.values():
        m = sum(ys) / len(ys)
        within += sum((y - m) ** 2 for y in ys)
        between += len(ys) * (m - mean) ** 2
    d1, d2 = len(groups) - 1, n - len(groups)
    msb, msw = between / d1, within / d2
    F = msb / msw
    Fm = mp.mpf(F.numerator) / F.denominator
    pr = mp.betainc(mp.mpf(d2) / 2, mp.mpf(d1) / 2, 0, d2 / (d2 + d1 * Fm), regularized=True)
    return dict(d1=d1, d2=d2, between=between, within=within, total=between + within, msb=msb, msw=msw, F=F, pr=pr, mean=mean)


def digits(x):
    if isinstance(x, Fraction):
        x = mp.mpf(x.numerator) / x.denominator
    return mp.nstr(x, 30, min_fixed=-40, max_fixed=40)


sets = [('SiRstv', read('nist_SiRstv.txt'))] + [('SmLs%02d' % k, smls(k)) for k in range(1, 10)] + [('AtmWtAg', read('nist_AtmWtAg.txt'))]
cases = sets + [(name + ' less its first observation', rows[1:]) for name, rows in sets if name in ('SmLs04', 'SmLs07', 'SmLs09', 'AtmWtAg')]
for name, rows in cases:
    e = exact(rows)
    print('    {"%s", %d, %d,' % (name, e['d1'], e['d2']))
    print('     {"%s", "%s", "%s",' % (digits(e['between']), digits(e['within']), digits(e['total'])))
    print('      "%s", "%s", "%s",' % (digits(e['msb']), digits(e['msw']), digits(e['F'])))
    print('      "%s", "%s"}},' % (digits(e['pr']), digits(e['mean'])))
