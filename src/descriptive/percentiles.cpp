#include "descriptive/percentiles.h"

#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <cmath>
#include <string>

namespace quorel::desc {

long double percentile(const std::vector<long double>& x, long double p, PercentileMethod method) {
    const long long n = static_cast<long long>(x.size());
    // x(j) counted from 1; x(0) reads as x(1).
    auto at = [&](long long j) { return x[static_cast<std::size_t>(j <= 0 ? 0 : (j > n ? n - 1 : j - 1))]; };
    const long double a = (method == PercentileMethod::WeightedN1p ? static_cast<long double>(n + 1)
                                                                   : static_cast<long double>(n)) * p;
    long long j = static_cast<long long>(std::floor(a));
    const long double g = a - static_cast<long double>(j);
    switch (method) {
    case PercentileMethod::WeightedNp:
        if (j >= n) j = n - 1;
        return (1 - g) * at(j) + g * at(j + 1);
    case PercentileMethod::NearestNp:
        if (std::fabs(g - 0.5L) > 1e-8L) return at(static_cast<long long>(std::floor(a + 0.5L)));
        return j % 2 == 0 ? at(j) : at(j + 1);
    case PercentileMethod::Empirical:
        if (j >= n) j = n - 1;
        return g > 1e-8L ? at(j + 1) : at(j);
    case PercentileMethod::WeightedN1p:
        if (j == 0) return at(1);
        if (j >= n) return at(n);
        return (1 - g) * at(j) + g * at(j + 1);
    case PercentileMethod::EmpiricalAveraged:
        if (j >= n) j = n - 1;
        return g > 1e-8L ? at(j + 1) : (at(j) + at(j + 1)) / 2;
    }
    return 0;
}

std::vector<long double> percentileLevels(int rows) {
    std::vector<long double> levels;
    for (int i = 1; i <= rows; ++i) {
        long double p = static_cast<long double>(i) / rows;
        if (std::fabs(p - 1) < 1e-8L) p = 0.9999999L;
        levels.push_back(p);
    }
    return levels;
}

void writePercentiles(ReportSink& out, const std::vector<long double>& x, PercentileMethod method, int rows,
                      int decimals) {
    const std::string rule = reportRule();
    out.append(rule + "\r\n\r\n      Cálculo dos percentis \r\n\r\n" + rule + "\r\n\r\n");
    out.line("Método " + std::to_string(static_cast<int>(method)));
    out.append(rule + "\r\n\r\n");
    out.line("      Percentis (%) " "         Estimativa");
    out.append(rule + "\r\n\r\n");
    for (long double p : percentileLevels(rows))
        out.line(fmtFixed(100 * p, 20, 4) + " " + fmtFixed(percentile(x, p, method), 20, decimals));
    out.append(rule + "\r\n\r\n");
}

} // namespace quorel::desc
