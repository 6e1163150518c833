// Field commands on a table of 1,000,000 rows: adding a field (the whole table rebuilt) and
// converting a numeric column to text and back.
#include "data/data_table.h"
#include "large_table.h"
#include "windows/common/field_commands.h"

#include <benchmark/benchmark.h>

using namespace quorel;

namespace {

constexpr std::size_t kRows = 1000000;
constexpr int kFields = 10;

// Nine numeric fields and one text field.
void makeTable(DataTable& t) { bench::makeLargeTable(t, kRows, kFields, 1); }

void BM_AddField(benchmark::State& state) {
    DataTable t;
    makeTable(t);
    for (auto _ : state) {
        std::vector<FieldPlan> plan = currentFieldsPlan(t);
        FieldPlan added;
        added.def.name = QStringLiteral("novo");
        plan.push_back(added);
        rebuildTable(t, plan);
        state.PauseTiming();
        plan.pop_back();
        rebuildTable(t, plan);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_AddField)->Unit(benchmark::kMillisecond);

void BM_ConvertColumnToTextAndBack(benchmark::State& state) {
    DataTable t;
    makeTable(t);
    for (auto _ : state) {
        convertColumnType(t, 0);
        benchmark::DoNotOptimize(convertColumnType(t, 0));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows * 2));
}
BENCHMARK(BM_ConvertColumnToTextAndBack)->Unit(benchmark::kMillisecond);

} // namespace
