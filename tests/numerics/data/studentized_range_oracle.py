#!/usr/bin/python3
# Reference values of the studentized range distribution by high-precision quadrature (mpmath).
#
#   P(Q < q; r, v) = integral over x of g(x) * P_R(q e^x; r) dx,   x = ln s,
#   g(x) = 2 (v/2)^(v/2) / Gamma(v/2) * exp(v x - v e^(2x) / 2)   (s = sqrt(chi2_v / v)),
#   P_R(w; r) = r * integral over y of phi(y) * (Phi(y + w) - Phi(y))^(r - 1) dy,
#
# the range of r standard normals written through its minimum y (a different form from the one
# the program integrates). The inner integral is done by 48-point Gauss-Legendre rules on [-11, 11]
# (outside, phi < 1e-26), on panels at most 5 wide and 1 to 2 wide around the peak of its
# integrand. The outer one by Gauss-Legendre rules (48 points on panels wider than 1, else 24) on
# panels six standard deviations of ln s wide, cut further where the range distribution moves
# (half the spread of ln(range) wide), from where the integrand falls below e^-75 to where it falls
# below e^-75 again. Arithmetic carries 22 significant digits. check_convergence() repeats a few
# cases with rules of twice as many points on panels half as wide (inner panels 0.5 to 2 wide).
# (With 24-point inner rules the range probability of 100 means stops 8e-12 short of 1 at large w.)
# Quantiles are the roots of P(q) = p by the secant method, started from the program's value.
#
# Run once:  /usr/bin/python3 studentized_range_oracle.py [jobs] > studentized_range_oracle.txt
#            /usr/bin/python3 studentized_range_oracle.py [jobs] quantiles >> studentized_range_oracle.txt
# The test copies the values printed here as literals.
import sys
from multiprocessing import Pool
import mpmath as mp
from mpmath.calculus.quadrature import GaussLegendre

mp.mp.dps = 22
_GL = {}


def gl_nodes(degree):
    if degree not in _GL:
        _GL[degree] = GaussLegendre(mp.mp).calc_nodes(degree, mp.mp.prec + 20)
    return _GL[degree]


def gl(f, a, b, degree):
    h = (b - a) / 2
    m = (a + b) / 2
    return h * mp.fsum(w * f(m + h * x) for x, w in gl_nodes(degree))


def range_cdf(w, r, degree=5, fine=True, extra=False):
    """P(range of r standard normals < w)."""
    if w <= 0:
        return mp.mpf(0)
    f = lambda y: mp.npdf(y) * (mp.ncdf(y + w) - mp.ncdf(y)) ** (r - 1)
    c = -w / 2
    steps = (-4, -2, -1, 0, 1, 2, 4) if fine else (-2, 0, 2)
    if extra:
        steps = (-6, -4, -3, -2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 3, 4, 6)
    pts = sorted({mp.mpf(k) for k in (-11, -6, -3, 0, 3, 6, 11)} | {c + k for k in steps if -11 < c + k < 11})
    return r * mp.fsum(gl(f, a, b, degree) for a, b in zip(pts[:-1], pts[1:]))


def srange_cdf(q, r, v, degree=5, fine=True, halve=False, inner=5):
    q = mp.mpf(q)
    if v == 'inf':
        return range_cdf(q, r, inner, fine, halve)
    v = mp.mpf(v)
    cv = mp.log(2) + v / 2 * mp.log(v / 2) - mp.loggamma(v / 2)
    lng = lambda x: cv + v * x - v * mp.exp(2 * x) / 2
    sd = 1 / mp.sqrt(2 * v)
    hi = mp.mpf(0)
    while lng(hi) > -75:
        hi += sd
    lo = (-75 - cv - mp.log(r) - (r - 1) * mp.log(0.4 * q)) / (v + r - 1)
    lo = min(lo, -sd)
    # Panels: six spreads of ln s wide, and, where the range distribution moves (from w = wa, where
    # it is below 1e-8 and a smooth power of w beneath, to w = 14), half the spread of ln(range)
    # wide.
    pts = {lo, hi}
    width = (3 if halve else 6) * sd
    x = -width * mp.floor(-lo / width)
    while x < hi:
        if x > lo:
            pts.add(x)
        x += width
    spread = mp.mpf(0.72) / mp.log(r) ** mp.mpf(1.18) / (4 if halve else 2)
    wa = mp.sqrt(2 * mp.pi) * (mp.mpf(10) ** -8 / r) ** (mp.mpf(1) / (r - 1))
    y = mp.log(wa)
    while y < mp.log(14):
        x = y - mp.log(q)
        if lo < x < hi:
            pts.add(x)
        y += spread
    pts = sorted(pts)
    f = lambda x: mp.exp(lng(x)) * range_cdf(q * mp.exp(x), r, inner, fine, halve)
    # Panels narrower than 1 take the 24-point rule, wider ones the 48-point rule (96 and 48 in the check).
    return mp.fsum(gl(f, a, b, degree if b - a > 1 else degree - 1) for a, b in zip(pts[:-1], pts[1:]))


