#include "numerics/chi2_f.h"

#include "numerics/normal_t.h"

#include <cmath>
#include <limits>

namespace quorel {

namespace {

constexpr long double kLnSqrt2Pi = 0.918938533204672741780329736406L;
constexpr long double kLn2 = 0.69314718056L;

// Upper bounds on the iterations of the series and searches below; a NaN ends them earlier.
constexpr int kSeriesCap = 5000000;
constexpr int kSearchCap = 200;

} // namespace

long double lngama_resto(long double w)
{
    return (1 - 1 / (30 * w) + 1 / (105 * w * w) - 1 / (140 * w * w * w)) / (12 * w);
}

long double stirling_lngama(long double x)
{
    return (x - 0.5L) * std::log(x) - x + kLnSqrt2Pi + x * lngama_resto(x * x);
}

long double peizer_g(long double x)
{
    if (x < 1e-9L) return 1;
    if (std::fabs(1 - x) < 0.001L) return 0;
    return (1 - x * x + 2 * x * std::log(x)) / ((1 - x) * (1 - x));
}

long double apgama_inc(long double x, long double a, long double lg)
{
    if ((x > 0 && x < a) || (a <= x && x <= 1)) {
        long double term = x / (a + 1);
        long double sum = 1 + term;
        for (int i = 2; i < kSeriesCap; ++i) {
            term = term * x / (a + i);
            sum += term;
            if (term < 5e-7L || std::isnan(term)) break;
        }
        return std::exp(a * std::log(x) - x - lg) * sum / a;
    }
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
        const bool done = std::fabs(gNew / g - 1) <= 5e-7L;
        g = gNew;
        if (done || std::isnan(g)) break;
    }
    return 1 - std::exp(a * std::log(x) - x - lg) * g;
}

long double apqui2(long double df, long double x)
{
    if (x == std::numeric_limits<long double>::infinity()) return 1;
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
        return (a + 1) * sum * 0.3989422804L * std::exp(a * std::log(h) - h + g - (g - 0.5L) * std::log(g) - g * lngama_resto(g * g));
    }
    if (x <= 0) return 0;
    const long double d = x - df + 2.0L / 3 - 0.08L / df;
    const long double z = d * std::sqrt((1 + peizer_g((df - 1) / x)) / (2 * x));
    return apnormal(z);
}

long double apinvqui2_wh(long double df, long double p)
{
    const long double z = ppnd16(p);
    const long double c = 2 / (9 * df);
    const long double u = 1 - c + z * std::sqrt(c);
    return u < 0 ? 0 : df * u * u * u;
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
        if (!(std::fabs(q / ch - 1) > 5e-7L)) break; // converged, or NaN
    }
    return ch;
}

long double ppchi2(long double p, int32_t df)
{
    if (p < 0.000002L) return 0;
    if (p > 0.999998L) return 1e10L;
    const long double xx = static_cast<float>(df) / 2.0f;
    const long double c = xx - 1;
    long double g;
    if (xx > 1) g = stirling_lngama(xx);
    else if (xx == 1) g = 0;
    else g = 0.57236841217373835L;
    long double ch;
    if (df < -1.24L * std::log(p)) {
        ch = std::pow(p * xx * std::exp(g + xx * kLn2), 1 / xx);
    } else {
        ch = apinvqui2_wh(df, p);
        if (ch >= 4.0L * df + 6) ch = -2 * (std::log(1 - p) - c * std::log(ch / 2) + g);
    }
    if (ch < 5e-7L) return ch;
    return ppchi2_iter(ch, p, xx, c, g);
}

long double apf_gl1(long double f, int32_t df1, int32_t df2)
{
    if (df1 == 1) return 2 * apte(std::sqrt(f), df2) - 1;
    return 2 - 2 * apte(std::sqrt(1 / f), df1);
}

