#include "numerics/progress.h"
#include "data/bdt_file.h"
#include "data/data_table.h"
#include "services/command_guard.h"
#include "support/bdt_test_streams.h"
#include "support/scripted_progress.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace quorel;
using namespace quorel::test;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// The example table: one numeric field x and one inserted row holding 1.5.
const char* kExample =
    "42 69 6E 42 75 66 44 61 74 61 53 65 74 14 01 00 01 00 00 00 78 01 00 00 00 78 00 00 06 00 00 "
    "01 00 00 00 FE 04 00 00 00 00 00 00 00 00 00 00 00 F8 3F";
const char* kExampleHeader =
    "42 69 6E 42 75 66 44 61 74 61 53 65 74 14 01 00 01 00 00 00 78 01 00 00 00 78 00 00 06 00 00 "
    "01 00 00 00";

// Header of a stream with one numeric field x.
QByteArray xHeader() { return hex(kExampleHeader); }
// A record of the one-field x stream holding v.
QByteArray xRecord(std::uint8_t state, std::int32_t order, double v) {
    QByteArray r;
    r.append(char(0xFE)).append(char(state));
    if (state) r += i32(order);
    return r + QByteArray(1, '\0') + dbl(v);
}

struct Rec { int state; int order; };
// Walks the records of a stream whose fields are all numeric (independent of the reader).
std::vector<Rec> recordsOf(const QByteArray& b, int fields, int headerSize) {
    std::vector<Rec> out;
    int p = headerSize;
    while (p < b.size()) {
        EXPECT_EQ(static_cast<unsigned char>(b[p]), 0xFE);
        Rec r{static_cast<unsigned char>(b[p + 1]), -1};
        p += 2;
        if (r.state) { std::memcpy(&r.order, b.constData() + p, 4); p += 4; }
        const int bm = (fields + 7) / 8;
        int present = 0;
        for (int f = 0; f < fields; ++f)
            if (!(static_cast<unsigned char>(b[p + f / 8]) & (1 << (f % 8)))) ++present;
        p += bm + 8 * present;
        out.push_back(r);
    }
    return out;
}

void makeExample(DataTable& t) {
    t.clearFieldDefs();
    t.addFieldDef("x", KindNumber);
    t.createTable();
    t.append();
    t.setValue(0, 1.5);
    t.post();
}

