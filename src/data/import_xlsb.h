#pragma once
// Reader of the first worksheet of an xlsb workbook: BIFF12 records inside the zip package.
#include "data/import_sheet.h"

#include <QByteArray>

namespace quorel {

class ByteSource;

void readXlsbSheet(const QString& path, SheetSink& sink, const ImportLimits& limits = {});
// The same for a workbook in memory.
void readXlsbBytes(const QByteArray& bytes, SheetSink& sink, const ImportLimits& limits = {});

// The rows of one worksheet part (xl/worksheets/sheetN.bin), read from a source, given the shared
// strings and, for each cell format, how it shows a serial date; bytes is the part's size (a
// hint). Throws ImportReadError on a truncated or malformed record.
void readXlsbWorksheet(ByteSource& source, std::int64_t bytes, const SharedStrings& shared,
                       const std::vector<DateStyle>& dateFormats, SheetSink& sink, const ImportLimits& limits);
// The same held whole.
Sheet parseXlsbWorksheet(const QByteArray& data, const std::vector<QString>& sharedStrings,
                         const std::vector<DateStyle>& dateFormats, const ImportLimits& limits);

} // namespace quorel
