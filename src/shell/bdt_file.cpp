#include "shell/bdt_file.h"

#include "numerics/parallel_chunks.h"
#include "numerics/progress.h"
#include "numerics/report_format.h"
#include "shell/command_guard.h"

#include "shell/atomic_file.h"
#include "shell/import_csv.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#endif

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

bool isNull(const unsigned char* bitmap, std::size_t f) { return bitmap[f / 8] & (1u << (f % 8)); }

// Set bits of every byte value (the build targets processors without a popcount instruction).
constexpr auto kBitCount = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = static_cast<std::uint8_t>(std::popcount(b));
    return t;
}();

// ---------------------------------------------------------------- writing

// Little-endian output gathered in memory: a block of records grown as needed.
class Out {
public:
    // Room for k bytes at the write position; advance(end) then takes what was filled.
    char* room(std::size_t k) {
        if (size_ + k > capacity_) grow(size_ + k);
        return data_.get() + size_;
    }
    void advance(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void put(const void* p, std::size_t n) {
        std::memcpy(room(n), p, n);
        size_ += n;
    }
    void i32(std::int32_t v) { put(&v, 4); }
    void bytes(const QByteArray& b) {
        if (b.size() > std::numeric_limits<std::int32_t>::max()) fail("Value too long for the data file");
        i32(static_cast<std::int32_t>(b.size()));
        put(b.constData(), static_cast<std::size_t>(b.size()));
    }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

private:
    void grow(std::size_t need) {
        const std::size_t capacity = std::max(need, 2 * capacity_ + (std::size_t{1} << 16));
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

// Where the bytes of a data file go.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const char* data, std::size_t size) = 0;
};

class DeviceSink : public Sink {
public:
    explicit DeviceSink(QIODevice& dev) : dev_(dev) {}
    void write(const char* data, std::size_t size) override {
        if (size > 0 && dev_.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
            throw CommandError(("Erro de gravação no arquivo: " + dev_.errorString()).toStdString());
    }

private:
    QIODevice& dev_;
};

class FileSink : public Sink {
public:
    explicit FileSink(AtomicFile& file) : file_(file) {}
    void write(const char* data, std::size_t size) override { file_.write(data, size); }

private:
    AtomicFile& file_;
};

// UTF-8 of the table's texts, remembered by their storage: texts that share their storage
// (equal values read from one file) are converted once. Only for texts that live as long as the
// cache does.
class Utf8Cache {
public:
    const QByteArray& of(const QString& s) {
        const QChar* d = s.constData();
        const auto key = reinterpret_cast<std::uintptr_t>(d);
        Slot& slot = slots_[((key >> 4) ^ static_cast<std::uintptr_t>(s.size())) % kSlots];
        if (slot.data != d || slot.size != s.size()) {
            slot.data = d;
            slot.size = s.size();
            slot.utf8 = s.toUtf8();
        }
        return slot.utf8;
    }

private:
    static constexpr std::size_t kSlots = 4096;
    struct Slot {
        const QChar* data = nullptr;
        qsizetype size = -1;
        QByteArray utf8;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

// The table's fields as the writer walks them.
struct WriteField {
    const DataTable::Column* col;
    int kind;
    int fixed;   // bytes of a fixed-size value, -1 for length-prefixed values
    int size;    // bytes a text may take in the file (its field's size as written), 0: no limit
};

// The size of a text field as the file holds it.
std::uint16_t writtenSize(const FieldDef& f) { return static_cast<std::uint16_t>(std::clamp(f.size, 0, 0xFFFF)); }

class Writer {
public:
    explicit Writer(const DataTable& t) : table_(t), fields_(t.fieldDefs()) {
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            const int kind = fields_[f].kind;
            const bool prefixed = isTextKind(kind) || isBlobKind(kind);
            cols_.push_back({&t.column(static_cast<int>(f)), kind, prefixed ? -1 : fixedKindSize(kind),
                             isTextKind(kind) ? writtenSize(fields_[f]) : 0});
        }
        bitmapBytes_ = (fields_.size() + 7) / 8;
        // Marker, state, order, bitmap and every fixed-size value: at most 6 + 8192 + 8 * 65535 bytes.
        maxFixed_ = 6 + bitmapBytes_ + 8 * fields_.size();
    }

    // One record of a current table row, read straight from the columns.
    void row(std::size_t r, std::uint8_t state, std::int32_t order) {
        char* p = head(state, order);
        std::memset(p, 0, bitmapBytes_);
        for (std::size_t f = 0; f < cols_.size(); ++f)
            if (cols_[f].col->null[r]) p[f / 8] = static_cast<char>(p[f / 8] | (1 << (f % 8)));
        p += bitmapBytes_;
        for (const WriteField& w : cols_) {
            const DataTable::Column& c = *w.col;
            if (c.null[r]) continue;
            if (w.kind == KindNumber) {
                std::memcpy(p, &c.num[r], 8);
                p += 8;
            } else if (w.fixed > 0) {
                std::memcpy(p, c.raw[r].constData(), static_cast<std::size_t>(w.fixed));
                p += w.fixed;
            } else {
                out_.advance(p);
                if (isTextKind(w.kind)) text(w, c.text[r]);
                else out_.bytes(c.raw[r]);
                p = out_.room(maxFixed_);
            }
        }
        out_.advance(p);
    }

    // One record from a list of values (old versions and deleted rows).
    void record(std::uint8_t state, std::int32_t order, const std::vector<Value>& values) {
        char* p = head(state, order);
        std::memset(p, 0, bitmapBytes_);
        for (std::size_t f = 0; f < values.size(); ++f)
            if (isNullValue(values[f])) p[f / 8] = static_cast<char>(p[f / 8] | (1 << (f % 8)));
        out_.advance(p + bitmapBytes_);
        for (std::size_t f = 0; f < values.size(); ++f) {
            const Value& v = values[f];
            if (isNullValue(v)) continue;
            const int kind = cols_[f].kind;
            if (kind == KindNumber) out_.put(&std::get<double>(v), 8);
            else if (isTextKind(kind)) text(cols_[f], std::get<QString>(v));
            else if (isBlobKind(kind)) out_.bytes(std::get<QByteArray>(v));
            else out_.put(std::get<QByteArray>(v).constData(), static_cast<std::size_t>(std::get<QByteArray>(v).size()));
        }
    }

    // The records of the rows [from, to), in table order: an updated row gives its old values,
    // then its current ones.
    void rows(std::size_t from, std::size_t to) {
        for (std::size_t r = from; r < to; ++r) {
            const int row = static_cast<int>(r);
            switch (table_.rowState(row)) {
            case DataTable::RowState::Unchanged:
                this->row(r, kStateUnchanged, 0);
                break;
            case DataTable::RowState::Inserted:
                this->row(r, kStateInserted, table_.rowOrder(row));
                break;
            case DataTable::RowState::Updated:
                record(kStateOld, table_.rowOrder(row), table_.oldValues(row));
                this->row(r, kStateUpdated, table_.rowOrder(row));
                break;
            }
        }
    }

    Out& out() { return out_; }
    // Texts cut to their field's size so far.
    std::size_t cutTexts() const { return cut_; }

private:
    // A text in UTF-8, never longer than its field: one that is, is cut at a character boundary.
    void text(const WriteField& w, const QString& s) {
        const QByteArray& utf8 = utf8_.of(s);
        if (w.size == 0 || utf8.size() <= w.size) return out_.bytes(utf8);
        ++cut_;
        out_.bytes(QByteArray::fromStdString(cutUtf8(utf8.toStdString(), static_cast<std::size_t>(w.size))));
    }

    // Marker, state and (for a logged row) the order; returns where the bitmap goes.
    char* head(std::uint8_t state, std::int32_t order) {
        char* p = out_.room(maxFixed_);
        *p++ = static_cast<char>(kRecordMarker);
        *p++ = static_cast<char>(state);
        if (state != kStateUnchanged) {
            std::memcpy(p, &order, 4);
            p += 4;
        }
        return p;
    }

    Out out_;
    const DataTable& table_;
    const std::vector<FieldDef>& fields_;
    std::vector<WriteField> cols_;
    std::size_t bitmapBytes_ = 0;
    std::size_t maxFixed_ = 0;
    Utf8Cache utf8_;
    std::size_t cut_ = 0;
};

// ---------------------------------------------------------------- reading

// Bytes of a data file, from memory or from a seekable device read in blocks. Every take is
// checked against what is left; a device is never read whole.
class In {
public:
    explicit In(const QByteArray& b)
        : p_(reinterpret_cast<const unsigned char*>(b.constData())), end_(static_cast<std::size_t>(b.size())),
          total_(end_) {}
    In(QIODevice& dev, std::size_t blockBytes) : dev_(&dev), start_(dev.pos()) {
        if (dev.isSequential()) fail(kBdtReadError);
        total_ = static_cast<std::uint64_t>(std::max<qint64>(0, dev.size() - start_));
        buf_.resize(std::min<std::uint64_t>(std::max<std::size_t>(blockBytes, 1), total_));
        p_ = buf_.data();
    }

    // Bytes of the stream, and the offset of the next byte from its start.
    std::uint64_t total() const { return total_; }
    std::uint64_t offset() const { return base_ + pos_; }
    bool atEnd() { return !available(1); }
    std::uint8_t peek() const { return p_[pos_]; }   // only after atEnd() said false
    // The next k bytes (valid until the next take or skip); kBdtReadError when fewer are left.
    const unsigned char* take(std::size_t k) {
        if (!available(k)) fail(kBdtReadError);
        const unsigned char* at = p_ + pos_;
        pos_ += k;
        return at;
    }
    // Whether taking k bytes at once makes the block of a device grow.
    bool grows(std::size_t k) const { return dev_ && k > buf_.size(); }
    // The next k bytes when that many are left, else nullptr.
    const unsigned char* tryTake(std::size_t k) { return available(k) ? take(k) : nullptr; }
    // Passes over the copies of pattern (len bytes) that follow one another here, at most max of
    // them; tells how many.
    std::size_t skipRepeats(const unsigned char* pattern, std::size_t len, std::size_t max) {
        std::size_t n = 0;
        while (n < max && available(len)) {
            // As many whole copies as the bytes at hand hold. A stretch of copies is checked at
            // once: its first is the pattern, and every byte equals the one len bytes before it.
            const std::size_t fit = std::min((end_ - pos_) / len, max - n);
            const unsigned char* p = p_ + pos_;
            std::size_t k = 0;
            constexpr std::size_t kStretch = 4096;
            while (k < fit) {
                const std::size_t m = std::min(kStretch, fit - k);
                if (m > 1 && std::memcmp(p, pattern, len) == 0 && std::memcmp(p, p + len, (m - 1) * len) == 0) {
                    p += m * len;
                    k += m;
                    continue;
                }
                while (k < fit && std::memcmp(p, pattern, len) == 0) {
                    p += len;
                    ++k;
                }
                break;
            }
            pos_ += k * len;
            n += k;
            if (k < fit) break;
        }
        return n;
    }
    void skip(std::uint64_t k) {
        if (k <= end_ - pos_) {
            pos_ += static_cast<std::size_t>(k);
            return;
        }
        if (k > total_ - offset()) fail(kBdtReadError);
        seekTo(offset() + k);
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
    // Goes back (or forth) to an offset from the stream's start.
    void seekTo(std::uint64_t offset) {
        if (!dev_) {
            pos_ = static_cast<std::size_t>(offset);
            return;
        }
        if (!dev_->seek(start_ + static_cast<qint64>(offset))) fail(kBdtReadError);
        base_ = offset;
        pos_ = end_ = 0;
    }
    // Reports the bytes read so far to scope, counted from base.
    void reportTo(ProgressScope* scope, std::int64_t base) {
        scope_ = scope;
        scopeBase_ = base;
    }

private:
    bool available(std::size_t k) {
        if (k <= end_ - pos_) return true;
        if (!dev_ || k > total_ - offset()) return false;
        // Keep the bytes not yet taken, then fill the block (grown for a value longer than it).
        const std::size_t keep = end_ - pos_;
        std::memmove(buf_.data(), buf_.data() + pos_, keep);
        base_ += pos_;
        pos_ = 0;
        end_ = keep;
        if (k > buf_.size()) buf_.resize(k);
        p_ = buf_.data();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf_.size(), total_ - base_));
        while (end_ < want) {
            const qint64 got = dev_->read(reinterpret_cast<char*>(buf_.data() + end_), static_cast<qint64>(want - end_));
            if (got <= 0) fail(kBdtReadError);
            end_ += static_cast<std::size_t>(got);
        }
        if (scope_) scope_->step(scopeBase_ + static_cast<std::int64_t>(base_));
        return k <= end_;
    }

    QIODevice* dev_ = nullptr;
    qint64 start_ = 0;
    std::vector<unsigned char> buf_;
    const unsigned char* p_ = nullptr;
    std::size_t pos_ = 0, end_ = 0;   // window of p_ holding the bytes from offset base_
    std::uint64_t base_ = 0;
    std::uint64_t total_ = 0;
    ProgressScope* scope_ = nullptr;
    std::int64_t scopeBase_ = 0;
};

// Keeps the table the stream describes within a memory budget.
class Budget {
public:
    explicit Budget(std::size_t bytes) : left_(bytes) {}
    void spend(std::uint64_t bytes) {
        if (bytes > left_) fail(kBdtTooLargeError);
        left_ -= bytes;
    }
    // count items of size bytes each, without overflow.
    void spend(std::uint64_t count, std::uint64_t size) {
        if (size != 0 && count > left_ / size) fail(kBdtTooLargeError);
        spend(count * size);
    }

private:
    std::uint64_t left_;
};

// Heap bytes a text or byte string of n bytes takes beyond its handle (allocation header included).
std::uint64_t textHeapBytes(std::size_t utf8Bytes) { return 32 + 2 * static_cast<std::uint64_t>(utf8Bytes); }
std::uint64_t rawHeapBytes(std::size_t bytes) { return 32 + static_cast<std::uint64_t>(bytes); }

// Texts read from the stream, each distinct one held once while it keeps its slot: equal texts
// then share their storage. Bytes that are not UTF-8 are read as Windows-1252.
class TextPool {
public:
    explicit TextPool(Budget& budget) : budget_(budget) {}
    // The text of n bytes; windows1252 tells whether they were read as Windows-1252.
    QString get(const unsigned char* p, std::size_t n, bool& windows1252) {
        const char* c = reinterpret_cast<const char*>(p);
        if (n > kLongest) return make(c, n, windows1252);
        if (slots_.empty()) slots_.resize(kSlots);
        Slot& slot = slots_[qHash(QByteArrayView(c, static_cast<qsizetype>(n))) % kSlots];
        if (!slot.used || slot.key.size() != n || std::memcmp(slot.key.data(), c, n) != 0) {
            slot.used = true;
            slot.key.assign(c, n);
            slot.text = make(c, n, slot.windows1252);
        }
        windows1252 = slot.windows1252;
        return slot.text;
    }
    // The text of n bytes in Windows-1252, whatever they look like.
    QString windows1252(const unsigned char* p, std::size_t n) {
        budget_.spend(textHeapBytes(n));
        return fromWindows1252(QByteArrayView(p, static_cast<qsizetype>(n)));
    }

private:
    QString make(const char* c, std::size_t n, bool& windows1252) {
        const QByteArrayView bytes(c, static_cast<qsizetype>(n));
        windows1252 = !isValidUtf8(bytes);
        if (windows1252) return this->windows1252(reinterpret_cast<const unsigned char*>(c), n);
        budget_.spend(textHeapBytes(n));
        return QString::fromUtf8(bytes);
    }
    static constexpr std::size_t kSlots = 1 << 14;
    static constexpr std::size_t kLongest = 64;   // longer texts are rarely repeated
    struct Slot {
        bool used = false;
        bool windows1252 = false;
        std::string key;
        QString text;
    };
    Budget& budget_;
    std::vector<Slot> slots_;   // made with the first text
};

// Asks the system to back a large, still untouched array with huge pages: filling a column of
// millions of values then costs a few hundred page faults instead of hundreds of thousands.
template <typename T>
void adviseHugePages(const std::vector<T>& v) {
#ifdef __linux__
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t end = begin + v.capacity() * sizeof(T);
    const std::uintptr_t from = (begin + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = end & ~(kPage - 1);
    if (to > from && to - from >= (std::uintptr_t{2} << 20))
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);   // advice only: failure is harmless
#else
    (void)v;
#endif
}

// A field as the reader walks it.
struct ReadField {
    int kind;
    int size;    // text size (texts are cut to it), 0: no limit
    int fixed;   // bytes of a fixed-size value, -1 for length-prefixed values
    // Its name, and how many of its texts, were read as Windows-1252; the most bytes one of those
    // texts takes in UTF-8.
    bool windows1252Name = false;
    std::int64_t windows1252Texts = 0;
    std::size_t widest = 0;
};

class Reader {
public:
    Reader(In& in, std::size_t maxBytes, BdtLoadNotes* notes = nullptr) : in_(in), budget_(maxBytes), texts_(budget_), notes_(notes) {}

    DataTable::Contents read() {
        ProgressScope scope("Lendo o arquivo de dados", 2 * static_cast<std::int64_t>(in_.total()));
        readHeader();
        const std::uint64_t firstRecord = in_.offset();
        in_.reportTo(&scope, 0);
        scan();
        reserve();
        in_.seekTo(firstRecord);
        in_.reportTo(&scope, static_cast<std::int64_t>(in_.total()));
        fill();
        noteWindows1252();
        return std::move(c_);
    }

private:
    void readHeader() {
        const unsigned char* id = in_.tryTake(kIdentifierSize);
        // The older version 10 ("BinBufDataset") is refused as well.
        if (!id || std::memcmp(id, kIdentifier, kIdentifierSize) != 0) fail(kBdtFormatError);
        if (in_.u8() != kVersion) fail(kBdtFormatError);
        const std::uint16_t n = in_.u16();
        if (n == 0) fail(kBdtFormatError);
        budget_.spend(n, sizeof(FieldDef) + sizeof(DataTable::Column) + sizeof(ReadField) + 64);
        c_.fields.reserve(n);
        fields_.reserve(n);
        QSet<QString> folded;
        folded.reserve(n);
        for (std::uint16_t i = 0; i < n; ++i) {
            skipPrefixed();                          // the name; the display name is taken
            const std::int32_t len = in_.i32();
            if (len < 0) fail(kBdtFormatError);
            budget_.spend(textHeapBytes(static_cast<std::size_t>(len)) * 3);   // name, label, folded key
            FieldDef d;
            const QByteArrayView name(in_.take(static_cast<std::size_t>(len)), len);
            const bool windows1252Name = !isValidUtf8(name);
            d.name = windows1252Name ? fromWindows1252(name) : QString::fromUtf8(name);
            d.label = d.name;
            d.size = in_.u16();
            d.kind = in_.u16();
            d.readOnly = in_.u8() == 1;
            if (!isKnownKind(d.kind)) fail(kBdtFormatError);
            const QString key = d.name.toCaseFolded();
            if (folded.contains(key))
                throw CommandError(duplicateFieldNameMessage(d.name).toStdString());
            folded.insert(key);
            const bool prefixed = isTextKind(d.kind) || isBlobKind(d.kind);
            fields_.push_back({d.kind, isTextKind(d.kind) ? d.size : 0, prefixed ? -1 : fixedKindSize(d.kind), windows1252Name});
            c_.fields.push_back(std::move(d));
        }
        c_.autoInc = in_.i32();
        bitmapBytes_ = (fields_.size() + 7) / 8;
        bitmap_.resize(bitmapBytes_);
        tailMask_ = static_cast<std::uint8_t>((1u << (fields_.size() - 8 * (bitmapBytes_ - 1))) - 1);
        allNumbers_ = std::all_of(fields_.begin(), fields_.end(), [](const ReadField& f) { return f.kind == KindNumber; });
        allFixed_ = std::all_of(fields_.begin(), fields_.end(), [](const ReadField& f) { return f.fixed > 0; });
    }

    void skipPrefixed() {
        const std::int32_t len = in_.i32();
        if (len < 0) fail(kBdtFormatError);
        in_.skip(static_cast<std::uint64_t>(len));
    }

    // Record header: the marker was seen. Returns the state; order receives the update order.
    std::uint8_t recordHeader(std::int32_t& order) {
        const unsigned char* h = in_.take(2);
        const std::uint8_t state = h[1];
        if (state != kStateUnchanged && state != kStateOld && state != kStateDeleted && state != kStateInserted &&
            state != kStateUpdated)
            fail(kBdtFormatError);
        order = state != kStateUnchanged ? in_.i32() : 0;
        return state;
    }
    bool recordFollows() { return !in_.atEnd() && in_.peek() == kRecordMarker; }

    // Copies the record's null bitmap (the bytes taken may move with the next take).
    void takeBitmap() { std::memcpy(bitmap_.data(), in_.take(bitmapBytes_), bitmapBytes_); }

    // Bytes of the record's values when every field has a fixed size.
    std::uint64_t fixedValueBytes() const {
        const std::size_t n = fields_.size();
        if (allNumbers_) {
            std::size_t nulls = 0;
            for (std::size_t i = 0; i + 1 < bitmapBytes_; ++i) nulls += kBitCount[bitmap_[i]];
            nulls += kBitCount[bitmap_[bitmapBytes_ - 1] & tailMask_];
            return 8 * static_cast<std::uint64_t>(n - nulls);
        }
        std::uint64_t bytes = 0;
        for (std::size_t f = 0; f < n; ++f)
            if (!isNull(bitmap_.data(), f)) bytes += static_cast<std::uint64_t>(fields_[f].fixed);
        return bytes;
    }

    // Walks the values of a record without keeping them.
    void skipValues() {
        takeBitmap();
        if (allFixed_) return in_.skip(fixedValueBytes());
        std::uint64_t pending = 0;   // fixed-size bytes not yet skipped
        for (std::size_t i = 0; i < bitmapBytes_; ++i) {
            unsigned present = ~static_cast<unsigned>(bitmap_[i]) & 0xFFu;
            while (present) {
                const std::size_t f = 8 * i + static_cast<std::size_t>(std::countr_zero(present));
                present &= present - 1;
                if (f >= fields_.size()) break;
                if (fields_[f].fixed > 0) {
                    pending += static_cast<std::uint64_t>(fields_[f].fixed);
                    continue;
                }
                in_.skip(pending);
                pending = 0;
                skipPrefixed();
            }
        }
        in_.skip(pending);
    }

    // Whether the bitmap just taken marks every field missing.
    bool allMissing() const {
        for (std::size_t i = 0; i + 1 < bitmapBytes_; ++i)
            if (bitmap_[i] != 0xFF) return false;
        return (bitmap_[bitmapBytes_ - 1] & tailMask_) == tailMask_;
    }

    // After an unchanged record of nothing but missing values: how many records just like it
    // follow (at most max), passed over at once. Files of empty rows hold long runs of them.
    std::size_t emptyRowsAfter(std::size_t max) {
        emptyRow_.resize(2 + bitmapBytes_);
        emptyRow_[0] = kRecordMarker;
        emptyRow_[1] = kStateUnchanged;
        std::memcpy(emptyRow_.data() + 2, bitmap_.data(), bitmapBytes_);
        return in_.skipRepeats(emptyRow_.data(), emptyRow_.size(), max);
    }

    // First pass: the structure is checked and the records counted.
    void scan() {
        while (recordFollows()) {
            std::int32_t order = 0;
            const std::uint8_t state = recordHeader(order);
            skipValues();
            if (state == kStateUnchanged && allMissing()) {
                rows_ += 1 + emptyRowsAfter(std::numeric_limits<std::size_t>::max());
                continue;
            }
            if (state == kStateOld) {
                // The old values of an updated row: its current values must follow at once.
                if (!recordFollows() || recordHeader(order) != kStateUpdated) fail(kBdtFormatError);
                skipValues();
                ++logged_;
                ++rows_;
            } else if (state == kStateDeleted) {
                ++logged_;
            } else {
                ++rows_;
            }
        }
    }

    // Everything the rows and the change log take, refused before any of it is allocated.
    void reserve() {
        std::uint64_t rowBytes = sizeof(DataTable::RowState) + sizeof(std::int32_t);
        for (const ReadField& f : fields_) {
            rowBytes += 1;
            if (f.kind == KindNumber) rowBytes += sizeof(double);
            else if (isTextKind(f.kind)) rowBytes += sizeof(QString);
            else rowBytes += sizeof(QByteArray) + (f.fixed > 0 ? rawHeapBytes(static_cast<std::size_t>(f.fixed)) : 0);
        }
        budget_.spend(rows_, rowBytes);
        budget_.spend(logged_, fields_.size() * sizeof(Value) + sizeof(DataTable::LoggedRow) + 64);

        // Every row starts unchanged with every value missing: the records then fill in only
        // the values they hold (a file of empty rows or columns fills in almost nothing). The
        // columns are made on all cores: on a wide table that is most of the work.
        c_.columns.resize(fields_.size());
        const std::size_t chunks = std::min<std::size_t>(fields_.size(), 64);
        forEachChunk(chunks, [&](std::size_t k) {
            for (std::size_t f = k * fields_.size() / chunks; f < (k + 1) * fields_.size() / chunks; ++f) makeColumn(f);
        });
        c_.states.reserve(rows_);
        c_.orders.reserve(rows_);
        adviseHugePages(c_.states);
        adviseHugePages(c_.orders);
        c_.states.assign(rows_, DataTable::RowState::Unchanged);
        c_.orders.assign(rows_, 0);
    }

    // A column of rows_ missing values.
    void makeColumn(std::size_t f) {
        {
            DataTable::Column& col = c_.columns[f];
            col.null.reserve(rows_);
            adviseHugePages(col.null);
            col.null.assign(rows_, 1);
            if (fields_[f].kind == KindNumber) {
                col.num.reserve(rows_);
                adviseHugePages(col.num);
                col.num.resize(rows_);
            } else if (isTextKind(fields_[f].kind)) {
                col.text.reserve(rows_);
                adviseHugePages(col.text);
                col.text.resize(rows_);
            } else {
                col.raw.reserve(rows_);
                adviseHugePages(col.raw);
                col.raw.resize(rows_);
            }
        }
    }

    // Second pass: the rows go into the columns, the change log into its lists.
    void fill() {
        std::size_t logged = 0;
        while (recordFollows()) {
            std::int32_t order = 0;
            const std::uint8_t state = recordHeader(order);
            // The stream must be the one scanned (a file changed in between is refused).
            if ((state == kStateDeleted || state == kStateOld) ? logged++ == logged_ : c_.rowCount == rows_)
                fail(kBdtReadError);
            switch (state) {
            case kStateOld: {
                std::vector<Value> old = readValues();
                if (!recordFollows() || recordHeader(order) != kStateUpdated || c_.rowCount == rows_)
                    fail(kBdtFormatError);
                c_.oldValues.emplace_back(c_.rowCount, std::move(old));
                readRow(DataTable::RowState::Updated, order);
                break;
            }
            case kStateDeleted:
                c_.deleted.push_back({readValues(), order});
                break;
            case kStateInserted:
                readRow(DataTable::RowState::Inserted, order);
                break;
            default:
                // Unchanged rows, and current values met without their old version: the row
                // stands with nothing to log.
                readRow(DataTable::RowState::Unchanged, 0);
                if (state == kStateUnchanged && allMissing()) c_.rowCount += emptyRowsAfter(rows_ - c_.rowCount);
                break;
            }
        }
        if (c_.rowCount != rows_ || logged != logged_) fail(kBdtReadError);
        c_.numbersFinite = !nonFinite_;
    }

    QString readText(ReadField& f) {
        const std::int32_t len = in_.i32();
        if (len < 0) fail(kBdtFormatError);
        if (in_.grows(static_cast<std::size_t>(len))) budget_.spend(static_cast<std::uint64_t>(len));   // the block grows
        const unsigned char* b = in_.take(static_cast<std::size_t>(len));
        std::size_t n = static_cast<std::size_t>(len);
        bool windows1252 = false;
        QString text;
        // A text longer than its field is cut to the field's size, in the bytes of its own
        // encoding, before it is decoded: UTF-8 at a character boundary, Windows-1252 anywhere.
        if (f.size > 0 && n > static_cast<std::size_t>(f.size)) {
            if (isValidUtf8(QByteArrayView(b, static_cast<qsizetype>(n)))) {
                n = static_cast<std::size_t>(f.size);
                while (n > 0 && (b[n] & 0xC0) == 0x80) --n;
                text = texts_.get(b, n, windows1252);
            } else {
                text = texts_.windows1252(b, static_cast<std::size_t>(f.size));
                windows1252 = true;
            }
        } else {
            text = texts_.get(b, n, windows1252);
        }
        if (windows1252) {
            ++f.windows1252Texts;
            // In UTF-8 its characters from 0x80 on take two or three bytes.
            if (f.size > 0 && static_cast<std::size_t>(text.size()) * 3 > static_cast<std::size_t>(f.size))
                f.widest = std::max(f.widest, static_cast<std::size_t>(text.toUtf8().size()));
        }
        return text;
    }

    // The texts read as Windows-1252, counted for the load message. A text field whose texts take
    // more bytes in UTF-8 than its size is made wide enough to hold them, so that saving the table
    // cuts none of them.
    void noteWindows1252() {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const ReadField& f = fields_[i];
            if (f.windows1252Texts == 0 && !f.windows1252Name) continue;
            const bool widened = f.widest > static_cast<std::size_t>(f.size);
            if (widened)
                c_.fields[i].size = static_cast<int>(std::min<std::size_t>(f.widest, std::numeric_limits<std::uint16_t>::max()));
            if (!notes_) continue;
            notes_->windows1252Texts += f.windows1252Texts + (f.windows1252Name ? 1 : 0);
            ++notes_->windows1252Fields;
            notes_->widenedFields += widened ? 1 : 0;
        }
    }

    QByteArray readRaw(const ReadField& f) {
        std::size_t n = 0;
        if (f.fixed > 0) {
            n = static_cast<std::size_t>(f.fixed);
        } else {
            const std::int32_t len = in_.i32();
            if (len < 0) fail(kBdtFormatError);
            n = static_cast<std::size_t>(len);
            budget_.spend(rawHeapBytes(n));   // fixed-size values were counted with the rows
        }
        return QByteArray(reinterpret_cast<const char*>(in_.take(n)), static_cast<qsizetype>(n));
    }

    std::vector<Value> readValues() {
        takeBitmap();
        std::vector<Value> v(fields_.size());
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            if (isNull(bitmap_.data(), f)) continue;
            ReadField& d = fields_[f];
            if (d.kind == KindNumber) {
                double x;
                std::memcpy(&x, in_.take(8), 8);
                v[f] = x;
            } else if (isTextKind(d.kind)) {
                v[f] = readText(d);
            } else {
                v[f] = readRaw(d);
            }
        }
        return v;
    }

    // Notes a number of the rows that is NaN or infinite (DataTable::load makes it missing).
    void noteNumber(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        nonFinite_ |= (u & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
    }

    // Calls present(f) for each field the bitmap just taken holds a value of, in field order,
    // passing over missing ones sixty-four at a time.
    template <class Present>
    void forEachPresent(Present present) const {
        const std::size_t n = fields_.size();
        for (std::size_t i = 0; i < bitmapBytes_; i += 8) {
            std::uint64_t word = ~std::uint64_t{0};
            std::memcpy(&word, bitmap_.data() + i, std::min<std::size_t>(8, bitmapBytes_ - i));
            std::uint64_t held = ~word;
            if (8 * i + 64 > n) held &= (std::uint64_t{1} << (n - 8 * i)) - 1;
            while (held) {
                present(8 * i + static_cast<std::size_t>(std::countr_zero(held)));
                held &= held - 1;
            }
        }
    }

    // One row's bitmap and values, straight into the columns (which hold missing values until then).
    void readRow(DataTable::RowState state, std::int32_t order) {
        takeBitmap();
        const std::size_t r = c_.rowCount;
        c_.states[r] = state;
        c_.orders[r] = order;
        if (allNumbers_) {
            const unsigned char* p = in_.take(static_cast<std::size_t>(fixedValueBytes()));
            forEachPresent([&](std::size_t f) {
                DataTable::Column& col = c_.columns[f];
                col.null[r] = 0;
                std::memcpy(&col.num[r], p, 8);
                noteNumber(col.num[r]);
                p += 8;
            });
        } else {
            forEachPresent([&](std::size_t f) {
                DataTable::Column& col = c_.columns[f];
                ReadField& d = fields_[f];
                col.null[r] = 0;
                if (d.kind == KindNumber) {
                    std::memcpy(&col.num[r], in_.take(8), 8);
                    noteNumber(col.num[r]);
                } else if (isTextKind(d.kind)) col.text[r] = readText(d);
                else col.raw[r] = readRaw(d);
            });
        }
        ++c_.rowCount;
    }

    In& in_;
    Budget budget_;
    TextPool texts_;
    BdtLoadNotes* notes_;
    std::vector<ReadField> fields_;
    std::size_t bitmapBytes_ = 0;
    std::vector<unsigned char> bitmap_;
    std::vector<unsigned char> emptyRow_;   // the bytes of a record of missing values
    bool nonFinite_ = false;                // a number of the rows is NaN or infinite
    std::uint8_t tailMask_ = 0;   // bits of the bitmap's last byte that stand for fields
    bool allNumbers_ = false;
    bool allFixed_ = false;
    std::size_t rows_ = 0;     // rows of the table (first pass)
    std::size_t logged_ = 0;   // old versions and deleted rows (first pass)
    DataTable::Contents c_;
};

// The file a save replaces leaves the system's file cache first: dropping the cached pages of a
// large file costs little now, and much more (as much as the writing) when the replaced file is
// released at the end of the save. The file itself is untouched.
void releaseCachedFile(const QString& fileName) {
#ifdef __linux__
    QFile old(fileName);
    if (old.size() < (qint64{64} << 20) || !old.open(QIODevice::ReadOnly)) return;
    posix_fadvise(old.handle(), 0, 0, POSIX_FADV_DONTNEED);
#else
    (void)fileName;
#endif
}

} // namespace

namespace {

// The header: identifier, version, field definitions and the auto-increment counter.
void writeHeader(const DataTable& t, Out& out) {
    out.put(kIdentifier, kIdentifierSize);
    const std::uint8_t version = kVersion;
    out.put(&version, 1);
    const auto n = static_cast<std::uint16_t>(t.fieldCount());
    out.put(&n, 2);
    for (const auto& f : t.fieldDefs()) {
        const QByteArray name = f.name.toUtf8();
        out.bytes(name);
        out.bytes(name);
        const std::uint16_t size = writtenSize(f);
        const auto kind = static_cast<std::uint16_t>(f.kind);
        const std::uint8_t readOnly = 0;
        out.put(&size, 2);
        out.put(&kind, 2);
        out.put(&readOnly, 1);
    }
    out.i32(t.autoIncrement());
}

// The rows go out in blocks of records, each block made apart from the others: blocks are made
// by a few threads at the same time while the calling thread writes them, one after the other,
// in order, and reports the progress. Returns how many texts were cut to their field's size.
std::size_t writeRows(const DataTable& t, Sink& sink, ProgressScope& scope) {
    const auto rows = static_cast<std::size_t>(t.recordCount());
    // About 4 MiB of records a block.
    const std::size_t rowBytes = 6 + static_cast<std::size_t>(t.fieldCount() + 7) / 8 + 9 * static_cast<std::size_t>(t.fieldCount());
    const std::size_t perBlock = std::max<std::size_t>(1, (std::size_t{4} << 20) / rowBytes);
    const std::size_t blocks = (rows + perBlock - 1) / perBlock;
    const auto blockRows = [&](std::size_t b) { return std::pair(b * perBlock, std::min(rows, (b + 1) * perBlock)); };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto makers = static_cast<unsigned>(std::min<std::size_t>({blocks > 2 ? blocks : 0, cores > 1 ? cores - 1 : 0, 4}));
    if (makers == 0) {
        Writer w(t);
        for (std::size_t b = 0; b < blocks; ++b) {
            w.out().clear();
            const auto [from, to] = blockRows(b);
            w.rows(from, to);
            sink.write(w.out().data(), w.out().size());
            scope.step(static_cast<std::int64_t>(to));
        }
        return w.cutTexts();
    }
    // A ring of blocks: block b is made in slot b % ring once block b - ring was written.
    const std::size_t ring = 2 * std::size_t{makers};
    struct Slot {
        std::unique_ptr<Writer> writer;
        std::size_t block = static_cast<std::size_t>(-1);   // the block it holds, made
    };
    std::vector<Slot> made(ring);
    for (Slot& s : made) s.writer = std::make_unique<Writer>(t);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t nextToMake = 0, written = 0;
    bool stop = false;
    std::exception_ptr error;
    const auto maker = [&] {
        for (;;) {
            std::size_t b = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || nextToMake >= blocks || nextToMake < written + ring; });
                if (stop || nextToMake >= blocks) return;
                b = nextToMake++;
            }
            Slot& slot = made[b % ring];
            try {
                slot.writer->out().clear();
                const auto [from, to] = blockRows(b);
                slot.writer->rows(from, to);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error) error = std::current_exception();
                stop = true;
                changed.notify_all();
                return;
            }
            std::lock_guard lock(mutex);
            slot.block = b;
            changed.notify_all();
        }
    };
    std::vector<std::jthread> threads;
    const auto halt = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        threads.clear();   // joins
    };
    for (unsigned k = 0; k < makers; ++k) threads.emplace_back(maker);
    try {
        for (std::size_t b = 0; b < blocks; ++b) {
            Slot& slot = made[b % ring];
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return error || slot.block == b; });
                if (error) break;
            }
            sink.write(slot.writer->out().data(), slot.writer->out().size());
            scope.step(static_cast<std::int64_t>(blockRows(b).second));
            {
                std::lock_guard lock(mutex);
                written = b + 1;
            }
            changed.notify_all();
        }
    } catch (...) {
        halt();
        throw;
    }
    halt();
    if (error) std::rethrow_exception(error);
    std::size_t cut = 0;
    for (const Slot& s : made) cut += s.writer->cutTexts();
    return cut;
}

