#!/usr/bin/python3
# Reference values for the long double routines the calculators print from (precise.h,
# incomplete.h) and for the far tails of the double-precision routines: mpmath at 40 and more
# significant digits, independent of the program's series, fractions and integrals.
#
# Arguments are the long doubles the tests pass: decimal texts rounded to 64-bit significands
# (arg), or dyadic fractions k / 2^63, whose complement 1 - x is exact in long double as well.
#
# - Incomplete beta and gamma functions: mpmath's regularized betainc and gammainc at 60 digits;
#   for shapes above 1e4 the densities are integrated (distributions_oracle.py).
# - Quantiles: the roots of the small tail = target, bisected on ln x to 34 digits.
# - Non-central t: T = (Z + delta) / S, S = sqrt(chi2_v / v); for s > 0 and w = Z + delta,
#     P(T > s)  = integral over w > 0 of phi(w - delta) P(S <= w/s) dw,
#     P(T <= s) = Phi(-delta) + integral over w > 0 of phi(w - delta) P(S > w/s) dw,
#   and the mirror image for t < 0. The quadrature (tanh-sinh, mpmath) is split at the integrand's
#   peak (found on a grid in ln w and refined by golden-section search) at multiples of its width,
#   across the step of P(S <= w/s) at w = s at multiples of its width s / sqrt(2 v), and at the
#   centre of the normal factor; its own error estimate must be below 1e-30 of the value.
# - Studentized range far below 1e-28: P(Q < q) = r (2 pi)^(-(r-1)/2) r^(-1/2) E[S^(r-1)] q^(r-1)
#   (1 + O(q^2)), the leading term of the range of r normals, P(R < w) = r w^(r-1) integral of
#   phi^r + O(w^(r+1)), averaged over S; at q = 1e-10 the neglected terms are below 1e-19.
# - Binomial: sums of exact terms where n is small, else mpmath's betainc at 60 digits.
#
# Run once:  python3 precise_oracle.py > precise_oracle.txt; python3 precise_oracle.py random for the
# random far-tail sample (appended to the same file).
# The tests copy the values printed here as literals.
import sys

import mpmath as mp

sys.path.insert(0, __import__('os').path.dirname(__file__))
import distributions_oracle as D  # noqa: E402

mp.mp.dps = 40
arg = D.arg


def s(x):
    return mp.nstr(mp.mpf(x), 22, min_fixed=-5, max_fixed=10) + 'L'


def dyadic(x):
    """The dyadic fraction k / 2^63 nearest x (for 0 < x < 1), as (text, value)."""
    k = int(mp.nint(mp.mpf(x) * 2 ** 63))
    v = mp.mpf(k) / 2 ** 63
    return mp.nstr(v, 60), v


# ---- incomplete beta and gamma ------------------------------------------------------------------

def beta_tails(a, b, x, y):
    with mp.workdps(60):
        if a + b > 2e4 and a > 1 and b > 1:
            return D.beta_tails_large(x, a, b)
        return mp.betainc(a, b, 0, x, regularized=True), mp.betainc(b, a, 0, y, regularized=True)


def gamma_tails(a, x):
    with mp.workdps(60):
        if a > 1e4:
            return D.gamma_tails_large(x, a)
        return mp.gammainc(a, 0, x, regularized=True), mp.gammainc(a, x, mp.inf, regularized=True)


# ---- quantiles ----------------------------------------------------------------------------------

def upper_root(tail, q, start=1, tol=mp.mpf(10) ** -34):
    """x > 0 with tail(x) = q for a decreasing tail, bisected on ln x to tol."""
    q = mp.mpf(q)
    g = lambda lx: mp.log(tail(mp.exp(lx))) - mp.log(q)
    a = b = mp.log(mp.mpf(start))
    step = mp.mpf(1)
    while g(a) < 0:
        b, a, step = a, a - step, step * 2
    step = mp.mpf(1)
    while g(b) > 0:
        a, b, step = b, b + step, step * 2
    for _ in range(400):
        m = (a + b) / 2
        if g(m) > 0:
            a = m
        else:
            b = m
        if b - a < tol:
            break
    return mp.exp((a + b) / 2)


def f_upper(f, d1, d2):
    x = d1 * f / (d1 * f + d2)
    y = d2 / (d1 * f + d2)
    return beta_tails(d1 / 2, d2 / 2, x, y)[1]


