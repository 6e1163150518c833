/*
 * Tests estimateFromSummary, which reads the typed edit texts for one EstimatedParameter and
 * either writes confidence-interval blocks to a report sink or returns refusal messages and writes
 * nothing. Every test goes through estimate(), which captures both the outcome and the report
 * text. Expected reports are built from crlf, col and near, so that approximated limits become
 * tolerance marks for reportMatches. Where only the limits matter, they are parsed back out of
 * each "[LI; LS]" line. The cases cover mean, variance, standard deviation, CV, the eight
 * proportion intervals and the difference of two means, plus tiny significance levels, extreme
 * values and refused input.
 */
#include "engines/descriptive/summary_intervals.h"
#include "numerics/report_sink.h"
#include "report_lines.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quorel;
using namespace quorel::desc;
using quorel::test::col;
using quorel::test::crlf;
using quorel::test::hyphens;
using quorel::test::near;
using quorel::test::reportMatches;

namespace {

// Keeps the outcome together with the sink's text, so a test can check the computed flag and
// messages and also that a refusal left the report empty.
struct Estimated {
    Outcome outcome;
    std::string report;
};

// Each call gets a fresh StringReportSink, so the report holds only this estimate's output and
// never text from an earlier case.
Estimated estimate(EstimatedParameter p, const EditTexts& edits) {
    StringReportSink out;
    Estimated r;
    r.outcome = estimateFromSummary(p, edits, out);
    r.report = out.text();
    return r;
}

// Builds the expected seven-line block of a single-parameter interval: separator, label with
// value, size right-aligned in 16 columns, confidence in 12, header, the limits as near marks with
// 6 decimals in 16 columns, separator. The default "95.00" matches the alpha of 0.05 used in the
// cases.
std::string intervalBlock(const std::string& labelAndValue, const std::string& n, long double lo, long double hi,
                          const char* confidence = "95.00") {
    return crlf({hyphens(), labelAndValue, "Tamanho da amostra:    " + col(n, 16),
                 "Coeficiente de Confiança (%): " + col(confidence, 12), "Intervalo de confiança: [LI; LS]",
                 "[" + near(lo, 16, 6) + "; " + near(hi, 16, 6) + "]", hyphens()});
}

// The limits printed in the report, in order ("ilimitado" reads as infinity).
std::vector<std::pair<long double, long double>> limitsOf(const std::string& report) {
    // "ilimitado" is the report's word for an unbounded limit, so it maps to infinity; any other
    // text goes to strtold, which skips the leading blanks of the right-aligned column.
    auto number = [](const std::string& t) {
        return t.find("ilimitado") != std::string::npos ? std::numeric_limits<long double>::infinity()
                                                        : std::strtold(t.c_str(), nullptr);
    };
    std::vector<std::pair<long double, long double>> out;
    // Every limits line starts right after a CR LF with '['. The offset at + 3 skips those three
    // characters, and searching again from at + 1 moves past the current match. For "\r\n[   0.1;
    // 0.2]" the lower text is "   0.1" and the upper " 0.2".
    for (std::size_t at = report.find("\r\n["); at != std::string::npos; at = report.find("\r\n[", at + 1)) {
        // Both the ';' and the ']' are searched from this line's start, so they belong to this
        // line and not to a later interval.
        const std::size_t semi = report.find(';', at), close = report.find(']', at);
        out.emplace_back(number(report.substr(at + 3, semi - at - 3)), number(report.substr(semi + 1, close - semi - 1)));
    }
    return out;
}

} // namespace

