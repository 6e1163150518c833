#pragma once
// Import of delimited text (csv) into the data table.
#include "shell/import_sheet.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace quorel {

// The delimiter of a header line: the most frequent of ';', ',', tab and '|', the earlier one
// winning ties; ';' when none occurs.
QChar DetectDelimiter(QStringView line);

// Splits delimited text into records and items. A field that starts with a double quote is
// quoted: it may hold the delimiter and line breaks, and a doubled double quote inside it stands
// for one. A double quote elsewhere is dropped. Items are trimmed. A quote left open runs to the
// end of the text.
class CsvSplitter {
public:
    CsvSplitter(QStringView text, QChar delimiter) : text_(text), delim_(delimiter) {}
    // The next record's items; false at the end of the text.
    bool next(std::vector<QString>& items);

private:
    QStringView text_;
    QChar delim_;
    qsizetype pos_ = 0;
};

// Replaces the table by the contents of delimited text: field names from the first line, kinds
// from the second (a number makes a numeric field, where ',' counts as '.' only with the
// delimiter ';'), one record per later line with a non-empty item; numeric items that are not
// numbers ('.' or ',' as decimal mark) stay missing. A UTF-8 byte-order mark is ignored.
// Throws ImportEmptyError when nothing would be imported; the table is then untouched.
ImportResult importCSVText(const QByteArray& utf8, DataTable& table, const ImportLimits& limits = {});
// importCSVText on the file's bytes; throws CommandError when it cannot be read.
ImportResult importCSV(const QString& path, DataTable& table, const ImportLimits& limits = {});

} // namespace quorel
