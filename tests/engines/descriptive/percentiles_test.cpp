// Percentiles against R 4.2 quantile(): method 1 = type 4, 2 = type 3, 3 = type 1, 4 = type 6, 5 = type 2.
#include "engines/descriptive/percentiles.h"
#include "numerics/report_sink.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <cmath>
#include <numeric>
#include <random>
#include <span>
#include <string>

namespace quorel::desc {
namespace {

// The values of the rows, each rounded to one long double.
std::vector<long double> valuesOf(const std::vector<DoubledExtended>& rows) {
    std::vector<long double> v;
    for (const DoubledExtended& r : rows) v.push_back(r.value());
    return v;
}

TEST(Percentiles, ElevenValuesInStepsOfTwoAndAHalfAgainstR) {
    std::vector<long double> x = {3.1L, 4.7L, 1.2L, 8.8L, 5.5L, 2.9L, 7.3L, 6.6L, 9.4L, 0.5L, 4.4L};
    std::sort(x.begin(), x.end());
    struct { PercentileMethod m; std::vector<long double> want; } cases[] = {
        {PercentileMethod::WeightedNp, {0.5L, 0.5L, 0.5L, 0.57L, 0.7625L, 0.955L, 1.1475L, 1.54L, 2.0075L, 2.475L, 2.905L, 2.96L, 3.015L, 3.07L, 3.2625L, 3.62L, 3.9775L, 4.335L, 4.4675L, 4.55L, 4.6325L, 4.74L, 4.96L, 5.18L, 5.4L, 5.665L, 5.9675L, 6.27L, 6.5725L, 6.775L, 6.9675L, 7.16L, 7.4125L, 7.825L, 8.2375L, 8.65L, 8.905L, 9.07L, 9.235L, 9.4L}},
        {PercentileMethod::NearestNp, {0.5L, 0.5L, 0.5L, 0.5L, 0.5L, 1.2L, 1.2L, 1.2L, 1.2L, 2.9L, 2.9L, 2.9L, 3.1L, 3.1L, 3.1L, 3.1L, 4.4L, 4.4L, 4.4L, 4.7L, 4.7L, 4.7L, 4.7L, 5.5L, 5.5L, 5.5L, 5.5L, 6.6L, 6.6L, 6.6L, 7.3L, 7.3L, 7.3L, 7.3L, 8.8L, 8.8L, 8.8L, 8.8L, 9.4L, 9.4L}},
        {PercentileMethod::Empirical, {0.5L, 0.5L, 0.5L, 1.2L, 1.2L, 1.2L, 1.2L, 2.9L, 2.9L, 2.9L, 3.1L, 3.1L, 3.1L, 3.1L, 4.4L, 4.4L, 4.4L, 4.4L, 4.7L, 4.7L, 4.7L, 5.5L, 5.5L, 5.5L, 5.5L, 6.6L, 6.6L, 6.6L, 6.6L, 7.3L, 7.3L, 7.3L, 8.8L, 8.8L, 8.8L, 8.8L, 9.4L, 9.4L, 9.4L, 9.4L}},
        {PercentileMethod::WeightedN1p, {0.5L, 0.5L, 0.5L, 0.64L, 0.85L, 1.06L, 1.37L, 1.88L, 2.39L, 2.9L, 2.96L, 3.02L, 3.08L, 3.36L, 3.75L, 4.14L, 4.43L, 4.52L, 4.61L, 4.7L, 4.94L, 5.18L, 5.42L, 5.72L, 6.05L, 6.38L, 6.67L, 6.88L, 7.09L, 7.3L, 7.75L, 8.2L, 8.65L, 8.92L, 9.1L, 9.28L, 9.4L, 9.4L, 9.4L, 9.4L}},
        {PercentileMethod::EmpiricalAveraged, {0.5L, 0.5L, 0.5L, 1.2L, 1.2L, 1.2L, 1.2L, 2.9L, 2.9L, 2.9L, 3.1L, 3.1L, 3.1L, 3.1L, 4.4L, 4.4L, 4.4L, 4.4L, 4.7L, 4.7L, 4.7L, 5.5L, 5.5L, 5.5L, 5.5L, 6.6L, 6.6L, 6.6L, 6.6L, 7.3L, 7.3L, 7.3L, 8.8L, 8.8L, 8.8L, 8.8L, 9.4L, 9.4L, 9.4L, 9.4L}},
    };
    ASSERT_EQ(percentileLevels(40).size(), 40u);
    for (const auto& c : cases)
        for (int i = 0; i < 40; ++i)
            EXPECT_NEAR(static_cast<double>(percentile(x, i + 1, 40, c.m)), static_cast<double>(c.want[static_cast<std::size_t>(i)]), 1e-9)
                << "method " << static_cast<int>(c.m) << " row " << i + 1;
}

TEST(Percentiles, WholeAndHalfPositionsOfOneToTwenty) {
    std::vector<long double> x(20);
    std::iota(x.begin(), x.end(), 1.0L);
    for (int i = 1; i <= 19; ++i) {
        const auto q = [&](PercentileMethod m) { return static_cast<double>(percentile(x, i, 20, m)); };
        EXPECT_NEAR(q(PercentileMethod::WeightedNp), i, 1e-12);
        EXPECT_EQ(q(PercentileMethod::Empirical), i);
        EXPECT_EQ(q(PercentileMethod::EmpiricalAveraged), i + 0.5);
        EXPECT_NEAR(q(PercentileMethod::WeightedN1p), 1.05 * i, 1e-12);
    }
    for (auto m : {PercentileMethod::WeightedNp, PercentileMethod::Empirical, PercentileMethod::EmpiricalAveraged,
                   PercentileMethod::WeightedN1p})
        EXPECT_EQ(percentile(x, 20, 20, m), 20);
    // Ties of the nearest observation go to the even order statistic.
    EXPECT_EQ(percentile(x, 1, 40, PercentileMethod::NearestNp), 1);    // 0.5: j = 0
    EXPECT_EQ(percentile(x, 2, 40, PercentileMethod::NearestNp), 1);
    EXPECT_EQ(percentile(x, 3, 40, PercentileMethod::NearestNp), 2);    // 1.5: j = 1
    EXPECT_EQ(percentile(x, 39, 40, PercentileMethod::NearestNp), 20);  // 19.5: j = 19
    EXPECT_EQ(percentile(x, 40, 40, PercentileMethod::NearestNp), 20);
    // (n + 1)p below 1 gives the smallest value.
    EXPECT_EQ(percentile({1, 2, 3}, 1, 20, PercentileMethod::WeightedN1p), 1);
}

// Positions n i/rows on a whole number are whole numbers, though n * (i/rows) in floating point
// falls a rounding short of some (100 * 0.53 is 52.99999999999999999965, and R's quantile in
// double takes 7 % of 1:100 as just past 7): by the definitions on the exact positions, 1..100 in
// steps of 1 % has every position whole, so method 5 averages x(i) and x(i + 1) and method 3 takes
// x(i); so 75 values at 84 % (position 63) and 120 values at 52.5 % (position 63) average x(63)
// and x(64).
TEST(Percentiles, WholePositionsAreWholeExactly) {
    std::vector<long double> x(100);
    std::iota(x.begin(), x.end(), 1.0L);
    for (int i = 1; i < 100; ++i) {
        EXPECT_EQ(percentile(x, i, 100, PercentileMethod::EmpiricalAveraged), i + 0.5L) << i;
        EXPECT_EQ(percentile(x, i, 100, PercentileMethod::Empirical), i) << i;
    }
    const std::vector<DoubledExtended> linhas = percentiles(x, PercentileMethod::EmpiricalAveraged, 100);
    EXPECT_EQ(linhas[52].value(), 53.5L);
    x.resize(75);
    EXPECT_EQ(percentile(x, 84, 100, PercentileMethod::EmpiricalAveraged), 63.5L);
    x.resize(120);
    std::iota(x.begin(), x.end(), 1.0L);
    EXPECT_EQ(percentile(x, 21, 40, PercentileMethod::EmpiricalAveraged), 63.5L);
}

// The rows found by selection on a sample in any order are those read from the sorted sample
// (checked against R above), for every method and step, with ties and small samples.
TEST(Percentiles, SelectionOnAnyOrderMatchesTheSortedSample) {
    std::mt19937 gen(5);
    for (int n : {1, 2, 3, 7, 20, 1001}) {
        std::vector<long double> sorted;
        for (int i = 0; i < n; ++i) sorted.push_back(static_cast<long double>((i * 37) % 101) / 4);   // ties
        std::sort(sorted.begin(), sorted.end());
        for (auto m : {PercentileMethod::WeightedNp, PercentileMethod::NearestNp, PercentileMethod::Empirical,
                       PercentileMethod::WeightedN1p, PercentileMethod::EmpiricalAveraged})
            for (int rows : {20, 40, 100}) {
                std::vector<long double> shuffled = sorted;
                std::shuffle(shuffled.begin(), shuffled.end(), gen);
                const std::vector<long double> got = valuesOf(percentiles(shuffled, m, rows));
                ASSERT_EQ(got.size(), static_cast<std::size_t>(rows));
                for (int i = 0; i < rows; ++i)
                    EXPECT_EQ(got[static_cast<std::size_t>(i)], percentile(sorted, i + 1, rows, m))
                        << "n=" << n << " method " << static_cast<int>(m) << " rows " << rows << " row " << i + 1;
            }
    }
}

// Values far apart crowd the rest into few of the counting buckets, and a long sample is counted
// in parts: the rows are still those of the sorted sample.
TEST(Percentiles, OutliersAndLongSamples) {
    std::mt19937 gen(11);
    std::normal_distribution<double> normal(50, 3);
    std::vector<long double> sample;
    for (int i = 0; i < 300000; ++i) sample.push_back(std::round(normal(gen) * 100) / 100);   // many ties
    std::vector<long double> outliers = sample;
    outliers[17] = 1e300L;
    outliers[90000] = -1e300L;
    outliers[250000] = 1e-300L;
    for (const auto* x : {&sample, &outliers}) {
        std::vector<long double> sorted = *x;
        std::sort(sorted.begin(), sorted.end());
        for (auto m : {PercentileMethod::WeightedNp, PercentileMethod::NearestNp, PercentileMethod::WeightedN1p}) {
            const std::vector<long double> got = valuesOf(percentiles(*x, m, 100));
            for (int i = 0; i < 100; ++i)
                EXPECT_EQ(got[static_cast<std::size_t>(i)], percentile(sorted, i + 1, 100, m)) << "method " << static_cast<int>(m) << " row " << i + 1;
        }
    }
}

// The last row, 100 %, is the largest value under every method and step. Read at a level just
// below 1 it would be the second largest value (or a mix of the two largest) once the sample has
// ten million values or more; at 20 values method 1 would give 19.999998.
TEST(Percentiles, HundredPercentIsTheLargestValueUnderEveryMethod) {
    const PercentileMethod methods[] = {PercentileMethod::WeightedNp, PercentileMethod::NearestNp,
                                        PercentileMethod::Empirical, PercentileMethod::WeightedN1p,
                                        PercentileMethod::EmpiricalAveraged};
    for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{20}, std::size_t{10000001}}) {
        std::vector<double> x(n);
        std::iota(x.begin(), x.end(), 1.0);
        std::reverse(x.begin(), x.end());
        for (PercentileMethod m : methods)
            for (int rows : {20, 40, 100}) {
                if (n > 20 && rows != 20) continue;
                const std::vector<long double> got = valuesOf(percentiles(std::span<const double>(x), m, rows));
                EXPECT_EQ(got.back(), static_cast<long double>(n)) << "n=" << n << " method " << static_cast<int>(m);
            }
    }
}

