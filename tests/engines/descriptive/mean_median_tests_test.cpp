// Tests on the mean and the median against R 4.2: t.test, binom.test, wilcox.test(exact = FALSE)
// with and without correction, and the Iman (1974) t approximation computed from its formula.
#include "engines/descriptive/mean_median_tests.h"
#include "numerics/report_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numeric>
#include <string>

namespace quorel::desc {
namespace {

const std::vector<long double> kSample = [] {
    std::vector<long double> x = {1.2L, 3.4L, 2.2L, 5.1L, 3.4L, 0.7L, 4.6L, 2.2L, 6.3L, 3.0L, 3.8L};
    std::sort(x.begin(), x.end());
    return x;
}();

TEST(MeanMedianTests, ThreeAlternativesAgainstR) {
    struct Case {
        Alternative h1;
        long double tp, sp, pzc, pz, tc, ptc, t, pt;
    } cases[] = {
        {Alternative::TwoSided, 0.611825964319157L, 0.75390625L, 0.759006268528397L, 0.720405432108301L,
         0.292422107297148L, 0.776593193591297L, 0.341745891324663L, 0.740386287588275L},
        {Alternative::Greater, 0.305912982159579L, 0.376953125L, 0.379503134264199L, 0.360202716054151L,
         0.292422107297148L, 0.388296596795648L, 0.341745891324663L, 0.370193143794138L},
        {Alternative::Less, 0.694087017840421L, 0.828125L, 0.658747779801219L, 0.639797283945849L,
         0.390566732942472L, 0.647399370916914L, 0.341745891324663L, 0.629806856205862L},
    };
    const BasicStatistics s = basicStatistics(kSample);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.h1));
        const TTestResult t = tTest(s, 3.0L, 0.05L, c.h1);
        EXPECT_NEAR(static_cast<double>(t.t_calc), 0.523803733317598, 1e-12);
        EXPECT_NEAR(static_cast<double>(t.p), static_cast<double>(c.tp), 1e-10);
        EXPECT_NEAR(static_cast<double>(t.tHalf), 2.22813885198627, 1e-9);
        EXPECT_NEAR(static_cast<double>(t.tFull), 1.81246112281168, 1e-9);
        EXPECT_EQ(t.df, 10);
        const SignTestResult g = signTest(kSample, 3.0L, c.h1);
        EXPECT_EQ(g.n_mais, 6);
        EXPECT_EQ(g.n_efet, 10);
        EXPECT_NEAR(static_cast<double>(g.p), static_cast<double>(c.sp), 1e-14);
        const WilcoxonResult w = wilcoxonTest(kSample, 3.0L, c.h1);
        EXPECT_EQ(w.ne, 10);
        EXPECT_EQ(w.tPlus, 31);
        EXPECT_EQ(w.tMinus, 24);
        EXPECT_EQ(w.ties, 30);
        EXPECT_EQ(w.tiedVariance, 95.625L);
        EXPECT_NEAR(static_cast<double>(w.pzc), static_cast<double>(c.pzc), 1e-12);
        EXPECT_NEAR(static_cast<double>(w.pz), static_cast<double>(c.pz), 1e-12);
        EXPECT_NEAR(static_cast<double>(w.tc), static_cast<double>(c.tc), 1e-12);
        EXPECT_NEAR(static_cast<double>(w.ptc), static_cast<double>(c.ptc), 1e-10);
        EXPECT_NEAR(static_cast<double>(w.t), static_cast<double>(c.t), 1e-12);
        EXPECT_NEAR(static_cast<double>(w.pt), static_cast<double>(c.pt), 1e-10);
    }
}

