#pragma once
// Reader of the first table of an OpenDocument spreadsheet (content.xml inside the ods package),
// and the import of that table into the data table by its rows.
#include "shell/import_sheet.h"

#include <QByteArray>

namespace quorel {

// The rows of the first table in content.xml, repeated rows and columns expanded within the
// limits (rows that hold nothing are kept once, whatever their repeat count). Throws
// ImportReadError when the XML is malformed or a limit is passed.
Sheet parseOdsContent(const QByteArray& contentXml, const ImportLimits& limits);
// parseOdsContent on the member content.xml of the file.
Sheet readOdsSheet(const QString& path, const ImportLimits& limits = {});

// Replaces the table by the sheet read as an ods table: the first row names the fields (up to
// the first empty name; an empty first name becomes "Coluna1"), the second row decides the kinds,
// every later row with some content becomes a record; numeric cells that are not numbers stay
// missing. Throws ImportEmptyError when nothing would be imported; the table is then untouched.
ImportResult importODS(const Sheet& sheet, DataTable& table);
ImportResult importODSFile(const QString& path, DataTable& table, const ImportLimits& limits = {});

} // namespace quorel