std::string errorOf(const QByteArray& bytes) {
    try {
        readBdt(bytes);
    } catch (const CommandError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(BdtFile, ExampleWrittenByteForByteAndReadBack) {
    DataTable t;
    makeExample(t);
    const QByteArray bytes = bdtBytes(t);
    EXPECT_EQ(bytes.toHex(' ').toUpper(), hex(kExample).toHex(' ').toUpper());
    ASSERT_EQ(bytes.size(), 50);

    DataTable u;
    u.load(readBdt(bytes));
    ASSERT_TRUE(u.active());
    ASSERT_EQ(u.fieldCount(), 1);
    EXPECT_EQ(u.field(0).name, "x");
    EXPECT_EQ(u.field(0).kind, KindNumber);
    ASSERT_EQ(u.recordCount(), 1);
    EXPECT_EQ(u.numberAt(0, 0), 1.5);
    EXPECT_EQ(u.rowState(0), DataTable::RowState::Inserted);
    EXPECT_EQ(u.autoIncrement(), 1);
    EXPECT_FALSE(u.modified());
    // Written again unchanged, the file is the same.
    EXPECT_EQ(bdtBytes(u), bytes);
}

TEST(BdtFile, UnchangedStateVariantReadsAsTheSameTable) {
    const QByteArray plain = xHeader() + hex("FE 00 00 00 00 00 00 00 00 F8 3F");
    DataTable t;
    t.load(readBdt(plain));
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.numberAt(0, 0), 1.5);
    EXPECT_EQ(t.rowState(0), DataTable::RowState::Unchanged);
    EXPECT_EQ(bdtBytes(t), plain);
}

TEST(BdtFile, NineFieldsNullBitmapAndEmptyTextThatIsNotNull) {
    DataTable t;
    for (char c = 'a'; c <= 'i'; ++c) t.addFieldDef(QString(QChar(c)), KindNumber);
    t.createTable();
    t.append();
    for (int f = 1; f < 8; ++f) t.setValue(f, double(f));
    t.post();
    const QByteArray b = bdtBytes(t);
    const int header = 13 + 1 + 2 + 9 * 15 + 4;
    EXPECT_EQ(b.mid(header, 8).toHex(' '), QByteArray("fe 04 00 00 00 00 01 01"));
    EXPECT_EQ(b.size(), header + 8 + 7 * 8);

    DataTable s;
    s.addFieldDef("nome", KindText, 100);
    s.addFieldDef("y", KindNumber);
    s.createTable();
    s.append();
    s.setValue(0, QString(""));
    s.post();
    const QByteArray sb = bdtBytes(s);
    // Field 1 null (bit 1), field 0 present as a zero length and no bytes.
    EXPECT_EQ(sb.right(11).toHex(' '), QByteArray("fe 04 00 00 00 00 02 00 00 00 00"));
    DataTable back;
    back.load(readBdt(sb));
    EXPECT_FALSE(back.isNullAt(0, 0));
    EXPECT_TRUE(back.textAt(0, 0).isEmpty());
    EXPECT_TRUE(back.isNullAt(0, 1));
    EXPECT_EQ(back.field(0).size, 100);
}

TEST(BdtFile, ChangeLogStatesOnRead) {
    // Rows: unchanged 1, deleted 2, inserted 3, old 4 / updated 5, updated 6 without its old version.
    const QByteArray b = xHeader() + xRecord(0, 0, 1) + xRecord(2, 7, 2) + xRecord(4, 0, 3) + xRecord(1, 5, 4) +
                         xRecord(8, 5, 5) + xRecord(8, 6, 6);
    DataTable t;
    t.load(readBdt(b));
    ASSERT_EQ(t.recordCount(), 4);
    std::vector<double> values;
    for (int r = 0; r < 4; ++r) values.push_back(t.numberAt(r, 0));
    EXPECT_EQ(values, (std::vector<double>{1, 3, 5, 6}));
    ASSERT_EQ(t.deletedRows().size(), 1u);
    EXPECT_EQ(t.deletedRows()[0].order, 7);
    EXPECT_EQ(t.rowState(2), DataTable::RowState::Updated);
    EXPECT_EQ(std::get<double>(t.oldValues(2)[0]), 4.0);
    EXPECT_EQ(t.nextLogOrder(), 8);

    // An old version must be followed by its updated row.
    EXPECT_EQ(errorOf(xHeader() + xRecord(1, 0, 4) + xRecord(0, 0, 5)), kBdtFormatError);
    EXPECT_EQ(errorOf(xHeader() + xRecord(1, 0, 4)), kBdtFormatError);
    EXPECT_EQ(errorOf(xHeader() + xRecord(1, 0, 4) + xRecord(4, 0, 5)), kBdtFormatError);
    // Anything after the last record that is not a record marker ends the stream.
    DataTable tail;
    tail.load(readBdt(xHeader() + xRecord(0, 0, 1) + QByteArray("junk")));
    EXPECT_EQ(tail.recordCount(), 1);
}

TEST(BdtFile, ReloadEditSaveWritesOldThenUpdatedVersion) {
    QTemporaryDir dir;
    const QString file = dir.filePath("t.bdt");
    DataTable t;
    t.addFieldDef("y", KindNumber);
    t.createTable();
    for (double v : {10.0, 20.0, 30.0}) { t.append(); t.setValue(0, v); t.post(); }
    saveBdtFile(t, file);
    EXPECT_FALSE(t.modified());
    const int header = 13 + 1 + 2 + 15 + 4;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto recs = recordsOf(f.readAll(), 1, header);
    f.close();
    ASSERT_EQ(recs.size(), 3u);
    for (int i = 0; i < 3; ++i) { EXPECT_EQ(recs[i].state, 4); EXPECT_EQ(recs[i].order, i); }

    DataTable u;
    loadBdtFile(u, file);
    u.gotoRecord(2);
    u.setValue(0, 25.0);
    u.post();
    EXPECT_TRUE(u.modified());
    saveBdtFile(u, file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    recs = recordsOf(b, 1, header);
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].state, 4);
    EXPECT_EQ(recs[1].state, 1);
    EXPECT_EQ(recs[2].state, 8);
    EXPECT_EQ(recs[1].order, 3);
    EXPECT_EQ(recs[2].order, 3);
    EXPECT_EQ(recs[3].state, 4);
    EXPECT_EQ(b.mid(header + 15 + 7, 8), dbl(20.0));        // old version
    EXPECT_EQ(b.mid(header + 15 + 15 + 7, 8), dbl(25.0));   // current version
    DataTable w;
    loadBdtFile(w, file);
    EXPECT_EQ(w.numberAt(1, 0), 25.0);
    EXPECT_EQ(std::get<double>(w.oldValues(1)[0]), 20.0);

    // A row deleted after loading goes out as a deleted record with the next order.
    w.gotoRecord(1);
    w.deleteCurrent();
    recs = recordsOf(bdtBytes(w), 1, header);
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs.back().state, 2);
    EXPECT_EQ(recs.back().order, 4);
}

