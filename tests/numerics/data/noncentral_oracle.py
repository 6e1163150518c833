#!/usr/bin/python3
# Reference values of the non-central t and chi-square distributions at 40 significant digits
# (mpmath), independent of the series and integrals the program uses.
#
# Non-central t, T = (Z + delta) / S with S = sqrt(chi2_v / v) of density
#   f_S(s) = 2 (v/2)^(v/2) / Gamma(v/2) s^(v-1) exp(-v s^2 / 2):
#   P(T <= t) = integral over s of f_S(s) Phi(t s - delta) ds,
#   P(T > t)  = integral over s of f_S(s) Phi(delta - t s) ds,
# by tanh-sinh quadrature split at the mode of f_S, at multiples of its spread, around the step of
# Phi at s = delta / t at multiples of 1/|t|, and around the peak of the integrand (found on a grid
# in ln s and refined by golden-section search) at multiples of its width; the integrand is scaled to a peak of 1 (mpmath's quadrature judges its
# convergence in absolute terms), and the quadrature's own error estimate must be below 1e-16
# relative.
# Non-central chi-square: for lambda up to 1e4 the Poisson mixture of central chi-square tails
# (mpmath's regularized incomplete gamma), summed over 80 standard deviations of the Poisson
# weights around their mode; for larger lambda the form X = (Z + sqrt(lambda))^2 + chi2_(v-1).
#
# Quantiles of the non-central t (argument "quantiles") are the roots of the small tail = target,
# by bisection to 28 digits; p is the long double the test passes.
#
# Run once:  /usr/bin/python3 noncentral_oracle.py > noncentral_oracle.txt
#            /usr/bin/python3 noncentral_oracle.py quantiles >> noncentral_oracle.txt
import mpmath as mp

mp.mp.dps = 40


def chi_density(s, v):
    if s <= 0:
        return mp.mpf(0)
    a = v / 2
    return 2 * mp.exp(a * mp.log(a) - mp.loggamma(a) + (v - 1) * mp.log(s) - v * s * s / 2)


def peak_points(logf, lo=-40, hi=12, n=3000):
    """Split points for an integrand over s > 0 with one narrow peak: its location is found on a
    grid in ln s and refined by golden-section search, its width from the curvature of logf."""
    xs = [lo + (hi - lo) * i / n for i in range(n + 1)]
    vals = [logf(mp.exp(x)) for x in xs]
    i = max(range(len(xs)), key=lambda j: vals[j])
    a, b = mp.mpf(xs[max(i - 1, 0)]), mp.mpf(xs[min(i + 1, n)])
    g = (mp.sqrt(5) - 1) / 2
    for _ in range(200):
        c, d = b - g * (b - a), a + g * (b - a)
        if logf(mp.exp(c)) > logf(mp.exp(d)):
            b = d
        else:
            a = c
    s0 = mp.exp((a + b) / 2)
    curv = mp.diff(logf, s0, 2)
    w = 1 / mp.sqrt(-curv) if curv < 0 else s0 / 10
    pts = {s0}
    for k in (0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 128, 512):
        for sgn in (-1, 1):
            if s0 + sgn * k * w > 0:
                pts.add(s0 + sgn * k * w)
    return pts, logf(s0)


def nct(t, v, delta, upper=False):
    t, v, delta = mp.mpf(t), mp.mpf(v), mp.mpf(delta)
    m = mp.sqrt(max(v - 1, 0) / v)
    sd = 1 / mp.sqrt(2 * v)
    if upper:
        arg = lambda s: delta - t * s
    else:
        arg = lambda s: t * s - delta
    logf = lambda s: mp.log(chi_density(s, v)) + mp.log(mp.ncdf(arg(s))) if s > 0 else -mp.inf
    peak, top = peak_points(logf)
    # mpmath's quad judges convergence in absolute terms: the integrand is scaled to a peak of 1.
    f = lambda s: chi_density(s, v) * mp.ncdf(arg(s)) / mp.exp(top)
    pts = {mp.mpf(0)} | peak
    for k in (-40, -20, -10, -5, -2, 0, 2, 5, 10, 20, 40):
        if m + k * sd > 0:
            pts.add(m + k * sd)
    # The step of Phi at s = delta / t, over a distance 1/|t|.
    if t != 0 and delta / t > 0:
        for k in (0, 1, 3, 10, 30, 100, 300, 1000, 3000, 10000):
            for sgn in (-1, 1):
                if delta / t + sgn * k / abs(t) > 0:
                    pts.add(delta / t + sgn * k / abs(t))
    pts = sorted(pts) + [mp.inf]
    val, err = mp.quad(f, pts, maxdegree=12, error=True)
    assert err < 1e-16 * val, (t, v, delta, upper, val, err)
    return val * mp.exp(top)


