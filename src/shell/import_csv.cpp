#include "shell/import_csv.h"

#include "numerics/progress.h"
#include "numerics/report_format.h"
#include "shell/import_stream.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cerrno>
#include <unistd.h>

namespace quorel {

QChar DetectDelimiter(QStringView line) {
    static constexpr char16_t candidates[] = {u';', u',', u'\t', u'|'};
    QChar best = u';';
    qsizetype bestCount = 0;
    for (char16_t c : candidates) {
        const qsizetype n = line.count(QChar(c));
        if (n > bestCount) {
            best = c;
            bestCount = n;
        }
    }
    return best;
}

namespace {

// Checks UTF-8 as it comes in pieces.
class Utf8Check {
public:
    void feed(const unsigned char* p, std::size_t n) {
        std::size_t i = 0;
        while (i < n && ok_) {
            if (need_ == 0) {
                // Plain ASCII eight bytes at a time.
                while (i + 8 <= n) {
                    std::uint64_t w;
                    std::memcpy(&w, p + i, 8);
                    if (w & 0x8080808080808080ull) break;
                    i += 8;
                }
                if (i >= n) break;
                const unsigned char c = p[i++];
                if (c < 0x80) continue;
                if ((c >> 5) == 0x6) { need_ = 1; cp_ = c & 0x1Fu; min_ = 0x80; }
                else if ((c >> 4) == 0xE) { need_ = 2; cp_ = c & 0x0Fu; min_ = 0x800; }
                else if ((c >> 3) == 0x1E) { need_ = 3; cp_ = c & 0x07u; min_ = 0x10000; }
                else ok_ = false;
            } else {
                const unsigned char c = p[i++];
                if ((c & 0xC0) != 0x80) {
                    ok_ = false;
                    break;
                }
                cp_ = (cp_ << 6) | (c & 0x3Fu);
                if (--need_ == 0 && (cp_ < min_ || cp_ > 0x10FFFF || (cp_ >= 0xD800 && cp_ <= 0xDFFF))) ok_ = false;
            }
        }
    }
    bool valid() const { return ok_ && need_ == 0; }

private:
    int need_ = 0;
    std::uint32_t cp_ = 0, min_ = 0;
    bool ok_ = true;
};

bool asciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool hasHighBytes(QByteArrayView b) {
    return std::any_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The longest item kept; the rest of a longer one is read and dropped (texts keep 100 bytes).
constexpr std::size_t kMaxItemBytes = std::size_t(1) << 16;

// The first byte of [p, e) that is one of the set (e when none), sixteen bytes at a time.
template <std::size_t N>
const char* findAnyOf(const char* p, const char* e, const char (&set)[N]) {
#if defined(__SSE2__)
    __m128i wanted[N];
    for (std::size_t k = 0; k < N; ++k) wanted[k] = _mm_set1_epi8(set[k]);
    while (e - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_cmpeq_epi8(x, wanted[0]);
        for (std::size_t k = 1; k < N; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, wanted[k]));
        const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (bits) return p + std::countr_zero(bits);
        p += 16;
    }
#endif
    for (; p < e; ++p)
        for (std::size_t k = 0; k < N; ++k)
            if (*p == set[k]) return p;
    return e;
}

constexpr char kLineEnds[2] = {'\n', '\r'};

// The delimited text as the parser sees it: its size in bytes (UTF-8 or Windows-1252, after any
// byte-order mark), its delimiter, and the opening quotes found never closed (each holds the
// rest of its line).
struct CsvText {
    std::size_t size = 0;
    char delim = ';';
    bool utf8 = true;
    std::vector<std::size_t> forced;   // ascending

