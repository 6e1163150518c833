// Tests of the multiple-comparison tests of means on given means and error terms.
// Reference values come from R 4.2: TukeyHSD, qt and pchisq (see data/means_tests_oracle.R), and
// for the Tukey quantiles of three or more means from mpmath (data/tukey_quantiles_oracle.py).
// Critical values from the studentized range are compared within 1e-3 (relative), the accuracy of
// its integration; those from the t quantile within 1e-5.
#include "anova_fixture.h"
#include "engines/anova/line_tests.h"
#include "engines/anova/means_tests.h"
#include "insect_sprays.h"
#include "oats.h"
#include "support/golden_report.h"
#include "typed_decimal_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace quorel;
using namespace quorel::anova;
using quorel::test::golden;
using quorel::test::reportMatches;

namespace {

using Dados = std::vector<std::pair<std::string, std::vector<double>>>;

// Level means closed in the given order from raw observations.
MediasNiveis niveis(const Dados& dados) {
    MediasNiveis m;
    for (const auto& [nome, ys] : dados) {
        long double soma = 0;
        for (double y : ys) soma += y;
        m.fechaNivel(static_cast<std::int32_t>(ys.size()), soma, nome);
    }
    return m;
}

// One-way design, 5 levels of 4 observations; R: aov gives QM 0.264 on 15 df.
const Dados kUmFator = {
    {"T1", {10.2, 11.0, 9.8, 10.6}},  {"T2", {12.1, 11.5, 12.8, 12.0}}, {"T3", {13.0, 12.4, 13.9, 13.1}},
    {"T4", {14.5, 15.2, 14.1, 15.0}}, {"T5", {11.0, 10.7, 11.6, 11.1}},
};
Var_Q_Anava erroDe(std::int32_t gl, long double qm) {
    Var_Q_Anava e;
    e.GL = gl;
    e.QM = qm;
    return e;
}
Var_Q_Anava erroUmFator() { return erroDe(15, 0.264L); }

// Randomised blocks: treatments 1..5 (numeric names) in 4 blocks; R: residual QM 1.18466666666667 on 12 df.
const Dados kBlocos = {
    {"1", {42.1, 45.0, 40.3, 43.6}}, {"2", {47.5, 47.2, 46.9, 49.0}}, {"3", {44.8, 46.1, 42.0, 46.5}},
    {"4", {50.3, 53.9, 51.8, 54.2}}, {"5", {46.0, 48.9, 44.2, 46.5}},
};
Var_Q_Anava erroBlocos() { return erroDe(12, 14.216L / 12); }

std::string roda(int codigo, long double alpha, const Dados& dados, Var_Q_Anava erro, ResultadoTeste* res = nullptr,
                 bool desdobramento = false) {
    MediasNiveis m = niveis(dados);
    TesteMedias t;
    t.codigo = codigo;
    t.alpha = alpha;
    t.erro = erro;
    t.fator = "Trat";
    t.desdobramento = desdobramento;
    StringReportSink out;
    ResultadoTeste r = Executa_Teste_Medias(out, m, t);
    if (res) *res = r;
    return out.text();
}

// The golden report of test codigo on a factor (Trat unless named) at the 5% level: header of the test with its
// critical values (dms: "DMS: ..." value, or the SNK span lines), the lines on r and the standard
// error, and the table of means with its marks.
std::string goldenTeste(int codigo, const std::string& dms, const std::string& rEerro, const std::string& marcas,
                        const std::string& fator = "Trat") {
    std::string g;
    switch (codigo) {
    case TestTukey:
    case TestBonferroni:
    case TestLSD:
        g = "<rule>\n" +
            std::string(codigo == TestTukey        ? "   Teste Tukey para a FV "
                        : codigo == TestBonferroni ? "   Teste t (Bonferroni) para a FV "
                                                   : "   Teste t (LSD) para a FV ") +
            fator +
            "\n<rule>\n\n\nDMS: " + dms + "  NMS: 0.05\n<rule>\n\n\n";
        break;
    case TestSNK:
        g = "<rule>\nTeste SNK para a FV " + fator + "\nMédias                DMS |\n  NMS: 0.05\n<rule>\n" + dms + "<rule>\n";
        break;
    default:
        g = "<rule>\nTeste Scott-Knott (1974) para a FV " + fator + "\n<rule>\n\n  NMS: 0.05\n<rule>\n\n\n";
    }
    g += rEerro + "<rule>\n\n\nTratamentos                             Médias      Resultados do teste |\n<rule>\n";
    return golden(g + marcas + "<rule>\n\n\n");
}

// One-way design at 5%.
//  Tukey: q(0.95; 5, 15) * sqrt(0.264/4) = 1.1218986810300890754 (mpmath,
//   data/tukey_quantiles_oracle.py); TukeyHSD at 95% leaves T5-T1,
//   T3-T2 and T5-T2 non-significant, which are the runs (T1,T5), (T5,T2), (T2,T3) and T4 alone, so
//   the middle means T5 and T2 sit in two groups each.
//  SNK: q(0.95; p, 15) * sqrt(0.264/4) for p = 5..2 (the same oracle; for p = 2, sqrt(2) R qt(0.975, 15)).
//  Bonferroni: qt(1 - 0.05/20, 15) * sqrt(2*0.264/4); LSD: qt(0.975, 15) * sqrt(2*0.264/4).
//  Scott-Knott (pchisq upper tail, df n/(pi-2)): (1..5) P = 0.000985, (1..3) P = 0.00445,
//   (1,2) P = 0.0782 kept together, (4,5) P = 0.000978.
std::string goldenUmFator(int codigo) {
    const std::string rEerro = "Média harmonica do número de repetições (r): 4\n"
                               "Erro padrão: {=0.25690465157330261~1e-12}\n";
    const std::string marcasTukey = R"(T1                                    10.400000 a1          |
T5                                    11.100000 a1 a2       |
T2                                    12.100000    a2 a3    |
T3                                    13.100000       a3    |
T4                                    14.700000          a4 |
)";
    const std::string marcasLsd = R"(T1                                    10.400000 a1          |
T5                                    11.100000 a1          |
T2                                    12.100000    a2       |
T3                                    13.100000       a3    |
T4                                    14.700000          a4 |
)";
    switch (codigo) {
    case TestTukey: return goldenTeste(codigo, "{=1.1218986810300890754~1e-12}", rEerro, marcasTukey);
    case TestSNK:
        return goldenTeste(codigo, R"(5          {=1.1218986810300890754~1e-12}
4          {=1.0471366126248734591~1e-12}
3          {=0.94370780755611410164~1e-12}
2          {=0.77439407656259895~1e-12}
)", rEerro, marcasLsd);
    case TestBonferroni: return goldenTeste(codigo, "{=1.193877101148406~1e-5}", rEerro, marcasTukey);
    case TestLSD: return goldenTeste(codigo, "{=0.77439407656259895~1e-5}", rEerro, marcasLsd);
    default:
        return goldenTeste(codigo, "", rEerro, R"(T1                                    10.400000 a1 |
T5                                    11.100000 a1 |
T2                                    12.100000 a2 |
T3                                    13.100000 a3 |
T4                                    14.700000 a4 |
)");
    }
}

