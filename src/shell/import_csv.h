#pragma once
// Import of delimited text (csv) into the data table.
#include "shell/import_sheet.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace quorel {

// The delimiter of a header line: the most frequent of ';', ',', tab and '|', the earlier one
// winning ties; ';' when none occurs.
QChar DetectDelimiter(QStringView line);

// Added to the import message when the text was not UTF-8.
inline constexpr const char* kCsvWindows1252Note = "O arquivo não estava em UTF-8 e foi lido como Windows-1252 (Latin-1).";

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF).
bool isValidUtf8(QByteArrayView bytes);
// Windows-1252 text as Unicode.
QString fromWindows1252(QByteArrayView bytes);

// Replaces the table by the contents of delimited text: field names from the first line, kinds
// from the second (a number makes a numeric field, where ',' counts as '.' only with the
// delimiter ';'), one record per later line with a non-empty item; numeric items that are not
// numbers ('.' or ',' as decimal mark) stay missing. Items are split strictly at the delimiter;
// an item that starts with a double quote may hold the delimiter and line breaks, and a doubled
// double quote inside it stands for one; a double quote elsewhere is dropped; items are trimmed.
// The text is UTF-8 (a byte-order mark is ignored) or, when it is not valid UTF-8, Windows-1252.
// Throws ImportEmptyError when nothing would be imported; the table is then untouched.
ImportResult importCSVText(const QByteArray& bytes, DataTable& table, const ImportLimits& limits = {});
// The same for a file, read in chunks; throws ImportReadError when it cannot be read.
ImportResult importCSV(const QString& path, DataTable& table, const ImportLimits& limits = {});

} // namespace quorel