    bool isForced(std::size_t quote) const {
        return !forced.empty() && std::binary_search(forced.begin(), forced.end(), quote);
    }
};

// Bytes of the text at hand: data[0] is the byte at offset base, and size of them are here.
struct Window {
    const char* data = nullptr;
    std::size_t base = 0, size = 0;
    bool textEnd = true;   // they reach the end of the text
    const char* at(std::size_t offset) const { return data + (offset - base); }
    std::size_t offset(const char* p) const { return base + static_cast<std::size_t>(p - data); }
};

// ---------------------------------------------------------------- records

// What a pass over records from a record start found.
struct Scan {
    std::size_t start = 0, end = 0;   // [start, end): whole records
    std::uint64_t records = 0;
    bool valid = true;       // false: the bytes at hand ended first, and the pass gave up
    bool unclosed = false;   // the text ended inside a quoted item
    std::size_t quote = 0;   // where that item's quote opened
};

// Counts the records from `from` (a record start) until one ends at or after stopAt, or the text
// ends. The records are those parseRecord reads. A pass that needs bytes beyond the window gives
// up: the window is read further, or (for a pass that started at a guess) the guess was wrong.
Scan scanRecords(const CsvText& t, const Window& w, std::size_t from, std::size_t stopAt) {
    static constexpr char kOutside[3] = {'"', '\n', '\r'};
    Scan s;
    s.start = s.end = from;
    if (from >= t.size) return s;
    const char* const e = w.data + w.size;
    const char* p = w.at(from);
    const char* recordStart = p;
    const auto giveUp = [&s] {
        s.valid = false;
        return s;
    };
    for (;;) {
        const char* hit = findAnyOf(p, e, kOutside);
        if (hit == e) break;
        if (*hit == '"') {
            // A double quote opens an item only where the item begins; elsewhere it is dropped.
            if (hit != recordStart && hit[-1] != t.delim) {
                p = hit + 1;
                continue;
            }
            if (t.isForced(w.offset(hit))) {
                hit = findAnyOf(hit + 1, e, kLineEnds);
                if (hit == e) break;
            } else {
                const char* r = hit + 1;
                for (;;) {
                    r = static_cast<const char*>(r < e ? std::memchr(r, '"', static_cast<std::size_t>(e - r)) : nullptr);
                    if (!r) {
                        if (!w.textEnd) return giveUp();
                        s.unclosed = true;
                        s.quote = w.offset(hit);
                        ++s.records;
                        s.end = t.size;
                        return s;
                    }
                    if (r + 1 == e && !w.textEnd) return giveUp();   // doubled or not: the next byte tells
                    if (r + 1 < e && r[1] == '"') {
                        r += 2;
                        continue;
                    }
                    break;
                }
                p = r + 1;
                continue;
            }
        }
        // A line end outside quotes ends the record; CR LF counts as one.
        if (*hit == '\r' && hit + 1 == e && !w.textEnd) return giveUp();
        p = *hit == '\r' && hit + 1 < e && hit[1] == '\n' ? hit + 2 : hit + 1;
        ++s.records;
        recordStart = p;
        const std::size_t at = w.offset(p);
        if (at >= stopAt || at >= t.size) {
            s.end = at;
            return s;
        }
    }
    if (!w.textEnd) return giveUp();
    ++s.records;   // the last record ends with the text
    s.end = t.size;
    return s;
}

// One record's items, trimmed of ASCII blanks: views of the window, or of the record's own bytes
// for items it had to put together (doubled quotes, quotes inside an item).
struct Record {
    struct Item {
        const char* data;        // in the window; null when in bytes
        std::size_t offset;      // in bytes
        std::uint32_t size;
        bool cut;                // the item was longer than kMaxItemBytes
    };
    std::string bytes;
    std::unique_ptr<Item[]> items;   // the items kept: room for as many as a record keeps
    std::size_t room = 0;
    std::size_t count = 0;
    std::size_t itemCount = 0;   // items seen, kept or not
    std::size_t dropped = 0;     // items not kept that hold a byte that is not an ASCII blank
    bool content = false;        // some item holds a byte that is not an ASCII blank

    QByteArrayView item(std::size_t i) const {
        const Item& it = items[i];
        return QByteArrayView(it.data ? it.data : bytes.data() + it.offset, it.size);
    }
    bool cut(std::size_t i) const { return items[i].cut; }
    std::size_t kept() const { return count; }
    // Starts a record that keeps at most keep items.
    void clear(std::size_t keep) {
        if (room < keep) {
            items = std::make_unique<Item[]>(keep);
            room = keep;
        }
        bytes.clear();
        count = 0;
        itemCount = 0;
        dropped = 0;
        content = false;
    }
    void keepItem(const Item& item) { items[count++] = item; }
    // Takes an item of the window as it stands, trimmed.
    void takeView(const char* b, const char* e, bool keep) {
        if (!content || !keep) {
            const bool filled = std::any_of(b, e, [](char c) { return !asciiBlank(c); });
            content = content || filled;
            if (!keep && filled) ++dropped;
        }
        if (keep) {
            const bool cut = static_cast<std::size_t>(e - b) > kMaxItemBytes;
            if (cut) e = b + kMaxItemBytes;
            while (b < e && asciiBlank(*b)) ++b;
            while (e > b && asciiBlank(e[-1])) --e;
            keepItem({b, 0, static_cast<std::uint32_t>(e - b), cut});
        }
        ++itemCount;
    }
};

// Gathers an item from the pieces of the window it is made of.
class ItemBuilder {
public:
    ItemBuilder(Record& rec, bool keep) : rec_(rec), keep_(keep) {}

    void add(const char* p, const char* to) {
        if (to <= p) return;
        const auto n = static_cast<std::size_t>(to - p);
        if (!rec_.content || (!keep_ && !filled_)) {
            const bool filled = std::any_of(p, to, [](char c) { return !asciiBlank(c); });
            rec_.content = rec_.content || filled;
            filled_ = filled_ || filled;
        }
        if (!keep_) return;
        total_ += n;
        const std::size_t take = std::min(n, kMaxItemBytes - std::min(kMaxItemBytes, stored_));
        if (take == 0) return;
        if (pieces_ == 0) {
            first_ = p;
        } else {
            if (pieces_ == 1) {
                ownStart_ = rec_.bytes.size();
                rec_.bytes.append(first_, stored_);
            }
            rec_.bytes.append(p, take);
        }
        ++pieces_;
        stored_ += take;
    }

