#pragma once
// Import of delimited text (csv) into the data table.
#include "data/import_sheet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>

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

// How the text is cut into pieces parsed at the same time. The result never depends on it:
// tests and fuzzing force small pieces to check that.
struct CsvSplit {
    std::size_t pieceBytes = 0;   // 0: chosen from the size of the text and the cores
    unsigned threads = 0;         // 0: the machine's cores
};

// Replaces the table by the contents of delimited text: field names from the first line, kinds
// from the second (a number makes a numeric field, where ',' counts as '.' only with the
// delimiter ';'), one record per later line with a non-empty item; numeric items that are not
// numbers ('.' or ',' as decimal mark) stay missing. Items are split strictly at the delimiter;
// an item that starts with a double quote may hold the delimiter and line breaks, and a doubled
// double quote inside it stands for one; a double quote elsewhere is dropped; items are trimmed.
// A double quote that opens an item and is never closed holds only the rest of its line: the
// record ends with the line, the lines after it are read as records, and the result tells the
// line where the quote opened.
// The text is UTF-8 (a byte-order mark is ignored), UTF-16 (told by its byte-order mark or by
// the zero bytes of its characters) or, when it is neither, Windows-1252.
// Throws ImportEmptyError when nothing would be imported, ImportTooLargeError (kCsvTooLargeMessage)
// when the table would take more memory than limits.maxTableBytes allows; the table is then
// untouched. The text may have up to kMaxFields columns and as many rows as fit in that memory.
ImportResult importCSVText(const QByteArray& bytes, DataTable& table, const ImportLimits& limits = {},
                           const CsvSplit& split = {});
// The same for a file; throws ImportReadError when it cannot be read.
ImportResult importCSV(const QString& path, DataTable& table, const ImportLimits& limits = {});

} // namespace quorel
