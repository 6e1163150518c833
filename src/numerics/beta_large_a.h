#pragma once
// The upper incomplete beta tail I_y(a, b) for a large beside a small b (b a whole or half-whole
// number), in double precision at a small fixed cost: the Student t tail (b = 1/2) and the F upper
// tail (b = numerator degrees of freedom / 2) at the degrees of freedom the analyses meet.
//
// With y = e^-w0 (w0 = ln(1 + q)) and T = a + (b - 1)/2,
//   I_y(a, b) = Gamma(a + b) / (Gamma(a) Gamma(b) T^b) * sum_n c_n Gamma(b + 2n, T w0) / T^(2n),
// where c_n are the coefficients of (sinh(w/2) / (w/2))^(b - 1) in powers of w^2. The series is
// asymptotic in 1/T: it is summed while its terms fall and kept only when they fall below 1e-17 of
// the sum. The incomplete gamma functions come from erfc or exp by the upward recurrence, whose
// terms are all positive; the factor e^(-T w0) is formed from T w0 carried in long double where
// the rounding of a double would cost more than a unit of the result's last place, so a tail far
// out keeps its relative digits.
#include <optional>

namespace quorel::detail {

// The largest 2b served.
inline constexpr int kLargeAMaxTwiceB = 20;

// I_y(a, b) for b = twiceB / 2 (1 <= twiceB <= kLargeAMaxTwiceB) and y = 1 / (1 + q), q > 0.
// Nothing where the series does not reach double precision (a too small beside b, or q too large)
// or the result falls below 1e-290.
std::optional<double> betaUpperLargeA(double a, int twiceB, long double q);

// I_y(a, b) for a whole b (1 <= b <= kWholeBMax), any a > 0 and y = 1 / (1 + q), q > 0, by its
// finite sum y^a sum_{j<b} (a)_j / j! (1 - y)^j of positive terms, with y^a formed as e^(-T w0)
// above. Nothing where the result falls below 1e-290 or the sum overflows.
inline constexpr int kWholeBMax = 10;
std::optional<double> betaUpperWholeB(double a, int b, long double q);

} // namespace quorel::detail
