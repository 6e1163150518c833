#include "numerics/precise.h"

#include "numerics/dist_eval.h"
#include "numerics/incomplete.h"
#include "numerics/integration.h"
#include "numerics/tail_solve.h"

#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorel::precise {

using detail::evaluate;
using detail::Policy;

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kInvSqrt2 = 0.707106781186547524400844362104849039284835937688474036588L;
constexpr long double kSqrt2 = 1.41421356237309504880168872420969807856967187537694807317668L;
constexpr long double kInvSqrt2Pi = 0.398942280401432677939946059934381868475858631164934657666L;
constexpr long double kLn2 = 0.693147180559945309417232121458176568075500134360255254121L;
constexpr long double kLnSqrt2PiL = 0.918938533204672741780329736405617639861L;
// A unit in the last place of a long double near 1 (half of epsilon): what reading a typed
// number, or one rounding, costs.
constexpr long double kUlp = 0x1p-64L;

const Value kNoValue{kNaN, kInf};

// The bound on the relative error of a tail p computed by the routines of incomplete.h (or by
// erfc): a few units of 1e-17, and about one unit of the last place per unit of |ln p|, from the
// logarithms and exponentials of its factor in front. The tests measure the routines well inside.
long double tailError(long double p)
{
    return 3e-17L + 2e-18L * std::fabs(std::log(p));
}

// A tail p with d ln p / d ln x = slope at an argument x that carries a few roundings.
Value tailValue(long double p, long double slope)
{
    if (std::isnan(p)) return kNoValue;
    if (p <= 0) return {0, 0};
    return {p, tailError(p) + 4 * kUlp * std::fabs(slope)};
}

// The larger tail 1 - small, from the small one and its error.
Value complementOf(Value small)
{
    const long double v = 1 - small.value;
    return {v, small.error * small.value / v + kUlp};
}

// A quantile x found with slope = d ln tail / d ln x at x for the tail target: the tail's own
// error and the rounding of the target move x by (error) / |slope|; x itself is rounded once more.
Value quantileValue(long double x, long double target, long double slope)
{
    if (std::isinf(x)) return {x, 0};
    if (x == 0) return {0, 0};
    if (std::isnan(x) || std::isnan(slope) || slope == 0) return kNoValue;
    return {x, (tailError(target) + kUlp) / std::fabs(slope) + 4 * kUlp};
}

// ---- normal ---------------------------------------------------------------------------------

detail::LogTail normalLogTail(long double z)
{
    const long double p = std::erfc(z * kInvSqrt2) / 2;
    return {std::log(p), -z * kInvSqrt2Pi * std::exp(-z * z / 2) / p};
}

// The z >= 0 with P(Z > z) = q, q in (0, 1/2].
Value normalUpperRoot(long double q)
{
    if (q == 0.5L) return {0, 0};
    const auto start = [](auto u) { return boost::math::erfc_inv(2 * u, Policy()) * static_cast<decltype(u)>(kSqrt2); };
    long double slope = kNaN;
    const long double z = detail::solveTail(normalLogTail, std::log(q), evaluate(start, q), false, &slope);
    return quantileValue(z, q, slope);
}

// ---- Student t ------------------------------------------------------------------------------

// x = v / (v + t^2) and y = t^2 / (v + t^2), each formed on its own, without overflow.
void tVariables(long double t, long double v, long double& x, long double& y)
{
    const long double t2 = t * t;
    if (std::isinf(t2) || std::isinf(v + t2)) {
        const long double r = v / std::fabs(t) / std::fabs(t);
        x = r / (1 + r);
        y = 1 / (1 + r);
        return;
    }
    x = v / (v + t2);
    y = t2 / (v + t2);
}

// P(|T| > |t|) as a small tail with the logarithmic slope of P(T > |t|), for t != 0.
struct TwoSided {
    detail::Tails tails;     // lower: P(|T| > |t|), upper: P(|T| <= |t|)
    long double density;     // |t| times the density of T at t: d P(T > t) / d ln t = -density
};
// Far out, where x = v / t^2 lies below the range of long double: ln P(T > |t|) from the leading
// term of I_x(a, 1/2), x^a / (a B(a, 1/2)), whose relative correction is of the order of x; NaN
// nearer in. Its slope against ln |t| is -v.
long double farTLogUpper(long double t, long double v)
{
    const long double lnX = std::log(v) - 2 * std::log(std::fabs(t));
    if (!(lnX < -11000)) return kNaN;
    int sign = 0;
    const long double a = v / 2;
    const long double lnB = lgammal_r(a, &sign) + lgammal_r(0.5L, &sign) - lgammal_r(a + 0.5L, &sign);
    return a * lnX - lnB - std::log(a) - kLn2;
}

