// The run over the data table: which records form each sample, the level groups, the headings.
#include "data/data_table.h"
#include "engines/descriptive/descriptive_table_driver.h"
#include "engines/descriptive/level_files.h"
#include "numerics/report_sink.h"
#include "support/scripted_progress.h"
#include "support/scripted_prompts.h"

#include <clocale>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace quorel::desc {
namespace {

using Cell = std::variant<std::monostate, double, QString>;

// A table of the given fields (kind per field) and rows.
void fill(DataTable& t, const std::vector<std::pair<QString, int>>& fields, const std::vector<std::vector<Cell>>& rows) {
    // Rebuilds the table from scratch: it closes it, drops the old field definitions, gives text
    // fields a width of 40 and number fields 0, creates the table, then appends and posts one
    // record per row.
    t.close();
    t.clearFieldDefs();
    for (const auto& [name, kind] : fields) t.addFieldDef(name, kind, kind == KindText ? 40 : 0);
    t.createTable();
    for (const auto& row : rows) {
        t.append();
        for (std::size_t f = 0; f < row.size(); ++f) {
            // Only double and QString cells are written; a monostate cell is skipped, so that
            // field stays null in the record, which is how N marks a missing value.
            if (std::holds_alternative<double>(row[f])) t.setValue(static_cast<int>(f), std::get<double>(row[f]));
            else if (std::holds_alternative<QString>(row[f])) t.setValue(static_cast<int>(f), std::get<QString>(row[f]));
        }
        t.post();
    }
}

// The empty cell, written N in the rows below, for a null value.
const Cell N{};

// The headings, sample sizes and means the run reports, in report order.
std::vector<std::string> headingsAndN(const std::string& text) {
    // Walks the report line by line, each line ending in "\r\n". It keeps the headings, the level
    // lines, the empty-sample message, the sample size and the arithmetic mean, and cuts the last
    // two down to their final space-separated token, e.g. "n:4" and "mean:3.75".
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = text.find("\r\n", pos)) != std::string::npos) {
        // Looks back for the previous line break; when there is none, the line starts at offset 0.
        const std::size_t start = text.rfind("\r\n", pos - 1);
        const std::string line = text.substr(start == std::string::npos ? 0 : start + 2,
                                              pos - (start == std::string::npos ? 0 : start + 2));
        if (line.rfind("Variável", 0) == 0 || line.rfind("by ", 0) == 0 || line.rfind("Nível", 0) == 0 ||
            line.rfind("n:", 0) == 0 || line.rfind("média aritmética", 0) == 0 || line.rfind("Nenhum", 0) == 0)
            out.push_back(line.rfind("n:", 0) == 0       ? "n:" + line.substr(line.find_last_of(' ') + 1)
                          : line.rfind("média", 0) == 0 ? "mean:" + line.substr(line.find_last_of(' ') + 1)
                                                          : line);
        // Skips the break just found so the next search moves on to the following line.
        pos += 2;
    }
    return out;
}

// Records 3 to 7 are c..g, with peso 7, 1, null, 5 and 2. The null is left out, giving n 4, mean
// 15/4 = 3.75 and minimum 1. The text field nome is chosen too but gets no heading.
TEST(DescriptiveTableRun, RangeSkipsNullsAndTextFields) {
    DataTable t;
    fill(t, {{"nome", KindText}, {"peso", KindNumber}},
         {{QString("a"), 9.0}, {QString("b"), 8.0}, {QString("c"), 7.0}, {QString("d"), 1.0},
          {QString("e"), N}, {QString("f"), 5.0}, {QString("g"), 2.0}, {QString("h"), 100.0}});
    DescriptiveRun run;
    run.options.decimals = 2;
    run.fields = {0, 1};
    run.firstObs = 3;
    run.lastObs = 7;
    StringReportSink out;
    test::ScriptedPrompts prompts;
    runDescriptiveTable(t, run, out, prompts);
    EXPECT_EQ(headingsAndN(out.text()), (std::vector<std::string>{"Variável  analisada peso", "n:4", "mean:3.75"}));
    EXPECT_NE(out.text().find("mínimo:                                                  1.00"), std::string::npos);
    // The run must hand the table's controls back when it ends normally.
    EXPECT_FALSE(t.controlsDisabled());
    // Half-way first records round to even: 2.5 starts at record 2.
    run.firstObs = 2.5;
    run.lastObs = 1000;
    out.clear();
    runDescriptiveTable(t, run, out, prompts);
    EXPECT_EQ(headingsAndN(out.text())[1], "n:6");
}

