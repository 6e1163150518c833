#pragma once
// Groups of records by the levels of a classification field, for the descriptive statistics
// by levels: records whose classification value is missing are left out, the others are
// ordered by that value (numbers by value, texts byte by byte on their first 30 bytes) and
// cut into runs of equal values.
#include <QString>
#include <string>
#include <vector>

namespace quorel {
class DataTable;
}

namespace quorel::desc {

// The most fields a table may have for the run by levels.
constexpr int kMaxLevelFields = 60;
// The message shown when the table has more.
QString tooManyFieldsMessage();

struct LevelKey {
    bool isText = false;
    long double number = 0;
    std::string text;   // UTF-8, cut to 30 bytes at a character boundary
};

struct LevelGroups {
    std::vector<int> rows;                    // 0-based table rows with a classification value, in level order
    std::vector<std::pair<int, int>> groups;  // first and last position in rows of each group, ascending by level
    std::vector<LevelKey> levels;             // the level of each group
};

// The key of the classification cell of a row; false when the cell is missing.
bool levelKey(const DataTable& table, int row, int classField, LevelKey& key);

LevelGroups levelGroups(const DataTable& table, int classField);

// The level as the report writes it: a text as it is, a number in the general format.
QString levelText(const LevelKey& key);

} // namespace quorel::desc
