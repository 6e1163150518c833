#include "numerics/studentized_range.h"

#include "numerics/dist_eval.h"
#include "numerics/incomplete.h"
#include "numerics/integration.h"
#include "numerics/normal_t.h"
#include "numerics/precise.h"

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>

#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace quorel {

namespace {

constexpr double kInvSqrt2 = 0.707106781186547524400844362104849039;
constexpr double kInvSqrt2Pi = 0.398942280401432677939946059934381868;
constexpr double kSqrt2Pi = 2.50662827463100050241576528481104525;
// Outside the interval where the range distribution moves from kEdge to 1 - kEdge the outer
// integrand is taken as 0 or as the density of s alone; so is the density below e^-40.
constexpr double kEdge = 1e-17;
constexpr double kLogFloor = -40;

// d^k for a whole k >= 0, by squaring.
double wholePower(double d, long long k)
{
    double p = 1;
    for (; k > 0; k >>= 1, d *= d)
        if (k & 1) p *= d;
    return p;
}

// P(range of r standard normals < w), as the probability that all r lie within w/2 of 0 plus
//   2r * integral from w/2 to infinity of phi(z) [Phi(z) - Phi(z - w)]^(r-1) dz,
// the integrand falling from its value at w/2; three 16-point Gauss-Legendre panels in the ratio
// 1:2:4 cover [w/2, 9] (beyond 9, phi is below 1e-18). Checked against an adaptive rule to 1e-20
// over 2 to 100 means and w from 0.05 to 18: the error stays below 1e-14.
double rangeCdf(double w, double r)
{
    if (!(w > 0)) return 0;
    const double half = w / 2;
    const double inside = std::pow(std::erf(half * kInvSqrt2), r);
    constexpr double top = 9;
    if (half >= top) return inside;
    const bool whole = r == std::floor(r) && r <= 1e6;
    const auto k = static_cast<long long>(r - 1);
    auto f = [&](double z) {
        const double d = 0.5 * (std::erfc((z - w) * kInvSqrt2) - std::erfc(z * kInvSqrt2));
        if (!(d > 0)) return 0.0;
        if (whole) return std::exp(-z * z / 2) * wholePower(d, k) * kInvSqrt2Pi;
        return std::exp(-z * z / 2 + (r - 1) * std::log(d)) * kInvSqrt2Pi;
    };
    const double length = top - half;
    const double a = half + length / 7, b = half + 3 * length / 7;
    const double tail = detail::panel<16>(f, half, a) + detail::panel<16>(f, a, b) + detail::panel<16>(f, b, top);
    return std::fmin(inside + 2 * r * tail, 1.0);
}

// The first x >= from where the decreasing f falls to level: found by steps that double, then
// by bisection to a hundredth of the first step.
template <class F>
double firstBelow(F f, double from, double step, double level)
{
    double lo = from, hi = from;
    const double first = step;
    for (int i = 0; i < 200 && f(hi) > level; ++i, step *= 2) lo = hi, hi += step;
    while (hi - lo > first / 100) {
        const double mid = (lo + hi) / 2;
        if (f(mid) > level) lo = mid;
        else hi = mid;
    }
    return hi;
}

// P(Q < q) = integral over x = ln s of g(x) P_R(q e^x) dx, with g the density of ln s and P_R
// the range distribution. With y = x + ln q this is the integral of g(y - ln q) P_R(e^y) dy, done
// by the trapezoid rule on the grid y_j = j h: the integrand is smooth and falls off fast at both
// ends (the density of ln s on the right, P_R on the left), so the rule converges exponentially
// as h shrinks (each halving at least squares the error). h is halved until two successive sums
// agree to 1e-6, which leaves an error near 1e-13 (below 1e-13 against the high-precision
// references of the tests). The values P_R(e^(y_j)) do not depend on q; they are kept, so that
// the quantile search computes each of them once.
class MixtureSum {
public:
    MixtureSum(double v, double r)
        : r_(r), lng_(v), spread_(1 / std::sqrt(2 * v)),
          // P(range < w) <= r (w / sqrt(2 pi))^(r - 1): below wa the range probability is under kEdge.
          lnwa_(std::log(kSqrt2Pi) + std::log(kEdge / r) / (r - 1))
    {
        // Where the density of ln s is not negligible.
        ghi_ = firstBelow([&](double x) { return lng_(x); }, 0, spread_, kLogFloor);
        glo_ = -firstBelow([&](double x) { return lng_(-x); }, 0, spread_, kLogFloor);
        // The first step is four fifths of the smaller of the spread of ln s and that of ln(range)
        // (about 0.72 / ln(r)^1.18, from 1.1 for two means to 0.12 for a hundred).
        const double rangeSpread = 0.72 / std::pow(std::log(r), 1.18);
        step0_ = 0.8 * std::fmin(spread_, rangeSpread);
    }

