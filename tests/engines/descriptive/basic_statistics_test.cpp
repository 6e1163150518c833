// Basic statistics against R 4.2 (mean, var, sd, moments computed directly from the data).
#include "engines/descriptive/basic_statistics.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <cmath>
#include <gtest/gtest.h>
#include <span>
#include <string>

namespace quorel::desc {
namespace {

TEST(BasicStatistics, SampleOfEightAgainstR) {
    const BasicStatistics s = basicStatistics({2, 4, 4, 4, 5, 5, 7, 9});
    struct { const char* name; long double got, want; } cases[] = {
        {"mean", s.media, 5},
        {"harmonic", s.media_harmonica, 4.20175072947061L},
        {"geometric", s.media_geometrica, 4.60321559604674L},
        {"variance", s.variancia, 4.57142857142857L},
        {"sd", s.desvio_padrao, 2.1380899352994L},
        {"unbiased sd", s.desvio_nv, 2.2155673136319L},
        {"cv", s.cv, 42.7617987059879L},
        {"se", s.erro_padrao, 0.755928946018454L},
        {"sum", s.soma_total, 40},
        {"uncorrected ss", s.sq_nao_corrigida, 232},
        {"corrected ss", s.somaQuadrados, 32},
        {"range", s.amplitude, 7},
        {"beta skewness", s.assim_beta, 0.65625L},
        {"gamma skewness", s.assim_gama, 0.8184875533568L},
        {"beta kurtosis", s.curt_beta, 2.78125L},
        {"gamma kurtosis", s.curt_gama, 0.940625L},
        {"moment 3", s.momento3, 6},
        {"moment 4", s.momento4, 50.8571428571429L},
    };
    for (const auto& c : cases) EXPECT_NEAR(static_cast<double>(c.got), static_cast<double>(c.want), 1e-12) << c.name;
    EXPECT_TRUE(s.todos_positivos);
}

// Sums are compensated: 1e20 + 1 is not a long double, yet the sum of 1e20, 1, -1e20 and 3 is 4
// and the mean 1 (exact arithmetic), in whatever order the values come.
TEST(BasicStatistics, SumsKeepTheDigitsLargeTermsWouldLose) {
    for (const std::vector<long double>& x : {std::vector<long double>{1e20L, 1, -1e20L, 3},
                                              std::vector<long double>{-1e20L, 1, 3, 1e20L},
                                              std::vector<long double>{3, 1e20L, 1, -1e20L}}) {
        const BasicStatistics s = basicStatistics(x);
        EXPECT_EQ(s.soma_total, 4);
        EXPECT_EQ(s.media, 1);
        EXPECT_EQ(s.minimo, -1e20L);
        EXPECT_EQ(s.maximo, 1e20L);
    }
}

// Against exact rational arithmetic on the same doubles (data/basic_statistics_exact.py): the last
// printed digit of a corrected sum of squares of field values, and the moments of a long sample
// with a large variance, where deviations from a rounded mean would lose the third moment's digits.
TEST(BasicStatistics, DigitsAgreeWithExactArithmetic) {
    const int raw[] = {6404, 2790, 5884, 859,  4392, 1056, 4233, 5215, 7179, 9228, 6157, 2587, 4536,
                       9124, 6911, 9482, 4888, 6634, 9055, 3584, 3926, 3775, 7085, 5297, 7155, 4876,
                       8605, 2409, 7590, 755,  9670, 4222, 2847, 3354, 9199, 745,  3487, 7286, 9363,
                       1295, 6020, 5996, 7027, 9074, 2718, 3505, 6310, 3910, 3515, 4820};
    std::vector<double> field;
    for (int r : raw) field.push_back(r / 100.0);
    StringReportSink out;
    writeBasicStatistics(out, basicStatistics(std::span<const double>(field)), 12);
    EXPECT_NE(out.text().find("soma de quadrados corrigida:               32536.358087999999\r\n"), std::string::npos);

    std::vector<double> halves;
    for (int i = 0; i < 1000000; ++i)
        if (i % 97) halves.push_back(i / 2.0);
    const BasicStatistics s = basicStatistics(std::span<const double>(halves));
    auto relative = [](long double got, long double want) { return std::fabs((got - want) / want); };
    EXPECT_EQ(s.n, 989690);
    EXPECT_LT(relative(s.media, 249999.817713122290818337055037435964797L), 1e-18L);
    EXPECT_LT(relative(s.variancia, 20833324000.1059528095287315602600985423L), 1e-18L);
    EXPECT_LT(relative(s.momento3, 598646.304402435404523038995756913414167L), 1e-12L);
    EXPECT_LT(relative(s.momento4, 781248510537865421322.995039594602620029L), 1e-18L);
}

// Values 1e15 + k/8 (data/offset_oracle.py): the harmonic and geometric means lie 5e-17 below the
// arithmetic mean, so all three print the same digits; formed from sums of 1/x and of ln x they
// would lose the last four digits, and the geometric mean could print above the arithmetic one.
TEST(BasicStatistics, MeansAndShapeOfValuesFarFromZero) {
    const std::vector<double> x = {1e15, 1e15 + 0.125, 1e15 + 0.25, 1e15 + 0.5, 1e15 + 0.5, 1e15 + 0.625, 1e15 + 0.75,
                                   1e15 + 1};
    const BasicStatistics s = basicStatistics(std::span<const double>(x));
    EXPECT_LE(s.media_harmonica, s.media_geometrica);
    EXPECT_LE(s.media_geometrica, s.media);
    StringReportSink out;
    writeBasicStatistics(out, s, 6);
    const std::string t = out.text();
    for (const char* line : {"média aritmética amostral:            1000000000000000.468750\r\n",
                             "média harmônica amostral:             1000000000000000.468750\r\n",
                             "média geométrica amostral:            1000000000000000.468750\r\n",
                             "Coef. de Assimetria - Estimador beta:                         0.091367\r\n",
                             "Coef. de curtose    - Estimador beta:                         2.019896\r\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line << t;
}

// Means that no long double holds (data/offset_oracle.py): at 1e15 a long double keeps 4 decimals,
// at 1e9 ten; the report's 12 decimals are those of the exact means.
TEST(BasicStatistics, MeansPrintTheDecimalsNoLongDoubleHolds) {
    struct Case {
        std::vector<double> x;
        const char *arithmetic, *harmonic, *geometric;
    };
    const Case cases[] = {
        {{1e15, 1e15 + 0.125, 1e15 + 0.375, 1e15 + 0.5, 1e15 + 0.75, 1e15 + 1.125, 1e15 + 1.25},
         "1000000000000000.589285714286", "1000000000000000.589285714286", "1000000000000000.589285714286"},
        {{1e9, 1e9 + 0.113, 1e9 + 0.356, 1e9 + 0.402, 1e9 + 0.578, 1e9 + 0.911, 1e9 + 1.213},
         "1000000000.510428564889", "1000000000.510428564730", "1000000000.510428564810"},
    };
    for (const Case& c : cases) {
        StringReportSink out;
        writeBasicStatistics(out, basicStatistics(std::span<const double>(c.x)), 12);
        const std::string t = out.text();
        for (const std::string& line : {"média aritmética amostral:     " + padLeft(c.arithmetic, 30),
                                        "média harmônica amostral:      " + padLeft(c.harmonic, 30),
                                        "média geométrica amostral:     " + padLeft(c.geometric, 30)})
            EXPECT_NE(t.find("\r\n" + line + "\r\n"), std::string::npos) << line << t;
    }
}

// Positive values over the whole range of doubles (data/offset_oracle.py): the product of the
// ratios to the mean neither overflows nor underflows, and the means keep all their digits.
TEST(BasicStatistics, GeometricAndHarmonicMeansOverTheWholeRangeOfDoubles) {
    const std::vector<double> x = {1e-300, 1.0, 1e300, 3.5, 7e150, 2.5e-200, 4.9e-324, 1.7976931348623157e308};
    const BasicStatistics s = basicStatistics(std::span<const double>(x));
    ASSERT_TRUE(s.todos_positivos);
    EXPECT_NEAR(static_cast<double>(s.media_geometrica / 1.235807392297534081525416e-8L), 1, 1e-18);
    EXPECT_NEAR(static_cast<double>(s.media_harmonica / 3.952525166729972353412531e-323L), 1, 1e-18);
}

TEST(BasicStatistics, UnbiasednessFactorOfSmallSamples) {
    // Q = sqrt((n-1)/2) G((n-1)/2) / G(n/2), from R; a sample with s = 1 gives Sc = Q.
    struct { std::vector<long double> x; long double q; } cases[] = {
        {{0, std::sqrt(2.0L)}, 1.2533141373L},
        {{-1, 0, 1}, 1.1283791671L},
    };
    for (const auto& c : cases) {
        const BasicStatistics s = basicStatistics(c.x);
        EXPECT_NEAR(static_cast<double>(s.desvio_padrao), 1.0, 1e-15);
        EXPECT_NEAR(static_cast<double>(s.desvio_nv), static_cast<double>(c.q), 1e-10);
    }
}

std::string rule() { return std::string(80, '-'); }

TEST(BasicStatistics, ReportOfEightValues) {
    StringReportSink out;
    writeBasicStatistics(out, basicStatistics({2, 4, 4, 4, 5, 5, 7, 9}), 6);
    const std::string R = rule(), E = "\r\n";
    const std::string want =
        R + E + E + "      Estatísticas  descritivas básicas " + E + E + R + E + E +
        "n:                                                          8" + E +
        "média aritmética amostral:                           5.000000" + E +
        "média harmônica amostral:                            4.201751" + E +
        "média geométrica amostral:                           4.603216" + E +
        "variância:                                           4.571429" + E +
        "desvio padrão:                                       2.138090" + E +
        "desvio padrão não viesado:                           2.215567" + E +
        "coeficiente de variação(em %):                      42.761799" + E +
        "erro padrão da média:                                0.755929" + E +
        "soma total:                                         40.000000" + E +
        "soma de quadrados não corrig.:                     232.000000" + E +
        "soma de quadrados corrigida:                        32.000000" + E +
        "amplitude total (A ou R):                            7.000000" + E +
        "mínimo:                                              2.000000" + E +
        "máximo:                                              9.000000" + E +
        "amplitude estudentizada (W):                         3.273950" + E +
        R + E +
        "Obs. O Desvio padrão não viesado é obtido por: Sc = Q * S, em que Q é dado" + E +
        "     por: Q = [(n-1)/2]^0.5 * G[(n-1)/2]/G[n/2] * S; sendo G(a)  a  função" + E +
        "     gama do argumento a!" + E + R + E + E + E +
        "                Estatísticas da natureza da distribuição    " + E + R + E + E +
        "Coef. de Assimetria - Estimador beta:                         0.656250" + E +
        "Coef. de Assimetria - Estimador gama:                         0.818488" + E +
        "Coef. de curtose    - Estimador beta:                         2.781250" + E +
        "Coef. de curtose    - Estimador gama:                         0.940625" + E +
        "Momento de ordem 3 centrado na média:                         6.000000" + E +
        "Momento de ordem 4 centrado na média:                        50.857143" + E +
        R + E + E +
        "Nota: Os estimadores beta de assimetria e curtose têm como referências" + E +
        "      os valores 0 (para o coef. de assimetria) e 3 para o de curtose!" + E +
        "      Já os estimadores gama têm como referência o valor 0 (zero)!    " + E +
        "      Os momentos foram dividos por (n-1) e não por n!" + E + R + E + E;
    EXPECT_EQ(out.text(), want);
}

TEST(BasicStatistics, SingleValueHasNoSpreadLinesAndNoShapeBlock) {
    StringReportSink out;
    const BasicStatistics s = basicStatistics({5});
    EXPECT_EQ(s.media_harmonica, 5);
    EXPECT_EQ(s.media_geometrica, 5);
    writeBasicStatistics(out, s, 2);
    const std::string t = out.text();
    EXPECT_NE(t.find("soma de quadrados não corrig.:                          25.00\r\n"), std::string::npos);
    EXPECT_NE(t.find("soma de quadrados corrigida:                             0.00\r\n"), std::string::npos);
    for (const char* absent : {"variância:", "desvio padrão:", "amplitude estudentizada", "natureza"})
        EXPECT_EQ(t.find(absent), std::string::npos) << absent;
}

TEST(BasicStatistics, GuardsOfConstantZeroMeanAndNonPositiveSamples) {
    const std::string dot = std::string(29, ' ') + ".";
    // Constant: no spread, placeholders for the four coefficients; also where the mean of the
    // repeated value is not a long double (0.1 three times) and at any scale.
    for (const std::vector<long double>& x : {std::vector<long double>{3, 3, 3, 3}, std::vector<long double>(3, 0.1),
                                              std::vector<long double>(7, 1e-300L), std::vector<long double>(5, 1e15L + 0.125L)}) {
        StringReportSink out;
        const BasicStatistics s = basicStatistics(x);
        EXPECT_EQ(s.variancia, 0);
        EXPECT_EQ(s.cv, 0);
        writeBasicStatistics(out, s, 1);
        const std::string t = out.text();
        EXPECT_NE(t.find("amplitude estudentizada (W):                              0.0"), std::string::npos);
        EXPECT_NE(t.find("Coef. de Assimetria - Estimador beta:   " + dot), std::string::npos);
        EXPECT_NE(t.find("Coef. de curtose    - Estimador gama:   " + dot), std::string::npos);
        EXPECT_NE(t.find("Momento de ordem 4 centrado na média:                              0.0"), std::string::npos);
    }
    {   // mean 0 gives cv 0; a non-positive value drops the harmonic and geometric means
        StringReportSink out;
        const BasicStatistics s = basicStatistics({-1, 0, 1});
        EXPECT_EQ(s.cv, 0);
        writeBasicStatistics(out, s, 1);
        EXPECT_EQ(out.text().find("harmônica"), std::string::npos);
        EXPECT_EQ(out.text().find("geométrica"), std::string::npos);
    }
    {   // n = 2: both gamma estimators are placeholders; n = 3: only the gamma kurtosis
        StringReportSink two, three;
        writeBasicStatistics(two, basicStatistics({1, 2}), 1);
        writeBasicStatistics(three, basicStatistics({1, 2, 4}), 1);
        EXPECT_NE(two.text().find("Coef. de Assimetria - Estimador gama:   " + dot), std::string::npos);
        EXPECT_NE(two.text().find("Coef. de curtose    - Estimador gama:   " + dot), std::string::npos);
        EXPECT_EQ(three.text().find("Coef. de Assimetria - Estimador gama:   " + dot), std::string::npos);
        EXPECT_NE(three.text().find("Coef. de curtose    - Estimador gama:   " + dot), std::string::npos);
    }
}

} // namespace
} // namespace quorel::desc
