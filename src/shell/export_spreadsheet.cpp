/*
 * Writes the data table as an xlsx or ods workbook and builds the whole file in memory before it
 * is saved atomically. exportCell sorts each cell into null, number, date, date-time or text, and
 * both writers and the csv export follow that sorting. For xlsx, libxlsxwriter writes into a
 * temporary directory under C numeric conventions. When some number would not survive 16
 * significant digits, the archive is reopened and exactNumbers rewrites the worksheet's values.
 * For ods, content.xml is written with QXmlStreamWriter and zipped with a manifest.
 */
#include "shell/export_spreadsheet.h"

#include "shell/atomic_file.h"
#include "shell/command_guard.h"
#include "shell/import_sheet.h"
#include "shell/spreadsheet_zip.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <xlsxwriter.h>

#include <charconv>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace quorel {

namespace {

// The shortest text that reads back as the same double.
QString shortestNumber(double v) {
    // std::to_chars without a format gives the shortest text that parses back to the same double,
    // for example 0.30000000000000004 for 0.1 + 0.2.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// Characters XML 1.0 cannot hold are left out of texts.
QString xmlSafe(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Keeps tab, line feed, carriage return and everything from U+0020 up except U+FFFE and
        // U+FFFF. Surrogate halves pass, so characters outside the basic plane survive.
        if (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r') {
            if (u != 0xFFFE && u != 0xFFFF) out += c;
        }
    }
    return out;
}

// Row and column (0-based) of a cell reference such as "AB12"; false when it is not one.
bool parseCellRef(QByteArrayView ref, int& row, int& col) {
    qsizetype i = 0;
    col = 0;
    // Reads at most three capital letters in bijective base 26. In "AB12", A gives 1 and then B
    // gives 1 × 26 + 2 = 28; after the decrements below that is column 27 and row 11.
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3; ++i) col = col * 26 + (ref[i] - 'A' + 1);
    bool ok = false;
    row = ref.sliced(i).toInt(&ok);
    --col;
    --row;
    // False when no letter came first, the rest is not a whole number, or the row number is below
    // 1.
    return i > 0 && ok && row >= 0;
}

// libxlsxwriter writes numbers with 16 significant digits, which does not always give the same
// double back; the worksheet's number cells get the shortest exact text of the table's value.
QByteArray exactNumbers(const QByteArray& xml, const DataTable& table) {
    QByteArray out;
    out.reserve(xml.size() + xml.size() / 8);
    static const QByteArray open("<c r=\"");
    qsizetype pos = 0;
    for (;;) {
        const qsizetype c = xml.indexOf(open, pos);
        if (c < 0) break;
        const qsizetype refEnd = xml.indexOf('"', c + open.size());
        const qsizetype tagEnd = refEnd < 0 ? -1 : xml.indexOf('>', refEnd);
        if (tagEnd < 0) break;
        const QByteArrayView tag(xml.constData() + c, tagEnd - c);
        int row = 0, col = 0;
        // A cell counts as a number cell when it has no t attribute, a <v> right after its tag,
        // and a reference inside the records. Cells typed by a t attribute, such as strings, are
        // left alone. Sheet row 0 (0-based) holds the field names, so sheet row n maps to table
        // row n - 1.
        const bool numberCell = !tag.contains(" t=\"") && QByteArrayView(xml).sliced(tagEnd + 1).startsWith("<v>") &&
                                parseCellRef(QByteArrayView(xml).sliced(c + open.size(), refEnd - c - open.size()), row, col) &&
                                row >= 1 && row <= table.recordCount() && col < table.fieldCount();
        const qsizetype vEnd = numberCell ? xml.indexOf("</v>", tagEnd) : -1;
        if (vEnd < 0) {
            out += QByteArrayView(xml).sliced(pos, tagEnd + 1 - pos);
            pos = tagEnd + 1;
            continue;
        }
        const ExportCell cell = exportCell(table, row - 1, col);
        // tagEnd + 4 copies the '>' and the three characters of "<v>". The value then comes either
        // from the table's shortest text or from the original. pos stops at "</v>", so the closing
        // tag goes out with the next slice.
        out += QByteArrayView(xml).sliced(pos, tagEnd + 4 - pos);
        if (cell.kind != ExportCell::Kind::Text && cell.kind != ExportCell::Kind::Null && std::isfinite(cell.number))
            out += shortestNumber(cell.number).toLatin1();
        else
            out += QByteArrayView(xml).sliced(tagEnd + 4, vEnd - tagEnd - 4);
        pos = vEnd;
    }
    out += QByteArrayView(xml).sliced(pos);
    return out;
}

// A date of the table (days since 30/12/1899) as a serial of the workbooks' 1900 date system,
// which counts a 29/02/1900: dates before March 1900 are one less there (30/12/1899 is -1).
double workbookSerial(double days) { return days < 61 ? days - 1 : days; }

