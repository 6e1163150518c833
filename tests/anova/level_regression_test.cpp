// Regression on factor levels against R 4.2 (data/level_regression_oracle.R): lm on the level
// means for the estimates, anova on the raw data for the sequential sums of squares.
#include "anova/level_regression.h"
#include "anova/line_tests.h"
#include "anova/means_tests.h"

#include "anova_fixture.h"
#include "golden_report.h"
#include "oats.h"
#include "printed_numbers.h"

#include "numerics/report_format.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;
using quorel::test::golden;
using quorel::test::reportMatches;

namespace {

const std::vector<double> kDoses = {0, 10, 20, 30};
const std::vector<double> kYDose = {12.1, 13.4, 12.8, 16.2, 15.9, 17.1, 18.4, 19.6, 18.9, 19.2, 18.1, 19.9};

// One-way dose table (rows shuffled) with regression test code 7 on line "Dose" and the given terms.
void doseFixture(AnovaFixture& fx, std::vector<int> termos) {
    std::vector<std::vector<Value>> rows;
    for (std::size_t r = 0; r < kYDose.size(); ++r) {
        const std::size_t q = (r * 5) % kYDose.size();
        rows.push_back({kDoses[q / 3], kYDose[q]});
    }
    fillTable(fx.table, numbers({"Dose", "y"}), rows);
    setModel(fx.st, {"Dose"});
    setResponses(fx.st, {{"y", {}}});
    fx.st.Opcao_FV[1][0] = 1;
    fx.st.Opcao_FV[1][1] = TestRegression;
    fx.st.Mod_Reg[1][1][0] = static_cast<std::uint8_t>(termos.size());
    for (std::size_t t = 0; t < termos.size(); ++t) fx.st.Mod_Reg[1][1][t + 1] = static_cast<std::uint8_t>(termos[t]);
}

// Doses 0, 10, 20, 30 with X and X^2. Every number checked against R (level_regression_oracle.R):
// QM 0.5 on 8 df, r = 3, SE of a mean sqrt(0.5/3); step 1 lm(means ~ x): b 13.58, 0.214667,
// SE sqrt(diag(solve(X'X)) QM/r) 0.34156503, 0.01825742, t 39.758, 11.758, p 1.8e-10, 2.5e-6,
// R^2 87.741%, fitted 13.58, 15.726667, 17.873333, 20.02; step 2 lm(means ~ x + I(x^2)):
// b 12.696667, 0.479667, -0.008833, SE 0.39791121, 0.06390097, 0.00204124, t 31.908, 7.506,
// -4.327, p 1.0e-9, 6.89e-5, 0.00252, R^2 99.627%, fitted 12.696667, 16.61, 18.756667, 19.136667;
// anova(lm(y ~ x + I(x^2) + factor(x))): SS 69.122667, 9.363333, lack of fit 0.294 (1 df),
// residual 4 on 8 df; F 138.245, 18.727, 0.588; P 2.5e-6, 0.00252, 0.4652.
// One step of the sequential reduced models: the parameters, R^2, and the observed and
// estimated means.
std::string passo(const std::string& parametros, const std::string& r2, const std::string& medias) {
    return "<rule>\n                                              t para\n"
           "Parâmetro     Estimativa         SE          H0: Par=0        Pr>|t||\n<rule>\n" +
           parametros + "<rule>\nR^2 = " + r2 + "% |\n<rule>\n\n\n<rule>\nValores da variável\n"
           " independente        Médias observadas      Médias estimadas\n<rule>\n" + medias + "<rule>\n\n\n";
}

const std::string kDoseGolden = R"(<rule>
Regressão para a FV Dose
<rule>
Média harmonica do número de repetições (r): 3
Erro padrão de cada média dessa FV: {=0.408248290463863~1e-14}
<rule>
b1 : X
b2 : X^2
<rule>
               Modelos reduzidos sequenciais
<rule>

)" + passo("b0             13.580000      0.34156503       39.758         0.0000 |\n"
           "b1              0.214667      0.01825742       11.758         0.0000 |\n",
           "87.74",
           "        0.000000            12.766667             13.580000\n"
           "       10.000000            16.400000             15.726667\n"
           "       20.000000            18.966667             17.873333\n"
           "       30.000000            19.066667             20.020000\n") +
    passo("b0             12.696667      0.39791121       31.908         0.0000 |\n"
          "b1              0.479667      0.06390097        7.506         0.0001 |\n"
          "b2             -0.008833      0.00204124       -4.327         0.0025 |\n",
          "99.63",
          "        0.000000            12.766667             12.696667\n"
          "       10.000000            16.400000             16.610000\n"
          "       20.000000            18.966667             18.756667\n"
          "       30.000000            19.066667             19.136667\n") +
    R"( Somas de quadrados seqüenciais  - Tipo I (Type I)
