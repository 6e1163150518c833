// Bootstrap comparisons of all pairs and with a control, their groups, and the Scott-Knott-like
// partitions. The random pieces are checked against a recomputation in the test from the same
// seeded draws (plain two-pass statistics, brute-force counts); groups and partitions by hand.
#include "bootstrap_fixture.h"
#include "insect_sprays.h"
#include "typed_decimal_tables.h"

#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "services/command_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>

using namespace quorel;
using namespace quorel::anova::boot;
using quorel::test::Sorteio;

namespace {

// Whole numbers as a user types them with decimals: y times mantissa times 10^expoente, written in
// decimal and read as its nearest double.
struct Decimal {
    const char* nome;
    int mantissa, expoente;
    double de(double y) const {
        return std::strtod((std::to_string(std::llround(y) * mantissa) + "e" + std::to_string(expoente)).c_str(), nullptr);
    }
};
const Decimal kEscritas[] = {{"inteiros", 1, 0}, {"décimos", 1, -1}, {"vezes 0.3", 3, -1}, {"vezes 0.7", 7, -1}, {"centésimos", 1, -2}};

// Four levels with close means: A 5.125 (n 4), B 5.4667 (n 3), C 5.7 (n 5), D 6.7667 (n 3).
void loadQuatroNiveis() {
    const std::vector<std::pair<const char*, std::vector<double>>> dados = {
        {"A", {5.1, 4.8, 5.6, 5.0}}, {"B", {5.3, 5.9, 5.2}}, {"C", {5.8, 6.1, 5.4, 5.7, 5.5}}, {"D", {7.0, 6.4, 6.9}}};
    std::vector<std::vector<Value>> rows;
    for (const auto& [g, ys] : dados)
        for (double y : ys) rows.push_back({QString::fromLatin1(g), y});
    test::loadTable({{"G", KindText}, {"Y", KindNumber}}, rows);
}

long double harmonica(const std::vector<std::vector<long double>>& y) {
    long double inv = 0;
    for (const auto& n : y) inv += 1.0L / n.size();
    return y.size() / inv;
}

long double quantil(std::vector<long double> v, long double alpha) {
    std::sort(v.begin(), v.end());
    const long double x = v.size() * (1 - alpha);
    const auto i = static_cast<std::size_t>(x);
    if (i == 0) return 0;
    const long double f = x - i;
    return (1 - f) * v[i - 1] + f * v[i];
}

// Positions (from 0) of the means sorted ascending.
std::vector<std::size_t> ordem(const std::vector<long double>& m) {
    std::vector<std::size_t> o(m.size());
    for (std::size_t i = 0; i < o.size(); ++i) o[i] = i;
    std::sort(o.begin(), o.end(), [&](std::size_t a, std::size_t b) { return m[a] < m[b]; });
    return o;
}

// A state holding only sorted means and the error term, for the groups and partitions.
BootState medias(const std::vector<long double>& m, long double qmErro = 4, long double harm = 4) {
    BootState s;
    s.Niveis.assign(m.size() + 1, Tr{});
    for (std::size_t p = 0; p < m.size(); ++p) {
        s.Niveis[p + 1].nome = "T" + std::to_string(p + 1);
        s.Medias_Obs.push_back({m[p], 0, static_cast<std::int32_t>(p + 1), 1});
    }
    s.Anava_Obs.QM_Erro = qmErro;
    s.Media_Harm = harm;
    return s;
}

// No "nan" nor "inf" in a report, but for the words "infinito" and "infinita".
bool semNaoNumeros(std::string t) {
    for (const char* palavra : {"infinito", "infinita"})
        for (std::size_t p; (p = t.find(palavra)) != std::string::npos;) t.erase(p, 8);
    for (const char* ruim : {"nan", "Nan", "NAN", "inf", "Inf", "INF"})
        if (t.find(ruim) != std::string::npos) return false;
    return true;
}

std::vector<std::pair<int, int>> pares(const std::vector<gr>& g) {
    std::vector<std::pair<int, int>> r;
    for (const gr& q : g) r.push_back({q.ini, q.fim});
    return r;
}


// Pair counts of a Tukey-like bootstrap: levels a, b, c, ... of the values, B resamples drawn from
// semente; for each pair i < j in order (12 13 ... 23 ...), the corrected count (P_Valores[i][j]
// times the pairs and B) and the adjusted one (P_Valores[j][i] times B), and the resamples whose F
// reaches the data's.
struct ContagensPares {
    std::vector<long long> corrigidas, ajustadas;
    long long contaF;
};
void confereContagensPares(const std::vector<std::vector<double>>& niveis, std::uint32_t semente, int B,
                           const ContagensPares& esperadas) {
    std::vector<std::vector<Value>> rows;
    for (std::size_t l = 0; l < niveis.size(); ++l)
        for (double y : niveis[l]) rows.push_back({QString(QChar('a' + int(l))), y});
    test::loadTable({{"G", KindText}, {"Y", KindNumber}}, rows);
    BootState s = test::estadoDaTabela(B);
    globalRandom().seed(semente);
    StringReportSink report;
    ZBT_Boot(s, 1, report);
    const auto k = static_cast<int>(niveis.size());
    const int pares = k * (k - 1) / 2;
    std::size_t p = 0;
    for (int i = 1; i <= k; ++i)
        for (int j = i + 1; j <= k; ++j, ++p) {
            ASSERT_LT(p, esperadas.corrigidas.size());
            EXPECT_EQ(std::llround(s.P_Valores[i][j] * pares * B), esperadas.corrigidas[p]) << i << j;
            EXPECT_EQ(std::llround(s.P_Valores[j][i] * B), esperadas.ajustadas[p]) << i << j;
        }
    EXPECT_EQ(s.contaF, esperadas.contaF);
}

} // namespace

