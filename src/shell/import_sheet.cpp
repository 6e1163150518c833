#include "shell/import_sheet.h"

#include "numerics/report_format.h"
#include "shell/import_ods.h"
#include "shell/import_xls.h"
#include "shell/import_xlsb.h"
#include "shell/import_xlsx.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorel {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Checks [sign] digits [. digits] [e [sign] digits] with at least one mantissa digit and hands
// the text without a '+' sign to from_chars.
std::optional<double> parseAscii(const char* b, const char* e) {
    const char* p = b;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) { negative = *p == '-'; ++p; }
    const char* start = p;
    bool digits = false;
    while (p < e && *p >= '0' && *p <= '9') { ++p; digits = true; }
    if (p < e && *p == '.') {
        ++p;
        while (p < e && *p >= '0' && *p <= '9') { ++p; digits = true; }
    }
    if (!digits) return std::nullopt;
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < e && (*p == '+' || *p == '-')) ++p;
        bool expDigits = false;
        while (p < e && *p >= '0' && *p <= '9') { ++p; expDigits = true; }
        if (!expDigits) return std::nullopt;
    }
    if (p != e) return std::nullopt;
    double v = 0.0;
    auto r = std::from_chars(start, e, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return negative ? -v : v;
}

std::optional<double> parseNumber(QStringView text, bool commaIsPoint) {
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    const qsizetype n = e - b;
    if (n == 0 || n > 400) return std::nullopt;
    char buf[401];
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = text[b + i].unicode();
        if (c > 127) return std::nullopt;
        if (commaIsPoint && c == u',') c = u'.';
        buf[i] = static_cast<char>(c);
    }
    return parseAscii(buf, buf + n);
}

} // namespace

std::optional<double> parseImportNumber(QStringView text) { return parseNumber(text, false); }
std::optional<double> parseImportNumberComma(QStringView text) { return parseNumber(text, true); }

QString serialDateText(double serial, bool alwaysTime) {
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6) return QString::fromStdString(fmtGeneral(serial, '.'));
    double day = std::floor(serial);
    auto seconds = static_cast<long long>(std::llround((serial - day) * 86400.0));
    if (seconds >= 86400) { day += 1; seconds -= 86400; }
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(day));
    QString text = date.toString(QStringLiteral("dd/MM/yyyy"));
    if (seconds > 0 || alwaysTime)
        text += QStringLiteral(" %1:%2:%3")
                    .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                    .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return text;
}

QString isoDateText(const QString& iso) {
    const QString t = iso.trimmed();
    const QDate date = QDate::fromString(t.left(10), Qt::ISODate);
    if (!date.isValid()) return iso;
    const QDate epoch(1899, 12, 30);
    double serial = static_cast<double>(epoch.daysTo(date));
    if (t.size() > 10) {
        if (t[10] != u'T' && t[10] != u' ') return iso;
        QString clock = t.mid(11);
        // Drop a zone suffix and fractions of a second.
        const qsizetype cut = clock.indexOf(QRegularExpression(QStringLiteral("[Z+.-]")));
        if (cut >= 0) clock.truncate(cut);
        const QTime time = QTime::fromString(clock, clock.size() > 5 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
        if (!time.isValid()) return iso;
        serial += time.msecsSinceStartOfDay() / 86400000.0;
    }
    return serialDateText(serial);
}

QString sheetCellText(const SheetCell& c, QChar decimalPoint) {
    switch (c.type) {
    case SheetCell::Type::Number:
        return QString::fromStdString(fmtGeneral(c.number, static_cast<char>(decimalPoint.toLatin1())));
    case SheetCell::Type::Text:
        return c.text.trimmed();
    case SheetCell::Type::Empty:
        break;
    }
    return QString();
}

void Sheet::push(SheetRow&& row, const ImportLimits& limits) {
    cellCount += static_cast<std::int64_t>(row.cells.size()) + 1;
    if (cellCount > limits.maxCells) throw ImportReadError("Planilha grande demais para importar.");
    rows.push_back(std::move(row));
}

void Sheet::push(const SheetRow& row, const ImportLimits& limits) { push(SheetRow(row), limits); }

// ---- ImportBuilder ----

void ImportBuilder::addField(const QString& name, bool numeric) {
    names_.push_back(name);
    numeric_.push_back(numeric);
}

void ImportBuilder::beginRow() {
    DataTable::LoadedRow row;
    row.values.assign(names_.size(), Value{});
    row.state = DataTable::RowState::Inserted;
    row.order = static_cast<std::int32_t>(rows_.size());
    rows_.push_back(std::move(row));
}

void ImportBuilder::setText(int f, const QString& text) {
    // A UTF-16 unit takes at most 3 bytes in UTF-8: short texts need no measuring.
    if (text.size() * 3 <= kImportTextSize) {
        rows_.back().values[static_cast<std::size_t>(f)] = text;
        return;
    }
    const QByteArray u = text.toUtf8();
    rows_.back().values[static_cast<std::size_t>(f)] =
        u.size() <= kImportTextSize
            ? text
            : QString::fromStdString(cutUtf8(u.toStdString(), static_cast<std::size_t>(kImportTextSize)));
}

void ImportBuilder::setNumber(int f, double v) { rows_.back().values[static_cast<std::size_t>(f)] = v; }

void ImportBuilder::setCell(int f, const SheetCell& c, QChar decimalPoint) {
    if (!isNumeric(f)) setText(f, sheetCellText(c, decimalPoint));
    else if (c.type == SheetCell::Type::Number) setNumber(f, c.number);
    else if (c.type == SheetCell::Type::Text)
        if (auto v = parseImportNumberComma(c.text)) setNumber(f, *v);
}

bool sheetCellIsNumber(const SheetCell& c) {
    return c.type == SheetCell::Type::Number ||
           (c.type == SheetCell::Type::Text && parseImportNumberComma(c.text).has_value());
}

void ImportBuilder::dropRow() {
    if (!rows_.empty()) rows_.pop_back();
}

ImportResult ImportBuilder::commit(DataTable& table) {
    if (names_.empty() || rows_.empty()) throw ImportEmptyError(kImportNothingMessage);
    // The table's own definition checks (duplicate names) run on a scratch table first.
    DataTable scratch;
    std::vector<FieldDef> defs;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        scratch.addFieldDef(names_[i], numeric_[i] ? KindNumber : KindText, numeric_[i] ? 0 : kImportTextSize);
        defs.push_back(scratch.field(static_cast<int>(i)));
    }
    ImportResult result;
    result.columns = fieldCount();
    result.records = rowCount();
    table.load(defs, std::move(rows_), {}, 1);
    table.setModified(true);
    rows_.clear();
    return result;
}

