#include "shell/import_xlsx.h"

#include "shell/import_stream.h"
#include "shell/spreadsheet_xml.h"
#include "shell/spreadsheet_zip.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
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

void readSharedStrings(ByteSource& source, SharedStrings& strings) {
    XmlScanner xml(source);
    for (auto tok = xml.next(); tok != XmlScanner::Token::End; tok = xml.next())
        if (tok == XmlScanner::Token::StartElement && xml.name() == "si") strings.add(readStringItem(xml));
}

// For each cell format (xf) of cellXfs: how it shows a serial date.
std::vector<DateStyle> readDateStyles(const QByteArray& data) {
    std::map<int, QString> formats;
    std::vector<DateStyle> dateXf;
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
                dateXf.push_back(it != formats.end() ? formatDateStyle(it->second) : builtinDateStyle(id));
            }
        } else if (tok == XmlScanner::Token::EndElement && xml.name() == "cellXfs") {
            inCellXfs = false;
        }
    }
    return dateXf;
}

// The text of the element the scanner stands on (a cell's <v>), references decoded, as UTF-8.
void readValue(XmlScanner& xml, std::string& out) {
    out.clear();
    const int outer = xml.depth() - 1;
    while (xml.depth() > outer) {
        const auto t = xml.next();
        if (t == XmlScanner::Token::End) break;
        if (t == XmlScanner::Token::Text) {
            if (xml.rawTextIsPlain()) {
                const QByteArrayView raw = xml.rawText();
                out.append(raw.data(), static_cast<std::size_t>(raw.size()));
            } else {
                out += xml.text().toStdString();
            }
        } else if (t == XmlScanner::Token::StartElement) {
            xml.skipElement();
        }
    }
}

bool blankBytes(QByteArrayView s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// A plain decimal number ([sign] digits [. digits] [e [sign] digits], nothing around it, at most
// 400 characters) read straight to the correctly rounded double; false for anything else, which
// the general rules then read. After the sign, from_chars in the general format takes exactly
// that form once the first character is a digit or the point (so no second sign, "inf" or "nan").
bool plainNumber(QByteArrayView bytes, double& out) {
    if (bytes.isEmpty() || bytes.size() > 400) return false;
    const char* p = bytes.data();
    const char* const e = p + bytes.size();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (p == e || !((*p >= '0' && *p <= '9') || *p == '.')) return false;
    double v = 0.0;
    const auto r = std::from_chars(p, e, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e) return false;
    out = negative ? -v : v;
    return true;
}

// Turns what a worksheet stores for a cell into the cell: the type attribute, the style index,
// the value (of <v>) and the text of an inline string.
class CellMaker {
public:
    CellMaker(const SharedStrings& shared, const std::vector<DateStyle>& dateXf) : shared_(shared), dateXf_(dateXf) {}

    SheetCell make(QByteArrayView t, int style, const QByteArrayView* value, const QString* inlineText) {
        if (t == "inlineStr") return inlineText ? SheetCell::ofText(*inlineText) : SheetCell();
        // A blank (styled) cell or a formula without a cached value.
        if (!value) return {};
        const QByteArrayView v = *value;
        if (t == "s") return SheetCell::ofText(sharedText(v));
        if (t == "str" || t == "e") return SheetCell::ofText(unescapeXlsx(QString::fromUtf8(v)));
        if (t == "b") return SheetCell::ofNumber(v.trimmed() == "1" ? 1.0 : 0.0);
        if (t == "d") return SheetCell::ofText(isoDateText(QString::fromUtf8(v)));
        double number = 0.0;
        if (plainNumber(v, number) || parseNumber(v, number)) {
            const DateStyle date = style >= 0 && static_cast<std::size_t>(style) < dateXf_.size()
                                       ? dateXf_[static_cast<std::size_t>(style)]
                                       : DateStyle::None;
            return date != DateStyle::None ? SheetCell::ofText(workbookDateText(number, date)) : SheetCell::ofNumber(number);
        }
        if (spellsNonFiniteNumber(v)) return SheetCell::ofNumber(std::numeric_limits<double>::quiet_NaN());
        if (!blankBytes(v)) return SheetCell::ofText(QString::fromUtf8(v));
        return {};
    }

    // Whether a cell holds something to show, without reading more of it than that takes (a
    // reference to a shared string that does not exist holds nothing).
    bool holdsSomething(QByteArrayView t, const QByteArrayView* value, const QString* inlineText) const {
        if (t == "inlineStr") return inlineText && !inlineText->trimmed().isEmpty();
        if (!value || blankBytes(*value)) return false;
        if (t != "s") return true;
        std::size_t i = 0;
        const auto r = std::from_chars(value->data(), value->data() + value->size(), i);
        return r.ec == std::errc() && r.ptr == value->data() + value->size() && i < shared_.size() && !shared_.at(i).trimmed().isEmpty();
    }

private:
    static bool parseNumber(QByteArrayView v, double& out) {
        const auto parsed = parseImportNumber(v);
        if (parsed) out = *parsed;
        return parsed.has_value();
    }

    // The shared string a cell's value indexes; the texts met last are kept decoded, so that a
    // column of repeated texts shares their storage.
    QString sharedText(QByteArrayView v) {
        std::size_t i = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), i);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
            const auto d = parseImportNumber(v);
            if (!d || *d < 0 || *d != std::floor(*d) || *d >= static_cast<double>(shared_.size())) badPart(QStringLiteral("worksheet"));
            i = static_cast<std::size_t>(*d);
        }
        if (i >= shared_.size()) badPart(QStringLiteral("worksheet"));
        Cached& c = cache_[i % kCache];
        if (c.index != i) {
            c.text = shared_.at(i);
            c.index = i;
        }
        return c.text;
    }

    static constexpr std::size_t kCache = 4096;
    struct Cached {
        std::size_t index = static_cast<std::size_t>(-1);
        QString text;
    };
    const SharedStrings& shared_;
    const std::vector<DateStyle>& dateXf_;
    std::vector<Cached> cache_ = std::vector<Cached>(kCache);
};

