#include "engines/descriptive/level_files.h"

#include "data/data_table.h"
#include "numerics/parallel_chunks.h"
#include "numerics/report_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace quorel::desc {

QString tooManyFieldsMessage() {
    return QStringLiteral("QuoRel não suporta análises com mais de 60 variáveis\rSelecione menos de 60 variáveis  do seu arquivo!");
}

namespace {

using Code = std::uint32_t;
using LevelCodes = decltype(LevelCoding::code);
constexpr Code kNoLevel = LevelCoding::kNoLevel;

// The rows [begin, end) of each part a pass over the table is cut into: one part per core (or
// fewer, at most most), none smaller than 65,536 rows.
struct RowParts {
    std::size_t rows = 0, count = 1;
    explicit RowParts(std::size_t n, std::size_t most = std::max(1u, std::thread::hardware_concurrency()))
        : rows(n), count(std::min<std::size_t>(most, n / 65536 + 1)) {}
    std::size_t begin(std::size_t p) const { return rows * p / count; }
    std::size_t end(std::size_t p) const { return rows * (p + 1) / count; }
};

// A number as a key: -0 is 0 (the table holds no NaN).
std::uint64_t numberBits(double v) { return std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v); }

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

std::uint64_t hashOf(std::uint64_t bits) { return mix(bits); }
// A text's UTF-16 units, four at a time.
std::uint64_t hashOf(const QString& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
    std::size_t bytes = static_cast<std::size_t>(text.size()) * sizeof(QChar);
    std::uint64_t h = bytes;
    for (; bytes >= 8; bytes -= 8, p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, bytes);
    return mix(h ^ w);
}

bool sameKey(std::uint64_t a, std::uint64_t b) { return a == b; }
bool sameKey(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    // Copies of one text share its characters.
    return a.constData() == b.constData() ||
           std::memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size()) * sizeof(QChar)) == 0;
}

