#include "numerics/gamma_poisson.h"

#include "numerics/normal_t.h"
#include "numerics/secant_search.h"

#include <cmath>

namespace quorel {

static_assert(__LDBL_MANT_DIG__ == 64, "80-bit long double expected");

long double LnGama(std::int32_t& ifault, long double x) {
    // Lanczos coefficients for g = 7.
    static const long double c[9] = {0.9999999999995183L,    676.5203681218835L,     -1259.139216722289L,
                                     771.3234287757674L,     -176.6150291498386L,    12.50734324009056L,
                                     -0.1385710331296526L,   9.934937113930748e-06L, 1.659470187408462e-07L};
    if (!(x > 0.0L)) {
        ifault = 1;
        return std::isnan(x) ? x : 0.0L;
    }
    ifault = 0;
    if (std::isinf(x)) return x;
    long double sum = 0.0L;
    for (int j = 8; j >= 1; --j) sum += c[j] / (x + j - 1);
    const long double a = c[0] + sum;
    const long double t = x + 6.5L;
    return std::log(a) + 0.91893853320467267L - t + (x - 0.5L) * std::log(t);
}

long double GamaIncompleta(std::int32_t& ifault, long double x, long double a) {
    // Iteration caps: far above what convergence needs for a <= 5000, reached only by bad input.
    constexpr int maxTerms = 1000000;
    ifault = 0;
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
    if (x > 1e18L) return 1.0L;
    std::int32_t lnFault = 0;
    if (x <= 1.0L || x < a) {
        // Series.
        long double arg = a * std::log(x) - x - LnGama(lnFault, a + 1.0L);
        long double c = 1.0L, value = 1.0L, b = a;
        for (int n = 0; n < maxTerms; ++n) {
            b += 1.0L;
            c = c * x / b;
            value += c;
            if (c <= 1e-14L) break;
        }
        arg += std::log(value);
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
            if (std::fabs(value - rn) <= std::fmin(1e-14L, 1e-14L * rn)) break;
            value = rn;
        }
        pn1 = pn3;
        pn2 = pn4;
        pn3 = pn5;
        pn4 = pn6;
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
    return x > 0.0L ? GamaIncompleta(ifault, x / c, a) : 0.0L;
}

long double PoissonAcumulada(long double mean, std::int32_t k) {
    std::int32_t ifault = 0;
    if (mean > 0.0L && k >= 0) return 1.0L - GamaIncompleta(ifault, mean, static_cast<long double>(k) + 1.0L);
    return 0.0L;
}

long double GamaQuantil(std::int32_t& ifault, long double p, long double a, long double c) {
    // The upward scan moves in steps of 0.1; beyond this many steps p is taken as unreachable.
    constexpr long long maxScanSteps = 100000000;
    ifault = 0;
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
    if (std::fabs(p - f0) < 1e-19L) return 0.0L;
    long double x1 = 0.1L, f1 = 0.0L;
    for (long long step = 0;; ++step) {
        if (step >= maxScanSteps) {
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
    f0 = GamaAcumulada(x0, a, c);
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
    return 4.0L * GamaQuantil(ifault, p, v / 2.0L, 0.5L);
}

} // namespace quorel
