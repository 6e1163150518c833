/*
 * Unit tests of testFromSummary, which reads a tested parameter, the edit texts and the H0 text,
 * writes a CRLF report to a sink and returns an Outcome with a computed flag and messages. Reports
 * are compared whole through reportMatches, where col formats fixed-width columns and near stands
 * in for a number that only has to match its reference within a tolerance. Further tests cover
 * typedDifference, the refusal of numbers beyond file range or invalid, and a grid of extreme
 * inputs in which no report may show NaN or infinity.
 */
#include "descriptive/summary_tests.h"
#include "numerics/report_sink.h"
#include "report_lines.h"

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

// Pairs what testFromSummary returned with all the text it wrote.
struct Tested {
    Outcome outcome;
    std::string report;
};

// Uses a fresh sink on each call, so the report holds only this call's output.
Tested runTest(TestedParameter p, const EditTexts& edits, const std::string& h0) {
    StringReportSink out;
    Tested r;
    r.outcome = testFromSummary(p, edits, h0, out);
    r.report = out.text();
    return r;
}

// Formats a value in the 18-column field used by most result lines.
std::string v18(const char* text) { return col(text, 18); }

const std::string kNoReject = "Não existem evidências para rejeitar Ho ao nível de 5.00% de probabilidade";
// The two spaces before "de" are part of the expected text.
const std::string kReject = "Rejeita-se Ho ao nível de 5.00%  de probabilidade";

// Block written before the mean and proportion tests, but not before the variance test.
std::vector<std::string> bilateral() {
    return {underscores(), "Obs. Esse teste é bilateral!", "Para obter a significância do correspondente unilateral,",
            "divida o valor calculado do nível de significância por 2", underscores()};
}

// Ends each head line with CRLF, then appends the tail formatted by crlf.
std::string join(std::vector<std::string> head, std::initializer_list<std::string> tail) {
    std::string out;
    for (const auto& l : head) out += l + "\r\n";
    return out + crlf(tail);
}

} // namespace

// References: tests/descriptive/data/summary_oracle.R.
TEST(SummaryTests, MeanProportionAndVariance) {
    // Mean edits are mean, n, alpha and variance: tc = (10.8 - 10) / sqrt(4 / 20) = 0.8 / 0.447214
    // = 1.788854, and the probability is above 0.05, so H0 stands.
    Tested r = runTest(TestedParameter::Mean, {"10.8", "20", "0.05", "4"}, "10");
    EXPECT_TRUE(r.outcome.computed);
    EXPECT_TRUE(reportMatches(r.report, join(bilateral(), {
        "Tamanho da amostra:         " + col("20", 18), "Média da amostra:           " + v18("10.800000"),
        "Variância da amostra:       " + v18("4.000000"), "Teste da  hipótese: Ho: m = " + v18("10.000000"),
        "t calculado: tc =           " + v18("1.788854"),
        "Probabilidade:    P(t>|tc|)=" + near(0.0895945211195386L, 18, 6, 1e-12), kNoReject, underscores()})));

    // Proportion edits are y, n and alpha; p = 7 / 20 = 0.35, giving the same zc = -1.341641 as
    // the GUI test.
    r = runTest(TestedParameter::Proportion, {"7", "20", "0.05"}, "0.5");
    EXPECT_TRUE(reportMatches(r.report, join(bilateral(), {
        "Tamanho da amostra:         " + col("20", 18), "Obs. Hipóteses testadas via aproximação normal",
        "Proporção amostral:         " + v18("0.350000"), "Número de sucessos:         " + v18("7"),
        "Teste da  hipótese: Ho: p = " + v18("0.500000"), "z calculado. zc =           " + v18("-1.341641"),
        "Probabilidade:    P(z>|zc|)=" + near(0.17971249487900L, 18, 6, 1e-12), kNoReject, underscores()})));

    // X2 = (n - 1) s² / V0 = 19 * 4 / 2 = 38, above the upper limit of 32.85 (the 0.975 point of
    // chi-square with 19 degrees of freedom), so H0 is rejected.
    r = runTest(TestedParameter::Variance, {"4", "20", "0.05"}, "2");
    EXPECT_TRUE(reportMatches(r.report, crlf({
        underscores(), "Tamanho da amostra:         " + col("20", 18), "Variância amostral:         " + v18("4.000000"),
        "Teste da  hipótese: Ho: V = " + v18("2.000000"), "Contra   Ha: V diferente de " + v18("2.000000"),
        "Qui-quadrado calculado: X2c=" + v18("38.000000"),
        "Limite da região inferior de rejeição:" + near(8.90651648198797L, 18, 6, 1e-12),
        "Limite da região superior de rejeição:" + near(32.85232686172971L, 18, 6, 1e-12), kReject, underscores()})));
}

