#include "shell/import_csv.h"

#include "shell/import_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// The longest item kept; the rest of a longer one is read and dropped (texts keep 100 bytes).
constexpr std::size_t kMaxItemBytes = std::size_t(1) << 16;

// One record: its items' bytes one after the other, trimmed of ASCII blanks.
struct CsvRecord {
    std::string bytes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;   // begin, end in bytes
    std::vector<bool> cut;          // the item was longer than kMaxItemBytes
    bool anyNonEmpty = false;
    std::size_t itemCount = 0;      // items seen, kept or not
    QByteArrayView item(std::size_t i) const {
        return QByteArrayView(bytes.data() + spans[i].first, spans[i].second - spans[i].first);
    }
    std::size_t kept() const { return spans.size(); }
};

// Splits delimited text into records as it is read from the source.
class CsvReader {
public:
    CsvReader(ByteSource& source, char delim) : window_(source), delim_(delim) {
        for (const char c : {delim, '\n', '\r', '"'}) special_[static_cast<unsigned char>(c)] = true;
    }

    // The next record, keeping at most keep items (the others are only looked at for content);
    // false at the end of the text.
    bool next(CsvRecord& rec, std::size_t keep) {
        rec.bytes.clear();
        rec.spans.clear();
        rec.cut.clear();
        rec.anyNonEmpty = false;
        rec.itemCount = 0;
        if (!available()) return false;
        bool inQuotes = false, fieldStart = true, nonBlank = false, cut = false;
        std::size_t itemStart = 0;
        const auto endItem = [&] {
            if (rec.itemCount < keep) {
                std::size_t b = itemStart, e = rec.bytes.size();
                while (b < e && asciiBlank(rec.bytes[b])) ++b;
                while (e > b && asciiBlank(rec.bytes[e - 1])) --e;
                rec.spans.emplace_back(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e));
                rec.cut.push_back(cut);
            }
            if (nonBlank) rec.anyNonEmpty = true;
            ++rec.itemCount;
            itemStart = rec.bytes.size();
            fieldStart = true;
            nonBlank = cut = false;
        };
        const auto put = [&](char c) {
            if (!asciiBlank(c)) nonBlank = true;
            if (rec.itemCount >= keep) return;
            if (rec.bytes.size() - itemStart >= kMaxItemBytes) cut = true;
            else rec.bytes.push_back(c);
        };
        for (;;) {
            if (!available()) break;
            if (!inQuotes && rec.itemCount < keep) {
                // A run of ordinary bytes is copied at once.
                const char* p = window_.data() + pos_;
                const char* e = window_.data() + window_.size();
                const char* q = p;
                bool blankOnly = true;
                while (q < e && !special_[static_cast<unsigned char>(*q)]) {
                    blankOnly = blankOnly && asciiBlank(*q);
                    ++q;
                }
                if (q > p) {
                    const std::size_t room = kMaxItemBytes - std::min(kMaxItemBytes, rec.bytes.size() - itemStart);
                    const auto n = static_cast<std::size_t>(q - p);
                    rec.bytes.append(p, std::min(n, room));
                    if (n > room) cut = true;
                    if (!blankOnly) nonBlank = true;
                    fieldStart = false;
                    pos_ += n;
                    continue;
                }
            }
            const char c = window_.data()[pos_++];
            if (inQuotes) {
                if (c == '"') {
                    if (available() && window_.data()[pos_] == '"') {
                        put('"');
                        ++pos_;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    put(c);
                }
                continue;
            }
            if (c == delim_) {
                endItem();
            } else if (c == '\n' || c == '\r') {
                if (c == '\r' && available() && window_.data()[pos_] == '\n') ++pos_;
                endItem();
                return true;
            } else if (c == '"') {
                if (fieldStart) inQuotes = true;
                fieldStart = false;
            } else {
                put(c);
                fieldStart = false;
            }
        }
        endItem();
        return true;
    }

private:
    // Whether a byte is there to read, reading the next chunk when needed.
    bool available() { return pos_ < window_.size() || window_.more(pos_); }

    SourceWindow window_;
    char delim_;
    bool special_[256] = {};   // bytes that end a run of ordinary ones
    std::size_t pos_ = 0;
};

// What the first pass over the text finds: whether it is UTF-8, the delimiter of its first
// line, whether it holds anything but blanks, and whether it starts with a byte-order mark.
struct Survey {
    bool utf8 = true;
    char delim = ';';
    bool hasContent = false;
    bool bom = false;
    std::int64_t lines = 1;   // an upper bound of the records
};

