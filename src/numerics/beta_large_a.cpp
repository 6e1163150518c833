#include "numerics/beta_large_a.h"

#include <array>
#include <cmath>
#include <numbers>

namespace quorel::detail {

namespace {

// Terms of the sum over n, and of the series of ln(Gamma(a + b) / (Gamma(a) T^b)) in 1/a.
constexpr int kTerms = 32;
constexpr int kRatioTerms = 21;

struct Coefficients {
    std::array<double, kTerms> c{};        // of (sinh(w/2) / (w/2))^(b - 1) in powers of w^2
    std::array<double, kRatioTerms> r{};   // r[k - 1] of 1/a^k in Gamma(a + b) / (Gamma(a) T^b) - 1
    double gammaB = 1;                     // Gamma(b), over sqrt(pi) for a half-whole b
};

// Bernoulli numbers B_0 .. B_22 (B_1 = -1/2; the other odd ones are 0).
constexpr std::array<long double, 23> kBernoulli = {
    1.0L, -0.5L, 1.0L / 6, 0, -1.0L / 30, 0, 1.0L / 42, 0, -1.0L / 30, 0, 5.0L / 66, 0, -691.0L / 2730, 0, 7.0L / 6, 0,
    -3617.0L / 510, 0, 43867.0L / 798, 0, -174611.0L / 330, 0, 854513.0L / 138};

Coefficients makeCoefficients(int twiceB)
{
    Coefficients k;
    const long double b = twiceB / 2.0L, p = b - 1;
    // sinh(z)/z = sum s_j z^(2j) with z = w/2, and its power p by the recurrence of powers of a
    // series: n f_n = sum_{j=1..n} ((p + 1) j - n) s_j f_(n-j).
    std::array<long double, kTerms> s{}, f{};
    long double factorial = 1;
    for (int j = 0; j < kTerms; ++j) {
        if (j > 0) factorial *= (2.0L * j) * (2.0L * j + 1);
        s[j] = 1 / (factorial * std::pow(4.0L, static_cast<long double>(j)));
    }
    f[0] = 1;
    for (int n = 1; n < kTerms; ++n) {
        long double acc = 0;
        for (int j = 1; j <= n; ++j) acc += ((p + 1) * j - n) * s[j] * f[n - j];
        f[n] = acc / n;
    }
    for (int n = 0; n < kTerms; ++n) k.c[n] = static_cast<double>(f[n]);
    // ln Gamma(a + b) - ln Gamma(a) - b ln a = sum_k (-1)^(k+1) (B_(k+1)(b) - B_(k+1)) / (k (k+1) a^k),
    // with B_n(b) - B_n = sum_{j<n} C(n, j) B_j b^(n-j); and b ln(a / T) = -b ln(1 + h/a), h = (b - 1)/2.
    // Their sum l(1/a) is the logarithm of Gamma(a + b) / (Gamma(a) T^b), whose own series is
    // exp(l) = sum r_n / a^n: n r_n = sum_{k=1..n} k l_k r_(n-k).
    std::array<long double, kRatioTerms + 1> l{}, r{};
    const long double h = (b - 1) / 2;
    for (int kk = 1; kk <= kRatioTerms; ++kk) {
        const int n = kk + 1;
        long double binom = 1, diff = 0;
        for (int j = 0; j < n; ++j) {
            diff += binom * kBernoulli[j] * std::pow(b, static_cast<long double>(n - j));
            binom = binom * (n - j) / (j + 1);
        }
        const long double sign = kk % 2 == 1 ? 1 : -1;
        l[kk] = sign * diff / (kk * (kk + 1.0L)) - b * sign * std::pow(h, static_cast<long double>(kk)) / kk;
    }
    r[0] = 1;
    for (int n = 1; n <= kRatioTerms; ++n) {
        long double acc = 0;
        for (int kk = 1; kk <= n; ++kk) acc += kk * l[kk] * r[n - kk];
        r[n] = acc / n;
        k.r[n - 1] = static_cast<double>(r[n]);
    }
    long double g = 1;
    for (long double z = twiceB % 2 == 1 ? 0.5L : 1.0L; z < b; z += 1) g *= z;
    k.gammaB = static_cast<double>(g);
    return k;
}

const Coefficients& coefficients(int twiceB)
{
    static const auto table = [] {
        std::array<Coefficients, kLargeAMaxTwiceB + 1> t{};
        for (int i = 1; i <= kLargeAMaxTwiceB; ++i) t[i] = makeCoefficients(i);
        return t;
    }();
    return table[twiceB];
}

// Gamma(a + b) / (Gamma(a) T^b) by its series in 1/a; nothing where it has not settled. The last
// one asked for is kept: callers ask at the same degrees of freedom again and again.
std::optional<double> gammaRatio(double a, int twiceB)
{
    thread_local double lastA = -1;
    thread_local int lastTwiceB = 0;
    thread_local std::optional<double> last;
    if (a == lastA && twiceB == lastTwiceB) return last;
    const Coefficients& k = coefficients(twiceB);
    const double ia = 1 / a;
    double ratio = 1, power = 1;
    std::optional<double> result;
    // Some coefficients vanish (every other one of its logarithm at b = 1/2): the sum ends when two
    // terms in a row are small.
    for (int i = 0; i + 1 < kRatioTerms; i += 2) {
        const double t1 = k.r[i] * (power *= ia);
        const double t2 = k.r[i + 1] * (power *= ia);
        ratio += t1 + t2;
        if (std::fabs(t1) + std::fabs(t2) <= 1e-18) {
            result = ratio;
            break;
        }
    }
    lastA = a;
    lastTwiceB = twiceB;
    last = result;
    return result;
}

// e^-u for u = T ln(1 + q), with u itself (uh its nearest double): the error of u is that of the
// result, so up to u = 3 (results above about 1e-2) the double logarithm, whose rounding costs at
// most 3 units of 1e-16 there, serves (q's own rounding put back to first order); beyond, ln(1 + q)
// is formed in long double and e^-u as e^-uh (1 - (u - uh)). Nothing beyond u = 690.
struct ScaledPower {
    long double u;
    double uh, eu;
};
std::optional<ScaledPower> scaledPower(double T, long double q)
{
    long double u;
    const double qd = static_cast<double>(q);
    if (T * qd <= 3) u = static_cast<long double>(T) * (std::log1p(qd) + static_cast<double>((q - qd) / (1 + qd)));
    else u = static_cast<long double>(T) * std::log1p(q);
    if (!(u <= 690)) return std::nullopt;
    const double uh = static_cast<double>(u), ul = static_cast<double>(u - uh);
    return ScaledPower{u, uh, std::exp(-uh) * (1 - ul)};
}

} // namespace

std::optional<double> betaUpperWholeB(double a, int b, long double q)
{
    if (!(b >= 1 && b <= kWholeBMax) || !(q > 0) || !(a > 0)) return std::nullopt;
    const std::optional<ScaledPower> p = scaledPower(a, q);
    if (!p) return std::nullopt;
    // y^a sum_{j<b} (a)_j / j! x^j, x = 1 - y = q / (1 + q): positive terms.
    const double x = static_cast<double>(q / (1 + q));
    double term = 1, sum = 1;
    for (int j = 1; j < b; ++j) {
        term *= (a + j - 1) / j * x;
        sum += term;
    }
    const double result = p->eu * sum;
    if (!(result >= 1e-290) || !std::isfinite(result)) return std::nullopt;
    return result;
}

std::optional<double> betaUpperLargeA(double a, int twiceB, long double q)
{
    if (!(twiceB >= 1 && twiceB <= kLargeAMaxTwiceB) || !(q > 0) || !(a > 0)) return std::nullopt;
    const Coefficients& k = coefficients(twiceB);
    const double b = twiceB / 2.0, T = a + (b - 1) / 2;
    const std::optional<double> ratio = gammaRatio(a, twiceB);
    if (!ratio) return std::nullopt;
    // The sum is in powers of w0^2 / (2 pi)^2: beyond w0 = 2.5 it is left to the callers' other
    // routes.
    if (!(q <= 11)) return std::nullopt;

    const std::optional<ScaledPower> p = scaledPower(T, q);
    if (!p) return std::nullopt;
    const double uh = p->uh, eu = p->eu;
    const long double u = p->u;
    // G = Gamma(s, u) and E = u^s e^-u, both over sqrt(pi) for a half-whole b, from s = 1/2 or 1.
    double G, E, s;
    if (twiceB % 2 == 1) {
        // Gamma(1/2, u) / sqrt(pi) = erfc(sqrt u) = erfc(x) e^(x^2 - u) with x = sqrt(uh) as
        // rounded: x^2 - u is tiny and, formed in long double, known far below a unit of u's last place,
        // so the factor is 1 plus it and erfc(x) needs no care about its argument's rounding.
        const double x = std::sqrt(uh);
        const long double x2 = static_cast<long double>(x) * x;   // to 2^-64 of it
        G = std::erfc(x) * (1 + static_cast<double>(x2 - u));
        E = x * eu / std::sqrt(std::numbers::pi);
        s = 0.5;
    } else {
        G = eu;
        E = uh * eu;
        s = 1;
    }
    for (; s < b; s += 1) {
        G = s * G + E;
        E *= uh;
    }
    // Two steps of the recurrence at once, Gamma(s + 2, u) = s (s + 1) Gamma(s, u) + (s + 1 + u) u^s e^-u,
    // so that each term waits on one product and one sum.
    const double iT2 = 1 / (T * T), u2 = uh * uh;
    double sum = G, scale = 1, previous = HUGE_VAL;
    bool settled = false;
    for (int n = 1; n < kTerms; ++n, s += 2) {
        G = s * (s + 1) * G + (s + 1 + uh) * E;
        E *= u2;
        scale *= iT2;
        const double term = k.c[n] * G * scale;
        sum += term;
        if (std::fabs(term) <= 1e-17 * sum) {
            settled = true;
            break;
        }
        if (n >= 2 && std::fabs(term) >= previous) break;   // the asymptotic series turns
        previous = std::fabs(term);
    }
    if (!settled) return std::nullopt;
    const double result = *ratio / k.gammaB * sum;
    if (!(result >= 1e-290)) return std::nullopt;
    return result;
}

} // namespace quorel::detail
