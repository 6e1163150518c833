/*
 * Builds the Gauss-Legendre rules by Newton's method in long double, holds the 21-point Kronrod
 * table, and supplies the log-scale pieces the integrators need: the chi log-density constant and
 * its bend term 1 + 2x - e^(2x), and logarithms of normal tail probabilities. The bend functions
 * split on |2x| against 1/2. Outside that range, expm1 or exp is used directly. Inside it, a
 * Taylor polynomial of e^y - 1 - y avoids cancellation. The normal-tail functions switch to the
 * asymptotic Mills series beyond fixed cut points.
 */
#include "numerics/integration.h"

#include <array>
#include <cmath>
#include <numbers>

namespace quorel::detail {

namespace {

constexpr double kLnSqrt2Pi = 0.918938533204672741780329736406;
constexpr double kInvSqrt2 = 0.707106781186547524400844362104849039;

// The n-point rule in double, rounded once from its long double nodes and weights.
template <int N>
GaussLegendre<N> makeRule()
{
    std::array<long double, N / 2> x, w;
    gaussLegendreNodes(N, x.data(), w.data());
    GaussLegendre<N> rule{};
    for (int i = 0; i < N / 2; ++i) {
        rule.x[i] = static_cast<double>(x[i]);
        rule.w[i] = static_cast<double>(w[i]);
    }
    return rule;
}

} // namespace

const Kronrod21Rule kKronrod21 = {
    {0.995657163025808080735527280689003, 0.973906528517171720077964012084452, 0.930157491355708226001207180059508,
     0.865063366688984510732096688423493, 0.780817726586416897063717578345042, 0.679409568299024406234327365114874,
     0.562757134668604683339000099272694, 0.433395394129247190799265943165784, 0.294392862701460198131126603103866,
     0.148874338981631210884826001129720, 0.0},
    {0.011694638867371874278064396062192, 0.032558162307964727478818972459390, 0.054755896574351996031381300244580,
     0.075039674810919952767043140916190, 0.093125454583697605535065465083366, 0.109387158802297641899210590325805,
     0.123491976262065851077958109831074, 0.134709217311473325928054001771707, 0.142775938577060080797094273138717,
     0.147739104901338491374841515972068, 0.149445554002916905664936468389821},
    {0.066671344308688137593568809893332, 0.149451349150580593145776339657697, 0.219086362515982043995534934228163,
     0.269266719309996355091226921569469, 0.295524224714752870173892994651338},
};

void gaussLegendreNodes(int n, long double* x, long double* w)
{
    for (int i = 0; i < n / 2; ++i) {
        // Starting guess for the i-th largest root, so x[0] is the node nearest 1; for n = 2, i =
        // 0 it gives cos(0.3 pi) = 0.588 against the root 0.577.
        long double z = std::cos(std::numbers::pi_v<long double> * (i + 0.75L) / (n + 0.5L));
        long double dp = 0;
        for (int it = 0; it < 100; ++it) {
            long double p0 = 1, p1 = z;
            // Three-term recurrence: after it, p1 holds P_n(z) and p0 holds P_{n-1}(z).
            for (int k = 2; k <= n; ++k) {
                const long double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            // P_n'(z) from P_n and P_{n-1}; it is kept outside the loop so the weight below uses
            // the derivative at the final iterate.
            dp = n * (z * p1 - p0) / (z * z - 1);
            const long double dz = p1 / dp;
            z -= dz;
            if (std::fabs(dz) <= 1e-21L) break;
        }
        x[i] = z;
        // Gauss weight 2 / ((1 - z^2) P_n'(z)^2).
        w[i] = 2 / ((1 - z * z) * dp * dp);
    }
}

double millsLarge(double z)
{
    const double z2 = 1 / (z * z);
    double term = 1, sum = 1;
    for (int k = 1; k <= 12; ++k) {
        // Builds (-1)^k (2k-1)!! / z^(2k); at z = 30 the first term is -1/900.
        term *= -(2 * k - 1) * z2;
        sum += term;
    }
    return sum / z;
}


GaussLegendre<16> makeGaussLegendre16() { return makeRule<16>(); }
GaussLegendre<20> makeGaussLegendre20() { return makeRule<20>(); }

long double logChiConstant(long double v)
{
    // C(v) = ln 2 + a ln a - a - ln Gamma(a), a = v/2; from a = 30 on through Stirling's series,
    // where the three large terms would cancel.
    constexpr long double lnSqrt2Pi = 0.918938533204672741780329736405617639861L;
    const long double a = v / 2;
    long double c;
    // For a >= 30, Stirling gives ln Gamma(a) = (a - 1/2) ln a - a + ln sqrt(2 pi) + corr, so a ln
    // a - a - ln Gamma(a) reduces to the line below with no large terms.
    if (a >= 30) {
        const long double w = 1 / (a * a);
        const long double corr = (1.0L / 12 - w * (1.0L / 360 - w * (1.0L / 1260 - w * (1.0L / 1680 - w / 1188)))) / a;
        c = 0.5L * std::log(a) - lnSqrt2Pi - corr;
    } else {
        c = a * std::log(a) - a - std::lgamma(a);
    }
    return c + std::numbers::ln2_v<long double>;
}

long double bendLong(long double x)
{
    const long double y = 2 * x;
    if (y > 0.5L) return -(std::expm1(y) - y);
    if (y < -0.5L) return (1 + y) - std::exp(y);
    // e^y - 1 - y by its Taylor series to y^23/23! (for |y| <= 1/2 the first term left out is below
    // 1e-21 of the sum), in Horner's form.
    static const std::array<long double, 24> invFactorial = [] {
        std::array<long double, 24> f{};
        long double v = 1;
        for (int k = 0; k < 24; ++k) {
            if (k > 0) v /= k;
            f[static_cast<std::size_t>(k)] = v;
        }
        return f;
    }();
    long double p = 0;
    // Horner from k = 23 down to 2 gives the sum of y^(k-2)/k!; the y^2 factor below restores e^y
    // - 1 - y.
    for (int k = 23; k >= 2; --k) p = p * y + invFactorial[static_cast<std::size_t>(k)];
    return -p * y * y;
}

long double logUpperNormal(long double u)
{
    constexpr long double invSqrt2 = 0.707106781186547524400844362104849039284836L;
    constexpr long double lnSqrt2Pi = 0.918938533204672741780329736405617639861L;
    // For u < 0 the upper tail is 1 - Phi(u), and log1p keeps its digits when erfc is small.
    if (u < 0) return std::log1p(-std::erfc(-u * invSqrt2) / 2);
    if (u < 25) return std::log(std::erfc(u * invSqrt2) / 2);
    // Phi_c(u) = phi(u) / u (1 - 1/u^2 + 3/u^4 - 15/u^6 + ...): from u = 25 on fourteen terms of
    // the asymptotic series reach 1e-20.
    const long double z2 = 1 / (u * u);
    long double term = 1, sum = 1;
    for (int k = 1; k <= 14; ++k) {
        term *= -(2 * k - 1) * z2;
        sum += term;
    }
    // ln(phi(u)/u) plus the log of the series sum.
    return -u * u / 2 - lnSqrt2Pi - std::log(u) + std::log(sum);
}

LogChiDensity::LogChiDensity(double v) : v_(v), half_(v / 2)
{
    // The long double constant is kept for constant(); operator() uses the double copy.
    cLong_ = logChiConstant(v);
    c_ = static_cast<double>(cLong_);
}

namespace {

// e^y - 1 - y for |y| <= 1/2 by its Taylor series to y^17/17! (the first term left out is below
// 1e-17 of the sum), in Horner's form.
double expm1MinusY(double y)
{
    static constexpr std::array<double, 16> kInvFactorial = {
        1.0 / 2,          1.0 / 6,           1.0 / 24,           1.0 / 120,           1.0 / 720,         1.0 / 5040,
        1.0 / 40320,      1.0 / 362880,      1.0 / 3628800,      1.0 / 39916800,      1.0 / 479001600,   1.0 / 6227020800,
        1.0 / 87178291200, 1.0 / 1307674368000, 1.0 / 20922789888000, 1.0 / 355687428096000};
    double p = kInvFactorial.back();
    for (int k = static_cast<int>(kInvFactorial.size()) - 2; k >= 0; --k) p = p * y + kInvFactorial[static_cast<std::size_t>(k)];
    return p * y * y;
}

} // namespace

double LogChiDensity::bend(double x)
{
    double ex;
    return bendExp(x, ex);
}

double LogChiDensity::bendExp(double x, double& ex)
{
    const double y = 2 * x;
    if (y > 0.5) {
        const double em = std::expm1(y);
        // expm1(y) + 1 = e^(2x), so its square root is e^x, with no second exponential.
        ex = std::sqrt(1 + em);
        return -(em - y);
    }
    if (y < -0.5) {
        ex = std::exp(x);
        // e^(2x) is formed as ex squared.
        return (1 + y) - ex * ex;
    }
    const double p = expm1MinusY(y);
    // 1 + y + p equals e^y, so its square root is e^x; -p is then 1 + y - e^y.
    ex = std::sqrt(1 + y + p);
    return -p;
}

double logPhi(double u)
{
    // For u > 5, Phi(u) = 1 - Phi_c(u), and log1p avoids rounding near 1.
    if (u > 5) return std::log1p(-std::erfc(u * kInvSqrt2) / 2);
    if (u > -30) return std::log(std::erfc(-u * kInvSqrt2) / 2);
    // For u <= -30, Phi(u) = Q(-u) = phi(u) * millsLarge(-u), so its log is ln phi(u) plus the log
    // of the Mills ratio.
    return -u * u / 2 - kLnSqrt2Pi + std::log(millsLarge(-u));
}

double phiOverPhi(double u)
{
    if (u > -30) return std::exp(-u * u / 2 - kLnSqrt2Pi) / (std::erfc(-u * kInvSqrt2) / 2);
    // Phi(u) = phi(u) * millsLarge(-u), so the ratio is its reciprocal.
    return 1 / millsLarge(-u);
}

} // namespace quorel::detail
