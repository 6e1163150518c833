#pragma once
// The point where a tail probability reaches a target, in long double, for the quantiles the
// calculators print to all their digits: Newton's method on the logarithm of the tail
// against the logarithm of the point. On those scales the tails of the common distributions are
// close to straight lines (a power of x far out, a parabola for the normal), so the steps settle in
// a few evaluations from a double-precision start; each step multiplies x by e^step, so a large
// quantile keeps its relative precision. Once the target has been seen on both sides the root is
// kept in a bracket, and a step that would leave it is replaced by the bracket's geometric middle.
#include <cmath>
#include <limits>

namespace quorel::detail {

// ln tail(x) and d ln tail(x) / d ln x.
struct LogTail {
    long double log;
    long double slope;
};

// The x > 0 with ln tail(x) = logTarget, for a tail that decreases in x (increasing = false) or
// increases in x; logTail(x) gives LogTail at x. NaN when the tail cannot be evaluated or no root
// is found; infinity or 0 when the root lies beyond the range of long double. slope, when given, receives d ln tail / d ln x at the root.
template <class F>
long double solveTail(F logTail, long double logTarget, long double start, bool increasing, long double* slope = nullptr)
{
    constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
    constexpr long double kInf = std::numeric_limits<long double>::infinity();
    constexpr long double kMax = std::numeric_limits<long double>::max();
    // 2^-63: steps below this no longer change x by more than its last bit or two.
    constexpr long double kSettled = 0x1p-63L;
    long double x = start > 0 && start < kInf ? start : 1;
    long double lo = 0, hi = kInf;   // gap(lo) > 0 > gap(hi)
    long double last = 1;           // size of the last step in ln x
    auto done = [&](long double root, long double rootSlope) {
        if (slope) *slope = rootSlope;
        return root;
    };
    for (int it = 0; it < 400; ++it) {
        const LogTail t = logTail(x);
        if (std::isnan(t.log)) return kNaN;
        // gap decreases in x; its slope against ln x is the tail's (sign-corrected).
        const long double gap = increasing ? logTarget - t.log : t.log - logTarget;
        const long double down = increasing ? -t.slope : t.slope;
        if (gap == 0) return done(x, t.slope);
        if (gap > 0) lo = x;
        else hi = x;
        // A bracket within a few units of the last place pins the root; where the tail steps from
        // one side to the other between neighbouring numbers (its slope is then infinite to the
        // precision of long double), the slope reported is -infinity.
        if (hi <= lo * (1 + 4 * std::numeric_limits<long double>::epsilon())) {
            const bool usable = std::isfinite(t.slope) && t.slope != 0;
            return done(std::sqrt(lo) * std::sqrt(hi), usable ? t.slope : (increasing ? kInf : -kInf));
        }
        long double step = down < 0 && std::isfinite(down) && std::isfinite(gap) ? -gap / down : kNaN;
        long double next = kNaN;
        if (std::fabs(step) < 11000) {
            next = x * std::exp(step);
        }
        // Newton's steps that keep crossing the root without closing in give way, every other
        // step after the tenth, to halving the bracket.
        if (it >= 10 && it % 2 == 0 && lo > 0 && hi < kInf) next = kNaN;
        if (!(next > lo && next < hi)) {
            // Out of the bracket (or no usable step): widen towards the root, or halve the bracket.
            const long double widen = std::fmin(std::fmax(1.0L, 2 * std::fabs(last)), 1000.0L);
            if (hi == kInf) next = std::fmin(x * std::exp(widen), kMax);
            else if (lo == 0) next = x * std::exp(-widen);
            else next = std::sqrt(lo) * std::sqrt(hi);
            // The root lies beyond the largest long double, or below the smallest: infinity or 0.
            if (hi == kInf && x == kMax) return done(kInf, t.slope);
            if (lo == 0 && next == 0) return done(0, t.slope);
            if (!(next > lo && next < hi)) return kNaN;
            step = std::log(next / x);
        }
        if (std::fabs(step) <= kSettled) return done(next, t.slope);
        last = step;
        x = next;
    }
    return kNaN;
}

} // namespace quorel::detail