    void finish() {
        if (keep_) {
            const bool own = pieces_ > 1;
            const char* base = own ? rec_.bytes.data() + ownStart_ : first_;
            std::size_t b = 0, e = stored_;
            while (b < e && asciiBlank(base[b])) ++b;
            while (e > b && asciiBlank(base[e - 1])) --e;
            if (own) rec_.keepItem({nullptr, ownStart_ + b, static_cast<std::uint32_t>(e - b), total_ > kMaxItemBytes});
            else rec_.keepItem({base + b, 0, static_cast<std::uint32_t>(e - b), total_ > kMaxItemBytes});
        } else if (filled_) {
            ++rec_.dropped;
        }
        ++rec_.itemCount;
    }

private:
    Record& rec_;
    bool keep_;
    bool filled_ = false;   // a byte that is not an ASCII blank (counted only for items not kept)
    int pieces_ = 0;
    const char* first_ = nullptr;
    std::size_t ownStart_ = 0, stored_ = 0, total_ = 0;
};

// Reads the record at p (a record start, in the window, which holds the whole record), keeping
// at most keep items; returns the offset after it.
std::size_t parseRecord(const CsvText& t, const Window& w, std::size_t at, std::size_t keep, Record& rec) {
    rec.clear(keep);
    const char* const e = w.data + w.size;
    const char ends[4] = {t.delim, '"', '\n', '\r'};
    const char* p = w.at(at);
    for (;;) {
        const bool keepItem = rec.itemCount < keep;
        const char* i = p;
        if (i == e || *i != '"') {
            // The commonest item: no quote in it.
            const char* hit = findAnyOf(i, e, ends);
            if (hit == e || *hit != '"') {
                rec.takeView(i, hit, keepItem);
                if (hit == e) return w.offset(e);
                if (*hit == t.delim) {
                    p = hit + 1;
                    continue;
                }
                return w.offset(*hit == '\r' && hit + 1 < e && hit[1] == '\n' ? hit + 2 : hit + 1);
            }
        }
        ItemBuilder item(rec, keepItem);
        bool lineEnded = false;   // a quote never closed took the rest of the line
        if (i < e && *i == '"') {
            if (t.isForced(w.offset(i))) {
                const char* lineEnd = findAnyOf(i + 1, e, kLineEnds);
                // Doubled quotes stand for one, as inside any quoted item.
                const char* r = i + 1;
                while (r < lineEnd) {
                    const auto* q = static_cast<const char*>(std::memchr(r, '"', static_cast<std::size_t>(lineEnd - r)));
                    if (!q) {
                        item.add(r, lineEnd);
                        break;
                    }
                    item.add(r, q + 1);
                    r = q + 1 < lineEnd && q[1] == '"' ? q + 2 : q + 1;
                }
                i = lineEnd;
                lineEnded = true;
            } else {
                const char* r = i + 1;
                for (;;) {
                    const auto* q = static_cast<const char*>(r < e ? std::memchr(r, '"', static_cast<std::size_t>(e - r)) : nullptr);
                    if (!q) {
                        item.add(r, e);
                        r = e;
                        break;
                    }
                    if (q + 1 < e && q[1] == '"') {
                        item.add(r, q + 1);
                        r = q + 2;
                        continue;
                    }
                    item.add(r, q);
                    r = q + 1;
                    break;
                }
                i = r;
            }
        }
        if (!lineEnded) {
            // The unquoted part: a double quote here is dropped.
            for (;;) {
                const char* hit = findAnyOf(i, e, ends);
                item.add(i, hit);
                i = hit;
                if (i < e && *i == '"') {
                    ++i;
                    continue;
                }
                break;
            }
        }
        item.finish();
        if (i >= e) return w.offset(e);
        if (*i == t.delim && !lineEnded) {
            p = i + 1;
            continue;
        }
        return w.offset(*i == '\r' && i + 1 < e && i[1] == '\n' ? i + 2 : i + 1);
    }
}

// ---------------------------------------------------------------- bytes and pieces

// Room for bytes that are written before they are read: grown without filling.
class Buffer {
public:
    char* room(std::size_t n) {
        if (n > capacity_) {
            data_.reset();
            data_ = std::make_unique_for_overwrite<char[]>(n);
            capacity_ = n;
        }
        return data_.get();
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
};

// Where the bytes of the text come from: the text held in memory, or a file read a window at a
// time (each thread into its own buffer).
class TextSource {
public:
    virtual ~TextSource() = default;
    // The bytes [from, to) of the text (to at most its size); buffer may hold them.
    virtual Window read(std::size_t from, std::size_t to, Buffer& buffer) const = 0;
};

class MemoryText : public TextSource {
public:
    MemoryText(const char* data, std::size_t size) : data_(data), size_(size) {}
    Window read(std::size_t from, std::size_t to, Buffer&) const override {
        to = std::min(to, size_);
        return {data_ + from, from, to - from, to == size_};
    }

private:
    const char* data_;
    std::size_t size_;
};

class FileText : public TextSource {
public:
    // The text starts origin bytes into the file (after a byte-order mark).
    FileText(const QString& path, int fd, std::size_t origin, std::size_t size) : path_(path), fd_(fd), origin_(origin), size_(size) {}
    Window read(std::size_t from, std::size_t to, Buffer& buffer) const override {
        to = std::min(to, size_);
        char* const data = buffer.room(to - from);
        std::size_t got = 0;
        while (from + got < to) {
            const ssize_t n = ::pread(fd_, data + got, to - from - got, static_cast<off_t>(origin_ + from + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                throw ImportReadError(QStringLiteral("Erro de leitura do arquivo %1: %2")
                                          .arg(path_, n < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                                            : QStringLiteral("o arquivo ficou menor durante a leitura"))
                                          .toStdString());
            got += static_cast<std::size_t>(n);
        }
        return {data, from, to - from, to == size_};
    }

private:
    QString path_;
    int fd_;
    std::size_t origin_, size_;
};

// Threads at work: the cores, up to 16 (beyond, the memory's speed is what counts).
unsigned coresFor(const CsvSplit& split) {
    return split.threads ? split.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

// Runs work(i, slot) for every piece i on up to `threads` threads (slot tells which, from 0), the
// calling thread among them. After each piece it finishes, the calling thread reports the
// progress (base plus the weight of the pieces done) and sees whether the user asked to stop.
// The first exception of any piece stops the others and is thrown here once all have returned.
template <class Work, class Weight>
void runPieces(std::size_t count, unsigned threads, ProgressScope& scope, std::int64_t base, Weight weight, Work work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> done{0};
    std::mutex mutex;
    std::exception_ptr error;
    const auto one = [&](unsigned slot) -> bool {
        if (stop.load(std::memory_order_relaxed)) return false;
        const std::size_t i = next.fetch_add(1);
        if (i >= count) return false;
        try {
            work(i, slot);
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!error) error = std::current_exception();
            stop = true;
            return false;
        }
        done += weight(i);
        return true;
    };
    {
        std::vector<std::jthread> helpers;
        const auto n = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(count, 1)));
        for (unsigned k = 1; k < n; ++k) helpers.emplace_back([&one, k] {
            while (one(k)) {
            }
        });
        try {
            while (one(0)) scope.step(base + done.load());
        } catch (...) {
            stop = true;
            throw;   // the helpers are joined on the way out
        }
    }
    if (error) std::rethrow_exception(error);
}

// What the first pass finds: where the pieces start, and each piece's records counted from its
// own start. The text is cut into shares of the piece size; a piece starts just after the first
// line end of a share (quotes are not looked at, so a piece may start inside a quoted item: its
// count is then wrong, which the chain finds) and runs to the next piece's start.
struct Survey {
    std::vector<std::size_t> starts;
    std::vector<Scan> passes;
    bool utf8 = true;
    bool content = false;   // a byte that is not an ASCII blank
};

Survey survey(const CsvText& t, const TextSource& source, std::size_t pieceBytes, unsigned threads, std::vector<Buffer>& buffers,
              ProgressScope& scope, std::int64_t progressBase) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const std::size_t shares = std::max<std::size_t>(1, (t.size + pieceBytes - 1) / pieceBytes);
    const auto shareStart = [&](std::size_t i) { return std::min(t.size, i * pieceBytes); };
    std::vector<std::size_t> starts(shares, kNone);
    std::vector<Scan> passes(shares);
    std::vector<char> valid(shares, 1), content(shares, 0);
    runPieces(
        shares, threads, scope, progressBase, [&](std::size_t i) { return static_cast<std::int64_t>(shareStart(i + 1) - shareStart(i)); },
        [&](std::size_t i, unsigned slot) {
            const std::size_t from = shareStart(i), to = shareStart(i + 1);
            // The share and a little more: the character and the record that run over its end (a
            // longer record is read again when the pieces are put in a chain).
            const Window w = source.read(from, to + 4 + std::min<std::size_t>(pieceBytes, std::size_t(1) << 18), buffers[slot]);
            const char* const e = w.data + w.size;
            // Every byte is checked once: a character cut by the edge of a share goes with the
            // share it begins in.
            const auto charStart = [&](std::size_t x) {
                const char* p = w.at(x);
                for (int k = 0; k < 3 && p < e && (static_cast<unsigned char>(*p) & 0xC0) == 0x80; ++k) ++p;
                return p;
            };
            const char* checkFrom = i == 0 ? w.data : charStart(from);
            const char* checkTo = charStart(to);
            Utf8Check check;
            if (checkTo > checkFrom)
                check.feed(reinterpret_cast<const unsigned char*>(checkFrom), static_cast<std::size_t>(checkTo - checkFrom));
            valid[i] = check.valid();
            content[i] = !std::all_of(w.at(from), w.at(to), asciiBlank);
            std::size_t start = from;
            if (i > 0) {
                const char* hit = findAnyOf(w.at(from), w.at(to), kLineEnds);
                if (hit == w.at(to)) return;   // no line end: the share belongs to the piece before
                start = w.offset(*hit == '\r' && hit + 1 < e && hit[1] == '\n' ? hit + 2 : hit + 1);
                if (start >= t.size) return;
            }
            starts[i] = start;
            // Up to the record that ends with the first line end at or beyond the share's end,
            // where the next piece starts.
            passes[i] = scanRecords(t, w, start, to + 1);
        });
    Survey s;
    for (std::size_t i = 0; i < shares; ++i) {
        if (starts[i] == kNone || (!s.starts.empty() && starts[i] <= s.starts.back())) continue;
        s.starts.push_back(starts[i]);
        s.passes.push_back(passes[i]);
    }
    s.utf8 = std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; });
    s.content = std::any_of(content.begin(), content.end(), [](char v) { return v != 0; });
    return s;
}