std::size_t writeTable(const DataTable& t, Sink& sink) {
    if (!t.active()) throw CommandError("A tabela de dados não está aberta.");
    if (t.fieldDefs().size() > std::numeric_limits<std::uint16_t>::max()) fail("Too many fields for the data file");
    ProgressScope scope("Gravando o arquivo de dados", static_cast<std::int64_t>(t.recordCount()));
    Writer w(t);
    writeHeader(t, w.out());
    sink.write(w.out().data(), w.out().size());
    const std::size_t cut = writeRows(t, sink, scope);
    w.out().clear();
    for (const auto& d : t.deletedRows()) w.record(kStateDeleted, d.order, d.values);
    sink.write(w.out().data(), w.out().size());
    return cut + w.cutTexts();
}

} // namespace

std::size_t writeBdt(const DataTable& t, QIODevice& dev) {
    DeviceSink sink(dev);
    return writeTable(t, sink);
}

QByteArray bdtBytes(const DataTable& t) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    writeBdt(t, buf);
    return bytes;
}

std::size_t saveBdtFile(DataTable& t, const QString& fileName) {
    releaseCachedFile(fileName);
    AtomicFile file(fileName);
    FileSink sink(file);
    const std::size_t cut = writeTable(t, sink);
    file.commit();
    t.setModified(false);
    return cut;
}

