#pragma once
// What each fuzz target does with one input. The fuzz targets (fuzz_<reader>.cpp) and the
// regression tests of the readers (tests/shell/import_fuzz_regression_test.cpp) run inputs through
// the same code: an input may import or fail with a CommandError, and nothing else.
#include "shell/bdt_file.h"
#include "shell/import_csv.h"
#include "shell/import_ods.h"
#include "shell/import_sheet.h"
#include "shell/import_stream.h"
#include "shell/import_xls.h"
#include "shell/import_xlsb.h"
#include "shell/import_xlsx.h"

#include "shell/spreadsheet_zip.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace quorel::fuzz {

enum class Reader { Bdt, Csv, Xlsx, Xlsb, Xls, Ods };

// Limits small enough that no input can make a legitimate allocation look like a leak or an
// out-of-memory failure to the fuzzer.
inline ImportLimits fuzzLimits() {
    ImportLimits l;
    l.maxCells = std::int64_t(1) << 20;
    l.maxRows = std::int64_t(1) << 18;
    l.maxMemberBytes = std::int64_t(64) << 20;
    l.maxFileBytes = std::int64_t(64) << 20;
    return l;
}

// Opens the input into the table with one reader (an ods with the spreadsheet rules, or the
// program's own ods rules when ownOds). A zip package is read whole; any other input is taken as
// the part our own code parses inside the package (worksheet XML, worksheet records,
// content.xml), which the fuzzer reaches far more easily than through the zip layer. Throws
// CommandError when the input is refused.
inline void openInput(Reader reader, const QByteArray& bytes, DataTable& table, bool ownOds = false) {
    const ImportLimits limits = fuzzLimits();
    const bool zip = bytes.startsWith("PK");
    switch (reader) {
    case Reader::Bdt:
        table.load(readBdt(bytes, std::size_t(64) << 20));
        break;
    case Reader::Csv:
        importCSVText(bytes, table, limits);
        break;
    case Reader::Xlsx: {
        SpreadsheetImport import(limits);
        if (zip) readXlsxBytes(bytes, import, limits);
        else readXlsxWorksheet(bytes, {QStringLiteral("a"), QStringLiteral("1")}, import, limits);
        import.finish(table);
        break;
    }
    case Reader::Xlsb: {
        if (zip) {
            SpreadsheetImport import(limits);
            readXlsbBytes(bytes, import, limits);
            import.finish(table);
        } else {
            importSpreadsheet(parseXlsbWorksheet(bytes, {QStringLiteral("a"), QStringLiteral("1")}, {DateStyle::None, DateStyle::Date}, limits), table);
        }
        break;
    }
    case Reader::Xls: {
        SpreadsheetImport import(limits);
        readXlsBytes(bytes, import, limits);
        import.finish(table);
        break;
    }
    case Reader::Ods: {
        const auto read = [&](SheetSink& sink) {
            if (zip) {
                readOdsBytes(bytes, sink, limits);
            } else {
                MemorySource source(bytes);
                readOdsContent(source, sink, limits);
            }
        };
        if (ownOds) {
            OdsImport own(limits);
            read(own);
            own.finish(table);
        } else {
            SpreadsheetImport spreadsheet(limits);
            read(spreadsheet);
            spreadsheet.finish(table);
        }
        break;
    }
    }
}

// Feeds one input to a reader (an ods to both its rules): it may import or fail with a
// CommandError, and nothing else.
inline void runInput(Reader reader, const QByteArray& bytes) {
    for (const bool ownOds : {false, true}) {
        if (ownOds && reader != Reader::Ods) break;
        DataTable table;
        try {
            openInput(reader, bytes, table, ownOds);
        } catch (const CommandError&) {
            // A damaged file is refused: that is what may happen.
        }
    }
}

// ---------------------------------------------------------------- round trip

// The readers a round trip starts from, chosen by an input's first byte (modulo their count):
// bdt, csv, xlsx, xlsb, xls, ods by the spreadsheet rules, ods by the program's own rules.
inline constexpr int kRoundTripReaders = 7;

// Whether two values are the same, numbers bit for bit.
inline bool sameValue(const Value& a, const Value& b) {
    if (std::holds_alternative<double>(a) && std::holds_alternative<double>(b))
        return std::memcmp(&std::get<double>(a), &std::get<double>(b), 8) == 0;
    return a == b;
}

