#include "numerics/noncentral_t.h"

#include <cmath>
#include <limits>

namespace quorel::detail {

namespace {

constexpr long double kLnSqrt2PiL = 0.918938533204672741780329736405617639861L;
constexpr long double kInvSqrt2L = 0.707106781186547524400844362104849039284L;

// e^z - 1 - z, by its Taylor series to z^17/17! for |z| < 1/2 (the first term left out is below
// 1e-17 of the sum).
double expm1MinusZ(double z)
{
    static constexpr double kInvFactorial[] = {
        1.0 / 2,           1.0 / 6,            1.0 / 24,            1.0 / 120,            1.0 / 720,
        1.0 / 5040,        1.0 / 40320,        1.0 / 362880,        1.0 / 3628800,        1.0 / 39916800,
        1.0 / 479001600,   1.0 / 6227020800,   1.0 / 87178291200,   1.0 / 1307674368000,  1.0 / 20922789888000,
        1.0 / 355687428096000};
    if (std::fabs(z) >= 0.5) return std::expm1(z) - z;
    double sum = kInvFactorial[15];
    for (int k = 14; k >= 0; --k) sum = sum * z + kInvFactorial[k];
    return sum * z * z;
}

// The same for w >= -150 (beyond, phi(w) leaves long double's range); below 30 from erfc in long
// double, which holds its argument and exponent closely enough (w^2 / 2 <= 450 and 1e-19 of it).
long double lnMills(long double w)
{
    if (w >= 30) return std::log(millsLarge(static_cast<double>(w)));
    return std::log(std::erfc(w * kInvSqrt2L) / 2) + w * w / 2 + kLnSqrt2PiL;
}

// 1/sqrt(2) as a sum of two doubles, and constants of erfc.
constexpr double kInvSqrt2Hi = 0.7071067811865476;
constexpr double kInvSqrt2Lo = -4.8336466567264565186e-17;
constexpr double kSqrtHalfPi = 1.253314137315500251207883;
constexpr double kTwoOverSqrtPi = 1.128379167095512573896159;

// A number carried as the sum of two doubles, hi + lo, |lo| well below an ulp of hi.
struct Split {
    double hi, lo;
};

// z = w / sqrt(2) as such a sum, for w = wh + wl.
Split overSqrt2(double wh, double wl)
{
    const double zh = wh * kInvSqrt2Hi;
    return {zh, std::fma(wh, kInvSqrt2Hi, -zh) + wh * kInvSqrt2Lo + wl * kInvSqrt2Hi};
}

// erfc(zh + zl) as value * (1 + correction) to first order in zl: erfc loses |2 z^2| of relative
// accuracy to a rounded argument, which the correction returns. value is 0 where erfc underflows.
struct Scaled {
    double value, correction;
};
Scaled erfcOf(Split z)
{
    const double e = std::erfc(z.hi);
    if (e == 0) return {0, 0};
    // Below |z| = 1/4 the correction is below 1e-16.
    if (std::fabs(z.hi) < 0.25) return {e, 0};
    return {e, -z.lo * kTwoOverSqrtPi * std::exp(-z.hi * z.hi) / e};
}

// Mills' ratio Q(w) / phi(w) = sqrt(pi/2) erfc(w / sqrt 2) e^(w^2/2) at w = wh + wl, w >= -30, as
// value * (1 + correction), with w^2 and w / sqrt(2) carried as sums of two doubles so that the
// ratio keeps its relative digits.
Scaled millsOf(double wh, double wl)
{
    if (wh >= 30) return {millsLarge(wh), -wl / wh};
    const Split z = overSqrt2(wh, wl);
    const double p = wh * wh, q = std::fma(wh, wh, -p) + 2 * wh * wl;
    const double x = std::erfc(z.hi) * std::exp(p / 2);
    return {kSqrtHalfPi * x, q / 2 - z.lo * kTwoOverSqrtPi / x};
}

// ln Phi(u) in long double.
long double logPhiLong(long double u)
{
    if (u > 5) return std::log1p(-std::erfc(u * kInvSqrt2L) / 2);
    if (u > -5) return std::log(std::erfc(-u * kInvSqrt2L) / 2);
    return -u * u / 2 - kLnSqrt2PiL + lnMills(-u);
}

} // namespace

const LogChiDensity& chiDensity(double v)
{
    thread_local double last = std::numeric_limits<double>::quiet_NaN();
    thread_local LogChiDensity density(1.0);
    if (!(v == last)) {
        density = LogChiDensity(v);
        last = v;
    }
    return density;
}

// T = (Z + delta) / S with S = sqrt(chi2_v / v), so that, with x = ln S of density g,
//   P(Z <= c - s S) = integral of g(x) Phi(c - s e^x) dx       (form `minus`),
//   P(Z <= s S - c) = integral of g(x) Phi(s e^x - c) dx       (the complement),
// for s > 0. Both integrands have a single peak; it is found by Newton's method on the derivative
// of their logarithm, and panels are marched outward from it and from the step of the normal
// factor, in the offset d from the peak. The integral is carried relative to the peak, so results
// far below double's range keep their digits.
long double mixedNormal(double v, double c, double s, bool minus)
{
    constexpr double kNaND = std::numeric_limits<double>::quiet_NaN();
    constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
    const LogChiDensity lng = chiDensity(v);
    const double sg = minus ? 1.0 : -1.0;
    auto u = [&](double x) { return sg * (c - s * std::exp(x)); };
    auto logf = [&](double x) { return lng(x) + logPhi(u(x)); };
    // First and second derivatives of logf.
    struct Slopes {
        double d1, d2;
    };
    auto slopes = [&](double x) {
        const double e = std::exp(x), a = s * e, uu = sg * (c - a), m = phiOverPhi(uu);
        const double e2 = e * e;
        return Slopes{v * (1 - e2) - sg * a * m, -2 * v * e2 - sg * a * m - a * a * m * (uu + m)};
    };
    auto d1 = [&](double x) { return slopes(x).d1; };
    auto d2 = [&](double x) { return slopes(x).d2; };
    // Bracket the root of d1: it is positive far to the left (it tends to v) and negative far to
    // the right.
    double lo = 0, hi = 0;
    if (d1(0) > 0) {
        for (double step = 1; d1(hi) > 0 && hi < 800; step *= 2) lo = hi, hi += step;
    } else {
        for (double step = 1; d1(lo) <= 0 && lo > -1e6; step *= 2) hi = lo, lo -= step;
    }
    // Newton's method inside the bracket. The sums below need the peak only to within a small part
    // of its width: the steps stop below 1e-3 of it.
    double x = (lo + hi) / 2;
    for (int it = 0; it < 200; ++it) {
        const Slopes g = slopes(x);
        if (g.d1 > 0) lo = x;
        else hi = x;
        double next = g.d2 < 0 ? x - g.d1 / g.d2 : kNaND;
        const bool newton = next >= lo && next <= hi;
        if (!newton) next = (lo + hi) / 2;
        const bool settled = newton && std::fabs(next - x) <= 1e-3 / std::sqrt(-g.d2);
        if (settled || std::fabs(next - x) <= 1e-14 * (1 + std::fabs(x)) || hi - lo <= 1e-15 * (1 + std::fabs(x))) {
            x = next;
            break;
        }
        x = next;
    }
    const double peak = logf(x);
    if (!std::isfinite(peak)) return peak == -HUGE_VAL ? 0.0L : kNaN;
    // The panels start no wider than the integrand's width where they start: the width of its
    // logarithm's curvature, the density's width, and the distance over which the argument of Phi
    // moves by 1 (the normal factor falls from 1 to 0 within it).
    auto widthAt = [&](double y) {
        double w = 1 / std::sqrt(2 * v);
        const double curvature = d2(y);
        if (curvature < 0) w = std::fmin(w, 1 / std::sqrt(-curvature));
        w = std::fmin(w, 1 / (s * std::exp(y)));
        return std::fmin(std::fmax(w, 1e-14 * (1 + std::fabs(y))), 4.0);
    };
    // The integrand at x + d over its value at the peak. With E = e^(2x), a = s e^x, u0 = u(x),
    // m = phi(u0) / Phi(u0) and D = -sg a (e^d - 1) the move of Phi's argument, the logarithm of the integrand less its value
    // at the peak is
    //   [v (1 - E) - sg m a] d - (v/2) E e2(2d) - sg m a e2(d) + R,   e2(z) = e^z - 1 - z,
    // R = ln Phi(u0 + D) - ln Phi(u0) - m D: the terms linear in d, which would cancel near the
    // peak, are gathered into one coefficient worked in long double, and what is left is of the
    // size of the logarithm itself. Far in Phi's lower tail, R is taken from Mills' ratio M as
    // -D^2/2 - (u0 + m) D + ln M(-u0 - D) - ln M(-u0).
    const long double xl = x, ex = std::exp(xl), e2x = ex * ex, a = s * ex, u0 = sg * (c - a);
    const long double vl = v, lp0 = logPhiLong(u0);
    const bool millsForm = u0 <= -5;
    const long double m = millsForm ? std::exp(-lnMills(-u0)) : std::exp(-u0 * u0 / 2 - kLnSqrt2PiL - lp0);
    const long double k0 = vl * (1 - e2x) - sg * m * a, k1 = vl / 2 * e2x, k2 = sg * m * a;
    const long double lnM0 = millsForm ? lnMills(-u0) : 0.0L;
    const double k0d = static_cast<double>(k0), k1d = static_cast<double>(k1), k2d = static_cast<double>(k2);
    const double ad = static_cast<double>(a), u0m = static_cast<double>(u0 + m), md = static_cast<double>(m);
    // u0 as two doubles; Phi(u0) (or M(-u0)) in long double, rounded once.
    const double u0h = static_cast<double>(u0), u0l = static_cast<double>(u0 - u0h);
    const double base = static_cast<double>(millsForm ? std::exp(lnM0) : std::erfc(-u0 * kInvSqrt2L));
    // Each term below is of the size of the logarithm where it matters, so double holds it; ln Phi
    // and ln M enter only through their ratio to the value at u0, with their arguments carried to
    // beyond double's precision.
    auto integrand = [&](double d) {
        if (d > 700) return 0.0;
        const double e1 = expm1MinusZ(d), move = -sg * ad * (d + e1);
        // u0 + move as two doubles.
        const double uh = u0h + move, back = uh - u0h;
        const double ul = (u0h - (uh - back)) + (move - back) + u0l;
        // The integrand is exp(l) ratio (1 + correction), with ratio = Phi(u0 + D) / Phi(u0) or
        // M(-u0 - D) / M(-u0): l collects the terms of the logarithm other than ln(ratio).
        double l, ratio, correction;
        if (millsForm) {
            // Beyond u = 30, Phi has risen from below Phi(-5) to 1: ln Phi has fallen below its
            // tangent at u0 by more than 160.
            if (uh > 30) return 0.0;
            const Scaled mills = millsOf(-uh, -ul);
            l = -move * move / 2 - u0m * move;
            ratio = mills.value / base;
            correction = mills.correction;
        } else {
            const Scaled e = erfcOf(overSqrt2(-uh, -ul));
            if (e.value == 0) return 0.0;
            l = -md * move;
            ratio = e.value / base;
            correction = e.correction;
        }
        // e2(2d) = (e^d - 1)^2 + 2 e2(d), a sum of positive terms.
        const double em = d + e1;
        l += k0d * d - k1d * (em * em + 2 * e1) - k2d * e1;
        // Far from the peak, where exp(l) alone could overflow, the ratio is taken in logarithms.
        if (l > 600) {
            l += std::log(ratio);
            return l < -745 ? 0.0 : std::exp(l) * (1 + correction);
        }
        return std::exp(l) * ratio * (1 + correction);
    };
    const long double peakValue = std::exp(lng.constant() + vl / 2 * (1 + 2 * xl - e2x) + lp0);
    auto integrate = [&](auto&& f) -> long double {
        // Trapezoidal sums about the peak, at the width given by its curvature there; where the
        // step of the normal factor (x = ln(c/s), when c > 0) lies within the body of the
        // integrand, at most the step's own width 1/c.
        const double curvature = d2(x);
        double width = curvature < 0 ? 1 / std::sqrt(-curvature) : widthAt(x);
        if (c > 0) {
            const double step = std::log(c / s);
            if (logf(step) - peak > -60) width = std::fmin(width, std::fmax(widthAt(step), 1 / c));
        }
        if (const auto area = sinhTrapezoid(f, 0.0, width)) return peakValue * *area;
        // Otherwise the integral is cut at the peak and at the step, and each piece is marched
        // from both of its ends.
        double ea = 0, eb = 0;
        if (c > 0) {
            const double step = std::log(c / s) - x;
            if (std::fabs(step) > 1e-12 * (1 + std::fabs(x))) (step < 0 ? ea : eb) = step;
        }
        double area = march(f, eb, HUGE_VAL, widthAt(x + eb)) + march(f, ea, -HUGE_VAL, widthAt(x + ea));
        if (ea < eb) {
            const double mid = (ea + eb) / 2;
            area += march(f, ea, mid, widthAt(x + ea)) + march(f, eb, mid, widthAt(x + eb));
        }
        return peakValue * area;
    };
    return integrate(integrand);
}

} // namespace quorel::detail
