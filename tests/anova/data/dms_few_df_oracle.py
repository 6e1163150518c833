#!/usr/bin/python3
# Critical values of the Tukey test at one to seven error degrees of freedom: studentized range
# quantiles q(p; r, v) for r = 2, 5, 20 and 100 means and p = 0.95 and 0.99, by quadrature in
# mpmath at 32 significant digits, written independently of the program's integrals.
#
# The quantile is the root of the upper tail, P(Q > q) = 1 - p:
#
#   P(Q > q) = integral over t of g(t - ln q) U(e^t) dt,      t = ln(range), s = sqrt(chi2_v / v),
#   g(x)     = 2 (v/2)^(v/2) / Gamma(v/2) exp(v x - v e^(2x) / 2)   (the density of ln s),
#   U(w)     = 1 - r * integral over y of phi(y) (Phi(y + w) - Phi(y))^(r - 1) dy,
#
# the range of r standard normals written through its minimum y. U(e^t) does not depend on q: it is
# computed once per r at the nodes of 24-point Gauss-Legendre rules on panels of t 0.1 wide (0.5
# where the range is below 0.05, U a smooth power there), from where U is 1 to within 1e-30 (the
# range probability is below r (w / sqrt(2 pi))^(r - 1)) to w = 20 (U below 1e-35). Below that the
# integral is the distribution function of ln s in closed form, P(chi2_v < v e^(2x)) with the
# regularized incomplete gamma function. The inner integral takes 48-point rules on panels half a
# unit wide over [-12, 12]. The root is found by the secant method on ln q to 1e-25.
#
# p is what the program passes: 1 - alpha, both rounded to 64-bit significands (alpha = 0.05 or
# 0.01). For two means q = sqrt(2) t((1 + p) / 2; v), the t quantile from mpmath's incomplete beta
# function.
#
# `check` repeats r = 5 and 100 at v = 1 with rules of twice as many points on panels half as wide.
# Run:  /usr/bin/python3 dms_few_df_oracle.py [jobs] > dms_few_df_oracle.txt
# The test copies the values printed here as literals.
import sys
from multiprocessing import Pool

import mpmath as mp
from mpmath.calculus.quadrature import GaussLegendre

mp.mp.dps = 32
_GL = {}


def gl_nodes(degree):
    if degree not in _GL:
        _GL[degree] = GaussLegendre(mp.mp).calc_nodes(degree, mp.mp.prec + 20)
    return _GL[degree]


def panel_nodes(a, b, degree):
    h = (b - a) / 2
    m = (a + b) / 2
    return [(m + h * x, h * w) for x, w in gl_nodes(degree)]


def inner_nodes(degree, width):
    """Nodes y of the inner rule with their weights times phi(y), and Phi(y)."""
    pts = []
    y = mp.mpf(-12)
    while y < 12:
        pts += [(x, c * mp.npdf(x), mp.ncdf(x)) for x, c in panel_nodes(y, y + width, degree)]
        y += width
    return pts


def range_upper(w, r, nodes):
    """P(range of r standard normals > w)."""
    return 1 - r * mp.fsum(c * (mp.ncdf(y + w) - cdf) ** (r - 1) for y, c, cdf in nodes)


def outer_table(r, fine=False):
    """Nodes t, weights and U(e^t); the lower end t0 below which U is 1."""
    degree, inner_degree, width = (5, 6, 0.25) if fine else (4, 5, 0.5)
    nodes = inner_nodes(inner_degree, width)
    w0 = mp.sqrt(2 * mp.pi) * (mp.mpf(10) ** -30 / r) ** (mp.mpf(1) / (r - 1))
    t0 = mp.log(w0)
    t1 = mp.log(20)
    tm = mp.log(mp.mpf('0.05'))
    step_fine, step_coarse = (mp.mpf('0.05'), mp.mpf('0.25')) if fine else (mp.mpf('0.1'), mp.mpf('0.5'))
    table = []
    t = t0
    while t < t1:
        step = step_coarse if t < tm else step_fine
        for x, c in panel_nodes(t, t + step, degree):
            table.append((x, c, range_upper(mp.exp(x), r, nodes)))
        t += step
    return t0, table