TEST(BdtFile, OtherKindsKeptByteForByte) {
    // Fields of kinds integer (3), blob (15) and wide string (24), then a plain number.
    QByteArray b = hex("42 69 6E 42 75 66 44 61 74 61 53 65 74 14") + u16(4) + fieldDef("i", 0, 3) +
                   fieldDef("blob", 0, 15) + fieldDef("w", 5, 24) + fieldDef("n", 0, 6) + i32(9);
    b += QByteArray("\xFE\x00\x00", 3) + i32(-42) + i32(3) + QByteArray("\x00\x01\x02", 3) + i32(7) +
         QByteArray("abcdefg") + dbl(2.25);
    DataTable t;
    t.load(readBdt(b));
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.field(0).kind, 3);
    EXPECT_EQ(t.numberAt(0, 0), -42.0);
    EXPECT_EQ(std::get<QByteArray>(t.valueAt(0, 1)), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(t.textAt(0, 2), "abcde");   // cut to the field's size
    EXPECT_EQ(t.autoIncrement(), 9);
    QByteArray expected = b;
    expected.replace(QByteArray("abcdefg"), QByteArray("abcde"));
    expected.replace(i32(7) + QByteArray("abcde"), i32(5) + QByteArray("abcde"));
    EXPECT_EQ(bdtBytes(t), expected);
}

TEST(BdtFile, HostileStreamsGiveErrorsNeverCrashes) {
    const QByteArray good = xHeader() + xRecord(0, 0, 1) + xRecord(4, 1, 2);
    struct Case { const char* what; QByteArray bytes; std::string error; };
    const std::vector<Case> cases = {
        {"empty", QByteArray(), kBdtFormatError},
        {"wrong identifier", QByteArray("NotADataFile!\x14\x01\x00", 16), kBdtFormatError},
        {"version 10", QByteArray("BinBufDataset") + xHeader().mid(14), kBdtFormatError},
        {"version 21", QByteArray("BinBufDataSet\x15", 14) + xHeader().mid(14), kBdtFormatError},
        {"no fields", QByteArray("BinBufDataSet\x14", 14) + u16(0) + i32(1), kBdtFormatError},
        {"negative name length", QByteArray("BinBufDataSet\x14", 14) + u16(1) + i32(-1), kBdtFormatError},
        {"huge name length", QByteArray("BinBufDataSet\x14", 14) + u16(1) + i32(0x7FFFFFFF) + "x", kBdtReadError},
        {"unknown kind code", QByteArray("BinBufDataSet\x14", 14) + u16(1) + fieldDef("x", 0, 99) + i32(1), kBdtFormatError},
        {"kind without a known layout", QByteArray("BinBufDataSet\x14", 14) + u16(1) + fieldDef("x", 0, 18) + i32(1), kBdtFormatError},
        {"unknown row state", xHeader() + xRecord(3, 0, 1), kBdtFormatError},
        {"negative text length",
         QByteArray("BinBufDataSet\x14", 14) + u16(1) + fieldDef("t", 10, 1) + i32(1) + QByteArray("\xFE\x00\x00", 3) + i32(-5),
         kBdtFormatError},
        {"huge text length",
         QByteArray("BinBufDataSet\x14", 14) + u16(1) + fieldDef("t", 10, 1) + i32(1) + QByteArray("\xFE\x00\x00", 3) +
             i32(0x7FFFFFF0) + "abc",
         kBdtReadError},
        {"duplicate names",
         QByteArray("BinBufDataSet\x14", 14) + u16(2) + fieldDef("x", 0, 6) + fieldDef("X", 0, 6) + i32(1),
         "O nome de campo \"X\" aparece mais de uma vez."},
        {"order without room",
         xHeader() + xRecord(4, 0x7FFFFFFF, 1), "Ordem de alteração fora do intervalo."},
    };
    for (const auto& c : cases) {
        std::string err = errorOf(c.bytes);
        if (c.error.rfind("Ordem de alteração", 0) == 0) {
            // Checked when the table takes the contents.
            DataTable t;
            try { t.load(readBdt(c.bytes)); } catch (const CommandError& e) { err = e.what(); }
            EXPECT_FALSE(t.active()) << c.what;
        }
        EXPECT_EQ(err, c.error) << c.what;
    }

    // Cut at every offset: an error unless the cut falls exactly after the header or a record.
    const std::vector<int> whole = {35, 46, 61};
    for (int len = 0; len < good.size(); ++len) {
        const bool boundary = std::find(whole.begin(), whole.end(), len) != whole.end();
        const std::string err = errorOf(good.left(len));
        if (boundary) EXPECT_EQ(err, "") << len;
        else EXPECT_FALSE(err.empty()) << len;
    }

    // Rows whose memory would exceed the budget are refused, not allocated.
    QByteArray many = xHeader();
    for (int i = 0; i < 1000; ++i) many += xRecord(0, 0, i);
    EXPECT_EQ(readBdt(many).rowCount, 1000u);
    try {
        readBdt(many, 1000);
        ADD_FAILURE() << "budget not enforced";
    } catch (const CommandError& e) {
        EXPECT_STREQ(e.what(), kBdtTooLargeError);
    }
}

