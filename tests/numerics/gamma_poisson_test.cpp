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
        if (r.want == 0) EXPECT_EQ(got, 0.0L) << static_cast<double>(r.x);
        else expectValue(got, r.want, "LnGama" + args(r.x), 1e-15L);
    }
    std::int32_t ifault = 0;
    EXPECT_EQ(LnGama(ifault, std::numeric_limits<long double>::infinity()), std::numeric_limits<long double>::infinity());
    EXPECT_EQ(LnGama(ifault, 0.0L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(LnGama(ifault, -2.5L), 0.0L);
    EXPECT_EQ(ifault, 1);
}

// The difference of two large ln Gammas (the unbiased standard deviation takes one) keeps its digits.
TEST(GammaPoisson, LnGamaDifferencesOfLargeArguments)
{
    std::int32_t ifault = 0;
    const long double d = LnGama(ifault, 500000.0L) - LnGama(ifault, 499999.5L);
    expectValue(d, 6.561180938701664396970358L, "ln Gamma(500000) - ln Gamma(499999.5)", 1e-13L);
}

TEST(GammaPoisson, GamaIncompletaBothTailsAgreeWithTheOracle)
{
    struct Row {
        long double x, a, lower, upper;
    };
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
        EXPECT_EQ(ifault, 0);
        // The upper tail, as the Poisson probabilities use it (a whole: P(Y <= a - 1) = Q(a, x)).
        if (r.a == std::floor(r.a) && r.a <= 1e6L)
            expectProbability(PoissonInferior(r.x, r.a - 1), r.upper, "PoissonInferior" + args(r.x, r.a - 1));
    }
    // The documentation's cases: P(1, 1) = 1 - 1/e and the far upper tail at a = 5500.
    std::int32_t ifault = 0;
    expectValue(GamaIncompleta(ifault, 1, 1), 1 - std::exp(-1.0L), "P(1, 1)", 1e-15L);
}

TEST(GammaPoisson, GamaIncompletaArgumentFaults)
{
    std::int32_t ifault = -5;
    EXPECT_EQ(GamaIncompleta(ifault, 0.0L, 3.0L), 0.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(GamaIncompleta(ifault, 2.0L, -1.0L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(GamaIncompleta(ifault, -1.0L, 2.0L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(GamaIncompleta(ifault, 2e18L, 2.0L), 1.0L);
    EXPECT_TRUE(std::isnan(GamaIncompleta(ifault, std::numeric_limits<long double>::quiet_NaN(), 2.0L)));
    EXPECT_EQ(ifault, 1);
    EXPECT_TRUE(std::isnan(GamaIncompleta(ifault, 3.0L, std::numeric_limits<long double>::quiet_NaN())));
}

TEST(GammaPoisson, GamaAcumuladaScalesTheArgument)
{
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
        expectLowerTail(PoissonAcumulada(r.mean, r.k), r.atMost, "PoissonAcumulada" + a);
        expectProbability(PoissonProbabilidade(r.mean, r.k), r.equal, "PoissonProbabilidade" + a);
        expectProbability(PoissonSuperior(r.mean, r.k), r.greater, "PoissonSuperior" + a);
        expectLowerTail(PoissonInferior(r.mean, r.k), r.atMost, "PoissonInferior" + a);
    }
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
            expectValue(GamaQuantil(ifault, r.p, r.a, c), c * r.x, "GamaQuantil" + args(r.p, r.a, c));
            EXPECT_EQ(ifault, 0);
        }
}

TEST(GammaPoisson, GamaQuantilFaults)
{
    std::int32_t ifault = -5;
    EXPECT_EQ(GamaQuantil(ifault, 0.0L, 2, 1), 0.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(GamaQuantil(ifault, 0.5L, 0, 1), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(GamaQuantil(ifault, 0.5L, 2, -1), 0.0L);
    EXPECT_EQ(ifault, 1);
    for (long double p : {1.0L, 1.5L, -0.1L, std::numeric_limits<long double>::quiet_NaN()}) {
        EXPECT_EQ(GamaQuantil(ifault, p, 2, 1), 0.0L);
        EXPECT_EQ(ifault, 2);
    }
}

TEST(GammaPoisson, Qui2QuantilAgreesWithTheOracle)
{
    struct Row {
        long double p;
        int32_t df;
        long double x;
    };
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
    for (const auto& r : rows) {
        std::int32_t ifault = -5;
        expectValue(Qui2Quantil(ifault, r.df, r.p), r.x, "Qui2Quantil" + args(r.df, r.p));
        EXPECT_EQ(ifault, 0);
        if (r.p >= 0.5L) {
            expectValue(Qui2QuantilSuperior(ifault, r.df, 1 - r.p), r.x, "Qui2QuantilSuperior" + args(r.df, 1 - r.p));
            EXPECT_EQ(ifault, 0);
        }
    }
    // R 4.2: qchisq(0.95, 1), qchisq(0.95, 10), the documentation's cases.
    std::int32_t ifault = 0;
    expectValue(Qui2Quantil(ifault, 1, 0.95L), 3.8414588206941236L, "Qui2Quantil(1, 0.95)", 1e-15L);
    expectValue(Qui2Quantil(ifault, 10, 0.95L), 18.307038053275146L, "Qui2Quantil(10, 0.95)", 1e-15L);

    struct Fault { long double v, p; std::int32_t code; };
    for (const auto& f : {Fault{5, 0, 0}, Fault{5, 1, -2}, Fault{5, -0.1L, -2}, Fault{0, 0.5L, -1}, Fault{-3, 0.5L, -1}}) {
        EXPECT_EQ(Qui2Quantil(ifault, f.v, f.p), 0.0L);
        EXPECT_EQ(ifault, f.code) << static_cast<double>(f.v) << " " << static_cast<double>(f.p);
    }
    for (const auto& f : {Fault{5, 0, -2}, Fault{5, 1, -2}, Fault{0, 0.5L, -1}}) {
        EXPECT_EQ(Qui2QuantilSuperior(ifault, f.v, f.p), 0.0L);
        EXPECT_EQ(ifault, f.code);
    }
}
