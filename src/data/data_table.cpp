/*
 * Holds a table of typed fields in column form. Each field has a null flag per row plus one vector
 * of numbers, texts or raw bytes chosen by its kind, and every used vector has rowCount_ entries.
 * A cursor moves over rows in Browse, Edit or Insert state; edits go to buffer_ and reach the
 * columns only on post. Posts and deletions keep a change log: a state and running order per row,
 * the earlier values of updated rows, and the rows deleted. load checks a whole Contents before
 * replacing anything and turns NaN and infinities into nulls. Listeners get tableReset or
 * dataChanged, held back while disableControls is in effect.
 */
#include "data/data_table.h"

#include "data/release_aside.h"
#include "numerics/report_format.h"
#include "services/command_guard.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorel {

// Nested guards share one thread-local flag: only the guard that found it false sets it, and only
// that outermost guard clears it on destruction, so inner guards leave it set.
FreshColumns::FreshColumns() : outer_(!t_freshColumns) { t_freshColumns = true; }
FreshColumns::~FreshColumns() {
    if (outer_) t_freshColumns = false;
}

// KindText and three further kind numbers are stored as QString; see storageOf.
bool isTextKind(int kind) { return kind == KindText || kind == 23 || kind == 24 || kind == 38; }

bool isBlobKind(int kind) {
    return kind == 12 || kind == 13 || kind == 15 || kind == 16 || kind == 17 || kind == 39;
}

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

// A kind is accepted by createTable and load only when it is text, blob, or has a positive fixed
// size.
bool isKnownKind(int kind) { return isTextKind(kind) || isBlobKind(kind) || fixedKindSize(kind) > 0; }

QString duplicateFieldNameMessage(const QString& name) {
    return QStringLiteral("O nome de campo \"%1\" aparece mais de uma vez.").arg(name);
}

QString notANumberMessage(const QString& text) {
    return QStringLiteral("\"%1\" não é um número válido").arg(text);
}

// Zero or a negative count gives an empty string, 1 the singular sentence, and any larger count
// the plural one.
QString nonFiniteMessage(std::int64_t count) {
    if (count <= 0) return QString();
    if (count == 1) return QStringLiteral("1 valor não finito (NaN ou infinito) foi lido como valor ausente.");
    return QStringLiteral("%1 valores não finitos (NaN ou infinito) foram lidos como valores ausentes.").arg(count);
}

bool isNonFiniteRaw(int kind, const QByteArray& bytes) {
    // Only the kinds that fixedKindSize marks as 8-byte doubles can hold a NaN or infinity; any
    // byte array of another length is never reported.
    if (kind != 7 && kind != 9 && kind != 10 && kind != 11) return false;
    if (bytes.size() != 8) return false;
    double d;
    std::memcpy(&d, bytes.constData(), 8);
    return !std::isfinite(d);
}