TEST(BdtFile, FailedLoadKeepsTableAndFailedSaveKeepsFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("keep.bdt");
    DataTable t;
    makeExample(t);
    saveBdtFile(t, file);
    QFile bad(dir.filePath("bad.bdt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(hex(kExample).left(40));
    bad.close();
    EXPECT_THROW(loadBdtFile(t, bad.fileName()), CommandError);
    EXPECT_TRUE(t.active());
    EXPECT_EQ(t.recordCount(), 1);

    // A closed table cannot be written; the file that was there stays as it was.
    t.close();
    EXPECT_THROW(saveBdtFile(t, file), CommandError);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), hex(kExample));
    EXPECT_THROW(saveBdtFile(t, dir.filePath("no/such/dir/x.bdt")), CommandError);
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/dir/x.bdt")));
}

TEST(BdtFile, NonFiniteNumbersBecomeMissingValuesAndAreCounted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A number y and a date d (kind 11, a double of days) in current rows, an old version and a
    // deleted row.
    const QByteArray header = QByteArray("BinBufDataSet\x14", 14) + u16(2) + fieldDef("y", 0, 6) + fieldDef("d", 0, 11) + i32(1);
    auto rec = [](std::uint8_t state, double y, double d) {
        QByteArray r = QByteArray(1, char(0xFE)) + QByteArray(1, char(state));
        if (state) r += i32(3);
        return r + QByteArray(1, '\0') + dbl(y) + dbl(d);
    };
    const QByteArray b = header + rec(0, nan, 1.0) + rec(0, 2.0, -inf) + rec(4, inf, nan) + rec(1, nan, 4.0) +
                         rec(8, 5.0, 5.0) + rec(2, -inf, 6.0);
    DataTable t;
    EXPECT_EQ(t.load(readBdt(b)), 4u);   // the rows' values; the change log's are not counted
    ASSERT_EQ(t.recordCount(), 4);
    const bool nulls[4][2] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (int r = 0; r < 4; ++r)
        for (int f = 0; f < 2; ++f) {
            EXPECT_EQ(t.isNullAt(r, f), nulls[r][f]) << r << ' ' << f;
            EXPECT_TRUE(std::isfinite(t.numberAt(r, f))) << r << ' ' << f;
        }
    EXPECT_EQ(t.numberAt(1, 0), 2.0);
    EXPECT_EQ(t.numberAt(0, 1), 1.0);
    EXPECT_TRUE(isNullValue(t.oldValues(3)[0]));
    EXPECT_TRUE(isNullValue(t.deletedRows().at(0).values[0]));

    const struct { std::size_t count; const char* text; } messages[] = {
        {0, ""},
        {1, "1 valor não finito (NaN ou infinito) foi lido como valor ausente."},
        {4, "4 valores não finitos (NaN ou infinito) foram lidos como valores ausentes."},
    };
    for (const auto& m : messages) EXPECT_EQ(nonFiniteMessage(static_cast<std::int64_t>(m.count)), QString::fromUtf8(m.text)) << m.count;
}