// A pass over records from a known record start, reading the window further until it suffices.
Scan scanFrom(const CsvText& t, const TextSource& source, std::size_t from, std::size_t stopAt, std::size_t pieceBytes,
              Buffer& buffer) {
    for (std::size_t span = std::max(stopAt - std::min(stopAt, from), pieceBytes) + (std::size_t(1) << 16);; span *= 2) {
        const Window w = source.read(from, from + span, buffer);
        const Scan s = scanRecords(t, w, from, stopAt);
        if (s.valid || w.textEnd) return s;
    }
}

// The chain of pieces: each starts where the one before it ended. A piece's own pass is taken
// when it started there; otherwise the piece is read again from there. A quoted item the text
// ends in holds only the rest of its line: the quote is noted and its piece read again.
std::vector<Scan> chainPieces(CsvText& t, const TextSource& source, Survey& s, std::size_t pieceBytes, Buffer& buffer) {
    const std::size_t k = s.starts.size();
    const auto endOf = [&](std::size_t i) { return i + 1 < k ? s.starts[i + 1] : t.size; };
    std::vector<Scan> chain;
    chain.reserve(k);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < k;) {
        Scan piece;
        if (pos >= endOf(i)) {
            piece.start = piece.end = pos;   // a quoted item ran over the whole piece
        } else if (s.passes[i].valid && s.passes[i].start == pos) {
            piece = s.passes[i];
            if (piece.end < endOf(i) && !piece.unclosed) {
                // Its pass stopped at its own share's end; the shares after it held no start.
                const Scan rest = scanFrom(t, source, piece.end, endOf(i), pieceBytes, buffer);
                piece.records += rest.records;
                piece.end = rest.end;
                piece.unclosed = rest.unclosed;
                piece.quote = rest.quote;
            }
        } else {
            piece = scanFrom(t, source, pos, endOf(i), pieceBytes, buffer);
        }
        if (piece.unclosed) {
            t.forced.insert(std::upper_bound(t.forced.begin(), t.forced.end(), piece.quote), piece.quote);
            // Passes that may have gone through that quote no longer stand.
            for (std::size_t j = 0; j < k && s.starts[j] <= piece.quote; ++j) s.passes[j].valid = false;
            continue;   // the same piece again, from the same place
        }
        chain.push_back(piece);
        pos = piece.end;
        ++i;
    }
    return chain;
}

