/*
 * Computes probabilities and quantiles for the normal, t, chi-square, F, gamma, Poisson, beta,
 * binomial, non-central t, non-central chi-square and studentized-range distributions, plus sweep,
 * Cholesky, triangular-inverse and eigen-system routines on Matrizes, all as free long double
 * functions. The prototypes come first, so each definition can call any other whatever their
 * order. Quantiles are built on the probability functions: apinvf searches apf, qtrng searches
 * prtrng, and GamaQuantil and tNaoCentralQuantil hand their cdf to the shared templates
 * bisectQuantile and secantQuantile. Routines taking an int32_t& ifault use it to report rejected
 * input or a failed search, except qtrng0, which ignores it. No state lives between calls; only
 * constant tables are shared.
 */
#pragma once
// The distribution functions and matrix routines as they were before they were computed to near
// machine precision (series with loose tolerances, Hill's and Peizer-Pratt's approximations,
// AS 190 for the studentized range, absolute matrix thresholds), kept only so that the benchmarks
// can print how the present routines compare with them in speed. Nothing else uses this code.
#include "numerics/matrices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

namespace quorel::old {

// Argument order differs between routines and is easy to swap by mistake: apqui2 and apinvqui2_wh
// take (df, value), while ppchi2, apinvte and apinvf take (p, df); apinvte_real takes (df, p).
long double apnormal(long double x);
long double ppnd16(long double p);
long double apte(long double t, int32_t df);
long double apinvte(long double p, int32_t df);
long double apinvte_real(long double df, long double p);
long double apinvte2(long double p, int32_t df);
long double lngama_resto(long double w);
long double stirling_lngama(long double x);
long double peizer_g(long double x);
long double apgama_inc(long double x, long double a, long double lg);
long double apqui2(long double df, long double x);
long double apinvqui2_wh(long double df, long double p);
long double ppchi2_iter(long double ch, long double p, long double xx, long double c, long double g);
long double ppchi2(long double p, int32_t df);
long double apf_gl1(long double f, int32_t df1, int32_t df2);
long double apf_pp(long double f, int32_t df1, int32_t df2);
long double apf_lngama(long double x);
long double apf(long double f, int32_t df1, int32_t df2);
long double apinvf_ini(long double p, int32_t df1, int32_t df2);
long double apinvf(long double p, int32_t df1, int32_t df2);
long double apf2(long double f, int32_t df1, int32_t df2);
long double apf_pp2(long double f, int32_t df1, int32_t df2);
long double LnGama(std::int32_t& ifault, long double x);
long double GamaIncompleta(std::int32_t& ifault, long double x, long double a);
long double GamaAcumulada(long double x, long double a, long double c);
long double PoissonAcumulada(long double mean, std::int32_t k);
long double GamaQuantil(std::int32_t& ifault, long double p, long double a, long double c);
long double Qui2Quantil(std::int32_t& ifault, long double v, long double p);
long double BetaFracao(long double a, long double b, long double x);
long double BetaIncompleta(std::int32_t& ifault, long double x, long double a, long double b);
long double BinomialAcumulada(std::int32_t& ifault, long double y, long double n, long double p);
long double tNaoCentral(long double t, long double v, long double delta);
long double tNaoCentralQuantil(std::int32_t& ifault, long double p, long double v, long double delta);
long double Qui2NaoCentral(long double x, long double v, long double lambda);
long double prtrng(int32_t& ifault, long double q, long double v, long double r);
long double qtrng0(int32_t& ifault, long double p, long double v, long double r);
long double qtrng(int32_t& ifault, long double p, long double v, long double r);

// ---- secant_search.h ---------------------------------------------------------------------------
// The root search shared by the gamma and non-central t quantiles.



// Bisection of F(x) = p inside a bracket with F(lo) <= p <= F(hi). Points far apart on the same
// side of 0 are split at their geometric mean, so very small or very large roots are reached in
// few steps; a lower end at 0 is treated as the smallest positive number.
template <class F>
long double bisectQuantile(F cdf, long double p, long double lo, long double hi) {
    // Passed to sqrt whenever a bracket end is exactly 0, so the geometric mean stays positive and
    // lies strictly inside the bracket instead of collapsing onto 0.
    constexpr long double tiny = std::numeric_limits<long double>::denorm_min();
    // The 4000-step cap bounds the work if the bracket never shrinks. With the geometric split,
    // the bracket [1e-10, 1e10] goes to mid 1, then 1e-5 or 1e5, halving the width of ln x each
    // step, so it needs dozens of steps rather than thousands.
    for (int i = 0; i < 4000 && lo < hi; ++i) {
        long double mid;
        // The geometric split applies only when the ends share a sign and are more than a factor 2
        // apart; inside that ratio the arithmetic midpoint is about as good and it also handles
        // brackets that straddle 0.
        if (lo >= 0.0L && hi > 2.0L * lo)
            mid = std::sqrt(lo > tiny ? lo : tiny) * std::sqrt(hi);
        else if (hi <= 0.0L && lo < 2.0L * hi)
            mid = -std::sqrt(-lo) * std::sqrt(hi < -tiny ? -hi : tiny);
        else
            mid = lo + (hi - lo) / 2.0L;
        // In floating point the midpoint can equal an end once the bracket is one or two ulps
        // wide; further steps could not shrink it, so the search stops there.
        if (!(mid > lo && mid < hi)) break;
        // Keeps F(lo) < p <= F(hi). This holds only if cdf is nondecreasing, which every caller's
        // distribution function is meant to be.
        if (cdf(mid) < p)
            lo = mid;
        else
            hi = mid;
    }
    // Returns the centre of the final bracket, which is within half its width of the root.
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
    // Starting from x1 means a lastIteration below 2 skips the loop and the trial point itself
    // goes to the final check.
    long double candidate = x1;
    for (int i = 2; i <= lastIteration; ++i) {
        const long double f1 = cdf(x1);
        // Signed errors: positive means the point is still below the root. For x0 = 1, f0 = 0.4,
        // x1 = 2, f1 = 0.8 and p = 0.5: e0 = 0.1 and e1 = -0.3.
        const long double e0 = p - f0, e1 = p - f1;
        candidate = (x0 + x1) / 2.0L;
        // The secant through both points is used unless the errors are nearly equal, where
        // dividing by e1 - e0 would throw the step far away. In the example above, candidate = (1
        // * -0.3 - 2 * 0.1) / -0.4 = 1.25.
        if (std::fabs(e1 - e0) > 1e-14L) candidate = (x0 * e1 - x1 * e0) / (e1 - e0);
        // x0 is kept as a point at or below p. A trial point above p never replaces it, even when
        // it is closer, so the final bracket fallback still has a valid lower end.
        if (std::fabs(e1) <= std::fabs(e0) && f1 <= p) {
            x0 = x1;
            f0 = f1;
        }
        // Convergence is judged only on the retained lower point x0, not on the candidate.
        if (std::fabs(p - f0) < 5e-19L) break;
        x1 = candidate;
    }
    // One extra cdf evaluation checks the candidate against the caller's tolerance before it is
    // accepted; GamaQuantil passes a tolerance relative to p, while tNaoCentralQuantil passes an
    // absolute one.
    if (std::fabs(cdf(candidate) - p) <= allowedMiss) return candidate;
    return bisectQuantile(cdf, p, lo, hi);
}

// ---- normal_t.cpp ------------------------------------------------------------------------------
namespace detail_normal_t {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Writes the t quantile's complaint about a probability outside [0, 1].
void reportBadProbability(long double p)
{
    // The message goes to stdout, not stderr, and is flushed at once so it appears before any
    // later output of the caller.
    std::fputs(p < 0 ? "probabilidade em apinvte menor que zero \n" : "probabilidade em apinvte maior que 1 \n", stdout);
    std::fflush(stdout);
}

// Hill's algorithm 396 for df > 2 (real), on the lower-tail probability p in (0, 1).
// singleA forms 1/(df - 0.5) and df - 4.5 in single precision as the integer routine does.
long double hillInverse(long double p, long double df, bool singleA)
{
    // Hill's method works on the two-sided tail P, e.g. p = 0.975 gives P = 0.05. The sign is
    // restored only at the end from the side of 1/2 that p lies on.
    const long double P = 2 * std::fmin(p, 1 - p);
    const long double a = singleA ? static_cast<long double>(1.0f / (static_cast<float>(df) - 0.5f)) : 1 / (df - 0.5L);
    const long double b = 48 / (a * a);
    long double c = ((20700 * a / b - 98) * a - 16) * a + 96.36L;
    const long double d = ((94.5L / (b + c) - 3) / b + 1) * std::sqrt(a * kPi / 2) * df;
    // Small-tail starting value: y is (d P)^(2/df), found through logs so large df do not overflow
    // the power.
    long double y = std::exp(2 * std::log(d * P) / df);
    // When that start is too large, y is rebuilt from the normal deviate of P/2, with the extra
    // correction term for df < 5.
    if (y > a + 0.05L) {
        const long double x = ppnd16(P / 2);
        y = x * x;
        if (df < 5) {
            const long double dm = singleA ? static_cast<long double>(static_cast<float>(df) - 4.5f) : df - 4.5L;
            c = c + 0.3L * dm * (x + 0.6L);
        }
        c = (((0.05L * d * x - 5) * x - 7) * x - 2) * x + b + c;
        y = (((((0.4L * y + 6.3L) * y + 36) * y + 94.5L) / c - y - 3) / b + 1) * x;
        y = a * y * y;
        // For small y the series y + y^2/2 stands in for exp(y) - 1 to keep digits that exp would
        // lose, e.g. y = 0.001 gives 0.0010005.
        y = y > 0.002L ? std::exp(y) - 1 : y + y * y / 2;
    } else {
        y = ((1 / (((df + 6) / (df * y) - 0.089L * d - 0.822L) * (df + 2) * 3) + 0.5L / (df + 4)) * y - 1) * (df + 1) / (df + 2) + 1 / y;
    }
    // y is t^2 / df at this point, so the magnitude of t follows directly.
    const long double t = std::sqrt(df * y);
    return p < 0.5L ? -t : t;
}

// Regularized incomplete beta I_x(a, b) by the continued fraction (modified Lentz), used where
// the t distribution is needed at a fractional df.
long double incompleteBeta(long double x, long double a, long double b)
{
    // Outside (0, 1) the ratio is exact, and the log terms below would be undefined there.
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    // Flips to the symmetric form I_x(a, b) = 1 - I_{1-x}(b, a), where the fraction converges
    // quickly. The flipped call never flips again, because 1 - x then lies below (b + 1) / (a + b
    // + 2).
    if (x > (a + 1) / (a + b + 2)) return 1 - incompleteBeta(1 - x, b, a);
    // The prefactor x^a (1-x)^b / (a B(a, b)) is formed from logs, with log1p for ln(1 - x), so
    // large a and b do not overflow and a small x keeps its digits.
    const long double lead = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x)) / a;
    constexpr long double tiny = 1e-300L;
    long double c = 1, d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < tiny) d = tiny;
    d = 1 / d;
    long double f = d;
    // Each pass applies the even coefficient of step m and then the odd one. num is reset to the
    // odd form during the first half and recomputed for the next m.
    for (int m = 1; m <= 10000; ++m) {
        long double num = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
        for (int half = 0; half < 2; ++half) {
            d = 1 + num * d;
            if (std::fabs(d) < tiny) d = tiny;
            c = 1 + num / c;
            if (std::fabs(c) < tiny) c = tiny;
            d = 1 / d;
            f *= c * d;
            num = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
        }
        // Converged once the last pair of Lentz factors changes the value by less than 1e-18
        // relative.
        if (std::fabs(c * d - 1) < 1e-18L) break;
        if (!std::isfinite(f)) break;
    }
    return lead * f;
}

