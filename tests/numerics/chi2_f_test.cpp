#include "numerics/chi2_f.h"
#include "numerics/normal_t.h"

#include "reference_rows.h"

#include <boost/math/special_functions/gamma.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

using namespace quorel;

using testref::expectRow;
using testref::Row;

namespace {

// A reference row of an F routine: f or p, the two degrees of freedom, the expected value and
// its tolerance (absolute, or relative to the expected value).
struct FRow {
    long double x;
    int32_t df1, df2;
    long double want, tol;
    bool relative = false;
};

using FRoutine = long double (*)(long double, int32_t, int32_t);

void expectFRows(FRoutine fn, const char* name, std::initializer_list<FRow> rows)
{
    for (const auto& r : rows) {
        const long double got = fn(r.x, r.df1, r.df2);
        const long double bound = r.relative ? r.tol * std::fabs(r.want) : r.tol;
        EXPECT_LE(std::fabs(got - r.want), bound) << name << "(" << static_cast<double>(r.x) << ", " << r.df1 << ", " << r.df2
                                                  << ") = " << static_cast<double>(got) << ", want " << static_cast<double>(r.want);
    }
}

} // namespace

TEST(ChiSquareHelpers, StirlingAndPeizerPrattPieces)
{
    // Stirling's series at x itself: the first omitted term is 1/(1188 x^9).
    const Row lngamma[] = {
        {2.0L, 0, boost::math::lgamma(2.0L), 2e-6L},
        {5.0L, 0, boost::math::lgamma(5.0L), 1e-9L},
        {20.0L, 0, boost::math::lgamma(20.0L), 1e-15L, true},
        {1234.5L, 0, boost::math::lgamma(1234.5L), 1e-15L, true},
    };
    for (const auto& r : lngamma) expectRow(stirling_lngama(r.a), r, "stirling_lngama");
    EXPECT_EQ(apf_lngama(1.0L), 0.0L);
    EXPECT_EQ(apf_lngama(3.5L), stirling_lngama(3.5L));

    // Hand values of g(x) = (1 - x^2 + 2x ln x)/(1 - x)^2 and its two guards.
    EXPECT_EQ(peizer_g(1e-10L), 1.0L);
    EXPECT_EQ(peizer_g(1.0009L), 0.0L);
    EXPECT_NEAR(static_cast<double>(peizer_g(2.0L)), -3 + 4 * std::log(2.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(peizer_g(0.5L)), (0.75 - std::log(2.0)) / 0.25, 1e-15);
}

// References: R 4.2 pgamma.
TEST(ChiSquareHelpers, IncompleteGammaAgreesWithRInBothBranches)
{
    const Row rows[] = {
        {0.3L, 0.5L, 0.561421973919000061L, 5e-7L, true},  // series, x < a
        {0.8L, 0.5L, 0.794096789267931591L, 5e-7L, true},  // series, a <= x <= 1
        {2.0L, 2.5L, 0.450584048647219793L, 5e-7L, true},
        {1.0L, 1.5L, 0.427593295529120843L, 5e-7L, true},
        {12.0L, 20.0L, 0.021279769383026621L, 5e-7L, true},
        {7.0L, 3.0L, 0.970363836119478185L, 5e-7L, true},  // continued fraction
        {40.0L, 20.0L, 0.999823697102261377L, 5e-7L, true},
    };
    for (const auto& r : rows) expectRow(apgama_inc(r.a, r.b, boost::math::lgamma(r.b)), r, "apgama_inc");
}

// References: R 4.2 pchisq (df, x).
TEST(ChiSquare, DistributionAgreesWithROnBothSidesOfDf11)
{
    const Row rows[] = {
        {10.0L, 10.0L, 0.55950671493478754L, 5e-7L}, // series of the incomplete gamma
        {1.0L, 0.5L, 0.52049987781304652L, 5e-7L},
        {2.0L, 3.0L, 0.77686983985157021L, 5e-7L},
        {5.0L, 25.0L, 0.99986066620881442L, 5e-7L},
        {10.9L, 8.0L, 0.29459967897906952L, 5e-7L},
        {10.9L, 12.0L, 0.64442916018417307L, 5e-7L},
        {11.0L, 11.0L, 0.55673672157353460L, 6e-5L}, // Peizer-Pratt from df 11
        {11.0L, 8.0L, 0.28669617036996797L, 6e-5L},
        {20.0L, 30.0L, 0.93014633930059021L, 2e-5L},
        {100.0L, 95.0L, 0.37742070812182643L, 3e-6L},
    };
    for (const auto& r : rows) expectRow(apqui2(r.a, r.b), r, "apqui2");
    EXPECT_NEAR(static_cast<double>(apqui2(11.0L, 11.0L)), 0.55678, 5e-6);
    EXPECT_EQ(apqui2(4.0L, 0.0L), 0.0L);
    EXPECT_EQ(apqui2(30.0L, 0.0L), 0.0L);
    EXPECT_EQ(apqui2(3.0L, 1e6L), 1.0L); // far beyond the series' range
    EXPECT_TRUE(std::isnan(apqui2(4.0L, std::nanl(""))));
}

// References: R 4.2 qchisq.
TEST(ChiSquare, QuantilesAgreeWithR)
{
    const Row wh[] = {
        {1000.0L, 0.999L, 1.1439170926196791e+03L, 2e-5L, true},
        {1000.0L, 0.01L, 8.9891244692961322e+02L, 1e-5L, true},
    };
    for (const auto& r : wh) expectRow(apinvqui2_wh(r.a, r.b), r, "apinvqui2_wh");
    EXPECT_EQ(apinvqui2_wh(1.0L, 0.0001L), 0.0L); // negative cube base

    const Row rows[] = {
        // p, df
        {0.95L, 1, 3.8414588206941240L, 1e-5L, true},
        {0.5L, 1, 0.45493642311957283L, 1e-5L, true}, // ln Gamma(1/2) is taken as 0.57236841217373835
        {0.00001L, 1, 1.5707963268771409e-10L, 1e-4L, true}, // small start value, no iteration
        {0.01L, 2, 2.0100671707002884e-02L, 1e-7L, true},
        {0.5L, 3, 2.3659738843753377L, 2e-5L, true}, // Stirling at 1.5
        {0.9L, 5, 9.2363568997811196L, 1e-6L, true},
        {0.95L, 10, 18.307038053275146L, 1e-7L, true},
        {0.001L, 10, 1.4787434638356649L, 1e-7L, true},
        {0.99L, 30, 50.892181311517085L, 1e-7L, true},
        {0.05L, 100, 77.929465165017263L, 1e-7L, true},
        {0.99999L, 4, 28.473255424015775L, 1e-7L, true},
    };
    for (const auto& r : rows) expectRow(ppchi2(r.a, static_cast<int32_t>(r.b)), r, "ppchi2");
    EXPECT_EQ(ppchi2(0.000001L, 5), 0.0L);
    EXPECT_EQ(ppchi2(0.9999999L, 5), 1e10L);
}

// References: R 4.2 pf.
TEST(FDistribution, AgreesWithR)
{
    const std::initializer_list<FRow> rows = {
        {4.0L, 2, 2, 0.8L, 5e-6L},
        {2.0L, 5, 20, 0.87749275531815729L, 5e-6L},
        {0.5L, 2, 7, 0.37334546696119997L, 5e-6L},
        {3.0L, 4, 10, 0.92767677771185975L, 5e-6L},
        {1.7L, 10, 20, 0.85006573876273062L, 5e-6L},
        {2.2L, 10, 50, 0.96693516486379505L, 5e-6L},
        {0.8L, 20, 20, 0.31126592114051177L, 5e-6L},
        {1.3L, 50, 120, 0.87494566927847528L, 5e-6L},
        {1.1L, 120, 1000, 0.77084193669005563L, 5e-6L},
        {3.3L, 4, 1000, 0.98932712314388471L, 5e-6L},
        {0.66318L, 3, 6, 0.39564803534101367L, 5e-6L},
        // one odd df: the series is summed on its fast side, so large df stay accurate
        {0.01L, 3, 9, 1.4757728243171928e-03L, 5e-7L},
        {1.5L, 3, 20, 7.5494798840603283e-01L, 2e-5L}, // ln Gamma(1.5) by Stirling's series
        {2.8L, 3, 50, 9.5057752117512739e-01L, 2e-5L},
        {0.2L, 3, 30000, 1.0356854232720478e-01L, 1e-4L},
        {1.2L, 5, 1000, 6.9290777865024145e-01L, 2e-4L}, // tail terms still decay slowly here
        {3.0L, 1, 10, 0.88606258784807967L, 2e-7L}, // through the t distribution
        {0.4L, 5, 1, 0.17468781426411936L, 4e-7L},
    };
    expectFRows(apf, "apf", rows);
    expectFRows(apf2, "apf2", rows);
    EXPECT_NEAR(static_cast<double>(apf(1.0L, 10, 10)), 0.5, 5e-6);
    EXPECT_NEAR(static_cast<double>(apf(4.0L, 2, 2)), 0.8, 5e-6);
}

TEST(FDistribution, PeizerPrattAgreesWithR)
{
    const std::initializer_list<FRow> rows = {
        {2.5L, 2, 4, 0.80246913580246915L, 5e-3L},
        {1.5L, 3, 5, 0.67783462869380973L, 4e-3L},
        {4.0L, 6, 8, 0.96240234375L, 4e-3L},
        {0.7L, 15, 12, 0.25391156412065419L, 1e-3L},
        {1.4L, 30, 40, 0.84132670581334623L, 2e-4L},
        {1.2L, 100, 200, 0.85995664247233616L, 5e-5L},
        {3.0L, 1, 10, 0.88606258784807967L, 2e-7L},
    };
    expectFRows(apf_pp, "apf_pp", rows);
    expectFRows(apf_pp2, "apf_pp2", rows);
    EXPECT_EQ(apf_pp(1.0L, 10, 10), 0.5L);
    EXPECT_EQ(apf_pp(1.0L, 37, 37), 0.5L);
}

TEST(FDistribution, HugeAndInfiniteF)
{
    // A zero error mean square turns F into a guard value or an infinity: the probability is 1.
    // R 4.2: the upper tail of F(3, 6) beyond 1e9 is 1.75e-26.
    const long double inf = std::numeric_limits<long double>::infinity();
    for (auto [a, b] : {std::pair{3, 6}, std::pair{1, 6}, std::pair{4, 1}, std::pair{10, 40}}) {
        EXPECT_EQ(apf(inf, a, b), 1.0L) << a << " " << b;
        EXPECT_EQ(apf2(inf, a, b), 1.0L) << a << " " << b;
        EXPECT_EQ(apf_pp(inf, a, b), 1.0L) << a << " " << b;
        EXPECT_NEAR(static_cast<double>(apf_pp2(1e99L, a, b)), 1.0, 1e-12) << a << " " << b;
        EXPECT_NEAR(static_cast<double>(apf(1e99L, a, b)), 1.0, 1e-12) << a << " " << b;
    }
    EXPECT_NEAR(static_cast<double>(apf_pp(999999999.0L, 3, 6)), 1.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(apf_pp(1e14L, 3, 6)), 1.0, 1e-12);
    EXPECT_EQ(apqui2(5.0L, inf), 1.0L);
    EXPECT_EQ(apqui2(20.0L, inf), 1.0L);
}

TEST(FDistribution, OneDegreeOfFreedomGoesThroughT)
{
    for (long double f : {0.2L, 1.0L, 3.0L, 17.0L}) {
        EXPECT_EQ(apf(f, 1, 10), 2 * apte(std::sqrt(f), 10) - 1);
        EXPECT_EQ(apf(f, 5, 1), 2 - 2 * apte(std::sqrt(1 / f), 5));
        EXPECT_EQ(apf_pp(f, 1, 7), apf_gl1(f, 1, 7));
        EXPECT_EQ(apf2(f, 1, 3), apf(f, 1, 3));
    }
}

TEST(FDistribution, SmallAndZeroF)
{
    // The main copies substitute a small f; the analysis-of-variance copies give P(F <= 0) = 0.
    EXPECT_EQ(apf(0.0L, 4, 20), apf(1e-5L, 4, 20));
    EXPECT_EQ(apf(5e-9L, 3, 9), apf(1e-5L, 3, 9));
    EXPECT_EQ(apf_pp(0.0L, 40, 40), apf_pp(1e-11L, 40, 40));
    EXPECT_EQ(apf_pp(-3.0L, 40, 40), apf_pp(1e-11L, 40, 40));
    for (int32_t df1 : {1, 3, 8}) {
        EXPECT_EQ(apf2(0.0L, df1, 12), 0.0L);
        EXPECT_EQ(apf_pp2(0.0L, df1, 12), 0.0L);
        EXPECT_EQ(apf2(-1.0L, df1, 12), 0.0L);
    }
    EXPECT_TRUE(std::isnan(apf(std::nanl(""), 3, 9))); // ends instead of looping
}

// References: R 4.2 qf (p, df1, df2).
TEST(FQuantile, AgreesWithROnBothSidesOf0998)
{
    const std::initializer_list<FRow> rows = {
        {0.95L, 3, 10, 3.70826481904684258L, 1e-4L, true},
        {0.05L, 3, 10, 0.11382359425864705L, 1e-4L, true},
        {0.99L, 3, 20, 4.9381933823105362L, 1e-4L, true},
        {0.99L, 4, 20, 4.43069016143777539L, 3e-5L, true},
        {0.9L, 10, 10, 2.32260394089131017L, 1e-5L, true},
        {0.5L, 2, 7, 0.76654778971566462L, 1e-5L, true},
        // Paulson's start values here are 19.49 (0.9981) and 25.88 (0.999).
        {0.998L, 4, 6, 17.00786264980296991L, 5e-4L, true},
        {0.9981L, 4, 6, 17.33405820438129297L, 5e-4L, true}, // refined like any other p
        {0.999L, 4, 6, 21.92354136167632106L, 5e-4L, true},
        {0.998L, 10, 20, 4.52470437266136827L, 1e-5L, true},
        {0.9981L, 10, 20, 4.56427766548047220L, 1e-5L, true},
        {0.95L, 1, 12, 4.74722534672251495L, 1e-5L, true},
        {0.95L, 6, 1, 233.98600035626571980L, 1e-5L, true},
        {0.01L, 20, 50, 0.37836444429708460L, 1e-5L, true},
    };
    expectFRows(apinvf, "apinvf", rows);
    EXPECT_NEAR(static_cast<double>(apinvf(0.95L, 3, 10)), 3.708, 5e-4);
}

TEST(FQuantile, PaulsonStartValue)
{
    // References: R 4.2 qf; the approximation holds to about a percent.
    EXPECT_NEAR(static_cast<double>(apinvf_ini(0.95L, 4, 10)), 3.4780496, 0.02 * 3.4780496);
    EXPECT_NEAR(static_cast<double>(apinvf_ini(0.9L, 3, 2)), 9.1617921, 0.05 * 9.1617921); // corrected for df2 <= 3
    // Far in the tail the radicand B^2 - AC turns negative and is taken as 0.
    EXPECT_TRUE(std::isfinite(apinvf_ini(1 - 1e-7L, 2, 4)));
}

TEST(FQuantile, ReciprocalIdentityAndEnds)
{
    // Below 1/2 the quantile is the reciprocal one of the same search, so the identity is exact.
    for (long double p : {0.01L, 0.05L, 0.3L, 0.45L})
        for (auto [a, b] : {std::pair{3, 10}, std::pair{7, 4}, std::pair{20, 50}}) {
            EXPECT_EQ(apinvf(p, a, b), 1 / apinvf(1 - p, b, a)) << static_cast<double>(p) << " " << a << " " << b;
            EXPECT_NEAR(static_cast<double>(apinvf(1 - p, a, b) * apinvf(p, b, a)), 1.0, 1e-12);
        }
    EXPECT_NEAR(static_cast<double>(apinvf(0.05L, 1, 9) * apinvf(0.95L, 9, 1)), 1.0, 1e-12);
    EXPECT_EQ(apinvf(0.0L, 3, 10), 0.0L);
    EXPECT_EQ(apinvf(1.0L, 3, 10), 1e10L);
    // The median used to be able to drive the search into a square root of a negative number.
    for (auto [a, b] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{30, 2}}) {
        const long double m = apinvf(0.5L, a, b);
        EXPECT_TRUE(std::isfinite(m));
        EXPECT_NEAR(static_cast<double>(apf(m, a, b)), 0.5, 1e-4) << a << " " << b;
    }
    // Far in the tail the start values are poor; the result still solves apf(x) = p.
    for (auto [a, b] : {std::pair{4, 4}, std::pair{10, 5}, std::pair{2, 3}}) {
        const long double x = apinvf(0.9999L, a, b);
        EXPECT_NEAR(static_cast<double>(apf(x, a, b)), 0.9999, 1e-7) << a << " " << b;
    }
}