    // The sum with step step0 / 2^level.
    double sum(double q, int level)
    {
        const double lnq = std::log(q);
        const double ylo = std::fmax(lnwa_, glo_ + lnq), yhi = ghi_ + lnq;
        if (!(ylo < yhi)) return 0;
        const double h = step0_ / (1 << level);
        const long long jlo = static_cast<long long>(std::ceil(ylo / h));
        const long long jhi = static_cast<long long>(std::floor(yhi / h));
        const int shift = kMaxLevel - level;
        double total = 0;
        for (long long j = jlo; j <= jhi; ++j) {
            const double y = j * h;
            const double l = lng_(y - lnq);
            if (l < -745) continue;
            total += std::exp(l) * range(j * (1LL << shift), y);
        }
        return total * h;
    }

    // The sum at the first level where it agrees with the one before; that level is kept.
    double converged(double q)
    {
        double previous = sum(q, level_);
        for (int k = level_ + 1; k <= kMaxLevel; ++k) {
            const double next = sum(q, k);
            level_ = k;
            const bool agree = std::fabs(next - previous) <= 1e-6;
            previous = next;
            if (agree) break;
        }
        return std::fmin(previous, 1.0);
    }

    int level() const { return level_; }

private:
    static constexpr int kMaxLevel = 12;

    // P_R(e^y), kept by its index on the finest grid.
    double range(long long key, double y)
    {
        const auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        const double value = rangeCdf(std::exp(y), r_);
        cache_.emplace(key, value);
        return value;
    }