TEST(MeanMedianTests, HandCheckedSmallSamples) {
    const std::vector<long double> five = {1, 2, 3, 4, 5};
    const WilcoxonResult w = wilcoxonTest(five, 0, Alternative::TwoSided);
    EXPECT_EQ(w.tPlus, 15);
    EXPECT_EQ(w.tMinus, 0);
    EXPECT_EQ(w.mean, 7.5L);
    EXPECT_EQ(w.variance, 13.75L);
    EXPECT_EQ(w.tiedVariance, 13.75L);
    EXPECT_NEAR(static_cast<double>(w.zc), 7.0 / std::sqrt(13.75), 1e-15);
    EXPECT_NEAR(static_cast<double>(w.z), 7.5 / std::sqrt(13.75), 1e-15);
    EXPECT_NEAR(static_cast<double>(w.tc), 3.1502461, 1e-7);
    EXPECT_NEAR(static_cast<double>(w.t), 4.2426407, 1e-7);
    EXPECT_NEAR(static_cast<double>(tTest(basicStatistics(five), 0, 0.05L, Alternative::TwoSided).t_calc), 4.2426407, 1e-7);

    const WilcoxonResult tie = wilcoxonTest({1, 2, 2, 3}, 2, Alternative::TwoSided);
    EXPECT_EQ(tie.ne, 2);
    EXPECT_EQ(tie.tPlus, 1.5L);
    EXPECT_EQ(tie.tMinus, 1.5L);
    EXPECT_EQ(tie.ties, 6);
    EXPECT_EQ(tie.variance, 1.25L);
    EXPECT_EQ(tie.tiedVariance, 1.125L);

    std::vector<long double> ten(10);
    std::iota(ten.begin(), ten.end(), 1.0L);
    EXPECT_NEAR(signTest(ten, 3, Alternative::TwoSided).p, 0.1796875L, 1e-15);
    EXPECT_NEAR(signTest(ten, 3, Alternative::Greater).p, 0.08984375L, 1e-15);
    EXPECT_NEAR(signTest(ten, 3, Alternative::Less).p, 0.98046875L, 1e-15);
    // A constant sample has no t statistic, at any scale.
    for (const std::vector<long double>& x : {std::vector<long double>{4, 4, 4}, std::vector<long double>(5, 0.1L),
                                              std::vector<long double>(5, 2e-200L)})
        EXPECT_FALSE(tTest(basicStatistics(x), 1, 0.05L, Alternative::TwoSided).exists);
}

// Differences from m0 of 3, -1, 2, 5, -3 and 0 units, typed in units of 1e-12, in tenths about
// 1e8 and in hundredths about -1e11 (m0 typed into the dialog, a long double): the value equal to
// m0 as typed is not counted, and 3 and -3 lie equally far from it however their doubles round
// (a fixed 1e-10 counted nothing in units of 1e-12, and split the tie about 1e8). By hand: five
// effective signs, three positive; sizes 1 2 3 3 5 with ranks 1 2 3.5 3.5 5, T+ = 10.5, one tie of
// two (f^3 - f = 6).
TEST(MeanMedianTests, ZerosAndTiesAsTyped) {
    struct Escrita {
        const char* unidade;   // one unit of the differences
        const char* m0;
    };
    const Escrita escritas[] = {{"1e-12", "0"}, {"0.1", "100000000"}, {"0.01", "-100000000000.37"}, {"0.3", "7.1"}};
    for (const Escrita& e : escritas) {
        SCOPED_TRACE(e.m0);
        const long double m0 = std::strtold(e.m0, nullptr);
        std::vector<long double> x;
        for (const int d : {3, -1, 2, 5, -3, 0}) {
            // The decimal m0 + d units, typed, read into the data table as a double.
            const long double valor = std::strtold(e.m0, nullptr) + d * std::strtold(e.unidade, nullptr);
            char texto[64];
            std::snprintf(texto, sizeof texto, "%.15Lg", valor);
            x.push_back(std::strtod(texto, nullptr));
        }
        std::sort(x.begin(), x.end());
        const SignTestResult sinal = signTest(x, m0, Alternative::TwoSided);
        EXPECT_EQ(sinal.n_efet, 5);
        EXPECT_EQ(sinal.n_mais, 3);
        const WilcoxonResult w = wilcoxonTest(x, m0, Alternative::TwoSided);
        EXPECT_EQ(w.ne, 5);
        EXPECT_EQ(w.tPlus, 10.5L);
        EXPECT_EQ(w.ties, 6);
    }
}