// Edits are m1, n1, m2, n2, v1, v2 and alpha. Fc = 9 / 4 = 2.25 with 14 and 11 degrees of freedom;
// pooled = (11 * 4 + 14 * 9) / 25 = 6.8; tc = 2 / sqrt(6.8 * (1/12 + 1/15)) = 1.980295; unpooled
// tc = 2 / sqrt(4/12 + 9/15) = 2.070197, which alone falls below 5%.
TEST(SummaryTests, DifferenceOfMeansWritesTheFTestAndBothTTests) {
    const Tested r = runTest(TestedParameter::DiffMeans, {"10", "12", "8", "15", "4", "9", "0.05"}, "0");
    ASSERT_TRUE(r.outcome.computed);
    const std::string expected = crlf({
        hyphens(), "Estatísticas amostrais", hyphens(), "Pop.            Média        Variância  Tamanho da amostra",
        hyphens(), "  1 " + col("10.000000", 17) + " " + col("4.000000", 16) + "  " + col("12", 18),
        "  2 " + col("8.000000", 17) + " " + col("9.000000", 16) + "  " + col("15", 18), hyphens(),
        hyphens(), "Teste da hipótese de igualdade das variâncias populacionais (1 e 2)", hyphens(),
        "Fc=" + col("2.250", 16) + " V1=" + col("14", 12) + " V2=" + col("11", 12),
        "P(F* >" + col("2.250", 16) + ")=" + near(0.0912645928256345L, 12, 4, 1e-12),
        "Ao nível de 5% de significância as variâncias podem ser consideradas iguais", hyphens(),
        "Situação em que as variâncias são consideradas homogêneas", hyphens(),
        "Estimativa por ponto de m1-m2: " + col("2.00000", 14), "Variância combinada (pooled): " + col("6.800000", 14),
        "Graus de liberdade:    " + col("25", 14), "Nível de significância: " + col("5.00000", 12) + "%",
        "Teste da  hipótese: Ho: m1-m2 = " + v18("0.000000"), "t calculado: tc =           " + v18("1.980295"),
        "Probabilidade:    P(t>|tc|)=" + near(0.0587768688059405L, 18, 6, 1e-12), kNoReject, hyphens(),
        "Situação em que as variâncias não são consideradas homogêneas", hyphens(),
        "Estimativa por ponto de m1-m2: " + col("2.00000", 14), "Graus de liberdade:    " + col("24", 14),
        "Nível de significância:" + col("5.00000", 12), "Teste da  hipótese: Ho: m1-m2 = " + v18("0.000000"),
        "t calculado: tc =           " + v18("2.070197"),
        "Probabilidade:    P(t>|tc|)=" + near(0.0493585212428918L, 18, 6, 1e-12), kReject, hyphens(),
    });
    EXPECT_TRUE(reportMatches(r.report, expected));
}

