#include "numerics/gamma_poisson.h"

#include "numerics/dist_eval.h"
#include "numerics/gamma_large_a.h"
#include "numerics/normal_t.h"
#include "numerics/precise.h"

#include <boost/math/special_functions/gamma.hpp>

#include <cmath>
#include <optional>

namespace quorel {

static_assert(__LDBL_MANT_DIG__ == 64, "80-bit long double expected");

using detail::evaluate;
using detail::Policy;

namespace {

const auto lowerP = [](auto a, auto x) { return boost::math::gamma_p(a, x, Policy()); };
const auto upperQ = [](auto a, auto x) { return boost::math::gamma_q(a, x, Policy()); };
const auto lowerInverse = [](auto a, auto p) { return boost::math::gamma_p_inv(a, p, Policy()); };
const auto upperInverse = [](auto a, auto q) { return boost::math::gamma_q_inv(a, q, Policy()); };

bool isDouble(long double v) { return static_cast<long double>(static_cast<double>(v)) == v; }

// The tail of the uniform expansion at a large shape, where a and x are doubles as given (the
// expansion takes doubles: a rounded argument would cost a far tail its digits). It holds every
// digit where Boost's double-precision route loses up to 1e-12 of a lower tail.
std::optional<detail::LargeShapeTail> largeShapeTail(long double a, long double x)
{
    if (!(a >= detail::kLargeShapeMin) || !isDouble(a) || !isDouble(x)) return std::nullopt;
    return detail::gammaSmallerTailLargeA(static_cast<double>(a), static_cast<double>(x));
}

// P(a, x) for a > 0 and x >= 0 from the smaller tail (the other as 1 minus it).
long double regularizedLower(long double a, long double x)
{
    if (x == 0) return 0;
    if (std::isinf(x)) return 1;
    if (const auto t = largeShapeTail(a, x)) return t->upper ? 1 - static_cast<long double>(t->value) : t->value;
    return x < a ? evaluate(lowerP, a, x) : 1 - evaluate(upperQ, a, x);
}

// From this shape on, the Wilson-Hilferty cube is within 1e-5 of the quantile at the tails a
// report meets, and Halley's steps on the tail of the uniform expansion finish it.
constexpr double kLargeShape = 1000;

// The x with P(a, x) = p for a >= kLargeShape, p in (0, 1): Halley's steps from the
// Wilson-Hilferty start on the tail of p's side, f(x) = tail - target, f' = -+ the density, f''/f' =
// (a - 1)/x - 1. The error after a step of relative size e is about C e^3, C = (a - 1 - x)^2 / 12 +
// (a - 1) / 6: the steps end once that is below 1e-17. Nothing where they do not settle within a
// few steps or the expansion does not serve.
std::optional<double> inverseLargeShape(double a, long double p)
{
    const bool lower = p <= 0.5L;
    const double target = static_cast<double>(lower ? p : 1 - p);
    const double z = static_cast<double>(ppnd16(p));
    const double cube = 1 - 1 / (9 * a) + z / (3 * std::sqrt(a));
    if (!(cube > 0)) return std::nullopt;
    double x = a * cube * cube * cube;
    for (int i = 0; i < 6; ++i) {
        const auto t = detail::gammaSmallerTailLargeA(a, x);
        if (!t || !(t->density > 0)) return std::nullopt;
        // The tail on p's side: the expansion gives the one beyond x = a.
        const double tail = t->upper == lower ? 1 - t->value : t->value;
        const double newton = (tail - target) / (lower ? t->density : -t->density);
        const double step = newton / (1 - newton * ((a - 1) / x - 1) / 2);
        x -= step;
        if (!(x > 0)) return std::nullopt;
        const double e = std::fabs(step / x), d = a - 1 - x;
        if (e * e * e * (d * d / 12 + (a - 1) / 6) <= 1e-17) return x;
    }
    return std::nullopt;
}

// The x with P(a, x) = p (lower) for p in (0, 1), from the smaller tail.
long double inverseLower(long double a, long double p)
{
    if (a >= kLargeShape && a <= 1e15L) {
        if (const auto x = inverseLargeShape(static_cast<double>(a), p)) return *x;
    }
    return p <= 0.5L ? evaluate(lowerInverse, a, p) : evaluate(upperInverse, a, 1 - p);
}

} // namespace

long double LnGama(std::int32_t& ifault, long double x)
{
    if (!(x > 0.0L)) {
        ifault = 1;
        return std::isnan(x) ? x : 0.0L;
    }
    ifault = 0;
    if (std::isinf(x)) return x;
    // Long double throughout: callers take differences of large values. The C library's routine
    // (its re-entrant form) is correct to the last bits, near the roots at 1 and 2 as well.
    int sign = 0;
    return lgammal_r(x, &sign);
}

long double GamaIncompleta(std::int32_t& ifault, long double x, long double a)
{
    ifault = 0;
    if (std::isnan(x) || std::isnan(a)) {
        ifault = 1;
        return detail::kNaN;
    }
    if (a <= 0.0L || x < 0.0L) {
        ifault = 1;
        return 0.0L;
    }
    if (std::isinf(a)) return 0.0L;
    return regularizedLower(a, x);
}

long double GamaAcumulada(long double x, long double a, long double c)
{
    std::int32_t ifault = 0;
    return x > 0.0L ? GamaIncompleta(ifault, x / c, a) : 0.0L;
}

long double PoissonAcumulada(long double mean, std::int32_t k)
{
    if (std::isnan(mean)) return mean;
    if (!(mean > 0.0L) || k < 0) return 0.0L;
    // P(Y <= k) = Q(k + 1, mean), the upper regularized gamma.
    const long double a = static_cast<long double>(k) + 1.0L;
    if (std::isinf(mean)) return 0.0L;
    if (const auto t = largeShapeTail(a, mean)) return t->upper ? t->value : 1 - static_cast<long double>(t->value);
    return mean > a ? evaluate(upperQ, a, mean) : 1 - evaluate(lowerP, a, mean);
}

long double PoissonProbabilidade(long double mean, long double k)
{
    return precise::poissonEqual(k, mean).value;
}

long double PoissonSuperior(long double mean, long double k)
{
    return precise::poissonGreater(k, mean).value;
}

long double PoissonInferior(long double mean, long double k)
{
    return precise::poissonAtMost(k, mean).value;
}

long double GamaQuantil(std::int32_t& ifault, long double p, long double a, long double c)
{
    ifault = 0;
    if (!(a > 0.0L) || !(c > 0.0L) || !std::isfinite(a) || !std::isfinite(c)) {
        ifault = 1;
        return 0.0L;
    }
    if (!(p >= 0.0L) || !(p < 1.0L)) {
        ifault = 2;
        return 0.0L;
    }
    if (p == 0.0L) return 0.0L;
    return c * inverseLower(a, p);
}

long double Qui2Quantil(std::int32_t& ifault, long double v, long double p)
{
    ifault = 0;
    if (!(v > 0.0L)) {
        ifault = -1;
        return 0.0L;
    }
    if (!(p >= 0.0L) || p >= 1.0L) {
        ifault = -2;
        return 0.0L;
    }
    if (p == 0.0L) return 0.0L;
    return 4.0L * GamaQuantil(ifault, p, v / 2.0L, 0.5L);
}

long double Qui2QuantilSuperior(std::int32_t& ifault, long double v, long double q)
{
    ifault = 0;
    if (!(v > 0.0L) || !std::isfinite(v)) {
        ifault = -1;
        return 0.0L;
    }
    if (!(q > 0.0L) || q >= 1.0L) {
        ifault = -2;
        return 0.0L;
    }
    const long double x = precise::chi2UpperQuantile(pairOf(q), v).value;
    if (!std::isfinite(x)) {
        ifault = 9;
        return 0.0L;
    }
    return x;
}

} // namespace quorel