// Texts written by older programs in Windows-1252 (data/make_windows1252_bdt.py): read with
// their accents after being cut to the field in their own bytes, counted, and the field made wide
// enough to hold them in UTF-8, so that the table saves and reopens as it is.
TEST(BdtFile, TextsThatAreNotUtf8AreReadAsWindows1252AndSavedWhole) {
    const QString fixture = QDir::cleanPath(QStringLiteral(QUOREL_TEST_DATA "/windows1252.bdt"));
    DataTable t;
    const BdtLoadNotes notes = loadBdtFile(t, fixture);
    EXPECT_EQ(notes.windows1252Texts, 3);   // two texts and a field name
    EXPECT_EQ(notes.windows1252Fields, 2);
    EXPECT_EQ(notes.widenedFields, 1);
    EXPECT_EQ(bdtLoadMessage(notes), QString("3 textos, em 2 campo(s), não estavam em UTF-8 e foram lidos como Windows-1252 "
                                             "(Latin-1).\n1 campo de texto foi alargado para guardar esses textos em UTF-8 sem "
                                             "cortá-los."));
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.field(1).name, QString("preço"));
    EXPECT_EQ(t.textAt(0, 0), QString("Produção de Maçãs"));
    EXPECT_EQ(t.textAt(1, 0), QString("Maçã"));
    EXPECT_EQ(t.textAt(2, 0), QString("Produção de Maçãs e "));
    EXPECT_EQ(t.field(0).size, 24);
    EXPECT_EQ(t.numberAt(0, 1), 2.5);

    QTemporaryDir dir;
    const QString saved = dir.filePath("utf8.bdt");
    EXPECT_EQ(saveBdtFile(t, saved), 0u);
    DataTable back;
    const BdtLoadNotes again = loadBdtFile(back, saved);
    EXPECT_EQ(bdtLoadMessage(again), QString());
    EXPECT_EQ(bdtBytes(back), bdtBytes(t));
    for (int r = 0; r < 3; ++r)
        for (int f = 0; f < 2; ++f) EXPECT_TRUE(back.valueAt(r, f) == t.valueAt(r, f)) << r << ' ' << f;
    EXPECT_EQ(back.field(0).size, 24);

    // A valid UTF-8 text longer than its field is cut at a character boundary; Windows-1252 bytes
    // are cut anywhere (each is a character), whatever UTF-8 they look like.
    const QByteArray header = QByteArray("BinBufDataSet\x14", 14) + u16(1) + fieldDef("t", 4, 1) + i32(1);
    const auto text = [](const QByteArray& bytes) { return QByteArray("\xFE\x00\x00", 3) + i32(static_cast<std::int32_t>(bytes.size())) + bytes; };
    DataTable cut;
    cut.load(readBdt(header + text("ab\xC3\xA7\xC3\xA3") + text("\xC3\xA7\xC3\xA3\xE7")));
    EXPECT_EQ(cut.textAt(0, 0), QString("abç"));
    EXPECT_EQ(cut.textAt(1, 0), QString("Ã§Ã£"));
}

// A text longer than its field (a table made in memory) is never written longer: the save cuts it
// at a character boundary and tells how many it cut.
TEST(BdtFile, SaveCutsTextsLongerThanTheirFieldAndCountsThem) {
    std::vector<FieldDef> defs(1);
    defs[0] = {"t", "t", KindText, 5, false};
    std::vector<DataTable::LoadedRow> rows(3);
    rows[0].values = {Value(QString("açúcar"))};   // 8 bytes
    rows[1].values = {Value(QString("sal"))};
    rows[2].values = {Value(QString("açaí"))};     // 6 bytes
    rows[2].state = DataTable::RowState::Updated;
    rows[2].oldValues = {Value(QString("maçãs"))};   // 7 bytes
    DataTable t;
    t.load(defs, std::move(rows), {}, 1);
    QTemporaryDir dir;
    const QString file = dir.filePath("cortado.bdt");
    EXPECT_EQ(saveBdtFile(t, file), 3u);
    DataTable back;
    loadBdtFile(back, file);
    EXPECT_EQ(back.textAt(0, 0), QString("açú"));
    EXPECT_EQ(back.textAt(1, 0), QString("sal"));
    EXPECT_EQ(back.textAt(2, 0), QString("açaí").left(3));
    EXPECT_EQ(std::get<QString>(back.oldValues(2)[0]), QString("maç"));
    EXPECT_EQ(bdtCutTextsMessage(0), QString());
    EXPECT_EQ(bdtCutTextsMessage(1), QString("1 texto maior que o tamanho do seu campo foi cortado nesse tamanho ao salvar."));
    EXPECT_EQ(bdtCutTextsMessage(3), QString("3 textos maiores que o tamanho do seu campo foram cortados nesse tamanho ao salvar."));
}

