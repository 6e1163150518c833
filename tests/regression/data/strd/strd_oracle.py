#!/usr/bin/env python3
"""Exact least squares of the regression sets of regression_strd_test.cpp, as the tests fit them.

The NIST StRD linear-regression sets (their .dat files: public data and certified values), and
sets made here (python3 strd_oracle.py --data writes their .dat files):
  Stackloss9, Stackloss7: the stack-loss data (Air.Flow a, Water.Temp wt, stack.loss y) with a
      third term nearly their sum, s = a + wt + e * ((7 i mod 5) - 2) for i = 0..20, e = 1e-9 and
      1e-7: terms a; wt; s.
  TinyBeside: a predictor near 1e-11 squared beside one near 1e13: terms v; u^2.
  FarFromZero: a quadratic in x = 1e9 + i / 8, y with one decimal (6.1 i + 0.3 (i^2 mod 7)):
      terms x; x^2, whose long double values lose digits a fit in doubled precision keeps.
  Roots: powers of x that are not whole (x^0.5, x^1.5, x^2.5), nearly collinear on x = 100 +
      i / 4: their values are irrational, the program's long doubles, so some digits cannot be
      held.

Every value of a .dat file is read as the double the program stores, then taken exactly
(fractions.Fraction); the terms are formed exactly (a power that is not whole with mpmath at 80
digits), the normal equations solved in rational arithmetic, and only the square roots (standard
errors, residual standard deviation, t) taken with mpmath at 40 digits. NoInt1 and NoInt2 are
fitted with an intercept, as the program fits every model. Prints, per set, the coefficients,
their standard errors and t, the residual standard deviation and R^2 to 25 significant digits,
beside the certified values where the file gives them (a check on the reading of the data).

Run: python3 strd_oracle.py (--cpp: the tables of expected values of the test; --data: writes the
.dat files of the sets made here).
"""
from fractions import Fraction
import os
import mpmath

mpmath.mp.dps = 40
HERE = os.path.dirname(os.path.abspath(__file__))


def poly(degree):
    return [(1, k) for k in range(1, degree + 1)]


# Set -> its terms, each (column of the file, power); the response is column 0.
SETS = {'Norris': poly(1), 'Pontius': poly(2), 'NoInt1': poly(1), 'NoInt2': poly(1), 'Filip': poly(10),
        'Longley': [(c, 1) for c in range(1, 7)],
        'Wampler1': poly(5), 'Wampler2': poly(5), 'Wampler3': poly(5), 'Wampler4': poly(5), 'Wampler5': poly(5),
        'Stackloss9': [(1, 1), (2, 1), (3, 1)], 'Stackloss7': [(1, 1), (2, 1), (3, 1)],
        'TinyBeside': [(2, 1), (1, 2)],
        'FarFromZero': poly(2),
        'Roots': [(1, 0.5), (1, 1.5), (1, 2.5)]}
# Sets whose predicted values and residuals the test reads too.
PREDICTED = ['Filip', 'Wampler1', 'Wampler4', 'Longley', 'Stackloss9', 'TinyBeside', 'FarFromZero', 'Roots']

AIR = [80, 80, 75, 62, 62, 62, 62, 62, 58, 58, 58, 58, 58, 58, 50, 50, 50, 50, 50, 56, 70]
WATER = [27, 27, 25, 24, 22, 23, 24, 24, 23, 18, 18, 17, 18, 19, 18, 18, 19, 19, 20, 20, 20]
LOSS = [42, 37, 37, 28, 18, 18, 19, 20, 15, 14, 14, 13, 11, 12, 8, 7, 8, 8, 9, 15, 15]


def made_sets():
    """The rows (y first) of the sets made here, as doubles computed as the comments say."""
    sets = {}
    for name, e in (('Stackloss9', 1e-9), ('Stackloss7', 1e-7)):
        sets[name] = [[float(LOSS[i]), float(AIR[i]), float(WATER[i]), AIR[i] + WATER[i] + e * ((7 * i) % 5 - 2)]
                      for i in range(21)]
    sets['TinyBeside'] = [[3 + 0.5 * (i % 5) + 0.25 * i + 0.1 * (i * i % 7), 1e-11 * (1 + i / 7.0),
                           1e13 + 1e3 * i + 37.0 * (i * i % 11)] for i in range(1, 21)]
    sets['FarFromZero'] = [[float('%.1f' % (6.1 * i + 0.3 * (i * i % 7))), 1e9 + i / 8.0] for i in range(1, 41)]
    sets['Roots'] = [[float(round(1e6 * mpmath.log(1 + 100 + i / 4.0))), 100 + i / 4.0] for i in range(1, 41)]
    return sets


