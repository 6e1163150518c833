#pragma once
// Expected tables of the import and export tests, written as literal rows.
#include "data/data_table.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <vector>

namespace quorel::test {

inline Value T(const char* s) { return Value(QString::fromUtf8(s)); }
inline Value N(double v) { return Value(v); }
inline const Value M{};   // missing

// The build names the test data folder with an absolute path (__FILE__ may be relative to the
// build folder).
inline QString fixturePath(const char* name) {
    return QDir::cleanPath(QStringLiteral(QUOREL_TESTS_DIR "/data/data/") + QString::fromUtf8(name));
}

struct ExpectedField {
    const char* name;
    int kind;
};

inline QString describe(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return QStringLiteral("<missing>");
    if (std::holds_alternative<double>(v)) return QString::number(std::get<double>(v), 'g', 17);
    if (std::holds_alternative<QString>(v)) return u'"' + std::get<QString>(v) + u'"';
    return QStringLiteral("<bytes>");
}

// The table holds exactly these fields (name and kind) and rows (values compared exactly).
inline void expectTable(const DataTable& t, const std::vector<ExpectedField>& fields,
                        const std::vector<std::vector<Value>>& rows) {
    ASSERT_TRUE(t.active());
    ASSERT_EQ(t.fieldCount(), static_cast<int>(fields.size()));
    for (int f = 0; f < t.fieldCount(); ++f) {
        EXPECT_EQ(t.field(f).name, QString::fromUtf8(fields[static_cast<std::size_t>(f)].name)) << "field " << f;
        EXPECT_EQ(t.field(f).kind, fields[static_cast<std::size_t>(f)].kind) << "field " << f;
    }
    ASSERT_EQ(t.recordCount(), static_cast<int>(rows.size()));
    for (int r = 0; r < t.recordCount(); ++r)
        for (int f = 0; f < t.fieldCount(); ++f) {
            const Value& want = rows[static_cast<std::size_t>(r)].at(static_cast<std::size_t>(f));
            const Value got = t.valueAt(r, f);
            EXPECT_TRUE(got == want) << "row " << r << " field " << f << ": got " << describe(got).toStdString()
                                     << ", want " << describe(want).toStdString();
        }
}

} // namespace quorel::test
