// Options, levels, the one-way analysis, resampling, sorts and critical values of the bootstrap
// comparisons. Reference values: R 4.2 (anova, tapply; quoted in bootstrap_fixture.h) and hand
// calculation; resamples are redrawn in the test from a separate generator seeded alike.
#include "bootstrap_fixture.h"

#include "numerics/report_sink.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quorel;
using namespace quorel::anova::boot;
using quorel::test::Sorteio;

TEST(BootstrapOptions, DefaultsAndClampsOfTheTypedTexts) {
    struct Caso {
        const char *cd, *nboot, *alpha;
        std::int32_t casas, n;
        long double a;
    };
    const Caso casos[] = {
        {"6", "2000", "0.05", 6, 2000, 0.05L},
        {"-3", "1", "0.000001", 0, 2000, 0.0001L},
        {"25", "abc", "1", 6, 2000, 0.9999L},
        {"x", "2", "0,05", 6, 2, 0.05L},          // ',' is no decimal mark
        {"20", "99999999999", "0.00001", 20, 2000, 0.00001L},
        {" 3", "+500", "1e-2", 3, 500, 0.01L},
    };
    for (const Caso& c : casos) {
        BootOptions o;
        EXPECT_TRUE(leOpcoes(c.cd, c.nboot, c.alpha, o)) << c.cd << " " << c.nboot;
        EXPECT_EQ(o.Casas_Dec, c.casas) << c.cd;
        EXPECT_EQ(o.N_Boot, c.n) << c.nboot;
        EXPECT_EQ(o.Alpha_Boot, c.a) << c.alpha;
    }
    BootOptions o;
    EXPECT_TRUE(leOpcoes("6", "1000000", "0.05", o));
    EXPECT_FALSE(leOpcoes("6", "1000001", "0.05", o));
}

TEST(BootstrapData, NumericLevelsFollowFirstAppearanceAtTheChosenDecimals) {
    test::loadTable({{"Dose", KindNumber}, {"Y", KindNumber}},
                    {{10.0, 1.0}, {2.0, 2.0}, {10.0, 3.0}, {2.0, 4.0}, {1.4, 5.0}, {1.2, 6.0}});
    BootState s;
    s.Indice_Classe = 0;
    s.Indice_Resposta = 1;
    s.Casas_Dec = 6;
    Le_Niveis(s, table1());
    Le_Observacoes(s, table1());
    ASSERT_EQ(s.k(), 4);
    EXPECT_EQ(s.Niveis[1].nome, "       10.000000");
    EXPECT_EQ(s.Niveis[2].nome, "        2.000000");
    EXPECT_EQ(s.Niveis[2].indice, 2);
    EXPECT_EQ(s.Niveis[1].n, 2);
    EXPECT_EQ(s.Dados_Obs.M[0], (std::vector<long double>{1, 3}));
    EXPECT_EQ(s.Dados_Obs.M[1], (std::vector<long double>{2, 4}));
    EXPECT_EQ(Acha_Nivel(s, nomeNumerico(2, 6)), 2);   // a control typed as "2"

    s.Casas_Dec = 0;   // 1.4 and 1.2 both read as "1"
    Le_Niveis(s, table1());
    Le_Observacoes(s, table1());
    ASSERT_EQ(s.k(), 3);
    EXPECT_EQ(s.Niveis[3].nome, "               1");
    EXPECT_EQ(s.Niveis[3].n_obs, 2);
    EXPECT_EQ(s.Dados_Obs.M[2], (std::vector<long double>{5, 6}));
}

TEST(BootstrapData, RecordsWithAMissingClassificationOrResponseAreLeftOut) {
    test::loadTable({{"G", KindText}, {"Y", KindNumber}, {"Z", KindText}},
                    {{QString("a"), 1.0, QString("7")},
                     {Value{}, 2.0, QString("8")},
                     {QString("b"), Value{}, QString("9")},
                     {QString("c"), Value{}, QString("x")},
                     {QString("b"), 4.0, QString("1.5")}});
    BootState s;
    s.Indice_Classe = 0;
    s.Indice_Resposta = 1;
    Le_Niveis(s, table1());
    Le_Observacoes(s, table1());
    ASSERT_EQ(s.k(), 2);   // "c" has no response: no level
    EXPECT_EQ(s.Niveis[2].nome, "b");
    EXPECT_EQ(s.Niveis[2].n_obs, 1);
    EXPECT_EQ(s.Dados_Obs.M[1][0], 4);

    // A text response converts when it holds a number and ends the run when it does not.
    s.Indice_Resposta = 2;
    Le_Niveis(s, table1());
    EXPECT_THROW(Le_Observacoes(s, table1()), std::exception);
}

