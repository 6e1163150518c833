#pragma once
// A probability together with its complement, each to all its digits. A probability typed near 1
// (0.999999999999) loses the digits of 1 - p once rounded to a binary number; read from its decimal
// text, the complement keeps them, and routines that take a pair use whichever of the two is the
// smaller.
namespace quorel {

struct ProbabilityPair {
    long double p;   // the probability
    long double q;   // 1 - p
};

// The pair of a probability known only as a number: the complement is 1 - p.
inline ProbabilityPair pairOf(long double p) { return {p, 1 - p}; }

// True when the pair is a probability strictly between 0 and 1: both parts positive (either may
// have rounded to 1 when the other is tiny).
inline bool isOpenProbability(ProbabilityPair t) { return t.p > 0 && t.q > 0 && t.p <= 1 && t.q <= 1; }

} // namespace quorel