// ---------------------------------------------------------------- values

// The texts of a piece's items as the table keeps them, remembered by their bytes, so that equal
// texts are made once and share their storage.
class TextCache {
public:
    explicit TextCache(bool utf8) : utf8_(utf8), slots_(kSlots) {}

    QString get(QByteArrayView raw) {
        if (raw.isEmpty()) return QString();
        if (raw.size() > kLongest) return make(raw);
        std::uint64_t h = 1469598103934665603ull;
        for (const char c : raw) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        Slot& s = slots_[h % kSlots];
        if (s.hash != h || QByteArrayView(s.key.data(), static_cast<qsizetype>(s.key.size())) != raw) {
            s.hash = h;
            s.key.assign(raw.data(), static_cast<std::size_t>(raw.size()));
            s.text = make(raw);
        }
        return s.text;
    }

private:
    static constexpr std::size_t kSlots = 4096;
    static constexpr qsizetype kLongest = 256;
    struct Slot {
        std::uint64_t hash = 0;
        std::string key;
        QString text;
    };

    // Decoded, trimmed of wider blanks when it holds more than ASCII, cut to the field size.
    QString make(QByteArrayView raw) const {
        if (!hasHighBytes(raw)) return QString::fromLatin1(raw.first(std::min<qsizetype>(raw.size(), kImportTextSize)));
        const QString t = (utf8_ ? QString::fromUtf8(raw) : fromWindows1252(raw)).trimmed();
        if (t.size() * 3 <= kImportTextSize) return t;
        const QByteArray u = t.toUtf8();
        if (u.size() <= kImportTextSize) return t;
        return QString::fromStdString(cutUtf8(u.toStdString(), static_cast<std::size_t>(kImportTextSize)));
    }

    bool utf8_;
    std::vector<Slot> slots_;
};

// The columns of the imported table, filled by the pieces at their own rows.
struct CsvColumns {
    std::vector<bool> numeric;
    std::vector<DataTable::Column> cols;
};

// What one piece put in the columns.
struct PieceOutput {
    std::size_t firstRow = 0;   // its first row, counting every record as one
    std::size_t rows = 0;       // records with content it kept, from firstRow on
    std::int64_t nonFinite = 0;
    std::int64_t cutTexts = 0;  // texts cut to the field size
    std::int64_t textsInNumbers = 0;   // items of numeric fields that are no number
    std::int64_t droppedValues = 0;    // items beyond the fields
};

QString decoded(const CsvText& t, QByteArrayView v) { return t.utf8 ? QString::fromUtf8(v) : fromWindows1252(v); }

// Whether a record makes a row: an item holds something other than blanks.
bool recordHasContent(const CsvText& t, const Record& rec) {
    if (!rec.content) return false;
    for (std::size_t j = 0; j < rec.kept(); ++j) {
        const QByteArrayView v = rec.item(j);
        if (!v.isEmpty() && (!hasHighBytes(v) || !decoded(t, v).trimmed().isEmpty())) return true;
    }
    // Items beyond the fields hold something.
    return rec.itemCount > rec.kept();
}

