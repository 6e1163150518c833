#!/usr/bin/python3
# Reference values of the central distributions at 40 significant digits (mpmath): normal, Student
# t, chi-square, F, gamma, beta, binomial and Poisson, their complements and quantiles, in the body,
# in the tails and at extreme parameters.
#
# Distribution functions come from mpmath's normal distribution function and its regularized
# incomplete gamma and beta functions (the small tail is always computed directly); binomial and
# Poisson probabilities also from exact sums of their terms where those are few. Quantiles are the
# roots of the small tail = target, bracketed by doubling steps and solved by bisection in mpmath
# arithmetic to 30 digits.
#
# Arguments are the long doubles the tests pass (decimal texts rounded to 64-bit significands).
#
# Run once:  /usr/bin/python3 distributions_oracle.py > distributions_oracle.txt
#            /usr/bin/python3 distributions_oracle.py extras >> distributions_oracle.txt
# The tests copy the values printed here as literals.
import mpmath as mp

mp.mp.dps = 40


def s(x):
    return mp.nstr(mp.mpf(x), 25, min_fixed=-5, max_fixed=10)


def ld(x):
    # A C++ long double literal.
    t = s(x)
    return t + 'L'


def arg(x):
    # An argument as the program reads it: the decimal text rounded to a 64-bit significand, the
    # long double its C++ literal denotes (near 1, 1 - p depends on that rounding).
    with mp.workprec(64):
        return +mp.mpf(x)


# ---- large parameters --------------------------------------------------------------------------
# mpmath's incomplete gamma and beta functions do not converge for parameters in the thousands and
# beyond; there the densities are integrated instead, by tanh-sinh quadrature split around the
# peak of the integrand on the interval (the mode, or the end nearer to it) at multiples of its
# width, with the integrand scaled to a peak of 1.

def peaked_integral(logf, dlogf, d2logf, a, b, mode):
    """Integral of exp(logf) over [a, b] for a concave logf with its maximum at mode."""
    top = min(max(mode, a), b)
    curv = -d2logf(top)
    slope = abs(dlogf(top)) if top != mode else 0
    w = 1 / mp.sqrt(curv) if curv > 0 else mp.mpf(1)
    if slope > 0:
        w = min(w, 1 / slope)
    pts = {a, b, top}
    for k in [mp.mpf(2) ** j for j in range(-2, 14)]:
        for x in (top - k * w, top + k * w):
            if a < x < b:
                pts.add(x)
    peak = logf(top)
    val = mp.quad(lambda t: mp.exp(logf(t) - peak), sorted(pts))
    return val * mp.exp(peak)


def gamma_tails_large(x, a):
    lg = mp.loggamma(a)
    logf = lambda t: (a - 1) * mp.log(t) - t - lg
    d1 = lambda t: (a - 1) / t - 1
    d2 = lambda t: -(a - 1) / t ** 2
    lo = peaked_integral(logf, d1, d2, mp.mpf(0), x, a - 1)
    up = peaked_integral(logf, d1, d2, x, mp.inf, a - 1)
    return lo, up


def beta_tails_large(x, p, q):
    lb = mp.loggamma(p) + mp.loggamma(q) - mp.loggamma(p + q)
    logf = lambda t: (p - 1) * mp.log(t) + (q - 1) * mp.log(1 - t) - lb
    d1 = lambda t: (p - 1) / t - (q - 1) / (1 - t)
    d2 = lambda t: -(p - 1) / t ** 2 - (q - 1) / (1 - t) ** 2
    mode = (p - 1) / (p + q - 2)
    return peaked_integral(logf, d1, d2, mp.mpf(0), x, mode), peaked_integral(logf, d1, d2, x, mp.mpf(1), mode)


def incgamma(a, x):
    """(P(a, x), Q(a, x))."""
    if a > 1000:
        return gamma_tails_large(x, a)
    return mp.gammainc(a, 0, x, regularized=True), mp.gammainc(a, x, mp.inf, regularized=True)


def incbeta(x, p, q, y=None):
    """(I_x(p, q), 1 - I_x(p, q)); y = 1 - x when given exactly."""
    y = 1 - x if y is None else y
    if p + q > 2000 and p > 1 and q > 1:
        return beta_tails_large(x, p, q)
    return mp.betainc(p, q, 0, x, regularized=True), mp.betainc(q, p, 0, y, regularized=True)


# ---- distribution functions (lower, upper) -----------------------------------------------------