def t_upper(t, v):
    """P(T > t), t > 0."""
    x = v / (v + t * t)
    y = t * t / (v + t * t)
    return beta_tails(v / 2, mp.mpf(1) / 2, x, y)[0] / 2


def chi2_upper(x, v):
    return gamma_tails(v / 2, x / 2)[1]


# ---- non-central t ----------------------------------------------------------------------------

def reg_gamma(a, y, lower):
    """P(a, y) (lower) or Q(a, y). Above a = 1e4 mpmath's series for P gives up: P(a, y) =
    y^a e^-y / Gamma(a + 1) 1F1(1; a + 1; y) (positive terms) below the centre, and Q from mpmath
    above it, or 1 - P near the centre where mpmath's expansion of Q does not converge either (Q is
    not small there)."""
    if a <= 1e4:
        return mp.gammainc(a, 0, y, regularized=True) if lower else mp.gammainc(a, y, mp.inf, regularized=True)
    series = lambda: mp.exp(a * mp.log(y) - y - mp.loggamma(a + 1)) * mp.hyp1f1(1, a + 1, y, maxterms=10 ** 7)
    if y < a:
        p = series()
        return p if lower else 1 - p
    try:
        q = mp.gammainc(a, y, mp.inf, regularized=True)
    except mp.libmp.libhyper.NoConvergence:
        q = 1 - series()
    return 1 - q if lower else q


def nct_integral(m, s_, v, increasing):
    """Integral over w > 0 of phi(w - m) G(w / s), G = P(S <= .) or P(S > .)."""
    a = v / 2

    def logf(w):
        y = a * (w / s_) ** 2
        g = reg_gamma(a, y, increasing)
        if g <= 0:
            return -mp.inf
        return -(w - m) ** 2 / 2 + mp.log(g)

    # Peak of ln(integrand) on a grid in ln w, refined by golden-section search.
    grid = [mp.mpf(2) ** (mp.mpf(k) / 16) for k in range(-16 * 80, 16 * 80)]
    if m > 0:
        grid += [m + mp.mpf(k) / 8 for k in range(-320, 321) if m + mp.mpf(k) / 8 > 0]
    grid = sorted(grid)
    vals = [logf(w) for w in grid]
    i = max(range(len(grid)), key=lambda j: vals[j])
    lo, hi = grid[max(i - 1, 0)], grid[min(i + 1, len(grid) - 1)]
    gr = (mp.sqrt(5) - 1) / 2
    for _ in range(200):
        c, d = hi - gr * (hi - lo), lo + gr * (hi - lo)
        if logf(c) > logf(d):
            hi = d
        else:
            lo = c
    peak = (lo + hi) / 2
    top = logf(peak)
    h = peak * mp.mpf(10) ** -6
    curv = (logf(peak + h) - 2 * top + logf(peak - h)) / h ** 2
    width = 1 / mp.sqrt(-curv) if curv < 0 else peak / 10
    pts = {mp.mpf(0), peak}
    for k in [mp.mpf(2) ** j for j in range(-3, 9)]:
        for sg in (-1, 1):
            for p in (peak + sg * k * width, s_ * mp.exp(sg * k / mp.sqrt(2 * v)), m + sg * k):
                if p > 0:
                    pts.add(p)
    pts.add(s_)
    pts = sorted(pts) + [mp.inf]
    f = lambda w: mp.exp(logf(w) - top)
    val, err = mp.quad(f, pts, error=True, maxdegree=10)
    assert err <= mp.mpf(10) ** -30 * val, (m, s_, v, increasing, val, err)
    return val * mp.exp(top) / mp.sqrt(2 * mp.pi)


def nct_upper(t, v, delta):
    """P(T > t). Beyond |delta| = 1e30, T = (Z + delta) / S is delta / S to a relative 1e-30 and
    P(T > t) = P(S < delta / t) (t of delta's sign; 0 or 1 otherwise)."""
    t, v, delta = mp.mpf(t), mp.mpf(v), mp.mpf(delta)
    if abs(delta) > 1e30:
        if (t > 0) != (delta > 0):
            return mp.mpf(1) if delta > 0 else mp.mpf(0)
        y = v / 2 * (delta / t) ** 2
        below = mp.gammainc(v / 2, 0, y, regularized=True)
        return below if delta > 0 else 1 - below
    if t == 0:
        return mp.ncdf(delta)
    if t > 0:
        return nct_integral(delta, t, v, True)
    return mp.ncdf(delta) + nct_integral(-delta, -t, v, False)


