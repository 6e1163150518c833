#include "numerics/chi2_f.h"

#include "numerics/beta_large_a.h"
#include "numerics/dist_eval.h"
#include "numerics/gamma_whole.h"
#include "numerics/incomplete.h"
#include "numerics/normal_t.h"
#include "numerics/precise.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <cmath>
#include <limits>
#include <optional>

namespace quorel {

using detail::evaluate;
using detail::kNaN;
using detail::Policy;

namespace {

constexpr long double kLn2 = 0.69314718056L;
// Cap on the steps of the AS 91 refinement; a NaN ends it earlier.
constexpr int kSearchCap = 200;

const auto chi2Lower = [](auto x, auto df) {
    boost::math::chi_squared_distribution<decltype(x), Policy> d(df);
    return cdf(d, x);
};
const auto chi2Upper = [](auto x, auto df) {
    boost::math::chi_squared_distribution<decltype(x), Policy> d(df);
    return cdf(complement(d, x));
};
const auto chi2LowerQuantile = [](auto p, auto df) {
    boost::math::chi_squared_distribution<decltype(p), Policy> d(df);
    return quantile(d, p);
};
const auto chi2UpperQuantile = [](auto q, auto df) {
    boost::math::chi_squared_distribution<decltype(q), Policy> d(df);
    return quantile(complement(d, q));
};
const auto fLower = [](auto f, auto a, auto b) {
    boost::math::fisher_f_distribution<decltype(f), Policy> d(a, b);
    return cdf(d, f);
};
const auto fUpper = [](auto f, auto a, auto b) {
    boost::math::fisher_f_distribution<decltype(f), Policy> d(a, b);
    return cdf(complement(d, f));
};
// F = (b x) / (a y) for the beta quantile x of (a/2, b/2) and y = 1 - x, both from the inverse.
const auto fLowerQuantile = [](auto p, auto a, auto b) {
    decltype(p) y = 0;
    const auto x = boost::math::ibeta_inv(a / 2, b / 2, p, &y, Policy());
    return b * x / (a * y);
};
const auto fUpperQuantile = [](auto q, auto a, auto b) {
    decltype(q) y = 0;
    const auto x = boost::math::ibetac_inv(a / 2, b / 2, q, &y, Policy());
    return b * x / (a * y);
};

// A tail probability: in double precision, and again in long double when it is below 1e-8, where
// double's rounding of the arguments and the series can cost more than 1e-10 of it at large
// degrees of freedom.
template <class F, class... A>
long double tail(F f, A... args)
{
    const long double r = evaluate(f, args...);
    return r < 1e-8L ? detail::evaluateLong(f, args...) : r;
}

// The tail on the far side of the centre is the small one; it is computed directly and the other
// side as 1 minus it. The centre needs only be rough: near it both tails are close to 1/2.
long double chi2Cdf(long double df, long double x)
{
    if (std::isnan(x) || std::isnan(df)) return kNaN;
    if (!(df > 0)) return kNaN;
    if (x <= 0) return 0;
    if (std::isinf(x)) return 1;
    // At whole degrees of freedom the finite sums of positive terms hold every digit cheaply.
    if (df == std::floor(df) && df >= 2 && df <= detail::kWholeGammaMaxTwiceA) {
        if (const auto t = detail::gammaSmallerTailWhole(static_cast<int>(df), x / 2))
            return t->upper ? 1 - static_cast<long double>(t->value) : t->value;
    }
    return x < df ? tail(chi2Lower, x, df) : 1 - tail(chi2Upper, x, df);
}

// Beyond 1000 degrees of freedom the double-precision incomplete beta function loses up to 1e-10
// of a tail; there the long double one of incomplete.h serves (tens of microseconds).
constexpr long double kLargeDf = 1000;

// The upper tail I_y(df2/2, df1/2), y = df2 / (df2 + df1 f), for a small whole numerator df1: for
// an even one the finite sum of positive terms, for an odd one small beside df2 the expansion for a
// large first beta parameter; both hold every digit at a small fixed cost. Nothing where neither
// serves.
std::optional<double> largeAUpper(long double f, long double df1, long double df2)
{
    if (!(df1 == std::floor(df1) && df1 >= 1 && df1 <= detail::kLargeAMaxTwiceB)) return std::nullopt;
    const long double q = df1 * f / df2;
    if (std::fmod(df1, 2.0L) == 0) return detail::betaUpperWholeB(static_cast<double>(df2 / 2), static_cast<int>(df1 / 2), q);
    if (!(df2 >= 2 * df1)) return std::nullopt;
    return detail::betaUpperLargeA(static_cast<double>(df2 / 2), static_cast<int>(df1), q);
}

// P(F > f) (upper) or P(F <= f) for f > 0, computed directly.
long double fTail(long double f, long double df1, long double df2, bool upper)
{
    if (upper) {
        if (const auto r = largeAUpper(f, df1, df2)) return *r;
    }
    if (std::fmax(df1, df2) > kLargeDf) {
        const long double s = df1 * f;
        const long double x = s / (s + df2), y = df2 / (s + df2);
        const detail::Tails t = detail::betaTails(df1 / 2, df2 / 2, x, y);
        return upper ? t.upper : t.lower;
    }
    return upper ? tail(fUpper, f, df1, df2) : tail(fLower, f, df1, df2);
}

long double fCdf(long double f, long double df1, long double df2)
{
    if (std::isnan(f) || std::isnan(df1) || std::isnan(df2)) return kNaN;
    if (!(df1 > 0 && df2 > 0)) return kNaN;
    if (f <= 0) return 0;
    if (std::isinf(f)) return 1;
    // Between the median, about df2 (3 df1 - 2) / (df1 (3 df2 - 2)), and 1 the upper tail is the
    // smaller one already, and the expansion gives it cheaply: it is kept when it is.
    if (f < 1 && f * df1 * (3 * df2 - 2) >= df2 * (3 * df1 - 2)) {
        if (const auto up = largeAUpper(f, df1, df2); up && *up <= 0.5) return 1 - static_cast<long double>(*up);
    }
    return f < 1 ? fTail(f, df1, df2, false) : 1 - fTail(f, df1, df2, true);
}

// Quantile of lower-tail probability p in (0, 1), from whichever tail is smaller.
template <class Lower, class Upper, class... A>
long double quantileFromSmallTail(Lower lower, Upper upper, long double p, A... args)
{
    return p <= 0.5L ? evaluate(lower, p, args...) : evaluate(upper, 1 - p, args...);
}

// True when f is the quantile of upper (or lower) tail target to about 1e-9 of the target: the
// double-precision inverse is kept only then. It fails where the beta variable of the answer,
// y = df2 / (df2 + df1 f), falls below about 1e-16 (with one to three denominator degrees of
// freedom y is about q^(2/df2): F(6, 1) at 1e-8, F(2, 2) at 1e-16), because it works on x = 1 - y
// and gives back only the rounding of 1 - x; and it loses tails below about 1e-200.
bool fQuantileHolds(long double f, long double target, long double a, long double b, bool upper)
{
    if (!(f > 0) || !std::isfinite(f)) return false;
    const long double t = upper ? fTail(f, a, b, true) : fTail(f, a, b, false);
    return std::fabs(t / target - 1) <= 1e-9L;
}

} // namespace

long double lngama_resto(long double w)
{
    return (1 - 1 / (30 * w) + 1 / (105 * w * w) - 1 / (140 * w * w * w)) / (12 * w);
}

long double stirling_lngama(long double x)
{
    if (std::isnan(x)) return x;
    if (!(x > 0)) return kNaN;
    int sign = 0;
    return lgammal_r(x, &sign);
}

long double peizer_g(long double x)
{
    if (x < 1e-9L) return 1;
    if (std::fabs(1 - x) < 0.001L) return 0;
    return (1 - x * x + 2 * x * std::log(x)) / ((1 - x) * (1 - x));
}

long double apgama_inc(long double x, long double a, long double /*lg*/)
{
    return chi2Cdf(2 * a, 2 * x);
}

long double apqui2(long double df, long double x)
{
    return chi2Cdf(df, x);
}

long double apqui2_superior(long double df, long double x)
{
    return precise::chi2Upper(x, df).value;
}

long double apinvqui2_superior(long double df, long double q)
{
    return precise::chi2UpperQuantile(pairOf(q), df).value;
}

long double apinvqui2_wh(long double df, long double p)
{
    if (std::isnan(p) || std::isnan(df)) return kNaN;
    if (p <= 0) return 0;
    if (p >= 1) return 1e10L;
    if (!(df > 0)) return kNaN;
    return quantileFromSmallTail(chi2LowerQuantile, chi2UpperQuantile, p, df);
}

long double ppchi2_iter(long double ch, long double p, long double xx, long double c, long double g)
{
    for (int i = 0; i < kSearchCap; ++i) {
        const long double q = ch;
        const long double p1 = ch / 2;
        const long double p2 = p - apgama_inc(p1, xx, g);
        const long double t = p2 * std::exp(xx * kLn2 + g + p1 - c * std::log(ch));
        const long double b = t / ch;
        const long double a = t / 2 - b * c;
        const long double s1 = (210 + a * (140 + a * (105 + a * (84 + a * (70 + 60 * a))))) / 420;
        const long double s2 = (420 + a * (735 + a * (966 + a * (1141 + 1278 * a)))) / 2520;
        const long double s3 = (210 + a * (462 + a * (707 + 932 * a))) / 2520;
        const long double s4 = (252 + a * (672 + 1182 * a) + c * (294 + a * (889 + 1740 * a))) / 5040;
        const long double s5 = (84 + 264 * a + c * (175 + 606 * a)) / 2520;
        const long double s6 = (120 + c * (346 + 127 * c)) / 5040;
        ch = ch + t * (1 + t * s1 / 2 - b * c * (s1 - b * (s2 - b * (s3 - b * (s4 - b * (s5 - b * s6))))));
        if (!(std::fabs(q / ch - 1) > 1e-15L)) break; // converged, or NaN
    }
    return ch;
}

long double ppchi2(long double p, int32_t df)
{
    return apinvqui2_wh(df, p);
}

long double apf_gl1(long double f, int32_t df1, int32_t df2)
{
    return fCdf(f, df1, df2);
}

long double apf_pp2(long double f, int32_t df1, int32_t df2)
{
    return fCdf(f, df1, df2);
}

long double apf_pp(long double f, int32_t df1, int32_t df2)
{
    return fCdf(f, df1, df2);
}

long double apf_lngama(long double x)
{
    return x == 1 ? 0 : stirling_lngama(x);
}

long double apf2(long double f, int32_t df1, int32_t df2)
{
    return fCdf(f, df1, df2);
}

long double apf(long double f, int32_t df1, int32_t df2)
{
    return fCdf(f, df1, df2);
}

long double apf_superior(long double f, long double df1, long double df2)
{
    return precise::fUpper(f, df1, df2).value;
}

long double apinvf_superior(long double q, long double df1, long double df2)
{
    return precise::fUpperQuantile(pairOf(q), df1, df2).value;
}

long double apinvf_ini(long double p, int32_t df1, int32_t df2)
{
    long double z = ppnd16(p);
    if (df2 <= 3) {
        const long double d = std::pow(static_cast<long double>(df2) * df2 * df2, 0.25L);
        const long double w = z / d;
        z = w * d * (1.1581L - 0.229L * w - 0.0042L * w * w - 0.0027L * w * w * w);
    }
    const long double a = 2 / (9.0L * df1), b = 2 / (9.0L * df2);
    const long double A = 1 + b * (b - z * z - 2);
    const long double B = (1 - a) * (1 - b);
    const long double C = 1 + a * (a - z * z - 2);
    const long double D = std::sqrt(std::fmax(B * B - A * C, 0.0L));
    const long double r = (B + D) / A;
    return r * r * r;
}

long double apinvf(long double p, int32_t df1, int32_t df2)
{
    if (std::isnan(p)) return p;
    if (p <= 0) return 0;
    if (p >= 1) return 1e10L;
    if (!(df1 > 0 && df2 > 0)) return kNaN;
    const auto a = static_cast<long double>(df1), b = static_cast<long double>(df2);
    // The smaller tail is inverted in double precision and the result checked; where that fails,
    // in long double. 1 - p is exact from 1/2 up.
    const bool upper = p > 0.5L;
    const long double target = upper ? 1 - p : p;
    const long double f = upper ? evaluate(fUpperQuantile, target, a, b) : evaluate(fLowerQuantile, target, a, b);
    if (fQuantileHolds(f, target, a, b, upper)) return f;
    const ProbabilityPair tail = upper ? ProbabilityPair{target, 1 - target} : ProbabilityPair{1 - target, target};
    return precise::fUpperQuantile(tail, a, b).value;
}

} // namespace quorel
