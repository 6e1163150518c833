/*
 * Checks the studentized range distribution prtrng(ifault, q, v, r) and its quantile qtrng(ifault,
 * p, v, r) against high-precision and R reference values, and checks the fault codes both
 * functions report through ifault. Success writes 0 to the flag, while a degrees-of-freedom value
 * below 1 or an unsuitable number of means gives 1, and a quantile probability outside [0, 1)
 * gives 9. The two-means case is checked against the t functions from normal_t.h. qtrng0, the
 * quantile's start value, is tested only for closeness and for leaving the flag untouched.
 */
#include "numerics/studentized_range.h"
#include "numerics/normal_t.h"

#include "accuracy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quorel;
using testref::args;
using testref::expectValue;

namespace {
// Serves both as infinite degrees of freedom in the oracle rows and as an infinite q in the fault
// test.
constexpr long double kInf = std::numeric_limits<long double>::infinity();
} // namespace

// References: mpmath quadrature at 22 digits (data/studentized_range_oracle.py; its output is
// data/studentized_range_oracle.txt), for 2 to 100 means and 1 to infinite degrees of freedom.
TEST(StudentizedRange, DistributionAgreesWithTheOracleTo1e12)
{
    // q is the range, v the degrees of freedom, r the number of means and p the expected
    // probability.
    struct Row {
        long double q, v, r, p;
    };
    const Row rows[] = {
        {3.5L, 1L, 3L, 0.6401247303639484350552L},
        {10.0L, 1L, 3L, 0.8661736142274229702857L},
        {30.0L, 1L, 3L, 0.9550299632442931228732L},
        {1.0L, 1L, 2L, 0.3918265520306072701709L},
        {6.0L, 1L, 10L, 0.61121340365092698459L},
        {40.0L, 1L, 10L, 0.9386857182351342784833L},
        {400.0L, 1L, 100L, 0.9899964225252340008414L},
        {3.0L, 2L, 2L, 0.8320502943378436830275L},
        {8.0L, 2L, 5L, 0.9104464604993955724666L},
        {20.0L, 2L, 20L, 0.9645431323746683862696L},
        {3.0L, 3L, 3L, 0.7674735693231484508977L},
        {5.0L, 3L, 5L, 0.8605658959134053909599L},
        {12.0L, 3L, 50L, 0.9328610269744868816867L},
        {2.0L, 5L, 4L, 0.457516272782666128727L},
        {4.5L, 5L, 4L, 0.9161528695493033416324L},
        {9.0L, 5L, 4L, 0.9946425491694434314892L},
        {7.0L, 5L, 100L, 0.759133912114232256598L},
        {4.0L, 7L, 3L, 0.9413665268349472854916L},
        {6.0L, 7L, 20L, 0.8848493080249153010888L},
        {9.0L, 7L, 100L, 0.9420407269612087584613L},
        {3.8767767L, 10L, 3L, 0.9499999971072150259746L},
        {1.0L, 10L, 3L, 0.2351091894212805591342L},
        {6.0L, 10L, 10L, 0.9667141882133086677342L},
        {7.5L, 10L, 50L, 0.9487657475875544883997L},
        {12.0L, 10L, 3L, 0.9999810242903497696878L},
        {3.5L, 20L, 4L, 0.9050415494537000843959L},
        {4.2L, 20L, 5L, 0.9476464233264416450424L},
        {5.0L, 20L, 10L, 0.949432076583125173864L},
        {6.5L, 20L, 100L, 0.8826725570603180705789L},
        {3.0L, 60L, 2L, 0.9619648404775619736416L},
        {4.8L, 60L, 10L, 0.96258920838295271468L},
        {5.6L, 60L, 100L, 0.7675944183739741750336L},
        {2.5L, 120L, 3L, 0.8151350873324340734001L},
        {6.0L, 120L, 100L, 0.9080714765389681421826L},
        {3.3L, 1000L, 3L, 0.948242518109798798728L},
        {4.5L, 1000L, 10L, 0.9516356832080166733757L},
        {5.9L, 1000L, 100L, 0.9153581958127268013071L},
        {3.3L, 1000000L, 3L, 0.948688647225755846673L},
        {5.0L, 1000000L, 20L, 0.9486337397728487267112L},
        {3.3L, kInf, 3L, 0.9486890935818101239272L},
        {0.5L, kInf, 3L, 0.06657805486471303627526L},
        {4.47L, kInf, 10L, 0.9495587798328332625989L},
        {6.0L, kInf, 100L, 0.9374834445385009569766L},
        {1.0L, kInf, 2L, 0.5204998778130465376827L},
    };
    for (const auto& row : rows) {
        // Starting at -5 makes a call that never writes the flag fail the check that it is 0.
        int32_t ifault = -5;
        const long double got = prtrng(ifault, row.q, row.v, row.r);
        EXPECT_EQ(ifault, 0);
        // The oracle gives 22 digits, so an absolute 1e-12 in double precision tests prtrng's own
        // accuracy, not the reference's.
        EXPECT_NEAR(static_cast<double>(got), static_cast<double>(row.p), 1e-12) << "prtrng" << args(row.q, row.v, row.r);
    }
}

