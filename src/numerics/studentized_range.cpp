#include "numerics/studentized_range.h"

#include "numerics/normal_t.h"

#include <cmath>

namespace quorel {

namespace {

constexpr long double kStep = 0.45L;
constexpr long double kFifth = 0.2L;
constexpr long double kVMax = 1e6L;
constexpr long double kCv1 = 0.193064705L;
constexpr long double kCv2 = 0.293525326L;
constexpr long double kCvMax = 0.39894228L;
constexpr long double kCv[4] = {0.318309886L, -0.00268132716L, 0.00347222222L, 0.0833333333L};
constexpr int kJMin = 3, kJMax = 15, kKMin = 7, kKMax = 15;
// Exponents below this give a term of exactly 0.
constexpr long double kExpFloor = -80;
// Cap on the steps of each bracket search of the quantile.
constexpr int kBracketCap = 1000;

long double termOf(long double exponent)
{
    return exponent < kExpFloor ? 0 : std::exp(exponent);
}

} // namespace

long double prtrng(int32_t& ifault, long double q, long double v, long double r)
{
    long double result = 0;
    ifault = 0;
    if (v < 1 || r < 2) ifault = 1;
    if (q <= 0 || ifault == 1) return 0;

    const bool fewDf = v <= 7;
    const long double pcutj = fewDf ? 3e-7L : 3e-5L;
    const long double pcutk = fewDf ? 1e-5L : 1e-4L;

    const long double g = kStep * std::pow(r, -kFifth);
    const long double gmid = 0.5L * std::log(r);
    const long double r1 = r - 1;
    long double c = std::log(r * g * kCvMax);
    long double h = 0;
    // Abscissae q e^(hj) and log weights of the integration over s, filled on first use:
    // entries 0..14 for the steps up, 15..29 for the steps down.
    long double qw[2 * kJMax];
    long double vw[2 * kJMax];
    bool filled[2 * kJMax] = {};
    const bool finiteDf = !(v > kVMax);
    if (finiteDf) {
        h = kStep / std::sqrt(v);
        const long double v2 = v * 0.5L;
        if (v == 1) c = kCv1;
        else if (v == 2) c = kCv2;
        else c = std::sqrt(v2) * kCv[0] / (1 + ((kCv[1] / v2 + kCv[2]) / v2 + kCv[3]) / v2);
        c = std::log(c * r * g * h);
    }

    long double gstep = g;
    long double pk1 = 1, pk2 = 1;
    for (int k = 1; k <= kKMax; ++k) {
        gstep = gstep - g;
        bool endSum = false;
        do {
            gstep = -gstep;
            const long double gk = gmid + gstep;
            long double pk = 0;
            if (!(pk2 <= pcutk && k > kKMin)) {
                const long double w0 = c - gk * gk * 0.5L;
                const long double pz = 1 - apnormal(gk);
                const long double x0 = (1 - apnormal(gk - q)) - pz;
                if (x0 > 0) pk = termOf(w0 + r1 * std::log(x0));
                if (finiteDf) {
                    for (int dir = 0; dir < 2; ++dir) {
                        const long double hs = dir == 0 ? h : -h;
                        for (int j = 1; j <= kJMax; ++j) {
                            const int jj = dir * kJMax + j - 1;
                            if (!filled[jj]) {
                                const long double hj = hs * j;
                                const long double ehj = std::exp(hj);
                                qw[jj] = q * ehj;
                                vw[jj] = v * (hj + 0.5L - ehj * ehj * 0.5L);
                                filled[jj] = true;
                            }
                            long double pj = 0;
                            const long double x = (1 - apnormal(gk - qw[jj])) - pz;
                            if (x > 0) pj = termOf(w0 + vw[jj] + r1 * std::log(x));
                            pk += pj;
                            if (pj > pcutj) continue;
                            if (j > kJMin || k > kKMin) break;
                        }
                    }
                }
            }
            result += pk;
            if (k > kKMin && pk <= pcutk && pk1 <= pcutk) {
                endSum = true;
                break;
            }
            pk2 = pk1;
            pk1 = pk;
        } while (gstep > 0);
        if (endSum) break;
    }
    return result;
}

long double qtrng0(int32_t& /*ifault*/, long double p, long double v, long double r)
{
    long double t = ppnd16(0.5L + 0.5L * p);
    if (v < 120) t = t + (t * t * t + t) / (4 * v);
    long double q = 0.8832L - 0.2368L * t;
    if (v < 120) q = q - 1.214L / v + 1.208L * t / v;
    return t * (q * std::log(r - 1) + 1.4142L);
}

long double qtrng(int32_t& ifault, long double p, long double v, long double r)
{
    ifault = 0;
    if (v < 1 || r < 2) {
        ifault = 1;
        return 0;
    }
    if (r == 2) return std::sqrt(2.0L) * apinvte((1 + p) / 2, static_cast<int32_t>(std::fmin(v, 2147483647.0L)));

    int32_t inner = 0;
    long double q1 = qtrng0(inner, p, v, r);
    long double p1 = prtrng(inner, q1, v, r);
    for (int i = 0; i < kBracketCap && p1 > p; ++i) {
        q1 = q1 - 0.4L;
        if (q1 < 0) q1 = 0.1L;
        p1 = prtrng(inner, q1, v, r);
    }
    long double q2 = q1 + 0.5L;
    long double p2 = prtrng(inner, q2, v, r);
    for (int i = 0; i < kBracketCap && p2 < p; ++i) {
        q2 = q2 + 0.4L;
        p2 = prtrng(inner, q2, v, r);
    }
    if (q2 < q1) q2 = q1 + 0.01L;

    long double candidate = q1;
    for (int i = 2; i <= 18; ++i) {
        p2 = prtrng(inner, q2, v, r);
        if (inner != 0) {
            ifault = 9;
            return 0;
        }
        const long double e1 = p - p1, e2 = p - p2;
        if (e2 - e1 != 0) candidate = (q1 * e2 - q2 * e1) / (e2 - e1);
        if (std::fabs(e2) <= std::fabs(e1)) {
            q1 = q2;
            p1 = p2;
            q2 = candidate;
        } else {
            const bool done = std::fabs(p - p1) < 0.0005L;
            q1 = candidate;
            p1 = prtrng(inner, q1, v, r);
            if (done) break;
        }
    }
    if (inner != 0) {
        ifault = 9;
        return 0;
    }
    return candidate;
}

} // namespace quorel
