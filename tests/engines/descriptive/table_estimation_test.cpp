/*
 * Tests the two table estimators: estimateParameters, which reports six confidence intervals for
 * one numeric field, and estimateDifferenceOfMeans, which splits a response by a two-level
 * classification field. Each test first loads a table with test::loadTable. A helper then runs the
 * estimator on table1() into a StringReportSink and keeps the outcome, the report text and, for
 * differences, the EditTexts handed on. Reports are checked whole through block and reportMatches,
 * or numerically through limits, which parses each bracketed interval back into numbers.
 */
#include "engines/descriptive/table_estimation.h"
#include "data/data_table.h"
#include "data/table1.h"
#include "numerics/report_sink.h"
#include "report_lines.h"
#include "support/dialog_driver.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::desc;
using quorel::test::col;
using quorel::test::crlf;
using quorel::test::hyphens;
using quorel::test::near;
using quorel::test::reportMatches;
using quorel::test::underscores;

namespace {

// A default Value; as a cell it counts as missing, and the estimators leave such values out, as
// the Z field of loadTrial shows.
const Value kMissing{};

// Treatment (text), response Y, a field Z with missing values, a numeric class and a constant.
void loadTrial() {
    const char* trat[] = {"A", "B", "A", "B", "A", "B", "A", "B", "B"};
    const double y[] = {12.1, 14.3, 11.8, 15.2, 13.7, 12.9, 16.4, 14.8, 15.9};
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 9; ++i)
        rows.push_back({QString(trat[i]), y[i], i % 3 == 0 ? kMissing : Value(double(i)), double(1 + i % 3), 7.5});
    test::loadTable({{"Trat", KindText}, {"Y", KindNumber}, {"Z", KindNumber}, {"Num", KindNumber}, {"K", KindNumber}},
                    rows);
}

struct Estimated {
    Outcome outcome;
    std::string report;
    std::optional<EditTexts> handed;
};

// field is a column index; alpha goes as text because the estimator parses it, so tests can pass
// malformed or out-of-range levels.
Estimated parameters(int field, const std::string& alpha = "0.05") {
    StringReportSink out;
    Estimated e;
    e.outcome = estimateParameters(table1(), field, alpha, out);
    e.report = out.text();
    return e;
}

Estimated difference(int classField, int field, const std::string& alpha = "0.05") {
    StringReportSink out;
    Estimated e;
    e.outcome = estimateDifferenceOfMeans(table1(), classField, field, alpha, out, &e.handed);
    e.report = out.text();
    return e;
}

// Rebuilds one interval block as the report lays it out: a hyphen rule, the label with the
// estimate in a 16-wide column, the sample size, the confidence in a 12-wide column, the heading,
// the bracketed limits with six decimals and a 1e-5 tolerance, and a closing rule.
std::string block(const std::string& label, const char* value, const char* n, long double lo, long double hi,
                  const char* confidence = "95.00") {
    return crlf({hyphens(), label + col(value, 16), "Tamanho da amostra:    " + col(n, 16),
                 "Coeficiente de Confiança (%): " + col(confidence, 12), "Intervalo de confiança: [LI; LS]",
                 "[" + near(lo, 16, 6, 1e-5) + "; " + near(hi, 16, 6, 1e-5) + "]", hyphens()});
}

// Limits of the blocks of a report, in order.
std::vector<std::pair<double, double>> limits(const std::string& report) {
    std::vector<std::pair<double, double>> out;
    // Each interval line starts with "\r\n[", so the lower limit begins three characters on and
    // ends at the next ';'. The upper limit runs from there to ']', and the search resumes past
    // the match, so limits come back in report order.
    for (std::size_t at = report.find("\r\n["); at != std::string::npos; at = report.find("\r\n[", at + 1)) {
        const std::size_t semi = report.find(';', at);
        // std::stod skips the column's leading blanks; "ilimitado" becomes HUGE_VAL. Any other
        // non-number, such as the "." placeholder, makes std::stod throw, so callers cut such
        // blocks off first.
        auto number = [](const std::string& t) { return t.find("ilimitado") != std::string::npos ? HUGE_VAL : std::stod(t); };
        out.emplace_back(number(report.substr(at + 3, semi - at - 3)), number(report.substr(semi + 1, report.find(']', semi) - semi - 1)));
    }
    return out;
}

} // namespace