def nct_lower(t, v, delta):
    return nct_upper(-mp.mpf(t), v, -mp.mpf(delta))


def nct_upper_quantile(q, v, delta):
    """t with P(T > t) = q, q <= 1/2: positive where q is below P(T > 0) = Phi(delta)."""
    q = mp.mpf(q)
    if abs(delta) > 1e30 and delta > 0:
        # P(S < delta / t) = q: t = delta / s_q.
        y = mp.findroot(lambda u: mp.gammainc(v / 2, 0, u, regularized=True) - q, v / 2 * 0.4)
        return delta / mp.sqrt(2 * y / v)
    if q < mp.ncdf(delta):
        return upper_root(lambda t: nct_upper(t, v, delta), q, max(mp.mpf(delta), 1))
    # t = -u: P(T > -u) grows with u, so its reciprocal falls.
    return -upper_root(lambda u: 1 / nct_upper(-u, v, delta), 1 / q)


# ---- studentized range ------------------------------------------------------------------------

def srange_small(q, v, r):
    q, r = mp.mpf(q), mp.mpf(r)
    c = r * (2 * mp.pi) ** (-(r - 1) / 2) / mp.sqrt(r)
    if v == 'inf':
        moment = 1
    else:
        v = mp.mpf(v)
        moment = (2 / v) ** ((r - 1) / 2) * mp.gamma((v + r - 1) / 2) / mp.gamma(v / 2)
    return c * moment * q ** (r - 1)


# ---- output -----------------------------------------------------------------------------------

def section(title):
    print(f"// {title}")


def far_tail_sample():
    """A seeded random sample of far-tail arguments of each function, with their references. The
    arguments are found roughly (a relative 1e-4, then rounded); the references are computed at
    them to full precision."""
    import random
    rnd = random.Random(3233)
    e = lambda lo, hi: '%.4g' % 10 ** rnd.uniform(lo, hi)
    rough = mp.mpf(10) ** -4
    section("random far tails, t: t, v, P(T > t)")
    for _ in range(6):
        v = e(-0.5, 4)
        t = '%.6g' % (upper_root(lambda x: t_upper(x, arg(v)), mp.mpf(10) ** rnd.uniform(-280, -20), tol=rough) *
                      rnd.uniform(0.9, 1.1))
        print(f"{{{t}L, {v}L, {s(t_upper(arg(t), arg(v)))}}},")
    section("random far tails, chi-square: x, v, P(X2 > x)")
    for _ in range(6):
        v = e(-0.5, 5)
        x = '%.8g' % (upper_root(lambda y: chi2_upper(y, arg(v)), mp.mpf(10) ** rnd.uniform(-280, -20), arg(v), tol=rough))
        print(f"{{{x}L, {v}L, {s(chi2_upper(arg(x), arg(v)))}}},")
    section("random far tails, F: f, v1, v2, P(F > f)")
    for _ in range(6):
        d1, d2 = int(10 ** rnd.uniform(0, 5)), int(10 ** rnd.uniform(0, 5))
        f = '%.8g' % upper_root(lambda y: f_upper(y, mp.mpf(d1), mp.mpf(d2)), mp.mpf(10) ** rnd.uniform(-280, -20),
                                tol=rough)
        print(f"{{{f}L, {d1}, {d2}, {s(f_upper(arg(f), mp.mpf(d1), mp.mpf(d2)))}}},")
    section("random far tails, non-central t: t, v, delta, P(T > t)")
    for _ in range(6):
        # Far out on either side: delta plus a far quantile of the central t, or its mirror image.
        v, d = e(-0.5, 3), ('-' if rnd.random() < 0.5 else '') + e(-1, 2)
        far = upper_root(lambda x: t_upper(x, arg(v)), mp.mpf(10) ** rnd.uniform(-200, -20), tol=rough)
        t = '%.6g' % (arg(d) + far if rnd.random() < 0.5 else arg(d) - far)
        print(f"{{{t}L, {v}L, {d}L, {s(nct_upper(arg(t), arg(v), arg(d)))}}},")