TwoSided tTwoSided(long double t, long double v)
{
    if (const long double far = farTLogUpper(t, v); !std::isnan(far)) {
        const long double half = std::exp(far);
        return {{2 * half, 1 - 2 * half}, v * half};
    }
    long double x, y;
    tVariables(t, v, x, y);
    const long double a = v / 2;
    // |t| f(t) = x^a y^(1/2) / B(a, 1/2): P(|T| > t) = I_x(a, 1/2) with dx/dt = -2 x y / t.
    return {detail::betaTails(a, 0.5L, x, y), detail::betaPrefix(a, 0.5L, x, y)};
}

// The t >= 0 with P(T > t) = q, q in (0, 1/2].
Value tUpperRoot(long double q, long double v)
{
    if (q == 0.5L) return {0, 0};
    if (std::isinf(v)) return normalUpperRoot(q);
    auto logTail = [v](long double t) {
        if (const long double far = farTLogUpper(t, v); !std::isnan(far)) return detail::LogTail{far, -v};
        const TwoSided s = tTwoSided(t, v);
        const long double p = s.tails.lower / 2;
        return detail::LogTail{std::log(p), -s.density / p};
    };
    const auto start = [](auto u, auto n) {
        boost::math::students_t_distribution<decltype(u), Policy> d(n);
        return quantile(complement(d, u));
    };
    long double slope = kNaN;
    const long double t = detail::solveTail(logTail, std::log(q), evaluate(start, q, v), false, &slope);
    return quantileValue(t, q, slope);
}

// ---- chi-square -----------------------------------------------------------------------------

// The x with P(X2 > x) = q (upper) or P(X2 <= x) = q, q in (0, 1/2], solved on y = x / 2.
Value chi2Root(long double q, long double v, bool upper)
{
    const long double a = v / 2;
    auto logTail = [a, upper](long double y) {
        const detail::Tails t = detail::gammaTails(a, y);
        const long double p = upper ? t.upper : t.lower;
        const long double s = detail::gammaPrefix(a, y) / p;
        return detail::LogTail{std::log(p), upper ? -s : s};
    };
    const auto upperStart = [](auto s, auto u) { return boost::math::gamma_q_inv(s, u, Policy()); };
    const auto lowerStart = [](auto s, auto u) { return boost::math::gamma_p_inv(s, u, Policy()); };
    const long double start = upper ? evaluate(upperStart, a, q) : evaluate(lowerStart, a, q);
    long double slope = kNaN;
    const long double y = detail::solveTail(logTail, std::log(q), start, !upper, &slope);
    return quantileValue(2 * y, q, slope);
}

// ---- F --------------------------------------------------------------------------------------

// x = v1 f / (v1 f + v2) and y = v2 / (v1 f + v2), without overflow.
void fVariables(long double f, long double v1, long double v2, long double& x, long double& y)
{
    const long double s = v1 * f;
    if (std::isinf(s) || std::isinf(s + v2)) {
        const long double r = v2 / v1 / f;
        x = 1 / (1 + r);
        y = r / (1 + r);
        return;
    }
    x = s / (s + v2);
    y = v2 / (s + v2);
}

// The f with P(F > f) = q, q in (0, 1/2].
Value fUpperRoot(long double q, long double v1, long double v2)
{
    const long double a = v1 / 2, b = v2 / 2;
    auto logTail = [a, b, v1, v2](long double f) {
        long double x, y;
        fVariables(f, v1, v2, x, y);
        const long double p = detail::betaTails(a, b, x, y).upper;
        return detail::LogTail{std::log(p), -detail::betaPrefix(a, b, x, y) / p};
    };
    const auto start = [](auto u, auto m, auto n) {
        decltype(u) py = 0;
        const auto bx = boost::math::ibetac_inv(m / 2, n / 2, u, &py, Policy());
        return n * bx / (m * py);
    };
    long double slope = kNaN;
    const long double f = detail::solveTail(logTail, std::log(q), evaluate(start, q, v1, v2), false, &slope);
    return quantileValue(f, q, slope);
}