// References: tests/engines/descriptive/data/summary_oracle.R.
TEST(SummaryIntervals, MeanVarianceStandardDeviationAndCoefficientOfVariation) {
    struct Case {
        EstimatedParameter p;
        EditTexts edits;
        std::string labelAndValue;
        long double lo, hi;
    };
    // The mean takes a fourth edit, the sample variance; the other three parameters take only
    // statistic, size and alpha. Each label is padded to the column where the report starts its
    // value.
    const Case cases[] = {
        {EstimatedParameter::Mean, {"10", "20", "0.05", "4"}, "Média amostral:              " + col("10.000000", 16),
         9.06397118716016L, 10.93602881283984L},
        {EstimatedParameter::Variance, {"4", "20", "0.05"}, "Variância amostral:          " + col("4.000000", 16),
         2.31338255947203L, 8.53307801694389L},
        {EstimatedParameter::StdDev, {"2", "20", "0.05"}, "Desvio padrão amostral:      " + col("2.000000", 16),
         1.52098078865975L, 2.92114327223844L},
        {EstimatedParameter::CV, {"0.2", "20", "0.05"}, "Coeficiente de variação(CV)(0, 1):" + col("0.200000", 16),
         0.150808186306705L, 0.297951418929234L},
    };
    for (const Case& c : cases) {
        const Estimated r = estimate(c.p, c.edits);
        EXPECT_TRUE(r.outcome.computed);
        EXPECT_TRUE(r.outcome.messages.empty());
        EXPECT_TRUE(reportMatches(r.report, intervalBlock(c.labelAndValue, "20", c.lo, c.hi)));
    }
}

// A typed mean far from zero keeps the decimals typed, and its limits lie about them
// (data/offset_oracle.py): read into one long double, 1000000000000000.1 is ...0.099976.
TEST(SummaryIntervals, TypedMeanFarFromZero) {
    // The comma and the point are both accepted as decimal separators. The value is printed with
    // the typed decimals (.100000) even though its long double is ...0.099976, and the limits are
    // matched to all six decimals as plain text.
    for (const char* typed : {"1000000000000000.1", "1000000000000000,1"}) {
        const Estimated r = estimate(EstimatedParameter::Mean, {typed, "10", "0.05", "4"});
        EXPECT_NE(r.report.find("Média amostral:              1000000000000000.100000\r\n"), std::string::npos) << r.report;
        EXPECT_NE(r.report.find("[999999999999998.669286; 1000000000000001.530714]"), std::string::npos) << r.report;
    }
}

TEST(SummaryIntervals, EightIntervalsOfAProportion) {
    const Estimated r = estimate(EstimatedParameter::Proportion, {"7", "20", "0.05"});
    ASSERT_TRUE(r.outcome.computed);
    struct Method {
        const char* title;
        long double lo, hi;
    };
    // Titles and limits are listed in the order the report prints the eight methods; the tests
    // below index them by that order.
    const Method methods[] = {
        {"Intervalo exato", 0.153909204784541L, 0.592188534532828L},
        {"Aproximação normal", 0.140962696904606L, 0.559037303095394L},
        {"Aproximação normal com convergência ArcSen", 0.161766826562700L, 0.566585906786372L},
        {"Aproximação de Poisson", 0.140718152575993L, 0.721133768085119L},
        {"Aproximação de Blyth (1986)", 0.163086679716309L, 0.590510433848573L},
        {"Aproximação Hall (1982)", 0.145054619774605L, 0.605261736892174L},
        {"Aproximação Molenaar (1973)", 0.153266180428732L, 0.592395725759008L},
        {"Aproximação Pratt (1968)", 0.153552619547820L, 0.592283990872778L},
    };
    // Every method repeats size, successes and the point estimate 7/20 = 0.35 printed with 8
    // decimals. The relative tolerance is 1e-12 on top of the 6-decimal rounding.
    std::string expected;
    for (const Method& m : methods)
        expected += crlf({hyphens(), m.title, hyphens(), "Tamanho da amostra:    " + col("20", 16),
                          "Número de sucessos(y): " + col("7", 16), "Estimativa por ponto:  " + col("0.35000000", 16),
                          "Coeficiente de Confiança(%):" + col("95.00", 11), "Intervalo de confiança: [LI; LS]",
                          "[" + near(m.lo, 16, 6, 1e-12) + "; " + near(m.hi, 16, 6, 1e-12) + "]", hyphens()});
    EXPECT_TRUE(reportMatches(r.report, expected));
}

