// Exporters: the csv text itself, the ods package layout, and round trips through every format.
#include "import_test_support.h"
#include "shell/export_csv.h"
#include "shell/export_spreadsheet.h"
#include "shell/import_csv.h"
#include "shell/import_ods.h"
#include "shell/import_xlsx.h"
#include "shell/spreadsheet_zip.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <gtest/gtest.h>
#include <zip.h>

using namespace quorel;
using namespace quorel::test;

namespace {

// A trial with texts that need quoting, numbers that need all their digits, and missing values.
void makeTrial(DataTable& t) {
    t.clearFieldDefs();
    t.addFieldDef("trat", KindText, 100);
    t.addFieldDef("y", KindNumber);
    t.addFieldDef("obs", KindText, 100);
    t.createTable();
    // Row C has no number, so the csv writes an empty field for it, and the obs texts hold a
    // quote, the separator, a newline and non-ASCII letters.
    const std::vector<std::vector<Value>> rows = {
        {T("A"), N(1.5), T("diz \"sim\"; não")},
        {T("B"), N(0.1 + 0.2), T("")},
        {T("C"), M, T("x")},
        {T("D"), N(-1234567.890123), T("linha\noutra")},
        {T("E"), N(1e-20), T("ção")},
        {T("F"), N(6.02214076e23), T("a")},
    };
    for (const auto& r : rows) {
        t.append();
        // Values go in column order trat, y, obs, so each row needs three entries.
        for (int f = 0; f < 3; ++f) t.setValue(f, r[static_cast<std::size_t>(f)]);
        t.post();
    }
}

// The names and kinds each import of the trial must recover.
const std::vector<ExpectedField> kTrialFields = {{"trat", KindText}, {"y", KindNumber}, {"obs", KindText}};

TEST(CsvExport, TextMatchesTheLayout) {
    DataTable t;
    makeTrial(t);
    const QByteArray text = csvExportText(t);
    // The header is unquoted, fields are separated by ';', every text is quoted with inner quotes
    // doubled and newlines kept raw, numbers use ',' as decimal mark, and a missing number leaves
    // the field empty.
    EXPECT_EQ(text,
              QByteArray("trat;y;obs\n"
                         "\"A\";1,5;\"diz \"\"sim\"\"; não\"\n"
                         "\"B\";0,30000000000000004;\"\"\n"
                         "\"C\";;\"x\"\n"
                         "\"D\";-1234567,890123;\"linha\noutra\"\n"
                         "\"E\";1E-20;\"ção\"\n"
                         "\"F\";6,02214076E+23;\"a\"\n"));
}

// Each number is written with the fewest significant digits that read back as the same double,
// in the general form. Texts from data/csv_export_numbers.py (Python's shortest repr).
TEST(CsvExport, NumbersHaveTheFewestDigitsThatReadBack) {
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        double value;
        const char* text;
    };
    // The cases pin where the form changes: 100 and 9007199254740994 stay plain digits while 1e15
    // is written "1E+15", 1e-5 stays "0,00001", and -0.0 keeps its sign as "-0".
    const Case cases[] = {{largest, "1,7976931348623157E+308"},
                          {-largest, "-1,7976931348623157E+308"},
                          {1.79769313486231e308, "1,79769313486231E+308"},
                          {1.5e308, "1,5E+308"},
                          {0.1 + 0.2, "0,30000000000000004"},
                          {0.3, "0,3"},
                          {9007199254740994.0, "9007199254740994"},
                          {100.0, "100"},
                          {1e15, "1E+15"},
                          {1e-5, "0,00001"},
                          {5e-324, "5E-324"},
                          {2.2250738585072014e-308, "2,2250738585072014E-308"},
                          {1e22, "1E+22"},
                          {1.2345678901234568e17, "1,2345678901234568E+17"},
                          {123456789012345.6, "123456789012345,6"},
                          {-1234567.890123, "-1234567,890123"},
                          {6.02214076e23, "6,02214076E+23"},
                          {-0.0, "-0"}};
    DataTable t;
    t.addFieldDef("x", KindNumber);
    t.createTable();
    // Each expected line is added in case order, so line k of the text belongs to value k.
    QByteArray want = "x\n";
    std::vector<std::vector<Value>> rows;
    for (const Case& c : cases) {
        t.append();
        t.setValue(0, c.value);
        t.post();
        want += QByteArray(c.text) + "\n";
        rows.push_back({N(c.value)});
    }
    EXPECT_EQ(csvExportText(t), want);
    DataTable back;
    const ImportResult r = importCSVText(csvExportText(t), back);
    EXPECT_EQ(r.nonFinite, 0);
    expectTable(back, {{"x", KindNumber}}, rows);
    // -0.0 equals 0.0 under ==, so the sign bit of the last row is checked on its own.
    EXPECT_TRUE(std::signbit(back.numberAt(static_cast<int>(rows.size()) - 1, 0)));
}