bool wholeNumber(long double v) { return std::isfinite(v) && v == std::floor(v); }

// ---- non-central t --------------------------------------------------------------------------
// T = (Z + delta) / S with S = sqrt(chi2_v / v). Conditioning on w = Z + delta, for s > 0:
//   P(T > s)  = integral over w > 0 of phi(w - delta) P(S <= w/s) dw,
//   P(T <= s) = Phi(-delta) + integral over w > 0 of phi(w - delta) P(S > w/s) dw,
// and for t = -s < 0 the mirror image, -T having non-centrality -delta. Both integrands are
// positive, so each tail keeps its relative digits, and a huge delta is no obstacle: only
// z = w - delta enters the normal factor.

// ln P(S <= x), ln P(S > x) and ln(x f_S(x)) for a = v / 2, x = w / s: with y = a x^2,
// P(S <= x) = P(a, y) and x f_S(x) = 2 y^a e^-y / Gamma(a), all from logarithms, so that tails far
// below the range of long double keep their place. y is formed from w / s directly, and from
// logarithms only where that would underflow or overflow; below y = 1e-4000 (a huge t) the leading
// term P(a, y) = y^a / Gamma(a + 1) serves.
struct ChiLogs {
    long double lower, upper, xDensity;
};
ChiLogs chiLogs(long double a, long double w, long double s)
{
    const long double x = w / s, y = a * x * x;
    long double lnY;
    if (y > 1e-4000L && std::isfinite(y)) lnY = std::log(y);
    else lnY = std::log(a) + 2 * (std::log(w) - std::log(s));
    if (lnY < -9200) {
        int sign = 0;
        const long double lower = a * lnY - lgammal_r(a + 1, &sign);
        return {lower, -std::exp(lower), std::log(2 * a) + lower};
    }
    if (lnY > 11350) return {0, -kInf, -kInf};
    const long double yy = y > 1e-4000L && std::isfinite(y) ? y : std::exp(lnY);
    const detail::Tails t = detail::gammaLogTails(a, yy);
    return {t.lower, t.upper, kLn2 + detail::gammaLogPrefix(a, yy)};
}