// A significance level so small that 1 - alpha/2 rounds to 1 (or the smallest double): every
// quantile is taken from alpha/2 itself (data/small_alpha_oracle.py). Taken at 1 - alpha/2 the mean
// limits were ±1.8e9 from the mean and the proportion's intervals had no width.
TEST(SummaryIntervals, SignificanceLevelsFarBelowTheLastDigitOfOne) {
    using P = EstimatedParameter;
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        P p;
        EditTexts edits;
        std::vector<std::pair<long double, long double>> limits;
    };
    // At alpha 5e-324 the half-width of the mean interval is about 1.29e11, still finite. The CV
    // upper limit is infinite ("ilimitado"). Several proportion limits fall outside [0, 1], for
    // example the normal approximation's -0.976 and 1.976, so those methods do not clip. The
    // difference of means gives two intervals, pooled and unpooled.
    const Case cases[] = {
        {P::Mean, {"5", "30", "1e-20", "1"}, {{0.6013054648657320245L, 9.398694535134267975L}}},
        {P::Mean, {"5", "30", "1e-15", "1"}, {{2.130351928820041258L, 7.869648071179958742L}}},
        {P::Mean, {"5", "30", "5e-324", "1"}, {{-129486812397.88168826L, 129486812407.88168826L}}},
        {P::Variance, {"4", "20", "1e-20"}, {{0.5317006542070872672L, 1197.078778556103142L}}},
        {P::StdDev, {"2", "20", "1e-20"}, {{0.7291780675576352435L, 34.59882625980400426L}}},
        {P::CV, {"0.2", "20", "1e-20"}, {{0.07173619055002427412L, inf}}},
        {P::Proportion,
         {"5", "10", "1e-20"},
         {{0.00002880874364688975152L, 0.9999711912563531102L},
          {-0.9761583030531466578L, 1.976158303053146658L},
          {0.4059260394448908567L, 0.5940739605551091433L},
          {0.00002268018885241988009L, 6.273344314206182800L},
          {0.02152648087261469892L, 0.9784735191273853011L},
          {-0.7265531886288081900L, 1.726553188628808190L},
          {-0.07856442276408226944L, 1.078564422764082269L},
          {-0.3108359876419235937L, 1.310835987641923594L}}},
        {P::DiffMeans,
         {"10", "12", "8", "15", "4", "9", "1e-20"},
         {{-27.17718987301012207L, 31.17718987301012207L}, {-26.97542180488396222L, 30.97542180488396222L}}},
    };
    for (const Case& c : cases) {
        const Estimated r = estimate(c.p, c.edits);
        ASSERT_TRUE(r.outcome.computed) << c.edits[2];
        const auto got = limitsOf(r.report);
        // One interval per single parameter, eight for a proportion and two for a difference of
        // means; a count mismatch stops the case before indexing.
        ASSERT_EQ(got.size(), c.limits.size()) << r.report;
        for (std::size_t i = 0; i < got.size(); ++i)
            for (const auto& [g, w] : {std::pair{got[i].first, c.limits[i].first}, std::pair{got[i].second, c.limits[i].second}}) {
                // An infinite expected limit is compared exactly, since a distance to infinity is
                // meaningless. Finite ones allow 5e-7 absolute, which covers the 6-decimal print,
                // plus 1e-15 relative; at 129486812407.88 that relative part adds about 1.3e-4.
                if (std::isinf(w)) EXPECT_EQ(g, w) << r.report;
                else EXPECT_NEAR(static_cast<double>(g), static_cast<double>(w), 5e-7 + 1e-15 * std::fabs(static_cast<double>(w)))
                    << "interval " << i + 1 << " of " << c.edits[0] << " at " << c.edits[2];
            }
    }
}

