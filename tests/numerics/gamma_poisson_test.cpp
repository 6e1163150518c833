/*
 * Checks the gamma and Poisson routines against reference tables and hand-derived values: LnGama,
 * the regularized lower incomplete gamma GamaIncompleta and its scaled form GamaAcumulada, Poisson
 * point and tail probabilities, and the gamma and chi-square quantiles. Most of these report
 * argument errors through an int32_t ifault out-parameter, which the tests preset to -5 so that a
 * call which never writes it fails the check for 0. Fault cases pin both the returned value (0, 1
 * or NaN) and the code: 1 for bad arguments to LnGama, GamaIncompleta and GamaQuantil, 2 for an
 * out-of-range p in GamaQuantil, and -1 or -2 from Qui2Quantil.
 */
#include "numerics/gamma_poisson.h"

#include "accuracy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quorel;
using testref::args;
using testref::expectLowerTail;
using testref::expectProbability;
using testref::expectValue;

// References: mpmath at 40 digits (data/distributions_oracle.py; its output is
// data/distributions_oracle.txt), and R 4.2 where a row says so.

TEST(GammaPoisson, LnGamaAgreesWithTheOracleNearItsRootsAndFarOut)
{
    struct Row {
        long double x, want;
    };
    // Worked values: near 0, ln Gamma(x) ≈ -ln x, so 1e-20 gives 20 ln 10 = 46.0517. Near the
    // roots, ln Gamma(1 + e) ≈ -0.5772 e, so 1 + 1e-10 gives -5.77e-11.
    const Row rows[] = {
        {1e-20L, 46.05170185988091368031989L},
        {1e-300L, 690.7755278982137052054321L},
        {0.5L, 0.5723649429247000870717137L},
        {1L, 0.0L},
        {2L, 0.0L},
        {3L, 0.6931471805599453094172321L},
        {10L, 12.80182748008146961120772L},
        {171.5L, 709.1431630309282422723639L},
        {1000000L, 12815504.56914761165997697L},
        {1e300L, 6.897755278982137052116126e+302L},
        {1.0000000001L, -5.772156650161200988545499e-11L},
        {1.9999999999L, -4.227843352103923845779115e-11L},
        {2.5L, 0.2846828704729191596324947L},
        {0.001L, 6.907178885383853682553873L},
    };
    for (const auto& r : rows) {
        std::int32_t ifault = -5;
        const long double got = LnGama(ifault, r.x);
        EXPECT_EQ(ifault, 0);
        // The roots x = 1 and x = 2 must give exactly 0, not a small residue.
        if (r.want == 0) EXPECT_EQ(got, 0.0L) << static_cast<double>(r.x);
        else expectValue(got, r.want, "LnGama" + args(r.x), 1e-15L);
    }
    std::int32_t ifault = 0;
    // An infinite argument must return infinity; ifault is not checked for this call.
    EXPECT_EQ(LnGama(ifault, std::numeric_limits<long double>::infinity()), std::numeric_limits<long double>::infinity());
    // Zero and negative arguments return 0 and set ifault to 1. ifault is reset to 1 each time, so
    // the second check depends only on the call at -2.5.
    EXPECT_EQ(LnGama(ifault, 0.0L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(LnGama(ifault, -2.5L), 0.0L);
    EXPECT_EQ(ifault, 1);
}

// The difference of two large ln Gammas (the unbiased standard deviation takes one) keeps its digits.
TEST(GammaPoisson, LnGamaDifferencesOfLargeArguments)
{
    std::int32_t ifault = 0;
    // Each term is about 6.06e6, while ln Gamma(x) - ln Gamma(x - 1/2) ≈ ½ ln x = 6.56. Both terms
    // must therefore keep digits far below their own magnitude for the difference to hold to
    // 1e-13.
    const long double d = LnGama(ifault, 500000.0L) - LnGama(ifault, 499999.5L);
    expectValue(d, 6.561180938701664396970358L, "ln Gamma(500000) - ln Gamma(499999.5)", 1e-13L);
}

TEST(GammaPoisson, GamaIncompletaBothTailsAgreeWithTheOracle)
{
    struct Row {
        long double x, a, lower, upper;
    };
    // Each row holds x, shape, P(a, x) and its complement. The 3000, 1000 row's upper value of
    // 2.1e-394 is below double's range.
    const Row rows[] = {
        {1L, 1L, 0.6321205588285576784044762L, 0.3678794411714423215955238L},
        {0.3L, 0.5L, 0.5614219739190001449580203L, 0.4385780260809998550419797L},
        {0.8L, 0.5L, 0.7940967892679316911334219L, 0.2059032107320683088665781L},
        {2L, 2.5L, 0.4505840486472197673941689L, 0.5494159513527802326058311L},
        {12L, 20L, 0.02127976938302662663663394L, 0.9787202306169733733633661L},
        {7L, 3L, 0.9703638361194782232398981L, 0.02963616388052177676010192L},
        {40L, 20L, 0.9998236971022614317210996L, 0.0001763028977385682789004082L},
        {6000L, 5500L, 0.9999999999716808461038366L, 2.831915389616336188453634e-11L},
        {1e-300L, 0.5L, 1.128379167095512573876582e-150L, 1.0L},
        {100000L, 100000L, 0.5004205221103651766933126L, 0.4995794778896348233066874L},
        {3000L, 1000L, 1.0L, 2.146888639464280660945426e-394L},
        {1e-5L, 1e-5L, 0.9998906486990436701452422L, 0.0001093513009563298547577611L},
    };
    for (const auto& r : rows) {
        std::int32_t ifault = -5;
        expectLowerTail(GamaIncompleta(ifault, r.x, r.a), r.lower, "GamaIncompleta" + args(r.x, r.a));
        // For a whole a up to 1e6, the upper tail Q(a, x) equals the Poisson probability of at
        // most a - 1 events with mean x. This cross-checks PoissonInferior against the same
        // reference, while the 1e-5 and 2.5 shapes are skipped.
        EXPECT_EQ(ifault, 0);
        // The upper tail, as the Poisson probabilities use it (a whole: P(Y <= a - 1) = Q(a, x)).
        if (r.a == std::floor(r.a) && r.a <= 1e6L)
            expectProbability(PoissonInferior(r.x, r.a - 1), r.upper, "PoissonInferior" + args(r.x, r.a - 1));
    }
    // P(1, 1) = 1 - 1/e.
    std::int32_t ifault = 0;
    // With shape 1 the distribution is exponential, so P(1, 1) = 1 - e^-1.
    expectValue(GamaIncompleta(ifault, 1, 1), 1 - std::exp(-1.0L), "P(1, 1)", 1e-15L);
}

TEST(GammaPoisson, GamaIncompletaArgumentFaults)
{
    std::int32_t ifault = -5;
    // x = 0 is a valid boundary and returns 0 with ifault 0. A negative shape or a negative x
    // returns 0 with ifault 1.
    EXPECT_EQ(GamaIncompleta(ifault, 0.0L, 3.0L), 0.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(GamaIncompleta(ifault, 2.0L, -1.0L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(GamaIncompleta(ifault, -1.0L, 2.0L), 0.0L);
    EXPECT_EQ(ifault, 1);
    // x = 2e18 with shape 2 returns exactly 1; ifault is not checked for this call.
    EXPECT_EQ(GamaIncompleta(ifault, 2e18L, 2.0L), 1.0L);
    // A NaN x returns NaN and sets ifault to 1. A NaN shape must also give NaN, but its code is
    // not checked.
    EXPECT_TRUE(std::isnan(GamaIncompleta(ifault, std::numeric_limits<long double>::quiet_NaN(), 2.0L)));
    EXPECT_EQ(ifault, 1);
    EXPECT_TRUE(std::isnan(GamaIncompleta(ifault, 3.0L, std::numeric_limits<long double>::quiet_NaN())));
}

TEST(GammaPoisson, GamaAcumuladaScalesTheArgument)
{
    // The argument order is (x, shape, scale), and x at or below 0 gives exactly 0.
    EXPECT_EQ(GamaAcumulada(0.0L, 2, 3), 0.0L);
    EXPECT_EQ(GamaAcumulada(-1.0L, 2, 3), 0.0L);
    // P(2.5, x / 3) at x = 6 and 36 (rows of the table above: P(2.5, 2), P(20, 12) with scale 0.6).
    expectValue(GamaAcumulada(6, 2.5L, 3), 0.4505840486472197673941689L, "GamaAcumulada(6, 2.5, 3)");
    expectValue(GamaAcumulada(7.2L, 20, 0.6L), 0.02127976938302662663663394L, "GamaAcumulada(7.2, 20, 0.6)");
}

TEST(GammaPoisson, PoissonProbabilitiesAgreeWithTheOracle)
{
    struct Row {
        std::int32_t k;
        long double mean, equal, greater, atMost;
    };
    // Each row holds k, the mean, P(Y = k), P(Y > k) and P(Y <= k). For example, mean 2 with k = 0
    // gives e^-2 = 0.135335 for both the point and the cumulative probability.
    const Row rows[] = {
        {0, 2L, 0.1353352832366126918939995L, 0.8646647167633873081060005L, 0.1353352832366126918939995L},
        {3, 2L, 0.1804470443154835891919993L, 0.1428765395014529513380032L, 0.8571234604985470486619968L},
        {20, 2L, 5.83292419826927582163513e-14L, 6.108071948428180881878338e-15L, 0.9999999999999938919280516L},
        {0, 1e-10L, 0.999999999900000000005L, 9.999999999500000000200446e-11L, 0.999999999900000000005L},
        {999000, 1000000L, 0.0002420514150506490063049031L, 0.8412237001882743877238284L, 0.1587762998117256122761716L},
        {1200, 1000L, 7.992642848843570798679413e-11L, 3.884939570987923678455351e-10L, 0.9999999996115060429012076L},
        {5, 0.5L, 0.0001579506926334982873968228L, 1.416493732234249071488124e-5L, 0.9999858350626776575092851L},
        {100, 100L, 0.03986099680914713523392065L, 0.4734378014700015296233936L, 0.5265621985299984703766064L},
        {0, 700L, 9.859676543759770856705373e-305L, 1.0L, 9.859676543759770856705373e-305L},
    };
    for (const auto& r : rows) {
        const std::string a = args(r.mean, r.k);
        // PoissonAcumulada and PoissonInferior compute the same cumulative probability and are
        // held to the same column. The point and upper probabilities use expectProbability so tiny
        // values keep relative digits.
        expectLowerTail(PoissonAcumulada(r.mean, r.k), r.atMost, "PoissonAcumulada" + a);
        expectProbability(PoissonProbabilidade(r.mean, r.k), r.equal, "PoissonProbabilidade" + a);
        expectProbability(PoissonSuperior(r.mean, r.k), r.greater, "PoissonSuperior" + a);
        expectLowerTail(PoissonInferior(r.mean, r.k), r.atMost, "PoissonInferior" + a);
    }
    // k = -1 gives a cumulative and point probability of 0 and an upper probability of 1. A mean
    // of 0 or below gives a cumulative probability of 0, but PoissonProbabilidade returns NaN at
    // mean 0, and a non-integer k makes PoissonInferior return NaN.
    EXPECT_EQ(PoissonAcumulada(2, -1), 0.0L);
    EXPECT_EQ(PoissonAcumulada(0, 3), 0.0L);
    EXPECT_EQ(PoissonAcumulada(-1, 3), 0.0L);
    EXPECT_EQ(PoissonProbabilidade(2, -1), 0.0L);
    EXPECT_EQ(PoissonSuperior(2, -1), 1.0L);
    EXPECT_TRUE(std::isnan(PoissonProbabilidade(0, 3)));
    EXPECT_TRUE(std::isnan(PoissonInferior(2, 1.5L)));
    // The distribution function reaches 1 exactly in the upper tail (the calculator's table stops there).
    EXPECT_EQ(PoissonAcumulada(2, 40), 1.0L);
}

TEST(GammaPoisson, GamaQuantilAgreesWithTheOracleForAnyShape)
{
    struct Row {
        long double p, a, x;
    };
    // Shapes run from 0.1 to 1e8. With shape 1 the quantile is -ln(1 - p), so p = 0.5 gives ln 2 =
    // 0.693147. With shape 0.1, p = 1e-300 gives 6e-3001, far below double's range.
    const Row rows[] = {
        {1e-300L, 0.1L, 6.073048362407883098176284e-3001L},
        {0.05L, 0.1L, 5.930711291414267545431215e-14L},
        {0.5L, 0.1L, 0.0005933911044602259427165275L},
        {0.95L, 0.1L, 0.5804351053231348694894879L},
        {0.999999999999999L, 0.1L, 29.21930064768102273519562L},
        {1e-300L, 1L, 9.999999999999999999248262e-301L},
        {0.05L, 1L, 0.05129329438755053342705959L},
        {0.5L, 1L, 0.6931471805599453094015854L},
        {0.95L, 1L, 2.995732273553990993139769L},
        {0.999999999999999L, 1L, 34.53876252121492040729478L},
        {1e-300L, 3.5L, 3.892100735941748676497267e-86L},
        {0.05L, 3.5L, 1.083674954649028558770641L},
        {0.5L, 3.5L, 3.17290559776075876778894L},
        {0.95L, 3.5L, 7.033570224670084371091164L},
        {0.999999999999999L, 3.5L, 42.7871231740535422054944L},
        {1e-300L, 1000L, 233.9283642905284287330514L},
        {0.05L, 1000L, 948.5598493836511288790359L},
        {0.5L, 1000L, 999.6666864269651820718021L},
        {0.95L, 1000L, 1052.577118082320565883858L},
        {0.999999999999999L, 1000L, 1272.191828356314611314648L},
        {1e-300L, 1000000L, 963408.653939865703051737L},
        {0.05L, 1000000L, 998355.7150837178179756393L},
        {0.5L, 1000000L, 999999.6666666864197452469L},
        {0.95L, 1000000L, 1001645.421945190100672107L},
        {0.999999999999999L, 1000000L, 1007962.0442706636752348L},
        {1e-300L, 3500000L, 3431147.638572221209756208L},
        {0.05L, 3500000L, 3496923.329257634983946446L},
        {0.5L, 3500000L, 3499999.666666672310498143L},
        {0.95L, 3500000L, 3503077.807771316847833987L},
        {0.999999999999999L, 3500000L, 3514877.588400572637169716L},
        {1e-300L, 1e8L, 99629986.05886416499197367L},
        {0.05L, 1e8L, 99983552.03226459119832725L},
        {0.5L, 1e8L, 99999999.66666666686433018L},
        {0.95L, 1e8L, 100016449.1047643775855249L},
        {0.999999999999999L, 1e8L, 100079434.1256056384481781L},
    };
    for (const auto& r : rows)
        for (long double c : {1.0L, 0.5L, 3.0L}) {
            std::int32_t ifault = -5;
            // The third argument scales the result, so each row is checked at c = 1, 0.5 and 3
            // against c times the tabulated x.
            expectValue(GamaQuantil(ifault, r.p, r.a, c), c * r.x, "GamaQuantil" + args(r.p, r.a, c));
            EXPECT_EQ(ifault, 0);
        }
}

TEST(GammaPoisson, GamaQuantilFaults)
{
    std::int32_t ifault = -5;
    // p = 0 returns 0 with ifault 0. A zero shape or a negative scale returns 0 with ifault 1.
    EXPECT_EQ(GamaQuantil(ifault, 0.0L, 2, 1), 0.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(GamaQuantil(ifault, 0.5L, 0, 1), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(GamaQuantil(ifault, 0.5L, 2, -1), 0.0L);
    EXPECT_EQ(ifault, 1);
    // p of 1, above 1, below 0 or NaN returns 0 with ifault 2.
    for (long double p : {1.0L, 1.5L, -0.1L, std::numeric_limits<long double>::quiet_NaN()}) {
        EXPECT_EQ(GamaQuantil(ifault, p, 2, 1), 0.0L);
        EXPECT_EQ(ifault, 2);
    }
}

// (Qui2Quantil and Qui2QuantilSuperior are checked against the oracle's chi-square quantiles in
// chi2_f_test.cpp, with the other chi-square quantile routines.)
TEST(GammaPoisson, Qui2QuantilDocumentedCasesAndFaults)
{
    // R 4.2: qchisq(0.95, 1) and qchisq(0.95, 10).
    std::int32_t ifault = 0;
    expectValue(Qui2Quantil(ifault, 1, 0.95L), 3.8414588206941236L, "Qui2Quantil(1, 0.95)", 1e-15L);
    expectValue(Qui2Quantil(ifault, 10, 0.95L), 18.307038053275146L, "Qui2Quantil(10, 0.95)", 1e-15L);

    struct Fault { long double v, p; std::int32_t code; };
    // Qui2Quantil takes (ifault, df, p). p = 0 is valid and returns 0 with code 0. p of 1 or below
    // 0 gives -2, and df of 0 or below gives -1.
    for (const auto& f : {Fault{5, 0, 0}, Fault{5, 1, -2}, Fault{5, -0.1L, -2}, Fault{0, 0.5L, -1}, Fault{-3, 0.5L, -1}}) {
        EXPECT_EQ(Qui2Quantil(ifault, f.v, f.p), 0.0L);
        EXPECT_EQ(ifault, f.code) << static_cast<double>(f.v) << " " << static_cast<double>(f.p);
    }
    // For the upper quantile both p = 0 and p = 1 give code -2, so an upper probability of 0 is
    // treated as a fault rather than as quantile 0.
    for (const auto& f : {Fault{5, 0, -2}, Fault{5, 1, -2}, Fault{0, 0.5L, -1}}) {
        EXPECT_EQ(Qui2QuantilSuperior(ifault, f.v, f.p), 0.0L);
        EXPECT_EQ(ifault, f.code);
    }
}
