#pragma once
// The package of an xlsx or xlsb workbook: the zip archive's relationships lead from the package
// to the workbook part and from it to the first worksheet, the shared strings and the styles.
// Both readers of the Office Open packages go through it; each supplies the readers of its parts.
#include "data/import_sheet.h"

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

// Throws ImportReadError naming a part of the workbook that is not what it should be.
[[noreturn]] void badWorkbookPart(const QString& part);

} // namespace quorel
