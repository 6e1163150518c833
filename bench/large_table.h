#pragma once
// A large data table for the benchmarks, and the memory a table holds. The table: numeric fields
// v0, v1, ... holding r * 0.5 + f (the last textFields of them text fields of size 100 holding
// "t" + r % 1000), every 97th value missing, all rows inserted since creation.
#include "data/data_table.h"

#include <cstddef>
#include <cstdint>

namespace quorel::bench {

inline void makeLargeTable(DataTable& t, std::size_t rows, int fields, int textFields = 0) {
    DataTable::Contents c;
    for (int f = 0; f < fields; ++f) {
        FieldDef d;
        d.name = d.label = QStringLiteral("v%1").arg(f);
        const bool text = f >= fields - textFields;
        d.kind = text ? KindText : KindNumber;
        d.size = text ? 100 : 0;
        c.fields.push_back(d);
        DataTable::Column col;
        col.null.resize(rows);
        if (text) col.text.resize(rows);
        else col.num.resize(rows);
        for (std::size_t r = 0; r < rows; ++r) {
            if (text) col.text[r] = QStringLiteral("t%1").arg(r % 1000);
            else col.num[r] = static_cast<double>(r) * 0.5 + f;
            col.null[r] = (r + static_cast<std::size_t>(f)) % 97 == 0;
        }
        c.columns.push_back(std::move(col));
    }
    c.rowCount = rows;
    c.states.assign(rows, DataTable::RowState::Inserted);
    c.orders.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) c.orders[r] = static_cast<std::int32_t>(r);
    t.load(std::move(c));
}

// Memory the open table holds in its columns and row states (texts: their handles only), in MiB.
inline double tableMiB(const DataTable& t) {
    double bytes = 0;
    for (int f = 0; f < t.fieldCount(); ++f) {
        const DataTable::Column& c = t.column(f);
        bytes += static_cast<double>(c.null.capacity() + c.num.capacity() * sizeof(double) +
                                     c.text.capacity() * sizeof(QString) + c.raw.capacity() * sizeof(QByteArray));
    }
    bytes += static_cast<double>(t.recordCount()) * (sizeof(DataTable::RowState) + sizeof(std::int32_t));
    return bytes / (1024.0 * 1024.0);
}

} // namespace quorel::bench
