#!/usr/bin/python3
# References of the calculators at the edges of their ranges (mpmath, 60 digits).
#
# - Non-central t at 1e16 degrees of freedom: T = (Z + delta) / S, S = sqrt(chi2_v / v); with
#   x = ln S of density g(x) = 2 (v/2)^(v/2) / Gamma(v/2) exp(v x - v e^(2x) / 2),
#     P(T > t) = integral of g(x) Phi_c(t e^x - delta) dx,
#   by tanh-sinh quadrature over 60 standard deviations of ln S (1/sqrt(2v)) either side of 0; the
#   quantile is the root of that tail, by the secant method.
# - Normal quantiles of 0.99999999999999999999 (the complement 1e-20 exactly, as typed) and of
#   1e-4940, read as a long double below the normal range: the quantile of the number read (64-bit
#   arithmetic cannot hold 1e-4940 exactly), which the calculator prints to the digits it holds.
# - t quantile with one degree of freedom at 1e-4930: cot(pi p).
# Run: /usr/bin/python3 huge_df_oracle.py
import mpmath as mp

mp.mp.dps = 60


def nct_upper(t, v, delta):
    t, v, delta = mp.mpf(t), mp.mpf(v), mp.mpf(delta)
    a = v / 2
    c = mp.log(2) + a * mp.log(a) - a - mp.loggamma(a)
    sd = 1 / mp.sqrt(2 * v)
    g = lambda x: mp.exp(c + a * (1 + 2 * x - mp.exp(2 * x)))
    f = lambda x: g(x) * mp.erfc((t * mp.exp(x) - delta) / mp.sqrt(2)) / 2
    pts = [k * sd for k in range(-60, 61, 5)]
    return mp.quad(f, pts)


def nct_quantile(p, v, delta, start):
    x0, x1 = mp.mpf(start), mp.mpf(start) + mp.mpf('1e-6')
    f = lambda x: nct_upper(x, v, delta) - mp.mpf(p)
    f0, f1 = f(x0), f(x1)
    for _ in range(30):
        x0, x1 = x1, x1 - f1 * (x1 - x0) / (f1 - f0)
        if abs(x1 - x0) < mp.mpf('1e-40'):
            break
        f0, f1 = f1, f(x1)
    return x1


def show(label, value):
    print(f'{label}: {mp.nstr(value, 25)}')


show('nct v=1e16 delta=5 P(T > 1)', nct_upper(1, '1e16', 5))
show('nct v=1e16 delta=5 tc with P(T > tc) = 0.05', nct_quantile('0.05', '1e16', 5, '6.6448536269514722'))
show('nct v=1e16 delta=3 P(T > 2)', nct_upper(2, '1e16', 3))
show('nct v=1e16 delta=1e8 P(T > 100000003)', nct_upper(100000003, '1e16', 100000000))
show('nct v=2e15 delta=5 P(T > 1)', nct_upper(1, '2e15', 5))
show('nct v=2e15 delta=5 tc with P(T > tc) = 0.05', nct_quantile('0.05', '2e15', 5, '6.6448536269514722'))
show('normal xc with P(X > xc) = 0.99999999999999999999', -mp.sqrt(2) * mp.erfinv(1 - 2 * mp.mpf('1e-20')))
# 1e-4940 as a long double: 64-bit subnormal numbers are multiples of 2^-16445.
p = mp.nint(mp.mpf('1e-4940') * mp.mpf(2) ** 16445) / mp.mpf(2) ** 16445
z = mp.findroot(lambda x: mp.log(mp.erfc(x / mp.sqrt(2)) / 2) - mp.log(p), mp.mpf(150))
show('normal xc with P(X > xc) = 1e-4940 (as read)', z)
show('t, 1 df, tc with P(T > tc) = 1e-4930', mp.cot(mp.pi * mp.mpf('1e-4930')))
