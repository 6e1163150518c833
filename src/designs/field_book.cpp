#include "designs/field_book.h"

#include "designs/randomised_design.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"

namespace quorel::designs {

void FieldBookPage::headerLines(ReportSink& out) const {
    out.append(title + "\r\n");
    std::string h = header;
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
    int counter = 15;
    for (int row = 0; row < n; ++row) {
        out.append(rowText(table, row) + empty);
        ++counter;
        if (row + 1 < n && counter % 30 == 0) {
            counter = 0;
            out.append("\r\n\r\n");
            headerLines(out);
        }
    }
}

std::string fmtPlotValue(const DataTable& table, int row, int field, int width) {
    return fmtFixed(table.numberAt(row, field), width, 0) + " ";
}

void createNumericTable(DataTable& table, const std::vector<QString>& names) {
    if (table.active()) table.close();
    table.clearFieldDefs();
    for (const QString& n : names) table.addFieldDef(n, KindNumber, 0);
    table.createTable();
}

} // namespace quorel::designs
