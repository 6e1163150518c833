#pragma once
// Worksheets read from workbook files, and the filling of the data table from them.
// The readers (xlsx, xls, xlsb, ods) pass the rows of the first worksheet, as they read them, to
// a SheetSink; the import rules are sinks that build the table's columns directly, so that no
// reader holds a whole worksheet of cells. Engine code: no widget, no message box.
#include "shell/command_guard.h"
#include "shell/data_table.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorel {

// A cell as stored in the workbook: its stored number (never its displayed text), a text, or
// nothing. Dates arrive as texts "dd/mm/yyyy" (with " hh:nn:ss" when they hold a time of day);
// booleans as the numbers 1 and 0. A stored number may be NaN or infinite: the import makes it a
// missing value and counts it.
struct SheetCell {
    enum class Type : std::uint8_t { Empty, Number, Text };
    Type type = Type::Empty;
    double number = 0.0;
    QString text;

    static SheetCell ofNumber(double v) { SheetCell c; c.type = Type::Number; c.number = v; return c; }
    static SheetCell ofText(const QString& t) { SheetCell c; c.type = Type::Text; c.text = t; return c; }
};

// One row of a worksheet: its 0-based row number and its cells from column 0 on, up to the
// columns a reader keeps.
struct SheetRow {
    std::int64_t index = 0;
    std::vector<SheetCell> cells;
    // Cells with content beyond the columns kept that follow one another from the first column
    // not kept on, without a gap: how far the row's run of content went on.
    std::int64_t filledBeyond = 0;
    // Every cell with content beyond the columns kept, gaps or not.
    std::int64_t cellsBeyond = 0;
};

// Notes count cells with content from column col on, at or beyond the columns kept (limit), for
// a row whose cells come in ascending column order.
void noteCellsBeyond(SheetRow& row, std::int64_t col, std::int64_t count, int limit);

// Bounds every reader keeps to, whatever a file claims.
struct ImportLimits {
    std::int64_t maxMemberBytes = std::int64_t(4) << 30;  // unpacked size of one archive member
    std::int64_t maxRows = 1 << 20;                       // worksheet rows (repeats included)
    int maxColumns = 1024;                                 // columns kept of each row
    std::int64_t maxCells = std::int64_t(1) << 26;         // cells of the imported table
    // An archive member may unpack to at most this many times its packed size (above 1 MiB);
    // more is a decompression bomb, refused from the sizes the archive declares.
    std::int64_t maxPackingRatio = 200;
    std::int64_t maxFileBytes = std::int64_t(4) << 30;     // a delimited text or xls file
};

// A file that cannot be read as the format it is taken for (damaged, truncated, oversized).
class ImportReadError : public CommandError {
public:
    using CommandError::CommandError;
};

// A file that holds more than the limits allow (a table too large, a member that unpacks to too
// much): a read error whose message is worth showing as it is.
class ImportTooLargeError : public ImportReadError {
public:
    using ImportReadError::ImportReadError;
};

// A file that was read but holds nothing to import; the message is the one to show.
class ImportEmptyError : public CommandError {
public:
    using CommandError::CommandError;
};

// Receives the rows of a worksheet in ascending row order. A row arriving before one already
// received is a damaged file (ImportReadError).
class SheetSink {
public:
    virtual ~SheetSink() = default;
    // A row, standing repeat times from row.index on (rows repeated in an ods table).
    void row(const SheetRow& r, std::int64_t repeat = 1);
    // What the file says of the worksheet's size before its rows (a hint, never trusted as a
    // count): its rows, and the bytes the worksheet takes in the file.
    virtual void expectRows(std::int64_t /*rows*/, std::int64_t /*bytes*/) {}

protected:
    virtual void take(const SheetRow& r, std::int64_t repeat) = 0;

private:
    std::int64_t next_ = 0;
};

// The used rows of a worksheet in ascending row order, held whole (small sheets and tests).
// Rows that hold nothing may be absent.
struct Sheet {
    std::vector<SheetRow> rows;
    std::int64_t cellCount = 0;
    // Appends a row, keeping the total of stored cells within the limits (else ImportReadError).
    void push(SheetRow&& row, const ImportLimits& limits);
    void push(const SheetRow& row, const ImportLimits& limits);
};

