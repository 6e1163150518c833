// The analysis of variance on unbalanced, incomplete and degenerate data against R 4.2
// (data/unbalanced_oracle.R): sequential least-squares sums of squares in the order the lines are
// typed (anova(lm()) with keep.order), breakdown slices by drop1, tests of means on the
// least-squares error with arithmetic means and the harmonic mean of the counts. Balanced designs
// whose combinations are not all present (a Latin square, levels numbered anew in every nest)
// keep the arithmetic on marginal totals and its report.
#include "engines/anova/anova_table.h"
#include "engines/anova/breakdowns.h"
#include "engines/anova/sums_of_squares.h"
#include "engines/anova/table_store.h"

#include "anova_fixture.h"
#include "anova_goldens.h"
#include "printed_numbers.h"
#include "support/golden_report.h"
#include "support/scripted_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;
using quorel::test::reportMatches;

namespace {

using Rows = std::vector<std::vector<Value>>;

Rows without(Rows rows, const std::function<bool(const std::vector<Value>&)>& lost) {
    std::erase_if(rows, lost);
    return rows;
}
double num(const Value& v) { return std::get<double>(v); }

// 2 x 3 factorial, cell counts (A=1, A=2) 3, 2 / 4, 3 / 2, 4 for B = 1, 2, 3; rows mixed.
Rows factorialUnequal() {
    const std::vector<double> y = {22, 20.9, 19.8, 23.6, 26.3, 25.6, 24.1, 22.7, 20.6, 27.8, 26.7, 30.9, 26.7, 25.6, 20.5, 26.7, 25.1, 27.9};
    const int a[] = {1, 2, 1, 2, 1, 2}, b[] = {1, 1, 2, 2, 3, 3}, n[] = {3, 2, 4, 3, 2, 4};
    Rows rows;
    std::size_t k = 0;
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < n[c]; ++r) rows.push_back({double(a[c]), double(b[c]), y[k++]});
    Rows mixed;
    for (std::size_t r = 0; r < rows.size(); ++r) mixed.push_back(rows[(r * 5) % rows.size()]);
    return mixed;
}

// Randomised blocks (Bloco, slowest) with a 3 x 4 factorial A x B, the plot Bloco 2, A 3, B 2 lost.
Rows blockedLostPlot() {
    const std::vector<double> y = {45.2, 47, 51.4, 51.9, 53.1, 52.4, 49.2, 46.4, 49.6, 55.1, 41.8, 50.7,
                                   47.7, 54, 48.5, 56.6, 50.5, 56.2, 51, 51.5, 50.3, 56.3, 47.4, 53,
                                   55.5, 62.9, 48.4, 55.4, 55, 59, 53.9, 60.8, 52.3, 54.7, 50.1, 51.9};
    return without(design({3, 3, 4}, y), [](const std::vector<Value>& r) { return num(r[0]) == 2 && num(r[1]) == 3 && num(r[2]) == 2; });
}

// Split plot: A on the plots of each Bloco, B on the subplots; the subplot A 2, Bloco 3, B 1 lost.
Rows splitPlotLostSubplot() {
    return without(design({3, 4, 2}, kYSplit), [](const std::vector<Value>& r) { return num(r[0]) == 2 && num(r[1]) == 3 && num(r[2]) == 1; });
}

// A 3 x 2 factorial with two replicates and a text factor C that is A under other names.
Rows confounded() {
    Rows rows = design({3, 2, 2}, kYFactorial);
    const char* nomes[] = {"x", "y", "z"};
    for (auto& r : rows) r.insert(r.begin() + 2, Value(QString(nomes[static_cast<int>(num(r[0])) - 1])));
    return rows;
}

// Randomised blocks with a field "local" that holds one value.
Rows oneLevel() {
    Rows rows = design({4, 3}, kYBlocks);
    for (auto& r : rows) r.insert(r.begin() + 2, Value(1.0));
    return rows;
}

// A 4 x 4 Latin square.
Rows latinSquare() {
    const std::vector<double> y = {10.2, 12.5, 11.8, 13.1, 12.9, 10.4, 13.6, 11.2, 11.5, 13.8, 10.1, 12.6, 13.3, 11.1, 12.4, 10.8};
    const int trat[] = {1, 2, 3, 4, 2, 1, 4, 3, 3, 4, 1, 2, 4, 3, 2, 1};
    Rows rows;
    for (int k = 0; k < 16; ++k) rows.push_back({double(k / 4 + 1), double(k % 4 + 1), double(trat[k]), y[static_cast<std::size_t>(k)]});
    return rows;
}

struct Fixture {
    const char* name;
    std::vector<std::pair<QString, int>> fields;
    Rows (*rows)();
    std::vector<std::string> model;
};

const Fixture kFactorial{"Factorial2x3UnequalCounts", numbers({"A", "B", "y"}), factorialUnequal, {"A", "B", "A*B"}};
const Fixture kBlocked{"BlockedFactorialOnePlotLost", numbers({"Bloco", "A", "B", "y"}), blockedLostPlot, {"Bloco", "A", "B", "A*B"}};
const Fixture kSplit{"SplitPlotOneSubplotLost", numbers({"A", "Bloco", "B", "y"}), splitPlotLostSubplot,
                     {"A", "Bloco", "erro=A*Bloco", "B", "A*B"}};