void storeRow(const CsvText& t, const Record& rec, std::size_t row, CsvColumns& out, TextCache& texts, PieceOutput& counts) {
    std::int64_t& nonFinite = counts.nonFinite;
    const std::size_t m = std::min(out.cols.size(), rec.kept());
    for (std::size_t j = 0; j < m; ++j) {
        DataTable::Column& c = out.cols[j];
        const QByteArrayView v = rec.item(j);
        if (!out.numeric[j]) {
            c.text[row] = texts.get(v);
            c.null[row] = 0;
            // Only an item of more bytes than the field (or, in Windows-1252, a third of them: a
            // character may take three in UTF-8) can have been cut.
            if (v.size() * (t.utf8 ? 1 : 3) > kImportTextSize && decoded(t, v).trimmed().toUtf8().size() > kImportTextSize)
                ++counts.cutTexts;
            continue;
        }
        if (v.isEmpty()) continue;   // missing
        if (rec.cut(j)) {
            ++counts.textsInNumbers;   // far longer than any number
            continue;
        }
        if (auto x = parseImportNumberComma(v)) {
            c.num[row] = *x;
            c.null[row] = 0;
        } else if (hasHighBytes(v)) {
            const QString s = decoded(t, v).trimmed();
            if (auto y = parseImportNumberComma(s)) {
                c.num[row] = *y;
                c.null[row] = 0;
            } else if (spellsNonFiniteNumber(s)) {
                ++nonFinite;
            } else if (!s.isEmpty()) {
                ++counts.textsInNumbers;
            }
        } else if (spellsNonFiniteNumber(v)) {
            ++nonFinite;
        } else {
            ++counts.textsInNumbers;
        }
    }
}

// Reads a piece of the chain (its records counted before) into the columns.
void parsePiece(const CsvText& t, const Window& w, const Scan& piece, std::size_t firstRow, CsvColumns& out, PieceOutput& result) {
    Record rec;
    TextCache texts(t.utf8);
    result.firstRow = firstRow;
    std::size_t p = piece.start;
    const std::size_t fields = out.cols.size();
    for (std::uint64_t k = 0; k < piece.records; ++k) {
        if (p >= piece.end) throw std::logic_error("csv: a piece holds fewer records than counted");
        p = parseRecord(t, w, p, fields, rec);
        if (!recordHasContent(t, rec)) continue;
        storeRow(t, rec, firstRow + result.rows, out, texts, result);
        result.droppedValues += static_cast<std::int64_t>(rec.dropped);
        ++result.rows;
    }
    if (p != piece.end) throw std::logic_error("csv: a piece ends elsewhere than counted");
}

// Makes a column of n rows, all missing, the memory backed by huge pages where it can be.
void makeColumn(DataTable::Column& c, bool numeric, std::size_t n) {
    c.null.reserve(n);
    adviseHugePages(c.null.data(), n);
    c.null.assign(n, 1);
    if (numeric) {
        c.num.reserve(n);
        adviseHugePages(c.num.data(), n * sizeof(double));
        c.num.resize(n);
    } else {
        c.text.reserve(n);
        adviseHugePages(c.text.data(), n * sizeof(QString));
        c.text.resize(n);
    }
}

// Moves the rows each piece kept to follow those of the pieces before it, and cuts the column to n.
void closeGaps(DataTable::Column& c, bool numeric, const std::vector<PieceOutput>& pieces, std::size_t n) {
    std::size_t to = 0;
    for (const PieceOutput& p : pieces) {
        if (p.firstRow != to && p.rows > 0) {
            const auto from = static_cast<long>(p.firstRow), len = static_cast<long>(p.rows), at = static_cast<long>(to);
            std::move(c.null.begin() + from, c.null.begin() + from + len, c.null.begin() + at);
            if (numeric) std::move(c.num.begin() + from, c.num.begin() + from + len, c.num.begin() + at);
            else std::move(c.text.begin() + from, c.text.begin() + from + len, c.text.begin() + at);
        }
        to += p.rows;
    }
    const auto shrink = [n](auto& v) {
        if (v.size() == n) return;
        v.resize(n);
        if (v.capacity() - n > n / 8 + 1024) v.shrink_to_fit();
    };
    shrink(c.null);
    if (numeric) shrink(c.num);
    else shrink(c.text);
}

// ---------------------------------------------------------------- the whole text

enum class Utf16 { No, LittleEndian, BigEndian };

// UTF-16 by its byte-order mark, or by zero bytes standing in alternate places (text of Latin
// letters and digits has a zero high byte in each character).
Utf16 utf16Of(QByteArrayView b, qsizetype& bomBytes) {
    bomBytes = 0;
    if (b.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(b[0]), b1 = static_cast<unsigned char>(b[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            bomBytes = 2;
            return Utf16::LittleEndian;
        }
        if (b0 == 0xFE && b1 == 0xFF) {
            bomBytes = 2;
            return Utf16::BigEndian;
        }
    }
    const qsizetype pairs = std::min<qsizetype>(b.size(), 4096) / 2;
    qsizetype zeroFirst = 0, zeroSecond = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        zeroFirst += b[2 * i] == 0;
        zeroSecond += b[2 * i + 1] == 0;
    }
    if (pairs > 0 && 4 * zeroSecond >= pairs && 8 * zeroFirst <= zeroSecond) return Utf16::LittleEndian;
    if (pairs > 0 && 4 * zeroFirst >= pairs && 8 * zeroSecond <= zeroFirst) return Utf16::BigEndian;
    return Utf16::No;
}

QByteArray utf16ToUtf8(QByteArrayView b, Utf16 order) {
    const qsizetype n = b.size() / 2;
    QString s(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    const auto* in = reinterpret_cast<const unsigned char*>(b.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = order == Utf16::LittleEndian ? static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8))
                                              : static_cast<char16_t>((in[2 * i] << 8) | in[2 * i + 1]);
    return s.toUtf8();
}

