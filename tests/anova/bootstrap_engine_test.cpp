// Options, levels, the one-way analysis, resampling, sorts and critical values of the bootstrap
// comparisons. Reference values: R 4.2 (anova, tapply; quoted in bootstrap_fixture.h) and hand
// calculation; resamples are redrawn in the test from a separate generator seeded alike.
#include "bootstrap_fixture.h"

#include "anova/bootstrap_parallel.h"
#include "numerics/parallel_chunks.h"

#include "numerics/report_sink.h"
#include "numerics/progress.h"
#include "support/scripted_progress.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace quorel;
using namespace quorel::anova::boot;
using quorel::test::Sorteio;

// Each row holds the three typed texts (decimals, resamples, alpha) and the values leOpcoes must
// leave in the options. For example, "25" decimals falls back to 6 while "20" is kept, "-3"
// becomes 0, and "1" resample becomes 2000. An alpha of "1" becomes 0.9999.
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
    // leOpcoes accepts every row, even unreadable or out-of-range text, because it replaces such
    // values instead of refusing the input.
    for (const Caso& c : casos) {
        BootOptions o;
        EXPECT_TRUE(leOpcoes(c.cd, c.nboot, c.alpha, o)) << c.cd << " " << c.nboot;
        EXPECT_EQ(o.Casas_Dec, c.casas) << c.cd;
        EXPECT_EQ(o.N_Boot, c.n) << c.nboot;
        EXPECT_EQ(o.Alpha_Boot, c.a) << c.alpha;
    }
    // 1000000 resamples is the largest count accepted. One more makes leOpcoes return false,
    // unlike the unreadable "99999999999", which only falls back to 2000.
    BootOptions o;
    EXPECT_TRUE(leOpcoes("6", "1000000", "0.05", o));
    EXPECT_FALSE(leOpcoes("6", "1000001", "0.05", o));
}

// Levels are numbered from 1 in Niveis in order of first appearance, while their observations sit
// from 0 in Dados_Obs.M. A numeric level is named by its value printed right-aligned in 16
// characters with Casas_Dec decimals.
TEST(BootstrapData, NumericLevelsFollowFirstAppearanceAtTheChosenDecimals) {
    test::loadTable({{"Dose", KindNumber}, {"Y", KindNumber}},
                    {{10.0, 1.0}, {2.0, 2.0}, {10.0, 3.0}, {2.0, 4.0}, {1.4, 5.0}, {1.2, 6.0}});
    BootState s;
    s.Indice_Classe = 0;
    s.Indice_Resposta = 1;
    s.Casas_Dec = 6;
    // Le_Niveis must run before Le_Observacoes, which files each response under a level already
    // found.
    Le_Niveis(s, table1());
    Le_Observacoes(s, table1());
    ASSERT_EQ(s.k(), 4);
    EXPECT_EQ(s.Niveis[1].nome, "       10.000000");
    EXPECT_EQ(s.Niveis[2].nome, "        2.000000");
    EXPECT_EQ(s.Niveis[2].indice, 2);
    EXPECT_EQ(s.Niveis[1].n, 2);
    EXPECT_EQ(s.Dados_Obs.M[0], (std::vector<long double>{1, 3}));
    EXPECT_EQ(s.Dados_Obs.M[1], (std::vector<long double>{2, 4}));
    // Acha_Nivel matches by the formatted name, so a control typed as 2 is found only after
    // nomeNumerico formats it with the same decimals as the levels.
    EXPECT_EQ(Acha_Nivel(s, nomeNumerico(2, 6)), 2);   // a control typed as "2"

    // With no decimals, two distinct values can share one name and so one level. Here 1.4 and 1.2
    // both print as "1", giving three levels instead of four, and the third holds both responses 5
    // and 6.
    s.Casas_Dec = 0;   // 1.4 and 1.2 both read as "1"
    Le_Niveis(s, table1());
    Le_Observacoes(s, table1());
    ASSERT_EQ(s.k(), 3);
    EXPECT_EQ(s.Niveis[3].nome, "               1");
    EXPECT_EQ(s.Niveis[3].n_obs, 2);
    EXPECT_EQ(s.Dados_Obs.M[2], (std::vector<long double>{5, 6}));
}

