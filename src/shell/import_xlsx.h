#pragma once
// Reader of the first worksheet of an xlsx workbook (Office Open XML), and the package parts it
// shares with the binary xlsb reader.
#include "shell/import_sheet.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace quorel {

// How a workbook package (xlsx or xlsb) keeps its parts: the workbook part's default name, and
// the readers of the workbook (relationship id of its first sheet), the shared strings, the cell
// formats (whether each shows a date) and a worksheet.
struct PackageFormat {
    QString defaultWorkbook;
    std::function<QString(const QByteArray&)> firstSheetId;
    std::function<std::vector<QString>(const QByteArray&)> sharedStrings;
    std::function<std::vector<bool>(const QByteArray&)> dateStyles;
    std::function<Sheet(const QByteArray&, const std::vector<QString>&, const std::vector<bool>&)> worksheet;
};

// Reads the first worksheet of the workbook in the package, in workbook order, through the
// relationships of the package and of the workbook part.
Sheet readPackageSheet(const QString& path, const PackageFormat& format, const ImportLimits& limits);

// Whether a number format code shows a date or a time (d, m, y, h, s outside quoted texts,
// escapes and bracketed colours).
bool isDateFormatCode(const QString& code);
// Whether a built-in number format id is a date or time format.
bool isBuiltinDateFormat(int id);

Sheet readXlsxSheet(const QString& path, const ImportLimits& limits = {});

} // namespace quorel
