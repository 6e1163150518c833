#!/usr/bin/env python3
"""Exact reference values for the Scott-Knott ties on InsectSprays (R datasets), in rational
arithmetic (fractions) of the counts, apart from the program.

1. The level means and the between-group sum of squares B0 of every cut of every range the
   Scott-Knott recursion visits: the means of C, E and D are equally spaced, so both cuts of
   {C, E, D} have B0 = 433.5/144 exactly: the test of means (the first of equal maxima) takes
   {C}|{E,D}, the bootstrap partitions (the later of equal maxima) take {C,E}|{D}.
   The residual sum of squares of the one-way analysis (for the error term).
2. The bootstrap Scott-Knott-like partitions of the same data, redrawn here: MT19937 (32-bit,
   init_genrand seeding, written out here), Random(n) = (u32 * n) >> 32 from one output; resamples
   in blocks of 16, block i drawing from a generator seeded with the (i+1)-th output of the process
   generator (seeded with SEED); each resample draws all levels under equal levels (for every
   level in order and each of its slots: a level, then an observation of it), then for every
   partition in recorded order the levels at its sorted positions (for each position in order and
   each slot of that level: a position of the partition, then an observation of the level there).
   Printed: how many resamples have an F at least the data's, and for every partition how many
   resamples have a range of means at least its observed range, all compared exactly.

3. The bootstrap comparisons of all pairs on small integer cases full of ties (three levels of
   three observations each, CASOS_PARES), redrawn the same way (SEED_PARES, B_PARES resamples):
   for every pair of sorted positions, how many resample pair statistics reach its observed
   statistic (corrected) and how many resample maxima reach it (adjusted), and how many
   resamples reach the data's F. The studentized differences are compared through their
   squares, exactly.

4. The same counts for the data written with decimals (every observation times 0.1, 0.3, 0.7 or
   0.01, taken as the exact decimal the user types, not as its nearest binary number): ranges,
   differences and F scale alike, so every count is the one of the whole numbers.

Run: python3 tests/engines/anova/data/scott_knott_ties.py
"""
from fractions import Fraction as Q

COUNTS = {
    "A": [10, 7, 20, 14, 14, 12, 10, 23, 17, 20, 14, 13],
    "B": [11, 17, 21, 11, 16, 14, 17, 17, 19, 21, 7, 13],
    "C": [0, 1, 7, 2, 3, 1, 2, 1, 3, 0, 1, 4],
    "D": [3, 5, 12, 6, 4, 3, 5, 5, 5, 5, 2, 4],
    "E": [3, 5, 3, 5, 3, 6, 1, 1, 3, 2, 6, 4],
    "F": [11, 9, 15, 22, 15, 16, 13, 10, 26, 26, 24, 13],
}
SEED = 2024
B = 2000
BLOCK = 16
CASOS_PARES = [[[0, 1, 1], [1, 2, 2], [2, 3, 3]], [[0, 3, 1], [2, 2, 5], [7, 4, 4]]]
DECIMAIS = ["0.1", "0.3", "0.7", "0.01"]
SEED_PARES = 7
B_PARES = 400


