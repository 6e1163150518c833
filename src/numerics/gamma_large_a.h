#pragma once
// The regularized incomplete gamma functions for a large shape a, in double precision at a small
// fixed cost, by their uniform expansion (coefficients in gamma_large_a_coefficients.h):
//   Q(a, x) = erfc(sqrt E) / 2 + e^-E / sqrt(2 pi a) sum_k c_k(eta) / a^k        (x >= a)
//   P(a, x) = erfc(sqrt E) / 2 - e^-E / sqrt(2 pi a) sum_k c_k(eta) / a^k        (x < a)
// with E = a eta^2 / 2 = (x - a) - a ln(x / a), eta of the sign of x - a. E is formed in long double
// (a series for x near a), so e^-E keeps the tail's relative digits far out.
#include <optional>

namespace quorel::detail {

// The smallest shape served.
inline constexpr double kLargeShapeMin = 100;

struct LargeShapeTail {
    double value;     // the smaller tail: Q(a, x) when upper, else P(a, x)
    bool upper;
    double density;   // x^(a-1) e^-x / Gamma(a)
};

// The tail on the far side of x = a for a >= kLargeShapeMin, x > 0. Nothing where x is too far from
// a for the expansion (|eta| > 1.2), a is beyond 1e15, or the tail falls below 1e-290.
std::optional<LargeShapeTail> gammaSmallerTailLargeA(double a, double x);

} // namespace quorel::detail
