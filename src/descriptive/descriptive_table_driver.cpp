#include "descriptive/descriptive_table_driver.h"

#include "descriptive/frequency_distribution.h"
#include "descriptive/level_files.h"
#include "descriptive/mean_median_tests.h"
#include "descriptive/normality_tests.h"
#include "descriptive/percentiles.h"
#include "descriptive/sample_buffer.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "shell/prompts.h"

#include <algorithm>
#include <cmath>

namespace quorel::desc {

namespace {

// Keeps the table's controls disabled for the lifetime of the object.
class ControlsOff {
public:
    explicit ControlsOff(DataTable& t) : t_(t) { t_.disableControls(); }
    ~ControlsOff() { t_.enableControls(); }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    DataTable& t_;
};

bool analysable(const DataTable& t, int f) { return f >= 0 && f < t.fieldCount() && t.field(f).kind == KindNumber; }

void runSample(Sample& x, const DescriptiveOptions& options, ReportSink& out, const HistogramInput& context,
               const ShowHistogram& showHistogram) {
    if (x.empty()) {
        out.line("Nenhum valor não nulo nesta amostra: nada a analisar.");
        return;
    }
    analyseSample(x, options, out, context, showHistogram);
}

} // namespace

void analyseSample(std::span<const double> x, const DescriptiveOptions& o, ReportSink& out, const HistogramInput& context,
                   const ShowHistogram& showHistogram) {
    // The basic statistics and the percentiles read the sample as it comes; the other analyses
    // share one copy in long double, sorted for the normality tests.
    const BasicStatistics stats = basicStatistics(x);
    writeBasicStatistics(out, stats, o.decimals);
    if (o.percentiles)
        writePercentiles(out, o.percentileMethod, percentiles(x, o.percentileMethod, o.percentileRows), o.decimals);
    if (!o.normality && !o.meanTests && !o.frequencyTable && !o.histogram) return;
    std::vector<long double> wide(x.begin(), x.end());
    if (o.normality) {
        std::sort(wide.begin(), wide.end());
        writeNormalityTests(out, normalityTests(wide, stats), o.decimals);
    }
    if (o.meanTests) writeMeanMedianTests(out, wide, stats, o);
    if (o.frequencyTable || o.histogram) {
        const FrequencyTable classes = frequencyTable(wide, stats, o.classRule, o.manualClasses);
        if (o.frequencyTable) writeFrequencyTable(out, classes, o.decimals);
        if (o.histogram && showHistogram) {
            HistogramInput input = context;
            input.stats = &stats;
            input.classes = &classes;
            input.normalCurve = o.normalCurve;
            showHistogram(input);
        }
    }
}

void runDescriptiveTable(DataTable& table, const DescriptiveRun& run, ReportSink& out, Prompts& prompts,
                         const ShowHistogram& showHistogram) {
    if (!table.active() || run.fields.empty()) return;
    ControlsOff off(table);
    Sample x;
    if (run.byLevels) {
        if (table.fieldCount() > kMaxLevelFields) {
            prompts.showMessage(tooManyFieldsMessage());
            return;
        }
        const int c = run.classField;
        const LevelGroups groups = levelGroups(table, c);
        for (int f : run.fields) {
            if (f == c || !analysable(table, f)) continue;
            for (std::size_t g = 0; g < groups.groups.size(); ++g) {
                x.clear();
                for (int i = groups.groups[g].first; i <= groups.groups[g].second; ++i) {
                    const int row = groups.rows[static_cast<std::size_t>(i)];
                    if (!table.isNullAt(row, f)) x.push_back(table.numberAt(row, f));
                }
                HistogramInput context;
                context.fieldName = table.field(f).name;
                context.level = levelText(groups.levels[g]);
                out.line("Variável  analisada " + context.fieldName.toStdString());
                out.line("by variável: " + table.field(c).name.toStdString());
                out.line("Nível: " + context.level.toStdString());
                runSample(x, run.options, out, context, showHistogram);
            }
        }
        return;
    }
    // Records first, first + 1, ... up to last (counted from 1).
    const long double first = std::max(1.0L, roundHalfEven(run.firstObs));
    const long double last = std::min(run.lastObs, static_cast<long double>(table.recordCount()));
    const int firstRow = first <= last ? static_cast<int>(first) - 1 : 0;
    const int endRow = first <= last ? static_cast<int>(std::floor(last)) : 0;
    x.reserve(static_cast<std::size_t>(endRow - firstRow));
    for (int f : run.fields) {
        if (!analysable(table, f)) continue;
        x.clear();
        for (int row = firstRow; row < endRow; ++row)
            if (!table.isNullAt(row, f)) x.push_back(table.numberAt(row, f));
        HistogramInput context;
        context.fieldName = table.field(f).name;
        out.line("Variável  analisada " + context.fieldName.toStdString());
        runSample(x, run.options, out, context, showHistogram);
    }
}

} // namespace quorel::desc