namespace {

enum class Storage { Number, Text, Raw };
// Every kind that is neither KindNumber nor text, including all fixed-size kinds and blobs, is
// held as raw bytes.
Storage storageOf(int kind) {
    if (kind == KindNumber) return Storage::Number;
    if (isTextKind(kind)) return Storage::Text;
    return Storage::Raw;
}

// Copies sizeof(T) bytes in host order; callers must have checked the length, as rawNumber does
// against fixedKindSize.
template <typename T>
T readLE(const QByteArray& b) {
    T v{};
    std::memcpy(&v, b.constData(), sizeof v);
    return v;
}

// The number a value of a fixed-size kind stands for (dates as day counts).
bool rawNumber(int kind, const QByteArray& b, double& out) {
    // A byte array of the wrong length is refused before any read, so readLE never reads past its
    // end.
    if (b.size() != fixedKindSize(kind)) return false;
    switch (kind) {
    case 2: out = readLE<std::int16_t>(b); return true;
    case 3: case 14: out = readLE<std::int32_t>(b); return true;
    case 4: out = readLE<std::uint16_t>(b); return true;
    case 5: out = readLE<std::uint16_t>(b) != 0 ? 1.0 : 0.0; return true;
    case 7: case 9: case 10: case 11: out = readLE<double>(b); return true;
    // The stored integer is scaled by 10000: a raw value of 123450000 gives 12345.0.
    case 8: out = static_cast<double>(readLE<std::int64_t>(b)) / 10000.0; return true;
    case 25: out = static_cast<double>(readLE<std::int64_t>(b)); return true;
    default: return false;
    }
}

// The decimal separator follows the current QLocale, so the same number reads "2.5" or "2,5"
// depending on it.
QString generalText(double d) {
    return QString::fromStdString(fmtGeneral(d, QLocale().decimalPoint().at(0).toLatin1()));
}

// Null values and texts that do not parse fall through to 0.0; raw bytes are first decoded as a
// fixed-size kind and only then parsed as UTF-8 text.
double numberOf(int kind, const Value& v) {
    if (std::holds_alternative<double>(v)) return std::get<double>(v);
    // Only finite numbers leave the table.
    double d = 0.0;
    bool ok = false;
    if (std::holds_alternative<QString>(v)) {
        d = std::get<QString>(v).trimmed().toDouble(&ok);
    } else if (std::holds_alternative<QByteArray>(v)) {
        ok = rawNumber(kind, std::get<QByteArray>(v), d);
        if (!ok) d = QString::fromUtf8(std::get<QByteArray>(v)).trimmed().toDouble(&ok);
    }
    return ok && std::isfinite(d) ? d : 0.0;
}

// A null value gives an empty string; numbers, whether held as double or as fixed-size bytes, are
// formatted through generalText.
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

CommandError closedError() { return CommandError("A tabela de dados não está aberta."); }

// Whether a column holds a NaN or an infinity (all exponent bits set), in one branch-free pass.
bool anyNonFinite(const ColumnVector<double>& v) {
    // Every element is tested with no early exit, ORing in 0 or 1, so the loop has no
    // data-dependent branch.
    constexpr std::uint64_t kExponent = 0x7FF0000000000000ull;
    std::uint64_t found = 0;
    for (const double d : v) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        found |= static_cast<std::uint64_t>((u & kExponent) == kExponent);
    }
    return found != 0;
}

// Value with a NaN or infinite number turned into null; true when it was.
bool dropNonFinite(int kind, Value& v) {
    if (std::holds_alternative<double>(v) ? !std::isfinite(std::get<double>(v))
                                          : std::holds_alternative<QByteArray>(v) && isNonFiniteRaw(kind, std::get<QByteArray>(v))) {
        v = Value{};
        return true;
    }
    return false;
}

} // namespace

DataTable::DataTable(QObject* parent) : QObject(parent) {}

// The columns are released, so modified_ is cleared: there is nothing left to save after closing.
void DataTable::close() {
    state_ = State::Inactive;
    buffer_.clear();
    cursor_ = -1;
    eof_ = bof_ = true;
    // A closed table has no records; they cannot be read again, so nothing is left to save.
    releaseRows();
    modified_ = false;
    notifyReset();
}

// The storage is moved into one local aggregate handed to releaseAside, so that the whole old
// contents go together and the table's members are left empty.
void DataTable::releaseRows() {
    struct Rows {
        std::vector<Column> cols;
        ColumnVector<RowState> states;
        ColumnVector<std::int32_t> orders;
        std::map<std::size_t, std::vector<Value>> oldValues;
        std::vector<LoggedRow> deleted;
    };
    const std::size_t fields = cols_.size();
    releaseAside(Rows{std::move(cols_), std::move(rowStates_), std::move(rowOrders_), std::move(oldValues_), std::move(deleted_)});
    // One empty Column per field is restored, so the field definitions still match cols_ after the
    // release.
    cols_ = std::vector<Column>(fields);
    clearRows();
}

// Leaves cols_ alone; each caller replaces or clears the columns itself, so that their length
// agrees with the zero row count.
void DataTable::clearRows() {
    rowCount_ = 0;
    rowStates_ = {};
    rowOrders_ = {};
    oldValues_.clear();
    deleted_ = {};
}

// An open table is closed first, so no cursor or buffer outlives the fields it refers to.
void DataTable::clearFieldDefs() {
    if (active()) close();
    fields_.clear();
    nameIndex_.clear();
    foldedNames_.clear();
    cols_.clear();
    clearRows();
}

