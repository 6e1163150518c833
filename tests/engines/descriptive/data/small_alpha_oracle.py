# Oracle for the intervals and tests from typed summary statistics at significance levels so small
# that 1 - alpha/2 rounds to 1 (summary_intervals_test.cpp, summary_tests_test.cpp), and for typed
# means far from zero. Quantiles are found in mpmath at 60 digits by bisection on the exact
# distribution functions (regularized incomplete beta and gamma functions), then put into the
# formulas of the intervals; typed decimals are read exactly (Fraction).
from fractions import Fraction as F

import mpmath

mpmath.mp.dps = 60
mp = mpmath.mpf


def solve(f, lo, hi):
    """The root of f, decreasing in x, between lo and hi (> 0), by bisection on log x."""
    a, b = mpmath.log(lo), mpmath.log(hi)
    for _ in range(400):
        m = (a + b) / 2
        if f(mpmath.exp(m)) > 0:
            a = m
        else:
            b = m
    return mpmath.exp((a + b) / 2)


def t_upper(q, df):
    """t with P(T > t) = q (q < 1/2)."""
    df = mp(df)
    tail = lambda t: mpmath.betainc(df / 2, mp(1) / 2, 0, df / (df + t * t), regularized=True) / 2
    return solve(lambda t: tail(t) - q, mp('1e-30'), mp('1e400'))


def t_tail(t, df):
    df = mp(df)
    return mpmath.betainc(df / 2, mp(1) / 2, 0, df / (df + t * t), regularized=True) / 2


def chi2_upper(q, df):
    return solve(lambda x: mpmath.gammainc(mp(df) / 2, x / 2, mpmath.inf, regularized=True) - q, mp('1e-30'),
                 mp('1e30'))


def chi2_lower(p, df):
    return solve(lambda x: p - mpmath.gammainc(mp(df) / 2, 0, x / 2, regularized=True), mp('1e-4000'), mp('1e30'))


def f_upper(q, d1, d2):
    d1, d2 = mp(d1), mp(d2)
    tail = lambda f: mpmath.betainc(d2 / 2, d1 / 2, 0, d2 / (d2 + d1 * f), regularized=True)
    return solve(lambda f: tail(f) - q, mp('1e-30'), mp('1e400'))


def z_upper(q):
    return solve(lambda z: mpmath.erfc(z / mpmath.sqrt(2)) / 2 - q, mp('1e-30'), mp('100'))


def show(name, *values):
    print(name, ' '.join(mpmath.nstr(v, 22) for v in values))


def mean_interval(x, n, alpha, var):
    h = t_upper(alpha / 2, n - 1) * mpmath.sqrt(mp(var) / n)
    show('mean %s %s %s %s:' % (x, n, alpha, var), x - h, x + h)


a = mp('1e-20')
mean_interval(5, 30, a, 1)
mean_interval(5, 30, mp('1e-15'), 1)
mean_interval(5, 30, mp('5e-324'), 1)

q1, q2 = chi2_upper(a / 2, 19), chi2_lower(a / 2, 19)
show('variance 4 20 1e-20:', 19 * 4 / q1, 19 * 4 / q2)
show('sd 2 20 1e-20:', 2 * mpmath.sqrt(19 / q1), 2 * mpmath.sqrt(19 / q2))
k = mp('0.2')
mckay = lambda q: k / mpmath.sqrt(q / 19 + k * k * ((q + 2) / 20 - 1))
show('cv 0.2 20 1e-20 (the upper limit has no bound):', mckay(q1), q2 / 19 + k * k * ((q2 + 2) / 20 - 1))

# Proportion y = 5 of n = 10, the eight intervals.
y, n = mp(5), mp(10)
z = z_upper(a / 2)
z2 = z * z
ph = y / n
lims = []
lims.append((1 / (1 + (n - y + 1) * f_upper(a / 2, 2 * (n - y + 1), 2 * y) / y),
             1 / (1 + (n - y) / ((y + 1) * f_upper(a / 2, 2 * (y + 1), 2 * (n - y))))))
h = z * mpmath.sqrt(ph * (1 - ph) / n)
lims.append((ph - h, ph + h))
ang, h = mpmath.asin(mpmath.sqrt(ph)), z / (2 * mpmath.sqrt(n))
lims.append((mpmath.sin(ang - h)**2, mpmath.sin(ang + h)**2))
lims.append((chi2_lower(a / 2, 2 * y) / (2 * n), chi2_upper(a / 2, 2 * (y + 1)) / (2 * n)))
pm, pp = (y - mp('0.5')) / n, (y + mp('0.5')) / n
lims.append(((pm + z2 / (2 * n) - z * mpmath.sqrt(pm * (1 - pm) / n + z2 / (4 * n * n))) / (1 + z2 / n),
             (pp + z2 / (2 * n) + z * mpmath.sqrt(pp * (1 - pp) / n + z2 / (4 * n * n))) / (1 + z2 / n)))
lims.append((pm - z * mpmath.sqrt(pm * (1 - pm)) / mpmath.sqrt(n) + (1 - 2 * pm) * (z2 + mp('0.5')) / (3 * n),
             pp + z * mpmath.sqrt(pp * (1 - pp)) / mpmath.sqrt(n) + (1 - 2 * pp) * (z2 + mp('0.5')) / (3 * n)))