TEST(BootstrapAnova, OneWayAnalysisMatchesR) {
    test::loadTresNiveis();
    BootState s = test::estadoDaTabela();
    Calc_Anava_Obs(s);
    const tipo_anava& a = s.Anava_Obs;
    EXPECT_EQ(a.GL_Trat, 2);
    EXPECT_EQ(a.GL_Erro, 9);
    EXPECT_EQ(a.GL_Total, 11);
    EXPECT_NEAR(a.SQ_Trat, 33.8446666666667L, 1e-12);
    EXPECT_NEAR(a.SQ_Erro, 2.732L, 1e-12);
    EXPECT_NEAR(a.SQ_Total, 36.576666666666661L, 1e-12);
    EXPECT_NEAR(a.QM_Erro, 0.30355555555556L, 1e-12);
    EXPECT_NEAR(a.Fc, 55.74707L, 1e-4);
    EXPECT_NEAR(a.Pr, 8.5064e-06L, 1e-8);
    EXPECT_NEAR(s.Media_Harm, 3.8297872340425534L, 1e-14);
    EXPECT_NEAR(s.EP2_Obs, 0.079261728395061737L, 1e-14);
    EXPECT_NEAR(s.Media_Geral_Obs, 6.7166666666666668L, 1e-14);
    const long double medias[] = {4.4L, 6.44L, 8.8L}, variancias[] = {0.39L, 0.263L, 0.3L};
    for (int l = 0; l < 3; ++l) {
        EXPECT_NEAR(s.Medias_Obs[l].media_trat, medias[l], 1e-14);
        EXPECT_NEAR(s.Medias_Obs[l].var_trat, variancias[l], 1e-14);
        EXPECT_EQ(s.Medias_Obs[l].trat, l + 1);
        EXPECT_EQ(s.Medias_Obs[l].grupo, 1);
    }
}

TEST(BootstrapAnova, SizesThreeAndFiveAndASingleObservation) {
    test::loadTable({{"G", KindText}, {"Y", KindNumber}},
                    {{QString("a"), 1.0}, {QString("a"), 2.0}, {QString("a"), 4.0}, {QString("b"), 3.0},
                     {QString("b"), 5.0}, {QString("b"), 6.0}, {QString("b"), 6.0}, {QString("b"), 10.0},
                     {QString("c"), 7.0}});
    BootState s = test::estadoDaTabela();
    Calc_Anava_Obs(s);
    EXPECT_EQ(s.Anava_Obs.GL_Erro, 6);   // 2 + 4 + 0
    EXPECT_EQ(s.Anava_Obs.GL_Total, 8);
    EXPECT_EQ(s.Medias_Obs[2].var_trat, 0);
    EXPECT_NEAR(s.Media_Harm, 3 / (1 / 3.0L + 1 / 5.0L + 1), 1e-15);
}

TEST(BootstrapAnova, EqualObservationsGiveTheSmallestFAndABootstrapProbabilityOfOne) {
    test::loadTable({{"G", KindText}, {"Y", KindNumber}},
                    {{QString("a"), 5.0}, {QString("a"), 5.0}, {QString("b"), 5.0}, {QString("b"), 5.0}});
    BootState s = test::estadoDaTabela(10);
    Calc_Anava_Obs(s);
    EXPECT_EQ(s.Anava_Obs.QM_Erro, 0);
    EXPECT_EQ(s.Anava_Obs.Fc, 1e-16L);
    // R: pf(1e-16, 1, 2, lower.tail = FALSE) = 0.99999999292893227.
    EXPECT_NEAR(s.Anava_Obs.Pr, 0.99999999292893227L, 1e-15);
    globalRandom().seed(3);
    for (int b = 0; b < 10; ++b) {
        Reamostra(s);
        Calc_Anava_Boot(s);
    }
    EXPECT_EQ(s.Anava_Boot.Pr, 1);
}

TEST(BootstrapResampling, DrawsLevelThenObservationInSlotOrder) {
    test::loadTresNiveis();
    BootState s = test::estadoDaTabela(25);
    Calc_Anava_Obs(s);
    const auto dados = s.Dados_Obs.M;
    const test::UmaVia obs = test::umaVia(dados);
    globalRandom().seed(20261214);
    Sorteio g(20261214);
    int maiores = 0;
    for (int b = 0; b < 25; ++b) {
        Reamostra(s);
        Calc_Anava_Boot(s);
        const auto esperado = test::reamostra(g, dados);
        ASSERT_EQ(s.Dados_Boot.M, esperado) << "resample " << b;
        const test::UmaVia r = test::umaVia(esperado);
        for (int l = 0; l < 3; ++l) EXPECT_NEAR(s.Medias_Boot[l].media_trat, r.medias[l], 1e-14);
        EXPECT_NEAR(s.EP2_Boot, r.qmErro / s.Media_Harm, 1e-14);
        if (obs.fc <= r.fc) ++maiores;
    }
    EXPECT_DOUBLE_EQ(static_cast<double>(s.Anava_Boot.Pr), maiores / 25.0);
}

