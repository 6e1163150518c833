// Field commands on a table of 1,000,000 rows: adding a field (the whole table rebuilt) and
// converting a numeric column to text and back.
#include "shell/data_table.h"
#include "shell/field_commands.h"

#include <benchmark/benchmark.h>

using namespace quorel;

namespace {

constexpr std::size_t kRows = 1000000;
constexpr int kFields = 10;

// Nine numeric fields and one text field, every 97th value missing.
void makeTable(DataTable& t) {
    DataTable::Contents c;
    for (int f = 0; f < kFields; ++f) {
        FieldDef d;
        d.name = d.label = QStringLiteral("v%1").arg(f);
        const bool text = f == kFields - 1;
        d.kind = text ? KindText : KindNumber;
        d.size = text ? 100 : 0;
        c.fields.push_back(d);
        DataTable::Column col;
        col.null.resize(kRows);
        if (text) col.text.resize(kRows);
        else col.num.resize(kRows);
        for (std::size_t r = 0; r < kRows; ++r) {
            if (text) col.text[r] = QStringLiteral("t%1").arg(r % 1000);
            else col.num[r] = static_cast<double>(r) * 0.25 + f;
            col.null[r] = (r + static_cast<std::size_t>(f)) % 97 == 0;
        }
        c.columns.push_back(std::move(col));
    }
    c.rowCount = kRows;
    c.states.assign(kRows, DataTable::RowState::Unchanged);
    c.orders.assign(kRows, 0);
    t.load(std::move(c));
}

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