// libxlsxwriter formats numbers with printf, which follows LC_NUMERIC: the workbook must get
// '.' whatever the user's locale. Holds the C numeric conventions on this thread.
class CNumericScope {
public:
    // newlocale builds a locale object with the C numeric conventions, and uselocale makes it this
    // thread's locale and returns the one it replaces. If newlocale fails, nothing changes and
    // numbers follow the current locale.
    CNumericScope() : c_(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_) old_ = uselocale(c_);
    }
    // The previous locale is restored before the C one is freed; freeing first would leave the
    // thread on a freed locale.
    ~CNumericScope() {
        if (c_) {
            uselocale(old_);
            freelocale(c_);
        }
    }
    // Not copyable, because two copies would each restore and free the same locale.
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t c_;
    locale_t old_ = nullptr;
};

// Every failure while building a file leaves through CommandError, with the message converted by
// toStdString.
[[noreturn]] void exportFailure(const QString& what) { throw CommandError(what.toStdString()); }

QByteArray xlsxBytes(const DataTable& table) {
    // The temporary directory and the workbook in it are removed when dir goes out of scope, after
    // the bytes have been read into memory.
    QTemporaryDir dir;
    if (!dir.isValid()) exportFailure(QStringLiteral("Não foi possível criar um arquivo temporário."));
    const QString tmp = dir.filePath(QStringLiteral("export.xlsx"));
    // Declared before workbook_new, so every library call up to workbook_close, where the file is
    // written, uses '.' as the decimal mark.
    CNumericScope cNumeric;
    lxw_workbook* wb = workbook_new(QFile::encodeName(tmp).constData());
    if (!wb) exportFailure(QStringLiteral("Não foi possível criar a pasta de trabalho."));
    // The only worksheet; the rewrite below patches xl/worksheets/sheet1.xml as its file.
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Dados");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");

    bool inexact = false;   // a number that 16 significant digits do not give back
    lxw_error err = LXW_NO_ERROR;
    // Keeps only the first error. Later calls still run, but once an error is set the record loop
    // stops before the next row.
    const auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR) err = e;
    };
    const int nf = table.fieldCount();
    for (int f = 0; f < nf; ++f)
        check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(f), table.field(f).name.toUtf8().constData(), bold));
    const int nr = table.recordCount();
    for (int r = 0; r < nr && err == LXW_NO_ERROR; ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (int f = 0; f < nf; ++f) {
            const ExportCell c = exportCell(table, r, f);
            const auto col = static_cast<lxw_col_t>(f);
            switch (c.kind) {
            case ExportCell::Kind::Number:
                if (std::isfinite(c.number)) {
                    check(worksheet_write_number(ws, row, col, c.number, nullptr));
                    // One inexact number is enough to need the rewrite, so the probe stops after
                    // the first. Under the C scope, '%.16G' and strtod both use '.': 0.1 + 0.2
                    // prints as 0.3000000000000000, reads back as 0.3 and sets the flag.
                    if (!inexact) {
                        char buf[40];
                        std::snprintf(buf, sizeof buf, "%.16G", c.number);
                        inexact = std::strtod(buf, nullptr) != c.number;
                    }
                }
                break;
            case ExportCell::Kind::Date:
            case ExportCell::Kind::DateTime:
                // Dates and date-times share the dd/mm/yyyy display, and the fraction of the day
                // stays in the value. Non-finite numbers and empty texts leave the cell blank.
                if (std::isfinite(c.number)) check(worksheet_write_number(ws, row, col, workbookSerial(c.number), date));
                break;
            case ExportCell::Kind::Text:
                if (!c.text.isEmpty()) check(worksheet_write_string(ws, row, col, xmlSafe(c.text).toUtf8().constData(), nullptr));
                break;
            case ExportCell::Kind::Null:
                break;
            }
        }
    }
    // Closing writes the file. Its error joins the others, and any error stops the export with its
    // numeric code.
    check(workbook_close(wb));
    if (err != LXW_NO_ERROR)
        exportFailure(QStringLiteral("Erro ao gravar a pasta de trabalho (código %1).").arg(static_cast<int>(err)));
    QFile file(tmp);
    if (!inexact) {
        if (!file.open(QIODevice::ReadOnly)) exportFailure(file.errorString());
        return file.readAll();
    }
    ZipReader zip(tmp);
    std::vector<ZipEntry> entries;
    for (const QString& name : zip.names()) {
        // Every entry is read in full and the archive is rebuilt in the order names() gives; only
        // the worksheet's content changes.
        QByteArray data = zip.read(name, std::numeric_limits<std::int64_t>::max());
        if (name == u"xl/worksheets/sheet1.xml") data = exactNumbers(data, table);
        entries.push_back({name, std::move(data), false});
    }
    return buildZip(entries);
}

