#!/usr/bin/env python3
"""Reference layouts and counts for the design tests, computed apart from the program.

- MT19937 (32-bit, init_genrand seeding) written out here, not taken from a library.
- Draws: Random(n) = (u32 * n) >> 32 from one output; the 64-bit draw of the subplot pass uses
  two outputs, high word first: ((hi << 32 | lo) * n) >> 64; a uniform real is u32 / 2^32.
- Randomisation by the Fisher-Yates shuffle: for position c = 1 .. m - 1, draw t = c + Random(m - c + 1)
  and exchange c and t (units are records, whole plots or treatment labels).
- Square and rectangular lattices built as the generator's description says, and the number of
  treatment pairs that share more than one block.

Run: /usr/bin/python3 tests/designs/data/design_oracle.py
"""
from itertools import product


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

    def below64(self, n):
        hi = self.next32()
        lo = self.next32()
        return (((hi << 32) | lo) * n) >> 64


# ------------------------------------------------------------------ randomised designs

def systematic(reps, levels):
    """Records (repetition or block, level codes...) in the systematic order, last factor fastest."""
    return [[r] + list(c) for r in range(1, reps + 1) for c in product(*[range(1, l + 1) for l in levels])]


def shuffle_units(rows, start, count, size, g):
    """Fisher-Yates over count units of size records from index start (0-based)."""
    for c in range(count - 1):
        t = c + g.below(count - c)
        if t != c:
            a, b = start + c * size, start + t * size
            rows[a:a + size], rows[b:b + size] = rows[b:b + size], rows[a:a + size]


def shuffle_subplots(rows, P, S, R, g):
    for w in range(R * P):
        for s in range(S):
            b = w * S + s
            t = b + g.below64(S - s)
            rows[b], rows[t] = rows[t], rows[b]


def randomise(dic, reps, levels, plot_factors, seed):
    P = 1
    for l in levels[:plot_factors]:
        P *= l
    S = 1
    for l in levels[plot_factors:]:
        S *= l
    T = P * S
    rows = systematic(reps, levels)
    for k, r in enumerate(rows):
        r.insert(0, k + 1)          # the systematic plot number travels with its record
    g = MT19937(seed)
    if S == 1:
        if dic:
            shuffle_units(rows, 0, reps * T, 1, g)
        else:
            for b in range(reps):
                shuffle_units(rows, b * T, T, 1, g)
    else:
        shuffle_subplots(rows, P, S, reps, g)
        if dic:
            shuffle_units(rows, 0, reps * P, S, g)
        else:
            for b in range(reps):
                shuffle_units(rows, b * T, P, S, g)
    return rows


def show(title, rows):
    print(title)
    print("  systematic plot carried to each position:", [r[0] for r in rows])
    print("  codes:", [r[1:] for r in rows])


# ------------------------------------------------------------------ lattices