// nameIndex_ maps exact names to positions; foldedNames_ holds case-folded names for the duplicate
// check in addFieldDef.
void DataTable::rebuildNameIndex() {
    nameIndex_.clear();
    foldedNames_.clear();
    nameIndex_.reserve(static_cast<qsizetype>(fields_.size()));
    foldedNames_.reserve(static_cast<qsizetype>(fields_.size()));
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        nameIndex_.insert(fields_[i].name, static_cast<int>(i));
        foldedNames_.insert(fields_[i].name.toCaseFolded());
    }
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
    const QString folded = def.name.toCaseFolded();
    // The check is case-insensitive: with "Nome" defined, adding "nome" throws and nothing
    // changes.
    if (foldedNames_.contains(folded)) throw CommandError(duplicateFieldNameMessage(def.name).toStdString());
    foldedNames_.insert(folded);
    nameIndex_.insert(def.name, static_cast<int>(fields_.size()));
    fields_.push_back(def);
    if (fields_.back().label.isEmpty()) fields_.back().label = def.name;
    cols_.emplace_back();
}

void DataTable::createTable() {
    if (fields_.empty()) throw CommandError("A tabela não tem campos.");
    // All kinds are checked before any state changes, so a refused table keeps its previous
    // contents.
    for (const auto& f : fields_)
        if (!isKnownKind(f.kind))
            throw CommandError(QStringLiteral("Tipo de campo %1 desconhecido no campo \"%2\".").arg(f.kind).arg(f.name).toStdString());
    cols_.assign(fields_.size(), Column{});
    clearRows();
    // With sessionOrder_ at 0, every row inserted after createTable counts as inserted in this
    // session.
    nextOrder_ = 0;
    sessionOrder_ = 0;
    autoInc_ = 1;
    state_ = State::Browse;
    cursor_ = -1;
    eof_ = bof_ = true;
    buffer_.clear();
    notifyReset();
}

// Lookup is by exact case; an unknown name gives -1.
int DataTable::fieldIndex(const QString& name) const { return nameIndex_.value(name, -1); }

// Rows with no logged values get a shared empty vector; the reference lasts only until the next
// change to oldValues_.
const std::vector<Value>& DataTable::oldValues(int row) const {
    static const std::vector<Value> none;
    const auto it = oldValues_.find(static_cast<std::size_t>(row));
    return it == oldValues_.end() ? none : it->second;
}

void DataTable::setFieldLabel(int i, const QString& label) {
    fields_.at(static_cast<std::size_t>(i)).label = label;
    notifyReset();
}

// Returns 1-based positions; during Insert the cursor sits one past the last row, so appending to
// 5 rows reports 6.
int DataTable::recNo() const {
    if (!active()) return 0;
    if (state_ == State::Insert) return static_cast<int>(cursor_) + 1;
    return rowCount_ == 0 ? 0 : static_cast<int>(cursor_) + 1;
}

// Each move first runs checkBrowse, which posts a changed buffer or drops an unchanged one.
void DataTable::first() {
    if (!active()) return;
    checkBrowse();
    cursor_ = rowCount_ ? 0 : -1;
    bof_ = true;
    eof_ = rowCount_ == 0;
    notifyData();
}

void DataTable::next() {
    if (!active()) return;
    checkBrowse();
    bof_ = false;
    // At the last row the cursor stays and only eof_ is set.
    if (cursor_ + 1 < static_cast<long>(rowCount_)) ++cursor_;
    else eof_ = true;
    notifyData();
}

void DataTable::prior() {
    if (!active()) return;
    checkBrowse();
    eof_ = false;
    if (cursor_ > 0) --cursor_;
    else bof_ = true;
    notifyData();
}

// On an empty table the cursor becomes -1 and both bof_ and eof_ are true.
void DataTable::last() {
    if (!active()) return;
    checkBrowse();
    cursor_ = static_cast<long>(rowCount_) - 1;
    eof_ = true;
    bof_ = rowCount_ == 0;
    notifyData();
}

void DataTable::gotoRecord(int recNo) {
    if (!active()) return;
    checkBrowse();
    if (rowCount_ == 0) return;
    // The 1-based number is clamped into range: with 5 rows, 9 goes to row index 4 and 0 or less
    // to index 0.
    long r = std::clamp<long>(recNo - 1, 0, static_cast<long>(rowCount_) - 1);
    cursor_ = r;
    eof_ = bof_ = false;
    notifyData();
}

