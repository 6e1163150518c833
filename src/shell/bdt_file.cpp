#include "shell/bdt_file.h"

#include "numerics/report_format.h"
#include "shell/command_guard.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <limits>

namespace quorel {

namespace {

constexpr char kIdentifier[] = "BinBufDataSet";    // followed by the version byte
constexpr int kIdentifierSize = 13;
constexpr std::uint8_t kVersion = 20;
constexpr std::uint8_t kRecordMarker = 0xFE;

// Row states of the stream.
constexpr std::uint8_t kStateUnchanged = 0;
constexpr std::uint8_t kStateOld = 1;
constexpr std::uint8_t kStateDeleted = 2;
constexpr std::uint8_t kStateInserted = 4;
constexpr std::uint8_t kStateUpdated = 8;

[[noreturn]] void fail(const char* message) { throw CommandError(message); }

// ---------------------------------------------------------------- writing

// Little-endian output, buffered and flushed to the device in large blocks.
class Out {
public:
    explicit Out(QIODevice& dev) : dev_(dev) { buf_.reserve(kBlock + 1024); }
    void u8(std::uint8_t v) { buf_.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v) { put(&v, 2); }
    void i32(std::int32_t v) { put(&v, 4); }
    void put(const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        buf_.insert(buf_.end(), c, c + n);
        if (buf_.size() >= kBlock) flush();
    }
    void bytes(const QByteArray& b) {
        if (b.size() > std::numeric_limits<std::int32_t>::max()) fail("Value too long for the data file");
        i32(static_cast<std::int32_t>(b.size()));
        put(b.constData(), static_cast<std::size_t>(b.size()));
    }
    void flush() {
        if (buf_.empty()) return;
        if (dev_.write(buf_.data(), static_cast<qint64>(buf_.size())) != static_cast<qint64>(buf_.size()))
            throw CommandError(("Stream write error: " + dev_.errorString()).toStdString());
        buf_.clear();
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    QIODevice& dev_;
    std::vector<char> buf_;
};

void writeValue(Out& out, int kind, const Value& v) {
    if (kind == KindNumber) {
        const double d = std::get<double>(v);
        out.put(&d, 8);
    } else if (isTextKind(kind)) {
        out.bytes(std::get<QString>(v).toUtf8());
    } else if (isBlobKind(kind)) {
        out.bytes(std::get<QByteArray>(v));
    } else {
        const QByteArray& b = std::get<QByteArray>(v);
        out.put(b.constData(), static_cast<std::size_t>(b.size()));
    }
}

// One record from a list of values (old versions and deleted rows).
void writeRecord(Out& out, const std::vector<FieldDef>& fields, std::uint8_t state, std::int32_t order,
                 const std::vector<Value>& values) {
    out.u8(kRecordMarker);
    out.u8(state);
    if (state != kStateUnchanged) out.i32(order);
    std::vector<std::uint8_t> bitmap((fields.size() + 7) / 8, 0);
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (isNullValue(values[f])) bitmap[f / 8] |= static_cast<std::uint8_t>(1u << (f % 8));
    out.put(bitmap.data(), bitmap.size());
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (!isNullValue(values[f])) writeValue(out, fields[f].kind, values[f]);
}

// One record of a current table row, read straight from the columns.
void writeRow(Out& out, const DataTable& t, std::size_t row, std::uint8_t state, std::int32_t order,
              std::vector<std::uint8_t>& bitmap) {
    const auto& fields = t.fieldDefs();
    out.u8(kRecordMarker);
    out.u8(state);
    if (state != kStateUnchanged) out.i32(order);
    std::fill(bitmap.begin(), bitmap.end(), 0);
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (t.column(static_cast<int>(f)).null[row]) bitmap[f / 8] |= static_cast<std::uint8_t>(1u << (f % 8));
    out.put(bitmap.data(), bitmap.size());
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const DataTable::Column& c = t.column(static_cast<int>(f));
        if (c.null[row]) continue;
        const int kind = fields[f].kind;
        if (kind == KindNumber) out.put(&c.num[row], 8);
        else if (isTextKind(kind)) out.bytes(c.text[row].toUtf8());
        else if (isBlobKind(kind)) out.bytes(c.raw[row]);
        else out.put(c.raw[row].constData(), static_cast<std::size_t>(c.raw[row].size()));
    }
}

// ---------------------------------------------------------------- reading

class In {
public:
    explicit In(const QByteArray& b)
        : p_(reinterpret_cast<const unsigned char*>(b.constData())), n_(static_cast<std::size_t>(b.size())) {}
    std::size_t left() const { return n_ - pos_; }
    bool atEnd() const { return pos_ >= n_; }
    std::uint8_t peek() const { return p_[pos_]; }
    const unsigned char* take(std::size_t k) {
        if (k > left()) fail(kBdtReadError);
        const unsigned char* at = p_ + pos_;
        pos_ += k;
        return at;
    }
    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16() {
        const unsigned char* b = take(2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::int32_t i32() {
        std::int32_t v;
        std::memcpy(&v, take(4), 4);
        return v;
    }
    // A length-prefixed byte string; a negative length is not a data file.
    QByteArray lengthPrefixed() {
        const std::int32_t len = i32();
        if (len < 0) fail(kBdtFormatError);
        const unsigned char* b = take(static_cast<std::size_t>(len));
        return QByteArray(reinterpret_cast<const char*>(b), len);
    }

private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// Keeps the table the stream describes within a memory budget.
class Budget {
public:
    explicit Budget(std::size_t bytes) : left_(bytes) {}
    void spend(std::size_t bytes) {
        if (bytes > left_) fail("Data file too large");
        left_ -= bytes;
    }

private:
    std::size_t left_;
};

std::size_t cellCost(int kind) {
    if (kind == KindNumber) return 1 + sizeof(double);
    if (isTextKind(kind)) return 1 + sizeof(QString);
    return 1 + sizeof(QByteArray);
}

struct Reader {
    In in;
    Budget budget;
    std::vector<FieldDef> fields;
    std::size_t rowCost = 0;

    Reader(const QByteArray& bytes, std::size_t maxBytes) : in(bytes), budget(maxBytes) {}

    Value readValue(const FieldDef& d) {
        if (d.kind == KindNumber) {
            double v;
            std::memcpy(&v, in.take(8), 8);
            return v;
        }
        if (isTextKind(d.kind)) {
            QByteArray b = in.lengthPrefixed();
            if (d.size > 0 && b.size() > d.size)
                b = QByteArray::fromStdString(cutUtf8(b.toStdString(), static_cast<std::size_t>(d.size)));
            budget.spend(static_cast<std::size_t>(b.size()) * 2);
            return QString::fromUtf8(b);
        }
        if (isBlobKind(d.kind)) {
            QByteArray b = in.lengthPrefixed();
            budget.spend(static_cast<std::size_t>(b.size()));
            return b;
        }
        const int size = fixedKindSize(d.kind);
        return QByteArray(reinterpret_cast<const char*>(in.take(static_cast<std::size_t>(size))), size);
    }

    std::vector<Value> readValues() {
        const std::size_t n = fields.size();
        const unsigned char* bitmap = in.take((n + 7) / 8);
        std::vector<Value> v(n);
        for (std::size_t f = 0; f < n; ++f)
            if (!(bitmap[f / 8] & (1u << (f % 8)))) v[f] = readValue(fields[f]);
        return v;
    }

    // Record header: marker already seen. Returns the state; order receives the update order.
    std::uint8_t readHeader(std::int32_t& order) {
        in.take(1);   // marker
        const std::uint8_t state = in.u8();
        if (state != kStateUnchanged && state != kStateOld && state != kStateDeleted && state != kStateInserted &&
            state != kStateUpdated)
            fail(kBdtFormatError);
        order = state != kStateUnchanged ? in.i32() : 0;
        return state;
    }
};

// Reads one row's bitmap and values straight into the columns.
void readRowInto(DataTable::Contents& c, Reader& r, DataTable::RowState state, std::int32_t order) {
    r.budget.spend(r.rowCost);
    const std::size_t n = r.fields.size();
    const unsigned char* bitmap = r.in.take((n + 7) / 8);
    for (std::size_t f = 0; f < n; ++f) {
        DataTable::Column& col = c.columns[f];
        const FieldDef& d = r.fields[f];
        const bool null = bitmap[f / 8] & (1u << (f % 8));
        col.null.push_back(null ? 1 : 0);
        if (d.kind == KindNumber) {
            double v = 0.0;
            if (!null) std::memcpy(&v, r.in.take(8), 8);
            col.num.push_back(v);
        } else if (isTextKind(d.kind)) {
            col.text.push_back(null ? QString() : std::get<QString>(r.readValue(d)));
        } else {
            col.raw.push_back(null ? QByteArray() : std::get<QByteArray>(r.readValue(d)));
        }
    }
    c.states.push_back(state);
    c.orders.push_back(order);
    ++c.rowCount;
}

} // namespace

void writeBdt(const DataTable& t, QIODevice& dev) {
    if (!t.active()) throw CommandError("Cannot perform this operation on a closed dataset");
    const auto& fields = t.fieldDefs();
    if (fields.size() > std::numeric_limits<std::uint16_t>::max()) fail("Too many fields for the data file");
    Out out(dev);
    out.put(kIdentifier, kIdentifierSize);
    out.u8(kVersion);
    out.u16(static_cast<std::uint16_t>(fields.size()));
    for (const auto& f : fields) {
        const QByteArray name = f.name.toUtf8();
        out.bytes(name);
        out.bytes(name);
        out.u16(static_cast<std::uint16_t>(std::clamp(f.size, 0, 0xFFFF)));
        out.u16(static_cast<std::uint16_t>(f.kind));
        out.u8(0);
    }
    out.i32(t.autoIncrement());
    std::vector<std::uint8_t> bitmap((fields.size() + 7) / 8, 0);
    const auto rows = static_cast<std::size_t>(t.recordCount());
    for (std::size_t r = 0; r < rows; ++r) {
        const int row = static_cast<int>(r);
        switch (t.rowState(row)) {
        case DataTable::RowState::Unchanged:
            writeRow(out, t, r, kStateUnchanged, 0, bitmap);
            break;
        case DataTable::RowState::Inserted:
            writeRow(out, t, r, kStateInserted, t.rowOrder(row), bitmap);
            break;
        case DataTable::RowState::Updated:
            writeRecord(out, fields, kStateOld, t.rowOrder(row), t.oldValues(row));
            writeRow(out, t, r, kStateUpdated, t.rowOrder(row), bitmap);
            break;
        }
    }
    for (const auto& d : t.deletedRows()) writeRecord(out, fields, kStateDeleted, d.order, d.values);
    out.flush();
}

QByteArray bdtBytes(const DataTable& t) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    writeBdt(t, buf);
    return bytes;
}

void saveBdtFile(DataTable& t, const QString& fileName) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw CommandError(QStringLiteral("Cannot create file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    try {
        writeBdt(t, file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw CommandError(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    t.setModified(false);
}

DataTable::Contents readBdt(const QByteArray& bytes, std::size_t maxTableBytes) {
    Reader r(bytes, maxTableBytes);
    In& in = r.in;
    if (in.left() < kIdentifierSize || std::memcmp(in.take(kIdentifierSize), kIdentifier, kIdentifierSize) != 0)
        fail(kBdtFormatError);   // the older version 10 ("BinBufDataset") is refused as well
    if (in.u8() != kVersion) fail(kBdtFormatError);

    const std::uint16_t n = in.u16();
    if (n == 0) fail(kBdtFormatError);
    for (std::uint16_t i = 0; i < n; ++i) {
        FieldDef d;
        in.lengthPrefixed();                               // the name; the display name is taken
        d.name = QString::fromUtf8(in.lengthPrefixed());
        d.label = d.name;
        d.size = in.u16();
        d.kind = in.u16();
        d.readOnly = in.u8() == 1;
        if (!isKnownKind(d.kind)) fail(kBdtFormatError);
        r.fields.push_back(std::move(d));
        r.rowCost += cellCost(r.fields.back().kind);
    }
    r.rowCost += sizeof(DataTable::RowState) + sizeof(std::int32_t) + sizeof(std::vector<Value>);
    const std::size_t valuesCost = n * sizeof(Value) + sizeof(std::vector<Value>);

    DataTable::Contents c;
    c.fields = r.fields;
    c.columns.assign(n, DataTable::Column{});
    c.autoInc = in.i32();

    while (!in.atEnd() && in.peek() == kRecordMarker) {
        std::int32_t order = 0;
        const std::uint8_t state = r.readHeader(order);
        switch (state) {
        case kStateOld: {
            // The old values of an updated row: its current values must follow at once.
            r.budget.spend(valuesCost);
            std::vector<Value> old = r.readValues();
            if (in.atEnd() || in.peek() != kRecordMarker) fail(kBdtFormatError);
            std::int32_t newOrder = 0;
            if (r.readHeader(newOrder) != kStateUpdated) fail(kBdtFormatError);
            c.oldValues.emplace_back(c.rowCount, std::move(old));
            readRowInto(c, r, DataTable::RowState::Updated, newOrder);
            break;
        }
        case kStateDeleted:
            r.budget.spend(valuesCost);
            c.deleted.push_back({r.readValues(), order});
            break;
        case kStateInserted:
            readRowInto(c, r, DataTable::RowState::Inserted, order);
            break;
        default:
            // Unchanged rows, and current values met without their old version: the row
            // stands with nothing to log.
            readRowInto(c, r, DataTable::RowState::Unchanged, 0);
            break;
        }
    }
    return c;
}

void loadBdtFile(DataTable& t, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError(QStringLiteral("Unable to open file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    // The stream must fit the memory budget before it is read at all.
    if (static_cast<quint64>(file.size()) > kMaxTableBytes) fail("Data file too large");
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw CommandError(QStringLiteral("Unable to read file \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    t.load(readBdt(bytes));
}

} // namespace quorel