def ncx2_series(x, v, lam, upper=False):
    x, v, lam = mp.mpf(x), mp.mpf(v), mp.mpf(lam)
    h = lam / 2
    k0 = int(mp.floor(h))
    sd = int(mp.sqrt(h)) + 1
    total = mp.mpf(0)
    for j in range(max(0, k0 - 80 * sd), k0 + 80 * sd + 1):
        w = mp.exp(-h + j * mp.log(h) - mp.loggamma(j + 1)) if h > 0 else mp.mpf(1 if j == 0 else 0)
        a = v / 2 + j
        g = mp.gammainc(a, x / 2, mp.inf, regularized=True) if upper else mp.gammainc(a, 0, x / 2, regularized=True)
        total += w * g
    return total


def ncx2_integral(x, v, lam, upper=False):
    # X = (Z + mu)^2 + Y, Y ~ chi2_(v - 1), v > 1.
    x, v, lam = mp.mpf(x), mp.mpf(v), mp.mpf(lam)
    mu = mp.sqrt(lam)
    k = v - 1
    dens = lambda y: mp.exp((k / 2 - 1) * mp.log(y) - y / 2 - (k / 2) * mp.log(2) - mp.loggamma(k / 2))
    if upper:
        inner = lambda y: mp.ncdf(mu - mp.sqrt(x - y)) + mp.ncdf(-mp.sqrt(x - y) - mu)
        tail = mp.gammainc(k / 2, x / 2, mp.inf, regularized=True)
    else:
        inner = lambda y: mp.ncdf(mp.sqrt(x - y) - mu) - mp.ncdf(-mp.sqrt(x - y) - mu)
        tail = 0
    pts = [mp.mpf(0), k, 2 * k, 5 * k, 20 * k, 60 * k + 200, x]
    return mp.quad(lambda y: dens(y) * inner(y), [p for p in pts if p <= x]) + tail


NCT = [
    (3, 20, 2), (2, 10, 1), (1, 5, -3), (90, 2.5, 100), (-40, 100, 0.5), (10000, 10, 10000),
    (5000, 3, 5000), (1000000, 1, 1000000), (1000100, 1000000, 1000000), (75, 1000000, 50),
    (0.5, 1, 40), (1, 10, 40), (50, 7, 40), (100, 10, 40), (39, 10000, 40), (0.75, 0.25, 1.5),
    (-2, 1, 3), (12, 4, 0.5), (-1, 30, -2), (3, 2, 2),
    # the step of the normal factor away from the peak of the integrand
    (5600, 3, 5000), (4500, 3, 5000), (1100000, 10, 1000000), (95, 10, 100),
    # a narrow step of the normal factor beside the density: the chi probability plus a correction
    (9500, 20, 10000), (105, 20, 100), (70, 20, 100), (41.5, 20, 100), (-310, 5, -300), (40, 1, 38),
    (60, 0.5, 50), (1000, 1000, 1000), (1415, 100000, 1414), (95000, 100000, 100000),
    # tails across 0 from delta
    (-3, 20, 3), (-3, 10, 20), (-4, 1000, 3), (-1.5, 1000, 6), (3, 1000, -3), (-2, 100000, 3),
]
# Added separately (same functions): tails across 0 near 1e-3.
NCT_ACROSS = [(-0.3, 10, 1), (-2, 1, 2), (-2, 1000, 1), ('-2.590290616304', 100000, 0.5)]
# Added separately (same functions): small tails on delta's side of 0, which the series sums
# directly, and tails whose terms it would lose to underflow.
NCT_DIRECT = [
    (0.5, 20, 10), (3, 20, 10), (1.3, 3, 8), (9.3, 100, 2), (0.5, 8, 8), (1, 1, 20), (0.3, 0.5, 6),
    (0.1, 5, 30), (2, 50, 37), (0.001, 20, 10),
]
NCX2 = [
    (10010, 10, 10000), (2, 10, 100), (400, 10, 100), (1e-6, 0.5, 1), (400, 200, 5),
    (9, 3, 4), (0.5, 2, 0.25), (30, 1, 12), (0.5, 0.25, 1.5),
]
NCX2_LARGE = [(100700, 10, 100000), (995000, 10, 1000000), (1000000, 3, 1000000), (100000010, 10, 100000000)]

