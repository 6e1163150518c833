#!/usr/bin/python3
# Reference values of the gamma distribution for large shapes a, at 25 significant digits (mpmath):
# the tail on the far side of x = a (P(a, x) below a, Q(a, x) from a on), with the density
# x^(a-1) e^-x / Gamma(a), at points x (doubles) spread so that E = (x - a) - a ln(x / a) runs from 0
# to 650; and quantiles x with P(a, x) = p.
#
# Each tail is computed twice, by mpmath's regularized incomplete gamma function and by quadrature
# of the density (below), and the two must agree to 1e-20.
#
# Each quantile is found twice, independently, and the two must agree to 1e-22 relative:
#   - by halvings of a bracket on mpmath's regularized incomplete gamma function of the smaller tail
#     (P(a, x) = p below 1/2, Q(a, x) = 1 - p above), at 60 digits;
#   - by halvings of a narrow bracket around it on the same tail evaluated as the integral of the
#     density (tanh-sinh quadrature), so a fault of one route cannot pass unnoticed.
#
# Arguments are the long doubles the tests pass (decimal texts rounded to 64-bit significands);
# 1 - p is formed exactly from that long double.
#
# Run once:  /usr/bin/python3 large_shape_gamma_oracle.py > large_shape_gamma_oracle.txt
# The tests copy the values printed here as literals.
import mpmath as mp

mp.mp.dps = 60


def arg(x):
    with mp.workprec(64):
        return +mp.mpf(x)


def s(x):
    return mp.nstr(x, 25, min_fixed=-5, max_fixed=10)


def tail_by_function(a, x, lower):
    return mp.gammainc(a, 0, x, regularized=True) if lower else mp.gammainc(a, x, mp.inf, regularized=True)


def tail_by_quadrature(a, x, lower):
    # The density over its value at x, in t = x + u; the width of the peak is sqrt(a).
    front = mp.exp((a - 1) * mp.log(x) - x - mp.loggamma(a))
    f = lambda u: mp.exp((a - 1) * mp.log1p(u / x) - u)
    w = mp.sqrt(a)
    if lower:
        pts = [-x] + [-k * w for k in (64, 16, 8, 4, 2, 1)] + [-w / 4, 0]
        pts = sorted(set(p for p in pts if p >= -x))
    else:
        pts = [0, w / 4] + [k * w for k in (1, 2, 4, 8, 16, 64)] + [mp.inf]
    return front * mp.quad(f, pts)


def bisect(g, lo, hi):
    glo = g(lo)
    assert glo * g(hi) < 0
    for _ in range(400):
        mid = (lo + hi) / 2
        gm = g(mid)
        if (gm < 0) == (glo < 0):
            lo, glo = mid, gm
        else:
            hi = mid
        if hi - lo < lo * mp.mpf(10) ** -30:
            break
    return lo


def quantile(a, p):
    lower = p <= mp.mpf(1) / 2
    target = p if lower else 1 - p
    # The Wilson-Hilferty cube is within 1% of the quantile at these shapes and tails.
    z = mp.sqrt(2) * mp.erfinv(2 * p - 1) if target > mp.mpf(10) ** -100 else -mp.sqrt(-2 * mp.log(target)) * (1 if lower else -1)
    x0 = a * (1 - 1 / (9 * a) + z / (3 * mp.sqrt(a))) ** 3
    x1 = bisect(lambda x: mp.log(tail_by_function(a, x, lower) / target), x0 * mp.mpf(0.9), x0 * mp.mpf(1.1))
    g = lambda x: tail_by_quadrature(a, x, lower) - target
    x2 = bisect(g, x1 * (1 - mp.mpf(10) ** -12), x1 * (1 + mp.mpf(10) ** -12))
    assert abs(x2 / x1 - 1) < mp.mpf(10) ** -22, (a, p, x1, x2)
    return x1


TAIL_SHAPES = ["100", "350.5", "1000", "10000", "75000", "1000000"]
TAIL_E = ["0", "1e-6", "0.5", "12", "150", "650"]


def double_x(a, e, side):
    # The double nearest the x > a (side +1) or x < a (side -1) with (x - a) - a ln(x / a) = e.
    eta = side * mp.sqrt(2 * e / a)
    g = lambda lam: lam - 1 - mp.log(lam) - eta ** 2 / 2
    lam = mp.mpf(1) if e == 0 else bisect(g, mp.mpf(10) ** -6, 1) if side < 0 else bisect(g, 1, mp.mpf(100))
    return mp.mpf(float(a * lam)), eta


print("# gammaSmallerTailLargeA: a, x (double), the tail, true for Q(a, x), the density")
for a in TAIL_SHAPES:
    am = mp.mpf(a)
    for e in TAIL_E:
        for side in ([1] if e == "0" else [-1, 1]):
            x, eta = double_x(am, mp.mpf(e), side)
            if abs(eta) > 1.15:
                continue
            upper = not (x < am)
            v1 = tail_by_function(am, x, not upper)
            v2 = tail_by_quadrature(am, x, not upper)
            assert abs(v1 / v2 - 1) < mp.mpf(10) ** -20, (a, x, v1, v2)
            if v1 < mp.mpf(10) ** -280:
                continue
            d = mp.exp((am - 1) * mp.log(x) - x - mp.loggamma(am))
            print("{%s, %s, %sL, %s, %sL}," % (a, mp.nstr(x, 17), s(v1), "true" if upper else "false", s(d)))

SHAPES = ["1000", "10000", "75000", "1000000"]
PS = ["1e-250", "1e-6", "0.025", "0.5", "0.975", "0.9995", "0.999999999999"]

print("# GamaQuantil: p (long double literal), a, x")
for a in SHAPES:
    for p in PS:
        print("{%sL, %sL, %sL}," % (p, a, s(quantile(mp.mpf(a), arg(p)))))