class MT19937:
    def __init__(self, seed):
        self.mt = [0] * 624
        self.mt[0] = seed & 0xFFFFFFFF
        for i in range(1, 624):
            self.mt[i] = (1812433253 * (self.mt[i - 1] ^ (self.mt[i - 1] >> 30)) + i) & 0xFFFFFFFF
        self.i = 624

    def next32(self):
        if self.i >= 624:
            for k in range(624):
                y = (self.mt[k] & 0x80000000) | (self.mt[(k + 1) % 624] & 0x7FFFFFFF)
                self.mt[k] = self.mt[(k + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.i = 0
        y = self.mt[self.i]
        self.i += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y & 0xFFFFFFFF

    def below(self, n):
        return (self.next32() * n) >> 32


def mean(v):
    return Q(sum(v), len(v))


def b0(m, c):
    """Between-group sum of squares of the cut after the first c of the means m."""
    n = len(m)
    t1, t2 = sum(m[:c]), sum(m[c:])
    return t1 * t1 / c + t2 * t2 / (n - c) - (t1 + t2) ** 2 / n


def best_cut(m):
    """The cut with the largest B0; of equal ones the later."""
    best, cut = None, None
    for c in range(1, len(m)):
        b = b0(m, c)
        if best is None or b >= best:
            best, cut = b, c
    return cut, best


def partitions(m, a, b, out):
    """The partitions of the sorted means m[a..b] in pre-order: (DI, DF, EI, EF, L0)."""
    c, _ = best_cut(m[a:b + 1])
    out.append((a, a + c - 1, a + c, b, abs(m[a] - m[b])))
    if b > a:
        if c > 1:
            partitions(m, a, a + c - 1, out)
        if b - a - c > 0:
            partitions(m, a + c, b, out)
    return out


def f_stat(groups):
    n = sum(len(g) for g in groups)
    k = len(groups)
    grand = Q(sum(sum(g) for g in groups), n)
    sse = sum(sum((y - mean(g)) ** 2 for y in g) for g in groups)
    ssb = sum(len(g) * (mean(g) - grand) ** 2 for g in groups)
    if sse == 0:
        return float("inf") if ssb > 0 else Q(1, 10 ** 16)
    return (ssb / (k - 1)) / (sse / (n - k))


def generators(seed, b):
    """The generator of each of b resamples: blocks of BLOCK, block i seeded with the (i+1)-th
    output of the process generator seeded with seed."""
    process = MT19937(seed)
    seeds = [process.next32() for _ in range((b - 1) // BLOCK + 1)]
    g = None
    for r in range(b):
        if r % BLOCK == 0:
            g = MT19937(seeds[r // BLOCK])
        yield g


def resample_all(g, data):
    """One resample of every level under equal levels: for each level and slot, a level, then an
    observation of it."""
    k = len(data)
    resample = []
    for level in range(k):
        slots = []
        for _ in data[level]:
            a = g.below(k)
            slots.append(data[a][g.below(len(data[a]))])
        resample.append(slots)
    return resample


def partition_counts(data, order, parts, seed, b):
    """For the partitions of the sorted means (data's levels in ascending order of their means):
    how many of b resamples reach each partition's observed range, and how many reach the data's
    F, all compared exactly."""
    f_obs = f_stat(data)
    count_f = 0
    count = [0] * len(parts)
    for g in generators(seed, b):
        if f_stat(resample_all(g, data)) >= f_obs:
            count_f += 1
        for p, (di, _, _, ef, l0) in enumerate(parts):
            levels = [order[q] for q in range(di, ef + 1)]
            s = len(levels)
            ms = []
            for lv in levels:
                total = 0
                for _ in data[lv]:
                    a = g.below(s)
                    pool = data[levels[a]]
                    total += pool[g.below(len(pool))]
                ms.append(Q(total, len(data[lv])))
            if max(ms) - min(ms) >= l0:
                count[p] += 1
    return count, count_f


def main(scale=Q(1)):
    names = list(COUNTS)
    data = [[scale * y for y in COUNTS[x]] for x in names]
    print("observations times", scale)
    means = [mean(v) for v in data]
    order = sorted(range(len(names)), key=lambda i: means[i])
    m = [means[i] for i in order]
    print("sorted means:", [(names[i], str(means[i])) for i in order])
    sse = sum(sum((y - mean(v)) ** 2 for y in v) for v in data)
    print("residual sum of squares:", sse, "=", float(sse), "on", sum(map(len, data)) - len(data), "df")
    for a, b in [(0, 5), (0, 2), (0, 1), (3, 5), (3, 4)]:
        r = m[a:b + 1]
        print("range", [names[order[i]] for i in range(a, b + 1)], "B0 of each cut:",
              [str(b0(r, c)) for c in range(1, len(r))], "-> cut", best_cut(r)[0])

    parts = partitions(m, 0, len(m) - 1, [])
    print("partitions (DI DF EI EF from 0, L0):", [(p[0], p[1], p[2], p[3], str(p[4])) for p in parts])

    count, count_f = partition_counts(data, order, parts, SEED, B)
    print("seed", SEED, "resamples", B)
    print("resamples with F at least the data's:", count_f)
    print("resamples with a range at least the observed one, by partition:", count)


def pair_stats(groups):
    """Squared differences of the sorted means and the error sum of squares: (d^2 list, sse)."""
    m = sorted(mean(g) for g in groups)
    sse = sum(sum((y - mean(g)) ** 2 for y in g) for g in groups)
    return [(m[j] - m[i]) ** 2 for i in range(len(m)) for j in range(i + 1, len(m))], sse


def reaches(d2, sse, t2, sse_obs):
    """Whether the statistic sqrt(d2 / sse) reaches sqrt(t2 / sse_obs) (same degrees of freedom and
    harmonic mean on both sides); a difference over an error without variation is infinite, no
    difference is 0."""
    if sse == 0:
        return d2 > 0 or t2 == 0
    return d2 * sse_obs >= t2 * sse


def pair_counts(data, seed, b):
    """For every pair of sorted positions: how many of the b resamples' pair statistics reach its
    observed statistic (corrected) and how many resamples' maxima do (adjusted); and how many
    resamples reach the data's F."""
    obs, sse_obs = pair_stats(data)
    f_obs = f_stat(data)
    corrected = [0] * len(obs)
    adjusted = [0] * len(obs)
    count_f = 0
    for g in generators(seed, b):
        resample = resample_all(g, data)
        if f_stat(resample) >= f_obs:
            count_f += 1
        d, sse = pair_stats(resample)
        for p, t2 in enumerate(obs):
            hits = [reaches(x, sse, t2, sse_obs) for x in d]
            corrected[p] += sum(hits)
            adjusted[p] += any(hits)
    return corrected, adjusted, count_f


def pairs_main(data):
    corrected, adjusted, count_f = pair_counts(data, SEED_PARES, B_PARES)
    print("all pairs of", data, "seed", SEED_PARES, "resamples", B_PARES)
    print("  corrected counts (pairs 12 13 23):", corrected)
    print("  adjusted counts (pairs 12 13 23):", adjusted)
    print("  resamples with F at least the data's:", count_f)


if __name__ == "__main__":
    main()
    for caso in CASOS_PARES:
        pairs_main(caso)
    for decimal in DECIMAIS:
        main(Q(decimal))
        for caso in CASOS_PARES:
            pairs_main([[Q(decimal) * y for y in nivel] for nivel in caso])
