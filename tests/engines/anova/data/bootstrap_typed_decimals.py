#!/usr/bin/env python3
"""Exact recounts of the bootstrap comparisons on data typed as decimals, apart from the program:
the program's own draws (generator and order as in scott_knott_ties.py, imported from beside
this file), every statistic compared in rational arithmetic (fractions) of the decimals typed.

Counts do not change when every observation is multiplied by a step and moved by an offset (the
decimals typed: 1000000000000.1, 100.03, -0.0000000003, ...): differences of means, ranges and F
all scale alike, so the counts below hold for every such writing of the data. Negating the data
reverses the order of the means, and is recounted.

1. TABLES, each four levels of five observations in tenths (as typed at 1e12: 1000000000000.0 to
   1000000000000.2; the first with equally spaced means, the second with two equal ones): the
   Tukey-like comparisons, B = 2000, seed 1. For the pairs of sorted positions 12 13 14 23 24 34:
   how many of the 6 x 2000 resample pair statistics reach the observed one (corrected) and how
   many resamples' maxima do (adjusted); how many resamples reach the data's F.
2. The same tables with every observation negated.
3. InsectSprays negated (the counts written -count): the Scott-Knott-like partitions (the later
   of equal maxima), B = 2000, seed 2024: partitions in pre-order (DI DF EI EF from 0) with how
   many resamples reach each observed range, and how many reach the data's F.
4. The small cases of scott_knott_ties.py (CASOS_PARES) divided by 3 in binary, as a computed
   column holds them: each value stands for its shortest decimal (0.3333333333333333,
   0.6666666666666666, 1, 2.3333333333333335, ...), which no common grid of 15 digits holds and
   which are not in proportion to the whole numbers (three times the first is not 1). The
   all-pairs counts of scott_knott_ties.py (seed SEED_PARES, B_PARES resamples) recomputed from
   those decimals.
5. TABLES again (as typed, not negated), Tukey-like, B = 2000, seeds 2 to 15: the same counts as 1.

Run: python3 tests/anova/data/bootstrap_typed_decimals.py
"""
from fractions import Fraction as Q

import scott_knott_ties as sk

TABLES = [[[0, 0, 1, 1, 2], [0, 1, 1, 2, 2], [1, 1, 2, 2, 2], [0, 0, 0, 1, 1]],
          [[0, 0, 1, 2, 2], [0, 1, 1, 1, 2], [0, 0, 0, 1, 1], [1, 1, 2, 2, 2]]]


def sk_partitions(data):
    """The levels in ascending order of their means, and the partitions of the sorted means."""
    means = [sk.mean(v) for v in data]
    order = sorted(range(len(data)), key=lambda i: means[i])
    return order, sk.partitions([means[i] for i in order], 0, len(data) - 1, [])


def main():
    for t, table in enumerate(TABLES):
        for sign in (1, -1):
            data = [[Q(sign * y) for y in level] for level in table]
            corrected, adjusted, count_f = sk.pair_counts(data, 1, 2000)
            print("table", t + 1, "times", sign, "Tukey-like, seed 1, B 2000")
            print("  corrected (pairs 12 13 14 23 24 34):", corrected)
            print("  adjusted:", adjusted)
            print("  resamples with F at least the data's:", count_f)
    for caso in sk.CASOS_PARES:
        data = [[Q(repr(y / 3)) for y in level] for level in caso]
        corrected, adjusted, count_f = sk.pair_counts(data, sk.SEED_PARES, sk.B_PARES)
        print("case", caso, "divided by 3 in binary, Tukey-like, seed", sk.SEED_PARES, "B", sk.B_PARES)
        print("  decimals:", [[str(y) for y in level] for level in data])
        print("  corrected (pairs 12 13 23):", corrected)
        print("  adjusted:", adjusted)
        print("  resamples with F at least the data's:", count_f)
    for t, table in enumerate(TABLES):
        data = [[Q(y) for y in level] for level in table]
        for seed in range(2, 16):
            corrected, adjusted, count_f = sk.pair_counts(data, seed, 2000)
            print("table", t + 1, "Tukey-like, seed", seed, "B 2000: corrected", corrected, "adjusted", adjusted,
                  "F", count_f)
    data = [[Q(-y) for y in v] for v in sk.COUNTS.values()]
    order, parts = sk_partitions(data)
    count, count_f = sk.partition_counts(data, order, parts, sk.SEED, sk.B)
    print("InsectSprays negated, Scott-Knott-like, seed", sk.SEED, "B", sk.B, "sorted:", ["ABCDEF"[i] for i in order])
    print("  partitions:", [p[:4] for p in parts])
    print("  resamples reaching each range:", count)
    print("  resamples with F at least the data's:", count_f)


if __name__ == "__main__":
    main()
