// Tests of the breakdowns of interaction and nested lines and of the complex error terms.
// Reference values come from R 4.2 (see data/breakdowns_oracle.R): one-way sums of squares within
// each combination, aov(y ~ B/A) and aov(y ~ A/B) for their totals, pf and the Scott-Knott
// recursion with pchisq; Tukey quantiles from mpmath (data/tukey_quantiles_oracle.py).
// Satterthwaite degrees of freedom are worked out by hand in the comments.
#include "anova_fixture.h"
#include "engines/anova/anova_table.h"
#include "engines/anova/breakdowns.h"
#include "engines/anova/complex_error.h"
#include "engines/anova/contrasts.h"
#include "engines/anova/sums_of_squares.h"
#include "engines/anova/table_store.h"
#include "support/golden_report.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;
using quorel::test::golden;
using quorel::test::reportMatches;

namespace {

// 3 x 2 factorial, 3 replicates (A slowest, then B, then the replicate).
const std::vector<double> kYBreak = {10.1, 9.6, 10.8, 12.3, 11.7, 12.9, 14.2, 13.5, 14.9,
                                     12.8, 12.1, 13.4, 19.7, 20.6, 19.9, 13.0, 13.9, 12.6};

struct Teste {
    int codigo;
    int desdob;             // position of the broken-down factor in the line
    long double alpha = 0.05L;
};

// Chooses the tests of line i.
void escolhe(AnovaState& st, int i, const std::vector<Teste>& testes) {
    st.Opcao_FV[i][0] = static_cast<std::uint8_t>(testes.size());
    for (std::size_t k = 0; k < testes.size(); ++k) {
        st.Opcao_FV[i][k + 1] = static_cast<std::uint8_t>(testes[k].codigo);
        st.Fator_Desdob[i][k + 1] = static_cast<std::uint8_t>(testes[k].desdob);
        st.Alpha_FV[i][k + 1] = testes[k].alpha;
    }
}

void complexa(AnovaState& st, int i, int k, long double a, long double b, long double coef, long double div) {
    st.V_Complexa[i][k] = Var_Complexa{a, b, coef, div, true};
}

// What follows the analysis-of-variance table: from the first breakdown on.
std::string aposTabela(const std::string& rel) {
    const std::size_t p = rel.find("Análise do desdobramento");
    return p == std::string::npos || p < 82 ? std::string() : rel.substr(p - 82);
}

void fatorial(AnovaFixture& fx, const std::vector<Teste>& testes) {
    fillTable(fx.table, numbers({"A", "B", "rep", "y"}), design({3, 2, 3}, kYBreak));
    setModel(fx.st, {"A", "B", "A*B"});
    setResponses(fx.st, {{"y", {}}});
    escolhe(fx.st, 3, testes);
}

// Split plot: A on the plots of each Bloco, B on the subplots.
void parcelaSubdividida(AnovaFixture& fx) {
    fillTable(fx.table, numbers({"A", "Bloco", "B", "y"}), design({3, 4, 2}, kYSplit));
    setModel(fx.st, {"A", "Bloco", "erro=A*Bloco", "B", "A*B"});
    setResponses(fx.st, {{"y", {}}});
}

// Header of the breakdown table.
std::string cabecalho(const std::string& fator, const std::string& outros) {
    return "<rule>\nAnálise do desdobramento de " + fator + " dentro de cada nível de:\n" + outros +
           " |\n<rule>\n\n\n                     TABELA DE ANÁLISE DE VARIÂNCIA\n\n<rule>\n"
           "FV                     GL                 SQ                QM        Fc  Pr>Fc\n<rule>\n";
}

// Lines that open the test of one combination.
std::string abertura(const std::string& titulo, const std::string& fator, int codigo) {
    return titulo + " |\ndesdobramento de " + fator + " dentro da codificação:\n " + std::to_string(codigo) +
           "\nObs. Identifique a codificação conforme valores apresentados anteriormente\n";
}

const std::string kTabelaMedias = "<rule>\n\n\nTratamentos                             Médias      Resultados do teste |\n<rule>\n";

// A table of means after its header, and its closing.
std::string medias(const std::string& r, const std::string& erroPadrao, const std::string& linhas) {
    return "Média harmonica do número de repetições (r): " + r + "\nErro padrão: " + erroPadrao + "\n" + kTabelaMedias +
           linhas + "<rule>\n\n\n";
}

std::string tukey(const std::string& fator, const std::string& dms, const std::string& resto) {
    return "<rule>\n   Teste Tukey para a FV " + fator + "\n<rule>\n\n\nDMS: " + dms + "  NMS: 0.05\n<rule>\n\n\n" + resto;
}

// R: residual QM 0.38388888888888922 on 12 df, r 3, standard error sqrt(QM/3) = 0.35771911182233901.
// A within B: B=1 SS 148.6955555556 F 193.6700434 p 7e-10; B=2 SS 1.1288888889 F 1.4703329 p 0.2684527;
//  their sum 149.8244444444 is B:A of aov(y ~ B/A). q(0.95; 3, 12) sqrt(QM/3) = 1.3496487985886415149 (mpmath,
//  data/tukey_quantiles_oracle.py):
//  within B=1 every mean apart, within B=2 one group.
// B within A: SS 6.8266666667, 3.0816666667, 71.415 (sum 81.3233333333 = A:B of aov(y ~ A/B)); F 17.7829233,
//  8.0274964, 186.0303907; p 0.0011953, 0.0150835, 1.15e-8. Scott-Knott splits each pair: P 0.00231, 0.0159,
//  8.1e-5.
const std::string kSe = "{=0.35771911182233901~1e-12}";

std::string goldenAdentroDeB() {
    return cabecalho("A", "B") +
           "A                /1    2         148.695556         74.347778    193.670 0.0000\n"
           "A                /2    2           1.128889          0.564444      1.470 0.2685\n"
           "Erro                  12           4.606667          0.383889\n"
           "<rule>\n\nCodificação usada para o desdobramento\ncod. B |\n1  = 1 |\n2  = 2 |\n\n\n" +
           abertura("Teste de Tukey para o", "A", 1) +
           tukey("A", "{=1.3496487985886415149~1e-12}",
                 medias("3", kSe,
                        "1                                     10.166667 a1       |\n"
                        "2                                     14.200000    a2    |\n"
                        "3                                     20.066667       a3 |\n")) +
           abertura("Teste de Tukey para o", "A", 2) +
           tukey("A", "{=1.3496487985886415149~1e-12}",
                 medias("3", kSe,
                        "1                                     12.300000 a1 |\n"
                        "2                                     12.766667 a1 |\n"
                        "3                                     13.166667 a1 |\n"));
}

std::string goldenBdentroDeA() {
    const auto sk = [](const std::string& linhas) { return "\n  NMS: 0.05\n<rule>\n\n\n" + medias("3", kSe, linhas); };
    return cabecalho("B", "A") +
           "B                /1    1           6.826667          6.826667     17.783 0.0012\n"
           "B                /2    1           3.081667          3.081667      8.027 0.0151\n"
           "B                /3    1          71.415000         71.415000    186.030 0.0000\n"
           "Erro                  12           4.606667          0.383889\n"
           "<rule>\n\nCodificação usada para o desdobramento\ncod. A |\n1  = 1 |\n2  = 2 |\n3  = 3 |\n\n\n" +
           abertura("Teste de Scott-Knott (1974) para o", "B", 1) +
           sk("1                                     10.166667 a1 |\n"
              "2                                     12.300000 a2 |\n") +
           abertura("Teste de Scott-Knott (1974) para o", "B", 2) +
           sk("2                                     12.766667 a1 |\n"
              "1                                     14.200000 a2 |\n") +
           abertura("Teste de Scott-Knott (1974) para o", "B", 3) +
           sk("2                                     13.166667 a1 |\n"
              "1                                     20.066667 a2 |\n");
}

TEST(BreakdownGolden, FactorialBrokenDownByEachFactor) {
    AnovaFixture fx;
    fatorial(fx, {{TestTukey, 1}, {TestScottKnott, 2}});
    const std::string rel = fx.run();
    EXPECT_TRUE(reportMatches(aposTabela(rel), golden(goldenAdentroDeB() + goldenBdentroDeA())));
    EXPECT_TRUE(fx.msg.asked.empty());
    // The analysis-of-variance table is still in front, whole.
    EXPECT_EQ(rel.find(std::string(80, '-') + "\r\n\r\n Variável analisada: y"), 0u);
}

// The combinations through the engine's own pieces, on the same data.
struct Corrida {
    AnovaFixture fx;
    TableStore store;
    std::unique_ptr<AnovaRun> run;