<rule>
Causas de Variação  G.L.            S.Q.              Q.M.         Fc      Pr>F
<rule>
b1                    1          69.122667          69.122667  138.245    0.000
b2                    1           9.363333           9.363333   18.727    0.003
Desvio                1           0.294000           0.294000    0.588    0.465
Erro                  8           4.000000           0.500000
<rule>


)";

// The report of the analysis up to the end of the analysis-of-variance table.
std::string semQuadro(const std::string& report) { return report.substr(report.find(std::string(80, '-') + "\r\nRegressão")); }

TEST(LevelRegression, MainEffectDoseGoldenAgainstR) {
    AnovaFixture fx;
    doseFixture(fx, {1, 2});
    const std::string report = fx.run();
    EXPECT_TRUE(reportMatches(semQuadro(report), golden(kDoseGolden)));
    EXPECT_TRUE(fx.msg.asked.empty());
}

// Estimates and sums of squares to full precision, straight from the fit.
TEST(LevelRegression, ResultsEqualLeastSquaresOnTheMeans) {
    MediasNiveis m;
    for (std::size_t l = 0; l < 4; ++l) m.fechaNivel(3, kYDose[3 * l] + kYDose[3 * l + 1] + kYDose[3 * l + 2], "");
    Regressao reg;
    reg.mod = {2, 1, 2};
    reg.erro.GL = 8;
    reg.erro.QM = 0.5L;
    StringReportSink out;
    quorel::test::ScriptedPrompts msg;
    const ResultadoRegressao res = Regressao_FV(out, msg, m, {0, 10, 20, 30}, reg);
    ASSERT_TRUE(res.feita);
    EXPECT_NEAR(static_cast<double>(res.b[0]), 12.696666666666669, 1e-12);
    EXPECT_NEAR(static_cast<double>(res.b[1]), 0.47966666666666619, 1e-13);
    EXPECT_NEAR(static_cast<double>(res.b[2]), -0.0088333333333333215, 1e-15);
    EXPECT_NEAR(static_cast<double>(res.sqSeq[1]), 69.122666666666547, 1e-11);
    EXPECT_NEAR(static_cast<double>(res.sqSeq[2]), 9.3633333333333049, 1e-11);
    EXPECT_NEAR(static_cast<double>(res.sqDesvio[0]), 78.78, 1e-11);
    EXPECT_NEAR(static_cast<double>(res.sqDesvio[2]), 0.294, 1e-11);
    EXPECT_EQ(res.numPar, 3);
    EXPECT_EQ(res.glDesvio, 1);
}

// Fits a model given by its term codes to means closed from (count, mean) pairs.
struct Ajuste {
    StringReportSink out;
    quorel::test::ScriptedPrompts msg;
    ResultadoRegressao res;