TEST(BdtFile, WideStreamsOpenOrAreRefusedBeforeAnythingLarge) {
    // Each open is guarded against hanging (the duplicate-name check and the size checks must
    // not grow with the square of the field count).
    QElapsedTimer clock;
    clock.start();
    DataTable t;
    t.load(readBdt(wideStream(65535, 3, false)));
    ASSERT_EQ(t.fieldCount(), 65535);
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.numberAt(2, 0), 2.0);
    EXPECT_TRUE(t.isNullAt(2, 65534));
    EXPECT_EQ(t.fieldIndex("c65533"), 65533);
    EXPECT_LT(clock.restart(), 20000);

    // 5,000 rows of nothing but missing values of 65,535 fields: gigabytes of table from a
    // 41 MB file, refused from the counts of the first pass.
    EXPECT_EQ(errorOf(wideStream(65535, 5000, true)), kBdtTooLargeError);
    EXPECT_LT(clock.restart(), 20000);
    // A duplicate name at the very end.
    EXPECT_EQ(errorOf(wideStream(65535, 1, false, "C00001")), "O nome de campo \"C00001\" aparece mais de uma vez.");
    EXPECT_LT(clock.restart(), 20000);
}

TEST(BdtFile, EqualTextsReadShareTheirStorage) {
    DataTable t;
    t.addFieldDef("trat", KindText, 10);
    t.addFieldDef("bloco", KindText, 10);
    t.createTable();
    for (const char* v : {"A", "B", "A", "B"}) {
        t.append();
        t.setValue(0, QString::fromUtf8(v));
        t.setValue(1, QString::fromUtf8(v));
        t.post();
    }
    DataTable u;
    u.load(readBdt(bdtBytes(t)));
    const auto& trat = u.column(0).text;
    const auto& bloco = u.column(1).text;
    EXPECT_EQ(std::vector<QString>(trat.begin(), trat.end()), (std::vector<QString>{"A", "B", "A", "B"}));
    EXPECT_EQ(trat[0].constData(), trat[2].constData());
    EXPECT_EQ(trat[0].constData(), bloco[0].constData());
    EXPECT_NE(trat[0].constData(), trat[1].constData());
    // Changing one shared value changes no other.
    u.gotoRecord(1);
    u.setValue(0, QString("C"));
    u.post();
    EXPECT_EQ(u.textAt(0, 0), "C");
    EXPECT_EQ(u.textAt(2, 0), "A");
    EXPECT_EQ(u.textAt(0, 1), "A");
}

namespace {

// 150,000 rows of eight numbers, a text and a binary field (a file of several blocks), with an
// updated row, a deleted row and one 5 MB binary value (longer than a block).
void makeLargeLoggedTable(DataTable& t) {
    DataTable::Contents c;
    const std::size_t rows = 150000;
    for (int f = 0; f < 10; ++f) {
        FieldDef d;
        d.name = d.label = QStringLiteral("f%1").arg(f);
        d.kind = f < 8 ? KindNumber : f == 8 ? KindText : 15;
        d.size = f == 8 ? 20 : 0;
        DataTable::Column col;
        col.null.resize(rows);
        for (std::size_t r = 0; r < rows; ++r) {
            col.null[r] = (r * 7 + static_cast<std::size_t>(f)) % 13 == 0;
            if (f < 8) col.num.push_back(static_cast<double>(r) / (f + 1));
            else if (f == 8) col.text.push_back(QStringLiteral("nível %1").arg(r % 50));
            else col.raw.push_back(r == 70001 ? QByteArray(5 << 20, 'z') : QByteArray::number(static_cast<qulonglong>(r)));
        }
        c.fields.push_back(d);
        c.columns.push_back(std::move(col));
    }
    c.rowCount = rows;
    c.states.assign(rows, DataTable::RowState::Unchanged);
    c.orders.assign(rows, 0);
    t.load(std::move(c));
    t.gotoRecord(1000);
    t.setValue(0, -1.0);
    t.post();
    t.gotoRecord(2000);
    t.deleteCurrent();
}

} // namespace