Survey survey(ByteSource& source) {
    Survey s;
    Utf8Check check;
    qsizetype counts[4] = {0, 0, 0, 0};
    static constexpr char candidates[4] = {';', ',', '\t', '|'};
    bool firstLine = true, start = true;
    std::int64_t newlines = 0, returns = 0;
    const std::int64_t hint = source.sizeHint();
    const qsizetype chunk = hint >= 0 ? static_cast<qsizetype>(std::min<std::int64_t>(hint + 1, 1 << 18)) : 1 << 18;
    const auto buf = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(chunk));
    for (;;) {
        const qsizetype got = source.read(buf.get(), chunk);
        if (got <= 0) break;
        const auto* p = reinterpret_cast<const unsigned char*>(buf.get());
        std::size_t b = 0;
        if (start) {
            start = false;
            if (got >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
                s.bom = true;
                b = 3;
            }
        }
        check.feed(p + b, static_cast<std::size_t>(got) - b);
        newlines += std::count(buf.get(), buf.get() + got, '\n');
        returns += std::count(buf.get(), buf.get() + got, '\r');
        for (std::size_t i = b; i < static_cast<std::size_t>(got) && (firstLine || !s.hasContent); ++i) {
            const char c = static_cast<char>(p[i]);
            if (!asciiBlank(c)) s.hasContent = true;
            if (!firstLine) continue;
            if (c == '\r' || c == '\n') firstLine = false;
            for (int k = 0; k < 4; ++k) counts[k] += c == candidates[k];
        }
    }
    s.utf8 = check.valid();
    s.lines = std::max(newlines, returns) + 1;
    qsizetype best = 0;
    for (int k = 0; k < 4; ++k)
        if (counts[k] > best) {
            best = counts[k];
            s.delim = candidates[k];
        }
    return s;
}

// Skips the first n bytes of a source.
class SkipSource : public ByteSource {
public:
    SkipSource(ByteSource& inner, qsizetype skip) : inner_(inner), skip_(skip) {}
    std::int64_t sizeHint() const override { return inner_.sizeHint(); }
    qsizetype read(char* dst, qsizetype n) override {
        while (skip_ > 0) {
            char tmp[8];
            const qsizetype got = inner_.read(tmp, std::min<qsizetype>(skip_, sizeof tmp));
            if (got <= 0) return 0;
            skip_ -= got;
        }
        return inner_.read(dst, n);
    }

private:
    ByteSource& inner_;
    qsizetype skip_;
};

bool hasHighBytes(QByteArrayView b) {
    return std::any_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

template <typename Source>
ImportResult importCsvSource(Source& source, std::int64_t size, DataTable& table, const ImportLimits& limits) {
    ProgressScope scope(kImportProgressLabel, 2 * size);
    Survey s;
    {
        ProgressSource counted(source, scope, 0);
        s = survey(counted);
    }
    if (!s.hasContent) throw ImportEmptyError(kImportNothingMessage);
    source.rewind();
    ProgressSource counted(source, scope, size);
    SkipSource body(counted, s.bom ? 3 : 0);
    CsvReader reader(body, s.delim);

    const auto decode = [&](QByteArrayView b) { return s.utf8 ? QString::fromUtf8(b) : fromWindows1252(b); };
    // Items that only ASCII blanks surround are trimmed already; others may have wider blanks.
    const auto text = [&](QByteArrayView b) { return hasHighBytes(b) ? decode(b).trimmed() : decode(b); };

    CsvRecord header, items;
    reader.next(header, static_cast<std::size_t>(limits.maxColumns) + 1);
    if (static_cast<std::int64_t>(header.itemCount) > limits.maxColumns)
        throw ImportReadError(QStringLiteral("O arquivo tem mais de %1 colunas.").arg(limits.maxColumns).toStdString());
    const bool haveSecond = reader.next(items, header.itemCount);

    ImportBuilder builder(limits);
    builder.expectRows(s.lines - 1, size);
    for (std::size_t i = 0; i < header.kept(); ++i) {
        QString name = text(header.item(i)).remove(u'"').trimmed();
        if (name.isEmpty()) name = QStringLiteral("Campo%1").arg(i + 1);
        bool numeric = false;
        if (haveSecond && i < items.kept() && !items.cut[i]) {
            const QByteArrayView v = items.item(i);
            numeric = s.delim == ';' ? parseImportNumberComma(v).has_value() : parseImportNumber(v).has_value();
        }
        builder.addField(name, numeric);
    }
    const auto fields = static_cast<std::size_t>(builder.fieldCount());

    if (haveSecond) {
        do {
            if (!items.anyNonEmpty) continue;
            // Items holding only blanks beyond ASCII count as empty, as trimming makes them.
            bool any = false;
            for (std::size_t j = 0; j < items.kept() && !any; ++j) {
                const QByteArrayView v = items.item(j);
                any = !v.isEmpty() && (!hasHighBytes(v) || !text(v).isEmpty());
            }
            if (!any && items.itemCount <= items.kept()) continue;
            builder.beginRow();
            const std::size_t m = std::min(fields, items.kept());
            for (std::size_t j = 0; j < m; ++j) {
                const QByteArrayView v = items.item(j);
                const int f = static_cast<int>(j);
                if (!builder.isNumeric(f)) {
                    builder.setText(f, text(v));
                } else if (v.isEmpty() || items.cut[j]) {
                    // missing
                } else if (auto x = parseImportNumberComma(v)) {
                    builder.setNumber(f, *x);
                } else if (hasHighBytes(v)) {
                    builder.setNumberText(f, text(v));
                } else if (spellsNonFiniteNumber(v)) {
                    builder.countNonFinite();
                }
            }
        } while (reader.next(items, fields));
    }

    ImportResult result = builder.commit(table);
    result.windows1252 = !s.utf8;
    return result;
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

ImportResult importCSVText(const QByteArray& bytes, DataTable& table, const ImportLimits& limits) {
    MemorySource source(bytes);
    return importCsvSource(source, source.size(), table, limits);
}

ImportResult importCSV(const QString& path, DataTable& table, const ImportLimits& limits) {
    FileSource source(path, limits.maxFileBytes);
    return importCsvSource(source, source.size(), table, limits);
}

} // namespace quorel