// Rows by level: a has 1, one row lacks its level, b has a missing response and 4, and c has only
// a missing response. Level c therefore gets no level at all.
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
    // In the Z column, level c holds "x", which is not a number, so reading the observations
    // throws rather than treating it as missing.
    Le_Niveis(s, table1());
    EXPECT_THROW(Le_Observacoes(s, table1()), std::exception);

    // A number that is not finite is missing, as a response or as a numeric classification.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    test::loadTable({{"Dose", KindNumber}, {"Y", KindNumber}},
                    {{1.0, 3.0}, {1.0, nan}, {nan, 5.0}, {inf, 6.0}, {2.0, -inf}, {2.0, 7.0}, {1.0, 4.0}});
    // The state is rebuilt from scratch so that nothing from the text table carries into the
    // numeric one.
    s = BootState{};
    s.Indice_Classe = 0;
    s.Indice_Resposta = 1;
    Le_Niveis(s, table1());
    // Rows with NaN or an infinity in either column drop out. Level 1 keeps 3 and 4, and level 2
    // keeps only 7.
    Le_Observacoes(s, table1());
    ASSERT_EQ(s.k(), 2);
    EXPECT_EQ(s.Dados_Obs.M[0], (std::vector<long double>{3, 4}));
    EXPECT_EQ(s.Dados_Obs.M[1], (std::vector<long double>{7}));
}

// The sizes 3, 5 and 4 give a harmonic mean of 3 / (1/3 + 1/5 + 1/4) = 3.8298. EP2_Obs is QM_Erro
// over that value: 0.30356 / 3.8298 = 0.079262.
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
        // Observed means keep their level in trat, numbered from 1, and all start in group 1.
        EXPECT_EQ(s.Medias_Obs[l].trat, l + 1);
        EXPECT_EQ(s.Medias_Obs[l].grupo, 1);
    }
}

// Levels a, b and c have 3, 5 and 1 observations. The single observation of c adds no error degree
// of freedom and has a variance of 0.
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

// With all responses equal, the error mean square is 0. Fc is set to 1e-16 rather than dividing 0
// by 0.
TEST(BootstrapAnova, EqualObservationsGiveTheSmallestFAndEveryResampleReachesIt) {
    test::loadTable({{"G", KindText}, {"Y", KindNumber}},
                    {{QString("a"), 5.0}, {QString("a"), 5.0}, {QString("b"), 5.0}, {QString("b"), 5.0}});
    BootState s = test::estadoDaTabela(10);
    Calc_Anava_Obs(s);
    EXPECT_EQ(s.Anava_Obs.QM_Erro, 0);
    EXPECT_EQ(s.Anava_Obs.Fc, 1e-16L);
    // R: pf(1e-16, 1, 2, lower.tail = FALSE) = 0.99999999292893227.
    EXPECT_NEAR(s.Anava_Obs.Pr, 0.99999999292893227L, 1e-15);
    Reamostra_t r;
    r.gerador.seed(3);
    // Reamostra returns whether the resample's F reaches the observed one. Every resample here has
    // no variation either, so its F ties with the observed 1e-16.
    for (int b = 0; b < 10; ++b) EXPECT_TRUE(Reamostra(s, r));
}

// An error mean square of 0 beside a positive treatment mean square gives an F of +infinity and a
// probability of 0.
TEST(BootstrapAnova, AnErrorWithoutVariationBetweenDifferentMeansGivesAnInfiniteF) {
    // By hand: means 1, 5, 9, general mean 5; total and levels' sum of squares 3 * 16 * 2 = 96.
    test::loadTable({{"G", KindText}, {"Y", KindNumber}},
                    {{QString("a"), 1.0}, {QString("b"), 5.0}, {QString("c"), 9.0}, {QString("a"), 1.0},
                     {QString("b"), 5.0}, {QString("c"), 9.0}, {QString("a"), 1.0}, {QString("b"), 5.0}, {QString("c"), 9.0}});
    BootState s = test::estadoDaTabela(10);
    Calc_Anava_Obs(s);
    EXPECT_EQ(s.Anava_Obs.QM_Erro, 0);
    EXPECT_EQ(s.Anava_Obs.SQ_Trat, 96);
    EXPECT_EQ(s.Anava_Obs.QM_Trat, 48);
    EXPECT_TRUE(std::isinf(s.Anava_Obs.Fc) && s.Anava_Obs.Fc > 0);
    EXPECT_EQ(s.Anava_Obs.Pr, 0);
    // semComparacoes yields empty text for this state.
    EXPECT_EQ(semComparacoes(s), "");
}

