#pragma once
// Reader of the first worksheet of an xlsx workbook (Office Open XML), and the package parts it
// shares with the binary xlsb reader.
#include "shell/import_sheet.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace quorel {

class ByteSource;
class ZipReader;

// How a workbook package (xlsx or xlsb) keeps its parts: the workbook part's default name, and
// the readers of the workbook (relationship id of its first sheet), the shared strings, the cell
// formats (how each shows a serial date) and a worksheet (passed to a sink as it is read; bytes is
// the unpacked size its part declares).
struct PackageFormat {
    QString defaultWorkbook;
    std::function<QString(const QByteArray&)> firstSheetId;
    std::function<void(ByteSource&, SharedStrings&)> sharedStrings;
    std::function<std::vector<DateStyle>(const QByteArray&)> dateStyles;
    std::function<void(ByteSource&, std::int64_t bytes, const SharedStrings&, const std::vector<DateStyle>&, SheetSink&)> worksheet;
};

// Reads the first worksheet of the workbook in the package, in workbook order, through the
// relationships of the package and of the workbook part.
void readPackageSheet(const ZipReader& zip, const PackageFormat& format, SheetSink& sink, const ImportLimits& limits);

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
