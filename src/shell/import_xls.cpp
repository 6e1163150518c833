/*
 * Reads the first worksheet of a BIFF8 workbook stored in a compound file and passes its rows to a
 * SheetSink. CompoundFile parses the container's header, allocation table and directory, and
 * returns a named stream's bytes. Those bytes come from regular sectors, or from the mini stream
 * when the size is below the cutoff. readXlsFile extracts the Workbook stream and reads it twice.
 * First, readGlobals walks the globals section to collect the shared strings, a date style per XF,
 * the 1904 flag and the first worksheet's offset. Then readWorksheet starts at that offset and
 * turns cell records into SheetCells, which RowAssembler groups into rows; Segments joins a record
 * with its CONTINUE bodies so strings can span them.
 */
#include "shell/import_xls.h"

#include "numerics/progress.h"
#include "shell/import_stream.h"
#include "shell/import_xlsx.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace quorel {

namespace {

// Structural checks in this file report through here, so damage surfaces as an ImportReadError
// that names the part that failed.
[[noreturn]] void damaged(const char* what) {
    throw ImportReadError(QStringLiteral("Pasta de trabalho xls danificada: %1.").arg(QString::fromUtf8(what)).toStdString());
}

// Reads byte by byte, so the result does not depend on host byte order or alignment: bytes 0x34
// 0x12 give 0x1234. Callers must make sure both bytes exist.
std::uint16_t le16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}
std::uint32_t le32(const char* p) { return le16(p) | (static_cast<std::uint32_t>(le16(p + 2)) << 16); }
// Builds the 64-bit little-endian integer and copies its bits into a double, which yields the IEEE
// value stored in the file.
double leDouble(const char* p) {
    const std::uint64_t bits = le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// ---------------------------------------------------------------- compound file

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
// Ids above this value are markers rather than sectors, so the sector count is capped here to keep
// every real id below them.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFAu;

// Keeps only a view of the file bytes, so the caller must keep them alive while this object is
// used. It also holds the allocation table, the directory and, after first use, the mini stream
// and its table.
class CompoundFile {
public:
    explicit CompoundFile(QByteArrayView file) : f_(file) {
        static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (f_.size() < 512 || std::memcmp(f_.data(), signature, 8) != 0)
            throw ImportReadError("O arquivo não é uma pasta de trabalho xls.");
        const char* h = f_.data();
        if (le16(h + 0x1C) != 0xFFFE) damaged("cabeçalho");
        // The sector size is stored as a power of two. Only 512 (shift 9) and 4096 (shift 12) are
        // accepted, and 512 selects the layout whose entry sizes are 32-bit.
        const int shift = le16(h + 0x1E);
        if (shift != 9 && shift != 12) damaged("tamanho de setor");
        ss_ = qsizetype(1) << shift;
        if (le16(h + 0x20) != 6) damaged("tamanho de minissetor");
        version3_ = shift == 9;
        // Sectors follow the header, which fills the first sector; a last sector may be cut short.
        if (f_.size() <= ss_) damaged("arquivo truncado");
        // Counts the sectors after the header and rounds a partial last one up. With 512-byte
        // sectors, a 1600-byte file gives (1600-512+511)/512 = 3 sectors, and the third holds only
        // 64 bytes.
        sectorCount_ = static_cast<std::uint32_t>(std::min<qsizetype>((f_.size() - ss_ + ss_ - 1) / ss_, kMaxRegularSector));
        // Streams smaller than this cutoff are read from the mini stream instead of from regular
        // sectors.
        cutoff_ = le32(h + 0x38);

        // The sectors of the allocation table: 109 in the header, the rest in a chain of DIFAT sectors.
        const std::uint32_t fatSectors = le32(h + 0x2C);
        // The table needs at least one sector and no more than the file holds, which also bounds
        // the DIFAT loop below.
        if (fatSectors == 0 || fatSectors > sectorCount_) damaged("tabela de alocação");
        std::vector<std::uint32_t> fatIds;
        // The header itself lists up to 109 table sector ids, starting at offset 0x4C.
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(fatSectors, 109); ++i) fatIds.push_back(le32(h + 0x4C + 4 * i));
        std::uint32_t difat = le32(h + 0x44);
        // The last slot of each DIFAT sector names the next DIFAT sector, so a 512-byte sector
        // carries 127 ids.
        const std::uint32_t perDifat = static_cast<std::uint32_t>(ss_ / 4 - 1);
        std::uint32_t difatSteps = 0;
        while (fatIds.size() < fatSectors) {
            // The step counter stops a looping DIFAT chain after sectorCount_ sectors.
            if (difat >= sectorCount_ || ++difatSteps > sectorCount_) damaged("tabela de alocação");
            const QByteArray sec = sector(difat);
            for (std::uint32_t i = 0; i < perDifat && fatIds.size() < fatSectors; ++i) fatIds.push_back(le32(sec.constData() + 4 * i));
            difat = le32(sec.constData() + 4 * perDifat);
        }
        // Each table sector holds ss_/4 entries, and each entry is the id of the next sector in
        // its chain.
        fat_.reserve(static_cast<std::size_t>(fatSectors) * static_cast<std::size_t>(ss_ / 4));
        for (std::uint32_t id : fatIds) {
            if (id >= sectorCount_) damaged("tabela de alocação");
            const QByteArray sec = sector(id);
            for (qsizetype i = 0; i < ss_ / 4; ++i) fat_.push_back(le32(sec.constData() + 4 * i));
        }

        // The directory's length is not stored, so its chain is followed to its end marker (size
        // -1).
        directory_ = chain(le32(h + 0x30), -1);
        // Directory entries are 128 bytes each, and the first one must have the type byte 5 at
        // offset 66.
        if (directory_.size() < 128) damaged("diretório");
        // The mini stream belongs to the root entry; the small streams live in it.
        const char* root = directory_.constData();
        if (root[66] != 5) damaged("diretório");
        miniFatStart_ = le32(h + 0x3C);
        // The first entry's start sector and size locate the mini stream, which is loaded only
        // when a small stream is first asked for.
        rootStart_ = le32(root + 116);
        rootSize_ = entrySize(root);
    }

    // Scans the directory entries in order and returns the first stream whose name matches without
    // regard to case. Throws when no entry matches.
    QByteArray stream(const QString& name) {
        for (qsizetype off = 0; off + 128 <= directory_.size(); off += 128) {
            const char* e = directory_.constData() + off;
            if (e[66] != 2) continue;   // not a stream
            const int nameBytes = le16(e + 64);
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2) continue;
            QString entryName;
            // nameBytes counts UTF-16 bytes including the terminating null, so the last two are
            // skipped: 18 bytes give the 8 characters of Workbook.
            for (int i = 0; i < nameBytes - 2; i += 2) entryName += QChar(le16(e + i));
            if (entryName.compare(name, Qt::CaseInsensitive) != 0) continue;
            const std::int64_t size = entrySize(e);
            // Bounding the size by the file length keeps the reservation in chain() and the mini
            // read from asking for more than the file could hold.
            if (size > f_.size()) damaged("fluxo maior que o arquivo");
            if (size < cutoff_) return miniStream(le32(e + 116), size);
            return chain(le32(e + 116), size);
        }
        throw ImportReadError(QStringLiteral("Fluxo %1 ausente da pasta de trabalho xls.").arg(name).toStdString());
    }

