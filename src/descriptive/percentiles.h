#pragma once
// Percentiles of a sorted sample by five definitions, and their report table.
#include "descriptive/descriptive_table_options.h"

#include <vector>

namespace quorel {
class ReportSink;
}

namespace quorel::desc {

// The percentile at p (0 < p < 1) of x, sorted ascending and not empty.
long double percentile(const std::vector<long double>& x, long double p, PercentileMethod method);

// The rows' levels: i/rows for i = 1..rows, the last one read at 0.9999999.
std::vector<long double> percentileLevels(int rows);

// The block "Cálculo dos percentis" for x with the given method and number of rows.
void writePercentiles(ReportSink& out, const std::vector<long double>& x, PercentileMethod method, int rows,
                      int decimals);

} // namespace quorel::desc