TEST(BdtFile, LargeFilesRoundTripThroughBlocks) {
    QTemporaryDir dir;
    const QString file = dir.filePath("large.bdt");
    DataTable t;
    makeLargeLoggedTable(t);
    saveBdtFile(t, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bdtBytes(t));   // the file, written in blocks, and the stream in memory agree
    f.close();

    DataTable u;
    loadBdtFile(u, file);
    ASSERT_EQ(u.recordCount(), t.recordCount());
    for (int r = 0; r < t.recordCount(); ++r)
        for (int c = 0; c < t.fieldCount(); ++c)
            ASSERT_EQ(u.valueAt(r, c), t.valueAt(r, c)) << r << ' ' << c;
    EXPECT_EQ(u.rowState(999), DataTable::RowState::Updated);
    EXPECT_EQ(std::get<double>(u.oldValues(999)[0]), 999.0);
    ASSERT_EQ(u.deletedRows().size(), 1u);
    EXPECT_EQ(u.column(9).raw[70000].size(), 5 << 20);

    // A write that fails (a full disk) is an error, whether with the last block or an earlier one.
    DataTable small;
    makeExample(small);
    for (DataTable* table : {&small, &t}) {
        QFile full("/dev/full");
        ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        try {
            writeBdt(*table, full);
            ADD_FAILURE() << "write error not reported";
        } catch (const CommandError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Erro de gravação no arquivo", 0), 0u) << e.what();
        }
    }
}

TEST(BdtFile, CancelledLoadOrSaveChangesNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("keep.bdt");
    DataTable t;
    makeExample(t);
    saveBdtFile(t, file);
    DataTable other;
    other.addFieldDef("z", KindNumber);
    other.createTable();
    other.append();
    other.setValue(0, 9.0);
    other.post();

    ScriptedProgress stop;
    stop.stopAtCall = 1;
    {
        ScopedProgress installed(stop);
        EXPECT_THROW(loadBdtFile(other, file), OperationCancelled);
        EXPECT_EQ(other.field(0).name, "z");
        EXPECT_EQ(other.numberAt(0, 0), 9.0);
        EXPECT_TRUE(other.modified());
        stop.calls = 0;
        EXPECT_THROW(saveBdtFile(other, file), OperationCancelled);
    }
    EXPECT_EQ(stop.labels, (std::vector<std::string>{"Lendo o arquivo de dados", "Gravando o arquivo de dados"}));
    EXPECT_TRUE(other.modified());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), hex(kExample));
}

// The wait for the disk at the end of a save (the bytes still on their way, the sync) steps the
// progress too; stopped there, the file is not replaced and the table keeps its changes.
TEST(BdtFile, TheWaitForTheDiskStepsAndAStopThereKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("keep.bdt");
    DataTable t;
    makeExample(t);
    ScriptedProgress seen;
    {
        ScopedProgress installed(seen);
        saveBdtFile(t, file);
    }
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"Gravando o arquivo de dados", "Gravando o arquivo de dados"}));
    // The rows count up; the wait only asks whether to go on.
    const auto writing = std::count_if(seen.steps.begin(), seen.steps.end(), [](std::int64_t d) { return d >= 0; });
    ASSERT_LT(writing, static_cast<std::ptrdiff_t>(seen.steps.size()));
    EXPECT_EQ(seen.steps.back(), -1);

    t.first();
    t.edit();
    t.setValue(0, 99.0);
    t.post();
    ScriptedProgress stop;
    stop.stopAtCall = static_cast<int>(writing) + 1;   // the first step of the wait
    {
        ScopedProgress installed(stop);
        EXPECT_THROW(saveBdtFile(t, file), OperationCancelled);
    }
    EXPECT_TRUE(t.modified());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), hex(kExample));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.bdt"});   // no temporary file left
}