// Runs the all-pairs procedure of the given kind on table1() and checks its probabilities and
// critical values against a brute-force recomputation from the same draws.
void confereTodosOsPares(int kind, int B, long double alpha, std::uint32_t seed) {
    BootState s = test::estadoDaTabela(B, alpha);
    const auto dados = s.Dados_Obs.M;
    globalRandom().seed(seed);
    StringReportSink report;
    ZBT_Boot(s, kind, report);

    const auto k = static_cast<int>(dados.size());
    const int nComp = k * (k - 1) / 2;
    const long double r = harmonica(dados);
    const test::UmaVia obs = test::umaVia(dados);
    std::vector<long double> mObs = obs.medias;
    std::sort(mObs.begin(), mObs.end());
    const long double epObs = std::sqrt(obs.qmErro / r);
    std::vector<std::vector<long long>> corr(k + 1, std::vector<long long>(k + 1, 0)), adj = corr;
    std::vector<long double> maximos;
    std::vector<std::vector<long double>> porPasso(k);
    test::Reamostras gens(seed);
    for (int b = 0; b < B; ++b) {
        const test::UmaVia u = test::umaVia(test::reamostra(gens.proxima(), dados));
        std::vector<long double> m = u.medias;
        std::sort(m.begin(), m.end());
        const long double ep = std::sqrt(u.qmErro / r);
        std::vector<long double> d;
        std::vector<long double> passo(k, -1);
        for (int i = 0; i < k; ++i)
            for (int j = i + 1; j < k; ++j) {
                d.push_back(std::fabs(m[j] - m[i]) / ep);
                passo[j - i] = std::max(passo[j - i], d.back());
            }
        const long double maximo = *std::max_element(d.begin(), d.end());
        maximos.push_back(maximo);
        for (int s2 = 1; s2 < k; ++s2) porPasso[s2].push_back(passo[s2]);
        std::sort(d.begin(), d.end());
        for (int i = 1; i <= k; ++i)
            for (int j = i + 1; j <= k; ++j) {
                const long double t = (mObs[j - 1] - mObs[i - 1]) / epObs;
                corr[i][j] += d.end() - std::lower_bound(d.begin(), d.end(), t);   // statistics at or above t
                adj[i][j] += t <= maximo;
            }
    }
    long long algumaContagem = 0;
    for (int i = 1; i <= k; ++i) {
        // The same sorted means (from running updates in the program, from sums here).
        EXPECT_NEAR(s.Medias_Obs[i - 1].media_trat, mObs[i - 1], 1e-15L * std::fabs(mObs[i - 1]));
        for (int j = i + 1; j <= k; ++j) {
            EXPECT_NEAR(s.P_Valores[i][j], corr[i][j] / static_cast<long double>(nComp * B), 1e-15) << i << " " << j;
            EXPECT_NEAR(s.P_Valores[j][i], adj[i][j] / static_cast<long double>(B), 1e-15) << i << " " << j;
            // Each resample's maximum is at least every one of its pair statistics.
            EXPECT_GE(s.P_Valores[j][i], s.P_Valores[i][j]);
            algumaContagem += corr[i][j] * (nComp * B - corr[i][j]);
        }
    }
    EXPECT_GT(algumaContagem, 0);   // the case exercises the counts, not only 0 and 1
    EXPECT_NEAR(s.Q_Max, quantil(maximos, alpha), 1e-12);
    if (kind == 2) {
        for (int d = 1; d < k; ++d) EXPECT_NEAR(s.Q_Passo[d], quantil(porPasso[d], alpha), 1e-12) << d;
    }
}

TEST(BootstrapPairs, ProbabilitiesAndCriticalValuesMatchARecomputationFromTheSameDraws) {
    loadQuatroNiveis();
    confereTodosOsPares(2, 300, 0.05L, 4242);
    confereTodosOsPares(1, 40, 0.10L, 17);

    // Thirty levels, five of each of six samples: many equal means, so many equal observed
    // statistics (0 within a sample, one value per pair of samples).
    const std::vector<std::vector<double>> amostras = {{5.13, 6.71},      {4.29, 7.77, 5.5}, {6.02, 6.31, 3.97, 5.06},
                                                       {7.4, 2.93},       {5.85, 4.44, 6.66}, {3.21, 8.08}};
    std::vector<std::vector<Value>> rows;
    for (int l = 0; l < 30; ++l)
        for (double y : amostras[l % 6]) rows.push_back({QString("n%1").arg(l), y});
    test::loadTable({{"G", KindText}, {"Y", KindNumber}}, rows);
    confereTodosOsPares(2, 40, 0.05L, 91);

    // Ninety levels whose means crowd at one end and spread at the other (about 1.06^l): 4,005
    // pair statistics, crowded too, counted in more than one group of buckets.
    rows.clear();
    for (int l = 0; l < 90; ++l)
        for (int j = 0; j < 3; ++j) rows.push_back({QString("n%1").arg(l), std::pow(1.06, l) + 0.37 * ((l * 7 + j * 3) % 5)});
    test::loadTable({{"G", KindText}, {"Y", KindNumber}}, rows);
    confereTodosOsPares(1, 30, 0.05L, 23);
}