private:
    // The version 3 layout keeps only the 32-bit size at offset 120, so the high word is ignored
    // there. The cap at 2^62 keeps the result positive once it is signed.
    std::int64_t entrySize(const char* e) const {
        const std::uint64_t size = le32(e + 120) | (version3_ ? 0 : static_cast<std::uint64_t>(le32(e + 124)) << 32);
        return static_cast<std::int64_t>(std::min<std::uint64_t>(size, std::uint64_t(1) << 62));
    }

    // Sector id's bytes; a last sector cut short by the end of the file is completed with zeros.
    QByteArray sector(std::uint32_t id) const {
        // Sector n starts at (n+1)*ss_ because the header fills the slot before sector 0. With
        // 512-byte sectors, sector 0 is at byte 512 and sector 2 at byte 1536.
        const qsizetype at = (static_cast<qsizetype>(id) + 1) * ss_;
        QByteArray out(ss_, '\0');
        const qsizetype have = std::min(ss_, f_.size() - at);
        // have is zero or negative when the sector starts at or past the end of the file.
        if (have <= 0) damaged("setor fora do arquivo");
        std::memcpy(out.data(), f_.data() + at, static_cast<std::size_t>(have));
        return out;
    }

    // The bytes of the chain from start on: size bytes, or (size < 0) up to the end of the chain.
    // Every sector must lie in the file and the chain may not loop.
    QByteArray chain(std::uint32_t start, std::int64_t size) const {
        QByteArray out;
        if (size > 0) out.reserve(static_cast<qsizetype>(size));
        std::uint32_t s = start;
        std::uint32_t steps = 0;
        // With a size, the loop stops once enough bytes are gathered, wherever the chain claims to
        // end. With -1, it follows the chain to kEndOfChain.
        while (size < 0 ? s != kEndOfChain : out.size() < size) {
            // Rejects ids beyond the file or the table, and the step counter stops a looping chain
            // after sectorCount_ sectors.
            if (s >= sectorCount_ || s >= fat_.size() || ++steps > sectorCount_) damaged("cadeia de setores");
            const qsizetype at = (static_cast<qsizetype>(s) + 1) * ss_;
            // Only the bytes still needed are taken from the last sector: a 700-byte stream in
            // 512-byte sectors takes 512 bytes, then 188.
            const qsizetype take = size < 0 ? ss_ : std::min<qsizetype>(ss_, static_cast<qsizetype>(size) - out.size());
            const qsizetype have = std::min(take, f_.size() - at);
            out.append(f_.data() + at, have);
            // A sector cut short by the end of the file is padded with zeros, so the stream keeps
            // the length asked for.
            if (have < take) out.append(take - have, '\0');
            s = fat_[s];
        }
        return out;
    }

    // Reads a small stream in 64-byte mini sectors. The first call loads the mini stream from the
    // root entry's chain and builds the mini table from its own chain; later calls reuse both.
    QByteArray miniStream(std::uint32_t start, std::int64_t size) {
        if (!miniLoaded_) {
            miniLoaded_ = true;
            if (rootSize_ > f_.size()) damaged("minifluxo");
            mini_ = chain(rootStart_, rootSize_);
            const QByteArray table = chain(miniFatStart_, -1);
            for (qsizetype i = 0; i + 4 <= table.size(); i += 4) miniFat_.push_back(le32(table.constData() + i));
        }
        QByteArray out;
        std::uint32_t s = start;
        std::size_t steps = 0;
        while (out.size() < size) {
            // Mini sector s lies at byte s*64 of the mini stream. The step counter limits a
            // looping chain to the table's length, and the last sector contributes only the bytes
            // still needed.
            const qsizetype at = static_cast<qsizetype>(s) * 64;
            if (s >= miniFat_.size() || at + 64 > mini_.size() || ++steps > miniFat_.size()) damaged("cadeia de minissetores");
            out.append(mini_.constData() + at, std::min<qsizetype>(64, static_cast<qsizetype>(size) - out.size()));
            s = miniFat_[s];
        }
        return out;
    }

    QByteArrayView f_;
    qsizetype ss_ = 512;
    bool version3_ = true;
    std::uint32_t sectorCount_ = 0;
    std::uint32_t cutoff_ = 4096;
    // The whole allocation table: for each sector id, the id of the next sector in its chain.
    std::vector<std::uint32_t> fat_;
    QByteArray directory_;
    std::uint32_t miniFatStart_ = kEndOfChain;
    std::uint32_t rootStart_ = kEndOfChain;
    std::int64_t rootSize_ = 0;
    bool miniLoaded_ = false;
    QByteArray mini_;
    std::vector<std::uint32_t> miniFat_;
};