// ---- ImportSpreadsheet ----

ImportResult importSpreadsheet(const Sheet& sheet, DataTable& table) {
    std::vector<const SheetRow*> rows;
    rows.reserve(sheet.rows.size());
    for (const auto& r : sheet.rows) rows.push_back(&r);
    std::stable_sort(rows.begin(), rows.end(), [](const SheetRow* a, const SheetRow* b) { return a->index < b->index; });

    const QChar point = QLocale().decimalPoint().at(0);
    const SheetRow* header = !rows.empty() && rows.front()->index == 0 ? rows.front() : nullptr;
    int columns = 0;
    if (header) {
        while (columns < kMaxSheetHeaderColumns && columns < static_cast<int>(header->cells.size()) &&
               !sheetCellText(header->cells[static_cast<std::size_t>(columns)], point).isEmpty())
            ++columns;
    }
    if (columns == 0) throw ImportEmptyError("A planilha parece estar vazia ou sem cabeçalhos.");
    int extraColumns = 0;
    if (columns == kMaxSheetHeaderColumns)
        while (columns + extraColumns < static_cast<int>(header->cells.size()) &&
               !sheetCellText(header->cells[static_cast<std::size_t>(columns + extraColumns)], point).isEmpty())
            ++extraColumns;

    const SheetRow* kinds = rows.size() > 1 && rows[1]->index == 1 ? rows[1] : nullptr;
    ImportBuilder builder;
    for (int j = 0; j < columns; ++j) {
        const auto fj = static_cast<std::size_t>(j);
        const bool numeric = kinds && fj < kinds->cells.size() && sheetCellIsNumber(kinds->cells[fj]);
        builder.addField(sheetCellText(header->cells[fj], point), numeric);
    }

    int skipped = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const SheetRow& row = *rows[i];
        const bool firstEmpty = row.cells.empty() || sheetCellText(row.cells[0], point).isEmpty();
        if (firstEmpty) {
            const bool hasContent = std::any_of(row.cells.begin(), row.cells.end(), [&](const SheetCell& c) {
                return !sheetCellText(c, point).isEmpty();
            });
            if (hasContent) ++skipped;
            continue;
        }
        builder.beginRow();
        for (int j = 0; j < columns && j < static_cast<int>(row.cells.size()); ++j)
            builder.setCell(j, row.cells[static_cast<std::size_t>(j)], point);
        // Text fields beyond the row's last cell hold the empty text, as an empty cell would.
        for (int j = static_cast<int>(row.cells.size()); j < columns; ++j)
            if (!builder.isNumeric(j)) builder.setText(j, QString());
    }
    ImportResult result = builder.commit(table);
    result.skippedRows = skipped;
    result.skippedColumns = extraColumns;
    return result;
}

Sheet readWorkbookSheet(const QString& path, const ImportLimits& limits) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"xlsx" || ext == u"xlsm") return readXlsxSheet(path, limits);
    if (ext == u"xls") return readXlsSheet(path, limits);
    if (ext == u"xlsb") return readXlsbSheet(path, limits);
    if (ext == u"ods") return readOdsSheet(path, limits);
    throw ImportReadError(QStringLiteral("Formato de planilha não reconhecido: %1").arg(path).toStdString());
}

ImportResult importSpreadsheetFile(const QString& path, DataTable& table, const ImportLimits& limits) {
    return importSpreadsheet(readWorkbookSheet(path, limits), table);
}

} // namespace quorel
