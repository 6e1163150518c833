// Class tables worked by hand.
#include "engines/descriptive/frequency_distribution.h"
#include "numerics/report_sink.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>

namespace quorel::desc {
namespace {

TEST(FrequencyDistribution, NumberOfClassesByRule) {
    struct { ClassRule rule; long long n; long double range, sd, manual; int want; } cases[] = {
        {ClassRule::Empirical, 2, 1, 1, 0, 1},     {ClassRule::Empirical, 5, 1, 1, 0, 2},
        {ClassRule::Empirical, 6, 1, 1, 0, 2},     {ClassRule::Empirical, 7, 1, 1, 0, 3},
        {ClassRule::Empirical, 100, 1, 1, 0, 10},  {ClassRule::Empirical, 101, 1, 1, 0, 10},
        {ClassRule::Empirical, 1000, 1, 1, 0, 15}, {ClassRule::Scott, 8, 10, 3, 0, 3},
        {ClassRule::Manual, 8, 1, 1, 3.5L, 4},     {ClassRule::Manual, 8, 1, 1, 2.5L, 2},
        {ClassRule::Manual, 8, 1, 1, 0, 1},        {ClassRule::Empirical, 50, 0, 0, 0, 1},
        {ClassRule::Scott, 50, 0, 0, 0, 1},        {ClassRule::Manual, 8, 1, 1, 1e12L, kMaxClasses},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberOfClasses(c.rule, c.n, c.range, c.sd, c.manual), c.want)
            << static_cast<int>(c.rule) << " n=" << c.n << " manual=" << static_cast<double>(c.manual);
}

// Each value counts in the class [LI, LS) that holds it, a value on a limit in the class above,
// whatever the order of the sample: 1..10 with 3.25 and 7.75 (n = 12, k = 3, c = 4.5, limits
// -1.25, 3.25, 7.75, 12.25) gives 3, 5 and 4.
TEST(FrequencyDistribution, ValuesOnTheLimitsInAnyOrder) {
    std::vector<long double> x = {10, 3.25L, 1, 9, 7.75L, 2, 8, 3, 7, 4, 6, 5};
    for (int order = 0; order < 3; ++order) {
        if (order == 1) std::sort(x.begin(), x.end());
        if (order == 2) std::reverse(x.begin(), x.end());
        const FrequencyTable t = frequencyTable(x, basicStatistics(x), ClassRule::Empirical, 0);
        ASSERT_EQ(t.k, 3);
        EXPECT_EQ(t.classes[1].LI, 3.25L);
        EXPECT_EQ(t.classes[2].LI, 7.75L);
        EXPECT_EQ(t.classes[0].FO, 3) << order;
        EXPECT_EQ(t.classes[1].FO, 5) << order;
        EXPECT_EQ(t.classes[2].FO, 4) << order;
    }
}

// 200 samples of decimals with 1 to 3 places at offsets up to 1e9 (many of them exactly on a class
// limit), in a typed number of classes from 2 to 12: each value's class is the whole part of its
// exact position (w - wmin)(k - 1)/(wmax - wmin) + 1/2, computed here on the whole numbers the
// decimals were typed from.
TEST(FrequencyDistribution, ClassesOfDecimalSamplesAreTheExactOnes) {
    std::mt19937_64 gen(4134);
    int naLimite = 0;
    for (int amostra = 0; amostra < 200; ++amostra) {
        const int casas = 1 + static_cast<int>(gen() % 3);
        long long escala = 1;
        for (int i = 0; i < casas; ++i) escala *= 10;
        const long long deslocamento = static_cast<long long>(std::pow(10.0, static_cast<double>(gen() % 10))) * escala;
        const long long passo = 1 + static_cast<long long>(gen() % 9), sinal = gen() % 4 == 0 ? -1 : 1;
        const int k = 2 + static_cast<int>(gen() % 11);
        std::vector<long long> w;
        for (int i = 0, n = 5 + static_cast<int>(gen() % 50); i < n; ++i)
            w.push_back(sinal * (deslocamento + passo * static_cast<long long>(gen() % 30)));
        const long long wMin = *std::min_element(w.begin(), w.end()), wMax = *std::max_element(w.begin(), w.end());
        if (wMin == wMax) continue;
        std::vector<long long> esperadas(static_cast<std::size_t>(k), 0);
        std::vector<long double> x;
        for (long long v : w) {
            const long long num = 2 * (v - wMin) * (k - 1) + (wMax - wMin), den = 2 * (wMax - wMin);
            naLimite += num % den == 0;
            ++esperadas[static_cast<std::size_t>(std::min<long long>(num / den, k - 1))];
            // The decimal typed, read as the data table holds it.
            std::string t = std::to_string(v < 0 ? -v : v);
            if (static_cast<int>(t.size()) <= casas) t.insert(0, static_cast<std::size_t>(casas + 1) - t.size(), '0');
            t.insert(t.size() - static_cast<std::size_t>(casas), ".");
            x.push_back(std::strtod(((v < 0 ? "-" : "") + t).c_str(), nullptr));
        }
        const FrequencyTable t = frequencyTable(x, basicStatistics(x), ClassRule::Manual, k);
        ASSERT_EQ(t.k, k);
        for (int j = 0; j < k; ++j)
            EXPECT_EQ(t.classes[static_cast<std::size_t>(j)].FO, esperadas[static_cast<std::size_t>(j)])
                << "sample " << amostra << " class " << j << " of " << k;
    }
    EXPECT_GT(naLimite, 50);
}

// With 19 decimals the limits, mid points and relative frequencies need more than their usual
// widths: each column widens to its widest number with a blank before it, and the heading and the
// rules widen with them (else "25" and "0.125..." ran together).
TEST(FrequencyDistribution, ColumnsWidenToTheirNumbers) {
    FrequencyTable t;
    t.k = 2;
    t.moda = 2;
    t.classes = {{1, 0.5L, 1.5L, 1, 25, 0.125L, 12.5L}, {1, 1.5L, 2.5L, 2, 175, 0.875L, 87.5L}};
    StringReportSink out;
    writeFrequencyTable(out, t, 19);
    const std::string text = out.text();
    const std::string B(103, '-'), E = "\r\n", sp = " ";
    const std::string table =
        B + E + "        Classes (i)" + std::string(34, ' ') + "Ponto médio X(i)" + std::string(7, ' ') + "FO(i)" +
        std::string(16, ' ') + "Fr(i)" + E + B + E +
        "[0.5000000000000000000; 1.5000000000000000000) 1.0000000000000000000" + std::string(11, ' ') + "25" + sp +
        "0.1250000000000000000" + E +
        "[1.5000000000000000000; 2.5000000000000000000) 2.0000000000000000000" + std::string(10, ' ') + "175" + sp +
        "0.8750000000000000000" + E + B + E + E;
    ASSERT_GE(text.size(), table.size());
    EXPECT_EQ(text.substr(text.size() - table.size()), table);
}

TEST(FrequencyDistribution, OneToTenInThreeClassesWithItsReport) {
    std::vector<long double> x(10);
    std::iota(x.begin(), x.end(), 1.0L);
    const FrequencyTable t = frequencyTable(x, basicStatistics(x), ClassRule::Empirical, 0);
    ASSERT_EQ(t.k, 3);
    EXPECT_EQ(t.classes[0].LI, -1.25L);
    EXPECT_EQ(t.classes[2].LS, 12.25L);
    EXPECT_EQ(t.classe_moda, 1);
    EXPECT_EQ(t.delta1, 1);
    EXPECT_EQ(t.delta2, 1);
    EXPECT_EQ(t.moda, 5.5L);
    StringReportSink out;
    writeFrequencyTable(out, t, 2);
    const std::string R(80, '-'), B(88, '-'), E = "\r\n";
    const std::string want =
        R + E + E + "      Distribuição de freqüências       " + E + E + R + E + E +
        "Número de classes:                                          3" + E +
        "Método empírico                    " + E +
        "Moda =                                                   5.50" + E +
        "Obs. Em distribuições multimodais apenas uma moda é calculada!" + E +
        "amplitude de classe  (c)  =                              4.50" + E + B + E +
        "        Classes (i)                          Ponto médio X(i)       FO(i)         Fr(i)" + E + B + E +
        "[             -1.25;               3.25)                1.00            3           0.30" + E +
        "[              3.25;               7.75)                5.50            4           0.40" + E +
        "[              7.75;              12.25)               10.00            3           0.30" + E + B + E + E;
    EXPECT_EQ(out.text(), want);
}

TEST(FrequencyDistribution, ModeAtAnEndAndSingleClasses) {
    const std::vector<long double> x = {0, 0, 0, 0, 10, 10, 10, 10, 10};
    const FrequencyTable t = frequencyTable(x, basicStatistics(x), ClassRule::Empirical, 0);
    ASSERT_EQ(t.k, 3);
    EXPECT_EQ(t.classes[0].FO, 4);
    EXPECT_EQ(t.classes[1].FO, 0);
    EXPECT_EQ(t.classes[2].FO, 5);
    EXPECT_EQ(t.classe_moda, 2);
    EXPECT_EQ(t.moda, 10);

    const std::vector<long double> fours = {4, 4, 4};
    const FrequencyTable one = frequencyTable(fours, basicStatistics(fours), ClassRule::Scott, 0);
    ASSERT_EQ(one.k, 1);
    EXPECT_NEAR(static_cast<double>(one.classes[0].LI), 3.8, 1e-15);
    EXPECT_NEAR(static_cast<double>(one.classes[0].LS), 4.2, 1e-15);
    EXPECT_EQ(one.classes[0].FO, 3);
    EXPECT_EQ(one.moda, 4);
    for (long double v : {0.0L, -2.0L}) {
        const std::vector<long double> same = {v, v};
        EXPECT_EQ(frequencyTable(same, basicStatistics(same), ClassRule::Empirical, 0).classes[0].FO, 2);
    }
    // Ties for the largest frequency go to the first class; the mode interpolates inside it.
    const std::vector<long double> y = {1, 2, 2, 3, 4, 5, 6, 6, 7, 8, 9};
    const FrequencyTable tie = frequencyTable(y, basicStatistics(y), ClassRule::Manual, 5);
    ASSERT_EQ(tie.k, 5);   // c = 2: [0,2) [2,4) [4,6) [6,8) [8,10)
    EXPECT_EQ(tie.classes[1].FO, 3);
    EXPECT_EQ(tie.classes[3].FO, 3);
    EXPECT_EQ(tie.classe_moda, 1);
    EXPECT_EQ(tie.moda, 2 + 2.0L * 2 / (2 + 1));
}

} // namespace
} // namespace quorel::desc