// One paragraph of a text. Readers of the format collapse runs of blanks and drop those that
// begin a paragraph, so every space that does not stand alone between two other characters is
// written as <text:s/> (text:c counting a run), and every tab as <text:tab/>.
void writeParagraph(QXmlStreamWriter& w, const QString& line) {
    w.writeStartElement(QStringLiteral("text:p"));
    QString run;
    const auto flush = [&] {
        if (!run.isEmpty()) w.writeCharacters(run);
        run.clear();
    };
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = line[i];
        if (c == u' ') {
            qsizetype j = i;
            while (j < n && line[j] == u' ') ++j;
            qsizetype spaces = j - i;
            // A run keeps one plain space only when it follows a character other than a tab and
            // does not end the line. So "a  b" becomes "a ", then <text:s/>, then "b", and two
            // leading spaces become <text:s text:c="2"/>.
            if (i > 0 && line[i - 1] != u'\t' && j < n) {
                run += u' ';
                --spaces;
            }
            if (spaces > 0) {
                flush();
                w.writeEmptyElement(QStringLiteral("text:s"));
                if (spaces > 1) w.writeAttribute(QStringLiteral("text:c"), QString::number(spaces));
            }
            i = j;
        } else if (c == u'\t') {
            flush();
            w.writeEmptyElement(QStringLiteral("text:tab"));
            ++i;
        } else {
            run += c;
            ++i;
        }
    }
    flush();
    w.writeEndElement();
}

void textCell(QXmlStreamWriter& w, const QString& text, const char* style = nullptr) {
    w.writeStartElement(QStringLiteral("table:table-cell"));
    if (style) w.writeAttribute(QStringLiteral("table:style-name"), QString::fromLatin1(style));
    w.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("string"));
    // Each line between line feeds becomes its own paragraph, so an empty text still writes one
    // empty paragraph.
    for (const QString& line : xmlSafe(text).split(u'\n')) writeParagraph(w, line);
    w.writeEndElement();
}

QByteArray odsBytes(const DataTable& table) {
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
        " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>\n";
    // The mimetype entry comes first, as the OpenDocument package format requires, and it is the
    // only entry built with the third field set.
    return buildZip({
        {QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.spreadsheet"), true},
        {QStringLiteral("META-INF/manifest.xml"), manifest, false},
        {QStringLiteral("content.xml"), odsContentXml(table), false},
    });
}

} // namespace

// A null cell returns the default ExportCell. Number fields always give Number. For kinds 2, 3, 4,
// 7, 9 and 11, a value counts as numeric only when it is held as raw bytes of exactly
// fixedKindSize(kind) bytes; 9 reads as Date and 11 as DateTime. Everything else, including raw
// bytes of another length, falls back to Text through textAt.
ExportCell exportCell(const DataTable& table, int row, int f) {
    ExportCell c;
    if (table.isNullAt(row, f)) return c;
    const int kind = table.field(f).kind;
    if (kind == KindNumber) {
        c.kind = ExportCell::Kind::Number;
        c.number = table.numberAt(row, f);
        return c;
    }
    if (kind == 2 || kind == 3 || kind == 4 || kind == 7 || kind == 9 || kind == 11) {
        const Value v = table.valueAt(row, f);
        if (std::holds_alternative<QByteArray>(v) && std::get<QByteArray>(v).size() == fixedKindSize(kind)) {
            c.kind = kind == 9 ? ExportCell::Kind::Date : kind == 11 ? ExportCell::Kind::DateTime : ExportCell::Kind::Number;
            c.number = table.numberAt(row, f);
            return c;
        }
    }
    c.kind = ExportCell::Kind::Text;
    c.text = table.textAt(row, f);
    return c;
}

