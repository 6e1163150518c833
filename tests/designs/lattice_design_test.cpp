#include "designs/lattice_design.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "shell/random.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>

using namespace quorel;
using namespace quorel::designs;

namespace {

LatticeDesign lattice(int r, int s, int k) {
    LatticeDesign d;
    d.Num_Rep_Lat = r;
    d.Num_Blocos = s;
    d.Tam_Bloco = k;
    return d;
}

using Block = std::set<int>;
// The blocks of replicate m (from 1), in block order.
std::vector<Block> blocksOf(const PlotRecords& p, int m) {
    std::map<int, Block> blocks;
    for (long long pos = 1; pos <= p.count(); ++pos)
        if (p.at(pos)[1] == m) blocks[int(p.at(pos)[2])].insert(int(p.at(pos)[3]));
    std::vector<Block> out;
    for (auto& [b, set] : blocks) out.push_back(set);
    return out;
}

// How often each pair of treatments shares a block.
std::map<std::pair<int, int>, int> concurrences(const PlotRecords& p, int replicates) {
    std::map<std::pair<int, int>, int> n;
    for (int m = 1; m <= replicates; ++m)
        for (const Block& b : blocksOf(p, m))
            for (int x : b)
                for (int y : b)
                    if (x < y) ++n[{x, y}];
    return n;
}

// Every replicate's blocks partition the treatments, with k plots per block; records are in the
// order replicate, block, plot and numbered 1 to N.
void expectResolvable(const LatticeDesign& d, const PlotRecords& p) {
    ASSERT_EQ(p.count(), d.plots());
    long long pos = 0;
    for (int m = 1; m <= d.Num_Rep_Lat; ++m)
        for (int b = 1; b <= d.Num_Blocos; ++b)
            for (int j = 1; j <= d.Tam_Bloco; ++j) {
                ++pos;
                EXPECT_EQ(p.at(pos)[0], double(pos));
                EXPECT_EQ(p.at(pos)[1], double(m));
                EXPECT_EQ(p.at(pos)[2], double(b));
            }
    for (int m = 1; m <= d.Num_Rep_Lat; ++m) {
        std::set<int> all;
        for (const Block& b : blocksOf(p, m)) {
            EXPECT_EQ(b.size(), std::size_t(d.Tam_Bloco)) << "replicate " << m;
            all.insert(b.begin(), b.end());
        }
        EXPECT_EQ(all.size(), std::size_t(d.Num_Trat())) << "replicate " << m;
        EXPECT_EQ(*all.begin(), 1);
        EXPECT_EQ(*all.rbegin(), d.Num_Trat());
    }
}

} // namespace

TEST(LatticeNumbers, PrimesPowersAndRoots) {
    for (int n : {1, 2, 3, 5, 7, 11, 13, 97}) EXPECT_TRUE(E_Primo(n)) << n;
    for (int n : {4, 6, 8, 9, 10, 12, 15, 25, 49}) EXPECT_FALSE(E_Primo(n)) << n;

    struct Power { int n, p, e; bool is; };
    for (const Power& c : {Power{4, 2, 2, true}, Power{8, 2, 3, true}, Power{9, 3, 2, true}, Power{16, 2, 4, true},
                           Power{27, 3, 3, true}, Power{7, 7, 1, true}, Power{6, 0, 0, false}, Power{12, 0, 0, false},
                           Power{10, 0, 0, false}}) {
        int p = 0, e = 0;
        EXPECT_EQ(Potencia_Primo(c.n, p, e), c.is) << c.n;
        if (c.is) {
            EXPECT_EQ(p, c.p) << c.n;
            EXPECT_EQ(e, c.e) << c.n;
        }
    }
    // Smallest primitive roots (hand-checked: 3 has order 6 modulo 7, 2 has order 10 modulo 11).
    const std::map<int, int> roots{{2, 1}, {3, 2}, {5, 2}, {7, 3}, {11, 2}, {13, 2}, {17, 3}, {23, 5}};
    for (const auto& [p, g] : roots) EXPECT_EQ(Raiz_Primitiva(p, p), g) << p;
    EXPECT_EQ(Potencia_Mod(3, 4, 5), 1);
    EXPECT_EQ(Potencia_Mod(2, 10, 1000), 24);
    EXPECT_EQ(Soma_Mod(4, 3, 5), 2);
}

