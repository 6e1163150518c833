#include "numerics/beta_binomial.h"

#include "numerics/dist_eval.h"
#include "numerics/incomplete.h"
#include "numerics/precise.h"
#include "numerics/integration.h"
#include "numerics/noncentral_t.h"
#include "numerics/normal_t.h"

#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace quorel {

using detail::chiDensity;
using detail::evaluate;
using detail::evaluateLong;
using detail::kNaN;
using detail::mixedNormal;
using detail::Policy;

namespace {

// The continued fraction of I_x(a, b) by the modified Lentz method, given x and y = 1 - x.
// Above x = 1/2 the first denominator, 1 - (a + b) x / (a + 1), is formed from y.
long double betaFraction(long double a, long double b, long double x, long double y)
{
    constexpr long double eps = 3e-17L;
    constexpr long double fpmin = 1e-30L;
    auto guard = [](long double v) { return std::fabs(v) < fpmin ? fpmin : v; };
    const long double qab = a + b, qap = a + 1.0L, qam = a - 1.0L;
    long double c = 1.0L;
    const long double first = x > 0.5L ? (1.0L - b + qab * y) / qap : 1.0L - qab * x / qap;
    long double d = 1.0L / guard(first);
    long double h = d;
    for (int m = 1; m <= 10000; ++m) {
        const long double m2 = 2.0L * m;
        long double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0L / guard(1.0L + aa * d);
        c = guard(1.0L + aa / c);
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0L / guard(1.0L + aa * d);
        c = guard(1.0L + aa / c);
        const long double del = d * c;
        h *= del;
        if (std::fabs(1.0L - del) < eps) break;
        if (std::isnan(del)) break;
    }
    return h;
}

// True when 1 - x, which Boost forms from x itself, would lose digits if x were rounded to a
// double (x within 2^-20 of 1 and not a double).
bool needsLongDouble(long double x)
{
    return x > 0.5L && 1 - x < 0x1p-20L && static_cast<long double>(static_cast<double>(x)) != x;
}

const auto ibetaLower = [](auto a, auto b, auto x) { return boost::math::ibeta(a, b, x, Policy()); };
const auto ibetaUpper = [](auto a, auto b, auto x) { return boost::math::ibetac(a, b, x, Policy()); };

// Evaluates one of the beta tails at x, in long double where rounding x would cost digits.
template <class F>
long double betaTail(F f, long double a, long double b, long double x)
{
    return needsLongDouble(x) ? evaluateLong(f, a, b, x) : evaluate(f, a, b, x);
}

// I_x(a, b) from the smaller tail (the other side as 1 minus it).
long double regularizedBeta(long double x, long double a, long double b)
{
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return x < a / (a + b) ? betaTail(ibetaLower, a, b, x) : 1 - betaTail(ibetaUpper, a, b, x);
}

// ---- non-central t --------------------------------------------------------------------------

// Boost's series is exact and fast while the Poisson weights are few (delta^2/2 below ~700);
// beyond, its cost grows with delta and it fails from delta ~ 65000, so the integral below serves.
constexpr long double kSeriesDelta = 37.5L;

const auto nctLower = [](auto t, auto v, auto d) {
    boost::math::non_central_t_distribution<decltype(t), Policy> dist(v, d);
    return cdf(dist, t);
};
const auto nctUpper = [](auto t, auto v, auto d) {
    boost::math::non_central_t_distribution<decltype(t), Policy> dist(v, d);
    return cdf(complement(dist, t));
};

// The 10-point Gauss rule for the weight Phi(-y) on y > 0 and odd integrands D: the integral of
// Phi(-y) D(y) over y > 0 is the sum of w_i D(y_i) / y_i (in z = y^2 it is the Gauss rule for the
// weight Phi(-sqrt z) / 2 on z > 0; tests/numerics/data/phi_gauss_rule.py computes it).
constexpr std::array<double, 10> kStepNodes = {
    0.4688041033980845256042547, 1.123684709823811282369257, 1.804647741853097643182793, 2.504990218218288344002316,
    3.226575875782089280336419,  3.975258819852240474060671, 4.761149679897119309940951, 5.601581041802796557976749,
    6.530346223835971017027774,  7.636052550288536734480872};
constexpr std::array<double, 10> kStepWeights = {
    0.09481417740007055892881302,    0.0983640256905060339779418,     0.04433390757541823555056243,
    0.01089398880167824408860859,    0.001483219483851543193864632,   0.0001069196963284190549748308,
    0.000003708985324068019133705493, 5.215391490027767304017138e-8, 2.12799554393904956558146e-10,
    1.084425145229971430502562e-13};

// {P(Z <= c - s S), P(Z <= s S - c)} for c, s > 0 when the step of the normal factor, at
// S = c/s and about 1/s wide, is narrow beside the density of S there; nothing otherwise.
// With y = c - s S the step's own variable, of density h(y) = f_S((c - y)/s) / s,
//   P(Z <= c - s S) = P(S <= c/s) + integral over y > 0 of Phi(-y) [h(-y) - h(y)] dy,
// the chi probability on one side of the step (the regularized gamma) plus a correction that lives
// within a few units of the step, where h is smooth: the Gauss rule above takes it exactly enough
// while ln h changes by no more than about 1 per unit of y.
std::optional<std::pair<long double, long double>> stepSplit(long double v, long double c, long double s)
{
    // ln h(-y) - ln h(0) and ln h(y) - ln h(0) vary as (1 - L) y / c - (v / s^2) y^2 / 2, with
    // L = v (1 - (c/s)^2) the slope of the log-density of ln S at the step.
    const long double ratio = c / s;
    const long double slope = 1 - v * (1 - ratio * ratio);
    if (!(c >= 30 && std::fabs(slope) <= c && v <= 0.05L * s * s)) return std::nullopt;
    const long double a = v / 2, x = a * ratio * ratio;
    // The chi probability on the smaller side: the one below x while x is under about the median
    // of the gamma, a - 1/3 (checked, since that holds only for larger a). It is worked in long
    // double: in double it loses up to about 1e-15 of itself, and its relative change is
    // about |L| times that of x.
    const auto lower = [](auto p, auto q) { return boost::math::gamma_p(p, q, Policy()); };
    const auto upper = [](auto p, auto q) { return boost::math::gamma_q(p, q, Policy()); };
    auto chi = [&](bool below) { return below ? evaluateLong(lower, a, x) : evaluateLong(upper, a, x); };
    bool lowerSide = x < a - 1.0L / 3;
    long double side = chi(lowerSide);
    if (side > 0.5L) {
        lowerSide = !lowerSide;
        side = chi(lowerSide);
    }
    // h(0), and h(+-y) / h(0) = exp((v - 1) ln(1 -+ y/c) +- v y (2c -+ y) / (2 s^2)).
    const detail::LogChiDensity lng = chiDensity(static_cast<double>(v));
    const long double r2 = ratio * ratio;
    const long double h0 = std::exp(lng.constant() + v / 2 * (1 + std::log(r2) - r2)) / c;
    const double vd = static_cast<double>(v), cd = static_cast<double>(c), k = static_cast<double>(v / (2 * s * s));
    double sum = 0;
    for (std::size_t i = 0; i < kStepNodes.size(); ++i) {
        const double y = kStepNodes[i];
        const double above = (vd - 1) * std::log1p(y / cd) - k * y * (2 * cd + y);
        const double below = (vd - 1) * std::log1p(-y / cd) + k * y * (2 * cd - y);
        sum += kStepWeights[i] / y * (std::exp(above) - std::exp(below));
    }
    const long double correction = h0 * sum;
    // P(S <= c/s) + correction and its complement.
    const long double minus = lowerSide ? side + correction : 1 - side + correction;
    const long double plus = lowerSide ? 1 - side - correction : side - correction;
    return std::pair{minus, plus};
}

// Whether the smaller tail at t is surely far below 1e-8, where the series would be tried only to
// be left for the integral: Z + delta - t S taken as normal, with E S = b and Var S = 1 - b^2 (b
// by its expansion in 1/v, close enough from v = 3 on), puts it near Phi(-|w|),
// w = (t b - delta) / sqrt(1 + t^2 (1 - b^2)); |w| >= 6 is a tail near 1e-9 or below.
bool farTail(long double t, long double v, long double delta)
{
    if (!(v >= 3)) return false;
    const long double iv = 1 / v;
    const long double b = 1 - iv * (0.25L - iv * (1.0L / 32 + iv * 5.0L / 128));
    const long double w = (t * b - delta) / std::sqrt(1 + t * t * (1 - b * b));
    return std::fabs(w) >= 6;
}

// P(T <= t) and P(T > t) of the non-central t, the smaller one computed directly.
std::pair<long double, long double> nctTails(long double t, long double v, long double delta, bool* fromIntegral = nullptr)
{
    if (fromIntegral) *fromIntegral = false;
    if (std::isnan(t) || std::isnan(v) || std::isnan(delta)) return {kNaN, kNaN};
    if (std::isinf(t)) return t > 0 ? std::pair{1.0L, 0.0L} : std::pair{0.0L, 1.0L};
    if (std::isinf(v)) {
        // T = Z + delta.
        const long double lower = apnormal(t - delta);
        return {lower, apnormal(delta - t)};
    }
    // A non-centrality or a t too small for a double counts as 0.
    if (std::fabs(delta) < DBL_MIN) return {apte_superior(-t, v), apte_superior(t, v)};
    if (std::fabs(t) < DBL_MIN) return {apnormal(-delta), apnormal(delta)};
    if (!detail::fitsDouble(delta) || !detail::fitsDouble(v) || std::fabs(delta) > 1e300L) return {kNaN, kNaN};
    if (!detail::fitsDouble(t) || std::fabs(t) > 1e300L) return t > 0 ? std::pair{1.0L, 0.0L} : std::pair{0.0L, 1.0L};

    // Across 0 from delta the series forms a small tail as a difference and keeps only about 1e-16
    // of it in absolute terms (less with many degrees of freedom); such tails, below 1e-3 or beyond
    // 2000 degrees of freedom, are left to the integral below. There the tail is below
    // Phi(-|delta|), under 1e-3 from |delta| = 3.1 on.
    const bool across = (t < 0 && delta > 0) || (t > 0 && delta < 0);
    const bool upperFirst = t > delta;
    const bool seriesRegion = std::fabs(delta) <= kSeriesDelta && !(across && std::fabs(delta) > 3.1L);
    if (seriesRegion && !farTail(t, v, delta)) {
        // The tail expected to be the smaller one first; its partner if it came out above 1/2. In
        // double precision the series keeps a few units of 1e-16 of tails above 1e-8; smaller
        // ones, and small tails it forms as a complement, are left to the integral, which keeps
        // their digits at less cost than the series in long double.
        auto tail = [&](bool upper) { return upper ? evaluate(nctUpper, t, v, delta) : evaluate(nctLower, t, v, delta); };
        const long double first = tail(upperFirst);
        if (first <= 0.5L) {
            if (first >= 1e-8L && !(across && (first < 1e-3L || v > 2000)))
                return upperFirst ? std::pair{1 - first, first} : std::pair{first, 1 - first};
        } else {
            const long double second = tail(!upperFirst);
            if (second >= 1e-8L && second <= 0.5L)
                return upperFirst ? std::pair{second, 1 - second} : std::pair{1 - second, second};
        }
    }
    // The integral forms: for t > 0, P(T > t) = P(Z <= delta - t S) and P(T <= t) = P(Z <= t S - delta);
    // for t < 0, P(T <= t) = P(Z <= -delta - |t| S) and P(T > t) its complement.
    const double s = static_cast<double>(std::fabs(t));
    const double c = static_cast<double>(t > 0 ? delta : -delta);
    const bool minusIsUpper = t > 0;
    // Phi(c - s e^x) is small where c < s (e^x near 1).
    if (c > 0) {
        if (const auto split = stepSplit(v, t > 0 ? delta : -delta, std::fabs(t))) {
            const long double minus = split->first, other = split->second;
            return minusIsUpper ? std::pair{other, minus} : std::pair{minus, other};
        }
    }
    const bool minusFirst = c < s;
    if (fromIntegral) *fromIntegral = true;
    const long double first = mixedNormal(static_cast<double>(v), c, s, minusFirst);
    long double minus, other;
    if (first <= 0.5L) {
        minus = minusFirst ? first : 1 - first;
        other = minusFirst ? 1 - first : first;
    } else {
        const long double second = mixedNormal(static_cast<double>(v), c, s, !minusFirst);
        minus = minusFirst ? 1 - second : second;
        other = minusFirst ? second : 1 - second;
    }
    return minusIsUpper ? std::pair{other, minus} : std::pair{minus, other};
}

// Both tails of the non-central t: in double precision up to 1e4 degrees of freedom (the series
// for tails above 1e-8, where it holds them to a few units of 1e-16; the integral for smaller ones,
// down to far below double's range), and otherwise by the long double integral of precise.h, which
// is slower (milliseconds) but holds every case: beyond 1e4 degrees of freedom the series loses
// parts of 1e-9 of small tails.
std::pair<long double, long double> nctBothTails(long double t, long double v, long double delta)
{
    if (delta == 0 || std::isnan(t) || std::isnan(v) || std::isnan(delta)) return nctTails(t, v, delta);
    if (v <= 1e4L) {
        bool integral = false;
        const auto fast = nctTails(t, v, delta, &integral);
        if (integral || std::fmin(fast.first, fast.second) >= 1e-8L) return fast;
        // A small tail from the step split: the integral, for t and delta within double's
        // range: for t > 0, P(T > t) = P(Z <= delta - t S) and P(T <= t) = P(Z <= t S - delta);
        // for t < 0, P(T <= t) = P(Z <= -delta - |t| S).
        if (std::fabs(t) >= DBL_MIN && std::fabs(t) <= 1e300L && std::fabs(delta) >= DBL_MIN && std::fabs(delta) <= 1e300L &&
            !std::isnan(fast.first) && !std::isnan(fast.second)) {
            const bool upperSmall = fast.second < fast.first;
            const long double small = mixedNormal(static_cast<double>(v), static_cast<double>(t > 0 ? delta : -delta),
                                                  static_cast<double>(std::fabs(t)), (t > 0) == upperSmall);
            if (small >= 0 && small <= 0.5L) return upperSmall ? std::pair{1 - small, small} : std::pair{small, 1 - small};
        }
    }
    const precise::Value upper = precise::nctUpper(t, v, delta);
    if (std::isnan(upper.value)) return {kNaN, kNaN};
    if (upper.value <= 0.5L) return {1 - upper.value, upper.value};
    const precise::Value lower = precise::nctUpper(-t, v, -delta);
    return {lower.value, 1 - lower.value};
}

// A start for the quantile and the slope there of ln(tail). Z + delta - x S taken as normal, with
// E S = b and Var S = 1 - b^2, gives P(T <= x) ~ Phi(w), w = (x b - delta) / sqrt(1 + x^2 (1 - b^2)),
// and w = z (the normal quantile of the lower-tail probability) is a quadratic in x; where it has no
// root of the right sign (far tails at few degrees of freedom) T is taken as delta / S, with S at
// its own quantile, or failing that the central t quantile moved by delta starts. The slope is
// d ln(tail)/dx of that approximation at the start, positive for the lower tail and negative for
// the upper one.
struct NctStart {
    long double x, slope;
};
NctStart nctStart(long double target, bool lower, long double v, long double delta)
{
    const auto upperInverse = [](auto a, auto q) { return boost::math::gamma_q_inv(a, q, Policy()); };
    const auto lowerInverse = [](auto a, auto p) { return boost::math::gamma_p_inv(a, p, Policy()); };
    // With a large non-centrality and a step of the normal factor narrow beside the density of S
    // (x^2 >= 20 v, as where the step is split off in the tails), T = (delta + Z) / S is close to
    // delta / S: averaging over Z moves the tail P(S >= (delta + Z) / x) by -f_S'(s0) / (2 x^2),
    // s0 = delta / x, so s0 is S's own quantile s* less (f_S'/f_S)(s*) s*^2 / (2 delta^2), with
    // f_S'/f_S = (v - 1) / s - v s. The slope is then f_S(s0) s0 / (x tail).
    if (std::fabs(delta) >= 10) {
        const bool towardZero = lower == (delta > 0);
        const long double chi = towardZero ? evaluate(upperInverse, v / 2, target) : evaluate(lowerInverse, v / 2, target);
        const long double sStar = std::sqrt(2 * chi / v);
        const long double s0 = sStar - ((v - 1) * sStar - v * sStar * sStar * sStar) / (2 * delta * delta);
        const long double x = delta / s0;
        if (s0 > 0 && std::isfinite(x) && x * x >= 20 * v) {
            const detail::LogChiDensity lng = chiDensity(static_cast<double>(v));
            const long double m = std::exp(static_cast<long double>(lng(static_cast<double>(std::log(s0))))) / (std::fabs(x) * target);
            return {x, lower ? m : -m};
        }
    }
    const long double b = std::exp(std::lgamma((v + 1) / 2) - std::lgamma(v / 2)) * std::sqrt(2 / v);
    const long double b2 = b * b, r = std::fmax(1 - b2, 0.0L);
    const long double z = lower ? ppnd16(target) : -ppnd16(target);
    const long double a = b2 - z * z * r;
    const long double disc = b2 + r * (delta * delta - z * z);
    long double x = a > 0 && disc >= 0 ? (b * delta + z * std::sqrt(disc)) / a : kNaN;
    if (!std::isfinite(x) || (x * b - delta) * z < 0) {
        if (delta != 0) {
            // The spread of S dominates: T ~ delta / S, with S at its own quantile (the tail
            // towards 0 is that of large S).
            const bool towardZero = lower == (delta > 0);
            const long double chi = towardZero ? evaluate(upperInverse, v / 2, target) : evaluate(lowerInverse, v / 2, target);
            x = delta * std::sqrt(v / (2 * chi));
        }
        if (!std::isfinite(x) || (x * b - delta) * z < 0) {
            const long double central = apinvte_superior(target, v);
            x = (lower ? -central : central) + delta;
        }
    }
    const long double q = 1 + x * x * r;
    const long double w = (x * b - delta) / std::sqrt(q);
    const long double dw = (b + delta * x * r) / (q * std::sqrt(q));
    const long double slope = lower ? detail::phiOverPhi(static_cast<double>(w)) * dw
                                    : -detail::phiOverPhi(static_cast<double>(-w)) * dw;
    return {x, slope};
}

// The root of g (increasing) by secant steps in u = asinh x, where the logarithm of a tail is
// close to linear both near 0 and far out (where it falls as a power of x), from x0 and a first
// step given by the slope of g there; kept inside the bracket once one is found. Nothing when the
// steps do not settle.
template <class G>
std::optional<long double> secantRoot(G g, long double x0, long double slope)
{
    auto h = [&](long double u) { return g(std::sinh(u)); };
    long double u = std::asinh(x0), hu = h(u);
    if (hu == 0) return x0;
    if (!std::isfinite(hu)) return std::nullopt;
    // Where the approximation's slope is useless, ln(tail) is taken to change by 1 per unit of u.
    long double slopeU = slope * std::sqrt(1 + x0 * x0);
    if (!(slopeU > 0) || !std::isfinite(slopeU)) slopeU = 1;
    // |u| stays below 11000, where sinh u still fits a long double.
    constexpr long double kReach = 11000;
    long double lo = -kReach, hi = kReach;
    auto keep = [&](long double at, long double value) {
        if (value < 0 && at > lo) lo = at;
        if (value > 0 && at < hi) hi = at;
    };
    // Close enough in x (past this the steps shrink faster than linearly), with g already small.
    // |sinh a - sinh b| = cosh(b) |a - b| to first order, a and b this close.
    auto settled = [&](long double a, long double b) {
        const double tb = std::tanh(static_cast<double>(b));
        return std::fabs(hu) <= 1e-8L && std::fabs(static_cast<double>(a - b)) <= 1e-14 * std::fabs(tb) + DBL_MIN;
    };
    keep(u, hu);
    long double next = u - hu / slopeU, step = 0;
    for (int it = 0; it < 100; ++it) {
        if (!(next > lo && next < hi)) next = (lo + hi) / 2;
        const long double hn = h(next);
        if (std::isnan(hn)) return std::nullopt;
        if (std::isinf(hn)) {
            // Beyond where the tail can be formed: the point bounds the root; back halfway.
            keep(next, hn);
            next = (u + next) / 2;
            continue;
        }
        step = next - u;
        if (hn == 0) return std::sinh(next);
        const long double ds = (hn - hu) / (next - u);
        u = next, hu = hn;
        keep(u, hu);
        if (hi - lo <= 1e-18L * std::fabs(lo)) return std::sinh((lo + hi) / 2);
        // The secant through the last two points; a flat or wrong-signed one gives way to a step
        // twice the last towards the root (the bracket's middle once it is outside the bracket).
        next = ds > 0 && std::isfinite(ds) ? u - hu / ds : u + (hu < 0 ? 2 : -2) * std::fabs(step);
        if (settled(next, u)) return std::sinh(std::clamp(next, lo, hi));
    }
    return std::nullopt;
}

// The x with tail(x) = target, where tail is P(T <= x) (lower) or P(T > x), target in (0, 1/2].
long double nctSolve(long double target, bool lower, long double v, long double delta)
{
    if (delta == 0) return lower ? -apinvte_superior(target, v) : apinvte_superior(target, v);
    if (std::isinf(v)) return lower ? delta + ppnd16(target) : delta - ppnd16(target);
    auto tail = [&](long double x) {
        const auto tails = nctBothTails(x, v, delta);
        return lower ? tails.first : tails.second;
    };
    // ln(tail) - ln(target), oriented to increase with x; about linear near the root.
    const long double logTarget = std::log(target);
    auto logGap = [&](long double x) {
        // The logarithm in double where the tail fits one: its rounding, 1e-16 of ln(tail),
        // moves x far less than the tolerance of the root.
        const long double p = tail(x);
        const long double f = (p >= DBL_MIN ? std::log(static_cast<double>(p)) : std::log(p)) - logTarget;
        return lower ? f : -f;
    };
    const NctStart start = nctStart(target, lower, v, delta);
    if (const auto root = secantRoot(logGap, start.x, lower ? start.slope : -start.slope)) return *root;
    // The central t quantile moved by delta starts the bracket; it is then widened step by step,
    // each step twice the last.
    long double x0 = lower ? -apinvte_superior(target, v) + delta : apinvte_superior(target, v) + delta;
    if (!std::isfinite(x0)) x0 = delta;
    // g increases with x towards the root from below.
    auto g = [&](long double x) {
        const long double f = tail(x);
        return lower ? f - target : target - f;
    };
    long double a = x0, b = x0;
    long double ga = g(a), gb = ga;
    long double step = std::fmax(1.0L, std::fabs(x0) / 8);
    for (int i = 0; i < 4000 && ga > 0; ++i, step *= 2) {
        b = a, gb = ga;
        a -= step;
        ga = g(a);
    }
    for (int i = 0; i < 4000 && gb < 0; ++i, step *= 2) {
        a = b, ga = gb;
        b += step;
        gb = g(b);
    }
    if (!(ga <= 0 && gb >= 0) || std::isnan(ga) || std::isnan(gb)) return kNaN;
    if (ga == 0) return a;
    if (gb == 0) return b;
    boost::uintmax_t iterations = 200;
    const auto root = boost::math::tools::toms748_solve(g, a, b, ga, gb, boost::math::tools::eps_tolerance<long double>(52),
                                                        iterations, Policy());
    return (root.first + root.second) / 2;
}

// ---- non-central chi-square -----------------------------------------------------------------

const auto ncx2Lower = [](auto x, auto v, auto l) {
    boost::math::non_central_chi_squared_distribution<decltype(x), Policy> d(v, l);
    return cdf(d, x);
};
const auto ncx2Upper = [](auto x, auto v, auto l) {
    boost::math::non_central_chi_squared_distribution<decltype(x), Policy> d(v, l);
    return cdf(complement(d, x));
};

// Beyond this the Poisson sum of the double-precision series loses digits; long double keeps them.
constexpr long double kLongSumLambda = 1e5L;
// Boost's series indexes its Poisson terms with 32-bit integers.
constexpr long double kMaxLambda = 4e9L;

std::pair<long double, long double> ncx2Tails(long double x, long double v, long double lambda)
{
    if (std::isnan(x) || std::isnan(v) || std::isnan(lambda)) return {kNaN, kNaN};
    if (x <= 0) return {0, 1};
    if (std::isinf(x)) return {1, 0};
    // x beyond the range of double is worked in long double (evaluate falls back to it), as the
    // central chi-square is.
    if (!(lambda <= kMaxLambda) || !detail::fitsDouble(v)) return {kNaN, kNaN};
    auto eval = [&](auto f) {
        return lambda > kLongSumLambda ? evaluateLong(f, x, v, lambda) : evaluate(f, x, v, lambda);
    };
    // The mean is v + lambda; the tail beyond it is the smaller one.
    const bool upperFirst = x > v + lambda;
    const long double first = upperFirst ? eval(ncx2Upper) : eval(ncx2Lower);
    if (first <= 0.5L) return upperFirst ? std::pair{1 - first, first} : std::pair{first, 1 - first};
    const long double second = upperFirst ? eval(ncx2Lower) : eval(ncx2Upper);
    return upperFirst ? std::pair{second, 1 - second} : std::pair{1 - second, second};
}

} // namespace

