// Workbook readers against fixtures made by independent writers (see data/make_import_fixtures.py),
// and against damaged or hostile files.
#include "import_test_support.h"
#include "shell/import_ods.h"
#include "shell/import_sheet.h"
#include "shell/import_stream.h"
#include "shell/import_xls.h"
#include "shell/import_xlsb.h"
#include "shell/import_xlsx.h"
#include "shell/spreadsheet_xml.h"
#include "shell/spreadsheet_zip.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>

using namespace quorel;
using namespace quorel::test;

namespace {

const std::vector<ExpectedField> kTrialFields = {
    {"trat", KindText}, {"y", KindNumber}, {"data", KindText}, {"obs", KindText}, {"flag", KindNumber}};

// The trial as every workbook reader gives it: dates as texts, booleans as 1 and 0, the formula's
// cached value, the stored 1234567.891 whatever its display, blanks in numeric fields missing and
// the row without a first cell left out.
const std::vector<std::vector<Value>> kTrialRows = {
    {T("A"), N(1.5), T("25/12/2020"), T("primeiro"), N(1)},
    {T("B"), N(3), T("02/01/2021"), T("inline"), N(0)},
    {T("C"), M, T(""), T("x"), M},
    {T("D"), N(1234567.891), T(""), T("0,5"), N(1)},
};

class WorkbookFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(WorkbookFixture, FirstSheetImportsAsTheTrial) {
    DataTable t;
    const ImportResult r = importSpreadsheetFile(fixturePath(GetParam()), t);
    expectTable(t, kTrialFields, kTrialRows);
    EXPECT_EQ(r.columns, 5);
    EXPECT_EQ(r.records, 4);
    EXPECT_EQ(r.skippedRows, 1);
    EXPECT_TRUE(t.modified());
}

INSTANTIATE_TEST_SUITE_P(Formats, WorkbookFixture, ::testing::Values("trial.xlsx", "trial.xls", "trial.xlsb"));

TEST(OdsImport, SpreadsheetReadingHonoursRepeatedRowsAndColumns) {
    DataTable t;
    const ImportResult r = importSpreadsheetFile(fixturePath("trial.ods"), t);
    auto rows = kTrialRows;
    // One cell 7 repeated over three columns, on a row repeated twice; "rep" is no number.
    rows.push_back({T("E"), N(7), T("7"), T("7"), M});
    rows.push_back({T("E"), N(7), T("7"), T("7"), M});
    expectTable(t, kTrialFields, rows);
    EXPECT_EQ(r.skippedRows, 1);
}

TEST(OdsImport, OwnReaderKeepsRowsWithAnEmptyFirstCell) {
    DataTable t;
    importODSFile(fixturePath("trial.ods"), t);
    // Every row with content is a record; empty cells inside a row give empty texts.
    expectTable(t, kTrialFields,
                {
                    {T("A"), N(1.5), T("25/12/2020"), T("primeiro"), N(1)},
                    {T("B"), N(3), T("02/01/2021"), T("inline"), N(0)},
                    {T("C"), M, T(""), T("x"), M},
                    {T(""), N(7), T(""), T("perdido"), M},
                    {T("D"), N(1234567.891), T(""), T("0,5"), N(1)},
                    {T("E"), N(7), T("7"), T("7"), M},
                    {T("E"), N(7), T("7"), T("7"), M},
                });
}

QByteArray content(const QByteArray& rows) {
    return "<?xml version=\"1.0\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
           "<table:table table:name=\"T\">" +
           rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

TEST(OdsImport, HeaderRulesAndCommaNumbers) {
    // An empty first name becomes Coluna1; the header ends at the next empty name; a text "1,5"
    // in the second row makes a numeric field; a repeat count that is no integer counts once.
    const QByteArray xml = content(
        "<table:table-row><table:table-cell/><table:table-cell office:value-type=\"string\"><text:p>b</text:p>"
        "</table:table-cell><table:table-cell/><table:table-cell office:value-type=\"string\"><text:p>z</text:p>"
        "</table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>1,5</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"x\" office:value-type=\"string\"><text:p>t</text:p>"
        "</table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>abc</text:p></table:table-cell>"
        "</table:table-row>");
    DataTable t;
    importODS(parseOdsContent(xml, {}), t);
    expectTable(t, {{"Coluna1", KindNumber}, {"b", KindText}}, {{N(1.5), T("t")}, {M, M}});
}

TEST(OdsImport, HugeColumnRepeatIsBounded) {
    const QByteArray xml = content(
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>b</text:p></table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell table:number-columns-repeated=\"1000000\" office:value-type=\"float\" "
        "office:value=\"2\"><text:p>2</text:p></table:table-cell></table:table-row>");
    ImportLimits limits;
    const Sheet s = parseOdsContent(xml, limits);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(static_cast<int>(s.rows[1].cells.size()), limits.maxColumns);
    DataTable t;
    EXPECT_EQ(importODS(s, t).droppedValues, 1000000 - 2);
    expectTable(t, {{"a", KindNumber}, {"b", KindNumber}}, {{N(2), N(2)}});
}

TEST(OdsImport, HugeRowRepeatFailsInsteadOfExpanding) {
    const QByteArray xml = content(
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p></table:table-cell>"
        "</table:table-row><table:table-row table:number-rows-repeated=\"2000000000\"><table:table-cell "
        "table:number-columns-repeated=\"1024\" office:value-type=\"float\" office:value=\"1\"/></table:table-row>");
    EXPECT_THROW(parseOdsContent(xml, {}), ImportReadError);
    // Blank rows repeated any number of times cost nothing.
    const QByteArray blank = content(
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p></table:table-cell>"
        "</table:table-row><table:table-row table:number-rows-repeated=\"2000000000\"><table:table-cell "
        "table:number-columns-repeated=\"1024\"/></table:table-row>");
    EXPECT_EQ(parseOdsContent(blank, {}).rows.size(), 2u);
}

TEST(OdsImport, MalformedXmlIsAReadError) {
    EXPECT_THROW(parseOdsContent(content("<table:table-row><table:table-cell>"), {}), ImportReadError);
}

// A member that unpacks beyond the cap is refused while it is being unpacked, and the table that
// was there stays untouched.
TEST(WorkbookImport, OversizedMemberIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bomb.ods");
    QByteArray padding(8 << 20, ' ');
    const QByteArray xml = content("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a"
                                   "</text:p></table:table-cell></table:table-row>" + padding);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(buildZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true}, {"content.xml", xml, false}}));
    f.close();
    ASSERT_LT(QFileInfo(path).size(), 100000);   // packs small, unpacks to 8 MiB

    DataTable t;
    t.addFieldDef("old", KindNumber);
    t.createTable();
    ImportLimits limits;
    limits.maxMemberBytes = 1 << 20;
    EXPECT_THROW(importODSFile(path, t, limits), ImportReadError);
    EXPECT_THROW(importSpreadsheetFile(path, t, limits), ImportReadError);
    ASSERT_EQ(t.fieldCount(), 1);
    EXPECT_EQ(t.field(0).name, QString("old"));
    // Within the cap the same file reads, once the packing ratio is not looked at.
    limits.maxMemberBytes = 16 << 20;
    limits.maxPackingRatio = 0;
    EXPECT_EQ(readOdsSheet(path, limits).rows.size(), 1u);
}