// P(T <= t) for a real df > 0.
long double exactT(long double t, long double df)
{
    // The tail below -|t| is half of I_{df/(df+t^2)}(df/2, 1/2). At t = 0 the argument is 1, the
    // ratio is 1 and the result is 0.5.
    const long double tail = 0.5L * incompleteBeta(df / (df + t * t), df / 2, 0.5L);
    return t < 0 ? tail : 1 - tail;
}

// t quantile at a real df by bisection on the exact distribution (p in (0, 1)).
long double exactTInverse(long double p, long double df)
{
    // The median is returned exactly; the bisection would only approach it.
    if (p == 0.5L) return 0;
    // Work on the upper half and mirror: the upper tail beyond t decreases from 1/2 to 0.
    const long double q = std::fmin(p, 1 - p);
    long double lo = 0, hi = 1;
    // Doubles hi until the tail beyond it is no larger than q, which gives a bracket [0, hi]
    // around |t|. At most 2000 doublings are made.
    for (int i = 0; i < 2000 && exactT(-hi, df) > q; ++i) hi *= 2;
    for (int i = 0; i < 200; ++i) {
        const long double mid = (lo + hi) / 2;
        if (mid == lo || mid == hi) break;
        // A tail still above q means the root lies farther out than mid.
        if (exactT(-mid, df) > q) lo = mid;
        else hi = mid;
    }
    const long double t = (lo + hi) / 2;
    return p < 0.5L ? -t : t;
}

// Closed forms of the t quantile for one and two degrees of freedom (p in (0, 1)).
long double closedFormInverse(long double p, int k)
{
    // One degree of freedom: the inverse of 1/2 + atan(t)/pi is -cot(pi p). p = 0.75 gives
    // -cos(0.75 pi) / sin(0.75 pi) = 1.
    if (k == 1) return -std::cos(kPi * p) / std::sin(kPi * p);
    // Two degrees of freedom: p = 0.75 gives sqrt(1 / 0.375 - 2) = sqrt(0.6667) = 0.8165, positive
    // because p is above 1/2.
    const long double t = std::sqrt(1 / (2 * p * (1 - p)) - 2);
    return p < 0.5L ? -t : t;
}

} // namespace detail_normal_t
using namespace detail_normal_t;

long double apnormal(long double x)
{
    const long double y = std::fabs(x);
    // Beyond |x| = 37 the tail is returned as exactly 0 or 1 rather than evaluated.
    if (y > 37) return x > 0 ? 1 : 0;
    const long double e = std::exp(-y * y / 2);
    long double P;
    if (y < 7.071L) {
        const long double n = ((((((0.03526249659989109L * y + 0.7003830644436881L) * y + 6.37396220353165L) * y + 33.912866078383L) * y
                                  + 112.0792914978709L) * y + 221.2135961699311L) * y + 220.2068679123761L);
        const long double d = (((((((0.08838834764831845L * y + 1.755667163182642L) * y + 16.06417757920695L) * y + 86.78073220294608L) * y
                                   + 296.5642487796737L) * y + 637.3336333788311L) * y + 793.8265125199484L) * y + 440.4137358247522L);
        P = e * n / d;
    } else {
        P = (e / 2.506628274631L) / (y + 1 / (y + 2 / (y + 3 / (y + 4 / (y + 0.65L)))));
    }
    return x < 0 ? P : 1 - P;
}

long double ppnd16(long double p)
{
    const long double q = p - 0.5L;
    // Central region |p - 0.5| <= 0.425. r = 0.425^2 - q^2 is 0 at the edge of the region and
    // largest at p = 0.5.
    if (std::fabs(q) <= 0.425L) {
        const long double r = 0.180625L - q * q;
        return q * (((((((2.5090809287301226727e+3L * r + 3.3430575583588128105e+4L) * r + 6.7265770927008700853e+4L) * r
                        + 4.5921953931549871457e+4L) * r + 1.3731693765509461125e+4L) * r + 1.9715909503065514427e+3L) * r
                     + 1.3314166789178437745e+2L) * r + 3.3871328727963666080e0L)
             / (((((((5.2264952788528545610e+3L * r + 2.8729085735721942674e+4L) * r + 3.9307895800092710610e+4L) * r
                    + 2.1213794301586595867e+4L) * r + 5.3941960214247511077e+3L) * r + 6.8718700749205790830e+2L) * r
                 + 4.2313330701600911252e+1L) * r + 1);
    }
    // Outside the centre, r is the smaller tail. A tail of 0, i.e. p of 0 or 1, and a NaN p return
    // 0 here.
    long double r = q < 0 ? p : 1 - p;
    if (!(r > 0)) return 0;
    r = std::sqrt(-std::log(r));
    long double value;
    // The tail variable r = sqrt(-ln tail) picks the polynomial: p = 0.001 gives r = sqrt(6.908) =
    // 2.63, the middle range; tails below about e^-25 use the second polynomial.
    if (r <= 5) {
        r -= 1.6L;
        value = (((((((7.74545014278341407640e-4L * r + 2.27238449892691845833e-2L) * r + 2.41780725177450611770e-1L) * r
                     + 1.27045825245236838258e0L) * r + 3.64784832476320460504e0L) * r + 5.76949722146069140550e0L) * r
                  + 4.63033784615654529590e0L) * r + 1.42343711074968357734e0L)
              / (((((((1.05075007164441684324e-9L * r + 5.47593808499534494600e-4L) * r + 1.51986665636164571966e-2L) * r
                     + 1.48103976427480074590e-1L) * r + 6.89767334985100004550e-1L) * r + 1.67638483018380384940e0L) * r
                  + 2.05319162663775882187e0L) * r + 1);
    } else {
        r -= 5;
        value = (((((((2.01033439929228813265e-7L * r + 2.71155556874348757815e-5L) * r + 1.24266094738807843860e-3L) * r
                     + 2.65321895265761230930e-2L) * r + 2.96560571828504891230e-1L) * r + 1.78482653991729133580e0L) * r
                  + 5.46378491116411436990e0L) * r + 6.65790464350110377720e0L)
              / (((((((2.04426310338993978564e-15L * r + 1.42151175831644588870e-7L) * r + 1.84631831751005468180e-5L) * r
                     + 7.86869131145613259100e-4L) * r + 1.48753612908506148525e-2L) * r + 1.36929880922735805310e-1L) * r
                  + 5.99832206555887937690e-1L) * r + 1);
    }
    return q < 0 ? -value : value;
}

long double apte(long double t, int32_t df)
{
    if (std::isinf(t)) return t > 0 ? 1 : 0; // the forms below give NaN there
    // Exact closed forms cover df 1 to 4, e.g. df = 1 and t = 1 give 0.5 + atan(1) / pi = 0.75.
    // Larger df go to the normal approximation below.
    switch (df) {
    case 1:
        return 0.5L + std::atan(t) / kPi;
    case 2:
        return 0.5L + (t / 2) / std::sqrt(t * t + 2);
    case 3: {
        const long double s = 1.7320508076L;
        return 0.5L + (t * s / (t * t + 3) + std::atan(t / s)) / kPi;
    }
    case 4:
        return 0.5L + (t / 2) * (1 + 2 / (t * t + 4)) / std::sqrt(t * t + 4);
    default:
        break;
    }
    // a is df - 0.5 computed in single precision and then widened, so results match a float
    // evaluation of that term.
    const long double a = static_cast<float>(df) - 0.5f;
    const long double b = 48 * a * a;
    long double y = t * t / df;
    // Above 0.04 the log is used directly; below it the truncated series of a ln(1 + y) avoids
    // losing digits to the 1 + y.
    if (y > 0.04L) y = a * std::log(1 + y);
    else y = a * y * (1 + y * (y * (1 - 0.75L * y) / 3 - 0.5L));
    const long double z = (1 + (y + 3 - (((0.4L * y + 3.3L) * y + 24) * y + 85.5L) / (0.8L * y * y + 100 + b)) / b) * std::sqrt(y);
    // z is non-negative (a square root times a positive factor), so the sign of t picks which tail
    // of the normal is returned.
    return t >= 0 ? apnormal(z) : 1 - apnormal(z);
}

long double apinvte(long double p, int32_t df)
{
    // A probability outside [0, 1] prints a message and gives 0 instead of failing.
    if (p < 0 || p > 1) {
        reportBadProbability(p);
        return 0;
    }
    // The ends are returned as ±1e10 rather than infinities.
    if (p == 0) return -1e10L;
    if (p == 1) return 1e10L;
    // Integer df 1 and 2 use the closed forms. Larger df go to Hill's method with single-precision
    // a, exactly as apinvte2 does, since it only forwards here.
    if (df == 1 || df == 2) return closedFormInverse(p, df);
    return hillInverse(p, df, true);
}

long double apinvte2(long double p, int32_t df)
{
    return apinvte(p, df);
}

long double apinvte_real(long double df, long double p)
{
    if (p < 0 || p > 1) {
        reportBadProbability(p);
        return 0;
    }
    if (p == 0) return -1e10L;
    if (p == 1) return 1e10L;
    // Picks the branch from the rounded df.
    const long double k = std::nearbyint(df); // halves to even under the default rounding mode
    // Fractional df whose rounding is below 3 use exact bisection on the t distribution, e.g. 2.5
    // and 1.5 both round to 2 and go there. 2.6 rounds to 3 and takes Hill's method with the real
    // df.
    if (k < 3 && df != k) return exactTInverse(p, df);
    if (k == 1 || k == 2) return closedFormInverse(p, static_cast<int>(k));
    return hillInverse(p, df, false);
}