// The distinct keys of one part of the table, in the order they first appear, found by open
// addressing on their hashes.
template <class Key>
class Dictionary {
public:
    Dictionary() : slots_(64) {}
    // The position of key among the distinct keys, which receive it when it is new.
    Code idOf(const Key& key) {
        const std::uint64_t h = hashOf(key);
        for (std::size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (s.id == kNoLevel) {
                s = Slot{h, static_cast<Code>(keys_.size())};
                keys_.push_back(key);
                if (2 * keys_.size() > slots_.size()) grow();
                return static_cast<Code>(keys_.size() - 1);
            }
            if (s.hash == h && sameKey(keys_[s.id], key)) return s.id;
        }
    }
    const Key& key(Code id) const { return keys_[id]; }
    const std::vector<Key>& keys() const { return keys_; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        Code id = kNoLevel;
    };
    void grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        for (const Slot& s : old) {
            if (s.id == kNoLevel) continue;
            std::size_t i = s.hash & (slots_.size() - 1);
            while (slots_[i].id != kNoLevel) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    std::vector<Key> keys_;
};

// Codes the rows [begin, end) by the position of their keys in the part's dictionary. A row with
// the key of the row before it skips the lookup. (Keys are compared, never copied per row: rows of
// a text field often share one text, whose reference count all threads would otherwise keep
// writing.)
template <class Key, class KeyAt>
void codePart(std::size_t begin, std::size_t end, const ColumnVector<std::uint8_t>& null, KeyAt keyAt,
              Dictionary<Key>& dictionary, LevelCodes& code) {
    Code last = kNoLevel;
    for (std::size_t r = begin; r < end; ++r) {
        if (null[r]) {
            code[r] = kNoLevel;
            continue;
        }
        decltype(auto) key = keyAt(r);
        if (last == kNoLevel || !sameKey(key, dictionary.key(last))) last = dictionary.idOf(key);
        code[r] = last;
    }
}

// Replaces every part's own codes by the ranks of their levels: translation[p][i] is the rank of
// the i-th key of part p.
void translateCodes(const RowParts& parts, const std::vector<std::vector<Code>>& translation, LevelCodes& code) {
    forEachChunk(parts.count, [&](std::size_t p) {
        const std::vector<Code>& t = translation[p];
        for (std::size_t r = parts.begin(p); r < parts.end(p); ++r)
            if (code[r] != kNoLevel) code[r] = t[code[r]];
    });
}

// The levels of all parts in ascending order: every part's codes (its keys' positions in keys[p])
// become the ranks of its keys among them.
template <class Key>
std::vector<Key> rankLevels(const RowParts& parts, const std::vector<std::vector<Key>>& keys, LevelCodes& code) {
    std::vector<Key> all;
    for (const auto& k : keys) all.insert(all.end(), k.begin(), k.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::vector<std::vector<Code>> translation(parts.count);
    for (std::size_t p = 0; p < parts.count; ++p)
        for (const Key& k : keys[p])
            translation[p].push_back(static_cast<Code>(std::lower_bound(all.begin(), all.end(), k) - all.begin()));
    translateCodes(parts, translation, code);
    return all;
}

void codeNumbers(const DataTable::Column& column, const RowParts& parts, LevelCoding& out) {
    std::vector<std::vector<double>> keys(parts.count);
    forEachChunk(parts.count, [&](std::size_t p) {
        // Levels that are small whole numbers (the usual codes of groups) are found by their value
        // without hashing.
        constexpr std::size_t kSmall = 4096;
        std::vector<Code> small(kSmall, kNoLevel);
        Dictionary<std::uint64_t> dictionary;
        for (std::size_t r = parts.begin(p); r < parts.end(p); ++r) {
            if (column.null[r]) {
                out.code[r] = kNoLevel;
                continue;
            }
            const double v = column.num[r];
            if (v >= 0 && v < static_cast<double>(kSmall) && v == static_cast<double>(static_cast<std::size_t>(v))) {
                Code& id = small[static_cast<std::size_t>(v)];
                if (id == kNoLevel) id = dictionary.idOf(numberBits(v));
                out.code[r] = id;
            } else {
                out.code[r] = dictionary.idOf(numberBits(v));
            }
        }
        for (std::uint64_t b : dictionary.keys()) keys[p].push_back(std::bit_cast<double>(b));
    });
    for (double v : rankLevels(parts, keys, out.code)) out.levels.push_back(LevelKey{false, v, {}});
}

// Texts are looked up as the table holds them; only each part's distinct texts are cut to their
// first 30 bytes, and texts equal on those bytes are one level.
template <class TextAt>
void codeTexts(const DataTable::Column& column, const RowParts& parts, TextAt textAt, LevelCoding& out) {
    std::vector<std::vector<std::string>> keys(parts.count);
    forEachChunk(parts.count, [&](std::size_t p) {
        Dictionary<QString> dictionary;
        codePart(parts.begin(p), parts.end(p), column.null, textAt, dictionary, out.code);
        for (const QString& t : dictionary.keys()) keys[p].push_back(cutUtf8(t.toStdString(), 30));
    });
    for (std::string& t : rankLevels(parts, keys, out.code)) out.levels.push_back(LevelKey{true, 0, std::move(t)});
}

} // namespace

LevelCoding levelCoding(const DataTable& table, int classField) {
    LevelCoding out;
    if (classField < 0 || classField >= table.fieldCount()) return out;
    const auto rows = static_cast<std::size_t>(table.recordCount());
    out.code.resize(rows);
    const RowParts parts(rows);
    const DataTable::Column& column = table.column(classField);
    const int kind = table.field(classField).kind;
    if (kind == KindNumber)
        codeNumbers(column, parts, out);
    else if (isTextKind(kind))
        codeTexts(column, parts, [&](std::size_t r) -> const QString& { return column.text[r]; }, out);
    else
        codeTexts(column, parts, [&](std::size_t r) { return table.textAt(static_cast<int>(r), classField); }, out);
    return out;
}

LevelSamples levelSamples(const DataTable& table, int field, const LevelCoding& coding) {
    LevelSamples out;
    const std::size_t levels = coding.levels.size();
    out.start.assign(levels + 1, 0);
    const DataTable::Column& column = table.column(field);
    const LevelCodes& code = coding.code;
    // With very many levels the counts of every part would outweigh the work: one part then.
    const RowParts parts = levels <= 65536 ? RowParts(code.size()) : RowParts(code.size(), 1);
    // Each part counts its values per level; a part's values of a level follow those of the parts
    // before it, so the order within a level is the table's.
    std::vector<std::vector<std::size_t>> next(parts.count);
    forEachChunk(parts.count, [&](std::size_t p) {
        std::vector<std::size_t>& count = next[p];
        count.assign(levels, 0);
        for (std::size_t r = parts.begin(p); r < parts.end(p); ++r)
            if (code[r] != kNoLevel && !column.null[r]) ++count[code[r]];
    });
    std::size_t at = 0;
    for (std::size_t g = 0; g < levels; ++g) {
        out.start[g] = at;
        for (std::size_t p = 0; p < parts.count; ++p) {
            const std::size_t c = next[p][g];
            next[p][g] = at;
            at += c;
        }
    }
    out.start[levels] = at;
    out.values.resize(at);
    forEachChunk(parts.count, [&](std::size_t p) {
        std::vector<std::size_t>& to = next[p];
        double* values = out.values.data();
        for (std::size_t r = parts.begin(p); r < parts.end(p); ++r)
            if (code[r] != kNoLevel && !column.null[r]) values[to[code[r]]++] = column.num[r];
    });
    return out;
}

QString levelText(const LevelKey& key) {
    return QString::fromStdString(key.isText ? key.text : fmtGeneral(key.number));
}

} // namespace quorel::desc
