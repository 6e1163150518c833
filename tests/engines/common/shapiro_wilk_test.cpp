// Shapiro-Wilk routine against R 4.2's shapiro.test (the same AS R94 algorithm) and against the
// published formulas of AS R94 evaluated by hand in R.
#include "engines/common/shapiro_wilk.h"

#include "numerics/matrices.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace quorel;
using namespace quorel::regression;

namespace {

struct SwResult {
    long double w = 0, pw = 0;
    std::int32_t ifault = -1;
    std::vector<long double> a;   // a(1..n) at a[0..n-1]
};

// The 64-bit array copy of the routine.
SwResult runDouble(const std::vector<double>& x, std::int32_t modo = SwilkComplete, long double w = 0,
                   std::int32_t n1 = -1, std::int32_t n2 = -1)
{
    const auto n = static_cast<std::int32_t>(x.size());
    std::vector<double> a(x.size() + 1, 0.0);
    SwResult r;
    r.w = w;
    swilk(false, x.data(), a.data(), n, n1 < 0 ? n : n1, n2 < 0 ? n / 2 : n2, r.w, r.pw, r.ifault, modo);
    r.a.assign(a.begin(), a.end() - 1);
    return r;
}

// The 80-bit matrix copy: sample in column 0, coefficients in column 1.
SwResult runMatrix(const std::vector<double>& x, std::int32_t modo = SwilkComplete, long double w = 0)
{
    const auto n = static_cast<std::int32_t>(x.size());
    Matrizes X(n, 2);
    for (std::int32_t i = 0; i < n; ++i) X.M[i][0] = x[static_cast<std::size_t>(i)];
    SwResult r;
    r.w = w;
    swilk(false, X, n, n, n / 2, r.w, r.pw, r.ifault, modo);
    for (std::int32_t i = 0; i < n; ++i) r.a.push_back(X.M[i][1]);
    return r;
}

std::vector<double> cubes(int n)
{
    std::vector<double> x;
    for (int i = 1; i <= n; ++i) x.push_back(static_cast<double>(i) * i * i);
    return x;
}

struct RCase {
    std::vector<double> x;   // sorted ascending
    long double w, p;        // shapiro.test(x)
};

const std::vector<RCase>& rCases()
{
    static const std::vector<RCase> cases = {
        {{2.5, 3.1, 3.3, 7.9}, 0.7538300271904772L, 0.041921163246031609L},
        {{9.8, 10.2, 11.7, 12.4, 30.5}, 0.66302176702995852L, 0.0037725824827657328L},
        {{50.01, 52.6, 52.84, 53.35, 54.68, 58.17}, 0.94376129011492749L, 0.68962758341491892L},
        {{-1.354, -1.021, -0.413, -0.382, -0.348, -0.21, -0.083, 0.217, 0.266, 0.295, 0.449},
         0.91749890149212987L, 0.2983562424768178L},
        {{0.043, 0.075, 0.144, 0.232, 0.287, 0.302, 0.393, 0.533, 0.748, 1.119, 1.836, 4.653},
         0.63912724692077494L, 0.00023202355580006714L},
        {{69.2, 76.8, 77.6, 83, 86.1, 94.2, 94.8, 96.6, 97.2, 98.1, 99.5, 100.4, 101.3, 103.3, 104.8, 108,
          108.3, 116.4, 118, 131.9},
         0.9759132065229319L, 0.87125439178935138L},
        {{0.0494, 0.0763, 0.0896, 0.1794, 0.1853, 0.1939, 0.2,    0.2155, 0.2475, 0.2518,
          0.258,  0.2909, 0.3302, 0.3536, 0.3565, 0.3644, 0.3695, 0.3704, 0.3705, 0.3863,
          0.3881, 0.4336, 0.4786, 0.4836, 0.5051, 0.5138, 0.5207, 0.5316, 0.5483, 0.6073,
          0.6385, 0.6425, 0.6533, 0.6551, 0.6556, 0.6704, 0.6822, 0.7015, 0.7091, 0.7415,
          0.7553, 0.7801, 0.7808, 0.9012, 0.9029, 0.9336, 0.9343, 0.9509, 0.9557, 0.9634},
         0.96144734172131829L, 0.10221951081535548L},
        {cubes(200), 0.82464017599349271L, 2.942475269997301e-14L},
        {cubes(5000), 0.82414641030578972L, 3.4967875256353509e-59L},
    };
    return cases;
}

} // namespace