// ---- chi2_f.cpp --------------------------------------------------------------------------------
namespace detail_chi2_f {

constexpr long double kLnSqrt2Pi = 0.918938533204672741780329736406L;
constexpr long double kLn2 = 0.69314718056L;

// Upper bounds on the iterations of the series and searches below; a NaN ends them earlier.
constexpr int kSeriesCap = 5000000;
constexpr int kSearchCap = 200;

} // namespace detail_chi2_f
using namespace detail_chi2_f;

// Expects w = x^2; the caller multiplies the result by x, which gives 1/(12x) - 1/(360x^3) +
// 1/(1260x^5) - ..., the tail of Stirling's series.
long double lngama_resto(long double w)
{
    return (1 - 1 / (30 * w) + 1 / (105 * w * w) - 1 / (140 * w * w * w)) / (12 * w);
}

// Stirling's series for ln Gamma(x). It loses accuracy as x nears 1, and apf_lngama gives 0 at x =
// 1 exactly.
long double stirling_lngama(long double x)
{
    return (x - 0.5L) * std::log(x) - x + kLnSqrt2Pi + x * lngama_resto(x * x);
}

long double peizer_g(long double x)
{
    // Below 1e-9 the x ln x term has vanished and the function has reached its limit 1 at 0.
    if (x < 1e-9L) return 1;
    // Near x = 1 the numerator shrinks like (x - 1)^3 while the denominator is (1 - x)^2. The
    // limit is 0, and the direct quotient would divide two vanishing quantities.
    if (std::fabs(1 - x) < 0.001L) return 0;
    return (1 - x * x + 2 * x * std::log(x)) / ((1 - x) * (1 - x));
}

// Lower regularized incomplete gamma P(a, x), with lg = ln Gamma(a) supplied by the caller. The
// series is used for x below a, or for x <= 1; the continued fraction gives the upper tail
// otherwise.
long double apgama_inc(long double x, long double a, long double lg)
{
    if ((x > 0 && x < a) || (a <= x && x <= 1)) {
        long double term = x / (a + 1);
        long double sum = 1 + term;
        for (int i = 2; i < kSeriesCap; ++i) {
            term = term * x / (a + i);
            sum += term;
            // Stops on an absolute term size of 5e-7, which bounds the accuracy of everything
            // built on this function.
            if (term < 5e-7L || std::isnan(term)) break;
        }
        return std::exp(a * std::log(x) - x - lg) * sum / a;
    }
    // Continued fraction for Gamma(a, x) / (x^a e^-x / Gamma(a)), advanced by the three-term
    // recurrence on numerators a* and denominators b*.
    long double a0 = 0, a1 = 1, b0 = 1, b1 = x;
    long double g = 1 / x;
    for (int n = 2; n < kSeriesCap; ++n) {
        const long double num = (n % 2 == 1) ? (n - 1) / 2 : n / 2 - a;
        const long double den = (n % 2 == 1) ? x : 1;
        const long double a2 = den * a1 + num * a0;
        const long double b2 = den * b1 + num * b0;
        a0 = a1;
        b0 = b1;
        a1 = a2;
        b1 = b2;
        const long double gNew = a1 / b1;
        // Stops when successive convergents agree to 5e-7 relative.
        const bool done = std::fabs(gNew / g - 1) <= 5e-7L;
        g = gNew;
        if (done || std::isnan(g)) break;
    }
    return 1 - std::exp(a * std::log(x) - x - lg) * g;
}

long double apqui2(long double df, long double x)
{
    if (x == std::numeric_limits<long double>::infinity()) return 1;
    // For df below 11 the series of P(df/2, x/2) is summed with term ratio h/k. Its first term is
    // written 1 and is rescaled at the end.
    if (df < 11) {
        const long double a = df / 2, h = x / 2, g = a + 2;
        long double term = 1, sum = 1, k = a;
        for (int i = 0; i < kSeriesCap; ++i) {
            k += 1;
            term = term * h / k;
            sum += term;
            if (term / sum <= 5e-7L || std::isnan(term)) break;
            if (std::isinf(term)) return 1; // terms overflow only far in the upper tail
        }
        // The exponent combines h^a e^-h with the Stirling form of 1/Gamma(a + 2) at g = a + 2;
        // multiplying by a + 1 turns that into the 1/Gamma(a + 1) the series needs.
        return (a + 1) * sum * 0.3989422804L * std::exp(a * std::log(h) - h + g - (g - 0.5L) * std::log(g) - g * lngama_resto(g * g));
    }
    if (x <= 0) return 0;
    // From df 11 on, the CDF is a normal deviate: d centres x on about df - 2/3, and the peizer_g
    // term corrects the skew of the scale.
    const long double d = x - df + 2.0L / 3 - 0.08L / df;
    const long double z = d * std::sqrt((1 + peizer_g((df - 1) / x)) / (2 * x));
    return apnormal(z);
}

long double apinvqui2_wh(long double df, long double p)
{
    const long double z = ppnd16(p);
    const long double c = 2 / (9 * df);
    // Cube-root normal approximation. df = 9 and p = 0.5 give z = 0, c = 0.02469, u = 0.97531, and
    // 9 * u^3 = 8.35.
    const long double u = 1 - c + z * std::sqrt(c);
    // A negative u only happens deep in the lower tail; the quantile is then reported as 0.
    return u < 0 ? 0 : df * u * u * u;
}

long double ppchi2_iter(long double ch, long double p, long double xx, long double c, long double g)
{
    for (int i = 0; i < kSearchCap; ++i) {
        const long double q = ch;
        const long double p1 = ch / 2;
        // p2 is the remaining probability error at the current ch, taken from the series/fraction
        // in apgama_inc at ch/2 with ln Gamma(df/2) = g.
        const long double p2 = p - apgama_inc(p1, xx, g);
        // t converts the probability error into a step in ch by dividing by the chi-square
        // density. s1 to s6 add the higher-order Taylor terms of the inverse.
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
        if (!(std::fabs(q / ch - 1) > 5e-7L)) break; // converged, or NaN
    }
    return ch;
}

long double ppchi2(long double p, int32_t df)
{
    // Probabilities outside (0.000002, 0.999998) are not solved; they return 0 or 1e10.
    if (p < 0.000002L) return 0;
    if (p > 0.999998L) return 1e10L;
    // df/2 is formed in float, which is exact for any df below 2^24.
    const long double xx = static_cast<float>(df) / 2.0f;
    const long double c = xx - 1;
    long double g;
    // g is ln Gamma(df/2): Stirling's series above 1, exactly 0 for df = 2, and a fixed constant
    // for df = 1, the only positive integer df giving df/2 below 1.
    if (xx > 1) g = stirling_lngama(xx);
    else if (xx == 1) g = 0;
    else g = 0.57236841217373835L;
    long double ch;
    // A small p relative to df starts from the lower-tail power form (p xx 2^xx Gamma(xx))^(1/xx).
    // df = 2 and p = 0.1 give 0.2, against an exact 0.2107.
    if (df < -1.24L * std::log(p)) {
        ch = std::pow(p * xx * std::exp(g + xx * kLn2), 1 / xx);
    } else {
        ch = apinvqui2_wh(df, p);
        // Starts that land at or beyond 4 df + 6 are far in the upper tail, where the cube-root
        // form is poor. They are replaced by the start built from ln(1 - p).
        if (ch >= 4.0L * df + 6) ch = -2 * (std::log(1 - p) - c * std::log(ch / 2) + g);
    }
    // Tiny starts are returned without refinement.
    if (ch < 5e-7L) return ch;
    return ppchi2_iter(ch, p, xx, c, g);
}

long double apf_gl1(long double f, int32_t df1, int32_t df2)
{
    // F(1, df2) is the square of T(df2), so P(F <= f) = 2 P(T <= sqrt f) - 1. With df2 = 1, F(df1,
    // 1) is the reciprocal of F(1, df1), giving 2 - 2 P(T <= sqrt(1/f)). Both give 0.5 for f = 1
    // and df 1, 1.
    if (df1 == 1) return 2 * apte(std::sqrt(f), df2) - 1;
    return 2 - 2 * apte(std::sqrt(1 / f), df1);
}

long double apf_pp2(long double f, int32_t df1, int32_t df2)
{
    if (f <= 0) return 0;
    if (df1 == 1 || df2 == 1) return apf_gl1(f, df1, df2);
    const long double d1 = df1, d2 = df2;
    // y is the beta variable df2 / (df1 f + df2), i.e. 1 minus the beta transform of f. The normal
    // deviate is built from y and q = 1 - y.
    const long double y = d2 / (d1 * f + d2);
    // Beyond this the g terms cancel to nothing in 1 + q g(...) and the formula falls apart,
    // while the upper tail left is below 1e-15.
    if (y < 1e-15L) return 1;
    const long double q = 1 - y;
    const long double n = (d1 + d2 - 2) / 2, m1 = (d1 - 1) / 2, m2 = (d2 - 1) / 2;
    const long double d = m2 + 1.0L / 6 - (n + 1.0L / 3) * y + 0.04L * (q / d2 - y / d1 + (q - 0.5L) / (d1 + d2));
    const long double s = 1 + q * peizer_g(m2 / (n * y)) + y * peizer_g(m1 / (n * q));
    const long double t = (n + 1.0L / 6) * y * q;
    return apnormal(d * std::sqrt(s / t));
}

long double apf_pp(long double f, int32_t df1, int32_t df2)
{
    // A non-positive f is moved to 1e-11, so the f <= 0 return of apf_pp2 is never taken through
    // this entry.
    return apf_pp2(f <= 0 ? 1e-11L : f, df1, df2);
}

long double apf_lngama(long double x)
{
    // x = 1 gets its exact value 0; half-integers such as 0.5 still go through Stirling's series.
    return x == 1 ? 0 : stirling_lngama(x);
}

namespace detail_chi2_f {

// The incomplete beta ratio of AS 63 (with Soper's reduction) for the F distribution. The series
// runs on the side named by `complement`; the caller complements the value when it is set.
long double betaRatioF(long double f, int32_t df1, int32_t df2, bool& complement)
{
    const long double a = df1 / 2.0L, b = df2 / 2.0L;
    long double s = a + b;
    const long double y = df2 / (df1 * f + df2);
    const long double x = 1 - y;
    const long double lnB = apf_lngama(a) + apf_lngama(b) - apf_lngama(s);
    // The series runs on the side where it converges fast. When a < (a + b) x it works on the
    // complement with the roles of the two shape parameters and of x and y exchanged.
    complement = a < s * x;
    const long double XX = complement ? y : x, CX = complement ? x : y;
    const long double PP = complement ? b : a, QQ = complement ? a : b;

    long double term = 1, ai = 1, sum = 1;
    // ns counts the terms in which the factor QQ - ai keeps decreasing toward 0. After it runs
    // out, the factor becomes the growing s, and the ratio XX / CX becomes XX alone.
    long long ns = static_cast<long long>(QQ + CX * s);
    long double rx = XX / CX;
    long double temp = QQ - ai;
    if (ns == 0) rx = XX;
    for (int i = 0; i < kSeriesCap; ++i) {
        term = term * temp * rx / (PP + ai);
        sum += term;
        const long double at = std::fabs(term);
        // Stops when a term is below 5e-6 both absolutely and relative to the sum, or on NaN.
        if ((at < 5e-6L && at < 5e-6L * sum) || std::isnan(term)) break;
        ai += 1;
        --ns;
        if (ns >= 0) {
            temp = QQ - ai;
            if (ns == 0) rx = XX;
        } else {
            temp = s;
            s += 1;
        }
    }
    // The sum is scaled by XX^PP CX^(QQ-1) / (PP B(a, b)), with the beta function taken from the
    // Stirling-based apf_lngama.
    return sum * std::exp(PP * std::log(XX) + (QQ - 1) * std::log(CX) - lnB) / PP;
}

long double clamp01(long double v)
{
    if (v < 0) return 0;
    if (v > 1) return 1;
    return v;
}

} // namespace detail_chi2_f
using namespace detail_chi2_f;

