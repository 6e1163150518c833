/*
 * Computes the Shapiro-Wilk coefficients, the W statistic of an ascending sample and its p-value.
 * All the work is in one template, swilkOn, which reads the sample and the coefficients only
 * through 1-based x(i), a(i) and setA(i, v). Of the two public swilk entry points, one hands it a
 * pair of double arrays and the other two columns of a matrix. The mode says whether it stops
 * after the coefficients, goes on to W, or only turns a given W into a p-value.
 */
#include "engines/common/shapiro_wilk.h"

#include "numerics/matrices.h"
#include "numerics/normal_t.h"
#include "services/prompts.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorel::regression {

// The tolerances and the cancellation-avoiding forms below count on the 64-bit mantissa, so other
// long double formats fail to build.
static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");

namespace {

// Serves as the relative zero-range threshold, as the slack of the order check and as the p-value
// given when W is far too low for n <= 11.
constexpr long double kSmall = 1e-19L;

// Polynomial tables of AS R94.
constexpr long double C1[] = {0.0L, 0.221157L, -0.147981L, -2.07119L, 4.434685L, -2.706056L};
constexpr long double C2[] = {0.0L, 0.042981L, -0.293762L, -1.752461L, 5.682633L, -3.582633L};
constexpr long double C3[] = {0.544L, -0.39978L, 0.025054L, -0.0006714L};
constexpr long double C4[] = {1.3822L, -0.77857L, 0.062767L, -0.0020322L};
constexpr long double C5[] = {-1.5861L, -0.31082L, -0.083751L, 0.0038915L};
constexpr long double C6[] = {-0.4803L, -0.082676L, 0.0030302L};
constexpr long double G[] = {-2.273L, 0.459L};

// c1 + c2 x + ... + ck x^(k-1), each power formed from the one before.
long double poly(const long double* c, int k, long double x)
{
    // Example: poly(G, 2, 10) = -2.273 + 0.459 * 10 = 2.317.
    long double sum = c[0];
    long double power = 1;
    for (int i = 1; i < k; ++i) {
        power *= x;
        sum += c[i] * power;
    }
    return sum;
}

// Callers use it only where i != j, so the zero branch is never reached there.
long double signOf(std::int32_t v) { return v > 0 ? 1.0L : (v < 0 ? -1.0L : 0.0L); }

// Storage of the sample and of the coefficients, 1-based: x(i), a(i), setA(i, v).
template <class Storage>
void swilkOn(Storage& s, bool init, std::int32_t n, std::int32_t n1, std::int32_t n2, long double& w,
             long double& pw, std::int32_t& ifault, std::int32_t modo)
{
    // Every check runs before any return, so a later fault overwrites an earlier one: n1 = 2 with
    // n = 1 ends as SwilkN1AboveN. The large-sample message is shown even when a fault follows.
    ifault = SwilkSound;
    pw = 1;
    if (modo != SwilkProbability) w = 1;
    const std::int32_t nn2 = n / 2;
    if (n2 < nn2) ifault = SwilkTooFewCoefficients;
    if (n1 < 3) ifault = SwilkTooFew;
    if (n > 5000) prompts().showMessage(QString::fromUtf8(kSwilkLargeSampleMessage));
    if (n1 > n) ifault = SwilkN1AboveN;
    if (ifault != SwilkSound) return;

    const long double an = n;

    if (modo != SwilkProbability && !init) {
        if (n == 3) {
            s.setA(1, 0.707106781L);
        } else {
            const long double an25 = an + 0.25L;
            long double summ2 = 0;
            for (std::int32_t i = 1; i <= nn2; ++i) {
                // Normal quantiles at (i - 0.375) / (n + 0.25): for n = 10, i = 1 this is 0.625 /
                // 10.25, about 0.061. For i <= n/2 they are negative, so the flipped sign at the
                // end makes the coefficients positive.
                s.setA(i, ppnd16((i - 0.375L) / an25));
                summ2 += s.a(i) * s.a(i);
            }
            summ2 *= 2;
            const long double ssumm2 = std::sqrt(summ2);
            const long double rsn = 1 / std::sqrt(an);
            const long double a1 = poly(C1, 6, rsn) - s.a(1) / ssumm2;
            std::int32_t i1;
            long double fac;
            if (n > 5) {
                i1 = 3;
                const long double a2 = -s.a(2) / ssumm2 + poly(C2, 6, rsn);
                // fac reads the uncorrected a(1) and a(2), so both setA calls must come after it.
                // It scales the remaining coefficients so that twice the sum of the squares of all
                // of them is 1.
                fac = std::sqrt((summ2 - 2 * (s.a(1) * s.a(1)) - 2 * (s.a(2) * s.a(2)))
                                / (1 - 2 * (a1 * a1) - 2 * (a2 * a2)));
                s.setA(2, a2);
            } else {
                i1 = 2;
                fac = std::sqrt((summ2 - 2 * (s.a(1) * s.a(1))) / (1 - 2 * (a1 * a1)));
            }
            s.setA(1, a1);
            for (std::int32_t i = i1; i <= nn2; ++i) s.setA(i, -s.a(i) / fac);
        }
    }
    if (modo == SwilkCoefficients) return;

    long double w1;
    if (modo == SwilkComplete) {
        // Share of censored values; with n1 = n, as callers pass, it is 0.
        const long double delta = static_cast<long double>(n - n1) / an;
        if (delta > 0.8L) {
            ifault = SwilkCensoredTooMuch;
            return;
        }
        // A range is zero against the size of the values themselves, whatever their units.
        const long double range = s.x(n1) - s.x(1);
        // Written as a negated comparison so that a NaN range also counts as zero.
        if (!(range > kSmall * std::max(std::fabs(s.x(1)), std::fabs(s.x(n1))))) {
            ifault = SwilkZeroRange;
            return;
        }
        // Order check on the range-scaled sample, with the sums for the means. Every value is
        // taken less the smallest one first: W does not depend on where the data lie, and data far
        // from zero keep their digits.
        const long double origin = s.x(1);
        long double xx = 0;
        long double sx = xx;
        long double sa = -s.a(1);
        std::int32_t j = n - 1;
        // j = n + 1 - i mirrors i, so position i takes -a(i) in the lower half and +a(n+1-i) in
        // the upper one. The middle value of an odd n adds nothing.
        for (std::int32_t i = 2; i <= n1; ++i, --j) {
            const long double xi = (s.x(i) - origin) / range;
            // Scaled x(1) is 0, which is why xx starts at 0.
            if (xx - xi > kSmall) ifault = SwilkNotSorted;
            sx += xi;
            if (i != j) sa += signOf(i - j) * s.a(std::min(i, j));
            xx = xi;
        }
        if (ifault != SwilkSound) return;
        sa /= n1;
        sx /= n1;
        // W as the squared correlation between the data and the coefficients.
        long double ssa = 0, ssx = 0, sax = 0;
        j = n;
        for (std::int32_t i = 1; i <= n1; ++i, --j) {
            // At the middle value (i == j) the coefficient is 0, leaving only minus its mean.
            const long double asa = i != j ? signOf(i - j) * s.a(std::min(i, j)) - sa : -sa;
            const long double xsx = (s.x(i) - origin) / range - sx;
            ssa += asa * asa;
            ssx += xsx * xsx;
            sax += asa * xsx;
        }
        // 1 - W, formed so that W close to 1 keeps its digits.
        const long double ssassx = std::sqrt(ssa * ssx);
        // Equals 1 - sax^2 / (ssa * ssx) without subtracting two numbers close to 1.
        w1 = (ssassx - sax) * (ssassx + sax) / (ssa * ssx);
        w = 1 - w1;
        if (w < 0) w = std::fabs(w);
    } else {
        // Probability mode takes W as given in w.
        w1 = 1 - w;
    }

    // Significance of W.
    if (n == 3) {
        // For n = 3 the distribution of W is known exactly, so no normal approximation is used.
        pw = 1.909859L * (std::asin(std::sqrt(w)) - 1.047198L);
        return;
    }
    long double y = std::log(w1);
    const long double lnn = std::log(an);
    long double m, sd;
    if (n <= 11) {
        const long double gamma = poly(G, 2, an);
        // The small-n transform -ln(gamma - ln(1 - W)) exists only below gamma. At or above it, W
        // is too small and the p-value is floored at kSmall.
        if (y >= gamma) {
            pw = kSmall;
            return;
        }
        y = -std::log(gamma - y);
        m = poly(C3, 4, an);
        sd = std::exp(poly(C4, 4, an));
    } else {
        m = poly(C5, 4, lnn);
        sd = std::exp(poly(C6, 3, lnn));
    }
    // The transformed W is treated as normal with mean m and spread sd, so its upper tail is the
    // p-value.
    pw = 1 - apnormal((y - m) / sd);
}

// The commands' arrays: 64-bit values, indexed from 1 through the pointers given.
struct DoubleArrays {
    const double* xs;
    double* as;
    long double x(std::int32_t i) const { return xs[i - 1]; }
    long double a(std::int32_t i) const { return as[i - 1]; }
    // Every coefficient written here is rounded to double, so later reads of a(i) see the rounded
    // value.
    void setA(std::int32_t i, long double v) { as[i - 1] = static_cast<double>(v); }
};

// Column 0 (sample) and column 1 (coefficients) of a matrix, 80-bit.
struct MatrixColumns {
    const MatrixElements& m;
    long double x(std::int32_t i) const { return m[i - 1][0]; }
    long double a(std::int32_t i) const { return m[i - 1][1]; }
    void setA(std::int32_t i, long double v) { m[i - 1][1] = v; }
};

} // namespace

void swilk(bool init, const double* x, double* a, std::int32_t n, std::int32_t n1, std::int32_t n2,
           long double& w, long double& pw, std::int32_t& ifault, std::int32_t modo)
{
    DoubleArrays s{x, a};
    swilkOn(s, init, n, n1, n2, w, pw, ifault, modo);
}

void swilk(bool init, Matrizes& X, std::int32_t n, std::int32_t n1, std::int32_t n2, long double& w,
           long double& pw, std::int32_t& ifault, std::int32_t modo)
{
    // Probability mode and n <= 0 read no column, so the shape check is skipped for them.
    if (modo != SwilkProbability && n > 0 && (!X.shapeFits() || X.nl < n || X.nc < 2))
        throw std::invalid_argument("swilk: the sample matrix needs n rows and 2 columns");
    MatrixColumns s{X.M};
    swilkOn(s, init, n, n1, n2, w, pw, ifault, modo);
}

} // namespace quorel::regression
