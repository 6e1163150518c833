#include "shell/export_csv.h"

#include "numerics/report_format.h"
#include "shell/atomic_file.h"
#include "shell/export_spreadsheet.h"
#include "shell/import_sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorel {

namespace {

QString quoted(const QString& s) {
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

std::string csvNumberText(double v) {
    std::string text = fmtGeneral(v, '.');
    double back = 0.0;
    if (!std::isfinite(v) || std::from_chars(text.data(), text.data() + text.size(), back).ec != std::errc::result_out_of_range)
        return text;
    // Rounded to 15 digits, the number would pass the largest double and read back as an overflow:
    // its first 15 digits are kept as they are instead (rounded toward zero).
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, std::fabs(v), std::chars_format::scientific, 30).ptr;
    std::string mantissa(digits, digits + 16);   // "d.dddddddddddddd"
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    const std::string exponent(std::find(digits, end, 'e') + 1, end);   // "+308"
    return (v < 0 ? "-" : "") + mantissa + "E" + exponent.substr(0, 1) + std::to_string(std::stoi(exponent.substr(1)));
}

QByteArray csvExportText(const DataTable& table) {
    QString out;
    const int nf = table.fieldCount();
    for (int f = 0; f < nf; ++f) {
        if (f) out += u';';
        const QString& name = table.field(f).name;
        const bool needsQuotes = name.contains(u';') || name.contains(u'"') || name.contains(u'\n') || name.contains(u'\r');
        out += needsQuotes ? quoted(name) : name;
    }
    out += u'\n';
    const int nr = table.recordCount();
    for (int r = 0; r < nr; ++r) {
        for (int f = 0; f < nf; ++f) {
            if (f) out += u';';
            const ExportCell c = exportCell(table, r, f);
            switch (c.kind) {
            case ExportCell::Kind::Null: break;
            case ExportCell::Kind::Number: out += QString::fromStdString(csvNumberText(c.number)).replace(u'.', u','); break;
            case ExportCell::Kind::Date: out += serialDateText(std::floor(c.number)); break;
            case ExportCell::Kind::DateTime: out += serialDateText(c.number, true); break;
            case ExportCell::Kind::Text:
                if (isTextKind(table.field(f).kind)) out += quoted(c.text);
                else out += QString(c.text).replace(u'.', u',');
                break;
            }
        }
        out += u'\n';
    }
    return out.toUtf8();
}

void ExportCSV(const DataTable& table, const QString& path) { saveFileAtomically(path, csvExportText(table)); }

} // namespace quorel