    Ajuste(const std::vector<std::pair<int, long double>>& niveis, const std::vector<long double>& x,
           std::vector<int> termos, Var_Q_Anava erro, bool desdobramento = false, bool texto = false) {
        MediasNiveis m;
        for (const auto& [n, media] : niveis) m.fechaNivel(n, media * n, "");
        Regressao reg;
        reg.mod[0] = static_cast<std::uint8_t>(termos.size());
        for (std::size_t t = 0; t < termos.size(); ++t) reg.mod[t + 1] = static_cast<std::uint8_t>(termos[t]);
        reg.erro = erro;
        reg.fator = "X";
        reg.desdobramento = desdobramento;
        reg.fatorTexto = texto;
        res = Regressao_FV(out, msg, m, x, reg);
    }
};

Var_Q_Anava erro(int gl, long double sq) {
    Var_Q_Anava e;
    e.GL = gl;
    e.SQ = sq;
    e.QM = sq / gl;
    return e;
}

// Dose within each of two varieties, each combination with its own means and the factorial's
// residual (QM 0.6175 on 8 df) as error term, r = 2. R: per variety, lm on the means and
// anova(lm(y ~ x + I(x^2) + factor(x))) on the variety's rows.
TEST(LevelRegression, BreakdownWithinEachLevelOfASecondFactor) {
    struct Caso {
        std::vector<long double> medias, b, sq, t;
        long double desvio;
    };
    const Caso casos[] = {
        {{20.7, 24.6, 27.2, 28.6}, {20.705, 0.4505, -0.00625}, {69.169, 3.125}, {38.230497452109596, 5.1797436897397509, -2.2496063533292321}, 0.001},
        {{17.9, 22.3, 24.1, 23.5}, {17.91, 0.561, -0.0125}, {34.596, 12.5}, {33.069703422713474, 6.4502468589212105, -4.4992127066584775}, 0.004},
    };
    for (const Caso& c : casos) {
        std::vector<std::pair<int, long double>> niveis;
        for (long double m : c.medias) niveis.emplace_back(2, m);
        Ajuste a(niveis, {0, 10, 20, 30}, {1, 2}, erro(8, 4.94L), true);
        ASSERT_TRUE(a.res.feita);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(static_cast<double>(a.res.b[k]), static_cast<double>(c.b[k]), 1e-12);
        EXPECT_NEAR(static_cast<double>(a.res.sqSeq[1]), static_cast<double>(c.sq[0]), 1e-10);
        EXPECT_NEAR(static_cast<double>(a.res.sqSeq[2]), static_cast<double>(c.sq[1]), 1e-10);
        EXPECT_NEAR(static_cast<double>(a.res.sqDesvio[2]), static_cast<double>(c.desvio), 1e-10);
        // The breakdown layout: no title line; the block starts with the rule and r.
        const std::string rel = a.out.text();
        EXPECT_EQ(rel.rfind(std::string(80, '-') + "\r\nMédia harmonica do número de repetições (r): 2\r\n", 0), 0u);
        EXPECT_EQ(rel.find("Regressão para a FV"), std::string::npos);
        for (long double t : c.t) EXPECT_NE(rel.find(fmtFixed(t, 12, 3)), std::string::npos) << static_cast<double>(t);
    }
    // Variety 1 in full. R: step 1 lm(means ~ x): b 21.33, 0.263, SE 0.46489246, 0.02484955,
    // t 45.882, 10.584 (p 5.6e-11, 5.5e-6), R^2 95.676%, fitted 21.33, 23.96, 26.59, 29.22; step 2:
    // b 20.705, 0.4505, -0.00625, SE 0.54158333, 0.08697342, 0.00277826, t 38.230, 5.180, -2.250
    // (p 2.4e-10, 0.000843, 0.0546), R^2 99.9986%, fitted 20.705, 24.585, 27.215, 28.595; type I:
    // F = SS / 0.6175 = 112.015, 5.061, 0.002 with P 5.5e-6, 0.0546, 0.969.
    Ajuste a({{2, 20.7L}, {2, 24.6L}, {2, 27.2L}, {2, 28.6L}}, {0, 10, 20, 30}, {1, 2}, erro(8, 4.94L), true);
    const std::string g = R"(<rule>
Média harmonica do número de repetições (r): 2
Erro padrão de cada média dessa FV: {=0.55565276927232177~1e-14}
<rule>
b1 : X
b2 : X^2
<rule>
               Modelos reduzidos sequenciais
<rule>

)" + passo("b0             21.330000      0.46489246       45.882         0.0000 |\n"
           "b1              0.263000      0.02484955       10.584         0.0000 |\n",
           "95.68",
           "        0.000000            20.700000             21.330000\n"
           "       10.000000            24.600000             23.960000\n"
           "       20.000000            27.200000             26.590000\n"
           "       30.000000            28.600000             29.220000\n") +
                          passo("b0             20.705000      0.54158333       38.230         0.0000 |\n"
                                "b1              0.450500      0.08697342        5.180         0.0008 |\n"
                                "b2             -0.006250      0.00277826       -2.250         0.0546 |\n",
                                "100.00",
                                "        0.000000            20.700000             20.705000\n"
                                "       10.000000            24.600000             24.585000\n"
                                "       20.000000            27.200000             27.215000\n"
                                "       30.000000            28.600000             28.595000\n") +
                          R"( Somas de quadrados seqüenciais  - Tipo I (Type I)
