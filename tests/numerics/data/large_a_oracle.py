#!/usr/bin/python3
# Reference values of the upper incomplete beta tail I_y(a, b), y = 1 / (1 + q), for a large first
# parameter and a small whole or half-whole b and for any a and a small whole b, of the Student t
# upper tail and its quantile (by bisection on the tail, 200 halvings) at 20 degrees of freedom and
# more, and of the F upper tail, at 25 significant digits (mpmath).
#
# Each tail is computed twice, independently, and the two must agree to 1e-18 (the quantiles bisect
# the first):
#   - mpmath's regularized incomplete beta function, at 60 digits;
#   - the integral over w > w0 of e^(-a w) (1 - e^(-w))^(b - 1) / B(a, b) (y = e^-w), by tanh-sinh
#     quadrature in z = a (w - w0), where the integrand is e^-z times a slowly varying factor, split
#     at z = 1, 3, 10, 30, 100 and 300.
#
# The F upper tail is I_y(df2/2, df1/2) with q = df1 f / df2.
#
# Arguments are the long doubles the tests pass (decimal texts rounded to 64-bit significands); the
# t tail is I_x(df/2, 1/2) / 2 with x = df / (df + t^2), i.e. q = t^2 / df.
#
# Run once:  /usr/bin/python3 large_a_oracle.py > large_a_oracle.txt
# The tests copy the values printed here as literals.
import mpmath as mp

mp.mp.dps = 60


def arg(x):
    with mp.workprec(64):
        return +mp.mpf(x)


def s(x):
    return mp.nstr(x, 25, min_fixed=-5, max_fixed=10)


def upper_by_betainc(a, b, w0):
    return mp.betainc(a, b, 0, mp.exp(-w0), regularized=True)


def upper_by_quadrature(a, b, w0):
    # In z = a (w - w0): the integral over z > 0 of e^-z (1 - e^-(w0 + z/a))^(b - 1) / a.
    lb = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    f = lambda z: mp.exp(-z + (b - 1) * mp.log(-mp.expm1(-(w0 + z / a))))
    pts = [0, 1, 3, 10, 30, 100, 300, mp.inf]
    return mp.quad(f, pts) / a * mp.exp(-a * w0 - lb)


def upper(a, b, w0):
    v1 = upper_by_betainc(a, b, w0)
    v2 = upper_by_quadrature(a, b, w0)
    assert abs(v1 / v2 - 1) < mp.mpf(10) ** -18, (a, b, w0, v1, v2)
    return v1


print('# betaUpperLargeA: a, 2b, q (long double literal), I_y(a, b) with y = 1 / (1 + q)')
for a, twice_b, q in [(10, 1, '0.05'), (10, 1, '1.5'), (10, 3, '0.35'), (12, 4, '8'), (25, 5, '0.15'), (25, 5, '4.5'),
                      (60, 1, '0.35'), (60, 1, '7'), (500, 20, '0.02'), (500, 20, '0.65'), (50000, 10, '0.0004'),
                      (50000, 20, '0.003'), (50000, 20, '0.0006'), (1e6, 7, '1e-5'), (1e6, 7, '0.00066'),
                      (8, 1, '0.65'), (60, 1, '8000')]:
    w = mp.log1p(arg(q))
    print('{%s, %d, %sL, %sL},' % (s(mp.mpf(a)), twice_b, q, s(upper(mp.mpf(a), mp.mpf(twice_b) / 2, w))))

print('# betaUpperWholeB: a, b, q (long double literal), I_y(a, b) with y = 1 / (1 + q)')
for a, b, q in [(0.5, 1, '3'), (1.5, 2, '40'), (6, 2, '0.3'), (6, 5, '2.5'), (25, 5, '0.01'), (500, 10, '1.2'),
                (50000, 3, '0.0002'), (0.5, 10, '1e4'), (30, 4, '15')]:
    w = mp.log1p(arg(q))
    print('{%s, %d, %sL, %sL},' % (s(mp.mpf(a)), b, q, s(upper(mp.mpf(a), mp.mpf(b), w))))

print('# apte_superior: t (long double literal), df, P(T > t)')
for df in ['20', '25.5', '60', '120', '1000', '1e5']:
    for t in ['0.01', '0.7', '2.1', '2.6', '5.2', '8', '15', '40']:
        tt, d = arg(t), arg(df)
        w0 = mp.log1p(tt * tt / d)
        if w0 > 2.3:
            continue
        v = upper(d / 2, mp.mpf(1) / 2, w0) / 2
        print('{%sL, %s, %sL},' % (t, df, s(v)))

print('# apf: f (long double literal), df1, df2, P(F > f)')
for f, d1, d2 in [('1.2', 3, 20), ('3.3', 3, 20), ('9.0', 3, 20), ('0.9', 3, 20), ('2.0', 10, 1000)]:
    ff = arg(f)
    w0 = mp.log1p(d1 * ff / d2)
    print('{%sL, %d, %d, %sL},' % (f, d1, d2, s(upper(mp.mpf(d2) / 2, mp.mpf(d1) / 2, w0))))

print('# apinvte_superior: q (long double literal), df, t with P(T > t) = q')
for df in ['20', '25.5', '120', '1000', '1e5']:
    for q in ['0.4', '0.05', '0.001', '1e-6', '1e-12']:
        qq, d = arg(q), arg(df)
        tail = lambda t: mp.betainc(d / 2, mp.mpf(1) / 2, 0, d / (d + t * t), regularized=True) / 2 - qq
        lo, hi = mp.mpf(0), mp.mpf(1)
        while tail(hi) > 0:
            lo, hi = hi, 2 * hi
        for _ in range(200):
            mid = (lo + hi) / 2
            if tail(mid) > 0:
                lo = mid
            else:
                hi = mid
        print('{%sL, %s, %sL},' % (q, df, s((lo + hi) / 2)))