// What a data file cannot hold is refused, naming the field; a level or size typed as such a number
// too. Nothing is written.
TEST(SummaryIntervals, NumbersNoDataFileHoldsAreRefusedByName) {
    using P = EstimatedParameter;
    using quorel::test::beyondFileRange;
    struct Case {
        P p;
        EditTexts edits;
        std::vector<std::string> messages;
    };
    // Each field out of the file range gets its own message, in edit order, with the typed text
    // trimmed of blanks (" 1e-330 " is quoted as "1e-330"). 1e-400 lies below the smallest
    // subnormal, so it is refused even though it is not zero.
    const Case cases[] = {
        {P::DiffMeans, {"5", "20", "6", "20", "1e2500", "1", "0.05"}, {beyondFileRange("Variância da amostra 1", "1e2500")}},
        {P::Mean, {"-2e308", "20", "0.05", "1e-400"},
         {beyondFileRange("Média amostral", "-2e308"), beyondFileRange("Variância da amostra", "1e-400")}},
        {P::Mean, {"1e5000", "20", "0.05", "4"}, {beyondFileRange("Média amostral", "1e5000")}},
        {P::Proportion, {"5", "10", " 1e-330 "}, {beyondFileRange("Nível de significância", "1e-330")}},
        {P::CV, {"0.2", "1e400", "0.05"}, {beyondFileRange("Tamanho da amostra", "1e400")}},
    };
    // A refusal must set computed to false, give exactly these messages and leave the sink
    // untouched.
    for (const Case& c : cases) {
        const Estimated r = estimate(c.p, c.edits);
        EXPECT_FALSE(r.outcome.computed);
        EXPECT_EQ(r.outcome.messages, c.messages);
        EXPECT_TRUE(r.report.empty());
    }
    // The extremes a data file holds are accepted.
    for (const EditTexts& e : {EditTexts{"1.7976931348623157e308", "2", "5e-324", "4.9e-324"},
                               EditTexts{"-1.7976931348623157e308", "1000000000", "0.999999", "1.7976931348623157e308"}})
        EXPECT_TRUE(estimate(P::Mean, e).outcome.computed) << e[0];
}

// Whatever a data file can hold, no report shows a number that is not one.
TEST(SummaryIntervals, ExtremeInputsNeverPrintNanOrInf) {
    using P = EstimatedParameter;
    // Reals include zero, the smallest subnormal and the largest finite double with both signs;
    // sizes reach one billion; alphas run from the smallest subnormal to just below 1.
    const char* reals[] = {"0", "5e-324", "1e-300", "0.5", "1", "1e300", "1.7976931348623157e308", "-1.7976931348623157e308"};
    const char* sizes[] = {"2", "3", "1000000000"};
    const char* alphas[] = {"5e-324", "1e-20", "0.05", "0.999999999"};
    // There are 12 × (8 × 22 + 3) = 2148 calls. Requiring more than 300 successes keeps the test
    // from passing only because most reports were empty refusals.
    int computed = 0;
    for (const char* a : alphas)
        for (const char* n : sizes) {
            for (const char* x : reals) {
                for (P p : {P::Mean, P::Variance, P::StdDev, P::CV})
                    for (const char* v : {"0", "5e-324", "1", "1.7976931348623157e308"}) {
                        const Estimated r = estimate(p, {x, n, a, v});
                        computed += r.outcome.computed;
                        for (const char* bad : {"Nan", "Inf", "nan", "inf"})
                            EXPECT_EQ(r.report.find(bad), std::string::npos) << x << " " << n << " " << a << " " << v << "\n" << r.report;
                    }
                for (const char* x2 : {"0", "1.7976931348623157e308"})
                    for (const char* v : {"5e-324", "1", "1.7976931348623157e308"}) {
                        // Edit order for a difference of means: mean 1, size 1, mean 2, size 2,
                        // variance 1, variance 2, alpha. Here size 2 is fixed at 2 and variance 2
                        // at 1.
                        const Estimated r = estimate(P::DiffMeans, {x, n, x2, "2", v, "1", a});
                        computed += r.outcome.computed;
                        for (const char* bad : {"Nan", "Inf", "nan", "inf"})
                            EXPECT_EQ(r.report.find(bad), std::string::npos) << x << " " << x2 << " " << v << " " << a << "\n" << r.report;
                    }
            }
            // Successes 0, 1 and 2 with n of at least 2 include the case of no successes, and at n
            // = 2 the case of all successes.
            for (const char* y : {"0", "1", "2"}) {
                const Estimated r = estimate(P::Proportion, {y, n, a});
                computed += r.outcome.computed;
                for (const char* bad : {"Nan", "Inf", "nan", "inf"})
                    EXPECT_EQ(r.report.find(bad), std::string::npos) << y << " " << n << " " << a << "\n" << r.report;
            }
        }
    EXPECT_GT(computed, 300);
}