X, D, E = 1 + (1 - z2) / (3 * n), n + (z2 + 2) / 3, 1 + (7 - z2) / (18 * n)
tail = (7 - z2) * (n + 1) / (18 * n)
A, B = (y - 1) * X + (z2 + 2) / 3 + (1 - z2) / (6 * n), y * (n - y + 1) / n * E - tail
A2, B2 = y * X + (z2 + 2) / 3 + (1 - z2) / (6 * n), (n - y) * (y + 1) / n * E - tail
lims.append(((A - z * mpmath.sqrt(B)) / D, (A2 + z * mpmath.sqrt(B2)) / D))
m = n - y + 1
c = (81 * y * m - 9 * n - 8 + 3 * z * mpmath.sqrt(9 * y * m * (9 * n + 5 - z2) + n + 1)) / (81 * y * y - 9 * y * (z2 + 2) + 1)
lo = 1 / (1 + (y / m)**2 * c**3)
a1, m = y + 1, n - y
c = (81 * a1 * m - 9 * n - 8 - 3 * z * mpmath.sqrt(9 * a1 * m * (9 * n + 5 - z2) + n + 1)) / (81 * a1 * a1 - 9 * a1 * (z2 + 2) + 1)
lims.append((lo, 1 / (1 + (a1 / m)**2 * c**3)))
for i, (l, u) in enumerate(lims, 1):
    show('proportion 5 10 1e-20 method %d:' % i, l, u)

# Difference of means 10, 12, 8, 15, 4, 9 at 1e-20: pooled (25 df) and Welch.
v1, n1, v2, n2 = mp(4), 12, mp(9), 15
sp = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2)
h = t_upper(a / 2, n1 + n2 - 2) * mpmath.sqrt(sp * (mp(1) / n1 + mp(1) / n2))
show('difference pooled 1e-20:', 2 - h, 2 + h)
nu = (v1 / n1 + v2 / n2)**2 / ((v1 / n1)**2 / (n1 - 1) + (v2 / n2)**2 / (n2 - 1))
h = t_upper(a / 2, nu) * mpmath.sqrt(v1 / n1 + v2 / n2)
show('difference welch 1e-20:', nu, 2 - h, 2 + h)

# Tests.
show('variance test 4 20 1e-20 limits:', chi2_lower(a / 2, 19), chi2_upper(a / 2, 19))
tc = mp('4.3') * mpmath.sqrt(30)
show('mean test 4.3 30 1e-20 1 against 0: tc, P:', tc, 2 * t_tail(tc, 29))
exact = lambda q: mp(q.numerator) / q.denominator
d = exact(F('1000000000000000.1') - 10**15)
tc = d / mpmath.sqrt(mp('0.01') / 10)
show('mean test 1000000000000000.1 10 0.05 0.01 against 1e15: tc, P:', tc, 2 * t_tail(tc, 9))
dd0 = exact(F('1000000000000000.3') - F('1000000000000000.1') - F('0.1'))
tp = dd0 / mpmath.sqrt(mp('0.01') * (mp(1) / 10 + mp(1) / 10))
show('difference test 1e15 + 0.3, 0.1, d0 0.1: tp, P:', tp, 2 * t_tail(tp, 18))

# The t test of the descriptive statistics: the tabled values at alfa = 1e-30 with 10 degrees of
# freedom, and the two-sided probability of t = 97 (the sample 1, 1.125, ..., 2.25 against -10.5).
show('t(p/2), t(p) at 1e-30, 10 df:', t_upper(mp('1e-30') / 2, 10), t_upper(mp('1e-30'), 10))
xs = [1 + F(i, 8) for i in range(11)]
m = sum(xs) / 11
s2 = sum((x - m)**2 for x in xs) / 10
t = exact(m - F(-105, 10)) / mpmath.sqrt(exact(s2) / 11)
show('t and two-sided P of 1, 1.125, ..., 2.25 against -10.5:', t, 2 * t_tail(t, 10))
show('one-sided lower P of the same sample against 20 (t = -147):', t_tail(mp(147), 10))

# The estimation from the data table of 12.1, 14.3, 11.8, 15.2, 13.7, 12.9, 16.4, 14.8 (as doubles,
# read exactly) at alpha = 1e-20: the limits of the mean, variance, standard deviation, cv, skewness
# and kurtosis.
xs = [F(v) for v in (12.1, 14.3, 11.8, 15.2, 13.7, 12.9, 16.4, 14.8)]
n = len(xs)
m = sum(xs) / n
d = [x - m for x in xs]
ss = sum(v * v for v in d)
s2 = exact(ss / (n - 1))
m2, m3, m4 = (exact(sum(v**k for v in d) / n) for k in (2, 3, 4))
g, b = m3 / m2**mp(1.5), m4 / m2**2
h = t_upper(a / 2, n - 1) * mpmath.sqrt(s2 / n)
q1, q2 = chi2_upper(a / 2, n - 1), chi2_lower(a / 2, n - 1)
cv = mpmath.sqrt(s2) / exact(m)
mck = lambda q: cv / mpmath.sqrt(q / (n - 1) + cv * cv * ((q + 2) / n - 1))
z = z_upper(a / 2)
seg = mpmath.sqrt(mp(6) * (n - 2) / ((n + 1) * (n + 3)))
seb = mpmath.sqrt(mp(24) * n * (n - 2) * (n - 3) / ((n + 1)**2 * (n + 3) * (n + 5)))
show('table estimation 1e-20 mean:', exact(m) - h, exact(m) + h)
show('table estimation 1e-20 variance:', (n - 1) * s2 / q1, (n - 1) * s2 / q2)
show('table estimation 1e-20 sd:', mpmath.sqrt((n - 1) * s2 / q1), mpmath.sqrt((n - 1) * s2 / q2))
show('table estimation 1e-20 cv (upper: the radicand):', mck(q1), q2 / (n - 1) + cv * cv * ((q2 + 2) / n - 1))
show('table estimation 1e-20 skewness:', g - z * seg, g + z * seg)
show('table estimation 1e-20 kurtosis:', b + mp(6) / (n + 1) - z * seb, b + mp(6) / (n + 1) + z * seb)