const Fixture kConfounded{"ConfoundedFactors",
                          {{"A", KindNumber}, {"B", KindNumber}, {"C", KindText}, {"rep", KindNumber}, {"y", KindNumber}},
                          confounded,
                          {"A", "B", "C"}};
const Fixture kOneLevel{"FactorWithOneLevel", numbers({"trat", "bloco", "local", "y"}), oneLevel, {"trat", "local", "bloco"}};
const Fixture kLatin{"LatinSquare", numbers({"linha", "coluna", "trat", "y"}), latinSquare, {"linha", "coluna", "trat"}};

void load(AnovaFixture& fx, const Fixture& f) {
    fillTable(fx.table, f.fields, f.rows());
    setModel(fx.st, f.model);
    setResponses(fx.st, {{"y", {}}});
}

// The engine's steps up to the table's value, on a run that stays available for the breakdowns.
struct Analysis {
    AnovaFixture fx;
    TableStore store;
    std::unique_ptr<AnovaRun> run;
    QuadroAnava quadro;

    explicit Analysis(const Fixture& f) {
        load(fx, f);
        EXPECT_TRUE(Grava_Tab1(fx.st, fx.table, fx.msg, store));
        run = std::make_unique<AnovaRun>(fx.st, store, fx.out, fx.msg);
        Totais_Resposta(*run, 1, 1);
        SQ_Modelo(*run, 1, 1);
        SQ_Residuo(fx.st);
        quadro = Calcula_Quadro(*run, 1, 1);
    }
};

// ---------------------------------------------------------------------------------------------
// Numbers on the value: every line against R.

constexpr double kNoTest = std::numeric_limits<double>::quiet_NaN();

struct ExpectedLine {
    int gl;
    double sq, fc, pr;   // fc NaN: the line has no F; error lines have neither
};

struct ValueCase {
    const Fixture* fixture;
    std::vector<ExpectedLine> lines;
    std::vector<double> cv;
    bool unbalanced;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.fixture->name; }