NCT_QUANTILES = [
    # (p, v, delta): t with P(T <= t) = p
    (0.95, 10, 1.5), (0.05, 20, -2), (0.3, 3, 6), (0.9, 1, 0.5), (0.99999, 8, 3), ('1e-6', 1000, -10),
    ('1e-6', 30, -10), (0.95, 10, 50), (0.5, 3, 5000), ('1e-10', 10, 2), (0.99, 1000000, 1000000),
    (0.975, 2.5, -100),
    ('1e-12', 100000, 3), ('0.999999999999', 20, -5), (0.9995, 10, 50),
    # where the start is delta / S corrected for Z
    ('1e-6', 10, 50), (0.3, 4, -20), (0.999, 200, 15),
]
# Far upper quantiles of heavy tails: (q, v, delta), t with P(T > t) = q.
NCT_FAR_QUANTILES = [('1e-12', 0.5, 20), ('1e-9', 1, 20)]


def nct_quantile(p, v, delta):
    """The t with P(T <= t) = p: bracketed by doubling steps, then bisection to 30 digits."""
    with mp.workprec(64):
        p = +mp.mpf(p)
    lower = p < 0.5
    target = p if lower else 1 - p
    g = (lambda t: nct(t, v, delta) - target) if lower else (lambda t: target - nct(t, v, delta, True))
    a = b = mp.mpf(delta)
    step = max(mp.mpf(1), abs(a) / 8)
    while g(a) > 0:
        b, a, step = a, a - step, step * 2
    while g(b) < 0:
        a, b, step = b, b + step, step * 2
    for _ in range(200):
        m = (a + b) / 2
        if g(m) < 0:
            a = m
        else:
            b = m
        if b - a <= abs(m) * mp.mpf(10) ** -28:
            break
    return (a + b) / 2


def nct_far_upper_quantile(q, v, delta):
    """The t with P(T > t) = q far in a heavy upper tail, where S must be tiny: with
    P(S <= s) = (v s^2 / 2)^(v/2) / Gamma(v/2 + 1) (1 + O(s^2)),
    P(T > t) = E[(delta + Z)_+^v] (v / (2 t^2))^(v/2) / Gamma(v/2 + 1) (1 + O(1/t^2)), solved for t
    (the neglected terms are of relative order ((delta + |Z|) / t)^2, below 1e-18 here)."""
    with mp.workprec(64):
        q = +mp.mpf(q)
    v, delta = mp.mpf(v), mp.mpf(delta)
    moment = mp.quad(lambda z: mp.npdf(z) * (delta + z) ** v, [-delta, -10, 0, 10, mp.inf])
    return mp.sqrt(v / 2) * (moment / (q * mp.gamma(v / 2 + 1))) ** (1 / v)


if __name__ == '__main__':
    import sys
    if len(sys.argv) > 1 and sys.argv[1] == 'quantiles':
        for p, v, d in NCT_QUANTILES:
            print(f"nct quantile p={p} v={v} delta={d} t={mp.nstr(nct_quantile(p, v, d), 22)}", flush=True)
        for q, v, d in NCT_FAR_QUANTILES:
            print(f"nct upper quantile q={q} v={v} delta={d} t={mp.nstr(nct_far_upper_quantile(q, v, d), 22)}", flush=True)
        sys.exit()
    for t, v, d in NCT + NCT_ACROSS + NCT_DIRECT:
        print(f"nct t={t} v={v} delta={d} lower={mp.nstr(nct(t, v, d), 22)} upper={mp.nstr(nct(t, v, d, True), 22)}", flush=True)
    for x, v, l in NCX2:
        print(f"ncx2 x={x} v={v} lambda={l} lower={mp.nstr(ncx2_series(x, v, l), 22)} "
              f"upper={mp.nstr(ncx2_series(x, v, l, True), 22)}", flush=True)
    for x, v, l in NCX2_LARGE:
        print(f"ncx2 x={x} v={v} lambda={l} lower={mp.nstr(ncx2_integral(x, v, l), 22)} "
              f"upper={mp.nstr(ncx2_integral(x, v, l, True), 22)}", flush=True)
