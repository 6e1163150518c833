/*
 * Checks the chi-square and F routines against reference tables: the Stirling and Peizer–Pratt
 * helper pieces, the incomplete gamma, both tails of the chi-square and F distribution functions,
 * and their lower and upper quantiles. Each table row goes through every routine that computes the
 * same quantity, so one implementation that drifts from the others fails on that shared row. Lower
 * tails are checked with expectLowerTail, upper tails and tiny probabilities with
 * expectProbability, and quantiles with expectValue, all from accuracy.h. End cases (zero,
 * negative, infinite or NaN arguments, p of 0 or 1) are pinned with exact equality rather than a
 * tolerance.
 */
#include "numerics/chi2_f.h"
#include "numerics/gamma_poisson.h"
#include "numerics/normal_t.h"

#include "accuracy.h"
#include "reference_rows.h"

#include <boost/math/special_functions/gamma.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

using namespace quorel;

using testref::args;
using testref::expectLowerTail;
using testref::expectProbability;
using testref::expectRow;
using testref::expectValue;
using testref::Row;


// References: mpmath at 40 digits (data/distributions_oracle.py, whose output the tables copy),
// and R 4.2 where a row says so.

TEST(ChiSquareHelpers, StirlingAndPeizerPrattPieces)
{
    // ln Gamma, at x itself and at 1.
    for (long double x : {2.0L, 5.0L, 20.0L, 1234.5L, 0.3L})
        expectValue(stirling_lngama(x), boost::math::lgamma(x), "stirling_lngama" + args(x), 1e-15L);
    // ln Gamma(1) is 0, so apf_lngama must return exactly 0 there. At 3.5 it must match
    // stirling_lngama bit for bit, so the two routines must take the same path for that argument.
    EXPECT_EQ(apf_lngama(1.0L), 0.0L);
    EXPECT_EQ(apf_lngama(3.5L), stirling_lngama(3.5L));
    // Stirling's correction factor: (1 - 1/(30w) + 1/(105w^2) - 1/(140w^3)) / (12w) at w = 4.
    EXPECT_NEAR(static_cast<double>(lngama_resto(4.0L)), (1 - 1.0 / 120 + 1.0 / 1680 - 1.0 / 8960) / 48, 1e-17);

    // Hand values of g(x) = (1 - x^2 + 2x ln x)/(1 - x)^2 and its two guards.
    EXPECT_EQ(peizer_g(1e-10L), 1.0L);
    // The formula is 0/0 at x = 1, with limit 0: near 1, g ≈ -(x - 1)/3, which is about -0.0003
    // here. The guard must return exactly 0 at 1.0009, so its band around 1 reaches at least that
    // far.
    EXPECT_EQ(peizer_g(1.0009L), 0.0L);
    // Worked values: g(2) = (1 - 4 + 4 ln 2)/1 = -3 + 4 ln 2, and g(0.5) = (1 - 0.25 + ln
    // 0.5)/0.25 = (0.75 - ln 2)/0.25.
    EXPECT_NEAR(static_cast<double>(peizer_g(2.0L)), -3 + 4 * std::log(2.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(peizer_g(0.5L)), (0.75 - std::log(2.0)) / 0.25, 1e-15);
}

// References: R 4.2 pgamma.
TEST(ChiSquareHelpers, IncompleteGammaAgreesWithR)
{
    // The same (x, shape) pairs appear as rows of GamaIncompleta in gamma_poisson_test.cpp, so the
    // two incomplete-gamma routines are held to the same points.
    const Row rows[] = {
        {0.3L, 0.5L, 0.561421973919000061L, 1e-12L, true},
        {0.8L, 0.5L, 0.794096789267931591L, 1e-12L, true},
        {2.0L, 2.5L, 0.450584048647219793L, 1e-12L, true},
        {1.0L, 1.5L, 0.427593295529120843L, 1e-12L, true},
        {12.0L, 20.0L, 0.021279769383026621L, 1e-12L, true},
        {7.0L, 3.0L, 0.970363836119478185L, 1e-12L, true},
        {40.0L, 20.0L, 0.999823697102261377L, 1e-12L, true},
    };
    // The ln Gamma argument is computed by Boost rather than by the library under test. An error
    // in the library's own ln Gamma therefore cannot mask or cause a failure here.
    for (const auto& r : rows) expectRow(apgama_inc(r.a, r.b, boost::math::lgamma(r.b)), r, "apgama_inc");
}

// apqui2 takes df before x. The NaN, zero and infinity checks after the table fix its behaviour at
// the ends of its domain.
TEST(ChiSquare, BothTailsAgreeWithTheOracle)
{
    // This local Row shadows testref::Row. The two tails are stored separately because 1 - lower
    // cannot carry an upper tail such as 1.87e-208: one minus that rounds to exactly 1 in any
    // floating type.
    struct Row {
        long double x, df, lower, upper;
    };
    // Exact checks: with 2 df the distribution is exponential with mean 2, so the lower tail at x
    // = 2 is 1 - e^-1 = 0.63212. At x = 64.47238 the upper tail is e^-32.23619, about 1e-14.
    const Row rows[] = {
        {10L, 10L, 0.5595067149347875885574183L, 0.4404932850652124114425817L},
        {11L, 11L, 0.5567367215735346852550489L, 0.4432632784264653147449511L},
        {3.84L, 1L, 0.9499564787512949010500064L, 0.05004352124870509894999359L},
        {1e-10L, 1L, 7.978845607895672798740422e-6L, 0.9999920211543921043272013L},
        {0.01L, 0.5L, 0.2930808947210195842411827L, 0.7069191052789804157588173L},
        {2L, 2L, 0.6321205588285576784044762L, 0.3678794411714423215955238L},
        {64.47238L, 2L, 0.9999999999999899999869808L, 1.000001301917487069447272e-14L},
        {1000L, 10L, 1.0L, 1.870290720915949695839203e-208L},
        {0.001L, 100L, 2.918854555251344969021276e-230L, 1.0L},
        {100L, 100L, 0.5188083154720432818909057L, 0.4811916845279567181090943L},
        {10200L, 10000L, 0.9206711189223810232423123L, 0.07932888107761897675768771L},
        {1000000L, 1000000L, 0.5001880631966055004839585L, 0.4998119368033944995160415L},
        {1.5L, 3L, 0.3177296696637874286825266L, 0.6822703303362125713174734L},
        {200L, 3L, 1.0L, 4.218541107192042337657128e-43L},
    };
    // Both tails are checked on every row, so the lower routine is held near 1 and the upper
    // routine keeps its relative digits far into the tail.
    for (const auto& r : rows) {
        const std::string a = args(r.x, r.df);
        expectLowerTail(apqui2(r.df, r.x), r.lower, "apqui2" + a);
        expectProbability(apqui2_superior(r.df, r.x), r.upper, "apqui2_superior" + a);
    }
    // Far below double's range (data/distributions_oracle.txt, the extras at its end).
    expectProbability(apqui2(50, 1e-20L), 1.921340907926700532934127e-533L, "apqui2(50, 1e-20)");
    // x = 0 must give exactly 0 for both small and large df, and x = 1e6 with 3 df must give
    // exactly 1. A NaN x must propagate rather than be clamped.
    EXPECT_EQ(apqui2(4.0L, 0.0L), 0.0L);
    EXPECT_EQ(apqui2(30.0L, 0.0L), 0.0L);
    EXPECT_EQ(apqui2(3.0L, 1e6L), 1.0L);
    EXPECT_TRUE(std::isnan(apqui2(4.0L, std::nanl(""))));
}

// Every row checks three lower-quantile routines, and from p = 1/2 up two upper-quantile routines
// as well, against one reference x.
TEST(ChiSquare, QuantilesAgreeWithTheOracleFromOneToTenMillionDf)
{
    struct Row {
        long double p;
        // df is an integer here, so each row passes an int32_t to routines whose other tests use a
        // long double df.
        int32_t df;
        long double x;
    };
    // Spot checks: with 2 df the quantile is -2 ln(1 - p), so p = 0.5 gives 2 ln 2 = 1.38629. With
    // 1 df and tiny p the distribution function is about sqrt(2x/pi), so x ≈ (pi/2) p^2, and p =
    // 1e-20 gives 1.5708e-40.
    const Row rows[] = {
        {1e-300L, 1, 1.570796326794896619156641e-600L},
        {1e-20L, 1, 1.570796326794896619289379e-40L},
        {0.00001L, 1, 1.570796326877143322587162e-10L},
        {0.05L, 1, 0.003932140000019522731399997L},
        {0.5L, 1, 0.4549364231195727519349451L},
        {0.95L, 1, 3.841458820694125957909311L},
        {0.99999L, 1, 19.51142096465756751912796L},
        {1e-300L, 2, 1.999999999999999999849652e-300L},
        {1e-20L, 2, 2.000000000000000000141796e-20L},
        {0.00001L, 2, 2.00001000006666716674278e-5L},
        {0.05L, 2, 0.1025865887751010668541192L},
        {0.5L, 2, 1.386294361119890618803171L},
        {0.95L, 2, 5.991464547107981986279537L},
        {0.99999L, 2, 23.02585092994045159412592L},
        {1e-300L, 3, 2.417987931024704461052288e-200L},
        {1e-20L, 3, 1.122330578045498636556705e-13L},
        {0.00001L, 3, 0.001122582580001848004195809L},
        {0.05L, 3, 0.3518463177492713960366416L},
        {0.5L, 3, 2.36597388437533826617467L},
        {0.95L, 3, 7.814727903251179954918423L},
        {0.99999L, 3, 25.90174974566204574907141L},
        {1e-300L, 10, 5.210342169394703784863089e-60L},
        {1e-20L, 10, 0.0005210568413974329127343164L},
        {0.00001L, 10, 0.5451695408789515119639488L},
        {0.05L, 10, 3.940299136119060031285301L},
        {0.5L, 10, 9.34181776559196744074906L},
        {0.95L, 10, 18.30703805327514687145002L},
        {0.99999L, 10, 41.29615796876021521950861L},
        {1e-300L, 50, 2.035428366976833701743576e-11L},
        {1e-20L, 50, 3.446715461276234021971258L},
        {0.00001L, 50, 18.15884400586973784329919L},
        {0.05L, 50, 34.76425168350174642849237L},
        {0.5L, 50, 49.3349367339768352814372L},
        {0.95L, 50, 67.50480654954119997049333L},
        {0.99999L, 50, 104.5416740670247464396747L},
        {1e-300L, 100, 3.896652334013555901421569e-5L},
        {1e-20L, 100, 18.61134916444913527718702L},
        {0.00001L, 100, 50.71093754563410748066599L},
        {0.05L, 100, 77.92946516501725948491974L},
        {0.5L, 100, 99.33412923598845575487437L},
        {0.95L, 100, 124.3421134040040817204942L},
        {0.99999L, 100, 172.0989420361380618437752L},
        {1e-300L, 10000, 5632.45544987166284323088L},
        {1e-20L, 10000, 8746.049914157391276692266L},
        {0.00001L, 10000, 9408.274845858973104650858L},
        {0.05L, 10000, 9768.525135667536768213637L},
        {0.5L, 10000, 9999.333341235144827496839L},
        {0.95L, 10000, 10233.74889767793641981442L},
        {0.99999L, 10000, 10614.64312185327671711477L},
        {1e-300L, 150000, 130612.3444930697205386139L},
        {1e-20L, 150000, 144983.1859002508225060524L},
        {0.00001L, 150000, 147675.4729187279863467097L},
        {0.05L, 150000, 149100.215025827107773182L},
        {0.5L, 150000, 149999.3333338600848705369L},
        {0.95L, 150000, 150902.0590304722565875295L},
        {0.99999L, 150000, 152347.4460665675053618884L},
        {1e-300L, 10000000, 9835233.413856469776419544L},
        {1e-20L, 10000000, 9958634.065010000146230595L},
        {0.00001L, 10000000, 9980938.2868791545320164L},
        {0.05L, 10000000, 9992645.128158656292271189L},
        {0.5L, 10000000, 9999999.33333334123426539L},
        {0.95L, 10000000, 10007357.14589925791051428L},
        {0.99999L, 10000000, 10019084.63217773400037913L},
    };
    // The argument orders differ: ppchi2 takes (p, df), while apinvqui2_wh and Qui2Quantil take df
    // before p. Qui2Quantil also takes an ifault out-parameter.
    for (const auto& r : rows) {
        const std::string a = args(r.p, r.df);
        expectValue(ppchi2(r.p, r.df), r.x, "ppchi2" + a);
        expectValue(apinvqui2_wh(r.df, r.p), r.x, "apinvqui2_wh" + a);
        // ifault is preset to -5 so that a call which returns without writing it fails the check
        // for 0.
        std::int32_t ifault = -5;
        expectValue(Qui2Quantil(ifault, r.df, r.p), r.x, "Qui2Quantil" + a);
        EXPECT_EQ(ifault, 0);
        // 1 - p is exact from 1/2 up.
        if (r.p >= 0.5L) {
            // The upper routines take the upper probability 1 - p. Here ifault still holds what
            // Qui2Quantil wrote, and the check after this line reads it once Qui2QuantilSuperior
            // has run.
            expectValue(apinvqui2_superior(r.df, 1 - r.p), r.x, "apinvqui2_superior" + a);
            expectValue(Qui2QuantilSuperior(ifault, r.df, 1 - r.p), r.x, "Qui2QuantilSuperior" + a);
            EXPECT_EQ(ifault, 0);
        }
    }
    // The unary + turns each captureless lambda into a plain function pointer, so both share one
    // type and fit in one initializer list. Both quantile routines must map p at or below 0 to
    // exactly 0 and p = 1 to the cap 1e10 rather than to infinity.
    for (auto quantile : {+[](long double p) { return ppchi2(p, 5); }, +[](long double p) { return apinvqui2_wh(5, p); }}) {
        EXPECT_EQ(quantile(0.0L), 0.0L);
        EXPECT_EQ(quantile(-0.5L), 0.0L);
        EXPECT_EQ(quantile(1.0L), 1e10L);
    }
}

// Here the upper probability q is passed directly. Computing 1 - q first would round 1 - 1e-300 to
// 1 and lose the row.
TEST(ChiSquare, UpperQuantileKeepsTheDigitsOfATinyProbability)
{
    struct Row {
        long double q, df, x;
    };
    // With 2 df the upper quantile is -2 ln q, so q = 1e-300 gives 600 ln 10 = 1381.551.
    const Row rows[] = {
        {1e-14L, 2L, 64.47238260383327915561957L},
        {1e-300L, 2L, 1381.551055796427410371496L},
        {1e-14L, 10L, 88.63152519498779047593673L},
        {1e-300L, 10L, 1427.771956129888612119228L},
        {1e-14L, 0.5L, 56.82562579422218802978339L},
        {1e-300L, 0.5L, 1369.179594303654394049641L},
    };
    for (const auto& r : rows) expectValue(apinvqui2_superior(r.df, r.q), r.x, "apinvqui2_superior" + args(r.q, r.df));
    // q at either end, 0 or 1, must return NaN, unlike the lower quantiles above, which return 0
    // or 1e10 at their ends.
    EXPECT_TRUE(std::isnan(apinvqui2_superior(3, 0)));
    EXPECT_TRUE(std::isnan(apinvqui2_superior(3, 1)));
}

// Every F routine computes the same distribution function now.
TEST(FDistribution, BothTailsAgreeWithTheOracleAtEveryDfTheProgramAccepts)
{
    struct Row {
        long double f;
        int32_t df1, df2;
        long double lower, upper;
    };
    // Closed-form checks: F = 1 with equal df gives 0.5 by symmetry. With 2 and 2 df the
    // distribution function is f/(1 + f), so f = 4 gives 0.8 and 0.2.
    const Row rows[] = {
        {1L, 10, 10, 0.5L, 0.5L},
        {3L, 1, 10, 0.8860625878480795945071454L, 0.1139374121519204054928546L},
        {0.5L, 5, 1, 0.2164372292696856481313631L, 0.7835627707303143518686369L},
        {4L, 2, 2, 0.8L, 0.2L},
        {2L, 5, 20, 0.8774927553181575257310522L, 0.1225072446818424742689478L},
        {3.33L, 5, 10, 0.9501687242027786956778706L, 0.04983127579722130432212944L},
        {1e-20L, 2, 3500000, 1.000000000000000000029164e-20L, 0.99999999999999999999L},
        {1.5L, 18538, 3, 0.5724179000162435827909334L, 0.4275820999837564172090666L},
        {1.01L, 3500000, 3500000, 0.9999999999999999999934662L, 6.533831950416225523519479e-21L},
        {0.3L, 3, 20, 0.1750110135950311945153322L, 0.8249889864049688054846678L},
        {50L, 4, 12, 0.9999997809359328662640903L, 2.190640671337359097001489e-7L},
        {1e-5L, 4, 20, 2.199964800343197437433538e-10L, 0.9999999997800035199656803L},
        {1000L, 10, 50, 1.0L, 6.129857051820611679378766e-54L},
        {2.5L, 1, 1, 0.6409829640286239028587246L, 0.3590170359713760971412754L},
    };
    // All five lower-tail F routines are held to the same reference and message format on each
    // row. The loop binds the name and a function pointer, and name + a builds a std::string from
    // the const char* name.
    for (const auto& r : rows) {
        const std::string a = args(r.f, r.df1, r.df2);
        for (auto [name, fn] : {std::pair{"apf", &apf}, std::pair{"apf2", &apf2}, std::pair{"apf_pp", &apf_pp},
                               std::pair{"apf_pp2", &apf_pp2}, std::pair{"apf_gl1", &apf_gl1}})
            expectLowerTail(fn(r.f, r.df1, r.df2), r.lower, name + a);
        // Only apf_superior is checked for the upper tail. The 1.01 row's upper value of 6.5e-21
        // cannot be recovered as 1 - lower.
        expectProbability(apf_superior(r.f, r.df1, r.df2), r.upper, "apf_superior" + a);
    }
}

// References: R 4.2 pf.
TEST(FDistribution, AgreesWithR)
{
    struct Row {
        long double f;
        int32_t df1, df2;
        long double p;
    };
    const Row rows[] = {
        {2.0L, 5, 20, 0.87749275531815729L},     {0.5L, 2, 7, 0.37334546696119997L},
        {3.0L, 4, 10, 0.92767677771185975L},     {1.7L, 10, 20, 0.85006573876273062L},
        {2.2L, 10, 50, 0.96693516486379505L},    {0.8L, 20, 20, 0.31126592114051177L},
        {1.3L, 50, 120, 0.87494566927847528L},   {1.1L, 120, 1000, 0.77084193669005563L},
        {3.3L, 4, 1000, 0.98932712314388471L},   {0.66318L, 3, 6, 0.39564803534101367L},
        {0.01L, 3, 9, 1.4757728243171928e-03L},  {0.2L, 3, 30000, 1.0356854232720478e-01L},
        {1.2L, 5, 1000, 6.9290777865024145e-01L}, {5e-9L, 3, 9, 5.2804862412223906e-13L},
    };
    // Only apf is compared with R here, with the same lower-tail check as the mpmath table.
    for (const auto& r : rows) expectLowerTail(apf(r.f, r.df1, r.df2), r.p, "apf" + args(r.f, r.df1, r.df2));
    // Equal df at F = 1 must give exactly 0.5, not a value within tolerance.
    EXPECT_EQ(apf(1.0L, 10, 10), 0.5L);
}

TEST(FDistribution, HugeInfiniteAndZeroF)
{
    // A zero error mean square turns F into a guard value or an infinity: the probability is 1;
    // an F of 0 (or below) has probability 0.
    const long double inf = std::numeric_limits<long double>::infinity();
    // The df pairs include df1 = 1 and df2 = 1, the edges where the F routines reduce to t-like
    // tails.
    for (auto [a, b] : {std::pair{3, 6}, std::pair{1, 6}, std::pair{4, 1}, std::pair{10, 40}}) {
        // apf_gl1 is not in this list, so its behaviour at these ends is not checked here.
        for (auto fn : {&apf, &apf2, &apf_pp, &apf_pp2}) {
            EXPECT_EQ(fn(inf, a, b), 1.0L) << a << " " << b;
            // 1e99 must land within 1e-12 of 1; exact equality is required only for infinity.
            EXPECT_NEAR(static_cast<double>(fn(1e99L, a, b)), 1.0, 1e-12) << a << " " << b;
            // An F of 0, or a negative F such as -3, must give exactly 0 for every routine in the
            // list.
            EXPECT_EQ(fn(0.0L, a, b), 0.0L) << a << " " << b;
            EXPECT_EQ(fn(-3.0L, a, b), 0.0L) << a << " " << b;
        }
    }
    // The chi-square distribution function must also give exactly 1 at an infinite argument.
    EXPECT_EQ(apqui2(5.0L, inf), 1.0L);
    EXPECT_EQ(apqui2(20.0L, inf), 1.0L);
    EXPECT_TRUE(std::isnan(apf(std::nanl(""), 3, 9)));
}

TEST(FDistribution, OneDegreeOfFreedomIsTheSquareOfT)
{
    for (long double f : {0.2L, 1.0L, 3.0L, 17.0L}) {
        // F(1, n) is the square of a t variable with n df. So P(F > f) = P(|T| > sqrt f) = 2 ×
        // upper t tail at sqrt f, checked to 1e-13.
        expectValue(1 - apf(f, 1, 10), 2 * apte_superior(std::sqrt(f), 10), "apf(1, 10)" + args(f), 1e-13L);
        // P(F(5, 1) <= f) = P(F(1, 5) >= 1/f) = 2 × upper t tail with 5 df at sqrt(1/f). This uses
        // the reciprocal rule and the t identity together.
        expectValue(apf(f, 5, 1), 2 * apte_superior(std::sqrt(1 / f), 5), "apf(5, 1)" + args(f), 1e-13L);
    }
}

TEST(FQuantile, AgreesWithTheOracleFromTinyToNearOne)
{
    struct Row {
        long double p;
        int32_t df1, df2;
        long double f;
    };
    // The rows run p from 1e-10 to 1 - 1e-10 for each df pair, including df pairs with df2 = 1 or
    // 2, where the upper quantiles reach 1e19, and the large pair 3500000 and 2.
    const Row rows[] = {
        {1e-10L, 3, 10, 1.656904427151904593577665e-7L},
        {0.05L, 3, 10, 0.1138235942586467745438509L},
        {0.5L, 3, 10, 0.8450805765917136671129626L},
        {0.95L, 3, 10, 3.708264819046844485111829L},
        {0.999L, 3, 10, 12.55274538894372785653372L},
        {0.9999999999L, 3, 10, 403.1845055326295338277154L},
        {1e-10L, 10, 3, 0.002480254043293461681189293L},
        {0.05L, 10, 3, 0.2696679036684967524685344L},
        {0.5L, 10, 3, 1.18331911500450095200412L},
        {0.95L, 10, 3, 8.78552471052400937899865L},
        {0.999L, 10, 3, 129.246681575078449795424L},
        {0.9999999999L, 10, 3, 6035351.126757438046070092L},
        {1e-10L, 4, 6, 6.12376602395064625702687e-6L},
        {0.05L, 4, 6, 0.1622551576264001796387287L},
        {0.5L, 4, 6, 0.9419132654862228851524227L},
        {0.95L, 4, 6, 4.533676950275244744081524L},
        {0.999L, 4, 6, 21.92354136167633256362247L},
        {0.9999999999L, 4, 6, 5128.052785535263185190402L},
        {1e-10L, 1, 10, 1.651196775006298815892857e-20L},
        {0.05L, 1, 10, 0.004134251597591575889247014L},
        {0.5L, 1, 10, 0.4897369211583545632154564L},
        {0.95L, 1, 10, 4.964602743730714370625282L},
        {0.999L, 1, 10, 21.03959527100395662368298L},
        {0.9999999999L, 1, 10, 746.3127287860351377346557L},
        {1e-10L, 5, 1, 3.081312901446820590877171e-5L},
        {0.05L, 5, 1, 0.1513342160122768324697945L},
        {0.5L, 5, 1, 1.893674821196662311250433L},
        {0.95L, 5, 1, 230.1618781101067214081568L},
        {0.999L, 5, 1, 576404.5558319243272364929L},
        {0.9999999999L, 5, 1, 5.764049560637905239e+19L},
        {1e-10L, 2, 1, 1.000000000150000000022926e-10L},
        {0.05L, 2, 1, 0.05401662049861495844899279L},
        {0.5L, 2, 1, 1.49999999999999999994579L},
        {0.95L, 2, 1, 199.4999999999999999097944L},
        {0.999L, 2, 1, 499999.4999999999791810978L},
        {0.9999999999L, 2, 1, 5.000000002010951961e+19L},
        {1e-10L, 5, 10, 5.661326382281951466300633e-5L},
        {0.05L, 5, 10, 0.2111904287823449321862749L},
        {0.5L, 5, 10, 0.931933160851047945213944L},
        {0.95L, 5, 10, 3.325834530413012011021943L},
        {0.999L, 5, 10, 10.48072246809789408216254L},
        {0.9999999999L, 5, 10, 324.758461984506583516974L},
        {1e-10L, 30000, 40000, 0.933480101830757593269405L},
        {0.05L, 30000, 40000, 0.9823773561060909822464319L},
        {0.5L, 30000, 40000, 0.9999944443949646129233492L},
        {0.95L, 30000, 40000, 1.017912161325457158793286L},
        {0.999L, 30000, 40000, 1.033909522381130431515402L},
        {0.9999999999L, 30000, 40000, 1.07100737069450089000407L},
        {1e-10L, 3500000, 2, 0.0434291624766660222465431L},
        {0.05L, 3500000, 2, 0.333807914981129855307748L},
        {0.5L, 3500000, 2, 1.442694755174696554270945L},
        {0.95L, 3500000, 2, 19.49572546050940502568999L},
        {0.999L, 3500000, 2, 999.4999163392592858301544L},
        {0.9999999999L, 3500000, 2, 1.000000000151095167500898e+10L},
    };
    for (const auto& r : rows) {
        const std::string a = args(r.p, r.df1, r.df2);
        // apinvf takes (p, df1, df2), the same order as apf.
        expectValue(apinvf(r.p, r.df1, r.df2), r.f, "apinvf" + a);
        // The upper quantile is fed 1 - p only from 1/2 up, where that subtraction is exact. Below
        // 1/2 the rows would test the rounding of 1 - p rather than the routine.
        if (r.p >= 0.5L) expectValue(apinvf_superior(1 - r.p, r.df1, r.df2), r.f, "apinvf_superior" + a);
    }
}

TEST(FQuantile, UpperQuantileKeepsTheDigitsOfATinyProbability)
{
    struct Row {
        long double q;
        int32_t df1, df2;
        long double f;
    };
    const Row rows[] = {
        {1e-10L, 2, 1, 4.9999999999999999998e+19L},
        {1e-20L, 5, 10, 32723.51075860260101624277L},
        {1e-300L, 3, 8, 3.339980092823060620719393e+75L},
    };
    // q is passed directly, so a probability of 1e-300 keeps its digits; the quantile for 3 and 8
    // df then reaches 3.3e75.
    for (const auto& r : rows) expectValue(apinvf_superior(r.q, r.df1, r.df2), r.f, "apinvf_superior" + args(r.q, r.df1, r.df2));
}

TEST(FQuantile, PaulsonStartValue)
{
    // References: R 4.2 qf; the approximation holds to about a percent.
    EXPECT_NEAR(static_cast<double>(apinvf_ini(0.95L, 4, 10)), 3.4780496, 0.02 * 3.4780496);
    // With df2 = 2 the start value is held only to 5 percent, against 2 percent for (4, 10).
    EXPECT_NEAR(static_cast<double>(apinvf_ini(0.9L, 3, 2)), 9.1617921, 0.05 * 9.1617921); // corrected for df2 <= 3
    // Far in the tail the radicand B^2 - AC turns negative and is taken as 0.
    EXPECT_TRUE(std::isfinite(apinvf_ini(1 - 1e-7L, 2, 4)));
}

TEST(FQuantile, ReciprocalIdentityAndEnds)
{
    // If F has (a, b) df then 1/F has (b, a) df. So the p quantile of the first times the 1 - p
    // quantile of the second is 1, checked to 1e-14 at p below 1/2 so that 1 - p is formed from a
    // small p.
    for (long double p : {0.01L, 0.05L, 0.3L, 0.45L})
        for (auto [a, b] : {std::pair{3, 10}, std::pair{7, 4}, std::pair{20, 50}})
            expectValue(apinvf(p, a, b) * apinvf(1 - p, b, a), 1.0L, "apinvf reciprocal" + args(p, a, b), 1e-14L);
    // p = 0 gives exactly 0 and p = 1 gives the cap 1e10, as with the chi-square quantiles.
    EXPECT_EQ(apinvf(0.0L, 3, 10), 0.0L);
    EXPECT_EQ(apinvf(1.0L, 3, 10), 1e10L);
    // Each quantile solves the distribution function.
    for (auto [a, b] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{30, 2}, std::pair{4, 4}, std::pair{10, 5}})
        for (long double p : {0.5L, 0.9999L})
            expectLowerTail(apf(apinvf(p, a, b), a, b), p, "apf(apinvf)" + args(p, a, b));
}
