#pragma once
// Numerical integration shared by the non-central t and the studentized range: Gauss-Legendre
// panels, panels marched outward from the peak of a unimodal integrand, the density of ln s for
// s = sqrt(chi2_v / v), and the logarithm of the normal distribution function far in its tails.
// The integrals work in double precision (they are wanted to about 1e-14); the rule's nodes are
// found in long double, for the long double integrals too.
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace quorel::detail {

// The n-point Gauss-Legendre rule on [-1, 1] (n even: nodes and weights of the positive half).
template <int N>
struct GaussLegendre {
    static_assert(N % 2 == 0, "even rules only");
    std::array<double, N / 2> x;
    std::array<double, N / 2> w;
};
// The nodes and weights of the positive half of the n-point rule (n even) in long double, by
// Newton's method on the Legendre polynomial: x[0..n/2) and w[0..n/2).
void gaussLegendreNodes(int n, long double* x, long double* w);
GaussLegendre<16> makeGaussLegendre16();
GaussLegendre<20> makeGaussLegendre20();
template <int N>
const GaussLegendre<N>& gaussLegendre();
template <>
inline const GaussLegendre<16>& gaussLegendre<16>()
{
    static const GaussLegendre<16> rule = makeGaussLegendre16();
    return rule;
}
template <>
inline const GaussLegendre<20>& gaussLegendre<20>()
{
    static const GaussLegendre<20> rule = makeGaussLegendre20();
    return rule;
}

// Mills' ratio Q(z) / phi(z) for z >= 30 by its asymptotic series (the terms fall below 1e-20 in
// twelve steps).
double millsLarge(double z);

// Integral of f over [a, b] by the n-point rule (20 unless given).
template <int N = 20, class F>
double panel(F&& f, double a, double b)
{
    const GaussLegendre<N>& gl = gaussLegendre<N>();
    const double h = (b - a) / 2, m = (a + b) / 2;
    double s = 0;
    for (int i = 0; i < N / 2; ++i) s += gl.w[i] * (f(m - h * gl.x[i]) + f(m + h * gl.x[i]));
    return s * h;
}

// Integral of f from x0 towards `end` (either side of x0; end may be infinite) for an f that
// decreases away from the region around x0: panels of the rule, the first `width` wide and each
// next one `growth` times wider, until a panel adds no more than relTol times the running total
// (after at least minPanels, and not before the panels stop growing in value) or end is reached.
template <class F>
double march(F&& f, double x0, double end, double width, double growth = 1.6, double relTol = 1e-17,
             int minPanels = 3, int maxPanels = 200)
{
    const double dir = end >= x0 ? 1.0 : -1.0;
    double total = 0, previous = 0, a = x0, h = width;
    for (int k = 0; k < maxPanels; ++k) {
        double b = a + dir * h;
        const bool last = dir > 0 ? b >= end : b <= end;
        if (last) b = end;
        const double part = dir > 0 ? panel(f, a, b) : panel(f, b, a);
        total += part;
        if (last || !std::isfinite(total)) break;
        if (k + 1 >= minPanels && std::fabs(part) <= relTol * std::fabs(total) && std::fabs(part) <= std::fabs(previous))
            break;
        previous = part;
        a = b;
        h *= growth;
    }
    return total;
}

// Integral over the whole line of an f that is smooth (analytic), has one peak near `center` of
// about `scale` in width and falls off on both sides, the far tails perhaps only exponentially:
// trapezoidal sums in w with x = center + scale sinh(w/4) * 4, about x = center + scale w near the
// peak and exponential in w beyond, so that slowly falling tails take few nodes. Such sums converge
// geometrically in the number of nodes (for a normal curve of width scale the error of the step
// 3/4 is about 5e-12, that of 3/8 about 3e-23). The nodes run out from center until the terms
// fall below 1e-20 of the sum; the step is halved until two sums agree to relTol, each reusing the
// last one's nodes (the first two, at the steps 1 and 1/2, share theirs). Nothing when they do not
// agree by the step 3/64.
template <class F>
std::optional<double> sinhTrapezoid(F&& f, double center, double scale, double relTol = 1e-9)
{
    // sinh and cosh of w/4 from one exponential.
    auto term = [&](double w) {
        const double e = std::exp(w / 4), r = 1 / e;
        return f(center + scale * 2 * (e - r)) * ((e + r) / 2);
    };
    double h = 0.5, sum = term(0), even = sum;
    int lo = 0, hi = 0;
    for (int side = -1; side <= 1; side += 2) {
        double previous = HUGE_VAL;
        // |w| up to 48: sinh(12) = 8e4 widths.
        for (int k = 1; k <= 96; ++k) {
            const double t = term(side * k * h);
            sum += t;
            if (k % 2 == 0) even += t;
            (side < 0 ? lo : hi) = side * k;
            if (t <= 1e-20 * sum && t <= previous) break;
            previous = t;
        }
    }
    if (!(sum > 0) || !std::isfinite(sum)) return std::nullopt;
    double estimate = sum * h;
    // The sum at the step 1 is the one over every other node: where it already agrees, the step
    // 1/2 is far closer (the error falls as exp(-c / step)).
    if (std::fabs(even * 2 * h - estimate) <= relTol * estimate) return estimate * scale;
    for (int level = 0; level < 4; ++level) {
        const int count = (hi - lo) << level;
        double added = 0;
        const double first = lo * 0.5 + h / 2;
        for (int i = 0; i < count; ++i) added += term(first + i * h);
        h /= 2;
        sum += added;
        const double next = sum * h;
        if (std::fabs(next - estimate) <= relTol * next) return next * scale;
        estimate = next;
    }
    return std::nullopt;
}

// Integral of f over [a, b] by the 21-point Kronrod extension of the 10-point Gauss-Legendre rule,
// with an estimate of its error (QUADPACK's, from the difference of the two rules).
struct KronrodResult {
    double value;
    double error;
};
template <class F>
KronrodResult kronrod21(F&& f, double a, double b);

// Integral of f over [breaks.front(), breaks.back()], starting from the panels between consecutive
// breaks: the panel with the largest error estimate is halved until the estimates add up to no
// more than absTol (or maxPanels panels). Returns the sum of the panel values.
template <class F>
double adaptiveKronrod(F&& f, const std::vector<double>& breaks, double absTol, int maxPanels = 400);

// C(v) = ln 2 + a ln a - a - ln Gamma(a), a = v/2, in long double (any v > 0): the constant of the
// density of ln s below.
long double logChiConstant(long double v);
// 1 + 2x - e^(2x) in long double, without cancellation near 0.
long double bendLong(long double x);
// ln Phi_c(u), the logarithm of the upper tail of the standard normal, in long double for any u
// (far out from its asymptotic series).
long double logUpperNormal(long double u);

// ln of the density of x = ln s, s = sqrt(chi2_v / v), v > 0:
//   g(x) = 2 (v/2)^(v/2) / Gamma(v/2) exp(v x - v e^(2x) / 2),
// written as C(v) + (v/2)(1 + 2x - e^(2x)) so that large v keeps its digits. The density has its
// mode at x = 0 and a width of about 1/sqrt(2v).
class LogChiDensity {
public:
    explicit LogChiDensity(double v);
    double operator()(double x) const { return c_ + half_ * bend(x); }
    // The same, and e^x into ex.
    double operator()(double x, double& ex) const { return c_ + half_ * bendExp(x, ex); }
    double v() const { return v_; }
    // C(v) in long double.
    long double constant() const { return cLong_; }

private:
    // 1 + 2x - e^(2x), without cancellation near 0.
    static double bend(double x);
    // bend(x), and e^x into ex.
    static double bendExp(double x, double& ex);
    double v_, half_, c_;
    long double cLong_;
};

// ln Phi(u), the logarithm of the standard normal distribution function, for any u.
double logPhi(double u);
// phi(u) / Phi(u), for any u.
double phiOverPhi(double u);

// ---- templates --------------------------------------------------------------------------------

struct Kronrod21Rule {
    std::array<double, 11> xk;  // Kronrod nodes, xk[10] = 0; the odd ones are the Gauss nodes
    std::array<double, 11> wk;  // Kronrod weights
    std::array<double, 5> wg;   // Gauss weights of xk[1], xk[3], ..., xk[9]
};
extern const Kronrod21Rule kKronrod21;

template <class F>
KronrodResult kronrod21(F&& f, double a, double b)
{
    const Kronrod21Rule& k = kKronrod21;
    const double h = (b - a) / 2, m = (a + b) / 2;
    double fv[21];
    const double fc = f(m);
    double resk = k.wk[10] * fc, resg = 0, resabs = std::fabs(resk);
    for (int i = 0; i < 10; ++i) {
        const double f1 = f(m - h * k.xk[i]), f2 = f(m + h * k.xk[i]);
        fv[2 * i] = f1;
        fv[2 * i + 1] = f2;
        resk += k.wk[i] * (f1 + f2);
        resabs += k.wk[i] * (std::fabs(f1) + std::fabs(f2));
        if (i % 2 == 1) resg += k.wg[i / 2] * (f1 + f2);
    }
    const double mean = resk / 2;
    double resasc = k.wk[10] * std::fabs(fc - mean);
    for (int i = 0; i < 10; ++i) resasc += k.wk[i] * (std::fabs(fv[2 * i] - mean) + std::fabs(fv[2 * i + 1] - mean));
    const double ah = std::fabs(h);
    double err = std::fabs((resk - resg) * h);
    resasc *= ah;
    resabs *= ah;
    if (resasc != 0 && err != 0) err = resasc * std::fmin(1.0, std::pow(200 * err / resasc, 1.5));
    const double roundoff = 50 * 2.220446049250313e-16 * resabs;
    if (resabs > 2.2250738585072014e-308 / (50 * 2.220446049250313e-16)) err = std::fmax(roundoff, err);
    return {resk * h, err};
}

template <class F>
double adaptiveKronrod(F&& f, const std::vector<double>& breaks, double absTol, int maxPanels)
{
    struct Piece {
        double a, b, value, error;
    };
    std::vector<Piece> pieces;
    pieces.reserve(static_cast<std::size_t>(maxPanels) + breaks.size());
    double total = 0, error = 0;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        if (!(breaks[i] < breaks[i + 1])) continue;
        const KronrodResult r = kronrod21(f, breaks[i], breaks[i + 1]);
        pieces.push_back({breaks[i], breaks[i + 1], r.value, r.error});
        total += r.value;
        error += r.error;
    }
    while (error > absTol && static_cast<int>(pieces.size()) < maxPanels && std::isfinite(error)) {
        std::size_t worst = 0;
        for (std::size_t i = 1; i < pieces.size(); ++i)
            if (pieces[i].error > pieces[worst].error) worst = i;
        const Piece p = pieces[worst];
        const double m = (p.a + p.b) / 2;
        if (!(m > p.a && m < p.b)) break;
        const KronrodResult left = kronrod21(f, p.a, m), right = kronrod21(f, m, p.b);
        pieces[worst] = {p.a, m, left.value, left.error};
        pieces.push_back({m, p.b, right.value, right.error});
        total += left.value + right.value - p.value;
        error += left.error + right.error - p.error;
    }
    // The running sums drift; the final value is summed afresh.
    total = 0;
    for (const Piece& p : pieces) total += p.value;
    return total;
}

} // namespace quorel::detail
