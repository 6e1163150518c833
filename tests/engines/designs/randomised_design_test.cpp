#include "engines/designs/randomised_design.h"
#include "data/bdt_file.h"
#include "data/data_table.h"
#include "numerics/report_sink.h"
#include "services/random.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>

using namespace quorel;
using namespace quorel::designs;

namespace {

RandomisedDesign design(bool dic, int reps, int plotFactors, std::vector<int> levels, int first = 1) {
    RandomisedDesign d;
    d.dic = dic;
    d.Num_Rep = reps;
    d.Num_FP = plotFactors;
    d.Num_FS = static_cast<int>(levels.size()) - plotFactors;
    d.Parcela_Inicial = first;
    d.Niveis_Fator = std::move(levels);
    for (std::size_t i = 0; i < d.Niveis_Fator.size(); ++i) d.Nome_Fator.push_back(QStringLiteral("F%1").arg(i + 1));
    return d;
}

// The codes of a record (repetition or block, then the factor levels), without the plot number.
std::vector<double> codes(const PlotRecords& p, long long pos) {
    return std::vector<double>(p.at(pos) + 1, p.at(pos) + p.width());
}

std::multiset<std::vector<double>> allCodes(const PlotRecords& p) {
    std::multiset<std::vector<double>> out;
    for (long long k = 1; k <= p.count(); ++k) out.insert(codes(p, k));
    return out;
}

// The systematic plot number each position holds after a randomisation (the randomisations
// move whole records and leave the numbering to numberPlots).
std::vector<int> carried(const PlotRecords& p) {
    std::vector<int> out;
    for (long long k = 1; k <= p.count(); ++k) out.push_back(int(p.at(k)[0]));
    return out;
}

// Chi-square statistic of the counts of the 24 orders of four units against equal frequencies,
// with the number of orders seen.
std::pair<double, std::size_t> chiSquareOfOrders(const std::map<std::vector<int>, int>& counts, int trials) {
    const double expected = trials / 24.0;
    double x2 = 0;
    for (const auto& [order, n] : counts) x2 += (n - expected) * (n - expected) / expected;
    x2 += double(24 - counts.size()) * expected;   // orders never seen
    return {x2, counts.size()};
}

} // namespace