def table_beta():
    section("beta: a, b, x (dyadic), I_x(a, b), 1 - I_x(a, b)")
    for a, b, x in [('0.5', '1e6', 5e-7), ('2', '1e6', 2e-6), ('15', '1e5', 1.5e-4), ('5', '1e7', 9.47e-7),
                    ('5', '1e7', 1e-5), ('1e9', '1e9', 0.5000033541), ('1e7', '200', 0.99998), ('0.002', '630', 5e-4),
                    ('12', '417244', 2.97e-5), ('0.5', '0.5', 0.999), ('3000', '0.5', 0.99911), ('1000', '2', 0.9966),
                    ('0.00513568', '10.4404', 0.2), ('1.75e6', '0.5', 0.9999997), ('0.005', '0.5', 6e-8),
                    ('0.005', '0.5', 1e-3), ('0.005', '0.5', 0.3)]:
        xt, xv = dyadic(x)
        A, B = arg(a), arg(b)
        lo, up = beta_tails(A, B, xv, 1 - xv)
        print(f"{{{a}L, {b}L, {xt}L, {s(lo)}, {s(up)}}},")


def table_gamma():
    section("gamma: a, x, P(a, x), Q(a, x)")
    for a, x in [('0.01', '0.81'), ('0.125', '2'), ('5', '94.44271909999159'), ('200', '765.685424949238'),
                 ('50', '1e-5'), ('10', '1e-30'), ('1e5', '99936.75444679664'), ('1e9', '999968377.2233983'),
                 ('2e10', '20000100000'), ('1e12', '1000010000000'), ('2e10', '19000000000')]:
        A, X = arg(a), arg(x)
        lo, up = gamma_tails(A, X)
        print(f"{{{a}L, {x}L, {s(lo)}, {s(up)}}},")


def table_t():
    section("t: t, v, P(T > t)")
    for t, v in [('1e4000', '0.01'), ('1e100', '0.01'), ('-403.429', '0.01'), ('-1e30', '0.01'), ('38.5', '1e6'),
                 ('1e150', '3'), ('-2', '200'), ('1.5', '0.3')]:
        T, V = arg(t), arg(v)
        up = t_upper(T, V) if T > 0 else 1 - t_upper(-T, V)
        print(f"{{{t}L, {v}L, {s(up)}}},")


def table_f():
    section("F: f, v1, v2, P(F > f)")
    for f, d1, d2 in [('1.1176775', 30, 1000000), ('1e-20', 2, 3500000), ('1e300', 2, 2), ('1e-300', 7, 1),
                      ('3.33', 5, 10), ('1.0000000001', 3500000, 3500000)]:
        print(f"{{{f}L, {d1}, {d2}, {s(f_upper(arg(f), mp.mpf(d1), mp.mpf(d2)))}}},")


def table_f_quantile():
    section("F upper quantile: q, v1, v2, f with P(F > f) = q")
    rows = [('1e-8', 6, 1), ('1e-10', 4, 1), ('1e-6', 2, 2), ('1e-16', 2, 2), ('1e-300', 2, 2), ('1e-15', 2, 2),
            ('1e-8', 1, 1), ('1e-10', 1, 1), ('1e-15', 3500000, 1), ('1e-300', 6, 1), ('1e-300', 4, 1),
            ('1e-19', 200, 1), ('1e-300', 200, 3), ('1e-5', 1, 1), ('1e-19', 7, 3), ('1e-5', 200, 2),
            ('1e-19', 2, 3), ('0.05', 5, 10), ('0.3', 30000, 40000), ('3.2e-160', 275, 12)]
    for q, d1, d2 in rows:
        print(f"{{{q}L, {d1}, {d2}, {s(upper_root(lambda f: f_upper(f, mp.mpf(d1), mp.mpf(d2)), arg(q)))}}},")


def table_t_quantile():
    section("t upper quantile: q, v, t with P(T > t) = q")
    for q, v in [('5.8e-164', '2.18'), ('1e-300', '1'), ('0.05', '10'), ('1e-12', '3'), ('0.01', '0.3'),
                 ('6.77375e-164', '2.10591'), ('1e-200', '3'), ('1e-250', '4.15814'), ('1e-40', '0.5'),
                 ('1e-3', '0.01'), ('1e-40', '0.01')]:
        print(f"{{{q}L, {v}L, {s(upper_root(lambda t: t_upper(t, arg(v)), arg(q)))}}},")


def table_chi2_quantile():
    section("chi-square upper quantile: q, v, x with P(X2 > x) = q")
    for q, v in [('7.004e-8', '2621'), ('1e-300', '3'), ('0.01', '200000'), ('1e-20', '0.5'), ('1e-100', '1e6')]:
        print(f"{{{q}L, {v}L, {s(upper_root(lambda x: chi2_upper(x, arg(v)), arg(q), arg(v)))}}},")