    Corrida(const Fields& campos, const std::vector<std::vector<Value>>& linhas, const std::vector<std::string>& modelo) {
        fillTable(fx.table, campos, linhas);
        setModel(fx.st, modelo);
        setResponses(fx.st, {{campos.back().first.toStdString(), {}}});
        Grava_Tab1(fx.st, fx.table, fx.msg, store);
        run = std::make_unique<AnovaRun>(fx.st, store, fx.out, fx.msg);
        Totais_Resposta(*run, 1, 1);
        SQ_Modelo(*run, 1, 1);
        SQ_Residuo(fx.st);
    }
    long double somaSQ(int i, int desdob) {
        const auto c = Combinacoes_Desdob(*run, i, desdob);
        return std::accumulate(c.begin(), c.end(), 0.0L, [](long double s, const Combinacao& x) { return s + x.q.SQ; });
    }
};

TEST(Breakdown, CombinationSumsAddUpToTheNestedTerm) {
    // R: aov(y ~ B/A) gives B:A 149.8244444444443, aov(y ~ A/B) gives A:B 81.3233333333333; the sum of squares
    // of the interaction line plus the broken-down factor's own line is the same.
    Corrida c(numbers({"A", "B", "rep", "y"}), design({3, 2, 3}, kYBreak), {"A", "B", "A*B"});
    EXPECT_NEAR(static_cast<double>(c.somaSQ(3, 1)), 149.8244444444443, 1e-9);
    EXPECT_NEAR(static_cast<double>(c.somaSQ(3, 2)), 81.3233333333333, 1e-9);
    const auto& q = c.fx.st.Q_Anava;
    EXPECT_NEAR(static_cast<double>(c.somaSQ(3, 1)), static_cast<double>(q[3].SQ + q[1].SQ), 1e-9);
    EXPECT_NEAR(static_cast<double>(c.somaSQ(3, 2)), static_cast<double>(q[3].SQ + q[2].SQ), 1e-9);
}

// Split plot A, Bloco, erro=A*Bloco, B, A*B (R: erro 1 = A:Bloco QM 20.915 on 6 df, erro 2 = residual
// QM 24.9234722222222 on 9 df). A within each level of B against VC = (QME1 + 1 QME2) / 2 = 22.9192361111111
// with Satterthwaite df = (QME1 + QME2)^2 / (QME1^2 / 6 + QME2^2 / 9) = 2101.1655 / (72.905704 + 69.018740)
// = 14.80464, so GL 15 and SQ = 15 VC = 343.788542.
// R within B=1: SS 19.685 F 0.4294428 p(2, 15) 0.6586269; B=2: SS 17.8716667 F 0.3898836 p 0.6838015.
// q(0.95; 3, 15) sqrt(VC / 4) = 8.7929712669869597925 (mpmath, data/tukey_quantiles_oracle.py), standard
// error 2.3937019504896124; one group each.
// B within each level of A against the same term: SS 4.06125, 0.66125, 4.65125; F 0.1771983, 0.0288513,
// 0.2029409; p(1, 15) 0.6797614, 0.8673925, 0.6588004.
TEST(BreakdownGolden, SplitPlotWithComplexErrorTerm) {
    AnovaFixture fx;
    parcelaSubdividida(fx);
    escolhe(fx.st, 5, {{TestTukey, 1}, {TestTukey, 2}});
    complexa(fx.st, 5, 1, 1, 2, 1, 2);
    complexa(fx.st, 5, 2, 1, 2, 1, 2);
    const std::string rel = aposTabela(fx.run());
    const std::string erro = "Erro                  15         343.788542         22.919236\n";
    const std::string se = "{=2.3937019504896124~1e-12}";
    const std::string aDentroDeB =
        cabecalho("A", "B") +
        "A                /1    2          19.685000          9.842500      0.429 0.6586\n"
        "A                /2    2          17.871667          8.935833      0.390 0.6838\n" +
        erro + "<rule>\n\nCodificação usada para o desdobramento\ncod. B |\n1  = 1 |\n2  = 2 |\n\n\n" +
        abertura("Teste de Tukey para o", "A", 1) +
        tukey("A", "{=8.7929712669869597925~1e-12}",
              medias("4", se,
                     "1                                     59.925000 a1 |\n"
                     "2                                     60.275000 a1 |\n"
                     "3                                     62.800000 a1 |\n")) +
        abertura("Teste de Tukey para o", "A", 2) +
        tukey("A", "{=8.7929712669869597925~1e-12}",
              medias("4", se,
                     "1                                     58.500000 a1 |\n"
                     "2                                     60.850000 a1 |\n"
                     "3                                     61.275000 a1 |\n"));
    const std::size_t segundo = rel.find("Análise do desdobramento de B");
    ASSERT_NE(segundo, std::string::npos) << rel;
    EXPECT_TRUE(reportMatches(rel.substr(0, segundo - 82), golden(aDentroDeB)));
    const std::string bDentroDeA = rel.substr(segundo - 82);
    EXPECT_EQ(bDentroDeA.rfind(golden(cabecalho("B", "A") +
                                      "B                /1    1           4.061250          4.061250      0.177 0.6798\n"
                                      "B                /2    1           0.661250          0.661250      0.029 0.8674\n"
                                      "B                /3    1           4.651250          4.651250      0.203 0.6588\n" +
                                      erro),
                                0),
              0u)
        << bDentroDeA;
    EXPECT_NE(bDentroDeA.find("DMS: 7.21"), std::string::npos);  // R: qtukey(0.95, 2, 15) sqrt(VC / 4) = 7.2153951
    EXPECT_TRUE(fx.msg.asked.empty());
}

TEST(ComplexError, SatterthwaiteDegreesOfFreedom) {
    // Strata: line 2 is erro 1, the residual (line 5) erro 2; test 1 of line 4 uses both.
    AnovaState st;
    setModel(st, {"A", "erro=A*R", "B", "A*B"});
    const auto estrato = [&](int linha, std::int32_t gl, long double qm) {
        st.Q_Anava[linha].GL = gl;
        st.Q_Anava[linha].QM = qm;
        st.Q_Anava[linha].SQ = qm * gl;
    };
    struct Caso {
        std::int32_t glA;
        long double qmA;
        std::int32_t glB;
        long double qmB, b, k;
        long double qm, gl;   // hand: VC = (qmA + b qmB) / k, df = (qmA + b qmB)^2 / (qmA^2/glA + (b qmB)^2/glB)
        std::int32_t glArred;
    };
    const Caso casos[] = {
        {10, 5, 20, 2, 1, 2, 3.5L, 49 / 2.7L, 18},   // 49 / (2.5 + 0.2) = 18.148
        {1, 1, 16, 4, 1, 1, 5, 12.5L, 12},           // 25 / (1 + 1): a half goes to the even 12
        {1, 1, 4, 2, 1, 1, 3, 4.5L, 4},              // 9 / (1 + 1)
        {6, 4, 9, 2, 2, 4, 2, 64 / 4.4444444444444444444L, 14},   // (4 + 4)^2 / (16/6 + 16/9) = 14.4
    };
    for (const Caso& c : casos) {
        estrato(2, c.glA, c.qmA);
        estrato(5, c.glB, c.qmB);
        complexa(st, 4, 1, 1, 2, c.b, c.k);
        const ErroTeste e = Erro_Teste(st, 4, 1);
        ASSERT_TRUE(e) << e.falha;
        EXPECT_NEAR(static_cast<double>(e.erro.QM), static_cast<double>(c.qm), 1e-15);
        EXPECT_NEAR(static_cast<double>(e.erro.Fc), static_cast<double>(c.gl), 1e-12);  // unrounded df kept
        EXPECT_EQ(e.erro.GL, c.glArred);
        EXPECT_EQ(e.erro.SQ, e.erro.QM * c.glArred);
    }
}

// B(A) with 3 levels of A, 4 of B and 2 replicates (R: aov(y ~ A/B), residual QM 7.93333333333331 on 12 df).
// B within A=1, 2, 3: SS 17.485, 52.96, 21.285 (sum 91.73 = A:B); F 0.7346639, 2.2252101, 0.8943277;
// p(3, 12) 0.5511613, 0.1378367, 0.4721850. LSD qt(0.975, 12) sqrt(2 QM / 2) = 6.1368820327588587: within
// A=2 the sorted means 25.95, 29.75, 31.15, 32.95 form the runs (1,3) and (2,4).
TEST(BreakdownGolden, NestedLineBrokenDownWithinItsNestingFactor) {
    AnovaFixture fx;
    fillTable(fx.table, numbers({"A", "B", "rep", "y"}), design({3, 4, 2}, kYNested));
    setModel(fx.st, {"A", "B(A)"});
    setResponses(fx.st, {{"y", {}}});
    escolhe(fx.st, 2, {{TestLSD, 1}});
    const std::string rel = aposTabela(fx.run());
    EXPECT_EQ(rel.rfind(golden(cabecalho("B", "A") +
                               "B                /1    3          17.485000          5.828333      0.735 0.5512\n"
                               "B                /2    3          52.960000         17.653333      2.225 0.1378\n"
                               "B                /3    3          21.285000          7.095000      0.894 0.4722\n"
                               "Erro                  12          95.200000          7.933333\n<rule>\n\n"
                               "Codificação usada para o desdobramento\ncod. A |\n1  = 1 |\n2  = 2 |\n3  = 3 |\n\n\n"),
                        0),
              0u)
        << rel;
    const std::size_t bloco2 = rel.find(" 2\r\nObs. Identifique");
    ASSERT_NE(bloco2, std::string::npos);
    const std::string dentroDeA2 = rel.substr(bloco2);
    EXPECT_NE(dentroDeA2.find(golden("DMS: 6.13688")), std::string::npos) << dentroDeA2;
    EXPECT_NE(dentroDeA2.find(golden("2                                     25.950000 a1    |\n"
                                     "3                                     29.750000 a1 a2 |\n"
                                     "1                                     31.150000 a1 a2 |\n"
                                     "4                                     32.950000    a2 |\n")),
              std::string::npos)
        << dentroDeA2;
}

// Regression on the levels of A within each level of B, model X. By hand on the level means (r = 3, levels
// 1, 2, 3): B=1 means 10.1667, 14.2, 20.0667, linear SS = 3 (20.0667 - 10.1667)^2 / 2 = 147.015, lack of fit
// 148.6955556 - 147.015 = 1.6805556; B=2 linear SS 3 (13.1667 - 12.3)^2 / 2 = 1.1266667, lack of fit 0.0022222.
// R: F against QM 0.383888889 on 12 df and pf give 382.962 (p 0), 4.378 (p 0.058337), 2.935 (p 0.112377),
// 0.006 (p 0.940606).
TEST(Breakdown, RegressionOnTheLevelsWithinEachCombination) {
    AnovaFixture fx;
    fatorial(fx, {{TestRegression, 1}});
    fx.st.Mod_Reg[3][1] = modelo{1, 1};
    const std::string rel = aposTabela(fx.run());
    std::size_t p = 0;
    for (const char* linha : {"Análise de regressão para o \r\n", " 1\r\nObs. ",
                              "b1                    1         147.015000         147.015000  382.962    0.000\r\n",
                              "Desvio                1           1.680556           1.680556    4.378    0.058\r\n",
                              "Análise de regressão para o \r\n", " 2\r\nObs. ",
                              "b1                    1           1.126667           1.126667    2.935    0.112\r\n",
                              "Desvio                1           0.002222           0.002222    0.006    0.941\r\n"}) {
        p = rel.find(linha, p);
        ASSERT_NE(p, std::string::npos) << linha << "\n" << rel;
    }
    EXPECT_EQ(rel.find("Regressão para a FV"), std::string::npos);  // the breakdown writes its own header
}

// The contrast entry asks once per combination, with the combination's code and levels.
struct ContrasteA1A2 : ContrastInput {
    std::vector<PedidoContraste> pedidos;
    RespostaContraste pedeContraste(const PedidoContraste& p) override {
        pedidos.push_back(p);
        if (pedidos.size() % 2 == 1) return {{"1", "-1", "0"}, false, false};
        return {{}, true, true};
    }
};

TEST(Breakdown, ContrastsWithinEachCombination) {
    // A1 - A2 within B=1: 10.1666667 - 14.2; within B=2: 12.3 - 12.7666667. Variance 2 QM / 3 = 0.25592593.
    ContrasteA1A2 entrada;
    setContrastInput(&entrada);
    AnovaFixture fx;
    fatorial(fx, {{TestContrasts, 1}});
    const std::string rel = aposTabela(fx.run());
    setContrastInput(nullptr);
    ASSERT_EQ(entrada.pedidos.size(), 4u);
    for (int c : {0, 2}) {
        EXPECT_TRUE(entrada.pedidos[c].desdobramento);
        EXPECT_EQ(entrada.pedidos[c].codigo, c / 2 + 1);
        EXPECT_EQ(entrada.pedidos[c].linha, "A*B");
        EXPECT_EQ(entrada.pedidos[c].niveis.size(), 3u);
    }
    const std::size_t b1 = rel.find("Estimativa       :         -4.03333333\r\n");
    const std::size_t b2 = rel.find("Estimativa       :         -0.46666667\r\n");
    ASSERT_NE(b1, std::string::npos) << rel;
    ASSERT_NE(b2, std::string::npos) << rel;
    EXPECT_LT(b1, b2);
    EXPECT_NE(rel.find("Variância        :          0.25592593\r\n"), std::string::npos);
    EXPECT_NE(rel.find("NMS Scheffé      : 0.05\r\n"), std::string::npos);
}

TEST(Breakdown, CombinationWithASingleLevel) {
    // A 3 x 3 factorial without the cells A=2,B=3 and A=3,B=3: within B=3 only A=1 is left, so that
    // combination's row has no degrees of freedom, hence no F, no probability and no test of its
    // single mean; the reason is written under the table and in place of the test.
    const std::vector<double> y = {10.1, 9.6, 10.8, 12.3, 11.7, 12.9, 14.2, 13.5, 14.9,
                                   12.8, 12.1, 13.4, 19.7, 20.6, 19.9, 13.0, 13.9, 12.6};
    std::vector<std::vector<Value>> linhas;
    for (const auto& r : design({3, 3, 2}, y))
        if (!(std::get<double>(r[1]) == 3 && std::get<double>(r[0]) != 1)) linhas.push_back(r);
    AnovaFixture fx;
    fillTable(fx.table, numbers({"A", "B", "rep", "y"}), linhas);
    setModel(fx.st, {"A", "B", "A*B"});
    setResponses(fx.st, {{"y", {}}});
    escolhe(fx.st, 3, {{TestTukey, 1}});
    const std::string rel = aposTabela(fx.run());
    EXPECT_EQ(fx.st.Q_Anava[3].GL, 2);
    EXPECT_NE(rel.find("\r\nA                /3    0           0.000000                 -          -     -\r\n"),
              std::string::npos)
        << rel;
    EXPECT_NE(rel.find("\r\nObs. Sem teste F para A/3: o fator tem um só nível nessa codificação.\r\n"), std::string::npos) << rel;
    const std::string so = rel.substr(rel.find(" 3\r\nObs. "));
    EXPECT_EQ(so.find("Teste Tukey"), std::string::npos) << so;
    EXPECT_NE(so.find("Obs. Teste não realizado: o fator tem um só nível nessa codificação.\r\n"), std::string::npos) << so;
}

TEST(Breakdown, InteractionWithoutDegreesOfFreedomBreaksDownItsEstimableSlices) {
    // B=2 keeps only A=1: with A and B above it the interaction adds no degree of freedom and has no
    // F, yet A within B=1 is a slice of its own (R: the B=1 rows alone, SS 148.6955555556 on 2 df) and
    // is tested; A within B=2 has one level and the table says so.
    AnovaFixture fx;
    fatorial(fx, {{TestTukey, 1}});
    std::vector<std::vector<Value>> linhas;
    for (const auto& r : design({3, 2, 3}, kYBreak))
        if (!(std::get<double>(r[1]) == 2 && std::get<double>(r[0]) != 1)) linhas.push_back(r);
    fillTable(fx.table, numbers({"A", "B", "rep", "y"}), linhas);
    const std::string rel = fx.run();
    EXPECT_EQ(fx.st.Q_Anava[3].GL, 0);
    EXPECT_NE(rel.find("\r\nA*B                     0           0.000000                 -          -     -\r\n"), std::string::npos)
        << rel;
    EXPECT_NE(rel.find("\r\nObs. Sem teste F para A*B: a FV está confundida com as FV anteriores.\r\n"), std::string::npos);
    EXPECT_EQ(rel.find("O teste 1 da FV A*B não foi feito"), std::string::npos);
    EXPECT_NE(rel.find("\r\nA                /1    2         148.695556         74.347778 "), std::string::npos) << rel;
    EXPECT_NE(rel.find("\r\nA                /2    0           0.000000                 -          -     -\r\n"), std::string::npos);
    EXPECT_NE(rel.find("\r\nObs. Sem teste F para A/2: o fator tem um só nível nessa codificação.\r\n"), std::string::npos);
}

TEST(Breakdown, ErrorStratumWithoutDegreesOfFreedom) {
    // One observation per cell: the residual has no degrees of freedom, so the interaction line is not tested
    // and neither is any of its breakdowns.
    AnovaFixture fx;
    fillTable(fx.table, numbers({"A", "B", "y"}), design({3, 2}, {10.1, 12.3, 14.2, 12.8, 19.7, 13.0}));
    setModel(fx.st, {"A", "B", "A*B"});
    setResponses(fx.st, {{"y", {}}});
    escolhe(fx.st, 3, {{TestTukey, 2}});
    const std::string rel = aposTabela(fx.run());
    EXPECT_EQ(rel, "");
    const std::string tudo = fx.out.text();
    EXPECT_NE(tudo.find("Obs. O teste 1 da FV A*B não foi feito: o erro não tem graus de liberdade.\r\n"), std::string::npos) << tudo;
    EXPECT_EQ(tudo.find("desdobramento"), std::string::npos);
}

TEST(Breakdown, RefusedComplexTermWritesNoBreakdown) {
    AnovaFixture fx;
    parcelaSubdividida(fx);
    escolhe(fx.st, 5, {{TestTukey, 1}, {TestTukey, 2}});
    complexa(fx.st, 5, 1, 0, 2, 1, 2);   // no stratum 0
    complexa(fx.st, 5, 2, 1, 2, 1, 2);
    const std::string rel = fx.run();
    ASSERT_EQ(fx.msg.asked.size(), 1u);
    EXPECT_EQ(fx.msg.asked[0].text.toStdString(),
              "Variância complexa da FV A*B, teste 1:\n"
              "a ordem do QMEa (0) não corresponde a nenhum erro da ANAVA (1 a 2)!\nO teste não foi feito.");
    // Only the second test's breakdown follows the table.
    EXPECT_EQ(rel.find("Análise do desdobramento de A"), std::string::npos);
    EXPECT_NE(rel.find("Análise do desdobramento de B"), std::string::npos);
}

TEST(ComplexError, Guards) {
    AnovaState st;
    setModel(st, {"A", "erro=A*R", "B", "A*B"});
    st.Q_Anava[2] = {6, 12, 2, 0, 0};
    st.Q_Anava[5] = {9, 27, 3, 0, 0};
    struct Caso {
        Var_Complexa vc;
        std::string falha;   // after "Variância complexa da FV A*B, teste 1:\n"
    };
    const Caso casos[] = {
        {{0, 2, 1, 2, true}, "a ordem do QMEa (0) não corresponde a nenhum erro da ANAVA (1 a 2)!"},
        {{1, 3, 1, 2, true}, "a ordem do QMEb (3) não corresponde a nenhum erro da ANAVA (1 a 2)!"},
        {{-1e30L, 2, 1, 2, true}, "a ordem do QMEa (-1E+30) não corresponde a nenhum erro da ANAVA (1 a 2)!"},
        {{2, 2, 1, 2, true}, "QMEa e QMEb são o mesmo erro da ANAVA!"},
        {{1, 2, 1, 0, true}, "o divisor k deve ser um número diferente de 0!"},
        {{1, 2, -1, 1, true}, "a variância complexa resultante (-1) não é um número positivo!"},
    };
    for (const Caso& c : casos) {
        st.V_Complexa[4][1] = c.vc;
        const ErroTeste e = Erro_Teste(st, 4, 1);
        EXPECT_FALSE(e);
        EXPECT_EQ(e.falha, "Variância complexa da FV A*B, teste 1:\n" + c.falha);
    }
    // A stratum without degrees of freedom: refused when it weighs in, ignored when b = 0.
    st.Q_Anava[5] = {0, 0, 0, 0, 0};
    st.V_Complexa[4][1] = {1, 2, 1, 2, true};
    EXPECT_EQ(Erro_Teste(st, 4, 1).falha, "Variância complexa da FV A*B, teste 1:\no erro 2 não tem graus de liberdade!");
    st.V_Complexa[4][1].Coef_b = 0;
    const ErroTeste soA = Erro_Teste(st, 4, 1);
    ASSERT_TRUE(soA) << soA.falha;
    EXPECT_EQ(soA.erro.QM, 1);   // 2 / 2 on the 6 df of erro 1
    EXPECT_EQ(soA.erro.GL, 6);
    // Shown once through the messages, and nothing is returned.
    st.V_Complexa[4][1].Ordem_a = 7;
    quorel::test::ScriptedPrompts msg;
    EXPECT_FALSE(Erro_Teste(st, 4, 1, msg).has_value());
    ASSERT_EQ(msg.asked.size(), 1u);
    EXPECT_TRUE(msg.asked[0].text.endsWith(QString::fromUtf8("!\nO teste não foi feito.")));
}

TEST(ComplexError, MainEffectTestsUseIt) {
    // Split plot: Tukey on B (line 4) against VC = (QME1 + QME2) / 2 = 22.9192361 on 15 df (see above):
    // Two means: sqrt(2) R qt(0.975, 15) sqrt(VC / 12) = 4.1658104097872535 (data/breakdowns_oracle.R).
    AnovaFixture fx;
    parcelaSubdividida(fx);
    escolhe(fx.st, 4, {{TestTukey, 0}});
    complexa(fx.st, 4, 1, 1, 2, 1, 2);
    const std::string rel = fx.run();
    const std::size_t p = rel.find("DMS: ");
    ASSERT_NE(p, std::string::npos) << rel;
    EXPECT_NEAR(std::stod(rel.substr(p + 5)), 4.1658104097872535, 4.2e-12);
}

TEST(Breakdown, CombinationsAreWholeKeys) {
    // A*B*C broken down by C; A=1 has B 1 and 2, A=2 has B 2 and 3. The combinations (1,2) and (2,2) meet in the
    // key order and share B, yet they are two combinations.
    std::vector<std::vector<Value>> linhas;
    double y = 1;
    for (auto [a, b] : {std::pair{1.0, 1.0}, {1.0, 2.0}, {2.0, 2.0}, {2.0, 3.0}})
        for (double c : {1.0, 2.0}) {
            linhas.push_back({a, b, c, y * y});
            y += 1;
        }
    Corrida run(numbers({"A", "B", "C", "y"}), linhas, {"A*B*C"});
    const std::vector<Combinacao> comb = Combinacoes_Desdob(*run.run, 1, 3);
    ASSERT_EQ(comb.size(), 4u);
    const std::vector<std::vector<std::string>> valores = {{"1", "1"}, {"1", "2"}, {"2", "2"}, {"2", "3"}};
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(comb[c].codigo, static_cast<int>(c) + 1);
        EXPECT_EQ(comb[c].valores, valores[c]);
        EXPECT_EQ(comb[c].medias.k(), 2);
        EXPECT_EQ(comb[c].medias.n_acum, static_cast<std::int32_t>(2 * c + 2));  // rows up to the combination's end
    }
    EXPECT_EQ(run.run->LB_Var, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(Breakdown, MissingValuesLeaveRowsOut) {
    // The response 20.6 (A=3, B=1) is missing and a row without its level of A is added: both rows are left
    // out. R on the rest: one-way SS of A within B=1 111.4220833333334, within B=2 1.12888888888889.
    std::vector<std::vector<Value>> linhas = design({3, 2, 3}, kYBreak);
    for (auto& r : linhas)
        if (std::get<double>(r[3]) == 20.6) r[3] = Value{};
    linhas.push_back({Value{}, 1.0, 1.0, 99.0});
    Corrida run(numbers({"A", "B", "rep", "y"}), linhas, {"A", "B", "A*B"});
    const std::vector<Combinacao> comb = Combinacoes_Desdob(*run.run, 3, 1);
    ASSERT_EQ(comb.size(), 2u);
    EXPECT_NEAR(static_cast<double>(comb[0].q.SQ), 111.4220833333334, 1e-10);
    EXPECT_NEAR(static_cast<double>(comb[1].q.SQ), 1.12888888888889, 1e-10);
    EXPECT_EQ(comb[0].medias[3].n_rep, 2);
    EXPECT_NEAR(static_cast<double>(comb[0].medias.r()), 3 / (1 / 3.0 + 1 / 3.0 + 1 / 2.0), 1e-12);
    EXPECT_EQ(comb[1].medias.n_acum, 17);   // the rows used
}

TEST(Breakdown, NoTestWritesTheTableOnlyAndAMissingFactorChoiceNothing) {
    AnovaFixture fx;
    fatorial(fx, {{TestNone, 2}, {TestTukey, 0}});
    const std::string rel = aposTabela(fx.run());
    // The first test gives the table of B within A with its legend and nothing more.
    EXPECT_EQ(rel.find("Análise do desdobramento de B"), 82u);
    EXPECT_EQ(rel.substr(rel.size() - 13), "3  = 3 \r\n\r\n\r\n");
    ASSERT_EQ(fx.msg.asked.size(), 1u);
    EXPECT_EQ(fx.msg.asked[0].text.toStdString(),
              "Nenhuma variável a ser desdobrada foi escolhida para a FV A*B, teste 2!\nO teste não foi feito.");
}

TEST(BreakdownLayout, LongNamesCodesAndWrappedLists) {
    Var_Q_Anava q;
    q.GL = 2;
    q.SQ = 2e9L;
    q.QM = 1e9L;
    q.Fc = 2e7L;
    q.Pr = 0.5L;
    // The name is cut to 17 characters; a code of two digits widens the first column; a sum of squares
    // above 1e9 puts every one of the table in the exponent form, and F above 1e7 takes it too.
    const bool cientifica = Notacao_Cientifica({q.SQ, q.QM});
    EXPECT_TRUE(cientifica);
    EXPECT_EQ(Linha_Desdob("Adubação_nitrogenada", 12, q, true, cientifica),
              "Adubação_nitrogen/12    2  2.000000000E+0009  1.00000000E+0009  2.0E+0007 0.5000\r\n");
    // Items of 20 characters and a blank: three fit in 80, the fourth starts a new line; none is lost.
    const std::vector<std::string> itens(7, std::string(19, 'x') + "é");
    const std::string item = std::string(19, 'x') + "é ";
    EXPECT_EQ(Itens_Em_Linhas(itens), item + item + item + "\r\n" + item + item + item + "\r\n" + item + "\r\n");
    EXPECT_EQ(Linha_Cod(10, {"T1", "3.5"}), "10  = T1 3.5 \r\n");
    EXPECT_EQ(Legenda_Cod({}), "Codificação usada para o desdobramento\r\ncod. \r\n");
}

} // namespace