// Writes the ods content part: namespace declarations, the automatic styles, then one table named
// Dados with a header row and one row per record.
QByteArray odsContentXml(const DataTable& table) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("office:document-content"));
    w.writeAttribute(QStringLiteral("xmlns:office"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0"));
    w.writeAttribute(QStringLiteral("xmlns:style"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0"));
    w.writeAttribute(QStringLiteral("xmlns:text"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0"));
    w.writeAttribute(QStringLiteral("xmlns:table"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0"));
    w.writeAttribute(QStringLiteral("xmlns:fo"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"));
    w.writeAttribute(QStringLiteral("xmlns:number"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"));
    w.writeAttribute(QStringLiteral("office:version"), QStringLiteral("1.2"));

    // Styles: the date display "dd/mm/yyyy" and the bold header.
    w.writeStartElement(QStringLiteral("office:automatic-styles"));
    // Style N1 shows long day, month and year joined by '/'. ce1 is the bold header cell and ce2
    // is a cell that uses N1.
    w.writeStartElement(QStringLiteral("number:date-style"));
    w.writeAttribute(QStringLiteral("style:name"), QStringLiteral("N1"));
    const auto part = [&](const QString& element) {
        w.writeEmptyElement(element);
        w.writeAttribute(QStringLiteral("number:style"), QStringLiteral("long"));
    };
    part(QStringLiteral("number:day"));
    w.writeTextElement(QStringLiteral("number:text"), QStringLiteral("/"));
    part(QStringLiteral("number:month"));
    w.writeTextElement(QStringLiteral("number:text"), QStringLiteral("/"));
    part(QStringLiteral("number:year"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("style:style"));
    w.writeAttribute(QStringLiteral("style:name"), QStringLiteral("ce1"));
    w.writeAttribute(QStringLiteral("style:family"), QStringLiteral("table-cell"));
    w.writeEmptyElement(QStringLiteral("style:text-properties"));
    w.writeAttribute(QStringLiteral("fo:font-weight"), QStringLiteral("bold"));
    w.writeEndElement();
    w.writeEmptyElement(QStringLiteral("style:style"));
    w.writeAttribute(QStringLiteral("style:name"), QStringLiteral("ce2"));
    w.writeAttribute(QStringLiteral("style:family"), QStringLiteral("table-cell"));
    w.writeAttribute(QStringLiteral("style:data-style-name"), QStringLiteral("N1"));
    w.writeEndElement();   // automatic-styles

    w.writeStartElement(QStringLiteral("office:body"));
    w.writeStartElement(QStringLiteral("office:spreadsheet"));
    w.writeStartElement(QStringLiteral("table:table"));
    w.writeAttribute(QStringLiteral("table:name"), QStringLiteral("Dados"));
    const int nf = table.fieldCount();
    w.writeEmptyElement(QStringLiteral("table:table-column"));
    // Declares max(nf, 1) columns, so a table without fields still gets a column element with a
    // positive count.
    w.writeAttribute(QStringLiteral("table:number-columns-repeated"), QString::number(std::max(nf, 1)));

    w.writeStartElement(QStringLiteral("table:table-row"));
    for (int f = 0; f < nf; ++f) textCell(w, table.field(f).name, "ce1");
    w.writeEndElement();
    const int nr = table.recordCount();
    for (int r = 0; r < nr; ++r) {
        w.writeStartElement(QStringLiteral("table:table-row"));
        for (int f = 0; f < nf; ++f) {
            const ExportCell c = exportCell(table, r, f);
            const bool finite = std::isfinite(c.number);
            if (c.kind == ExportCell::Kind::Text) {
                textCell(w, c.text);
                continue;
            }
            w.writeStartElement(QStringLiteral("table:table-cell"));
            // A number carries the same shortest round-trip text both as office:value and as the
            // shown paragraph.
            if (c.kind == ExportCell::Kind::Number && finite) {
                w.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("float"));
                w.writeAttribute(QStringLiteral("office:value"), shortestNumber(c.number));
                w.writeTextElement(QStringLiteral("text:p"), shortestNumber(c.number));
            } else if ((c.kind == ExportCell::Kind::Date || c.kind == ExportCell::Kind::DateTime) && finite) {
                // Whole days go through QDate from 30/12/1899, and the fraction becomes rounded
                // seconds, so 45000.5 gets a T12:00:00 suffix. A fraction that rounds to 0 or to a
                // full 86400 seconds adds no time.
                const double day = std::floor(c.number);
                const QDate d = QDate(1899, 12, 30).addDays(static_cast<qint64>(day));
                QString iso = d.toString(Qt::ISODate);
                const auto secs = std::llround((c.number - day) * 86400.0);
                if (secs > 0 && secs < 86400)
                    iso += QStringLiteral("T%1:%2:%3")
                               .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                               .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(secs % 60, 2, 10, QLatin1Char('0'));
                w.writeAttribute(QStringLiteral("table:style-name"), QStringLiteral("ce2"));
                w.writeAttribute(QStringLiteral("office:value-type"), QStringLiteral("date"));
                w.writeAttribute(QStringLiteral("office:date-value"), iso);
                w.writeTextElement(QStringLiteral("text:p"), serialDateText(c.number));
            }
            // Null cells and non-finite numbers or dates end here as an empty cell with no
            // attributes.
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();   // table
    w.writeEndElement();   // spreadsheet
    w.writeEndElement();   // body
    w.writeEndElement();   // document-content
    w.writeEndDocument();
    return out;
}

void ExportSpreadsheet(const DataTable& table, const QString& path, SpreadsheetFormat format) {
    // Any format other than Xlsx produces ods. The bytes are fully built before saveFileAtomically
    // runs, so a CommandError thrown while building leaves the target path untouched.
    saveFileAtomically(path, format == SpreadsheetFormat::Xlsx ? xlsxBytes(table) : odsBytes(table));
}

} // namespace quorel
