#pragma once
// The secant refinement shared by the gamma and non-central t quantiles.
#include <cmath>

namespace quorel {

// Refines the root of F(x) = p from a lower point x0 (F(x0) = f0 <= p) and a trial point x1,
// for iterations 2..lastIteration. Each step takes the secant through (x0, x1), or their midpoint
// when the two errors are too close; x0 follows the trial point when that is no farther from p and
// not above it. Stops once F(x0) is within 5e-19 of p and returns the last candidate.
template <class F>
long double secantQuantile(F cdf, long double p, long double x0, long double f0, long double x1, int lastIteration) {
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
    return candidate;
}

} // namespace quorel