// With grupo as the class field, its levels come out ascending as 1, 2, 2.5. The row whose class
// is null (y 1000) belongs to no level. Level 2.5 has only a null y, so it prints the empty-sample
// message. The class field itself is not analysed.
TEST(DescriptiveTableRun, LevelsInOrderWithoutMissingClassesAndWithoutTheClassField) {
    DataTable t;
    fill(t, {{"grupo", KindNumber}, {"y", KindNumber}},
         {{2.0, 10.0}, {1.0, 1.0}, {2.0, 30.0}, {N, 1000.0}, {1.0, 3.0}, {2.5, N}});
    DescriptiveRun run;
    run.options.decimals = 1;
    run.fields = {0, 1};
    run.byLevels = true;
    run.classField = 0;
    StringReportSink out;
    test::ScriptedPrompts prompts;
    // The C numeric locale makes the level print as "2.5" with a point.
    std::setlocale(LC_NUMERIC, "C");
    runDescriptiveTable(t, run, out, prompts);
    EXPECT_EQ(headingsAndN(out.text()),
              (std::vector<std::string>{"Variável  analisada y", "by variável: grupo", "Nível: 1", "n:2", "mean:2.0",
                                        "Variável  analisada y", "by variável: grupo", "Nível: 2", "n:2", "mean:20.0",
                                        "Variável  analisada y", "by variável: grupo", "Nível: 2.5",
                                        "Nenhum valor não nulo nesta amostra: nada a analisar."}));
}

// Text levels are ordered by their bytes and compared only on their first 30 bytes. longA and
// longB therefore merge into one level shown as thirty x's, and the codes follow the sorted order
// a, ab, b, x...
TEST(DescriptiveTableRun, TextLevelsCompareBytesOfTheirFirstThirtyBytes) {
    DataTable t;
    const QString longA = QString(30, 'x') + "A", longB = QString(30, 'x') + "B";
    fill(t, {{"c", KindText}, {"y", KindNumber}},
         {{QString("b"), 1.0}, {QString("a"), 2.0}, {QString("ab"), 3.0}, {N, 4.0}, {QString("a"), N},
          {longA, 6.0}, {longB, 7.0}, {QString("a"), 8.0}});
    const LevelCoding coding = levelCoding(t, 0);
    ASSERT_EQ(coding.levels.size(), 4u);
    EXPECT_EQ(coding.levels[0].text, "a");
    EXPECT_EQ(coding.levels[1].text, "ab");
    EXPECT_EQ(coding.levels[2].text, "b");
    EXPECT_EQ(coding.levels[3].text, std::string(30, 'x'));
    const auto none = LevelCoding::kNoLevel;
    EXPECT_EQ(std::vector<std::uint32_t>(coding.code.begin(), coding.code.end()),
              (std::vector<std::uint32_t>{2, 0, 1, none, 0, 3, 3, 0}));
    // The values of a level in table order; a missing value is left out.
    const LevelSamples s = levelSamples(t, 1, coding);
    EXPECT_EQ(std::vector<std::size_t>(s.start.begin(), s.start.end()), (std::vector<std::size_t>{0, 2, 3, 4, 6}));
    EXPECT_EQ(std::vector<double>(s.values.begin(), s.values.end()), (std::vector<double>{2, 8, 3, 1, 6, 7}));
}