inline std::string valueText(const Value& v) {
    if (isNullValue(v)) return "<missing>";
    if (const double* d = std::get_if<double>(&v)) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    if (const QString* s = std::get_if<QString>(&v)) return "\"" + s->toStdString() + "\" (" + s->toUtf8().toHex().toStdString() + ")";
    return "<bytes " + std::get<QByteArray>(v).toHex().toStdString() + ">";
}

// Where two tables differ (fields, rows, values, change log); nothing when they do not.
inline std::optional<std::string> tableDifference(const DataTable& a, const DataTable& b) {
    if (a.fieldCount() != b.fieldCount()) return "field counts differ";
    for (int f = 0; f < a.fieldCount(); ++f) {
        const FieldDef &x = a.field(f), &y = b.field(f);
        if (x.name != y.name || x.kind != y.kind || x.size != y.size)
            return "field " + std::to_string(f) + ": " + x.name.toStdString() + " " + std::to_string(x.kind) + " " +
                   std::to_string(x.size) + " against " + y.name.toStdString() + " " + std::to_string(y.kind) + " " +
                   std::to_string(y.size);
    }
    if (a.recordCount() != b.recordCount()) return "record counts differ";
    const auto values = [](const std::vector<Value>& u, const std::vector<Value>& v, const std::string& where) -> std::optional<std::string> {
        if (u.size() != v.size()) return where + ": value counts differ";
        for (std::size_t f = 0; f < u.size(); ++f)
            if (!sameValue(u[f], v[f])) return where + " field " + std::to_string(f) + ": " + valueText(u[f]) + " against " + valueText(v[f]);
        return std::nullopt;
    };
    for (int r = 0; r < a.recordCount(); ++r) {
        for (int f = 0; f < a.fieldCount(); ++f)
            if (!sameValue(a.valueAt(r, f), b.valueAt(r, f)))
                return "row " + std::to_string(r) + " field " + std::to_string(f) + ": " + valueText(a.valueAt(r, f)) + " against " +
                       valueText(b.valueAt(r, f));
        if (a.rowState(r) != b.rowState(r) || a.rowOrder(r) != b.rowOrder(r)) return "row " + std::to_string(r) + ": states differ";
        if (auto d = values(a.oldValues(r), b.oldValues(r), "old values of row " + std::to_string(r))) return d;
    }
    if (a.deletedRows().size() != b.deletedRows().size()) return "deleted rows differ";
    for (std::size_t k = 0; k < a.deletedRows().size(); ++k)
        if (auto d = values(a.deletedRows()[k].values, b.deletedRows()[k].values, "deleted row " + std::to_string(k))) return d;
    return std::nullopt;
}

// Opens the input with the chosen reader, saves the table as a data file, reopens that and saves
// it again: the two saved files must be the same bytes and the reopened table the table opened,
// cell for cell. Nothing when that holds (or the reader refused the input), else what differs.
inline std::optional<std::string> roundTripMismatch(int which, const QByteArray& bytes) {
    static constexpr Reader kReaders[kRoundTripReaders] = {Reader::Bdt, Reader::Csv, Reader::Xlsx, Reader::Xlsb,
                                                           Reader::Xls, Reader::Ods, Reader::Ods};
    const int k = ((which % kRoundTripReaders) + kRoundTripReaders) % kRoundTripReaders;
    DataTable opened;
    try {
        openInput(kReaders[k], bytes, opened, k == kRoundTripReaders - 1);
    } catch (const CommandError&) {
        return std::nullopt;   // refused: nothing to carry round
    }
    try {
        const QByteArray saved = bdtBytes(opened);
        DataTable reopened;
        reopened.load(readBdt(saved, std::size_t(256) << 20));
        if (bdtBytes(reopened) != saved) return std::string("the second save differs from the first");
        if (auto d = tableDifference(opened, reopened)) return "reopened table differs: " + *d;
    } catch (const CommandError& e) {
        return std::string("saving or reopening failed: ") + e.what();
    }
    return std::nullopt;
}

// A fuzz input for the round trip: its first byte chooses the reader, the rest is read.
inline void runRoundTrip(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (const auto mismatch = roundTripMismatch(data[0], bytes)) {
        std::fprintf(stderr, "round trip: %s\n", mismatch->c_str());
        std::abort();
    }
}

// ---------------------------------------------------------------- whole against chunks

// The readers that pull their input a chunk at a time. Each is read whole and in chunks of 1 to 64
// bytes; the results must not differ.
enum class Streaming { Bdt, Csv, Xlsx, Xlsb, Ods };

