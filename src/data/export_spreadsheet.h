#pragma once
// Export of the data table to workbooks (xlsx through libxlsxwriter, ods through our own zip and
// XML writer) and the reading of table values by field kind that every exporter shares.
#include "data/data_table.h"

#include <QString>

namespace quorel {

// A value of the table as an exporter writes it.
struct ExportCell {
    enum class Kind { Null, Number, Date, DateTime, Text };
    Kind kind = Kind::Null;
    double number = 0.0;   // the number, or the date as days since 30/12/1899
    QString text;
};

// The value of field f in row r by its kind: kinds 2 to 4, 6 and 7 as numbers, 9 as a date,
// 11 as a date and time, every other kind as the field's text; null as Null.
ExportCell exportCell(const DataTable& table, int row, int f);

enum class SpreadsheetFormat { Xlsx, Ods };

// Writes the table to a workbook with one worksheet "Dados": the field names in bold in the
// first row, then one row per record; numbers as numbers, dates as dates shown "dd/mm/yyyy",
// other values as texts, nulls as empty cells. The file is replaced atomically. Throws
// CommandError on failure.
void ExportSpreadsheet(const DataTable& table, const QString& path, SpreadsheetFormat format);

// The content.xml of the ods export.
QByteArray odsContentXml(const DataTable& table);

} // namespace quorel
