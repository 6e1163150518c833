// Workbooks that once made the ods reader read freed memory, imported by the readers built with
// AddressSanitizer (a read of freed or moved memory stops the test). Both are made here, the way
// the programs that wrote them lay out content.xml:
//  - one cell of 300,000 characters, as odfpy writes a string cell;
//  - 100,000 rows with a date, a boolean and a time, as LibreOffice writes them: every cell whose
//    text lay across a refill of the reader's buffer once lost its type.
#include "data/import_ods.h"
#include "data/import_sheet.h"
#include "data/import_workbook.h"
#include "data/spreadsheet_zip.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorel;

namespace {

// Wraps content.xml in a zip package with the mimetype entry first and content.xml after it, the
// order an OpenDocument package lays them out; the flag on each entry is passed to buildZip as
// given.
QByteArray package(const QByteArray& content) {
    return buildZip({{QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.spreadsheet"), true},
                     {QStringLiteral("content.xml"), content, false}});
}

// Writes the bytes under the temporary directory and returns the path. The QFile closes when it
// leaves scope, so the data is on disk before either reader opens the path.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// odfpy: no styles, one paragraph a cell.
QByteArray longCellContent(const QByteArray& text) {
    // A header row of "texto" and "n", then one data row holding the long string cell and a float
    // cell of 1. The tests expect 1 record and 2 fields, so the first row is taken as field names.
    return "<?xml version='1.0' encoding='UTF-8'?>\n"
           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
           "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">"
           "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>texto</text:p></table:table-cell>"
           "<table:table-cell office:value-type=\"string\"><text:p>n</text:p></table:table-cell></table:table-row>"
           "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" +
           text +
           "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"1\"><text:p>1</text:p>"
           "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
}

// Row r's date is this day plus r days. The test rebuilds its expected text from the same
// constant, so both sides must share it.
const QDate kFirstDay(2000, 1, 1);

// LibreOffice: styled cells, calcext attributes, the date shown as the locale's short date.
QByteArray datesContent(int rows) {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" office:version=\"1.3\">"
        "<office:automatic-styles><style:style style:name=\"ce1\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Default\" style:data-style-name=\"N37\"/></office:automatic-styles>"
        "<office:body><office:spreadsheet><table:calculation-settings table:automatic-find-labels=\"false\"/>"
        "<table:table table:name=\"Planilha1\" table:style-name=\"ta1\">"
        "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"4\" "
        "table:default-cell-style-name=\"Default\"/>"
        "<table:table-row table:style-name=\"ro1\">";
    // The header row names the four fields. Because it is not counted as a record, the record
    // count equals the rows argument.
    for (const char* name : {"id", "data", "ok", "hora"})
        xml += QByteArray("<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>") + name +
               "</text:p></table:table-cell>";
    xml += "</table:table-row>";
    // Row r gets id r as a float, its date both as ISO in the attribute and as dd/MM/yy text, a
    // boolean that is true unless r is a multiple of 3, and a time with hour r%24 and minute r%60.
    // For example, r=25 gives id 25, 2000-01-26, true (25%3=1) and PT01H25M00S shown as 01:25.
    for (int r = 0; r < rows; ++r) {
        const QDate d = kFirstDay.addDays(r);
        xml += "<table:table-row table:style-name=\"ro1\"><table:table-cell office:value-type=\"float\" office:value=\"" +
               QByteArray::number(r) + "\" calcext:value-type=\"float\"><text:p>" + QByteArray::number(r) +
               "</text:p></table:table-cell><table:table-cell table:style-name=\"ce1\" office:value-type=\"date\" "
               "office:date-value=\"" +
               d.toString(Qt::ISODate).toLatin1() + "\" calcext:value-type=\"date\"><text:p>" +
               d.toString(QStringLiteral("dd/MM/yy")).toLatin1() +
               "</text:p></table:table-cell><table:table-cell office:value-type=\"boolean\" office:boolean-value=\"" +
               (r % 3 ? "true" : "false") + "\" calcext:value-type=\"boolean\"><text:p>" + (r % 3 ? "VERDADEIRO" : "FALSO") +
               "</text:p></table:table-cell><table:table-cell office:value-type=\"time\" office:time-value=\"PT" +
               QByteArray::number(r % 24).rightJustified(2, '0') + "H" + QByteArray::number(r % 60).rightJustified(2, '0') +
               "M00S\" calcext:value-type=\"time\"><text:p>" + QByteArray::number(r % 24).rightJustified(2, '0') + ":" +
               QByteArray::number(r % 60).rightJustified(2, '0') + "</text:p></table:table-cell></table:table-row>";
    }
    // Closes the table and the document opened in the prologue; the rows loop adds no unclosed
    // element.
    return xml + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

TEST(OdsRegression, CellOf300000CharactersImports) {
    QByteArray text;
    // Letters cycle A to Z, so any cut or shift of the text shows up as a mismatch against the
    // expected prefix.
    for (int i = 0; i < 300000; ++i) text += char('A' + i % 26);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "longa.ods", package(longCellContent(text)));
    // Reader 0 goes through importSpreadsheetFile and reader 1 calls importODSFile directly. Both
    // must build the same table from the same file.
    for (int reader = 0; reader < 2; ++reader) {
        DataTable t;
        if (reader == 0) importSpreadsheetFile(path, t);
        else importODSFile(path, t);
        ASSERT_EQ(t.recordCount(), 1);
        ASSERT_EQ(t.fieldCount(), 2);
        // The stored text is cut to kImportTextSize characters, so only that prefix is expected.
        // The text is ASCII, so the Latin-1 conversion keeps it exactly.
        EXPECT_EQ(t.textAt(0, 0), QString::fromLatin1(text.left(kImportTextSize)));
        EXPECT_EQ(t.numberAt(0, 1), 1.0);
    }
}

TEST(OdsRegression, HundredThousandDatesKeepTheirValues) {
    constexpr int kRows = 100000;
    QTemporaryDir dir;
    const QString path = writeFile(dir, "datas.ods", package(datesContent(kRows)));
    for (int reader = 0; reader < 2; ++reader) {
        DataTable t;
        // Each pass fills a fresh DataTable, so nothing from the first reader can satisfy the
        // second's checks.
        if (reader == 0) importSpreadsheetFile(path, t);
        else importODSFile(path, t);
        ASSERT_EQ(t.recordCount(), kRows);
        for (int r = 0; r < kRows; ++r) {
            ASSERT_EQ(t.numberAt(r, 0), r);
            // The cell shows a two-digit year, but a four-digit year is expected. That value can
            // only come from office:date-value and not from the shown text.
            ASSERT_EQ(t.textAt(r, 1), kFirstDay.addDays(r).toString(QStringLiteral("dd/MM/yyyy"))) << "row " << r;
            // Booleans import as numbers, with true as 1 and false as 0. For example, row 3
            // expects 0.0 because 3%3 is 0.
            ASSERT_EQ(t.numberAt(r, 2), r % 3 ? 1.0 : 0.0) << "row " << r;
            // Times come back as hh:mm:00, so row 25 expects "01:25:00". ASSERT stops at the first
            // wrong row, keeping the failure output to one row out of 100,000.
            ASSERT_EQ(t.textAt(r, 3), QStringLiteral("%1:%2:00").arg(r % 24, 2, 10, QLatin1Char('0')).arg(r % 60, 2, 10, QLatin1Char('0')))
                << "row " << r;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Created before the tests run and kept alive until they end, so every test runs with a Qt
    // application object in place.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The exit status is that of RUN_ALL_TESTS, which is 0 only when every test passes.
    return RUN_ALL_TESTS();
}
