#pragma once
// Reader of the first worksheet of an xlsx workbook (Office Open XML), and the package parts it
// shares with the binary xlsb reader.
#include "shell/import_sheet.h"

#include <QString>
#include <vector>

namespace quorel {

class ZipReader;

// One relationship of a package part, its target resolved to a member name.
struct PackageRelation {
    QString id;
    QString type;     // the relationship type URI
    QString target;   // member name inside the archive, e.g. "xl/worksheets/sheet1.xml"
};

// Relationships of the part partName (e.g. "xl/workbook.xml"); empty when it has none.
std::vector<PackageRelation> readRelations(const ZipReader& zip, const QString& partName, const ImportLimits& limits);
// The relation with the id, or whose type ends with typeSuffix when id is empty; nullptr if none.
const PackageRelation* findRelation(const std::vector<PackageRelation>& rels, const QString& id,
                                    const QString& typeSuffix = {});

// Whether a number format code shows a date or a time (d, m, y, h, s outside quoted texts,
// escapes and bracketed colours).
bool isDateFormatCode(const QString& code);
// Whether a built-in number format id is a date or time format.
bool isBuiltinDateFormat(int id);

Sheet readXlsxSheet(const QString& path, const ImportLimits& limits = {});

} // namespace quorel
