#include "data/workbook_package.h"

#include "data/import_stream.h"
#include "data/spreadsheet_xml.h"
#include "data/spreadsheet_zip.h"

#include <QStringList>
#include <algorithm>

namespace quorel {

void badWorkbookPart(const QString& part) {
    throw ImportReadError(QStringLiteral("Parte XML inválida: %1").arg(part).toStdString());
}

namespace {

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

// Package parts other than worksheets and shared strings (relationships, workbook, styles) are small.
std::int64_t smallPartCap(const ImportLimits& limits) { return std::min<std::int64_t>(limits.maxMemberBytes, 256 << 20); }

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
    const QByteArray data = zip.read(relsName, smallPartCap(limits), limits.maxPackingRatio);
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

void readPackageSheet(const ZipReader& zip, const PackageFormat& format, SheetSink& sink, const ImportLimits& limits) {
    QString workbook = format.defaultWorkbook;
    // The package relationships name the workbook part.
    const auto rootRels = readRelations(zip, QString(), limits);
    if (const auto* r = findRelation(rootRels, {}, QStringLiteral("/officeDocument"))) workbook = r->target;
    const QString id = format.firstSheetId(zip.read(workbook, smallPartCap(limits), limits.maxPackingRatio));
    if (id.isEmpty()) throw ImportReadError("A pasta de trabalho não tem planilhas.");
    const auto rels = readRelations(zip, workbook, limits);
    const PackageRelation* sheetRel = findRelation(rels, id);
    if (!sheetRel) badWorkbookPart(workbook);
    SharedStrings shared;
    if (const auto* r = findRelation(rels, {}, QStringLiteral("/sharedStrings"))) {
        const auto source = zip.open(r->target, limits.maxMemberBytes, limits.maxPackingRatio);
        format.sharedStrings(*source, shared);
    }
    std::vector<DateStyle> dateXf;
    if (const auto* r = findRelation(rels, {}, QStringLiteral("/styles")))
        dateXf = format.dateStyles(zip.read(r->target, smallPartCap(limits), limits.maxPackingRatio));
    std::int64_t size = 0;
    const auto source = zip.open(sheetRel->target, limits.maxMemberBytes, limits.maxPackingRatio, &size);
    ReadAheadSource ahead(*source);
    ProgressSource progress(ahead, size);
    format.worksheet(progress, size, shared, dateXf, sink);
}

} // namespace quorel