// Sizes of 1 to 64 drawn from a seed (xorshift).
class ChunkSizes {
public:
    explicit ChunkSizes(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    std::size_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return 1 + state_ % 64;
    }

private:
    std::uint32_t state_;
};

// Bytes handed out in chunks of 1 to 64. What it tells of its size follows the seed: nothing, the
// truth, or too little (buffers then grow as the input comes, and move).
class ChunkSource : public ByteSource {
public:
    ChunkSource(QByteArrayView data, std::uint32_t seed) : data_(data), sizes_(seed), hint_(seed % 3) {}
    qsizetype read(char* dst, qsizetype n) override {
        const qsizetype k = std::min<qsizetype>({n, static_cast<qsizetype>(sizes_.next()), data_.size() - pos_});
        if (k <= 0) return 0;
        std::memcpy(dst, data_.data() + pos_, static_cast<std::size_t>(k));
        pos_ += k;
        return k;
    }
    std::int64_t sizeHint() const override {
        if (hint_ == 0) return -1;
        const std::int64_t left = data_.size() - pos_;
        return hint_ == 1 ? left : std::min<std::int64_t>(left, 7);
    }

private:
    QByteArrayView data_;
    ChunkSizes sizes_;
    int hint_;
    qsizetype pos_ = 0;
};

