#include "numerics/studentized_range.h"
#include "numerics/normal_t.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using namespace quorel;

namespace {

// A reference row: q (or p), v, r, the expected value and its absolute tolerance.
struct RangeRow {
    long double x;
    long double v;
    long double r;
    long double want;
    long double tol;
};

using RangeRoutine = long double (*)(int32_t&, long double, long double, long double);

// Checks every row and that none of them sets the fault flag.
void expectRangeRows(RangeRoutine fn, const char* name, std::initializer_list<RangeRow> rows)
{
    for (const auto& r : rows) {
        int32_t ifault = -5;
        const long double got = fn(ifault, r.x, r.v, r.r);
        EXPECT_EQ(ifault, 0);
        EXPECT_NEAR(static_cast<double>(got), static_cast<double>(r.want), static_cast<double>(r.tol))
            << name << "(" << static_cast<double>(r.x) << ", " << static_cast<double>(r.v) << ", " << static_cast<double>(r.r) << ")";
    }
}

} // namespace

// References: R 4.2 ptukey(q, r, v).
TEST(StudentizedRange, DistributionAgreesWithR)
{
    expectRangeRows(prtrng, "prtrng", {
        // up to 7 degrees of freedom the integration is cut at 3e-7 / 1e-5
        {3.5L, 5, 3, 0.880727057619895L, 1e-5L},
        {2.0L, 7, 4, 0.47044883439898832L, 1e-5L},
        {4.5L, 7, 6, 0.89511643773879424L, 1e-5L},
        {6.0L, 2, 5, 0.84899738064969898L, 2e-5L},
        // v = 1 (R's ptukey has no value there): R 4.2 integrate() of ptukey(q s, r, Inf)
        // against the density of s = sqrt(chi-square(1))
        {4.0L, 1, 3, 0.680197725771L, 5e-5L},
        {10.0L, 1, 5, 0.816784368733L, 5e-5L},
        // from 8 on, at 3e-5 / 1e-4
        {3.5L, 8, 3, 0.91223349575709134L, 2e-4L},
        {2.0L, 8, 4, 0.47475930223655144L, 2e-4L},
        {4.5L, 8, 6, 0.90631286292304647L, 2e-4L},
        {3.877L, 10, 3, 0.95001291124647758L, 2e-4L},
        {4.232L, 20, 5, 0.95001036048167264L, 2e-4L},
        {1.0L, 30, 2, 0.51504303131692253L, 2e-4L},
        {5.0L, 60, 10, 0.9747157801917441L, 2e-4L},
        {3.0L, 120, 8, 0.59255400210239795L, 2e-4L},
        {3.3L, 1e6L, 4, 0.90946250274814677L, 2e-4L},
        // beyond 1e6 degrees of freedom: the normal-range form
        {3.3L, 1e6L + 1, 4, 0.90946250274814677L, 2e-5L},
        {2.5L, 1e6L + 1, 3, 0.81949106279330819L, 2e-5L},
    });
}

TEST(StudentizedRange, DistributionFaultsAndZeroes)
{
    int32_t ifault = 7;
    EXPECT_EQ(prtrng(ifault, 0.0L, 10, 3), 0.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(prtrng(ifault, -1.0L, 10, 3), 0.0L);
    EXPECT_EQ(prtrng(ifault, 3.0L, 0.5L, 3), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(prtrng(ifault, 3.0L, 10, 1.5L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(prtrng(ifault, 3.0L, 10, 3), prtrng(ifault, 3.0L, 10, 3)); // no state carried between calls
}

// References: R 4.2 qtukey(0.95, r, v).
TEST(StudentizedRange, QuantileAgreesWithR)
{
    expectRangeRows(qtrng, "qtrng", {
        {0.95L, 10, 3, 3.8767767491915595L, 5e-3L},
        {0.95L, 20, 5, 4.2318566829303634L, 5e-3L},
        {0.95L, 5, 4, 5.2183248745976218L, 5e-3L},
        {0.95L, 8, 3, 4.0410364719779857L, 5e-3L},
        {0.95L, 30, 10, 4.8241412861413666L, 5e-3L},
        {0.95L, 60, 6, 4.1631608156063207L, 5e-3L},
        {0.95L, 120, 20, 5.1259428831181566L, 5e-3L},
        {0.95L, 1e6L, 4, 3.633159581795852L, 5e-3L},
        {0.95L, 15.5L, 3, 3.6608354311290641L, 5e-3L},
        {0.9L, 10, 5, 4.0180112729020063L, 5e-3L},
        {0.99L, 20, 3, 4.6392200778495045L, 2e-2L}, // the search stops on |p - p1| < 0.0005
    });
    // The tabulated Tukey values.
    int32_t ifault = 0;
    EXPECT_NEAR(static_cast<double>(qtrng(ifault, 0.95L, 10, 3)), 3.877, 2e-3);
    EXPECT_NEAR(static_cast<double>(qtrng(ifault, 0.95L, 20, 5)), 4.232, 2e-3);
}

TEST(StudentizedRange, TwoMeansUseTheTQuantileAtWholeDf)
{
    int32_t ifault = 3;
    for (long double v : {3.0L, 10.0L, 10.7L, 45.0L}) {
        const long double want = std::sqrt(2.0L) * apinvte(0.975L, static_cast<int32_t>(v));
        EXPECT_EQ(qtrng(ifault, 0.95L, v, 2), want) << static_cast<double>(v);
        EXPECT_EQ(ifault, 0);
    }
    // R 4.2: qtukey(0.95, 2, 10) = 3.1510641769.
    EXPECT_NEAR(static_cast<double>(qtrng(ifault, 0.95L, 10, 2)), 3.1510641769, 1e-4);
}

TEST(StudentizedRange, QuantileFaults)
{
    int32_t ifault = 0;
    EXPECT_EQ(qtrng(ifault, 0.95L, 10, 1), 0.0L);
    EXPECT_EQ(ifault, 1);
    ifault = 0;
    EXPECT_EQ(qtrng(ifault, 0.95L, 0.5L, 3), 0.0L);
    EXPECT_EQ(ifault, 1);
    // v < 1 is refused before the two-means shortcut, which would take a t quantile at 0 df.
    ifault = 0;
    EXPECT_EQ(qtrng(ifault, 0.95L, 0.5L, 2), 0.0L);
    EXPECT_EQ(ifault, 1);
    // Probabilities the bracket can never reach end after a bounded search.
    EXPECT_TRUE(std::isfinite(qtrng(ifault, 0.0L, 10, 3)));
    EXPECT_TRUE(std::isfinite(qtrng(ifault, 1.0L, 10, 3)));
    EXPECT_EQ(qtrng(ifault, 0.95L, 10, 4), qtrng(ifault, 0.95L, 10, 4));
}

TEST(StudentizedRange, StartValueIsCloseAndLeavesTheFlag)
{
    int32_t ifault = 4;
    // R 4.2: qtukey(0.95, 4, 200) = 3.6639 and qtukey(0.95, 3, 10) = 3.8768.
    EXPECT_NEAR(static_cast<double>(qtrng0(ifault, 0.95L, 200, 4)), 3.6639, 0.02);
    EXPECT_NEAR(static_cast<double>(qtrng0(ifault, 0.95L, 10, 3)), 3.8768, 0.05);
    EXPECT_EQ(ifault, 4);
}