// A member that unpacks to far more than its packed size is refused from the sizes the archive
// declares, before it is unpacked, whatever the cap on members.
TEST(WorkbookImport, DecompressionBombIsRefusedFromItsDeclaredSizes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bomb.xlsx");
    const QByteArray workbook = "<workbook><sheets><sheet r:id=\"rId1\"/></sheets></workbook>";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(buildZip({{"xl/workbook.xml", workbook, false},
                      {"xl/worksheets/sheet1.xml", QByteArray(64 << 20, ' '), false}}));
    f.close();
    ASSERT_LT(QFileInfo(path).size(), 1 << 20);
    ZipReader zip(path);
    const ImportLimits limits;
    try {
        zip.open("xl/worksheets/sheet1.xml", limits.maxMemberBytes, limits.maxPackingRatio);
        FAIL() << "not refused";
    } catch (const ImportReadError& e) {
        EXPECT_STREQ(e.what(), "Membro grande demais: xl/worksheets/sheet1.xml");
    }
    // Small members may pack as tightly as they like.
    EXPECT_EQ(zip.read("xl/workbook.xml", 1 << 20, limits.maxPackingRatio), workbook);
}

TEST(WorkbookImport, NotAWorkbookIsAReadError) {
    QTemporaryDir dir;
    for (const char* name : {"x.xlsx", "x.xls", "x.xlsb", "x.ods"}) {
        const QString path = dir.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("trat;y\nA;1\n");
        f.close();
        DataTable t;
        EXPECT_THROW(importSpreadsheetFile(path, t), ImportReadError) << name;
        EXPECT_FALSE(t.active());
    }
}

TEST(WorkbookImport, EmptyHeaderOrNoRecordsImportsNothing) {
    DataTable t;
    Sheet noHeader;
    noHeader.rows.push_back({1, {SheetCell::ofText("a")}});
    try {
        importSpreadsheet(noHeader, t);
        FAIL();
    } catch (const ImportEmptyError& e) {
        EXPECT_STREQ(e.what(), "A planilha parece estar vazia ou sem cabeçalhos.");
    }
    Sheet headerOnly;
    headerOnly.rows.push_back({0, {SheetCell::ofText("a")}});
    EXPECT_THROW(importSpreadsheet(headerOnly, t), ImportEmptyError);
    EXPECT_FALSE(t.active());
}

TEST(WorkbookImport, HeaderStopsAtTheFirstEmptyCellAndAt201Columns) {
    Sheet s;
    SheetRow header{0, {}}, data{1, {}};
    for (int j = 0; j < 205; ++j) {
        header.cells.push_back(SheetCell::ofText(QStringLiteral("c%1").arg(j)));
        data.cells.push_back(SheetCell::ofNumber(j));
    }
    s.rows = {header, data};
    DataTable t;
    ImportResult r = importSpreadsheet(s, t);
    EXPECT_EQ(t.fieldCount(), 201);
    EXPECT_EQ(r.skippedColumns, 4);
    EXPECT_EQ(t.numberAt(0, 200), 200.0);

    s.rows[0].cells[3] = SheetCell::ofText("  ");
    r = importSpreadsheet(s, t);
    EXPECT_EQ(t.fieldCount(), 3);
    EXPECT_EQ(r.skippedColumns, 0);
}

TEST(WorkbookImport, KindsComeFromTheFirstDataRowOnly) {
    // Text in the first data row makes a text field even when later rows hold numbers; a number
    // shown in a text field keeps its digits; cells that are no numbers leave numbers missing.
    Sheet s;
    s.rows.push_back({0, {SheetCell::ofText(" a "), SheetCell::ofText("b"), SheetCell::ofText("c")}});
    s.rows.push_back({1, {SheetCell::ofText("x"), SheetCell::ofNumber(1), SheetCell::ofText("2,5")}});
    s.rows.push_back({2, {SheetCell::ofNumber(0.25), SheetCell::ofText("1.234,5"), SheetCell::ofText("abc")}});
    DataTable t;
    importSpreadsheet(s, t);
    expectTable(t, {{"a", KindText}, {"b", KindNumber}, {"c", KindNumber}},
                {{T("x"), N(1), N(2.5)}, {T("0.25"), M, M}});
}

// Builds one BIFF12 record (bodies below 128 bytes).
QByteArray record(int type, const QByteArray& body) {
    QByteArray r;
    if (type < 128) r += char(type);
    else r += char(0x80 | (type & 0x7F)), r += char(type >> 7);
    r += char(body.size());
    return r + body;
}

TEST(XlsbImport, TruncatedRecordIsAReadError) {
    QByteArray rowHdr = record(0, QByteArray(17, '\0'));
    QByteArray cell = record(5, QByteArray("\0\0\0\0\0\0\0\0", 8) + QByteArray(8, '\0'));
    const QByteArray sheet = record(145, {}) + rowHdr + cell;
    EXPECT_EQ(parseXlsbWorksheet(sheet, {}, {}, {}).rows.size(), 1u);
    // Cut inside the last record, inside a size field, and a body shorter than its cell needs.
    EXPECT_THROW(parseXlsbWorksheet(sheet.left(sheet.size() - 3), {}, {}, {}), ImportReadError);
    EXPECT_THROW(parseXlsbWorksheet(sheet + QByteArray("\x05\x85", 2), {}, {}, {}), ImportReadError);
    EXPECT_THROW(parseXlsbWorksheet(record(145, {}) + rowHdr + record(5, QByteArray(6, '\0')), {}, {}, {}), ImportReadError);
    // A string claiming more characters than its record holds, a shared string out of range.
    EXPECT_THROW(parseXlsbWorksheet(record(145, {}) + rowHdr + record(6, QByteArray(8, '\0') + QByteArray("\xff\xff\0\0", 4)), {}, {}, {}),
                 ImportReadError);
    EXPECT_THROW(parseXlsbWorksheet(record(145, {}) + rowHdr + record(7, QByteArray(8, '\0') + QByteArray("\x05\0\0\0", 4)), {}, {}, {}),
                 ImportReadError);
}