def is_prime(n):                      # as E_Primo: 1, 2 and 3 count as prime
    return all(n % d for d in range(2, n // 2 + 1))


def prime_power(n):
    if is_prime(n):
        return n, 1
    p = next(d for d in range(2, n + 1) if n % d == 0)
    e, m = 0, n
    while m % p == 0:
        m //= p
        e += 1
    return (p, e) if m == 1 else None


def primitive_root(p):
    for g in range(2, p):
        if all(pow(g, t, p) != 1 for t in range(1, p - 1)) and pow(g, p - 1, p) == 1:
            return g
    return 1


def elements(p):
    g = primitive_root(p)
    return [0, 1] + [pow(g, t - 2, p) for t in range(3, p + 1)]


def first_square(k):
    if is_prime(k):
        x = elements(k)
        return [[(x[i] + x[j]) % k for j in range(k)] for i in range(k)]
    pe = prime_power(k)
    if pe and pe[1] >= 2:
        p = pe[0]
        y = elements(p)
        q = k // p
        u = lambda t: t // p
        w = lambda t: y[t % p]
        return [[(w(i) + w(j)) % p + ((u(i) + u(j)) % q) * p for j in range(k)] for i in range(k)]
    return [[(i + j) % k for j in range(k)] for i in range(k)]


def square_lattice(r, k):
    """Blocks (lists of treatments) of replicates 1..r, k < 8 or k prime."""
    A = [[i * k + j + 1 for j in range(k)] for i in range(k)]
    blocks, Q = [], None
    for m in range(1, r + 1):
        if m == 3:
            Q = first_square(k)
        elif m >= 4 and k >= 3:
            Q = [Q[0]] + Q[2:] + [Q[1]]
        for b in range(k):
            if m == 1:
                blocks.append(A[b][:])
            elif m == 2:
                blocks.append([A[i][b] for i in range(k)])
            else:
                blocks.append([A[i][Q[i].index(b)] for i in range(k)])
    return blocks


def cyclic_lattice(r, k):
    """k >= 8 not prime: replicate m >= 2 takes in row i the column (i(m-2) + b) mod k."""
    blocks = []
    for m in range(1, r + 1):
        for b in range(k):
            if m == 1:
                blocks.append([b * k + i + 1 for i in range(k)])
            else:
                blocks.append([i * k + (i * (m - 2) + b) % k + 1 for i in range(k)])
    return blocks


def rectangular(r, s, k):
    A = [[j * s + b + 1 for j in range(k)] for b in range(s)]
    return [[A[(b + m * j) % s][j] for j in range(k)] for m in range(r) for b in range(s)]


def lattice_blocks(r, s, k):
    if k == s:
        return cyclic_lattice(r, k) if k >= 8 and not is_prime(k) else square_lattice(r, k)
    return rectangular(r, s, k)


def pairs_meeting_more_than_once(blocks):
    seen = {}
    for bl in blocks:
        for a in range(len(bl)):
            for b in range(a + 1, len(bl)):
                key = (min(bl[a], bl[b]), max(bl[a], bl[b]))
                seen[key] = seen.get(key, 0) + 1
    return sum(1 for n in seen.values() if n > 1)


def replicates_apart(r, s, k):
    """How many first replicates keep every pair of treatments apart (r when all do)."""
    blocks = lattice_blocks(r, s, k)
    for m in range(1, r + 1):
        if pairs_meeting_more_than_once(blocks[:m * s]) > 0:
            return m - 1
    return r


def lattice_permutation(v, seed):
    perm = list(range(1, v + 1))
    g = MT19937(seed)
    for c in range(v - 1):
        t = c + g.below(v - c)
        perm[c], perm[t] = perm[t], perm[c]
    return perm


if __name__ == "__main__":
    g = MT19937(5489)
    print("MT19937(5489) first outputs (reference 3499211612 581869302 3890346734):",
          g.next32(), g.next32(), g.next32())
    show("DIC, 2 repetitions, one factor of 4 levels, seed 11", randomise(True, 2, [4], 1, 11))
    show("DBC, 2 blocks, one factor of 3 levels, seed 5", randomise(False, 2, [3], 1, 5))
    show("DIC, 2 repetitions, plot factor 2 levels, subplot factor 3 levels, seed 31",
         randomise(True, 2, [2, 3], 1, 31))
    show("DBC, 2 blocks, plot factor 3 levels, subplot factor 2 levels, seed 8",
         randomise(False, 2, [3, 2], 1, 8))
    show("DIC through the road: 2 repetitions, DOSE 3 levels, seed 42", randomise(True, 2, [3], 1, 42))
    print("lattice treatment permutation, v = 16, seed 2718:", lattice_permutation(16, 2718))
    print("pairs of treatments meeting more than once (r, s, k):")
    for r, s, k in [(4, 8, 8), (4, 12, 12), (4, 6, 6), (4, 10, 10), (5, 4, 4), (3, 9, 9), (6, 9, 9),
                    (4, 3, 3), (5, 3, 3), (3, 4, 3), (4, 5, 3), (6, 5, 5), (7, 5, 5), (3, 2, 2), (4, 2, 2), (3, 3, 2)]:
        print(" ", (r, s, k), pairs_meeting_more_than_once(lattice_blocks(r, s, k)))
    print("k >= 8 not prime, at and one beyond the last replicate whose pairs stay apart (r, s, k):")
    for r, s, k in [(3, 10, 10), (4, 10, 10), (5, 10, 10), (3, 12, 12), (4, 12, 12), (4, 15, 15), (5, 15, 15),
                    (3, 100, 100), (4, 100, 100), (4, 8, 8), (5, 8, 8), (6, 25, 25), (7, 25, 25)]:
        print(" ", (r, s, k), pairs_meeting_more_than_once(lattice_blocks(r, s, k)))
    print("pairs meeting more than once and first replicates keeping the pairs apart (r, s, k):")
    for r, s, k in [(4, 5, 2), (5, 5, 2), (6, 5, 2), (7, 7, 5), (8, 7, 5), (4, 4, 3), (4, 8, 8), (5, 8, 8),
                    (5, 9, 9), (6, 9, 9), (5, 16, 16), (7, 25, 25), (6, 27, 27), (4, 6, 6), (6, 4, 4),
                    (5, 3, 3), (5, 15, 15)]:
        print(" ", (r, s, k), pairs_meeting_more_than_once(lattice_blocks(r, s, k)), replicates_apart(r, s, k))
    print("prime k, r <= k + 1 (k = 2..23):",
          sorted({pairs_meeting_more_than_once(lattice_blocks(r, k, k))
                  for k in range(2, 24) if is_prime(k) for r in range(1, k + 2)}))