// A level far below the last digit of 1 - alfa gives its tabled values from alfa itself, and a
// small probability keeps its digits (data/small_alpha_oracle.py).
// women$height against m0 = 65: T+ equals its mean, so the continuity correction is capped at
// |T+ - Mt+| = 0 and both approximations give the two-sided probability 1, as R's wilcox.test does
// (data/wilcoxon_correction_oracle.R); the report says why Zc is not (|T+ - Mt+| - 0.5)/(Vt+)^0.5.
TEST(MeanMedianTests, WilcoxonCorrectionCappedAtTheDistanceFromTheMean) {
    std::vector<long double> h;
    for (int x = 58; x <= 72; ++x) h.push_back(x);
    const WilcoxonResult w = wilcoxonTest(h, 65, Alternative::TwoSided);
    EXPECT_EQ(w.tPlus, 52.5L);
    EXPECT_EQ(w.d, 0.0L);
    EXPECT_TRUE(w.correctionCapped);
    EXPECT_EQ(w.zc, 0.0L);
    EXPECT_EQ(w.pzc, 1.0L);
    EXPECT_EQ(w.pz, 1.0L);
    EXPECT_EQ(w.ptc, 1.0L);
    EXPECT_GE(w.pzc, w.pz);
    // Away from the mean the correction is the usual 0.5.
    EXPECT_FALSE(wilcoxonTest(h, 64, Alternative::TwoSided).correctionCapped);
    StringReportSink out;
    DescriptiveOptions o;
    o.wilcoxon = true;
    o.m0 = 65;
    o.alternative = Alternative::TwoSided;
    o.decimals = 4;
    writeMeanMedianTests(out, h, BasicStatistics{}, o);
    EXPECT_NE(out.text().find("Obs. |T+ - Mt+| < 0.5: a correção de continuidade é |T+ - Mt+|, não 0.5.\r\n"), std::string::npos);
}

TEST(MeanMedianTests, TTestAtSmallLevelsAndSmallProbabilities) {
    std::vector<long double> x;
    for (int i = 0; i <= 10; ++i) x.push_back(1 + i / 8.0L);
    const TTestResult t = tTest(basicStatistics(x), -10.5L, 1e-30L, Alternative::TwoSided);
    EXPECT_EQ(t.t_calc, 97);
    EXPECT_NEAR(static_cast<double>(t.p / 3.320999471119054830738e-16L), 1, 1e-14);
    EXPECT_NEAR(static_cast<double>(t.tHalf / 2748.588942038778914514L), 1, 1e-15);
    EXPECT_NEAR(static_cast<double>(t.tFull / 2564.523931742615279315L), 1, 1e-15);
    const TTestResult less = tTest(basicStatistics(x), 20, 0.05L, Alternative::Less);
    EXPECT_EQ(less.t_calc, -147);
    EXPECT_NEAR(static_cast<double>(less.p / 2.606011332711525571757e-18L), 1, 1e-14);
}

// Values 1e15 + k/8 whose mean, 1e15 + 0.1, no long double holds (data/offset_oracle.py): t against
// 1e15 is 3.2071349029490926; from the rounded mean it would be 3.20635.
TEST(MeanMedianTests, TTestOfValuesFarFromZero) {
    std::vector<long double> x(4, 1e15L);
    x.insert(x.end(), 4, 1e15L + 0.125L);
    x.insert(x.end(), 2, 1e15L + 0.25L);
    const TTestResult t = tTest(basicStatistics(x), 1e15L, 0.05L, Alternative::TwoSided);
    ASSERT_TRUE(t.exists);
    EXPECT_NEAR(static_cast<double>(t.t_calc), 3.2071349029490926, 1e-15);
}

