#pragma once
// The regularized incomplete beta function, the binomial distribution function and the
// non-central t and chi-square distributions, to near machine precision. Stateless functions on
// long double; faults come back through ifault where a routine has one, and nothing is ever shown
// or written. A NaN argument gives NaN.
#include <cstdint>

namespace quorel {

// The continued fraction of the incomplete beta function I_x(a, b) (modified Lentz).
long double BetaFracao(long double a, long double b, long double x);

// I_x(a, b). ifault 1 and result 0 when x < 0 or x > 1.
long double BetaIncompleta(std::int32_t& ifault, long double x, long double a, long double b);

// P(Y <= y) for Y binomial with n trials and success probability p (y and n whole numbers).
// ifault 1 and result 0 when n <= 0, p <= 0 or p >= 1; 0 for y < 0 and 1 for y >= n.
long double BinomialAcumulada(std::int32_t& ifault, long double y, long double n, long double p);

// The binomial probabilities the calculators print, in long double (precise.h): P(Y = y),
// P(Y > y) and P(Y <= y). NaN unless n >= 1, 0 < p < 1 and y is a whole number; 0 or 1 outside
// 0..n as fits.
long double BinomialProbabilidade(long double y, long double n, long double p);
long double BinomialSuperior(long double y, long double n, long double p);
long double BinomialInferior(long double y, long double n, long double p);

// P(T <= t) for T non-central t with v degrees of freedom and non-centrality delta; 0 when v <= 0.
// In double precision where that holds the tails, else in long double (slower).
long double tNaoCentral(long double t, long double v, long double delta);

// The t with tNaoCentral(t, v, delta) = p. ifault 1 when v <= 0, 2 when p <= 0 or p >= 1; with a
// fault the result is -1e161 for p <= 0, 1e161 for p >= 1 and 0 otherwise. ifault 9 and result 0
// when no root can be found (non-finite parameters).
long double tNaoCentralQuantil(std::int32_t& ifault, long double p, long double v, long double delta);

// P(X <= x) for the non-central chi-square with v degrees of freedom and non-centrality lambda;
// 0 when v <= 0, x < 0 or lambda < 0; NaN where it cannot be computed (lambda above about 4e9).
long double Qui2NaoCentral(long double x, long double v, long double lambda);

// Upper tails with all the digits of a small upper probability (NaN outside the domains):
// P(T > t) and the t with P(T > t) = q, q in (0, 1), in long double (precise.h); P(X2 > x).
long double tNaoCentralSuperior(long double t, long double v, long double delta);
long double tNaoCentralQuantilSuperior(long double q, long double v, long double delta);
long double Qui2NaoCentralSuperior(long double x, long double v, long double lambda);

} // namespace quorel
