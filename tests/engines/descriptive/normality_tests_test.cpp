// Normality tests against R 4.2: shapiro.test, ks.test(x, "pnorm", mean, sd)$statistic, and the
// Kolmogorov series Q(lambda) = 2 sum (-1)^(k-1) exp(-2 k^2 lambda^2) summed in R
// (data/ks_scale_oracle.R).
#include "engines/descriptive/normality_tests.h"
#include "numerics/report_sink.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace quorel::desc {
namespace {

// The sample is sorted before the call, as is every sample this file passes to normalityTests.
// Shapiro-Wilk values are held to 1e-6, looser than the 1e-12 on D and 1e-7 on its probability.
TEST(NormalityTests, SkewedSampleAgainstR) {
    std::vector<long double> x = {1, 1.2L, 1.5L, 2, 2.1L, 3, 4.5L, 6, 9, 15, 30, 2.6L};
    std::sort(x.begin(), x.end());
    const NormalityResult r = normalityTests(x, basicStatistics(x));
    ASSERT_TRUE(r.hasShapiroWilk);
    ASSERT_TRUE(r.hasKolmogorov);
    EXPECT_NEAR(static_cast<double>(r.w_sw), 0.679026921081345, 1e-6);
    EXPECT_NEAR(static_cast<double>(r.pr_w), 0.000533194734587458, 1e-6);
    EXPECT_NEAR(static_cast<double>(r.d_ks), 0.273199797121953, 1e-12);
    EXPECT_NEAR(static_cast<double>(r.pr_d), 0.28325107551133, 1e-7);
}

// The same data in any units give the same D and probability (data/ks_scale_oracle.R); a variance
// judged against a fixed threshold would replace the variance of the data times 1e-7 by 1.
TEST(NormalityTests, KolmogorovSmirnovIsTheSameInAnyUnits) {
    const std::vector<double> precip = {
        67, 54.7, 7, 48.5, 14, 17.2, 20.7, 13, 43.4, 40.2, 38.9, 54.5, 59.8, 48.3, 22.9, 11.5, 34.4, 35.1,
        38.7, 30.8, 30.6, 43.1, 56.8, 40.8, 41.8, 42.5, 31, 31.7, 30.2, 25.9, 49.2, 37, 35.9, 15, 30.2, 7.2,
        36.2, 45.5, 7.8, 33.4, 36.1, 40.2, 42.7, 42.5, 16.2, 39, 35, 37, 31.4, 37.6, 39.9, 36.2, 42.8, 46.4,
        24.7, 49.1, 46, 35.9, 7.8, 48.2, 15.2, 32.5, 44.7, 42.6, 38.8, 17.4, 40.8, 29.1, 14.6, 59.2};
    // The scales run from 1e-300 to 1e7, yet every case must give the same D and probability.
    for (const double scale : {1.0, 1e-7, 1e7, 1e-300}) {
        std::vector<long double> x;
        // Each value is scaled in double and only then widened to long double, so the scaled data
        // carry double rounding.
        for (double v : precip) x.push_back(v * scale);
        std::sort(x.begin(), x.end());
        const NormalityResult r = normalityTests(x, basicStatistics(x));
        // The tolerances are 1e-14 on D and 1e-13 on the probability. They are tight enough that a
        // scale-dependent variance floor would fail for the tiny and huge scales.
        EXPECT_NEAR(static_cast<double>(r.d_ks), 0.10908639825807154, 1e-14) << scale;
        EXPECT_NEAR(static_cast<double>(r.pr_d), 0.35627758093759515, 1e-13) << scale;
    }
}

TEST(NormalityTests, SmallAndConstantSamples) {
    // With two values Shapiro-Wilk is not given, but Kolmogorov-Smirnov still returns a distance
    // and probability matching R.
    const NormalityResult two = normalityTests({1, 2}, basicStatistics({1, 2}));
    EXPECT_FALSE(two.hasShapiroWilk);
    EXPECT_NEAR(static_cast<double>(two.d_ks), 0.260249938906523, 1e-12);
    EXPECT_NEAR(static_cast<double>(two.pr_d), 0.994604261081405, 1e-7);
    // Three values still give no Shapiro-Wilk result.
    EXPECT_FALSE(normalityTests({1, 2, 3}, basicStatistics({1, 2, 3})).hasShapiroWilk);
    // A single value gives neither test.
    const NormalityResult one = normalityTests({1}, basicStatistics({1}));
    EXPECT_FALSE(one.hasShapiroWilk || one.hasKolmogorov);
    // A constant sample, at any scale: W = 1 and pr<W = 1 (zero range); the distance uses variance 1.
    for (const long double v : {2.0L, 0.1L, 3e-9L}) {
        const std::vector<long double> c(5, v);
        const NormalityResult k = normalityTests(c, basicStatistics(c));
        EXPECT_EQ(k.w_sw, 1);
        EXPECT_EQ(k.pr_w, 1);
        EXPECT_NEAR(static_cast<double>(k.d_ks), 0.5, 1e-15);   // F(0) = 0.5 against the steps 0 and 1
    }
    // At lambda = 0 the alternating series does not settle term by term, so the probability is
    // checked to be exactly 1.
    EXPECT_EQ(ksProb(0), 1);
}

TEST(NormalityTests, ReportBlocks) {
    const std::string R(80, '-'), E = "\r\n";
    const std::string head = R + E + E + "      Teste de normalidade " + E + E + R + E + E;
    StringReportSink one;
    // A one-value result prints the heading and a single blank line, with no test lines.
    writeNormalityTests(one, normalityTests({1}, basicStatistics({1})), 4);
    EXPECT_EQ(one.text(), head + E);

    // The result is filled in by hand, so only the layout is checked: four decimals, each number
    // preceded by 15 blanks.
    NormalityResult r;
    r.hasShapiroWilk = r.hasKolmogorov = true;
    r.w_sw = 0.9712L;
    r.pr_w = 0.5L;
    r.d_ks = 0.125L;
    r.pr_d = 1;
    StringReportSink out;
    writeNormalityTests(out, r, 4);
    // The Kolmogorov-Smirnov line is followed by the note that the mean and variance were
    // estimated from the data.
    EXPECT_EQ(out.text(), head + "Shapiro-Wilk:        W = " + std::string(15, ' ') + "0.9712 pr<W = " + std::string(15, ' ') +
                              "0.5000" + E + "Kolmogorov-Smirnov:  D = " + std::string(15, ' ') + "0.1250 pr<D = " +
                              std::string(15, ' ') + "1.0000" + E +
                              "Obs. O teste de Kolmogorov-Smirnov deve ser visto com reserva para pequenos" + E +
                              "tamanhos de amostras - uma vez que a média e a variancia foram " + E +
                              "estimados dos dados!" + E + R + E + E);
    // Without Shapiro-Wilk the report runs from the heading straight to the Kolmogorov-Smirnov
    // line after one blank line. The four characters after the heading are therefore "\r\nKo".
    r.hasShapiroWilk = false;
    StringReportSink noW;
    writeNormalityTests(noW, r, 4);
    EXPECT_EQ(noW.text().substr(head.size(), 4), E + "Ko");
}

} // namespace
} // namespace quorel::desc