TEST(SummaryIntervals, ProportionLimitsAtNoneAndAllSuccesses) {
    // Same scan as limitsOf, but read with stod into doubles and without the "ilimitado" case; the
    // ']' is searched from the ';'.
    auto limits = [](const std::string& report) {
        std::vector<std::pair<double, double>> out;
        for (std::size_t at = report.find("\r\n["); at != std::string::npos; at = report.find("\r\n[", at + 1)) {
            const std::size_t semi = report.find(';', at);
            out.emplace_back(std::stod(report.substr(at + 3, semi - at - 3)),
                             std::stod(report.substr(semi + 1, report.find(']', semi) - semi - 1)));
        }
        return out;
    };
    // With y = 0 the exact, Poisson, Blyth, Hall, Molenaar and Pratt intervals (indices 0 and 3 to
    // 7) start at 0. The normal approximation collapses to (0, 0) because p̂ = 0 makes its spread
    // zero. The arcsine interval has both limits at sin²(z/10) ≈ 0.0379252.
    const auto none = limits(estimate(EstimatedParameter::Proportion, {"0", "25", "0.05"}).report);
    ASSERT_EQ(none.size(), 8u);
    for (int m : {0, 3, 4, 5, 6, 7}) EXPECT_EQ(none[m].first, 0) << "method " << m + 1;
    EXPECT_EQ(none[1], std::make_pair(0.0, 0.0));
    // Arcsine: both limits sin²(z/(2√n)) with n = 25; R: sin(qnorm(0.975)/10)^2.
    EXPECT_NEAR(none[2].first, 0.0379252, 1e-6);
    EXPECT_NEAR(none[2].second, 0.0379252, 1e-6);

    // All 25 successes mirror the case above: those six methods end at 1 and the normal
    // approximation collapses to (1, 1).
    const auto all = limits(estimate(EstimatedParameter::Proportion, {"25", "25", "0.05"}).report);
    ASSERT_EQ(all.size(), 8u);
    for (int m : {0, 3, 4, 5, 6, 7}) EXPECT_EQ(all[m].second, 1) << "method " << m + 1;
    EXPECT_EQ(all[1], std::make_pair(1.0, 1.0));
}

TEST(SummaryIntervals, PoissonLimitOfManySuccessesUsesWilsonHilferty) {
    // 2(y + 1) = 3000: the upper limit is the Wilson-Hilferty quantile over 2n.
    const Estimated r = estimate(EstimatedParameter::Proportion, {"1499", "4000", "0.05"});
    // The search starts at the Poisson title so that the next "\r\n[" found is that method's
    // limits line and not an earlier method's.
    const std::size_t at = r.report.find("Aproximação de Poisson");
    ASSERT_NE(at, std::string::npos);
    // stod reads the upper limit from just after the ';' and stops at the ']'.
    const std::size_t open = r.report.find("\r\n[", at);
    const double hi = std::stod(r.report.substr(r.report.find(';', open) + 1));
    // R: v <- 3000; v*(1 - 2/(9*v) + qnorm(0.975)*sqrt(2/(9*v)))^3/8000
    EXPECT_NEAR(hi, 0.3942130, 1e-6);
}

