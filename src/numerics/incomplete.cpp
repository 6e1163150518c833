#include "numerics/incomplete.h"

#include "numerics/integration.h"

#include <cmath>
#include <limits>

namespace quorel::detail {

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kLnSqrt2Pi = 0.918938533204672741780329736405617639861L;
constexpr long double kInvSqrt2Pi = 0.398942280401432677939946059934381868476L;
constexpr long double kTwoPi = 6.28318530717958647692528676655900576839L;
// A step of a sum or continued fraction below this no longer changes it.
constexpr long double kEps = 0x1p-65L;
// A factor of a continued fraction within a unit of the last place of 1 ends it: no closer test
// can be met where the factors keep rounding to the neighbours of 1 (a huge x).
constexpr long double kFactorEps = 0x1p-63L;
// Lentz's guard against a zero denominator.
constexpr long double kTiny = 1e-300L;
// Sums and fractions run up to this many steps; beyond, the parameters are out of their reach.
constexpr int kMaxSteps = 4000000;

long double lnGammaOf(long double z)
{
    int sign = 0;
    return lgammal_r(z, &sign);
}

// ln x, with x near 1 taken from its complement y = 1 - x.
long double lnFrom(long double x, long double y)
{
    return x < 0.5L ? std::log(x) : std::log1p(-y);
}

// The product u v as an unevaluated sum hi + lo (hi the rounded product).
void exactProduct(long double u, long double v, long double& hi, long double& lo)
{
    hi = u * v;
    lo = std::fma(u, v, -hi);
}

// A denominator of Lentz's method kept away from 0.
long double lentzGuard(long double v) { return std::fabs(v) < kTiny ? kTiny : v; }

// One step of Lentz's method on a continued fraction b0 + a1 / (b1 + a2 / (b2 + ...)): c and d
// carried from the step before; returns the factor by which the step changes the value.
long double lentzFactor(long double an, long double bn, long double& c, long double& d)
{
    d = 1 / lentzGuard(bn + an * d);
    c = lentzGuard(bn + an / c);
    return d * c;
}

// 1 / Q(a, x) in front of its continued fraction: Q = prefix * fraction (Lentz's method on
// the fraction 1/(x+1-a- 1(1-a)/(x+3-a- 2(2-a)/(x+5-a- ...)))).
long double gammaFraction(long double a, long double x, bool& ok)
{
    long double b = x + 1 - a, c = 1 / kTiny, d = 1 / b, h = d;
    for (int i = 1; i < kMaxSteps; ++i) {
        b += 2;
        const long double del = lentzFactor(-i * (i - a), b, c, d);
        h *= del;
        if (std::fabs(del - 1) <= kFactorEps) return h;
        if (std::isnan(del)) break;
    }
    ok = false;
    return h;
}

// The sum of x^n / ((a+1)...(a+n)) over n >= 0.
long double gammaSeries(long double a, long double x, bool& ok)
{
    long double term = 1, sum = 1;
    for (int n = 1; n < kMaxSteps; ++n) {
        term *= x / (a + n);
        sum += term;
        if (term <= kEps * sum) return sum;
    }
    ok = false;
    return sum;
}

// Temme's uniform expansion for a beyond the reach of the sums: with lambda = x / a and
// eta = sign(lambda - 1) sqrt(2 (lambda - 1 - ln lambda)), z = eta sqrt(a/2),
//   Q(a, x) = erfc(z) / 2 + e^(-a eta^2 / 2) / sqrt(2 pi a) (C0(eta) + C1(eta) / a + ...),
// C0 = 1/(lambda - 1) - 1/eta, by its series -1/3 + eta/12 - 2 eta^2/135 + eta^3/864 + eta^4/2835
// - 139 eta^5/777600 for |eta| below 0.01. For a above 1e10 the terms of C1 / a and beyond are
// below 1e-19 of the result. The logarithms of both tails come back; far out, where the tails
// underflow, erfc(z) = e^(-z^2) erfcx(z) with erfcx by its asymptotic series.
Tails gammaTemmeLog(long double a, long double x)
{
    const long double u = (x - a) / a;
    // lambda - 1 - ln lambda, from lambda itself far below 1.
    const long double d = u < -0.5L ? u - std::log(x / a) : -log1pmx(u);
    const long double eta = (u < 0 ? -1 : 1) * std::sqrt(2 * d);
    const long double c0 = std::fabs(eta) < 0.01L
                               ? -1.0L / 3 + eta * (1.0L / 12 + eta * (-2.0L / 135 + eta * (1.0L / 864 +
                                                                                        eta * (1.0L / 2835 - eta * 139.0L / 777600))))
                               : 1 / u - 1 / eta;
    const long double z = eta * std::sqrt(a / 2), scale = kInvSqrt2Pi / std::sqrt(a);
    if (a * d < 11000) {
        const long double r = std::exp(-a * d) * scale * c0;
        return {std::log(std::erfc(-z) / 2 - r), std::log(std::erfc(z) / 2 + r)};
    }
    // The small tail is e^(-a d) (erfcx(|z|) / 2 +- scale c0); |z| is above 100 here.
    const long double w = 1 / (2 * z * z);
    const long double erfcx = (1 - w * (1 - 3 * w * (1 - 5 * w * (1 - 7 * w)))) / (std::fabs(z) * 1.7724538509055160272981674833411451828L);
    const long double small = -a * d + std::log(erfcx / 2 + (z > 0 ? 1 : -1) * scale * c0);
    return z > 0 ? Tails{std::log1p(-std::exp(small)), small} : Tails{small, std::log1p(-std::exp(small))};
}

// Lentz's method on the continued fraction of I_x(a, b) (given y = 1 - x): I_x = prefix * fraction / a.
long double betaFraction(long double a, long double b, long double x, long double y, bool& ok)
{
    const long double qab = a + b, qap = a + 1, qam = a - 1;
    long double c = 1;
    // 1 - (a + b) x / (a + 1), from y above x = 1/2.
    long double d = 1 / lentzGuard(x > 0.5L ? (1 - b + qab * y) / qap : 1 - qab * x / qap);
    long double h = d;
    for (int m = 1; m < kMaxSteps; ++m) {
        const long double m2 = 2.0L * m;
        h *= lentzFactor(m * (b - m) * x / ((qam + m2) * (a + m2)), 1, c, d);
        const long double del = lentzFactor(-(a + m) * (qab + m) * x / ((a + m2) * (qap + m2)), 1, c, d);
        h *= del;
        if (std::fabs(del - 1) <= kFactorEps) return h;
        if (std::isnan(del)) break;
    }
    ok = false;
    return h;
}

// Q(a, x) for a below 1 and x below a + 1, where it is the smaller tail: from
//   P(a, x) = x^a / Gamma(a + 1) (1 + a sum over n >= 1 of (-x)^n / ((a + n) n!)),
//   Q(a, x) = -expm1(a ln x - ln Gamma(1 + a)) - x^a / Gamma(a) sum over n >= 1 of (-x)^n / ((a + n) n!),
// whose first term is formed without cancellation (the sum is small beside it).
long double smallShapeUpper(long double a, long double x)
{
    const long double lead = a * std::log(x) - lnGammaOf(1 + a);
    long double term = 1, sum = 0;
    for (int n = 1; n < 200; ++n) {
        term *= -x / n;
        const long double add = term / (a + n);
        sum += add;
        if (std::fabs(add) <= kEps * std::fabs(sum)) break;
    }
    return -std::expm1(lead) - std::exp(lead) * a * sum;
}

GaussRule20 makeLongRule()
{
    GaussRule20 r{};
    gaussLegendreNodes(20, r.x, r.w);
    return r;
}

// The integral of e^g(h) for h from 0 to end (end may be infinite; negative for an integral
// leftwards), for g(0) = 0 and g falling away from the region of width `width` about 0: panels of
// the 20-point rule, each 1.5 times wider than the last, until a panel adds less than 1e-22 of the
// total or end is reached.
template <class G>
long double tailIntegral(G g, long double end, long double width)
{
    const GaussRule20& rule = gaussRule20();
    const long double dir = end < 0 ? -1 : 1, reach = std::fabs(end);
    long double total = 0, a = 0, w = std::fmin(width, reach);
    for (int k = 0; k < 400; ++k) {
        const long double b = std::fmin(a + w, reach);
        const long double m = (a + b) / 2, h = (b - a) / 2;
        long double part = 0;
        for (int i = 0; i < 10; ++i)
            part += rule.w[i] * (std::exp(g(dir * (m - h * rule.x[i]))) + std::exp(g(dir * (m + h * rule.x[i]))));
        part *= h;
        total += part;
        if (b >= reach || (k >= 3 && part <= 1e-22L * total) || std::isnan(total)) break;
        a = b;
        w *= 1.5L;
    }
    return total;
}

// The width of e^g about 0 from the slope and curvature of g there: no more than the distance
// over which g falls by 1, nor than its curvature's width.
long double peakWidth(long double slope, long double curvature)
{
    long double w = 1 / std::fabs(slope);
    if (curvature < 0) w = std::fmin(w, 1 / std::sqrt(-curvature));
    return std::isfinite(w) && w > 0 ? w : 1;
}

// Q(a, x) (upper) or P(a, x) by integrating the density from x, for a beyond the reach of the sums:
// with t = x + h, ln(f(t) / f(x)) = (a - 1) (log1p(h/x) - h/x) + ((a - 1)/x - 1) h.
long double gammaIntegralLog(long double a, long double x, bool upper)
{
    const long double c = (a - 1 - x) / x;
    auto g = [&](long double h) { return (a - 1) * log1pmx(h / x) + c * h; };
    const long double width = peakWidth(c, -(a - 1) / (x * x));
    return gammaLogPrefix(a, x) - std::log(x) + std::log(tailIntegral(g, upper ? HUGE_VALL : -x, width));
}

// The tail of the beta density beyond x (upper) or below it, by integration: with t = x + h,
// ln(f(t) / f(x)) = (a - 1) l(h/x) + (b - 1) l(-h/y) + ((a - 1)/x - (b - 1)/y) h, l = log1pmx.
long double betaIntegral(long double a, long double b, long double x, long double y, bool upper)
{
    long double p1, e1, p2, e2;
    exactProduct(a - 1, y, p1, e1);
    exactProduct(b - 1, x, p2, e2);
    const long double c = ((p1 - p2) + (e1 - e2)) / (x * y);
    auto g = [&](long double h) { return (a - 1) * log1pmx(h / x) + (b - 1) * log1pmx(-h / y) + c * h; };
    const long double width = peakWidth(c, -(a - 1) / (x * x) - (b - 1) / (y * y));
    return betaPrefix(a, b, x, y) / (x * y) * tailIntegral(g, upper ? y : -x, width);
}

// The sum of (p + q)_n / (p + 1)_n v^n over n >= 0: I_v(p, q) = v^p w^q / B(p, q) / p times it.
long double betaSeries(long double p, long double q, long double v, bool& ok)
{
    long double term = 1, sum = 1;
    for (int n = 0; n < kMaxSteps; ++n) {
        term *= (p + q + n) * v / (p + 1 + n);
        sum += term;
        if (term <= kEps * sum && (p + q + n) * v < p + 1 + n) return sum;
    }
    ok = false;
    return sum;
}

// I_v(p, q) for p below 1 with v near 1 (w = 1 - v below 1/2), where the power series in v would
// crawl (its terms fall by about v each): 1 - I_w(q, p), with
//   I_w(q, p) = w^q / (q B(q, p)) (1 + q S),  S = sum over n >= 1 of (1 - p)_n w^n / (n! (q + n)),
// formed as -expm1(L) - e^L q S with L = q ln w - ln(q B(q, p)), so that the complement keeps its
// digits where I_w(q, p) is near 1 (a tiny q).
long double lowerTailNearOne(long double p, long double q, long double w)
{
    const long double lnQB = lnGammaOf(q + 1) + lnGammaOf(p) - lnGammaOf(p + q);
    const long double L = q * std::log(w) - lnQB;
    long double term = 1, sum = 0;
    for (int n = 1; n < 4000; ++n) {
        term *= (n - p) / n * w;
        const long double add = term / (q + n);
        sum += add;
        if (add <= kEps * sum) break;
    }
    return -std::expm1(L) - std::exp(L) * q * sum;
}

// I_v(p, q), the tail below v (w = 1 - v), computed directly: by the continued fraction where it
// converges and its variable keeps its digits (v below the fraction's turning point, w at least
// 0.1, neither parameter above 2e4); otherwise by the power series while it takes no more than
// 5000 terms (they rise while (p + q + n) v > p + 1 + n, then fall by about v per term; their
// roundings add up beyond); beyond that, for p below 1 and v near 1 from the complement above, and
// otherwise by integrating the density down from v (p is then at least 1: the density is bounded,
// and it has fallen off long before 0).
long double lowerTail(long double p, long double q, long double v, long double w, bool& ok)
{
    if (v * (p + q + 2) < p + 1 && w >= 0.1L && std::fmin(p, q) <= 2e4L)
        return betaPrefix(p, q, v, w) * betaFraction(p, q, v, w, ok) / p;
    const long double rising = std::fmax(0.0L, ((p + q) * v - p - 1) / w);
    const long double falling = 46 / std::fmax(w, 1e-30L);
    if (rising + falling < 5000) return betaPrefix(p, q, v, w) / p * betaSeries(p, q, v, ok);
    if (p < 1) return w < 0.5L ? lowerTailNearOne(p, q, w) : betaPrefix(p, q, v, w) / p * betaSeries(p, q, v, ok);
    return betaIntegral(p, q, v, w, false);
}

} // namespace