// Randomised blocks at 5%: QM 1.18466666666667 on 12 df, r 4.
//  Tukey: q(0.95; 5, 12) * sqrt(QM/4) = 2.4531496889349082609 (mpmath,
//   data/tukey_quantiles_oracle.py); TukeyHSD leaves 3-1, 5-3 and 5-2
//   non-significant.
//  SNK: spans of 2 find (2,3) and (3,4) first; the means left alone follow as (1,1) and (5,5).
//  Bonferroni: qt(1 - 0.05/20, 12) * sqrt(2 QM/4) = 2.6386402162411144 (same groups as Tukey);
//  LSD: qt(0.975, 12) * sqrt(2 QM/4) = 1.676883959523924.
//  Scott-Knott: (1..5) P = 0.00334, (1..4) P = 0.00589, (1,2) P = 0.0190, (3,4) P = 0.144 kept.
std::string goldenBlocos(int codigo) {
    const std::string rEerro = "Média harmonica do número de repetições (r): 4\n"
                               "Erro padrão: {=0.54421196850736964~1e-12}\n";
    const std::string marcasTukey = R"(1                                     42.750000 a1          |
3                                     44.850000 a1 a2       |
5                                     46.400000    a2 a3    |
2                                     47.650000       a3    |
4                                     52.550000          a4 |
)";
    switch (codigo) {
    case TestTukey: return goldenTeste(codigo, "{=2.4531496889349082609~1e-12}", rEerro, marcasTukey);
    case TestSNK:
        return goldenTeste(codigo, R"(5          {=2.4531496889349082609~1e-12}
4          {=2.284961149569457272~1e-12}
3          {=2.0532730994767692981~1e-12}
2          {=1.676883959523924~1e-12}
)", rEerro, R"(1                                     42.750000       a3    |
3                                     44.850000 a1          |
5                                     46.400000 a1 a2       |
2                                     47.650000    a2       |
4                                     52.550000          a4 |
)");
    case TestBonferroni: return goldenTeste(codigo, "{=2.6386402162411144~1e-5}", rEerro, marcasTukey);
    case TestLSD:
        return goldenTeste(codigo, "{=1.676883959523924~1e-5}", rEerro, R"(1                                     42.750000 a1          |
3                                     44.850000    a2       |
5                                     46.400000    a2 a3    |
2                                     47.650000       a3    |
4                                     52.550000          a4 |
)");
    default:
        return goldenTeste(codigo, "", rEerro, R"(1                                     42.750000 a1 |
3                                     44.850000 a2 |
5                                     46.400000 a3 |
2                                     47.650000 a3 |
4                                     52.550000 a4 |
)");
    }
}

const int kTodos[] = {TestTukey, TestSNK, TestBonferroni, TestLSD, TestScottKnott};

TEST(MeansTestsGolden, OneWayAndRandomisedBlocksEveryTest) {
    for (int codigo : kTodos) {
        EXPECT_TRUE(reportMatches(roda(codigo, 0.05L, kUmFator, erroUmFator()), goldenUmFator(codigo))) << codigo;
        EXPECT_TRUE(reportMatches(roda(codigo, 0.05L, kBlocos, erroBlocos()), goldenBlocos(codigo))) << codigo;
    }
}