TEST(SummaryIntervals, DifferenceOfTwoMeansWithTheFTest) {
    const Estimated r = estimate(EstimatedParameter::DiffMeans, {"10", "12", "8", "15", "4", "9", "0.05"});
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
        "Graus de liberdade: " + col("25", 14), "Coeficiente de confiança: " + col("95.00000", 12),
        "Intervalo de confiança para m1-m2: [LI; LS]",
        "[" + near(-0.0800319784279018L, 16, 6, 1e-12) + "; " + near(4.0800319784279022L, 16, 6) + "]", hyphens(),
        "Situação em que as variâncias não são consideradas homogêneas", hyphens(),
        "Estimativa por ponto de m1-m2: " + col("2.00000", 14), "Graus de liberdade: " + col("24.3223", 14),
        "Coeficiente de confiança: " + col("95.00000", 12), "Intervalo de confiança para m1-m2: [LI; LS]",
        "[" + near(0.00748193012611242L, 16, 6, 1e-12) + "; " + near(3.99251806987388758L, 16, 6) + "]", hyphens(),
    });
    EXPECT_TRUE(reportMatches(r.report, expected));
}

TEST(SummaryIntervals, EqualVariancesPutTheSecondSampleFirstInTheFTest) {
    // With both variances 2.5 the ratio is 1, and V1 = 7 - 1 = 6 shows that sample 2 goes in the
    // numerator on a tie.
    const Estimated r = estimate(EstimatedParameter::DiffMeans, {"5", "10", "4", "7", "2.5", "2.5", "0.1"});
    EXPECT_NE(r.report.find("Fc=" + col("1.000", 16) + " V1=" + col("6", 12) + " V2=" + col("9", 12)), std::string::npos);
}

// References: tests/engines/descriptive/data/summary_oracle.R. For CV 0.95 and n = 5 the expression under
// the root of the upper limit is negative: the interval has no upper bound.
TEST(SummaryIntervals, CoefficientOfVariationWithoutUpperBound) {
    // The upper limit prints as "ilimitado" right-aligned in 16 columns, and no "nan" may appear
    // in its place.
    const Estimated r = estimate(EstimatedParameter::CV, {"0.95", "5", "0.05"});
    ASSERT_TRUE(r.outcome.computed);
    const std::string expected =
        crlf({hyphens(), "Coeficiente de variação(CV)(0, 1):" + col("0.950000", 16), "Tamanho da amostra:    " + col("5", 16),
              "Coeficiente de Confiança (%): " + col("95.00", 12), "Intervalo de confiança: [LI; LS]",
              "[" + near(0.460509792901337L, 16, 6) + "; " + col("ilimitado", 16) + "]", hyphens()});
    EXPECT_TRUE(reportMatches(r.report, expected)) << r.report;
    EXPECT_EQ(r.report.find("nan"), std::string::npos);
}