// Between two values far from zero a percentile has decimals no long double holds: the report's
// are those of the exact interpolation (data/offset_oracle.py).
TEST(Percentiles, InterpolatedFarFromZero) {
    const std::vector<double> x = {1e15 + 1.125, 1e15, 1e15 + 0.375, 1e15 + 1.25, 1e15 + 0.125, 1e15 + 0.75, 1e15 + 0.5};
    StringReportSink out;
    writePercentiles(out, PercentileMethod::WeightedNp, percentiles(std::span<const double>(x), PercentileMethod::WeightedNp, 20), 12);
    for (const char* row : {"             15.0000 1000000000000000.006250000000\r\n",
                            "             35.0000 1000000000000000.237500000000\r\n",
                            "             85.0000 1000000000000001.106250000000\r\n"})
        EXPECT_NE(out.text().find(row), std::string::npos) << row << out.text();
}

TEST(Percentiles, ReportOfASingleValue) {
    StringReportSink out;
    std::vector<long double> x = {7.25L};
    writePercentiles(out, PercentileMethod::EmpiricalAveraged,
                     percentiles(x, PercentileMethod::EmpiricalAveraged, 100), 3);
    const std::string R(80, '-'), E = "\r\n";
    std::string want = R + E + E + "      Cálculo dos percentis " + E + E + R + E + E + "Método 5" + E + R + E + E +
                       "      Percentis (%)          Estimativa" + E + R + E + E;
    for (int i = 1; i <= 100; ++i) {
        char row[64];
        std::snprintf(row, sizeof row, "%20.4f %20s\r\n", i == 100 ? 100.0 : i * 1.0, "7.250");
        want += row;
    }
    want += R + E + E;
    EXPECT_EQ(out.text(), want);
}

} // namespace
} // namespace quorel::desc
