#include "shell/import_ods.h"

#include "shell/import_stream.h"
#include "shell/spreadsheet_xml.h"
#include "shell/spreadsheet_zip.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quorel {

namespace {

// A repeat count: a positive integer; anything else counts as 1.
std::int64_t repeatCount(const XmlScanner& xml, QByteArrayView localName) {
    bool ok = false;
    const std::int64_t k = xml.rawAttribute(localName).trimmed().toLongLong(&ok);
    return ok && k >= 1 ? k : 1;
}

// Characters kept of a cell's text: a field keeps far fewer.
constexpr qsizetype kMaxCellChars = 4096;

// The text of the paragraphs below the current element (spans and spacing elements included),
// leaving out annotations. Paragraphs after the first start a new line. Blanks are read as the
// format defines them: a run of blanks in the text counts as one space and blanks that begin a
// paragraph count for nothing; <text:s/> stands for spaces that are kept as they are.
QString readCellText(XmlScanner& xml) {
    QString text;
    const int outer = xml.depth() - 1;
    int paragraphs = 0, inParagraph = 0;
    bool atStart = true, lastBlank = false;
    const auto room = [&] { return kMaxCellChars - text.size(); };
    while (xml.depth() > outer) {
        const auto tok = xml.next();
        if (tok == XmlScanner::Token::End) break;
        if (tok == XmlScanner::Token::Text) {
            if (!inParagraph) continue;
            for (const QChar c : xml.text()) {
                if (room() <= 0) break;
                if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                    if (!atStart && !lastBlank) text += u' ';
                    lastBlank = true;
                } else {
                    text += c;
                    atStart = lastBlank = false;
                }
            }
            continue;
        }
        const QByteArrayView name = xml.name();
        const bool paragraph = name == "p" || name == "h";
        if (tok == XmlScanner::Token::EndElement) {
            if (paragraph) --inParagraph;
            continue;
        }
        if (name == "annotation") {
            xml.skipElement();
            continue;
        }
        if (paragraph) {
            if (paragraphs++ > 0 && room() > 0) text += u'\n';
            ++inParagraph;
            atStart = true;
            lastBlank = false;
            continue;
        }
        if (room() <= 0) continue;
        if (name == "s") {
            const auto n = std::min<std::int64_t>(repeatCount(xml, "c"), room());
            text += QString(static_cast<qsizetype>(n), u' ');
            atStart = false;
            lastBlank = true;
        } else if (name == "tab" || name == "line-break") {
            text += name == "tab" ? u'\t' : u'\n';
            atStart = lastBlank = false;
        }
    }
    return text;
}

// An ISO 8601 duration of a time cell ("PT08H30M00S", "PT1H2M3.5S") as a time of day
// "hh:nn:ss" (hours beyond 24 kept as they are); empty when it is not one.
QString isoDurationText(QByteArrayView v) {
    v = v.trimmed();
    const bool negative = v.startsWith('-');
    if (negative) v = v.sliced(1);
    if (!v.startsWith("PT")) return QString();
    double seconds = 0.0;
    qsizetype i = 2;
    bool any = false;
    while (i < v.size()) {
        qsizetype j = i;
        while (j < v.size() && ((v[j] >= '0' && v[j] <= '9') || v[j] == '.')) ++j;
        if (j == i || j >= v.size()) return QString();
        const auto n = parseImportNumber(v.sliced(i, j - i));
        if (!n) return QString();
        const char unit = v[j];
        seconds += *n * (unit == 'H' ? 3600.0 : unit == 'M' ? 60.0 : unit == 'S' ? 1.0 : -1e300);
        if (seconds < 0 || seconds > 1e9) return QString();
        any = true;
        i = j + 1;
    }
    if (!any || negative) return QString();
    return clockText(std::llround(seconds), true);
}

