/*
 * Tests describeTypedSample, which turns typed strings into a listing of the sample, a frequency
 * table by Scott's rule and descriptive statistics. describe runs it into a StringReportSink and
 * keeps the returned flag, the report, the ClassTable and the SampleStatistics, so tests check
 * both the text and the numbers behind it. The expected tables follow one layout: width = range /
 * (classes - 1), first lower limit = minimum - width / 2. The first and last midpoints are
 * therefore the minimum and maximum.
 */
#include "engines/descriptive/typed_sample.h"
#include "numerics/report_sink.h"
#include "report_lines.h"

#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::desc;
using quorel::test::col;
using quorel::test::crlf;
using quorel::test::underscores;

namespace {

struct Described {
    bool done = false;
    std::string report;
    ClassTable table;
    SampleStatistics stats;
};

Described describe(const std::vector<std::string>& values) {
    Described d;
    StringReportSink out;
    d.done = describeTypedSample(values, out, d.table, &d.stats);
    d.report = out.text();
    return d;
}

std::vector<std::string> repeat(const std::string& v, int n) { return std::vector<std::string>(static_cast<std::size_t>(n), v); }

} // namespace

// Reference: tests/engines/descriptive/data/typed_sample_oracle.R, first sample.
TEST(TypedSample, ReportListsSampleScottTableAndStatistics) {
    // Range 12 - 2.5 = 9.5 over three classes gives width 4.75 and first lower limit 2.5 - 2.375 =
    // 0.125; the counts are 3, 6 and 1.
    const Described d = describe({"2.5", "3.1", "4.7", "5.0", "5.2", "6.8", "7.3", "8.9", "9.4", "12"});
    ASSERT_TRUE(d.done);
    // Each value prints in an 18-wide column after a blank, four to a line.
    auto v = [](const char* t) { return " " + col(t, 18); };
    auto cls = [](const char* li, const char* ls, const char* mid, const char* fo, const char* fr) {
        return col(li, 15) + " |---" + col(ls, 15) + col(mid, 15) + col(fo, 15) + col(fr, 15);
    };
    auto stat = [](const char* label, const char* value) { return std::string(label) + col(value, 18); };
    // Median and mode are grouped: median 4.875 + (5 - 3) / 6 × 4.75 = 6.458333, mode 4.875 + 3 /
    // (3 + 5) × 4.75 = 6.65625. 3 and 5 are the modal count less each neighbour's, and the cv is
    // in percent, 2.979355 / 6.49 × 100.
    const std::string expected = crlf({
        underscores(79),
        "                Amostra original ",
        underscores(),
        v("2.50000000") + v("3.10000000") + v("4.70000000") + v("5.00000000"),
        v("5.20000000") + v("6.80000000") + v("7.30000000") + v("8.90000000"),
        v("9.40000000") + v("12.00000000"),
        underscores(),
        "              distribuição de frequências - Critério de Scott(1974)",
        underscores(),
        "             LI                  LS    Ponto Médio            FOi           Fri",
        underscores(),
        cls("0.12500", "4.87500", "2.50000", "3.00000", "0.30000"),
        cls("4.87500", "9.62500", "7.25000", "6.00000", "0.60000"),
        cls("9.62500", "14.37500", "12.00000", "1.00000", "0.10000"),
        underscores(),
        "",
        "",
        underscores(),
        "      Estatísticas descritivas ",
        underscores(),
        "n:                    " + col("10", 18),
        stat("Média:                ", "6.490000"),
        stat("Variância:            ", "8.876556"),
        stat("Desvio padrão:        ", "2.979355"),
        stat("Coeficiente variação: ", "45.906855"),
        stat("Erro padrão da média: ", "0.942155"),
        stat("Coef. de assimetria:  ", "0.411046"),
        stat("Coef. de Curtose:     ", "2.242312"),
        stat("Mínimo:               ", "2.500000"),
        stat("Máximo:               ", "12.000000"),
        stat("Amplitude total:      ", "9.500000"),
        stat("Mediana:              ", "6.458333"),
        stat("Moda:                 ", "6.656250"),
        underscores(),
    });
    EXPECT_EQ(d.report, expected);
    EXPECT_DOUBLE_EQ(static_cast<double>(d.table.width), 4.75);
}

