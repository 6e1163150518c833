#include "designs/field_book.h"
#include "numerics/progress.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "support/scripted_progress.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quorel;
using namespace quorel::designs;

namespace {

// A table of one numeric field "v" holding the given values.
void oneField(DataTable& t, const std::vector<double>& values) {
    DataTable::Contents c;
    FieldDef d;
    d.name = d.label = QStringLiteral("v");
    c.fields.push_back(d);
    DataTable::Column col;
    col.num = values;
    col.null.assign(values.size(), 0);
    c.columns.push_back(std::move(col));
    c.rowCount = values.size();
    c.states.assign(values.size(), DataTable::RowState::Inserted);
    for (std::size_t r = 0; r < values.size(); ++r) c.orders.push_back(static_cast<std::int32_t>(r));
    t.load(std::move(c));
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

} // namespace

// Factor names become field names in upper case by the locale's rules, accented letters
// included, and at most 30 bytes long, cut where a character begins.
TEST(FactorFieldName, UpperCaseOfEveryLetterWithinThirtyBytes) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const struct {
        const char *typed, *field;
    } cases[] = {
        {"Adubação", "ADUBAÇÃO"},
        {"época de plantio", "ÉPOCA DE PLANTIO"},
        {"dose", "DOSE"},
        {"adubação nitrogenada em cobertura", "ADUBAÇÃO NITROGENADA EM COBE"},   // 35 bytes, cut to 30
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaç", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},      // Ç would end at byte 31
    };
    for (const auto& c : cases) {
        const QString field = factorFieldName(QString::fromUtf8(c.typed));
        EXPECT_EQ(field, QString::fromUtf8(c.field)) << c.typed;
        EXPECT_LE(field.toUtf8().size(), 30) << c.typed;
    }
    QLocale::setDefault(before);
}

// Plot values are written as "%7.0f" writes them (expected texts from tests/designs/data/field_book_values.R),
// whole numbers included, which take a faster road.
TEST(FieldBookValues, WrittenAsPrintfWritesThem) {
    const std::vector<double> v = {1, 12345, -7, -0.0, 2.5, 3.5, -2.5, 1e15, 123456789012, 0.4999};
    const char* expected[] = {"      1", "  12345", "     -7", "     -0", "      2", "      4", "     -2",
                              "1000000000000000", "123456789012", "      0"};
    DataTable t;
    oneField(t, v);
    for (int r = 0; r < static_cast<int>(v.size()); ++r)
        EXPECT_EQ(fmtPlotValue(t, r, 0, 7), std::string(expected[r]) + " ") << "row " << r;
}

// A long field book reports its progress and stops where the user asks; a short one reports nothing.
TEST(FieldBookProgress, LongBookReportsProgressAndStops) {
    const FieldBookPage page{"titulo", "Parcela", 2};
    auto rowText = [](const DataTable& t, int row) { return fmtPlotValue(t, row, 0, 7); };
    const std::string cells = "|      |      |\r\n";
    DataTable shortTable, longTable;
    oneField(shortTable, std::vector<double>(kLongFieldBook - 1, 1.0));
    oneField(longTable, std::vector<double>(kLongFieldBook, 1.0));

    test::ScriptedProgress quiet;
    {
        test::ScopedProgress installed(quiet);
        StringReportSink out;
        page.rows(shortTable, out, rowText);
        EXPECT_EQ(count(out.text(), cells), static_cast<std::size_t>(kLongFieldBook - 1));
    }
    EXPECT_TRUE(quiet.labels.empty());

    test::ScriptedProgress shown;
    {
        test::ScopedProgress installed(shown);
        StringReportSink out;
        page.rows(longTable, out, rowText);
        EXPECT_EQ(count(out.text(), cells), static_cast<std::size_t>(kLongFieldBook));
    }
    EXPECT_EQ(shown.labels, std::vector<std::string>{"Escrevendo o caderno de campo"});
    EXPECT_EQ(shown.totals, std::vector<std::int64_t>{kLongFieldBook});
    EXPECT_EQ(shown.ends, 1);

    test::ScriptedProgress stopping;
    stopping.stopAtCall = 3;
    test::ScopedProgress installed(stopping);
    StringReportSink out;
    EXPECT_THROW(page.rows(longTable, out, rowText), OperationCancelled);
    EXPECT_EQ(count(out.text(), cells), 2048u);   // the third step, at row 2048, stops it
    EXPECT_EQ(stopping.ends, 1);
}