// A long table is coded and gathered in parts, one per core: the levels and every level's values
// in table order are those of a stable sort of the rows on their levels. -0 and 0 are one level.
TEST(DescriptiveTableRun, LevelsOfALongTableAreThoseOfAStableSort) {
    // Runs once with numeric levels and once with text levels. There are 300000 rows over 37
    // levels; about 1 in 50 class cells and 1 in 40 y cells are null. Each y is its row index, so
    // the order of the gathered values can be checked.
    for (const bool textLevels : {false, true}) {
        DataTable t;
        DataTable::Contents c;
        FieldDef g, y;
        g.name = g.label = "g";
        g.kind = textLevels ? KindText : KindNumber;
        g.size = 40;
        y.name = y.label = "y";
        c.fields = {g, y};
        const std::size_t rows = 300000;
        DataTable::Column gc, yc;
        gc.null.assign(rows, 0);
        yc.null.assign(rows, 0);
        yc.num.resize(rows);
        if (textLevels) gc.text.resize(rows);
        else gc.num.resize(rows);
        std::mt19937 gen(3);
        std::vector<std::pair<std::string, double>> keyed;   // (level as sorted, value) of rows with both
        for (std::size_t r = 0; r < rows; ++r) {
            // Three draws per row, in a fixed order. Reordering them changes the data but not what
            // is checked.
            const int level = static_cast<int>(gen() % 37);
            gc.null[r] = gen() % 50 == 0;
            yc.null[r] = gen() % 40 == 0;
            yc.num[r] = static_cast<double>(r);
            if (textLevels) gc.text[r] = QString("nível %1").arg(level);
            // Small whole numbers, other numbers and -0 beside 0.
            else gc.num[r] = level == 0 ? (r % 2 ? -0.0 : 0.0) : level % 3 == 0 ? level : level % 3 == 1 ? level - 18.5 : level * 1e6;
        }
        c.columns = {gc, yc};
        c.rowCount = rows;
        // Loads the columns directly, with each row marked Inserted, instead of appending rows one
        // at a time.
        c.states.assign(rows, DataTable::RowState::Inserted);
        c.orders.resize(rows);
        t.load(std::move(c));
        struct Row {
            std::string text;
            double number;
            double y;
        };
        std::vector<Row> expected;
        // The oracle keeps the rows where both cells are non-null and stable-sorts them by level.
        // Since -0.0 < 0.0 is false, those rows keep their table order, as one level should.
        for (int r = 0; r < static_cast<int>(rows); ++r)
            if (!t.isNullAt(r, 0) && !t.isNullAt(r, 1))
                expected.push_back({t.textAt(r, 0).toStdString(), textLevels ? 0 : t.numberAt(r, 0), t.numberAt(r, 1)});
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const Row& a, const Row& b) { return textLevels ? a.text < b.text : a.number < b.number; });
        const LevelCoding coding = levelCoding(t, 0);
        // 37 distinct level values, with -0 and 0 counted once, must give 37 levels.
        ASSERT_EQ(coding.levels.size(), 37u);
        const LevelSamples s = levelSamples(t, 1, coding);
        ASSERT_EQ(s.values.size(), expected.size());
        // Both s.values and expected follow the sorted order, so the same index i selects the same
        // row in each.
        for (std::size_t lv = 0; lv < coding.levels.size(); ++lv)
            for (std::size_t i = s.start[lv]; i < s.start[lv + 1]; ++i) {
                ASSERT_EQ(s.values[i], expected[i].y) << "level " << lv << " position " << i;
                if (textLevels) ASSERT_EQ(coding.levels[lv].text, expected[i].text);
                else ASSERT_EQ(coding.levels[lv].number, expected[i].number);
            }
    }
}

// A one-row table of 60 or 61 number fields. At 60 the run by levels goes on without a prompt. At
// 61 it shows tooManyFieldsMessage, writes nothing, and still restores the controls.
TEST(DescriptiveTableRun, SixtyOneFieldsRefuseTheRunByLevels) {
    for (int fields : {60, 61}) {
        DataTable t;
        std::vector<std::pair<QString, int>> defs;
        std::vector<Cell> row;
        for (int f = 0; f < fields; ++f) {
            defs.push_back({QString("v%1").arg(f), KindNumber});
            row.push_back(1.0 + f);
        }
        fill(t, defs, {row});
        DescriptiveRun run;
        run.fields = {1};
        run.byLevels = true;
        StringReportSink out;
        test::ScriptedPrompts prompts;
        runDescriptiveTable(t, run, out, prompts);
        if (fields == 60) {
            EXPECT_TRUE(prompts.asked.empty());
            EXPECT_NE(out.text().find("Nível: 1"), std::string::npos);
        } else {
            ASSERT_EQ(prompts.messages(), QStringList{tooManyFieldsMessage()});
            EXPECT_TRUE(out.text().empty());
        }
        EXPECT_FALSE(t.controlsDisabled());
    }
}