TEST(BootstrapPairs, TwoLevelsGiveEqualCorrectedAndAdjustedProbabilities) {
    test::loadTable({{"G", KindText}, {"Y", KindNumber}},
                    {{QString("a"), 1.0}, {QString("a"), 2.5}, {QString("a"), 1.7}, {QString("b"), 2.0}, {QString("b"), 2.9}});
    BootState s = test::estadoDaTabela(500);
    globalRandom().seed(1);
    StringReportSink report;
    ZBT_Boot(s, 1, report);
    EXPECT_EQ(s.P_Valores[1][2], s.P_Valores[2][1]);
    EXPECT_GT(s.P_Valores[1][2], 0);
}

TEST(BootstrapControl, ProbabilitiesMatchARecomputationAndDifferencesKeepTheirSign) {
    loadQuatroNiveis();
    const int B = 200;
    BootState s = test::estadoDaTabela(B, 0.10L);
    s.Controle.indice = 4;   // D, the largest mean
    const auto dados = s.Dados_Obs.M;
    globalRandom().seed(77);
    StringReportSink report;
    ZBT_Boot_Controle(s, report);

    const long double r = harmonica(dados);
    const test::UmaVia obs = test::umaVia(dados);
    const long double epObs = std::sqrt(obs.qmErro / r);
    std::vector<long long> corr(4, 0), adj(4, 0);
    std::vector<long double> maximos;
    test::Reamostras gens(77);
    for (int b = 0; b < B; ++b) {
        const test::UmaVia u = test::umaVia(test::reamostra(gens.proxima(), dados));
        const long double ep = std::sqrt(u.qmErro / r);
        std::vector<long double> d;
        for (int l = 0; l < 3; ++l) d.push_back(std::fabs(u.medias[3] - u.medias[l]) / ep);
        const long double maximo = *std::max_element(d.begin(), d.end());
        maximos.push_back(maximo);
        for (int l = 0; l < 3; ++l) {
            const long double t = std::fabs(obs.medias[3] - obs.medias[l]) / epObs;
            corr[l] += std::count_if(d.begin(), d.end(), [&](long double x) { return t <= x; });
            adj[l] += t <= maximo;
        }
    }
    for (int l = 0; l < 3; ++l) {
        EXPECT_NEAR(s.P_Valores[l + 1][1], corr[l] / (3.0L * B), 1e-15) << l;
        EXPECT_NEAR(s.P_Valores[l + 1][2], adj[l] / static_cast<long double>(B), 1e-15) << l;
    }
    EXPECT_NEAR(s.Q_Max, quantil(maximos, 0.10L), 1e-12);
    // Every difference from the control is negative in the report.
    const std::string t = report.text();
    const std::size_t tabela = t.find("k:testemunha");
    ASSERT_NE(tabela, std::string::npos);
    for (const char* linha : {"\r\n     1           -1.641667 ", "\r\n     2           -1.300000 ", "\r\n     3           -1.066667 "})
        EXPECT_NE(t.find(linha, tabela), std::string::npos) << linha;
}

TEST(BootstrapGroups, TukeyLikeGroupsFromTheLeastSignificantDifference) {
    BootState s = medias({1, 2, 3, 10, 11, 20});
    s.Q_Max = 1.5;   // DMS = 1.5 * sqrt(4 / 4)
    long double dms = 0;
    EXPECT_EQ(pares(Grupos_Tukey_Boot(s, dms)), (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {4, 5}, {6, 6}}));
    EXPECT_EQ(dms, 1.5L);
    s.Q_Max = 30;   // larger than the whole range: one group
    EXPECT_EQ(pares(Grupos_Tukey_Boot(s, dms)), (std::vector<std::pair<int, int>>{{1, 6}}));
}

TEST(BootstrapGroups, SnkLikeGroupsPerNumberOfMeansSortedByFirstPosition) {
    BootState s = medias({1, 5, 5.5, 6}, 9, 1);   // standard error 3
    s.Q_Passo = {0, 0.2L, 0.4L, 2.0L / 3};          // DMS 0.6, 1.2, 2 for 2, 3, 4 means
    std::vector<long double> dms;
    EXPECT_EQ(pares(Grupos_SNK_Boot(s, dms)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 4}}));
    EXPECT_NEAR(dms[1], 0.6L, 1e-15);
    EXPECT_NEAR(dms[3], 2.0L, 1e-15);

    s = medias({1, 2, 3, 10}, 1, 1);
    s.Q_Passo = {0, 1.5L, 2.5L, 3};
    EXPECT_EQ(pares(Grupos_SNK_Boot(s, dms)), (std::vector<std::pair<int, int>>{{1, 3}, {4, 4}}));
}

