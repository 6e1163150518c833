// Contrasts against R 4.2 (data/level_regression_oracle.R): the single-df split of summary.aov
// for the sums of squares, pt and pf for the probabilities, qf for Scheffé's difference.
#include "engines/anova/complex_error.h"
#include "engines/anova/contrasts.h"
#include "engines/anova/line_tests.h"
#include "windows/anova/contrast_form.h"

#include "engines/anova/anova_fixture.h"
#include "support/dialog_driver.h"
#include "support/golden_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <QLabel>
#include <deque>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;
using quorel::test::golden;
using quorel::test::reportMatches;

namespace {

// Coefficients typed from a script; records what the dialog was asked to show.
class ScriptedContrasts : public ContrastInput {
public:
    std::deque<RespostaContraste> respostas;
    std::vector<PedidoContraste> pedidos;

    RespostaContraste pedeContraste(const PedidoContraste& p) override {
        pedidos.push_back(p);
        if (respostas.empty()) return {{}, true, true};
        RespostaContraste r = respostas.front();
        respostas.pop_front();
        return r;
    }
};

struct ScopedContrasts : ScriptedContrasts {
    ScopedContrasts() { setContrastInput(this); }
    ~ScopedContrasts() override { setContrastInput(nullptr); }
};

const std::vector<double> kYVar = {25.1, 26.3, 24.8, 25.9, 28.4, 29.1, 27.6, 28.8, 31.2, 30.5, 32.0, 31.1, 29.9, 30.8, 31.5, 30.2};

void varietyFixture(AnovaFixture& fx, long double alpha = 0.05L) {
    std::vector<std::vector<Value>> rows;
    const char* nomes[] = {"A", "B", "C", "D"};
    for (std::size_t r = 0; r < kYVar.size(); ++r) {
        const std::size_t q = (r * 7) % kYVar.size();
        rows.push_back({QString(nomes[q / 4]), kYVar[q]});
    }
    fillTable(fx.table, {{"Variedade", KindText}, {"prod", KindNumber}}, rows);
    setModel(fx.st, {"Variedade"});
    setResponses(fx.st, {{"prod", {}}});
    fx.st.Opcao_FV[1][0] = 1;
    fx.st.Opcao_FV[1][1] = TestContrasts;
    fx.st.Alpha_FV[1][1] = alpha;
}

// The entry of one contrast: its header, the coefficients and the results.
std::string goldenContraste(int n, const std::string& coeficientes, const std::string& divisores,
                            const std::string& resultados) {
    return "<rule>\nContraste para a FV Variedade\n<rule>\n"
           "Média harmonica do número de repetições (r): 4\n"
           "Erro padrão de cada média dessa FV:  {=0.33400973039718488~1e-13}\n"
           "CONTRASTE NÚMERO " + std::to_string(n) + "\n<rule>\n\n<rule>\n"
           "O contraste testado está apresentado a seguir:\n<rule>\n"
           "Nível dessa Fonte de Variação    Coeficientes |\n<rule>\n" + coeficientes +
           "<rule>\nObs. Valores dos coeficientes positivos foram divididos por\n     " + divisores + "\n<rule>\n" +
           resultados + "<rule>\n\n\n\n";
}

// Three orthogonal contrasts among four varieties (4 observations each). R: QM 0.44625 on 12 df;
// summary(aov, split=) SS 62.563333, 15.681667, 0.72 with F 140.198, 35.141, 1.613 and
// P 5.6e-8, 6.9e-5, 0.2281. Normalised estimates and variances by hand from the means
// 25.525, 28.475, 31.2, 30.6: Y -4.566667, -2.425, 0.6; V 0.14875, 0.16734375, 0.223125;
// t = Y / sqrt(V) with 2 pt(-|t|, 12); Scheffé sqrt(3 qf(0.95, 3, 12) V) = 1.248016, 1.323721,
// 1.528501 and pf(Y^2/(3V), 3, 12, lower = FALSE) = 6.8e-7, 0.000705, 0.66527. The F quantile
// and F distribution of the program agree with R to about 1e-5, hence the tolerance on Scheffé's
// difference.
TEST(Contrasts, ThreeOrthogonalContrastsGoldenAgainstR) {
    AnovaFixture fx;
    varietyFixture(fx);
    ScopedContrasts sc;
    sc.respostas = {{{"3", "-1", "-1", "-1"}, false, false},
                    {{"0", "2", "-1", "-1"}, false, false},
                    {{"0", "0", "1", "-1"}, true, false}};
    const std::string report = fx.run();
    const std::string g =
        goldenContraste(1, "A                                     3.0000\nB                                    -1.0000\n"
                           "C                                    -1.0000\nD                                    -1.0000\n",
                        "3 e os negativos por3",
                        "Estimativa       :         -4.56666667\n"
                        "DMS Scheffé      :          {=1.2480160508586415~1e-4}\n"
                        "NMS:             : 0.05\n"
                        "Variância        :          0.14875000\n"
                        "Erro padrão      :          0.38568122\n"
                        "t para H0: Y = 0 :             -11.841\n"
                        "Pr>|t|           :               0.000\n"
                        "F para H0: Y = 0 :             140.198\n"
                        "Pr>F             :               0.000\n"
                        "Pr exata Scheffé :               0.000\n") +
        goldenContraste(2, "A                                     0.0000\nB                                     2.0000\n"
                           "C                                    -1.0000\nD                                    -1.0000\n",
                        "2 e os negativos por2",
                        "Estimativa       :         -2.42500000\n"
                        "DMS Scheffé      :          {=1.3237209188877008~1e-4}\n"
                        "NMS:             : 0.05\n"
                        "Variância        :          0.16734375\n"
                        "Erro padrão      :          0.40907670\n"
                        "t para H0: Y = 0 :              -5.928\n"
                        "Pr>|t|           :               0.000\n"
                        "F para H0: Y = 0 :              35.141\n"
                        "Pr>F             :               0.000\n"
                        "Pr exata Scheffé :               0.001\n") +
        goldenContraste(3, "A                                     0.0000\nB                                     0.0000\n"
                           "C                                     1.0000\nD                                    -1.0000\n",
                        "1 e os negativos por1",
                        "Estimativa       :          0.60000000\n"
                        "DMS Scheffé      :          {=1.528501257703506~1e-4}\n"
                        "NMS:             : 0.05\n"
                        "Variância        :          0.22312500\n"
                        "Erro padrão      :          0.47236109\n"
                        "t para H0: Y = 0 :               1.270\n"
                        "Pr>|t|           :               0.228\n"
                        "F para H0: Y = 0 :               1.613\n"
                        "Pr>F             :               0.228\n"
                        "Pr exata Scheffé :               0.665\n") +
        "            TABELA DE ANÁLISE DE VARIÂNCIA DOS CONTRASTES\n\n\n<rule>\n"
        "FV                     GL                 SQ                QM         Fc  Pr>Fc\n<rule>\n"
        "Contraste      1        1          62.563333         62.563333    140.198 0.0000\n"
        "Contraste      2        1          15.681667         15.681667     35.141 0.0001\n"
        "Contraste      3        1           0.720000          0.720000      1.613 0.2281\n"
        "Erro                   12           5.355000          0.446250 |\n<rule>\n";
    const std::size_t de = report.find(std::string(80, '-') + "\r\nContraste para");
    ASSERT_NE(de, std::string::npos);
    EXPECT_TRUE(reportMatches(report.substr(de), golden(g)));
    EXPECT_TRUE(fx.msg.asked.empty());
    ASSERT_EQ(sc.pedidos.size(), 3u);
    EXPECT_EQ(sc.pedidos[0].linha, "Variedade");
    EXPECT_EQ(sc.pedidos[0].resposta, "prod");
    EXPECT_EQ(sc.pedidos[0].niveis, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_FALSE(sc.pedidos[0].desdobramento);
    EXPECT_EQ(fx.st.Alpha, 0.05L);
}

// Means of the four varieties as the engine closes them.
MediasNiveis mediasVariedades() {
    MediasNiveis m;
    const char* nomes[] = {"A", "B", "C", "D"};
    for (std::size_t l = 0; l < 4; ++l)
        m.fechaNivel(4, kYVar[4 * l] + kYVar[4 * l + 1] + kYVar[4 * l + 2] + kYVar[4 * l + 3], nomes[l]);
    return m;
}

Contrastes entradaVariedades(long double alpha = 0.05L) {
    Contrastes e;
    e.pedido.niveis = {"A", "B", "C", "D"};
    e.fator = "Variedade";
    e.alpha = alpha;
    e.erro.GL = 12;
    e.erro.SQ = 5.355L;
    e.erro.QM = 5.355L / 12;
    return e;
}

// Partial and unequal coefficients: the levels left out weigh 0, and the positive and negative
// coefficients are scaled to sum to 1 each, so 2, -1, -1 is m1 - (m2 + m3)/2. The sum of squares
// r (sum c m)^2 / sum c^2 does not depend on that scaling; Scheffé's difference keeps k - 1 = 3
// numerator degrees of freedom. R: (1, -1): Y -2.95, t -6.2452222634945835, SS 17.405,
// DMS 1.528501257703506; (2, -1, -1): by hand Y = 25.525 - (28.475 + 31.2)/2 = -4.3125,
// V = (1 + 0.5) 0.44625/4, SS = 4 (2 25.525 - 28.475 - 31.2)^2 / 6.
TEST(Contrasts, PartialAndUnequalCoefficientsAreNormalised) {
    const MediasNiveis m = mediasVariedades();
    StringReportSink out;
    const ResultadoContraste um = Calcula_Contraste(out, m, {1, -1}, entradaVariedades(), 1);
    EXPECT_NEAR(static_cast<double>(um.Y), -2.95, 1e-13);
    EXPECT_NEAR(static_cast<double>(um.t), -6.2452222634945835, 1e-12);
    EXPECT_NEAR(static_cast<double>(um.SQ), 17.405, 1e-11);
    EXPECT_NEAR(static_cast<double>(um.dms), 1.528501257703506, 1e-4);
    EXPECT_NEAR(static_cast<double>(um.prT), 4.2850205160528775e-05, 1e-9);
    EXPECT_NE(out.text().find("     1 e os negativos por1\r\n"), std::string::npos);

    const ResultadoContraste dois = Calcula_Contraste(out, m, {2, -1, -1}, entradaVariedades(), 2);
    EXPECT_EQ(dois.sPos, 2);
    EXPECT_EQ(dois.sNeg, 2);
    EXPECT_NEAR(static_cast<double>(dois.Y), -4.3125, 1e-13);
    EXPECT_NEAR(static_cast<double>(dois.V), 1.5 * 0.44625 / 4, 1e-15);
    EXPECT_NEAR(static_cast<double>(dois.SQ), 4 * std::pow(2 * 25.525 - 28.475 - 31.2, 2) / 6, 1e-11);
    EXPECT_NE(out.text().find("     2 e os negativos por2\r\n"), std::string::npos);
}

// The level of Scheffé's difference: 0.6 becomes 0.05, 0.5 is kept; the last level used is kept
// in Alpha. R: sqrt(3 qf(0.5, 3, 12) 0.223125) = 0.74775188789741431.
TEST(Contrasts, SignificanceLevelAndBreakdownLabel) {
    EXPECT_EQ(Alpha_Contraste(0.6L), 0.05L);
    EXPECT_EQ(Alpha_Contraste(0.5L), 0.5L);
    EXPECT_EQ(Alpha_Contraste(0), 0.05L);
    EXPECT_EQ(Alpha_Contraste(0.01L), 0.01L);

    AnovaFixture fx;
    varietyFixture(fx, 0.5L);
    ScopedContrasts sc;
    sc.respostas = {{{"0", "0", "1", "-1"}, true, false}};
    const std::string report = fx.run();
    EXPECT_NE(report.find("NMS:             : 0.5\r\n"), std::string::npos);
    EXPECT_EQ(fx.st.Alpha, 0.5L);

    // A breakdown names its level line after Scheffé.
    Contrastes e = entradaVariedades(0.6L);
    e.pedido.desdobramento = true;
    e.pedido.codigo = 2;
    ScriptedContrasts s2;
    s2.respostas = {{{"0", "0", "1", "-1"}, true, false}};
    StringReportSink out;
    const ResultadoContrastes r = Contrastes_FV(out, s2, mediasVariedades(), e);
    EXPECT_NE(out.text().find("NMS Scheffé      : 0.05\r\n"), std::string::npos);
    ASSERT_TRUE(r.alpha.has_value());
    EXPECT_EQ(*r.alpha, 0.05L);
    ASSERT_EQ(s2.pedidos.size(), 1u);
    EXPECT_EQ(s2.pedidos[0].codigo, 2);

    StringReportSink out2;
    const ResultadoContraste meio = Calcula_Contraste(out2, mediasVariedades(), {0, 0, 1, -1}, entradaVariedades(0.5L), 1);
    EXPECT_NEAR(static_cast<double>(meio.dms), 0.74775188789741431, 1e-4);
}

// A contrast the dialog abandons is not analysed; an entry that ends without any contrast
// writes nothing, not even the table.
TEST(Contrasts, AbandonedContrastsAreNotAnalysed) {
    StringReportSink out;
    ScriptedContrasts s;
    s.respostas = {{{"1", "-1"}, false, false}, {{"1"}, true, true}};
    const ResultadoContrastes r = Contrastes_FV(out, s, mediasVariedades(), entradaVariedades());
    EXPECT_EQ(r.contrastes.size(), 1u);
    EXPECT_NE(out.text().find("Contraste      1        1"), std::string::npos);
    EXPECT_EQ(out.text().find("CONTRASTE NÚMERO 2"), std::string::npos);

    StringReportSink vazio;
    ScriptedContrasts nada;
    nada.respostas = {{{}, true, true}};
    const ResultadoContrastes r2 = Contrastes_FV(vazio, nada, mediasVariedades(), entradaVariedades());
    EXPECT_TRUE(r2.contrastes.empty());
    EXPECT_FALSE(r2.alpha.has_value());
    EXPECT_EQ(vazio.text(), "");
}

// A contrast without both signs (all zeros, or coefficients left unchecked when the dialog is
// closed by its frame) or an error without variance gets a sentence, no figures and no table line.
TEST(Contrasts, ContrastsThatCannotBeEstimatedOrTestedAreSaidSo) {
    struct Caso {
        std::vector<long double> coef;
        long double qm;
        const char* motivo;
    };
    const Caso casos[] = {
        {{0, 0, 0, 0}, 5.355L / 12, "o contraste precisa de coeficientes positivos e negativos"},
        {{1, 1, 0, 0}, 5.355L / 12, "o contraste precisa de coeficientes positivos e negativos"},
        {{1, -1, 0, 0}, 0, "o quadrado médio do erro é zero"},
    };
    for (const Caso& c : casos) {
        Contrastes e = entradaVariedades();
        e.erro.QM = c.qm;
        StringReportSink out;
        const ResultadoContraste r = Calcula_Contraste(out, mediasVariedades(), c.coef, e, 1);
        EXPECT_FALSE(r.analisado);
        const std::string t = out.text();
        EXPECT_NE(t.find("Obs. Contraste não analisado: " + std::string(c.motivo) + ".\r\n"), std::string::npos) << t;
        EXPECT_EQ(t.find("Estimativa"), std::string::npos);
        for (const char* ruim : {"nan", "Nan", "NaN", "inf", "Inf"}) EXPECT_EQ(t.find(ruim), std::string::npos) << ruim;
    }
    // In an entry, such a contrast leaves the table to the contrasts that were analysed.
    StringReportSink out;
    ScriptedContrasts s;
    s.respostas = {{{"0", "0", "0", "0"}, false, false}, {{"1", "-1"}, true, false}};
    const ResultadoContrastes r = Contrastes_FV(out, s, mediasVariedades(), entradaVariedades());
    ASSERT_EQ(r.contrastes.size(), 2u);
    EXPECT_EQ(out.text().find("Contraste      1        1"), std::string::npos);
    EXPECT_NE(out.text().find("Contraste      2        1"), std::string::npos);
    StringReportSink so;
    ScriptedContrasts zero;
    zero.respostas = {{{"0", "0", "0", "0"}, true, false}};
    Contrastes_FV(so, zero, mediasVariedades(), entradaVariedades());
    EXPECT_EQ(so.text().find("TABELA DE ANÁLISE DE VARIÂNCIA DOS CONTRASTES"), std::string::npos);
}

TEST(Contrasts, CoefficientChecks) {
    struct Caso {
        std::vector<std::string> coef;
        bool ok;
        QStringList mensagens;
    };
    const QString naoSoma = QString::fromUtf8("Esse não é um contraste, pois não soma zero!");
    const Caso casos[] = {
        {{"1", "-1"}, true, {}},
        {{"1", "-0.5", "-0.5", "0"}, true, {}},
        {{"1", "-0.9999995"}, true, {}},        // sum 5e-7: within 1e-6
        {{"1", "-0.99999"}, false, {naoSoma}},  // sum 1e-5
        {{"2", "-1", "-1.5"}, false, {naoSoma}},
        {{"0"}, false, {}},                     // one coefficient: refused without a message of its own
        {{}, false, {}},
        {{"1", "a", "-1"}, false, {QString::fromUtf8("Erro no coeficiente 2"), naoSoma}},
        {{"1", "-1,0"}, true, {}},
        {{"1", "-1.000,0"}, false, {QString::fromUtf8("Erro no coeficiente 2"), naoSoma}},
    };
    for (const Caso& c : casos) {
        quorel::test::ScriptedPrompts msg;
        EXPECT_EQ(Confere_Contraste(c.coef, msg), c.ok) << c.coef.size();
        EXPECT_EQ(msg.messages(), c.mensagens);
    }
}

// Numeric levels are listed in 16 characters with the fewest decimals that write every value
// exactly (so 2.5 and 3.5 are not both rounded to whole numbers).
TEST(Contrasts, NumericLevelNames) {
    EXPECT_EQ(Nomes_Niveis_Numericos({1, 2, 10}), (std::vector<std::string>{"               1", "               2", "              10"}));
    EXPECT_EQ(Nomes_Niveis_Numericos({2.5L, 3.5L}), (std::vector<std::string>{"             2.5", "             3.5"}));
    EXPECT_EQ(Nomes_Niveis_Numericos({0.125L, 0.25L}), (std::vector<std::string>{"           0.125", "           0.250"}));
    EXPECT_EQ(Nomes_Niveis_Numericos({0.1L, 0.2L}), (std::vector<std::string>{"             0.1", "             0.2"}));
    EXPECT_EQ(Nomes_Niveis_Numericos({-1.5L, 1.5L}), (std::vector<std::string>{"            -1.5", "             1.5"}));
}

// Satterthwaite's combined error term (QMa + b QMb)/k over the second and third error lines.
// By hand: QMa = 2 on 10 df, QMb = 5 on 20 df, b = 1, k = 2: QM = 3.5, df = 49 / (0.4 + 1.25)
// = 29.69697 -> 30, SQ = 105.
TEST(Contrasts, ComplexErrorTerm) {
    AnovaState st;
    setModel(st, {"A", "erro=A*B", "B", "erro=A*C", "C"});
    st.Q_Anava[2] = {10, 20, 2, 0, 0};
    st.Q_Anava[4] = {20, 100, 5, 0, 0};
    st.Q_Anava[6] = {40, 40, 1, 0, 0};
    EXPECT_EQ(Erro_Teste(st, 1, 1).erro.QM, 2);       // no complex term: the next error line
    EXPECT_EQ(Erro_Teste(st, 3, 1).erro.GL, 20);
    EXPECT_EQ(Erro_Teste(st, 5, 1).erro.GL, 40);
    st.V_Complexa[3][1] = {1, 2, 1, 2, true};
    const Var_Q_Anava e = Erro_Teste(st, 3, 1).erro;
    EXPECT_NEAR(static_cast<double>(e.QM), 3.5, 1e-15);
    EXPECT_NEAR(static_cast<double>(e.Fc), 49 / 1.65, 1e-12);
    EXPECT_EQ(e.GL, 30);
    EXPECT_NEAR(static_cast<double>(e.SQ), 105, 1e-12);
    // Divisor 0: refused, no test is run against it.
    st.V_Complexa[3][1].Div_k = 0;
    EXPECT_FALSE(Erro_Teste(st, 3, 1));
}

// The dialog: coefficients typed level by level (Enter adds one), checked when it closes.
PedidoContraste pedidoVariedades(bool desdobramento = false) {
    PedidoContraste p;
    p.linha = "Variedade";
    p.resposta = "prod";
    p.niveis = {"A", "B", "C", "D"};
    p.desdobramento = desdobramento;
    p.codigo = 3;
    return p;
}

void digita(TCont& d, const QString& texto) {
    quorel::test::type(d.Ed_coef, texto);
    QTest::keyClick(d.Ed_coef, Qt::Key_Return);
}

TEST(ContrastDialog, TypingCorrectingAndAccepting) {
    quorel::test::ScopedPrompts msg;
    quorel::test::DialogDriver driver;
    QString nivelAposDois, lb3;
    bool lb3Visivel = false;
    driver.on<TCont>([&](TCont& d) {
        lb3Visivel = d.Lb3->isVisible();
        lb3 = d.Lb3->text();
        EXPECT_EQ(d.Lb2->text(), QString::fromUtf8("Variável prod"));
        EXPECT_EQ(d.Lbl_nivel->text(), "A");
        digita(d, "1");
        digita(d, " ");   // blanks are not a coefficient
        digita(d, "5");
        nivelAposDois = d.Lbl_nivel->text();
        // Correct the second coefficient, then clear and type them all again.
        d.LB_Coef->setCurrentRow(1);
        quorel::test::type(d.Ed_coef, "-1");
        d.Bt_rem->click();
        EXPECT_EQ(d.LB_Coef->item(1)->text(), "-1");
        d.bt_limp->click();
        EXPECT_EQ(d.LB_Coef->count(), 0);
        EXPECT_EQ(d.Lbl_nivel->text(), "A");
        for (const char* c : {"3", "-1", "-1", "-1", "7"}) digita(d, c);   // a fifth is ignored
        EXPECT_EQ(d.LB_Coef->count(), 4);
        EXPECT_EQ(d.Lbl_nivel->text(), "D");
        d.Novo_Cont->click();
    });
    const RespostaContraste r = Cont().pedeContraste(pedidoVariedades(true));
    EXPECT_TRUE(driver.finished()) << driver.errors.join(';').toStdString();
    EXPECT_TRUE(lb3Visivel);
    EXPECT_EQ(lb3, QString::fromUtf8("codificação 3"));
    EXPECT_FALSE(Cont().Lb3->isVisible());
    EXPECT_EQ(nivelAposDois, "C");
    EXPECT_EQ(r.coeficientes, (std::vector<std::string>{"3", "-1", "-1", "-1"}));
    EXPECT_FALSE(r.fim);
    EXPECT_FALSE(r.ignora);
    EXPECT_TRUE(msg.asked.empty());
}

TEST(ContrastDialog, RefusalsKeepTheDialogOpenOrAbandonTheContrast) {
    quorel::test::ScopedPrompts msg;
    quorel::test::DialogDriver driver;
    bool abertoAposNovo = false;
    driver.on<TCont>([&](TCont& d) {
        digita(d, "0");
        d.Novo_Cont->click();   // a single coefficient: refused, the dialog stays
        abertoAposNovo = d.isVisible();
        digita(d, "-0.5");
        d.Finalizar->click();   // sum -0.5: refused, the entry ends without this contrast
    });
    const RespostaContraste r = Cont().pedeContraste(pedidoVariedades());
    EXPECT_TRUE(driver.finished()) << driver.errors.join(';').toStdString();
    EXPECT_TRUE(abertoAposNovo);
    EXPECT_TRUE(r.fim);
    EXPECT_TRUE(r.ignora);
    EXPECT_EQ(msg.messages(), (QStringList{QString::fromUtf8("Erros foram encontrados!"),
                                           QString::fromUtf8("Esse não é um contraste, pois não soma zero!"),
                                           QString::fromUtf8("Aviso: ERROS foram encontrados!\nNada foi feito para esse contraste!")}));
}

TEST(ContrastDialog, ClosingThroughTheFrameAbandonsTheEntry) {
    quorel::test::ScopedPrompts msg;
    quorel::test::DialogDriver driver;
    driver.on<TCont>([&](TCont& d) {
        digita(d, "1");
        digita(d, "abc");
        d.close();
    });
    const RespostaContraste r = Cont().pedeContraste(pedidoVariedades());
    EXPECT_TRUE(driver.finished()) << driver.errors.join(';').toStdString();
    EXPECT_TRUE(r.fim);
    EXPECT_TRUE(r.ignora);
    EXPECT_TRUE(msg.asked.empty());
}

// The engine reaches the dialog when no script is installed: two contrasts typed and the table.
TEST(ContrastDialog, AnalysisThroughTheDialog) {
    quorel::test::ScopedPrompts msg;
    installContrastForm();   // as the road does: the dialog gives the coefficients
    AnovaFixture fx;
    varietyFixture(fx);
    quorel::test::DialogDriver driver;
    driver.on<TCont>([](TCont& d) {
        for (const char* c : {"1", "-1"}) digita(d, c);
        d.Novo_Cont->click();
    });
    driver.on<TCont>([](TCont& d) {
        EXPECT_EQ(d.LB_Coef->count(), 0);
        for (const char* c : {"0", "0", "1", "-1"}) digita(d, c);
        d.Finalizar->click();
    });
    const std::string report = fx.run();
    EXPECT_TRUE(driver.finished()) << driver.errors.join(';').toStdString();
    // R: SS 17.405 (F 39.003, P 4.285e-5) and 0.72 (F 1.613, P 0.2281).
    EXPECT_NE(report.find("Contraste      1        1          17.405000         17.405000     39.003 0.0000\r\n"
                          "Contraste      2        1           0.720000          0.720000      1.613 0.2281\r\n"
                          "Erro                   12           5.355000          0.446250 \r\n"),
              std::string::npos);
}

} // namespace
