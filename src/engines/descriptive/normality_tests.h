#pragma once
// Normality tests of a sorted sample: Shapiro-Wilk (3 < n <= 5000) and Kolmogorov-Smirnov
// against the normal distribution with the sample's mean and variance, and their report block.
#include "engines/descriptive/basic_statistics.h"

#include <vector>

namespace quorel {
class ReportSink;
}

namespace quorel::desc {

struct NormalityResult {
    bool hasShapiroWilk = false;       // 3 < n <= 5000
    long double w_sw = 0, pr_w = 0;
    bool hasKolmogorov = false;        // n > 1
    long double d_ks = 0, pr_d = 0;
};

// The Kolmogorov tail probability Q(lambda) by its alternating series (1 when it does not converge).
long double ksProb(long double lambda);

// D of the sorted sample x against the normal with mean m and variance var, and its p-value.
void ksTest(const std::vector<long double>& x, long double var, long double m, long double& d, long double& p);

NormalityResult normalityTests(const std::vector<long double>& x, const BasicStatistics& s);

// The block "Teste de normalidade".
void writeNormalityTests(ReportSink& out, const NormalityResult& r, int decimals);

} // namespace quorel::desc