long double apf_pp2(long double f, int32_t df1, int32_t df2)
{
    if (f <= 0) return 0;
    if (df1 == 1 || df2 == 1) return apf_gl1(f, df1, df2);
    const long double d1 = df1, d2 = df2;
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
    return apf_pp2(f <= 0 ? 1e-11L : f, df1, df2);
}

long double apf_lngama(long double x)
{
    return x == 1 ? 0 : stirling_lngama(x);
}

namespace {

// The incomplete beta ratio of AS 63 (with Soper's reduction) for the F distribution. The series
// runs on the side named by `complement`; the caller complements the value when it is set.
long double betaRatioF(long double f, int32_t df1, int32_t df2, bool& complement)
{
    const long double a = df1 / 2.0L, b = df2 / 2.0L;
    long double s = a + b;
    const long double y = df2 / (df1 * f + df2);
    const long double x = 1 - y;
    const long double lnB = apf_lngama(a) + apf_lngama(b) - apf_lngama(s);
    complement = a < s * x;
    const long double XX = complement ? y : x, CX = complement ? x : y;
    const long double PP = complement ? b : a, QQ = complement ? a : b;

    long double term = 1, ai = 1, sum = 1;
    long long ns = static_cast<long long>(QQ + CX * s);
    long double rx = XX / CX;
    long double temp = QQ - ai;
    if (ns == 0) rx = XX;
    for (int i = 0; i < kSeriesCap; ++i) {
        term = term * temp * rx / (PP + ai);
        sum += term;
        const long double at = std::fabs(term);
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
    return sum * std::exp(PP * std::log(XX) + (QQ - 1) * std::log(CX) - lnB) / PP;
}

long double clamp01(long double v)
{
    if (v < 0) return 0;
    if (v > 1) return 1;
    return v;
}

} // namespace

long double apf2(long double f, int32_t df1, int32_t df2)
{
    if (f <= 0) return 0;
    if (std::isinf(f)) return 1;
    if (df1 == 1 || df2 == 1) return apf_gl1(f, df1, df2);
    bool complement = false;
    const long double v = betaRatioF(f, df1, df2, complement);
    return complement ? 1 - v : v;
}

long double apf(long double f, int32_t df1, int32_t df2)
{
    if (f < 1e-8L) f = 1e-5L;
    if (std::isinf(f)) return 1;
    if (df1 == 1 || df2 == 1) return apf_gl1(f, df1, df2);
    bool complement = false;
    const long double v = clamp01(betaRatioF(f, df1, df2, complement));
    return complement ? 1 - v : v;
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

namespace {

// Solves apf(x, k1, k2) = P for P >= 0.5 by bisection on ln x inside a bracket grown from
// `start`; used when the secant search of apinvf does not settle on a root.
long double bisectF(long double P, int32_t k1, int32_t k2, long double start)
{
    long double hi = std::isfinite(start) && start > 1 ? start : 1;
    for (int i = 0; i < 2000 && apf(hi, k1, k2) < P; ++i) hi *= 2;
    long double lo = hi / 2;
    for (int i = 0; i < 2000 && apf(lo, k1, k2) >= P; ++i) lo /= 2;
    for (int i = 0; i < 64; ++i) {
        const long double mid = std::sqrt(lo * hi);
        if (apf(mid, k1, k2) < P) lo = mid;
        else hi = mid;
    }
    return std::sqrt(lo * hi);
}

} // namespace

long double apinvf(long double p, int32_t df1, int32_t df2)
{
    if (p <= 0) return 0;
    if (p >= 1) return 1e10L;
    if (df1 == 1) {
        const long double t = apinvte((1 + p) / 2, df2);
        return t * t;
    }
    if (df2 == 1) {
        const long double t = apinvte(1 - p / 2, df1);
        return 1 / (t * t);
    }
    const bool upper = p >= 0.5L;
    const long double P = upper ? p : 1 - p;
    const int32_t k1 = upper ? df1 : df2, k2 = upper ? df2 : df1;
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
    return upper ? x2 : 1 / x2;
}

} // namespace quorel
