#!/usr/bin/python3
# Reference values of the calculator tests that check every printed digit (mpmath, 40 digits):
# each for the number exactly as typed (decimal texts are taken at face value, so a typed
# probability near 1 has the exact complement the calculator works out from its text).
# Run: /usr/bin/python3 printed_digits_oracle.py
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'numerics', 'data'))
import mpmath as mp
import precise_oracle as P

mp.mp.dps = 40
m = mp.mpf


def show(label, value):
    print(f'{label}: {mp.nstr(value, 25)}')


# Normal quantile of the typed p = 0.999999999999: the lower tail is exactly 1e-12.
show('normal xc with P(X > xc) = 0.999999999999', -P.upper_root(lambda x: mp.ncdf(-x), m('1e-12'), 7))
show('normal xc with P(X > xc) = 1e-300', P.upper_root(lambda x: mp.ncdf(-x), m('1e-300'), 37))
# Binomial n = 1e6, P = 0.999999 exactly: P(Y <= 999999) = 1 - P^n.
show('binomial P(Y <= 999999), n = 1e6, P = 0.999999', 1 - m('0.999999') ** 1000000)
# Upper quantiles from the upper probability itself.
for q, d1, d2 in [('1e-15', 2, 2), ('1e-16', 2, 2), ('1e-300', 2, 2), ('1e-8', 6, 1), ('1e-10', 4, 1),
                  ('1e-8', 1, 1), ('1e-10', 1, 1), ('1e-15', 3500000, 1), ('1e-6', 2, 2), ('1e-300', 6, 1)]:
    show(f'F({d1}, {d2}) fc with P(F > fc) = {q}', P.upper_root(lambda f: P.f_upper(f, m(d1), m(d2)), m(q)))
show('F(30, 1e6) P(F > 1.1176775)', P.f_upper(m('1.1176775'), m(30), m(1000000)))
show('chi-square v = 2621, x2c with P(X2 > x2c) = 7.004e-8',
     P.upper_root(lambda x: P.chi2_upper(x, m(2621)), m('7.004e-8'), 2621))
show('t v = 2.18, tc with P(T > tc) = 5.8e-164', P.upper_root(lambda t: P.t_upper(t, m('2.18')), m('5.8e-164')))
show('t v = 10, tc with P(T > tc) = 1e-300', P.upper_root(lambda t: P.t_upper(t, m(10)), m('1e-300')))
show('non-central t v = 2.82, delta = 0.27, tc with P(T > tc) = 4.4e-40',
     P.nct_upper_quantile(m('4.4e-40'), m('2.82'), m('0.27')))
show('non-central t v = 10, delta = 1e300, tc with P(T > tc) = 0.05', P.nct_upper_quantile(m('0.05'), m(10), m('1e300')))
show('non-central t v = 10, delta = 1e300, P(T > 1.6e300)', P.nct_upper(m('1.6e300'), m(10), m('1e300')))
show('non-central t v = 3, delta = 5, P(T > 5.78e100)', P.nct_upper(m('5.78e100'), m(3), m(5)))
# A quantile whose 15th digit lies a hair above a rounding point (…639|5016): printed to 15 digits
# from a computed value within its error bound of that point, it would read …639.
show('t v = 2.18, tc with P(T > tc) = 2.79727e-223', P.upper_root(lambda t: P.t_upper(t, m('2.18')), m('2.79727e-223')))