// References: R 4.2 ptukey(q, r, v), which is accurate from 8 to 100 degrees of freedom (beyond
// 100 it widens its steps, and beyond 25000 it takes the infinite-df form).
TEST(StudentizedRange, DistributionAgreesWithRWhereRIsAccurate)
{
    struct Row {
        long double q, v, r, p;
    };
    const Row rows[] = {
        {3.5L, 8, 3, 0.91223349575709134L},  {2.0L, 8, 4, 0.47475930223655144L},   {4.5L, 8, 6, 0.90631286292304647L},
        {1.0L, 30, 2, 0.51504303131692253L}, {5.0L, 60, 10, 0.9747157801917441L},
    };
    for (const auto& row : rows) {
        // Only the value is checked here; the flag is not read.
        int32_t ifault = 0;
        EXPECT_NEAR(static_cast<double>(prtrng(ifault, row.q, row.v, row.r)), static_cast<double>(row.p), 1e-10)
            << "prtrng" << args(row.q, row.v, row.r);
    }
}

TEST(StudentizedRange, DistributionFaultsAndZeroes)
{
    // Starting at 7 shows that q = 0 resets the flag to 0 rather than leaving it.
    int32_t ifault = 7;
    EXPECT_EQ(prtrng(ifault, 0.0L, 10, 3), 0.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(prtrng(ifault, -1.0L, 10, 3), 0.0L);
    EXPECT_EQ(prtrng(ifault, kInf, 10, 3), 1.0L);
    // v = 0.5 is below one degree of freedom: result 0 and fault 1.
    EXPECT_EQ(prtrng(ifault, 3.0L, 0.5L, 3), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(prtrng(ifault, 3.0L, 10, 1.5L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(prtrng(ifault, 3.0L, 10, 3), prtrng(ifault, 3.0L, 10, 3)); // no state carried between calls
    // A NaN q comes back as NaN rather than as 0 or 1.
    EXPECT_TRUE(std::isnan(prtrng(ifault, std::nanl(""), 10, 3)));
}

// The distribution function rises with q, and the two-means case is sqrt(2) |T|.
TEST(StudentizedRange, DistributionIsMonotoneAndTwoMeansAreAFoldedT)
{
    for (long double v : {1.0L, 5.0L, 30.0L, 1e4L})
        for (long double r : {3.0L, 20.0L}) {
            long double previous = 0;
            // q runs 0.25, 0.325, 0.4225 and so on, multiplied by 1.3 each time, giving 20 points
            // below 40; the 1e-14 slack lets rounding noise pass without allowing a real dip.
            for (long double q = 0.25L; q < 40; q *= 1.3L) {
                int32_t ifault = 0;
                const long double p = prtrng(ifault, q, v, r);
                EXPECT_GE(p, previous - 1e-14L) << args(q, v, r);
                EXPECT_LE(p, 1.0L);
                previous = p;
            }
        }
    for (long double q : {0.5L, 2.0L, 4.0L})
        for (long double v : {1.0L, 10.0L, 10.7L}) {
            int32_t ifault = 0;
            // With two means the range is sqrt(2) |T|, so P(range <= q) = 1 - 2 P(T > q /
            // sqrt(2)). For q = 2 that is the upper t tail at about 1.414. The fractional v = 10.7
            // covers non-integer degrees of freedom.
            expectValue(prtrng(ifault, q, v, 2), 1 - 2 * apte_superior(q / std::sqrt(2.0L), v), "prtrng two means" + args(q, v), 1e-15L);
        }
}

TEST(StudentizedRange, QuantileAgreesWithTheOracle)
{
    struct Row {
        long double p, v, r, q;
    };
    const Row rows[] = {
        {0.95L, 10L, 3L, 3.876776750013181073731L},
        {0.99L, 20L, 3L, 4.639220082834273646527L},
        {0.95L, 20L, 5L, 4.231856748997434631569L},
        {0.95L, 1L, 10L, 49.07102242370967036695L},
        {0.99L, 1L, 100L, 400.1431068216643048851L},
        {0.95L, 5L, 4L, 5.218324875204009780704L},
        {0.9999L, 10L, 3L, 9.898297920034045019984L},
        {0.95L, 60L, 100L, 6.461717916472742210242L},
    };
    for (const auto& row : rows) {
        // Starting at -5 again catches a success that never writes the flag.
        int32_t ifault = -5;
        expectValue(qtrng(ifault, row.p, row.v, row.r), row.q, "qtrng" + args(row.p, row.v, row.r), 1e-11L);
        EXPECT_EQ(ifault, 0);
    }
    // The tabulated Tukey values.
    int32_t ifault = 0;
    // Published Tukey tables give three decimals, so 5e-4 is half a unit in their last place.
    EXPECT_NEAR(static_cast<double>(qtrng(ifault, 0.95L, 10, 3)), 3.877, 5e-4);
    EXPECT_NEAR(static_cast<double>(qtrng(ifault, 0.95L, 20, 5)), 4.232, 5e-4);
}

TEST(StudentizedRange, TwoMeansUseTheTRelationAtTheGivenDf)
{
    int32_t ifault = 3;
    for (long double v : {3.0L, 10.0L, 10.7L, 45.0L}) {
        // A 0.95 probability for |T| means the two-sided t quantile at 0.975. For v = 10 that is
        // 2.2281 times 1.41421, or 3.15106, matching the R value below.
        const long double want = std::sqrt(2.0L) * apinvte_real(v, 0.975L);
        expectValue(qtrng(ifault, 0.95L, v, 2), want, "qtrng two means" + args(v), 1e-15L);
        EXPECT_EQ(ifault, 0);
    }
    // R 4.2: sqrt(2) * qt(0.975, 10).
    expectValue(qtrng(ifault, 0.95L, 10, 2), 3.1510641833294071L, "qtrng(0.95, 10, 2)", 1e-15L);
}

TEST(StudentizedRange, QuantileFaults)
{
    int32_t ifault = 0;
    EXPECT_EQ(qtrng(ifault, 0.95L, 10, 1), 0.0L);
    EXPECT_EQ(ifault, 1);
    ifault = 0;
    EXPECT_EQ(qtrng(ifault, 0.95L, 0.5L, 3), 0.0L);
    EXPECT_EQ(ifault, 1);
    // v < 1 is refused before the two-means relation, which would take a t quantile at 0 df.
    ifault = 0;
    EXPECT_EQ(qtrng(ifault, 0.95L, 0.5L, 2), 0.0L);
    EXPECT_EQ(ifault, 1);
    // p = 0 is the quantile 0; probabilities outside [0, 1) have none.
    EXPECT_EQ(qtrng(ifault, 0.0L, 10, 3), 0.0L);
    EXPECT_EQ(ifault, 0);
    // NaN fails every range comparison, so it must be caught with the same fault 9 as 1.5 and
    // -0.1.
    for (long double p : {1.0L, 1.5L, -0.1L, std::nanl("")}) {
        EXPECT_EQ(qtrng(ifault, p, 10, 3), 0.0L);
        EXPECT_EQ(ifault, 9);
    }
    // Equal results from repeated calls show qtrng carries no state between them.
    EXPECT_EQ(qtrng(ifault, 0.95L, 10, 4), qtrng(ifault, 0.95L, 10, 4));
}

TEST(StudentizedRange, StartValueIsCloseAndLeavesTheFlag)
{
    // A nonzero start value shows that qtrng0 neither clears nor sets the flag.
    int32_t ifault = 4;
    // R 4.2: qtukey(0.95, 4, 200) = 3.6639 and qtukey(0.95, 3, 10) = 3.8768.
    EXPECT_NEAR(static_cast<double>(qtrng0(ifault, 0.95L, 200, 4)), 3.6639, 0.02);
    EXPECT_NEAR(static_cast<double>(qtrng0(ifault, 0.95L, 10, 3)), 3.8768, 0.05);
    EXPECT_EQ(ifault, 4);
}