// The seeds include 0 and the largest 32-bit value. Every number GeradorMT gives, by block fills
// or by next32, must equal std::mt19937 with the same seed, in the same order.
TEST(BootstrapResampling, TheBlockGeneratorGivesTheNumbersOfMT19937) {
    for (std::uint32_t seed : {5489u, 0u, 1u, 4294967295u, 20261214u}) {
        std::mt19937 referencia(seed);
        GeradorMT g;
        g.seed(seed);
        // Pieces of several sizes, across the regeneration of the state every 624 numbers, some
        // taking whole states straight into the output.
        std::vector<std::uint32_t> u;
        // The pieces total 4747 numbers, so each size is taken at a different point of the
        // 624-number state.
        for (std::size_t n : {1300u, 572u, 624u, 1u, 623u, 1000u, 624u, 3u}) {
            std::vector<std::uint32_t> pedaco(n);
            g.preenche(pedaco.data(), n);
            u.insert(u.end(), pedaco.begin(), pedaco.end());
        }
        u.push_back(g.next32());
        for (std::size_t i = 0; i < u.size(); ++i) ASSERT_EQ(u[i], referencia()) << seed << " " << i;
    }
}

// The places of the drawn values follow the generator's rule slot by slot, whatever the number of
// levels and of slots (vector unit or not, partial pieces at the end).
TEST(BootstrapResampling, PlacesOfTheDrawnValuesFollowTheRule) {
    // Each slot consumes two numbers. The first picks a level as floor(u * n / 2^32), and the
    // second picks an offset within that level's size. For example, with n = 7 and u = 2^31, the
    // level is 3.
    std::mt19937 g(11);
    for (std::uint32_t n : {1u, 7u, 32u, 33u, 100u})
        for (std::size_t vagas : {0u, 15u, 16u, 17u, 333u}) {
            // u holds two numbers per slot. inicio holds the running total of the level sizes, so
            // inicio[a] + o is a place in the flat array of all observations.
            std::vector<std::uint32_t> u(2 * vagas), inicio(n), tamanho(n), lugares(vagas);
            for (std::uint32_t& x : u) x = g();
            std::uint32_t total = 0;
            // Level sizes run from 1 to 9, so every level can be drawn from.
            for (std::uint32_t l = 0; l < n; ++l) {
                inicio[l] = total;
                tamanho[l] = 1 + g() % 9;
                total += tamanho[l];
            }
            lugaresSorteados(u.data(), vagas, n, inicio.data(), tamanho.data(), lugares.data());
            for (std::size_t i = 0; i < vagas; ++i) {
                const std::uint64_t a = (std::uint64_t{u[2 * i]} * n) >> 32;
                const std::uint64_t o = (std::uint64_t{u[2 * i + 1]} * tamanho[a]) >> 32;
                ASSERT_EQ(lugares[i], inicio[a] + o) << n << " " << vagas << " " << i;
            }
        }
}

TEST(BootstrapResampling, DrawsLevelThenObservationInSlotOrder) {
    test::loadTable({{"G", KindText}, {"Y", KindNumber}},
                    {{QString("a"), 1.0}, {QString("a"), 2.0}, {QString("a"), 4.0}, {QString("b"), 3.0},
                     {QString("b"), 5.0}, {QString("b"), 6.0}, {QString("b"), 6.0}, {QString("b"), 10.0},
                     {QString("c"), 7.0}});
    // Sorteio draws from the same seed in the test, repeating the level-then-observation rule on a
    // copy of the data. Each resample's means must then equal the test's own.
    BootState s = test::estadoDaTabela(80);
    Calc_Anava_Obs(s);
    const auto dados = s.Dados_Obs.M;
    const test::UmaVia obs = test::umaVia(dados);
    Reamostra_t r;
    r.gerador.seed(20261214);
    Sorteio g(20261214);
    int maiores = 0, contados = 0;
    // 80 resamples of 9 slots take 1,440 numbers: the generator's state is renewed twice.
    for (int b = 0; b < 80; ++b) {
        if (Reamostra(s, r)) ++contados;
        const test::UmaVia u = test::umaVia(test::reamostra(g, dados));
        for (int l = 0; l < 3; ++l) {
            EXPECT_NEAR(r.Medias_Boot[l].media_trat, u.medias[l], 1e-14) << "resample " << b;
            EXPECT_EQ(r.Medias_Boot[l].trat, l + 1);
        }
        // The resample's squared standard error divides its error mean square by the observed
        // harmonic mean, not by one taken from the resample.
        EXPECT_NEAR(r.EP2_Boot, u.qmErro / s.Media_Harm, 1e-14);
        if (obs.fc <= u.fc) ++maiores;
    }
    // Reamostra returns true exactly for the resamples whose F is at least the observed F.
    EXPECT_EQ(contados, maiores);
    EXPECT_GT(maiores, 0);
}