// References: tests/engines/descriptive/data/table_estimation_oracle.R.
TEST(TableEstimation, SixIntervalsOfAField) {
    const std::vector<double> x = {12.1, 14.3, 11.8, 15.2, 13.7, 12.9, 16.4, 14.8};
    std::vector<std::vector<Value>> rows;
    for (double v : x) rows.push_back({v});
    test::loadTable({{"X", KindNumber}}, rows);
    const Estimated e = parameters(0);
    ASSERT_TRUE(e.outcome.computed);
    // Blocks in a fixed order that limits indexes throughout: 0 mean, 1 variance, 2 standard
    // deviation, 3 cv, 4 skewness, 5 kurtosis. The mean 13.9 is 111.2 / 8.
    const std::string expected =
        crlf({"    Estimação dos principais parâmetros ", underscores()}) +
        block("Média amostral:              ", "13.900000", "8", 12.5743634805074844L, 15.225636519492516L) +
        block("Variância amostral:          ", "2.514286", "8", 1.0991231556368746L, 10.415007387107527L) +
        block("Desvio padrão amostral:      ", "1.585650", "8", 1.0483907456844870L, 3.227229057118123L) +
        block("Coeficiente de variação(CV)(0, 1):", "0.114076", "8", 0.0751567108564201L, 0.235621451707921L) +
        block("Coeficiente de assimetria - Normal=0:", "0.096303", "8", -1.0855994313421116L, 1.278206073868539L) +
        block("Coeficiente de curtose- normal=3:", "1.899473", "8", 1.1840100908777969L, 3.948269523447270L) +
        crlf({underscores()});
    EXPECT_TRUE(reportMatches(e.report, expected));
}

TEST(TableEstimation, SmallSamplesConstantFieldAndLargeCoefficientOfVariation) {
    // n = 3: the skewness gets its interval, the kurtosis interval collapses to b + 1.5.
    test::loadTable({{"X", KindNumber}}, {{3.0}, {5.0}, {4.0}});
    auto l = limits(parameters(0).report);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_NEAR(l[4].first, -0.979982, 1e-6);
    EXPECT_EQ(l[5], std::make_pair(3.0, 3.0));

    // n = 2: both shape intervals collapse, the kurtosis one to b + 2.
    test::loadTable({{"X", KindNumber}}, {{3.0}, {5.0}});
    l = limits(parameters(0).report);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[4], std::make_pair(0.0, 0.0));
    EXPECT_EQ(l[5], std::make_pair(3.0, 3.0));

    // A mean near zero: |cv| > 1 and both limits equal cv.
    test::loadTable({{"X", KindNumber}}, {{-1.0}, {1.2}, {-0.9}, {1.0}});
    l = limits(parameters(0).report);
    ASSERT_EQ(l.size(), 6u);
    // -1, 1.2, -0.9, 1.0 have mean 0.075 and standard deviation about 1.187, so the cv is near
    // 15.8.
    EXPECT_EQ(l[3].first, l[3].second);
    EXPECT_GT(std::fabs(l[3].first), 1);

    // A constant field: zero variance, cv 0 with [0; 0]; the skewness and the kurtosis do not exist
    // and show the placeholder, with no interval. So at any scale and where the repeated value's
    // mean is no long double.
    for (const double k : {7.5, 0.1, 3e-200}) {
        test::loadTable({{"K", KindNumber}}, {{k}, {k}, {k}, {k}, {k}});
        const Estimated e = parameters(0);
        // Only the first four blocks are parsed, because the shape blocks print "." where limits
        // would stand.
        l = limits(e.report.substr(0, e.report.find("Coeficiente de assimetria")));
        ASSERT_EQ(l.size(), 4u);
        EXPECT_EQ(l[1], std::make_pair(0.0, 0.0));
        EXPECT_EQ(l[3], std::make_pair(0.0, 0.0));
        const std::string none = col(".", 16);
        for (const char* label : {"Coeficiente de assimetria - Normal=0:", "Coeficiente de curtose- normal=3:"})
            EXPECT_NE(e.report.find(crlf({label + none, "Tamanho da amostra:    " + col("5", 16),
                                          "Coeficiente de Confiança (%): " + col("95.00", 12),
                                          "Intervalo de confiança: [LI; LS]", "[" + none + "; " + none + "]"})),
                      std::string::npos)
                << e.report;
    }
}