// The null flag is checked first, so the stored placeholder of a null cell is never returned.
Value DataTable::cellValue(std::size_t row, std::size_t f) const {
    const Column& c = cols_[f];
    if (c.null[row]) return Value{};
    switch (storageOf(fields_[f].kind)) {
    case Storage::Number: return c.num[row];
    case Storage::Text: return c.text[row];
    case Storage::Raw: break;
    }
    return c.raw[row];
}

// A value of the wrong alternative for the column's storage is stored as 0.0, an empty string or
// empty bytes.
void DataTable::storeCell(std::size_t row, std::size_t f, const Value& v) {
    Column& c = cols_[f];
    c.null[row] = isNullValue(v) ? 1 : 0;
    switch (storageOf(fields_[f].kind)) {
    case Storage::Number: c.num[row] = std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0; break;
    case Storage::Text: c.text[row] = std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString(); break;
    case Storage::Raw: c.raw[row] = std::holds_alternative<QByteArray>(v) ? std::get<QByteArray>(v) : QByteArray(); break;
    }
}

// The new row is null in every column, Unchanged, with order 0; post fills it in afterwards.
void DataTable::insertRowAt(std::size_t row) {
    const auto at = static_cast<long>(row);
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
    shiftOldValues(row, 1);
    ++rowCount_;
}

// Keys are extracted into a separate map and merged back, so a shifted key never collides with one
// still to be visited: keys {3,4} shifted by +1 from 3 become {4,5}.
void DataTable::shiftOldValues(std::size_t from, long delta) {
    std::map<std::size_t, std::vector<Value>> moved;
    for (auto it = oldValues_.lower_bound(from); it != oldValues_.end();) {
        auto node = oldValues_.extract(it++);
        node.key() = static_cast<std::size_t>(static_cast<long>(node.key()) + delta);
        moved.insert(std::move(node));
    }
    oldValues_.merge(moved);
}

void DataTable::eraseRow(std::size_t row) {
    const auto at = static_cast<long>(row);
    for (auto& c : cols_) {
        c.null.erase(c.null.begin() + at);
        // Each column uses only the vector of its storage, so the empty ones are skipped.
        if (!c.num.empty()) c.num.erase(c.num.begin() + at);
        if (!c.text.empty()) c.text.erase(c.text.begin() + at);
        if (!c.raw.empty()) c.raw.erase(c.raw.begin() + at);
    }
    rowStates_.erase(rowStates_.begin() + at);
    rowOrders_.erase(rowOrders_.begin() + at);
    oldValues_.erase(row);
    shiftOldValues(row + 1, -1);
    --rowCount_;
}

std::vector<Value> DataTable::rowValues(std::size_t row) const {
    std::vector<Value> v(fields_.size());
    for (std::size_t f = 0; f < fields_.size(); ++f) v[f] = cellValue(row, f);
    return v;
}

bool DataTable::isNull(int f) const { return isNullValue(value(f)); }

// While editing or inserting, the buffer is read rather than the stored row; at() throws on a bad
// field index.
Value DataTable::value(int f) const {
    if (!active()) return Value{};
    if (state_ == State::Insert || state_ == State::Edit) return buffer_.at(static_cast<std::size_t>(f));
    if (cursor_ < 0) return Value{};
    return cellValue(static_cast<std::size_t>(cursor_), static_cast<std::size_t>(f));
}

double DataTable::asNumber(int f) const { return numberOf(field(f).kind, value(f)); }
QString DataTable::asText(int f) const { return textOf(field(f).kind, value(f)); }

bool DataTable::isNullAt(int row, int f) const {
    return cols_.at(static_cast<std::size_t>(f)).null.at(static_cast<std::size_t>(row)) != 0;
}
// For KindNumber columns the stored double is read directly; a null cell holds 0.0 there, the same
// result numberOf gives for null.
double DataTable::numberAt(int row, int f) const {
    const auto fi = static_cast<std::size_t>(f);
    if (fields_.at(fi).kind == KindNumber) return cols_[fi].num.at(static_cast<std::size_t>(row));
    return numberOf(fields_[fi].kind, cellValue(static_cast<std::size_t>(row), fi));
}
QString DataTable::textAt(int row, int f) const {
    const auto fi = static_cast<std::size_t>(f);
    return textOf(fields_.at(fi).kind, cellValue(static_cast<std::size_t>(row), fi));
}
// at() throws for a bad row or field before the unchecked cellValue.
Value DataTable::valueAt(int row, int f) const {
    (void)cols_.at(static_cast<std::size_t>(f)).null.at(static_cast<std::size_t>(row));  // bounds check
    return cellValue(static_cast<std::size_t>(row), static_cast<std::size_t>(f));
}