// The integral over w > 0 of phi(w - m) G(w / s) (G = P(S <= .) when increasing, else P(S > .)),
// and alongside it that of phi(w - m) (w/s) f_S(w/s), whose ratio to the first is the slope of the
// tail against ln s. The integrand's peak is found on the derivative of its logarithm, by bisection;
// panels of the 20-point rule then march out from it in z = w - m (m above 10, the peak not near
// w = 0), or else in u = ln w, so that neither a huge m nor a power of w near 0 costs digits.
struct NctIntegral {
    long double value, weighted;
};
NctIntegral nctIntegral(long double m, long double s, long double a, bool increasing)
{
    const long double sign = increasing ? 1 : -1;
    // ln of the integrand (without 1/sqrt(2 pi)) and of the weighted one, at w with z = w - m.
    struct Point {
        long double main, weighted, derivative;   // derivative: d main / dw
    };
    auto at = [&](long double w, long double z) {
        const ChiLogs c = chiLogs(a, w, s);
        const long double g = increasing ? c.lower : c.upper;
        const long double base = -z * z / 2;
        return Point{base + g, base + c.xDensity, -z + sign * std::exp(c.xDensity - g) / w};
    };
    // The root of the derivative of ln(integrand): in z = w - m (linear) it is d/dw, in u = ln w
    // it is w d/dw + 1 (the factor w of dw = w du). The linear variable is tried first when m is
    // above 10; where its peak lies below m/2 (near w = 0), the logarithmic one serves.
    auto slopeAt = [&](long double x, bool linear) {
        if (linear) return at(m + x, x).derivative;
        const long double w = std::exp(x);
        return w * at(w, w - m).derivative + 1;
    };
    auto findPeak = [&](bool linear) {
        long double lo, hi;
        if (linear) {
            // The normal factor keeps the peak within a few units of z = 0 unless the other factor
            // pulls it away: the bracket is widened from there by doubling (bisecting [-m, 0]
            // itself would take a step per binary digit of m).
            const long double floor = -m * (1 - 1e-15L);
            hi = 1;
            for (int i = 0; i < 200 && slopeAt(hi, true) > 0; ++i) hi *= 2;
            lo = -1;
            for (int i = 0; i < 20000 && lo > floor && !(slopeAt(lo, true) > 0); ++i) lo *= 2;
            lo = std::fmax(lo, floor);
            if (slopeAt(0, true) > 0) lo = 0;
            else hi = 0;
        } else {
            lo = -50, hi = std::log(std::fmax(1.0L, std::fabs(m)) + 10);
            for (int i = 0; i < 200 && slopeAt(hi, false) > 0; ++i) hi += 1 + std::fabs(hi);
            for (int i = 0; i < 200 && !(slopeAt(lo, false) > 0); ++i) lo -= 50;
        }
        for (int i = 0; i < 200 && hi - lo > 1e-9L * (1 + std::fabs(lo) + std::fabs(hi)); ++i) {
            const long double mid = (lo + hi) / 2;
            if (slopeAt(mid, linear) > 0) lo = mid;
            else hi = mid;
        }
        return (lo + hi) / 2;
    };
    bool linear = m > 10;
    long double peakW = 0, peakZ = 0;
    if (linear) {
        peakZ = findPeak(true);
        peakW = m + peakZ;
        linear = peakW > m / 2;
    }
    if (!linear) {
        peakW = std::exp(findPeak(false));
        peakZ = peakW - m;
    }
    const long double x0 = linear ? peakZ : std::log(peakW);
    auto point = [&](long double x) {
        if (linear) return at(m + x, x);
        const long double w = std::exp(x);
        Point p = at(w, w - m);
        p.main += x;
        p.weighted += x;
        return p;
    };
    const long double top = point(x0).main;
    if (!std::isfinite(top)) return {top == -kInf ? 0.0L : kNaN, 0};
    // The integral is e^top times a modest number: far below the range of long double it is 0.
    if (top < -11400) return {0, 0};
    // The width from the curvature of ln(integrand) at the peak.
    const long double h = linear ? 1e-3L * (1 + std::fabs(x0)) : 1e-3L;
    const long double curvature = (point(x0 + h).main - 2 * top + point(x0 - h).main) / (h * h);
    long double width = curvature < 0 ? 1 / std::sqrt(-curvature) : 1;
    width = std::fmin(width, linear ? 10.0L : 2.0L);
    // Panels march out from the peak on both sides, each 1.5 times wider than the last, until one
    // adds less than 1e-22 of the total; each is split where the step of P(S <= w/s) (at w = s,
    // far narrower than the peak when v is large) or another narrow feature lies within it.
    auto mainAt = [&](long double x) { return std::exp(point(x).main - top); };
    auto weightedAt = [&](long double x) { return std::exp(point(x).weighted - top); };
    const long double tol = 1e-21L * width;
    // The integrand's logarithm is formed from terms as large as |top|: their rounding.
    const long double noise = 16 * std::numeric_limits<long double>::epsilon() * std::fabs(top);
    long double sum = 0, sumWeighted = 0;
    for (int side = -1; side <= 1; side += 2) {
        const long double end = side < 0 ? (linear ? -m - x0 : -kInf) : kInf;
        long double start = 0, w = width;
        for (int k = 0; k < 400; ++k) {
            long double stop = start + w;
            bool last = false;
            if (std::isfinite(end) && stop >= std::fabs(end)) stop = std::fabs(end), last = true;
            const long double lo = x0 + side * (side < 0 ? stop : start), hi = x0 + side * (side < 0 ? start : stop);
            const long double part = detail::adaptiveGauss(mainAt, lo, hi, tol, noise);
            sum += part;
            sumWeighted += detail::adaptiveGauss(weightedAt, lo, hi, tol, noise);
            if (last || (k >= 2 && part <= 1e-22L * sum) || std::isnan(sum)) break;
            start = stop;
            w *= 1.5L;
        }
    }
    const long double scale = std::exp(top) * kInvSqrt2Pi;
    return {scale * sum, scale * sumWeighted};
}

