#include "descriptive/descriptive_table_driver.h"

#include "descriptive/frequency_distribution.h"
#include "descriptive/level_files.h"
#include "descriptive/mean_median_tests.h"
#include "descriptive/normality_tests.h"
#include "descriptive/percentiles.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "shell/prompts.h"

#include <algorithm>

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

void runSample(std::vector<long double>& x, const DescriptiveOptions& options, ReportSink& out,
               const HistogramInput& context, const ShowHistogram& showHistogram) {
    if (x.empty()) {
        out.line("Nenhum valor não nulo nesta amostra: nada a analisar.");
        return;
    }
    std::sort(x.begin(), x.end());
    analyseSample(x, options, out, context, showHistogram);
}

} // namespace

void analyseSample(const std::vector<long double>& x, const DescriptiveOptions& o, ReportSink& out,
                   const HistogramInput& context, const ShowHistogram& showHistogram) {
    const BasicStatistics stats = basicStatistics(x);
    writeBasicStatistics(out, stats, o.decimals);
    if (o.percentiles) writePercentiles(out, x, o.percentileMethod, o.percentileRows, o.decimals);
    if (o.normality) writeNormalityTests(out, normalityTests(x, stats), o.decimals);
    if (o.meanTests) writeMeanMedianTests(out, x, stats, o);
    if (o.frequencyTable || o.histogram) {
        const FrequencyTable classes = frequencyTable(x, stats, o.classRule, o.manualClasses);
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
    std::vector<long double> x;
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
    const long double first = std::max(1.0L, roundHalfEven(run.firstObs));
    const long double last = std::min(run.lastObs, static_cast<long double>(table.recordCount()));
    for (int f : run.fields) {
        if (!analysable(table, f)) continue;
        x.clear();
        for (long double r = first; r <= last; r += 1) {
            const int row = static_cast<int>(r) - 1;
            if (!table.isNullAt(row, f)) x.push_back(table.numberAt(row, f));
        }
        HistogramInput context;
        context.fieldName = table.field(f).name;
        out.line("Variável  analisada " + context.fieldName.toStdString());
        runSample(x, run.options, out, context, showHistogram);
    }
}

} // namespace quorel::desc