// The buffer starts all null, and the cursor is placed at rowCount_ so that post inserts at the
// end.
void DataTable::append() {
    if (!active()) throw closedError();
    checkBrowse();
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
    // On an empty table there is no row to edit, so editing starts an append instead.
    if (rowCount_ == 0) { append(); return; }
    buffer_ = rowValues(static_cast<std::size_t>(cursor_));
    bufferModified_ = false;
    state_ = State::Edit;
}

// A pending change is never lost by moving away: a modified buffer is posted, an unmodified one
// cancelled.
void DataTable::checkBrowse() {
    if (state_ == State::Browse || state_ == State::Inactive) return;
    if (bufferModified_) post();
    else cancel();
}

Value DataTable::normalise(int f, const Value& v) const {
    const FieldDef& d = fields_.at(static_cast<std::size_t>(f));
    if (isNullValue(v)) return v;
    switch (storageOf(d.kind)) {
    case Storage::Number: {
        // A NaN or infinite number is a missing value; a text must spell a finite number.
        if (std::holds_alternative<double>(v)) return std::isfinite(std::get<double>(v)) ? v : Value{};
        bool ok = false;
        const QString t = textOf(d.kind, v);
        const double x = t.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(x)) throw CommandError(notANumberMessage(t).toStdString());
        return x;
    }
    case Storage::Text: {
        QString t = textOf(d.kind, v);
        // The size limit counts UTF-8 bytes, not characters: "ação" is 6 bytes and is cut by
        // cutUtf8 when the size is 4.
        if (d.size > 0) {
            QByteArray u = t.toUtf8();
            if (u.size() > d.size) t = QString::fromStdString(cutUtf8(u.toStdString(), static_cast<std::size_t>(d.size)));
        }
        return t;
    }
    case Storage::Raw: break;
    }
    // Other kinds are kept as their bytes: only bytes of the right size are accepted.
    const int fixed = fixedKindSize(d.kind);
    // Blob kinds have no fixed size, so any length of bytes is accepted for them.
    if (!std::holds_alternative<QByteArray>(v) || (fixed > 0 && std::get<QByteArray>(v).size() != fixed))
        throw CommandError(QStringLiteral("Valor inválido para o campo \"%1\".").arg(d.name).toStdString());
    if (isNonFiniteRaw(d.kind, std::get<QByteArray>(v))) return Value{};
    return v;
}

// Setting a value while browsing opens the current row for editing, or an append on an empty
// table.
void DataTable::setValue(int f, const Value& v) {
    if (state_ == State::Browse) edit();
    if (state_ != State::Insert && state_ != State::Edit)
        throw CommandError("A tabela não está em edição.");
    // A value normalise refuses throws before the buffer is touched, so bufferModified_ keeps its
    // earlier state.
    if (f < 0 || f >= fieldCount()) throw CommandError(QStringLiteral("O campo %1 não existe.").arg(f).toStdString());
    buffer_[static_cast<std::size_t>(f)] = normalise(f, v);
    bufferModified_ = true;
    notifyData();
}

void DataTable::post() {
    if (state_ == State::Insert) {
        // The cursor set by append is rowCount_, so the new row goes after the last one.
        const auto row = static_cast<std::size_t>(cursor_);
        insertRowAt(row);
        for (std::size_t f = 0; f < fields_.size(); ++f) storeCell(row, f, buffer_[f]);
        rowStates_[row] = RowState::Inserted;
        rowOrders_[row] = nextOrder_++;
        modified_ = true;
    } else if (state_ == State::Edit) {
        const auto row = static_cast<std::size_t>(cursor_);
        std::vector<Value> old = rowValues(row);
        // Posting unchanged values logs nothing and leaves modified_ as it was.
        if (old != buffer_) {
            // A row inserted in this session simply holds its new values; an unchanged row, or
            // one the file brought as inserted, becomes updated and keeps its values from before.
            const bool sessionInsert = rowStates_[row] == RowState::Inserted && rowOrders_[row] >= sessionOrder_;
            if (rowStates_[row] != RowState::Updated && !sessionInsert) {
                rowStates_[row] = RowState::Updated;
                rowOrders_[row] = nextOrder_++;
                oldValues_[row] = std::move(old);
            }
            for (std::size_t f = 0; f < fields_.size(); ++f) storeCell(row, f, buffer_[f]);
            modified_ = true;
        }
    } else {
        // Outside Edit or Insert, post does nothing and emits no signal.
        return;
    }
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
    // A cancelled append returns the cursor to the last row, or -1 when there is none.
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
    // An updated row is logged with the values from before its first update and the order it
    // already had.
    if (rowStates_[row] == RowState::Updated) deleted_.push_back({oldValues_[row], rowOrders_[row]});
    else if (!sessionInsert) deleted_.push_back({rowValues(row), nextOrder_++});
    eraseRow(row);
    // Deleting the last row moves the cursor to the new last row, or to -1 when the table empties.
    if (cursor_ >= static_cast<long>(rowCount_)) cursor_ = static_cast<long>(rowCount_) - 1;
    eof_ = rowCount_ == 0;
    bof_ = rowCount_ == 0;
    modified_ = true;
    notifyReset();
}