// Reference: typed_sample_oracle.R, second and third samples.
TEST(TypedSample, MedianAndModeFromTheClassTable) {
    struct Case {
        std::vector<std::string> values;
        double median, mode;
        std::vector<double> frequencies;
    };
    // First case: width 4, classes from -1, 3 and 7 hold 3, 6, 1, so median 3 + (5 - 3) / 6 × 4
    // and mode 3 + 3 / 8 × 4. Second case: the first class has no left neighbour, counted as 0, so
    // mode -1.375 + 4 / (4 + 2) × 4.75.
    const Case cases[] = {
        {{"1", "2", "2", "3", "3", "3", "4", "4", "5", "9"}, 4.333333333333333, 4.5, {3, 6, 1}},
        // Two classes share the highest frequency: the mode lies in the first.
        {{"1", "1.5", "2", "2.5", "5", "6", "9", "9.5", "10", "10.5"}, 5.75, 1.7916666666666665, {4, 2, 4}},
    };
    for (const Case& c : cases) {
        const Described d = describe(c.values);
        ASSERT_TRUE(d.done);
        EXPECT_NEAR(static_cast<double>(d.stats.median), c.median, 1e-12);
        EXPECT_NEAR(static_cast<double>(d.stats.mode), c.mode, 1e-12);
        ASSERT_EQ(d.table.classes.size(), c.frequencies.size());
        for (std::size_t j = 0; j < c.frequencies.size(); ++j)
            EXPECT_EQ(static_cast<double>(d.table.classes[j].frequency), c.frequencies[j]);
    }
}

// 5,8 5,2 6,1 5,9 6,4 5,5 6,0 5,7 as typed: three classes of width 0.6 with limits 4.9, 5.5, 6.1,
// 6.7, each closed on the left, so 5.5 opens the second class and 6.1 the third, though the third
// limit computed in binary (6.10000000000000031) lies above the 6.1 stored: counts 1, 5, 2, and the
// grouped median 293/50 and mode 409/70 from them (data/typed_sample_limits.py, fractions).
TEST(TypedSample, ValuesOnTheLimitsAsTyped) {
    // Traced: median 5.5 + (4 - 1) / 5 × 0.6 = 5.86, and mode 5.5 + 4 / (4 + 3) × 0.6 = 409 / 70.
    const Described d = describe({"5,8", "5,2", "6,1", "5,9", "6,4", "5,5", "6,0", "5,7"});
    ASSERT_TRUE(d.done);
    ASSERT_EQ(d.table.classes.size(), 3u);
    const double frequencias[] = {1, 5, 2};
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(static_cast<double>(d.table.classes[j].frequency), frequencias[j]) << j;
    EXPECT_NEAR(static_cast<double>(d.stats.median), 5.86, 1e-14);
    EXPECT_NEAR(static_cast<double>(d.stats.mode), 409.0 / 70, 1e-14);
    auto cls = [](const char* li, const char* ls, const char* mid, const char* fo, const char* fr) {
        return col(li, 15) + " |---" + col(ls, 15) + col(mid, 15) + col(fo, 15) + col(fr, 15) + "\r\n";
    };
    for (const std::string& linha : {cls("5.50000", "6.10000", "5.80000", "5.00000", "0.62500"),
                                     cls("6.10000", "6.70000", "6.40000", "2.00000", "0.25000"),
                                     "Mediana:              " + col("5.860000", 18) + "\r\n",
                                     "Moda:                 " + col("5.842857", 18) + "\r\n"})
        EXPECT_NE(d.report.find(linha), std::string::npos) << linha << d.report;
}

TEST(TypedSample, EqualValuesMakeOneNarrowClass) {
    for (const char* x : {"7.25", "0"}) {
        const Described d = describe(repeat(x, 6));
        ASSERT_TRUE(d.done);
        const long double v = std::strtold(x, nullptr);
        ASSERT_EQ(d.table.classes.size(), 1u);
        // Range zero gives the width 0.01, and the single class starts at v - 0.005.
        EXPECT_EQ(d.table.width, 0.01L);
        EXPECT_NEAR(static_cast<double>(d.table.classes[0].lower), static_cast<double>(v) - 0.005, 1e-15);
        EXPECT_EQ(d.table.classes[0].frequency, 6);
        EXPECT_EQ(d.stats.variance, 0);
        EXPECT_EQ(d.stats.cv, 0);
        EXPECT_EQ(d.stats.skewness, 0);
        EXPECT_EQ(d.stats.kurtosis, 0);
        EXPECT_NEAR(static_cast<double>(d.stats.median), static_cast<double>(v), 1e-12);
        EXPECT_NEAR(static_cast<double>(d.stats.mode), static_cast<double>(v), 1e-12);
    }
}