TEST(BootstrapPartitions, SplitsAreRecordedInPreOrderAtTheBestCut) {
    BootState s = medias({1, 2, 10, 11});
    s.Particoes.assign(4, part{});
    Particiona_Obs(s, 0, 3);
    ASSERT_EQ(s.N_Part, 3);
    const int esperado[4][4] = {{}, {0, 1, 2, 3}, {0, 0, 1, 1}, {2, 2, 3, 3}};
    const long double l0[] = {0, 10, 1, 1};
    for (int p = 1; p <= 3; ++p) {
        const part& q = s.Particoes[p];
        EXPECT_EQ((std::vector<int>{q.DI, q.DF, q.EI, q.EF}),
                  (std::vector<int>{esperado[p][0], esperado[p][1], esperado[p][2], esperado[p][3]})) << p;
        EXPECT_EQ(q.L0, l0[p]);
    }

    // Levels 0 0 1, 0 1 1 and 1 1 1: means 1/3, 2/3 and 1 from running updates, equally spaced in
    // exact arithmetic, so both cuts have B0 = 1/6 however the means were rounded; the later wins.
    test::loadTable({{"G", KindText}, {"Y", KindNumber}},
                    {{QString("a"), 0.0}, {QString("a"), 0.0}, {QString("a"), 1.0}, {QString("b"), 0.0}, {QString("b"), 1.0},
                     {QString("b"), 1.0}, {QString("c"), 1.0}, {QString("c"), 1.0}, {QString("c"), 1.0}});
    s = test::estadoDaTabela();
    Calc_Anava_Obs(s);
    Ordena_Medias(s.Medias_Obs, 1, 3);
    s.Particoes.assign(3, part{});
    s.N_Part = 0;
    Particiona_Obs(s, 0, 2);
    EXPECT_EQ(s.Particoes[1].DF, 1);
    EXPECT_EQ(s.Particoes[2].EF, 1);

    // Means 0, 1, 2: both cuts give B0 = 1.5; the later one wins.
    s = medias({0, 1, 2});
    s.Particoes.assign(3, part{});
    Particiona_Obs(s, 0, 2);
    EXPECT_EQ(s.Particoes[1].DF, 1);
    EXPECT_EQ(s.Particoes[1].EI, 2);
    EXPECT_EQ(s.Particoes[2].DI, 0);
    EXPECT_EQ(s.Particoes[2].EF, 1);
}

TEST(BootstrapPartitions, DecisionVisitsOnlySignificantSubtreesAndNumbersRuns) {
    BootState s = medias({1, 2, 10, 11});
    s.Alpha_Boot = 0.05L;
    s.Particoes.assign(4, part{});
    Particiona_Obs(s, 0, 3);
    s.Particoes[1].P = 0.5L;   // top not significant: a significant lower split is never reached
    s.Particoes[2].P = 0;
    s.Prox_Grupo = 1;
    Decide_SK_Boot(s, 0, 3);
    Numera_Grupos_SK(s);
    for (const tipotr& m : s.Medias_Obs) EXPECT_EQ(m.grupo, 1);

    s = medias({1, 2, 10, 11});
    s.Alpha_Boot = 0.05L;
    s.Particoes.assign(4, part{});
    Particiona_Obs(s, 0, 3);
    s.Particoes[1].P = 0.01L;
    s.Particoes[2].P = 0.05L;   // at the level: significant
    s.Particoes[3].P = 0.9L;
    s.N_Part = 0;
    s.Prox_Grupo = 1;
    Decide_SK_Boot(s, 0, 3);
    EXPECT_EQ(s.N_Part, 2);
    Numera_Grupos_SK(s);
    const int grupos[] = {1, 2, 3, 3};
    for (int p = 0; p < 4; ++p) EXPECT_EQ(s.Medias_Obs[p].grupo, grupos[p]) << p;
}

// Sums of the observations and of their squares per level, in tenths (the fixtures' one decimal),
// and a common multiple of the level sizes and their total: exact arithmetic in whole numbers.
struct Exatos {
    std::vector<long long> soma, n;
    long long quadrados = 0, total = 0, N = 0, L = 1;
    explicit Exatos(const std::vector<std::vector<long double>>& y) {
        for (const auto& nivel : y) {
            long long s = 0;
            for (long double v : nivel) {
                const long long t = std::llround(v * 10);
                s += t;
                quadrados += t * t;
            }
            soma.push_back(s);
            n.push_back(static_cast<long long>(nivel.size()));
            total += s;
            N += static_cast<long long>(nivel.size());
        }
        for (long long m : n) L = std::lcm(L, m);
        L = std::lcm(L, N);
    }
    // A level's mean times m (tenths), for a multiple m of its size.
    long long media(std::size_t l, long long m) const { return soma[l] * (m / n[l]); }
    // Sums of squares between and within levels, times L (hundredths).
    long long entre() const {
        long long b = 0;
        for (std::size_t l = 0; l < soma.size(); ++l) b += soma[l] * soma[l] * (L / n[l]);
        return b - total * total * (L / N);
    }
    long long dentro() const { return quadrados * L - (entre() + total * total * (L / N)); }
};