TEST(ShapiroWilk, StatisticAndPValueMatchR)
{
    test::ScopedPrompts asked;
    for (const auto& c : rCases()) {
        SCOPED_TRACE(c.x.size());
        for (const SwResult& r : {runDouble(c.x), runMatrix(c.x)}) {
            EXPECT_EQ(r.ifault, SwilkSound);
            EXPECT_NEAR(static_cast<double>(r.w), static_cast<double>(c.w), 1e-13);
            // p = 1 - Phi(z): relative agreement down to the 1e-19 grain of the 80-bit complement.
            EXPECT_NEAR(static_cast<double>(r.pw), static_cast<double>(c.p), 1e-10 * static_cast<double>(c.p) + 1e-18);
        }
    }
    EXPECT_TRUE(asked.asked.empty());   // n = 5000 is still a recommended size
}

// W and its probability do not depend on where the data lie or on their units: twenty values on a
// grid of 1/8 (R: shapiro.test, W 0.95408381391177743, p 0.43334875491763725) moved to 1e9, 1e12
// and 1e15 (exact as doubles) or taken in units of 1e-30. Divided by the range before the
// smallest value was taken off, W lost 7 digits at 1e15; the tiny units were refused as a range of 0.
TEST(ShapiroWilk, WhereverTheDataLieAndInAnyUnits)
{
    std::vector<double> plain;
    for (int i = 0; i < 20; ++i) plain.push_back(((i * 37) % 23) * 0.25 + (i % 3) * 0.125);
    std::sort(plain.begin(), plain.end());
    for (const double shift : {1e9, 1e12, 1e15, 0.0}) {
        std::vector<double> x = plain;
        for (double& v : x) v = shift == 0 ? v * 1e-30 : v + shift;
        SCOPED_TRACE(shift);
        const SwResult r = runDouble(x);
        EXPECT_EQ(r.ifault, SwilkSound);
        EXPECT_NEAR(static_cast<double>(r.w), 0.95408381391177743, 1e-15);
        EXPECT_NEAR(static_cast<double>(r.pw), 0.43334875491763725, 1e-13);
    }
}

TEST(ShapiroWilk, ThreeObservationsUseTheExactDistribution)
{
    // By hand: W is the squared correlation with (-a1, 0, a1), (x3 - x1)^2 / 2 / SS = 4.5 / (14/3);
    // p = 1.909859 (asin(sqrt W) - 1.047198).
    const SwResult r = runDouble({1, 2, 4});
    EXPECT_EQ(r.ifault, SwilkSound);
    EXPECT_DOUBLE_EQ(r.a[0], 0.707106781);
    EXPECT_NEAR(static_cast<double>(r.w), 27.0 / 28.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.w), 0.96428571428571419, 1e-9);   // shapiro.test
    EXPECT_NEAR(static_cast<double>(r.pw), 0.63688588213249386, 2e-9);

    const SwResult straight = runDouble({1, 2, 3});
    EXPECT_NEAR(static_cast<double>(straight.w), 1.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(straight.pw), 0.99999897681417416, 1e-8);   // 1.909859 (pi/2 - 1.047198)
}