// Calls nest: each disable needs its own enable before signals flow again.
void DataTable::disableControls() { ++disableCount_; }

void DataTable::enableControls() {
    if (disableCount_ > 0) --disableCount_;
    // Reaching zero emits one tableReset that stands for every signal held back; an extra enable
    // at zero emits it again.
    if (disableCount_ == 0) emit tableReset();
}

// Drops any nesting at once; nothing is emitted when signals were not held.
void DataTable::resetControls() {
    if (disableCount_ == 0) return;
    disableCount_ = 0;
    emit tableReset();
}

// Builds a Contents from row lists and hands it to the checking load.
std::size_t DataTable::load(const std::vector<FieldDef>& fields, std::vector<LoadedRow>&& rows,
                            std::vector<LoggedRow>&& deleted, std::int32_t autoInc) {
    Contents c;
    c.fields = fields;
    c.rowCount = rows.size();
    c.columns.assign(fields.size(), Column{});
    for (std::size_t f = 0; f < fields.size(); ++f) {
        Column& col = c.columns[f];
        // Cells start null, so a row with fewer values than fields leaves the rest null; extra
        // values are ignored.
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
            // A value whose alternative does not match the column's storage is stored as null.
            if (std::holds_alternative<double>(v) && !col.num.empty()) col.num[r] = std::get<double>(v);
            else if (std::holds_alternative<QString>(v) && !col.text.empty()) col.text[r] = std::get<QString>(v);
            else if (std::holds_alternative<QByteArray>(v) && !col.raw.empty()) col.raw[r] = std::get<QByteArray>(v);
            else col.null[r] = 1;
        }
        c.states[r] = rows[r].state;
        c.orders[r] = rows[r].order;
        // Only Updated rows carry their earlier values into the log.
        if (rows[r].state == RowState::Updated) c.oldValues.emplace_back(r, std::move(rows[r].oldValues));
    }
    c.deleted = std::move(deleted);
    c.autoInc = autoInc;
    return load(std::move(c));
}