struct CasoBlocos {
    int codigo;
    long double alpha;
    double dmsR;     // R's critical difference (0: not a difference test)
    double tol;
    std::vector<traco> grupos;
};

TEST(MeansTests, RandomisedBlocksAtOnePercentAgainstR) {
    // R, QM 1.18466666666667 on 12 df, r 4, sorted means 42.75 44.85 46.40 47.65 52.55. The Tukey groups
    // are the runs of pairs TukeyHSD leaves non-significant at the same level.
    const std::vector<CasoBlocos> casos = {
        {TestTukey, 0.01L, 3.1761888647091329646, 1e-12, {{1, 2}, {2, 4}, {5, 5}}},
        {TestSNK, 0.01L, 0, 0, {{1, 2}, {2, 3}, {3, 4}, {5, 5}}},
        {TestBonferroni, 0.01L, 3.3231101109118066, 1e-5, {{1, 2}, {2, 4}, {5, 5}}},
        {TestLSD, 0.01L, 2.3508712503616258, 1e-5, {{1, 2}, {2, 3}, {3, 4}, {5, 5}}},
        {TestScottKnott, 0.01L, 0, 0, {{1, 2}, {3, 4}, {5, 5}}},
    };
    for (const CasoBlocos& c : casos) {
        SCOPED_TRACE(testing::Message() << "code " << c.codigo << " alpha " << static_cast<double>(c.alpha));
        ResultadoTeste res;
        roda(c.codigo, c.alpha, kBlocos, erroBlocos(), &res);
        EXPECT_NEAR(static_cast<double>(res.dms), c.dmsR, c.dmsR * c.tol);
        EXPECT_EQ(res.grupos, c.grupos);
    }
}

