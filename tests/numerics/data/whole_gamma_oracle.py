#!/usr/bin/python3
# Reference values of the regularized incomplete gamma functions P(a, y) and Q(a, y) for whole and
# half-whole a, on the far side of y = a (P below a, Q from a on), at 25 significant digits (mpmath).
#
# Each value is computed twice, independently, and the two must agree to 1e-20:
#   - mpmath's regularized incomplete gamma function, at 60 digits;
#   - the integral of the density t^(a-1) e^-t / Gamma(a) over (0, y) or (y, inf), by tanh-sinh
#     quadrature, split at points around the density's peak.
#
# Arguments are the long doubles the tests pass (decimal texts rounded to 64-bit significands).
#
# Run once:  /usr/bin/python3 whole_gamma_oracle.py > whole_gamma_oracle.txt
# The tests copy the values printed here as literals.
import mpmath as mp

mp.mp.dps = 60


def arg(x):
    with mp.workprec(64):
        return +mp.mpf(x)


def s(x):
    return mp.nstr(x, 25, min_fixed=-5, max_fixed=10)


def by_quadrature(a, y, upper):
    # The density over its value at y: in t = y + u (upper) or t = y v (lower).
    front = mp.exp((a - 1) * mp.log(y) - y - mp.loggamma(a))
    if upper:
        f = lambda u: mp.exp((a - 1) * mp.log1p(u / y) - u)
        pts = [0, mp.mpf(1) / 4, 1, 4, 16, 64, 256, mp.inf]
        return front * mp.quad(f, pts)
    f = lambda v: mp.exp((a - 1) * mp.log(v) + y * (1 - v)) * y
    pts = [0, mp.mpf(1) / 64, mp.mpf(1) / 16, mp.mpf(1) / 4, mp.mpf(1) / 2, mp.mpf(3) / 4, mp.mpf(15) / 16, 1]
    return front * mp.quad(f, pts)


def tail(twice_a, y):
    a = mp.mpf(twice_a) / 2
    upper = not (y < a)
    v1 = mp.gammainc(a, y, mp.inf, regularized=True) if upper else mp.gammainc(a, 0, y, regularized=True)
    v2 = by_quadrature(a, y, upper)
    assert abs(v1 / v2 - 1) < mp.mpf(10) ** -20, (twice_a, y, v1, v2)
    return v1, upper


ROWS = [
    (2, "1e-5"), (2, "0.3"), (2, "2.5"), (2, "600"),
    (3, "0.001"), (3, "1.2"), (3, "1.6"), (3, "40"), (3, "650"),
    (4, "0.5"), (4, "3"), (4, "200"),
    (7, "0.02"), (7, "3.4"), (7, "3.6"), (7, "90"), (7, "90.1"),
    (30, "0.75"), (30, "4.5"), (30, "14.9"), (30, "15.1"), (30, "135"), (30, "135.3"), (30, "500"),
    (31, "1.3"), (31, "15.4"), (31, "16"), (31, "300"),
    (100, "3"), (100, "49.5"), (100, "50.5"), (100, "400"), (100, "400.7"),
    (199, "20"), (199, "99"), (199, "100"), (199, "680"),
    (200, "35.5"), (200, "99.9"), (200, "100.1"), (200, "689"), (200, "650.3"),
]

print("# gammaSmallerTailWhole: 2a, y (long double literal), the tail, true for Q(a, y)")
for twice_a, y in ROWS:
    v, upper = tail(twice_a, arg(y))
    print("{%d, %sL, %sL, %s}," % (twice_a, y, s(v), "true" if upper else "false"))