// P(T > t) and P(T <= t), with the slope d ln P(T > t) / d ln |t| (t != 0).
struct NctTails {
    long double upper, lower, slope;
};
// ---- non-central t at many degrees of freedom -------------------------------------------------
// From about a million degrees of freedom S lies within a few 1/sqrt(2v) of 1, and for |t| below
// sqrt(2v) the step of P(S <= w/s) in the integral above (|t| / sqrt(2v) wide) is too narrow to
// follow at a fair cost. There the tails are averaged over S instead: conditioning on x = ln S,
// with u(x) = t e^x - delta, which S then moves by less than one unit,
//   P(T > t) = integral of g(x) Phi_c(u(x)) dx,   P(T <= t) = integral of g(x) Phi(u(x)) dx,
// g the density of ln S (integration.h). Both integrands are positive (each tail keeps its
// relative digits), smooth and single-peaked: the peak of the logarithm is found on its derivative,
// and a trapezoidal sum with a quarter of the peak's width as its step runs out both ways until the
// terms fall below 1e-24 of the sum (the error of such sums falls as exp(-c / step)). Alongside,
// the integral of g(x) phi(u(x)) e^x, which is -d P(T > t) / dt.
constexpr long double kManyDegrees = 1e6L;
// The central t takes that road beyond this.
constexpr long double kManyDegreesCentral = 1e15L;

// Whether the tails at t are averaged over S.
bool narrowS(long double t, long double v) { return v >= kManyDegrees && std::fabs(t) < std::sqrt(2 * v); }

struct NarrowTail {
    long double logValue = -kInf;   // ln of the tail
    long double rate = 0;           // the integral of g phi(u) e^x over the tail itself
};

// The tail side = +1 (upper) or -1 (lower) at t.
NarrowTail narrowTail(long double t, long double v, long double delta, int side)
{
    const long double c = detail::logChiConstant(v), sigma = 1 / std::sqrt(2 * v), td = t - delta;
    auto u = [&](long double x) { return td + t * std::expm1(x); };
    // ln of the integrand, and phi(u) / Phi_c(side u) (its normal factor's Mills ratio).
    auto logF = [&](long double x, long double& mills) {
        const long double su = side * u(x), lq = detail::logUpperNormal(su);
        mills = std::exp(-su * su / 2 - kLnSqrt2PiL - lq);
        return c + v / 2 * detail::bendLong(x) + lq;
    };
    auto slope = [&](long double x) {
        long double mills;
        logF(x, mills);
        return -v * std::expm1(2 * x) - side * mills * t * std::exp(x);
    };
    // Bracket the peak from x = 0 by doubling steps, then halve it.
    long double lo = 0, hi = 0;
    if (slope(0) > 0) {
        long double step = sigma;
        for (int i = 0; i < 400 && slope(hi) > 0; ++i, step *= 2) lo = hi, hi += step;
    } else {
        long double step = sigma;
        for (int i = 0; i < 400 && !(slope(lo) > 0); ++i, step *= 2) hi = lo, lo -= step;
    }
    for (int i = 0; i < 200 && hi - lo > 1e-4L * sigma && hi - lo > 1e-18L * std::fabs(hi); ++i) {
        const long double mid = (lo + hi) / 2;
        if (slope(mid) > 0) lo = mid;
        else hi = mid;
    }
    const long double peak = (lo + hi) / 2;
    long double mills;
    const long double top = logF(peak, mills);
    if (!std::isfinite(top)) return {};
    // The width from the curvature of the logarithm at the peak.
    const long double e = 1e-3L * sigma;
    const long double curvature = (slope(peak + e) - slope(peak - e)) / (2 * e);
    const long double width = curvature < 0 ? std::fmin(1 / std::sqrt(-curvature), 4 * sigma) : sigma;
    const long double h = width / 4;
    long double sum = 0, rate = 0;
    for (int dir = -1; dir <= 1; dir += 2) {
        for (int k = dir < 0 ? 0 : 1; k < 100000; ++k) {
            const long double x = peak + dir * k * h;
            const long double term = std::exp(logF(x, mills) - top);
            sum += term;
            rate += term * mills * std::exp(x);
            if (k > 32 && term <= 1e-24L * sum) break;
        }
    }
    const long double lnScale = top + std::log(h);
    return {lnScale + std::log(sum), std::exp(lnScale) * rate};
}

NctTails narrowNctTails(long double t, long double v, long double delta)
{
    const NarrowTail up = narrowTail(t, v, delta, 1), down = narrowTail(t, v, delta, -1);
    const long double upper = std::exp(up.logValue), lower = std::exp(down.logValue);
    // d P(T > t) / d ln|t| = -t * rate, from the smaller tail's sum.
    const long double rate = upper <= lower ? up.rate : down.rate;
    return {upper, lower, -t * rate / upper};
}