TEST(MeansTests, UnequalReplicationUsesHarmonicMean) {
    // Counts 3, 4, 5, 4: r = 4 / (1/3 + 1/4 + 1/5 + 1/4) = 3.87096774193548; R: QM 0.440791666666667 on
    // 12 df, q(0.95; 4, 12) * sqrt(QM/r) = 1.4168296710017440187 (mpmath, data/tukey_quantiles_oracle.py).
    const Dados dados = {{"A", {20.1, 21.3, 19.8}},
                         {"B", {23.0, 22.4, 24.1, 23.5}},
                         {"C", {21.0, 20.2, 21.9, 20.7, 21.4}},
                         {"D", {25.2, 26.0, 24.8, 25.5}}};
    Var_Q_Anava e = erroDe(12, 5.2895L / 12);
    ResultadoTeste res;
    const std::string rel = roda(TestTukey, 0.05L, dados, e, &res);
    EXPECT_TRUE(reportMatches(rel.substr(rel.find("DMS: ")), golden(R"(DMS: {=1.4168296710017440187~1e-12}  NMS: 0.05
<rule>


Média harmonica do número de repetições (r): {=3.8709677419354844~1e-14}
Erro padrão: {=0.33744804126791994~1e-12}
<rule>


Tratamentos                             Médias      Resultados do teste |
<rule>
A                                     20.400000 a1       |
C                                     21.040000 a1       |
B                                     23.250000    a2    |
D                                     25.375000       a3 |
<rule>


)")));
    EXPECT_EQ(res.grupos, (std::vector<traco>{{1, 2}, {3, 3}, {4, 4}}));
    // R: qt(0.975, 12) * sqrt(2 QM / r) = 1.0397808947990441; Scott-Knott keeps (1,2) with P = 0.239.
    roda(TestLSD, 0.05L, dados, e, &res);
    EXPECT_NEAR(static_cast<double>(res.dms), 1.0397808947990441, 1e-5);
    roda(TestScottKnott, 0.05L, dados, e, &res);
    EXPECT_EQ(res.grupos, (std::vector<traco>{{1, 2}, {3, 3}, {4, 4}}));
}

// With equal counts the harmonic mean is that count exactly; otherwise within a few roundings of
// long double. A harmonic mean 24(1 + 5.5e-17), from reciprocals summed in double, moved the oats
// standard error, 5.0055409113116651076, to the wrong side of its 15th digit.
// References: data/harmonic_mean_oracle.py.
TEST(MeansTests, HarmonicMeanAndStandardErrorToTheirLastDigit) {
    struct Case { std::vector<std::int32_t> counts; long double r; };
    const Case cases[] = {{{24, 24, 24}, 24}, {{7, 7}, 7}, {{3, 4, 5, 4}, 3.870967741935483870968L},
                          {{1, 2, 1000000}, 1.999998666667555554963L}};
    for (const Case& c : cases) {
        MediasNiveis m;
        for (std::int32_t n : c.counts) m.fechaMedia(n, 0, "x");
        if (c.r == std::floor(c.r)) EXPECT_EQ(m.r(), c.r);
        else EXPECT_NEAR(m.r(), c.r, c.r * 1e-18L);
    }
    anova::test::AnovaFixture fx;
    anova::test::oatsSplitPlot(fx, [](int, const anova::test::Oat&) { return true; }, {3, 1, 2, 3});
    fx.st.Opcao_FV[2][0] = 1;
    fx.st.Opcao_FV[2][1] = TestTukey;
    fx.st.Alpha_FV[2][1] = 0.05L;
    EXPECT_NE(fx.run().find("\r\nErro padrão: 5.00554091131167\r\n"), std::string::npos);
}

TEST(MeansTests, LevelCorrections) {
    struct Caso {
        int codigo;
        long double dado, usado;
    };
    const Caso casos[] = {
        {TestTukey, 0.2L, 0.1L},        {TestTukey, 0.6L, 0.05L},       {TestTukey, 0.001L, 0.01L},
        {TestTukey, 0.0L, 0.05L},       {TestTukey, 0.07L, 0.07L},      {TestSNK, 0.001L, 0.01L},
        {TestSNK, 0.6L, 0.1L},          {TestSNK, 0.0L, 0.01L},         {TestBonferroni, 0.5L, 0.05L},
        {TestBonferroni, 0.3L, 0.3L},   {TestLSD, -1.0L, 0.05L},        {TestLSD, 0.001L, 0.001L},
        {TestScottKnott, 1.2L, 0.05L},  {TestScottKnott, 0.6L, 0.6L},   {TestScottKnott, 1.0L, 0.05L},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Corrige_Alpha(c.codigo, c.dado), c.usado)
            << "code " << c.codigo << " level " << static_cast<double>(c.dado);
    // The corrected level is the one printed.
    const std::string rel = roda(TestTukey, 0.2L, kUmFator, erroUmFator());
    EXPECT_NE(rel.find("  NMS: 0.1\r\n"), std::string::npos);
}

TEST(MeansTests, TiedMeansTakeTheQuicksortOrder) {
    // Levels met as A=5, B=3, C=5, D=3: the quicksort pivots on B, swaps A with D, then sorts (3,4)
    // by exchanging A and C, so the printed order is D, B, A, C.
    MediasNiveis m = niveis({{"A", {5}}, {"B", {3}}, {"C", {5}}, {"D", {3}}});
    Ordena_Medias(m, 1, 4);
    std::vector<std::string> ordem;
    for (int p = 1; p <= 4; ++p) ordem.push_back(m[p].nome);
    EXPECT_EQ(ordem, (std::vector<std::string>{"D", "B", "A", "C"}));
    EXPECT_EQ(m[1].trat, 4);
    EXPECT_EQ(m[1].n_acum, 4);  // the running count travels with its level
    EXPECT_EQ(m[3].n_acum, 1);
}

TEST(MeansTests, MiddleMeanInTwoGroupsAndTies) {
    MediasNiveis m = niveis({{"a", {1}}, {"b", {2}}, {"c", {3}}});
    EXPECT_EQ(Grupos_DMS(m, 1.5L), (std::vector<traco>{{1, 2}, {2, 3}}));
    // With no degrees of freedom the difference is 0 and only equal means share a group.
    MediasNiveis t = niveis({{"a", {4}}, {"b", {4}}, {"c", {6}}, {"d", {6}}, {"e", {9}}});
    const Var_Q_Anava semGL = erroDe(0, 2);
    EXPECT_EQ(DMS_Teste(TestTukey, 5, 1, semGL, 0.05L), 0);
    EXPECT_EQ(Grupos_DMS(t, 0), (std::vector<traco>{{1, 2}, {3, 4}, {5, 5}}));
    StringReportSink spans;
    EXPECT_EQ(Grupos_SNK(t, 0.05L, semGL, &spans), (std::vector<traco>{{1, 2}, {3, 4}, {5, 5}}));
    EXPECT_EQ(spans.text(), "5          0\r\n4          0\r\n3          0\r\n2          0\r\n");
}

TEST(MeansTests, AllMeansEqual) {
    MediasNiveis m = niveis({{"a", {7, 7}}, {"b", {7, 7}}, {"c", {7, 7}}});
    Var_Q_Anava e = erroDe(3, 0.5L);
    const std::vector<traco> um = {{1, 3}};
    EXPECT_EQ(Grupos_DMS(m, 0), um);
    EXPECT_EQ(Grupos_SNK(m, 0.05L, e, nullptr), um);
    EXPECT_EQ(Grupos_SK(m, 0.05L, e), um);
    // With no error variance the Scott-Knott statistic is 0/0, which keeps the group.
    e.QM = 0;
    EXPECT_EQ(Grupos_SK(m, 0.05L, e), um);
}

TEST(MeansTests, SingleLevel) {
    const Dados um = {{"so", {3, 5}}};
    Var_Q_Anava e = erroDe(1, 2);
    for (int codigo : {TestTukey, TestBonferroni, TestLSD, TestScottKnott}) {
        ResultadoTeste res;
        const std::string rel = roda(codigo, 0.05L, um, e, &res);
        EXPECT_EQ(res.grupos, (std::vector<traco>{{1, 1}})) << codigo;
        if (codigo != TestLSD) {
            EXPECT_EQ(res.dms, 0) << codigo;  // nothing to compare among one mean
        }
        EXPECT_NE(rel.find("so" + std::string(37, ' ') + "4.000000 a1 \r\n"), std::string::npos) << rel;
    }
    // SNK writes no span lines: its header's rule is followed at once by the closing rule.
    const std::string snk = roda(TestSNK, 0.05L, um, e);
    EXPECT_NE(snk.find("  NMS: 0.05\r\n" + std::string(80, '-') + "\r\n" + std::string(80, '-') + "\r\n"),
              std::string::npos);
}

TEST(MeansTests, TenOrMoreGroupsWidenTheMarks) {
    // Eleven means 3 apart, LSD with QM 1 on 30 df and r 5: R qt(0.975, 30) * sqrt(2/5) = 1.29 < 3,
    // so every mean is a group of its own.
    Dados dados;
    for (int i = 0; i < 11; ++i) dados.push_back({"L" + std::to_string(i + 1), std::vector<double>(5, 1 + 3 * i)});
    Var_Q_Anava e = erroDe(30, 1);
    ResultadoTeste res;
    const std::string rel = roda(TestLSD, 0.05L, dados, e, &res);
    EXPECT_NEAR(static_cast<double>(res.dms), 1.2916465129077215, 1e-5);
    ASSERT_EQ(res.grupos.size(), 11u);
    EXPECT_NE(rel.find("L10" + std::string(35, ' ') + "28.000000" + std::string(28, ' ') + "a10    \r\n"),
              std::string::npos);
    EXPECT_NE(rel.find("L11" + std::string(35, ' ') + "31.000000" + std::string(31, ' ') + "a11 \r\n"),
              std::string::npos);
}

TEST(MeansTests, BreakdownLayoutShortensHeaders) {
    const std::string snk = roda(TestSNK, 0.05L, kUmFator, erroUmFator(), nullptr, true);
    EXPECT_EQ(snk.rfind(std::string(80, '-') + "\r\nMédias                DMS \r\n  NMS: 0.05\r\n5          ", 0), 0u);
    const std::string sk = roda(TestScottKnott, 0.05L, kUmFator, erroUmFator(), nullptr, true);
    EXPECT_EQ(sk.rfind("\r\n  NMS: 0.05\r\n", 0), 0u);
}

TEST(MeansTests, LevelNamesAreCutTo30BytesAndPaddedTo30Characters) {
    // Names are cut to 30 bytes at a character boundary: "Adubação orgânica com ester" is 30 bytes
    // (27 characters); a two-byte letter that would straddle byte 30 is left out whole. The column
    // is then padded by characters, so the means line up whatever the letters.
    MediasNiveis m = niveis({{"Adubação orgânica com esterco de aves", {2}},
                             {"ç", {4}},
                             {std::string(29, 'x') + "ç", {6}}});
    TesteMedias t;
    t.codigo = TestScottKnott;
    t.erro.GL = 5;
    t.erro.QM = 1;
    StringReportSink out;
    Executa_Teste_Medias(out, m, t);
    const std::string& rel = out.text();
    EXPECT_NE(rel.find("\r\nAdubação orgânica com ester" + std::string(3 + 1 + 8, ' ') + "2.000000 a1"), std::string::npos) << rel;
    EXPECT_NE(rel.find("\r\nç" + std::string(29 + 1 + 8, ' ') + "4.000000 "), std::string::npos) << rel;
    EXPECT_NE(rel.find("\r\n" + std::string(29, 'x') + std::string(1 + 1 + 8, ' ') + "6.000000 "), std::string::npos)
        << rel;
}

TEST(MeansTests, ErrorTermIsTheNextErrorStratum) {
    // A, Bloco, erro=A*Bloco, B, A*B, Fim: A and Bloco are tested against erro 1, B and A*B against erro 2.
    AnovaState s;
    s.Num_FV = 6;
    const std::uint8_t tipos[] = {KindMain, KindMain, KindError, KindMain, KindInteraction, KindError};
    for (int i = 1; i <= 6; ++i) {
        s.Tipo_FV[i] = tipos[i - 1];
        s.Q_Anava[i].GL = 10 * i;
        s.Q_Anava[i].QM = i;
    }
    EXPECT_EQ(Erro_Proximo(s, 1).GL, 30);
    EXPECT_EQ(Erro_Proximo(s, 2).QM, 3);
    EXPECT_EQ(Erro_Proximo(s, 4).GL, 60);
    EXPECT_EQ(Erro_Proximo(s, 5).QM, 6);
}

// ---- Through the engine: means from the table, the error term of the model, the levels kept ----

using Linhas = std::vector<std::vector<Value>>;

// The one-way design as table rows (Trat, y), in a mixed order.
Linhas linhasUmFator() {
    Linhas rows;
    for (std::size_t j = 0; j < 4; ++j)
        for (const auto& [nome, ys] : kUmFator) rows.push_back({QString::fromStdString(nome), ys[j]});
    return rows;
}

// Chooses the tests of line i: (code, level) pairs.
void escolhe(AnovaState& st, int i, const std::vector<std::pair<int, long double>>& testes) {
    st.Opcao_FV[i][0] = static_cast<std::uint8_t>(testes.size());
    for (std::size_t k = 0; k < testes.size(); ++k) {
        st.Opcao_FV[i][k + 1] = static_cast<std::uint8_t>(testes[k].first);
        st.Alpha_FV[i][k + 1] = testes[k].second;
    }
}

// The report of one test: from the rule before its title to the rule closing its table of means.
std::string secao(const std::string& rel, const std::string& titulo) {
    const std::string regra(80, '-');
    const std::size_t t = rel.find(titulo);
    if (t == std::string::npos || t < 82) return {};
    const std::size_t cab = rel.find("Tratamentos", t);
    const std::size_t fim = rel.find(regra + "\r\n\r\n\r\n", cab);
    if (cab == std::string::npos || fim == std::string::npos) return {};
    return rel.substr(t - 82, fim + 86 - (t - 82));
}

// Runs every test on line 1 of the model and returns what follows the analysis-of-variance table.
std::string testesAposTabela(quorel::anova::test::AnovaFixture& fx) {
    std::vector<std::pair<int, long double>> testes;
    for (int codigo : kTodos) testes.push_back({codigo, 0.05L});
    escolhe(fx.st, 1, testes);
    const std::string rel = fx.run();
    const std::size_t inicio = rel.find("   Teste Tukey para a FV Trat");
    return inicio == std::string::npos ? rel : rel.substr(inicio - 82);
}

TEST(MeansTestsEngine, EveryTestAfterTheTableOfBothDesigns) {
    using namespace quorel::anova::test;
    std::string umFator, blocos;
    for (int codigo : kTodos) {
        umFator += goldenUmFator(codigo);
        blocos += goldenBlocos(codigo);
    }
    {
        AnovaFixture fx;
        fillTable(fx.table, {{"Trat", KindText}, {"y", KindNumber}}, linhasUmFator());
        setModel(fx.st, {"Trat"});
        setResponses(fx.st, {{"y", {}}});
        EXPECT_TRUE(reportMatches(testesAposTabela(fx), umFator));
        EXPECT_TRUE(fx.msg.asked.empty());
    }
    {
        AnovaFixture fx;
        Linhas rows;
        for (std::size_t bloco = 0; bloco < 4; ++bloco)
            for (const auto& [trat, ys] : kBlocos) rows.push_back({std::stod(trat), double(bloco + 1), ys[bloco]});
        fillTable(fx.table, {{"Trat", KindNumber}, {"Bloco", KindNumber}, {"y", KindNumber}}, rows);
        setModel(fx.st, {"Trat", "Bloco"});
        setResponses(fx.st, {{"y", {}}});
        EXPECT_TRUE(reportMatches(testesAposTabela(fx), blocos));
        EXPECT_TRUE(fx.msg.asked.empty());
    }
}

TEST(MeansTestsEngine, LevelsCorrectedAndWrittenBack) {
    using namespace quorel::anova::test;
    AnovaFixture fx;
    fillTable(fx.table, {{"Trat", KindText}, {"y", KindNumber}}, linhasUmFator());
    setModel(fx.st, {"Trat"});
    setResponses(fx.st, {{"y", {}}});
    escolhe(fx.st, 1, {{TestTukey, 0.2L}, {TestTukey, 0.6L}, {TestSNK, 0.001L}, {TestScottKnott, 1.2L}, {TestLSD, 0.5L}});
    const std::string rel = fx.run();
    EXPECT_EQ(fx.st.Alpha_FV[1][1], 0.1L);
    EXPECT_EQ(fx.st.Alpha_FV[1][2], 0.05L);
    EXPECT_EQ(fx.st.Alpha_FV[1][3], 0.01L);
    EXPECT_EQ(fx.st.Alpha_FV[1][4], 1.2L);  // Scott-Knott and LSD use their level without storing it
    EXPECT_EQ(fx.st.Alpha_FV[1][5], 0.5L);
    EXPECT_EQ(fx.st.Alpha, 0.05L);           // the level of the last test run
    for (const char* nms : {"DMS: ", "  NMS: 0.1\r\n", "  NMS: 0.01\r\n"}) EXPECT_NE(rel.find(nms), std::string::npos) << nms;
    std::size_t n = 0;
    for (std::size_t p = rel.find("  NMS: 0.05\r\n"); p != std::string::npos; p = rel.find("  NMS: 0.05\r\n", p + 1)) ++n;
    EXPECT_EQ(n, 3u);  // Tukey at 0.6, Scott-Knott at 1.2, LSD at 0.5
}

TEST(MeansTestsEngine, MissingValuesLeaveRowsOutAndUseTheHarmonicMean) {
    using namespace quorel::anova::test;
    AnovaFixture fx;
    Linhas rows = linhasUmFator();
    for (auto& r : rows)
        if (std::get<double>(r[1]) == 13.9) r[1] = Value{};  // T3 keeps 13.0, 12.4, 13.1
    rows.push_back({Value{}, 99.0});                      // a row without its level is left out
    fillTable(fx.table, {{"Trat", KindText}, {"y", KindNumber}}, rows);
    setModel(fx.st, {"Trat"});
    setResponses(fx.st, {{"y", {}}});
    escolhe(fx.st, 1, {{TestScottKnott, 0.05L}});
    const std::string rel = fx.run();
    // r = 5 / (4 (1/4) + 1/3) = 3.75; T3's mean is 38.5 / 3.
    EXPECT_NE(rel.find("Média harmonica do número de repetições (r): 3.75\r\n"), std::string::npos) << rel;
    EXPECT_NE(rel.find("\r\nT3" + std::string(28 + 1 + 7, ' ') + "12.833333 "), std::string::npos) << rel;
    EXPECT_EQ(rel.find("99.0"), std::string::npos);
}

TEST(MeansTestsEngine, SplitPlotTestsEachFactorAgainstItsStratum) {
    // A (3 levels) in whole plots of 4 blocks, B (2 levels) in subplots; model A, Bloco,
    // erro=A*Bloco, B, A*B. R: A*Bloco QM 4.56375 on 6 df, residual QM 2.5563888888889 on 9 df.
    // A: q(0.95; 3, 6) * sqrt(4.56375/8) = 3.2773675141746718779 (mpmath, data/tukey_quantiles_oracle.py;
    // against the residual it would be
    // 2.232); B: sqrt(2) qt(0.975, 9) * sqrt(2.5563888888889/12) = 1.4765923346873486 (R,
    // data/means_tests_oracle.R).
    using namespace quorel::anova::test;
    const double y[] = {24.7, 22.0, 20.9, 22.7, 17.0, 18.6, 21.9, 22.3, 23.0, 26.9, 22.3, 26.6,
                        25.8, 25.0, 25.2, 25.0, 24.1, 26.3, 24.4, 27.1, 24.7, 26.0, 25.8, 24.1};
    Linhas rows;
    int n = 0;
    for (const char* a : {"a1", "a2", "a3"})
        for (int bloco = 1; bloco <= 4; ++bloco)
            for (int b = 1; b <= 2; ++b) rows.push_back({QString(a), double(bloco), double(b), y[n++]});
    std::rotate(rows.begin(), rows.begin() + 10, rows.end());
    AnovaFixture fx;
    fillTable(fx.table, {{"A", KindText}, {"Bloco", KindNumber}, {"B", KindNumber}, {"y", KindNumber}}, rows);
    setModel(fx.st, {"A", "Bloco", "erro=A*Bloco", "B", "A*B"});
    setResponses(fx.st, {{"y", {}}});
    escolhe(fx.st, 1, {{TestTukey, 0.05L}});
    escolhe(fx.st, 4, {{TestTukey, 0.05L}});
    const std::string rel = fx.run();
    EXPECT_TRUE(reportMatches(secao(rel, "   Teste Tukey para a FV A\r\n"),
                              goldenTeste(TestTukey, "{=3.2773675141746718779~1e-12}",
                                          "Média harmonica do número de repetições (r): 8\n"
                                          "Erro padrão: {=0.75529381700104026~1e-12}\n",
                                          R"(a1                                    21.262500 a1    |
a2                                    24.975000    a2 |
a3                                    25.312500    a2 |
)",
                                          "A")));
    EXPECT_TRUE(reportMatches(secao(rel, "   Teste Tukey para a FV B\r\n"),
                              goldenTeste(TestTukey, "{=1.4765923346873486~1e-12}",
                                          "Média harmonica do número de repetições (r): 12\n"
                                          "Erro padrão: {=0.46155433852083766~1e-12}\n",
                                          R"(1                                     23.316667 a1 |
2                                     24.383333 a1 |
)",
                                          "B")));
}

