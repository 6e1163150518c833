#!/usr/bin/python3
# Reference values of tails of the non-central t, mostly far below 1e-8, at 25 significant
# digits, by the quadrature of noncentral_oracle.py (mpmath at 40 digits, independent of the
# program's integral): the table of the test of far tails in double precision.
#
# Run once:  /usr/bin/python3 nct_far_tails.py > nct_far_tails.txt
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mpmath as mp
from noncentral_oracle import nct

# (t, v, delta, upper): the tail P(T > t) when upper, else P(T <= t); mostly small tails, a few
# from the body.
ROWS = [
    (5, 20, 100, False), (30, 20, 100, False), (200, 20, 100, True), (310, 20, 100, True),
    (500, 20, 10000, False), (3000, 20, 10000, False), (20000, 20, 10000, True), (31000, 20, 10000, True),
    (-3, 10, 20, False), (0.5, 20, 10, False), (3, 20, 10, False), (1, 10, 40, False),
    (-50, 5, 60, False), (2, 3, 200, False), (40, 4, 3, True), (-6, 50, 2, False),
    (6, 1000, -1.5, True), (1.5, 2.5, 70, False), (0.01, 0.5, 50, False), (150, 8, 45, True),
    (-300, 15, -250, True), (12, 200, 30, False), (60, 200, 30, True), (1e4, 30, 50, True),
]

if __name__ == '__main__':
    for t, v, d, upper in ROWS:
        print(f"{{{t}L, {v}L, {d}L, {'true' if upper else 'false'}, {mp.nstr(nct(t, v, d, upper), 25)}L}},", flush=True)