def write_data():
    notes = {'Stackloss9': 'stack loss on a, wt and s = a + wt + 1e-9 ((7 i mod 5) - 2), i = 0..20',
             'Stackloss7': 'stack loss on a, wt and s = a + wt + 1e-7 ((7 i mod 5) - 2), i = 0..20',
             'TinyBeside': 'y on v (near 1e13) and u^2 (u near 1e-11)',
             'FarFromZero': 'y = 6.1 i + 0.3 (i^2 mod 7) to one decimal on x and x^2, x = 1e9 + i / 8',
             'Roots': 'y = 1e6 log(1 + x) to a whole number on x^0.5, x^1.5, x^2.5, x = 100 + i / 4'}
    for name, rows in made_sets().items():
        with open(os.path.join(HERE, name + '.dat'), 'w') as f:
            f.write('# Made by strd_oracle.py --data: %s.\n' % notes[name])
            f.write('# Columns: y x1 ... (every value written so that it reads back as the same double).\n')
            for r in rows:
                f.write(' '.join(repr(v) for v in r) + '\n')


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


def term(x, power):
    if power == int(power):
        return x ** int(power)
    with mpmath.workdps(80):
        v = mpmath.power(mpmath.mpf(x.numerator) / x.denominator, power)
        return Fraction(mpmath.nstr(v, 75, min_fixed=-200, max_fixed=200))


def mp(q):
    return mpmath.mpf(q.numerator) / q.denominator


def fit(name):
    rows, cert = read(name)
    y = [r[0] for r in rows]
    X = [[Fraction(1)] + [term(r[c], e) for c, e in SETS[name]] for r in rows]
    p = len(X[0])
    xtx = [[sum(row[i] * row[j] for row in X) for j in range(p)] for i in range(p)]
    xty = [sum(row[i] * yi for row, yi in zip(X, y)) for i in range(p)]
    b = solve(xtx, xty)
    fitted = [sum(bj * xj for bj, xj in zip(b, row)) for row in X]
    res = [yi - f for yi, f in zip(y, fitted)]
    sse = sum(r * r for r in res)
    n = len(y)
    ybar = sum(y) / n
    sst = sum((yi - ybar) ** 2 for yi in y)
    mse = sse / (n - p)
    se = [mpmath.sqrt(mp(di) * mp(mse)) for di in inverse_diagonal(xtx)]
    t = [mp(bi) / si if si != 0 else mpmath.mpf(0) for bi, si in zip(b, se)]
    sd = mpmath.sqrt(mp(mse))
    r2 = 1 - sse / sst
    return {'b': b, 'se': se, 't': t, 'sd': sd, 'r2': r2, 'fitted': fitted, 'res': res, 'cert': cert}


def show(v):
    if isinstance(v, Fraction):
        v = mp(v)
    return mpmath.nstr(v, 25, min_fixed=-30, max_fixed=30)


def cpp_table():
    """The oracle's values as the test holds them (tests/regression/regression_strd_test.cpp)."""
    q = lambda vs: ', '.join('"%s"' % show(v) for v in vs)
    print('const Exact kExact[] = {')
    for name in SETS:
        f = fit(name)
        print('    {"%s",\n     {%s},\n     {%s},\n     {%s},\n     "%s", "%s"},' %
              (name, q(f['b']), q(f['se']), q(f['t']), show(f['sd']), show(f['r2'])))
    print('};\n\nconst Predictions kPredictions[] = {')
    for name in PREDICTED:
        f = fit(name)
        print('    {"%s",\n     {%s},\n     {%s}},' % (name, q(f['fitted']), q(f['res'])))
    print('};')


if __name__ == '__main__':
    import sys
    if sys.argv[1:] == ['--data']:
        write_data()
        sys.exit()
    if sys.argv[1:] == ['--cpp']:
        cpp_table()
        sys.exit()
    for name in SETS:
        f = fit(name)
        print(name)
        for i, (bi, si) in enumerate(zip(f['b'], f['se'])):
            c = f['cert'].get('B%d' % i, ['', ''])
            print('  B%-2d %32s %32s   certified %s %s' % (i, show(bi), show(si), c[0], c[1]))
        print('  sd  %32s   certified %s' % (show(f['sd']), f['cert'].get('sd', [''])[0]))
        print('  r2  %32s   certified %s' % (show(f['r2']), f['cert'].get('r2', [''])[0]))
