#pragma once
// Chi-square and F distribution functions and quantiles, to near machine precision, with the
// small routines they share. Probabilities are lower-tail, P(X <= x). Every routine reads only its
// arguments; a NaN argument gives NaN.
#include <cstdint>

namespace quorel {

// Stirling's correction factor: (1 - 1/(30w) + 1/(105w^2) - 1/(140w^3)) / (12w); called with
// w = x^2 and multiplied by x it gives 1/(12x) - 1/(360x^3) + 1/(1260x^5) - 1/(1680x^7).
long double lngama_resto(long double w);

// ln Gamma(x) for x > 0.
long double stirling_lngama(long double x);

// Peizer-Pratt g: 1 for x < 1e-9, 0 for |1 - x| < 0.001, else (1 - x^2 + 2x ln x)/(1 - x)^2.
long double peizer_g(long double x);

// Regularized lower incomplete gamma P(a, x); lg = ln Gamma(a) is not needed and is ignored.
long double apgama_inc(long double x, long double a, long double lg);

// P(X2 <= x) for chi-square with real df > 0.
long double apqui2(long double df, long double x);

// Chi-square quantile with real df > 0; 0 for p <= 0 and 1e10 for p >= 1.
long double apinvqui2_wh(long double df, long double p);

// The Taylor-series refinement of AS 91: improves the start value ch of the chi-square
// quantile for probability p, with xx = df/2, c = xx - 1 and g = ln Gamma(xx), until the relative
// step falls below 1e-15.
long double ppchi2_iter(long double ch, long double p, long double xx, long double c, long double g);

// Chi-square quantile for integer df; 0 for p <= 0 and 1e10 for p >= 1.
long double ppchi2(long double p, int32_t df);

// P(F <= f) (meant for df1 = 1 or df2 = 1).
long double apf_gl1(long double f, int32_t df1, int32_t df2);

// P(F <= f), for any degrees of freedom; 0 for f <= 0.
long double apf_pp(long double f, int32_t df1, int32_t df2);

// ln Gamma for apf: 0 at 1.
long double apf_lngama(long double x);

// P(F <= f); 0 for f <= 0.
long double apf(long double f, int32_t df1, int32_t df2);

// Paulson's approximation of the F quantile (start value of apinvf).
long double apinvf_ini(long double p, int32_t df1, int32_t df2);

// F quantile for lower-tail probability p; 0 for p <= 0 and 1e10 for p >= 1.
long double apinvf(long double p, int32_t df1, int32_t df2);

// The analysis-of-variance copies of apf and apf_pp.
long double apf2(long double f, int32_t df1, int32_t df2);
long double apf_pp2(long double f, int32_t df1, int32_t df2);

// Upper tails, for callers that need small upper probabilities with all their digits (real
// degrees of freedom; NaN outside the domains): P(F > f) and the f with P(F > f) = q; P(X2 > x)
// and the x with P(X2 > x) = q, q in (0, 1). All four in long double (precise.h).
long double apf_superior(long double f, long double df1, long double df2);
long double apinvf_superior(long double q, long double df1, long double df2);
long double apqui2_superior(long double df, long double x);
long double apinvqui2_superior(long double df, long double q);

} // namespace quorel
