#include "numerics/normal_t.h"

#include "numerics/beta_large_a.h"
#include "numerics/dist_eval.h"
#include "numerics/precise.h"

#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/erf.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>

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

// P(T > t) for t >= 0 and a whole number of degrees of freedom nu from 1 to kClosedFormDf, in
// double precision, by the closed forms of the t distribution: with cos^2 theta = nu / (nu + t^2),
// P(|T| < t) is sin(theta) times a sum of nu/2 terms in cos^2 theta (nu even), or
// (2/pi)(theta + sin(theta) cos(theta) times a sum of (nu - 1)/2 terms) (nu odd). Below
// cos^2 theta = 1/2 the tail 1 - P(|T| < t) is summed directly, as the rest of the series whose
// whole sum is 1 / sin(theta) (or (pi/2 - theta) / (sin(theta) cos(theta))), so that it keeps its
// digits however small it is; above, 1 minus the finite sum serves while the tail is at least 0.05
// (it loses no more than 20 times the sum's rounding). Nothing otherwise, or when the tail falls
// below 1e-290: the caller then uses the incomplete beta function.
constexpr int kClosedFormDf = 200;
std::optional<double> closedFormUpper(double t, int nu)
{
    const double t2 = t * t, r = nu + t2;
    const double c2 = nu / r;
    const double sn = t / std::sqrt(r), cs = std::sqrt(nu / r);
    const bool even = nu % 2 == 0;
    const int terms = even ? nu / 2 : (nu - 1) / 2;   // finite sum: k = 0 .. terms - 1
    double result;
    if (c2 <= 0.5) {
        // sum over k >= terms of a_k c2^k: a_k = a_{k-1} (2k - 1)/(2k) (even), (2k)/(2k + 1) (odd).
        double term = 1;
        for (int k = 1; k <= terms; ++k) term *= (even ? (2.0 * k - 1) / (2.0 * k) : (2.0 * k) / (2.0 * k + 1)) * c2;
        double sum = 0;
        for (int k = terms + 1; k < terms + 2000; ++k) {
            sum += term;
            term *= (even ? (2.0 * k - 1) / (2.0 * k) : (2.0 * k) / (2.0 * k + 1)) * c2;
            if (term <= 1e-17 * sum) break;
        }
        result = (even ? sn * sum : 2 / std::numbers::pi * sn * cs * sum) / 2;
    } else {
        double term = 1, sum = 0;
        for (int k = 1; k <= terms; ++k) {
            sum += term;
            term *= (even ? (2.0 * k - 1) / (2.0 * k) : (2.0 * k) / (2.0 * k + 1)) * c2;
        }
        const double inside = even ? sn * sum : 2 / std::numbers::pi * (std::atan2(t, std::sqrt(static_cast<double>(nu))) + sn * cs * sum);
        result = (1 - inside) / 2;
        if (!(result >= 0.05)) return std::nullopt;
    }
    if (!(result >= 1e-290)) return std::nullopt;
    return result;
}

constexpr long double kExpansionDf = 20;

// P(T > t) for t >= 0: by the closed forms where they serve, else by the incomplete beta function.
long double studentUpper(long double t, long double df)
{
    // From 20 degrees of freedom the expansion for a large first beta parameter holds every digit
    // at a fixed small cost: P(T > t) = I_y(df/2, 1/2) / 2 with y = 1 / (1 + t^2/df).
    if (t == 0 && df > 0) return 0.5L;
    if (df >= kExpansionDf) {
        if (const auto r = detail::betaUpperLargeA(static_cast<double>(df / 2), 1, t * t / df)) return *r / 2;
    }
    // Where cos^2 theta is above 1/2 the finite sum serves only tails of 0.05 and more: those of
    // t <= 1.55 (the t tail is above the normal one, 0.06 there), or any t at a few degrees of
    // freedom, where the sum is short; elsewhere trying it would only add its cost.
    const bool worthTrying = t * t < df || t <= 1.55L || df <= 10;
    if (df == std::floor(df) && df >= 1 && df <= kClosedFormDf && t <= 1e150L && worthTrying) {
        if (const auto r = closedFormUpper(static_cast<double>(t), static_cast<int>(df))) return *r;
    }
    return evaluate(tUpper, t, df);
}

// The t > 0 with P(T > t) = q for q in (0, 1/2) from 20 degrees of freedom up: the Cornish-Fisher
// expansion in 1/df about the normal quantile as the start, then Halley's steps on the tail of the
// expansion above, whose own precision is then the quantile's (the density in the steps only sets
// how fast they close in). Nothing where the tail declines or the steps do not settle.
std::optional<long double> largeDfUpperQuantile(long double q, long double df)
{
    const double z = static_cast<double>(-ppnd16(q)), n = static_cast<double>(df);
    const double z2 = z * z;
    const double g1 = (z2 + 1) * z / 4;
    const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
    const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
    const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
    long double t = z + (g1 + (g2 + (g3 + g4 / n) / n) / n) / n;
    // The density's constant Gamma((df+1)/2) / (Gamma(df/2) sqrt(df pi)), by its series in 1/a
    // (a = df/2) to well within what the steps need.
    const double a = n / 2;
    const double constant = std::sqrt(a / (n * std::numbers::pi)) *
                            (1 + (-1.0 / 8 + (1.0 / 128 + (5.0 / 1024 - 21.0 / 32768 / a) / a) / a) / a);
    for (int i = 0; i < 8; ++i) {
        if (!(t > 0)) return std::nullopt;
        const long double ratio = t * t / df;
        const auto upper = detail::betaUpperLargeA(a, 1, ratio);
        if (!upper) return std::nullopt;
        const double density = constant * std::exp(-(a + 0.5) * std::log1p(static_cast<double>(ratio)));
        const long double step = (*upper / 2 - q) / density;
        const long double bend = (df + 1) * t / (df + t * t);
        t += step / (1 - step * bend / 2);
        // The steps converge cubically, the relative error e going to about (bend t)^2 e^3: after
        // one of 1e-7 / max(1, bend t) of t it is far below the tail's own.
        if (std::fabs(step) * std::fmax(1.0L, bend * t) <= 1e-7L * t) return t;
    }
    return std::nullopt;
}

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
    return t >= 0 ? studentUpper(t, df) : 1 - studentUpper(-t, df);
}

long double apinvte_superior(long double q, long double df)
{
    if (!(q > 0 && q < 1) || std::isnan(df)) return detail::kNaN;
    if (q == 0.5L) return 0;
    const long double small = q < 0.5L ? q : 1 - q;
    long double t;
    // Near the centre the quantile magnifies the tail's error by P(T > t) / (t f(t)), 2 at q = 1/4
    // and without bound towards 1/2: the steps on the tail serve up to q = 1/4.
    if (const auto fast = df >= kExpansionDf && small <= 0.25L ? largeDfUpperQuantile(small, df) : std::nullopt) t = *fast;
    else t = evaluate(tUpperQuantile, small, df);
    // The double-precision inverse goes wrong (by a factor up to 3) in far tails whose quantile is
    // above about 1e50, from 2 degrees of freedom up; beyond 1e30 the long double one serves.
    if (!(t <= 1e30L)) t = precise::tUpperQuantile(ProbabilityPair{small, 1 - small}, df).value;
    return q < 0.5L ? t : -t;
}

long double apte(long double t, int32_t df)
{
    if (std::isnan(t)) return t;
    if (std::isinf(t)) return t > 0 ? 1 : 0;
    return t < 0 ? studentUpper(-t, static_cast<long double>(df)) : 1 - studentUpper(t, static_cast<long double>(df));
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