TEST(BootstrapResampling, APartitionDrawsFromItsOwnLevelsOnly) {
    test::loadTresNiveis();
    BootState s = test::estadoDaTabela();
    Calc_Anava_Obs(s);
    // The three observed means are already ascending (A, B, C), so the sort leaves A, B, C. The
    // swap then puts C at index 1 and B at index 2.
    Ordena_Medias(s.Medias_Obs, 1, 3);
    std::swap(s.Medias_Obs[1], s.Medias_Obs[2]);   // positions 1, 2 hold levels C (n 4) and B (n 5)
    const auto dados = s.Dados_Obs.M;
    Reamostra_t r;
    r.gerador.seed(99);
    Sorteio g(99);
    const std::vector<const std::vector<long double>*> pool = {&dados[2], &dados[1]};
    // In a partition, each draw picks one of the two levels with equal chance and then one of that
    // level's observations. Each mean averages as many draws as its own level holds: 4 for C and 5
    // for B.
    for (int vez = 0; vez < 3; ++vez) {
        Reamostra_Particao(s, r, 1, 2);
        ASSERT_EQ(r.Medias_Boot.size(), 2u);
        for (int q = 0; q < 2; ++q) {
            long double media = 0;
            for (std::size_t j = 0; j < pool[q]->size(); ++j) {
                const std::uint32_t a = g.below(2);
                const std::uint32_t o = g.below(static_cast<std::uint32_t>(pool[a]->size()));
                media += (*pool[a])[o] / pool[q]->size();
            }
            EXPECT_NEAR(r.Medias_Boot[q].media_trat, media, 1e-14) << vez << " " << q;
        }
        EXPECT_EQ(r.Medias_Boot[0].trat, 3);
        EXPECT_EQ(r.Medias_Boot[1].trat, 2);
    }
}

TEST(BootstrapSorts, MeansCarryTheirLevelAndValuesSortInPlace) {
    // Each entry is a mean followed by three integers. The sort moves whole entries, so a mean
    // keeps its level and group.
    std::vector<tipotr> m = {{5, 0, 1, 7}, {1, 0, 2, 8}, {3, 0, 3, 9}, {1, 0, 4, 6}, {-2, 0, 5, 5}};
    // Range 2 to 5 sorts the entries at indices 1 to 4 ascending and leaves index 0 as 5.
    Ordena_Medias(m, 2, 5);   // element 0 stays
    const long double medias[] = {5, -2, 1, 1, 3};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(m[p].media_trat, medias[p]);
    EXPECT_EQ(m[1].trat, 5);
    EXPECT_EQ(m[1].grupo, 5);
    EXPECT_EQ(m[4].trat, 3);

    std::vector<long double> v = {0, 9, 2, 7, 2, 1};
    // Range 1 to 5 sorts indices 1 to 5, giving 9, 2, 7, 2, 1 → 1, 2, 2, 7, 9. Index 0 is left
    // alone.
    Ordena_Valores(v, 1, 5);
    EXPECT_EQ(v, (std::vector<long double>{0, 1, 2, 2, 7, 9}));
}