long double apf2(long double f, int32_t df1, int32_t df2)
{
    if (f <= 0) return 0;
    if (std::isinf(f)) return 1;
    // The one-df cases use the exact t route. apf2 returns 0 for f <= 0 and does not clamp the
    // series, while apf clamps it.
    if (df1 == 1 || df2 == 1) return apf_gl1(f, df1, df2);
    bool complement = false;
    const long double v = betaRatioF(f, df1, df2, complement);
    return complement ? 1 - v : v;
}

long double apf(long double f, int32_t df1, int32_t df2)
{
    // Any f below 1e-8, including 0 and negatives, is evaluated at 1e-5, so apf does not return 0
    // for f <= 0 the way apf2 does.
    if (f < 1e-8L) f = 1e-5L;
    if (std::isinf(f)) return 1;
    if (df1 == 1 || df2 == 1) return apf_gl1(f, df1, df2);
    bool complement = false;
    // The series value is clamped into [0, 1] before it is complemented, so the result stays a
    // probability.
    const long double v = clamp01(betaRatioF(f, df1, df2, complement));
    return complement ? 1 - v : v;
}

long double apinvf_ini(long double p, int32_t df1, int32_t df2)
{
    long double z = ppnd16(p);
    // For df2 up to 3 the normal deviate is reshaped by a cubic in z / df2^(3/4) before it enters
    // the cube-root equations.
    if (df2 <= 3) {
        const long double d = std::pow(static_cast<long double>(df2) * df2 * df2, 0.25L);
        const long double w = z / d;
        z = w * d * (1.1581L - 0.229L * w - 0.0042L * w * w - 0.0027L * w * w * w);
    }
    const long double a = 2 / (9.0L * df1), b = 2 / (9.0L * df2);
    const long double A = 1 + b * (b - z * z - 2);
    const long double B = (1 - a) * (1 - b);
    const long double C = 1 + a * (a - z * z - 2);
    // r solves the quadratic A r^2 - 2 B r + C = 0 for the cube root of F. A negative discriminant
    // is clamped to 0, which keeps a real start in the far tails.
    const long double D = std::sqrt(std::fmax(B * B - A * C, 0.0L));
    const long double r = (B + D) / A;
    return r * r * r;
}

namespace detail_chi2_f {

// Solves apf(x, k1, k2) = P for P >= 0.5 by bisection on ln x inside a bracket grown from
// `start`; used when the secant search of apinvf does not settle on a root.
long double bisectF(long double P, int32_t k1, int32_t k2, long double start)
{
    long double hi = std::isfinite(start) && start > 1 ? start : 1;
    // Doubles hi until apf(hi) >= P, then halves lo until apf(lo) < P, so [lo, hi] brackets the
    // root whatever the start.
    for (int i = 0; i < 2000 && apf(hi, k1, k2) < P; ++i) hi *= 2;
    long double lo = hi / 2;
    for (int i = 0; i < 2000 && apf(lo, k1, k2) >= P; ++i) lo /= 2;
    // Sixty-four geometric bisections shrink ln(hi / lo) by a factor 2^64, far below long double
    // resolution for any bracket these loops can build.
    for (int i = 0; i < 64; ++i) {
        const long double mid = std::sqrt(lo * hi);
        if (apf(mid, k1, k2) < P) lo = mid;
        else hi = mid;
    }
    return std::sqrt(lo * hi);
}

} // namespace detail_chi2_f
using namespace detail_chi2_f;

long double apinvf(long double p, int32_t df1, int32_t df2)
{
    if (p <= 0) return 0;
    if (p >= 1) return 1e10L;
    // F(1, df2) = T^2 gives the quantile as the square of the t quantile at (1 + p)/2. p = 0.9 and
    // df2 = 10 give 1.812^2 = 3.285.
    if (df1 == 1) {
        const long double t = apinvte((1 + p) / 2, df2);
        return t * t;
    }
    // With df2 = 1 the quantile is the reciprocal of the squared t(df1) quantile at 1 - p/2.
    if (df2 == 1) {
        const long double t = apinvte(1 - p / 2, df1);
        return 1 / (t * t);
    }
    // Lower quantiles are solved on the upper side with the df swapped, using Q_p(d1, d2) = 1 /
    // Q_{1-p}(d2, d1).
    const bool upper = p >= 0.5L;
    const long double P = upper ? p : 1 - p;
    const int32_t k1 = upper ? df1 : df2, k2 = upper ? df2 : df1;
    // Two starting values, at P and at (1 + P)/2, seed the secant iteration; start also seeds
    // bisectF if the secant does not settle.
    const long double start = apinvf_ini(P, k1, k2);
    long double x0 = start;
    long double x1 = apinvf_ini((1 + P) / 2, k1, k2);
    long double F0 = apf(x0, k1, k2);
    long double x2 = x1;
    bool settled = false;
    for (int i = 0; i < kSearchCap; ++i) {
        const long double F1 = apf(x1, k1, k2);
        const long double dx = x1 - x0;
        x2 = x0 + (P - F0) * dx / (F1 - F0);
        // A secant step below 0 is pulled back to 0.001, since F takes no negative values.
        if (x2 < 0) x2 = 0.001L;
        x0 = x1;
        x1 = x2;
        F0 = F1;
        if (std::isnan(dx)) break;
        if (std::fabs(dx) < 0.0001L) {
            settled = true;
            break;
        }
    }
    // Far in the upper tail the start values can be poor and the secant can cycle or stall on
    // its lower clamp; such a result is replaced by a bracketed search.
    if (!settled || !std::isfinite(x2) || !(std::fabs(apf(x2, k1, k2) - P) <= 0.01L * (1 - P)))
        x2 = bisectF(P, k1, k2, start);
    // Undoes the degree-of-freedom swap used for lower quantiles.
    return upper ? x2 : 1 / x2;
}

// ---- gamma_poisson.cpp -------------------------------------------------------------------------
long double LnGama(std::int32_t& ifault, long double x) {
    // Lanczos coefficients for g = 7.
    static const long double c[9] = {0.9999999999995183L,    676.5203681218835L,     -1259.139216722289L,
                                     771.3234287757674L,     -176.6150291498386L,    12.50734324009056L,
                                     -0.1385710331296526L,   9.934937113930748e-06L, 1.659470187408462e-07L};
    // Non-positive x sets ifault = 1 and returns 0; a NaN is passed through unchanged, also with
    // ifault = 1.
    if (!(x > 0.0L)) {
        ifault = 1;
        return std::isnan(x) ? x : 0.0L;
    }
    ifault = 0;
    if (std::isinf(x)) return x;
    long double sum = 0.0L;
    // Sums from the smallest coefficient upward to limit rounding. The denominators x + j - 1 and
    // t = x + 6.5 write the formula for Gamma(x) itself rather than for Gamma(x + 1).
    for (int j = 8; j >= 1; --j) sum += c[j] / (x + j - 1);
    const long double a = c[0] + sum;
    const long double t = x + 6.5L;
    // The constant is ln sqrt(2 pi), the same value as kLnSqrt2Pi above.
    return std::log(a) + 0.91893853320467267L - t + (x - 0.5L) * std::log(t);
}

long double GamaIncompleta(std::int32_t& ifault, long double x, long double a) {
    // Iteration caps: far above what convergence needs for a <= 5000, reached only by bad input.
    constexpr int maxTerms = 1000000;
    ifault = 0;
    // NaN input sets ifault = 1 and returns NaN; a non-positive shape or negative x also sets
    // ifault = 1 but returns 0.
    if (std::isnan(x) || std::isnan(a)) {
        ifault = 1;
        return std::nanl("");
    }
    if (a <= 0.0L || x < 0.0L) {
        ifault = 1;
        return 0.0L;
    }
    if (x == 0.0L) return 0.0L;
    if (a > 5000.0L) {
        // Wilson-Hilferty; the exponent is 1/3 rounded to single precision.
        const long double e = 0.3333333432674408L;
        return apnormal(3.0L * std::sqrt(a) * (std::pow(x / a, e) + 1.0L / (9.0L * a) - 1.0L));
    }
    // Beyond x = 1e18 the lower probability is taken as 1.
    if (x > 1e18L) return 1.0L;
    std::int32_t lnFault = 0;
    // Series branch: P(a, x) = x^a e^-x / Gamma(a + 1) times the sum of x^n / ((a+1)...(a+n)). It
    // uses ln Gamma(a + 1) because the 1/a factor is absorbed there.
    if (x <= 1.0L || x < a) {
        // Series.
        long double arg = a * std::log(x) - x - LnGama(lnFault, a + 1.0L);
        long double c = 1.0L, value = 1.0L, b = a;
        for (int n = 0; n < maxTerms; ++n) {
            b += 1.0L;
            c = c * x / b;
            value += c;
            // An absolute term bound of 1e-14 ends the series; the sum starts at 1, so this is
            // also near the relative error.
            if (c <= 1e-14L) break;
        }
        arg += std::log(value);
        // Logs below -88 are returned as 0 rather than evaluated.
        return arg < -88.0L ? 0.0L : std::exp(arg);
    }
    // Continued fraction.
    long double arg = a * std::log(x) - x - LnGama(lnFault, a);
    long double b1 = 1.0L - a, b2 = b1 + x + 1.0L, term = 0.0L;
    long double pn1 = 1.0L, pn2 = x, pn3 = x + 1.0L, pn4 = x * b2;
    long double value = pn3 / pn4;
    for (int n = 0; n < maxTerms; ++n) {
        b1 += 1.0L;
        b2 += 2.0L;
        term += 1.0L;
        const long double an = b1 * term;
        const long double pn5 = b2 * pn3 - an * pn1;
        const long double pn6 = b2 * pn4 - an * pn2;
        if (pn6 != 0.0L) {
            const long double rn = pn5 / pn6;
            // Stops when successive convergents differ by at most 1e-14, scaled by rn when rn is
            // below 1.
            if (std::fabs(value - rn) <= std::fmin(1e-14L, 1e-14L * rn)) break;
            value = rn;
        }
        pn1 = pn3;
        pn2 = pn4;
        pn3 = pn5;
        pn4 = pn6;
        // Dividing all four terms by the same factor keeps their ratios, and with them the
        // convergent, unchanged while preventing overflow.
        if (std::fabs(pn5) >= 1e37L) {
            pn1 /= 1e37L;
            pn2 /= 1e37L;
            pn3 /= 1e37L;
            pn4 /= 1e37L;
        }
    }
    arg += std::log(value);
    return arg < -88.0L ? 1.0L : 1.0L - std::exp(arg);
}

