#pragma once
// ln Gamma, the regularized incomplete gamma function, the gamma and Poisson distribution
// functions and the gamma and chi-square quantiles, to near machine precision. Stateless functions
// on long double; faults come back through ifault (0 = sound) and nothing is ever shown or written.
#include <cstdint>

namespace quorel {

// ln Gamma(x). ifault 1 and result 0 when x <= 0; NaN for NaN.
long double LnGama(std::int32_t& ifault, long double x);

// P(a, x), the regularized lower incomplete gamma function.
// ifault 1 and result 0 when a <= 0 or x < 0; ifault 1 and NaN for a NaN argument.
long double GamaIncompleta(std::int32_t& ifault, long double x, long double a);

// Distribution function at x of a gamma variable with shape a and scale c: P(a, x/c); 0 when x <= 0.
long double GamaAcumulada(long double x, long double a, long double c);

// P(Y <= k) for a Poisson variable with the given mean; 0 unless mean > 0 and k >= 0.
long double PoissonAcumulada(long double mean, std::int32_t k);

// The Poisson probabilities the calculators print, in long double (precise.h): P(Y = k), P(Y > k)
// and P(Y <= k) for the given mean.
// NaN unless mean > 0 and finite; 0 or 1 for k < 0 as fits.
long double PoissonProbabilidade(long double mean, long double k);
long double PoissonSuperior(long double mean, long double k);
long double PoissonInferior(long double mean, long double k);

// The x with GamaAcumulada(x, a, c) = p. ifault 1 and result 0 when a <= 0 or c <= 0 (or either is
// not finite); ifault 2 and result 0 when p is outside [0, 1).
long double GamaQuantil(std::int32_t& ifault, long double p, long double a, long double c);

// The chi-square quantile with v degrees of freedom: 4 GamaQuantil(p, v/2, 0.5).
// ifault -1 for v <= 0, -2 for p < 0 or p >= 1, result 0 in both cases.
long double Qui2Quantil(std::int32_t& ifault, long double v, long double p);

// The chi-square quantile with v degrees of freedom and upper-tail probability q in (0, 1), with
// all the digits of a small q: the x with P(X2 > x) = q, in long double. ifault as Qui2Quantil
// (q <= 0 or q >= 1 gives -2), and 9 with the result 0 where the quantile cannot be found.
long double Qui2QuantilSuperior(std::int32_t& ifault, long double v, long double q);

} // namespace quorel