TEST(ImportNumbers, OnlyPlainDecimalNumbersParse) {
    EXPECT_EQ(parseImportNumber(u" -1.5e3 "), -1500.0);
    EXPECT_EQ(parseImportNumber(u"+.5"), 0.5);
    EXPECT_EQ(parseImportNumber(u"0.1"), 0.1);
    EXPECT_EQ(parseImportNumberComma(u"1,5"), 1.5);
    for (const char16_t* bad : {u"", u"1,5", u"1.234.5", u"abc", u"inf", u"nan", u"1e", u"0x10", u"1e999", u"--1"})
        EXPECT_FALSE(parseImportNumber(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    EXPECT_FALSE(parseImportNumberComma(u"1.234,5").has_value());
}

TEST(ImportDates, SerialAndIsoDatesAsDayMonthYear) {
    EXPECT_EQ(serialDateText(44190), QString("25/12/2020"));
    EXPECT_EQ(serialDateText(44190.75), QString("25/12/2020 18:00:00"));
    EXPECT_EQ(serialDateText(2), QString("01/01/1900"));
    EXPECT_EQ(isoDateText("2021-01-02"), QString("02/01/2021"));
    EXPECT_EQ(isoDateText("2021-01-02T06:30:15"), QString("02/01/2021 06:30:15"));
    EXPECT_EQ(isoDateText("amanhã"), QString("amanhã"));
}

} // namespace

namespace {

TEST(XmlScanner, ReferencesPrefixesAndSelfClosingElements) {
    XmlScanner xml("<?xml version=\"1.0\"?><!-- c --><a:r x:k='1 &amp; 2'><a:t>x &lt;&#233;&#x20AC;</a:t><e/>"
                   "<![CDATA[<raw>]]></a:r>");
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    EXPECT_EQ(xml.name(), "r");
    EXPECT_EQ(xml.attribute("k"), QString("1 & 2"));
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    EXPECT_EQ(xml.readElementText(), QString("x <é€"));
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    EXPECT_EQ(xml.name(), "e");
    ASSERT_EQ(xml.next(), XmlScanner::Token::EndElement);
    ASSERT_EQ(xml.next(), XmlScanner::Token::Text);
    EXPECT_EQ(xml.text(), QString("<raw>"));
    ASSERT_EQ(xml.next(), XmlScanner::Token::EndElement);
    EXPECT_EQ(xml.next(), XmlScanner::Token::End);
}

TEST(XmlScanner, MalformedDocumentsAreReadErrors) {
    // Unclosed, crossed and extra elements, cut tags, unknown entities, entity declarations.
    for (const char* bad : {"<a><b></a>", "<a>", "<a></a><b/>", "<a", "<a>&bomb;</a>", "<a>&#0;</a>", "",
                            "<!DOCTYPE a [<!ENTITY b \"bbbb\">]><a>&b;</a>", "</a>", "<a x=\"1></a>"}) {
        XmlScanner xml(bad);
        EXPECT_THROW(
            {
                for (auto t = xml.next(); t != XmlScanner::Token::End; t = xml.next()) {
                    if (t == XmlScanner::Token::Text) xml.text();
                }
            },
            ImportReadError)
            << bad;
    }
}

} // namespace

namespace {

// Cut and damaged copies of every fixture either import or fail with a command error: no crash,
// no other exception.
TEST(WorkbookImport, DamagedFilesFailCleanly) {
    QTemporaryDir dir;
    std::mt19937 gen(12345);
    for (const char* name : {"trial.xlsx", "trial.xls", "trial.xlsb", "trial.ods"}) {
        QFile src(fixturePath(name));
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        const QByteArray good = src.readAll();
        std::vector<QByteArray> variants;
        for (qsizetype cut = 0; cut < good.size(); cut += 211) variants.push_back(good.left(cut));
        for (int k = 0; k < 150; ++k) {
            QByteArray bad = good;
            for (int flips = 0; flips < 4; ++flips)
                bad[static_cast<qsizetype>(gen() % static_cast<unsigned>(bad.size()))] = static_cast<char>(gen());
            variants.push_back(bad);
        }
        const QString path = dir.filePath(name);
        for (const QByteArray& v : variants) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(v);
            f.close();
            DataTable t;
            try {
                importSpreadsheetFile(path, t);
            } catch (const CommandError&) {
            }
        }
    }
}

// The same for the parts our own code parses from memory: worksheet records and content.xml.
TEST(WorkbookImport, DamagedPartsFailCleanly) {
    std::mt19937 gen(777);
    const QByteArray xml = ZipReader(fixturePath("trial.ods")).read("content.xml", 1 << 20);
    const QByteArray bin = ZipReader(fixturePath("trial.xlsb")).read("xl/worksheets/sheet2.bin", 1 << 20);
    for (int k = 0; k < 400; ++k) {
        QByteArray x = xml, b = bin;
        for (int flips = 0; flips < 3; ++flips) {
            x[static_cast<qsizetype>(gen() % static_cast<unsigned>(x.size()))] = static_cast<char>(gen());
            b[static_cast<qsizetype>(gen() % static_cast<unsigned>(b.size()))] = static_cast<char>(gen());
        }
        try {
            DataTable t;
            importODS(parseOdsContent(x.left(static_cast<qsizetype>(gen() % static_cast<unsigned>(x.size() + 1))), {}), t);
        } catch (const CommandError&) {
        }
        try {
            parseXlsbWorksheet(b, {"a", "b"}, {}, {});
        } catch (const CommandError&) {
        }
    }
}

} // namespace