const GaussRule20& gaussRule20()
{
    static const GaussRule20 rule = makeLongRule();
    return rule;
}

long double stirlingRemainder(long double z)
{
    if (z >= 10) {
        // sum of B_2k / (2k (2k - 1) z^(2k - 1)), k = 1..10: below 2e-20 from z = 10 on.
        static constexpr long double c[] = {
            1.0L / 12,          -1.0L / 360,          1.0L / 1260,          -1.0L / 1680,
            1.0L / 1188,        -691.0L / 360360,     1.0L / 156,           -3617.0L / 122400,
            43867.0L / 244188,  -174611.0L / 125400};
        const long double w = 1 / (z * z);
        long double s = 0;
        for (int k = 9; k >= 0; --k) s = s * w + c[k];
        return s / z;
    }
    return lnGammaOf(z) - ((z - 0.5L) * std::log(z) - z + kLnSqrt2Pi);
}

long double log1pmx(long double u)
{
    if (std::fabs(u) >= 0.5L) return std::log1p(u) - u;
    // ln(1 + u) = 2 (s + s^3/3 + s^5/5 + ...) with s = u / (2 + u), and 2 s - u = -u^2 / (2 + u).
    const long double s = u / (2 + u), s2 = s * s;
    long double term = s * s2, sum = 0;
    for (int k = 3; k < 200; k += 2) {
        const long double add = term / k;
        sum += add;
        if (std::fabs(add) <= kEps * std::fabs(sum)) break;
        term *= s2;
    }
    return 2 * sum - u * u / (2 + u);
}