def normal(x):
    x = arg(x)
    return mp.ncdf(x), mp.ncdf(-x)


def student(t, df):
    t, df = arg(t), arg(df)
    half = incbeta(df / (df + t * t), df / 2, mp.mpf(1) / 2, t * t / (df + t * t))[0] / 2
    return (half, 1 - half) if t < 0 else (1 - half, half)


def chi2(x, df):
    x, df = arg(x), arg(df)
    return incgamma(df / 2, x / 2)


def fdist(f, d1, d2):
    f, d1, d2 = arg(f), arg(d1), arg(d2)
    x = d1 * f / (d1 * f + d2)
    y = d2 / (d1 * f + d2)
    return incbeta(x, d1 / 2, d2 / 2, y)


def gamma_p(x, a):
    x, a = arg(x), arg(a)
    return incgamma(a, x)


def beta(x, a, b):
    x, a, b = arg(x), arg(a), arg(b)
    return incbeta(x, a, b)


def binomial(y, n, p):
    # P(Y = y), P(Y > y), P(Y <= y)
    y, n, p = int(y), int(n), arg(p)
    pmf = lambda k: mp.binomial(n, k) * p ** k * (1 - p) ** (n - k)
    if n <= 3000:
        le = mp.fsum(pmf(k) for k in range(0, y + 1))
        gt = mp.fsum(pmf(k) for k in range(y + 1, n + 1))
    else:
        gt, le = incbeta(p, mp.mpf(y + 1), mp.mpf(n - y))
    return pmf(y), gt, le


def poisson(k, mean):
    # P(Y = k), P(Y > k), P(Y <= k)
    k, m = int(k), arg(mean)
    pmf = mp.exp(-m + k * mp.log(m) - mp.loggamma(k + 1))
    gt, le = incgamma(mp.mpf(k + 1), m)
    return pmf, gt, le


# ---- quantiles -------------------------------------------------------------------------------

def solve(tail, target, start, increasing, positive=False):
    """The x with tail(x) = target, tail monotone (increasing or decreasing in x)."""
    target = mp.mpf(target)
    g = (lambda x: tail(x) - target) if increasing else (lambda x: target - tail(x))
    a = b = mp.mpf(start)
    step = max(mp.mpf(1), abs(a) / 8)
    if positive:
        while g(a) > 0:
            b, a = a, a / 2
        while g(b) < 0:
            a, b = b, b * 2
    else:
        while g(a) > 0:
            b, a, step = a, a - step, step * 2
        while g(b) < 0:
            a, b, step = b, b + step, step * 2
    for _ in range(400):
        m = (a + b) / 2 if not positive else mp.sqrt(a * b)
        if g(m) < 0:
            a = m
        else:
            b = m
        if abs(b - a) <= abs(m) * mp.mpf(10) ** -32:
            break
    return (a + b) / 2


def student_quantile(p, df):
    p = arg(p)
    if p < 0.5:
        return solve(lambda t: student(t, df)[0], p, -1, True)
    return solve(lambda t: student(t, df)[1], 1 - p, 1, False)


def chi2_quantile(p, df, upper=False):
    """x with P(X <= x) = p, or with P(X > x) = p when upper."""
    p = arg(p)
    lower_p = 1 - p if upper else p
    if lower_p < 0.5:
        return solve(lambda x: chi2(x, df)[0], p if not upper else 1 - p, df, True, positive=True)
    return solve(lambda x: chi2(x, df)[1], p if upper else 1 - p, df, False, positive=True)


def f_quantile(p, d1, d2, upper=False):
    """f with P(F <= f) = p, or with P(F > f) = p when upper."""
    p = arg(p)
    lower_p = 1 - p if upper else p
    if lower_p < 0.5:
        return solve(lambda f: fdist(f, d1, d2)[0], p if not upper else 1 - p, 1, True, positive=True)
    return solve(lambda f: fdist(f, d1, d2)[1], p if upper else 1 - p, 1, False, positive=True)


def gamma_quantile(p, a):
    p = arg(p)
    if p < 0.5:
        return solve(lambda x: gamma_p(x, a)[0], p, a, True, positive=True)
    return solve(lambda x: gamma_p(x, a)[1], 1 - p, a, False, positive=True)