DataTable::Contents readBdt(const QByteArray& bytes, std::size_t maxTableBytes) {
    In in(bytes);
    return Reader(in, maxTableBytes).read();
}

DataTable::Contents readBdt(QIODevice& device, std::size_t maxTableBytes, std::size_t blockBytes, BdtLoadNotes* notes) {
    In in(device, blockBytes);
    return Reader(in, maxTableBytes, notes).read();
}

BdtLoadNotes loadBdtFile(DataTable& t, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    BdtLoadNotes notes;
    notes.nonFinite = t.load(readBdt(file, kMaxTableBytes, kBdtReadBlock, &notes));
    return notes;
}

QString bdtLoadMessage(const BdtLoadNotes& n) {
    QStringList lines;
    if (n.windows1252Texts == 1)
        lines << QStringLiteral("1 texto não estava em UTF-8 e foi lido como Windows-1252 (Latin-1).");
    else if (n.windows1252Texts > 1)
        lines << QStringLiteral("%1 textos, em %2 campo(s), não estavam em UTF-8 e foram lidos como Windows-1252 (Latin-1).")
                     .arg(n.windows1252Texts)
                     .arg(n.windows1252Fields);
    if (n.widenedFields == 1)
        lines << QStringLiteral("1 campo de texto foi alargado para guardar esses textos em UTF-8 sem cortá-los.");
    else if (n.widenedFields > 1)
        lines << QStringLiteral("%1 campos de texto foram alargados para guardar esses textos em UTF-8 sem cortá-los.")
                     .arg(n.widenedFields);
    if (n.nonFinite > 0) lines << nonFiniteMessage(static_cast<std::int64_t>(n.nonFinite));
    return lines.join(u'\n');
}

QString bdtCutTextsMessage(std::size_t cut) {
    if (cut == 0) return QString();
    if (cut == 1) return QStringLiteral("1 texto maior que o tamanho do seu campo foi cortado nesse tamanho ao salvar.");
    return QStringLiteral("%1 textos maiores que o tamanho do seu campo foram cortados nesse tamanho ao salvar.").arg(cut);
}

} // namespace quorel
