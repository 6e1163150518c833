#include "shell/import_xlsx.h"

#include "shell/spreadsheet_zip.h"

#include "shell/spreadsheet_xml.h"

#include <QStringList>
#include <map>

namespace quorel {

namespace {

[[noreturn]] void badPart(const QString& part) {
    throw ImportReadError(QStringLiteral("Parte XML inválida: %1").arg(part).toStdString());
}

// Joins a relationship target with the directory of the part that holds it.
QString resolveTarget(const QString& partName, const QString& target) {
    if (target.startsWith(u'/')) return target.mid(1);
    QStringList parts = partName.split(u'/');
    parts.removeLast();
    for (const QString& seg : target.split(u'/')) {
        if (seg == u"..") { if (!parts.isEmpty()) parts.removeLast(); }
        else if (!seg.isEmpty() && seg != u".") parts << seg;
    }
    return parts.join(u'/');
}

QString relsNameOf(const QString& partName) {
    const qsizetype slash = partName.lastIndexOf(u'/');
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

// Texts of spreadsheet XML escape characters as _xHHHH_.
QString unescapeXlsx(const QString& s) {
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(static_cast<char16_t>(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Column index of a cell reference such as "AB12"; -1 when it has no letters.
int columnOfRef(QByteArrayView ref) {
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size() && i < 4; ++i) {
        const char c = ref[i];
        if (c >= 'A' && c <= 'Z') col = col * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z') col = col * 26 + (c - 'a' + 1);
        else break;
    }
    return i == 0 ? -1 : col - 1;
}

// The texts of <t> elements below the current element (a shared string item or an inline
// string), leaving out phonetic runs.
QString readStringItem(XmlScanner& xml) {
    QString text;
    const int outer = xml.depth() - 1;
    while (xml.depth() > outer) {
        const auto tok = xml.next();
        if (tok == XmlScanner::Token::End) break;
        if (tok != XmlScanner::Token::StartElement) continue;
        if (xml.name() == "rPh") xml.skipElement();
        else if (xml.name() == "t") text += xml.readElementText();
    }
    return unescapeXlsx(text);
}

std::vector<QString> readSharedStrings(const QByteArray& data) {
    std::vector<QString> strings;
    XmlScanner xml(data);
    for (auto tok = xml.next(); tok != XmlScanner::Token::End; tok = xml.next())
        if (tok == XmlScanner::Token::StartElement && xml.name() == "si") strings.push_back(readStringItem(xml));
    return strings;
}

// For each cell format (xf) of cellXfs: whether it shows a date.
std::vector<bool> readDateStyles(const QByteArray& data) {
    std::map<int, QString> formats;
    std::vector<bool> dateXf;
    XmlScanner xml(data);
    bool inCellXfs = false;
    for (auto tok = xml.next(); tok != XmlScanner::Token::End; tok = xml.next()) {
        if (tok == XmlScanner::Token::StartElement) {
            if (xml.name() == "numFmt") {
                formats[xml.rawAttribute("numFmtId").toInt()] = xml.attribute("formatCode");
            } else if (xml.name() == "cellXfs") {
                inCellXfs = true;
            } else if (xml.name() == "xf" && inCellXfs) {
                const int id = xml.rawAttribute("numFmtId").toInt();
                const auto it = formats.find(id);
                dateXf.push_back(it != formats.end() ? isDateFormatCode(it->second) : isBuiltinDateFormat(id));
            }
        } else if (tok == XmlScanner::Token::EndElement && xml.name() == "cellXfs") {
            inCellXfs = false;
        }
    }
    return dateXf;
}

Sheet readWorksheet(const QByteArray& data, const QString& part, const std::vector<QString>& shared,
                    const std::vector<bool>& dateXf, const ImportLimits& limits) {
    Sheet sheet;
    XmlScanner xml(data);
    SheetRow row;
    bool inRow = false;
    std::int64_t nextRow = 0;
    int nextCol = 0;
    for (auto tok = xml.next(); tok != XmlScanner::Token::End; tok = xml.next()) {
        if (tok == XmlScanner::Token::EndElement && inRow && xml.name() == "row") {
            inRow = false;
            if (!row.cells.empty()) sheet.push(std::move(row), limits);
            row = SheetRow{};
            continue;
        }
        if (tok != XmlScanner::Token::StartElement) continue;
        if (xml.name() == "row") {
            bool ok = false;
            const std::int64_t r = xml.rawAttribute("r").toLongLong(&ok);
            row = SheetRow{};
            row.index = ok && r >= 1 ? r - 1 : nextRow;
            if (row.index >= limits.maxRows) badPart(part);
            nextRow = row.index + 1;
            nextCol = 0;
            inRow = true;
            continue;
        }
        if (xml.name() != "c" || !inRow) continue;

        const QByteArrayView ref = xml.rawAttribute("r");
        const QByteArrayView type = xml.rawAttribute("t");
        const int style = xml.rawAttribute("s").toInt();
        int col = ref.isEmpty() ? nextCol : columnOfRef(ref);
        if (col < 0) col = nextCol;
        nextCol = col + 1;

        QString value, inlineText;
        bool hasValue = false, hasInline = false;
        const int outer = xml.depth() - 1;
        while (xml.depth() > outer) {
            const auto t = xml.next();
            if (t == XmlScanner::Token::End) break;
            if (t != XmlScanner::Token::StartElement) continue;
            if (xml.name() == "v") {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == "is") {
                inlineText = readStringItem(xml);
                hasInline = true;
            } else {
                xml.skipElement();
            }
        }
        if (col >= limits.maxColumns) continue;

        SheetCell cell;
        if (type == "inlineStr") {
            if (hasInline) cell = SheetCell::ofText(inlineText);
        } else if (!hasValue) {
            // A blank (styled) cell or a formula without a cached value.
        } else if (type == "s") {
            bool ok = false;
            const qulonglong i = QStringView(value).trimmed().toULongLong(&ok);
            if (!ok || i >= shared.size()) badPart(part);
            cell = SheetCell::ofText(shared[i]);
        } else if (type == "str" || type == "e") {
            cell = SheetCell::ofText(unescapeXlsx(value));
        } else if (type == "b") {
            cell = SheetCell::ofNumber(QStringView(value).trimmed() == u"1" ? 1.0 : 0.0);
        } else if (type == "d") {
            cell = SheetCell::ofText(isoDateText(value));
        } else if (auto v = parseImportNumber(value)) {
            const bool isDate = style >= 0 && static_cast<std::size_t>(style) < dateXf.size() && dateXf[static_cast<std::size_t>(style)];
            cell = isDate ? SheetCell::ofText(serialDateText(*v)) : SheetCell::ofNumber(*v);
        } else if (!value.trimmed().isEmpty()) {
            cell = SheetCell::ofText(value);
        }
        if (cell.type == SheetCell::Type::Empty) continue;
        if (row.cells.size() <= static_cast<std::size_t>(col)) row.cells.resize(static_cast<std::size_t>(col) + 1);
        row.cells[static_cast<std::size_t>(col)] = std::move(cell);
    }
    return sheet;
}

// One relationship of a package part, its target resolved to a member name.
struct PackageRelation {
    QString id;
    QString type;     // the relationship type URI
    QString target;   // member name inside the archive, e.g. "xl/worksheets/sheet1.xml"
};

// Relationships of the part partName (e.g. "xl/workbook.xml"); empty when it has none.
std::vector<PackageRelation> readRelations(const ZipReader& zip, const QString& partName, const ImportLimits& limits) {
    std::vector<PackageRelation> rels;
    const QString relsName = relsNameOf(partName);
    if (!zip.contains(relsName)) return rels;
    const QByteArray data = zip.read(relsName, limits.maxMemberBytes);
    XmlScanner xml(data);
    for (auto tok = xml.next(); tok != XmlScanner::Token::End; tok = xml.next()) {
        if (tok == XmlScanner::Token::StartElement && xml.name() == "Relationship") {
            PackageRelation r;
            r.id = xml.attribute("Id");
            r.type = xml.attribute("Type");
            r.target = resolveTarget(partName, xml.attribute("Target"));
            rels.push_back(std::move(r));
        }
    }
    return rels;
}

// The relation with the id, or whose type ends with typeSuffix when id is empty; nullptr if none.
const PackageRelation* findRelation(const std::vector<PackageRelation>& rels, const QString& id, const QString& typeSuffix = {}) {
    for (const auto& r : rels) {
        if (!id.isEmpty() ? r.id == id : r.type.endsWith(typeSuffix)) return &r;
    }
    return nullptr;
}

} // namespace

bool isBuiltinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool isDateFormatCode(const QString& code) {
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) return false;
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0) return false;
            // Elapsed times such as [h] or [mm] are times; colours and locales are not.
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            if (!inner.isEmpty() && inner.count(inner[0]) == inner.size() && QStringLiteral("hms").contains(inner[0]))
                return true;
            i = close;
        } else if (QStringLiteral("dDmMyYhHsS").contains(c)) {
            return true;
        }
    }
    return false;
}

