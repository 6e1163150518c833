#pragma once
// The regularized incomplete gamma and beta functions in long double, for the results the
// calculators print to all their digits. Both tails come back, the one on the far side of the centre
// summed directly (a series or a continued fraction of positive steps) and the other as 1 minus it,
// so a small tail keeps its digits. The factors x^a e^-x / Gamma(a) and x^a y^b / B(a, b) in front
// of the sums are formed from Stirling's series about the centre, so that large parameters lose
// nothing to the cancellation of huge logarithms; what remains is about one unit of the last place
// per unit of the logarithm of the result. Stateless and re-entrant.
#include <cmath>
#include <limits>

namespace quorel::detail {

struct Tails {
    long double lower;   // P(X <= x)
    long double upper;   // P(X > x)
};

// ln Gamma(z) - ((z - 1/2) ln z - z + ln sqrt(2 pi)), Stirling's remainder, for z > 0.
long double stirlingRemainder(long double z);

// ln(1 + u) - u for u > -1, without cancellation for small u.
long double log1pmx(long double u);

// x^a e^-x / Gamma(a) for a > 0, x >= 0 (x times the gamma density), and its logarithm.
long double gammaPrefix(long double a, long double x);
long double gammaLogPrefix(long double a, long double x);

// P(a, x) and Q(a, x) for a > 0, x >= 0. NaN for arguments outside the domain.
Tails gammaTails(long double a, long double x);
// Their logarithms, which keep tails far below the range of long double (a huge a far from x).
Tails gammaLogTails(long double a, long double x);

// x^a y^b / B(a, b) for a, b > 0 and x + y = 1 (x y times the beta density), with y given so that
// an x near 1 keeps the digits of 1 - x.
long double betaPrefix(long double a, long double b, long double x, long double y);

// I_x(a, b) and 1 - I_x(a, b) for a, b > 0, 0 <= x <= 1 and y = 1 - x. NaN outside the domain.
Tails betaTails(long double a, long double b, long double x, long double y);

// The 20-point Gauss-Legendre rule on [-1, 1] in long double: its positive nodes and their weights.
struct GaussRule20 {
    long double x[10], w[10];
};
const GaussRule20& gaussRule20();

// The integral of f over [a, b] by the 20-point rule, each panel checked against its two halves
// and split while they differ by more than tol and by more than `noise` of their sum (to 30
// levels): features far narrower than the panel (a step of the integrand) are found and resolved.
// noise is the relative rounding of f's values (at least 1e-15: the rule's error on halves that
// agree with the whole that well is far smaller still).
template <class F>
long double adaptiveGauss(F&& f, long double a, long double b, long double tol, long double noise = 1e-15L, int depth = 30)
{
    const GaussRule20& r = gaussRule20();
    auto rule = [&](long double lo, long double hi) {
        const long double m = (lo + hi) / 2, h = (hi - lo) / 2;
        long double s = 0;
        for (int i = 0; i < 10; ++i) s += r.w[i] * (f(m - h * r.x[i]) + f(m + h * r.x[i]));
        return s * h;
    };
    struct Local {
        static long double run(decltype(rule)& g, long double lo, long double hi, long double whole, long double tol,
                               long double noise, int depth)
        {
            const long double m = (lo + hi) / 2;
            const long double left = g(lo, m), right = g(m, hi);
            const long double floor = noise * std::fabs(left + right);
            if (depth <= 0 || !(std::fabs(left + right - whole) > std::fmax(tol, floor)) || !(m > lo && m < hi))
                return left + right;
            return run(g, lo, m, left, tol / 2, noise, depth - 1) + run(g, m, hi, right, tol / 2, noise, depth - 1);
        }
    };
    return Local::run(rule, a, b, rule(a, b), tol, std::fmax(noise, 1e-15L), depth);
}

} // namespace quorel::detail