// One cell: its stored value by value type, else its text. The attributes are views into the
// scanner's buffer, which reading the cell's text may refill or move: what is needed of them
// afterwards is decided or copied before.
SheetCell readCell(XmlScanner& xml) {
    enum class Type { Other, Date, Time, Boolean, String };
    const QByteArrayView typeView = xml.rawAttribute("value-type");
    Type type = Type::Other;
    if (typeView == "date") type = Type::Date;
    else if (typeView == "time") type = Type::Time;
    else if (typeView == "boolean") type = Type::Boolean;
    else if (typeView == "string") type = Type::String;
    const QByteArrayView booleanView = xml.rawAttribute("boolean-value");
    const bool booleanTrue = booleanView == "true" || booleanView == "1";
    const QString timeText = type == Type::Time ? isoDurationText(xml.rawAttribute("time-value")) : QString();
    const QString dateValue = xml.attribute("date-value");
    bool hasValue = false;
    const QString value = xml.attribute("value", &hasValue);
    const QString text = readCellText(xml);
    if (type == Type::Date) return SheetCell::ofText(isoDateText(dateValue));
    if (type == Type::Boolean) return SheetCell::ofNumber(booleanTrue ? 1.0 : 0.0);
    if (type == Type::Time && !timeText.isEmpty()) return SheetCell::ofText(timeText);
    if (type == Type::Other && hasValue) {
        if (auto v = parseImportNumber(value)) return SheetCell::ofNumber(*v);
        if (spellsNonFiniteNumber(value)) return SheetCell::ofNumber(std::numeric_limits<double>::quiet_NaN());
        return value.trimmed().isEmpty() ? SheetCell{} : SheetCell::ofText(value);
    }
    if (text.isEmpty()) return SheetCell{};
    return SheetCell::ofText(text);
}

// Rows of the table element the scanner stands on; rows inside row groups and header-row
// groups are rows of the table too.
void readTableRows(XmlScanner& xml, SheetSink& sink, std::int64_t& nextRow, SheetRow& row, const ImportLimits& limits) {
    const auto maxCols = static_cast<std::size_t>(limits.maxColumns);
    for (;;) {
        const auto tok = xml.next();
        if (tok == XmlScanner::Token::EndElement || tok == XmlScanner::Token::End) return;
        if (tok != XmlScanner::Token::StartElement) continue;
        const QByteArrayView name = xml.name();
        if (name == "table-header-rows" || name == "table-rows" || name == "table-row-group") {
            readTableRows(xml, sink, nextRow, row, limits);
            continue;
        }
        if (name != "table-row") {
            xml.skipElement();
            continue;
        }
        const std::int64_t rowRepeat = repeatCount(xml, "number-rows-repeated");
        row.cells.clear();
        row.filledBeyond = 0;
        row.cellsBeyond = 0;
        std::int64_t col = 0;   // the next cell's column (held below 2^40 whatever the repeats)
        for (;;) {
            const auto t = xml.next();
            if (t == XmlScanner::Token::EndElement || t == XmlScanner::Token::End) break;
            if (t != XmlScanner::Token::StartElement) continue;
            if (xml.name() != "table-cell" && xml.name() != "covered-table-cell") {
                xml.skipElement();
                continue;
            }
            const std::int64_t colRepeat = repeatCount(xml, "number-columns-repeated");
            SheetCell cell = readCell(xml);
            const std::int64_t from = col;
            col = std::min<std::int64_t>(col + colRepeat, std::int64_t(1) << 40);
            if (cell.type == SheetCell::Type::Empty) continue;
            const std::int64_t kept = std::min<std::int64_t>(col, static_cast<std::int64_t>(maxCols));
            if (col > kept && !sheetCellText(cell, u'.').isEmpty())
                noteCellsBeyond(row, std::max(from, kept), col - std::max(from, kept), limits.maxColumns);
            if (from >= kept) continue;
            row.cells.resize(static_cast<std::size_t>(kept));
            std::fill(row.cells.begin() + static_cast<long>(from), row.cells.end(), cell);
        }
        row.index = nextRow;
        if (row.cells.empty() && row.cellsBeyond == 0) {
            // A row holding nothing is passed once, whatever its repeat count.
            sink.row(row);
            nextRow += std::min<std::int64_t>(rowRepeat, limits.maxRows);
            continue;
        }
        // Refused from the declared count, before anything is repeated.
        if (rowRepeat > limits.maxRows || nextRow + rowRepeat > limits.maxRows) throw ImportTooLargeError(kImportTooLargeMessage);
        sink.row(row, rowRepeat);
        nextRow += rowRepeat;
    }
}

} // namespace