TEST(LatticeGenerator, ThreeByThreeBlocksAndBalance) {
    const LatticeDesign d = lattice(4, 3, 3);
    const LatticeLayout l = generateLattice(d);
    EXPECT_TRUE(l.warnings.isEmpty());
    expectResolvable(d, l.plots);
    EXPECT_EQ(blocksOf(l.plots, 1), (std::vector<Block>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    EXPECT_EQ(blocksOf(l.plots, 2), (std::vector<Block>{{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}));
    EXPECT_EQ(blocksOf(l.plots, 3), (std::vector<Block>{{1, 6, 8}, {2, 4, 9}, {3, 5, 7}}));
    // Block 1 of replicate 3 lists its treatments by row of the base array: 1, 6, 8.
    EXPECT_EQ(l.plots.at(19)[3], 1.0);
    EXPECT_EQ(l.plots.at(20)[3], 6.0);
    EXPECT_EQ(l.plots.at(21)[3], 8.0);
    const auto n = concurrences(l.plots, 4);
    EXPECT_EQ(n.size(), 36u);
    for (const auto& [pair, times] : n) EXPECT_EQ(times, 1) << pair.first << "," << pair.second;
}

TEST(LatticeGenerator, PrimeSquaresAreBalancedOverKPlusOneReplicates) {
    for (int k : {2, 5, 7, 11}) {
        const LatticeDesign d = lattice(k + 1, k, k);
        const LatticeLayout l = generateLattice(d);
        EXPECT_TRUE(l.warnings.isEmpty());
        expectResolvable(d, l.plots);
        const auto n = concurrences(l.plots, k + 1);
        EXPECT_EQ(n.size(), std::size_t(k * k * (k * k - 1) / 2)) << k;
        for (const auto& [pair, times] : n) EXPECT_EQ(times, 1) << k << ": " << pair.first << "," << pair.second;
    }
    // k = 2: replicate 3 has blocks {1,4} and {2,3}.
    EXPECT_EQ(blocksOf(generateLattice(lattice(3, 2, 2)).plots, 3), (std::vector<Block>{{1, 4}, {2, 3}}));
    // k = 5: replicate m takes in row i the column j with 2^(m−3)·x_i + x_j ≡ b − 1 (mod 5),
    // x = (0, 1, 2, 4, 3); replicate 7 repeats replicate 3.
    const LatticeDesign d5 = lattice(7, 5, 5);
    const LatticeLayout l5 = generateLattice(d5);
    const int x[] = {0, 1, 2, 4, 3};
    const int mult[] = {1, 2, 4, 3, 1};
    for (int m = 3; m <= 7; ++m)
        for (int b = 1; b <= 5; ++b)
            for (int i = 1; i <= 5; ++i) {
                int j = 1;
                while ((mult[m - 3] * x[i - 1] + x[j - 1]) % 5 != b - 1) ++j;
                EXPECT_EQ(l5.plots.at((m - 1) * 25 + (b - 1) * 5 + i)[3], double((i - 1) * 5 + j)) << m << " " << b << " " << i;
            }
}

TEST(LatticeGenerator, OtherSquaresAndTheirWarnings) {
    // 4 x 4 from the group of pairs: the first three replicates are orthogonal.
    {
        const LatticeDesign d = lattice(3, 4, 4);
        const LatticeLayout l = generateLattice(d);
        expectResolvable(d, l.plots);
        for (const auto& [pair, times] : concurrences(l.plots, 3)) EXPECT_EQ(times, 1);
        // Pairs (u, w) of 0..1: element i + element j gives symbol w + 2u; row 1 lists 0..3.
        EXPECT_EQ(blocksOf(l.plots, 3), (std::vector<Block>{{1, 6, 11, 16}, {2, 5, 12, 15}, {3, 8, 9, 14}, {4, 7, 10, 13}}));
    }
    // 6 x 6: both warnings when replicate 4 is set up, and all 144 records.
    {
        const LatticeDesign d = lattice(4, 6, 6);
        const LatticeLayout l = generateLattice(d);
        expectResolvable(d, l.plots);
        ASSERT_EQ(l.warnings.size(), 3);
        EXPECT_TRUE(l.warnings[0].contains(QStringLiteral("números não primos-produtos de primos")));
        EXPECT_TRUE(l.warnings[1].contains(QStringLiteral("látice 6x6 é impossível")));
        EXPECT_EQ(l.warnings[1].split('\n').size(), 3);
        EXPECT_EQ(l.warnings[2], repeatedPairsWarning(36));
        for (const auto& [pair, times] : concurrences(l.plots, 3)) EXPECT_EQ(times, 1);
    }
    // 9 x 9 takes the cyclic squares: replicate 3 has shift 1.
    {
        const LatticeDesign d = lattice(3, 9, 9);
        const LatticeLayout l = generateLattice(d);
        expectResolvable(d, l.plots);
        EXPECT_TRUE(l.warnings.isEmpty());
        for (int b = 1; b <= 9; ++b)
            for (int i = 1; i <= 9; ++i)
                EXPECT_EQ(l.plots.at(2 * 81 + (b - 1) * 9 + i)[3], double((i - 1) * 9 + (i - 1 + b - 1) % 9 + 1));
    }
}

// The cyclic squares of a block size k >= 8 that is not prime keep every pair of treatments apart
// up to replicate p + 1, p the smallest prime dividing k; one replicate more and pairs meet twice
// (counts from tests/designs/data/design_oracle.py). The warnings say so: for k no prime power
// (10, 12, 15, 100) the one on cyclic squares, for a prime power the one on Galois fields, each
// with the number of first replicates that keep the pairs apart, and then the count of the pairs;
// none while the pairs stay apart.
TEST(LatticeGenerator, WarningsOfCyclicSquaresSayWhatIsTrue) {
    const auto potencias = [](int n) {
        return QStringLiteral("Aviso: Devido às dificuldades dos Campos de Galois, os\n"
                              "algoritmos para obter mais de %1 repetições ortogonais em potências de primo\n"
                              "não foram ainda implementados. Assim, o plano experimental é ótimo com as %1\n"
                              "primeiras repetições e sub-ótimo se forem consideradas as demais repetições!")
            .arg(n);
    };
    const QString ciclicos = QStringLiteral("Aviso: %1 não é potência de primo, e a construção usada para este látice (quadrados\n"
                                            "latinos cíclicos) mantém ortogonais só as %2 primeiras repetições; nas demais, alguns\n"
                                            "pares de tratamentos se encontram em mais de um bloco.");
    struct Case {
        int r, k;
        QString first;    // the generator's own warning, empty when none
        long long pairs;  // pairs meeting more than once
    };
    const Case cases[] = {
        {3, 10, {}, 0},   {4, 10, ciclicos.arg(10).arg(3), 50},    {5, 10, ciclicos.arg(10).arg(3), 100},
        {3, 12, {}, 0},   {4, 12, ciclicos.arg(12).arg(3), 72},    {4, 15, {}, 0},
        {5, 15, ciclicos.arg(15).arg(4), 225},                     {3, 100, {}, 0},
        {4, 100, ciclicos.arg(100).arg(3), 5000},                  {4, 8, potencias(3), 32},
        {5, 8, potencias(3), 64},                                  {6, 25, {}, 0},
        {7, 25, potencias(6), 1250},                               {4, 9, {}, 0},
        {5, 9, potencias(4), 81},                                  {6, 27, potencias(4), 1458},
    };
    for (const Case& c : cases) {
        const LatticeDesign d = lattice(c.r, c.k, c.k);
        const LatticeLayout l = generateLattice(d);
        ASSERT_EQ(l.warnings.size(), int(!c.first.isEmpty()) + int(c.pairs > 0)) << c.r << " " << c.k;
        if (!c.first.isEmpty()) {
            EXPECT_EQ(l.warnings[0], c.first) << c.r << " " << c.k;
        }
        if (c.pairs > 0) {
            EXPECT_EQ(l.warnings.back(), repeatedPairsWarning(c.pairs)) << c.r << " " << c.k;
        }
        EXPECT_EQ(pairsMeetingMoreThanOnce(l.plots, d.Num_Trat(), c.k), c.pairs) << c.r << " " << c.k;
        for (const QString& w : l.warnings) EXPECT_FALSE(w.contains(QStringLiteral("impossível"))) << c.r << " " << c.k;
    }
}

TEST(LatticeGenerator, RectangularArrangementsByCyclicShifts) {
    const LatticeDesign d = lattice(3, 3, 2);
    const LatticeLayout l = generateLattice(d);
    expectResolvable(d, l.plots);
    EXPECT_EQ(blocksOf(l.plots, 1), (std::vector<Block>{{1, 4}, {2, 5}, {3, 6}}));
    // Column 2 moves one row further each replicate.
    EXPECT_EQ(blocksOf(l.plots, 2), (std::vector<Block>{{1, 5}, {2, 6}, {3, 4}}));
    EXPECT_EQ(blocksOf(l.plots, 3), (std::vector<Block>{{1, 6}, {2, 4}, {3, 5}}));
    // With s = 5, k = 3 no pair meets twice over the first replicates.
    const LatticeDesign d53 = lattice(3, 5, 3);
    const LatticeLayout l53 = generateLattice(d53);
    expectResolvable(d53, l53.plots);
    for (const auto& [pair, times] : concurrences(l53.plots, 3)) EXPECT_LE(times, 1);
    // k > s gives no records.
    EXPECT_EQ(generateLattice(lattice(2, 2, 3)).plots.count(), 0);
}

// The permutation comes from tests/designs/data/design_oracle.py (its own MT19937 and
// Fisher-Yates): for seed 2718 and v = 16, treatment t becomes label[t].
TEST(LatticeRandomisation, TreatmentsFollowAFisherYatesPermutation) {
    const LatticeDesign d = lattice(2, 4, 4);
    LatticeLayout l = generateLattice(d);
    const PlotRecords before = l.plots;
    Random rng;
    rng.seed(2718);
    Casualiza_Tratamentos(l.plots, 16, rng);
    const int label[] = {0, 7, 10, 12, 3, 15, 13, 1, 5, 9, 4, 11, 14, 8, 16, 6, 2};
    for (long long pos = 1; pos <= l.plots.count(); ++pos) {
        EXPECT_EQ(l.plots.at(pos)[3], double(label[int(before.at(pos)[3])])) << pos;
        EXPECT_EQ(l.plots.at(pos)[1], before.at(pos)[1]);
        EXPECT_EQ(l.plots.at(pos)[2], before.at(pos)[2]);
    }
    expectResolvable(d, l.plots);
    std::map<int, int> times;
    for (long long pos = 1; pos <= l.plots.count(); ++pos) ++times[int(l.plots.at(pos)[3])];
    for (const auto& [t, n] : times) EXPECT_EQ(n, 2) << t;
}

// Every relabelling of four treatments is equally likely: over 24000 seeds each of the 24 is
// seen about 1000 times (bound: R qchisq(1 - 1e-6, 23) = 70.55).
TEST(LatticeRandomisation, EveryRelabellingOfFourTreatmentsIsEquallyLikely) {
    const LatticeLayout l = generateLattice(lattice(2, 2, 2));
    constexpr int kTrials = 24000;
    std::map<std::vector<int>, int> counts;
    for (int seed = 1; seed <= kTrials; ++seed) {
        PlotRecords p = l.plots;
        Random rng;
        rng.seed(static_cast<std::uint32_t>(seed));
        Casualiza_Tratamentos(p, 4, rng);
        // Replicate 1 lists treatments 1 to 4 in order: what each became.
        ++counts[{int(p.at(1)[3]), int(p.at(2)[3]), int(p.at(3)[3]), int(p.at(4)[3])}];
    }
    EXPECT_EQ(counts.size(), 24u);
    double x2 = 0;
    for (const auto& [order, n] : counts) x2 += (n - kTrials / 24.0) * (n - kTrials / 24.0) / (kTrials / 24.0);
    EXPECT_LT(x2, 70.55);
}

// Pairs of treatments meeting in more than one block: counts from
// tests/designs/data/design_oracle.py, which builds the plans on its own.
TEST(LatticeConcurrence, PairsMeetingMoreThanOnceAreCountedAndWarnedAbout) {
    struct Case {
        int r, s, k;
        long long pairs;
    };
    const Case cases[] = {
        {4, 8, 8, 32},  {4, 12, 12, 72}, {4, 6, 6, 36}, {4, 10, 10, 50}, {6, 9, 9, 162}, {5, 3, 3, 9},
        {7, 5, 5, 50},  {4, 2, 2, 2},    {3, 4, 3, 4},  {5, 4, 4, 0},    {3, 9, 9, 0},   {4, 5, 3, 0},
        {3, 3, 2, 0},
    };
    for (const Case& c : cases) {
        const LatticeDesign d = lattice(c.r, c.s, c.k);
        const LatticeLayout l = generateLattice(d);
        EXPECT_EQ(pairsMeetingMoreThanOnce(l.plots, d.Num_Trat(), c.k), c.pairs) << c.r << " " << c.s << " " << c.k;
        EXPECT_EQ(l.warnings.contains(repeatedPairsWarning(c.pairs)), c.pairs > 0) << c.r << " " << c.s << " " << c.k;
        // The count is the same after the treatments are relabelled at random.
        PlotRecords shuffled = l.plots;
        Random rng;
        rng.seed(static_cast<std::uint32_t>(c.r * 1000 + c.k));
        Casualiza_Tratamentos(shuffled, d.Num_Trat(), rng);
        EXPECT_EQ(pairsMeetingMoreThanOnce(shuffled, d.Num_Trat(), c.k), c.pairs);
    }
    EXPECT_EQ(repeatedPairsWarning(32),
              QStringLiteral("Aviso: 32 pares de tratamentos se encontram em mais de um bloco.\n"
                             "Num látice nenhum par de tratamentos se encontra mais de uma vez: este plano não é um\n"
                             "látice, e analisá-lo como látice estaria errado."));
    EXPECT_TRUE(repeatedPairsWarning(1).startsWith(QStringLiteral("Aviso: 1 par de tratamentos se encontra em mais")));
}

// Where pairs first meet again, square and rectangular (first replicates keeping every pair apart
// and pair counts from tests/designs/data/design_oracle.py). Rectangular arrangements of more
// than k + 1 replicates need not repeat a pair (s = 5, k = 2, r = 5; s = 7, k = 5, r = 7).
TEST(LatticeConcurrence, TheFirstReplicateWherePairsMeetAgainIsFound) {
    struct Case {
        int r, s, k;
        long long pairs;
        int apart;   // first replicates keeping every pair apart
    };
    const Case cases[] = {
        {4, 5, 2, 0, 4},     {5, 5, 2, 0, 5},      {6, 5, 2, 5, 5},     {7, 7, 5, 0, 7},
        {8, 7, 5, 70, 7},    {4, 4, 3, 8, 2},      {4, 8, 8, 32, 3},    {5, 9, 9, 81, 4},
        {5, 16, 16, 256, 3}, {7, 25, 25, 1250, 6}, {4, 6, 6, 36, 3},    {6, 4, 4, 24, 5},
        {5, 3, 3, 9, 4},     {5, 15, 15, 225, 4},
    };
    for (const Case& c : cases) {
        const LatticeDesign d = lattice(c.r, c.s, c.k);
        const LatticeLayout l = generateLattice(d);
        const PairMeetings m = pairMeetings(l.plots, d.Num_Trat(), c.k);
        EXPECT_EQ(m.repeatedPairs, c.pairs) << c.r << " " << c.s << " " << c.k;
        EXPECT_EQ(m.firstReplicateRepeating, c.apart < c.r ? c.apart + 1 : 0) << c.r << " " << c.s << " " << c.k;
        EXPECT_EQ(l.warnings.isEmpty(), c.pairs == 0) << c.r << " " << c.s << " " << c.k;
    }
}

TEST(LatticeConcurrence, PrimeSquaresOfAtMostKPlusOneReplicatesNeverWarn) {
    for (int k : {2, 3, 5, 7, 11, 13, 17, 19, 23})
        for (int r = 1; r <= k + 1; ++r) {
            const LatticeLayout l = generateLattice(lattice(r, k, k));
            EXPECT_TRUE(l.warnings.isEmpty()) << "k " << k << " r " << r;
            EXPECT_EQ(pairsMeetingMoreThanOnce(l.plots, static_cast<long long>(k) * k, k), 0);
        }
    // One replicate more repeats the third: every pair of its blocks meets twice.
    EXPECT_EQ(pairsMeetingMoreThanOnce(generateLattice(lattice(7, 5, 5)).plots, 25, 5), 50);
}

TEST(LatticeFieldBook, PagesAndRowsByteForByte) {
    const LatticeDesign d = lattice(2, 3, 3);
    const LatticeLayout l = generateLattice(d);
    DataTable t;
    createLatticeTable(t);
    ASSERT_EQ(t.fieldCount(), 4);
    EXPECT_EQ(t.field(1).name, QStringLiteral("Repeticoes"));
    writePlots(t, l.plots);
    StringReportSink out;
    Relatorio_LAT(t, QStringLiteral("/dados/latice.bdt"), out);

    const std::string rule = std::string(80, '-') + "\r\n";
    const std::string header = "                                      Variáveis\r\n"
                               "Parcela Repetição Blocos Tratamento    1      2      3      4      5      6   \r\n" +
                               rule;
    const std::string cells = "|      |      |      |      |      |      |\r\n" + rule;
    std::string expected = "\r\n\r\n\r\nArquivo: /dados/latice.bdt\r\n"
                           "\r\n\r\n\r\nPlantio (implementação) em __/__/____  Colheita (resultados) em __/__/____\r\n"
                           "\r\n\r\n\r\n" +
                           header;
    // Replicate 1: rows of the base array; replicate 2: its columns.
    const int treatments[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 4, 7, 2, 5, 8, 3, 6, 9};
    char line[64];
    for (int n = 1; n <= 18; ++n) {
        std::snprintf(line, sizeof line, "%7d %5d %6d %10d ", n, (n - 1) / 9 + 1, (n - 1) % 9 / 3 + 1, treatments[n - 1]);
        expected += line + cells;
        if (n == 15) expected += "\r\n\r\n" + header;
    }
    EXPECT_EQ(out.text(), expected);
}
