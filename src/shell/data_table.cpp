/*
 * Holds a typed, column-wise in-memory table with a cursor, an edit buffer and a change log of
 * inserted, updated and deleted rows. Fields are defined first, through addFieldDef then
 * createTable, or all at once through load. Each Column keeps a null flag per row plus one value
 * vector chosen by the field's kind: numbers, text or raw bytes. The Browse, Edit and Insert
 * states govern writes: edit and setValue fill buffer_, post writes it into the columns with a row
 * state and change order, and cancel drops it. Notices go out as tableReset or dataChanged unless
 * disableControls has suspended them.
 */
#include "shell/data_table.h"

#include "numerics/report_format.h"
#include "shell/command_guard.h"

#include <QLocale>
#include <algorithm>
#include <cstring>
#include <limits>

namespace quorel {

// Besides KindText, three more kind codes share text storage.
bool isTextKind(int kind) { return kind == KindText || kind == 23 || kind == 24 || kind == 38; }

// Kinds held as byte arrays of any length; they have no fixed size.
bool isBlobKind(int kind) {
    return kind == 12 || kind == 13 || kind == 15 || kind == 16 || kind == 17 || kind == 39;
}

// Byte size of a fixed-size kind, or -1 for any other kind. rawNumber and normalise require byte
// values of exactly this size.
int fixedKindSize(int kind) {
    switch (kind) {
    case 2: return 2;   // small integer
    case 3: return 4;   // integer
    case 4: return 2;   // word
    case 5: return 2;   // boolean (16-bit)
    case 6: return 8;   // number
    case 7: return 8;   // currency (double)
    case 8: return 8;   // BCD held as a scaled 64-bit integer
    case 9: return 8;   // date
    case 10: return 8;  // time
    case 11: return 8;  // date and time
    case 14: return 4;  // auto-increment
    case 25: return 8;  // 64-bit integer
    default: return -1;
    }
}

// A kind counts as known when it is text, blob or has a positive fixed size; createTable and load
// refuse any other kind.
bool isKnownKind(int kind) { return isTextKind(kind) || isBlobKind(kind) || fixedKindSize(kind) > 0; }

namespace {

// Chooses which per-row vector of a Column holds a field's values. KindNumber uses num, text kinds
// use text, and every other kind uses raw, including the fixed-size numeric kinds, which stay as
// bytes.
enum class Storage { Number, Text, Raw };
Storage storageOf(int kind) {
    if (kind == KindNumber) return Storage::Number;
    if (isTextKind(kind)) return Storage::Text;
    return Storage::Raw;
}

template <typename T>
T readLE(const QByteArray& b) {
    T v{};
    std::memcpy(&v, b.constData(), sizeof v);
    return v;
}

// The number a value of a fixed-size kind stands for (dates as day counts).
bool rawNumber(int kind, const QByteArray& b, double& out) {
    // A size mismatch means the bytes are not a value of this kind, so callers fall back to
    // reading them as text. Kinds without a case below also return false.
    if (b.size() != fixedKindSize(kind)) return false;
    switch (kind) {
    case 2: out = readLE<std::int16_t>(b); return true;
    case 3: case 14: out = readLE<std::int32_t>(b); return true;
    case 4: out = readLE<std::uint16_t>(b); return true;
    // Any nonzero 16-bit value reads as 1 and zero reads as 0.
    case 5: out = readLE<std::uint16_t>(b) != 0 ? 1.0 : 0.0; return true;
    case 7: case 9: case 10: case 11: out = readLE<double>(b); return true;
    // The value is scaled down by 10000, so a stored 123456 reads as 12.3456.
    case 8: out = static_cast<double>(readLE<std::int64_t>(b)) / 10000.0; return true;
    case 25: out = static_cast<double>(readLE<std::int64_t>(b)); return true;
    default: return false;
    }
}

// Formats with fmtGeneral, passing the first character of the current locale's decimal point.
QString generalText(double d) {
    return QString::fromStdString(fmtGeneral(d, QLocale().decimalPoint().at(0).toLatin1()));
}

// Converts any stored value to a double; null and unparseable text both give 0.0. Bytes are tried
// first as a fixed-size value of this kind, then as trimmed UTF-8 text. For example, for a blob
// kind the bytes " 2.5" yield 2.5.
double numberOf(int kind, const Value& v) {
    if (std::holds_alternative<double>(v)) return std::get<double>(v);
    if (std::holds_alternative<QString>(v)) {
        bool ok = false;
        double d = std::get<QString>(v).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    if (std::holds_alternative<QByteArray>(v)) {
        double d = 0.0;
        if (rawNumber(kind, std::get<QByteArray>(v), d)) return d;
        bool ok = false;
        d = QString::fromUtf8(std::get<QByteArray>(v)).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

// Numbers, including decoded fixed-size bytes, are formatted through generalText. Other bytes are
// read as UTF-8, and null gives an empty string.
QString textOf(int kind, const Value& v) {
    if (std::holds_alternative<double>(v)) return generalText(std::get<double>(v));
    if (std::holds_alternative<QString>(v)) return std::get<QString>(v);
    if (std::holds_alternative<QByteArray>(v)) {
        double d = 0.0;
        if (rawNumber(kind, std::get<QByteArray>(v), d)) return generalText(d);
        return QString::fromUtf8(std::get<QByteArray>(v));
    }
    return QString();
}

CommandError closedError() { return CommandError("Cannot perform this operation on a closed dataset"); }

} // namespace

DataTable::DataTable(QObject* parent) : QObject(parent) {}

// Returns to Inactive with no current row; a pending buffer is discarded without posting. Field
// definitions stay in place.
void DataTable::close() {
    state_ = State::Inactive;
    buffer_.clear();
    cursor_ = -1;
    eof_ = bof_ = true;
    // A closed table has no records; they cannot be read again, so nothing is left to save.
    for (auto& c : cols_) c = Column{};
    rowCount_ = 0;
    rowStates_.clear();
    rowOrders_.clear();
    oldValues_.clear();
    deleted_.clear();
    modified_ = false;
    notifyReset();
}

void DataTable::clearFieldDefs() {
    // Closing first sends its reset notice while the columns still match the fields. Fields and
    // columns are then emptied together, so they stay the same length.
    if (active()) close();
    fields_.clear();
    cols_.clear();
    rowCount_ = 0;
    rowStates_.clear();
    rowOrders_.clear();
    oldValues_.clear();
    deleted_.clear();
}

void DataTable::addFieldDef(const QString& name, int kind, int size) {
    FieldDef d;
    d.name = name;
    d.label = name;
    d.kind = kind;
    d.size = size;
    addFieldDef(d);
}

void DataTable::addFieldDef(const FieldDef& def) {
    // Names must differ regardless of case: adding "Age" after "age" throws and leaves the table
    // unchanged.
    for (const auto& f : fields_)
        if (f.name.compare(def.name, Qt::CaseInsensitive) == 0)
            throw CommandError(QStringLiteral("Duplicate field name '%1'").arg(def.name).toStdString());
    fields_.push_back(def);
    if (fields_.back().label.isEmpty()) fields_.back().label = def.name;
    // A matching empty Column keeps cols_ parallel to fields_. The table still needs createTable
    // or load before it holds rows.
    cols_.emplace_back();
}

void DataTable::createTable() {
    // Every kind is checked before any state changes, so a refused call leaves the table as it
    // was. After the checks all columns are replaced, change orders restart at 0 and autoInc_ at
    // 1.
    if (fields_.empty()) throw CommandError("No fields defined");
    for (const auto& f : fields_)
        if (!isKnownKind(f.kind))
            throw CommandError(QStringLiteral("Unknown field type %1 of field '%2'").arg(f.kind).arg(f.name).toStdString());
    cols_.assign(fields_.size(), Column{});
    rowCount_ = 0;
    rowStates_.clear();
    rowOrders_.clear();
    oldValues_.clear();
    deleted_.clear();
    nextOrder_ = 0;
    sessionOrder_ = 0;
    autoInc_ = 1;
    state_ = State::Browse;
    cursor_ = -1;
    eof_ = bof_ = true;
    buffer_.clear();
    notifyReset();
}

int DataTable::fieldIndex(const QString& name) const {
    // Exact, case-sensitive match that returns the first hit, or -1 when no name matches.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == name) return static_cast<int>(i);
    return -1;
}

void DataTable::setFieldLabel(int i, const QString& label) {
    fields_.at(static_cast<std::size_t>(i)).label = label;
    notifyReset();
}

int DataTable::recNo() const {
    if (!active()) return 0;
    // The number is 1-based. While appending, cursor_ equals rowCount_, so an append to a 3-row
    // table reports 4. Outside Insert, an empty table reports 0.
    if (state_ == State::Insert) return static_cast<int>(cursor_) + 1;
    return rowCount_ == 0 ? 0 : static_cast<int>(cursor_) + 1;
}

void DataTable::first() {
    if (!active()) return;
    // Each navigation call first posts or cancels a pending buffer, so leaving a record never
    // loses a modified edit.
    checkBrowse();
    // On an empty table the cursor becomes -1 and both bof_ and eof_ are set.
    cursor_ = rowCount_ ? 0 : -1;
    bof_ = true;
    eof_ = rowCount_ == 0;
    notifyData();
}

void DataTable::next() {
    if (!active()) return;
    checkBrowse();
    bof_ = false;
    // At the last row the cursor stays put and only eof_ is set.
    if (cursor_ + 1 < static_cast<long>(rowCount_)) ++cursor_;
    else eof_ = true;
    notifyData();
}

void DataTable::prior() {
    if (!active()) return;
    checkBrowse();
    eof_ = false;
    // At the first row, or with no rows, the cursor stays put and only bof_ is set.
    if (cursor_ > 0) --cursor_;
    else bof_ = true;
    notifyData();
}

void DataTable::last() {
    if (!active()) return;
    checkBrowse();
    // With no rows, cursor_ becomes -1.
    cursor_ = static_cast<long>(rowCount_) - 1;
    eof_ = true;
    bof_ = rowCount_ == 0;
    notifyData();
}

void DataTable::gotoRecord(int recNo) {
    if (!active()) return;
    checkBrowse();
    if (rowCount_ == 0) return;
    // Out-of-range numbers are clamped: on a 5-row table, recNo 0 goes to the first row and recNo
    // 9 to the fifth.
    long r = std::clamp<long>(recNo - 1, 0, static_cast<long>(rowCount_) - 1);
    cursor_ = r;
    eof_ = bof_ = false;
    notifyData();
}

Value DataTable::cellValue(std::size_t row, std::size_t f) const {
    // Indices are not bounds-checked here, so callers must supply valid ones. A set null flag wins
    // over whatever the vector holds.
    const Column& c = cols_[f];
    if (c.null[row]) return Value{};
    switch (storageOf(fields_[f].kind)) {
    case Storage::Number: return c.num[row];
    case Storage::Text: return c.text[row];
    case Storage::Raw: break;
    }
    return c.raw[row];
}

void DataTable::storeCell(std::size_t row, std::size_t f, const Value& v) {
    Column& c = cols_[f];
    // The null flag follows v. A non-null value of the wrong alternative stores the storage
    // default (0.0, an empty string or empty bytes) with its null flag cleared.
    c.null[row] = isNullValue(v) ? 1 : 0;
    switch (storageOf(fields_[f].kind)) {
    case Storage::Number: c.num[row] = std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0; break;
    case Storage::Text: c.text[row] = std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString(); break;
    case Storage::Raw: c.raw[row] = std::holds_alternative<QByteArray>(v) ? std::get<QByteArray>(v) : QByteArray(); break;
    }
}

void DataTable::insertRowAt(std::size_t row) {
    const auto at = static_cast<long>(row);
    // Opens a null, Unchanged row at the given position in every column and in the parallel state,
    // order and old-value vectors, so that all of them stay rowCount_ long.
    for (std::size_t f = 0; f < cols_.size(); ++f) {
        Column& c = cols_[f];
        c.null.insert(c.null.begin() + at, 1);
        switch (storageOf(fields_[f].kind)) {
        case Storage::Number: c.num.insert(c.num.begin() + at, 0.0); break;
        case Storage::Text: c.text.insert(c.text.begin() + at, QString()); break;
        case Storage::Raw: c.raw.insert(c.raw.begin() + at, QByteArray()); break;
        }
    }
    rowStates_.insert(rowStates_.begin() + at, RowState::Unchanged);
    rowOrders_.insert(rowOrders_.begin() + at, 0);
    oldValues_.insert(oldValues_.begin() + at, std::vector<Value>{});
    ++rowCount_;
}

void DataTable::eraseRow(std::size_t row) {
    const auto at = static_cast<long>(row);
    for (auto& c : cols_) {
        c.null.erase(c.null.begin() + at);
        // Only the vector matching the field's storage is filled, so the emptiness checks skip the
        // other two.
        if (!c.num.empty()) c.num.erase(c.num.begin() + at);
        if (!c.text.empty()) c.text.erase(c.text.begin() + at);
        if (!c.raw.empty()) c.raw.erase(c.raw.begin() + at);
    }
    rowStates_.erase(rowStates_.begin() + at);
    rowOrders_.erase(rowOrders_.begin() + at);
    oldValues_.erase(oldValues_.begin() + at);
    --rowCount_;
}

std::vector<Value> DataTable::rowValues(std::size_t row) const {
    std::vector<Value> v(fields_.size());
    for (std::size_t f = 0; f < fields_.size(); ++f) v[f] = cellValue(row, f);
    return v;
}

bool DataTable::isNull(int f) const { return isNullValue(value(f)); }

Value DataTable::value(int f) const {
    if (!active()) return Value{};
    // While editing or inserting, reads come from buffer_, so values not yet posted are visible;
    // at() throws on a bad field index.
    if (state_ == State::Insert || state_ == State::Edit) return buffer_.at(static_cast<std::size_t>(f));
    if (cursor_ < 0) return Value{};
    return cellValue(static_cast<std::size_t>(cursor_), static_cast<std::size_t>(f));
}

double DataTable::asNumber(int f) const { return numberOf(field(f).kind, value(f)); }
QString DataTable::asText(int f) const { return textOf(field(f).kind, value(f)); }

bool DataTable::isNullAt(int row, int f) const {
    return cols_.at(static_cast<std::size_t>(f)).null.at(static_cast<std::size_t>(row)) != 0;
}
double DataTable::numberAt(int row, int f) const {
    const auto fi = static_cast<std::size_t>(f);
    // KindNumber cells are read straight from num, without building a Value.
    if (fields_.at(fi).kind == KindNumber) return cols_[fi].num.at(static_cast<std::size_t>(row));
    return numberOf(fields_[fi].kind, cellValue(static_cast<std::size_t>(row), fi));
}
QString DataTable::textAt(int row, int f) const {
    const auto fi = static_cast<std::size_t>(f);
    return textOf(fields_.at(fi).kind, cellValue(static_cast<std::size_t>(row), fi));
}
Value DataTable::valueAt(int row, int f) const {
    (void)cols_.at(static_cast<std::size_t>(f)).null.at(static_cast<std::size_t>(row));  // bounds check
    return cellValue(static_cast<std::size_t>(row), static_cast<std::size_t>(f));
}

void DataTable::append() {
    if (!active()) throw closedError();
    checkBrowse();
    // No row is inserted until post. The buffer starts with every field null, and the cursor sits
    // one past the last row.
    buffer_.assign(fields_.size(), Value{});
    bufferModified_ = false;
    state_ = State::Insert;
    cursor_ = static_cast<long>(rowCount_);
    eof_ = true;
    bof_ = false;
    notifyData();
}

void DataTable::edit() {
    if (!active()) throw closedError();
    if (state_ != State::Browse) return;
    // Editing an empty table starts an append instead.
    if (rowCount_ == 0) { append(); return; }
    buffer_ = rowValues(static_cast<std::size_t>(cursor_));
    bufferModified_ = false;
    state_ = State::Edit;
}

void DataTable::checkBrowse() {
    if (state_ == State::Browse || state_ == State::Inactive) return;
    // A modified buffer is posted and an untouched one cancelled, so an edit() followed by
    // navigation changes nothing.
    if (bufferModified_) post();
    else cancel();
}

Value DataTable::normalise(int f, const Value& v) const {
    // Converts v to the form the field stores, throwing CommandError when that is impossible; null
    // passes through unchanged.
    const FieldDef& d = fields_.at(static_cast<std::size_t>(f));
    if (isNullValue(v)) return v;
    switch (storageOf(d.kind)) {
    case Storage::Number: {
        if (std::holds_alternative<double>(v)) return v;
        bool ok = false;
        const QString t = textOf(d.kind, v);
        // Text is trimmed before parsing, so " 3.5" gives 3.5 while "abc" throws.
        double x = t.trimmed().toDouble(&ok);
        if (!ok) throw CommandError(QStringLiteral("\"%1\" is not a valid floating point value").arg(t).toStdString());
        return x;
    }
    case Storage::Text: {
        QString t = textOf(d.kind, v);
        if (d.size > 0) {
            QByteArray u = t.toUtf8();
            // The size limit counts UTF-8 bytes. With size 3, "café", which is 5 bytes, is passed
            // to cutUtf8 with a limit of 3.
            if (u.size() > d.size) t = QString::fromStdString(cutUtf8(u.toStdString(), static_cast<std::size_t>(d.size)));
        }
        return t;
    }
    case Storage::Raw: break;
    }
    // Other kinds are kept as their bytes: only bytes of the right size are accepted.
    const int fixed = fixedKindSize(d.kind);
    // A blob kind has no fixed size, so any bytes are accepted; non-byte values are refused for
    // every raw kind.
    if (!std::holds_alternative<QByteArray>(v) || (fixed > 0 && std::get<QByteArray>(v).size() != fixed))
        throw CommandError(QStringLiteral("Invalid value for field '%1'").arg(d.name).toStdString());
    return v;
}

void DataTable::setValue(int f, const Value& v) {
    // Writing in Browse first starts an edit of the current row, or an append when the table is
    // empty.
    if (state_ == State::Browse) edit();
    if (state_ != State::Insert && state_ != State::Edit)
        throw CommandError("Dataset not in edit or insert mode");
    if (f < 0 || f >= fieldCount()) throw CommandError(QStringLiteral("Field index out of range: %1").arg(f).toStdString());
    buffer_[static_cast<std::size_t>(f)] = normalise(f, v);
    // The flag makes checkBrowse post the buffer instead of cancelling it.
    bufferModified_ = true;
    notifyData();
}

void DataTable::post() {
    if (state_ == State::Insert) {
        // cursor_ equals rowCount_ from append, so the new row goes at the end and takes the next
        // change order.
        const auto row = static_cast<std::size_t>(cursor_);
        insertRowAt(row);
        for (std::size_t f = 0; f < fields_.size(); ++f) storeCell(row, f, buffer_[f]);
        rowStates_[row] = RowState::Inserted;
        rowOrders_[row] = nextOrder_++;
        modified_ = true;
    } else if (state_ == State::Edit) {
        const auto row = static_cast<std::size_t>(cursor_);
        std::vector<Value> old = rowValues(row);
        // An edit that stores identical values records nothing and leaves modified_ as it was.
        if (old != buffer_) {
            // A row inserted in this session simply holds its new values; an unchanged row, or
            // one the file brought as inserted, becomes updated and keeps its values from before.
            const bool sessionInsert = rowStates_[row] == RowState::Inserted && rowOrders_[row] >= sessionOrder_;
            // A row that is already Updated keeps its first old values and order, so repeated
            // edits log only the state before the first one.
            if (rowStates_[row] != RowState::Updated && !sessionInsert) {
                rowStates_[row] = RowState::Updated;
                rowOrders_[row] = nextOrder_++;
                oldValues_[row] = std::move(old);
            }
            for (std::size_t f = 0; f < fields_.size(); ++f) storeCell(row, f, buffer_[f]);
            modified_ = true;
        }
    } else {
        return;
    }
    // Both posting branches end in Browse with the cursor left on the written row.
    state_ = State::Browse;
    buffer_.clear();
    eof_ = bof_ = false;
    notifyReset();
}

void DataTable::cancel() {
    if (state_ != State::Insert && state_ != State::Edit) return;
    const bool wasInsert = state_ == State::Insert;
    state_ = State::Browse;
    buffer_.clear();
    // A cancelled append moves the cursor back to the last row, or to -1 when there are none; a
    // cancelled edit keeps it where it was.
    if (wasInsert) cursor_ = rowCount_ ? static_cast<long>(rowCount_) - 1 : -1;
    notifyReset();
}

void DataTable::deleteCurrent() {
    if (!active()) throw closedError();
    // Deleting the record being appended only drops it; an edit in progress is discarded first.
    if (state_ == State::Insert) { cancel(); return; }
    if (state_ == State::Edit) cancel();
    if (rowCount_ == 0 || cursor_ < 0) return;
    const auto row = static_cast<std::size_t>(cursor_);
    // A row inserted in this session leaves no trace; other rows are logged as deleted
    // (an updated row with its values from before the update).
    const bool sessionInsert = rowStates_[row] == RowState::Inserted && rowOrders_[row] >= sessionOrder_;
    // The deleted entry of an updated row keeps that update's order.
    if (rowStates_[row] == RowState::Updated) deleted_.push_back({oldValues_[row], rowOrders_[row]});
    else if (!sessionInsert) deleted_.push_back({rowValues(row), nextOrder_++});
    eraseRow(row);
    // Deleting the last row moves the cursor to the new last row; emptying the table leaves it at
    // -1.
    if (cursor_ >= static_cast<long>(rowCount_)) cursor_ = static_cast<long>(rowCount_) - 1;
    eof_ = rowCount_ == 0;
    bof_ = rowCount_ == 0;
    modified_ = true;
    notifyReset();
}

// Calls nest: each disableControls needs one enableControls before notices resume.
void DataTable::disableControls() { ++disableCount_; }

void DataTable::enableControls() {
    // Surplus enable calls are ignored. Whenever the count is zero afterwards, one tableReset is
    // sent, covering changes made while notices were suspended.
    if (disableCount_ > 0) --disableCount_;
    if (disableCount_ == 0) emit tableReset();
}

void DataTable::resetControls() {
    // Clears any nesting at once, and emits only if notices were suspended.
    if (disableCount_ == 0) return;
    disableCount_ = 0;
    emit tableReset();
}

void DataTable::load(const std::vector<FieldDef>& fields, std::vector<LoadedRow>&& rows,
                     std::vector<LoggedRow>&& deleted, std::int32_t autoInc) {
    // Each cell starts null and takes a value only when its alternative matches the field's
    // storage, so a mismatched value stays null. Fields past a short row's values stay null, and a
    // row's extra values are ignored.
    Contents c;
    c.fields = fields;
    c.rowCount = rows.size();
    c.columns.assign(fields.size(), Column{});
    for (std::size_t f = 0; f < fields.size(); ++f) {
        Column& col = c.columns[f];
        col.null.assign(c.rowCount, 1);
        switch (storageOf(fields[f].kind)) {
        case Storage::Number: col.num.assign(c.rowCount, 0.0); break;
        case Storage::Text: col.text.assign(c.rowCount, QString()); break;
        case Storage::Raw: col.raw.assign(c.rowCount, QByteArray()); break;
        }
    }
    c.states.resize(c.rowCount);
    c.orders.resize(c.rowCount);
    for (std::size_t r = 0; r < c.rowCount; ++r) {
        for (std::size_t f = 0; f < fields.size() && f < rows[r].values.size(); ++f) {
            const Value& v = rows[r].values[f];
            Column& col = c.columns[f];
            col.null[r] = isNullValue(v) ? 1 : 0;
            if (std::holds_alternative<double>(v) && !col.num.empty()) col.num[r] = std::get<double>(v);
            else if (std::holds_alternative<QString>(v) && !col.text.empty()) col.text[r] = std::get<QString>(v);
            else if (std::holds_alternative<QByteArray>(v) && !col.raw.empty()) col.raw[r] = std::get<QByteArray>(v);
            else col.null[r] = 1;
        }
        c.states[r] = rows[r].state;
        c.orders[r] = rows[r].order;
        // Old values are carried over only for Updated rows.
        if (rows[r].state == RowState::Updated) c.oldValues.emplace_back(r, std::move(rows[r].oldValues));
    }
    c.deleted = std::move(deleted);
    c.autoInc = autoInc;
    load(std::move(c));
}

void DataTable::load(Contents&& c) {
    // Checks first, so that a refused load leaves the table as it was.
    const std::size_t n = c.rowCount;
    if (c.fields.empty()) throw CommandError("No fields defined");
    if (c.columns.size() != c.fields.size() || c.states.size() != n || c.orders.size() != n)
        throw CommandError("Inconsistent table contents");
    for (std::size_t f = 0; f < c.fields.size(); ++f) {
        if (!isKnownKind(c.fields[f].kind))
            throw CommandError(QStringLiteral("Unknown field type %1 of field '%2'").arg(c.fields[f].kind).arg(c.fields[f].name).toStdString());
        for (std::size_t g = 0; g < f; ++g)
            if (c.fields[g].name.compare(c.fields[f].name, Qt::CaseInsensitive) == 0)
                throw CommandError(QStringLiteral("Duplicate field name '%1'").arg(c.fields[f].name).toStdString());
        const Column& col = c.columns[f];
        std::size_t need = 0;
        switch (storageOf(c.fields[f].kind)) {
        case Storage::Number: need = col.num.size(); break;
        case Storage::Text: need = col.text.size(); break;
        case Storage::Raw: need = col.raw.size(); break;
        }
        if (col.null.size() != n || need != n) throw CommandError("Inconsistent table contents");
    }
    for (const auto& [row, old] : c.oldValues)
        if (row >= n || old.size() != c.fields.size()) throw CommandError("Inconsistent table contents");
    // Only changed rows and deleted entries count toward the highest order; Unchanged rows are
    // skipped.
    std::int32_t maxOrder = -1;
    for (std::size_t r = 0; r < n; ++r)
        if (c.states[r] != RowState::Unchanged) maxOrder = std::max(maxOrder, c.orders[r]);
    for (const auto& d : c.deleted) maxOrder = std::max(maxOrder, d.order);
    // Orders come from a file: one that cannot be followed leaves no room for new changes.
    if (maxOrder == std::numeric_limits<std::int32_t>::max()) throw CommandError("Change log order out of range");

    // No later step throws, so the table takes on the new contents in one go.
    state_ = State::Inactive;
    fields_ = std::move(c.fields);
    for (auto& f : fields_)
        if (f.label.isEmpty()) f.label = f.name;
    cols_ = std::move(c.columns);
    rowCount_ = n;
    rowStates_ = std::move(c.states);
    rowOrders_ = std::move(c.orders);
    oldValues_.assign(n, {});
    for (auto& [row, old] : c.oldValues) oldValues_[row] = std::move(old);
    for (std::size_t r = 0; r < n; ++r)
        if (rowStates_[r] == RowState::Updated && oldValues_[r].empty()) oldValues_[r] = rowValues(r);
    deleted_ = std::move(c.deleted);
    // New orders continue past the file's highest one. With a maximum of 7, the next change gets
    // 8, and sessionOrder_ is 8 as well, so every row ordered below 8 came from the file.
    nextOrder_ = maxOrder + 1;
    sessionOrder_ = nextOrder_;
    autoInc_ = c.autoInc;
    state_ = State::Browse;
    buffer_.clear();
    cursor_ = n ? 0 : -1;
    bof_ = true;
    eof_ = n == 0;
    modified_ = false;
    notifyReset();
}

void DataTable::notifyReset() {
    // Suppressed while controls are disabled; enableControls later sends one tableReset that
    // covers the skipped notices.
    if (disableCount_ == 0) emit tableReset();
}

void DataTable::notifyData() {
    if (disableCount_ == 0) emit dataChanged();
}

} // namespace quorel