NctTails nctTails(long double t, long double v, long double delta)
{
    if (narrowS(t, v)) return narrowNctTails(t, v, delta);
    // For t < 0 the tails are those of T' = -T (non-centrality -delta) at s = |t|, exchanged.
    const long double a = v / 2, s = std::fabs(t), d = t > 0 ? delta : -delta;
    // P(T' > s) from the integral with P(S <= .); P(T' <= s) = Phi(-d) + the one with P(S > .). The
    // smaller is computed directly; the weighted integral of the same pass gives the slope.
    const NctIntegral far = nctIntegral(d, s, a, true);
    long double beyond = far.value, within = 1 - far.value, weighted = far.weighted;
    if (beyond > 0.5L) {
        const NctIntegral near = nctIntegral(d, s, a, false);
        within = std::erfc(d * kInvSqrt2) / 2 + near.value;
        beyond = 1 - within;
        weighted = near.weighted;
    }
    // d P(T' > s) / d ln s = -weighted.
    if (t > 0) return {beyond, within, -weighted / beyond};
    return {within, beyond, weighted / within};
}

} // namespace

int digitsHeld(long double error)
{
    if (!(error > 0)) return error == 0 ? 17 : 1;
    const long double d = std::floor(-std::log10(2 * error));
    return static_cast<int>(std::clamp(d, 1.0L, 17.0L));
}

Value normalUpper(long double z)
{
    if (std::isnan(z)) return kNoValue;
    if (std::isinf(z)) return {z > 0 ? 0.0L : 1.0L, 0};
    const detail::LogTail t = normalLogTail(z);
    return tailValue(std::exp(t.log), t.slope);
}

Value normalUpperQuantile(ProbabilityPair tail)
{
    if (!isOpenProbability(tail)) return kNoValue;
    if (tail.p <= 0.5L) return normalUpperRoot(tail.p);
    const Value z = normalUpperRoot(tail.q);
    return {-z.value, z.error};
}

Value tUpper(long double t, long double v)
{
    if (std::isnan(t) || std::isnan(v) || !(v > 0)) return kNoValue;
    if (std::isinf(v)) return normalUpper(t);
    // Beyond 1e15 degrees of freedom the beta variable's parameters leave its tails below
    // |t| = sqrt(2v) to rounding: the average over S of the non-central form serves (delta = 0).
    if (v > kManyDegreesCentral && narrowS(t, v)) return nctUpper(t, v, 0);
    if (t == 0) return {0.5L, 0};
    if (std::isinf(t)) return {t > 0 ? 0.0L : 1.0L, 0};
    const TwoSided s = tTwoSided(t, v);
    const long double half = s.tails.lower / 2;
    const Value small = tailValue(half, -s.density / half);
    return t > 0 ? small : complementOf(small);
}

Value tUpperQuantile(ProbabilityPair tail, long double v)
{
    if (!isOpenProbability(tail) || std::isnan(v) || !(v > 0)) return kNoValue;
    if (v > kManyDegreesCentral && !std::isinf(v)) return nctUpperQuantile(tail, v, 0);
    if (tail.p <= 0.5L) return tUpperRoot(tail.p, v);
    const Value t = tUpperRoot(tail.q, v);
    return {-t.value, t.error};
}

Value chi2Upper(long double x, long double v)
{
    if (std::isnan(x) || std::isnan(v) || !(v > 0) || std::isinf(v)) return kNoValue;
    if (x <= 0) return {1, 0};
    if (std::isinf(x)) return {0, 0};
    const long double a = v / 2, y = x / 2;
    const detail::Tails t = detail::gammaTails(a, y);
    if (std::isnan(t.upper)) return kNoValue;
    const long double prefix = detail::gammaPrefix(a, y);
    if (t.upper <= t.lower) return tailValue(t.upper, -prefix / t.upper);
    return complementOf(tailValue(t.lower, prefix / t.lower));
}

Value chi2UpperQuantile(ProbabilityPair tail, long double v)
{
    if (!isOpenProbability(tail) || std::isnan(v) || !(v > 0) || std::isinf(v)) return kNoValue;
    return tail.p <= 0.5L ? chi2Root(tail.p, v, true) : chi2Root(tail.q, v, false);
}