TEST(TypedSample, TwoValuesMakeTwoClassesCentredOnThem) {
    const Described d = describe({"3", "8"});
    ASSERT_TRUE(d.done);
    ASSERT_EQ(d.table.classes.size(), 2u);
    // The width is the whole range 8 - 3, so each class centres on one value.
    EXPECT_EQ(d.table.width, 5);
    EXPECT_EQ(d.table.classes[0].midpoint, 3);
    EXPECT_EQ(d.table.classes[1].midpoint, 8);
    EXPECT_EQ(d.table.classes[0].frequency, 1);
    EXPECT_EQ(d.table.classes[1].frequency, 1);
}

// Limits and mid points of 19 characters widen their columns, with a blank between numbers, and
// the heading moves with them.
TEST(TypedSample, ClassColumnsWidenToLargeValues) {
    // Width 1 gives limits such as 999999999999.50000, which take 19 characters with five
    // decimals.
    const Described d = describe({"1e12", "1000000000001"});
    ASSERT_TRUE(d.done);
    const std::string E = "\r\n";
    const std::string table = std::string(17, ' ') + "LI" + std::string(22, ' ') + "LS" + std::string(9, ' ') +
                              "Ponto Médio" + std::string(12, ' ') + "FOi" + std::string(11, ' ') + "Fri" + E +
                              std::string(80, '_') + E + " 999999999999.50000 |---1000000000000.50000 1000000000000.00000" +
                              "        1.00000        0.50000" + E + "1000000000000.50000 |---1000000000001.50000" +
                              " 1000000000001.00000        1.00000        0.50000" + E;
    EXPECT_NE(d.report.find(table), std::string::npos) << d.report;
}

TEST(TypedSample, WidelySpreadSampleIsCutToOneHundredClasses) {
    // Many equal values and one far away: the rule asks for far more than 100 classes.
    std::vector<std::string> values = repeat("0", 2000);
    values.push_back("1000000");
    const Described d = describe(values);
    ASSERT_TRUE(d.done);
    // The first class holds all 2000 zeros and the last the far value.
    EXPECT_EQ(d.table.classes.size(), 100u);
    EXPECT_EQ(static_cast<double>(d.table.classes.front().frequency), 2000);
    EXPECT_EQ(static_cast<double>(d.table.classes.back().frequency), 1);
}

TEST(TypedSample, FiveValuesTakeTwoLinesAndFewerThanTwoWriteNothing) {
    const Described d = describe({"1", "2", "3", "4", "5"});
    ASSERT_TRUE(d.done);
    const std::string listing = d.report.substr(0, d.report.find("\r\n" + underscores() + "\r\n              distrib"));
    // The fifth value wraps to a second line: nine blanks are the leading blank plus the padding
    // of the 18-wide column.
    EXPECT_NE(listing.find("4.00000000\r\n" + std::string(9, ' ') + "5.00000000"), std::string::npos) << listing;

    // With no value or one, the function returns false and writes nothing.
    for (const std::vector<std::string>& few : {std::vector<std::string>{}, std::vector<std::string>{"3"}}) {
        const Described none = describe(few);
        EXPECT_FALSE(none.done);
        EXPECT_TRUE(none.report.empty());
    }
}

TEST(TypedSample, NumbersTooLargeToHoldAreMissing) {
    // 1e5000 overflows to infinity: such a value is left out as missing, as is a text that is no number.
    const Described plain = describe({"2.5", "3.1", "4.7", "5.0"});
    // The overflowing strings and "nan" are dropped as missing, so the report equals that of the
    // four finite values.
    const Described mixed = describe({"2.5", "1e5000", "3.1", "4.7", "-1e5000", "5.0", "nan"});
    ASSERT_TRUE(mixed.done);
    EXPECT_EQ(mixed.report, plain.report);
    EXPECT_EQ(mixed.stats.n, 4);
    // Only one finite value left: nothing is computed.
    EXPECT_FALSE(describe({"1e5000", "7", "-1e9999"}).done);
}
