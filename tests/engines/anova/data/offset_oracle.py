#!/usr/bin/python3
# Exact sequential least squares of the 2 x 3 factorial of unequal counts (unbalanced_test.cpp,
# factorialUnequal) with every response moved to 1e12 + y: the doubles the table holds are the
# decimal texts "1000000000022.0", "1000000000020.9", ..., and every sum of squares, mean square,
# F, probability and general mean of the table y ~ A + B + A:B is computed in rational arithmetic
# (fractions) of those doubles; probabilities by mpmath at 50 digits. The test keeps the values as
# literals (unbalanced_test.cpp, LargeOffsetKeepsEveryDigit); nothing here runs in CI.
# Run: /usr/bin/python3 offset_oracle.py
from fractions import Fraction

import mpmath as mp

mp.mp.dps = 50

y = [22, 20.9, 19.8, 23.6, 26.3, 25.6, 24.1, 22.7, 20.6, 27.8, 26.7, 30.9, 26.7, 25.6, 20.5, 26.7, 25.1, 27.9]
a = [1, 2, 1, 2, 1, 2]
b = [1, 1, 2, 2, 3, 3]
n = [3, 2, 4, 3, 2, 4]
rows = []
k = 0
for c in range(6):
    for _ in range(n[c]):
        tenths = round(y[k] * 10)
        rows.append((a[c], b[c], float('%d.%d' % (10**12 + tenths // 10, tenths % 10))))
        k += 1


def contrasts(level, levels):
    # sum-to-zero: 1 in column l for l < L - 1, -1 in every column for the last level
    return [Fraction(-1) if level == levels[-1] else Fraction(int(level == m)) for m in levels[:-1]]


def columns(r, term):
    A = contrasts(r[0], [1, 2])
    B = contrasts(r[1], [1, 2, 3])
    if term == 'A':
        return A
    if term == 'B':
        return B
    return [x * z for x in A for z in B]


def rss(terms):
    X = [[Fraction(1)] + sum((columns(r, t) for t in terms), []) for r in rows]
    Y = [Fraction(r[2]) for r in rows]
    p = len(X[0])
    M = [[sum(X[i][u] * X[i][w] for i in range(len(rows))) for w in range(p)] + [sum(X[i][u] * Y[i] for i in range(len(rows)))] for u in range(p)]
    # Gauss-Jordan with exact pivots; dependent columns dropped.
    used = []
    row = 0
    for col in range(p):
        piv = next((i for i in range(row, p) if M[i][col] != 0), None)
        if piv is None:
            continue
        M[row], M[piv] = M[piv], M[row]
        for i in range(p):
            if i != row and M[i][col] != 0:
                f = M[i][col] / M[row][col]
                M[i] = [M[i][j] - f * M[row][j] for j in range(p + 1)]
        used.append((row, col))
        row += 1
    beta_dot_xy = sum(M[r][p] / M[r][c] * sum(X[i][c] * Y[i] for i in range(len(rows))) for r, c in used)
    return sum(v * v for v in Y) - beta_dot_xy, len(used)


def digits(x):
    if isinstance(x, Fraction):
        x = mp.mpf(x.numerator) / x.denominator
    return mp.nstr(x, 30, min_fixed=-40, max_fixed=40)


N = len(rows)
mean = sum(Fraction(r[2]) for r in rows) / N
total = sum((Fraction(r[2]) - mean) ** 2 for r in rows)
prev, prevRank = rss([])
lines = []
for i, t in enumerate(['A', 'B', 'AB']):
    cur, rank = rss(['A', 'B', 'AB'][:i + 1])
    lines.append((t, rank - prevRank, prev - cur))
    prev, prevRank = cur, rank
dfe = N - prevRank
mse = prev / dfe
print('error', dfe, digits(prev), digits(mse))
for t, df, ss in lines:
    F = ss / df / mse
    Fm = mp.mpf(F.numerator) / F.denominator
    pr = mp.betainc(mp.mpf(dfe) / 2, mp.mpf(df) / 2, 0, dfe / (dfe + df * Fm), regularized=True)
    print(t, df, digits(ss), digits(ss / df), digits(F), digits(pr))
print('total', digits(total), 'mean', digits(mean))
