#pragma once
// Standard normal and Student t distribution functions and quantiles, to near machine precision.
// Probabilities are lower-tail, P(X <= x). Every routine reads only its arguments; a NaN argument
// gives NaN.
#include <cstdint>

namespace quorel {

// Phi(x) = P(Z <= x).
long double apnormal(long double x);

// Phi^-1(p); 0 when p <= 0 or p >= 1.
long double ppnd16(long double p);

// P(T <= t) for Student t with df degrees of freedom.
long double apte(long double t, int32_t df);

// t with P(T <= t) = p. p = 0 gives -1e10 and p = 1 gives 1e10. For p outside [0, 1] the line
// "probabilidade em apinvte menor que zero " (or "... maior que 1 ") is written to standard
// output and the result is 0; the program goes on.
long double apinvte(long double p, int32_t df);

// apinvte with real degrees of freedom (df > 0).
long double apinvte_real(long double df, long double p);

// The analysis-of-variance copy of apinvte: writes the same line and returns 0 for p
// outside [0, 1].
long double apinvte2(long double p, int32_t df);

// Upper tails, for callers that need small upper probabilities with all their digits:
// P(T > t), and the t with P(T > t) = q for q in (0, 1) (NaN outside).
long double apte_superior(long double t, long double df);
long double apinvte_superior(long double q, long double df);

} // namespace quorel
