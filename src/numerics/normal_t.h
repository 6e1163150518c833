#pragma once
// Standard normal and Student t distribution functions and quantiles.
// Probabilities are lower-tail, P(X <= x). Every routine reads only its arguments.
#include <cstdint>

namespace quorel {

// Phi(x) by Hart's rational approximation (West's double-precision form).
long double apnormal(long double x);

// Phi^-1(p) by AS 241 (PPND16); 0 when p <= 0 or p >= 1.
long double ppnd16(long double p);

// P(T <= t) for Student t with df >= 1 degrees of freedom: closed forms for df 1 to 4,
// Hill's normal approximation (ACM 395) above.
long double apte(long double t, int32_t df);

// t with P(T <= t) = p: closed forms for df 1 and 2, Hill's ACM 396 above.
// p = 0 gives -1e10 and p = 1 gives 1e10. For p outside [0, 1] the line
// "probabilidade em apinvte menor que zero " (or "... maior que 1 ") is written to standard
// output and the result is 0; the program goes on.
long double apinvte(long double p, int32_t df);

// apinvte with real degrees of freedom (df > 0). Non-integer df below 3 (whose nearest
// integer would pick the df 1 or 2 closed forms) are solved on the exact t distribution.
long double apinvte_real(long double df, long double p);

// The analysis-of-variance copy of apinvte: writes the same line and returns 0 for p
// outside [0, 1].
long double apinvte2(long double p, int32_t df);

} // namespace quorel
