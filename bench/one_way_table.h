#pragma once
// A one-way table for the benchmarks: field "Trat" holds a level 1..levels drawn uniformly, field
// "y" 50 + effect(level) plus normal noise of deviation 5 rounded to one decimal.
#include "data/data_table.h"

#include <cmath>
#include <random>
#include <vector>

namespace quorel::bench {

template <typename Effect> DataTable* makeOneWayTable(int rowCount, int levels, unsigned seed, Effect effect) {
    auto* table = new DataTable;
    std::vector<FieldDef> defs(2);
    defs[0].name = defs[0].label = "Trat";
    defs[1].name = defs[1].label = "y";
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 5.0);
    std::uniform_int_distribution<int> level(1, levels);
    std::vector<DataTable::LoadedRow> rows(static_cast<std::size_t>(rowCount));
    for (auto& row : rows) {
        const int a = level(gen);
        row.values = {double(a), 50 + effect(a) + std::round(noise(gen) * 10) / 10};
    }
    table->load(defs, std::move(rows), {}, 1);
    return table;
}

} // namespace quorel::bench