// ---------------------------------------------------------------- BIFF8 records

enum : std::uint16_t {
    // BIFF8 record types this reader acts on; records of any other type are passed over.
    RecFormula = 0x0006,
    RecEof = 0x000A,
    RecDateMode = 0x0022,
    RecFilePass = 0x002F,
    RecContinue = 0x003C,
    RecBoundSheet = 0x0085,
    RecMulRk = 0x00BD,
    RecRString = 0x00D6,
    RecXf = 0x00E0,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecNumber = 0x0203,
    RecLabel = 0x0204,
    RecBoolErr = 0x0205,
    RecString = 0x0207,
    RecRk = 0x027E,
    RecFormat = 0x041E,
    RecBof = 0x0809,
    RecDimensions = 0x0200,
};

// The largest record body BIFF8 allows.
constexpr qsizetype kMaxRecordBody = 8224;

// A record's type and a view of its body inside the stream buffer; the view is only valid while
// that buffer lives.
struct Record {
    std::uint16_t type = 0;
    QByteArrayView data;
};

// Splits a stream into records, each with a 2-byte type, a 2-byte body length and the body.
// Reading may start mid-stream, as it does at a worksheet's BOF.
class RecordStream {
public:
    explicit RecordStream(QByteArrayView s, qsizetype pos = 0) : s_(s), pos_(pos) {}
    bool next(Record& r) {
        // Returns false only at the exact end of the stream; a partial header or a body running
        // past the end throws instead.
        if (pos_ >= s_.size()) return false;
        if (s_.size() - pos_ < 4) damaged("registro truncado");
        r.type = le16(s_.data() + pos_);
        const qsizetype len = le16(s_.data() + pos_ + 2);
        if (len > kMaxRecordBody || len > s_.size() - pos_ - 4) damaged("comprimento de registro inválido");
        r.data = s_.sliced(pos_ + 4, len);
        pos_ += 4 + len;
        return true;
    }
    // The type of the next record without moving; 0 at the end.
    std::uint16_t peekType() const { return s_.size() - pos_ >= 4 ? le16(s_.data() + pos_) : 0; }
    qsizetype pos() const { return pos_; }

private:
    QByteArrayView s_;
    qsizetype pos_;
};