namespace {

// Formulas saved by a spreadsheet program with their results (see data/make_xls_fixtures.py):
// numbers from the FORMULA record, texts from the STRING record after it.
TEST(XlsImport, FormulasGiveTheirStoredResults) {
    DataTable t;
    const ImportResult r = importSpreadsheetFile(fixturePath("formulas.xls"), t);
    expectTable(t, {{"nome", KindText}, {"valor", KindNumber}, {"texto", KindText}},
                {
                    {T("A"), N(3), T("txtE")},
                    {T("B"), N(-0.2), T("")},
                    {T("C"), N(1.0 / 3.0), T("a")},
                    {T("D"), N(1.4), T("1")},
                    {T("E"), M, T("x")},
                });
    EXPECT_EQ(r.records, 5);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every one-byte change of a workbook, record lengths and sector chains included, either imports
// or fails with a read error: nothing a file holds can end the program.
TEST(XlsImport, EveryOneByteChangeImportsOrFailsCleanly) {
    const QByteArray good = fileBytes(fixturePath("trial.xls"));
    ASSERT_FALSE(good.isEmpty());
    int failures = 0;
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (const int v : {0x00, 0xFF, (static_cast<unsigned char>(good[at]) + 1) & 0xFF}) {
            QByteArray bad = good;
            bad[at] = static_cast<char>(v);
            Sheet sheet;
            SheetCollector collector(sheet, {});
            try {
                readXlsBytes(bad, collector);
            } catch (const ImportReadError&) {
                ++failures;
            }
        }
    }
    EXPECT_GT(failures, 0);
}

TEST(XlsImport, DamagedRecordLengthIsAReadError) {
    DataTable t;
    try {
        importSpreadsheetFile(fixturePath("damaged.xls"), t);
        FAIL() << "damaged workbook imported";
    } catch (const ImportReadError& e) {
        EXPECT_STREQ(e.what(), "Pasta de trabalho xls danificada: comprimento de registro inválido.");
    }
    EXPECT_FALSE(t.active());
}

TEST(XlsImport, CompoundFileChecks) {
    const QByteArray good = fileBytes(fixturePath("trial.xls"));
    EXPECT_EQ(compoundFileStream(good, "workbook").left(2), QByteArray("\x09\x08", 2));   // a BOF record
    EXPECT_THROW(compoundFileStream(good, "Book"), ImportReadError);
    EXPECT_THROW(compoundFileStream(good.left(600), "Workbook"), ImportReadError);
    EXPECT_THROW(compoundFileStream("not a workbook", "Workbook"), ImportReadError);
}

} // namespace