// A sink that keeps the rows in a Sheet, repeats expanded within the limits.
class SheetCollector : public SheetSink {
public:
    SheetCollector(Sheet& sheet, const ImportLimits& limits) : sheet_(sheet), limits_(limits) {}

protected:
    void take(const SheetRow& r, std::int64_t repeat) override;

private:
    Sheet& sheet_;
    ImportLimits limits_;
};

// Shown when an import yields no field or no record.
inline constexpr const char* kImportNothingMessage = "O arquivo não contém dados para importar.";
// Shown when the spreadsheet rules find no header.
inline constexpr const char* kImportNoHeaderMessage = "A planilha parece estar vazia ou sem cabeçalhos.";
// Shown when a table would pass the limits.
inline constexpr const char* kImportTooLargeMessage = "Planilha grande demais para importar.";

// Header columns taken from a worksheet.
inline constexpr int kMaxSheetHeaderColumns = 201;

// Size of the text fields the importers create.
inline constexpr int kImportTextSize = 100;

// Asks the system to back a large block with huge pages before it is first touched: filling
// millions of values then costs a few hundred page faults instead of hundreds of thousands.
void adviseHugePages(void* data, std::size_t bytes);

// Parses a number with '.' as the only decimal mark, optional sign and exponent, blanks around
// it allowed. No thousands separators, no "inf" or "nan", nothing beyond the range of a double.
std::optional<double> parseImportNumber(QStringView text);
std::optional<double> parseImportNumber(QByteArrayView ascii);
// The same after every ',' became '.'.
std::optional<double> parseImportNumberComma(QStringView text);
std::optional<double> parseImportNumberComma(QByteArrayView ascii);
// Whether a text stands for a number that is not finite: NaN or infinity spelled "nan", "inf"
// or "infinity" in any case with an optional sign, or a number written beyond the range of a
// double ("1e999"); ',' counts as '.'.
bool spellsNonFiniteNumber(QStringView text);
bool spellsNonFiniteNumber(QByteArrayView ascii);


// A date-time held as days since 30/12/1899 (the data file's date kinds) as "dd/mm/yyyy",
// followed by " hh:nn:ss" when it has a time of day or alwaysTime is set.
QString serialDateText(double serial, bool alwaysTime = false);
// An ISO 8601 date or date-time ("2020-12-25", "2020-12-25T10:30:00") as serialDateText would
// give it; the text unchanged when it is not one.
QString isoDateText(const QString& iso);
// A count of seconds as "hh:nn:ss" (hours beyond 24 as they come, a '-' before a negative count).
QString clockText(long long seconds, bool wholeHours = true);

// How the number format of a workbook cell shows its serial date.
enum class DateStyle : std::uint8_t {
    None,       // not a date: the number stands
    Date,       // a date (its time of day follows when it has one)
    DateTime,   // a date and a time of day
    Time,       // a time of day only
    Elapsed,    // elapsed time ([h]:mm:ss): hours go beyond 24
};
// The style of a number format code: d and y show a date, h and s (and AM/PM) a time, m a month
// or, beside h or s, minutes; [h], [m] or [s] elapsed time. Quoted texts, escaped characters and
// other bracketed parts (colours, locales, conditions) count for nothing.
DateStyle formatDateStyle(const QString& code);
// The style of a built-in number format.
DateStyle builtinDateStyle(int id);
// A workbook's serial date as its format shows it. In the 1900 date system serial 1 is
// 01/01/1900 and 1900 counts as a leap year, as in the program that defined the system: serials
// below 60 (0 and below included: 0 is 31/12/1899, -1 is 30/12/1899) are one day later than their
// count from 30/12/1899, 60 is the 29/02/1900 that never was, and a serial from 0 to below 1 shown
// with a date and a time is only that time. In the 1904 system serial 0 is
// 01/01/1904. Time styles give "hh:nn:ss"; dates "dd/mm/yyyy", with " hh:nn:ss" when they have a
// time of day.
QString workbookDateText(double serial, DateStyle style, bool date1904 = false);

