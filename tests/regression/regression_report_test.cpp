#include "regression/regression_report.h"
#include "regression_fixture.h"

#include "anova/golden_report.h"
#include "numerics/report_sink.h"
#include "shell/command_guard.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::regression;
using namespace quorel::regression::testing;
using quorel::test::golden;
using quorel::test::reportMatches;

namespace {

const std::string kColumns = "FV                  " + std::string(" ") + "  GL" + " " + "                SQ" + " " +
                             "               QM" + " " + "        Fc" + " " + " Pr>Fc\n";

std::string reportOf(DataTable& t, const std::vector<std::string>& typed, int response,
                     const RegressionReportOptions& opt, ReportStyle style = ReportStyle::Regression) {
    const ModelTerms terms = prepareTerms(t, typed);
    const auto used = fieldsUsed(terms, response);
    const RegressionFit f = fitRegression(RowSource{t, terms, response, used});
    StringReportSink sink;
    writeRegressionReport(sink, {f, terms, t.field(response).name.toStdString(), &t, response, used}, opt, style);
    return sink.text();
}

// Header, analysis of variance and fit summary of y ~ x + z + x*z. Numbers: R 4.2 lm/anova
// (sprintf of the reference values in the report's widths).
const std::string kTop =
    "<rule>\nVariável analisada: y\n<rule>\n    Variáveis do modelo e codificação usada |\n<rule>\n"
    "b(  1): x\nb(  2): z\nb(  3): x*z\n\n\n<rule>\nAnálise de variância |\n<rule>\n\n\n\n" + kColumns +
    "<rule>\n"
    "Modelo                  3     1123.757105918      374.58570197  2155.0743 0.0000 |\n"
    "Erro                    6        1.042894082        0.17381568 |\n"
    "<rule>\n"
    "Total corrigido         9     1124.800000000 |\n"
    "\n"
    "Total não corrigido  4547.3\n"
    "<rule>\n"
    "Média               18.50000000    Raiz do QME          0.41691208\n"
    "R^2                  0.99907282    R^2 ajustado         0.99860923\n"
    "C.V.(%)              2.25357880    |\n"
    "<rule>\n\n";

const std::string kSequential =
    "<rule>\n\nAnálise de variância seqüencial (Tipo I)\n<rule>\n\n\n\n" + kColumns + "<rule>\n"
    "b              (  1)    1     1104.771030303     1104.77103030  6355.9917 0.0000 |\n"
    "b              (  2)    1       15.811162199       15.81116220    90.9651 0.0001 |\n"
    "b              (  3)    1        3.174913416        3.17491342    18.2660 0.0052 |\n";

const std::string kPartial =
    "<rule>\n\nAnálise de variância parcial (Tipo II)\n<rule>\n\n\n\n" + kColumns + "<rule>\n"
    "b              (  1)    1       60.474508743       60.47450874   347.9232 0.0000 |\n"
    "b              (  2)    1        0.444964973        0.44496497     2.5600 0.1607 |\n"
    "b              (  3)    1        3.174913416        3.17491342    18.2660 0.0052 |\n";

const std::string kEstimates =
    "<rule>\n\n\n\n<rule>\n\n                     Estimativas dos parâmetros\n<rule>\n"
    "                      Estimativa dos                         t para H0:           |\n"
    "Variável     GL        parâmetros                 EP      parâmetro = 0   Pr>|t||\n"
    "<rule>\n"
    "b      (  0)  1       -0.84666561848     0.662165903       -1.278630650   0.2483 |\n"
    "b      (  1)  1        2.64835674624     0.141982490       18.652699693   0.0000 |\n"
    "b      (  2)  1        0.32075983231     0.200475609        1.599994303   0.1607 |\n"
    "b      (  3)  1        0.13036459475     0.030502694        4.273871561   0.0052 |\n";

} // namespace

TEST(RegressionReport, DefaultSectionsMatchR) {
    DataTable t;
    fillTable(t, xzyColumns());
    const std::string text = reportOf(t, {"x", "z", "x*z"}, 2, {});
    EXPECT_TRUE(reportMatches(text, golden(kTop + kEstimates + "<rule>\n\n<rule>\n\n")));
}

TEST(RegressionReport, NumbersKeepTheirPointUnderABrazilianLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8")) GTEST_SKIP() << "the pt_BR.UTF-8 locale is not installed";
    DataTable t;
    fillTable(t, xzyColumns());
    const std::string text = reportOf(t, {"x", "z", "x*z"}, 2, {});
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(reportMatches(text, golden(kTop + kEstimates + "<rule>\n\n<rule>\n\n")));
}

