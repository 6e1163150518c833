#pragma once
// The regularized incomplete gamma functions P(a, y) and Q(a, y) for a whole or half-whole a (the
// chi-square at whole degrees of freedom), in double precision at a small cost: the tail on the far
// side of y = a, by sums of positive terms only.
//   Q(a, y) = e^-y sum_{j<a} y^j / j!                                      (a whole)
//   Q(a, y) = erfc(sqrt y) + e^-y sum_{0<j<a} y^(j-1/2) / Gamma(j + 1/2)   (j - 1/2 over the
//             half-whole exponents below a)
//   P(a, y) = e^-y y^a / Gamma(a + 1) sum_{n>=0} y^n / ((a + 1) ... (a + n))
// y is taken as a long double: its rounding to a double is put back to first order, so a tail far
// out keeps its relative digits.
#include <optional>

namespace quorel::detail {

// The largest 2a served.
inline constexpr int kWholeGammaMaxTwiceA = 200;

struct GammaTail {
    double value;
    bool upper;   // Q(a, y) when true, else P(a, y)
};

// The smaller tail at y > 0 for a = twiceA / 2 (2 <= twiceA <= kWholeGammaMaxTwiceA): P(a, y) when
// y < a, else Q(a, y). Nothing where it falls below 1e-290 or y is beyond 690.
std::optional<GammaTail> gammaSmallerTailWhole(int twiceA, long double y);

} // namespace quorel::detail