class ValuesAgainstR : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValuesAgainstR, LinesTotalsAndCv) {
    const ValueCase& c = GetParam();
    Analysis a(*c.fixture);
    const QuadroAnava& q = a.quadro;
    EXPECT_EQ(q.desbalanceado, c.unbalanced);
    ASSERT_EQ(q.linhas.size(), c.lines.size());
    long double total = 0;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const LinhaQuadro& l = q.linhas[i];
        const ExpectedLine& e = c.lines[i];
        SCOPED_TRACE(l.texto);
        EXPECT_EQ(l.q.GL, e.gl);
        EXPECT_NEAR(static_cast<double>(l.q.SQ), e.sq, 1e-10 * std::max(1.0, e.sq));
        EXPECT_GE(l.q.SQ, 0.0L);
        total += l.q.SQ;
        if (l.erro) continue;
        EXPECT_EQ(l.testada, !std::isnan(e.fc));
        EXPECT_EQ(l.semTeste.empty(), l.testada);
        if (!l.testada) continue;
        EXPECT_NEAR(static_cast<double>(l.q.Fc), e.fc, 1e-10 * e.fc);
        // The F distribution of the time is good to about 2e-4.
        EXPECT_NEAR(static_cast<double>(l.q.Pr), e.pr, 3e-4);
    }
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(q.SQ_Total), 1e-9);
    ASSERT_EQ(q.CV.size(), c.cv.size());
    for (std::size_t s = 0; s < c.cv.size(); ++s) {
        ASSERT_TRUE(q.CV[s].has_value());
        EXPECT_NEAR(static_cast<double>(*q.CV[s]), c.cv[s], 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, ValuesAgainstR,
    ::testing::Values(
        ValueCase{&kFactorial,
                  {{1, 42.013888888888751, 8.2277103845944275, 0.014131760748504248},
                   {2, 24.911489785749712, 2.4392472183185245, 0.129147274948598567},
                   {2, 32.120732436472309, 3.1451514108497034, 0.079755767917070480},
                   {12, 61.276666666666728, 0, 0}},
                  {9.1714039922},
                  true},
        ValueCase{&kBlocked,
                  {{2, 185.953231601731460, 9.2419547973551150, 0.001320964151525816},
                   {2, 40.954562561094839, 2.0354591994709184, 0.155601951556454177},
                   {3, 166.259856630824231, 5.5087904500194851, 0.005958082922704418},
                   {6, 36.561982323232279, 0.6057153637009145, 0.722887452353392135},
                   {21, 211.265795454545412, 0, 0}},
                  {6.0982632034},
                  true},
        // A and Bloco against the A*Bloco stratum (erro 1), B and A*B against the residual (erro 2).
        ValueCase{&kSplit,
                  {{2, 37.2547360248447106, 2.004722510534, 0.215389116959},
                   {3, 274.9713227513227025, 9.864360155502, 0.009792182082},
                   {6, 55.7504629629629846, 0, 0},
                   {1, 18.9163636363636130, 0.987536453562151806, 0.349448098107974225},
                   {2, 2.1228030303030465, 0.055410897581990304, 0.946456176839329921},
                   {8, 153.2408333333334554, 0, 0}},
                  {5.0017430411845281, 7.1814976335},
                  true},
        // C adds nothing to A: no degrees of freedom, no F, and the residual is R's, not negative.
        ValueCase{&kConfounded,
                  {{2, 23.251666666666747, 0.44168652002881242, 0.65773105631351447},
                   {1, 67.213333333333182, 2.55355658801832774, 0.14871346345137032},
                   {0, 0, kNoTest, 0},
                   {8, 210.571666666666459, 0, 0}},
                  {13.5308420117},
                  true},
        ValueCase{&kOneLevel,
                  {{3, 7.8824999999999887, 0.69327176781002364, 0.58889981850339312},
                   {0, 0, kNoTest, 0},
                   {2, 6.4066666666666654, 0.84520668425681378, 0.47490276525278474},
                   {6, 22.7400000000000588, 0, 0}},
                  {7.3440763284},
                  false},
        ValueCase{&kLatin,
                  {{3, 0.0518749999999995465, 0.108213820078225581, 0.95219839347290624598},
                   {3, 0.0068750000000001484, 0.014341590612777321, 0.99739410173367037959},
                   {3, 21.8218749999999701572, 45.521512385918967425, 0.00016047181800963499},
                   {6, 0.9587500000000028777, 0, 0}},
                  {3.3433517910},
                  false}),
    [](const ::testing::TestParamInfo<ValueCase>& i) { return std::string(i.param.fixture->name); });

// The reasons a line has no F.
TEST(Unbalanced, LinesWithoutTestSayWhy) {
    Analysis c(kConfounded);
    EXPECT_EQ(c.quadro.linhas[2].semTeste, "a FV está confundida com as FV anteriores");
    Analysis o(kOneLevel);
    EXPECT_EQ(o.quadro.linhas[1].semTeste, "o fator local tem um só nível");
}

// Means and counts of the level combinations of each line, on the value: arithmetic means
// (R: tapply, the interaction in lexical order).
TEST(Unbalanced, MeansAndCountsPerLine) {
    Analysis a(kFactorial);
    struct Expected {
        std::size_t line;
        std::vector<std::pair<double, double>> groups;   // (count, mean) by level
    };
    const Expected expected[] = {
        {0, {{9, 23.111111111111111}, {9, 26.166666666666668}}},
        {1, {{5, 22.52}, {7, 25.485714285714288}, {6, 25.416666666666668}}},
        {2, {{3, 20.899999999999999}, {4, 23.25}, {2, 26.149999999999999}, {2, 24.950000000000003}, {3, 28.466666666666665},
             {4, 25.050000000000001}}},
    };
    for (const Expected& e : expected) {
        const auto& g = a.quadro.linhas[e.line].grupos;
        ASSERT_EQ(g.size(), e.groups.size()) << e.line;
        for (std::size_t k = 0; k < g.size(); ++k) {
            EXPECT_EQ(static_cast<double>(g[k].n), e.groups[k].first) << e.line << "/" << k;
            EXPECT_NEAR(static_cast<double>(g[k].media), e.groups[k].second, 1e-12) << e.line << "/" << k;
        }
    }
    EXPECT_EQ(a.quadro.linhas[2].grupos[4].niveis, (std::vector<std::string>{"2", "2"}));
    EXPECT_TRUE(a.quadro.linhas[3].grupos.empty());   // the residual
}

// ---------------------------------------------------------------------------------------------
// Reports.

std::string header() {
    return "<rule>\n\n Variável analisada: y\n\n Opção de transformação: Variável sem transformação ( Y )\n\n<rule>\n\n\n"
           "                     TABELA DE ANÁLISE DE VARIÂNCIA\n\n\n<rule>\n"
           "FV                     GL                 SQ                QM         Fc  Pr>Fc\n<rule>\n";
}

std::string closing(const std::string& total, const std::string& cv, const std::string& mean, const std::string& notes) {
    std::string s = "<rule>\n" + total + "\n<rule>\n" + cv + mean + "\n<rule>\n";
    if (!notes.empty()) s += notes + "<rule>\n";
    return s + "\n\n\n\n";
}

const std::string kUnbalancedNote = "Obs. Nem todas as combinações dos níveis dos fatores do modelo têm o mesmo\n"
                                    "     número de observações: somas de quadrados seqüenciais, na ordem das FV.\n";

struct GoldenCase {
    const Fixture* fixture;
    std::string golden;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.fixture->name; }

class TablesAgainstR : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(TablesAgainstR, ByteExact) {
    AnovaFixture fx;
    load(fx, *GetParam().fixture);
    EXPECT_EQ(fx.run(), quorel::test::golden(GetParam().golden));
    EXPECT_TRUE(fx.msg.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Designs, TablesAgainstR,
    ::testing::Values(
        GoldenCase{&kFactorial, header() +
                                    "A                       1          42.013889         42.013889      8.228 0.0141\n"
                                    "B                       2          24.911490         12.455745      2.439 0.1291\n"
                                    "A*B                     2          32.120732         16.060366      3.145 0.0798\n"
                                    "erro                   12          61.276667          5.106389\n" +
                                    closing("Total corrigido        17         160.322778", "CV  (%) =               9.17\n",
                                            "Média geral:         24.6388889      Número de observações:           18",
                                            kUnbalancedNote)},
        GoldenCase{&kBlocked, header() +
                                  "Bloco                   2         185.953232         92.976616      9.242 0.0013\n"
                                  "A                       2          40.954563         20.477281      2.035 0.1556\n"
                                  "B                       3         166.259857         55.419952      5.509 0.0060\n"
                                  "A*B                     6          36.561982          6.093664      0.606 0.7229\n"
                                  "erro                   21         211.265795         10.060276\n" +
                                  closing("Total corrigido        34         640.995429", "CV  (%) =               6.10\n",
                                          "Média geral:         52.0114286      Número de observações:           35",
                                          kUnbalancedNote)},
        GoldenCase{&kSplit, header() +
                                "A                       2          37.254736         18.627368      2.005 0.2154\n"
                                "Bloco                   3         274.971323         91.657108      9.864 0.0098\n"
                                "erro 1                  6          55.750463          9.291744\n"
                                "B                       1          18.916364         18.916364      0.988 0.3494\n"
                                "A*B                     2           2.122803          1.061402      0.055 0.9465\n"
                                "erro 2                  8         153.240833         19.155104\n" +
                                closing("Total corrigido        22         542.256522",
                                        "CV 1 (%) =               5.00\nCV 2 (%) =               7.18\n",
                                        "Média geral:         60.9434783      Número de observações:           23",
                                        kUnbalancedNote)},
        GoldenCase{&kConfounded, header() +
                                     "A                       2          23.251667         11.625833      0.442 0.6577\n"
                                     "B                       1          67.213333         67.213333      2.554 0.1487\n"
                                     "C                       0           0.000000                 -          -     -\n"
                                     "erro                    8         210.571667         26.321458\n" +
                                     closing("Total corrigido        11         301.036667", "CV  (%) =              13.53\n",
                                             "Média geral:         37.9166667      Número de observações:           12",
                                             kUnbalancedNote +
                                                 "Obs. Sem teste F para C: a FV está confundida com as FV anteriores.\n")},
        GoldenCase{&kOneLevel, header() +
                                   "trat                    3           7.882500          2.627500      0.693 0.5889\n"
                                   "local                   0           0.000000                 -          -     -\n"
                                   "bloco                   2           6.406667          3.203333      0.845 0.4749\n"
                                   "erro                    6          22.740000          3.790000\n" +
                                   closing("Total corrigido        11          37.029167", "CV  (%) =               7.34\n",
                                           "Média geral:         26.5083333      Número de observações:           12",
                                           "Obs. Sem teste F para local: o fator local tem um só nível.\n")},
        // Balanced though incomplete: the marginal arithmetic and no note.
        GoldenCase{&kLatin, header() +
                                "linha                   3           0.051875          0.017292      0.108 0.9522\n"
                                "coluna                  3           0.006875          0.002292      0.014 0.9974\n"
                                "trat                    3          21.821875          7.273958     45.522 0.0002\n"
                                "erro                    6           0.958750          0.159792\n" +
                                closing("Total corrigido        15          22.839375", "CV  (%) =               3.34\n",
                                        "Média geral:         11.9562500      Número de observações:           16", "")}),
    [](const ::testing::TestParamInfo<GoldenCase>& i) { return std::string(i.param.fixture->name); });

// A nested factor whose levels are numbered anew in every nest is the same design as one whose
// levels repeat: the same table, byte for byte, with no note.
TEST(Unbalanced, NestedLevelsNumberedAnewKeepTheBalancedTable) {
    Rows rows = design({3, 4, 2}, kYNested);
    for (auto& r : rows) r[1] = Value(4 * (num(r[0]) - 1) + num(r[1]));
    AnovaFixture fx;
    fillTable(fx.table, numbers({"A", "B", "rep", "y"}), rows);
    setModel(fx.st, {"A", "B(A)"});
    setResponses(fx.st, {{"y", {}}});
    EXPECT_EQ(fx.run(), joinLines(::golden::kNested));
}

// ---------------------------------------------------------------------------------------------
// Blocked factorial with a lost plot: Tukey on A and the breakdown of B within A, all on the
// least-squares error (10.060275974025972 on 21 df).

void blockedTests(AnovaFixture& fx) {
    load(fx, kBlocked);
    fx.st.Opcao_FV[2][0] = 1;
    fx.st.Opcao_FV[2][1] = TestTukey;
    fx.st.Alpha_FV[2][1] = 0.05L;
    fx.st.Opcao_FV[4][0] = 1;
    fx.st.Opcao_FV[4][1] = TestTukey;
    fx.st.Alpha_FV[4][1] = 0.05L;
    fx.st.Fator_Desdob[4][1] = 2;
}

// Slices against R's drop1 of each level's B-within-A columns from y ~ Bloco + A + S1 + S2 + S3.
TEST(Unbalanced, BreakdownSlicesAgainstDrop1) {
    Analysis a(kBlocked);
    const std::vector<Combinacao> comb = Combinacoes_Desdob(*a.run, 4, 2);
    ASSERT_EQ(comb.size(), 3u);
    const double sq[] = {80.602500000000, 31.990000000000, 90.229338954057};
    const double fc[] = {2.670652382635, 1.059944415130, 2.989624379656};
    const double pr[] = {0.073801618125, 0.387140108981, 0.054128946200};
    const Var_Q_Anava erro = a.fx.st.Q_Anava[5];
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(comb[c].q.GL, 3) << c;
        EXPECT_NEAR(static_cast<double>(comb[c].q.SQ), sq[c], 1e-9) << c;
        const Var_Q_Anava q = Q_Desdob(comb[c].q.SQ, comb[c].q.GL, erro);
        EXPECT_NEAR(static_cast<double>(q.Fc), fc[c], 1e-10) << c;
        EXPECT_NEAR(static_cast<double>(q.Pr), pr[c], 3e-4) << c;
        EXPECT_TRUE(Motivo_Desdob(q.GL, false, erro).empty());
    }
    // The combinations' means stay arithmetic, with the harmonic mean of their counts.
    EXPECT_NEAR(static_cast<double>(comb[2].medias.r()), 2.6666666666666665, 1e-15);
}

std::string tukeyBlock(const std::string& fator, const std::string& dms, const std::string& r, const std::string& se,
                       const std::string& rows) {
    return "<rule>\n   Teste Tukey para a FV " + fator + "\n<rule>\n\n\nDMS: " + dms + "  NMS: 0.05\n<rule>\n\n\n" +
           "Média harmonica do número de repetições (r): " + r + "\nErro padrão: " + se + "\n<rule>\n\n\n" +
           "Tratamentos                             Médias      Resultados do teste |\n<rule>\n" + rows + "<rule>\n\n\n";
}

std::string opening(int codigo) {
    return "Teste de Tukey para o |\ndesdobramento de B dentro da codificação:\n " + std::to_string(codigo) +
           "\nObs. Identifique a codificação conforme valores apresentados anteriormente\n";
}

// R: Tukey differences qtukey(0.95, k, 21) sqrt(QM / r) with r the harmonic mean of the counts;
// means by tapply.
TEST(Unbalanced, TukeyOnTheCorrectedError) {
    AnovaFixture fx;
    blockedTests(fx);
    const std::string report = fx.run();
    const std::size_t from = report.find(std::string(80, '-') + "\r\n   Teste Tukey para a FV A");
    const std::size_t table = report.find(std::string(80, '-') + "\r\nAnálise do desdobramento");
    const std::size_t tests = report.find("Teste de Tukey para o ");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(table, std::string::npos);
    ASSERT_NE(tests, std::string::npos);
    EXPECT_TRUE(reportMatches(report.substr(from, table - from),
                              quorel::test::golden(tukeyBlock("A", "{=3.3129174600246314~1e-3}", "11.6470588235294", "{=0.92938746950718965~1e-12}",
                                                "3                                     50.627273 a1 |\n"
                                                "1                                     52.041667 a1 |\n"
                                                "2                                     53.250000 a1 |\n"))));
    const std::string se3 = "{=1.831236010096821~1e-12}";
    EXPECT_TRUE(reportMatches(
        report.substr(tests),
        quorel::test::golden(opening(1) +
               tukeyBlock("B", "{=7.2185085646915086~1e-3}", "3", se3,
                          "3                                     49.433333 a1 |\n"
                          "1                                     49.466667 a1 |\n"
                          "4                                     54.633333 a1 |\n"
                          "2                                     54.633333 a1 |\n") +
               opening(2) +
               tukeyBlock("B", "{=7.2185085646915086~1e-3}", "3", se3,
                          "3                                     51.366667 a1 |\n"
                          "1                                     52.866667 a1 |\n"
                          "4                                     52.900000 a1 |\n"
                          "2                                     55.866667 a1 |\n") +
               opening(3) +
               tukeyBlock("B", "{=7.6563845342198062~1e-3}", "2.66666666666667", "{=1.9423191010386887~1e-12}",
                          "3                                     46.433333 a1    |\n"
                          "1                                     50.733333 a1 a2 |\n"
                          "4                                     51.866667 a1 a2 |\n"
                          "2                                     54.900000    a2 |\n"))));
}

TEST(Unbalanced, BreakdownTableByteExact) {
    // R's drop1 gives 0.387140 for B within A = 2.
    AnovaFixture fx;
    blockedTests(fx);
    const std::string report = fx.run();
    const std::size_t table = report.find(std::string(80, '-') + "\r\nAnálise do desdobramento");
    const std::size_t tests = report.find("Teste de Tukey para o ");
    ASSERT_NE(table, std::string::npos);
    EXPECT_EQ(report.substr(table, tests - table),
              quorel::test::golden("<rule>\nAnálise do desdobramento de B dentro de cada nível de:\nA |\n<rule>\n\n\n"
                     "                     TABELA DE ANÁLISE DE VARIÂNCIA\n\n<rule>\n"
                     "FV                     GL                 SQ                QM        Fc  Pr>Fc\n<rule>\n"
                     "B                /1    3          80.602500         26.867500      2.671 0.0738\n"
                     "B                /2    3          31.990000         10.663333      1.060 0.3871\n"
                     "B                /3    3          90.229339         30.076446      2.990 0.0541\n"
                     "Erro                  21         211.265795         10.060276\n<rule>\n"
                     "Obs. SQ de cada codificação ajustada ao restante do modelo (quadrados mínimos).\n<rule>\n\n"
                     "Codificação usada para o desdobramento\ncod. A |\n1  = 1 |\n2  = 2 |\n3  = 3 |\n\n\n"));
}

// ---------------------------------------------------------------------------------------------
// Levels, limits.

// Level texts that agree on their first 30 bytes are different levels (GL 2, as R's one-way
// table), printed cut to 30 bytes and padded to 30 characters; the report warns once.
TEST(Unbalanced, LongLevelNamesStayApartAndAreWarnedOnce) {
    const std::string base = "Tratamento com adubação orgânica número ";
    const char* trat[] = {"1", "1", "1", "2", "2", "2", "2", "3", "3"};
    Rows rows;
    for (std::size_t r : {4u, 0u, 8u, 2u, 6u, 1u, 7u, 3u, 5u}) rows.push_back({QString::fromStdString(base + trat[r]), kYOneWay[r]});
    AnovaFixture fx;
    fillTable(fx.table, {{"trat", KindText}, {"y", KindNumber}}, rows);
    setModel(fx.st, {"trat"});
    setResponses(fx.st, {{"y", {3}}});   // two tables
    fx.st.Opcao_FV[1][0] = 1;
    fx.st.Opcao_FV[1][1] = TestTukey;
    fx.st.Alpha_FV[1][1] = 0.05L;
    const std::string report = fx.run();
    const std::string warning = "Aviso: trat tem níveis distintos com os mesmos 30 primeiros bytes;\r\n"
                                "eles são analisados em separado, mas impressos com o mesmo nome.\r\n\r\n";
    ASSERT_EQ(report.rfind(warning, 0), 0u) << report;
    EXPECT_EQ(report.find("Aviso", 1), std::string::npos);
    EXPECT_EQ(report.substr(warning.size(), joinLines(::golden::kOneWay).size()), joinLines(::golden::kOneWay));
    // "â" would straddle byte 30, so the name is cut to "Tratamento com adubação org": 29 bytes, 27
    // characters, padded with three blanks.
    const std::string cut = "\r\nTratamento com adubação org   ";
    std::size_t rowsSeen = 0;
    for (std::size_t p = report.find(cut); p != std::string::npos; p = report.find(cut, p + 1)) ++rowsSeen;
    EXPECT_EQ(rowsSeen, 6u);   // three levels in each of the two tables of means
    EXPECT_NE(report.find(cut + "         9.250000 a1    \r\n"), std::string::npos) << report;
}

// A model too large for the least squares on unbalanced data is refused with a message and no table.
TEST(Unbalanced, TooManyParametersAreRefused) {
    Rows rows;
    for (int t = 1; t <= kMaxParametrosMQ; ++t) rows.push_back({double(t), 1.0, double(t % 7)});
    rows.push_back({1.0, 2.0, 3.0});
    AnovaFixture fx;
    fillTable(fx.table, numbers({"trat", "bloco", "y"}), rows);
    setModel(fx.st, {"trat", "bloco"});
    setResponses(fx.st, {{"y", {}}});
    EXPECT_EQ(fx.run(), "");
    ASSERT_EQ(fx.msg.asked.size(), 1u);
    EXPECT_EQ(fx.msg.asked[0].text.toStdString(), "Os dados são desbalanceados e o modelo tem mais de 3000 parâmetros:\n"
                                                  "a análise por quadrados mínimos não foi feita.");
}

// A large unbalanced fit shows its progress and stops when asked: in the table, nothing is written;
// in a breakdown, the table stays and nothing follows, and no failure message is shown.
TEST(Unbalanced, LargeFitsReportProgressAndCanBeStopped) {
    Rows rows;
    for (int t = 1; t <= 210; ++t)
        for (int b = 1; b <= 2; ++b)
            for (int r = 1; r <= 2; ++r) rows.push_back({double(t), double(b), double((t * 7) % 13 + b) + 0.1 * r + 0.01 * (t % 3)});
    rows.pop_back();
    // The run's progress counts rows read: a pass over the 839 rows for each of the two factor
    // columns, one for the analysis, then the steps of the fits (419 in the table's).
    const int passes = 3;
    for (int stop : {passes + 10, passes + 419 + 10}) {
        AnovaFixture fx;
        fillTable(fx.table, numbers({"trat", "bloco", "y"}), rows);
        setModel(fx.st, {"trat", "bloco", "trat*bloco"});
        setResponses(fx.st, {{"y", {}}});
        fx.st.Opcao_FV[3][0] = 1;
        fx.st.Opcao_FV[3][1] = TestTukey;
        fx.st.Fator_Desdob[3][1] = 1;
        quorel::test::ScriptedProgress progress;
        progress.stopAtCall = stop;
        quorel::test::ScopedProgress scoped(progress);
        EXPECT_THROW(fx.run(), OperationCancelled);
        // Reading the data, then the analysis with the table's fit; the breakdown's fit shows its own.
        std::vector<std::string> labels = {"Lendo os dados da análise de variância", "Calculando a análise de variância"};
        if (stop > passes + 419) labels.push_back("Calculando somas de quadrados (dados desbalanceados)");
        EXPECT_EQ(progress.labels, labels);
        EXPECT_EQ(progress.totals[0], 2 * 839);
        EXPECT_EQ(progress.totals[1], 839);
        const std::string report = fx.out.text();
        EXPECT_EQ(report.find("TABELA DE ANÁLISE") != std::string::npos, stop > passes + 419) << stop;
        EXPECT_EQ(report.find("desdobramento"), std::string::npos);
        EXPECT_TRUE(fx.msg.asked.empty());
    }
}

// The unequal-count factorial with every response moved to 1e12 + y (the doubles of the texts
// "1000000000022.0", ...): the least-squares road keeps every printed digit of the exact analysis
// of the stored doubles (data/offset_oracle.py, rational arithmetic).
TEST(Unbalanced, LargeOffsetKeepsEveryDigit) {
    Rows rows = factorialUnequal();
    for (auto& r : rows) {
        const long long tenths = std::llround(num(r[2]) * 10);
        r[2] = Value(std::strtod((std::to_string(1000000000000LL + tenths / 10) + "." + std::to_string(tenths % 10)).c_str(), nullptr));
    }
    AnovaFixture fx;
    fillTable(fx.table, numbers({"A", "B", "y"}), rows);
    setModel(fx.st, kFactorial.model);
    setResponses(fx.st, {{"y", {}}});
    const std::string report = fx.run();
    struct Line {
        const char* label;
        const char *sq, *qm, *fc, *pr;
    };
    const Line lines[] = {
        {"A ", "42.0142618823382589552137586806", "42.0142618823382589552137586806", "8.22774419910000479150134539969",
         "0.0141316060957128952963698024988"},
        {"B ", "24.9108365760604778094023213674", "12.4554182880302389047011606837", "2.43917162828427383264924249726",
         "0.129154215771208762056156959731"},
        {"A*B ", "32.1207446490201447576685336673", "16.0603723245100723788342668337", "3.14513761061509005699495200131",
         "0.0797564900401319081941939890569"}};
    for (const Line& l : lines) {
        const std::vector<std::string> f = fields(report, l.label);
        ASSERT_EQ(f.size(), 5u) << l.label << report;
        EXPECT_TRUE(printedExactly(f[1], l.sq));
        EXPECT_TRUE(printedExactly(f[2], l.qm));
        EXPECT_TRUE(printedExactly(f[3], l.fc));
        EXPECT_TRUE(printedExactly(f[4], l.pr));
    }
    const std::vector<std::string> erro = fields(report, "erro"), total = fields(report, "Total corrigido"),
                                   media = fields(report, "Média geral:");
    ASSERT_EQ(erro.size(), 3u);
    EXPECT_EQ(erro[0], "12");
    EXPECT_TRUE(printedExactly(erro[1], "61.2769588343799114227294921875"));
    EXPECT_TRUE(printedExactly(erro[2], "5.10641323619832595189412434896"));
    ASSERT_EQ(total.size(), 2u);
    EXPECT_TRUE(printedExactly(total[1], "160.322801941798792945014105903"));
    ASSERT_GE(media.size(), 1u);
    EXPECT_TRUE(printedExactly(media[0], "1000000000024.63888210720486111"));
}

// ---------------------------------------------------------------------------------------------
// npk (R's datasets): N, P and K at two levels each in six blocks of half the combinations.

Rows npk(bool blocks, bool lostCell) {
    const double d[24][5] = {{1, 0, 1, 1, 49.5}, {1, 1, 1, 0, 62.8}, {1, 0, 0, 0, 46.8}, {1, 1, 0, 1, 57},   {2, 1, 0, 0, 59.8},
                             {2, 1, 1, 1, 58.5}, {2, 0, 0, 1, 55.5}, {2, 0, 1, 0, 56},   {3, 0, 1, 0, 62.8}, {3, 1, 1, 1, 55.8},
                             {3, 1, 0, 0, 69.5}, {3, 0, 0, 1, 55},   {4, 1, 0, 0, 62},   {4, 1, 1, 1, 48.8}, {4, 0, 0, 1, 45.5},
                             {4, 0, 1, 0, 44.2}, {5, 1, 1, 0, 52},   {5, 0, 0, 0, 51.5}, {5, 1, 0, 1, 49.8}, {5, 0, 1, 1, 48.8},
                             {6, 1, 0, 1, 57.2}, {6, 1, 1, 0, 59},   {6, 0, 1, 1, 53.2}, {6, 0, 0, 0, 56}};
    Rows rows;
    for (const auto& r : d) {
        if (lostCell && r[1] == 1 && r[2] == 1 && r[3] == 0) continue;
        Rows::value_type row;
        for (int c = blocks ? 0 : 1; c < 5; ++c) row.emplace_back(r[c]);
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::vector<std::string> kNpkLines = {"N", "P", "K", "N*P", "N*K", "P*K", "N*P*K"};

// Tukey on K broken down within N and P, the last line of the model.
void npkBreakdown(AnovaFixture& fx, int line) {
    fx.st.Opcao_FV[static_cast<std::size_t>(line)][0] = 1;
    fx.st.Opcao_FV[static_cast<std::size_t>(line)][1] = TestTukey;
    fx.st.Alpha_FV[static_cast<std::size_t>(line)][1] = 0.05L;
    fx.st.Fator_Desdob[static_cast<std::size_t>(line)][1] = 3;
}

// Without the cell N=1, P=1, K=0 the line N*P*K adds no degree of freedom, yet three of its four
// slices of K are estimable and are tested against the least-squares error (R, unbalanced_oracle.R
// section 7: drop of each slice, residual 431.553333333333 on 14 df); within N=1, P=1 K has one level.
TEST(Unbalanced, NpkEmptyCellTestsTheEstimableSlices) {
    const Fixture f{"NpkEmptyCell", numbers({"N", "P", "K", "y"}), [] { return npk(false, true); }, kNpkLines};
    Analysis a(f);
    const LinhaQuadro& npkLine = a.quadro.linhas[6];
    EXPECT_EQ(npkLine.q.GL, 0);
    EXPECT_EQ(npkLine.semTeste, "a FV está confundida com as FV anteriores");
    const Var_Q_Anava erro = a.fx.st.Q_Anava[8];
    EXPECT_EQ(erro.GL, 14);
    EXPECT_NEAR(static_cast<double>(erro.SQ), 431.553333333333455, 1e-10);

    const std::vector<Combinacao> comb = Combinacoes_Desdob(*a.run, 7, 3);
    ASSERT_EQ(comb.size(), 4u);   // (N, P) = (0, 0), (0, 1), (1, 0), (1, 1)
    struct Slice {
        int gl;
        double sq, fc, pr;
    };
    const Slice r[] = {{1, 0.481666666667, 0.015625724128, 0.902298467757},
                       {1, 22.041666666667, 0.715052600683, 0.411991327242},
                       {1, 124.215000000000, 4.029652572876, 0.064412706036},
                       {0, 0, 0, 0}};
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(comb[c].q.GL, r[c].gl);
        EXPECT_NEAR(static_cast<double>(comb[c].q.SQ), r[c].sq, 1e-9);
        if (r[c].gl == 0) {
            EXPECT_EQ(Motivo_Desdob(comb[c].q.GL, comb[c].medias.k() < 2, erro), "o fator tem um só nível nessa codificação");
            continue;
        }
        const Var_Q_Anava q = Q_Desdob(comb[c].q.SQ, comb[c].q.GL, erro);
        EXPECT_NEAR(static_cast<double>(q.Fc), r[c].fc, 1e-10);
        EXPECT_NEAR(static_cast<double>(q.Pr), r[c].pr, 3e-4);
    }

    // In the report: the breakdown runs, every estimable slice with its F, the fourth said why not.
    AnovaFixture fx;
    load(fx, f);
    npkBreakdown(fx, 7);
    const std::string report = fx.run();
    EXPECT_EQ(report.find("O teste 1 da FV N*P*K não foi feito"), std::string::npos) << report;
    for (const char* row : {"K                /1    1           0.481667          0.481667      0.016 0.9023\r\n",
                            "K                /2    1          22.041667         22.041667      0.715 0.4120\r\n",
                            "K                /3    1         124.215000        124.215000      4.030 0.0644\r\n",
                            "K                /4    0           0.000000                 -          -     -\r\n",
                            "Obs. Sem teste F para K/4: o fator tem um só nível nessa codificação.\r\n",
                            "4  = 1 1 \r\n"})
        EXPECT_NE(report.find(row), std::string::npos) << row;
}

// The complete npk in its blocks: N*P*K is confounded with the blocks and so is every slice of K
// within N and P, so the test is refused as before; the note says what is true of the data.
TEST(Unbalanced, NpkInBlocksRefusesTheConfoundedLine) {
    std::vector<std::string> model = {"block"};
    model.insert(model.end(), kNpkLines.begin(), kNpkLines.end());
    const Fixture f{"NpkInBlocks", numbers({"block", "N", "P", "K", "y"}), [] { return npk(true, false); }, model};
    AnovaFixture fx;
    load(fx, f);
    npkBreakdown(fx, 8);
    const std::string report = fx.run();
    EXPECT_EQ(fx.st.Q_Anava[8].GL, 0);
    EXPECT_NEAR(static_cast<double>(fx.st.Q_Anava[9].SQ), 185.28666666666686069, 1e-10);
    EXPECT_NE(report.find("Obs. O teste 1 da FV N*P*K não foi feito: a FV está confundida com as FV anteriores.\r\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("desdobramento"), std::string::npos);
    EXPECT_NE(report.find(quorel::test::golden(kUnbalancedNote)), std::string::npos);
    EXPECT_EQ(report.find("desbalanceados"), std::string::npos);
}

} // namespace