Sheet readPackageSheet(const QString& path, const PackageFormat& format, const ImportLimits& limits) {
    ZipReader zip(path);
    QString workbook = format.defaultWorkbook;
    // The package relationships name the workbook part.
    const auto rootRels = readRelations(zip, QString(), limits);
    if (const auto* r = findRelation(rootRels, {}, QStringLiteral("/officeDocument"))) workbook = r->target;
    const QString id = format.firstSheetId(zip.read(workbook, limits.maxMemberBytes));
    if (id.isEmpty()) throw ImportReadError("A pasta de trabalho não tem planilhas.");
    const auto rels = readRelations(zip, workbook, limits);
    const PackageRelation* sheetRel = findRelation(rels, id);
    if (!sheetRel) badPart(workbook);
    std::vector<QString> shared;
    if (const auto* r = findRelation(rels, {}, QStringLiteral("/sharedStrings")))
        shared = format.sharedStrings(zip.read(r->target, limits.maxMemberBytes));
    std::vector<bool> dateXf;
    if (const auto* r = findRelation(rels, {}, QStringLiteral("/styles")))
        dateXf = format.dateStyles(zip.read(r->target, limits.maxMemberBytes));
    return format.worksheet(zip.read(sheetRel->target, limits.maxMemberBytes), shared, dateXf);
}

Sheet readXlsxSheet(const QString& path, const ImportLimits& limits) {
    PackageFormat format;
    format.defaultWorkbook = QStringLiteral("xl/workbook.xml");
    // The first sheet of the workbook, in workbook order.
    format.firstSheetId = [](const QByteArray& data) {
        XmlScanner xml(data);
        for (auto tok = xml.next(); tok != XmlScanner::Token::End; tok = xml.next())
            if (tok == XmlScanner::Token::StartElement && xml.name() == "sheet") return xml.attribute("id");
        return QString();
    };
    format.sharedStrings = readSharedStrings;
    format.dateStyles = readDateStyles;
    format.worksheet = [&](const QByteArray& data, const std::vector<QString>& shared, const std::vector<bool>& dateXf) {
        return readWorksheet(data, QStringLiteral("worksheet"), shared, dateXf, limits);
    };
    return readPackageSheet(path, format, limits);
}

} // namespace quorel
