#pragma once
// The working copy of the data table an analysis of variance computes on. It is held in memory
// as compact columns: a factor column as the ordered list of its levels and a level code for
// each row, a response column as its numbers. Only the columns the analysis names are taken. The
// numbers of a numeric field are read where the data table holds them, as responses and as keys
// (their level codes worked out as a pass reads them, so that no column of codes as long as the
// table is written), so the table must not change while the store is in use (the analysis runs
// with the table's controls disabled).
#include "numerics/typed_decimal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorel {
class DataTable;
class Prompts;
}

namespace quorel::anova {

struct AnovaState;
class ProgressoLinhas;

// Most fields the analysis of variance accepts in a table.
constexpr int kMaxStoreFields = 60;
// Reports name a level by its text cut to this many bytes at a character boundary; the levels
// themselves are told apart by their whole texts.
constexpr std::size_t kMaxCellText = 30;

// Kind of a cell.
enum CellKind : std::int8_t { CellNumber = 1, CellText = 2, CellMissing = 3 };

// One cell as the analyses read it: its kind first, then the value or the text of that kind.
struct Var_arq_ord {
    std::int8_t tipo = CellMissing;
    long double valor = 0;
    std::string texto;
};

// The decimals typed in a column read as values: the common grid of its numbers (missing cells
// left out), and (while the grid is valid) their smallest and largest.
struct DecimaisColuna {
    GradeDecimal grade;
    long double menor = 0, maior = 0;
};

// Level code of a missing cell (and of a row left out).
constexpr std::uint32_t kNoLevel = 0xFFFFFFFFu;

class TableStore {
public:
    // Copies the named fields of the table (field indices; out of range and repeated ones are
    // ignored). asFactor: the field is read as a key (level codes); otherwise as numbers.
    void clear();
    void reset(const DataTable& table);
    // Rows read are reported to progresso when it is given.
    void loadColumn(const DataTable& table, int field, bool asFactor, ProgressoLinhas* progresso = nullptr);

    int fieldCount() const { return static_cast<int>(cols_.size()); }
    int rowCount() const { return rows_; }
    const std::string& fieldName(int f) const { return cols_.at(static_cast<std::size_t>(f)).name; }
    // Position of a field by whole, case-sensitive name; -1 when absent.
    int fieldIndex(const std::string& name) const;
    // Kind of the field's cells: CellText for a text field, CellNumber for any other.
    std::int8_t kind(int f) const { return cols_.at(static_cast<std::size_t>(f)).tipo; }
    bool loaded(int f) const;
    bool hasLevels(int f) const { return cols_.at(static_cast<std::size_t>(f)).isKey; }

    bool isMissing(int row, int f) const;
    // The number in a cell (0 for a missing cell or a text).
    long double number(int row, int f) const;
    Var_arq_ord cell(int row, int f) const;

    // The numbers of a column read as values, one per row (0 where missing), and its missing
    // flags (1 where missing; nullptr when nothing is missing).
    const double* values(int f) const { return cols_.at(static_cast<std::size_t>(f)).valores; }
    const std::uint8_t* missingFlags(int f) const { return cols_.at(static_cast<std::size_t>(f)).faltas; }
    // The decimals of a column read as values, found on first use.
    const DecimaisColuna& decimais(int f) const;

    // Level codes of a factor column: 0 for its smallest key, 1 for the next, ... (numbers in
    // numeric order, texts in byte order); kNoLevel where the cell is missing. The codes of rows
    // from..from+count-1: where the store keeps them, or written into buffer (count codes), which
    // is where a number column's are worked out from the table's numbers as they are asked for.
    const std::uint32_t* levelCodes(int f, std::size_t from, std::size_t count, std::uint32_t* buffer) const;
    std::uint32_t levelCode(int f, std::size_t row) const;
    // For rows from..from+count-1 of a factor column: adds each row's level code times weight to
    // key[row - from], and clears valid[row - from] where the cell is missing.
    void addLevelKeys(int f, std::size_t from, std::size_t count, std::uint64_t weight, std::uint64_t* key, std::uint8_t* valid) const;
    std::uint32_t levelCount(int f) const;
    // The cell holding level k of a factor column.
    Var_arq_ord level(int f, std::uint32_t k) const;

    // Bytes held by the columns (for the memory budget of large tables).
    std::size_t bytesUsed() const;

private:
    class NumberCodes;
    struct Column {
        std::string name;
        std::int8_t tipo = CellNumber;
        bool isKey = false, isValue = false;
        std::vector<double> num;               // numbers, when read as values and copied
        std::vector<std::uint8_t> missing;     // 1 where missing, when copied
        const double* valores = nullptr;       // the numbers read as values (num, or the table's own)
        const std::uint8_t* faltas = nullptr;  // the missing flags; nullptr when nothing is missing
        std::unique_ptr<std::uint32_t[]> code; // level per row, when read as a key from texts or other kinds
        // A number field read as a key: the table's own numbers and missing flags (nullptr when
        // nothing is missing), and the code of each of its levels.
        const double* keyNum = nullptr;
        const std::uint8_t* keyMissing = nullptr;
        std::shared_ptr<const NumberCodes> numberCodes;
        std::vector<double> levelNum;          // the levels of a number column, ascending
        std::vector<std::string> levelText;    // the levels of a text column, in byte order
        mutable std::optional<DecimaisColuna> decimais;   // of the values, once asked for
    };
    void loadValues(const DataTable& table, Column& c, int field);
    void loadLevels(const DataTable& table, Column& c, int field, ProgressoLinhas* progresso);

    std::vector<Column> cols_;
    int rows_ = 0;
};

// Copies the table into the store for the analysis described by the state: the factor fields of
// every model line and the response fields. A table of more than 60 fields is refused with a
// message and Abandona is set; returns false then.
bool Grava_Tab1(AnovaState& st, const DataTable& table, Prompts& msg, TableStore& store, ProgressoLinhas* progresso = nullptr);

} // namespace quorel::anova