TEST(MeansTestsEngine, NumericLevelNamesInTheGeneralFormat) {
    using namespace quorel::anova::test;
    AnovaFixture fx;
    fillTable(fx.table, {{"dose", KindNumber}, {"y", KindNumber}},
              {{0.5, 3.0}, {0.5, 4.0}, {2.0, 8.0}, {2.0, 9.0}, {12.25, 1.0}, {12.25, 2.0}});
    setModel(fx.st, {"dose"});
    setResponses(fx.st, {{"y", {}}});
    escolhe(fx.st, 1, {{TestLSD, 0.05L}});
    const std::string rel = fx.run();
    for (const std::string& linha : {"\r\n12.25" + std::string(25 + 1 + 8, ' ') + "1.500000 ",
                                     "\r\n0.5" + std::string(27 + 1 + 8, ' ') + "3.500000 ",
                                     "\r\n2" + std::string(29 + 1 + 8, ' ') + "8.500000 "})
        EXPECT_NE(rel.find(linha), std::string::npos) << linha << rel;
}

} // namespace

// InsectSprays typed as decimals: whole numbers, tenths, hundredths and steps of 0.3 at offsets
// from 0 to 1e12, steps of 1e-9, each also negated. As typed the means of C, E and D are equally
// spaced, so the two cuts of {C, E, D} tie exactly, though the doubles the decimals are held as
// make either cut's sum of squares the larger by their rounding. The groups are those of Scott-Knott in exact fractions
// of the decimals typed with the first of equal maxima (data/scott_knott_typed_decimals.py), at 0.4
// and at 0.3 alike: C | E D | A B F, and negated F B A | D | E C; so too in the breakdown of spray
// within each level of a factor G whose two levels hold the same table (model spray, G, spray*G).
TEST(MeansTestsEngine, ScottKnottOnTypedDecimalsSplitsAsTheDecimalsDo) {
    using namespace quorel::anova::test;
    const std::vector<std::pair<std::string, std::string>> positivos = {{"C", "a1"}, {"E", "a2"}, {"D", "a2"},
                                                                        {"A", "a3"}, {"B", "a3"}, {"F", "a3"}};
    const std::vector<std::pair<std::string, std::string>> negados = {{"F", "a1"}, {"B", "a1"}, {"A", "a1"},
                                                                      {"D", "a2"}, {"E", "a3"}, {"C", "a3"}};
    for (const bool desdobrado : {false, true})
        for (const bool negativo : {false, true})
            for (const quorel::test::Escrita& e : quorel::test::escritas(negativo))
                for (const long double alpha : {0.4L, 0.3L}) {
                    SCOPED_TRACE(e.nome + " at " + std::to_string(static_cast<double>(alpha)) + (desdobrado ? " within G" : ""));
                    AnovaFixture fx;
                    Linhas rows;
                    for (const double g : {1.0, 2.0}) {
                        for (const auto& [nome, ys] : quorel::test::insectSprays())
                            for (double y : ys) rows.push_back({QString::fromStdString(nome), g, e.de(std::llround(y))});
                        if (!desdobrado) break;
                    }
                    fillTable(fx.table, {{"spray", KindText}, {"G", KindNumber}, {"y", KindNumber}}, rows);
                    setModel(fx.st, desdobrado ? std::vector<std::string>{"spray", "G", "spray*G"} : std::vector<std::string>{"spray"});
                    setResponses(fx.st, {{"y", {}}});
                    const int linha = desdobrado ? 3 : 1;
                    fx.st.Opcao_FV[linha][0] = 1;
                    fx.st.Opcao_FV[linha][1] = TestScottKnott;
                    fx.st.Fator_Desdob[linha][1] = 1;
                    fx.st.Alpha_FV[linha][1] = alpha;
                    const std::string report = fx.run();
                    // Each spray's line of each table of means: its name in 30 columns, the mean, its mark.
                    for (const auto& [nome, marca] : negativo ? negados : positivos) {
                        int tabelas = 0;
                        for (std::size_t p = report.find("\n" + nome + std::string(29, ' ') + " "); p != std::string::npos;
                             p = report.find("\n" + nome + std::string(29, ' ') + " ", p + 1), ++tabelas) {
                            const std::string resto = report.substr(p + 1, report.find("\r\n", p) - p - 1);
                            EXPECT_EQ(resto.substr(resto.size() - 3), marca + " ") << resto;
                        }
                        EXPECT_EQ(tabelas, desdobrado ? 2 : 1) << nome << report;
                    }
                }
}