namespace {

QByteArray le32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

QByteArray leDouble(double v) {
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A stored value that is not finite (NaN, an infinity, a number beyond the range of a double) is a
// missing value in every format, and the import counts it; it still makes its column numeric.
TEST(WorkbookImport, NonFiniteStoredValuesAreMissingAndCounted) {
    const std::vector<ExpectedField> fields = {{"x", KindNumber}, {"y", KindNumber}};
    const std::vector<std::vector<Value>> rows = {{N(1), M}, {M, N(2)}, {M, N(3)}};
    QTemporaryDir dir;
    {
        const QString path = dir.filePath("nf.xlsx");
        const QByteArray rels =
            "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
        const QByteArray sheet =
            "<worksheet><sheetData>"
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>y</t></is></c></row>"
            "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>NaN</v></c></row>"
            "<row r=\"3\"><c r=\"A3\"><v>INF</v></c><c r=\"B3\"><v>2</v></c></row>"
            "<row r=\"4\"><c r=\"A4\"><v>-1e999</v></c><c r=\"B4\"><v>3</v></c></row></sheetData></worksheet>";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(buildZip({{"xl/workbook.xml", "<workbook><sheets><sheet r:id=\"rId1\"/></sheets></workbook>", false},
                          {"xl/_rels/workbook.xml.rels", rels, false},
                          {"xl/worksheets/sheet1.xml", sheet, false}}));
        f.close();
        DataTable t;
        EXPECT_EQ(importSpreadsheetFile(path, t).nonFinite, 3);
        expectTable(t, fields, rows);
    }
    {
        // xlsb records: row headers, a text cell and number cells.
        const auto rowHdr = [](std::uint32_t r) { return record(0, le32(r) + QByteArray(13, '\0')); };
        const auto text = [](std::uint32_t col, const char* s) {
            return record(6, le32(col) + le32(0) + le32(1) + QByteArray(s) + QByteArray(1, '\0'));
        };
        const auto real = [](std::uint32_t col, double v) { return record(5, le32(col) + le32(0) + leDouble(v)); };
        const QByteArray bin = record(145, {}) + rowHdr(0) + text(0, "x") + text(1, "y") + rowHdr(1) + real(0, 1) +
                               real(1, kNaN) + rowHdr(2) + real(0, kInf) + real(1, 2) + rowHdr(3) + real(0, -kInf) +
                               real(1, 3);
        DataTable t;
        EXPECT_EQ(importSpreadsheet(parseXlsbWorksheet(bin, {}, {}, {}), t).nonFinite, 3);
        expectTable(t, fields, rows);
    }
    {
        const QByteArray xml = content(
            "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
            "<table:table-cell office:value-type=\"string\"><text:p>y</text:p></table:table-cell></table:table-row>"
            "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
            "<table:table-cell office:value-type=\"float\" office:value=\"NaN\"/></table:table-row>"
            "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"inf\"/>"
            "<table:table-cell office:value-type=\"float\" office:value=\"2\"/></table:table-row>"
            "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"-INF\"/>"
            "<table:table-cell office:value-type=\"float\" office:value=\"3\"/></table:table-row>");
        DataTable t;
        EXPECT_EQ(importODS(parseOdsContent(xml, {}), t).nonFinite, 3);
        expectTable(t, fields, rows);
        DataTable u;
        EXPECT_EQ(importSpreadsheet(parseOdsContent(xml, {}), u).nonFinite, 3);
        expectTable(u, fields, rows);
    }
    {
        // The stored results 1/3 and -0.2 of formulas.xls made NaN and an infinity.
        QByteArray xls = fileBytes(fixturePath("formulas.xls"));
        for (const auto& [from, to] : {std::pair{1.0 / 3.0, kNaN}, std::pair{-0.2, kInf}}) {
            const qsizetype at = xls.indexOf(leDouble(from));
            ASSERT_GE(at, 0);
            xls.replace(at, 8, leDouble(to));
        }
        SpreadsheetImport import;
        readXlsBytes(xls, import);
        DataTable t;
        EXPECT_EQ(import.finish(t).nonFinite, 2);
        EXPECT_TRUE(t.isNullAt(1, 1));
        EXPECT_TRUE(t.isNullAt(2, 1));
        EXPECT_EQ(t.numberAt(0, 1), 3.0);
    }
}

} // namespace

namespace {

TEST(OdsImport, BlanksFollowTheFormatsRules) {
    // Literal runs of blanks count as one space, leading ones as none; <text:s/> keeps its spaces.
    const QByteArray xml = content(
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>t</text:p></table:table-cell>"
        "</table:table-row><table:table-row><table:table-cell office:value-type=\"string\"><text:p>  a \n  b "
        "<text:s text:c=\"3\"/>c<text:tab/> d</text:p><text:p> <text:s/>e</text:p></table:table-cell></table:table-row>");
    DataTable t;
    importODS(parseOdsContent(xml, {}), t);
    expectTable(t, {{"t", KindText}}, {{T("a b    c\t d\n e")}});
}

} // namespace

namespace {

// One cell repeated over 1,024 columns on a row repeated a million times: refused from the
// declared counts, before anything is expanded, by every way of reading an ods table.
TEST(OdsImport, RepeatedCellsAreRefusedBeforeExpanding) {
    const QByteArray xml = content(
        "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell table:number-columns-repeated=\"1024\" "
        "office:value-type=\"float\" office:value=\"1\"/></table:table-row>");
    QElapsedTimer clock;
    clock.start();
    const auto refused = [&](SheetSink& sink) {
        MemorySource source(xml);
        try {
            readOdsContent(source, sink, {});
        } catch (const ImportReadError& e) {
            return QString::fromUtf8(e.what()) == QString::fromUtf8(kImportTooLargeMessage);
        }
        return false;
    };
    SpreadsheetImport spreadsheet;
    OdsImport own;
    Sheet sheet;
    SheetCollector collector(sheet, {});
    EXPECT_TRUE(refused(spreadsheet));
    EXPECT_TRUE(refused(own));
    EXPECT_TRUE(refused(collector));
    EXPECT_LT(clock.elapsed(), 20000);   // a hang guard: the refusal itself is immediate
}

} // namespace

namespace {

TEST(XmlScanner, SimpleChildIsTakenOnlyWhenPlain) {
    // Taken: a plain value. Left to the ordinary tokens: references, markup inside, another name.
    XmlScanner xml("<c><v>1.5</v><v>a&amp;b</v><v><x/></v><w>2</w></c>");
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    QByteArrayView text;
    ASSERT_TRUE(xml.takeSimpleChild("v", text));
    EXPECT_EQ(text, "1.5");
    EXPECT_FALSE(xml.takeSimpleChild("v", text));
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    EXPECT_EQ(xml.readElementText(), QString("a&b"));
    EXPECT_FALSE(xml.takeSimpleChild("v", text));
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    xml.skipElement();
    EXPECT_FALSE(xml.takeSimpleChild("v", text));
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    EXPECT_EQ(xml.readElementText(), QString("2"));
    ASSERT_EQ(xml.next(), XmlScanner::Token::EndElement);
    EXPECT_EQ(xml.next(), XmlScanner::Token::End);
}

// A workbook whose first sheet is the worksheet, with two shared strings ("alfa", "beta") and a
// second cell format that shows dates.
QByteArray xlsxWith(const QByteArray& sheet) {
    const QByteArray rels =
        "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
    return buildZip({{"xl/workbook.xml", "<workbook><sheets><sheet r:id=\"rId1\"/></sheets></workbook>", false},
                     {"xl/_rels/workbook.xml.rels", rels, false},
                     {"xl/sharedStrings.xml", "<sst><si><t>alfa</t></si><si><t>beta</t></si></sst>", false},
                     {"xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>", false},
                     {"xl/worksheets/sheet1.xml", sheet, false}});
}

// The same cells written so that none of them is plain (blanks inside each cell, empty cells
// with an end tag): the general way must read them as the direct way does.
QByteArray withoutPlainCells(QByteArray sheet) {
    return sheet.replace("><v>", "> <v>").replace("\"/>", "\"></c>");
}

TEST(XlsxImport, CellsReadTheSameWhetherPlainOrNot) {
    using Type = SheetCell::Type;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* cell;   // %1 is the row number
        Type type;
        double number;
        const char* text;
    };
    // Numbers are read from at most 400 characters: a longer one is a text.
    const std::string longest = "1." + std::string(398, '0'), tooLong = longest + "0";
    const QByteArray longestCell = QByteArray("<c r=\"A%1\"><v>") + longest.c_str() + "</v></c>";
    const QByteArray tooLongCell = QByteArray("<c r=\"A%1\"><v>") + tooLong.c_str() + "</v></c>";
    // Expected numbers are the compiler's own readings of the decimal literals; the dates are
    // those of Python's datetime (1899-12-30 plus the serial).
    const std::vector<Case> cases = {
        {"<c r=\"A%1\"><v>0.1</v></c>", Type::Number, 0.1, nullptr},
        {"<c r=\"A%1\" t=\"n\"><v>-2.5e-3</v></c>", Type::Number, -2.5e-3, nullptr},
        {"<c r='A%1'><v>+7</v></c>", Type::Number, 7, nullptr},
        {"<c r=\"A%1\"><v>227.33907496470684</v></c>", Type::Number, 227.33907496470684, nullptr},
        {"<c r=\"A%1\"><v> 3 </v></c>", Type::Number, 3, nullptr},
        {"<c r=\"A%1\"><v>1e400</v></c>", Type::Number, nan, nullptr},
        {"<c r=\"A%1\"><v>NaN</v></c>", Type::Number, nan, nullptr},
        {"<c r=\"A%1\"><v>1e-400</v></c>", Type::Number, 0, nullptr},
        {"<c r=\"A%1\"><v>4.9406564584124654e-324</v></c>", Type::Number, std::numeric_limits<double>::denorm_min(), nullptr},
        {"<c r=\"A%1\"><v>.5</v></c>", Type::Number, 0.5, nullptr},
        {"<c r=\"A%1\"><v>5.</v></c>", Type::Number, 5, nullptr},
        {"<c r=\"A%1\"><v>-inf</v></c>", Type::Number, nan, nullptr},
        {"<c r=\"A%1\"><v>1.5.2</v></c>", Type::Text, 0, "1.5.2"},
        {"<c r=\"A%1\"><v>+-5</v></c>", Type::Text, 0, "+-5"},
        {"<c r=\"A%1\"><v>1e</v></c>", Type::Text, 0, "1e"},
        {"<c r=\"A%1\"><v>0x1p3</v></c>", Type::Text, 0, "0x1p3"},
        {longestCell.constData(), Type::Number, 1, nullptr},
        {tooLongCell.constData(), Type::Text, 0, tooLong.c_str()},
        {"<c r=\"A%1\" t=\"s\"><v>1</v></c>", Type::Text, 0, "beta"},
        {"<c r=\"A%1\" t=\"b\"><v>1</v></c>", Type::Number, 1, nullptr},
        {"<c r=\"A%1\" t=\"e\"><v>#DIV/0!</v></c>", Type::Text, 0, "#DIV/0!"},
        {"<c r=\"A%1\" t=\"str\"><v>a&amp;b</v></c>", Type::Text, 0, "a&b"},
        {"<c r=\"A%1\" s=\"1\"><v>45000</v></c>", Type::Text, 0, "15/03/2023"},
        {"<c r=\"A%1\" s=\"+1\"><v>45000.5</v></c>", Type::Text, 0, "15/03/2023 12:00:00"},
        {"<c r=\"A%1\" t=\"inlineStr\"><is><t>x</t></is></c>", Type::Text, 0, "x"},
        {"<c r=\"A%1\" s=\"1\"/>", Type::Empty, 0, nullptr},
        {"<c r=\"A%1\" t=\"s\"/>", Type::Empty, 0, nullptr},
    };
    QByteArray sheet = "<worksheet><sheetData>";
    for (std::size_t i = 0; i < cases.size(); ++i)
        sheet += "<row r=\"" + QByteArray::number(i + 1) + "\">" + QString::fromUtf8(cases[i].cell).arg(i + 1).toUtf8() + "</row>";
    // Cells without a reference follow the one before them.
    sheet += "<row r=\"50\"><c><v>5</v></c><c t=\"s\"><v>0</v></c><c r=\"D50\"><v>6</v></c><c><v>7</v></c></row>";
    sheet += "</sheetData></worksheet>";