long double gammaLogPrefix(long double a, long double x)
{
    if (x == 0) return -HUGE_VALL;
    if (a < 10) return a * std::log(x) - x - lnGammaOf(a);
    // x^a e^-x / Gamma(a) = sqrt(a / 2 pi) exp(a (ln(x/a) - (x/a - 1)) - remainder(a)); far below a
    // the logarithm is taken of x/a itself (1 + u would keep only the digits of u).
    const long double u = (x - a) / a;
    const long double e = u < -0.5L ? a * std::log(x / a) - (x - a) : a * log1pmx(u);
    return std::log(a / kTwoPi) / 2 + e - stirlingRemainder(a);
}

long double gammaPrefix(long double a, long double x) { return std::exp(gammaLogPrefix(a, x)); }

Tails gammaLogTails(long double a, long double x)
{
    if (std::isnan(a) || std::isnan(x) || !(a > 0) || x < 0 || std::isinf(a)) return {kNaN, kNaN};
    if (x == 0) return {-HUGE_VALL, 0};
    if (std::isinf(x)) return {0, -HUGE_VALL};
    if (a > 1e10L) return gammaTemmeLog(a, x);
    // The tail computed directly (lower or not) and its logarithm; the other is 1 minus it.
    bool lower = true, ok = true;
    long double direct;
    if (a > 1e5L) {
        // The sums would take hundreds of steps and more: the density is integrated instead.
        lower = x <= a;
        direct = gammaIntegralLog(a, x, !lower);
    } else if (x < a + 1) {
        direct = gammaLogPrefix(a, x) + std::log(gammaSeries(a, x, ok) / a);
        if (a < 1 && direct > -0.69314718055994530942L) {
            // Q(a, x) is the smaller tail.
            lower = false;
            direct = std::log(smallShapeUpper(a, x));
        }
    } else {
        lower = false;
        direct = gammaLogPrefix(a, x) + std::log(gammaFraction(a, x, ok));
    }
    if (!ok) return {kNaN, kNaN};
    const long double other = std::log1p(-std::exp(direct));
    return lower ? Tails{direct, other} : Tails{other, direct};
}

