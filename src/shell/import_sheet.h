#pragma once
// Worksheets read from workbook files, and the filling of the data table from them.
// The readers (xlsx, xls, xlsb, ods) turn the first worksheet into a Sheet; importSpreadsheet
// turns a Sheet into the data table. Engine code: no widget, no message box.
#include "shell/command_guard.h"
#include "shell/data_table.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorel {

// A cell as stored in the workbook: its stored number (never its displayed text), a text, or
// nothing. Dates arrive as texts "dd/mm/yyyy" (with " hh:nn:ss" when they hold a time of day);
// booleans as the numbers 1 and 0.
struct SheetCell {
    enum class Type : std::uint8_t { Empty, Number, Text };
    Type type = Type::Empty;
    double number = 0.0;
    QString text;

    static SheetCell ofNumber(double v) { SheetCell c; c.type = Type::Number; c.number = v; return c; }
    static SheetCell ofText(const QString& t) { SheetCell c; c.type = Type::Text; c.text = t; return c; }
};

// One row of a worksheet: its 0-based row number and its cells from column 0 on.
struct SheetRow {
    std::int64_t index = 0;
    std::vector<SheetCell> cells;
};

struct ImportLimits;

// The used rows of a worksheet in ascending row order. Rows that hold nothing may be absent.
struct Sheet {
    std::vector<SheetRow> rows;
    std::int64_t cellCount = 0;
    // Appends a row, keeping the total of stored cells within the limits (else ImportReadError).
    void push(SheetRow&& row, const ImportLimits& limits);
    void push(const SheetRow& row, const ImportLimits& limits);
};

// Bounds every reader keeps to, whatever a file claims.
struct ImportLimits {
    std::int64_t maxMemberBytes = std::int64_t(1) << 30;  // unpacked size of one archive member
    std::int64_t maxRows = 1 << 20;                       // worksheet rows (repeats included)
    int maxColumns = 1024;                                 // columns kept of each row
    std::int64_t maxCells = std::int64_t(1) << 25;         // cells held for one worksheet
};

// A file that cannot be read as the format it is taken for (damaged, truncated, oversized).
class ImportReadError : public CommandError {
public:
    using CommandError::CommandError;
};

// A file that was read but holds nothing to import; the message is the one to show.
class ImportEmptyError : public CommandError {
public:
    using CommandError::CommandError;
};

// Shown when an import yields no field or no record.
inline constexpr const char* kImportNothingMessage = "O arquivo não contém dados para importar.";

// Header columns taken from a worksheet.
inline constexpr int kMaxSheetHeaderColumns = 201;

// Size of the text fields the importers create.
inline constexpr int kImportTextSize = 100;

// Parses a number with '.' as the only decimal mark, optional sign and exponent, blanks around
// it allowed. No thousands separators, no "inf" or "nan".
std::optional<double> parseImportNumber(QStringView text);
// The same after every ',' became '.'.
std::optional<double> parseImportNumberComma(QStringView text);

// A spreadsheet serial date (days since 30/12/1899, the 1900 system) as "dd/mm/yyyy", followed
// by " hh:nn:ss" when it has a time of day or alwaysTime is set.
QString serialDateText(double serial, bool alwaysTime = false);
// An ISO 8601 date or date-time ("2020-12-25", "2020-12-25T10:30:00") as serialDateText would
// give it; the text unchanged when it is not one.
QString isoDateText(const QString& iso);

// The text of a cell as the worksheet displays it (numbers in the general format with the
// given decimal separator), trimmed.
QString sheetCellText(const SheetCell& c, QChar decimalPoint);

// Whether a cell makes a numeric field when it stands in the first data row: a stored number,
// or a text that reads as one with ',' or '.' as decimal mark.
bool sheetCellIsNumber(const SheetCell& c);

// What an import did.
struct ImportResult {
    int columns = 0;
    int records = 0;
    int skippedRows = 0;   // rows with content dropped because their first cell was empty
    int skippedColumns = 0;   // named header columns beyond the 201 a worksheet gives
};

// Replaces the table by the worksheet: header from row 0 (up to the first empty cell, at most
// 201 columns), kinds from row 1 (a number makes a numeric field, anything else a text field of
// size 100), one record per later row whose first cell is not empty. Numeric cells that are
// blank or not numbers are left missing. Throws ImportEmptyError when the sheet has no header
// ("A planilha parece estar vazia ou sem cabeçalhos.") or no record; the table is untouched by
// every failure.
ImportResult importSpreadsheet(const Sheet& sheet, DataTable& table);

// Reads the first worksheet of an xlsx, xls, xlsb or ods file, the format taken from the file's
// extension. Throws ImportReadError when the file cannot be read.
Sheet readWorkbookSheet(const QString& path, const ImportLimits& limits = {});

// readWorkbookSheet followed by importSpreadsheet.
ImportResult importSpreadsheetFile(const QString& path, DataTable& table, const ImportLimits& limits = {});

// Collects an imported table and replaces the data table with it in one step, so that a
// failing import (duplicate names, nothing to import) leaves the table as it was. Texts are cut
// to the field size; the new table counts as modified (rows inserted since its creation).
class ImportBuilder {
public:
    void addField(const QString& name, bool numeric);
    int fieldCount() const { return static_cast<int>(numeric_.size()); }
    bool isNumeric(int f) const { return numeric_[static_cast<std::size_t>(f)]; }
    // Starts a new row with every field missing.
    void beginRow();
    void setText(int f, const QString& text);
    void setNumber(int f, double v);
    // Fills field f from a worksheet cell: numeric fields take the stored number or the number
    // the text gives (else stay missing), text fields the cell's displayed text.
    void setCell(int f, const SheetCell& c, QChar decimalPoint);
    // Removes the row begun last (a row that turned out empty).
    void dropRow();
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Replaces the table and tells how many columns and records it got. Throws ImportEmptyError
    // (kImportNothingMessage) without fields or rows, and the table's own error on a duplicate name.
    ImportResult commit(DataTable& table);

private:
    std::vector<QString> names_;
    std::vector<bool> numeric_;
    std::vector<DataTable::LoadedRow> rows_;
};

} // namespace quorel