long double BetaFracao(long double a, long double b, long double x) { return betaFraction(a, b, x, 1.0L - x); }

long double BetaIncompleta(std::int32_t& ifault, long double x, long double a, long double b)
{
    ifault = 0;
    if (x < 0.0L || x > 1.0L) {
        ifault = 1;
        return 0.0L;
    }
    if (std::isnan(x) || std::isnan(a) || std::isnan(b)) return kNaN;
    if (!(a > 0 && b > 0)) return kNaN;
    return regularizedBeta(x, a, b);
}

long double BinomialAcumulada(std::int32_t& ifault, long double y, long double n, long double p)
{
    if (n <= 0.0L || p <= 0.0L || p >= 1.0L) {
        ifault = 1;
        return 0.0L;
    }
    if (std::isnan(y) || std::isnan(n) || std::isnan(p)) return kNaN;
    if (y < 0.0L) return 0.0L;
    if (y >= n) return 1.0L;
    ifault = 0;
    // P(Y <= y) = 1 - I_p(y + 1, n - y); below the mean n p it is the small tail. Beyond 1000 trials
    // the double-precision incomplete beta function loses digits (a tenth of a millionth of a tail
    // near 2^31 trials): the long double one of incomplete.h serves there.
    const long double a = y + 1.0L, b = n - y;
    if (n > 1000) return detail::betaTails(a, b, p, 1 - p).upper;
    return y < n * p ? betaTail(ibetaUpper, a, b, p) : 1 - betaTail(ibetaLower, a, b, p);
}

