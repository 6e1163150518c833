#pragma once
// Descriptive statistics of a sample typed value by value: a listing of the sample, a frequency
// table by Scott's rule and thirteen statistics, and the class table the chart window draws.
#include <string>
#include <vector>

namespace quorel {
class ReportSink;
}

namespace quorel::desc {

// Most classes a frequency table has.
constexpr int kMaxSampleClasses = 100;

struct SampleClass {
    long double lower = 0, upper = 0, midpoint = 0, frequency = 0, relative = 0;
};

// The class table of the last typed sample, read by the chart window.
struct ClassTable {
    std::vector<SampleClass> classes;   // the current classes, first to last
    long double width = 0;              // class width c
};

// The statistics of one sample.
struct SampleStatistics {
    long long n = 0;
    long double mean = 0, variance = 0, stdDev = 0, cv = 0, stdError = 0, skewness = 0, kurtosis = 0;
    long double minimum = 0, maximum = 0, range = 0, median = 0, mode = 0;
};

// The class table of the last typed sample, kept for the chart window.
ClassTable& typedSampleClasses();

// The points of the histogram and the frequency polygon: one empty class before the first and
// after the last, each point labelled with its x (2 decimals up to 100, none above).
struct ChartPoint {
    long double x = 0, y = 0;
    std::string label;
};
std::vector<ChartPoint> chartPoints(const ClassTable& table);

// Warning shown when fewer than two values were typed.
std::string tooFewValuesMessage();

// Computes the statistics and the class table of values (each parsed as a real with '.'; a text
// that is not a finite number is a missing value and left out) and appends the report. Returns
// false, writing nothing, when there are fewer than two values.
bool describeTypedSample(const std::vector<std::string>& values, ReportSink& out, ClassTable& table,
                         SampleStatistics* stats = nullptr);

} // namespace quorel::desc