<rule>
Causas de Variação  G.L.            S.Q.              Q.M.         Fc      Pr>F
<rule>
b1                    1          69.169000          69.169000  112.015    0.000
b2                    1           3.125000           3.125000    5.061    0.055
Desvio                1           0.001000           0.001000    0.002    0.969
Erro                  8           4.940000           0.617500
<rule>


)";
    EXPECT_TRUE(reportMatches(a.out.text(), golden(g)));
}

// Unequal numbers of observations: the means enter unweighted and the sums of squares carry the
// harmonic mean of the counts. R: rh = 2.8235294117647061; lm(means ~ log(x) + x) gives
// b 5.9369565217391305, 2.6329184496223577, -0.3565217391304345 and rh * anova SS
// 0.8254526854219939 (log x), 0.21007672634271141 (x), lack of fit 14.259176470588228 - ... = residual.
TEST(LevelRegression, UnequalCountsUseTheHarmonicMean) {
    Ajuste a({{2, 5.5L}, {3, 7.25L}, {4, 8.0L}, {3, 8.6L}}, {1, 2, 4, 8}, {11, 1}, erro(8, 4));
    ASSERT_TRUE(a.res.feita);
    EXPECT_NEAR(static_cast<double>(a.res.b[0]), 5.9369565217391305, 1e-12);
    EXPECT_NEAR(static_cast<double>(a.res.b[1]), 2.6329184496223577, 1e-12);
    EXPECT_NEAR(static_cast<double>(a.res.b[2]), -0.3565217391304345, 1e-12);
    const double rh = 2.8235294117647061;
    const double total = rh * (5.5 * 5.5 + 7.25 * 7.25 + 8.0 * 8.0 + 8.6 * 8.6 - (5.5 + 7.25 + 8.0 + 8.6) * (5.5 + 7.25 + 8.0 + 8.6) / 4);
    EXPECT_NEAR(static_cast<double>(a.res.sqDesvio[0]), total, 1e-11);
    EXPECT_NEAR(static_cast<double>(a.res.sqSeq[1]), 14.259176470588228, 1e-11);
    EXPECT_NEAR(static_cast<double>(a.res.sqSeq[2]), 0.8254526854219939, 1e-11);
    EXPECT_NEAR(static_cast<double>(a.res.sqDesvio[2]), 0.21007672634271141, 1e-11);
    EXPECT_NE(a.out.text().find("Média harmonica do número de repetições (r): 2.82352941176471\r\n"), std::string::npos);
}