// With p0 equal to 0 or 1 the standard error under H0 is zero. A count that matches p0 exactly (0
// or 20 of 20) prints z = 0 with probability 1; any other count prints 999 with probability 0.
TEST(SummaryTests, ProportionUnderHypothesisZeroOrOne) {
    struct Case {
        const char *y, *p0, *z, *p;
    };
    const Case cases[] = {{"0", "0", "0.000000", "1.000000"}, {"3", "0", "999.000000", "0.000000"},
                          {"20", "1", "0.000000", "1.000000"}, {"19", "1", "999.000000", "0.000000"}};
    for (const Case& c : cases) {
        const Tested r = runTest(TestedParameter::Proportion, {c.y, "20", "0.05"}, c.p0);
        EXPECT_NE(r.report.find("z calculado. zc =           " + v18(c.z) + "\r\nProbabilidade:    P(z>|zc|)=" + v18(c.p)),
                  std::string::npos)
            << r.report;
    }
}

// Significance levels so small that 1 - alpha/2 rounds to 1, and typed means far from zero
// (data/small_alpha_oracle.py). The rejection limits of a variance come from alpha/2 itself; a
// probability of 1.87e-20 is above alpha = 1e-20 (from 1 minus the lower tail it would be 0, and
// H0 rejected); the distance of 1000000000000000.1 from 1e15 is 0.1 (from the typed numbers as
// long doubles, tc would be 3.161506).
TEST(SummaryTests, SmallSignificanceLevelsAndMeansFarFromZero) {
    // At alpha = 1e-20 the verdict line rounds the level to 0.00%.
    const std::string noReject = "Não existem evidências para rejeitar Ho ao nível de 0.00% de probabilidade";
    Tested r = runTest(TestedParameter::Variance, {"4", "20", "1e-20"}, "2");
    EXPECT_TRUE(reportMatches(r.report, crlf({
        underscores(), "Tamanho da amostra:         " + col("20", 18), "Variância amostral:         " + v18("4.000000"),
        "Teste da  hipótese: Ho: V = " + v18("2.000000"), "Contra   Ha: V diferente de " + v18("2.000000"),
        "Qui-quadrado calculado: X2c=" + v18("38.000000"),
        "Limite da região inferior de rejeição:" + near(0.06348788514292263861L, 18, 6, 1e-12),
        "Limite da região superior de rejeição:" + near(142.9375709784239780897L, 18, 6, 1e-12), noReject,
        underscores()})));

    // tc = 4.3 / sqrt(1 / 30) = 23.552; the probability prints as 0.000000, yet H0 is kept.
    r = runTest(TestedParameter::Mean, {"4.3", "30", "1e-20", "1"}, "0");
    EXPECT_TRUE(reportMatches(r.report, join(bilateral(), {
        "Tamanho da amostra:         " + col("30", 18), "Média da amostra:           " + v18("4.300000"),
        "Variância da amostra:       " + v18("1.000000"), "Teste da  hipótese: Ho: m = " + v18("0.000000"),
        "t calculado: tc =           " + near(23.55206997272214287865L, 18, 6, 1e-15),
        "Probabilidade:    P(t>|tc|)=" + v18("0.000000"), noReject, underscores()})));

    // tc = 0.1 / sqrt(0.01 / 10) = 0.1 / 0.0316228 = 3.162278.
    r = runTest(TestedParameter::Mean, {"1000000000000000.1", "10", "0.05", "0.01"}, "1e15");
    EXPECT_NE(r.report.find("t calculado: tc =           " + v18("3.162278")), std::string::npos) << r.report;
    // The typed mean as typed: one long double holds it as 1000000000000000.099976.
    EXPECT_NE(r.report.find("Média da amostra:           1000000000000000.100000\r\n"), std::string::npos) << r.report;
    EXPECT_TRUE(reportMatches(r.report.substr(r.report.find("Probabilidade")),
                              crlf({"Probabilidade:    P(t>|tc|)=" + near(0.0115079851659436641697L, 18, 6, 1e-12), kReject,
                                    underscores()})));

    // The second mean uses a comma as its decimal separator. The difference 0.2 less H0 0.1 gives
    // 0.1, and the standard error is sqrt(0.001 + 0.001) = 0.0447214, so tc = 2.236068. With equal
    // sizes and variances both sections give the same result.
    r = runTest(TestedParameter::DiffMeans, {"1000000000000000.3", "10", "1000000000000000,1", "10", "0.01", "0.01", "0.05"},
                "0.1");
    for (const char* mean : {"  1 1000000000000000.300000 ", "  2 1000000000000000.100000 "})
        EXPECT_NE(r.report.find(mean), std::string::npos) << mean << r.report;
    for (const char* at : {"Situação em que as variâncias são consideradas homogêneas",
                           "Situação em que as variâncias não são consideradas homogêneas"}) {
        // Takes from each section's t line up to the next hyphen rule.
        const std::size_t from = r.report.find("t calculado", r.report.find(at));
        EXPECT_TRUE(reportMatches(r.report.substr(from, r.report.find(hyphens(), from) - from),
                                  crlf({"t calculado: tc =           " + v18("2.236068"),
                                        "Probabilidade:    P(t>|tc|)=" + near(0.03824961451611385790677L, 18, 6, 1e-12),
                                        kReject})))
            << r.report;
    }
}

