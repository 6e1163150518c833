#include "numerics/beta_binomial.h"

#include "numerics/gamma_poisson.h"
#include "numerics/normal_t.h"
#include "numerics/secant_search.h"

#include <cmath>

namespace quorel {

namespace {

long double lnGamma(long double x) {
    std::int32_t ignored = 0;
    return LnGama(ignored, x);
}

// The continued fraction of I_x(a, b) by the modified Lentz method, given x and y = 1 - x.
// Above x = 1/2 the first denominator, 1 - (a + b) x / (a + 1), is formed from y.
long double betaFraction(long double a, long double b, long double x, long double y) {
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

// Stirling's correction ln Gamma(x) - ((x - 0.5) ln x - x + ln sqrt(2 pi)), for large x.
long double stirlingCorrection(long double x) {
    const long double w = 1.0L / (x * x);
    return (1.0L / 12.0L - w * (1.0L / 360.0L - w / 1260.0L)) / x;
}

// ln Gamma(a + b) - ln Gamma(a) - ln Gamma(b). From 1e5 on, the three logarithms are each so
// large that their difference loses most of its digits; there the difference is formed directly
// from Stirling's series.
long double lnInverseBeta(long double a, long double b) {
    const long double big = std::fmax(a, b), small = std::fmin(a, b);
    if (!(big >= 1e5L)) return lnGamma(a + b) - lnGamma(a) - lnGamma(b);
    const long double sum = a + b;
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
    return lnInverseBeta(a, b) - std::log(a + b - 1.0L);
}

// I_x(a, b) given both x and y = 1 - x, so that a y close to 0 keeps its digits.
long double incompleteBeta(long double x, long double y, long double a, long double b) {
    long double bt = 0.0L;
    if (x != 0.0L && y != 0.0L) {
        const long double lnX = x > 0.5L ? std::log1p(-y) : std::log(x);
        const long double lnY = y > 0.5L ? std::log1p(-x) : std::log(y);
        bt = std::exp(lnInverseBeta(a, b) + a * lnX + b * lnY);
    }
    if (x < (a + 1.0L) / (a + b + 2.0L)) return bt * betaFraction(a, b, x, y) / a;
    return 1.0L - bt * betaFraction(b, a, y, x) / b;
}

// Poisson-weighted sums of the non-central distributions run at most this many steps each way.
constexpr int maxNonCentralSteps = 10000;
constexpr long double sumTolerance = 1e-19L;

} // namespace

long double BetaFracao(long double a, long double b, long double x) { return betaFraction(a, b, x, 1.0L - x); }

long double BetaIncompleta(std::int32_t& ifault, long double x, long double a, long double b) {
    ifault = 0;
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
    return 1.0L - BetaIncompleta(ifault, p, y + 1.0L, n - y);
}

long double tNaoCentral(long double t, long double v, long double delta) {
    if (!(v > 0.0L)) return 0.0L;
    if (std::isnan(t) || std::isnan(delta)) return std::nanl("");
    if (std::isinf(t)) return t > 0.0L ? 1.0L : 0.0L;
    const bool negative = t < 0.0L;
    const long double tt = negative ? -t : t;
    const long double del = negative ? -delta : delta;
    if (t == 0.0L) return apnormal(-delta);
    if (delta == 0.0L) {
        const long double r = incompleteBeta(v / (v + t * t), t * t / (v + t * t), v / 2.0L, 0.5L) / 2.0L;
        return t >= 0.0L ? 1.0L - r : r;
    }
    // x and 1 - x, each formed without cancellation.
    const long double x = tt * tt / (tt * tt + v), y = v / (tt * tt + v);
    const long double lambda = del * del / 2.0L;
    const long double k = std::ceil(lambda);
    const long double a = k + 0.5L, c = k + 1.0L, b = v / 2.0L;

    // Poisson weights at the mode.
    const long double lnWeight = -lambda + k * std::log(lambda);
    long double pkf = std::exp(lnWeight - lnGamma(k + 1.0L)), pkb = pkf;
    long double qkf = std::exp(lnWeight - lnGamma(k + 1.5L)), qkb = qkf;
    // Beta values and densities.
    long double pbetaf = incompleteBeta(x, y, a, b), pbetab = pbetaf;
    long double qbetaf = incompleteBeta(x, y, c, b), qbetab = qbetaf;
    const long double lnX = x > 0.5L ? std::log1p(-y) : std::log(x);
    const long double ln1X = y > 0.5L ? std::log1p(-x) : std::log(y);
    long double pgamf = std::exp(lnBetaDensityConstant(a, b) + (a - 1.0L) * lnX + b * ln1X);
    long double qgamf = std::exp(lnBetaDensityConstant(c, b) + (c - 1.0L) * lnX + b * ln1X);
    long double pgamb = pgamf * (a + b - 1.0L) * x / a;
    long double qgamb = qgamf * (c + b - 1.0L) * x / c;

    const long double dsq2 = del / std::sqrt(2.0L);
    long double sum = pkf * pbetaf + qkf * qbetaf * dsq2;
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
        if (i > k) {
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
        if (rem <= sumTolerance || i >= maxNonCentralSteps || std::isnan(rem)) break;
    }
    const long double value = sum / 2.0L + apnormal(-del);
    return negative ? 1.0L - value : value;
}

long double tNaoCentralQuantil(std::int32_t& ifault, long double p, long double v, long double delta) {
    // Bracket expansion stops after this many steps (the step grows by 10 % each time).
    constexpr int maxBracketSteps = 20000;
    ifault = 0;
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
    const int n = p > 0.9999L ? 1000 : 200;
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
    f0 = tNaoCentral(x0, v, delta);
    return secantQuantile([&](long double x) { return tNaoCentral(x, v, delta); }, p, x0, f0, x1, n, x0, x1, 1e-12L);
}

long double Qui2NaoCentral(long double x, long double v, long double lambda) {
    if (v <= 0.0L || x < 0.0L || lambda < 0.0L) return 0.0L;
    if (std::isnan(x) || std::isnan(v) || std::isnan(lambda)) return std::nanl("");
    // At 0 the density terms below are 0 times infinity; the probability is 0.
    if (x == 0.0L) return 0.0L;
    if (std::isinf(x)) return 1.0L;
    const long double xx = x / 2.0L, del = lambda / 2.0L;
    const long double k = std::floor(del);
    const long double a = v / 2.0L + k;
    std::int32_t ignored = 0;
    long double gamf = GamaIncompleta(ignored, xx, a), gamb = gamf;
    if (lambda == 0.0L) return gamf;
    long double pf = std::exp(-del + k * std::log(del) - lnGamma(k + 1.0L)), pb = pf;
    long double xtermf = std::exp((a - 1.0L) * std::log(xx) - xx - lnGamma(a));
    long double xtermb = xtermf * xx / a;
    long double sum = pf * gamf;
    long double rem = 1.0L - pf;
    for (int i = 1;; ++i) {
        xtermf = xtermf * xx / (a + i - 1.0L);
        gamf -= xtermf;
        pf = pf * del / (k + i);
        sum += pf * gamf;
        const long double error = rem * gamf;
        rem -= pf;
        if (i > k) {
            if (error <= sumTolerance || i > maxNonCentralSteps || std::isnan(error)) break;
            continue;
        }
        xtermb = xtermb * (a - i + 1.0L) / xx;
        gamb += xtermb;
        pb = pb * (k - i + 1.0L) / del;
        sum += pb * gamb;
        rem -= pb;
        if (rem <= sumTolerance || i > maxNonCentralSteps || std::isnan(rem)) break;
    }
    return sum;
}

} // namespace quorel
