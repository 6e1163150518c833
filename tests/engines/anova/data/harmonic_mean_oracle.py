#!/usr/bin/python3
# Harmonic means of level counts and the standard error of the oats varieties (the split plot of
# tests/engines/anova/oats.h, V tested against erro 1 = B*V), exactly: fractions, then mpmath at 30 digits.
# Used by MeansTests.HarmonicMeanAndStandardErrorToTheirLastDigit (means_tests_test.cpp).
import re
from fractions import Fraction as F
import mpmath as mp

mp.mp.dps = 30
for counts in ([24, 24, 24], [7, 7], [3, 4, 5, 4], [1, 2, 1000000]):
    r = len(counts) / sum(F(1, n) for n in counts)
    print(counts, r, mp.nstr(mp.mpf(r.numerator) / r.denominator, 22))

src = open(__file__.rsplit('/', 3)[0] + '/anova/oats.h').read()
rows = re.findall(r'\{"(\w+)", "([\w.]+)", ([\d.]+), (\d+)\}', src)
y = [F(int(r[3])) for r in rows]
B = [r[0] for r in rows]
V = [r[1] for r in rows]


def means(keys):
    d = {}
    for k, v in zip(keys, y):
        d.setdefault(k, []).append(v)
    return {k: sum(v) / len(v) for k, v in d.items()}


g = sum(y) / len(y)
mb, mv, mbv = means(B), means(V), means(list(zip(B, V)))
ss = sum(4 * (mbv[(b, v)] - mb[b] - mv[v] + g) ** 2 for (b, v) in mbv)   # erro 1 on 10 df
se = mp.sqrt(mp.mpf((ss / 10 / 24).numerator) / (ss / 10 / 24).denominator)
print('SS erro 1', ss, 'SE of a variety mean', mp.nstr(se, 22), '15 digits', mp.nstr(se, 15))
