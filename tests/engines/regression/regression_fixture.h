#pragma once
// Small data tables for the regression tests.
#include "data/data_table.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace quorel::regression::testing {

// Column of a table: a name and its values (nullopt is a missing value).
struct NumberColumn {
    std::string name;
    std::vector<std::optional<double>> values;
};

inline void fillTable(DataTable& t, const std::vector<NumberColumn>& cols, const std::vector<std::string>& textFields = {}) {
    t.close();
    t.clearFieldDefs();
    for (const auto& c : cols) t.addFieldDef(QString::fromStdString(c.name), KindNumber);
    for (const auto& n : textFields) t.addFieldDef(QString::fromStdString(n), KindText, 20);
    t.createTable();
    const std::size_t rows = cols.empty() ? 0 : cols[0].values.size();
    for (std::size_t r = 0; r < rows; ++r) {
        t.append();
        for (std::size_t c = 0; c < cols.size(); ++c) {
            const auto& v = cols[c].values[r];
            t.setValue(static_cast<int>(c), v ? Value(*v) : Value());
        }
        for (std::size_t c = 0; c < textFields.size(); ++c)
            t.setValue(static_cast<int>(cols.size() + c), Value(QString("t%1").arg(r)));
        t.post();
    }
    t.first();
}

// x, z, y of ten records (the reference fits of the tests were computed in R on these).
inline std::vector<NumberColumn> xzyColumns() {
    return {
        {"x", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"z", {2.5, 1.0, 4.2, 3.3, 5.1, 2.2, 6.0, 4.4, 7.1, 5.5}},
        {"y", {3.1, 4.9, 9.8, 12.2, 17.5, 18.1, 25.3, 26.0, 33.9, 34.2}},
    };
}

// x = 1..n and y = 2x + 1 plus a small wobble: a table long enough to be read under progress.
inline std::vector<NumberColumn> longLineColumns(int n) {
    NumberColumn x{"x", {}}, y{"y", {}};
    for (int i = 1; i <= n; ++i) {
        x.values.push_back(i);
        y.values.push_back(2.0 * i + 1 + (i * 7919 % 13) / 10.0);
    }
    return {x, y};
}

} // namespace quorel::regression::testing
