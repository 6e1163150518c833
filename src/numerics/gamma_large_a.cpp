#include "numerics/gamma_large_a.h"

#include "numerics/gamma_large_a_coefficients.h"

#include <array>
#include <cmath>
#include <numbers>

namespace quorel::detail {

namespace {

using gamma_large_a::kC;
using gamma_large_a::kOrders;
using gamma_large_a::kPowers;
using gamma_large_a::kStirling;

constexpr double kMaxEta = 1.2;

// mu - ln(1 + mu) in long double. Near 0, with t = mu / (2 + mu) (so ln(1 + mu) = 2 atanh t and
// mu - 2t = mu t): mu t - 2 t^3 (1/3 + t^2/5 + t^4/7 + ...), whose second part is below a sixth of
// the first, so nothing cancels; 12 terms reach 1e-21 for |mu| < 1/4. Further out, directly.
long double muMinusLog(long double mu)
{
    if (!(std::fabs(mu) < 0.25L)) return mu - std::log1p(mu);
    const long double t = mu / (2 + mu), t2 = t * t;
    long double s = 1.0L / 25;
    for (int j = 11; j >= 1; --j) s = s * t2 + 1.0L / (2 * j + 1);
    return mu * t - 2 * t * t2 * s;
}

// sum_k c_k(eta) / a^k: first the coefficient of each power of eta over the orders (independent
// sums), then the powers in four interleaved chains in eta^4, so no long chain of dependent steps.
double expansionSum(double eta, double ia, int orders, int powers)
{
    std::array<double, kPowers> d{};
    for (int n = 0; n < powers; ++n) {
        double v = kC[static_cast<std::size_t>(orders - 1)][static_cast<std::size_t>(n)];
        for (int k = orders - 2; k >= 0; --k) v = v * ia + kC[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)];
        d[static_cast<std::size_t>(n)] = v;
    }
    const double e2 = eta * eta, e4 = e2 * e2;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int n = powers - 4; n >= 0; n -= 4) {
        const auto i = static_cast<std::size_t>(n);
        s0 = s0 * e4 + d[i];
        s1 = s1 * e4 + d[i + 1];
        s2 = s2 * e4 + d[i + 2];
        s3 = s3 * e4 + d[i + 3];
    }
    return (s0 + eta * s1) + e2 * (s2 + eta * s3);
}

} // namespace

std::optional<LargeShapeTail> gammaSmallerTailLargeA(double a, double x)
{
    if (!(a >= kLargeShapeMin && a <= 1e15) || !(x > 0) || !std::isfinite(x)) return std::nullopt;
    const long double al = a, mu = (static_cast<long double>(x) - al) / al;
    const long double E = al * muMinusLog(mu);
    const double eta = std::copysign(std::sqrt(2 * static_cast<double>(E) / a), static_cast<double>(mu));
    if (!(std::fabs(eta) <= kMaxEta) || !(E <= 690)) return std::nullopt;

    const double eh = static_cast<double>(E), el = static_cast<double>(E - eh);
    const double expE = std::exp(-eh) * (1 - el);
    // erfc(sqrt E) = erfc(s) e^(s^2 - E) for s = sqrt(E) as rounded: s^2 - E is tiny.
    const double s = std::sqrt(eh);
    const double half = std::erfc(s) * (1 + static_cast<double>(static_cast<long double>(s) * s - E)) / 2;

    const double ae = std::fabs(eta);
    const int powers = ae < 0.05 ? 12 : ae < 0.3 ? 20 : ae < 0.6 ? 28 : kPowers;
    const int orders = a >= 1e6 ? 3 : a >= 1e4 ? 4 : a >= 1e3 ? 6 : kOrders;
    const double ia = 1 / a;
    const double sum = expansionSum(eta, ia, orders, powers);
    const double r = expE / std::sqrt(2 * std::numbers::pi * a) * sum;

    const bool upper = eta >= 0;
    const double value = upper ? half + r : half - r;
    if (!(value >= 1e-290) || !std::isfinite(value)) return std::nullopt;
    double stirling = kStirling[static_cast<std::size_t>(kOrders)];
    for (int k = kOrders - 1; k >= 0; --k) stirling = stirling * ia + kStirling[static_cast<std::size_t>(k)];
    const double density = expE * std::sqrt(a / (2 * std::numbers::pi)) / (x * stirling);
    return LargeShapeTail{value, upper, density};
}

} // namespace quorel::detail