// The probabilities of the partitions and of the F test against the same draws recomputed in
// exact arithmetic of the decimals typed (tenths as whole numbers): ties count as reaching.
TEST(BootstrapPartitions, ProbabilitiesMatchARecomputationFromTheSameDraws) {
    loadQuatroNiveis();
    const int B = 150;
    BootState s = test::estadoDaTabela(B, 0.05L);
    const auto dados = s.Dados_Obs.M;
    globalRandom().seed(5);
    StringReportSink report;
    SK_Boot(s, report);
    ASSERT_EQ(s.Particoes.size(), 4u);

    const Exatos obs(dados);
    // Means in units of a tenth over obs.L, which every level size divides.
    std::vector<long double> medias;
    for (std::size_t l = 0; l < dados.size(); ++l) medias.push_back(obs.media(l, obs.L));
    const std::vector<std::size_t> o = ordem(medias);
    test::Reamostras gens(5);
    std::vector<long long> conta(4, 0);
    long long maioresF = 0;
    for (int b = 0; b < B; ++b) {
        Sorteio& g = gens.proxima();
        const Exatos r(test::reamostra(g, dados));
        // F of the resample at least the data's: between over within, cross-multiplied.
        if (r.entre() * obs.dentro() >= obs.entre() * r.dentro()) ++maioresF;
        for (int p = 1; p <= 3; ++p) {
            const part& q = s.Particoes[p];
            const int n = q.EF - q.DI + 1;
            std::vector<std::vector<long double>> m(n);
            for (int i = 0; i < n; ++i)
                for (std::size_t j = 0; j < dados[o[q.DI + i]].size(); ++j) {
                    const auto& pool = dados[o[q.DI + g.below(n)]];
                    m[i].push_back(pool[g.below(static_cast<std::uint32_t>(pool.size()))]);
                }
            const Exatos e(m);
            long long menor = e.media(0, obs.L), maior = menor;
            for (int i = 1; i < n; ++i) {
                menor = std::min(menor, e.media(static_cast<std::size_t>(i), obs.L));
                maior = std::max(maior, e.media(static_cast<std::size_t>(i), obs.L));
            }
            conta[p] += maior - menor >= std::llabs(obs.media(o[q.DI], obs.L) - obs.media(o[q.EF], obs.L));
        }
    }
    for (int p = 1; p <= 3; ++p) EXPECT_NEAR(s.Particoes[p].P, conta[p] / static_cast<long double>(B), 1e-15) << p;
    EXPECT_NEAR(s.Anava_Boot.Pr, maioresF / static_cast<long double>(B), 1e-15);
    // The observed ranges: the sorted means are A, B, C, D.
    EXPECT_NEAR(s.Particoes[1].L0, (medias[3] - medias[0]) / obs.L / 10, 1e-14);
}

// One level, all observations equal, or every level with one observation: nothing can be
// compared; every procedure says why and prints no analysis and no comparison.
TEST(BootstrapPairs, DataWithNothingToCompareGiveTheReasonAndNoComparison) {
    struct Caso {
        std::vector<std::vector<Value>> rows;
        const char* motivo;
    };
    const Caso casos[] = {
        {{{QString("a"), 1.0}, {QString("a"), 2.0}, {QString("a"), 4.0}},
         "Há um só nível de G: não há médias para comparar.\r\n"},
        {{{QString("a"), 3.5}, {QString("b"), 3.5}, {QString("a"), 3.5}, {QString("c"), 3.5}},
         "Todas as observações da variável são iguais: não há variação para comparar.\r\n"},
        {{{QString("a"), 1.0}, {QString("b"), 2.0}, {QString("c"), 4.0}},
         "Cada nível de G tem uma só observação: sem graus de liberdade para o erro, as médias não podem ser "
         "comparadas.\r\n"},
    };
    for (const Caso& c : casos) {
        test::loadTable({{"G", KindText}, {"Y", KindNumber}}, c.rows);
        for (int proc = 0; proc < 4; ++proc) {
            BootState s = test::estadoDaTabela(20);
            s.Controle.indice = 1;
            globalRandom().seed(11);
            StringReportSink report;
            if (proc == 0) ZBT_Boot_Controle(s, report);
            else if (proc == 3) SK_Boot(s, report);
            else ZBT_Boot(s, proc, report);
            EXPECT_EQ(report.text(), c.motivo) << proc;
        }
    }
}