def cdf_job(args):
    q, r, v = args
    return args, srange_cdf(q, r, v)


def quantile_job(args):
    p, r, v, start = args
    with mp.workprec(64):
        p = +mp.mpf(p)  # the long double the test passes
    # Secant steps from the program's value: its error near 1e-14 falls to the working precision
    # in two or three steps.
    f = lambda x: srange_cdf(x, r, v) - p
    x0, x1 = mp.mpf(start), mp.mpf(start) * (1 + mp.mpf(10) ** -9)
    f0, f1 = f(x0), f(x1)
    for _ in range(6):
        if f1 == f0:
            break
        x0, x1 = x1, x1 - f1 * (x1 - x0) / (f1 - f0)
        if abs(x1 - x0) <= abs(x1) * mp.mpf(10) ** -22:
            break
        f0, f1 = f1, f(x1)
    return args, x1


def check_convergence():
    for q, r, v in [(30.0, 3, 1), (400.0, 100, 1), (20.0, 20, 2), (7.0, 100, 5), (3.8767767, 3, 10), (5.9, 100, 1000)]:
        a = srange_cdf(q, r, v)
        b = srange_cdf(q, r, v, degree=6, halve=True, inner=6)
        print(f"check q={q} r={r} v={v} {mp.nstr(a, 22)} {mp.nstr(b, 22)} diff={mp.nstr(a - b, 3)}", flush=True)


CDF_CASES = [
    # (q, r, v): body and tails, few and many means, one to infinite degrees of freedom
    (3.5, 3, 1), (10.0, 3, 1), (30.0, 3, 1), (1.0, 2, 1), (6.0, 10, 1), (40.0, 10, 1), (400.0, 100, 1),
    (3.0, 2, 2), (8.0, 5, 2), (20.0, 20, 2),
    (3.0, 3, 3), (5.0, 5, 3), (12.0, 50, 3),
    (2.0, 4, 5), (4.5, 4, 5), (9.0, 4, 5), (7.0, 100, 5),
    (4.0, 3, 7), (6.0, 20, 7), (9.0, 100, 7),
    (3.8767767, 3, 10), (1.0, 3, 10), (6.0, 10, 10), (7.5, 50, 10), (12.0, 3, 10),
    (3.5, 4, 20), (4.2, 5, 20), (5.0, 10, 20), (6.5, 100, 20),
    (3.0, 2, 60), (4.8, 10, 60), (5.6, 100, 60), (2.5, 3, 120), (6.0, 100, 120),
    (3.3, 3, 1000), (4.5, 10, 1000), (5.9, 100, 1000),
    (3.3, 3, 1000000), (5.0, 20, 1000000),
    (3.3, 3, 'inf'), (0.5, 3, 'inf'), (4.47, 10, 'inf'), (6.0, 100, 'inf'), (1.0, 2, 'inf'),
]

# (p, r, v, start value): the program's quantile starts the secant steps, whose root is mpmath's.
QUANTILE_CASES = [
    (0.95, 3, 10, 3.8767767500131756), (0.99, 3, 20, 4.6392200828342816), (0.95, 5, 20, 4.2318567489974352),
    (0.95, 10, 1, 49.071022423709991), (0.99, 100, 1, 400.14310682166956), (0.95, 4, 5, 5.2183248752040043),
    (0.9999, 3, 10, 9.8982979200385213), (0.95, 100, 60, 6.461717916472745), (0.95, 10, 1000, 4.4843022649024409),
    (0.95, 3, 'inf', 3.3144931553981207), (0.99, 50, 'inf', 6.2283926085822596), (0.99, 20, 20, 6.8232465379197045),
    (0.5, 3, 10, 1.6446888587137893), (0.95, 20, 2, 16.768787951052449), (0.99, 10, 7, 8.3673761656603798),
]

if __name__ == '__main__':
    jobs = int(sys.argv[1]) if len(sys.argv) > 1 else 2
    if len(sys.argv) > 2 and sys.argv[2] == 'check':
        check_convergence()
        sys.exit()
    if len(sys.argv) > 2 and sys.argv[2] == 'quantiles':
        with Pool(jobs) as pool:
            for (p, r, v, _), val in pool.imap(quantile_job, QUANTILE_CASES):
                print(f"quantile p={p} r={r} v={v} q={mp.nstr(val, 22)}", flush=True)
        sys.exit()
    with Pool(jobs) as pool:
        for (q, r, v), val in pool.imap(cdf_job, CDF_CASES):
            print(f"cdf q={q} r={r} v={v} P={mp.nstr(val, 22)}", flush=True)
