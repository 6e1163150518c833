#pragma once
// The distribution functions and quantiles the probability calculators print, worked in long
// double, each with a bound on its own relative error, so that a calculator prints only the digits
// a number holds (see digitsHeld). The small tail is always computed directly and its complement
// as 1 minus it; every typed probability comes with its complement, and a quantile above 1/2 is
// found from that complement. These cost microseconds to milliseconds a call; the analyses use the
// faster double-precision routines of the other headers.
#include "numerics/probability_pair.h"

namespace quorel::precise {

// A computed number and a bound on its relative error.
struct Value {
    long double value;
    long double error;
};

// Upper tails P(X > x): standard normal, Student t with v > 0 degrees of freedom (real; infinite
// gives the normal), chi-square with v > 0 and F with v1, v2 > 0. NaN outside the domains.
Value normalUpper(long double z);
Value tUpper(long double t, long double v);
Value chi2Upper(long double x, long double v);
Value fUpper(long double f, long double v1, long double v2);

// The non-central t with v > 0 degrees of freedom (real) and non-centrality delta: P(T > t), and
// the t with P(T > t) = tail.p (below 1/2 tail.p itself, above it the mirror image -T, of
// non-centrality -delta, at tail.q). Any finite delta: T = (Z + delta) / S is integrated over Z.
Value nctUpper(long double t, long double v, long double delta);
Value nctUpperQuantile(ProbabilityPair tail, long double v, long double delta);

// Their upper quantiles, the x with P(X > x) = tail.p: below 1/2 the upper tail tail.p is
// inverted, above it the lower tail tail.q. NaN unless 0 < p < 1, or when the quantile lies beyond
// the range of long double.
Value normalUpperQuantile(ProbabilityPair tail);
Value tUpperQuantile(ProbabilityPair tail, long double v);
Value chi2UpperQuantile(ProbabilityPair tail, long double v);
Value fUpperQuantile(ProbabilityPair tail, long double v1, long double v2);

// The binomial with n trials (a whole number, at least 1) and success probability P (0 < p < 1,
// given with its complement): P(Y = y), P(Y > y) and P(Y <= y) for a whole y. NaN outside.
Value binomialEqual(long double y, long double n, ProbabilityPair P);
Value binomialGreater(long double y, long double n, ProbabilityPair P);
Value binomialAtMost(long double y, long double n, ProbabilityPair P);

// The Poisson of mean m > 0 (finite): P(Y = k), P(Y > k) and P(Y <= k) for a whole k. NaN outside.
Value poissonEqual(long double k, long double m);
Value poissonGreater(long double k, long double m);
Value poissonAtMost(long double k, long double m);

// The significant digits a number with relative error `error` holds, from 1 to 17: its error is
// below half a unit of the last of them.
int digitsHeld(long double error);

} // namespace quorel::precise