long double BinomialProbabilidade(long double y, long double n, long double p)
{
    return precise::binomialEqual(y, n, pairOf(p)).value;
}

long double BinomialSuperior(long double y, long double n, long double p)
{
    return precise::binomialGreater(y, n, pairOf(p)).value;
}

long double BinomialInferior(long double y, long double n, long double p)
{
    return precise::binomialAtMost(y, n, pairOf(p)).value;
}


long double tNaoCentral(long double t, long double v, long double delta)
{
    if (!(v > 0.0L)) return std::isnan(v) ? kNaN : 0.0L;
    return nctBothTails(t, v, delta).first;
}

long double tNaoCentralSuperior(long double t, long double v, long double delta)
{
    if (!(v > 0.0L)) return kNaN;
    return precise::nctUpper(t, v, delta).value;
}

long double tNaoCentralQuantilSuperior(long double q, long double v, long double delta)
{
    if (!(q > 0 && q < 1) || !(v > 0) || std::isnan(delta)) return kNaN;
    return precise::nctUpperQuantile(pairOf(q), v, delta).value;
}

namespace {

// The t with P(T <= t) = p, p in (0, 1).
long double nctLowerQuantile(long double p, long double v, long double delta)
{
    if (!std::isfinite(delta) || std::fabs(delta) > 1e300L) return kNaN;
    return p <= 0.5L ? nctSolve(p, true, v, delta) : nctSolve(1 - p, false, v, delta);
}

} // namespace

long double tNaoCentralQuantil(std::int32_t& ifault, long double p, long double v, long double delta)
{
    ifault = 0;
    if (!(v > 0.0L)) ifault = 1;
    if (p <= 0.0L || p >= 1.0L || std::isnan(p)) ifault = 2;
    if (ifault != 0) {
        if (p <= 0.0L) return -1e161L;
        if (p >= 1.0L) return 1e161L;
        return 0.0L;
    }
    const long double x = std::isnan(delta) ? kNaN : nctLowerQuantile(p, v, delta);
    if (std::isnan(x)) {
        ifault = 9;
        return 0.0L;
    }
    return x;
}

long double Qui2NaoCentral(long double x, long double v, long double lambda)
{
    if (v <= 0.0L || x < 0.0L || lambda < 0.0L) return 0.0L;
    return ncx2Tails(x, v, lambda).first;
}

long double Qui2NaoCentralSuperior(long double x, long double v, long double lambda)
{
    if (!(v > 0.0L) || !(lambda >= 0.0L) || std::isnan(x)) return kNaN;
    return ncx2Tails(x, v, lambda).second;
}

} // namespace quorel
