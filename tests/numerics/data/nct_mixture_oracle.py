#!/usr/bin/python3
# Reference values of both tails of the non-central t at moderate non-centrality (delta from 0.3
# to 25; delta = 1 and 10 at v = 20 are the benchmark's rows), mostly with t and delta of one
# sign, by the quadrature over the density of S in noncentral_oracle.py (mpmath, 40 digits),
# independent of the series and integrals the program uses.
#
# Run once, in this directory:  python3 nct_mixture_oracle.py > nct_mixture_oracle.txt
import mpmath as mp

from noncentral_oracle import nct

ROWS = [(d * s, 20, d) for d in (1, 10) for s in (0.05, 0.3, 0.7, 0.95, 1.05, 1.4, 2, 3.1)] + [
    # other degrees of freedom, non-integer ones, and t, delta < 0
    (1, 7.5, 3), (4, 7.5, 3), (2, 1, 1), (12, 200, 10), (0.2, 3.5, 0.3), (30, 5, 25),
    (-3, 20, -10), (-0.5, 10, -1),
]

if __name__ == '__main__':
    for t, v, d in ROWS:
        t = mp.mpf(t) if not isinstance(t, float) else mp.mpf(repr(t))
        print(f"{{{mp.nstr(t, 17)}L, {v}L, {d}L, {mp.nstr(nct(t, v, d), 22)}L, {mp.nstr(nct(t, v, d, True), 22)}L}},", flush=True)