// A table of a million records: every analysis of a field runs beside the progress window, which
// is asked whether to go on while the field's values are sorted and tested, not only between
// fields; a stop ends the run with the table's controls back, before the field's report.
TEST(DescriptiveTableRun, LongRunAnswersTheProgressWindowAndCanBeStopped) {
    // A million rows in two number fields, each value a whole number below 100000 divided by 7.
    DataTable t;
    DataTable::Contents c;
    FieldDef a, b;
    a.name = a.label = "a";
    b.name = b.label = "b";
    a.kind = b.kind = KindNumber;
    c.fields = {a, b};
    const std::size_t rows = 1000000;
    DataTable::Column ac, bc;
    std::mt19937 gen(5);
    for (DataTable::Column* col : {&ac, &bc}) {
        col->null.assign(rows, 0);
        col->num.resize(rows);
        for (double& v : col->num) v = static_cast<double>(gen() % 100000) / 7;
    }
    c.columns = {ac, bc};
    c.rowCount = rows;
    c.states.assign(rows, DataTable::RowState::Inserted);
    c.orders.resize(rows);
    t.load(std::move(c));
    DescriptiveRun run;
    run.fields = {0, 1};
    run.lastObs = static_cast<long double>(rows);
    // Every optional analysis is on, so each field is sorted and tested, which is where the
    // progress window is asked mid-field.
    run.options.percentiles = run.options.normality = run.options.meanTests = run.options.wilcoxon = true;
    run.options.frequencyTable = true;
    test::ScriptedPrompts prompts;
    {
        test::ScriptedProgress progress;
        test::ScopedProgress installed(progress);
        StringReportSink out;
        runDescriptiveTable(t, run, out, prompts);
        EXPECT_EQ(progress.labels, std::vector<std::string>{"Calculando as estatísticas descritivas"});
        // 1000 steps per field times two fields.
        EXPECT_EQ(progress.totals, std::vector<std::int64_t>{2000});   // thousandths of a field
        // More calls than the two per-field updates show that the window is also asked during a
        // field's analyses.
        EXPECT_GT(progress.calls, 2);   // asked during the analyses of a field, besides once a field
        EXPECT_EQ(progress.ends, 1);
        EXPECT_NE(out.text().find("Variável  analisada b"), std::string::npos);
    }
    test::ScriptedProgress stopping;
    // The second call to the window answers stop. The run must raise OperationCancelled, give the
    // controls back and leave out the field's basic statistics report.
    stopping.stopAtCall = 2;
    test::ScopedProgress installed(stopping);
    StringReportSink out;
    EXPECT_THROW(runDescriptiveTable(t, run, out, prompts), OperationCancelled);
    EXPECT_FALSE(t.controlsDisabled());
    EXPECT_EQ(out.text().find("Estatísticas  descritivas básicas"), std::string::npos) << out.text();
}

// With no field chosen, and then with the table closed, the run writes nothing at all.
TEST(DescriptiveTableRun, NothingWithoutAnOpenTableOrAChosenField) {
    DataTable t;
    fill(t, {{"y", KindNumber}}, {{1.0}});
    DescriptiveRun run;
    run.lastObs = 1;
    StringReportSink out;
    test::ScriptedPrompts prompts;
    runDescriptiveTable(t, run, out, prompts);
    t.close();
    run.fields = {0};
    runDescriptiveTable(t, run, out, prompts);
    EXPECT_TRUE(out.text().empty());
}

} // namespace
} // namespace quorel::desc
