#!/usr/bin/python3
# Critical values of the Tukey and Student-Newman-Keuls tests in the analysis-of-variance tests:
# studentized range quantiles q(p; r, v) by high-precision quadrature (mpmath, through
# tests/numerics/data/studentized_range_oracle.py), times the standard errors R gives for each
# fixture (sqrt(QM / r), from the oracles beside this file). R's qtukey stops its search 1e-4 from
# the root, so its values are not used. (For two means the tests take sqrt(2) qt((1 + p)/2, v) from
# R.)
# Run: /usr/bin/python3 tukey_quantiles_oracle.py
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'numerics', 'data'))
import mpmath as mp
import studentized_range_oracle as sr

# (p, r, v, the program's quantile as a start value for the secant steps)
CASES = [
    (0.95, 5, 15, 4.3669846931906839), (0.95, 4, 15, 4.0759737366067235), (0.95, 3, 15, 3.6733776588971025),
    (0.95, 5, 12, 4.5077099198373984), (0.95, 4, 12, 4.1986602313001367), (0.95, 3, 12, 3.7729289657270058),
    (0.99, 5, 12, 5.8363083660592343), (0.95, 3, 6, 4.3391954765203051),
]
# Standard errors sqrt(QM / r) of the fixtures (R 4.2).
SE = {
    'one-way (15 df)': '0.25690465157330261',
    'blocks (12 df)': '0.54421196850736964',
    'unequal replication (12 df)': '0.33744804126791994',
    'split plot, A (6 df)': '0.75529381700104026',
    'breakdown, residual (12 df)': '0.35771911182233901',
    'breakdown, combined error (15 df)': '2.3937019504896124',
}

if __name__ == '__main__':
    q = {}
    for p, r, v, start in CASES:
        q[(p, r, v)] = sr.quantile_job((p, r, v, start))[1]
        print(f"q({p}; {r}, {v}) = {mp.nstr(q[(p, r, v)], 20)}", flush=True)
    dms = lambda p, r, v, se: mp.nstr(q[(p, r, v)] * mp.mpf(SE[se]), 20)
    for r in (5, 4, 3):
        print(f"one-way 15 df, r = {r}: DMS {dms(0.95, r, 15, 'one-way (15 df)')}")
        print(f"blocks 12 df, r = {r}: DMS {dms(0.95, r, 12, 'blocks (12 df)')}")
    print(f"blocks 12 df, r = 5, 1%: DMS {dms(0.99, 5, 12, 'blocks (12 df)')}")
    print(f"unequal replication, r = 4: DMS {dms(0.95, 4, 12, 'unequal replication (12 df)')}")
    print(f"split plot A, r = 3: DMS {dms(0.95, 3, 6, 'split plot, A (6 df)')}")
    print(f"breakdown, residual, r = 3: DMS {dms(0.95, 3, 12, 'breakdown, residual (12 df)')}")
    print(f"breakdown, combined error, r = 3: DMS {dms(0.95, 3, 15, 'breakdown, combined error (15 df)')}")
