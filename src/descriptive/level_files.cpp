/*
 * Groups a table's records by the value of a classification field. Rows whose class cell is
 * missing are skipped, and the rest are sorted by key and cut into runs of equal keys. levelKey
 * builds each key, keyLess and keyEqual order and compare keys inside levelGroups, and levelText
 * turns a level into report text.
 */
#include "descriptive/level_files.h"

#include "numerics/report_format.h"
#include "shell/data_table.h"

#include <algorithm>
#include <numeric>

namespace quorel::desc {

QString tooManyFieldsMessage() {
    return QStringLiteral("QuoRel não suporta análises com mais de 60 variáveis\rSelecione menos de 60 variáveis  do seu arquivo!");
}

bool levelKey(const DataTable& table, int row, int classField, LevelKey& key) {
    if (table.isNullAt(row, classField)) return false;
    // Any field kind other than KindNumber is read as text.
    key.isText = table.field(classField).kind != KindNumber;
    if (key.isText)
        key.text = cutUtf8(table.textAt(row, classField).toStdString(), 30);
    else
        key.number = table.numberAt(row, classField);
    return true;
}

namespace {

// Numbers before texts (a field holds one kind, so mixed keys never meet).
bool keyLess(const LevelKey& a, const LevelKey& b) {
    if (a.isText != b.isText) return !a.isText;
    return a.isText ? a.text < b.text : a.number < b.number;
}

bool keyEqual(const LevelKey& a, const LevelKey& b) {
    return a.isText == b.isText && (a.isText ? a.text == b.text : a.number == b.number);
}

} // namespace

LevelGroups levelGroups(const DataTable& table, int classField) {
    LevelGroups out;
    // A field index out of range gives empty rows, groups and levels.
    if (classField < 0 || classField >= table.fieldCount()) return out;
    const int n = table.recordCount();
    std::vector<LevelKey> keys;
    keys.reserve(static_cast<std::size_t>(n));
    std::vector<int> rows;
    for (int r = 0; r < n; ++r) {
        LevelKey k;
        if (!levelKey(table, r, classField, k)) continue;
        keys.push_back(std::move(k));
        rows.push_back(r);
    }
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort keeps rows with equal keys in table order inside their group.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keyLess(keys[a], keys[b]); });
    out.rows.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        out.rows.push_back(rows[order[i]]);
        // A group opens at the first position or when the key differs from the previous one, and
        // the previous group is closed at i - 1. Example: keys 2, 1, 2 on rows 0, 1, 2 give rows
        // 1, 0, 2, groups (0,0) and (1,2), and levels 1 and 2.
        if (i == 0 || !keyEqual(keys[order[i]], keys[order[i - 1]])) {
            if (i > 0) out.groups.back().second = static_cast<int>(i) - 1;
            out.groups.emplace_back(static_cast<int>(i), static_cast<int>(i));
            out.levels.push_back(keys[order[i]]);
        }
    }
    // The loop closes a group only when the next one begins, so the last group is closed here.
    if (!out.groups.empty()) out.groups.back().second = static_cast<int>(order.size()) - 1;
    return out;
}

QString levelText(const LevelKey& key) {
    return QString::fromStdString(key.isText ? key.text : fmtGeneral(key.number));
}

} // namespace quorel::desc