// The text of an error value of a cell (binary workbooks code them in one byte).
QString spreadsheetErrorText(std::uint8_t code);
// An RK number of the binary workbooks: a 30-bit integer or the high 30 bits of a double,
// divided by 100 when its lowest bit is set.
double rkNumber(std::uint32_t rk);

// The text of a cell as the worksheet displays it (numbers in the general format with the
// given decimal separator), trimmed; empty for a number that is not finite.
QString sheetCellText(const SheetCell& c, QChar decimalPoint);

// Cells with content of a row from the given column on, those beyond the columns a reader kept
// included.
std::int64_t sheetValuesFrom(const SheetRow& row, std::size_t column);

// Whether a cell makes a numeric field when it stands in the first data row: a stored number,
// or a text that reads as one with ',' or '.' as decimal mark.
bool sheetCellIsNumber(const SheetCell& c);

// The shared strings of a workbook, held compactly as UTF-8 (a worksheet may refer to millions).
// Each text is kept up to kMaxChars characters: cells only need their first bytes.
class SharedStrings {
public:
    static constexpr qsizetype kMaxChars = 4096;
    static constexpr std::size_t kMaxCount = std::size_t(1) << 24;
    static constexpr std::size_t kMaxBytes = std::size_t(1) << 30;
    // Throws ImportReadError beyond kMaxCount strings or kMaxBytes of text.
    void add(QStringView text);
    std::size_t size() const { return ends_.size(); }
    // The text of string i; ImportReadError when there is none.
    QString at(std::size_t i) const;

private:
    std::string utf8_;
    std::vector<std::uint64_t> ends_;
};

// What an import did.
struct ImportResult {
    int columns = 0;
    int records = 0;
    int skippedRows = 0;      // rows with content dropped because their first cell was empty
    std::int64_t skippedColumns = 0;   // named header columns beyond the 201 a worksheet gives
    std::int64_t nonFinite = 0;   // NaN or infinite values read as missing values
    std::int64_t cutTexts = 0;    // texts longer than a text field holds, cut to its size
    std::int64_t textsInNumbers = 0;   // texts in a numeric field that are no number, left missing
    std::int64_t droppedValues = 0;    // values of the rows beyond the columns of the header
    bool windows1252 = false;     // delimited text that was not UTF-8, read as Windows-1252
    // Delimited text: quotes that opened an item and were never closed (each item then held the
    // rest of its line), and the line (from 1) where the first of them opened.
    std::int64_t unclosedQuotes = 0;
    std::int64_t unclosedQuoteLine = 0;
};

// The lines an import message adds after its first line: skipped rows and columns, values beyond
// the header's columns, quotes never closed, texts cut to the field size, texts in numeric
// fields, values that were not finite. Each line starts with a line break.
QString importNotes(const ImportResult& r);

// Replaces the table by the columns an import made: field i named names[i], a number field when
// numeric[i] (its column holding finite numbers only), else a text field of kImportTextSize, and
// rows records, all inserted since the table's creation (the table counts as modified). Throws
// ImportEmptyError (kImportNothingMessage) without fields or records, and the table's own error
// on a duplicate name (names differ without regard to case); the table is untouched by either.
void loadImportedColumns(DataTable& table, const std::vector<QString>& names, const std::vector<bool>& numeric,
                         std::vector<DataTable::Column>&& columns, std::size_t rows);

// Collects an imported table column by column and replaces the data table with it in one step,
// so that a failing or cancelled import leaves the table as it was. Texts are cut to the field
// size and equal texts share their storage; numbers that are not finite become missing values
// and are counted. The new table counts as modified (rows inserted since its creation).
class ImportBuilder {
public:
    explicit ImportBuilder(const ImportLimits& limits = {});
    ~ImportBuilder();
    ImportBuilder(const ImportBuilder&) = delete;
    ImportBuilder& operator=(const ImportBuilder&) = delete;