// A record's body followed by the bodies of its CONTINUE records, read as one. Characters of a
// string that cross into the next body are preceded there by a byte telling their width.
class Segments {
public:
    explicit Segments(QByteArrayView first) { segs_.push_back(first); }
    void add(QByteArrayView more) { segs_.push_back(more); }
    // Takes the CONTINUE records that follow from the stream.
    void addContinues(RecordStream& records) {
        Record r;
        while (records.peekType() == RecContinue && records.next(r)) add(r.data);
    }
    // Skips past exhausted bodies, so u8 and skip continue at the start of the next one. Unlike
    // chars, they do not expect a width byte there.
    bool atEnd() {
        while (seg_ < segs_.size() && pos_ >= segs_[seg_].size()) {
            ++seg_;
            pos_ = 0;
        }
        return seg_ >= segs_.size();
    }
    std::uint8_t u8() {
        if (atEnd()) damaged("texto truncado");
        return static_cast<std::uint8_t>(segs_[seg_][pos_++]);
    }
    std::uint16_t u16() { const std::uint16_t lo = u8(); return static_cast<std::uint16_t>(lo | (u8() << 8)); }
    std::uint32_t u32() { const std::uint32_t lo = u16(); return lo | (static_cast<std::uint32_t>(u16()) << 16); }
    void skip(std::uint64_t n) {
        while (n > 0) {
            if (atEnd()) damaged("texto truncado");
            const auto k = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(segs_[seg_].size() - pos_));
            pos_ += static_cast<qsizetype>(k);
            n -= k;
        }
    }
    // cch characters, one byte each (the low byte of UTF-16) or two when wide.
    QString chars(std::uint32_t cch, bool wide) {
        QString out;
        // The reservation is capped at 65536 so that a large count read from the file does not
        // allocate up front.
        out.reserve(static_cast<qsizetype>(std::min<std::uint32_t>(cch, 1 << 16)));
        std::uint32_t got = 0;
        for (;;) {
            if (seg_ < segs_.size()) {
                const QByteArrayView s = segs_[seg_];
                // Counts the whole characters left in this body at the current width.
                const auto avail = static_cast<std::uint32_t>((s.size() - pos_) / (wide ? 2 : 1));
                const std::uint32_t k = std::min(avail, cch - got);
                for (std::uint32_t i = 0; i < k; ++i) {
                    out += wide ? QChar(le16(s.data() + pos_)) : QChar(static_cast<unsigned char>(s[pos_]));
                    pos_ += wide ? 2 : 1;
                }
                got += k;
            }
            if (got == cch) return out;
            // The rest is in the next body, which starts with the width of its characters.
            ++seg_;
            pos_ = 0;
            if (seg_ >= segs_.size() || segs_[seg_].isEmpty()) damaged("texto truncado");
            wide = (static_cast<std::uint8_t>(segs_[seg_][pos_++]) & 0x01) != 0;
        }
    }
    // An XLUnicodeString (16-bit count) or, short, a ShortXLUnicodeString (8-bit count).
    QString unicodeString(bool shortCount = false) {
        const std::uint32_t cch = shortCount ? u8() : u16();
        const std::uint8_t flags = u8();
        return chars(cch, flags & 0x01);
    }
    // An XLUnicodeRichExtendedString of the shared string table.
    QString richExtendedString() {
        const std::uint16_t cch = u16();
        const std::uint8_t flags = u8();
        const std::uint16_t runs = (flags & 0x08) ? u16() : 0;
        const std::uint32_t ext = (flags & 0x04) ? u32() : 0;
        QString s = chars(cch, flags & 0x01);
        skip(4ull * runs + ext);
        return s;
    }