// As many terms as levels: the last is collinear with the others, enters with no degree of
// freedom and is named at its step; it is not estimable (no estimate, standard error, t or
// probability), and neither it nor the lack of fit, left with no degrees of freedom, has a mean
// square, an F or a probability. The pivot tolerance is relative to the column, so the result does
// not depend on the units of the factor: kilo-units (x^3 up to 2.7e10) and micro-units (x^2 down to
// 1e-12) behave alike.
TEST(LevelRegression, SingularTermWhateverTheUnits) {
    for (long double escala : {1.0L, 1e3L, 1e-6L}) {
        Ajuste a({{3, 4.0L}, {3, 6.5L}, {3, 7.0L}}, {escala, 2 * escala, 3 * escala}, {1, 2, 3}, erro(6, 3));
        ASSERT_TRUE(a.res.feita);
        EXPECT_FALSE(a.res.singular[1]) << static_cast<double>(escala);
        EXPECT_FALSE(a.res.singular[2]) << static_cast<double>(escala);
        EXPECT_TRUE(a.res.singular[3]) << static_cast<double>(escala);
        EXPECT_EQ(a.res.numPar, 3);
        EXPECT_EQ(a.res.glDesvio, 0);
        EXPECT_EQ(a.res.sqSeq[3], 0);
        // The means are fitted exactly by the quadratic: SS of the means = 3 * 4.5 = 13.5 in b1 and b2.
        EXPECT_NEAR(static_cast<double>(a.res.sqSeq[1] + a.res.sqSeq[2]), 3 * (4.0 * 4.0 + 6.5 * 6.5 + 7.0 * 7.0 - 17.5 * 17.5 / 3), 1e-9);
        const std::string rel = a.out.text();
        const auto colinear = [&](std::size_t de) { return rel.find("Parâmetro(s) 3 colinear(es) - XX é singular\r\n", de); };
        EXPECT_NE(colinear(0), std::string::npos);
        EXPECT_EQ(rel.find("Parâmetro(s) 1 colinear"), std::string::npos);
        EXPECT_NE(rel.find("\r\nb3         não estimável               -            -              - \r\n"), std::string::npos) << rel;
        EXPECT_NE(rel.find("\r\nb3                    0           0.000000                  -        -        -\r\n"), std::string::npos)
            << rel;
        // Nothing is left for the lack of fit.
        EXPECT_EQ(a.res.sqDesvio[3], 0);
        EXPECT_NE(rel.find("\r\nDesvio                0           0.000000                  -        -        -\r\n"
                           "Erro                  6           3.000000           0.500000\r\n"),
                  std::string::npos);
        EXPECT_TRUE(a.msg.asked.empty());
    }
}

TEST(LevelRegression, TermsThatCannotBeEvaluatedAreReportedOnceAndCountAsZero) {
    // Ln(X) at x = 0 fails at one level: one message; the fit uses 0 there, which is ln 1, so the
    // fit equals one with level values 1, 2, 4 for ln.
    Ajuste a({{2, 3.0L}, {2, 5.0L}, {2, 6.5L}}, {0, 2, 4}, {11}, erro(3, 1.5L));
    ASSERT_EQ(a.msg.asked.size(), 1u);
    EXPECT_EQ(a.msg.asked[0].text, QString::fromUtf8("Tentativa de aplicar um termo de regressão \n"
                                                      "indevido aos valores de X - operação ilegal\n"
                                                      "Certifique-se dos valores de X e do modelo que está tentando ajustar"));
    Ajuste b({{2, 3.0L}, {2, 5.0L}, {2, 6.5L}}, {1, 2, 4}, {11}, erro(3, 1.5L));
    EXPECT_NEAR(static_cast<double>(a.res.b[1]), static_cast<double>(b.res.b[1]), 1e-15);
    // X^0.5 at 0 is 0 and no failure; at a negative value it fails.
    Ajuste c({{2, 3.0L}, {2, 5.0L}, {2, 6.5L}}, {0, 1, 4}, {7}, erro(3, 1.5L));
    EXPECT_TRUE(c.msg.asked.empty());
    EXPECT_NEAR(static_cast<double>(c.res.b[1]), 1.75, 1e-15);   // means 3, 5, 6.5 on sqrt(x) = 0, 1, 2
    Ajuste d({{2, 3.0L}, {2, 5.0L}, {2, 6.5L}}, {-1, 1, 4}, {7, 11}, erro(3, 1.5L));
    EXPECT_EQ(d.msg.asked.size(), 2u);
}