Tails gammaTails(long double a, long double x)
{
    const Tails t = gammaLogTails(a, x);
    return {std::exp(t.lower), std::exp(t.upper)};
}

long double betaPrefix(long double a, long double b, long double x, long double y)
{
    if (x == 0 || y == 0) return 0;
    if (a >= 10 && b >= 10) {
        // Stirling's series for the three gamma functions about x0 = a / (a + b):
        // x^a y^b / B(a, b) = sqrt(a b / (2 pi (a + b))) exp(a l(x/x0 - 1) + b l(y/y0 - 1) + remainders),
        // l = log1pmx, with x/x0 - 1 = (x b - y a) / a and y/y0 - 1 = (y a - x b) / b.
        long double p1, e1, p2, e2;
        exactProduct(x, b, p1, e1);
        exactProduct(y, a, p2, e2);
        const long double d = (p1 - p2) + (e1 - e2);
        // a l(u) = a ln(x/x0) - d with x/x0 = x (a + b) / a; far below x0 (where x < 1/2) the
        // logarithm is taken of that ratio itself. Likewise b l(-d/b) = b ln(y/y0) + d.
        const long double ua = d / a, ub = -d / b;
        const long double ta = ua < -0.5L ? a * std::log(x * ((a + b) / a)) - d : a * log1pmx(ua);
        const long double tb = ub < -0.5L ? b * std::log(y * ((a + b) / b)) + d : b * log1pmx(ub);
        const long double e = ta + tb + stirlingRemainder(a + b) - stirlingRemainder(a) - stirlingRemainder(b);
        return std::sqrt(a * b / (kTwoPi * (a + b))) * std::exp(e);
    }
    if (a < 10 && b < 10) {
        const long double lnB = lnGammaOf(a) + lnGammaOf(b) - lnGammaOf(a + b);
        return std::exp(a * lnFrom(x, y) + b * lnFrom(y, x) - lnB);
    }
    // One small parameter s (variable xs) and one large L (variable xl):
    // ln Gamma(s + L) - ln Gamma(L) = s ln(s + L) + (L - 1/2) ln(1 + s/L) - s + remainder(s + L) - remainder(L).
    const bool aSmall = a < b;
    const long double s = aSmall ? a : b, L = aSmall ? b : a;
    const long double xs = aSmall ? x : y, xl = aSmall ? y : x;
    const long double e = s * std::log(xs * (s + L)) + L * lnFrom(xl, xs) + (L - 0.5L) * std::log1p(s / L) - s +
                          stirlingRemainder(s + L) - stirlingRemainder(L) - lnGammaOf(s);
    return std::exp(e);
}