// A seekable device that gives its bytes in chunks of 1 to 64.
class ChunkDevice : public QIODevice {
public:
    ChunkDevice(const QByteArray& data, std::uint32_t seed) : data_(data), sizes_(seed) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    qint64 size() const override { return data_.size(); }

protected:
    qint64 readData(char* dst, qint64 n) override {
        const qint64 k = std::min<qint64>({n, static_cast<qint64>(sizes_.next()), data_.size() - pos()});
        if (k <= 0) return 0;
        std::memcpy(dst, data_.constData() + pos(), static_cast<std::size_t>(k));
        return k;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    ChunkSizes sizes_;
};

// A table as text, every bit of it: the data file the writer makes of it (fields, rows in order,
// their states and change log, numbers bit for bit).
inline std::string describe(const DataTable& t) {
    if (!t.active()) return "no table";
    const QByteArray b = bdtBytes(t);
    return b.toHex().toStdString();
}

// The rows a sink received, every cell as it came.
class RowRecorder : public SheetSink {
public:
    std::string text;

protected:
    void take(const SheetRow& r, std::int64_t repeat) override {
        text += "row " + std::to_string(r.index) + " x" + std::to_string(repeat) + " beyond " + std::to_string(r.filledBeyond) + "/" +
                std::to_string(r.cellsBeyond) + ":";
        for (const SheetCell& c : r.cells) {
            if (c.type == SheetCell::Type::Number) {
                std::uint64_t bits;
                std::memcpy(&bits, &c.number, 8);
                text += " n" + std::to_string(bits);
            } else if (c.type == SheetCell::Type::Text) {
                text += " t" + c.text.toStdString() + "\x01";
            } else {
                text += " -";
            }
        }
        text += "\n";
    }
};

// What reading gives: the rows, the table or the error.
template <class Read>
std::string outcome(Read read) {
    try {
        return read();
    } catch (const CommandError& e) {
        return std::string("error: ") + e.what();
    }
}

// One streaming reader on one source: the rows it passes and the tables both import rules make.
template <class Feed>
std::string sheetOutcome(const ImportLimits& limits, Feed feed) {
    return outcome([&] {
               RowRecorder rows;
               feed(rows);
               return rows.text;
           }) +
           "|" + outcome([&] {
               SpreadsheetImport import(limits);
               feed(import);
               DataTable t;
               const ImportResult r = import.finish(t);
               return describe(t) + " " + std::to_string(r.skippedRows) + " " + std::to_string(r.skippedColumns) + " " +
                      std::to_string(r.nonFinite) + " " + std::to_string(r.textsInNumbers) + " " + std::to_string(r.droppedValues);
           });
}

// A workbook package's part our own code parses: the input itself, or its member when the input
// is a zip archive (nothing when it has none).
inline std::optional<QByteArray> partOf(const QByteArray& bytes, const char* member) {
    if (!bytes.startsWith("PK")) return bytes;
    try {
        ZipReader zip(bytes);
        if (!zip.contains(QString::fromLatin1(member))) return std::nullopt;
        return zip.read(QString::fromLatin1(member), std::int64_t(64) << 20);
    } catch (const CommandError&) {
        return std::nullopt;
    }
}

// Reads the input whole and in chunks drawn from seed; nothing when the results agree, else both.
inline std::optional<std::string> chunksMismatch(Streaming reader, const QByteArray& bytes, std::uint32_t seed) {
    const ImportLimits limits = fuzzLimits();
    const std::vector<QString> shared = {QStringLiteral("a"), QStringLiteral("1")};
    std::string whole, chunks;
    switch (reader) {
    case Streaming::Bdt: {
        const auto read = [&](auto contents) {
            return outcome([&] {
                DataTable t;
                const std::size_t nonFinite = t.load(contents());
                return describe(t) + " " + std::to_string(nonFinite);
            });
        };
        whole = read([&] { return readBdt(bytes, std::size_t(64) << 20); });
        chunks = read([&] {
            ChunkDevice device(bytes, seed);
            return readBdt(device, std::size_t(64) << 20, ChunkSizes(seed + 1).next());
        });
        break;
    }
    case Streaming::Csv: {
        const auto read = [&](const CsvSplit& split) {
            return outcome([&] {
                DataTable t;
                const ImportResult r = importCSVText(bytes, t, limits, split);
                return describe(t) + " " + std::to_string(r.nonFinite) + " " + std::to_string(r.windows1252) + " " +
                       std::to_string(r.unclosedQuotes) + " " + std::to_string(r.unclosedQuoteLine) + " " +
                       std::to_string(r.textsInNumbers) + " " + std::to_string(r.droppedValues) + " " + std::to_string(r.cutTexts);
            });
        };
        whole = read({});
        chunks = read(CsvSplit{ChunkSizes(seed).next(), seed % 4 == 0 ? 2u : 1u});
        break;
    }
    case Streaming::Xlsx: {
        const auto part = partOf(bytes, "xl/worksheets/sheet1.xml");
        if (!part) return std::nullopt;
        const std::vector<DateStyle> styles = {DateStyle::None, DateStyle::Date, DateStyle::Time};
        whole = sheetOutcome(limits, [&](SheetSink& sink) { readXlsxWorksheet(QByteArrayView(*part), shared, sink, limits, styles); });
        chunks = sheetOutcome(limits, [&](SheetSink& sink) {
            ChunkSource source(*part, seed);
            readXlsxWorksheet(source, shared, sink, limits, styles);
        });
        break;
    }
    case Streaming::Xlsb: {
        const auto part = partOf(bytes, "xl/worksheets/sheet1.bin");
        if (!part) return std::nullopt;
        SharedStrings strings;
        for (const QString& s : shared) strings.add(s);
        const std::vector<DateStyle> styles = {DateStyle::None, DateStyle::Date};
        whole = sheetOutcome(limits, [&](SheetSink& sink) {
            MemorySource source(*part);
            readXlsbWorksheet(source, part->size(), strings, styles, sink, limits);
        });
        chunks = sheetOutcome(limits, [&](SheetSink& sink) {
            ChunkSource source(*part, seed);
            readXlsbWorksheet(source, part->size(), strings, styles, sink, limits);
        });
        break;
    }
    case Streaming::Ods: {
        const auto part = partOf(bytes, "content.xml");
        if (!part) return std::nullopt;
        const auto read = [&](auto makeSource) {
            return sheetOutcome(limits, [&](SheetSink& sink) {
                       auto source = makeSource();
                       readOdsContent(source, sink, limits);
                   }) +
                   "|" + outcome([&] {
                       OdsImport own(limits);
                       auto source = makeSource();
                       readOdsContent(source, own, limits);
                       DataTable t;
                       own.finish(t);
                       return describe(t);
                   });
        };
        whole = read([&] { return MemorySource(*part); });
        chunks = read([&] { return ChunkSource(*part, seed); });
        break;
    }
    }
    if (whole == chunks) return std::nullopt;
    return "whole:  " + whole.substr(0, 4000) + "\nchunks: " + chunks.substr(0, 4000);
}

// A fuzz input for a streaming reader: its first byte draws the chunks, the rest is read.
inline void runChunks(Streaming reader, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (const auto mismatch = chunksMismatch(reader, bytes, data[0])) {
        std::fprintf(stderr, "%s\n", mismatch->c_str());
        std::abort();
    }
}

} // namespace quorel::fuzz