def log_s_cdf(x, v):
    """P(ln s < x)."""
    return mp.gammainc(mp.mpf(v) / 2, 0, v * mp.exp(2 * x) / 2, regularized=True)


def upper_tail(q, v, t0, table):
    v = mp.mpf(v)
    cv = mp.log(2) + v / 2 * mp.log(v / 2) - mp.loggamma(v / 2)
    lq = mp.log(q)
    body = mp.fsum(c * mp.exp(cv + v * (t - lq) - v * mp.exp(2 * (t - lq)) / 2) * u for t, c, u in table)
    return log_s_cdf(t0 - lq, v) + body


def long_double(x):
    with mp.workprec(64):
        return +mp.mpf(x)


def tail_of(alpha_text):
    """1 - p for the p the program passes: p = 1 - alpha in long double."""
    alpha = long_double(mp.mpf(alpha_text))
    return 1 - long_double(1 - alpha)


def quantile(r, v, alpha_text, t0, table, start):
    target = tail_of(alpha_text)
    f = lambda lx: upper_tail(mp.exp(lx), v, t0, table) - target
    x0, x1 = mp.log(start), mp.log(start) + mp.mpf(10) ** -6
    f0, f1 = f(x0), f(x1)
    for _ in range(40):
        if f1 == f0:
            break
        x0, x1 = x1, x1 - f1 * (x1 - x0) / (f1 - f0)
        if abs(x1 - x0) <= mp.mpf(10) ** -25:
            break
        f0, f1 = f1, f(x1)
    return mp.exp(x1)


def two_means(v, alpha_text):
    # P(|T| > t) = I_{v/(v+t^2)}(v/2, 1/2) = 1 - p.
    target = tail_of(alpha_text)
    v = mp.mpf(v)
    f = lambda lt: mp.betainc(v / 2, mp.mpf(1) / 2, 0, v / (v + mp.exp(2 * lt)), regularized=True) - target
    lt = mp.findroot(f, mp.log(5))
    return mp.sqrt(2) * mp.exp(lt)


# Start values: a few digits suffice.
STARTS = {(5, '0.05'): [18.0, 6.98, 5.76, 5.22, 4.9, 4.68, 4.54], (5, '0.01'): [90.0, 14.2, 9.17, 7.8, 6.98, 6.54, 6.3],
          (20, '0.05'): [59.6, 16.8, 11.2, 9.23, 8.21, 7.59, 7.17], (20, '0.01'): [298.0, 37.9, 19.8, 14.4, 11.9, 10.5, 9.65],
          (100, '0.05'): [79.0, 22.0, 14.0, 11.3, 9.9, 9.1, 8.5], (100, '0.01'): [400.0, 50.0, 25.0, 18.0, 14.5, 12.6, 11.4]}


def job(r):
    out = []
    if r == 2:
        for alpha in ('0.05', '0.01'):
            for v in range(1, 8):
                out.append((r, v, alpha, two_means(v, alpha)))
        return out
    t0, table = outer_table(r)
    for alpha in ('0.05', '0.01'):
        for v in range(1, 8):
            out.append((r, v, alpha, quantile(r, v, alpha, t0, table, STARTS[(r, alpha)][v - 1])))
    return out


def check():
    for r in (5, 100):
        a = outer_table(r)
        b = outer_table(r, fine=True)
        for alpha in ('0.05', '0.01'):
            qa = quantile(r, 1, alpha, *a, STARTS[(r, alpha)][0])
            qb = quantile(r, 1, alpha, *b, STARTS[(r, alpha)][0])
            print(f"check r={r} v=1 alpha={alpha} {mp.nstr(qa, 25)} {mp.nstr(qb, 25)} diff={mp.nstr(qa - qb, 3)}", flush=True)


if __name__ == '__main__':
    jobs = int(sys.argv[1]) if len(sys.argv) > 1 else 2
    if len(sys.argv) > 2 and sys.argv[2] == 'check':
        check()
        sys.exit()
    with Pool(jobs) as pool:
        for rows in pool.imap(job, (2, 5, 20, 100)):
            for r, v, alpha, q in rows:
                print(f"r={r} v={v} alpha={alpha} q={mp.nstr(q, 22)}", flush=True)