// The physical line (from 1) of an offset: line ends before it, plus one.
std::int64_t lineOf(const TextSource& source, std::size_t offset) {
    std::int64_t line = 1;
    Buffer buffer;
    constexpr std::size_t kSpan = std::size_t(1) << 20;
    bool pendingCr = false;   // a CR ended the window before: an LF first in the next is its pair
    for (std::size_t from = 0; from < offset; from += kSpan) {
        const Window w = source.read(from, std::min(offset, from + kSpan), buffer);
        const char* p = w.data;
        const char* const e = w.data + w.size;
        if (pendingCr && p < e && *p == '\n') ++p;
        pendingCr = false;
        while (p < e) {
            const char* hit = findAnyOf(p, e, kLineEnds);
            if (hit == e) break;
            ++line;
            if (*hit == '\r' && hit + 1 == e) pendingCr = true;
            p = *hit == '\r' && hit + 1 < e && hit[1] == '\n' ? hit + 2 : hit + 1;
        }
    }
    return line;
}

// The delimiter of the first line: the most frequent candidate, the earlier winning ties.
char firstLineDelimiter(const TextSource& source, std::size_t size) {
    Buffer buffer;
    qsizetype counts[4] = {0, 0, 0, 0};
    static constexpr char candidates[4] = {';', ',', '\t', '|'};
    constexpr std::size_t kSpan = std::size_t(1) << 16;
    for (std::size_t from = 0; from < size; from += kSpan) {
        const Window w = source.read(from, from + kSpan, buffer);
        const char* const e = w.data + w.size;
        const char* lineEnd = findAnyOf(w.data, e, kLineEnds);
        for (int k = 0; k < 4; ++k) counts[k] += std::count(w.data, lineEnd, candidates[k]);
        if (lineEnd != e) break;
    }
    char delim = ';';
    qsizetype best = 0;
    for (int k = 0; k < 4; ++k)
        if (counts[k] > best) {
            best = counts[k];
            delim = candidates[k];
        }
    return delim;
}

ImportResult importCsvText(CsvText& t, const TextSource& source, DataTable& table, const ImportLimits& limits, const CsvSplit& split,
                           ProgressScope& scope, std::int64_t progressBase) {
    const unsigned cores = coresFor(split);
    std::size_t pieceBytes = split.pieceBytes;
    if (pieceBytes == 0) pieceBytes = std::clamp<std::size_t>(t.size / (4 * std::size_t{cores}), std::size_t(1) << 20, std::size_t(2) << 20);
    const auto threadsFor = [&](std::size_t pieces) {
        return static_cast<unsigned>(std::min<std::size_t>(cores, std::max<std::size_t>(pieces, 1)));
    };
    std::vector<Buffer> buffers(cores);
    t.delim = firstLineDelimiter(source, t.size);
    Survey s = survey(t, source, pieceBytes, threadsFor(t.size / pieceBytes + 1), buffers, scope, progressBase);
    progressBase += static_cast<std::int64_t>(t.size);
    if (!s.content) throw ImportEmptyError(kImportNothingMessage);
    t.utf8 = s.utf8;
    std::vector<Scan> chain = chainPieces(t, source, s, pieceBytes, buffers[0]);

    // The header and, when there is one, the record that decides the kinds: both lie before the
    // end of the piece that holds the second record.
    Record header, kinds;
    {
        std::size_t upTo = t.size;
        std::uint64_t seen = 0;
        for (const Scan& c : chain)
            if ((seen += c.records) >= 2) {
                upTo = c.end;
                break;
            }
        const Window w = source.read(0, upTo, buffers[0]);
        const std::size_t afterHeader = parseRecord(t, w, 0, static_cast<std::size_t>(limits.maxColumns) + 1, header);
        if (static_cast<std::int64_t>(header.itemCount) > limits.maxColumns)
            throw ImportReadError(QStringLiteral("O arquivo tem mais de %1 colunas.").arg(limits.maxColumns).toStdString());
        if (afterHeader < t.size) parseRecord(t, w, afterHeader, header.itemCount, kinds);
        chain.front().start = afterHeader;
        --chain.front().records;
    }
    const bool haveSecond = chain.front().start < t.size;
    std::vector<QString> names;
    CsvColumns out;
    for (std::size_t i = 0; i < header.kept(); ++i) {
        QString name = decoded(t, header.item(i)).remove(u'"').trimmed();
        if (name.isEmpty()) name = QStringLiteral("Campo%1").arg(i + 1);
        bool numeric = false;
        if (haveSecond && i < kinds.kept() && !kinds.cut(i)) {
            const QByteArrayView v = kinds.item(i);
            numeric = t.delim == ';' ? parseImportNumberComma(v).has_value() : parseImportNumber(v).has_value();
        }
        names.push_back(name);
        out.numeric.push_back(numeric);
    }
    header = Record();
    kinds = Record();

    // Every record after the header may make a row: room for them all, refused beyond the limits.
    std::uint64_t upper = 0;
    for (const Scan& c : chain) upper += c.records;
    if (upper * std::max<std::uint64_t>(names.size(), 1) > static_cast<std::uint64_t>(limits.maxCells))
        throw ImportTooLargeError(kImportTooLargeMessage);
    out.cols.resize(names.size());
    const unsigned threads = threadsFor(chain.size());
    const auto none = [](std::size_t) { return std::int64_t{0}; };
    runPieces(out.cols.size(), threads, scope, progressBase, none,
              [&](std::size_t f, unsigned) { makeColumn(out.cols[f], out.numeric[f], static_cast<std::size_t>(upper)); });

    std::vector<PieceOutput> pieces(chain.size());
    std::vector<std::size_t> firstRows(chain.size());
    for (std::size_t i = 0, row = 0; i < chain.size(); row += chain[i].records, ++i) firstRows[i] = row;
    runPieces(
        chain.size(), threads, scope, progressBase,
        [&](std::size_t i) { return static_cast<std::int64_t>(chain[i].end - chain[i].start); },
        [&](std::size_t i, unsigned slot) {
            const Window w = source.read(chain[i].start, chain[i].end, buffers[slot]);
            parsePiece(t, w, chain[i], firstRows[i], out, pieces[i]);
        });
    buffers.clear();

    std::size_t n = 0;
    std::int64_t nonFinite = 0, cutTexts = 0, textsInNumbers = 0, droppedValues = 0;
    for (const PieceOutput& p : pieces) {
        n += p.rows;
        nonFinite += p.nonFinite;
        cutTexts += p.cutTexts;
        textsInNumbers += p.textsInNumbers;
        droppedValues += p.droppedValues;
    }
    runPieces(out.cols.size(), threads, scope, progressBase + static_cast<std::int64_t>(t.size), none,
              [&](std::size_t f, unsigned) { closeGaps(out.cols[f], out.numeric[f], pieces, n); });

    loadImportedColumns(table, names, out.numeric, std::move(out.cols), n);   // only finite numbers were stored

    ImportResult result;
    result.columns = static_cast<int>(names.size());
    result.records = static_cast<int>(n);
    result.nonFinite = nonFinite;
    result.cutTexts = cutTexts;
    result.textsInNumbers = textsInNumbers;
    result.droppedValues = droppedValues;
    result.windows1252 = !t.utf8;
    if (!t.forced.empty()) {
        result.unclosedQuotes = static_cast<std::int64_t>(t.forced.size());
        result.unclosedQuoteLine = lineOf(source, t.forced.front());
    }
    return result;
}