TEST(LevelRegression, TermValuesAndLabels) {
    struct Caso {
        int codigo;
        const char* nome;
        long double x, valor;
    };
    const Caso casos[] = {
        {1, "X", 2.5L, 2.5L}, {6, "X^6", -2, 64}, {8, "X^(1/3)", 27, 3}, {9, "1/X", 4, 0.25L},
        {10, "Log10(X)", 1000, 3}, {15, "1/(X+0.5)", 1.5L, 0.5L}, {17, "Exp(-(X^2)/2)", 0, 1},
        {18, "Log2(X)", 8, 3}, {22, "Cotan(X)", 1, 1 / std::tan(1.0L)}, {24, "Exp(X)*Senh(X)", 1, std::exp(1.0L) * std::sinh(1.0L)},
        {30, "X", 7, 7},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Nome_Termo(c.codigo), c.nome);
        ASSERT_TRUE(Termo_Reg(c.codigo, c.x).has_value()) << c.codigo;
        EXPECT_NEAR(static_cast<double>(*Termo_Reg(c.codigo, c.x)), static_cast<double>(c.valor), 1e-15) << c.codigo;
    }
    for (auto [codigo, x] : std::vector<std::pair<int, long double>>{{9, 0}, {10, 0}, {11, -1}, {8, -8}, {16, 20000}, {23, 0}})
        EXPECT_FALSE(Termo_Reg(codigo, x).has_value()) << codigo;
}

// A text factor is refused with its message and nothing is written; equal means give zero sums
// of squares and R^2 = 0.
TEST(LevelRegression, TextFactorRefusedAndFlatMeans) {
    AnovaFixture fx;
    std::vector<std::vector<Value>> rows;
    for (std::size_t r = 0; r < 6; ++r) rows.push_back({QString(r % 2 ? "alto" : "baixo"), 1.0 + static_cast<double>(r)});
    fillTable(fx.table, {{"Nivel", KindText}, {"y", KindNumber}}, rows);
    setModel(fx.st, {"Nivel"});
    setResponses(fx.st, {{"y", {}}});
    fx.st.Opcao_FV[1][0] = 1;
    fx.st.Opcao_FV[1][1] = TestRegression;
    fx.st.Mod_Reg[1][1] = {1, 1};
    const std::string rel = fx.run();
    ASSERT_EQ(fx.msg.asked.size(), 1u);
    EXPECT_EQ(fx.msg.asked[0].text, QString::fromUtf8("Tentativa de aplicar regressão a X qualitativo!\nNada foi feito!"));
    EXPECT_EQ(rel.find("Regressão"), std::string::npos);

    Ajuste plano({{2, 5.0L}, {2, 5.0L}, {2, 5.0L}}, {1, 2, 3}, {1}, erro(3, 1.5L));
    EXPECT_EQ(plano.res.sqSeq[1], 0);
    EXPECT_NE(plano.out.text().find("R^2 = 0.00% \r\n"), std::string::npos);
}

