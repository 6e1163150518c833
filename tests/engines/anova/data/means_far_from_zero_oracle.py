# Expected means of tests/engines/anova/means_far_from_zero_test.cpp: responses 1e12 + k/8192 (exact as
# doubles), their means and the regression on the levels worked in exact rational arithmetic
# (Python fractions) and rounded as the report prints them, half to even.
from decimal import Decimal, ROUND_HALF_EVEN, getcontext
from fractions import Fraction as F

getcontext().prec = 60


def printed(q, decimals):
    return str((Decimal(q.numerator) / Decimal(q.denominator)).quantize(Decimal(1).scaleb(-decimals), ROUND_HALF_EVEN))


def y(k):
    return F(10**12) + F(k, 8192)


# One-way: three treatments.
groups = {1: [275488, 180893, 239377], 2: [218009, 73429], 3: [211595, 196495]}
values = [y(k) for ks in groups.values() for k in ks]
print('general mean', printed(sum(values) / len(values), 7))
for t, ks in groups.items():
    print('treatment', t, printed(sum(y(k) for k in ks) / len(ks), 6))

# Regression on the levels x = 1..4 (two observations each), the straight line.
levels = {1: [46565, 161036], 2: [330044, 149362], 3: [54038, 271321], 4: [28921, 13312]}
means = {x: sum(y(k) for k in ks) / len(ks) for x, ks in levels.items()}
xbar = F(sum(means), len(means))
ybar = sum(means.values()) / len(means)
b1 = sum((x - xbar) * (m - ybar) for x, m in means.items()) / sum((x - xbar) ** 2 for x in means)
b0 = ybar - b1 * xbar
for x, m in means.items():
    print('x', x, 'observed', printed(m, 6), 'estimated', printed(b0 + b1 * x, 6))
