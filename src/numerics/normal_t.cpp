#include "numerics/normal_t.h"

#include "numerics/dist_eval.h"

#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/erf.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

namespace quorel {

static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");

using detail::evaluate;
using detail::Policy;

namespace {

constexpr long double kInvSqrt2 = 0.707106781186547524400844362104849039L;
constexpr long double kSqrt2 = 1.41421356237309504880168872420969808L;

// P(Z > u) for the standard normal.
const auto normalUpper = [](auto u) { return std::erfc(u * static_cast<decltype(u)>(kInvSqrt2)) / 2; };

// The u > 0 with P(Z > u) = q, for q in (0, 1/2].
const auto normalUpperQuantile = [](auto q) {
    using T = decltype(q);
    return boost::math::erfc_inv(2 * q, Policy()) * static_cast<T>(kSqrt2);
};

// P(T > t) and the t with P(T > t) = q for Student t with n degrees of freedom.
const auto tUpper = [](auto t, auto n) {
    boost::math::students_t_distribution<decltype(t), Policy> d(n);
    return cdf(complement(d, t));
};
const auto tUpperQuantile = [](auto q, auto n) {
    boost::math::students_t_distribution<decltype(q), Policy> d(n);
    return quantile(complement(d, q));
};

// Writes the t quantile's complaint about a probability outside [0, 1].
void reportBadProbability(long double p)
{
    std::fputs(p < 0 ? "probabilidade em apinvte menor que zero \n" : "probabilidade em apinvte maior que 1 \n", stdout);
    std::fflush(stdout);
}

// The t quantile for p in [0, 1] (the ends give -1e10 and 1e10).
long double tQuantile(long double p, long double df)
{
    if (p == 0) return -1e10L;
    if (p == 1) return 1e10L;
    if (p == 0.5L) return 0;
    return p < 0.5L ? -apinvte_superior(p, df) : apinvte_superior(1 - p, df);
}

} // namespace

long double apnormal(long double x)
{
    if (std::isnan(x)) return x;
    // The tail beyond |x| is computed directly; the other side is 1 minus it.
    return x <= 0 ? evaluate(normalUpper, -x) : 1 - evaluate(normalUpper, x);
}

long double ppnd16(long double p)
{
    if (std::isnan(p)) return p;
    if (!(p > 0 && p < 1)) return 0;
    if (p == 0.5L) return 0;
    return p < 0.5L ? -evaluate(normalUpperQuantile, p) : evaluate(normalUpperQuantile, 1 - p);
}

long double apte_superior(long double t, long double df)
{
    if (std::isnan(t) || std::isnan(df)) return detail::kNaN;
    if (std::isinf(t)) return t > 0 ? 0 : 1;
    return t >= 0 ? evaluate(tUpper, t, df) : 1 - evaluate(tUpper, -t, df);
}

long double apinvte_superior(long double q, long double df)
{
    if (!(q > 0 && q < 1) || std::isnan(df)) return detail::kNaN;
    if (q == 0.5L) return 0;
    return q < 0.5L ? evaluate(tUpperQuantile, q, df) : -evaluate(tUpperQuantile, 1 - q, df);
}

long double apte(long double t, int32_t df)
{
    if (std::isnan(t)) return t;
    if (std::isinf(t)) return t > 0 ? 1 : 0;
    return t < 0 ? evaluate(tUpper, -t, static_cast<long double>(df)) : 1 - evaluate(tUpper, t, static_cast<long double>(df));
}

long double apinvte(long double p, int32_t df)
{
    return apinvte_real(df, p);
}

long double apinvte2(long double p, int32_t df)
{
    return apinvte_real(df, p);
}

long double apinvte_real(long double df, long double p)
{
    if (p < 0 || p > 1) {
        reportBadProbability(p);
        return 0;
    }
    if (std::isnan(p)) return p;
    return tQuantile(p, df);
}

} // namespace quorel
