/*
 * Reads the first worksheet of a binary workbook package. xlsbFormat plugs readers for the
 * workbook, shared strings, styles and worksheet parts into readPackageSheet, which drives them
 * over the zip. RecordReader walks each part's variable-length record headers, pulling bytes
 * through a SourceWindow, and hands out each body as a RecordBody whose reads throw when they
 * overrun. readXlsbWorksheet takes the sheet data records in order, groups cells under row
 * headers, turns date-styled numbers into text, and passes each finished row to the sink.
 */
#include "shell/import_xlsb.h"

#include "shell/import_stream.h"
#include "shell/import_xlsx.h"
#include "shell/spreadsheet_zip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace quorel {

namespace {

// Record types of the binary workbook parts.
enum : int {
    BrtRowHdr = 0,
    BrtCellBlank = 1,
    BrtCellRk = 2,
    BrtCellError = 3,
    BrtCellBool = 4,
    BrtCellReal = 5,
    BrtCellSt = 6,
    BrtCellIsst = 7,
    BrtFmlaString = 8,
    BrtFmlaNum = 9,
    BrtFmlaBool = 10,
    BrtFmlaError = 11,
    BrtSSTItem = 19,
    BrtFmt = 44,
    BrtXF = 47,
    BrtBeginSheetData = 145,
    BrtEndSheetData = 146,
    BrtWsDim = 148,
    BrtBundleSh = 156,
    BrtBeginCellXFs = 617,
    BrtEndCellXFs = 618,
};

// Bounds failures in any binary part report through here as one ImportReadError.
[[noreturn]] void malformed() { throw ImportReadError("Registro binário truncado ou inválido."); }

// A view over one record's body with checked little-endian reads.
class RecordBody {
public:
    RecordBody(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
    std::size_t left() const { return n_ - pos_; }
    std::uint8_t u8() {
        need(1);
        return p_[pos_++];
    }
    std::uint16_t u16() {
        need(2);
        const std::uint16_t v = static_cast<std::uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        // Builds the value from the highest byte down, so it reads little-endian: bytes 01 02 03
        // 04 give 0x04030201.
        for (int i = 3; i >= 0; --i) v = (v << 8) | p_[pos_ + static_cast<std::size_t>(i)];
        pos_ += 4;
        return v;
    }
    double f64() {
        need(8);
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | p_[pos_ + static_cast<std::size_t>(i)];
        pos_ += 8;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // XLWideString: a 32-bit character count and UTF-16LE characters. A count of 0xFFFFFFFF is
    // the null string of XLNullableWideString.
    QString wideString() {
        const std::uint32_t cch = u32();
        if (cch == 0xFFFFFFFFu) return QString();
        // A count above half the remaining bytes is rejected before allocating, so a huge count
        // never sizes the string.
        if (cch > left() / 2) malformed();
        QString s(static_cast<qsizetype>(cch), Qt::Uninitialized);
        for (std::uint32_t i = 0; i < cch; ++i)
            s[i] = QChar(static_cast<char16_t>(p_[pos_ + 2 * i] | (p_[pos_ + 2 * i + 1] << 8)));
        pos_ += 2 * static_cast<std::size_t>(cch);
        return s;
    }

private:
    void need(std::size_t k) const {
        if (left() < k) malformed();
    }
    const unsigned char* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// Walks the records of a part: a type of one or two bytes and a size of one to four bytes,
// seven bits in each byte, the high bit telling that another byte follows. Pulls the part from
// its source in chunks, holding one record at a time.
class RecordReader {
public:
    static constexpr std::size_t kMaxRecord = std::size_t(16) << 20;
    explicit RecordReader(ByteSource& source) : window_(source) {}

    // Returns false only when the part ends exactly between records; a header or body that is cut
    // short throws instead.
    bool next(int& type, RecordBody& body) {
        if (!ensure(1)) return false;
        // The type takes up to two 7-bit bytes and the size up to four. Size bytes 0x85 0x01 give
        // 5 + 1*128 = 133.
        type = static_cast<int>(varint(2));
        const std::uint32_t size = varint(4);
        if (size > kMaxRecord || !ensure(size)) malformed();
        body = RecordBody(reinterpret_cast<const unsigned char*>(window_.data()) + pos_, size);
        pos_ += size;
        return true;
    }

private:
    // Makes k bytes from pos_ on available; false when the part ends before.
    bool ensure(std::size_t k) {
        // Asks the window for more data until k bytes lie past pos_, and stops when the source has
        // no more.
        while (window_.size() - pos_ < k)
            if (!window_.more(pos_)) return false;
        return true;
    }
    std::uint32_t varint(int maxBytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < maxBytes; ++i) {
            if (!ensure(1)) malformed();
            const auto b = static_cast<unsigned char>(window_.data()[pos_++]);
            v |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) return v;
        }
        // After maxBytes bytes the value is returned even if the last byte still has its high bit
        // set.
        return v;
    }
    SourceWindow window_;
    std::size_t pos_ = 0;
};

void readSharedStrings(ByteSource& source, SharedStrings& strings) {
    RecordReader reader(source);
    int type = 0;
    RecordBody body(nullptr, 0);
    while (reader.next(type, body)) {
        if (type != BrtSSTItem) continue;
        body.u8();   // rich-text and phonetic flags: only the plain text is kept
        strings.add(body.wideString());
    }
}

// For each cell format of the styles part: how it shows a serial date.
std::vector<DateStyle> readDateStyles(const QByteArray& data) {
    std::map<int, QString> formats;
    std::vector<DateStyle> dateXf;
    MemorySource source(data);
    RecordReader reader(source);
    int type = 0;
    RecordBody body(nullptr, 0);
    bool inCellXfs = false;
    // Only XF records between the begin and end of the cell XF list are collected, so dateXf is
    // indexed by a cell's style. FORMAT records that come after an XF do not affect it.
    while (reader.next(type, body)) {
        if (type == BrtFmt) {
            const int id = body.u16();
            formats[id] = body.wideString();
        } else if (type == BrtBeginCellXFs) {
            inCellXfs = true;
        } else if (type == BrtEndCellXFs) {
            inCellXfs = false;
        } else if (type == BrtXF && inCellXfs) {
            body.u16();   // parent format
            const int id = body.u16();
            const auto it = formats.find(id);
            dateXf.push_back(it != formats.end() ? formatDateStyle(it->second) : builtinDateStyle(id));
        }
    }
    return dateXf;
}

// The relationship id of the first sheet in workbook order.
QString firstSheetId(const QByteArray& workbook) {
    // Takes the first BrtBundleSh, skips its two 32-bit fields and returns the wide string after
    // them. Returns an empty QString when the workbook has no such record.
    MemorySource source(workbook);
    RecordReader reader(source);
    int type = 0;
    RecordBody body(nullptr, 0);
    while (reader.next(type, body)) {
        if (type != BrtBundleSh) continue;
        body.u32();   // visibility
        body.u32();   // tab id
        return body.wideString();
    }
    return QString();
}

} // namespace

void readXlsbWorksheet(ByteSource& source, std::int64_t bytes, const SharedStrings& shared, const std::vector<DateStyle>& dateXf,
                       SheetSink& sink, const ImportLimits& limits) {
    RecordReader reader(source);
    int type = 0;
    RecordBody body(nullptr, 0);
    bool inData = false, inRow = false;
    SheetRow row;
    // Passes the row on only after a row header has been seen and only if it holds stored or
    // overflowed cells, then clears it for the next row.
    const auto flush = [&] {
        if (inRow && (!row.cells.empty() || row.cellsBeyond > 0)) sink.row(row);
        row.cells.clear();
        row.filledBeyond = 0;
        row.cellsBeyond = 0;
    };
    while (reader.next(type, body)) {
        if (type == BrtWsDim && !inData && body.left() >= 8) {
            body.u32();   // first row
            // Uses the second 32-bit value plus one, capped at maxRows: a value of 99 expects 100
            // rows.
            sink.expectRows(std::min<std::int64_t>(std::int64_t(body.u32()) + 1, limits.maxRows), bytes);
            continue;
        }
        if (type == BrtBeginSheetData) { inData = true; continue; }
        // Records after the end of the sheet data are not read.
        if (type == BrtEndSheetData) break;
        if (!inData) continue;
        if (type == BrtRowHdr) {
            flush();
            row.index = body.u32();
            // A row index at or past maxRows is treated as malformed rather than cut off.
            if (row.index >= limits.maxRows) malformed();
            inRow = true;
            continue;
        }
        // Only types 1 through 11 are cells. A cell that comes before any row header is malformed.
        if (type < BrtCellBlank || type > BrtFmlaError) continue;
        if (!inRow) malformed();
        const std::uint32_t col = body.u32();
        // The style index is the low 24 bits of the second field.
        const std::uint32_t style = body.u32() & 0xFFFFFFu;
        const DateStyle date = style < dateXf.size() ? dateXf[style] : DateStyle::None;
        SheetCell cell;
        switch (type) {
        case BrtCellRk: cell = SheetCell::ofNumber(rkNumber(body.u32())); break;
        case BrtCellError:
        case BrtFmlaError: cell = SheetCell::ofText(spreadsheetErrorText(body.u8())); break;
        case BrtCellBool:
        case BrtFmlaBool: cell = SheetCell::ofNumber(body.u8() ? 1.0 : 0.0); break;
        case BrtCellReal:
        case BrtFmlaNum: cell = SheetCell::ofNumber(body.f64()); break;
        case BrtCellSt:
        case BrtFmlaString: cell = SheetCell::ofText(body.wideString()); break;
        case BrtCellIsst: cell = SheetCell::ofText(shared.at(body.u32())); break;
        default: break;   // blank
        }
        if (cell.type == SheetCell::Type::Empty) continue;
        if (col >= static_cast<std::uint32_t>(limits.maxColumns)) {
            if (!sheetCellText(cell, u'.').isEmpty()) noteCellsBeyond(row, col, 1, limits.maxColumns);
            continue;
        }
        // Booleans are excluded, so a date style never turns a 1 or 0 into a date.
        if (cell.type == SheetCell::Type::Number && date != DateStyle::None && std::isfinite(cell.number) &&
            type != BrtCellBool && type != BrtFmlaBool)
            cell = SheetCell::ofText(workbookDateText(cell.number, date));
        if (row.cells.size() <= col) row.cells.resize(static_cast<std::size_t>(col) + 1);
        row.cells[col] = std::move(cell);
    }
    flush();
}

Sheet parseXlsbWorksheet(const QByteArray& data, const std::vector<QString>& sharedStrings, const std::vector<DateStyle>& dateXf,
                         const ImportLimits& limits) {
    SharedStrings shared;
    for (const QString& s : sharedStrings) shared.add(s);
    Sheet sheet;
    SheetCollector collector(sheet, limits);
    MemorySource source(data);
    readXlsbWorksheet(source, data.size(), shared, dateXf, collector, limits);
    return sheet;
}

namespace {

PackageFormat xlsbFormat(const ImportLimits& limits) {
    PackageFormat format;
    format.defaultWorkbook = QStringLiteral("xl/workbook.bin");
    format.firstSheetId = firstSheetId;
    format.sharedStrings = readSharedStrings;
    format.dateStyles = readDateStyles;
    // The worksheet callback captures its own copy of limits and forwards it to readXlsbWorksheet.
    format.worksheet = [limits](ByteSource& source, std::int64_t bytes, const SharedStrings& shared,
                                const std::vector<DateStyle>& dateXf, SheetSink& sink) {
        readXlsbWorksheet(source, bytes, shared, dateXf, sink, limits);
    };
    return format;
}

} // namespace

void readXlsbSheet(const QString& path, SheetSink& sink, const ImportLimits& limits) {
    readPackageSheet(ZipReader(path), xlsbFormat(limits), sink, limits);
}

void readXlsbBytes(const QByteArray& bytes, SheetSink& sink, const ImportLimits& limits) {
    readPackageSheet(ZipReader(bytes), xlsbFormat(limits), sink, limits);
}

} // namespace quorel