TEST(BootstrapQuantiles, InterpolatedUpperQuantiles) {
    // The values are read from index 1, and index 0 is left at 0.
    std::vector<long double> m(2001);
    for (int i = 1; i <= 2000; ++i) m[i] = i * 0.5L;
    // x = 2000 * 0.95 = 1900: the 1900th smallest maximum.
    EXPECT_NEAR(Quantil(m, 2000, 0.05L), 950, 1e-12);
    std::vector<long double> d = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // With alpha 0.25, x = 10 × 0.75 = 7.5, so the quantile lies halfway between d[7] = 7 and d[8]
    // = 8.
    EXPECT_NEAR(Quantil(d, 10, 0.25L), 7.5L, 1e-15);   // x = 7.5: halfway between the 7th and the 8th
    // With alpha 0.33, x = 10 × 0.67 = 6.7, which lies 0.7 of the way from 6 to 7.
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

    // With no table open, Analisar writes only the header, which replaces the earlier text, and
    // shows one message.
    table1().close();
    Analisar(o, table1(), report, p);
    EXPECT_EQ(report.text(), cabecalho);
    EXPECT_EQ(p.messages(), QStringList{"Você precisa associar um arquivo e uma variável antes."});

    test::loadTresNiveis();
    o.Indice_Classe = 0;
    // No response, or the classification itself: nothing is analysed, and the message says why.
    for (int resposta : {-1, 0, 2}) {
        o.Indice_Resposta = resposta;
        Analisar(o, table1(), report, p);
        EXPECT_EQ(report.text(), cabecalho);
    }
    EXPECT_EQ(p.messages(), (QStringList{"Você precisa associar um arquivo e uma variável antes.",
                                         "Selecione a variável resposta.",
                                         "A variável resposta deve ser diferente da variável classificatória.",
                                         "Selecione a variável resposta."}));

    o.Indice_Resposta = 1;
    o.procedimento = Procedimento::Controle;
    o.controle = "C";
    globalRandom().seed(8);
    Analisar(o, table1(), report, p);
    const std::string t = report.text();
    // rfind at position 0 checks that the report begins with the header and the response's line.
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
    // The valid runs add no messages to the four already shown.
    EXPECT_EQ(p.messages().size(), 4);
}

namespace {

// Seven levels of 40 to 46 observations with close means: every procedure finds something to
// count.
void loadSeteNiveis() {
    // Since 5 and 7 share no factor, the level (i × 5) % 7 cycles through all seven levels. The
    // level means step 0.15 apart under noise of 0 to 2.2.
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 301; ++i) {
        const int l = (i * 5) % 7;
        rows.push_back({QString("T%1").arg(l), 10 + 0.15 * l + ((i * 37) % 23) / 10.0});
    }
    test::loadTable({{"Trat", KindText}, {"Y", KindNumber}}, rows);
}

// The options are taken by copy. Seeding the shared generator before each run makes a run with a
// given seed repeatable.
std::string relatorio(BootOptions o, int threads, std::uint32_t seed) {
    o.threads = threads;
    globalRandom().seed(seed);
    StringReportSink report;
    test::ScopedPrompts p;
    Analisar(o, table1(), report, p);
    return report.text();
}

} // namespace

TEST(BootstrapDriver, ASeedGivesTheSameReportWhateverTheNumberOfThreads) {
    loadSeteNiveis();
    BootOptions o;
    o.Indice_Classe = 0;
    o.Indice_Resposta = 1;
    // Resamples run in blocks of 16: 12 × 16 = 192, so the thirteenth block holds the last 11.
    o.N_Boot = 203;   // thirteen blocks, the last one short
    o.controle = "T3";
    for (Procedimento proc : {Procedimento::Controle, Procedimento::Tukey, Procedimento::SNK, Procedimento::ScottKnott}) {
        o.procedimento = proc;
        const std::string um = relatorio(o, 1, 31);
        ASSERT_NE(um.find("Número de reamostragem de bootstrap: 203\r\n"), std::string::npos);
        // The report must match byte for byte across 1, 2, 3 and 8 threads, so the work split
        // cannot change which numbers a resample draws.
        for (int threads : {2, 3, 8}) EXPECT_EQ(relatorio(o, threads, 31), um) << threads;
        EXPECT_NE(relatorio(o, 8, 32), um);   // another seed, other resamples
    }
}

// Threads asked for are used up to the blocks of resamples; left to the run, as many as the cores
// available, no more than the values to draw are worth, one at least.
TEST(BootstrapDriver, ThreadsFollowWhatIsAskedAndTheWork) {
    struct Caso {
        int threads;
        std::int32_t B;
        std::size_t valores;
        int esperado;
    };
    // When the run chooses, the thread count depends on the cores this machine reports, so those
    // rows are computed from it.
    const int cores = static_cast<int>(availableCores());
    const Caso casos[] = {
        {3, 203, 301, 3},
        {20, 203, 301, 13},                          // thirteen blocks
        {0, 203, 301, 1},                            // 61,103 values: not worth a second thread
        {0, 2000, 10000, std::min(cores, 125)},      // 125 blocks of 160,000 values each
        {0, 40, 1 << 20, std::min(cores, 3)},        // three blocks
        {0, 2, 2, 1},
    };
    // threadsUsadas looks only at the requested threads, N_Boot and the size of reserva. For
    // example, 2000 resamples make 125 blocks of 16 × 10000 = 160,000 values each.
    for (const Caso& c : casos) {
        BootState s;
        s.threads = c.threads;
        s.N_Boot = c.B;
        s.reserva.assign(c.valores, 0);
        EXPECT_EQ(threadsUsadas(s), c.esperado) << c.threads << " " << c.B << " " << c.valores;
    }
}

