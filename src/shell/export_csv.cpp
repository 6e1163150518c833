#include "shell/export_csv.h"

#include "numerics/report_format.h"
#include "shell/export_spreadsheet.h"
#include "shell/import_sheet.h"
#include "shell/spreadsheet_zip.h"

namespace quorel {

namespace {

QString quoted(const QString& s) {
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}


} // namespace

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
            case ExportCell::Kind::Number: out += QString::fromStdString(fmtGeneral(c.number, ',')); break;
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