// Unbalanced data: oats (MASS) with the observations 2, 16, 17, 33 and 55 lost, the model B, V,
// erro=B*V, N, V*N. Each degree of the regression on N is the sequential reduction of its column
// after B, V, B*V and the lower degrees, so that the degrees add up to the line (16764.883972 on 3
// df); the estimates and standard errors are those of that fit, the error that of N (175.716730 on
// 40 df). R: level_regression_oracle.R, section oats (lm with keep.order, sum-to-zero contrasts).
TEST(LevelRegression, UnbalancedDegreesAddUpToTheLine) {
    AnovaFixture fx;
    oatsSplitPlot(fx, [](int r, const Oat&) { return r != 2 && r != 16 && r != 17 && r != 33 && r != 55; }, {3, 1, 2, 3});
    const std::string report = fx.run();
    EXPECT_NEAR(static_cast<double>(fx.st.Q_Anava[4].SQ), 16764.88397163121, 1e-9);
    const std::size_t at = report.find("Regressão para a FV N");
    ASSERT_NE(at, std::string::npos) << report;
    const std::string regressao = report.substr(at - 82);
    const std::string step = R"(<rule>
                                              t para
Parâmetro     Estimativa         SE          H0: Par=0        Pr>|t||
<rule>
)";
    const std::string means = R"(<rule>


<rule>
Valores da variável
 independente        Médias observadas      Médias estimadas
<rule>
)";
    const std::string expected = std::string(R"(<rule>
Regressão para a FV N
<rule>
Média harmonica do número de repetições (r): {=16.73846153846154~1e-14}
Erro padrão de cada média dessa FV: {=3.240028175400089~1e-12}
<rule>
b1 : X
b2 : X^2
b3 : X^3
<rule>
               Modelos reduzidos sequenciais
<rule>

)") + step + R"(b0             83.531889      2.78782648       29.963         0.0000 |
b1             71.410788      7.39483804        9.657         0.0000 |
<rule>
R^2 = 97.74% |
)" + means + R"(        0.000000            79.375000             83.531889
        0.200000            97.058824             97.814046
        0.400000           115.411765            112.096204
        0.600000           124.764706            126.378362
<rule>


)" + step + R"(b0             81.041196      3.28277653       24.687         0.0000 |
b1            107.064831     25.89180149        4.135         0.0002 |
b2            -58.934322     41.01518872       -1.437         0.1585 |
<rule>
R^2 = 99.91% |
)" + means + R"(        0.000000            79.375000             81.041196
        0.200000            97.058824            100.096789
        0.400000           115.411765            114.437637
        0.600000           124.764706            124.063738
<rule>


)" + step + R"(b0             81.275808      3.37533608       24.079         0.0000 |
b1             89.934752     62.89520891        1.430         0.1605 |
b2             22.723404    276.29447669        0.082         0.9349 |
b3            -90.602837    303.16426780       -0.299         0.7666 |
<rule>
R^2 = 100.00% |
)" + means + R"(        0.000000            79.375000             81.275808
        0.200000            97.058824             99.446872
        0.400000           115.411765            115.086872
        0.600000           124.764706            123.846872
<rule>


 Somas de quadrados seqüenciais  - Tipo I (Type I)
<rule>
Causas de Variação  G.L.            S.Q.              Q.M.         Fc      Pr>F
<rule>
b1                    1       16386.395574       16386.395574   93.255    0.000
b2                    1         362.794144         362.794144    2.065    0.159
b3                    1          15.694254          15.694254    0.089    0.767
Desvio                0           0.000000                  -        -        -
Erro                 40        7028.669196         175.716730
<rule>


)";
    EXPECT_TRUE(reportMatches(regressao, golden(expected)));
}