namespace {

// Doubles of every kind: random bit patterns (every exponent, subnormals among them), decimals
// like 0.1 (k / 10^j), subnormals, integers near 2^53, and the extremes.
std::vector<double> randomDoubles(std::size_t n) {
    // A fixed seed gives the same values on every run, so a failing row can be found again.
    std::mt19937_64 gen(20240601);
    // The extremes come first: largest, smallest normal, smallest subnormal of both signs, both
    // zeros, and 9007199254740993.0, which as a double literal rounds to 2^53.
    std::vector<double> v = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(), 9007199254740993.0, 9007199254740994.0,
                             0.1 + 0.2, -0.0, 0.0};
    while (v.size() < n) {
        double x = 0;
        // The position of the next value picks its kind: of every four slots, two take random
        // bits, one a decimal and one a subnormal.
        switch (v.size() % 4) {
        case 0:
        case 1: {
            const std::uint64_t bits = gen();
            std::memcpy(&x, &bits, 8);
            // An all-ones exponent gives infinity or NaN; continue draws again for the same slot
            // because v did not grow.
            if (!std::isfinite(x)) continue;
            break;
        }
        case 2: {
            // gen() % 2000001 gives 0 to 2000000, so k runs from -1000000 to 1000000 and is
            // divided by 10^0 to 10^11; k = -3 with j = 1 gives -0.3.
            const auto k = static_cast<double>(static_cast<std::int64_t>(gen() % 2000001) - 1000000);
            x = k / std::pow(10.0, static_cast<double>(gen() % 12));
            break;
        }
        default: {
            // The mask keeps the sign and the 52 fraction bits and clears the exponent; a zero
            // fraction yields ±0.
            const std::uint64_t bits = gen() & 0x800FFFFFFFFFFFFFull;   // exponent 0: a subnormal
            std::memcpy(&x, &bits, 8);
            break;
        }
        }
        v.push_back(x);
    }
    return v;
}

// Comparing bytes rather than with == tells -0.0 from 0.0.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

} // namespace

// The parameter is the file extension; the instantiation below runs each TEST_P for xlsx, ods and
// csv.
class RoundTrip : public ::testing::TestWithParam<const char*> {};

// table -> csv, xlsx or ods -> import: 10,000 doubles come back bit for bit.
TEST_P(RoundTrip, TenThousandDoublesComeBackBitForBit) {
    const std::vector<double> values = randomDoubles(10000);
    DataTable t;
    t.addFieldDef("x", KindNumber);
    t.createTable();
    for (double x : values) {
        t.append();
        t.setValue(0, x);
        t.post();
    }
    QTemporaryDir dir;
    const QString ext = GetParam();
    const QString path = dir.filePath("numeros." + ext);
    // Any extension other than csv goes to the spreadsheet writer, as xlsx or otherwise ods.
    if (ext == "csv") ExportCSV(t, path);
    else ExportSpreadsheet(t, path, ext == "xlsx" ? SpreadsheetFormat::Xlsx : SpreadsheetFormat::Ods);
    DataTable back;
    if (ext == "csv") importCSV(path, back);
    else importSpreadsheetFile(path, back);
    ASSERT_EQ(back.recordCount(), static_cast<int>(values.size()));
    ASSERT_EQ(back.field(0).kind, KindNumber);
    int differ = 0;
    for (int r = 0; r < back.recordCount(); ++r)
        if (back.isNullAt(r, 0) || !sameBits(back.numberAt(r, 0), values[static_cast<std::size_t>(r)])) {
            // Only the first five differences are reported in detail, while differ still counts
            // them all.
            if (++differ <= 5)
                ADD_FAILURE() << ext.toStdString() << " row " << r << ": " << describe(back.valueAt(r, 0)).toStdString() << " for "
                              << describe(N(values[static_cast<std::size_t>(r)])).toStdString();
        }
    EXPECT_EQ(differ, 0);
    // The ods file is also read with the ods reader itself, stopping at the first row that
    // differs.
    if (ext == "ods") {
        DataTable own;
        importODSFile(path, own);
        ASSERT_EQ(own.recordCount(), static_cast<int>(values.size()));
        for (int r = 0; r < own.recordCount(); ++r)
            ASSERT_TRUE(sameBits(own.numberAt(r, 0), values[static_cast<std::size_t>(r)])) << r;
    }
}

