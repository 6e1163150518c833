// Normality tests against R 4.2: shapiro.test, ks.test(x, "pnorm", mean, sd)$statistic, and the
// Kolmogorov series Q(lambda) = 2 sum (-1)^(k-1) exp(-2 k^2 lambda^2) summed in R.
#include "descriptive/normality_tests.h"
#include "numerics/report_sink.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace quorel::desc {
namespace {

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

// The sample size decides which tests are reported: 2 or 3 values give no Shapiro-Wilk, 2 values
// still give a Kolmogorov distance, and 1 value gives neither.
TEST(NormalityTests, SmallAndConstantSamples) {
    const NormalityResult two = normalityTests({1, 2}, basicStatistics({1, 2}));
    EXPECT_FALSE(two.hasShapiroWilk);
    EXPECT_NEAR(static_cast<double>(two.d_ks), 0.260249938906523, 1e-12);
    EXPECT_NEAR(static_cast<double>(two.pr_d), 0.994604261081405, 1e-7);
    EXPECT_FALSE(normalityTests({1, 2, 3}, basicStatistics({1, 2, 3})).hasShapiroWilk);
    const NormalityResult one = normalityTests({1}, basicStatistics({1}));
    EXPECT_FALSE(one.hasShapiroWilk || one.hasKolmogorov);
    // A constant sample: W = 1 and pr<W = 1 (zero range); the distance uses variance 1.
    const std::vector<long double> c = {2, 2, 2, 2, 2};
    const NormalityResult k = normalityTests(c, basicStatistics(c));
    EXPECT_EQ(k.w_sw, 1);
    EXPECT_EQ(k.pr_w, 1);
    EXPECT_NEAR(static_cast<double>(k.d_ks), 0.5, 1e-15);   // F(0) = 0.5 against the steps 0 and 1
    // A distance of 0 must give a probability of exactly 1.
    EXPECT_EQ(ksProb(0), 1);
}

// The header is an 80-hyphen rule, blank lines and the title, all with CRLF line ends. With one
// value neither test is written, so the block ends with a single extra line end.
TEST(NormalityTests, ReportBlocks) {
    const std::string R(80, '-'), E = "\r\n";
    const std::string head = R + E + E + "      Teste de normalidade " + E + E + R + E + E;
    StringReportSink one;
    writeNormalityTests(one, normalityTests({1}, basicStatistics({1})), 4);
    EXPECT_EQ(one.text(), head + E);

    // A result filled in by hand fixes the layout apart from any sample: each value follows 15
    // spaces and shows four decimals, matching the 4 passed as the last argument (0.125 becomes
    // 0.1250 and 1 becomes 1.0000).
    NormalityResult r;
    r.hasShapiroWilk = r.hasKolmogorov = true;
    r.w_sw = 0.9712L;
    r.pr_w = 0.5L;
    r.d_ks = 0.125L;
    r.pr_d = 1;
    StringReportSink out;
    writeNormalityTests(out, r, 4);
    EXPECT_EQ(out.text(), head + "Shapiro-Wilk:        W = " + std::string(15, ' ') + "0.9712 pr<W = " + std::string(15, ' ') +
                              "0.5000" + E + "Kolmogorov-Smirnov:  D = " + std::string(15, ' ') + "0.1250 pr<D = " +
                              std::string(15, ' ') + "1.0000" + E +
                              "Obs. O teste de Kolmogorov-Smirnov deve ser visto com reserva para pequenos" + E +
                              "tamanhos de amostras - uma vez que a média e a variancia foram " + E +
                              "estimados dos dados!" + E + R + E + E);
    // Without Shapiro-Wilk, the Kolmogorov line starts right after one line end following the
    // header.
    r.hasShapiroWilk = false;
    StringReportSink noW;
    writeNormalityTests(noW, r, 4);
    EXPECT_EQ(noW.text().substr(head.size(), 4), E + "Ko");
}

} // namespace
} // namespace quorel::desc
