#include "engines/descriptive/descriptive_table_driver.h"

#include "data/data_table.h"
#include "engines/descriptive/frequency_distribution.h"
#include "engines/descriptive/level_files.h"
#include "engines/descriptive/mean_median_tests.h"
#include "engines/descriptive/normality_tests.h"
#include "engines/descriptive/percentiles.h"
#include "engines/descriptive/sample_buffer.h"
#include "numerics/parallel_chunks.h"
#include "numerics/progress.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "services/prompts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

namespace quorel::desc {

namespace {

// What the progress window says while the descriptive statistics run.
const char* const kProgressLabel = "Calculando as estatísticas descritivas";
// Samples of more values than this are worked on beside the progress window (a sort of them takes
// long enough to want it); smaller ones at once.
constexpr std::size_t kLargeSample = 1u << 18;

// Runs work beside the progress window when it is large, else at once.
template <class Work>
void work(bool large, Work&& w) {
    if (large) besideProgress(kProgressLabel, std::forward<Work>(w));
    else w();
}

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

void runSample(std::span<const double> x, const DescriptiveOptions& options, ReportSink& out,
               const HistogramInput& context, const ShowHistogram& showHistogram, const SampleCore* ready = nullptr) {
    if (x.empty()) {
        out.line("Nenhum valor não nulo nesta amostra: nada a analisar.");
        return;
    }
    analyseSample(x, options, out, context, showHistogram, ready);
}

// The cores of the levels' samples [first, end). A level holding more than a core's share of all
// the values is spread over all cores, one after another; the others are worked on at once, one to
// a core.
std::vector<SampleCore> levelCores(const LevelSamples& samples, std::size_t first, std::size_t end,
                                   const DescriptiveOptions& o) {
    std::vector<SampleCore> cores(end - first);
    const std::size_t share = samples.values.size() / std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::size_t> small;
    for (std::size_t g = first; g < end; ++g) {
        const std::span<const double> x = samples.level(g);
        if (x.empty()) continue;
        if (x.size() > share) cores[g - first] = sampleCore(x, o, Cores::All);
        else small.push_back(g);
    }
    forEachChunk(small.size(),
                 [&](std::size_t i) { cores[small[i] - first] = sampleCore(samples.level(small[i]), o, Cores::One); });
    return cores;
}

// Levels whose cores are computed together before their reports are written.
constexpr std::size_t kLevelBatch = 256;

} // namespace

SampleCore sampleCore(std::span<const double> x, const DescriptiveOptions& o, Cores cores) {
    SampleCore c;
    c.stats = basicStatistics(x, cores);
    if (o.percentiles) c.percentiles = percentiles(x, o.percentileMethod, o.percentileRows, cores);
    return c;
}

void analyseSample(std::span<const double> x, const DescriptiveOptions& o, ReportSink& out, const HistogramInput& context,
                   const ShowHistogram& showHistogram, const SampleCore* ready) {
    // The basic statistics and the percentiles read the sample as it comes; the other analyses
    // share one copy in long double, sorted for the normality tests. A large sample is worked on
    // beside the progress window, its report written apart and appended here.
    SampleCore core;
    std::optional<FrequencyTable> classes;
    StringReportSink text;
    work(x.size() > kLargeSample, [&] {
        if (!ready) core = sampleCore(x, o);
        const SampleCore& c = ready ? *ready : core;
        writeBasicStatistics(text, c.stats, o.decimals);
        if (o.percentiles) writePercentiles(text, o.percentileMethod, c.percentiles, o.decimals);
        if (!o.normality && !o.meanTests && !o.frequencyTable && !o.histogram) return;
        std::vector<long double> wide(x.begin(), x.end());
        if (o.normality) {
            std::sort(wide.begin(), wide.end());
            writeNormalityTests(text, normalityTests(wide, c.stats), o.decimals);
        }
        if (o.meanTests) writeMeanMedianTests(text, wide, c.stats, o);
        if (o.frequencyTable || o.histogram) {
            classes = frequencyTable(wide, c.stats, o.classRule, o.manualClasses);
            if (o.frequencyTable) writeFrequencyTable(text, *classes, o.decimals);
        }
    });
    out.append(text.text());
    if (classes && o.histogram && showHistogram) {
        HistogramInput input = context;
        input.stats = ready ? &ready->stats : &core.stats;
        input.classes = &*classes;
        input.normalCurve = o.normalCurve;
        showHistogram(input);
    }
}

void runDescriptiveTable(DataTable& table, const DescriptiveRun& run, ReportSink& out, Prompts& prompts,
                         const ShowHistogram& showHistogram) {
    if (!table.active() || run.fields.empty()) return;
    ControlsOff off(table);
    // One scope for the whole run, counted in thousandths of a field; a step at each sample.
    constexpr std::int64_t kPerField = 1000;
    ProgressScope progress(kProgressLabel, kPerField * static_cast<std::int64_t>(run.fields.size()));
    const bool large = static_cast<std::size_t>(table.recordCount()) > kLargeSample;
    if (run.byLevels) {
        if (table.fieldCount() > kMaxLevelFields) {
            prompts.showMessage(tooManyFieldsMessage());
            return;
        }
        const int c = run.classField;
        LevelCoding coding;
        work(large, [&] { coding = levelCoding(table, c); });
        const auto levels = static_cast<std::int64_t>(coding.levels.size());
        for (std::size_t i = 0; i < run.fields.size(); ++i) {
            const int f = run.fields[i];
            if (f == c || !analysable(table, f)) continue;
            LevelSamples samples;
            work(large, [&] { samples = levelSamples(table, f, coding); });
            std::vector<SampleCore> cores;
            for (std::size_t g = 0; g < coding.levels.size(); ++g) {
                progress.step(kPerField * static_cast<std::int64_t>(i) + kPerField * static_cast<std::int64_t>(g) / levels);
                if (g % kLevelBatch == 0)
                    work(large, [&] { cores = levelCores(samples, g, std::min(g + kLevelBatch, coding.levels.size()), run.options); });
                HistogramInput context;
                context.fieldName = table.field(f).name;
                context.level = levelText(coding.levels[g]);
                out.line("Variável  analisada " + context.fieldName.toStdString());
                out.line("by variável: " + table.field(c).name.toStdString());
                out.line("Nível: " + context.level.toStdString());
                runSample(samples.level(g), run.options, out, context, showHistogram, &cores[g % kLevelBatch]);
            }
        }
        return;
    }
    // Records first, first + 1, ... up to last (counted from 1).
    const long double first = std::max(1.0L, roundHalfEven(run.firstObs));
    const long double last = std::min(run.lastObs, static_cast<long double>(table.recordCount()));
    const auto firstRow = first <= last ? static_cast<std::size_t>(first) - 1 : 0;
    const auto endRow = first <= last ? static_cast<std::size_t>(std::floor(last)) : 0;
    Sample x;
    x.reserve(endRow - firstRow);
    for (std::size_t i = 0; i < run.fields.size(); ++i) {
        const int f = run.fields[i];
        progress.step(kPerField * static_cast<std::int64_t>(i));
        if (!analysable(table, f)) continue;
        const DataTable::Column& column = table.column(f);
        x.clear();
        for (std::size_t row = firstRow; row < endRow; ++row)
            if (!column.null[row]) x.push_back(column.num[row]);
        HistogramInput context;
        context.fieldName = table.field(f).name;
        out.line("Variável  analisada " + context.fieldName.toStdString());
        runSample(x, run.options, out, context, showHistogram);
    }
}

} // namespace quorel::desc