// The attributes of a cell that matter: its reference, type and style.
struct CellAttributes {
    QByteArrayView ref, type;
    int style = 0;
};

// The longest plain cell (below).
constexpr qsizetype kLongestPlainCell = 1024;

// The commonest cells read straight from the bytes, unprefixed and unbroken: <c .../> and
// <c ...><v>value</v></c> whose value needs no decoding. Gives the bytes the cell takes, or 0
// when it must go the general way (which then reads it from its first byte).
qsizetype plainCell(QByteArrayView view, CellAttributes& attrs, QByteArrayView& value, bool& hasValue) {
    const char* const b = view.data();
    const char* const e = b + std::min(view.size(), kLongestPlainCell);
    if (e - b < 4 || b[0] != '<' || b[1] != 'c' || (b[2] != ' ' && b[2] != '>' && b[2] != '/')) return 0;
    const char* p = b + 2;
    QByteArrayView found[3];
    bool seen[3] = {false, false, false};
    for (;;) {
        while (p < e && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
        if (p >= e) return 0;
        if (*p == '>' || *p == '/') break;
        const char* name = p;
        while (p < e && *p != '=' && *p != ' ' && *p != '>' && *p != '/' && *p != ':') ++p;
        if (p >= e || *p != '=' || p + 1 >= e || (p[1] != '"' && p[1] != '\'')) return 0;
        const qsizetype nameLen = p - name;
        const char quote = p[1];
        const char* v = p + 2;
        const char* close = v;
        while (close < e && *close != quote) ++close;
        if (close >= e) return 0;
        if (nameLen == 1) {
            const int k = *name == 'r' ? 0 : *name == 't' ? 1 : *name == 's' ? 2 : -1;
            if (k >= 0 && !seen[k]) {
                seen[k] = true;
                found[k] = QByteArrayView(v, close - v);
            }
        }
        p = close + 1;
    }
    attrs.ref = found[0];
    attrs.type = found[1];
    if (seen[2] && !found[2].isEmpty()) {
        const auto r = std::from_chars(found[2].data(), found[2].data() + found[2].size(), attrs.style);
        if (r.ec != std::errc() || r.ptr != found[2].data() + found[2].size()) return 0;
    } else {
        attrs.style = 0;
    }
    if (*p == '/') {
        if (p + 1 >= e || p[1] != '>') return 0;
        hasValue = false;
        return p + 2 - b;
    }
    // "><v>" value "</v></c>"
    if (e - p < 12 || p[1] != '<' || p[2] != 'v' || p[3] != '>') return 0;
    const char* v = p + 4;
    const auto* lt = static_cast<const char*>(std::memchr(v, '<', static_cast<std::size_t>(e - v)));
    if (!lt || std::memchr(v, '&', static_cast<std::size_t>(lt - v))) return 0;
    const char* const q = lt;
    if (e - q < 8 || std::memcmp(q, "</v></c>", 8) != 0) return 0;
    value = QByteArrayView(v, q - v);
    hasValue = true;
    return q + 8 - b;
}

void readWorksheet(ByteSource& source, std::int64_t bytes, const SharedStrings& shared, const std::vector<DateStyle>& dateXf,
                   SheetSink& sink, const ImportLimits& limits) {
    XmlScanner xml(source);
    CellMaker maker(shared, dateXf);
    SheetRow row;
    bool inRow = false;
    std::int64_t nextRow = 0;
    int nextCol = 0;
    std::string value;
    // The column of a cell: its reference, else the one after the cell before it.
    const auto column = [&](QByteArrayView ref) {
        int col = ref.isEmpty() ? nextCol : columnOfRef(ref);
        if (col < 0) col = nextCol;
        nextCol = col + 1;
        return col;
    };
    const auto place = [&](int col, SheetCell&& cell) {
        if (cell.type == SheetCell::Type::Empty) return;
        if (row.cells.size() <= static_cast<std::size_t>(col)) row.cells.resize(static_cast<std::size_t>(col) + 1);
        row.cells[static_cast<std::size_t>(col)] = std::move(cell);
    };
    // A cell beyond the columns kept is not read: only whether it holds something is noted.
    const auto beyond = [&](int col, QByteArrayView type, const QByteArrayView* value, const QString* inlineText) {
        if (maker.holdsSomething(type, value, inlineText)) noteCellsBeyond(row, col, 1, limits.maxColumns);
    };
    for (;;) {
        if (inRow) {
            // The plain cells that follow, read in place while the bytes at hand hold a whole
            // one; then the scanner passes over them.
            const QByteArrayView view = xml.peek(kLongestPlainCell);
            qsizetype used = 0;
            do {
                CellAttributes attrs;
                QByteArrayView raw;
                bool hasValue = false;
                const qsizetype taken = plainCell(view.sliced(used), attrs, raw, hasValue);
                if (taken == 0) break;
                const int col = column(attrs.ref);
                if (col < limits.maxColumns) place(col, maker.make(attrs.type, attrs.style, hasValue ? &raw : nullptr, nullptr));
                else beyond(col, attrs.type, hasValue ? &raw : nullptr, nullptr);
                used += taken;
            } while (view.size() - used >= kLongestPlainCell);
            if (used > 0) {
                xml.advance(used);
                continue;
            }
        }
        const auto tok = xml.next();
        if (tok == XmlScanner::Token::End) break;
        if (tok == XmlScanner::Token::EndElement && inRow && xml.nameIs("row")) {
            inRow = false;
            if (!row.cells.empty() || row.cellsBeyond > 0) sink.row(row);
            row.cells.clear();
            row.filledBeyond = 0;
            row.cellsBeyond = 0;
            continue;
        }
        if (tok != XmlScanner::Token::StartElement) continue;
        if (xml.nameIs("dimension")) {
            // "A1:J1000": the last row of the used range.
            const QByteArrayView ref = xml.rawAttribute("ref");
            QByteArrayView last = ref.sliced(ref.indexOf(':') + 1);
            while (!last.isEmpty() && !(last.front() >= '0' && last.front() <= '9')) last = last.sliced(1);
            bool ok = false;
            const std::int64_t rows = last.toLongLong(&ok);
            if (ok) sink.expectRows(std::min(rows, limits.maxRows), bytes);
            continue;
        }
        if (xml.nameIs("row")) {
            bool ok = false;
            const std::int64_t r = xml.rawAttribute("r").toLongLong(&ok);
            row.cells.clear();
            row.filledBeyond = 0;
            row.cellsBeyond = 0;
            row.index = ok && r >= 1 ? r - 1 : nextRow;
            if (row.index >= limits.maxRows) badPart(QStringLiteral("worksheet"));
            nextRow = row.index + 1;
            nextCol = 0;
            inRow = true;
            continue;
        }
        if (!xml.nameIs("c") || !inRow) continue;

        static const QByteArrayView cellAttributes[3] = {"r", "t", "s"};
        QByteArrayView values[3];
        xml.rawAttributes(cellAttributes, values, 3);
        const int col = column(values[0]);
        // The type is compared after the scanner moved on: keep a copy of its few bytes.
        const std::string type(values[1].data(), static_cast<std::size_t>(std::min<qsizetype>(values[1].size(), 11)));
        const int style = values[2].isEmpty() ? 0 : values[2].toInt();

        QString inlineText;
        bool hasValue = false, hasInline = false;
        QByteArrayView simple;
        if (xml.takeSimpleChild("v", simple)) {
            value.assign(simple.data(), static_cast<std::size_t>(simple.size()));
            hasValue = true;
        }
        const int outer = xml.depth() - 1;
        while (xml.depth() > outer) {
            const auto k = xml.next();
            if (k == XmlScanner::Token::End) break;
            if (k != XmlScanner::Token::StartElement) continue;
            if (xml.nameIs("v")) {
                readValue(xml, value);
                hasValue = true;
            } else if (xml.name() == "is") {
                inlineText = readStringItem(xml);
                hasInline = true;
            } else {
                xml.skipElement();
            }
        }
        const QByteArrayView valueView(value.data(), static_cast<qsizetype>(value.size()));
        const QByteArrayView typeView(type.data(), static_cast<qsizetype>(type.size()));
        if (col >= limits.maxColumns) {
            beyond(col, typeView, hasValue ? &valueView : nullptr, hasInline ? &inlineText : nullptr);
            continue;
        }
        place(col, maker.make(typeView, style, hasValue ? &valueView : nullptr, hasInline ? &inlineText : nullptr));
    }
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
    if (!sheetRel) badPart(workbook);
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

namespace {

PackageFormat xlsxFormat(const ImportLimits& limits) {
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
    format.worksheet = [limits](ByteSource& source, std::int64_t bytes, const SharedStrings& shared,
                                const std::vector<DateStyle>& dateXf, SheetSink& sink) {
        readWorksheet(source, bytes, shared, dateXf, sink, limits);
    };
    return format;
}

} // namespace

void readXlsxSheet(const QString& path, SheetSink& sink, const ImportLimits& limits) {
    readPackageSheet(ZipReader(path), xlsxFormat(limits), sink, limits);
}

void readXlsxBytes(const QByteArray& bytes, SheetSink& sink, const ImportLimits& limits) {
    readPackageSheet(ZipReader(bytes), xlsxFormat(limits), sink, limits);
}

void readXlsxWorksheet(ByteSource& xml, const std::vector<QString>& sharedStrings, SheetSink& sink,
                       const ImportLimits& limits, const std::vector<DateStyle>& dateStyles) {
    SharedStrings shared;
    for (const QString& s : sharedStrings) shared.add(s);
    readWorksheet(xml, xml.sizeHint(), shared, dateStyles, sink, limits);
}

void readXlsxWorksheet(QByteArrayView xml, const std::vector<QString>& sharedStrings, SheetSink& sink,
                       const ImportLimits& limits, const std::vector<DateStyle>& dateStyles) {
    MemorySource source(xml);
    readXlsxWorksheet(source, sharedStrings, sink, limits, dateStyles);
}

} // namespace quorel