// Differences of typed numbers on their decimal digits, rounded once (hand values): whatever form
// the typed numbers take.
TEST(SummaryTests, TypedDifferencesAreExactBeforeTheirRounding) {
    // typedDifference(a, b, c) is a - b - c, and each expected value is exact.
    struct Case {
        const char *a, *b, *c;
        long double want;
    };
    // The cases cover commas, an empty text taken as zero, bare leading or trailing points,
    // spaces, signs and exponents, a result twice the largest double, and 1e-26, which survives
    // only if no operand is rounded first.
    const Case cases[] = {
        {"1000000000000000.1", "1e15", "0", 0.1L},
        {"1000000000000000.3", "1000000000000000,1", "0.1", 0.1L},
        {"1,5", "0.5", "", 1},
        {".5", "5.", "0", -4.5L},
        {" +2.5e1 ", "-1E-1", "0", 25.1L},
        {"1.7976931348623157e308", "-1.7976931348623157e308", "0", 3.5953862697246314e308L},
        {"0.30000000000000000000000001", "0.1", "0.2", 1e-26L},
    };
    for (const Case& c : cases) EXPECT_EQ(typedDifference(c.a, c.b, c.c), c.want) << c.a << " - " << c.b << " - " << c.c;
}

// What a data file cannot hold is refused, naming the field, the value under H0 among them.
TEST(SummaryTests, NumbersNoDataFileHoldsAreRefusedByName) {
    using quorel::test::beyondFileRange;
    // Each case holds one field beyond file range: nothing is computed, nothing is written, and
    // the one message names that field and its text.
    struct Case {
        TestedParameter p;
        EditTexts edits;
        std::string h0;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {TestedParameter::DiffMeans, {"5", "20", "6", "20", "1e2500", "1", "0.05"}, "0",
         {beyondFileRange("Variância da amostra 1", "1e2500")}},
        {TestedParameter::Mean, {"10", "20", "0.05", "4"}, "-1e309", {beyondFileRange("Ho: Parâmetro igual a", "-1e309")}},
        {TestedParameter::Variance, {"1e-999", "20", "0.05"}, "2", {beyondFileRange("Variância amostral", "1e-999")}},
        {TestedParameter::Proportion, {"7", "20", "2e-324"}, "0.5", {beyondFileRange("Nível de significância", "2e-324")}},
        {TestedParameter::DiffMeans, {"5", "20", "6", "20", "1", "1", "0.05"}, "1e4000",
         {beyondFileRange("Ho: Diferença de médias igual a", "1e4000")}},
    };
    for (const Case& c : cases) {
        const Tested r = runTest(c.p, c.edits, c.h0);
        EXPECT_FALSE(r.outcome.computed);
        EXPECT_EQ(r.outcome.messages, c.messages);
        EXPECT_TRUE(r.report.empty());
    }
}