    for (const QByteArray& xml : {sheet, withoutPlainCells(sheet)}) {
        SCOPED_TRACE(xml.left(200).toStdString());
        Sheet read;
        SheetCollector collector(read, {});
        readXlsxBytes(xlsxWith(xml), collector);
        std::map<std::int64_t, const SheetRow*> byIndex;
        for (const SheetRow& r : read.rows) byIndex[r.index] = &r;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].cell);
            const auto it = byIndex.find(static_cast<std::int64_t>(i));
            if (cases[i].type == Type::Empty) {
                EXPECT_TRUE(it == byIndex.end() || it->second->cells.empty() || it->second->cells[0].type == Type::Empty);
                continue;
            }
            ASSERT_NE(it, byIndex.end());
            ASSERT_EQ(it->second->cells.size(), 1u);
            const SheetCell& c = it->second->cells[0];
            ASSERT_EQ(c.type, cases[i].type);
            if (c.type == Type::Text) EXPECT_EQ(c.text, QString::fromUtf8(cases[i].text));
            else if (std::isnan(cases[i].number)) EXPECT_TRUE(std::isnan(c.number));
            else EXPECT_EQ(c.number, cases[i].number);
        }
        const auto last = byIndex.find(49);
        ASSERT_NE(last, byIndex.end());
        const auto& cells = last->second->cells;
        ASSERT_EQ(cells.size(), 5u);
        EXPECT_EQ(cells[0].number, 5);
        EXPECT_EQ(cells[1].text, QString("alfa"));
        EXPECT_EQ(cells[2].type, Type::Empty);
        EXPECT_EQ(cells[3].number, 6);
        EXPECT_EQ(cells[4].number, 7);
    }
}

TEST(XlsxImport, SharedStringIndexIsCheckedWithinTheKeptColumns) {
    // A shared string that does not exist is a damaged file in a column that is kept; beyond the
    // columns kept the cell is not read at all.
    ImportLimits limits;
    limits.maxColumns = 3;
    for (const QByteArray& bad : {QByteArray("99"), QByteArray("1.5"), QByteArray("-1")}) {
        const QByteArray beyond = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"D1\" t=\"s\"><v>" + bad +
                                  "</v></c></row></sheetData></worksheet>";
        QByteArray within = beyond;
        within.replace("D1", "C1");
        for (const QByteArray& xml : {beyond, withoutPlainCells(beyond)}) {
            Sheet read;
            SheetCollector collector(read, limits);
            EXPECT_NO_THROW(readXlsxBytes(xlsxWith(xml), collector, limits));
        }
        for (const QByteArray& xml : {within, withoutPlainCells(within)}) {
            Sheet read;
            SheetCollector collector(read, limits);
            EXPECT_THROW(readXlsxBytes(xlsxWith(xml), collector, limits), ImportReadError);
        }
    }
}

} // namespace