TEST(BootstrapDriver, CancelarStopsTheRunAndItsThreads) {
    loadSeteNiveis();
    BootOptions o;
    o.Indice_Classe = 0;
    o.Indice_Resposta = 1;
    o.N_Boot = 100000;
    o.procedimento = Procedimento::Tukey;
    // The first look stops the run before any resample, the second one during or after them.
    for (int parada : {1, 2}) {
        test::ScriptedProgress progresso;
        progresso.stopAtCall = parada;
        test::ScopedProgress instalado(progresso);
        StringReportSink report;
        test::ScopedPrompts p;
        EXPECT_THROW(Analisar(o, table1(), report, p), OperationCancelled);
        EXPECT_EQ(progresso.labels, std::vector<std::string>{"Reamostragens de bootstrap"});
        EXPECT_EQ(progresso.totals, std::vector<std::int64_t>{100000});
        // Even when cancelled, the progress is opened once with the full count and ended once, and
        // no poll follows the one that stopped it.
        EXPECT_EQ(progresso.ends, 1);
        EXPECT_EQ(progresso.calls, parada);
    }
    // A run after a cancelled one goes to its end, and the same seed gives the same report.
    o.N_Boot = 50;
    // Threads 0 leaves the choice to the run, and it must give the same report as one thread with
    // the same seed.
    EXPECT_EQ(relatorio(o, 0, 7), relatorio(o, 1, 7));
}

// A level whose responses are all missing is no level of the analysis; the report names it and
// says why, right after the response's line. A level with some responses stays.
TEST(BootstrapDriver, ALevelWithoutResponsesIsNamedAsLeftOut) {
    const Value nada;
    struct Caso {
        std::vector<std::vector<Value>> rows;
        FieldKind classe;
        std::string frases;
    };
    // In the first table, e keeps one response and stays, while b and d lose all theirs. Names
    // follow first appearance and end with a blank line. A numeric level is named with six
    // decimals and no padding.
    const Caso casos[] = {
        {{{QString("a"), 1.0}, {QString("b"), nada}, {QString("a"), 2.5}, {QString("c"), 4.0}, {QString("d"), nada},
          {QString("b"), nada}, {QString("c"), 3.0}, {QString("e"), nada}, {QString("e"), 6.0}},
         KindText,
         "O nível b de G foi deixado de fora: todas as suas observações de Y estão ausentes.\r\n"
         "O nível d de G foi deixado de fora: todas as suas observações de Y estão ausentes.\r\n\r\n"},
        {{{1.0, 1.0}, {2.5, nada}, {1.0, 2.5}, {3.0, 4.0}, {3.0, 3.0}}, KindNumber,
         "O nível 2.500000 de G foi deixado de fora: todas as suas observações de Y estão ausentes.\r\n\r\n"},
    };
    for (const Caso& c : casos) {
        test::loadTable({{"G", c.classe}, {"Y", KindNumber}}, c.rows);
        BootOptions o;
        o.Indice_Classe = 0;
        o.Indice_Resposta = 1;
        o.N_Boot = 20;
        o.procedimento = Procedimento::Tukey;
        globalRandom().seed(3);
        StringReportSink report;
        test::ScopedPrompts p;
        Analisar(o, table1(), report, p);
        const std::string t = report.text();
        const std::string linha = " Análise da variável:  Y\r\n\r\n";
        ASSERT_NE(t.find(linha), std::string::npos);
        // The notes must come directly after the response's line, before the procedure's title.
        EXPECT_EQ(t.substr(t.find(linha) + linha.size(), c.frases.size()), c.frases);
        EXPECT_NE(t.find("Comparações múltiplas bootstrap análogas ao procedimento de Tukey"), std::string::npos);
        // A left-out level is only reported in the text and raises no message.
        EXPECT_TRUE(p.messages().isEmpty());
    }
    // With every response present nothing is said.
    test::loadTresNiveis();
    BootOptions o;
    o.Indice_Classe = 0;
    o.Indice_Resposta = 1;
    o.N_Boot = 20;
    o.procedimento = Procedimento::Tukey;
    StringReportSink report;
    test::ScopedPrompts p;
    Analisar(o, table1(), report, p);
    EXPECT_EQ(report.text().find("deixado de fora"), std::string::npos);
}