    void addField(const QString& name, bool numeric);
    int fieldCount() const { return static_cast<int>(numeric_.size()); }
    bool isNumeric(int f) const { return numeric_[static_cast<std::size_t>(f)]; }
    // Tells how many rows the input is expected to give (a hint: more or fewer may come) and how
    // many bytes it has; the columns are then made that long at once.
    void expectRows(std::int64_t rows, std::int64_t inputBytes);
    // Starts a new row with every field missing. Throws ImportReadError (kImportTooLargeMessage)
    // when the table would hold more cells than the limits allow.
    void beginRow();
    // Adds times copies of the row begun last, checked against the limits before anything grows.
    void repeatRow(std::int64_t times);
    void setText(int f, const QString& text);
    void setNumber(int f, double v);
    // Fills a numeric field from a text: the number it gives (',' as '.'), else missing; a text
    // that stands for NaN or infinity is counted, and so is any other text that is not blank.
    void setNumberText(int f, QStringView text);
    // Fills field f from a worksheet cell: numeric fields take the stored number or the number
    // the text gives (else stay missing), text fields the cell's displayed text.
    void setCell(int f, const SheetCell& c, QChar decimalPoint);
    // Removes the row begun last (a row that turned out empty).
    void dropRow();
    std::int64_t rowCount() const { return rows_; }
    std::int64_t nonFiniteCount() const { return nonFinite_; }
    // Counts a value that was not finite and was left missing.
    void countNonFinite() { ++nonFinite_; }
    // Counts values of the row begun last that stand beyond the fields and were left out.
    void countDropped(std::int64_t values) { dropped_ += values; droppedInRow_ += values; }
    // Replaces the table and tells how many columns and records it got. Throws ImportEmptyError
    // (kImportNothingMessage) without fields or rows, and the table's own error on a duplicate name.
    ImportResult commit(DataTable& table);

private:
    struct Column;
    QString intern(const QString& text);
    ImportLimits limits_;
    std::vector<QString> names_;
    std::vector<bool> numeric_;
    std::vector<std::unique_ptr<Column>> columns_;
    std::int64_t rows_ = 0;
    std::int64_t nonFinite_ = 0;
    std::int64_t cutTexts_ = 0;
    std::int64_t cutInRow_ = 0;   // of them, in the row begun last
    std::int64_t textsInNumbers_ = 0;
    std::int64_t textsInRow_ = 0;   // of them, in the row begun last
    std::int64_t dropped_ = 0;
    std::int64_t droppedInRow_ = 0;   // of them, in the row begun last
    std::int64_t expectedRows_ = 0;
    std::int64_t inputBytes_ = 0;
    QSet<QString> interned_;
};

// The rules of ImportSpreadsheet as a sink: header from row 0 (up to the first empty cell, at
// most 201 columns), kinds from row 1 (a number makes a numeric field, anything else a text field
// of size 100), one record per later row whose first cell is not empty. Numeric cells that are
// blank or not numbers are left missing.
class SpreadsheetImport : public SheetSink {
public:
    explicit SpreadsheetImport(const ImportLimits& limits = {});
    void expectRows(std::int64_t rows, std::int64_t bytes) override { builder_.expectRows(rows - 1, bytes); }
    // Replaces the table. Throws ImportEmptyError when the sheet had no header
    // (kImportNoHeaderMessage) or no record; the table is untouched by every failure.
    ImportResult finish(DataTable& table);

protected:
    void take(const SheetRow& r, std::int64_t repeat) override;

private:
    void defineFields(const SheetRow* kinds);
    void dataRow(const SheetRow& r, std::int64_t repeat);
    ImportBuilder builder_;
    int maxColumns_;
    QChar point_;
    SheetRow header_;
    int columns_ = 0;
    std::int64_t extraColumns_ = 0;
    bool sawFirst_ = false;
    bool defined_ = false;
    int skipped_ = 0;
};

// Replaces the table by the worksheet by the rules of SpreadsheetImport.
ImportResult importSpreadsheet(const Sheet& sheet, DataTable& table);

// Passes the first worksheet of an xlsx, xls, xlsb or ods file to the sink, the format taken
// from the file's extension. Throws ImportReadError when the file cannot be read.
void readWorkbook(const QString& path, SheetSink& sink, const ImportLimits& limits = {});

// readWorkbook into SpreadsheetImport: the workbook file replaces the table.
ImportResult importSpreadsheetFile(const QString& path, DataTable& table, const ImportLimits& limits = {});

} // namespace quorel
