#pragma once
// The import of a workbook file: the reader is picked by the file's extension (xlsx and xlsm,
// xls, xlsb, ods), and the rows of its first worksheet go to a sink.
#include "data/import_sheet.h"

#include <QString>

namespace quorel {

// Passes the first worksheet of an xlsx, xls, xlsb or ods file to the sink, the format taken
// from the file's extension. Throws ImportReadError when the file cannot be read.
void readWorkbook(const QString& path, SheetSink& sink, const ImportLimits& limits = {});

// readWorkbook into SpreadsheetImport: the workbook file replaces the table.
ImportResult importSpreadsheetFile(const QString& path, DataTable& table, const ImportLimits& limits = {});

} // namespace quorel