private:
    std::vector<QByteArrayView> segs_;
    std::size_t seg_ = 0;
    qsizetype pos_ = 0;
};

// What the workbook globals tell about the cells.
struct Globals {
    SharedStrings sst;
    // One date style per XF record, in the order the XF records appear, so it is indexed by a
    // cell's XF number.
    std::vector<DateStyle> dateXf;
    bool date1904 = false;
    std::optional<qsizetype> firstSheet;   // stream offset of the first worksheet's BOF
};

// Requires a BOF record of the given kind whose version field is 0x0600; a different version gets
// its own message.
void checkBof(const Record& r, std::uint16_t kind) {
    if (r.type != RecBof || r.data.size() < 4) damaged("início de seção ausente");
    if (le16(r.data.data()) != 0x0600) throw ImportReadError("Formato xls anterior ao Excel 97: não é possível importá-lo.");
    if (le16(r.data.data() + 2) != kind) damaged("tipo de seção");
}

// Reads from the start of the stream up to the globals EOF. Throws if the workbook is password
// protected or if the EOF never comes.
Globals readGlobals(QByteArrayView stream) {
    Globals g;
    RecordStream records(stream);
    Record r;
    if (!records.next(r)) damaged("fluxo vazio");
    checkBof(r, 0x0005);
    // Maps format ids from FORMAT records to date styles; a later record with the same id replaces
    // an earlier one.
    std::map<int, DateStyle> customDate;
    std::vector<int> xfFormats;
    bool ended = false;
    while (!ended && records.next(r)) {
        const char* d = r.data.data();
        const qsizetype n = r.data.size();
        switch (r.type) {
        case RecEof: ended = true; break;
        case RecFilePass: throw ImportReadError("A pasta de trabalho xls está protegida por senha.");
        case RecDateMode:
            if (n >= 2) g.date1904 = le16(d) == 1;
            break;
        case RecBoundSheet:
            // The first sheet that is a worksheet (not a chart or macro sheet).
            if (n >= 6 && !g.firstSheet && static_cast<unsigned char>(d[5]) == 0) g.firstSheet = le32(d);
            break;
        case RecFormat: {
            if (n < 2) damaged("registro de formato");
            Segments s(r.data.sliced(2));
            customDate[le16(d)] = formatDateStyle(s.unicodeString());
            break;
        }
        case RecXf:
            if (n < 4) damaged("registro de formato de célula");
            // Only the format id at offset 2 of each XF is kept.
            xfFormats.push_back(le16(d + 2));
            break;
        case RecSst: {
            if (n < 8) damaged("tabela de textos");
            const std::uint32_t unique = le32(d + 4);
            Segments s(r.data.sliced(8));
            // The string table spans the CONTINUE records that follow it, which are taken here so
            // the main loop does not see them.
            s.addContinues(records);
            // If the bodies run out before the declared count is reached, fewer strings are kept
            // and no error is raised.
            for (std::uint32_t i = 0; i < unique && !s.atEnd(); ++i) g.sst.add(s.richExtendedString());
            break;
        }
        default: break;
        }
    }
    if (!ended) damaged("fim das definições ausente");
    // XFs are resolved only after every record has been read, so FORMAT records placed after the
    // XFs still apply. Ids without a custom format fall back to the built-in styles.
    for (int id : xfFormats) {
        const auto it = customDate.find(id);
        g.dateXf.push_back(it != customDate.end() ? it->second : builtinDateStyle(id));
    }
    return g;
}

