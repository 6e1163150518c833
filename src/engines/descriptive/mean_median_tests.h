#pragma once
// Tests of H0: M = m0 on a sample (in any order): Student's t, the exact sign test and the Wilcoxon
// signed-rank test with its normal and t (Iman 1974) approximations, and their report blocks.
#include "engines/descriptive/basic_statistics.h"
#include "engines/descriptive/descriptive_table_options.h"

#include <vector>

namespace quorel {
class ReportSink;
}

namespace quorel::desc {

struct TTestResult {
    // The statistic exists only when the sample has a spread (not every value equal); otherwise
    // neither it nor its probability is computed.
    bool exists = true;
    long double t_calc = 0, p = 0, tHalf = 0, tFull = 0;   // tHalf = t(1 - alfa/2), tFull = t(1 - alfa)
    long long df = 0;
};

struct SignTestResult {
    long long n_mais = 0, n_efet = 0;   // values above m0 and values other than m0, as typed
    long double p = 0;
};

struct WilcoxonResult {
    long long ne = 0;
    long double tPlus = 0, tMinus = 0, mean = 0, d = 0, variance = 0, tiedVariance = 0, ties = 0;
    long double zc = 0, pzc = 0, z = 0, pz = 0, tc = 0, ptc = 0, t = 0, pt = 0;
    // The t approximation (corrected tc, uncorrected t) exists only when the quantity under the
    // root of its denominator is positive; otherwise it and its probability are not computed.
    bool tcComputable = true, tComputable = true;
    // Two-sided, with |T+ - Mt+| below 0.5: the continuity correction is |T+ - Mt+| itself.
    bool correctionCapped = false;
};

TTestResult tTest(const BasicStatistics& s, long double m0, long double alfa, Alternative h1);
SignTestResult signTest(const std::vector<long double>& x, long double m0, Alternative h1);
WilcoxonResult wilcoxonTest(const std::vector<long double>& x, long double m0, Alternative h1);

// The blocks of the chosen tests (options tTest, signTest, wilcoxon), in that order.
void writeMeanMedianTests(ReportSink& out, const std::vector<long double>& x, const BasicStatistics& s,
                          const DescriptiveOptions& options);

} // namespace quorel::desc
