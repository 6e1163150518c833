#!/usr/bin/env python3
# A seeded random sample of far-tail arguments for the long double distribution functions and
# quantiles (precise.h), with mpmath references at 60 digits: prints the C++ rows of
# far_tail_sample_test.cpp. Upper tails between 1e-5 and 1e-300, real degrees of freedom.
import random
from mpmath import mp, mpf, betainc, gammainc, erfc, sqrt, inf, binomial, log, exp, loggamma, nstr

mp.dps = 60
random.seed(20261215)


def fmt(x):
    if isinstance(x, Dec):
        return str(x) + 'L'
    if isinstance(x, int):
        return str(x)
    return nstr(val(x), 22, min_fixed=-1, max_fixed=-1) + 'L'


class Dec(str):
    # an argument as typed: its decimal text, and the exact value of that text
    pass


def short(x, sig=6):
    return Dec('%.*g' % (sig, x))


def val(x):
    return mpf(str(x)) if isinstance(x, Dec) else mpf(x)


def up_normal(z):
    return erfc(z / sqrt(2)) / 2


def up_t(t, v):
    return betainc(v / 2, mpf(1) / 2, 0, v / (v + t * t), regularized=True) / 2


def up_chi2(x, v):
    return gammainc(v / 2, x / 2, inf, regularized=True)


def up_f(f, a, b):
    return betainc(b / 2, a / 2, 0, b / (b + a * f), regularized=True)


def solve(tail, q, lo, hi):
    # geometric bisection on a decreasing tail
    lo, hi = mpf(lo), mpf(hi)
    while hi / lo - 1 > mpf(10) ** -45:
        mid = sqrt(lo * hi)
        if tail(mid) > q:
            lo = mid
        else:
            hi = mid
    return sqrt(lo * hi)


def far_q():
    return short(10 ** -random.uniform(5, 300))


rows = {k: [] for k in ('N', 'T', 'X', 'F', 'NQ', 'TQ', 'XQ', 'FQ', 'B', 'P')}
while len(rows['N']) < 8:
    z = short(random.uniform(4.5, 37))
    rows['N'].append((z, up_normal(val(z))))
while len(rows['T']) < 8:
    v = short(10 ** random.uniform(-0.5, 2.5), 4)
    t = short(10 ** random.uniform(0.7, 60 / max(float(v), 0.5) + 1))
    p = up_t(val(t), val(v))
    if mpf(10) ** -300 < p < mpf(10) ** -5:
        rows['T'].append((t, v, p))
while len(rows['X']) < 8:
    v = short(10 ** random.uniform(-0.5, 4), 4)
    x = short(float(v) + sqrt(2 * float(v)) * 10 ** random.uniform(0.7, 1.5) + 10 ** random.uniform(1, 2.5))
    p = up_chi2(val(x), val(v))
    if mpf(10) ** -300 < p < mpf(10) ** -5:
        rows['X'].append((x, v, p))
while len(rows['F']) < 8:
    a = short(10 ** random.uniform(0, 3), 4)
    b = short(10 ** random.uniform(0, 3), 4)
    f = short(10 ** random.uniform(0.5, 6))
    p = up_f(val(f), val(a), val(b))
    if mpf(10) ** -300 < p < mpf(10) ** -5:
        rows['F'].append((f, a, b, p))
for _ in range(6):
    q = far_q()
    rows['NQ'].append((q, solve(up_normal, val(q), mpf('0.1'), 40)))
for _ in range(6):
    q = far_q()
    v = short(10 ** random.uniform(-0.3, 2.5), 4)
    rows['TQ'].append((q, v, solve(lambda t: up_t(t, val(v)), val(q), mpf('0.1'), mpf(10) ** 4000)))
for _ in range(6):
    q = far_q()
    v = short(10 ** random.uniform(-0.3, 4), 4)
    rows['XQ'].append((q, v, solve(lambda x: up_chi2(x, val(v)), val(q), mpf('0.001'), mpf(10) ** 6)))
for _ in range(6):
    q = far_q()
    a = short(10 ** random.uniform(0, 3), 4)
    b = short(10 ** random.uniform(0, 3), 4)
    rows['FQ'].append((q, a, b, solve(lambda f: up_f(f, val(a), val(b)), val(q), mpf('0.001'), mpf(10) ** 4000)))
while len(rows['B']) < 8:
    n = random.choice([10, 50, 300, 2000, 100000])
    p = short(10 ** -random.uniform(0.5, 8), 4)
    y = min(n, int(n * float(p) + random.uniform(5, 40) * (n * float(p) + 1) ** 0.5))
    if y >= n:
        continue
    P = val(p)
    pm = lambda j: binomial(n, j) * P ** j * (1 - P) ** (n - j)
    # P(Y > y): the terms shrink fast beyond y, so the sum stops when they stop counting
    total, j = mpf(0), y + 1
    while j <= n:
        t = pm(j)
        total += t
        if t < total * mpf(10) ** -50:
            break
        j += 1
    if total < mpf(10) ** -300:
        continue
    rows['B'].append((y, n, p, pm(y), total))
while len(rows['P']) < 8:
    m = short(10 ** random.uniform(-2, 4), 5)
    k = int(float(m) + random.uniform(5, 30) * (float(m) ** 0.5 + 1))
    eq = exp(-val(m) + k * log(val(m)) - loggamma(k + 1))
    gt = gammainc(k + 1, 0, val(m), regularized=True)
    if gt < mpf(10) ** -300:
        continue
    rows['P'].append((k, m, eq, gt))

def line(*xs):
    return '        {' + ', '.join(fmt(x) for x in xs) + '},'

for key, title in (('N', 'normal z, P(Z > z)'), ('T', 't, v, P(T > t)'), ('X', 'x, v, P(X2 > x)'),
                   ('F', 'f, v1, v2, P(F > f)'), ('NQ', 'q, z'), ('TQ', 'q, v, t'), ('XQ', 'q, v, x'),
                   ('FQ', 'q, v1, v2, f'), ('B', 'y, n, P, P(Y = y), P(Y > y)'), ('P', 'k, m, P(Y = k), P(Y > k)')):
    print('    //', key, title)
    for r in rows[key]:
        print(line(*r))
