#pragma once
// Export of the data table to delimited text.
#include "shell/data_table.h"

#include <QByteArray>
#include <QString>
#include <string>

namespace quorel {

// The table as UTF-8 text without byte-order mark, lines ended by a line feed: a header of the
// field names joined by ';', then one line per record, fields joined by ';'. Null fields are
// empty; texts are wrapped in double quotes with inner double quotes doubled; dates are
// "dd/mm/yyyy" ("dd/mm/yyyy hh:nn:ss" with a time); numbers are written as csvNumberText gives
// them, with a decimal comma. A field name is quoted only when it holds ';', a double quote or a line break.
QByteArray csvExportText(const DataTable& table);

// A number as the csv export writes it, with '.' as the decimal mark: the general form with the
// fewest significant digits that read back as the same double (at least 15 in the choice between
// the fixed and the scientific form, so 100 stays "100"; 0.3 is "0.3", 0.1 + 0.2 is
// "0.30000000000000004"), negative zero as "-0".
std::string csvNumberText(double v);

// Writes csvExportText to the file, replacing it atomically. Throws CommandError on failure.
void ExportCSV(const DataTable& table, const QString& path);

} // namespace quorel
