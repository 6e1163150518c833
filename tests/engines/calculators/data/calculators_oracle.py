#!/usr/bin/python3
# Reference values of the calculator tests where R's double-precision routines are not accurate
# enough (mpmath, 40 digits), through the oracles of the numerical library's tests.
# Run: /usr/bin/python3 calculators_oracle.py
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'numerics', 'data'))
import mpmath as mp
import distributions_oracle as central
import noncentral_oracle as noncentral

print('t upper, v = 10, delta = 1.5, t = 2:', mp.nstr(noncentral.nct(2, 10, 1.5, True), 22))
print('t quantile, v = 10, delta = 1.5, upper 0.05:', mp.nstr(noncentral.nct_quantile('0.95', 10, 1.5), 22))
print('t upper, v = 10, delta = 1e4, t = 1e4:', mp.nstr(noncentral.nct(10000, 10, 10000, True), 22))
print('t upper, v = 1e6, delta = 50, t = 75:', mp.nstr(noncentral.nct(75, 1000000, 50, True), 22))
print('chi-square upper, v = 10, lambda = 1e8, x = 1e8 + 10:', mp.nstr(noncentral.ncx2_integral(100000010, 10, 100000000, True), 22))
print('binomial n = 1000, p = 0.5, y = 900: P(Y = y), P(Y > y):', [mp.nstr(v, 22) for v in central.binomial(900, 1000, '0.5')[:2]])
print('F(2, 1) upper quantile at 1e-10:', mp.nstr(central.f_quantile('1e-10', 2, 1, upper=True), 22))
print('F(2, 3.5e6) upper probability at 1e-20:', mp.nstr(central.fdist('1e-20', 2, 3500000)[1], 22))