// Collects the cells of the worksheet row by row and passes each row on when the next begins.
class RowAssembler {
public:
    RowAssembler(SheetSink& sink, const ImportLimits& limits) : sink_(sink), limits_(limits) {}
    // A change of row index flushes the previous row, so the cells of one row must arrive
    // together; if a row index shows up again later, that row reaches the sink a second time.
    void put(std::uint32_t rowIndex, std::uint32_t col, SheetCell&& cell) {
        if (cell.type == SheetCell::Type::Empty) return;
        if (static_cast<std::int64_t>(rowIndex) != row_.index) {
            flush();
            row_.index = rowIndex;
        }
        // Cells at or past maxColumns are not stored. Those with nonempty text are only counted on
        // the row.
        if (col >= static_cast<std::uint32_t>(limits_.maxColumns)) {
            if (!sheetCellText(cell, u'.').isEmpty()) noteCellsBeyond(row_, col, 1, limits_.maxColumns);
            return;
        }
        // Grows the row with empty cells up to col, so gaps between filled cells stay empty.
        if (row_.cells.size() <= col) row_.cells.resize(col + 1);
        row_.cells[col] = std::move(cell);
    }
    void flush() {
        // A row with no stored cells and nothing beyond the limit is not passed on. The index is
        // kept, since only put changes it.
        if (!row_.cells.empty() || row_.cellsBeyond > 0) sink_.row(row_);
        row_.cells.clear();
        row_.filledBeyond = 0;
        row_.cellsBeyond = 0;
    }

private:
    SheetSink& sink_;
    const ImportLimits& limits_;
    SheetRow row_;
};