// A significance level far below the last digit of 1 - alpha/2: the quantiles come from alpha/2
// itself (data/small_alpha_oracle.py); taken at 1 - alpha/2 they were made up.
TEST(TableEstimation, SignificanceLevelFarBelowTheLastDigitOfOne) {
    std::vector<std::vector<Value>> rows;
    for (double v : {12.1, 14.3, 11.8, 15.2, 13.7, 12.9, 16.4, 14.8}) rows.push_back({v});
    test::loadTable({{"X", KindNumber}}, rows);
    const Estimated e = parameters(0, "1e-20");
    ASSERT_TRUE(e.outcome.computed);
    const auto l = limits(e.report);
    ASSERT_EQ(l.size(), 6u);
    // The cv upper limit is unbounded, printed as "ilimitado" and so expected as HUGE_VAL.
    const std::pair<double, double> want[] = {
        {-880.9959306063648973396, 908.7959306063648971619}, {0.1581707445460751091986, 2756175.462447871995132},
        {0.3977068575547511340631, 1660.173323014158059728}, {0.02845912552948888913381, HUGE_VAL},
        {-5.533543549798516993654, 5.7261501923249466269},   {-4.017463320484504302687, 9.149742934809571409438}};
    for (std::size_t i = 0; i < 6; ++i) {
        // The relative part, 1e-15 of the value, gives the variance upper limit near 2.76e6 slack
        // beyond the absolute 5e-7.
        EXPECT_NEAR(l[i].first, want[i].first, 5e-7 + 1e-15 * std::fabs(want[i].first)) << i;
        // An infinite limit is only checked for being infinite, since inf minus inf is NaN and
        // EXPECT_NEAR would fail.
        if (std::isinf(want[i].second)) EXPECT_TRUE(std::isinf(l[i].second)) << i;
        else EXPECT_NEAR(l[i].second, want[i].second, 5e-7 + 1e-15 * std::fabs(want[i].second)) << i;
    }
}

// Values 1e15 + k/8 (data/offset_oracle.py): skewness and kurtosis formed about the mean.
TEST(TableEstimation, ShapeOfValuesFarFromZero) {
    std::vector<std::vector<Value>> rows;
    // Near 1e15 adjacent doubles are 0.125 apart, so every 1e15 + k is stored exactly and only the
    // estimator's arithmetic can lose the fraction.
    for (double k : {0.0, 0.125, 0.25, 0.5, 0.5, 0.625, 0.75, 1.0}) rows.push_back({1e15 + k});
    test::loadTable({{"X", KindNumber}}, rows);
    const Estimated e = parameters(0);
    EXPECT_NE(e.report.find("Coeficiente de assimetria - Normal=0:" + col("0.091367", 16)), std::string::npos) << e.report;
    EXPECT_NE(e.report.find("Coeficiente de curtose- normal=3:" + col("2.019896", 16)), std::string::npos) << e.report;
}