// Levels without variation within them and different means: F is infinite and its parametric
// probability 0. The observed pair statistics are infinite; a resample whose levels are each
// constant has infinite statistics where its means differ and 0 (not "not a number") where they
// are equal, so a pair differs in the bootstrap unless enough resamples are as separated. No
// cell reads "nan" or "inf".
TEST(BootstrapPairs, PerfectlySeparatedLevels) {
    test::loadTable({{"G", KindText}, {"Y", KindNumber}}, {{QString("a"), 1.0}, {QString("b"), 5.0}, {QString("c"), 9.0},
                                                          {QString("a"), 1.0}, {QString("b"), 5.0}, {QString("c"), 9.0}});
    const int B = 400;
    std::vector<bool> infinitos;
    for (const long double alpha : {0.05L, 0.01L}) {
        BootState s = test::estadoDaTabela(B, alpha);
        const auto dados = s.Dados_Obs.M;
        globalRandom().seed(12);
        StringReportSink report;
        ZBT_Boot(s, 1, report);

        test::Reamostras gens(12);
        long long estatInfinitas = 0, maximosInfinitos = 0, zeros = 0;
        for (int b = 0; b < B; ++b) {
            const auto u = test::reamostra(gens.proxima(), dados);
            bool constantes = true;
            for (const auto& nivel : u) constantes = constantes && nivel[0] == nivel[1];
            int infinitas = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = i + 1; j < 3; ++j) {
                    infinitas += constantes && u[i][0] != u[j][0];
                    zeros += constantes && u[i][0] == u[j][0];
                }
            estatInfinitas += infinitas;
            maximosInfinitos += infinitas > 0;
        }
        ASSERT_GT(maximosInfinitos, 0);   // the case exercises infinite resample statistics
        ASSERT_GT(zeros, 0);              // and 0 / 0 ones
        EXPECT_NEAR(s.Anava_Boot.Pr, maximosInfinitos / static_cast<long double>(B), 1e-15);
        for (int i = 1; i <= 3; ++i)
            for (int j = i + 1; j <= 3; ++j) {
                EXPECT_NEAR(s.P_Valores[i][j], estatInfinitas / (3.0L * B), 1e-15) << i << j;
                EXPECT_NEAR(s.P_Valores[j][i], maximosInfinitos / static_cast<long double>(B), 1e-15) << i << j;
            }
        // The critical value is infinite when more than alpha of the maxima are; the least
        // significant difference is then infinite (one group), otherwise 0 (every mean apart).
        ASSERT_GT(std::fabs(maximosInfinitos - alpha * B), 0.5L);   // clear of the boundary
        const bool qInfinito = maximosInfinitos > alpha * B;
        infinitos.push_back(qInfinito);
        EXPECT_EQ(std::isinf(s.Q_Max), qInfinito) << alpha;
        const std::string t = report.text();
        // By hand: sums of squares 64 on 2 degrees of freedom, 0 within the levels.
        EXPECT_NE(t.find("          64.000000        32.00000000       ∞ " + fmtFixed(s.Anava_Boot.Pr, 7, 4) + "\r\n"),
                  std::string::npos);
        EXPECT_NE(t.find("normalidade:   0.0000\r\nF infinito: não há variação dentro dos níveis (Q.M. do erro nulo) e as "
                         "médias diferem.\r\n"),
                  std::string::npos);
        EXPECT_NE(t.find(qInfinito ? "Bootstrap DMS:                                    ∞ \r\n"
                                     "DMS infinita: em pelo menos " + fmtGeneral(100 * alpha, '.') +
                                         "% das reamostragens não há variação dentro dos níveis (Q.M. do erro nulo) e as "
                                         "médias diferem, e o valor crítico do bootstrap é infinito.\r\nMédia harmônica:"
                                   : "Bootstrap DMS:                             0.000000 \r\nMédia harmônica:"),
                  std::string::npos)
            << alpha;
        EXPECT_NE(t.find(qInfinito ? "         3            9.000000 a1\r\n" : "         3            9.000000     a1\r\n"),
                  std::string::npos)
            << alpha;
        EXPECT_TRUE(semNaoNumeros(t));
    }
    EXPECT_NE(infinitos[0], infinitos[1]);   // both a finite and an infinite critical value
}

TEST(BootstrapPairs, AllPairsOfTooManyLevelsAreRefusedBeforeAnyWork) {
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 34000; ++i) rows.push_back({double(i / 2), double(i % 7)});
    test::loadTable({{"G", KindNumber}, {"Y", KindNumber}}, rows);
    BootState s = test::estadoDaTabela(2000);
    StringReportSink report;
    EXPECT_THROW(ZBT_Boot(s, 1, report), CommandError);
    EXPECT_EQ(report.text(), "");
}

// InsectSprays: both cuts of {C, E, D} have the same B0 in exact arithmetic, and the later one is
// taken, {C,E}|{D}. The resamples redrawn in exact rational arithmetic from the same seed
// (data/scott_knott_ties.py) give how many reach each partition's observed range, ties
// included, and how many reach the data's F; the program's counts are the same, also when the
// counts are typed as decimals (tenths of them, steps of 0.3 and 0.7, hundredths, at offsets up
// to 1e12, in steps of 1e-9), whose ties are the same in exact decimal arithmetic though their
// nearest doubles are not. At 0.05 the groups follow: C E | D | A B F. Negated
// (data/bootstrap_typed_decimals.py) the means run F B A D E C, the later cut of {D, E, C} is
// {D,E}|{C}, and the groups are F B A | D E | C.
TEST(BootstrapPartitions, InsectSpraysTiesFollowTheRuleAndCountAsInExactArithmetic) {
    struct Esperado {
        int particoes[6][4];
        std::int64_t contas[6];
        const char* nomes[6];
        int grupos[6];
    };
    const Esperado positivo = {{{}, {0, 2, 3, 5}, {0, 1, 2, 2}, {0, 0, 1, 1}, {3, 4, 5, 5}, {3, 3, 4, 4}},
                               {0, 0, 22, 175, 1122, 1311},
                               {"C", "E", "D", "A", "B", "F"},
                               {1, 1, 2, 3, 3, 3}};
    const Esperado negativo = {{{}, {0, 2, 3, 5}, {0, 0, 1, 2}, {1, 1, 2, 2}, {3, 4, 5, 5}, {3, 3, 4, 4}},
                               {0, 0, 1076, 1302, 24, 240},
                               {"F", "B", "A", "D", "E", "C"},
                               {1, 1, 1, 2, 2, 3}};
    std::vector<std::pair<std::string, std::function<double(double)>>> escritas;
    for (const Decimal& d : kEscritas) escritas.emplace_back(d.nome, [d](double y) { return d.de(y); });
    for (const bool negados : {false, true})
        for (const test::Escrita& e : test::escritas(negados)) escritas.emplace_back(e.nome, [e](double y) { return e.de(std::llround(y)); });
    for (const auto& [nome, de] : escritas) {
        SCOPED_TRACE(nome);
        std::vector<std::vector<Value>> rows;
        for (const auto& [spray, ys] : test::insectSprays())
            for (double y : ys) rows.push_back({QString::fromStdString(spray), de(y)});
        const Esperado& esperado = de(1) < 0 ? negativo : positivo;
        test::loadTable({{"spray", KindText}, {"count", KindNumber}}, rows);
        const int B = 2000;
        BootState s = test::estadoDaTabela(B, 0.05L);
        globalRandom().seed(2024);
        StringReportSink report;
        SK_Boot(s, report);

        ASSERT_EQ(s.Particoes.size(), 6u);
        for (int p = 1; p <= 5; ++p) {
            const part& q = s.Particoes[p];
            const int* e = esperado.particoes[p];
            EXPECT_EQ((std::vector<int>{q.DI, q.DF, q.EI, q.EF}), (std::vector<int>{e[0], e[1], e[2], e[3]})) << p;
            EXPECT_EQ(q.conta, esperado.contas[p]) << p;
        }
        EXPECT_EQ(s.contaF, 0);
        for (int p = 0; p < 6; ++p) {
            EXPECT_EQ(s.Niveis[s.Medias_Obs[p].trat].nome, esperado.nomes[p]);
            EXPECT_EQ(s.Medias_Obs[p].grupo, esperado.grupos[p]) << p;
        }
    }
}