TEST(Export, DatesAndOtherKindsFromADataFile) {
    // Kinds a data file may carry: 3 (32-bit integer), 9 (date) and 11 (date and time), held as
    // their raw value bytes.
    DataTable t;
    // The third member of each definition is the kind: 3, 9 and 11.
    std::vector<FieldDef> defs(3);
    defs[0] = {"n", "n", 3, 0, false};
    defs[1] = {"d", "d", 9, 0, false};
    defs[2] = {"dt", "dt", 11, 0, false};
    // The lambda copies a value's in-memory bytes: 4 for std::int32_t, 8 for a double, the sizes
    // these kinds take.
    const auto bytesOf = [](auto v) { return QByteArray(reinterpret_cast<const char*>(&v), sizeof v); };
    std::vector<DataTable::LoadedRow> rows(1);
    // Dates count days from 30/12/1899: 44190 is 25/12/2020 and 44197.5 is noon of 01/01/2021, as
    // the csv below shows.
    rows[0].values = {bytesOf(std::int32_t(-42)), bytesOf(44190.0), bytesOf(44197.5)};
    // Before March 1900 the workbooks' date system counts a day that never was.
    rows.push_back({{bytesOf(std::int32_t(7)), bytesOf(2.0), bytesOf(60.25)}, DataTable::RowState::Unchanged, 0, {}});
    // Day 0 of the table, 30/12/1899, is serial -1 of that system.
    rows.push_back({{bytesOf(std::int32_t(0)), bytesOf(0.0), bytesOf(0.5)}, DataTable::RowState::Unchanged, 0, {}});
    // The three rows carry raw bytes, so the exporters must decode each kind themselves.
    t.load(defs, std::move(rows), {}, 1);
    // In the second row, day 2 is 01/01/1900 and 60.25 is 28/02/1900 at 06:00, the quarter day
    // giving six hours.
    EXPECT_EQ(csvExportText(t), QByteArray("n;d;dt\n-42;25/12/2020;01/01/2021 12:00:00\n7;01/01/1900;28/02/1900 06:00:00\n"
                                           "0;30/12/1899;30/12/1899 12:00:00\n"));

    // Workbooks hold the dates as dates shown "dd/mm/yyyy"; they come back as texts.
    QTemporaryDir dir;
    for (auto format : {SpreadsheetFormat::Xlsx, SpreadsheetFormat::Ods}) {
        const QString path = dir.filePath(format == SpreadsheetFormat::Xlsx ? "k.xlsx" : "k.ods");
        ExportSpreadsheet(t, path, format);
        DataTable back;
        importSpreadsheetFile(path, back);
        // The integer comes back as a number, but both date kinds come back as texts in the csv's
        // form.
        expectTable(back, {{"n", KindNumber}, {"d", KindText}, {"dt", KindText}},
                    {{N(-42), T("25/12/2020"), T("01/01/2021 12:00:00")},
                     {N(7), T("01/01/1900"), T("28/02/1900 06:00:00")},
                     {N(0), T("30/12/1899"), T("30/12/1899 12:00:00")}});
    }
    // The xlsx styles part must hold the dd/mm/yyyy format the dates are shown with.
    EXPECT_TRUE(ZipReader(dir.filePath("k.xlsx")).read("xl/styles.xml", 1 << 20).contains("formatCode=\"dd/mm/yyyy\""));
}