TEST(RegressionReport, EveryOptionalSectionMatchesR) {
    DataTable t;
    fillTable(t, xzyColumns());
    RegressionReportOptions all;
    all.SqpI = all.sqpII = all.R2par = all.xx = all.xxi = all.PR = all.best = true;
    const std::string text = reportOf(t, {"x", "z", "x*z"}, 2, all);
    const std::string partialR2 =
        "<rule>\n\n           R^2 paciais e semi parciais tipo I e tipo II\n<rule>\n"
        "              R^2 Parcial   R^2 semi Parcial    R^2 Parcial   R^2 Semi Parcial |\n"
        "Variável         tipo I           tipo I           tipo II          tipo II    |\n"
        "<rule>\n"
        "b     (  1)    0.98219330575    0.98219330575    0.98304716983    0.05376467705\n"
        "b     (  2)    0.78941465479    0.01405686540    0.29906392765    0.00039559475\n"
        "b     (  3)    0.75274023699    0.00282264706    0.75274023699    0.00282264706\n";
    const std::string labels = "    b       (  0)  b       (  1)  b       (  2)  b       (  3) |\n";
    const std::string xx =
        "<rule>\n\n  Matriz X'X  \n<rule>\n\n" + labels +
        "b 0      10.00000       55.00000       41.30000      265.10000 |\n\n"
        "b 1      55.00000      385.00000      265.10000     2004.50000 |\n\n"
        "b 2      41.30000      265.10000      202.65000     1426.89000 |\n\n"
        "b 3     265.10000     2004.50000     1426.89000    11278.99000 |\n\n"
        "<rule>\n\n";
    const std::string xxi =
        "<rule>\n\n  Matriz X'X inversa  \n<rule>\n\n" + labels +
        "b 0       2.52258       -0.42637       -0.66284        0.10034 |\n\n"
        "b 1      -0.42637        0.11598        0.08919       -0.02187 |\n\n"
        "b 2      -0.66284        0.08919        0.23122       -0.02952 |\n\n"
        "b 3       0.10034       -0.02187       -0.02952        0.00535 |\n\n"
        "<rule>\n\n";
    // Limits use the t quantile of the numerical library (R: qt(0.975, 6) = 2.44691185114497).
    const std::string predicted =
        "                                          Erro  padrão do                 |\n"
        "Obs    Valor observado   Valor predito     valor predito         Resíduos\n"
        "<rule>\n\n"
        "   1          3.10000          2.92950           0.27002          0.17050\n"
        "   2          4.90000          5.03154           0.34202         -0.13154\n"
        "   3          9.80000         10.08819           0.25244         -0.28819\n"
        "   4         12.20000         12.52608           0.16928         -0.32608\n"
        "   5         17.50000         17.35529           0.22883          0.14471\n"
        "   6         18.10000         17.46996           0.30657          0.63004\n"
        "   7         25.30000         25.09170           0.19879          0.20830\n"
        "   8         26.00000         26.34037           0.21958         -0.34037\n"
        "   9         33.90000         33.59624           0.32713          0.30376\n"
        "  10         34.20000         34.57113           0.26813         -0.37113\n"
        "<rule>\n\n\n"
        "              LI 95% para          LS 95% para     Erro  padrão        Resíduos\n"
        "Obs        o valor predito       o valor predito   dos resíduos  estudentizados\n"
        "<rule>\n"
        "   1           {=2.2687907~2e-8}             {=3.59021~2e-8}          0.31766           0.53674\n"
        "   2           {=4.1946379~2e-8}             {=5.86844~2e-8}          0.23840          -0.55174\n"
        "   3           {=9.4704837~2e-8}            {=10.70590~2e-8}          0.33180          -0.86858\n"
        "   4          {=12.1118663~2e-8}            {=12.94030~2e-8}          0.38100          -0.85586\n"
        "   5          {=16.7953677~2e-8}            {=17.91521~2e-8}          0.34850           0.41523\n"
        "   6          {=16.7198057~2e-8}            {=18.22011~2e-8}          0.28254           2.22991\n"
        "   7          {=24.6052781~2e-8}            {=25.57813~2e-8}          0.36647           0.56839\n"
        "   8          {=25.8030833~2e-8}            {=26.87765~2e-8}          0.35440          -0.96039\n"
        "   9          {=32.7957709~2e-8}            {=34.39670~2e-8}          0.25846           1.17530\n"
        "  10          {=33.9150437~2e-8}            {=35.22722~2e-8}          0.31925          -1.16251\n"
        "<rule>\n\n";
    const std::string standardized =
        "<rule>\n\n                     Estimativas dos parâmetros padronizados\n<rule>\n"
        "                  Estimativa dos coeficientes  \n"
        "Variável     GL     de regressão padronizados  \n"
        "<rule>\n"
        "b      (  1)  1             0.71724215488 |\n"
        "b      (  2)  1             0.05417092763 |\n"
        "b      (  3)  1             0.25344119739 |\n"
        "<rule>\n\n\n";
    EXPECT_TRUE(reportMatches(text, golden(kTop + kSequential + kPartial + kEstimates + partialR2 + xx + xxi +
                                           predicted + standardized)));
}

