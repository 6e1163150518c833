/*
 * Checks a sample against the normal distribution: Shapiro-Wilk on 4 to 5000 values, and
 * Kolmogorov-Smirnov against a normal with the sample's mean and variance on 2 or more.
 * normalityTests fills a NormalityResult whose has-flags tell writeNormalityTests which lines to
 * print.
 */
#include "engines/descriptive/normality_tests.h"

#include "engines/common/shapiro_wilk.h"
#include "engines/descriptive/descriptive_table_options.h"
#include "numerics/matrices.h"
#include "numerics/normal_t.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorel::desc {

// Upper tail of the Kolmogorov distribution, the alternating series 2·Σ(−1)^(k−1)·e^(−2k²λ²). It
// stops once a term is negligible next to the one before it or next to the sum. If 1000 terms
// never get there, it returns 1, as for λ = 0, where every term is ±2.
long double ksProb(long double lambda) {
    long double sum = 0, previous = 0, factor = 2;
    const long double a = -2 * lambda * lambda;
    for (int k = 1; k <= 1000; ++k) {
        const long double term = factor * std::exp(a * k * k);
        sum += term;
        if (std::fabs(term) <= 0.0001L * previous || std::fabs(term) <= 1e-8L * sum) return sum;
        factor = -factor;
        previous = std::fabs(term);
    }
    return 1;
}

void ksTest(const std::vector<long double>& x, long double var, long double m, long double& d, long double& p) {
    const long double n = static_cast<long double>(x.size());
    const long double sd = std::sqrt(var);
    long double previous = 0;
    d = 0;
    // Step j of the empirical distribution is (j+1)/n, so x must be ascending. Each point is
    // compared with the height both after its step (f) and before it (previous).
    for (std::size_t j = 0; j < x.size(); ++j) {
        const long double f = static_cast<long double>(j + 1) / n;
        const long double F = apnormal((x[j] - m) / sd);
        d = std::max({d, std::fabs(f - F), std::fabs(previous - F)});
        previous = f;
    }
    const long double r = std::sqrt(n);
    // The distance is scaled by √n plus a small-sample term: n = 100 gives (10 + 0.12 + 0.011)·D =
    // 10.131·D.
    p = ksProb((r + 0.12L + 0.11L / r) * d);
}

NormalityResult normalityTests(const std::vector<long double>& x, const BasicStatistics& s) {
    NormalityResult r;
    const std::int32_t n = static_cast<std::int32_t>(x.size());
    // Outside 4 to 5000 values, hasShapiroWilk stays false.
    if (n > 3 && n <= 5000) {
        Matrizes sample(n, 2);
        for (std::int32_t i = 0; i < n; ++i) sample.M[static_cast<std::size_t>(i)][0] = x[static_cast<std::size_t>(i)];
        std::int32_t fault = 0;
        regression::swilk(false, sample, n, n, n / 2, r.w_sw, r.pr_w, fault, regression::SwilkComplete);
        r.hasShapiroWilk = true;
    }
    if (n > 1) {
        // The variance is zero only when every value is the same (whatever the data's units); the
        // distance is then taken against variance 1.
        ksTest(x, s.variancia > 0 ? s.variancia : 1, s.media, r.d_ks, r.pr_d);
        r.hasKolmogorov = true;
    }
    return r;
}

void writeNormalityTests(ReportSink& out, const NormalityResult& r, int nd) {
    const std::string rule = reportRule();
    out.append(rule + "\r\n\r\n      Teste de normalidade \r\n\r\n" + rule + "\r\n\r\n");
    // A blank line takes the Shapiro-Wilk line's place when it was not run.
    if (r.hasShapiroWilk)
        out.line("Shapiro-Wilk:        W = " + fmtFixed(r.w_sw, 21, nd) + " pr<W = " + fmtFixed(r.pr_w, 21, nd));
    else
        out.line();
    // Without Kolmogorov-Smirnov the block ends here, with no closing rule.
    if (!r.hasKolmogorov) return;
    out.line("Kolmogorov-Smirnov:  D = " + fmtFixed(r.d_ks, 21, nd) + " pr<D = " + fmtFixed(r.pr_d, 21, nd));
    out.line("Obs. O teste de Kolmogorov-Smirnov deve ser visto com reserva para pequenos");
    out.line("tamanhos de amostras - uma vez que a média e a variancia foram ");
    out.line("estimados dos dados!");
    out.append(rule + "\r\n\r\n");
}

} // namespace quorel::desc
