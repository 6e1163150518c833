#include "shell/import_ods.h"

#include "shell/spreadsheet_xml.h"
#include "shell/spreadsheet_zip.h"

#include <QLocale>
#include <algorithm>

namespace quorel {

namespace {

[[noreturn]] void badContent(const char* why) {
    throw ImportReadError(QStringLiteral("content.xml inválido: %1").arg(QString::fromUtf8(why)).toStdString());
}

// A repeat count: a positive integer; anything else counts as 1.
std::int64_t repeatCount(const XmlScanner& xml, QByteArrayView localName) {
    bool ok = false;
    const std::int64_t k = xml.rawAttribute(localName).trimmed().toLongLong(&ok);
    return ok && k >= 1 ? k : 1;
}

// The text of the paragraphs below the current element (spans and spacing elements included),
// leaving out annotations. Paragraphs after the first start a new line.
QString readCellText(XmlScanner& xml) {
    QString text;
    const int outer = xml.depth() - 1;
    int paragraphs = 0, inParagraph = 0;
    while (xml.depth() > outer) {
        const auto tok = xml.next();
        if (tok == XmlScanner::Token::End) break;
        if (tok == XmlScanner::Token::Text) {
            if (inParagraph) text += xml.text();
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
        } else if (paragraph) {
            if (paragraphs++ > 0) text += u'\n';
            ++inParagraph;
        } else if (name == "s") {
            const auto n = std::min<std::int64_t>(repeatCount(xml, "c"), 1000);
            text += QString(static_cast<qsizetype>(n), u' ');
        } else if (name == "tab") {
            text += u'\t';
        } else if (name == "line-break") {
            text += u'\n';
        }
    }
    return text;
}

// One cell: its stored value by value type, else its text.
SheetCell readCell(XmlScanner& xml) {
    const QByteArrayView type = xml.rawAttribute("value-type");
    const QString dateValue = xml.attribute("date-value");
    const QByteArrayView booleanValue = xml.rawAttribute("boolean-value");
    bool hasValue = false;
    const QString value = xml.attribute("value", &hasValue);
    const QString text = readCellText(xml);
    if (type == "date") return SheetCell::ofText(isoDateText(dateValue));
    if (type == "boolean") return SheetCell::ofNumber(booleanValue == "true" || booleanValue == "1" ? 1.0 : 0.0);
    if (type != "string" && type != "time" && hasValue) {
        if (auto v = parseImportNumber(value)) return SheetCell::ofNumber(*v);
        return value.trimmed().isEmpty() ? SheetCell{} : SheetCell::ofText(value);
    }
    if (text.isEmpty()) return SheetCell{};
    return SheetCell::ofText(text);
}

// Rows of the table element the scanner stands on; rows inside row groups and header-row
// groups are rows of the table too.
void readTableRows(XmlScanner& xml, Sheet& sheet, std::int64_t& nextRow, const ImportLimits& limits) {
    const auto maxCols = static_cast<std::size_t>(limits.maxColumns);
    for (;;) {
        const auto tok = xml.next();
        if (tok == XmlScanner::Token::EndElement || tok == XmlScanner::Token::End) return;
        if (tok != XmlScanner::Token::StartElement) continue;
        const QByteArrayView name = xml.name();
        if (name == "table-header-rows" || name == "table-rows" || name == "table-row-group") {
            readTableRows(xml, sheet, nextRow, limits);
            continue;
        }
        if (name != "table-row") {
            xml.skipElement();
            continue;
        }
        const std::int64_t rowRepeat = repeatCount(xml, "number-rows-repeated");
        SheetRow row;
        std::size_t col = 0;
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
            const std::size_t from = col;
            col = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(col) + colRepeat,
                                                                  static_cast<std::int64_t>(maxCols)));
            if (cell.type == SheetCell::Type::Empty || from >= maxCols) continue;
            row.cells.resize(col);
            std::fill(row.cells.begin() + static_cast<long>(from), row.cells.end(), cell);
        }
        // A row holding nothing is kept once; a row with content as often as it repeats.
        const std::int64_t copies = row.cells.empty() ? 1 : rowRepeat;
        if (nextRow + copies > limits.maxRows) badContent("linhas demais");
        for (std::int64_t k = 0; k < copies; ++k) {
            row.index = nextRow + k;
            sheet.push(row, limits);
        }
        nextRow += row.cells.empty() ? std::min<std::int64_t>(rowRepeat, limits.maxRows) : rowRepeat;
    }
}

} // namespace

Sheet parseOdsContent(const QByteArray& contentXml, const ImportLimits& limits) {
    Sheet sheet;
    XmlScanner xml(contentXml);
    // The first element named "table", depth first; the rest of the document is still checked.
    bool found = false;
    for (auto tok = xml.next(); tok != XmlScanner::Token::End; tok = xml.next()) {
        if (!found && tok == XmlScanner::Token::StartElement && xml.name().compare("table", Qt::CaseInsensitive) == 0) {
            found = true;
            std::int64_t nextRow = 0;
            readTableRows(xml, sheet, nextRow, limits);
        }
    }
    return sheet;
}

Sheet readOdsSheet(const QString& path, const ImportLimits& limits) {
    ZipReader zip(path);
    return parseOdsContent(zip.read(QStringLiteral("content.xml"), limits.maxMemberBytes), limits);
}

ImportResult importODS(const Sheet& sheet, DataTable& table) {
    if (sheet.rows.empty()) throw ImportEmptyError(kImportNothingMessage);
    const QChar point = QLocale().decimalPoint().at(0);
    const SheetRow& header = sheet.rows[0];
    const SheetRow* kinds = sheet.rows.size() > 1 ? &sheet.rows[1] : nullptr;

    ImportBuilder builder;
    for (std::size_t j = 0; j < header.cells.size(); ++j) {
        QString name = sheetCellText(header.cells[j], point);
        if (name.isEmpty()) {
            if (j > 0) break;
            name = QStringLiteral("Coluna1");
        }
        builder.addField(name, kinds && j < kinds->cells.size() && sheetCellIsNumber(kinds->cells[j]));
    }

    for (std::size_t i = 1; i < sheet.rows.size(); ++i) {
        const SheetRow& row = sheet.rows[i];
        if (row.cells.empty()) continue;   // nothing in it: no record
        builder.beginRow();
        const int n = std::min(builder.fieldCount(), static_cast<int>(row.cells.size()));
        for (int j = 0; j < n; ++j) builder.setCell(j, row.cells[static_cast<std::size_t>(j)], point);
    }
    return builder.commit(table);
}

ImportResult importODSFile(const QString& path, DataTable& table, const ImportLimits& limits) {
    return importODS(readOdsSheet(path, limits), table);
}

} // namespace quorel
