#pragma once
// The balanced 4 x 5 x 5 factorial for the benchmarks, in column form: factors A, B, C cycling
// through their levels every 100 rows, y = 100 + 2A + 1.5B - C + 0.3AB plus normal noise of
// deviation 4 rounded to one decimal; all rows inserted since creation.
#include "data/data_table.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>

namespace quorel::bench {

inline DataTable* makeFactorialTable(std::size_t n, unsigned seed) {
    auto* table = new DataTable;
    DataTable::Contents c;
    for (const char* name : {"A", "B", "C", "y"}) {
        FieldDef d;
        d.name = d.label = QString::fromLatin1(name);
        d.kind = KindNumber;
        c.fields.push_back(d);
        DataTable::Column col;
        col.num.resize(n);
        col.null.assign(n, 0);
        c.columns.push_back(std::move(col));
    }
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 4.0);
    for (std::size_t r = 0; r < n; ++r) {
        const int k = static_cast<int>(r % 100);
        const int a = k % 4 + 1, b = (k / 4) % 5 + 1, cc = (k / 20) % 5 + 1;
        c.columns[0].num[r] = a;
        c.columns[1].num[r] = b;
        c.columns[2].num[r] = cc;
        c.columns[3].num[r] = 100 + 2.0 * a + 1.5 * b - cc + 0.3 * a * b + std::round(noise(gen) * 10) / 10;
    }
    c.rowCount = n;
    c.states.assign(n, DataTable::RowState::Inserted);
    c.orders.resize(n);
    for (std::size_t r = 0; r < n; ++r) c.orders[r] = static_cast<std::int32_t>(r);
    table->load(std::move(c));
    return table;
}

} // namespace quorel::bench