long double GamaAcumulada(long double x, long double a, long double c) {
    std::int32_t ifault = 0;
    // Gamma with shape a and scale c: P(X <= x) = P(a, x / c). A non-positive x gives 0, and
    // ifault from the call is discarded.
    return x > 0.0L ? GamaIncompleta(ifault, x / c, a) : 0.0L;
}

long double PoissonAcumulada(long double mean, std::int32_t k) {
    std::int32_t ifault = 0;
    // P(N <= k) = 1 - P(k + 1, mean). mean = 4 and k = 0 give 1 - (1 - e^-4) = 0.0183. A
    // non-positive mean or negative k returns 0.
    if (mean > 0.0L && k >= 0) return 1.0L - GamaIncompleta(ifault, mean, static_cast<long double>(k) + 1.0L);
    return 0.0L;
}

long double GamaQuantil(std::int32_t& ifault, long double p, long double a, long double c) {
    // The upward scan moves in steps of 0.1; beyond this many steps p is taken as unreachable.
    constexpr long long maxScanSteps = 100000000;
    ifault = 0;
    // ifault 1: the shape or scale is not a finite positive number.
    if (!(a > 0.0L) || !(c > 0.0L) || !std::isfinite(a) || !std::isfinite(c)) {
        ifault = 1;
        return 0.0L;
    }
    if (!(p >= 0.0L) || !(p < 1.0L)) {
        // p >= 1 can never be reached by the scan below.
        ifault = 2;
        return 0.0L;
    }
    long double x0 = 0.0L, f0 = 0.0L;
    // f0 is 0 here, so this returns 0 only for p within 1e-19 of 0.
    if (std::fabs(p - f0) < 1e-19L) return 0.0L;
    long double x1 = 0.1L, f1 = 0.0L;
    // Scans upward in steps of 0.1 while F(x1) <= p, so it ends with F(x0) <= p < F(x1), or F(x1)
    // = p. For a = 1, c = 1 and p = 0.5, F(0.6) = 0.451 and F(0.7) = 0.503, leaving x0 = 0.6 and
    // x1 = 0.7.
    for (long long step = 0;; ++step) {
        if (step >= maxScanSteps) {
            // ifault 9: the scan ran its full length without passing p.
            ifault = 9;
            return 0.0L;
        }
        f1 = GamaAcumulada(x1, a, c);
        if (f1 <= p) {
            x0 = x1;
            x1 += 0.1L;
        }
        if (f1 >= p) break;
    }
    // f0 is recomputed because x0 may still be 0 if the first step already passed p.
    f0 = GamaAcumulada(x0, a, c);
    // Secant iterations 2 to 100 inside [x0, x1]. The final check allows a miss of 1e-12 times p,
    // a tolerance relative to p.
    return secantQuantile([&](long double x) { return GamaAcumulada(x, a, c); }, p, x0, f0, x1, 100, x0, x1,
                          1e-12L * p);
}

long double Qui2Quantil(std::int32_t& ifault, long double v, long double p) {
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
    // GamaQuantil with scale 0.5 returns x with P(v/2, 2x) = p, so the chi-square quantile 2 *
    // (2x) is 4x. v = 2 and p = 0.5 give x = 0.3466 and 4x = 1.386 = 2 ln 2. ifault codes here are
    // -1 and -2, but those of GamaQuantil pass through.
    return 4.0L * GamaQuantil(ifault, p, v / 2.0L, 0.5L);
}