// Hand calculation: y = 4x - 1 through (1, 3) and (2, 7); 2*x is aliased with x and not
// estimable; with no error degrees of freedom there is no error mean square, standard error or
// test, and the report says why instead of printing stand-ins.
TEST(RegressionReport, AliasedTermAndNoErrorDegreesOfFreedom) {
    DataTable t;
    fillTable(t, {{"x", {1, 2}}, {"y", {3, 7}}});
    RegressionReportOptions o;
    o.SqpI = o.xxi = o.best = true;
    const std::string text = reportOf(t, {"x", "2*x"}, 1, o);
    const std::vector<std::string> lines = {
        "Modelo                  1        8.000000000        8.00000000          -      - \r\n",
        "Erro                    0  0.000000000E+0000                 - \r\n",
        "Média                5.00000000    Raiz do QME                   -\r\n",
        "R^2                  1.00000000    R^2 ajustado                  -\r\n",
        "C.V.(%)                       -    \r\n",
        "b              (  1)    1        8.000000000        8.00000000          -      - \r\n",
        "b              (  2)    0  0.000000000E+0000                 -          -      - \r\n",
        "b      (  0)  1       -1.00000000000               -                  -        - \r\n",
        "b      (  1)  1        4.00000000000               -                  -        - \r\n",
        "b      (  2)  0        não estimável               -                  -        - \r\n"
        "Obs. b(  2) não estimável: o termo é combinação linear do intercepto e dos termos anteriores.\r\n"
        "Obs. Sem graus de liberdade para o erro: não há erros padrão nem testes F e t.\r\n",
        // X'X = [2 3; 3 5] for the intercept and x, whose inverse is [5 -3; -3 2]; 2*x has none.
        "b 0       5.00000       -3.00000              - \r\n\r\n"
        "b 1      -3.00000        2.00000              - \r\n\r\n"
        "b 2             -              -              - \r\n\r\n",
        "b      (  2)  0             não estimável \r\n",
    };
    for (const auto& l : lines) EXPECT_NE(text.find(l), std::string::npos) << l << text;
}

// A perfect fit with error degrees of freedom (hand calculation: y = 2x + 1 exactly): the error
// sum of squares is exactly 0, standard errors are 0, and there is no F or t test.
TEST(RegressionReport, PerfectFitHasNoTests) {
    DataTable t;
    fillTable(t, {{"x", {1, 2, 3, 4}}, {"y", {3, 5, 7, 9}}});
    const std::string text = reportOf(t, {"x"}, 1, {});
    const std::vector<std::string> lines = {
        "Modelo                  1       20.000000000       20.00000000          -      - \r\n",
        "Erro                    2  0.000000000E+0000  0.00000000E+0000 \r\n",
        "b      (  0)  1        1.00000000000  0.000000E+0000                  -        - \r\n",
        "b      (  1)  1        2.00000000000  0.000000E+0000                  -        - \r\n"
        "Obs. Ajuste perfeito (soma de quadrados do erro nula): não há testes F e t.\r\n",
    };
    for (const auto& l : lines) EXPECT_NE(text.find(l), std::string::npos) << l << text;
}

// Steps of model selection: the partial analysis of variance is always written, no other optional
// section; forward steps spell the header as the selection does.
TEST(RegressionReport, StepReportHoldsThePartialAnalysisOnly) {
    DataTable t;
    fillTable(t, xzyColumns());
    RegressionReportOptions all;
    all.SqpI = all.R2par = all.xx = all.PR = all.best = true;
    const std::string back = reportOf(t, {"x", "z", "x*z"}, 2, all, ReportStyle::BackwardStep);
    const std::string expected = kTop + kPartial + kEstimates + "<rule>\n\n\n\n";
    EXPECT_TRUE(reportMatches(back, golden(expected)));
    const std::string fwd = reportOf(t, {"x", "z", "x*z"}, 2, {}, ReportStyle::ForwardStep);
    EXPECT_NE(fwd.find("    Variáveis do modelo e codificaçõo usada \r\n"), std::string::npos);
}