// The same small cases divided by 3 in binary, as a computed column holds them: each value stands
// for its shortest decimal (0.3333333333333333, 0.6666666666666666, 1, 2.3333333333333335, ...),
// which no common grid of 15 digits holds and which are not in proportion to the whole numbers,
// so the first case's ties are not those of its whole numbers. The counts are those of the same
// draws recomputed from those decimals (data/bootstrap_typed_decimals.py).
TEST(BootstrapPairs, NumbersOffAnyGridCountAsTheirShortestDecimals) {
    const std::pair<std::vector<std::vector<double>>, ContagensPares> casos[] = {
        {{{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}, {{109, 8, 88}, {71, 7, 60}, 7}},
        {{{0, 3, 1}, {2, 2, 5}, {7, 4, 4}}, {{336, 54, 258}, {197, 39, 156}, 45}},
    };
    for (auto [niveis, esperadas] : casos) {
        for (auto& nivel : niveis)
            for (double& y : nivel) y /= 3;
        confereContagensPares(niveis, 7, 400, esperadas);
    }
}

// Four levels of five tenths, as typed at 1e12 1000000000000.0 to 1000000000000.2, and at every
// other offset, step and sign: the Tukey-like counts (B 2000, seed 1) of the program's own draws
// are those of their exact recount in fractions of the decimals typed
// (data/bootstrap_typed_decimals.py), ties counting as reaching. At 1e12 the doubles lie up to
// 6e-5 from the decimals, a thousandth of the differences between the means: statistics that
// much below an observed one are below it, and are not counted.
TEST(BootstrapPairs, CountsOfTypedDecimalsAreThoseOfTheirExactRecount) {
    const std::pair<std::vector<std::vector<long long>>, ContagensPares> tabelas[] = {
        {{{0, 0, 1, 1, 2}, {0, 1, 1, 2, 2}, {1, 1, 2, 2, 2}, {0, 0, 0, 1, 1}},
         {{4328, 1118, 206, 4328, 1118, 4328}, {1497, 616, 144, 1497, 616, 1497}, 167}},
        {{{0, 0, 1, 2, 2}, {0, 1, 1, 1, 2}, {0, 0, 0, 1, 1}, {1, 1, 2, 2, 2}},
         {{2467, 2467, 262, 12000, 2467, 2467}, {1049, 1049, 174, 2000, 1049, 1049}, 241}},
    };
    for (const auto& [niveis, esperadas] : tabelas)
        for (const bool negados : {false, true})
            for (const test::Escrita& e : test::escritas(negados)) {
                SCOPED_TRACE(e.nome + " " + e.texto(niveis[0][4]));
                std::vector<std::vector<double>> valores;
                for (const auto& nivel : niveis) {
                    valores.emplace_back();
                    for (long long y : nivel) valores.back().push_back(e.de(y));
                }
                confereContagensPares(valores, 1, 2000, esperadas);
            }
}

// The same two tables as typed at 1e11 and 1e12 (100000000000.0 to 100000000000.2, ...), drawn from
// seeds 2 to 15: every count is that of the exact recount of the same draws
// (data/bootstrap_typed_decimals.py, part 5). Far from zero the doubles lie up to 6e-5 from the
// decimals, so an allowance taken at the data's magnitude merged distinct statistics in some runs.
TEST(BootstrapPairs, FarFromZeroEverySeedCountsAsTheExactRecount) {
    const std::vector<std::vector<long long>> tabelas[] = {
        {{0, 0, 1, 1, 2}, {0, 1, 1, 2, 2}, {1, 1, 2, 2, 2}, {0, 0, 0, 1, 1}},
        {{0, 0, 1, 2, 2}, {0, 1, 1, 1, 2}, {0, 0, 0, 1, 1}, {1, 1, 2, 2, 2}},
    };
    const std::vector<std::pair<std::uint32_t, ContagensPares>> porSemente[] = {
        {
            {2, {{4483, 1174, 213, 4483, 1174, 4483}, {1536, 631, 144, 1536, 631, 1536}, 179}},
            {3, {{4564, 1206, 241, 4564, 1206, 4564}, {1536, 642, 176, 1536, 642, 1536}, 204}},
            {4, {{4504, 1139, 217, 4504, 1139, 4504}, {1538, 608, 155, 1538, 608, 1538}, 185}},
            {5, {{4353, 1147, 207, 4353, 1147, 4353}, {1484, 632, 145, 1484, 632, 1484}, 163}},
            {6, {{4358, 1161, 213, 4358, 1161, 4358}, {1522, 631, 147, 1522, 631, 1522}, 172}},
            {7, {{4460, 1193, 208, 4460, 1193, 4460}, {1530, 646, 151, 1530, 646, 1530}, 190}},
            {8, {{4509, 1221, 215, 4509, 1221, 4509}, {1548, 644, 151, 1548, 644, 1548}, 189}},
            {9, {{4611, 1241, 230, 4611, 1241, 4611}, {1567, 658, 158, 1567, 658, 1567}, 194}},
            {10, {{4476, 1156, 211, 4476, 1156, 4476}, {1522, 629, 144, 1522, 629, 1522}, 170}},
            {11, {{4380, 1111, 178, 4380, 1111, 4380}, {1517, 621, 129, 1517, 621, 1517}, 153}},
            {12, {{4507, 1192, 206, 4507, 1192, 4507}, {1546, 640, 149, 1546, 640, 1546}, 169}},
            {13, {{4642, 1266, 217, 4642, 1266, 4642}, {1554, 686, 154, 1554, 686, 1554}, 188}},
            {14, {{4460, 1173, 200, 4460, 1173, 4460}, {1543, 640, 145, 1543, 640, 1543}, 186}},
            {15, {{4319, 1118, 214, 4319, 1118, 4319}, {1510, 616, 145, 1510, 616, 1510}, 172}},
        },
        {
            {2, {{2497, 2497, 283, 12000, 2497, 2497}, {1068, 1068, 180, 2000, 1068, 1068}, 253}},
            {3, {{2477, 2477, 274, 12000, 2477, 2477}, {1081, 1081, 178, 2000, 1081, 1081}, 240}},
            {4, {{2514, 2514, 266, 12000, 2514, 2514}, {1097, 1097, 174, 2000, 1097, 1097}, 250}},
            {5, {{2511, 2511, 256, 12000, 2511, 2511}, {1089, 1089, 178, 2000, 1089, 1089}, 247}},
            {6, {{2428, 2428, 228, 12000, 2428, 2428}, {1079, 1079, 158, 2000, 1079, 1079}, 226}},
            {7, {{2611, 2611, 264, 12000, 2611, 2611}, {1109, 1109, 181, 2000, 1109, 1109}, 264}},
            {8, {{2595, 2595, 279, 12000, 2595, 2595}, {1101, 1101, 186, 2000, 1101, 1101}, 253}},
            {9, {{2598, 2598, 270, 12000, 2598, 2598}, {1118, 1118, 185, 2000, 1118, 1118}, 255}},
            {10, {{2515, 2515, 244, 12000, 2515, 2515}, {1064, 1064, 169, 2000, 1064, 1064}, 252}},
            {11, {{2583, 2583, 269, 12000, 2583, 2583}, {1096, 1096, 180, 2000, 1096, 1096}, 250}},
            {12, {{2439, 2439, 224, 12000, 2439, 2439}, {1069, 1069, 159, 2000, 1069, 1069}, 224}},
            {13, {{2414, 2414, 222, 12000, 2414, 2414}, {1061, 1061, 152, 2000, 1061, 1061}, 236}},
            {14, {{2439, 2439, 220, 12000, 2439, 2439}, {1086, 1086, 142, 2000, 1086, 1086}, 213}},
            {15, {{2454, 2454, 249, 12000, 2454, 2454}, {1057, 1057, 178, 2000, 1057, 1057}, 257}},
        },
    };
    for (const long long deslocamento : {100000000000LL, 1000000000000LL})
        for (std::size_t t = 0; t < 2; ++t)
            for (const auto& [semente, esperadas] : porSemente[t]) {
                const test::Escrita e{"décimos", 1, 1, deslocamento, 1};
                SCOPED_TRACE(e.texto(0) + " table " + std::to_string(t + 1) + " seed " + std::to_string(semente));
                std::vector<std::vector<double>> valores;
                for (const auto& nivel : tabelas[t]) {
                    valores.emplace_back();
                    for (long long y : nivel) valores.back().push_back(e.de(y));
                }
                confereContagensPares(valores, semente, 2000, esperadas);
            }
}

// Three levels of three small whole numbers: many resamples give pair statistics and an F equal
// to the data's in exact arithmetic, which the rounding of means and sums of squares would split
// either way. Their counts, redrawn exactly from the same seed (data/scott_knott_ties.py), are
// the program's: ties count as reaching, also for the same numbers typed as decimals.
TEST(BootstrapPairs, TiedStatisticsCountAsInExactArithmetic) {
    const std::pair<std::vector<std::vector<double>>, ContagensPares> casos[] = {
        {{{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}, {{110, 10, 110}, {71, 9, 71}, 9}},
        {{{0, 3, 1}, {2, 2, 5}, {7, 4, 4}}, {{336, 54, 258}, {197, 39, 156}, 45}},
    };
    for (const Decimal& escrita : kEscritas)
        for (auto [niveis, esperadas] : casos) {
            SCOPED_TRACE(escrita.nome);
            for (auto& nivel : niveis)
                for (double& y : nivel) y = escrita.de(y);
            confereContagensPares(niveis, 7, 400, esperadas);
        }
}