// Returns how many stored cells were turned from NaN or infinity into nulls; values in the change
// log are cleaned but not counted.
std::size_t DataTable::load(Contents&& c) {
    // Checks first, so that a refused load leaves the table as it was.
    const std::size_t n = c.rowCount;
    if (c.fields.empty()) throw CommandError("A tabela não tem campos.");
    if (c.columns.size() != c.fields.size() || c.states.size() != n || c.orders.size() != n)
        throw CommandError("O conteúdo da tabela é inconsistente.");
    QSet<QString> folded;
    folded.reserve(static_cast<qsizetype>(c.fields.size()));
    for (std::size_t f = 0; f < c.fields.size(); ++f) {
        const FieldDef& d = c.fields[f];
        if (!isKnownKind(d.kind))
            throw CommandError(QStringLiteral("Tipo de campo %1 desconhecido no campo \"%2\".").arg(d.kind).arg(d.name).toStdString());
        const QString key = d.name.toCaseFolded();
        if (folded.contains(key)) throw CommandError(duplicateFieldNameMessage(d.name).toStdString());
        folded.insert(key);
        const Column& col = c.columns[f];
        std::size_t need = 0;
        switch (storageOf(d.kind)) {
        case Storage::Number: need = col.num.size(); break;
        case Storage::Text: need = col.text.size(); break;
        case Storage::Raw: need = col.raw.size(); break;
        }
        if (col.null.size() != n || need != n) throw CommandError("O conteúdo da tabela é inconsistente.");
    }
    for (const auto& [row, old] : c.oldValues)
        if (row >= n || old.size() != c.fields.size()) throw CommandError("O conteúdo da tabela é inconsistente.");
    for (const auto& d : c.deleted)
        if (d.values.size() != c.fields.size()) throw CommandError("O conteúdo da tabela é inconsistente.");
    // The highest order among changed and deleted rows sets where new orders start; with no
    // changes it stays -1, so nextOrder_ becomes 0.
    std::int32_t maxOrder = -1;
    for (std::size_t r = 0; r < n; ++r)
        if (c.states[r] != RowState::Unchanged) maxOrder = std::max(maxOrder, c.orders[r]);
    for (const auto& d : c.deleted) maxOrder = std::max(maxOrder, d.order);
    // Orders come from a file: one that cannot be followed leaves no room for new changes.
    if (maxOrder == std::numeric_limits<std::int32_t>::max()) throw CommandError("Ordem de alteração fora do intervalo.");

    // No NaN or infinity is ever held: such values become missing values.
    std::size_t nonFinite = 0;
    for (std::size_t f = 0; f < c.fields.size(); ++f) {
        Column& col = c.columns[f];
        const int kind = c.fields[f].kind;
        if (kind == KindNumber) {
            // numbersFinite lets a caller skip the scan; otherwise the branch-free check runs
            // first, and rows are visited only when it finds something.
            if (c.numbersFinite || !anyNonFinite(col.num)) continue;
            for (std::size_t r = 0; r < n; ++r)
                if (!std::isfinite(col.num[r]) && !col.null[r]) {
                    col.num[r] = 0.0;
                    col.null[r] = 1;
                    ++nonFinite;
                }
        } else if (storageOf(kind) == Storage::Raw) {
            for (std::size_t r = 0; r < n; ++r)
                if (!col.null[r] && isNonFiniteRaw(kind, col.raw[r])) {
                    col.raw[r] = QByteArray();
                    col.null[r] = 1;
                    ++nonFinite;
                }
        }
    }
    // Logged values are cleaned by their field's kind, so the log never holds a NaN or infinity
    // either.
    auto logged = [&c](std::vector<Value>& values) {
        for (std::size_t f = 0; f < values.size(); ++f) dropNonFinite(c.fields[f].kind, values[f]);
    };
    for (auto& [row, old] : c.oldValues) logged(old);
    for (auto& d : c.deleted) logged(d.values);

    // Nothing below can throw a check again: every refusal happened above, before any member
    // changed.
    state_ = State::Inactive;
    fields_ = std::move(c.fields);
    for (auto& f : fields_)
        if (f.label.isEmpty()) f.label = f.name;
    rebuildNameIndex();
    releaseRows();
    cols_ = std::move(c.columns);
    rowCount_ = n;
    rowStates_ = std::move(c.states);
    rowOrders_ = std::move(c.orders);
    oldValues_.clear();
    for (auto& [row, old] : c.oldValues) oldValues_[row] = std::move(old);
    // An Updated row with no logged earlier values takes its current values as the earlier ones,
    // so deleteCurrent always finds an entry.
    for (std::size_t r = 0; r < n; ++r)
        if (rowStates_[r] == RowState::Updated && !oldValues_.count(r)) oldValues_[r] = rowValues(r);
    deleted_ = std::move(c.deleted);
    nextOrder_ = maxOrder + 1;
    // Every order given out after the load is at or above sessionOrder_, which post and
    // deleteCurrent use to tell rows inserted now.
    sessionOrder_ = nextOrder_;
    autoInc_ = c.autoInc;
    state_ = State::Browse;
    buffer_.clear();
    cursor_ = n ? 0 : -1;
    bof_ = true;
    eof_ = n == 0;
    modified_ = false;
    notifyReset();
    return nonFinite;
}

// Held back while disableCount_ is above zero; enableControls makes up for it with one tableReset.
void DataTable::notifyReset() {
    if (disableCount_ == 0) emit tableReset();
}

// Same rule as notifyReset: no dataChanged while signals are disabled.
void DataTable::notifyData() {
    if (disableCount_ == 0) emit dataChanged();
}

} // namespace quorel
