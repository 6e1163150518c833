#pragma once
// The run of the descriptive statistics of the data table: one sample per chosen field (over a
// range of records, or per level of a classification field), the chosen analyses on each, all
// written in order to one report.
#include "engines/descriptive/basic_statistics.h"
#include "engines/descriptive/descriptive_table_options.h"
#include "numerics/doubled_extended.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace quorel {
class DataTable;
class Prompts;
class ReportSink;
}

namespace quorel::desc {

struct FrequencyTable;

struct DescriptiveRun {
    DescriptiveOptions options;
    std::vector<int> fields;       // positions of the chosen fields, ascending
    bool byLevels = false;         // one sample per level of classField
    int classField = 0;
    long double firstObs = 1;      // record range (from 1) of the run without levels
    long double lastObs = 0;
};

// What the histogram window of one sample is drawn from.
struct HistogramInput {
    QString fieldName;
    QString level;                 // empty in the run without levels
    const BasicStatistics* stats = nullptr;
    const FrequencyTable* classes = nullptr;
    bool normalCurve = false;
};

using ShowHistogram = std::function<void(const HistogramInput&)>;

// Runs the analyses; nothing happens when the table is closed or no field is chosen. Prompts
// carries the one message of the run (too many fields for the run by levels).
void runDescriptiveTable(DataTable& table, const DescriptiveRun& run, ReportSink& out, Prompts& prompts,
                         const ShowHistogram& showHistogram = {});

// What is computed of a sample (not empty, in any order) before its report is written: the basic
// statistics and, when chosen, the percentiles. Many samples may be worked on at once, each on the
// cores it is given.
struct SampleCore {
    BasicStatistics stats;
    std::vector<DoubledExtended> percentiles;
};
SampleCore sampleCore(std::span<const double> x, const DescriptiveOptions& options, Cores cores = Cores::All);

// The analyses of one sample (not empty, in any order), in the run's order; ready, when given, is
// the sample's core computed before.
void analyseSample(std::span<const double> x, const DescriptiveOptions& options, ReportSink& out,
                   const HistogramInput& context, const ShowHistogram& showHistogram,
                   const SampleCore* ready = nullptr);

} // namespace quorel::desc