// The mean of 1e15 + k/8 and its limits (data/offset_oracle.py) have decimals no long double holds.
TEST(TableEstimation, MeanFarFromZeroAndItsLimits) {
    std::vector<std::vector<Value>> rows;
    // The offsets sum to 4.125, and 4.125 / 7 = 0.5892857..., the decimals expected after
    // 1000000000000000.
    for (double k : {0.0, 0.125, 0.375, 0.5, 0.75, 1.125, 1.25}) rows.push_back({1e15 + k});
    test::loadTable({{"X", KindNumber}}, rows);
    const Estimated e = parameters(0);
    EXPECT_NE(e.report.find("Média amostral:              1000000000000000.589286\r\n"), std::string::npos) << e.report;
    EXPECT_NE(e.report.find("[1000000000000000.147989; 1000000000000001.030582]"), std::string::npos) << e.report;
}

// From 1000 values on the estimation takes its chi-square quantiles from apinvqui2_wh
// (R: qchisq, data/table_estimation_oracle.R).
TEST(TableEstimation, ThousandValuesUseExactChiSquareQuantiles) {
    std::vector<std::vector<Value>> rows;
    // The values lie between 40 and 60. l[1] and l[3] are the variance and cv intervals.
    for (int i = 1; i <= 1000; ++i) rows.push_back({std::sin(double(i)) * 10 + 50});
    test::loadTable({{"X", KindNumber}}, rows);
    const auto l = limits(parameters(0).report);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_NEAR(l[1].first, 45.952949217038615, 5e-7);
    EXPECT_NEAR(l[1].second, 54.767476483220911, 5e-7);
    EXPECT_NEAR(l[3].first, 0.135442587142839, 5e-7);
    EXPECT_NEAR(l[3].second, 0.148123452369347, 5e-7);
}

TEST(TableEstimation, MissingValuesAreLeftOutAndAnInvalidLevelFallsBackToFivePercent) {
    loadTrial();
    // Z holds 1, 2, 4, 5, 7, 8 (three missing): mean 4.5 over six values.
    const Estimated e = parameters(2, "1.5");
    EXPECT_NE(e.report.find("Média amostral:              " + col("4.500000", 16) + "\r\nTamanho da amostra:    " +
                            col("6", 16) + "\r\nCoeficiente de Confiança (%): " + col("95.00", 12)),
              std::string::npos)
        << e.report;
    // estimationAlpha accepts 1 itself and a comma as decimal mark, but falls back to 0.05 on 0
    // and on "1.234,5".
    EXPECT_EQ(estimationAlpha("0.1"), 0.1L);
    EXPECT_EQ(estimationAlpha("1"), 1.0L);
    EXPECT_EQ(estimationAlpha("0"), 0.05L);
    EXPECT_EQ(estimationAlpha("0,1"), 0.1L);
    EXPECT_EQ(estimationAlpha("1.234,5"), 0.05L);

    // One value remains once the missing one is dropped: nothing is written and only the message
    // comes back.
    test::loadTable({{"X", KindNumber}}, {{2.0}, {kMissing}});
    const Estimated few = parameters(0);
    EXPECT_EQ(few.outcome.messages, std::vector<std::string>{"O valor deve n ser > 1"});
    EXPECT_TRUE(few.report.empty());
}