// Every phase of an open reports its progress, so the window never waits long for a turn: the
// first pass over the records counts the bytes read up to the file's size, making the columns
// reports that size, the second pass counts on to twice it.
TEST(BdtFile, EveryPhaseOfAnOpenReportsItsProgress) {
    DataTable t;
    t.addFieldDef("y", KindNumber);
    t.addFieldDef("trat", KindText, 20);
    t.createTable();
    for (int r = 0; r < 20000; ++r) {
        t.append();
        t.setValue(0, r * 0.25);
        t.setValue(1, QStringLiteral("t%1").arg(r % 7));
        t.post();
    }
    QByteArray bytes = bdtBytes(t);
    const auto size = static_cast<std::int64_t>(bytes.size());
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ScriptedProgress seen;
    {
        ScopedProgress installed(seen);
        EXPECT_EQ(readBdt(device, kMaxTableBytes, 4096).rowCount, 20000u);
    }
    ASSERT_EQ(seen.totals, std::vector<std::int64_t>{2 * size});
    const auto count = [&](auto in) { return std::count_if(seen.steps.begin(), seen.steps.end(), in); };
    EXPECT_GT(count([&](std::int64_t d) { return d >= 0 && d < size; }), 10);
    EXPECT_GE(count([&](std::int64_t d) { return d == size; }), 1);
    EXPECT_GT(count([&](std::int64_t d) { return d > size && d <= 2 * size; }), 10);
    EXPECT_TRUE(std::is_sorted(seen.steps.begin(), seen.steps.end()));
}

namespace {

// Runs of rows holding nothing are read in bulk; the rows around them, a row with values in
// the first, last and 64th fields, and a row logged as inserted keep their values and states.
// Bits beyond the last field may be set or clear in a bitmap.
TEST(BdtFile, RunsOfEmptyRowsAndColumnsReadAsTheRowsTheyAre) {
    constexpr int kFields = 70;
    // The stream, with tail standing for the unused bits of the bitmaps' last byte.
    const auto stream = [](char tail) {
        QByteArray b = QByteArray("BinBufDataSet\x14", 14) + u16(kFields);
        for (int f = 0; f < kFields; ++f) b += fieldDef("f" + QByteArray::number(f), 0, 6);
        b += i32(1);
        QByteArray empty(9, char(0xFF));
        empty[8] = static_cast<char>(0x3F | tail);
        QByteArray held = empty;   // fields 0, 63, 64 and 69 hold values
        held[0] = char(0xFE);
        held[7] = char(0x7F);
        held[8] = static_cast<char>(0x1E | tail);
        const auto emptyRows = [&](int n) {
            for (int k = 0; k < n; ++k) b += QByteArray("\xFE\x00", 2) + empty;
        };
        emptyRows(3);
        b += QByteArray("\xFE\x00", 2) + held + dbl(1.5) + dbl(2.5) + dbl(-3.5) + dbl(4.5);
        emptyRows(5);
        b += QByteArray("\xFE\x04", 2) + i32(7) + empty;
        emptyRows(2);
        return b;
    };
    for (const char tail : {char(0), char(0xC0)}) {
        SCOPED_TRACE(int(static_cast<unsigned char>(tail)));
        DataTable t;
        t.load(readBdt(stream(tail)));
        ASSERT_EQ(t.recordCount(), 12);
        for (int r = 0; r < 12; ++r) {
            for (int f = 0; f < kFields; ++f) {
                const bool holds = r == 3 && (f == 0 || f == 63 || f == 64 || f == 69);
                ASSERT_EQ(t.isNullAt(r, f), !holds) << r << " " << f;
            }
            EXPECT_EQ(t.rowState(r), r == 9 ? DataTable::RowState::Inserted : DataTable::RowState::Unchanged) << r;
        }
        EXPECT_EQ(t.rowOrder(9), 7);
        EXPECT_EQ(t.numberAt(3, 0), 1.5);
        EXPECT_EQ(t.numberAt(3, 63), 2.5);
        EXPECT_EQ(t.numberAt(3, 64), -3.5);
        EXPECT_EQ(t.numberAt(3, 69), 4.5);
        // Saved again it is the same stream, the unused bits clear.
        EXPECT_EQ(bdtBytes(t), stream(0));
    }
}

} // namespace
