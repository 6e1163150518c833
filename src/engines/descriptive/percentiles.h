#pragma once
// Percentiles of a sample by five definitions, and their report table.
#include "engines/descriptive/cores.h"
#include "engines/descriptive/descriptive_table_options.h"
#include "numerics/doubled_extended.h"

#include <span>
#include <vector>

namespace quorel {
class ReportSink;
}

namespace quorel::desc {

// The percentile at the level i/rows (0 < i <= rows) of x, sorted ascending and not empty. At the
// level 1 it is the largest value under every method.
long double percentile(const std::vector<long double>& x, int i, int rows, PercentileMethod method);

// The rows' levels: i/rows for i = 1..rows.
std::vector<long double> percentileLevels(int rows);

// The percentiles of the rows' levels of x (not empty, in any order). The order statistics they
// need are found without sorting the sample. A value between two order statistics is held as the
// lower one plus a part of their difference (far from zero it has more decimals than one long
// double holds).
std::vector<DoubledExtended> percentiles(std::span<const double> x, PercentileMethod method, int rows,
                                         Cores cores = Cores::All);
std::vector<DoubledExtended> percentiles(const std::vector<long double>& x, PercentileMethod method, int rows);

// The block "Cálculo dos percentis" of the values of the rows (one per level of
// percentileLevels(values.size())).
void writePercentiles(ReportSink& out, PercentileMethod method, const std::vector<DoubledExtended>& values, int decimals);

} // namespace quorel::desc