// Six columns (five terms): five values to a line, the sixth on a line of its own. X'X of the
// powers 0 to 5 of x = 1..6 holds the power sums of x (hand calculation), those above 1e7 in
// E form. The inverse's continuation lines start without the three blanks.
TEST(RegressionReport, MatricesWrapAfterFiveColumns) {
    DataTable t;
    fillTable(t, {{"x", {1, 2, 3, 4, 5, 6}}, {"y", {1, 3, 2, 5, 4, 6}}});
    RegressionReportOptions o;
    o.xx = o.xxi = true;
    const std::string text = reportOf(t, {"x", "x^2", "x^3", "x^4", "x^5"}, 1, o);
    const std::string xx = golden(
        "<rule>\n\n  Matriz X'X  \n<rule>\n\n"
        "    b       (  0)  b       (  1)  b       (  2)  b       (  3)  b       (  4)\n"
        "    b       (  5) |\n"
        "b 0       6.00000       21.00000       91.00000      441.00000     2275.00000 |\n\n"
        "      12201.00000 |\n\n"
        "b 1      21.00000       91.00000      441.00000     2275.00000    12201.00000 |\n\n"
        "      67171.00000 |\n\n"
        "b 2      91.00000      441.00000     2275.00000    12201.00000    67171.00000 |\n\n"
        "     376761.00000 |\n\n"
        "b 3     441.00000     2275.00000    12201.00000    67171.00000   376761.00000 |\n\n"
        "    2142595.00000 |\n\n"
        "b 4    2275.00000    12201.00000    67171.00000   376761.00000  2142595.00000 |\n\n"
        "    1.23132E+0007 |\n\n"
        "b 5   12201.00000    67171.00000   376761.00000  2142595.00000  1.23132E+0007 |\n\n"
        "    7.13405E+0007 |\n\n"
        "<rule>\n\n");
    EXPECT_NE(text.find(xx), std::string::npos) << text;
    const std::size_t inv = text.find("  Matriz X'X inversa  ");
    ASSERT_NE(inv, std::string::npos);
    // Six rows of two lines, each followed by an empty line; the second line of a row is one
    // value and its blank.
    std::size_t at = text.find("b 0", inv);
    for (int r = 0; r < 6; ++r) {
        ASSERT_EQ(text.compare(at, 3, "b " + std::to_string(r)), 0);
        const std::size_t second = text.find("\r\n\r\n", at) + 4;
        const std::size_t end = text.find("\r\n", second);
        EXPECT_EQ(end - second, 15u) << text.substr(second, end - second);
        at = end + 4;
    }
    EXPECT_EQ(text.compare(at, 80, std::string(80, '-')), 0);
}

// A record with a missing response is left out of the fit and of the predicted values; the
// others keep their record numbers. Hand calculation on (1, 1), (3, 2), (4, 4): y^ = -1/7 + 13x/14.
TEST(RegressionReport, PredictedValuesSkipRecordsWithMissingValues) {
    DataTable t;
    fillTable(t, {{"x", {1, 2, 3, 4}}, {"y", {1, std::nullopt, 2, 4}}});
    RegressionReportOptions o;
    o.PR = true;
    const std::string text = reportOf(t, {"x"}, 1, o);
    EXPECT_NE(text.find("Total corrigido         2 "), std::string::npos);
    EXPECT_NE(text.find("\r\n   1          1.00000          0.78571  "), std::string::npos);
    EXPECT_NE(text.find("\r\n   3          2.00000          2.64286  "), std::string::npos);
    EXPECT_NE(text.find("\r\n   4          4.00000          3.57143  "), std::string::npos);
    EXPECT_EQ(text.find("\r\n   2 "), std::string::npos);
}