TEST(TableEstimation, DifferenceOfMeansByTheLevelsOfAClassification) {
    loadTrial();
    const Estimated e = difference(0, 1);
    ASSERT_TRUE(e.outcome.computed);
    ASSERT_TRUE(e.handed.has_value());
    // The first mean, 13.5, shows as 13.4999... because it comes from the stored doubles. Indices
    // 1 and 3 hold the two sample sizes and 6 the alpha text.
    EXPECT_EQ((*e.handed)[0], " 1.349999999999999955591E+0001");   // the mean of the stored doubles
    EXPECT_EQ((*e.handed)[1], col("4", 20));
    EXPECT_EQ((*e.handed)[3], col("5", 20));
    EXPECT_EQ((*e.handed)[6], "0.05");
    // Fc is the variance ratio 4.433333 / 1.267 = 3.499, with V1 = 4 - 1 and V2 = 5 - 1.
    const std::string head = crlf({
        "População 1 :A", "População 2 :B", hyphens(), "Estatísticas amostrais", hyphens(),
        "Pop.            Média        Variância  Tamanho da amostra", hyphens(),
        "  1 " + col("13.500000", 17) + " " + col("4.433333", 16) + "  " + col("4", 18),
        "  2 " + col("14.620000", 17) + " " + col("1.267000", 16) + "  " + col("5", 18), hyphens(), hyphens(),
        "Teste da hipótese de igualdade das variâncias populacionais (1 e 2)", hyphens(),
        "Fc=" + col("3.499", 16) + " V1=" + col("3", 12) + " V2=" + col("4", 12),
        "P(F* >" + col("3.499", 16) + ")=" + near(0.128846402764593L, 12, 4, 1e-4)});
    EXPECT_TRUE(reportMatches(e.report.substr(0, e.report.find("Ao nível")), head));
    const auto l = limits(e.report);
    // Pooled-variance interval first, then Welch. Both centre on m1 - m2 = 13.5 - 14.62 = -1.12,
    // e.g. (-3.6895 + 1.4495) / 2.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NEAR(l[0].first, -3.68950999661831, 2e-6);
    EXPECT_NEAR(l[0].second, 1.44950999661831, 2e-6);
    EXPECT_NEAR(l[1].first, -4.25767293621237, 2e-5);
    EXPECT_NEAR(l[1].second, 2.01767293621237, 2e-5);
}

// Two means that agree on their first 14 digits (data/offset_oracle.py): handed to the intervals
// with 12 digits they were one number, and the difference 0.
TEST(TableEstimation, DifferenceOfMeansFarFromZero) {
    // Means are 1e12 + 0.3125 for A and 1e12 + 0.125 for B. Multiples of 1/16 are exact at this
    // magnitude, so the difference is 0.1875.
    test::loadTable({{"G", KindText}, {"Y", KindNumber}},
                    {{QString("A"), 1e12 + 0.25}, {QString("B"), 1e12 + 0.0625}, {QString("A"), 1e12 + 0.375},
                     {QString("B"), 1e12 + 0.125}, {QString("B"), 1e12 + 0.1875}});
    const Estimated e = difference(0, 1);
    ASSERT_TRUE(e.outcome.computed);
    for (const std::string& piece : {"  1 " + col("1000000000000.312500", 17) + " ", "  2 " + col("1000000000000.125000", 17) + " ",
                                     "Estimativa por ponto de m1-m2: " + col("0.18750", 14),
                                     "[" + col("-0.022162", 16) + "; " + col("0.397162", 16) + "]",     // pooled variance
                                     "[" + col("-0.186062", 16) + "; " + col("0.561062", 16) + "]"})    // Welch
        EXPECT_NE(e.report.find(piece), std::string::npos) << piece << e.report;
}

TEST(TableEstimation, ClassificationWithOneOrThreeLevels) {
    loadTrial();
    // A single level: the second population shows the marker and its sample is empty.
    table1().first();
    for (int r = 0; r < table1().recordCount(); ++r) {
        table1().gotoRecord(r + 1);
        table1().setValue(0, QString("A"));
        table1().post();
    }
    Estimated e = difference(0, 1);
    EXPECT_EQ(e.report, crlf({"População 1 :A", "População 2 :-bu%$#@#!"}));
    EXPECT_EQ(e.outcome.messages, std::vector<std::string>{"Amostras insuficientes"});
    EXPECT_FALSE(e.handed.has_value());

    // A numeric class with the single level 2: the marker -999999 stands for the second
    // population.
    test::loadTable({{"C", KindNumber}, {"Y", KindNumber}}, {{2.0, 1.0}, {2.0, 2.0}, {kMissing, 3.0}});
    e = difference(0, 1);
    EXPECT_EQ(e.report, crlf({"População 1 :2", "População 2 :-999999"}));

    // The numeric class of the trial has the levels 1, 2 and 3.
    loadTrial();
    // Num takes 1, 2 and 3, so nothing is written and only the message comes back.
    e = difference(3, 1);
    EXPECT_EQ(e.outcome.messages, std::vector<std::string>{"Variável classificatória com mais de dois níveis"});
    EXPECT_TRUE(e.report.empty());
}