// Unbalanced breakdown: the blocked 3 x 4 factorial (Bloco, A, B, A*B) with the plot Bloco 2, A 3,
// B 2 lost; regression on B (X, X^2) within A = 3 enters after the breakdown's model without that
// slice, and its degrees with the lack of fit add up to the slice (90.229339 on 3 df). R:
// level_regression_oracle.R, section "unbalanced breakdown".
TEST(LevelRegression, UnbalancedBreakdownDegreesAddUpToTheSlice) {
    const std::vector<double> y = {45.2, 47, 51.4, 51.9, 53.1, 52.4, 49.2, 46.4, 49.6, 55.1, 41.8, 50.7, 47.7, 54, 48.5, 56.6, 50.5, 56.2,
                                   51, 51.5, 50.3, 56.3, 47.4, 53, 55.5, 62.9, 48.4, 55.4, 55, 59, 53.9, 60.8, 52.3, 54.7, 50.1, 51.9};
    std::vector<std::vector<Value>> rows;
    for (const auto& r : design({3, 3, 4}, y))
        if (!(std::get<double>(r[0]) == 2 && std::get<double>(r[1]) == 3 && std::get<double>(r[2]) == 2)) rows.push_back(r);
    AnovaFixture fx;
    fillTable(fx.table, numbers({"Bloco", "A", "B", "y"}), rows);
    setModel(fx.st, {"Bloco", "A", "B", "A*B"});
    setResponses(fx.st, {{"y", {}}});
    fx.st.Opcao_FV[4][0] = 1;
    fx.st.Opcao_FV[4][1] = TestRegression;
    fx.st.Fator_Desdob[4][1] = 2;
    fx.st.Mod_Reg[4][1] = {2, 1, 2};
    const std::string report = fx.run();
    const std::size_t at = report.find("desdobramento de B dentro da codificação:\r\n 3\r\n");
    ASSERT_NE(at, std::string::npos) << report;
    const std::string terceira = report.substr(at);
    for (const char* linha : {"\r\nb0             55.236436      5.17833601 ", "\r\nb1             -4.241423      4.85508883 ",
                              "\r\nb2              0.784367      0.96444138 ",
                              "\r\nb1                    1           1.807585           1.807585    0.180    0.676\r\n",
                              "\r\nb2                    1           6.654222           6.654222    0.661    0.425\r\n",
                              "\r\nDesvio                1          81.767532          81.767532    8.128    0.010\r\n",
                              "\r\nErro                 21         211.265795          10.060276\r\n"})
        EXPECT_NE(terceira.find(linha), std::string::npos) << linha << terceira;
}

} // namespace

// oats with the whole plot B I, V Victory lost (its four subplots): the intercept of the regression
// on N, the mean at N = 0 with blocks, varieties and whole plots at their average effect, depends
// on the lost whole plot and cannot be estimated; the slope and the observed means can. R
// (data/small_scale_oracle.R): the intercept's function is not orthogonal to the null space of the
// model matrix, the slope's is; slope 71.647058823529463, SE 7.3778846294839573 from the residual
// 185.07281746031717 on 42 df.
TEST(LevelRegression, InterceptNotEstimableWithAWholePlotLost) {
    AnovaFixture fx;
    oatsSplitPlot(fx, [](int, const Oat& o) { return std::string(o.b) != "I" || std::string(o.v) != "Victory"; }, {1, 1});
    const std::string report = fx.run();
    const std::size_t at = report.find("Regressão para a FV N");
    ASSERT_NE(at, std::string::npos) << report;
    const std::string rel = report.substr(at);
    EXPECT_NE(rel.find("\r\nb0" + padLeft("não estimável", 22) + ' ' + padLeft("-", 15) + ' ' + padLeft("-", 12) + ' ' +
                       padLeft("-", 14) + " \r\n"),
              std::string::npos)
        << rel;
    const std::vector<std::string> b1 = fields(rel, "b1    ");
    ASSERT_GE(b1.size(), 2u);
    EXPECT_TRUE(printedExactly(b1[0], "71.647058823529463"));
    EXPECT_TRUE(printedExactly(b1[1], "7.3778846294839573"));
    EXPECT_NE(rel.find("Obs. b0 não estimável"), std::string::npos);
    // Observed means as R has them; no estimated mean.
    const char* observed[] = {"77.529411764705884", "97.058823529411768", "111.705882352941174", "120.411764705882348"};
    const char* levels[] = {"        0.000000", "        0.200000", "        0.400000", "        0.600000"};
    for (int l = 0; l < 4; ++l) {
        const std::vector<std::string> f = fields(rel, levels[l]);
        ASSERT_EQ(f.size(), 2u) << levels[l];
        EXPECT_TRUE(printedExactly(f[0], observed[l]));
        EXPECT_EQ(f[1], "-");
    }
}