namespace {

// Serial dates of the workbooks as their formats show them; expected texts from
// data/workbook_dates_oracle.py (Python's calendar and the rules of the 1900 date system).
TEST(WorkbookDates, SerialsFollowTheDateSystemAndTheFormat) {
    struct Case {
        double serial;
        DateStyle style;
        bool date1904;
        const char* text;
    };
    const Case cases[] = {
        {1, DateStyle::Date, false, "01/01/1900"},
        {2, DateStyle::Date, false, "02/01/1900"},
        {59, DateStyle::Date, false, "28/02/1900"},
        {60, DateStyle::Date, false, "29/02/1900"},
        {61, DateStyle::Date, false, "01/03/1900"},
        {44190, DateStyle::Date, false, "25/12/2020"},
        {44190.75, DateStyle::DateTime, false, "25/12/2020 18:00:00"},
        {0, DateStyle::Date, false, "31/12/1899"},
        {-1, DateStyle::Date, false, "30/12/1899"},
        {-0.25, DateStyle::DateTime, false, "30/12/1899 18:00:00"},
        {0, DateStyle::Date, true, "01/01/1904"},
        {1, DateStyle::Date, true, "02/01/1904"},
        {43000.5, DateStyle::DateTime, true, "23/09/2021 12:00:00"},
        // A time: a serial below 1 shown with a time, or any serial shown with a time only.
        {8.5 / 24, DateStyle::Time, false, "08:30:00"},
        {8.5 / 24, DateStyle::DateTime, false, "08:30:00"},
        {44190 + 8.5 / 24, DateStyle::Time, false, "08:30:00"},
        {1.5, DateStyle::Elapsed, false, "36:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workbookDateText(c.serial, c.style, c.date1904), QString(c.text)) << c.serial << " " << c.date1904;
    // The data file's own dates count from 30/12/1899 without a leap day in 1900.
    EXPECT_EQ(serialDateText(2), QString("01/01/1900"));
}

TEST(WorkbookDates, FormatCodesTellDatesTimesAndElapsedTimes) {
    struct Case {
        const char* code;
        DateStyle style;
    };
    const Case cases[] = {
        {"dd/mm/yyyy", DateStyle::Date},           {"mmm-yy", DateStyle::Date},
        {"[$-409]d-mmm", DateStyle::Date},         {"hh:mm", DateStyle::Time},
        {"h:mm AM/PM", DateStyle::Time},           {"mm:ss", DateStyle::Time},
        {"hh:mm:ss;@", DateStyle::Time},           {"[h]:mm:ss", DateStyle::Elapsed},
        {"dd/mm/yyyy hh:mm", DateStyle::DateTime}, {"yyyy-mm-dd\\Thh:mm", DateStyle::DateTime},
        {"0.00", DateStyle::None},                 {"General", DateStyle::None},
        {"#,##0 \"dias\"", DateStyle::None},       {"[Red]0.00", DateStyle::None},
        {"0.00E+00", DateStyle::None},
    };
    for (const Case& c : cases) EXPECT_EQ(formatDateStyle(QString::fromUtf8(c.code)), c.style) << c.code;
    EXPECT_EQ(builtinDateStyle(14), DateStyle::Date);
    EXPECT_EQ(builtinDateStyle(20), DateStyle::Time);
    EXPECT_EQ(builtinDateStyle(22), DateStyle::DateTime);
    EXPECT_EQ(builtinDateStyle(46), DateStyle::Elapsed);
    EXPECT_EQ(builtinDateStyle(2), DateStyle::None);
}

// A worksheet's cells reach the dates by their cell formats.
TEST(XlsxImport, CellFormatsDecideDatesAndTimes) {
    const QByteArray styles =
        "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"hh:mm\"/></numFmts><cellXfs><xf numFmtId=\"0\"/>"
        "<xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";
    const QByteArray sheet =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>60</v></c>"
        "<c r=\"C1\" s=\"2\"><v>0.35416666666666669</v></c><c r=\"D1\" s=\"3\"><v>0.35416666666666669</v></c>"
        "<c r=\"E1\" s=\"3\"><v>44190.75</v></c><c r=\"F1\"><v>44190</v></c><c r=\"G1\" s=\"1\"><v>-1</v></c>"
        "</row></sheetData></worksheet>";
    QByteArray zip = xlsxWith(sheet);
    {
        // The same package with the styles above.
        ZipReader reader(zip);
        std::vector<ZipEntry> entries;
        for (const QString& name : reader.names())
            entries.push_back({name, name == u"xl/styles.xml" ? styles : reader.read(name, 1 << 20), false});
        zip = buildZip(entries);
    }
    Sheet read;
    SheetCollector collector(read, {});
    readXlsxBytes(zip, collector);
    ASSERT_EQ(read.rows.size(), 1u);
    const auto& cells = read.rows[0].cells;
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[0].text, QString("01/01/1900"));
    EXPECT_EQ(cells[1].text, QString("29/02/1900"));
    EXPECT_EQ(cells[2].text, QString("08:30:00"));
    EXPECT_EQ(cells[3].text, QString("08:30:00"));
    EXPECT_EQ(cells[4].text, QString("25/12/2020 18:00:00"));
    EXPECT_EQ(cells[5].type, SheetCell::Type::Number);
    // R's openxlsx writes 30/12/1899 as serial -1.
    EXPECT_EQ(cells[6].text, QString("30/12/1899"));
}

// A header wider than the columns a reader keeps: every named column past the 201st is counted,
// however far the header goes, up to its first empty cell.
TEST(WorkbookImport, DroppedColumnsAreAllCounted) {
    const auto importHeader = [](const std::function<void(SpreadsheetImport&)>& read) {
        SpreadsheetImport import;
        read(import);
        DataTable t;
        const ImportResult r = import.finish(t);
        EXPECT_EQ(t.fieldCount(), 201);
        return r.skippedColumns;
    };
    struct Width {
        int named;      // named header cells, one after the other
        int afterGap;   // named cells after an empty one
    };
    for (const Width w : {Width{16384, 0}, Width{1500, 40}, Width{1024, 0}, Width{1025, 3}, Width{300, 0}}) {
        SCOPED_TRACE(w.named);
        const auto name = [](int j) { return QByteArray("c") + QByteArray::number(j); };
        // xlsx: inline strings, the gap as a missing cell.
        QByteArray sheet = "<worksheet><sheetData><row r=\"1\">";
        for (int j = 0; j < w.named + (w.afterGap ? 1 + w.afterGap : 0); ++j)
            sheet += j == w.named ? QByteArray("<c/>") : "<c t=\"inlineStr\"><is><t>" + name(j) + "</t></is></c>";
        sheet += "</row><row r=\"2\"><c><v>1</v></c></row></sheetData></worksheet>";
        EXPECT_EQ(importHeader([&](SpreadsheetImport& s) { readXlsxWorksheet(QByteArrayView(sheet), {}, s); }), w.named - 201);
        // ods: 201 names and a cell repeated over the rest.
        QByteArray row;
        for (int j = 0; j < 201; ++j) row += "<table:table-cell office:value-type=\"string\"><text:p>" + name(j) + "</text:p></table:table-cell>";
        row += "<table:table-cell table:number-columns-repeated=\"" + QByteArray::number(w.named - 201) +
               "\" office:value-type=\"string\"><text:p>x</text:p></table:table-cell>";
        if (w.afterGap)
            row += "<table:table-cell/><table:table-cell table:number-columns-repeated=\"" + QByteArray::number(w.afterGap) +
                   "\" office:value-type=\"string\"><text:p>y</text:p></table:table-cell>";
        const QByteArray xml = content("<table:table-row>" + row +
                                       "</table:table-row><table:table-row><table:table-cell office:value-type=\"float\" "
                                       "office:value=\"1\"><text:p>1</text:p></table:table-cell></table:table-row>");
        EXPECT_EQ(importHeader([&](SpreadsheetImport& s) {
                      MemorySource source(xml);
                      readOdsContent(source, s, {});
                  }),
                  w.named - 201);
        // xlsb: one text cell record a column.
        QByteArray bin = record(145, {}) + record(0, QByteArray(17, '\0'));
        for (int j = 0; j < w.named + (w.afterGap ? 1 + w.afterGap : 0); ++j) {
            if (j == w.named) continue;
            const QByteArray text = name(j);
            QByteArray body = le32(static_cast<std::uint32_t>(j)) + le32(0) + le32(static_cast<std::uint32_t>(text.size()));
            for (const char c : text) body += QByteArray(1, c) + QByteArray(1, '\0');
            bin += record(6, body);
        }
        bin += record(0, le32(1) + QByteArray(13, '\0')) + record(5, le32(0) + le32(0) + leDouble(1));
        EXPECT_EQ(importHeader([&](SpreadsheetImport& s) {
                      MemorySource source(bin);
                      readXlsbWorksheet(source, bin.size(), SharedStrings(), {}, s, {});
                  }),
                  w.named - 201);
    }
}

} // namespace

namespace {

// Texts longer than a text field's 100 bytes are cut to them and counted, by the workbook readers
// as by the csv reader.
TEST(WorkbookImport, LongTextsAreCutAndCounted) {
    const QString longText = QString(99, u'a') + QStringLiteral("ção"), kept = QString(99, u'a');
    const QByteArray t = longText.toUtf8();
    {
        const QByteArray sheet = "<worksheet><sheetData>"
                                 "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                 "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" + t + "</t></is></c></row>"
                                 "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c></row>"
                                 "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>" + t + "</t></is></c></row>"
                                 "</sheetData></worksheet>";
        SpreadsheetImport import;
        readXlsxBytes(xlsxWith(sheet), import);
        DataTable table;
        EXPECT_EQ(import.finish(table).cutTexts, 2);
        expectTable(table, {{"alfa", KindText}}, {{Value(kept)}, {T("beta")}, {Value(kept)}});
    }
    const QByteArray xml = content(
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell office:value-type=\"string\"><text:p>" + t +
        "</text:p></table:table-cell></table:table-row>");
    for (bool own : {true, false}) {
        DataTable table;
        const ImportResult r = own ? importODS(parseOdsContent(xml, {}), table) : importSpreadsheet(parseOdsContent(xml, {}), table);
        EXPECT_EQ(r.cutTexts, 3) << own;
        expectTable(table, {{"x", KindText}}, {{Value(kept)}, {Value(kept)}, {Value(kept)}});
    }
}

// A text in a numeric column is a missing value, and a value under an empty header cell or beyond
// the columns a reader keeps is left out: the import counts both, for every row a repeat stands
// for. Rows skipped for their empty first cell are counted as rows only.
TEST(WorkbookImport, TextsInNumericColumnsAndValuesBeyondTheHeaderAreCounted) {
    const auto inl = [](const char* ref, const char* text) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    const auto num = [](const char* ref, const char* v) { return QByteArray("<c r=\"") + ref + "\"><v>" + v + "</v></c>"; };
    // AML is the column after the 1,024 kept.
    const QByteArray sheet = "<worksheet><sheetData>"
                             "<row r=\"1\">" + inl("A1", "id") + inl("B1", "v") + "</row>"
                             "<row r=\"2\">" + inl("A2", "a") + num("B2", "1") + "</row>"
                             "<row r=\"3\">" + inl("A3", "b") + inl("B3", "abc") + inl("C3", "sob vazio") + "</row>"
                             "<row r=\"4\">" + inl("A4", "c") + num("B4", "2") + num("AML4", "7") + num("AMZ4", "8") + "</row>"
                             "<row r=\"5\">" + num("B5", "9") + inl("C5", "perdido") + "</row>"
                             "<row r=\"6\">" + inl("A6", "d") + "<c r=\"B6\" t=\"e\"><v>#N/A</v></c>" + "</row>"
                             "</sheetData></worksheet>";
    SpreadsheetImport import;
    readXlsxBytes(xlsxWith(sheet), import);
    DataTable t;
    const ImportResult r = import.finish(t);
    expectTable(t, {{"id", KindText}, {"v", KindNumber}}, {{T("a"), N(1)}, {T("b"), M}, {T("c"), N(2)}, {T("d"), M}});
    EXPECT_EQ(r.textsInNumbers, 2);   // abc, #N/A
    EXPECT_EQ(r.droppedValues, 3);    // sob vazio, 7, 8
    EXPECT_EQ(r.skippedRows, 1);
    EXPECT_EQ(importNotes(r), QString("\n1 linha(s) ignorada(s) por ter a primeira coluna vazia."
                                          "\n3 valores fora das colunas do cabeçalho foram ignorados."
                                          "\n2 textos em colunas numéricas não são números e foram lidos como valores ausentes."));

    // ods, by both rules: a repeated row counts as many times as it stands.
    const QByteArray xml = content(
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>id</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>v</text:p></table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"float\" office:value=\"1\"><text:p>1</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell office:value-type=\"string\"><text:p>b</text:p>"
        "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>abc</text:p></table:table-cell>"
        "<table:table-cell/><table:table-cell office:value-type=\"string\"><text:p>extra</text:p></table:table-cell>"
        "</table:table-row>");
    for (bool own : {true, false}) {
        SCOPED_TRACE(own);
        DataTable table;
        const ImportResult o = own ? importODS(parseOdsContent(xml, {}), table) : importSpreadsheet(parseOdsContent(xml, {}), table);
        expectTable(table, {{"id", KindText}, {"v", KindNumber}}, {{T("a"), N(1)}, {T("b"), M}, {T("b"), M}, {T("b"), M}});
        EXPECT_EQ(o.textsInNumbers, 3);
        EXPECT_EQ(o.droppedValues, 3);
    }
}

// The program's own ods reader keeps 1,024 columns, as the spreadsheet rules keep 201: the named
// columns beyond them are counted and said, with the values under them.
TEST(OdsImport, OwnReaderCountsTheColumnsItDrops) {
    QByteArray header, values;
    for (int j = 0; j < 16384; ++j) {
        header += "<table:table-cell office:value-type=\"string\"><text:p>c" + QByteArray::number(j) + "</text:p></table:table-cell>";
        values += "<table:table-cell office:value-type=\"float\" office:value=\"" + QByteArray::number(j) + "\"/>";
    }
    const QByteArray xml = content("<table:table-row>" + header + "</table:table-row><table:table-row>" + values +
                                   "</table:table-row>");
    OdsImport import;
    MemorySource source(xml);
    readOdsContent(source, import, {});
    DataTable t;
    const ImportResult r = import.finish(t);
    EXPECT_EQ(t.fieldCount(), 1024);
    EXPECT_EQ(t.numberAt(0, 1023), 1023.0);
    EXPECT_EQ(r.skippedColumns, 16384 - 1024);
    EXPECT_EQ(r.droppedValues, 16384 - 1024);
    EXPECT_TRUE(importNotes(r).startsWith("\n15360 coluna(s) além da 1024ª ignorada(s).")) << importNotes(r).toStdString();
}

} // namespace