// The bytes of a whole text: UTF-16 made UTF-8 (into converted), a UTF-8 byte-order mark passed
// over (origin tells how many bytes).
QByteArrayView textOf(QByteArrayView bytes, QByteArray& converted, std::size_t& origin) {
    qsizetype bom = 0;
    origin = 0;
    const Utf16 utf16 = utf16Of(bytes, bom);
    if (utf16 != Utf16::No) {
        converted = utf16ToUtf8(bytes.sliced(bom), utf16);
        return converted;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        origin = 3;
        return bytes.sliced(3);
    }
    return bytes;
}

// Characters 0x80 to 0x9F of Windows-1252; the rest of the code page is Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

bool isValidUtf8(QByteArrayView bytes) {
    Utf8Check check;
    check.feed(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<std::size_t>(bytes.size()));
    return check.valid();
}

QString fromWindows1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        o[i] = c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : c;
    }
    return out;
}

ImportResult importCSVText(const QByteArray& bytes, DataTable& table, const ImportLimits& limits, const CsvSplit& split) {
    // Two passes over the bytes: finding the records, taking the values.
    ProgressScope scope(kImportProgressLabel, 2 * static_cast<std::int64_t>(bytes.size()));
    QByteArray converted;
    std::size_t origin = 0;
    const QByteArrayView text = textOf(bytes, converted, origin);
    CsvText t;
    t.size = static_cast<std::size_t>(text.size());
    return importCsvText(t, MemoryText(text.data(), t.size), table, limits, split, scope, 0);
}

ImportResult importCSV(const QString& path, DataTable& table, const ImportLimits& limits) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportReadError(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, file.errorString()).toStdString());
    const qint64 size = file.size();
    if (size > limits.maxFileBytes) throw ImportTooLargeError("Arquivo grande demais para importar.");
    const auto n = static_cast<std::size_t>(size);
    // Two passes over the bytes: finding the records, taking the values.
    ProgressScope scope(kImportProgressLabel, 2 * size);
    // The first bytes tell the encoding. UTF-16 is made UTF-8 in memory; UTF-8 and Windows-1252
    // are read a piece at a time by the threads that parse them.
    Buffer head;
    const Window first = FileText(path, file.handle(), 0, n).read(0, 4096, head);
    qsizetype bom = 0;
    if (utf16Of(QByteArrayView(first.data, static_cast<qsizetype>(first.size)), bom) != Utf16::No) {
        Buffer all;
        const Window w = FileText(path, file.handle(), 0, n).read(0, n, all);
        QByteArray converted;
        std::size_t origin = 0;
        const QByteArrayView text = textOf(QByteArrayView(w.data, static_cast<qsizetype>(w.size)), converted, origin);
        CsvText t;
        t.size = static_cast<std::size_t>(text.size());
        return importCsvText(t, MemoryText(text.data(), t.size), table, limits, {}, scope, 0);
    }
    const std::size_t origin = QByteArrayView(first.data, static_cast<qsizetype>(first.size)).startsWith("\xEF\xBB\xBF") ? 3 : 0;
    CsvText t;
    t.size = n - origin;
    return importCsvText(t, FileText(path, file.handle(), origin, t.size), table, limits, {}, scope, 0);
}

} // namespace quorel
