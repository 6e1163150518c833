#pragma once
// The ruled pages shared by the field books of the designs: a title line, a column header
// followed by numbered observation cells, and one row per plot with empty cells under a rule.
#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quorel {
class DataTable;
class ReportSink;
}

namespace quorel::designs {

// Field books of at least this many plots are written under the progress window.
constexpr int kLongFieldBook = 20000;

struct FieldBookPage {
    std::string title;    // the line above the column header
    std::string header;   // the column header up to its observation cells
    int cells = 0;        // observation cells of a row

    // Three blank lines, the title, the header with its cells and the rule.
    void begin(ReportSink& out) const;
    // One row per record of the table in table order: rowText gives the row's values, the
    // empty cells and the rule follow. The first page holds 15 rows, every further one 30,
    // each under the title and the header again. A long one reports its progress and throws
    // OperationCancelled when the user stops it.
    void rows(const DataTable& table, ReportSink& out,
              const std::function<std::string(const DataTable&, int row)>& rowText) const;

private:
    void headerLines(ReportSink& out) const;
};

// Longest name of a factor's field, in bytes of UTF-8.
constexpr std::size_t kMaxFactorNameBytes = 30;
// A factor's name as its field and the field book name it: in upper case by the rules of the
// user's locale ("Adubação" becomes "ADUBAÇÃO"), cut at a character boundary to
// kMaxFactorNameBytes bytes.
QString factorFieldName(const QString& typed);

// A numeric field of a row (from 0) formatted "%<width>.0f" and followed by one blank.
std::string fmtPlotValue(const DataTable& table, int row, int field, int width);

// Replaces the table's structure by numeric fields of the given names and opens it empty.
void createNumericTable(DataTable& table, const std::vector<QString>& names);

} // namespace quorel::designs