TEST(ShapiroWilk, CoefficientsMatchThePublishedFormulas)
{
    // a(1..n div 2) from the AS R94 formulas, evaluated in R.
    struct Row {
        int n;
        std::vector<long double> a;
    };
    const std::vector<Row> rows = {
        {4, {0.687264285908471L, 0.16633641006923106L}},
        {5, {0.66463926040335808L, 0.24136000814235395L}},
        {6, {0.64297123011818436L, 0.28071248546350636L, 0.08825246594407192L}},
        {7, {0.62310580721544495L, 0.30302209968562155L, 0.14112675195194552L}},
        {10, {0.57371470669038727L, 0.32897004648781614L, 0.21434901803439915L, 0.12279062486575784L,
              0.040088711051024795L}},
        {20, {0.47337110411483319L, 0.32174027465849747L, 0.2556632309676321L, 0.2082971953499678L,
              0.16863981690036575L, 0.13358420660485962L, 0.1014743920038855L, 0.071289297990549241L,
              0.042323221439003113L, 0.014035126659552932L}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        const std::vector<double> unused(static_cast<std::size_t>(row.n), 0.0);
        for (const SwResult& r : {runDouble(unused, SwilkCoefficients), runMatrix(unused, SwilkCoefficients)}) {
            EXPECT_EQ(r.ifault, SwilkSound);
            EXPECT_EQ(r.w, 1.0L);
            EXPECT_EQ(r.pw, 1.0L);
            for (std::size_t i = 0; i < row.a.size(); ++i)
                EXPECT_NEAR(static_cast<double>(r.a[i]), static_cast<double>(row.a[i]), 1e-14) << "a(" << i + 1 << ")";
            for (std::size_t i = row.a.size(); i < r.a.size(); ++i) EXPECT_EQ(r.a[i], 0.0L);
        }
    }
}

TEST(ShapiroWilk, ProbabilityOfAGivenW)
{
    struct Row {
        int n;
        long double w, p;   // by hand from the AS R94 polynomials
    };
    const Row rows[] = {
        {20, 0.9L, 0.041238729802848192L},
        {8, 0.8L, 0.028625549187663864L},
        {4, 0.3L, 1e-19L},   // ln(1 - W) >= -2.273 + 0.459 n
        {12, 1.0L, 1.0L},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        std::vector<double> a(static_cast<std::size_t>(row.n), -7.0);
        long double w = row.w, pw = 0;
        std::int32_t ifault = -1;
        swilk(false, nullptr, a.data(), row.n, row.n, row.n / 2, w, pw, ifault, SwilkProbability);
        EXPECT_EQ(ifault, SwilkSound);
        EXPECT_EQ(w, row.w);
        EXPECT_NEAR(static_cast<double>(pw), static_cast<double>(row.p), 1e-13);
        for (double v : a) EXPECT_EQ(v, -7.0);
    }
}

TEST(ShapiroWilk, FaultsLeaveWAndPAtOne)
{
    struct Row {
        const char* what;
        std::vector<double> x;
        std::int32_t n1, n2;
        std::int32_t fault;
    };
    const Row rows[] = {
        {"two observations", {1, 2}, -1, -1, SwilkTooFew},
        {"equal values", {4, 4, 4, 4, 4}, -1, -1, SwilkZeroRange},
        {"not sorted", {1, 3, 2, 4, 5}, -1, -1, SwilkNotSorted},
        {"too few coefficients", {1, 2, 3, 4, 5, 6}, -1, 2, SwilkTooFewCoefficients},
        {"n1 above n", {1, 2, 3, 4}, 5, -1, SwilkN1AboveN},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const SwResult r = runDouble(row.x, SwilkComplete, 0.5L, row.n1, row.n2);
        EXPECT_EQ(r.ifault, row.fault);
        EXPECT_EQ(r.w, 1.0L);
        EXPECT_EQ(r.pw, 1.0L);
    }
    // The coefficient-only run refuses n < 3 and leaves the array as it was.
    const SwResult two = runDouble({0, 0}, SwilkCoefficients);
    EXPECT_EQ(two.ifault, SwilkTooFew);
    EXPECT_EQ(two.a[0], 0.0L);
}

TEST(ShapiroWilk, LargeSampleWarnsOnceAndStillComputes)
{
    test::ScopedPrompts asked;
    const SwResult r = runDouble(cubes(5001));
    ASSERT_EQ(asked.asked.size(), 1u);
    EXPECT_EQ(asked.asked[0].text, QString::fromUtf8("O procedimento não é recomendado para n>5000"));
    EXPECT_EQ(r.ifault, SwilkSound);
    // Cubes of 1..n: W settles near 0.824 as n grows (0.82464 at 200, 0.82415 at 5000 in R).
    EXPECT_NEAR(static_cast<double>(r.w), 0.82414, 1e-3);
    EXPECT_LT(r.pw, 1e-50L);
}

TEST(ShapiroWilk, MatrixTooSmallForTheSampleIsRefused)
{
    Matrizes X(3, 1);
    long double w = 0, pw = 0;
    std::int32_t ifault = 0;
    EXPECT_THROW(swilk(false, X, 3, 3, 1, w, pw, ifault, SwilkComplete), std::invalid_argument);
    Matrizes Y(2, 2);
    EXPECT_THROW(swilk(false, Y, 3, 3, 1, w, pw, ifault, SwilkCoefficients), std::invalid_argument);
}
