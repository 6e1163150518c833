#!/usr/bin/env python3
"""Exact least squares of the NIST StRD linear-regression sets, as the tests fit them.

Every value of a .dat file is read as the double the program stores, then taken exactly
(fractions.Fraction); the terms (x, x^2, ..., or the six Longley fields) are formed exactly, the
normal equations solved in rational arithmetic, and only the square roots (standard errors,
residual standard deviation) taken with mpmath at 40 digits. NoInt1 and NoInt2 are fitted with an
intercept, as the program fits every model. Prints, per set, the coefficients, their standard
errors, the residual standard deviation and R^2 to 25 significant digits, beside the certified
values where the file gives them (a check on the reading of the data).

Run: python3 strd_oracle.py (with --cpp: the table of expected values of the test).
"""
from fractions import Fraction
import os
import mpmath

mpmath.mp.dps = 40
HERE = os.path.dirname(os.path.abspath(__file__))

# Set -> degree of the polynomial in x (None: the file's x columns are the terms).
SETS = {'Norris': 1, 'Pontius': 2, 'NoInt1': 1, 'NoInt2': 1, 'Filip': 10, 'Longley': None,
        'Wampler1': 5, 'Wampler2': 5, 'Wampler3': 5, 'Wampler4': 5, 'Wampler5': 5}


def read(name):
    rows, cert = [], {}
    with open(os.path.join(HERE, name + '.dat')) as f:
        for line in f:
            if line.startswith('# certified'):
                parts = line.split()[2:]
                cert[parts[0]] = parts[1:]
            elif line.strip() and not line.startswith('#'):
                rows.append([Fraction(float(v)) for v in line.split()])
    return rows, cert


def solve(a, b):
    """Gaussian elimination in rational arithmetic: a x = b, a symmetric positive definite."""
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for k in range(n):
        p = next(i for i in range(k, n) if m[i][k] != 0)
        m[k], m[p] = m[p], m[k]
        for i in range(n):
            if i != k and m[i][k] != 0:
                f = m[i][k] / m[k][k]
                m[i] = [x - f * y for x, y in zip(m[i], m[k])]
    return [m[i][n] / m[i][i] for i in range(n)]


def inverse_diagonal(a):
    n = len(a)
    return [solve(a, [Fraction(int(i == j)) for i in range(n)])[j] for j in range(n)]


def fit(name):
    rows, cert = read(name)
    deg = SETS[name]
    y = [r[0] for r in rows]
    if deg is None:
        X = [[Fraction(1)] + r[1:] for r in rows]
    else:
        X = [[r[1] ** k for k in range(deg + 1)] for r in rows]
    p = len(X[0])
    xtx = [[sum(row[i] * row[j] for row in X) for j in range(p)] for i in range(p)]
    xty = [sum(row[i] * yi for row, yi in zip(X, y)) for i in range(p)]
    b = solve(xtx, xty)
    res = [yi - sum(bj * xj for bj, xj in zip(b, row)) for row, yi in zip(X, y)]
    sse = sum(r * r for r in res)
    n = len(y)
    ybar = sum(y) / n
    sst = sum((yi - ybar) ** 2 for yi in y)
    mse = sse / (n - p)
    d = inverse_diagonal(xtx)
    se = [mpmath.sqrt(mpmath.mpf(di.numerator) / di.denominator * mpmath.mpf(mse.numerator) / mse.denominator)
          for di in d]
    sd = mpmath.sqrt(mpmath.mpf(mse.numerator) / mse.denominator)
    r2 = 1 - sse / sst
    return b, se, sd, r2, cert


def show(v):
    if isinstance(v, Fraction):
        v = mpmath.mpf(v.numerator) / v.denominator
    return mpmath.nstr(v, 25, min_fixed=-30, max_fixed=30)


def cpp_table():
    """The oracle's values as the test holds them (tests/regression/regression_strd_test.cpp)."""
    for name in SETS:
        b, se, sd, r2, _ = fit(name)
        q = lambda vs: ', '.join('"%s"' % show(v) for v in vs)
        print('    {"%s", {%s},\n     {%s},\n     "%s", "%s"},' % (name, q(b), q(se), show(sd), show(r2)))


if __name__ == '__main__':
    import sys
    if sys.argv[1:] == ['--cpp']:
        cpp_table()
        sys.exit()
    for name in SETS:
        b, se, sd, r2, cert = fit(name)
        print(name)
        for i, (bi, si) in enumerate(zip(b, se)):
            c = cert.get('B%d' % i, ['', ''])
            print('  B%-2d %32s %32s   certified %s %s' % (i, show(bi), show(si), c[0], c[1]))
        print('  sd  %32s   certified %s' % (show(sd), cert.get('sd', [''])[0]))
        print('  r2  %32s   certified %s' % (show(r2), cert.get('r2', [''])[0]))