// Whatever a data file can hold, no report shows a number that is not one.
TEST(SummaryTests, ExtremeInputsNeverPrintNanOrInf) {
    // 4 alphas × 2 sizes × 6 reals × 3 H0 values, each with 3 variances × 3 checks plus one
    // proportion check, give 1440 calls.
    const char* reals[] = {"0", "5e-324", "1", "1e300", "1.7976931348623157e308", "-1.7976931348623157e308"};
    const char* sizes[] = {"2", "1000000000"};
    const char* alphas[] = {"5e-324", "1e-20", "0.05", "0.999999999"};
    int computed = 0;
    auto check = [&](TestedParameter p, const EditTexts& e, const std::string& h0) {
        const Tested r = runTest(p, e, h0);
        computed += r.outcome.computed;
        // "inf " carries a space so that it does not match "inferior" in the variance test's
        // rejection-limit lines.
        for (const char* bad : {"Nan", "Inf", "nan", "inf "})
            EXPECT_EQ(r.report.find(bad), std::string::npos) << e[0] << " " << e[1] << " " << e[2] << " " << h0 << "\n"
                                                             << r.report;
    };
    for (const char* a : alphas)
        for (const char* n : sizes)
            for (const char* x : reals)
                for (const char* h0 : {"0", "1", "-1.7976931348623157e308"}) {
                    for (const char* v : {"5e-324", "1", "1.7976931348623157e308"}) {
                        check(TestedParameter::Mean, {x, n, a, v}, h0);
                        check(TestedParameter::Variance, {v, n, a}, x);
                        // The diff-means edits reuse h0 as the second mean, with n2 = 2 and a
                        // second variance of 1; H0 itself is 0.
                        check(TestedParameter::DiffMeans, {x, n, h0, "2", v, "1", a}, "0");
                    }
                    // A count of 1 with the real under test as p0, so most of these are refused.
                    check(TestedParameter::Proportion, {"1", n, a}, x);
                }
    // At least 500 computed results, so the sweep checks reports rather than mostly refusals.
    EXPECT_GT(computed, 500);
}

// Each case breaks one rule, such as a zero or negative variance, a size of 1, an empty or
// non-numeric H0, p0 above 1, y above n, or alpha of 1. Each gets its parameter's single message
// and writes nothing.
TEST(SummaryTests, InvalidInputShowsOneMessageAndWritesNothing) {
    using P = TestedParameter;
    struct Case {
        P p;
        EditTexts edits;
        std::string h0, message;
    };
    const std::string mean = "Valores inválidos de médias, n, variâncias...";
    const std::string prop = "Valores inválidos de y, n...";
    const std::string var = "Valores inválidos da variância, n...";
    const std::string diff = "Valores inválidos de médias, variâncias, n1, n2...";
    const Case cases[] = {
        {P::Mean, {"10", "20", "0.05", "0"}, "10", mean},
        {P::Mean, {"10", "1", "0.05", "4"}, "10", mean},
        {P::Mean, {"10", "20", "0.05", "4"}, "", mean},
        {P::Proportion, {"7", "20", "0.05"}, "1.5", prop},
        {P::Proportion, {"21", "20", "0.05"}, "0.5", prop},
        {P::Proportion, {"7", "20", "1"}, "0.5", prop},
        {P::Variance, {"4", "20", "0.05"}, "0", var},
        {P::Variance, {"-4", "20", "0.05"}, "2", var},
        {P::DiffMeans, {"10", "12", "8", "15", "4", "0", "0.05"}, "0", diff},
        {P::DiffMeans, {"10", "12", "8", "1", "4", "9", "0.05"}, "0", diff},
        {P::DiffMeans, {"10", "12", "8", "15", "4", "9", "0.05"}, "a", diff},
    };
    for (const Case& c : cases) {
        const Tested r = runTest(c.p, c.edits, c.h0);
        EXPECT_FALSE(r.outcome.computed);
        EXPECT_EQ(r.outcome.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(r.report.empty());
    }
}