// References: tests/engines/descriptive/data/table_estimation_oracle.R. The cv of 1, 2, 3, 4, 10 is
// 0.883883: the expression under the root of the upper McKay limit is negative.
TEST(TableEstimation, CoefficientOfVariationWithoutUpperBound) {
    // 1, 2, 3, 4, 10 have mean 4 and variance (9 + 4 + 1 + 0 + 36) / 4 = 12.5, so cv = sqrt(12.5)
    // / 4 = 0.883883.
    test::loadTable({{"X", KindNumber}}, {{1.0}, {2.0}, {3.0}, {4.0}, {10.0}});
    const Estimated e = parameters(0);
    ASSERT_TRUE(e.outcome.computed);
    const std::size_t at = e.report.find("Coeficiente de variação(CV)(0, 1):");
    ASSERT_NE(at, std::string::npos);
    const std::string cvBlock = e.report.substr(at, e.report.find(hyphens(), at) - at);
    EXPECT_TRUE(reportMatches(
        cvBlock, crlf({"Coeficiente de variação(CV)(0, 1):" + near(0.883883476483184L, 16, 6),
                       "Tamanho da amostra:    " + col("5", 16), "Coeficiente de Confiança (%): " + col("95.00", 12),
                       "Intervalo de confiança: [LI; LS]",
                       "[" + near(0.438760722722099L, 16, 6, 1e-5) + "; " + col("ilimitado", 16) + "]"})))
        << cvBlock;
}

// Samples that cannot give the difference-of-means intervals: the report keeps the population
// lines, and the message says why.
TEST(TableEstimation, DifferenceOfMeansThatCannotBeComputedSaysWhy) {
    struct Case {
        std::vector<std::vector<Value>> rows;   // class, response
        std::string alpha;
        std::string message;
    };
    // Sample 1 holds one value, so both size and variance checks fail and their messages come as
    // one newline-joined string. An alpha of 2 is refused here, unlike the five percent fallback
    // of estimateParameters.
    const Case cases[] = {
        {{{1.0, 4.0}, {2.0, 5.0}, {2.0, 7.0}}, "0.05",
         "O tamanho da amostra 1 deve ser maior que 1\nA variância da amostra 1 deve ser maior que 0"},
        {{{1.0, 4.0}, {1.0, 6.0}, {2.0, 5.0}, {2.0, 5.0}}, "0.05", "A variância da amostra 2 deve ser maior que 0"},
        {{{1.0, 4.0}, {1.0, 6.0}, {2.0, 5.0}, {2.0, 8.0}}, "2", "O nível de significância deve estar entre 0 e 1"},
        {{{1.0, 4.0}, {1.0, 6.0}, {2.0, 5.0}, {2.0, 8.0}}, "0,0,5", "Valor inválido para o nível de significância"},
    };
    for (const Case& c : cases) {
        test::loadTable({{"C", KindNumber}, {"Y", KindNumber}}, c.rows);
        const Estimated e = difference(0, 1, c.alpha);
        EXPECT_FALSE(e.outcome.computed);
        EXPECT_EQ(e.outcome.messages, std::vector<std::string>{c.message}) << c.message;
        // The population lines stay and handed is set even when nothing is computed, unlike the
        // single-level case.
        EXPECT_EQ(e.report, crlf({"População 1 :1", "População 2 :2"}));
        EXPECT_TRUE(e.handed.has_value());
    }
}