Value nctUpper(long double t, long double v, long double delta)
{
    if (std::isnan(t) || std::isnan(delta) || std::isnan(v) || !(v > 0) || std::isinf(delta)) return kNoValue;
    if (std::isinf(t)) return {t > 0 ? 0.0L : 1.0L, 0};
    if (std::isinf(v)) return normalUpper(t - delta);
    if (t == 0) return normalUpper(-delta);
    const NctTails n = nctTails(t, v, delta);
    if (std::isnan(n.upper)) return kNoValue;
    if (n.upper <= n.lower) return tailValue(n.upper, n.slope);
    return complementOf(tailValue(n.lower, n.slope * n.upper / n.lower));
}

namespace {

// The t with P(T > t) = q, q in (0, 1/2]. At t = 0 the tail is Phi(delta): a smaller q has a
// positive quantile, a larger one a negative, found on s = -t where the tail grows with s.
Value nctUpperRoot(long double q, long double v, long double delta)
{
    const long double atZero = std::erfc(-delta * kInvSqrt2) / 2;
    if (q == atZero) return {0, 0};
    const bool positive = q < atZero;
    auto logTail = [&](long double s) {
        const NctTails n = nctTails(positive ? s : -s, v, delta);
        return detail::LogTail{std::log(n.upper), n.slope};
    };
    // A start: the normal approximation about delta, or a unit.
    long double start = positive ? delta + normalUpperRoot(q).value : -(delta + normalUpperRoot(q).value);
    if (!(start > 0) || !std::isfinite(start)) start = 1;
    long double slope = kNaN;
    const long double s = detail::solveTail(logTail, std::log(q), start, !positive, &slope);
    const Value r = quantileValue(s, q, slope);
    return {positive ? r.value : -r.value, r.error};
}

} // namespace

Value nctUpperQuantile(ProbabilityPair tail, long double v, long double delta)
{
    if (!isOpenProbability(tail) || std::isnan(v) || !(v > 0) || !std::isfinite(delta)) return kNoValue;
    if (std::isinf(v)) {
        const Value z = normalUpperQuantile(tail);
        return {delta + z.value, z.error};
    }
    if (tail.p <= 0.5L) return nctUpperRoot(tail.p, v, delta);
    // P(T > t) = p is P(-T > -t) = 1 - p, -T of non-centrality -delta.
    const Value r = nctUpperRoot(tail.q, v, -delta);
    return {-r.value, r.error};
}

Value fUpper(long double f, long double v1, long double v2)
{
    if (std::isnan(f) || !(v1 > 0 && v2 > 0) || std::isinf(v1) || std::isinf(v2)) return kNoValue;
    if (f <= 0) return {1, 0};
    if (std::isinf(f)) return {0, 0};
    long double x, y;
    fVariables(f, v1, v2, x, y);
    const long double a = v1 / 2, b = v2 / 2;
    const detail::Tails t = detail::betaTails(a, b, x, y);
    if (std::isnan(t.upper)) return kNoValue;
    const long double prefix = detail::betaPrefix(a, b, x, y);
    if (t.upper <= t.lower) return tailValue(t.upper, -prefix / t.upper);
    return complementOf(tailValue(t.lower, prefix / t.lower));
}

Value fUpperQuantile(ProbabilityPair tail, long double v1, long double v2)
{
    if (!isOpenProbability(tail) || !(v1 > 0 && v2 > 0) || std::isinf(v1) || std::isinf(v2)) return kNoValue;
    if (tail.p <= 0.5L) return fUpperRoot(tail.p, v1, v2);
    // P(F(v1, v2) > f) = p is P(F(v2, v1) > 1/f) = 1 - p.
    const Value r = fUpperRoot(tail.q, v2, v1);
    return {1 / r.value, r.error + kUlp};
}

