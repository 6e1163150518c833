#include "numerics/normal_t.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace quorel {

static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Writes the t quantile's complaint about a probability outside [0, 1].
void reportBadProbability(long double p)
{
    std::fputs(p < 0 ? "probabilidade em apinvte menor que zero \n" : "probabilidade em apinvte maior que 1 \n", stdout);
    std::fflush(stdout);
}

// Hill's algorithm 396 for df > 2 (real), on the lower-tail probability p in (0, 1).
// singleA forms 1/(df - 0.5) and df - 4.5 in single precision as the integer routine does.
long double hillInverse(long double p, long double df, bool singleA)
{
    const long double P = 2 * std::fmin(p, 1 - p);
    const long double a = singleA ? static_cast<long double>(1.0f / (static_cast<float>(df) - 0.5f)) : 1 / (df - 0.5L);
    const long double b = 48 / (a * a);
    long double c = ((20700 * a / b - 98) * a - 16) * a + 96.36L;
    const long double d = ((94.5L / (b + c) - 3) / b + 1) * std::sqrt(a * kPi / 2) * df;
    long double y = std::exp(2 * std::log(d * P) / df);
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
        y = y > 0.002L ? std::exp(y) - 1 : y + y * y / 2;
    } else {
        y = ((1 / (((df + 6) / (df * y) - 0.089L * d - 0.822L) * (df + 2) * 3) + 0.5L / (df + 4)) * y - 1) * (df + 1) / (df + 2) + 1 / y;
    }
    const long double t = std::sqrt(df * y);
    return p < 0.5L ? -t : t;
}

// Regularized incomplete beta I_x(a, b) by the continued fraction (modified Lentz), used where
// the t distribution is needed at a fractional df.
long double incompleteBeta(long double x, long double a, long double b)
{
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    if (x > (a + 1) / (a + b + 2)) return 1 - incompleteBeta(1 - x, b, a);
    const long double lead = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x)) / a;
    constexpr long double tiny = 1e-300L;
    long double c = 1, d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < tiny) d = tiny;
    d = 1 / d;
    long double f = d;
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
        if (std::fabs(c * d - 1) < 1e-18L) break;
        if (!std::isfinite(f)) break;
    }
    return lead * f;
}

// P(T <= t) for a real df > 0.
long double exactT(long double t, long double df)
{
    const long double tail = 0.5L * incompleteBeta(df / (df + t * t), df / 2, 0.5L);
    return t < 0 ? tail : 1 - tail;
}

// t quantile at a real df by bisection on the exact distribution (p in (0, 1)).
long double exactTInverse(long double p, long double df)
{
    if (p == 0.5L) return 0;
    // Work on the upper half and mirror: the upper tail beyond t decreases from 1/2 to 0.
    const long double q = std::fmin(p, 1 - p);
    long double lo = 0, hi = 1;
    for (int i = 0; i < 2000 && exactT(-hi, df) > q; ++i) hi *= 2;
    for (int i = 0; i < 200; ++i) {
        const long double mid = (lo + hi) / 2;
        if (mid == lo || mid == hi) break;
        if (exactT(-mid, df) > q) lo = mid;
        else hi = mid;
    }
    const long double t = (lo + hi) / 2;
    return p < 0.5L ? -t : t;
}

// Closed forms of the t quantile for one and two degrees of freedom (p in (0, 1)).
long double closedFormInverse(long double p, int k)
{
    if (k == 1) return -std::cos(kPi * p) / std::sin(kPi * p);
    const long double t = std::sqrt(1 / (2 * p * (1 - p)) - 2);
    return p < 0.5L ? -t : t;
}

} // namespace

long double apnormal(long double x)
{
    const long double y = std::fabs(x);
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
    if (std::fabs(q) <= 0.425L) {
        const long double r = 0.180625L - q * q;
        return q * (((((((2.5090809287301226727e+3L * r + 3.3430575583588128105e+4L) * r + 6.7265770927008700853e+4L) * r
                        + 4.5921953931549871457e+4L) * r + 1.3731693765509461125e+4L) * r + 1.9715909503065514427e+3L) * r
                     + 1.3314166789178437745e+2L) * r + 3.3871328727963666080e0L)
             / (((((((5.2264952788528545610e+3L * r + 2.8729085735721942674e+4L) * r + 3.9307895800092710610e+4L) * r
                    + 2.1213794301586595867e+4L) * r + 5.3941960214247511077e+3L) * r + 6.8718700749205790830e+2L) * r
                 + 4.2313330701600911252e+1L) * r + 1);
    }
    long double r = q < 0 ? p : 1 - p;
    if (!(r > 0)) return 0;
    r = std::sqrt(-std::log(r));
    long double value;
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
    const long double a = static_cast<float>(df) - 0.5f;
    const long double b = 48 * a * a;
    long double y = t * t / df;
    if (y > 0.04L) y = a * std::log(1 + y);
    else y = a * y * (1 + y * (y * (1 - 0.75L * y) / 3 - 0.5L));
    const long double z = (1 + (y + 3 - (((0.4L * y + 3.3L) * y + 24) * y + 85.5L) / (0.8L * y * y + 100 + b)) / b) * std::sqrt(y);
    return t >= 0 ? apnormal(z) : 1 - apnormal(z);
}

long double apinvte(long double p, int32_t df)
{
    if (p < 0 || p > 1) {
        reportBadProbability(p);
        return 0;
    }
    if (p == 0) return -1e10L;
    if (p == 1) return 1e10L;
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
    const long double k = std::nearbyint(df); // halves to even under the default rounding mode
    if (k < 3 && df != k) return exactTInverse(p, df);
    if (k == 1 || k == 2) return closedFormInverse(p, static_cast<int>(k));
    return hillInverse(p, df, false);
}

} // namespace quorel