// ---- beta_binomial.cpp -------------------------------------------------------------------------
namespace detail_beta_binomial {

long double lnGamma(long double x) {
    // The fault code of LnGama is discarded; callers must pass positive arguments.
    std::int32_t ignored = 0;
    return LnGama(ignored, x);
}

// The continued fraction of I_x(a, b) by the modified Lentz method, given x and y = 1 - x.
// Above x = 1/2 the first denominator, 1 - (a + b) x / (a + 1), is formed from y.
long double betaFraction(long double a, long double b, long double x, long double y) {
    constexpr long double eps = 3e-17L;
    constexpr long double fpmin = 1e-30L;
    // Keeps denominators away from 0: values below 1e-30 in magnitude are replaced by 1e-30.
    auto guard = [](long double v) { return std::fabs(v) < fpmin ? fpmin : v; };
    const long double qab = a + b, qap = a + 1.0L, qam = a - 1.0L;
    long double c = 1.0L;
    const long double first = x > 0.5L ? (1.0L - b + qab * y) / qap : 1.0L - qab * x / qap;
    long double d = 1.0L / guard(first);
    long double h = d;
    for (int m = 1; m <= 10000; ++m) {
        const long double m2 = 2.0L * m;
        // Even coefficient d_2m of the fraction.
        long double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0L / guard(1.0L + aa * d);
        c = guard(1.0L + aa / c);
        h *= d * c;
        // Odd coefficient d_2m+1. Convergence is tested only after it, on the product of its two
        // factors.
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

// Stirling's correction ln Gamma(x) - ((x - 0.5) ln x - x + ln sqrt(2 pi)), for large x.
long double stirlingCorrection(long double x) {
    const long double w = 1.0L / (x * x);
    // With w = 1/x^2 this is 1/(12x) - 1/(360x^3) + 1/(1260x^5). x = 10 gives 0.0083306.
    return (1.0L / 12.0L - w * (1.0L / 360.0L - w / 1260.0L)) / x;
}

// ln Gamma(a + b) - ln Gamma(a) - ln Gamma(b). From 1e5 on, the three logarithms are each so
// large that their difference loses most of its digits; there the difference is formed directly
// from Stirling's series.
long double lnInverseBeta(long double a, long double b) {
    const long double big = std::fmax(a, b), small = std::fmin(a, b);
    // Below 1e5, and for NaN, the three log-gammas are subtracted directly.
    if (!(big >= 1e5L)) return lnGamma(a + b) - lnGamma(a) - lnGamma(b);
    const long double sum = a + b;
    // Only the Stirling corrections of the two large gammas are kept; their leading terms cancel
    // analytically in the expressions below.
    const long double correction = stirlingCorrection(sum) - stirlingCorrection(big);
    if (small >= 1e5L) {
        // -ln B(a, b) with every term of moderate size.
        return -((a - 0.5L) * -std::log1p(b / a) + (b - 0.5L) * -std::log1p(a / b) - 0.5L * std::log(sum) +
                 0.91893853320467274178L + stirlingCorrection(small) - correction);
    }
    // ln Gamma(big + small) - ln Gamma(big), then less ln Gamma(small).
    const long double shift = (big - 0.5L) * std::log1p(small / big) + small * std::log(sum) - small + correction;
    return shift - lnGamma(small);
}

// ln Gamma(a + b - 1) - ln Gamma(a) - ln Gamma(b), the constant of the beta density in the
// non-central t sum.
long double lnBetaDensityConstant(long double a, long double b) {
    if (!(std::fmax(a, b) >= 1e5L)) return lnGamma(a + b - 1.0L) - lnGamma(a) - lnGamma(b);
    // Uses Gamma(a + b) = (a + b - 1) Gamma(a + b - 1) to reuse the stable difference above.
    return lnInverseBeta(a, b) - std::log(a + b - 1.0L);
}

// I_x(a, b) given both x and y = 1 - x, so that a y close to 0 keeps its digits.
long double incompleteBeta(long double x, long double y, long double a, long double b) {
    long double bt = 0.0L;
    // bt is x^a y^b / B(a, b), left at 0 when x or y is 0.
    if (x != 0.0L && y != 0.0L) {
        // Each log is taken from whichever of x and y is the smaller number, so the value nearer 1
        // keeps the digits of its complement.
        const long double lnX = x > 0.5L ? std::log1p(-y) : std::log(x);
        const long double lnY = y > 0.5L ? std::log1p(-x) : std::log(y);
        bt = std::exp(lnInverseBeta(a, b) + a * lnX + b * lnY);
    }
    // Same symmetric choice as the t-quantile ratio above: the fraction is evaluated on the side
    // below (a + 1)/(a + b + 2).
    if (x < (a + 1.0L) / (a + b + 2.0L)) return bt * betaFraction(a, b, x, y) / a;
    return 1.0L - bt * betaFraction(b, a, y, x) / b;
}

// Poisson-weighted sums of the non-central distributions run at most this many steps each way.
constexpr int maxNonCentralSteps = 10000;
constexpr long double sumTolerance = 1e-19L;

} // namespace detail_beta_binomial
using namespace detail_beta_binomial;

// y is formed as 1 - x here, so callers with x near 1 lose the digits of y.
long double BetaFracao(long double a, long double b, long double x) { return betaFraction(a, b, x, 1.0L - x); }

long double BetaIncompleta(std::int32_t& ifault, long double x, long double a, long double b) {
    ifault = 0;
    // Only x is checked; out-of-range x sets ifault = 1 and returns 0.
    if (x < 0.0L || x > 1.0L) {
        ifault = 1;
        return 0.0L;
    }
    return incompleteBeta(x, 1.0L - x, a, b);
}

long double BinomialAcumulada(std::int32_t& ifault, long double y, long double n, long double p) {
    if (n <= 0.0L || p <= 0.0L || p >= 1.0L) {
        ifault = 1;
        return 0.0L;
    }
    if (y < 0.0L) return 0.0L;
    if (y >= n) return 1.0L;
    // P(Y <= y) = 1 - I_p(y + 1, n - y). n = 1, p = 0.3 and y = 0 give 1 - I_0.3(1, 1) = 0.7.
    return 1.0L - BetaIncompleta(ifault, p, y + 1.0L, n - y);
}

long double tNaoCentral(long double t, long double v, long double delta) {
    if (!(v > 0.0L)) return 0.0L;
    if (std::isnan(t) || std::isnan(delta)) return std::nanl("");
    if (std::isinf(t)) return t > 0.0L ? 1.0L : 0.0L;
    // Negative t is mirrored: P(T <= t; delta) = 1 - P(T <= -t; -delta), so the sum below always
    // runs on tt >= 0.
    const bool negative = t < 0.0L;
    const long double tt = negative ? -t : t;
    const long double del = negative ? -delta : delta;
    // At t = 0 the probability is exactly Phi(-delta).
    if (t == 0.0L) return apnormal(-delta);
    if (delta == 0.0L) {
        // Central case: half of the beta ratio is the tail beyond |t|, and the sign of t picks the
        // side.
        const long double r = incompleteBeta(v / (v + t * t), t * t / (v + t * t), v / 2.0L, 0.5L) / 2.0L;
        return t >= 0.0L ? 1.0L - r : r;
    }
    // x and 1 - x, each formed without cancellation.
    const long double x = tt * tt / (tt * tt + v), y = v / (tt * tt + v);
    const long double lambda = del * del / 2.0L;
    // Summation starts at the largest Poisson weight, index k = ceil(delta^2 / 2). delta = 3 gives
    // lambda = 4.5 and k = 5.
    const long double k = std::ceil(lambda);
    // Two interleaved beta series: shape a = k + 1/2 for the p-terms and c = k + 1 for the
    // q-terms, both with b = v/2.
    const long double a = k + 0.5L, c = k + 1.0L, b = v / 2.0L;

    // Poisson weights at the mode.
    const long double lnWeight = -lambda + k * std::log(lambda);
    // Poisson-type weights at the mode: e^-lambda lambda^k over Gamma(k + 1) for p and Gamma(k +
    // 1.5) for q.
    long double pkf = std::exp(lnWeight - lnGamma(k + 1.0L)), pkb = pkf;
    long double qkf = std::exp(lnWeight - lnGamma(k + 1.5L)), qkb = qkf;
    // Beta values and densities.
    long double pbetaf = incompleteBeta(x, y, a, b), pbetab = pbetaf;
    long double qbetaf = incompleteBeta(x, y, c, b), qbetab = qbetaf;
    const long double lnX = x > 0.5L ? std::log1p(-y) : std::log(x);
    const long double ln1X = y > 0.5L ? std::log1p(-x) : std::log(y);
    // Beta density factors drive the recurrences I_x(s + 1, b) = I_x(s, b) - density, so each step
    // costs a few multiplications instead of a new beta ratio.
    long double pgamf = std::exp(lnBetaDensityConstant(a, b) + (a - 1.0L) * lnX + b * ln1X);
    long double qgamf = std::exp(lnBetaDensityConstant(c, b) + (c - 1.0L) * lnX + b * ln1X);
    // The backward densities are shifted to shapes a and c, the first terms needed going down.
    long double pgamb = pgamf * (a + b - 1.0L) * x / a;
    long double qgamb = qgamf * (c + b - 1.0L) * x / c;

    const long double dsq2 = del / std::sqrt(2.0L);
    long double sum = pkf * pbetaf + qkf * qbetaf * dsq2;
    // rem tracks the Poisson mass of the p-weights not yet summed, which bounds the error left.
    long double rem = 1.0L - pkf;
    for (int i = 1;; ++i) {
        // Forward from the mode.
        pgamf = pgamf * (a + b + i - 2.0L) * x / (a + i - 1.0L);
        pbetaf -= pgamf;
        pkf = pkf * lambda / (k + i);
        qgamf = qgamf * (c + b + i - 2.0L) * x / (c + i - 1.0L);
        qbetaf -= qgamf;
        qkf = qkf * lambda / (k + i + 0.5L);
        sum += pkf * pbetaf + qkf * qbetaf * dsq2;
        const long double errorBound = 0.5L * (1.0L + std::fabs(del) / 2.0L) * rem * pbetaf;
        rem -= pkf;
        // Once the index passes k, the backward terms would reach negative shapes, so only forward
        // steps continue, stopping on the forward error bound.
        if (i > k) {
            // Forward-only steps stop on the error bound, after more than maxNonCentralSteps
            // steps, or on NaN.
            if (errorBound <= sumTolerance || i > maxNonCentralSteps || std::isnan(errorBound)) break;
            continue;
        }
        // Backward from the mode.
        pgamb = pgamb * (a - i + 1.0L) / (x * (a + b - i));
        pbetab += pgamb;
        pkb = pkb * (k - i + 1.0L) / lambda;
        qgamb = qgamb * (c - i + 1.0L) / (x * (c + b - i));
        qbetab += qgamb;
        qkb = qkb * (k - i + 1.5L) / lambda;
        sum += pkb * pbetab + qkb * qbetab * dsq2;
        rem -= pkb;
        // While both directions run, the sum stops when the unsummed Poisson mass is negligible or
        // the step cap is reached.
        if (rem <= sumTolerance || i >= maxNonCentralSteps || std::isnan(rem)) break;
    }
    // The beta-series sum is half the probability beyond Phi(-delta), the mass of the normal part;
    // the mirror is applied for negative t.
    const long double value = sum / 2.0L + apnormal(-del);
    return negative ? 1.0L - value : value;
}

long double tNaoCentralQuantil(std::int32_t& ifault, long double p, long double v, long double delta) {
    // Bracket expansion stops after this many steps (the step grows by 10 % each time).
    constexpr int maxBracketSteps = 20000;
    ifault = 0;
    // Invalid v or p set ifault: p at or outside 0 and 1 returns ±1e161, and a bad v alone returns
    // 0.
    if (!(v > 0.0L)) ifault = 1;
    if (p <= 0.0L || p >= 1.0L || std::isnan(p)) ifault = 2;
    if (ifault != 0) {
        if (p <= 0.0L) return -1e161L;
        if (p >= 1.0L) return 1e161L;
        return 0.0L;
    }
    if (!std::isfinite(delta) || !std::isfinite(v)) {
        ifault = 9;
        return 0.0L;
    }
    // Very high p gets 1000 secant iterations instead of 200, since the far tail converges slowly.
    const int n = p > 0.9999L ? 1000 : 200;
    // Bracket steps are 2 near 0 and 10 % of |x| elsewhere, so the bracket grows geometrically in
    // the tails.
    auto step = [](long double x) { return std::fabs(x) < 1.0L ? 2.0L : 0.1L * std::fabs(x); };
    long double x0 = delta, x1 = delta, f0 = 0.0L, f1 = 0.0L;
    for (int s = 0;; ++s) {
        if (s >= maxBracketSteps || !std::isfinite(x0) || !std::isfinite(x1)) {
            ifault = 9;
            return 0.0L;
        }
        f0 = tNaoCentral(x0, v, delta);
        f1 = tNaoCentral(x1, v, delta);
        if (std::isnan(f0) || std::isnan(f1)) {
            ifault = 9;
            return 0.0L;
        }
        // Moves the bracket up while F(x1) <= p and down while F(x0) >= p, until F(x0) <= p <=
        // F(x1). For delta = 0, v = 10 and p = 0.975, the upper end steps 0, 2, 2.2, 2.42 and ends
        // with the bracket [2.2, 2.42] around the root 2.228.
        if (f1 <= p) {
            x0 = x1;
            f0 = f1;
            x1 += step(x1);
        }
        if (f0 >= p) {
            x1 = x0;
            f1 = f0;
            x0 -= step(x0);
        }
        if (f0 <= p && p <= f1) break;
    }
    // f0 is recomputed because the last loop pass may have moved x0 without refreshing it.
    f0 = tNaoCentral(x0, v, delta);
    // Unlike GamaQuantil, the allowed miss of 1e-12 is absolute.
    return secantQuantile([&](long double x) { return tNaoCentral(x, v, delta); }, p, x0, f0, x1, n, x0, x1, 1e-12L);
}

long double Qui2NaoCentral(long double x, long double v, long double lambda) {
    if (v <= 0.0L || x < 0.0L || lambda < 0.0L) return 0.0L;
    if (std::isnan(x) || std::isnan(v) || std::isnan(lambda)) return std::nanl("");
    // At 0 the density terms below are 0 times infinity; the probability is 0.
    if (x == 0.0L) return 0.0L;
    if (std::isinf(x)) return 1.0L;
    const long double xx = x / 2.0L, del = lambda / 2.0L;
    // Summation starts at the Poisson mode k = floor(lambda / 2), with central gamma shape a = v/2
    // + k.
    const long double k = std::floor(del);
    const long double a = v / 2.0L + k;
    std::int32_t ignored = 0;
    long double gamf = GamaIncompleta(ignored, xx, a), gamb = gamf;
    // lambda = 0 is the central chi-square, i.e. P(v/2, x/2).
    if (lambda == 0.0L) return gamf;
    long double pf = std::exp(-del + k * std::log(del) - lnGamma(k + 1.0L)), pb = pf;
    long double xtermf = std::exp((a - 1.0L) * std::log(xx) - xx - lnGamma(a));
    // xtermb starts at x^a e^-x / Gamma(a + 1), the first term needed for going down.
    long double xtermb = xtermf * xx / a;
    long double sum = pf * gamf;
    long double rem = 1.0L - pf;
    for (int i = 1;; ++i) {
        // Forward recurrence P(a + i, x) = P(a + i - 1, x) - x^(a+i-1) e^-x / Gamma(a + i).
        xtermf = xtermf * xx / (a + i - 1.0L);
        gamf -= xtermf;
        pf = pf * del / (k + i);
        sum += pf * gamf;
        // rem times the current gamma value bounds everything the forward tail can still add.
        const long double error = rem * gamf;
        rem -= pf;
        if (i > k) {
            if (error <= sumTolerance || i > maxNonCentralSteps || std::isnan(error)) break;
            continue;
        }
        // Backward recurrence P(a - i, x) = P(a - i + 1, x) + x^(a-i) e^-x / Gamma(a - i + 1).
        // After the first step xtermb = x^(a-1) e^-x / Gamma(a).
        xtermb = xtermb * (a - i + 1.0L) / xx;
        gamb += xtermb;
        pb = pb * (k - i + 1.0L) / del;
        sum += pb * gamb;
        rem -= pb;
        if (rem <= sumTolerance || i > maxNonCentralSteps || std::isnan(rem)) break;
    }
    return sum;
}

// ---- studentized_range.cpp ---------------------------------------------------------------------
namespace detail_studentized_range {

constexpr long double kStep = 0.45L;
constexpr long double kFifth = 0.2L;
constexpr long double kVMax = 1e6L;
constexpr long double kCv1 = 0.193064705L;
constexpr long double kCv2 = 0.293525326L;
constexpr long double kCvMax = 0.39894228L;
constexpr long double kCv[4] = {0.318309886L, -0.00268132716L, 0.00347222222L, 0.0833333333L};
constexpr int kJMin = 3, kJMax = 15, kKMin = 7, kKMax = 15;
// Exponents below this give a term of exactly 0.
constexpr long double kExpFloor = -80;
// Cap on the steps of each bracket search of the quantile.
constexpr int kBracketCap = 1000;

long double termOf(long double exponent)
{
    // Exponents below kExpFloor give exactly 0 instead of tiny denormals.
    return exponent < kExpFloor ? 0 : std::exp(exponent);
}

} // namespace detail_studentized_range
using namespace detail_studentized_range;

long double prtrng(int32_t& ifault, long double q, long double v, long double r)
{
    long double result = 0;
    ifault = 0;
    // v < 1 or r < 2 sets ifault = 1 and returns 0. A non-positive q returns 0 without a fault.
    if (v < 1 || r < 2) ifault = 1;
    if (q <= 0 || ifault == 1) return 0;

    // Few degrees of freedom use tighter cut-offs for dropping terms.
    const bool fewDf = v <= 7;
    const long double pcutj = fewDf ? 3e-7L : 3e-5L;
    const long double pcutk = fewDf ? 1e-5L : 1e-4L;

    const long double g = kStep * std::pow(r, -kFifth);
    const long double gmid = 0.5L * std::log(r);
    const long double r1 = r - 1;
    // This c is for v above kVMax, where no integration over s is done. Finite v overwrite it with
    // a log that also includes the step h.
    long double c = std::log(r * g * kCvMax);
    long double h = 0;
    // Abscissae q e^(hj) and log weights of the integration over s, filled on first use:
    // entries 0..14 for the steps up, 15..29 for the steps down.
    long double qw[2 * kJMax];
    long double vw[2 * kJMax];
    bool filled[2 * kJMax] = {};
    const bool finiteDf = !(v > kVMax);
    if (finiteDf) {
        h = kStep / std::sqrt(v);
        const long double v2 = v * 0.5L;
        if (v == 1) c = kCv1;
        else if (v == 2) c = kCv2;
        else c = std::sqrt(v2) * kCv[0] / (1 + ((kCv[1] / v2 + kCv[2]) / v2 + kCv[3]) / v2);
        c = std::log(c * r * g * h);
    }

    long double gstep = g;
    long double pk1 = 1, pk2 = 1;
    // Integration over the normal variable: each k > 1 evaluates the points gmid ± (k - 1) g. k =
    // 1 evaluates gmid alone, because gstep is 0 there and the do-loop ends after one pass.
    for (int k = 1; k <= kKMax; ++k) {
        gstep = gstep - g;
        bool endSum = false;
        do {
            gstep = -gstep;
            const long double gk = gmid + gstep;
            long double pk = 0;
            // Once k is past kKMin and the term two evaluations back was below pcutk, the point is
            // skipped and contributes 0.
            if (!(pk2 <= pcutk && k > kKMin)) {
                const long double w0 = c - gk * gk * 0.5L;
                const long double pz = 1 - apnormal(gk);
                // x0 is Phi(gk) - Phi(gk - q), the probability that another normal falls within q
                // below gk. It is raised to the power r - 1 through the log.
                const long double x0 = (1 - apnormal(gk - q)) - pz;
                if (x0 > 0) pk = termOf(w0 + r1 * std::log(x0));
                if (finiteDf) {
                    for (int dir = 0; dir < 2; ++dir) {
                        const long double hs = dir == 0 ? h : -h;
                        for (int j = 1; j <= kJMax; ++j) {
                            const int jj = dir * kJMax + j - 1;
                            // The abscissae q e^(hj) and log weights depend only on j and the
                            // direction, not on gk, so each is computed once per call and reused
                            // for every k.
                            if (!filled[jj]) {
                                const long double hj = hs * j;
                                const long double ehj = std::exp(hj);
                                qw[jj] = q * ehj;
                                vw[jj] = v * (hj + 0.5L - ehj * ehj * 0.5L);
                                filled[jj] = true;
                            }
                            long double pj = 0;
                            const long double x = (1 - apnormal(gk - qw[jj])) - pz;
                            if (x > 0) pj = termOf(w0 + vw[jj] + r1 * std::log(x));
                            pk += pj;
                            // Moving outward in j continues while terms exceed pcutj; a small term
                            // stops the direction once j is past kJMin or k is past kKMin.
                            if (pj > pcutj) continue;
                            if (j > kJMin || k > kKMin) break;
                        }
                    }
                }
            }
            result += pk;
            // Summation ends after kKMin once two consecutive evaluations fall below pcutk.
            if (k > kKMin && pk <= pcutk && pk1 <= pcutk) {
                endSum = true;
                break;
            }
            pk2 = pk1;
            pk1 = pk;
        } while (gstep > 0);
        if (endSum) break;
    }
    return result;
}

long double qtrng0(int32_t& /*ifault*/, long double p, long double v, long double r)
{
    long double t = ppnd16(0.5L + 0.5L * p);
    // Below 120 df the normal deviate and the slope q are adjusted for v; ifault is not touched.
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
    // For two means the range over s is sqrt(2) |T|, so the quantile is sqrt(2) times the t
    // quantile at (1 + p)/2. p = 0.95 and v = 10 give sqrt(2) * 2.228 = 3.151. v is capped to fit
    // int32_t.
    if (r == 2) return std::sqrt(2.0L) * apinvte((1 + p) / 2, static_cast<int32_t>(std::fmin(v, 2147483647.0L)));

    int32_t inner = 0;
    long double q1 = qtrng0(inner, p, v, r);
    long double p1 = prtrng(inner, q1, v, r);
    // Steps q1 down by 0.4, with a floor of 0.1, until its probability is at most p, for at most
    // kBracketCap steps.
    for (int i = 0; i < kBracketCap && p1 > p; ++i) {
        q1 = q1 - 0.4L;
        if (q1 < 0) q1 = 0.1L;
        p1 = prtrng(inner, q1, v, r);
    }
    // q2 starts 0.5 above q1 and climbs by 0.4 until its probability reaches p.
    long double q2 = q1 + 0.5L;
    long double p2 = prtrng(inner, q2, v, r);
    for (int i = 0; i < kBracketCap && p2 < p; ++i) {
        q2 = q2 + 0.4L;
        p2 = prtrng(inner, q2, v, r);
    }
    if (q2 < q1) q2 = q1 + 0.01L;

    long double candidate = q1;
    // Secant iterations 2 to 18. A fault from any prtrng call ends the search with ifault = 9.
    for (int i = 2; i <= 18; ++i) {
        p2 = prtrng(inner, q2, v, r);
        if (inner != 0) {
            ifault = 9;
            return 0;
        }
        const long double e1 = p - p1, e2 = p - p2;
        if (e2 - e1 != 0) candidate = (q1 * e2 - q2 * e1) / (e2 - e1);
        // A better q2 becomes the new q1 and the candidate becomes the next q2. Otherwise the
        // candidate replaces q1, and the search stops if q1 had already been within 0.0005 of p.
        if (std::fabs(e2) <= std::fabs(e1)) {
            q1 = q2;
            p1 = p2;
            q2 = candidate;
        } else {
            const bool done = std::fabs(p - p1) < 0.0005L;
            q1 = candidate;
            p1 = prtrng(inner, q1, v, r);
            if (done) break;
        }
    }
    if (inner != 0) {
        ifault = 9;
        return 0;
    }
    return candidate;
}

// ---- matrices.cpp ------------------------------------------------------------------------------
namespace detail_matrices {
// An empty matrix flagged with erro signals a rejected input.
inline Matrizes failed() {
    Matrizes r;
    r.erro = true;
    return r;
}
inline bool square(const Matrizes& A) { return A.nl == A.nc; }
}
using namespace detail_matrices;


bool MatNula(const Matrizes& A) {
    if (!A.shapeFits()) return false;
    for (std::int32_t i = 0; i < A.nl; ++i)
        for (std::int32_t j = 0; j < A.nc; ++j)
            if (!(std::fabs(A.M[i][j]) <= 1e-10L)) return false;
    return true;
}

Matrizes Sweep(const Matrizes& A, long double& det) {
    if (!square(A) || !A.shapeFits()) return failed();
    const std::int32_t n = A.nl;
    Matrizes W = quorel::CopiaMat(A);
    W.erro = false;
    const MatrixElements& w = W.M;
    // sign[k] is +1 while row k is unswept and -1 once swept; the product of two signs restores
    // lower-triangle elements, which after sweeping are antisymmetric between swept and unswept
    // rows.
    std::vector<int> sign(n, 1);
    // Element (i, j) of the swept matrix; only the upper triangle is kept up to date.
    auto at = [&](std::int32_t i, std::int32_t j) {
        return i <= j ? w[i][j] : sign[i] * sign[j] * w[j][i];
    };
    det = 1.0L;
    for (std::int32_t k = 0; k < n; ++k) {
        const long double d = w[k][k];
        // det accumulates the pivots, which equal the successive leading-minor ratios; a 1 x 1
        // matrix [4] gives det = 4 and inverse 0.25.
        det *= d;
        // Pivots below 1e-9, including negative ones, on an unswept row are treated as singular.
        if (d < 1e-9L && sign[k] == 1) {
            // Singular pivot: left unswept, and its whole row and column are cleared so that the
            // result stays a generalised inverse of A.
            for (std::int32_t i = 0; i < n; ++i) {
                if (i <= k) w[i][k] = 0.0L;
                if (i >= k) w[k][i] = 0.0L;
            }
            det = 0.0L;
            continue;
        }
        for (std::int32_t i = 0; i < n; ++i) {
            if (i == k) continue;
            const long double b = at(i, k) / d;
            // Only j >= i is updated; at() supplies the lower elements on demand.
            for (std::int32_t j = i; j < n; ++j)
                if (j != k) w[i][j] -= b * at(k, j);
        }
        // The pivot column above the diagonal is negated and divided, and the pivot row to the
        // right is divided, completing the sweep of k in the upper triangle.
        for (std::int32_t i = 0; i < k; ++i) w[i][k] = -w[i][k] / d;
        for (std::int32_t j = k + 1; j < n; ++j) w[k][j] = w[k][j] / d;
        w[k][k] = 1.0L / d;
        sign[k] = -sign[k];
    }
    // After the loop, rows either swept (sign -1) or cleared (entries 0) remain, so mirroring the
    // upper triangle gives the symmetric result.
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < i; ++j) w[i][j] = w[j][i];
    return W;
}

Matrizes Cholesky(const Matrizes& A, long double& det) {
    if (!square(A) || !A.shapeFits()) return failed();
    const std::int32_t n = A.nl;
    Matrizes R(n, n);
    const MatrixElements& r = R.M;
    long double prod = 1.0L;
    for (std::int32_t i = 0; i < n; ++i) {
        // Builds the upper triangular R with R'R = A row by row; s is the diagonal left after
        // subtracting the rows above.
        long double s = A.M[i][i];
        for (std::int32_t m = 0; m < i; ++m) s -= r[m][i] * r[m][i];
        // Values within 1e-9 of 0 count as 0, so positive semidefinite input passes with a zero
        // diagonal entry.
        if (std::fabs(s) < 1e-9L) s = 0.0L;
        // A clearly negative diagonal marks A as not positive semidefinite. The partly filled R is
        // returned with erro set.
        if (s < 0.0L) {
            R.erro = true;
            return R;
        }
        r[i][i] = std::sqrt(s);
        for (std::int32_t j = i + 1; j < n; ++j) {
            // A zero diagonal zeroes the rest of its row, so later rows do not divide by it.
            if (r[i][i] < 1e-9L) {
                r[i][j] = 0.0L;
                continue;
            }
            long double t = A.M[i][j];
            for (std::int32_t m = 0; m < i; ++m) t -= r[m][i] * r[m][j];
            r[i][j] = t / r[i][i];
        }
        prod *= r[i][i];
    }
    // det(A) is the square of the diagonal product: [[4, 2], [2, 3]] gives R diagonal 2 and 1.414,
    // and det = 8.
    det = prod * prod;
    return R;
}

Matrizes InvTriang(const Matrizes& R) {
    if (!square(R) || !R.shapeFits()) return failed();
    const std::int32_t n = R.nl;
    Matrizes T(n, n);
    const MatrixElements& t = T.M;
    for (std::int32_t i = 0; i < n; ++i) {
        // A diagonal within 1e-9 of 0 gets inverse 0, and the whole column above it is set to 0.
        t[i][i] = std::fabs(R.M[i][i]) <= 1e-9L ? 0.0L : 1.0L / R.M[i][i];
        for (std::int32_t j = 0; j < i; ++j) {
            if (t[i][i] == 0.0L) {
                t[j][i] = 0.0L;
                continue;
            }
            long double s = 0.0L;
            // Column i of the inverse uses entries of earlier columns only. R = [[2, 1], [0, 1]]
            // gives t[0][1] = -1 * (0.5 * 1) = -0.5.
            for (std::int32_t m = j; m < i; ++m) s += t[j][m] * R.M[m][i];
            t[j][i] = -t[i][i] * s;
        }
    }
    return T;
}

namespace detail_matrices {
// Householder reduction of the symmetric a (n x n, overwritten by the orthogonal transformation)
// to tridiagonal form: diagonal d, subdiagonal e[1..n-1] (e[0] = 0).
void householderTridiagonal(std::vector<std::vector<long double>>& a, std::vector<long double>& d,
                            std::vector<long double>& e) {
    const int n = static_cast<int>(a.size());
    for (int i = n - 1; i > 0; --i) {
        const int l = i - 1;
        long double h = 0.0L;
        if (l > 0) {
            long double scale = 0.0L;
            // Row i left of the diagonal is divided by its absolute sum, so squaring cannot
            // overflow.
            for (int k = 0; k <= l; ++k) scale += std::fabs(a[i][k]);
            if (scale == 0.0L) {
                e[i] = a[i][l];
            } else {
                for (int k = 0; k <= l; ++k) {
                    a[i][k] /= scale;
                    h += a[i][k] * a[i][k];
                }
                long double f = a[i][l];
                // g takes the opposite sign of f, so f - g is a sum of like-signed numbers and
                // does not cancel.
                long double g = f >= 0.0L ? -std::sqrt(h) : std::sqrt(h);
                e[i] = scale * g;
                h -= f * g;
                a[i][l] = f - g;
                f = 0.0L;
                for (int j = 0; j <= l; ++j) {
                    // Column i keeps u / h for the accumulation pass below.
                    a[j][i] = a[i][j] / h;
                    g = 0.0L;
                    for (int k = 0; k <= j; ++k) g += a[j][k] * a[i][k];
                    for (int k = j + 1; k <= l; ++k) g += a[k][j] * a[i][k];
                    e[j] = g / h;
                    f += e[j] * a[i][j];
                }
                const long double hh = f / (h + h);
                for (int j = 0; j <= l; ++j) {
                    f = a[i][j];
                    e[j] = g = e[j] - hh * f;
                    for (int k = 0; k <= j; ++k) a[j][k] -= (f * e[k] + g * a[i][k]);
                }
            }
        } else {
            e[i] = a[i][l];
        }
        // d[i] temporarily holds h, so the second pass can tell which steps applied a
        // transformation (h != 0).
        d[i] = h;
    }
    d[0] = 0.0L;
    e[0] = 0.0L;
    for (int i = 0; i < n; ++i) {
        const int l = i - 1;
        if (d[i] != 0.0L) {
            for (int j = 0; j <= l; ++j) {
                long double g = 0.0L;
                for (int k = 0; k <= l; ++k) g += a[i][k] * a[k][j];
                for (int k = 0; k <= l; ++k) a[k][j] -= g * a[k][i];
            }
        }
        // After the transformation is accumulated, d takes the true diagonal and row and column i
        // become those of the identity.
        d[i] = a[i][i];
        a[i][i] = 1.0L;
        for (int j = 0; j <= l; ++j) a[j][i] = a[i][j] = 0.0L;
    }
}

// Implicit symmetric QR iterations on the tridiagonal (d, e), deflating from the last row upward,
// with the shift from the eigenvalues of the trailing 2 x 2 block. The plane rotations are
// accumulated into the columns of z. Returns false when an eigenvalue does not converge.
bool tridiagonalQR(std::vector<long double>& d, std::vector<long double>& e,
                   std::vector<std::vector<long double>>& z) {
    const int n = static_cast<int>(d.size());
    // Off-diagonal element i couples rows i-1 and i.
    long double norm = 0.0L;
    for (int i = 0; i < n; ++i) norm = std::max(norm, std::fabs(d[i]) + std::fabs(e[i]));
    // The tolerance is relative to the largest row sum, with an absolute floor of 1e-11, so a zero
    // matrix still deflates.
    long double tol = 2.5e-14L * norm;
    if (tol < 1e-11L) tol = 1e-11L;
    // The budget of 60 n sweeps covers all eigenvalues together, not each one.
    const int maxIterations = 60 * std::max(n, 1);
    int iterations = 0;
    int m = n - 1;
    while (m > 0) {
        if (std::fabs(e[m]) <= tol) {
            e[m] = 0.0L;
            --m;
            continue;
        }
        // The unreduced block l..m.
        int l = m - 1;
        while (l > 0 && std::fabs(e[l]) > tol) --l;
        // e[l] is below the tolerance here and is set to 0, so the block l..m is decoupled.
        if (l > 0) e[l] = 0.0L;
        if (++iterations > maxIterations || !std::isfinite(e[m])) return false;
        // Shift: the eigenvalue of the trailing 2 x 2 block nearer to d[m].
        const long double delta = (d[m - 1] - d[m]) / 2.0L;
        const long double b2 = e[m] * e[m];
        const long double root = std::sqrt(delta * delta + b2);
        // For d[m-1] = 3, d[m] = 1 and e[m] = 1: delta = 1, root = 1.414, mu = 1 - 1/2.414 =
        // 0.586, the eigenvalue of [[3, 1], [1, 1]] nearer 1. The division form avoids
        // cancellation.
        const long double mu = d[m] - b2 / (delta + (delta >= 0.0L ? root : -root));
        long double x = d[l] - mu;
        long double y = e[l + 1];
        for (int k = l; k < m; ++k) {
            // Rotation in the plane (k, k+1) that zeroes y.
            const long double r = std::hypot(x, y);
            const long double c = r == 0.0L ? 1.0L : x / r;
            const long double s = r == 0.0L ? 0.0L : -y / r;
            // Each rotation after the first folds the bulge into e[k].
            if (k > l) e[k] = r;
            const long double dk = d[k], dk1 = d[k + 1], ek1 = e[k + 1];
            // The rotation is applied to the symmetric 2 x 2 block in rows k and k + 1 of the
            // tridiagonal.
            d[k] = c * c * dk - 2.0L * c * s * ek1 + s * s * dk1;
            d[k + 1] = s * s * dk + 2.0L * c * s * ek1 + c * c * dk1;
            e[k + 1] = c * s * (dk - dk1) + (c * c - s * s) * ek1;
            // The rotation creates a bulge at e[k + 2], which becomes the next y to be removed.
            if (k < m - 1) {
                x = e[k + 1];
                y = -s * e[k + 2];
                e[k + 2] = c * e[k + 2];
            }
            // Each rotation is applied to columns k and k + 1 of z, so its columns end as the
            // eigenvectors of A.
            for (auto& row : z) {
                const long double zk = row[k], zk1 = row[k + 1];
                row[k] = c * zk - s * zk1;
                row[k + 1] = s * zk + c * zk1;
            }
        }
    }
    return true;
}

} // namespace detail_matrices


Matrizes AutoSistema(const Matrizes& A, char option, long double& det, long double& rank, long double& trace) {
    // Non-square input, a rejected shape and a matrix with all elements within 1e-10 of 0 all give
    // the failed result.
    if (!square(A) || !A.shapeFits() || old::MatNula(A)) return failed();
    const std::int32_t n = A.nl;
    std::vector<std::vector<long double>> z(n, std::vector<long double>(n));
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j < n; ++j) z[i][j] = A.M[i][j];
    std::vector<long double> d(n), e(n);
    // householderTridiagonal leaves z as the orthogonal transformation, which tridiagonalQR then
    // turns into the eigenvectors.
    householderTridiagonal(z, d, e);
    if (!tridiagonalQR(d, e, z)) return failed();
    // Descending order by adjacent swaps; the eigenvector columns move with their eigenvalues.
    for (std::int32_t pass = 0; pass < n; ++pass)
        for (std::int32_t i = 0; i + 1 < n - pass; ++i)
            if (d[i] < d[i + 1]) {
                std::swap(d[i], d[i + 1]);
                for (auto& row : z) std::swap(row[i], row[i + 1]);
            }
    det = 1.0L;
    trace = 0.0L;
    rank = 0.0L;
    // det is the product of the eigenvalues, trace their sum, and rank the count with magnitude
    // above 1e-10.
    for (long double v : d) {
        det *= v;
        trace += v;
        if (std::fabs(v) > 1e-10L) rank += 1.0L;
    }
    Matrizes R(n, n);
    for (std::int32_t i = 0; i < n; ++i) {
        // Option 'A' returns the diagonal matrix of eigenvalues; any other character returns the
        // eigenvectors as columns, in the same descending order.
        if (option == 'A') {
            R.M[i][i] = d[i];
        } else {
            for (std::int32_t j = 0; j < n; ++j) R.M[i][j] = z[i][j];
        }
    }
    return R;
}

} // namespace quorel::old