void readWorksheet(QByteArrayView stream, const Globals& g, SheetSink& sink, const ImportLimits& limits) {
    if (!g.firstSheet || *g.firstSheet < 0 || *g.firstSheet >= stream.size())
        throw ImportReadError("A pasta de trabalho xls não tem planilhas.");
    RecordStream records(stream, *g.firstSheet);
    Record r;
    if (!records.next(r)) damaged("planilha ausente");
    checkBof(r, 0x0010);

    ProgressScope progress(kImportProgressLabel, stream.size());
    RowAssembler rows(sink, limits);
    // A number stays a number when its XF is outside dateXf, has no date style, or the value is
    // not finite. Otherwise the serial becomes date text in the workbook's date base.
    const auto numberCell = [&](std::uint16_t xf, double v) {
        if (xf < g.dateXf.size() && g.dateXf[xf] != DateStyle::None && std::isfinite(v))
            return SheetCell::ofText(workbookDateText(v, g.dateXf[xf], g.date1904));
        return SheetCell::ofNumber(v);
    };
    // A formula whose result is a text: the text follows in a STRING record.
    struct Pending {
        bool waiting = false;
        std::uint32_t row = 0, col = 0;
    } pendingString;
    // BOF and EOF records nest: each embedded BOF raises depth, and only an EOF at depth 0 ends
    // the sheet.
    int depth = 0;   // embedded substreams (charts) are passed over
    std::uint64_t count = 0;
    for (;;) {
        if (!records.next(r)) damaged("fim da planilha ausente");
        // Progress is reported every 65536 records as the current stream position.
        if ((++count & 0xFFFF) == 0) progress.step(records.pos());
        const char* d = r.data.data();
        const qsizetype n = r.data.size();
        if (r.type == RecBof) {
            ++depth;
            continue;
        }
        if (r.type == RecEof) {
            if (depth == 0) break;
            --depth;
            continue;
        }
        if (depth > 0) continue;
        if (r.type == RecDimensions && n >= 8) {
            // The 32-bit value at offset 4 of DIMENSIONS, capped at maxRows, is passed as the row
            // count hint.
            sink.expectRows(std::min<std::int64_t>(le32(d + 4), limits.maxRows), stream.size());
            continue;
        }
        const bool cellRecord = r.type == RecNumber || r.type == RecRk || r.type == RecMulRk || r.type == RecLabelSst ||
                                r.type == RecLabel || r.type == RecRString || r.type == RecBoolErr || r.type == RecFormula;
        if (cellRecord) {
            // Any cell record cancels a pending formula text, so a STRING applies only if no other
            // cell record came between it and its formula.
            pendingString.waiting = false;
            // Every cell record starts with its row, column and XF, in 2 bytes each, which are
            // read just below.
            if (n < 6) damaged("célula truncada");
        }
        const std::uint32_t rw = n >= 2 ? le16(d) : 0;
        const std::uint32_t col = n >= 4 ? le16(d + 2) : 0;
        const std::uint16_t xf = n >= 6 ? le16(d + 4) : 0;
        switch (r.type) {
        case RecNumber:
            if (n < 14) damaged("célula numérica");
            rows.put(rw, col, numberCell(xf, leDouble(d + 6)));
            break;
        case RecRk:
            if (n < 10) damaged("célula numérica");
            rows.put(rw, col, numberCell(xf, rkNumber(le32(d + 6))));
            break;
        case RecMulRk: {
            if (n < 6 || (n - 6) % 6 != 0) damaged("células numéricas");
            // After the row and first column come 6-byte pairs of XF and RK, one for each
            // following column; the final two bytes are not read. A body of 18 bytes gives 2
            // cells, at col and col+1.
            const qsizetype count6 = (n - 6) / 6;
            for (qsizetype i = 0; i < count6; ++i) {
                const char* p = d + 4 + 6 * i;
                rows.put(rw, col + static_cast<std::uint32_t>(i), numberCell(le16(p), rkNumber(le32(p + 2))));
            }
            break;
        }
        case RecLabelSst:
            if (n < 10) damaged("célula de texto");
            rows.put(rw, col, SheetCell::ofText(g.sst.at(le32(d + 6))));
            break;
        case RecLabel:
        case RecRString: {
            // The text starts after the 6 bytes of row, column and XF. Only LABEL takes the
            // CONTINUE records that follow.
            Segments s(r.data.sliced(6));
            if (r.type == RecLabel) s.addContinues(records);
            rows.put(rw, col, SheetCell::ofText(s.unicodeString()));
            break;
        }
        case RecBoolErr:
            if (n < 8) damaged("célula lógica");
            // A nonzero byte 7 marks an error, whose code is byte 6. Otherwise byte 6 is a
            // boolean, stored as 1 or 0.
            rows.put(rw, col,
                     d[7] ? SheetCell::ofText(spreadsheetErrorText(static_cast<std::uint8_t>(d[6])))
                          : SheetCell::ofNumber(d[6] ? 1.0 : 0.0));
            break;
        case RecFormula: {
            if (n < 20) damaged("célula de fórmula");
            const char* v = d + 6;
            // The result is a double unless bytes 6 and 7 read 0xFFFF. In that case byte 0 gives
            // the kind: 0 is text carried in a following STRING, 1 a boolean, 2 an error, and
            // anything else an empty text.
            if (le16(v + 6) != 0xFFFF) {
                rows.put(rw, col, numberCell(xf, leDouble(v)));
                break;
            }
            switch (static_cast<unsigned char>(v[0])) {
            case 0: pendingString = {true, rw, col}; break;
            case 1: rows.put(rw, col, SheetCell::ofNumber(v[2] ? 1.0 : 0.0)); break;
            case 2: rows.put(rw, col, SheetCell::ofText(spreadsheetErrorText(static_cast<std::uint8_t>(v[2])))); break;
            default: break;   // an empty text
            }
            break;
        }
        case RecString: {
            Segments s(r.data);
            s.addContinues(records);
            const QString text = s.unicodeString();
            if (pendingString.waiting) rows.put(pendingString.row, pendingString.col, SheetCell::ofText(text));
            pendingString.waiting = false;
            break;
        }
        default: break;
        }
    }
    // Passes on the last row, which no later row change has flushed.
    rows.flush();
}

void readXlsFile(QByteArray file, SheetSink& sink, const ImportLimits& limits) {
    QByteArray stream;
    {
        // The compound file only views file's bytes, so its scope ends before those bytes are
        // released.
        CompoundFile cf(file);
        stream = cf.stream(QStringLiteral("Workbook"));
    }
    file = QByteArray();   // only the workbook stream is needed from here on
    const Globals g = readGlobals(stream);
    readWorksheet(stream, g, sink, limits);
}

} // namespace

// Returns the named stream of the compound file in file, or throws ImportReadError if the
// container is damaged or the stream is missing.
QByteArray compoundFileStream(QByteArrayView file, const QString& name) { return CompoundFile(file).stream(name); }

void readXlsSheet(const QString& path, SheetSink& sink, const ImportLimits& limits) {
    // The file is opened with a limit of the smaller of maxFileBytes and 2^30 bytes.
    FileSource source(path, std::min<std::int64_t>(limits.maxFileBytes, std::int64_t(1) << 30));
    readXlsFile(readAllBytes(source, source.size()), sink, limits);
}

void readXlsBytes(const QByteArray& bytes, SheetSink& sink, const ImportLimits& limits) {
    readXlsFile(bytes, sink, limits);
}

} // namespace quorel
