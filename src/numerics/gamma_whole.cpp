#include "numerics/gamma_whole.h"

#include <array>
#include <cmath>
#include <numbers>

namespace quorel::detail {

namespace {

// Gamma(k / 2) for k = 1 .. 2 kWholeGammaMaxTwiceA + 2, built in long double (exact products up to
// about 25!, then far below a unit of a double's last place) and rounded once.
const std::array<double, kWholeGammaMaxTwiceA + 3>& halfGammas()
{
    static const auto table = [] {
        std::array<double, kWholeGammaMaxTwiceA + 3> t{};
        long double whole = 1, half = std::sqrt(std::numbers::pi_v<long double>);
        for (int k = 1; k < static_cast<int>(t.size()); ++k) {
            if (k % 2 == 1) {
                t[k] = static_cast<double>(half);
                half *= k / 2.0L;
            } else {
                t[k] = static_cast<double>(whole);
                whole *= k / 2;
            }
        }
        return t;
    }();
    return table;
}

} // namespace

std::optional<GammaTail> gammaSmallerTailWhole(int twiceA, long double y)
{
    if (!(twiceA >= 2 && twiceA <= kWholeGammaMaxTwiceA) || !(y > 0) || !(y <= 690)) return std::nullopt;
    const double a = twiceA / 2.0;
    const double yd = static_cast<double>(y), dy = static_cast<double>(y - yd);
    const auto& gammas = halfGammas();
    double result;
    const bool upper = !(yd < a);
    if (!upper) {
        // e^-y y^a / Gamma(a + 1), with d/dy of its logarithm, a / y - 1, taking y's rounding.
        const double front = std::exp(-yd) * std::pow(yd, a) / gammas[twiceA + 2] * (1 + dy * (a / yd - 1));
        double term = 1, sum = 1;
        for (double n = a + 1;; n += 1) {
            term *= yd / n;
            sum += term;
            if (term <= 1e-17 * sum) break;
        }
        result = front * sum;
    } else {
        // The largest term e^-y y^(a-1) / Gamma(a) times 1 + (a-1)/y (1 + (a-2)/y (1 + ...)) over
        // the exponents above 0 (whole a) or 1/2: each factor below 1, so each step's rounding shrinks.
        const double top = std::exp(-yd) * std::pow(yd, a - 1) / gammas[twiceA] * (1 + dy * ((a - 1) / yd - 1));
        double sum = 1;
        for (double m = twiceA % 2 == 0 ? 1 : 1.5; m < a; m += 1) sum = 1 + sum * (m / yd);
        result = top * sum;
        if (twiceA % 2 == 1) {
            // erfc(sqrt y) = erfc(x) e^(x^2 - y) for x = sqrt(y) as rounded: x^2 - y, formed in long
            // double, is tiny, so the factor is 1 plus it.
            const double x = std::sqrt(yd);
            const long double x2 = static_cast<long double>(x) * x;
            result += std::erfc(x) * (1 + static_cast<double>(x2 - y));
        }
    }
    if (!(result >= 1e-290) || !std::isfinite(result)) return std::nullopt;
    return GammaTail{result, upper};
}

} // namespace quorel::detail
