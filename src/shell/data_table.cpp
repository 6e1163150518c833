#include "shell/data_table.h"

#include "numerics/report_format.h"
#include "shell/command_guard.h"

#include <QLocale>
#include <algorithm>

namespace quorel {

DataTable::DataTable(QObject* parent) : QObject(parent) {}

void DataTable::close() {
    state_ = State::Inactive;
    buffer_.clear();
    cursor_ = -1;
    eof_ = bof_ = true;
    notifyReset();
}

void DataTable::clearFieldDefs() {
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
    for (const auto& f : fields_)
        if (f.name.compare(def.name, Qt::CaseInsensitive) == 0)
            throw CommandError(QStringLiteral("Duplicate field name '%1'").arg(def.name).toStdString());
    fields_.push_back(def);
    if (fields_.back().label.isEmpty()) fields_.back().label = def.name;
    cols_.emplace_back();
}

void DataTable::createTable() {
    cols_.assign(fields_.size(), Column{});
    rowCount_ = 0;
    rowStates_.clear();
    rowOrders_.clear();
    oldValues_.clear();
    deleted_.clear();
    nextOrder_ = 0;
    autoInc_ = 1;
    state_ = State::Browse;
    cursor_ = -1;
    eof_ = bof_ = true;
    buffer_.clear();
    notifyReset();
}

int DataTable::fieldIndex(const QString& name) const {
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
    if (state_ == State::Insert) return static_cast<int>(cursor_) + 1;
    return rowCount_ == 0 ? 0 : static_cast<int>(cursor_) + 1;
}

void DataTable::first() {
    if (!active()) return;
    if (state_ != State::Browse) post();
    cursor_ = rowCount_ ? 0 : -1;
    bof_ = true;
    eof_ = rowCount_ == 0;
    notifyData();
}

void DataTable::next() {
    if (!active()) return;
    if (state_ != State::Browse) post();
    bof_ = false;
    if (cursor_ + 1 < static_cast<long>(rowCount_)) ++cursor_;
    else eof_ = true;
    notifyData();
}

void DataTable::prior() {
    if (!active()) return;
    if (state_ != State::Browse) post();
    eof_ = false;
    if (cursor_ > 0) --cursor_;
    else bof_ = true;
    notifyData();
}

void DataTable::last() {
    if (!active()) return;
    if (state_ != State::Browse) post();
    cursor_ = static_cast<long>(rowCount_) - 1;
    eof_ = true;
    bof_ = rowCount_ == 0;
    notifyData();
}

void DataTable::gotoRecord(int recNo) {
    if (!active() || rowCount_ == 0) return;
    if (state_ != State::Browse) post();
    long r = std::clamp<long>(recNo - 1, 0, static_cast<long>(rowCount_) - 1);
    cursor_ = r;
    eof_ = bof_ = false;
    notifyData();
}

Value DataTable::cellValue(std::size_t row, std::size_t f) const {
    const Column& c = cols_[f];
    if (c.null[row]) return Value{};
    const int kind = fields_[f].kind;
    if (kind == KindNumber) return c.num[row];
    if (kind == KindText || kind == 23 || kind == 24 || kind == 38) return c.text[row];
    return c.raw[row];
}

void DataTable::storeCell(std::size_t row, std::size_t f, const Value& v) {
    Column& c = cols_[f];
    c.null[row] = isNullValue(v) ? 1 : 0;
    const int kind = fields_[f].kind;
    if (kind == KindNumber) c.num[row] = std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
    else if (kind == KindText || kind == 23 || kind == 24 || kind == 38)
        c.text[row] = std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
    else c.raw[row] = std::holds_alternative<QByteArray>(v) ? std::get<QByteArray>(v) : QByteArray();
}

void DataTable::insertRowAt(std::size_t row) {
    for (std::size_t f = 0; f < cols_.size(); ++f) {
        Column& c = cols_[f];
        const int kind = fields_[f].kind;
        c.null.insert(c.null.begin() + static_cast<long>(row), 1);
        if (kind == KindNumber) c.num.insert(c.num.begin() + static_cast<long>(row), 0.0);
        else if (kind == KindText || kind == 23 || kind == 24 || kind == 38)
            c.text.insert(c.text.begin() + static_cast<long>(row), QString());
        else c.raw.insert(c.raw.begin() + static_cast<long>(row), QByteArray());
    }
    rowStates_.insert(rowStates_.begin() + static_cast<long>(row), RowState::Unchanged);
    rowOrders_.insert(rowOrders_.begin() + static_cast<long>(row), 0);
    oldValues_.insert(oldValues_.begin() + static_cast<long>(row), std::vector<Value>{});
    ++rowCount_;
}

void DataTable::eraseRow(std::size_t row) {
    for (auto& c : cols_) {
        c.null.erase(c.null.begin() + static_cast<long>(row));
        if (!c.num.empty()) c.num.erase(c.num.begin() + static_cast<long>(row));
        if (!c.text.empty()) c.text.erase(c.text.begin() + static_cast<long>(row));
        if (!c.raw.empty()) c.raw.erase(c.raw.begin() + static_cast<long>(row));
    }
    rowStates_.erase(rowStates_.begin() + static_cast<long>(row));
    rowOrders_.erase(rowOrders_.begin() + static_cast<long>(row));
    oldValues_.erase(oldValues_.begin() + static_cast<long>(row));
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
    if (state_ == State::Insert || state_ == State::Edit) return buffer_.at(static_cast<std::size_t>(f));
    if (cursor_ < 0) return Value{};
    return cellValue(static_cast<std::size_t>(cursor_), static_cast<std::size_t>(f));
}

namespace {
double numberOf(const Value& v) {
    if (std::holds_alternative<double>(v)) return std::get<double>(v);
    if (std::holds_alternative<QString>(v)) {
        bool ok = false;
        double d = std::get<QString>(v).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}
QString textOf(const Value& v) {
    if (std::holds_alternative<double>(v))
        return QString::fromStdString(fmtGeneral(std::get<double>(v), QLocale().decimalPoint().at(0).toLatin1()));
    if (std::holds_alternative<QString>(v)) return std::get<QString>(v);
    if (std::holds_alternative<QByteArray>(v)) return QString::fromUtf8(std::get<QByteArray>(v));
    return QString();
}
} // namespace

double DataTable::asNumber(int f) const { return numberOf(value(f)); }
QString DataTable::asText(int f) const { return textOf(value(f)); }

bool DataTable::isNullAt(int row, int f) const {
    return cols_.at(static_cast<std::size_t>(f)).null.at(static_cast<std::size_t>(row)) != 0;
}
double DataTable::numberAt(int row, int f) const {
    const auto fi = static_cast<std::size_t>(f);
    if (fields_[fi].kind == KindNumber) return cols_[fi].num.at(static_cast<std::size_t>(row));
    return numberOf(cellValue(static_cast<std::size_t>(row), fi));
}
QString DataTable::textAt(int row, int f) const {
    return textOf(cellValue(static_cast<std::size_t>(row), static_cast<std::size_t>(f)));
}
Value DataTable::valueAt(int row, int f) const {
    return cellValue(static_cast<std::size_t>(row), static_cast<std::size_t>(f));
}

void DataTable::append() {
    if (!active()) throw CommandError("Cannot perform this operation on a closed dataset");
    if (state_ != State::Browse) post();
    buffer_.assign(fields_.size(), Value{});
    state_ = State::Insert;
    cursor_ = static_cast<long>(rowCount_);
    eof_ = true;
    bof_ = false;
    notifyData();
}

void DataTable::edit() {
    if (!active()) throw CommandError("Cannot perform this operation on a closed dataset");
    if (state_ != State::Browse) return;
    if (rowCount_ == 0) { append(); return; }
    buffer_ = rowValues(static_cast<std::size_t>(cursor_));
    state_ = State::Edit;
}

Value DataTable::normalise(int f, const Value& v) const {
    const FieldDef& d = fields_.at(static_cast<std::size_t>(f));
    if (isNullValue(v)) return v;
    if (d.kind == KindNumber) {
        if (std::holds_alternative<double>(v)) return v;
        bool ok = false;
        double x = textOf(v).trimmed().toDouble(&ok);
        if (!ok) throw CommandError(QStringLiteral("\"%1\" is not a valid floating point value").arg(textOf(v)).toStdString());
        return x;
    }
    if (d.kind == KindText || d.kind == 23 || d.kind == 24 || d.kind == 38) {
        QString t = textOf(v);
        if (d.size > 0) {
            QByteArray u = t.toUtf8();
            if (u.size() > d.size) t = QString::fromStdString(cutUtf8(u.toStdString(), static_cast<std::size_t>(d.size)));
        }
        return t;
    }
    return v;
}

void DataTable::setValue(int f, const Value& v) {
    if (state_ == State::Browse) edit();
    if (state_ != State::Insert && state_ != State::Edit)
        throw CommandError("Dataset not in edit or insert mode");
    buffer_.at(static_cast<std::size_t>(f)) = normalise(f, v);
    notifyData();
}

void DataTable::post() {
    if (state_ == State::Insert) {
        const auto row = static_cast<std::size_t>(cursor_);
        insertRowAt(row);
        for (std::size_t f = 0; f < fields_.size(); ++f) storeCell(row, f, buffer_[f]);
        rowStates_[row] = RowState::Inserted;
        rowOrders_[row] = nextOrder_++;
        modified_ = true;
    } else if (state_ == State::Edit) {
        const auto row = static_cast<std::size_t>(cursor_);
        std::vector<Value> old = rowValues(row);
        if (old != buffer_) {
            if (rowStates_[row] == RowState::Unchanged) {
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
    if (wasInsert) cursor_ = rowCount_ ? static_cast<long>(rowCount_) - 1 : -1;
    notifyReset();
}

void DataTable::deleteCurrent() {
    if (!active()) throw CommandError("Cannot perform this operation on a closed dataset");
    if (state_ == State::Insert || state_ == State::Edit) { cancel(); if (state_ != State::Browse) return; }
    if (rowCount_ == 0 || cursor_ < 0) return;
    const auto row = static_cast<std::size_t>(cursor_);
    // A row inserted since the load leaves no trace; other rows are logged as deleted
    // (an updated row with its values from before the update).
    if (rowStates_[row] == RowState::Updated) deleted_.push_back({oldValues_[row], rowOrders_[row]});
    else if (rowStates_[row] == RowState::Unchanged) deleted_.push_back({rowValues(row), nextOrder_++});
    eraseRow(row);
    if (cursor_ >= static_cast<long>(rowCount_)) cursor_ = static_cast<long>(rowCount_) - 1;
    eof_ = rowCount_ == 0;
    bof_ = rowCount_ == 0;
    modified_ = true;
    notifyReset();
}

void DataTable::disableControls() { ++disableCount_; }

void DataTable::enableControls() {
    if (disableCount_ > 0) --disableCount_;
    if (disableCount_ == 0) emit tableReset();
}

void DataTable::resetControls() {
    if (disableCount_ == 0) return;
    disableCount_ = 0;
    emit tableReset();
}

void DataTable::load(const std::vector<FieldDef>& fields, std::vector<LoadedRow>&& rows,
                     std::vector<LoggedRow>&& deleted, std::int32_t autoInc) {
    state_ = State::Inactive;
    fields_ = fields;
    cols_.assign(fields_.size(), Column{});
    const std::size_t n = rows.size();
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        Column& c = cols_[f];
        const int kind = fields_[f].kind;
        c.null.assign(n, 1);
        if (kind == KindNumber) c.num.assign(n, 0.0);
        else if (kind == KindText || kind == 23 || kind == 24 || kind == 38) c.text.assign(n, QString());
        else c.raw.assign(n, QByteArray());
    }
    rowCount_ = n;
    rowStates_.assign(n, RowState::Unchanged);
    rowOrders_.assign(n, 0);
    oldValues_.assign(n, {});
    std::int32_t maxOrder = -1;
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t f = 0; f < fields_.size() && f < rows[r].values.size(); ++f)
            storeCell(r, f, rows[r].values[f]);
        rowStates_[r] = rows[r].state;
        rowOrders_[r] = rows[r].order;
        if (rows[r].state == RowState::Updated) oldValues_[r] = std::move(rows[r].oldValues);
        if (rows[r].state != RowState::Unchanged) maxOrder = std::max(maxOrder, rows[r].order);
    }
    for (const auto& d : deleted) maxOrder = std::max(maxOrder, d.order);
    deleted_ = std::move(deleted);
    nextOrder_ = maxOrder + 1;
    autoInc_ = autoInc;
    state_ = State::Browse;
    buffer_.clear();
    cursor_ = n ? 0 : -1;
    bof_ = true;
    eof_ = n == 0;
    modified_ = false;
    notifyReset();
}

void DataTable::notifyReset() {
    if (disableCount_ == 0) emit tableReset();
}

void DataTable::notifyData() {
    if (disableCount_ == 0) emit dataChanged();
}

} // namespace quorel