// A term without a finite value on a record (1/x at x = 0, (x-2)^0.5 below 2) leaves that record
// out of the fit and of the predicted values, and the report says how many and for which term.
// R 4.2 (data/nonfinite_terms.R): lm(y ~ I(1/x) + I(sqrt(x - 2))) on the four other records.
TEST(RegressionReport, TermsWithoutFiniteValueLeaveTheirRecordsOut) {
    DataTable t;
    fillTable(t, {{"x", {0, 1, 2, 3, 4, 6}}, {"y", {1, 2, 2, 4, 3, 5}}});
    RegressionReportOptions o;
    o.PR = true;
    const std::string text = reportOf(t, {"1/x", "(x-2)^0.5"}, 1, o);
    const std::vector<std::string> lines = {
        "b(  2): (x-2)^0.5\r\n"
        "Obs. 2 registros deixados de fora do ajuste: termo sem valor finito\r\n"
        "     (divisão por zero, estouro ou potência sem valor real):\r\n"
        "     b(  1): 1/x em 1 registro\r\n"
        "     b(  2): (x-2)^0.5 em 2 registros\r\n",
        "Total corrigido         3 ",
        "R^2                  0.96666667 ",
        "b      (  0)  1      -42.87496389368    16.968125051       -2.526794432   0.2399 \r\n",
        "b      (  1)  1       90.08326112069    34.014689965        2.648363434   0.2298 \r\n",
        "b      (  2)  1       16.51387685345     5.746906647        2.873524466   0.2132 \r\n",
    };
    for (const auto& l : lines) EXPECT_NE(text.find(l), std::string::npos) << l << text;
    EXPECT_EQ(text.find("Nan"), std::string::npos);
    // Predicted values of records 3 to 6 only.
    EXPECT_EQ(text.find("\r\n   1 "), std::string::npos);
    EXPECT_EQ(text.find("\r\n   2 "), std::string::npos);
    EXPECT_NE(text.find("\r\n   3          2.00000 "), std::string::npos);
    EXPECT_NE(text.find("\r\n   6          5.00000 "), std::string::npos);
}

// A term with no finite value on any record is refused by name; one that is merely huge is
// fitted (hand calculation: 1e400*x has the slope of x times 1e-400, the same t and R^2).
TEST(RegressionReport, TermOverflowingEverywhereIsRefusedByName) {
    DataTable t;
    fillTable(t, {{"x", {1, 2, 3, 4}}, {"y", {1, 3, 2, 5}}});
    try {
        (void)reportOf(t, {"x", "1e5000*x"}, 1, {});
        ADD_FAILURE() << "1e5000*x was fitted";
    } catch (const CommandError& e) {
        EXPECT_EQ(std::string(e.what()), "O termo \"1e5000*x\" não tem valor finito em nenhum registro (estouro, "
                                         "divisão por zero ou potência sem valor real).");
    }
    // y on x: slope 5.5 / 5 = 1.1, standard error sqrt(1.35 / 5), t 2.116950987, R^2 6.05 / 8.75.
    const std::string plain = reportOf(t, {"x"}, 1, {});
    const std::string huge = reportOf(t, {"1e400*x"}, 1, {});
    for (const std::string& text : {plain, huge}) EXPECT_NE(text.find("R^2                  0.69142857 "), std::string::npos);
    EXPECT_NE(plain.find("b      (  1)  1        1.10000000000     0.519615242        2.116950987 "), std::string::npos);
    EXPECT_NE(huge.find("b      (  1)  1  1.10000000000E-0400  5.196152E-0401        2.116950987 "), std::string::npos)
        << huge;
}

// A long table's predicted values are made in blocks of records on several cores: both tables
// hold every record once, in record order, and the lines at the blocks' edges are R's
// (data/long_prediction_oracle.R: lm, predict with se.fit, hatvalues).
TEST(RegressionReport, LongTablePredictedValuesInOrder) {
    DataTable t;
    fillTable(t, longLineColumns(kLongRegressionTable + 1));
    RegressionReportOptions o;
    o.PR = true;
    const std::string text = reportOf(t, {"x"}, 1, o);
    const char* fromR[] = {
        "   1          3.20000          3.59996           0.00529         -0.39996",
        "   1           3.5895883             3.61033          0.37415          -1.06899",
        "4096       8193.20000       8193.59998           0.00378         -0.39998",
        "4096        8193.5925604          8193.60740          0.37417          -1.06898",
        "4097       8195.40000       8195.59998           0.00378         -0.19998",
        "4097        8195.5925611          8195.60740          0.37417          -0.53446",
        "16384      32769.80000      32769.60003           0.00394          0.19997",
        "16384       32769.5923029         32769.60776          0.37417           0.53443",
        "16385      32772.00000      32771.60003           0.00394          0.39997",
        "16385       32771.5923023         32771.60777          0.37417           1.06896",
        "20001      40003.10000      40003.60005           0.00529         -0.50005",
        "20001       40003.5896783         40003.61042          0.37415          -1.33650",
    };
    for (const char* line : fromR) EXPECT_NE(text.find("\r\n" + std::string(line) + "\r\n"), std::string::npos) << line;
    // Record numbers of both tables, in the order written.
    for (const char* heading : {"       Resíduos\r\n", "  estudentizados\r\n"}) {
        std::size_t at = text.find(heading);
        ASSERT_NE(at, std::string::npos);
        at = text.find("\r\n", text.find("\r\n", at) + 2) + 2;   // past the rule
        if (text.compare(at, 2, "\r\n") == 0) at += 2;            // the first table's empty line
        int expected = 1;
        for (; expected <= kLongRegressionTable + 1; ++expected) {
            const std::size_t end = text.find("\r\n", at);
            ASSERT_EQ(std::stoi(text.substr(at, 5)), expected) << heading;
            at = end + 2;
        }
        EXPECT_EQ(text.compare(at, 80, std::string(80, '-')), 0);
    }
}