// Iman's t exists only when ne*Vt+ exceeds the square in its denominator. Every difference of the
// same size and sign (5, 5, 5 against 1) makes them equal: the uncorrected t does not exist, the
// corrected one does. With 1, 2, 3 against 3 and H1 >, ne = 2, Vt+ = 1.25, D = -1.5: the corrected
// radicand is 2*1.25 - (-2)^2 < 0 while the uncorrected t is -1.5/sqrt(2.5 - 2.25) = -3.
TEST(MeanMedianTests, ImanStatisticThatDoesNotExistIsSaidSo) {
    const WilcoxonResult same = wilcoxonTest({5, 5, 5}, 1, Alternative::Greater);
    EXPECT_FALSE(same.tComputable);
    EXPECT_TRUE(same.tcComputable);
    const WilcoxonResult small = wilcoxonTest({1, 2, 3}, 3, Alternative::Greater);
    EXPECT_FALSE(small.tcComputable);
    EXPECT_TRUE(small.tComputable);
    EXPECT_EQ(small.t, -3);

    DescriptiveOptions o;
    o.wilcoxon = true;
    o.m0 = 3;
    o.decimals = 4;
    o.alternative = Alternative::Greater;
    StringReportSink out;
    const std::vector<long double> three = {1, 2, 3};
    writeMeanMedianTests(out, three, basicStatistics(three), o);
    const std::string t = out.text();
    const std::string E2 = "\r\n\r\n";
    EXPECT_NE(t.find("tc=                                             não pode ser calculado para esta amostra:" + E2 +
                     "     a quantidade sob a raiz do denominador não é positiva;" + E2 +
                     "     nem a estatística nem a sua probabilidade existem." + E2 +
                     "Sem correção de continuidade!  tc =             " + std::string(18, ' ') + "-3.0000   " + E2),
              std::string::npos)
        << t;
    for (const char* absent : {"Nan", "Inf", "nan", "inf"}) EXPECT_EQ(t.find(absent), std::string::npos) << absent;
}

std::string R() { return std::string(80, '-'); }

TEST(MeanMedianTests, ReportOfTheTTestAndOfSignTestsWithoutEffectiveSigns) {
    DescriptiveOptions o;
    o.tTest = o.signTest = o.wilcoxon = true;
    o.m0 = 3;
    o.decimals = 6;
    StringReportSink out;
    writeMeanMedianTests(out, {3, 3, 3}, basicStatistics({3, 3, 3}), o);
    const std::string E = "\r\n", E2 = "\r\n\r\n";
    const std::string median = R() + E2 + "      Teste de hipótese sobre a média (mediana) populacional " + E2 + R() + E2;
    // A constant sample equal to m0: no t statistic and no probability, the tabled values as usual.
    const std::string want =
        R() + E2 + "      Teste de hipótese sobre a média populacional " + E2 + R() + E2 +
        " Teste de t de Student - pressuposição de normalidade é assumida!" + E + R() + E +
        " Teste para H0: Média populacional =                  3.000000" + E2 +
        " tc não pode ser calculado para esta amostra:" + E2 +
        "     todos os valores são iguais (desvio padrão zero);" + E2 +
        "     nem a estatística nem a sua probabilidade existem." + E2 +
        " Graus de liberdade =                    2" + E2 +
        " t tabelado (quantil superior p/2 ou p)" + E2 +
        " p =             0.050000" + E2 +
        " t(p/2) =                  4.302653" + E2 +
        " t(p) =                  2.919986" + E2 + R() + E2 + median + median;
    EXPECT_EQ(out.text(), want);
}

TEST(MeanMedianTests, WilcoxonBlockForTheLowerAlternative) {
    DescriptiveOptions o;
    o.wilcoxon = true;
    o.m0 = 0;
    o.decimals = 4;
    o.alternative = Alternative::Less;
    StringReportSink out;
    const std::vector<long double> five = {1, 2, 3, 4, 5};
    writeMeanMedianTests(out, five, basicStatistics(five), o);
    const std::string t = out.text();
    EXPECT_NE(t.find("Soma dos postos com sinais positivos (T+): T+ =                   15.0000   \r\n\r\n"), std::string::npos);
    EXPECT_NE(t.find("Tamanho efetivo amostral:        ne =                                   5   \r\n\r\n"), std::string::npos);
    // Hand values: Zc = 8/sqrt(13.75) = 2.1574, tc = 8/sqrt((5*13.75 - 56.25)/4) = 4.5255.
    EXPECT_NE(t.find("Zc = (T+ + 0.5 - Mt+)/(Vt+)^0.5 =               " + std::string(19, ' ') + "2.1574   \r\n"), std::string::npos);
    EXPECT_NE(t.find("tc=" + std::string(45 + 19, ' ') + "4.5255   \r\n"), std::string::npos);
    EXPECT_NE(t.find("tc=(T+ + 0.5 - Mt+)/{[ne*Vt+ - (T+ - Mt)^2]/(ne-1)}^0.5\r\nobs. Correção somente no numerador!!! \r\n"),
              std::string::npos);
    EXPECT_NE(t.find("<>: \"significa diferente de\"       \r\n"), std::string::npos);
}

} // namespace
} // namespace quorel::desc