namespace {

// The cumulative tails of a discrete distribution, P(Y <= y) and P(Y > y), from the upper and
// lower tails of the continuous one they equal; each small one is computed directly and its
// complement as 1 minus it. The rounding of the typed parameter moves them by `moved` (the
// density there, in the parameter's relative units) times two units of the last place.
struct DiscreteTails {
    Value atMost, greater;
};
DiscreteTails discreteTails(const detail::Tails& t, long double moved)
{
    auto value = [&](long double p, long double other) {
        if (p <= 0) return Value{0, 0};
        const Value v = p <= other ? tailValue(p, 0) : complementOf(tailValue(other, 0));
        return Value{v.value, v.error + 2 * kUlp * moved / p};
    };
    return {value(t.upper, t.lower), value(t.lower, t.upper)};
}

bool binomialDomain(long double y, long double n, ProbabilityPair P)
{
    return wholeNumber(n) && n >= 1 && wholeNumber(y) && isOpenProbability(P);
}

// The cumulative binomial tails at y (0 <= y < n) with their errors: P(Y <= y) is the upper tail of
// the beta variable at P, P(Y > y) its lower tail. A typed P near a tail's edge moves it: the
// density at P times the rounding of P and of its complement.
DiscreteTails binomialTails(long double y, long double n, ProbabilityPair P)
{
    const long double a = y + 1, b = n - y;
    const detail::Tails t = detail::betaTails(a, b, P.p, P.q);
    if (std::isnan(t.lower)) return {kNoValue, kNoValue};
    return discreteTails(t, detail::betaPrefix(a, b, P.p, P.q));
}

} // namespace

Value binomialEqual(long double y, long double n, ProbabilityPair P)
{
    if (!binomialDomain(y, n, P)) return kNoValue;
    if (y < 0 || y > n) return {0, 0};
    if (y == 0 || y == n) {
        // q^n or p^n: one logarithm, never divided back by a tiny p or q.
        const long double base = y == 0 ? P.q : P.p, other = y == 0 ? P.p : P.q;
        const long double lnBase = base < 0.5L ? std::log(base) : std::log1p(-other);
        const long double v = std::exp(n * lnBase);
        if (v <= 0) return {0, 0};
        return {v, tailError(v) + 4 * kUlp * n * std::fabs(lnBase) + 4 * kUlp};
    }
    // C(n, y) p^y q^(n-y) = p^(y+1) q^(n-y+1) / B(y + 1, n - y + 1) / ((n + 1) p q).
    const long double v = detail::betaPrefix(y + 1, n - y + 1, P.p, P.q) / ((n + 1) * P.p * P.q);
    if (std::isnan(v)) return kNoValue;
    if (v <= 0) return {0, 0};
    // d ln P(Y = y) / d ln p = (y - n p) / q, and likewise for q: the rounding of the typed P.
    return {v, tailError(v) + 4 * kUlp * std::fabs(y - n * P.p) + 4 * kUlp};
}

Value binomialGreater(long double y, long double n, ProbabilityPair P)
{
    if (!binomialDomain(y, n, P)) return kNoValue;
    if (y < 0) return {1, 0};
    if (y >= n) return {0, 0};
    return binomialTails(y, n, P).greater;
}

Value binomialAtMost(long double y, long double n, ProbabilityPair P)
{
    if (!binomialDomain(y, n, P)) return kNoValue;
    if (y < 0) return {0, 0};
    if (y >= n) return {1, 0};
    return binomialTails(y, n, P).atMost;
}

namespace {

bool poissonDomain(long double k, long double m) { return wholeNumber(k) && m > 0 && std::isfinite(m); }

// P(Y <= k) is the upper tail of the gamma variable of shape k + 1 at m, P(Y > k) its lower tail;
// the rounding of the typed mean moves them by m P(Y = k).
DiscreteTails poissonTails(long double k, long double m)
{
    const detail::Tails t = detail::gammaTails(k + 1, m);
    if (std::isnan(t.lower)) return {kNoValue, kNoValue};
    return discreteTails(t, detail::gammaPrefix(k + 1, m));
}

} // namespace

Value poissonEqual(long double k, long double m)
{
    if (!poissonDomain(k, m)) return kNoValue;
    if (k < 0) return {0, 0};
    // e^-m m^k / k! = m^(k+1) e^-m / Gamma(k + 1) / m.
    const long double v = detail::gammaPrefix(k + 1, m) / m;
    if (std::isnan(v)) return kNoValue;
    if (v <= 0) return {0, 0};
    // d ln P(Y = k) / d ln m = k - m.
    return {v, tailError(v) + 2 * kUlp * std::fabs(k - m) + 2 * kUlp};
}

Value poissonGreater(long double k, long double m)
{
    if (!poissonDomain(k, m)) return kNoValue;
    if (k < 0) return {1, 0};
    return poissonTails(k, m).greater;
}

Value poissonAtMost(long double k, long double m)
{
    if (!poissonDomain(k, m)) return kNoValue;
    if (k < 0) return {0, 0};
    return poissonTails(k, m).atMost;
}

} // namespace quorel::precise