// InsectSprays: the means of C, E and D are equally spaced, so both cuts of {C, E, D} have the
// same between-group sum of squares, 433.5/144 (data/scott_knott_ties.py, exact); the test of
// means keeps the first of equal maxima, {C}|{E,D}, whatever the rounding of the means. At the
// level 0.4 the split of {C, E, D} is significant (P 0.297) and neither {E, D} nor {C, E} (P 0.514,
// the same spread) nor {A, B, F} (P 0.455) is (data/scott_knott_ties.R), so the groups are
// C | E D | A B F. Error: 6091/6 on 66 df.
TEST(MeansTests, ScottKnottKeepsTheFirstOfTiedCuts) {
    const Dados dados = quorel::test::insectSprays();
    ResultadoTeste res;
    const std::string rel = roda(TestScottKnott, 0.4L, dados, erroDe(66, 6091.0L / 6 / 66), &res);
    EXPECT_EQ(res.grupos, (std::vector<traco>{{1, 1}, {2, 3}, {4, 6}}));
    for (const char* linha : {"C                                      2.083333 a1 \r\n", "E                                      3.500000 a2 \r\n",
                              "D                                      4.916667 a2 \r\n", "A                                     14.500000 a3 \r\n"})
        EXPECT_NE(rel.find(linha), std::string::npos) << linha;
    // At 0.05 {C, E, D} stays whole.
    roda(TestScottKnott, 0.05L, dados, erroDe(66, 6091.0L / 6 / 66), &res);
    EXPECT_EQ(res.grupos, (std::vector<traco>{{1, 3}, {4, 6}}));

    // Means 1/3, 2/3, 1 (level sums 1, 2, 3 over 3): the same tie, B0 = 1/6 for both cuts, whose
    // rounded values favour the first cut; with the error scaled alike, the same probabilities.
    MediasNiveis tercos = niveis({{"a", {0, 0, 1}}, {"b", {0, 1, 1}}, {"c", {1, 1, 1}}});
    EXPECT_EQ(Grupos_SK(tercos, 0.4L, erroDe(66, 3 * 6091.0L / 4752 * 16 / 289)), (std::vector<traco>{{1, 1}, {2, 3}}));

    // C, E and D far from zero, or in units of 1e-9, with the error in the same units: still a tie,
    // still the first cut.
    const std::pair<long double, long double> casos[] = {{1, 1e9L}, {1e-9L, 0}, {1e-3L, 1e3L}};
    for (const auto& [escala, origem] : casos) {
        MediasNiveis m;
        const long double somas[] = {25, 42, 59};
        for (int i = 0; i < 3; ++i) m.fechaNivel(12, 12 * origem + somas[i] * escala, "n" + std::to_string(i));
        const Var_Q_Anava e = erroDe(66, 6091.0L / 6 / 66 * escala * escala);
        EXPECT_EQ(Grupos_SK(m, 0.4L, e), (std::vector<traco>{{1, 1}, {2, 3}})) << escala << " " << origem;
    }
}
