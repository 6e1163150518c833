# Exact oracle for the samples far from zero in tests/engines/descriptive (basic_statistics_test.cpp,
# mean_median_tests_test.cpp, table_estimation_test.cpp): values 1e15 + k/8, exact as doubles.
# Means, moments and the t statistic in exact rational arithmetic (Python fractions), the
# geometric mean, square roots and t in mpmath at 60 digits; printed with 6 decimals, half to even.
from fractions import Fraction as F

import mpmath

from exact_format import decimal as exact_decimal

mpmath.mp.dps = 60


def decimal(q, places=6):
    """q (a Fraction or an mpf) rounded to the given decimals, half to even, as text."""
    if not isinstance(q, F):
        q = F(mpmath.nstr(q, 60, strip_zeros=False, min_fixed=-1, max_fixed=100))
    return exact_decimal(q, places)


def mp(q):
    return mpmath.mpf(q.numerator) / q.denominator


def report(name, offsets, m0=None):
    xs = [F(10**15) + F(o) for o in offsets]
    n = len(xs)
    mean = sum(xs) / n
    d = [x - mean for x in xs]
    m2, m3, m4 = (sum(v**k for v in d) / n for k in (2, 3, 4))
    harmonic = n / sum(1 / x for x in xs)
    geometric = mpmath.exp(mpmath.fsum(mpmath.log(mp(x)) for x in xs) / n)
    print(name, 'mean', decimal(mean))
    print(name, 'harmonic', decimal(harmonic))
    print(name, 'geometric', decimal(geometric), '(exact mean less geometric:',
          mpmath.nstr(mp(mean) - geometric, 10), ')')
    print(name, 'beta skewness', decimal(mp(m3) / mp(m2)**1.5))
    print(name, 'beta kurtosis', decimal(m4 / m2**2), float(m4 / m2**2))
    if m0 is not None:
        s2 = sum(v * v for v in d) / (n - 1)
        t = mp(mean - m0) / mpmath.sqrt(mp(s2) / n)
        print(name, 't against', m0, decimal(t), mpmath.nstr(t, 25))


# Mean 1e15 + 15/32; the geometric and harmonic means lie 1e-17 below it.
report('eight', ['0', '1/8', '1/4', '1/2', '1/2', '5/8', '3/4', '1'])
# Mean 1e15 + 1/10, which no long double holds: the t statistic against 1e15.
report('ten', ['0', '0', '0', '0', '1/8', '1/8', '1/8', '1/8', '1/4', '1/4'], m0=10**15)


# Positive values spread over the whole range of doubles: the geometric and harmonic means to 25
# digits (each value read exactly as the double it is).
xs = [F(v) for v in (1e-300, 1.0, 1e300, 3.5, 7e150, 2.5e-200, 4.9e-324, 1.7976931348623157e308)]
geometric = mpmath.exp(mpmath.fsum(mpmath.log(mp(x)) for x in xs) / len(xs))
harmonic = mp(len(xs) / sum(1 / x for x in xs))
print('spread geometric', mpmath.nstr(geometric, 25), 'harmonic', mpmath.nstr(harmonic, 25))


# Means that no long double holds (tests of the printed means and of the mean's interval): the
# stored doubles of each sample, their arithmetic, harmonic and geometric means to 12 decimals, and
# the 95% interval of the mean, x-bar -+ t(0.975; n - 1) s / sqrt(n), to 6 decimals (t by mpmath).
def t_upper(p, df):
    cdf = lambda t: 1 - mpmath.betainc(mpmath.mpf(df) / 2, 0.5, 0, df / (df + t * t), regularized=True) / 2
    return mpmath.findroot(lambda t: cdf(t) - (1 - p), 2)


def means(name, xs, decimals=12):
    n = len(xs)
    mean = sum(xs) / n
    harmonic = n / sum(1 / x for x in xs)
    geometric = mpmath.exp(mpmath.fsum(mpmath.log(mp(x)) for x in xs) / n)
    print(name, 'means', decimal(mean, decimals), decimal(harmonic, decimals), decimal(geometric, decimals))
    s2 = sum((x - mean) ** 2 for x in xs) / (n - 1)
    h = t_upper(mpmath.mpf('0.025'), n - 1) * mpmath.sqrt(mp(s2) / n)
    print(name, 'interval', decimal(mean), decimal(mp(mean) - h), decimal(mp(mean) + h))


means('1e15 + k/8', [F(10**15) + F(k, 8) for k in (0, 1, 3, 4, 6, 9, 10)])
means('1e9 + k/1000', [F(1e9 + k / 1000) for k in (0, 113, 356, 402, 578, 911, 1213)])
# The typed mean 1000000000000000.1 of 10 values of variance 4.
h = t_upper(mpmath.mpf('0.025'), 9) * mpmath.sqrt(mpmath.mpf(4) / 10)
print('typed mean interval', decimal(mpmath.mpf('1000000000000000.1') - h), decimal(mpmath.mpf('1000000000000000.1') + h))

# Difference of two means from a data file, both about 1e12 (tests/engines/descriptive/table_estimation_test.cpp):
# A = 1e12 + {1/4, 3/8}, B = 1e12 + {1/16, 1/8, 3/16}; m1 - m2 = 3/16 and its 95% limits, with the
# pooled variance and with Welch's (fractional) degrees of freedom.
a = [F(10**12) + F(1, 4), F(10**12) + F(3, 8)]
b = [F(10**12) + F(1, 16), F(10**12) + F(1, 8), F(10**12) + F(3, 16)]
m1, m2 = sum(a) / 2, sum(b) / 3
v1 = sum((x - m1) ** 2 for x in a) / 1
v2 = sum((x - m2) ** 2 for x in b) / 2
d = m1 - m2
sp2 = (v1 + 2 * v2) / 3
hp = t_upper(mpmath.mpf('0.025'), 3) * mpmath.sqrt(mp(sp2 * (F(1, 2) + F(1, 3))))
se2 = v1 / 2 + v2 / 3
nu = se2 ** 2 / ((v1 / 2) ** 2 / 1 + (v2 / 3) ** 2 / 2)
hw = t_upper(mpmath.mpf('0.025'), mp(nu)) * mpmath.sqrt(mp(se2))
print('difference', decimal(m1), decimal(m2), decimal(d, 5), 'pooled', decimal(mp(d) - hp), decimal(mp(d) + hp),
      'welch df', float(nu), decimal(mp(d) - hw), decimal(mp(d) + hw))

# Percentiles (method 1, steps of 5%) of the seven values 1e15 + k/8 above
# (tests/engines/descriptive/percentiles_test.cpp): x(j) + g (x(j+1) - x(j)) at np = j + g, 12 decimals.
xs = [F(10**15) + F(k, 8) for k in (0, 1, 3, 4, 6, 9, 10)]
for i in range(1, 21):
    a = F(7 * i, 20)
    j = min(int(a), 6)
    g = a - j
    x = lambda t: xs[min(max(t, 1), 7) - 1]
    print('percentile', 5 * i, decimal(x(j) + g * (x(j + 1) - x(j)), 12))
