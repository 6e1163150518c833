/*
 * Writes the ruled pages of a field book into a ReportSink and supplies helpers that the design
 * tables and their books share. begin writes the first title and header. rows then writes one
 * ruled row per table record, repeating the header at page breaks, and steps a progress scope on
 * long tables. fmtPlotValue formats a row's numeric columns. createNumericTable and
 * factorFieldName shape the table that the book is later read from.
 */
#include "designs/field_book.h"

#include "designs/randomised_design.h"
#include "numerics/progress.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace quorel::designs {

void FieldBookPage::headerLines(ReportSink& out) const {
    out.append(title + "\r\n");
    std::string h = header;
    // Each cell heading is its number with three blanks on each side: seven characters for one
    // digit, as wide as an empty cell "|      ".
    for (int j = 1; j <= cells; ++j) h += "   " + std::to_string(j) + "   ";
    out.append(h + "\r\n");
    out.append(std::string(kRule) + "\r\n");
}

void FieldBookPage::begin(ReportSink& out) const {
    out.append("\r\n\r\n\r\n");
    headerLines(out);
}

void FieldBookPage::rows(const DataTable& table, ReportSink& out,
                         const std::function<std::string(const DataTable&, int row)>& rowText) const {
    std::string empty;
    for (int j = 0; j < cells; ++j) empty += "|      ";
    empty += "|\r\n" + std::string(kRule) + "\r\n";
    const int n = table.recordCount();
    // A long field book is written under the progress window and can be stopped there.
    std::optional<ProgressScope> progress;
    if (n >= kLongFieldBook) progress.emplace("Escrevendo o caderno de campo", n);
    // Starting at 15 puts the first break after 15 rows. With n = 50, the header repeats after the
    // 15th and 45th rows, and the last 5 rows follow.
    int counter = 15;
    for (int row = 0; row < n; ++row) {
        if (progress && row % 1024 == 0) progress->step(row);
        out.append(rowText(table, row) + empty);
        ++counter;
        // No header follows the last row, even when that row completes a page.
        if (row + 1 < n && counter % 30 == 0) {
            counter = 0;
            out.append("\r\n\r\n");
            headerLines(out);
        }
    }
}

QString factorFieldName(const QString& typed) {
    return QString::fromStdString(cutUtf8(QLocale().toUpper(typed).toStdString(), kMaxFactorNameBytes));
}

std::string fmtPlotValue(const DataTable& table, int row, int field, int width) {
    const long double v = table.numberAt(row, field);
    // Plot numbers and level codes are whole numbers: written as integers they read exactly as
    // "%.0f" writes them, without its cost on a long field book.
    if (v == std::trunc(v) && std::fabs(v) < 1e15L && !(v == 0 && std::signbit(v)))
        return fmtInt(static_cast<long long>(v), width) + " ";
    return fmtFixed(v, width, 0) + " ";
}

void createNumericTable(DataTable& table, const std::vector<QString>& names) {
    if (table.active()) table.close();
    table.clearFieldDefs();
    for (const QString& n : names) table.addFieldDef(n, KindNumber, 0);
    table.createTable();
}

} // namespace quorel::designs
