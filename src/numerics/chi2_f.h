#pragma once
// Chi-square and F distribution functions and quantiles, with the small routines they share.
// Probabilities are lower-tail, P(X <= x). Every routine reads only its arguments.
#include <cstdint>

namespace quorel {

// Stirling's correction factor: (1 - 1/(30w) + 1/(105w^2) - 1/(140w^3)) / (12w); called with
// w = x^2 and multiplied by x it gives 1/(12x) - 1/(360x^3) + 1/(1260x^5) - 1/(1680x^7).
long double lngama_resto(long double w);

// ln Gamma(x) by Stirling's series at x itself (no recurrence); meant for x > 1.
long double stirling_lngama(long double x);

// Peizer-Pratt g: 1 for x < 1e-9, 0 for |1 - x| < 0.001, else (1 - x^2 + 2x ln x)/(1 - x)^2.
long double peizer_g(long double x);

// Regularized lower incomplete gamma P(a, x) given lg = ln Gamma(a) (series or continued
// fraction to a relative 5e-7).
long double apgama_inc(long double x, long double a, long double lg);

// P(X2 <= x) for chi-square with real df > 0: series below df 11, Peizer-Pratt from df 11.
long double apqui2(long double df, long double x);

// Chi-square quantile by Wilson-Hilferty; 0 when the cube base is negative.
long double apinvqui2_wh(long double df, long double p);

// The Taylor-series refinement of AS 91: improves the start value ch of the chi-square
// quantile for probability p, with xx = df/2, c = xx - 1 and g = ln Gamma(xx).
long double ppchi2_iter(long double ch, long double p, long double xx, long double c, long double g);

// Chi-square quantile by AS 91 for integer df; 0 for p < 0.000002 and 1e10 for p > 0.999998.
long double ppchi2(long double p, int32_t df);

// P(F <= f) when df1 = 1 or df2 = 1, through the t distribution.
long double apf_gl1(long double f, int32_t df1, int32_t df2);

// P(F <= f) by the Peizer-Pratt approximation; f <= 0 is taken as 1e-11.
long double apf_pp(long double f, int32_t df1, int32_t df2);

// ln Gamma for apf: Stirling's series above 1, 0 at 1.
long double apf_lngama(long double x);

// P(F <= f) by the incomplete beta ratio (AS 63); f < 1e-8 is taken as 1e-5, the result is
// clamped to [0, 1].
long double apf(long double f, int32_t df1, int32_t df2);

// Paulson's approximation of the F quantile (start value of apinvf).
long double apinvf_ini(long double p, int32_t df1, int32_t df2);

// F quantile for lower-tail probability p (secant iteration on apf); 0 for p <= 0 and 1e10
// for p >= 1.
long double apinvf(long double p, int32_t df1, int32_t df2);

// The analysis-of-variance copies: as apf and apf_pp without the substitution of small f
// (f <= 0 gives 0) and, for apf2, without the clamp.
long double apf2(long double f, int32_t df1, int32_t df2);
long double apf_pp2(long double f, int32_t df1, int32_t df2);

} // namespace quorel