TEST(RandomisedDesignLayout, SystematicOrderCountsLikeAnOdometer) {
    // 2 repetitions of one factor with 3 levels.
    const PlotRecords one = Gera_Parcelas(design(true, 2, 1, {3}));
    const std::vector<std::vector<double>> expected{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
    ASSERT_EQ(one.count(), 6);
    for (long long k = 1; k <= 6; ++k) {
        EXPECT_EQ(one.at(k)[0], double(k));
        EXPECT_EQ(codes(one, k), expected[std::size_t(k - 1)]) << k;
    }

    // 3 blocks, plot factors of 2 and 3 levels, a subplot factor of 2 levels: position
    // (r−1)·T + (p−1)·S + s, the last factor fastest.
    const RandomisedDesign d = design(false, 3, 2, {2, 3, 2});
    const PlotRecords p = Gera_Parcelas(d);
    ASSERT_EQ(d.plotCombinations(), 6);
    ASSERT_EQ(d.subplotCombinations(), 2);
    ASSERT_EQ(p.count(), 36);
    long long pos = 0;
    for (int r = 1; r <= 3; ++r)
        for (int a = 1; a <= 2; ++a)
            for (int b = 1; b <= 3; ++b)
                for (int c = 1; c <= 2; ++c) EXPECT_EQ(codes(p, ++pos), (std::vector<double>{double(r), double(a), double(b), double(c)}));
}

TEST(RandomisedDesignLayout, PlotNumbersRunFromTheFirstPlot) {
    PlotRecords p = Gera_Parcelas(design(true, 2, 1, {3}));
    numberPlots(p, 101);
    for (long long k = 1; k <= 6; ++k) EXPECT_EQ(p.at(k)[0], 100.0 + double(k));
}

TEST(RandomisedDesignRandomisation, BlocksKeepTheirPlacesAndHoldEveryCombinationOnce) {
    for (std::uint32_t seed : {1u, 2u, 99u, 12345u}) {
        Random rng;
        rng.seed(seed);
        const RandomisedDesign d = design(false, 4, 2, {3, 2});
        PlotRecords p = Gera_Parcelas(d);
        Casualiza_DBC(p, d, rng);
        const long long T = d.combinations();
        for (int b = 1; b <= 4; ++b) {
            std::set<std::vector<double>> seen;
            for (long long i = 1; i <= T; ++i) {
                const std::vector<double> c = codes(p, (b - 1) * T + i);
                EXPECT_EQ(c[0], double(b));
                seen.insert(std::vector<double>(c.begin() + 1, c.end()));
            }
            EXPECT_EQ(seen.size(), std::size_t(T)) << "block " << b << " seed " << seed;
        }
    }
}

TEST(RandomisedDesignRandomisation, CompletelyRandomisedIsAPermutationOfTheRecords) {
    Random rng;
    rng.seed(2024);
    const RandomisedDesign d = design(true, 3, 1, {4});
    PlotRecords p = Gera_Parcelas(d);
    const auto before = allCodes(p);
    Casualiza_DIC(p, d, rng);
    // Repetition numbers travel with their records: the pairs (repetition, level) are the same.
    EXPECT_EQ(allCodes(p), before);
    std::map<double, int> perLevel;
    for (long long k = 1; k <= p.count(); ++k) ++perLevel[p.at(k)[2]];
    for (const auto& [level, n] : perLevel) EXPECT_EQ(n, 3) << level;
    EXPECT_EQ(perLevel.size(), 4u);
}

TEST(RandomisedDesignRandomisation, WholePlotsStayTogether) {
    for (bool dic : {true, false}) {
        for (std::uint32_t seed : {3u, 77u, 4096u}) {
            Random rng;
            rng.seed(seed);
            const RandomisedDesign d = design(dic, 3, 1, {3, 2, 2});   // P = 3, S = 4
            PlotRecords p = Gera_Parcelas(d);
            const auto before = allCodes(p);
            if (dic)
                Casualiza_DIC(p, d, rng);
            else
                Casualiza_DBC(p, d, rng);
            EXPECT_EQ(allCodes(p), before);
            const long long S = d.subplotCombinations(), T = d.combinations();
            for (long long w = 0; w < p.count() / S; ++w) {
                const std::vector<double> head = codes(p, w * S + 1);
                std::set<std::vector<double>> sub;
                for (long long s = 1; s <= S; ++s) {
                    const std::vector<double> c = codes(p, w * S + s);
                    EXPECT_EQ(c[0], head[0]);
                    EXPECT_EQ(c[1], head[1]);
                    sub.insert({c[2], c[3]});
                }
                EXPECT_EQ(sub.size(), std::size_t(S));
                // In blocks a whole plot never leaves its block.
                if (!dic) {
                    EXPECT_EQ(head[0], double(w * S / T + 1));
                }
            }
        }
    }
}

// Expected layouts from tests/engines/designs/data/design_oracle.py: its own MT19937, the draws
// Random(n) = (u32·n) >> 32 and Random64(n) from two outputs, and the Fisher-Yates shuffle.
TEST(RandomisedDesignRandomisation, SeededLayoutsAreThoseOfTheFisherYatesDraws) {
    struct Case {
        const char* what;
        RandomisedDesign d;
        std::uint32_t seed;
        std::vector<int> carried;
    };
    const Case cases[] = {
        {"DIC", design(true, 2, 1, {4}), 11, {2, 1, 3, 7, 6, 5, 8, 4}},
        {"DBC", design(false, 2, 1, {3}), 5, {1, 2, 3, 6, 4, 5}},
        {"DIC with subplots", design(true, 2, 1, {2, 3}), 31, {9, 8, 7, 6, 5, 4, 1, 3, 2, 11, 10, 12}},
        {"DBC with subplots", design(false, 2, 1, {3, 2}), 8, {5, 6, 4, 3, 2, 1, 12, 11, 7, 8, 10, 9}},
    };
    for (const Case& c : cases) {
        const PlotRecords systematic = Gera_Parcelas(c.d);
        PlotRecords p = systematic;
        Random rng;
        rng.seed(c.seed);
        if (c.d.dic)
            Casualiza_DIC(p, c.d, rng);
        else
            Casualiza_DBC(p, c.d, rng);
        EXPECT_EQ(carried(p), c.carried) << c.what;
        // Whole records move: each position holds the codes of the systematic record it carries.
        for (long long k = 1; k <= p.count(); ++k) EXPECT_EQ(codes(p, k), codes(systematic, p.at(k)[0])) << c.what << " " << k;
    }
}

// Every order of four units is equally likely: over 24000 seeds each of the 24 orders is seen
// about 1000 times. The bound is the chi-square quantile of 23 degrees of freedom at 1 - 1e-6
// (R: qchisq(1 - 1e-6, 23) = 70.55); the draws over the whole range gave orders from 1.6 % to
// 7.8 %, a statistic in the thousands.
TEST(RandomisedDesignRandomisation, EveryOrderOfFourUnitsIsEquallyLikely) {
    constexpr int kTrials = 24000;
    struct Case {
        const char* what;
        RandomisedDesign d;
        long long first, size;   // the four units: their first position and their size
    };
    const Case cases[] = {
        {"DIC, four plots", design(true, 1, 1, {4}), 1, 1},
        {"DIC, four plots in two repetitions", design(true, 2, 1, {2}), 1, 1},
        {"DBC, the first block of four", design(false, 2, 1, {4}), 1, 1},
        {"DBC, the second block of four", design(false, 2, 1, {4}), 5, 1},
        {"DIC, four whole plots of three subplots", design(true, 2, 1, {2, 3}), 1, 3},
        {"DBC, four whole plots of two subplots in a block", design(false, 1, 1, {4, 2}), 1, 2},
    };
    for (const Case& c : cases) {
        const PlotRecords systematic = Gera_Parcelas(c.d);
        std::map<std::vector<int>, int> counts;
        for (int seed = 1; seed <= kTrials; ++seed) {
            PlotRecords p = systematic;
            Random rng;
            rng.seed(static_cast<std::uint32_t>(seed));
            if (c.d.dic)
                Casualiza_DIC(p, c.d, rng);
            else
                Casualiza_DBC(p, c.d, rng);
            std::vector<int> order;
            for (long long u = 0; u < 4; ++u)
                order.push_back(int((p.at(c.first + u * c.size)[0] - double(c.first)) / double(c.size)));
            ++counts[order];
        }
        const auto [x2, seen] = chiSquareOfOrders(counts, kTrials);
        EXPECT_EQ(seen, 24u) << c.what;
        EXPECT_LT(x2, 70.55) << c.what;
    }
}

TEST(RandomisedDesignTable, TableFieldsAndSavedFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (bool dic : {true, false}) {
        RandomisedDesign d = design(dic, 2, 1, {3});
        d.Nome_Fator = {QStringLiteral("DOSE")};
        DataTable t;
        createDesignTable(t, d);
        ASSERT_EQ(t.fieldCount(), 3);
        EXPECT_EQ(t.field(0).name, QStringLiteral("Parcelas"));
        EXPECT_EQ(t.field(1).name, dic ? QStringLiteral("Repetições") : QStringLiteral("Blocos"));
        EXPECT_EQ(t.field(2).name, QStringLiteral("DOSE"));
        PlotRecords p = Gera_Parcelas(d);
        writePlots(t, p);
        numberPlots(p, 7);
        writePlots(t, p);   // over the records already there
        ASSERT_EQ(t.recordCount(), 6);
        // No file name: the fallback name in the given directory.
        const QString written = saveDesignTable(t, QString(), dir.path(), QStringLiteral("Planilha_Casualizada.fds"));
        EXPECT_EQ(written, dir.filePath(QStringLiteral("Planilha_Casualizada.fds")));
        DataTable back;
        loadBdtFile(back, written);
        ASSERT_EQ(back.recordCount(), 6);
        for (int r = 0; r < 6; ++r) {
            EXPECT_EQ(back.numberAt(r, 0), 7.0 + r);
            EXPECT_EQ(back.numberAt(r, 1), double(r / 3 + 1));
            EXPECT_EQ(back.numberAt(r, 2), double(r % 3 + 1));
        }
        EXPECT_FALSE(t.modified());
    }
}

namespace {

std::string ruleLine() { return std::string(80, '-') + "\r\n"; }

// Writes the systematic layout of d into a table and returns its field book.
std::string fieldBookOf(const RandomisedDesign& d, const QString& file) {
    DataTable t;
    createDesignTable(t, d);
    PlotRecords p = Gera_Parcelas(d);
    numberPlots(p, d.Parcela_Inicial);
    writePlots(t, p);
    StringReportSink out;
    Relatorio_Campo(t, d, file, out);
    return out.text();
}

} // namespace

TEST(RandomisedDesignFieldBook, CompletelyRandomisedLayoutByteForByte) {
    RandomisedDesign d = design(true, 2, 1, {3});
    d.Nome_Fator = {QStringLiteral("DOSE")};
    const std::string cells = "|      |      |      |      |      |      |      |      |\r\n";
    std::string expected = "\r\n\r\n\r\n"
                           "Arquivo: /dados/ensaio.bdt\r\n"
                           "\r\n\r\n\r\n"
                           "Plantio em __/__/____  Colheita em __/__/____\r\n"
                           "\r\n\r\n\r\n"
                           "Codificação usada para os fatores da parcela ou da subparcela será:\r\n"
                           "DOSE: 1\r\n"
                           "\r\n\r\n\r\n"
                           "             Fatores                  Variáveis\r\n"
                           "Parcela  Rep.     1   1      2      3      4      5      6      7      8   \r\n" +
                           ruleLine();
    const char* rows[] = {"      1     1     1 ", "      2     1     2 ", "      3     1     3 ",
                          "      4     2     1 ", "      5     2     2 ", "      6     2     3 "};
    for (const char* r : rows) expected += r + cells + ruleLine();
    EXPECT_EQ(fieldBookOf(d, QStringLiteral("/dados/ensaio.bdt")), expected);
}

TEST(RandomisedDesignFieldBook, BlocksWithSevenFactorsHaveFourCells) {
    RandomisedDesign d = design(false, 1, 4, {2, 2, 2, 2, 2, 2, 2}, 9);
    d.Nome_Fator = {"A", "B", "C", "D", "E", "G", "H"};
    const std::string text = fieldBookOf(d, QStringLiteral("x.bdt"));
    EXPECT_NE(text.find("A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\nG: 6\r\nH: 7\r\n"), std::string::npos);
    const std::string header = "Parcela Bloco     1     2     3     4     5     6     7   1      2      3      4   \r\n";
    EXPECT_NE(text.find(header), std::string::npos);
    // The first plot, numbered 9: every level 1 in block 1.
    const std::string row = "      9     1     1     1     1     1     1     1     1 |      |      |      |      |\r\n";
    EXPECT_NE(text.find(row), std::string::npos);
    // Each factor number of the header stands above the last digit of its level codes.
    const std::size_t h = text.find(header), r = text.find(row);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(text[h + 13 + 6 * i - 1], char('0' + i));
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(text[r + 13 + 6 * i - 1], '1');
}

TEST(RandomisedDesignFieldBook, HeaderRepeatsAfterPlot15AndEvery30) {
    RandomisedDesign d = design(true, 2, 1, {23});   // 46 plots
    const std::string text = fieldBookOf(d, QStringLiteral("p.bdt"));
    const std::string title = "             Fatores                  Variáveis\r\n";
    std::vector<std::size_t> at;
    for (std::size_t pos = text.find(title); pos != std::string::npos; pos = text.find(title, pos + 1)) at.push_back(pos);
    ASSERT_EQ(at.size(), 3u);
    // Page breaks: two blank lines after the rule of plots 15 and 45.
    const std::string after15 = "     15     1    15 ";
    const std::size_t p15 = text.find(after15);
    ASSERT_NE(p15, std::string::npos);
    EXPECT_LT(p15, at[1]);
    EXPECT_GT(text.find("     16     1    16 "), at[1]);
    EXPECT_EQ(text.substr(at[1] - 86, 86), ruleLine() + "\r\n\r\n");
    EXPECT_LT(text.find("     45     2    22 "), at[2]);
    EXPECT_GT(text.find("     46     2    23 "), at[2]);
    EXPECT_EQ(text.substr(text.size() - 82), ruleLine());
}