def normal_quantile(p):
    p = arg(p)
    if p < 0.5:
        return -mp.sqrt(2) * mp.erfinv(1 - 2 * p) if p > mp.mpf(10) ** -30 else solve(lambda x: mp.ncdf(x), p, -1, True)
    return solve(lambda x: mp.ncdf(-x), 1 - p, 1, False)


# ---- cases ------------------------------------------------------------------------------------

def section(title):
    print(f"// {title}")


def extras():
    section("ln Gamma(500000) - ln Gamma(499999.5)")
    print(ld(mp.loggamma(500000) - mp.loggamma(arg('499999.5'))))
    section("chi-square, 50 df: P(X <= 1e-20)")
    print(ld(chi2('1e-20', 50)[0]))


if __name__ == '__main__':
    import sys
    if len(sys.argv) > 1 and sys.argv[1] == 'extras':
        extras()
        sys.exit()
    section("normal: x, P(Z <= x), P(Z > x)")
    for x in ['0', '1.96', '-1.5', '0.3', '2.5', '6', '-3', '-5', '-7.07', '-7.072', '-20', '-37.5', '-38.5',
              '-40', '-150', '8.5']:
        lo, up = normal(x)
        print(f"{{{x}L, {ld(lo)}, {ld(up)}}},")
    section("normal quantile: p, Phi^-1(p)")
    for p in ['0.975', '0.6', '0.3', '0.075', '0.925', '0.02', '0.99', '1e-5', '1e-20', '1e-300', '1e-320', '1e-4000']:
        print(f"{{{p}L, {ld(normal_quantile(p))}}},")
    for p in [1 - mp.mpf(2) ** -40, 1 - mp.mpf(2) ** -62]:
        print(f"{{1 - 0x1p-{int(-mp.log(1 - p, 2))}L, {ld(normal_quantile(p))}}},")
    section("t: t, df, P(T <= t), P(T > t)")
    for t, df in [('-3', 1), ('0.4', 1), ('10', 1), ('1e10', 1), ('-0.7', 2), ('2.5', 2), ('-3', 3), ('10', 3),
                  ('-1e5', 3), ('1', 4), ('-0.7', 4), ('10', 4), ('-3', 5), ('2.5', 5), ('-0.7', 6), ('0.4', 10),
                  ('2.228138852', 10), ('-50', 10), ('-3', 30), ('-40', 30), ('2.5', 120), ('-0.7', 1000),
                  ('-8', 1000), ('3', 2147483647), ('-38', 2147483647)]:
        lo, up = student(t, df)
        print(f"{{{t}L, {df}, {ld(lo)}, {ld(up)}}},")
    section("t quantile: p, df, t")
    for df in [1, 2, 3, 4, 5, 10, 30, 120, 1000]:
        for p in ['1e-300', '1e-20', '0.001', '0.05', '0.3', '0.9', '0.975', '0.9995']:
            print(f"{{{p}L, {df}, {ld(student_quantile(p, df))}}},")
    section("t quantile, real df: df, p, t")
    for df, p in [('1.4', '0.975'), ('2.4', '0.975'), ('0.75', '0.9'), ('1.9', '0.025'), ('2.5', '0.975'),
                  ('2.6', '0.975'), ('7.3', '0.95'), ('15.5', '0.99'), ('0.25', '1e-3'), ('1e6', '0.975')]:
        print(f"{{{df}L, {p}L, {ld(student_quantile(p, df))}}},")
    section("chi-square: x, df, P(X <= x), P(X > x)")
    for x, df in [('10', 10), ('11', 11), ('3.84', 1), ('1e-10', 1), ('0.01', '0.5'), ('2', 2), ('64.47238', 2),
                  ('1000', 10), ('0.001', 100), ('100', 100), ('10200', 10000), ('1000000', 1000000),
                  ('1.5', 3), ('200', 3)]:
        lo, up = chi2(x, df)
        print(f"{{{x}L, {df}L, {ld(lo)}, {ld(up)}}},")
    section("chi-square quantile: p, df, x (lower tail p)")
    for df in [1, 2, 3, 10, 50, 100, 10000, 150000, 10000000]:
        for p in ['1e-300', '1e-20', '0.00001', '0.05', '0.5', '0.95', '0.99999']:
            print(f"{{{p}L, {df}, {ld(chi2_quantile(p, df))}}},")
    section("chi-square upper quantile: q, df, x with P(X > x) = q")
    for df in [2, 10, '0.5']:
        for q in ['1e-14', '1e-300']:
            print(f"{{{q}L, {df}L, {ld(chi2_quantile(q, df, upper=True))}}},")
    section("F: f, df1, df2, P(F <= f), P(F > f)")
    for f, d1, d2 in [('1', 10, 10), ('3', 1, 10), ('0.5', 5, 1), ('4', 2, 2), ('2', 5, 20), ('3.33', 5, 10),
                      ('1e-20', 2, 3500000), ('1.5', 18538, 3), ('1.01', 3500000, 3500000), ('0.3', 3, 20),
                      ('50', 4, 12), ('1e-5', 4, 20), ('1000', 10, 50), ('2.5', 1, 1)]:
        lo, up = fdist(f, d1, d2)
        print(f"{{{f}L, {d1}, {d2}, {ld(lo)}, {ld(up)}}},")
    section("F quantile: p, df1, df2, f (lower tail p)")
    for d1, d2 in [(3, 10), (10, 3), (4, 6), (1, 10), (5, 1), (2, 1), (5, 10), (30000, 40000), (3500000, 2)]:
        for p in ['1e-10', '0.05', '0.5', '0.95', '0.999', '0.9999999999']:
            print(f"{{{p}L, {d1}, {d2}, {ld(f_quantile(p, d1, d2))}}},")
    section("F upper quantile: q, df1, df2, f with P(F > f) = q")
    for q, d1, d2 in [('1e-10', 2, 1), ('1e-20', 5, 10), ('1e-300', 3, 8)]:
        print(f"{{{q}L, {d1}, {d2}, {ld(f_quantile(q, d1, d2, upper=True))}}},")
    section("ln Gamma: x, ln Gamma(x)")
    for x in ['1e-20', '1e-300', '0.5', '1', '2', '3', '10', '171.5', '1000000', '1e300',
              '1.0000000001', '1.9999999999', '2.5', '0.001']:
        print(f"{{{x}L, {ld(mp.loggamma(arg(x)))}}},")
    section("incomplete gamma: x, a, P(a, x), Q(a, x)")
    for x, a in [('1', '1'), ('0.3', '0.5'), ('0.8', '0.5'), ('2', '2.5'), ('12', '20'), ('7', '3'), ('40', '20'),
                 ('6000', '5500'), ('1e-300', '0.5'), ('100000', '100000'), ('3000', '1000'), ('1e-5', '1e-5')]:
        lo, up = gamma_p(x, a)
        print(f"{{{x}L, {a}L, {ld(lo)}, {ld(up)}}},")
    section("gamma quantile: p, a, x (scale 1)")
    for a in ['0.1', '1', '3.5', '1000', '1000000', '3500000', '1e8']:
        for p in ['1e-300', '0.05', '0.5', '0.95', '0.999999999999999']:
            print(f"{{{p}L, {a}L, {ld(gamma_quantile(p, a))}}},")
    section("beta: x, a, b, I_x(a, b), 1 - I_x(a, b)")
    for x, a, b in [('0.5', '2', '2'), ('0.3', '0.5', '0.5'), ('0.999', '2', '3'), ('1e-10', '0.5', '10'),
                    ('0.5', '1000', '1000'), ('0.49', '1e5', '1e5'), ('0.9', '20', '0.1'), ('1e-300', '1', '1e6')]:
        lo, up = beta(x, a, b)
        print(f"{{{x}L, {a}L, {b}L, {ld(lo)}, {ld(up)}}},")
    section("binomial: y, n, p, P(Y = y), P(Y > y), P(Y <= y)")
    for y, n, p in [(3, 10, '0.5'), (0, 5, '0.5'), (9, 10, '0.3'), (0, 2000, '0.5'), (900, 1000, '0.5'),
                    (500, 1000, '0.5'), (3, 10, '0.001'), (499000, 1000000, '0.5'), (7, 20, '0.25')]:
        eq, gt, le = binomial(y, n, p)
        print(f"{{{y}, {n}, {p}L, {ld(eq)}, {ld(gt)}, {ld(le)}}},")
    section("Poisson: k, mean, P(Y = k), P(Y > k), P(Y <= k)")
    for k, m in [(0, '2'), (3, '2'), (20, '2'), (0, '1e-10'), (999000, '1000000'), (1200, '1000'), (5, '0.5'),
                 (100, '100'), (0, '700')]:
        eq, gt, le = poisson(k, m)
        print(f"{{{k}, {m}L, {ld(eq)}, {ld(gt)}, {ld(le)}}},")
