/*
 * Picks a workbook reader by the lowercased file extension and sends its rows to a sink.
 * importSpreadsheetFile runs that read into a SpreadsheetImport, whose finish() then fills the
 * table.
 */
#include "data/import_workbook.h"

#include "data/import_ods.h"
#include "data/import_xls.h"
#include "data/import_xlsb.h"
#include "data/import_xlsx.h"

#include <QFileInfo>

namespace quorel {

void readWorkbook(const QString& path, SheetSink& sink, const ImportLimits& limits) {
    // suffix() is the text after the last dot, so "Data.XLSX" and "old.data.xlsx" both give
    // "xlsx".
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"xlsx" || ext == u"xlsm") return readXlsxSheet(path, sink, limits);
    if (ext == u"xls") return readXlsSheet(path, sink, limits);
    if (ext == u"xlsb") return readXlsbSheet(path, sink, limits);
    if (ext == u"ods") return readOdsSheet(path, sink, limits);
    throw ImportReadError(QStringLiteral("Formato de planilha não reconhecido: %1").arg(path).toStdString());
}

ImportResult importSpreadsheetFile(const QString& path, DataTable& table, const ImportLimits& limits) {
    SpreadsheetImport import(limits);
    readWorkbook(path, import, limits);
    return import.finish(table);
}

} // namespace quorel