TEST(BootstrapResampling, APartitionDrawsFromItsOwnLevelsOnly) {
    test::loadTresNiveis();
    BootState s = test::estadoDaTabela();
    Calc_Anava_Obs(s);
    Ordena_Medias(s.Medias_Obs, 1, 3);
    std::swap(s.Medias_Obs[1], s.Medias_Obs[2]);   // positions 1, 2 hold levels C (n 4) and B (n 5)
    const auto dados = s.Dados_Obs.M;
    globalRandom().seed(99);
    Sorteio g(99);
    Reamostra_Particao(s, 1, 2);
    ASSERT_EQ(s.Dados_Boot.nl, 2);
    EXPECT_EQ(s.Dados_Boot.nc, 9);
    const std::vector<const std::vector<long double>*> pool = {&dados[2], &dados[1]};
    for (int q = 0; q < 2; ++q) {
        ASSERT_EQ(s.Dados_Boot.M[q].size(), pool[q]->size());
        long double soma = 0;
        for (std::size_t j = 0; j < pool[q]->size(); ++j) {
            const std::uint32_t a = g.below(2);
            const std::uint32_t o = g.below(static_cast<std::uint32_t>(pool[a]->size()));
            EXPECT_EQ(s.Dados_Boot.M[q][j], (*pool[a])[o]);
            soma += (*pool[a])[o];
        }
        EXPECT_NEAR(s.Medias_Boot[q].media_trat, soma / pool[q]->size(), 1e-14);
    }
    EXPECT_EQ(s.Medias_Boot[0].trat, 3);
    EXPECT_EQ(s.Medias_Boot[1].trat, 2);
}

TEST(BootstrapSorts, MeansCarryTheirLevelAndValuesSortInPlace) {
    std::vector<tipotr> m = {{5, 0, 1, 7}, {1, 0, 2, 8}, {3, 0, 3, 9}, {1, 0, 4, 6}, {-2, 0, 5, 5}};
    Ordena_Medias(m, 2, 5);   // element 0 stays
    const long double medias[] = {5, -2, 1, 1, 3};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(m[p].media_trat, medias[p]);
    EXPECT_EQ(m[1].trat, 5);
    EXPECT_EQ(m[1].grupo, 5);
    EXPECT_EQ(m[4].trat, 3);

    std::vector<long double> v = {0, 9, 2, 7, 2, 1};
    Ordena_Valores(v, 1, 5);
    EXPECT_EQ(v, (std::vector<long double>{0, 1, 2, 2, 7, 9}));
}

TEST(BootstrapQuantiles, InterpolatedUpperQuantiles) {
    std::vector<long double> m(2001);
    for (int i = 1; i <= 2000; ++i) m[i] = i * 0.5L;
    // x = 2000 * 0.95 = 1900: the 1900th smallest maximum.
    EXPECT_NEAR(Quantil(m, 2000, 0.05L), 950, 1e-12);
    std::vector<long double> d = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_NEAR(Quantil(d, 10, 0.25L), 7.5L, 1e-15);   // x = 7.5: halfway between the 7th and the 8th
    EXPECT_NEAR(Quantil(d, 10, 0.33L), 6.7L, 1e-15);
    EXPECT_EQ(Quantil(d, 10, 0.95L), 0);                // x = 0.5 < 1: element 0
}

TEST(BootstrapDriver, HeaderMessagesAndTheChosenProcedure) {
    const std::string cabecalho =
        "Procedimentos de comparações múltiplas via bootstrap\r\nTrelvic - Versão 1.0\r\n\r\n\r\n Arquivo:  \r\n"
        "/dados/ensaio.bdt\r\n\r\n";
    BootOptions o;
    o.arquivo = "/dados/ensaio.bdt";
    o.N_Boot = 50;
    StringReportSink report;
    report.append("texto anterior");
    test::ScopedPrompts p;

    table1().close();
    Analisar(o, table1(), report, p);
    EXPECT_EQ(report.text(), cabecalho);
    EXPECT_EQ(p.messages(), QStringList{"Você precisa associar um arquivo e uma variável antes."});

    test::loadTresNiveis();
    o.Indice_Classe = 0;
    o.Indice_Resposta = 0;   // the classification itself: nothing is analysed
    Analisar(o, table1(), report, p);
    EXPECT_EQ(report.text(), cabecalho);

    o.Indice_Resposta = 1;
    o.procedimento = Procedimento::Controle;
    o.controle = "C";
    globalRandom().seed(8);
    Analisar(o, table1(), report, p);
    const std::string t = report.text();
    EXPECT_EQ(t.rfind(cabecalho + " Análise da variável:  Y\r\n\r\n\r\n" + std::string(79, '-'), 0), 0u);
    EXPECT_NE(t.find("\r\n         3 C:  Testemunha - Controle\r\n"), std::string::npos);

    const std::pair<Procedimento, const char*> titulos[] = {
        {Procedimento::Tukey, "Comparações múltiplas bootstrap análogas ao procedimento de Tukey\r\n\r\n"},
        {Procedimento::SNK, "Comparações múltiplas bootstrap análogas ao procedimento SNK\r\n\r\n"},
        {Procedimento::ScottKnott, "Análise de agrupamento de Scott e Knott via bootstrap\r\n\r\n"},
    };
    for (const auto& [proc, titulo] : titulos) {
        o.procedimento = proc;
        Analisar(o, table1(), report, p);
        EXPECT_EQ(report.text().find(cabecalho + " Análise da variável:  Y\r\n\r\n" + titulo), 0u) << titulo;
    }
    EXPECT_EQ(p.messages().size(), 1);
}