// The same straight line read in other units or far from zero: the slope's standard error, t and
// probability, F and R^2 are those R gives for the plain data (data/units_oracle.R), the slope
// only changes with the units, and the predicted values with their limits and the residuals are
// the same. Concentrations in mol/L (1e-9 .. 2e-8) and in umol/L; a
// predictor 1e9 + k and k itself.
TEST(RegressionReport, UnitsAndOffsetsChangeNoTest) {
    struct Case {
        std::vector<std::optional<double>> plain, other;
        std::vector<std::optional<double>> y;
        std::vector<std::string> same;     // printed pieces both reports hold
        std::string plainSlope, otherSlope;  // the slope line's start in each
    };
    std::vector<std::optional<double>> umol, mol, k, offset;
    for (int i = 1; i <= 20; ++i) {
        umol.push_back(i / 1000.0);
        mol.push_back(i * 1e-9);
        k.push_back(i);
        offset.push_back(1e9 + i);
    }
    const Case cases[] = {
        {umol, mol,
         {0.0015, 0.0044, 0.0073, 0.0102, 0.0131, 0.016, 0.0137, 0.0166, 0.0195, 0.0224,
          0.0253, 0.0282, 0.0259, 0.0288, 0.0317, 0.0346, 0.0375, 0.0404, 0.0433, 0.041},
         {"R^2                  0.98520965 ", "       34.626717781   0.0000 \r\n",
          "Modelo                  1 ", "  1199.0096 0.0000 \r\n"},
         "b      (  1)  1        2.12195488722     0.061280855 ",
         "b      (  1)  1  2121954.887218"},
        {k, offset,
         {6.2, 7.6, 9.0, 10.4, 11.8, 16.5, 17.9, 19.3, 20.7, 22.1,
          23.5, 28.2, 29.6, 31.0, 32.4, 33.8, 38.5, 39.9, 41.3, 42.7},
         {"R^2                  0.99381714 ", "       53.789169987   0.0000 \r\n",
          "b      (  1)  1        1.99052631579     0.037006080       53.789169987 "},
         "b      (  0)  1        3.21947368421     0.443301327        7.262495031   0.0000 ",
         // The intercept far from zero, with the decimals its 20 characters hold, correctly
         // rounded (exact least squares of the stored values: -1990526312.569999956859905,
         // python fractions).
         "b      (  0)  1 -1990526312.56999996 "},
    };
    for (const Case& c : cases) {
        DataTable a, b;
        fillTable(a, {{"x", c.plain}, {"y", c.y}});
        fillTable(b, {{"x", c.other}, {"y", c.y}});
        RegressionReportOptions o;
        o.PR = true;
        const std::string plain = reportOf(a, {"x"}, 1, o), other = reportOf(b, {"x"}, 1, o);
        for (const std::string& piece : c.same) {
            EXPECT_NE(plain.find(piece), std::string::npos) << piece << plain;
            EXPECT_NE(other.find(piece), std::string::npos) << piece << other;
        }
        EXPECT_NE(plain.find(c.plainSlope), std::string::npos) << plain;
        EXPECT_NE(other.find(c.otherSlope), std::string::npos) << other;
        // Predicted values, their standard errors and limits, residuals: the same lines.
        const std::string table = "  Valor observado";
        ASSERT_NE(plain.find(table), std::string::npos);
        EXPECT_EQ(plain.substr(plain.find(table)), other.substr(other.find(table)));
    }
}
