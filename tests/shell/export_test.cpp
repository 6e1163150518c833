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
#include <limits>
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
        for (int f = 0; f < 3; ++f) t.setValue(f, r[static_cast<std::size_t>(f)]);
        t.post();
    }
}

const std::vector<ExpectedField> kTrialFields = {{"trat", KindText}, {"y", KindNumber}, {"obs", KindText}};

TEST(CsvExport, TextMatchesTheLayout) {
    DataTable t;
    makeTrial(t);
    const QByteArray text = csvExportText(t);
    EXPECT_EQ(text,
              QByteArray("trat;y;obs\n"
                         "\"A\";1,5;\"diz \"\"sim\"\"; não\"\n"
                         "\"B\";0,3;\"\"\n"
                         "\"C\";;\"x\"\n"
                         "\"D\";-1234567,890123;\"linha\noutra\"\n"
                         "\"E\";1E-20;\"ção\"\n"
                         "\"F\";6,02214076E+23;\"a\"\n"));
}

// Near the largest double, 15 significant digits would round past it and the text would read back
// as an overflow (a missing value): such a number is rounded toward zero. Texts from
// data/csv_export_limits.py.
TEST(CsvExport, NumbersNearTheLargestDoubleReadBack) {
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{largest, "1,79769313486231E+308"},
                          {-largest, "-1,79769313486231E+308"},
                          {1.79769313486231e308, "1,79769313486231E+308"},
                          {1.5e308, "1,5E+308"}};
    DataTable t;
    t.addFieldDef("x", KindNumber);
    t.createTable();
    QByteArray want = "x\n";
    for (const Case& c : cases) {
        t.append();
        t.setValue(0, c.value);
        t.post();
        want += QByteArray(c.text) + "\n";
    }
    EXPECT_EQ(csvExportText(t), want);
    DataTable back;
    const ImportResult r = importCSVText(csvExportText(t), back);
    EXPECT_EQ(r.nonFinite, 0);
    expectTable(back, {{"x", KindNumber}},
                {{N(1.79769313486231e308)}, {N(-1.79769313486231e308)}, {N(1.79769313486231e308)}, {N(1.5e308)}});
}

TEST(Export, DatesAndOtherKindsFromADataFile) {
    // Kinds a data file may carry: 3 (32-bit integer), 9 (date) and 11 (date and time), held as
    // their raw value bytes.
    DataTable t;
    std::vector<FieldDef> defs(3);
    defs[0] = {"n", "n", 3, 0, false};
    defs[1] = {"d", "d", 9, 0, false};
    defs[2] = {"dt", "dt", 11, 0, false};
    const auto bytesOf = [](auto v) { return QByteArray(reinterpret_cast<const char*>(&v), sizeof v); };
    std::vector<DataTable::LoadedRow> rows(1);
    rows[0].values = {bytesOf(std::int32_t(-42)), bytesOf(44190.0), bytesOf(44197.5)};
    // Before March 1900 the workbooks' date system counts a day that never was.
    rows.push_back({{bytesOf(std::int32_t(7)), bytesOf(2.0), bytesOf(60.25)}, DataTable::RowState::Unchanged, 0, {}});
    t.load(defs, std::move(rows), {}, 1);
    EXPECT_EQ(csvExportText(t), QByteArray("n;d;dt\n-42;25/12/2020;01/01/2021 12:00:00\n7;01/01/1900;28/02/1900 06:00:00\n"));

    // Workbooks hold the dates as dates shown "dd/mm/yyyy"; they come back as texts.
    QTemporaryDir dir;
    for (auto format : {SpreadsheetFormat::Xlsx, SpreadsheetFormat::Ods}) {
        const QString path = dir.filePath(format == SpreadsheetFormat::Xlsx ? "k.xlsx" : "k.ods");
        ExportSpreadsheet(t, path, format);
        DataTable back;
        importSpreadsheetFile(path, back);
        expectTable(back, {{"n", KindNumber}, {"d", KindText}, {"dt", KindText}},
                    {{N(-42), T("25/12/2020"), T("01/01/2021 12:00:00")}, {N(7), T("01/01/1900"), T("28/02/1900 06:00:00")}});
    }
    EXPECT_TRUE(ZipReader(dir.filePath("k.xlsx")).read("xl/styles.xml", 1 << 20).contains("formatCode=\"dd/mm/yyyy\""));
}

class RoundTrip : public ::testing::TestWithParam<const char*> {};

// table -> file -> import gives the same table (csv keeps 15 significant digits).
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
    const bool csv = ext == "csv";
    expectTable(back, kTrialFields,
                {
                    {T("A"), N(1.5), T("diz \"sim\"; não")},
                    {T("B"), N(csv ? 0.3 : 0.1 + 0.2), T("")},
                    {T("C"), M, T("x")},
                    {T("D"), N(-1234567.890123), T("linha\noutra")},
                    {T("E"), N(1e-20), T("ção")},
                    {T("F"), N(6.02214076e23), T("a")},
                });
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
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    EXPECT_STREQ(st.name, "mimetype");
    EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
    EXPECT_GE(zip_name_locate(z, "META-INF/manifest.xml", 0), 0);
    zip_discard(z);
    QFile raw(ods);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.read(30 + 8 + 46).mid(30), QByteArray("mimetypeapplication/vnd.oasis.opendocument.spreadsheet"));
    const QByteArray content = ZipReader(ods).read("content.xml", 1 << 20);
    EXPECT_TRUE(content.contains("table:name=\"Dados\""));
    EXPECT_TRUE(content.contains("fo:font-weight=\"bold\""));
}

TEST(SpreadsheetExport, UnwritablePathIsAnError) {
    QTemporaryDir dir;
    DataTable t;
    makeTrial(t);
    EXPECT_THROW(ExportCSV(t, dir.filePath("no/such/dir/x.csv")), CommandError);
    EXPECT_THROW(ExportSpreadsheet(t, dir.filePath("no/such/dir/x.xlsx"), SpreadsheetFormat::Xlsx), CommandError);
}

} // namespace

namespace {

// Readers of ods collapse runs of blanks and drop those that begin a paragraph: the writer keeps
// every blank and tab of a text through <text:s/> and <text:tab/>, and a reader that follows those
// rules gets every text back.
TEST(OdsExport, BlanksAndTabsSurviveARoundTrip) {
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
    EXPECT_TRUE(xml.contains("<text:p><text:s text:c=\"2\"/>dois <text:s/>espaços</text:p>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<text:p>x<text:tab/>y</text:p>"));
    // The program's own reader follows the format's rules for blanks and keeps texts as they are.
    std::vector<std::vector<Value>> rows;
    for (const char* s : texts) rows.push_back({T(s)});
    DataTable own;
    importODSFile(path, own);
    expectTable(own, {{"texto", KindText}}, rows);
}

} // namespace
