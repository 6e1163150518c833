#pragma once
// What the histogram window draws: the k + 2 points of the histogram and of the frequency
// polygon (an empty class on each side) and the normal curve scaled to percent per class.
#include "engines/descriptive/typed_sample.h"

#include <string>
#include <vector>

namespace quorel::desc {

struct FrequencyTable;

// The point label: x in 8 characters with 2 decimals up to 100, else in 6 characters without.
std::string histogramLabel(long double x);

std::vector<ChartPoint> histogramPoints(const FrequencyTable& t);

// 204 points of 100 c phi((x - mean)/sd)/sd over the classes; sd <= 0 is read as 1.
std::vector<ChartPoint> normalCurvePoints(const FrequencyTable& t, long double mean, long double sd);

} // namespace quorel::desc
