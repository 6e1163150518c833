/*
 * Turns the data table into semicolon-separated text with decimal commas. csvExportText walks the
 * fields, then the rows, and asks exportCell for each cell's kind. Numbers go through
 * csvNumberText, which builds the general form from the shortest round-trip digits that
 * std::to_chars gives. ExportCSV only passes the finished bytes to the atomic file writer.
 */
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

// Wraps the text in double quotes and doubles each inner quote, so a"b becomes "a""b".
QString quoted(const QString& s) {
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

std::string csvNumberText(double v) {
    if (!std::isfinite(v)) return fmtGeneral(v, '.');
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    // The digits and the exponent of the shortest text that reads back as v.
    char buf[64];
    const char* const begin = buf;
    // The shortest scientific text of |v| drives the rest: "1.2345e+02" for 123.45 gives digits
    // "12345" and exponent 2, while "1e+02" has no point, so its digits are only "1".
    const char* const end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific).ptr;
    const char* const e = std::find(begin, end, 'e');
    std::string digits(1, buf[0]);
    if (e - begin > 2) digits.append(begin + 2, e);   // the digits after "d."
    int exponent = 0;
    // from_chars accepts a '-' but not a '+', so only a '+' sign is stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    // The form of the general format: scientific below 1e-5 and from 15 digits before the point on
    // (or as many as the number has), else fixed.
    const auto p = static_cast<int>(digits.size());
    std::string text = v < 0 ? "-" : "";
    if (std::fabs(v) < 0.00001 || exponent >= std::max(15, p)) {
        text += digits.substr(0, 1);
        if (p > 1) text += '.' + digits.substr(1);
        text += (exponent < 0 ? "E-" : "E+") + std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        // A negative exponent puts zeros after "0.": 0.0025 (digits 25, exponent -3) gives
        // "0.0025".
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= p) {
        // All digits lie before the point and zeros pad the rest: 100 (digits 1, exponent 2) gives
        // "100".
        text += digits + std::string(static_cast<std::size_t>(exponent + 1 - p), '0');
    } else {
        // The point falls inside the digits: 123.45 is split after exponent + 1 = 3 digits.
        text += digits.substr(0, static_cast<std::size_t>(exponent) + 1) + '.' + digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    return text;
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
            // The '.' from csvNumberText becomes a decimal comma. Date fields drop the fraction of
            // the day; DateTime passes it on with the flag set.
            case ExportCell::Kind::Number: out += QString::fromStdString(csvNumberText(c.number)).replace(u'.', u','); break;
            case ExportCell::Kind::Date: out += serialDateText(std::floor(c.number)); break;
            case ExportCell::Kind::DateTime: out += serialDateText(c.number, true); break;
            case ExportCell::Kind::Text:
                // Text from a text field is always quoted; text read from a field of another kind
                // only gets the decimal comma.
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
