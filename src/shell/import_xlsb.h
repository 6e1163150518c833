#pragma once
// Reader of the first worksheet of an xlsb workbook: BIFF12 records inside the zip package.
#include "shell/import_sheet.h"

#include <QByteArray>

namespace quorel {

void readXlsbSheet(const QString& path, SheetSink& sink, const ImportLimits& limits = {});
// The same for a workbook in memory.
void readXlsbBytes(const QByteArray& bytes, SheetSink& sink, const ImportLimits& limits = {});

// The cells of one worksheet part (xl/worksheets/sheetN.bin) given the shared strings and, for
// each cell format, whether it shows a date. Throws ImportReadError on a truncated or malformed
// record.
Sheet parseXlsbWorksheet(const QByteArray& data, const std::vector<QString>& sharedStrings,
                         const std::vector<bool>& dateFormats, const ImportLimits& limits);

} // namespace quorel