void readOdsContent(ByteSource& contentXml, SheetSink& sink, const ImportLimits& limits) {
    XmlScanner xml(contentXml);
    // The first element named "table", depth first; the rest of the document is still checked.
    bool found = false;
    SheetRow row;
    for (auto tok = xml.next(); tok != XmlScanner::Token::End; tok = xml.next()) {
        if (!found && tok == XmlScanner::Token::StartElement && xml.name().compare("table", Qt::CaseInsensitive) == 0) {
            found = true;
            std::int64_t nextRow = 0;
            readTableRows(xml, sink, nextRow, row, limits);
        }
    }
}

Sheet parseOdsContent(const QByteArray& contentXml, const ImportLimits& limits) {
    Sheet sheet;
    SheetCollector collector(sheet, limits);
    MemorySource source(contentXml);
    readOdsContent(source, collector, limits);
    return sheet;
}

namespace {

void readOdsArchive(const ZipReader& zip, SheetSink& sink, const ImportLimits& limits) {
    std::int64_t size = 0;
    const auto source = zip.open(QStringLiteral("content.xml"), limits.maxMemberBytes, limits.maxPackingRatio, &size);
    ReadAheadSource ahead(*source);
    ProgressSource progress(ahead, size);
    readOdsContent(progress, sink, limits);
}

} // namespace

void readOdsSheet(const QString& path, SheetSink& sink, const ImportLimits& limits) {
    readOdsArchive(ZipReader(path), sink, limits);
}

void readOdsBytes(const QByteArray& bytes, SheetSink& sink, const ImportLimits& limits) {
    readOdsArchive(ZipReader(bytes), sink, limits);
}

Sheet readOdsSheet(const QString& path, const ImportLimits& limits) {
    Sheet sheet;
    SheetCollector collector(sheet, limits);
    readOdsSheet(path, collector, limits);
    return sheet;
}

OdsImport::OdsImport(const ImportLimits& limits)
    : builder_(limits), point_(QLocale().decimalPoint().at(0)), maxColumns_(limits.maxColumns) {}

void OdsImport::defineFields(const SheetRow* kinds) {
    defined_ = true;
    for (std::size_t j = 0; j < header_.cells.size(); ++j) {
        QString name = sheetCellText(header_.cells[j], point_);
        if (name.isEmpty()) {
            if (j > 0) break;
            name = QStringLiteral("Coluna1");
        }
        builder_.addField(name, kinds && j < kinds->cells.size() && sheetCellIsNumber(kinds->cells[j]));
    }
    // Every column the reader kept is named: the names that go on beyond them are left out.
    if (builder_.fieldCount() == maxColumns_) skippedColumns_ = header_.filledBeyond;
}

void OdsImport::take(const SheetRow& r, std::int64_t repeat) {
    while (repeat > 0) {
        if (received_ == 0) {
            header_ = r;
        } else {
            if (!defined_) defineFields(&r);
            if (r.cells.empty()) {
                // Nothing in the fields' columns: no record, only values beyond them.
                droppedAlone_ += r.cellsBeyond * repeat;
                return;
            }
            builder_.beginRow();
            const int n = std::min(builder_.fieldCount(), static_cast<int>(r.cells.size()));
            for (int j = 0; j < n; ++j) {
                const SheetCell& c = r.cells[static_cast<std::size_t>(j)];
                // Text fields take the cell's text as it stands.
                if (!builder_.isNumeric(j) && c.type == SheetCell::Type::Text) builder_.setText(j, c.text);
                else builder_.setCell(j, c, point_);
            }
            builder_.countDropped(sheetValuesFrom(r, static_cast<std::size_t>(builder_.fieldCount())));
            builder_.repeatRow(repeat - 1);
            return;
        }
        ++received_;
        --repeat;
    }
}

ImportResult OdsImport::finish(DataTable& table) {
    if (received_ == 0) throw ImportEmptyError(kImportNothingMessage);
    if (!defined_) defineFields(nullptr);
    ImportResult result = builder_.commit(table);
    result.skippedColumns = skippedColumns_;
    result.droppedValues += droppedAlone_;
    return result;
}

ImportResult importODS(const Sheet& sheet, DataTable& table) {
    OdsImport import;
    for (const SheetRow& r : sheet.rows) import.row(r);
    return import.finish(table);
}

ImportResult importODSFile(const QString& path, DataTable& table, const ImportLimits& limits) {
    OdsImport import(limits);
    readOdsSheet(path, import, limits);
    return import.finish(table);
}

} // namespace quorel