    double r_;
    detail::LogChiDensity lng_;
    double spread_, lnwa_, ghi_ = 0, glo_ = 0, step0_ = 0;
    int level_ = 0;
    std::unordered_map<long long, double> cache_;
};

// ln P(range of r standard normals < w) with its relative digits, for the small probabilities the
// sums above leave out (below kEdge): r times the integral over z of phi(z) D(z)^(r-1), with
// D(z) = Phi(z + w) - Phi(z) formed without cancellation (for w below 1/2 as the integral of phi
// over [z, z + w] by an 8-point Gauss rule about its middle, else from whichever tails are
// small). For small w the integrand is close to phi(z)^r, a normal curve of width 1/sqrt(r) about
// -w/2: the trapezoid rule with a quarter of that width as its step, over 12 widths each side, sums
// it to near machine precision (it is analytic), relative to its largest term.
double logSmallRangeCdf(double w, double r)
{
    if (!(w > 0)) return -HUGE_VAL;
    static constexpr double gx[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267, 0.9602898564975363};
    static constexpr double gw[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
    auto logD = [&](double z) {
        if (w < 0.5) {
            const double c = z + w / 2, h = w / 2;
            double s = 0;
            for (int i = 0; i < 4; ++i) {
                const double u = h * gx[i];
                s += gw[i] * std::exp(-u * u / 2) * 2 * std::cosh(c * u);
            }
            return std::log(s * h * kInvSqrt2Pi) - c * c / 2;
        }
        const double d = z + w / 2 > 0 ? 0.5 * (std::erfc(z * kInvSqrt2) - std::erfc((z + w) * kInvSqrt2))
                                         : 0.5 * (std::erfc(-(z + w) * kInvSqrt2) - std::erfc(-z * kInvSqrt2));
        return std::log(d);
    };
    const double width = 1 / std::sqrt(r), h = width / 4, centre = -w / 2;
    double top = -HUGE_VAL;
    double logs[97];
    for (int i = -48; i <= 48; ++i) {
        const double z = centre + i * h;
        logs[i + 48] = -z * z / 2 + (r - 1) * logD(z);
        top = std::fmax(top, logs[i + 48]);
    }
    double sum = 0;
    for (double l : logs) sum += std::exp(l - top);
    return top + std::log(sum * h * r * kInvSqrt2Pi);
}

// P(Q < q) for q > 0, v >= 1, r > 2.
double studentizedCdf(double q, double v, double r)
{
    if (std::isinf(v)) return rangeCdf(q, r);
    MixtureSum mixture(v, r);
    return mixture.converged(q);
}

// P(Q < q) for small probabilities, with their relative digits: the integral over x = ln s of the
// density of ln s times the range probability at q e^x, both from logarithms, by the trapezoid rule
// with a quarter of the density's width as its step, marched out from x = 0 both ways until the
// terms fall below e^-60 of the largest (the integrand is smooth and falls off fast at both ends).
double smallStudentizedCdf(double q, double v, double r)
{
    if (std::isinf(v)) return std::exp(logSmallRangeCdf(q, r));
    const detail::LogChiDensity lng(v);
    const double h = std::fmin(1 / std::sqrt(2 * v), 0.25) / 4;
    std::vector<double> logs;
    double top = -HUGE_VAL;
    for (int side = -1; side <= 1; side += 2) {
        for (int i = side < 0 ? 0 : 1; i < 100000; ++i) {
            const double x = side * i * h;
            const double l = lng(x) + logSmallRangeCdf(q * std::exp(x), r);
            logs.push_back(l);
            top = std::fmax(top, l);
            if (l < top - 60) break;
        }
    }
    double sum = 0;
    for (double l : logs) sum += std::exp(l - top);
    return std::exp(top) * sum * h;
}

// P(Q < q) for two means: Q = sqrt(2) |T|, so P(Q < q) = P(|T| < t) = I_y(1/2, v/2) with
// t = q / sqrt(2) and y = t^2 / (v + t^2), the lower tail of the beta variable, computed directly
// so that a small probability keeps its digits.
long double twoMeansCdf(long double q, long double v)
{
    const long double t = q / std::sqrt(2.0L);
    if (std::isinf(v)) return std::erf(t / std::sqrt(2.0L));
    const long double t2 = t * t;
    return detail::betaTails(0.5L, v / 2, t2 / (v + t2), v / (v + t2)).lower;
}

// ---- the upper tail in long double, for the last steps of the quantile -------------------------
//
// P(Q > q) = integral over x = ln s of g(x) U(q e^x), U(w) = P(range of r normals > w), with its
// relative digits (about 1e-19), so that the quantile is found to the digits a report prints: the
// double-precision sums above hold P(Q < q) to about 1e-13, which at few degrees of freedom moves
// q in its 11th digit.
//
// U(w) = r * integral over z of phi(z) Phi(z)^(r-1) [1 - (1 - Phi(z - w) / Phi(z))^(r-1)] dz, z the
// largest of the r normals: every factor is positive and the bracket is formed with expm1 and log1p,
// so nothing cancels. Both integrals are trapezoidal sums over the whole line of smooth, fast
// falling integrands; the outer one runs on a grid in y = x + ln q that does not depend on q, and
// keeps the values of U at its nodes, so that the steps of the root search cost little.

constexpr long double kSqrtHalf = 0.707106781186547524400844362104849039L;
constexpr long double kLnSqrt2PiL = 0.918938533204672741780329736405617639L;
// Terms below this fraction of the sum are left out; U is taken as 1 where the range probability
// is below it.
constexpr long double kNegligible = 1e-24L;

class PreciseUpperTail {
public:
    PreciseUpperTail(long double v, long double r) : v_(v), r_(r)
    {
        // The inner grid: z from -9 to 12, keeping the nodes where the density of the largest
        // normal is not negligible. The power Phi(z)^(r-1) narrows the strip about the real axis
        // where the integrand stays moderate, so more means take a finer step (checked against
        // steps half as wide up to 5000 means).
        const long double step = r <= 5 ? 0.25L : r <= 300 ? 0.125L : 0.0625L;
        for (int i = 0; i * step <= 21; ++i) {
            const long double z = -9 + i * step;
            const long double logBase = std::log(r) - z * z / 2 - kLnSqrt2PiL + (r - 1) * detail::logUpperNormal(-z);
            if (logBase < std::log(kNegligible) - 10) continue;
            inner_.push_back({z, std::exp(logBase) * step, std::erfc(-z * kSqrtHalf) / 2});
        }
        // Below wa the range probability, at most r (w / sqrt(2 pi))^(r - 1), is negligible.
        lnwa_ = std::log(std::sqrt(2 * std::numbers::pi_v<long double>)) + std::log(kNegligible / r) / (r - 1);
        if (std::isinf(v)) return;
        c_ = detail::logChiConstant(v);
        const long double spread = 1 / std::sqrt(2 * v), rangeSpread = 0.72L / std::pow(std::log(r), 1.18L);
        step_ = std::fmin(std::fmin(spread, rangeSpread), 0.5L) / 2;
    }

    // P(Q > q).
    long double operator()(long double q)
    {
        if (std::isinf(v_)) return range(q);
        if (!converged_) {
            // Halve the step until two sums agree to 1e-11: the error of the trapezoidal sum of
            // such integrands falls as exp(-c / h), so the finer one is then good to about 1e-22.
            long double previous = sum(q);
            for (int k = 0; k < 8; ++k) {
                step_ /= 2;
                cache_.clear();
                const long double next = sum(q);
                const bool agree = std::fabs(next - previous) <= 1e-11L * next;
                previous = next;
                if (agree) break;
            }
            converged_ = true;
            return previous;
        }
        return sum(q);
    }

private:
    struct Node {
        long double z, weight, cdf;
    };

    // P(range > w).
    long double range(long double w) const
    {
        if (!(w > 0)) return 1;
        if (std::log(w) < lnwa_) return 1;
        long double s = 0, c = 0;
        for (const Node& n : inner_) {
            const long double low = std::erfc((w - n.z) * kSqrtHalf) / 2;
            const long double term = n.weight * -std::expm1((r_ - 1) * std::log1p(-low / n.cdf));
            neumaier(s, c, term);
        }
        return std::fmin(s + c, 1.0L);
    }

    // The trapezoidal sum on the grid y_j = j h (x = y - ln q), both ways from the mode of g.
    long double sum(long double q)
    {
        const long double lnq = std::log(q), h = step_;
        long double s = 0, c = 0;
        const auto j0 = static_cast<long long>(std::floor(lnq / h));
        for (int side = -1; side <= 1; side += 2) {
            long double previous = HUGE_VALL;
            for (long long k = side < 0 ? 0 : 1; k < 4000000; ++k) {
                const long long j = j0 + side * k;
                const long double y = static_cast<long double>(j) * h, x = y - lnq;
                const long double g = std::exp(c_ + v_ / 2 * detail::bendLong(x));
                const long double term = g * upper(j, y);
                neumaier(s, c, term);
                const long double total = s + c;
                // From the mode of g the terms may start at 0 (a large q, where the range
                // probability is 1 only for a small s): the sum stops once they fall after rising.
                if (total > 0 && term <= kNegligible * total && term <= previous && k > 4) break;
                previous = term;
            }
        }
        return (s + c) * h;
    }

    // U(e^y) at grid node j, kept.
    long double upper(long long j, long double y)
    {
        if (y < lnwa_) return 1;
        const auto it = cache_.find(j);
        if (it != cache_.end()) return it->second;
        const long double u = range(std::exp(y));
        cache_.emplace(j, u);
        return u;
    }

    static void neumaier(long double& s, long double& c, long double term)
    {
        const long double t = s + term;
        c += std::fabs(s) >= std::fabs(term) ? (s - t) + term : (term - t) + s;
        s = t;
    }

    long double v_, r_;
    long double c_ = 0, step_ = 0, lnwa_ = 0;
    bool converged_ = false;
    std::vector<Node> inner_;
    std::unordered_map<long long, long double> cache_;
};

// The q with P(Q > q) = tail, by secant steps on ln q from the double-precision root q0, until a
// step moves q by less than 2e-18 of itself.
long double refineQuantile(long double q0, long double tail, long double v, long double r)
{
    PreciseUpperTail upper(v, r);
    long double x0 = std::log(q0), x1 = x0 + 1e-8L;
    long double f0 = upper(q0) - tail, f1 = upper(std::exp(x1)) - tail;
    for (int i = 0; i < 8 && f1 != f0; ++i) {
        const long double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
        if (!std::isfinite(x2)) break;
        const bool settled = std::fabs(x2 - x1) <= 2e-18L;
        x0 = x1, f0 = f1, x1 = x2;
        if (settled) break;
        f1 = upper(std::exp(x1)) - tail;
    }
    return std::exp(x1);
}

} // namespace

long double prtrng(int32_t& ifault, long double q, long double v, long double r)
{
    ifault = 0;
    if (v < 1 || r < 2) ifault = 1;
    if (std::isnan(q) || std::isnan(v) || std::isnan(r)) return detail::kNaN;
    if (q <= 0 || ifault == 1) return 0;
    if (std::isinf(q)) return 1;
    if (r == 2) return twoMeansCdf(q, v);
    const double p = studentizedCdf(static_cast<double>(q), static_cast<double>(v), static_cast<double>(r));
    // The sums keep about 1e-13 of the probability in absolute terms: below 1e-4 it is computed again
    // with its relative digits.
    if (p < 1e-4) return smallStudentizedCdf(static_cast<double>(q), static_cast<double>(v), static_cast<double>(r));
    return p;
}

long double qtrng0(int32_t& /*ifault*/, long double p, long double v, long double r)
{
    long double t = ppnd16(0.5L + 0.5L * p);
    if (v < 120) t = t + (t * t * t + t) / (4 * v);
    long double q = 0.8832L - 0.2368L * t;
    if (v < 120) q = q - 1.214L / v + 1.208L * t / v;
    return t * (q * std::log(r - 1) + 1.4142L);
}

long double qtrng(int32_t& ifault, long double p, long double v, long double r)
{
    ifault = 0;
    if (v < 1 || r < 2) {
        ifault = 1;
        return 0;
    }
    if (p == 0) return 0;
    if (!(p > 0 && p < 1) || std::isnan(v) || std::isnan(r)) {
        ifault = 9;
        return 0;
    }
    // Two means: Q = sqrt(2) |T|, the t quantile in long double to the digits the reports print.
    if (r == 2) return std::sqrt(2.0L) * precise::tUpperQuantile({(1 - p) / 2, (1 + p) / 2}, v).value;

    const double target = static_cast<double>(p), dv = static_cast<double>(v), dr = static_cast<double>(r);
    int32_t unused = 0;
    double start = static_cast<double>(qtrng0(unused, p, v, r));
    if (!(start > 0) || !std::isfinite(start)) start = 1;
    MixtureSum mixture(dv, dr);
    auto cdf = [&](double q) { return std::isinf(dv) ? rangeCdf(q, dr) : mixture.sum(q, mixture.level()); };
    // The step that suits the start value serves the whole search.
    if (!std::isinf(dv)) mixture.converged(start);
    auto miss = [&](double q) { return cdf(q) - target; };
    // Bracket the root from the start value of AS 190.2, moving by a tenth of it and doubling.
    double a = start, b = start, fa = miss(a), fb = fa;
    double step = 0.1 * start;
    for (int i = 0; i < 200 && fa > 0; ++i, step *= 2) {
        b = a, fb = fa;
        a = std::fmax(a - step, a / 4);
        fa = miss(a);
    }
    for (int i = 0; i < 200 && fb < 0; ++i, step *= 2) {
        a = b, fa = fb;
        b += step;
        fb = miss(b);
    }
    if (!(fa <= 0 && fb >= 0)) {
        ifault = 9;
        return 0;
    }
    if (fa == 0 || fb == 0) return refineQuantile(fa == 0 ? a : b, 1 - p, v, r);
    boost::uintmax_t iterations = 100;
    const auto root = boost::math::tools::toms748_solve(miss, a, b, fa, fb, boost::math::tools::eps_tolerance<double>(46),
                                                        iterations, detail::Policy());
    // The root of the double-precision sums is good to about 1e-11; a few steps on the upper tail
    // in long double take it to the digits the reports print.
    return refineQuantile((root.first + root.second) / 2, 1 - p, v, r);
}

} // namespace quorel