TEST(SummaryIntervals, InvalidInputShowsItsMessagesAndWritesNothing) {
    using P = EstimatedParameter;
    struct Case {
        P p;
        EditTexts edits;
        std::vector<std::string> messages;
    };
    // "1.234,5" mixes separators and is refused. A mean case reports each bad field as its own
    // message, and the CV bounds 0 and 1 are themselves refused. A proportion shares one message
    // for any bad y, n or alpha. A difference of means joins its reasons with '\n' into one
    // message: means, then sizes, then variances, then alpha, with sample 1 before sample 2.
    const Case cases[] = {
        {P::Mean, {"1.234,5", "1", "1", "4"},
         {"Valor inválido para a estatística amostral", "Valor inválido para o tamanho da amostra",
          "Valor inválido para o nível de significância"}},
        {P::Variance, {"4", "20.5", "0.05"}, {"Valor inválido para o tamanho da amostra"}},
        {P::StdDev, {"4", "20", "0"}, {"Valor inválido para o nível de significância"}},
        {P::Mean, {"10", "20", "0.05", "-1"}, {"Valor inválido para a variância amostral"}},
        {P::Mean, {"10", "20", "0.05", ""}, {"Valor inválido para a variância amostral"}},
        {P::CV, {"0", "20", "0.05"}, {"Valor do CV deve estar entre 0 e 1"}},
        {P::CV, {"1", "20", "0.05"}, {"Valor do CV deve estar entre 0 e 1"}},
        // A negative variance or standard deviation would give an inverted interval.
        {P::Variance, {"-2", "20", "0.05"}, {"Valor inválido para a estatística amostral: a variância não pode ser negativa"}},
        {P::StdDev, {"-0.5", "20", "0.05"},
         {"Valor inválido para a estatística amostral: o desvio padrão não pode ser negativo"}},
        {P::Variance, {"-2", "1", "0.05"},
         {"Valor inválido para a estatística amostral: a variância não pode ser negativa",
          "Valor inválido para o tamanho da amostra"}},
        // Sizes beyond what the degrees of freedom can hold are refused as invalid.
        {P::Variance, {"4", "3000000000", "0.05"}, {"Valor inválido para o tamanho da amostra"}},
        {P::Proportion, {"3", "1", "0.05"}, {"Valores inválidos de y e/ou n e/ou nível de significância!"}},
        {P::Proportion, {"21", "20", "0.05"}, {"Valores inválidos de y e/ou n e/ou nível de significância!"}},
        {P::Proportion, {"-1", "20", "0.05"}, {"Valores inválidos de y e/ou n e/ou nível de significância!"}},
        {P::Proportion, {"2", "20", "1"}, {"Valores inválidos de y e/ou n e/ou nível de significância!"}},
        // A difference of means gives every reason in one message, a line each.
        {P::DiffMeans, {"10", "1", "8", "15", "0", "9", "0.05"},
         {"O tamanho da amostra 1 deve ser maior que 1\nA variância da amostra 1 deve ser maior que 0"}},
        {P::DiffMeans, {"10", "12", "8", "15", "4", "-9", "0.05"}, {"A variância da amostra 2 deve ser maior que 0"}},
        {P::DiffMeans, {"10", "12", "8", "15", "4", "9", "2"}, {"O nível de significância deve estar entre 0 e 1"}},
        {P::DiffMeans, {"10", "12", "8", "15", "4", "9", "x"}, {"Valor inválido para o nível de significância"}},
        {P::DiffMeans, {"dez", "12", "8", "1.5", "quatro", "9", "0.05"},
         {"Valor inválido para a média da amostra 1\nValor inválido para o tamanho da amostra 2\n"
          "Valor inválido para a variância da amostra 1"}},
        {P::DiffMeans, {"10", "12", "", "0", "4", "", "0"},
         {"Valor inválido para a média da amostra 2\nO tamanho da amostra 2 deve ser maior que 1\n"
          "Valor inválido para a variância da amostra 2\nO nível de significância deve estar entre 0 e 1"}},
    };
    // Every invalid case must set computed to false, return exactly the listed messages and write
    // nothing to the report.
    for (const Case& c : cases) {
        const Estimated r = estimate(c.p, c.edits);
        EXPECT_FALSE(r.outcome.computed);
        EXPECT_EQ(r.outcome.messages, c.messages) << c.edits[0] << " " << c.edits[1] << " " << c.edits[6];
        EXPECT_TRUE(r.report.empty());
    }
}