Tails betaTails(long double a, long double b, long double x, long double y)
{
    if (std::isnan(a) || std::isnan(b) || std::isnan(x) || std::isnan(y) || !(a > 0 && b > 0) || std::isinf(a) ||
        std::isinf(b) || x < 0 || y < 0)
        return {kNaN, kNaN};
    if (x == 0) return {0, 1};
    if (y == 0) return {1, 0};
    bool ok = true;
    // The tail on the far side of the mean first; the other as 1 minus it, unless it comes out below
    // 0.1 (the mean and the median part far with a small parameter), where it is computed directly.
    const bool lowerFirst = x * (a + b) < a;
    Tails t;
    if (lowerFirst) {
        t.lower = lowerTail(a, b, x, y, ok);
        t.upper = 1 - t.lower;
        if (t.upper < 0.1L) {
            t.upper = lowerTail(b, a, y, x, ok);
            t.lower = 1 - t.upper;
        }
    } else {
        t.upper = lowerTail(b, a, y, x, ok);
        t.lower = 1 - t.upper;
        if (t.lower < 0.1L) {
            t.lower = lowerTail(a, b, x, y, ok);
            t.upper = 1 - t.lower;
        }
    }
    if (!ok) return {kNaN, kNaN};
    return t;
}

} // namespace quorel::detail
