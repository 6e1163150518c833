# Exact oracle for tests/engines/descriptive/basic_statistics_test.cpp: statistics of samples of doubles
# computed in exact rational arithmetic (Python fractions), printed as the report prints them.
from decimal import Decimal, getcontext
from fractions import Fraction as F

from exact_format import decimal

getcontext().prec = 60


def digits(q):
    return Decimal(q.numerator) / Decimal(q.denominator)


def moments(xs):
    n = len(xs)
    mean = sum(xs) / n
    d2 = d3 = d4 = F(0)
    for x in xs:
        d = x - mean
        d2 += d * d
        d3 += d * d * d
        d4 += d * d * d * d
    return n, mean, d2, d3, d4


# Fifty field values of two decimals, as doubles (r / 100.0).
raw = [6404, 2790, 5884, 859, 4392, 1056, 4233, 5215, 7179, 9228, 6157, 2587, 4536, 9124, 6911, 9482, 4888,
       6634, 9055, 3584, 3926, 3775, 7085, 5297, 7155, 4876, 8605, 2409, 7590, 755, 9670, 4222, 2847, 3354, 9199,
       745, 3487, 7286, 9363, 1295, 6020, 5996, 7027, 9074, 2718, 3505, 6310, 3910, 3515, 4820]
n, mean, d2, d3, d4 = moments([F(r / 100.0) for r in raw])
print('field: corrected sum of squares', decimal(d2, 12))

# 989,690 values i / 2 for i < 1,000,000 not multiple of 97: a large variance, small third moment.
n, mean, d2, d3, d4 = moments([F(i, 2) for i in range(1000000) if i % 97])
print('halves: n', n)
print('halves: mean', digits(mean))
print('halves: variance', digits(d2 / (n - 1)))
print('halves: moment 3', digits(d3 / (n - 1)))
print('halves: moment 4', digits(d4 / (n - 1)))
