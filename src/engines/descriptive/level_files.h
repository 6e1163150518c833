#pragma once
// The levels of a classification field, for the descriptive statistics by levels: records whose
// classification value is missing are left out; the others fall into the levels of their values
// (numbers by value, texts byte by byte on their first 30 bytes), ordered ascending. The values of
// an analysed field are then gathered level by level, in table order within a level, in one pass
// over its column: no record is read twice and nothing of the table is copied beyond that field.
#include "engines/descriptive/sample_buffer.h"

#include <QString>
#include <cstdint>
#include <span>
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

// The level of every record of the table.
struct LevelCoding {
    static constexpr std::uint32_t kNoLevel = 0xFFFFFFFFu;
    // Per row: the rank of its level in levels, or kNoLevel.
    std::vector<std::uint32_t, LargeBufferAllocator<std::uint32_t>> code;
    std::vector<LevelKey> levels;      // ascending
};

LevelCoding levelCoding(const DataTable& table, int classField);

// The non-missing values of a numeric field, level after level.
struct LevelSamples {
    Sample values;                    // the values of level 0, then of level 1, ...
    std::vector<std::size_t> start;   // levels + 1 entries: level g is values[start[g], start[g + 1])
    std::span<const double> level(std::size_t g) const {
        return std::span<const double>(values).subspan(start[g], start[g + 1] - start[g]);
    }
};

LevelSamples levelSamples(const DataTable& table, int field, const LevelCoding& coding);

// The level as the report writes it: a text as it is, a number in the general format.
QString levelText(const LevelKey& key);

} // namespace quorel::desc
