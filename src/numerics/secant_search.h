#pragma once
// The root search shared by the gamma and non-central t quantiles.
#include <cmath>
#include <limits>

namespace quorel {

// Bisection of F(x) = p inside a bracket with F(lo) <= p <= F(hi). Points far apart on the same
// side of 0 are split at their geometric mean, so very small or very large roots are reached in
// few steps; a lower end at 0 is treated as the smallest positive number.
template <class F>
long double bisectQuantile(F cdf, long double p, long double lo, long double hi) {
    constexpr long double tiny = std::numeric_limits<long double>::denorm_min();
    for (int i = 0; i < 4000 && lo < hi; ++i) {
        long double mid;
        if (lo >= 0.0L && hi > 2.0L * lo)
            mid = std::sqrt(lo > tiny ? lo : tiny) * std::sqrt(hi);
        else if (hi <= 0.0L && lo < 2.0L * hi)
            mid = -std::sqrt(-lo) * std::sqrt(hi < -tiny ? -hi : tiny);
        else
            mid = lo + (hi - lo) / 2.0L;
        if (!(mid > lo && mid < hi)) break;
        if (cdf(mid) < p)
            lo = mid;
        else
            hi = mid;
    }
    return lo + (hi - lo) / 2.0L;
}

// Refines the root of F(x) = p from a lower point x0 (F(x0) = f0 <= p) and a trial point x1,
// for iterations 2..lastIteration. Each step takes the secant through (x0, x1), or their midpoint
// when the two errors are too close; x0 follows the trial point when that is no farther from p and
// not above it. Stops once F(x0) is within 5e-19 of p and returns the last candidate.
//
// The secant steps crawl where F bends sharply (far tails, shapes below 1/2) and can end far from
// the root; a candidate whose probability misses p by more than allowedMiss is then replaced by
// the bisection root inside the bracket [lo, hi] (F(lo) <= p <= F(hi)).
template <class F>
long double secantQuantile(F cdf, long double p, long double x0, long double f0, long double x1, int lastIteration,
                           long double lo, long double hi, long double allowedMiss) {
    long double candidate = x1;
    for (int i = 2; i <= lastIteration; ++i) {
        const long double f1 = cdf(x1);
        const long double e0 = p - f0, e1 = p - f1;
        candidate = (x0 + x1) / 2.0L;
        if (std::fabs(e1 - e0) > 1e-14L) candidate = (x0 * e1 - x1 * e0) / (e1 - e0);
        if (std::fabs(e1) <= std::fabs(e0) && f1 <= p) {
            x0 = x1;
            f0 = f1;
        }
        if (std::fabs(p - f0) < 5e-19L) break;
        x1 = candidate;
    }
    if (std::fabs(cdf(candidate) - p) <= allowedMiss) return candidate;
    return bisectQuantile(cdf, p, lo, hi);
}

} // namespace quorel