def table_nct():
    section("non-central t: t, v, delta, P(T > t), P(T <= t)")
    for t, v, d in [('5.78e100', '3', '5'), ('-2.5e277', '3', '5'), ('2.5e277', '10', '-5'), ('1.6e300', '10', '1e300'),
                    ('0.784034962', '6127.71', '0.757951'), ('-8.764879001', '15', '-26.3269'),
                    ('11858.12456', '4.38347', '-0.0192269'), ('0.0101091', '651922', '-8.37058'),
                    ('9.3', '100', '2'), ('1.3', '3', '8'),
                    ('-0.0168004', '0.211398', '-27.1013'), ('3', '20', '2'), ('1e-10', '5', '1')]:
        print(f"{{{t}L, {v}L, {d}L, {s(nct_upper(arg(t), arg(v), arg(d)))}, {s(nct_lower(arg(t), arg(v), arg(d)))}}},")


def table_nct_quantile():
    section("non-central t upper quantile: q, v, delta, t with P(T > t) = q")
    for q, v, d in [('4.4e-40', '2.82', '0.27'), ('1e-300', '10', '-50'), ('1e-300', '10', '10000'),
                    ('0.05', '10', '1e300'), ('0.05', '10', '1.5'), ('1e-5', '8', '3'), ('1e-12', '0.5', '20')]:
        print(f"{{{q}L, {v}L, {d}L, {s(nct_upper_quantile(arg(q), arg(v), arg(d)))}}},")


def table_binomial():
    section("binomial: y, n, p, P(Y = y), P(Y > y), P(Y <= y)")
    for y, n, p in [(999999, 1000000, '0.999999'), (1073741823, 2147483647, '0.5'), (1073700000, 2147483647, '0.5'),
                    (600000000, 2147483647, '0.28'), (0, 10, '1e-300'), (5, 10, '0.5'), (3, 10, '0.001')]:
        with mp.workdps(60):
            P = arg(p)
            if n <= 100:
                pmf = lambda k: mp.binomial(n, k) * P ** k * (1 - P) ** (n - k)
                le = mp.fsum(pmf(k) for k in range(y + 1))
                gt = mp.fsum(pmf(k) for k in range(y + 1, n + 1))
                eq = pmf(y)
            else:
                eq = mp.exp(mp.loggamma(n + 1) - mp.loggamma(y + 1) - mp.loggamma(n - y + 1) + y * mp.log(P) +
                            (n - y) * mp.log1p(-P))
                gt, le = beta_tails(mp.mpf(y + 1), mp.mpf(n - y), P, 1 - P)
        print(f"{{{y}, {n}, {p}L, {s(eq)}, {s(gt)}, {s(le)}}},")


def table_srange():
    section("studentized range far below 1e-28: q, v, r, P(Q < q)")
    for q, v, r in [('1e-10', '10', 3), ('1e-10', '2', 5), ('1e-12', '1', 3), ('1e-8', 'inf', 4), ('1e-9', '60', 10)]:
        print(f"{{{q}L, {v}, {r}, {s(srange_small(arg(q), v if v == 'inf' else arg(v), r))}}},")
    section("studentized range quantile of two means, Q = sqrt(2) |T|: p, v, q with P(Q < q) = p")
    for p, v in [('0.9', 'inf'), ('0.95', '10'), ('0.99', '1'), ('0.5', '3')]:
        P = arg(p)
        if v == 'inf':
            q = 2 * mp.erfinv(P)
        else:
            q = mp.sqrt(2) * upper_root(lambda t: t_upper(t, arg(v)), (1 - P) / 2)
        print(f"{{{p}L, {v}, {s(q)}}},")


TABLES = {'beta': table_beta, 'gamma': table_gamma, 't': table_t, 'f': table_f, 'f_quantile': table_f_quantile, 't_quantile': table_t_quantile,
          'chi2_quantile': table_chi2_quantile, 'nct': table_nct, 'nct_quantile': table_nct_quantile,
          'binomial': table_binomial, 'srange': table_srange, 'random': far_tail_sample}

if __name__ == '__main__':
    # Every table by default, or those named (the non-central t tables take tens of minutes).
    for name in sys.argv[1:] or [n for n in TABLES if n != 'random']:
        TABLES[name]()