// table -> file -> import gives the same table.
TEST_P(RoundTrip, SameTableBack) {
    QTemporaryDir dir;
    const QString ext = GetParam();
    const QString path = dir.filePath("dados." + ext);
    DataTable t;
    makeTrial(t);
    if (ext == "csv") ExportCSV(t, path);
    else ExportSpreadsheet(t, path, ext == "xlsx" ? SpreadsheetFormat::Xlsx : SpreadsheetFormat::Ods);

    DataTable back;
    if (ext == "csv") importCSV(path, back);
    else importSpreadsheetFile(path, back);
    expectTable(back, kTrialFields,
                {
                    {T("A"), N(1.5), T("diz \"sim\"; não")},
                    {T("B"), N(0.1 + 0.2), T("")},
                    {T("C"), M, T("x")},
                    {T("D"), N(-1234567.890123), T("linha\noutra")},
                    {T("E"), N(1e-20), T("ção")},
                    {T("F"), N(6.02214076e23), T("a")},
                });
    // The ods reader must keep all 17 digits, since 0.1 + 0.2 is compared exactly in row B's y.
    if (ext == "ods") {
        DataTable own;
        importODSFile(path, own);
        EXPECT_EQ(own.recordCount(), 6);
        EXPECT_EQ(own.numberAt(1, 1), 0.1 + 0.2);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::Values("xlsx", "ods", "csv"));

TEST(SpreadsheetExport, WorkbookLayout) {
    QTemporaryDir dir;
    DataTable t;
    makeTrial(t);
    const QString xlsx = dir.filePath("d.xlsx");
    ExportSpreadsheet(t, xlsx, SpreadsheetFormat::Xlsx);
    {
        ZipReader zip(xlsx);
        // Both formats name the sheet "Dados" and define a bold font, checked here for xlsx and
        // below for ods.
        const QByteArray wb = zip.read("xl/workbook.xml", 1 << 20);
        EXPECT_TRUE(wb.contains("name=\"Dados\""));
        const QByteArray styles = zip.read("xl/styles.xml", 1 << 20);
        EXPECT_TRUE(styles.contains("<b/>"));
    }

    const QString ods = dir.filePath("d.ods");
    ExportSpreadsheet(t, ods, SpreadsheetFormat::Ods);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(ods).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    // The first member is "mimetype", stored uncompressed, as ods readers require.
    zip_stat_t st;
    // The member at index 0 must be named mimetype and stored without compression.
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    EXPECT_STREQ(st.name, "mimetype");
    EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
    EXPECT_GE(zip_name_locate(z, "META-INF/manifest.xml", 0), 0);
    zip_discard(z);
    QFile raw(ods);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // A zip local header is 30 fixed bytes, followed by the 8-byte name "mimetype" and then its 46
    // uncompressed bytes of media type; skipping the first 30 of 84 bytes leaves the name and
    // media type together.
    EXPECT_EQ(raw.read(30 + 8 + 46).mid(30), QByteArray("mimetypeapplication/vnd.oasis.opendocument.spreadsheet"));
    const QByteArray content = ZipReader(ods).read("content.xml", 1 << 20);
    EXPECT_TRUE(content.contains("table:name=\"Dados\""));
    EXPECT_TRUE(content.contains("fo:font-weight=\"bold\""));
}

TEST(SpreadsheetExport, UnwritablePathIsAnError) {
    QTemporaryDir dir;
    DataTable t;
    makeTrial(t);
    // Missing folders are not created: both exporters throw CommandError.
    EXPECT_THROW(ExportCSV(t, dir.filePath("no/such/dir/x.csv")), CommandError);
    EXPECT_THROW(ExportSpreadsheet(t, dir.filePath("no/such/dir/x.xlsx"), SpreadsheetFormat::Xlsx), CommandError);
}

} // namespace

namespace {

// Readers of ods collapse runs of blanks and drop those that begin a paragraph: the writer keeps
// every blank and tab of a text through <text:s/> and <text:tab/>, and a reader that follows those
// rules gets every text back.
TEST(OdsExport, BlanksAndTabsSurviveARoundTrip) {
    // The texts hold leading, trailing and doubled blanks, tabs, and blanks after a newline.
    const std::vector<const char*> texts = {"  dois  espaços", " a", "b ", "c  ", "x\ty", "\t z", "a b", "um\n  dois"};
    DataTable t;
    t.addFieldDef("texto", KindText, 100);
    t.createTable();
    for (const char* s : texts) {
        t.append();
        t.setValue(0, QString::fromUtf8(s));
        t.post();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("brancos.ods");
    ExportSpreadsheet(t, path, SpreadsheetFormat::Ods);
    const QByteArray xml = ZipReader(path).read("content.xml", 1 << 20);
    // In "  dois  espaços" the two leading blanks become <text:s text:c="2"/>, and of the inner
    // pair the first stays a literal blank and the second becomes <text:s/>.
    EXPECT_TRUE(xml.contains("<text:p><text:s text:c=\"2\"/>dois <text:s/>espaços</text:p>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<text:p>x<text:tab/>y</text:p>"));
    // The program's own reader follows the format's rules for blanks and keeps texts as they are.
    std::vector<std::vector<Value>> rows;
    // The expected rows are the texts exactly as written.
    for (const char* s : texts) rows.push_back({T(s)});
    DataTable own;
    importODSFile(path, own);
    expectTable(own, {{"texto", KindText}}, rows);
}

} // namespace
