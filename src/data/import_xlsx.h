#pragma once
// Reader of the first worksheet of an xlsx workbook (Office Open XML).
#include "data/import_sheet.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace quorel {

class ByteSource;

void readXlsxSheet(const QString& path, SheetSink& sink, const ImportLimits& limits = {});
// The same for a workbook in memory.
void readXlsxBytes(const QByteArray& bytes, SheetSink& sink, const ImportLimits& limits = {});
// One worksheet part (xl/worksheets/sheetN.xml) given the shared strings and the date styles of
// the cell formats, held whole or read from a source.
void readXlsxWorksheet(QByteArrayView xml, const std::vector<QString>& sharedStrings, SheetSink& sink,
                       const ImportLimits& limits = {}, const std::vector<DateStyle>& dateStyles = {});
void readXlsxWorksheet(ByteSource& xml, const std::vector<QString>& sharedStrings, SheetSink& sink,
                       const ImportLimits& limits = {}, const std::vector<DateStyle>& dateStyles = {});

} // namespace quorel
