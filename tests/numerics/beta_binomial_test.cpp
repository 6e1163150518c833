/*
 * Checks the incomplete beta, binomial, non-central t and non-central chi-square routines against
 * tabled reference values, then pins their edge and fault results exactly. Each table test walks
 * an array of rows, calls the routine and compares it through the accuracy.h helpers:
 * expectLowerTail for values that may sit near 1, expectProbability for small tails, and
 * expectRelative or expectValue where a test sets its own tolerance. Routines that report through
 * an ifault reference get a sentinel value before the call, so checking ifault afterwards shows
 * whether the call wrote it. The tests share no state and can run in any order.
 */
#include "numerics/beta_binomial.h"
#include "numerics/gamma_poisson.h"
#include "numerics/normal_t.h"

#include "accuracy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quorel;
using testref::args;
using testref::expectLowerTail;
using testref::expectProbability;
using testref::expectRelative;
using testref::expectValue;

// References: mpmath at 40 digits, data/distributions_oracle.py (output: distributions_oracle.txt)
// and data/noncentral_oracle.py (output: noncentral_oracle.txt).

TEST(BetaBinomial, BetaIncompletaBothTailsAgreeWithTheOracle)
{
    // One row: the point x, the shapes a and b, and the reference I_x(a, b) with its complement 1
    // - I_x(a, b).
    struct Row {
        long double x, a, b, lower, upper;
    };
    // The rows run from the symmetric body (a = b, x = 1/2, both tails 0.5) out to tails near 1e-9
    // and 1e-19, to shapes of 1e5, and to x = 1e-300, whose lower tail lies below double's range
    // but within long double's.
    const Row rows[] = {
        {0.5L, 2L, 2L, 0.5L, 0.5L},
        {0.3L, 0.5L, 0.5L, 0.3690101195655453827629615L, 0.6309898804344546172370385L},
        {0.999L, 2L, 3L, 0.9999999960029999999999998L, 3.99700000000000024955038e-9L},
        {1e-10L, 0.5L, 10L, 3.523941038981880188274386e-5L, 0.9999647605896101811981173L},
        {0.5L, 1000L, 1000L, 0.5L, 0.5L},
        {0.49L, 1e5L, 1e5L, 1.857134729040553335477491e-19L, 0.9999999999999999998142865L},
        {0.9L, 20L, 0.1L, 0.005232651140266278091367554L, 0.9947673488597337219086324L},
        {1e-300L, 1L, 1e6L, 9.999999999999999999653001e-295L, 1.0L},
    };
    // The lower tail goes through expectLowerTail because it can lie next to 1 (0.99999999600 at x
    // = 0.999), where that helper bounds the absolute error by a share of 1 - want rather than of
    // want.
    for (const auto& r : rows) {
        // -5 is a sentinel that a successful call should replace with 0, so the EXPECT_EQ below
        // proves the routine wrote the flag.
        std::int32_t ifault = -5;
        expectLowerTail(BetaIncompleta(ifault, r.x, r.a, r.b), r.lower, "BetaIncompleta" + args(r.x, r.a, r.b));
        EXPECT_EQ(ifault, 0);
        // The complement through the symmetry I_x(a, b) = 1 - I_(1-x)(b, a), where 1 - x is exact.
        if (r.x >= 0.5L) expectLowerTail(BetaIncompleta(ifault, 1 - r.x, r.b, r.a), r.upper, "BetaIncompleta" + args(1 - r.x, r.b, r.a));
    }
    // A fresh sentinel for the boundary cases, which are compared exactly rather than within a
    // tolerance.
    std::int32_t ifault = -5;
    // At x = 1 the result is exactly 1 and the flag is 0.
    EXPECT_EQ(BetaIncompleta(ifault, 1.0L, 3, 4), 1.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(BetaIncompleta(ifault, 0.0L, 3, 4), 0.0L);
    // A point outside [0, 1] returns 0 and sets the flag to 1, on either side of the interval.
    EXPECT_EQ(BetaIncompleta(ifault, 1.2L, 3, 4), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(BetaIncompleta(ifault, -0.1L, 3, 4), 0.0L);
    EXPECT_EQ(ifault, 1);
}

// 0.2268945 is exact: B(2, 5) = 1/30, so 1/(a B) = 15, and 0.09 * 0.16807 * 15 = 0.2268945.
// 0.579825 is exact too, because I_0.3(2, 5) = P(Bin(6, 0.3) >= 2) = 1 - 0.117649 - 0.302526. Both
// constants are therefore free of rounding, which is why the tolerance can be tightened to 1e-14.
TEST(BetaBinomial, BetaFracaoIsTheContinuedFraction)
{
    // I_x(a, b) = x^a (1 - x)^b / (a B(a, b)) * BetaFracao(a, b, x) below the mean; at x = 0.3,
    // a = 2, b = 5: x^a (1-x)^b / (a B) = 0.09 * 0.16807 * 30 / 2 = 0.2268945, and R's
    // pbeta(0.3, 2, 5) = 0.579825.
    expectValue(0.2268945L * BetaFracao(2, 5, 0.3L), 0.579825L, "BetaFracao(2, 5, 0.3)", 1e-14L);
}

TEST(BetaBinomial, BinomialProbabilitiesAgreeWithTheOracle)
{
    // One row: the count y, the trials n, the success probability p, and the references P(Y = y),
    // P(Y > y) and P(Y <= y).
    struct Row {
        long double y, n, p, equal, greater, atMost;
    };
    // First row traced: for Bin(10, 1/2), P(Y = 3) = 120/1024 = 0.1171875, P(Y <= 3) = (1 + 10 +
    // 45 + 120)/1024 = 0.171875, and P(Y > 3) = 0.828125. Other rows reach probabilities near
    // 1e-603, which only long double can hold.
    const Row rows[] = {
        {3, 10, 0.5L, 0.1171875L, 0.828125L, 0.171875L},
        {0, 5, 0.5L, 0.03125L, 0.96875L, 0.03125L},
        {9, 10, 0.3L, 0.0001377810000000000000426807L, 5.904900000000000002134035e-6L, 0.9999940950999999999999979L},
        {0, 2000, 0.5L, 8.709809816217216675576195e-603L, 1.0L, 8.709809816217216675576195e-603L},
        {900, 1000, 0.5L, 5.958935980362645825116106e-162L, 7.427818096436505155672106e-163L, 1.0L},
        {500, 1000, 0.5L, 0.02522501817836080190684169L, 0.4873874909108195990465792L, 0.5126125090891804009534208L},
        {3, 10, 0.001L, 1.191625158041974808250773e-7L, 2.089940976015744400493448e-10L, 0.9999999997910059023984256L},
        {499000, 1000000, 0.5L, 0.0001079819780189151621325412L, 0.9771958500673089567898452L, 0.02280414993269104321015483L},
        {7, 20, 0.25L, 0.1124061954760691151022911L, 0.1018118569227226544171572L, 0.8981881430772773455828428L},
    };
    // BinomialAcumulada and BinomialInferior are both held to the same atMost reference, so the
    // two routines must agree on every row.
    for (const auto& r : rows) {
        const std::string a = args(r.y, r.n, r.p);
        // The same sentinel pattern as above: a successful call must overwrite -5 with 0.
        std::int32_t ifault = -5;
        expectLowerTail(BinomialAcumulada(ifault, r.y, r.n, r.p), r.atMost, "BinomialAcumulada" + a);
        EXPECT_EQ(ifault, 0);
        // The point probability and the upper tail are compared relatively, so tiny values such as
        // 5.9e-162 must keep their digits and may not be returned as 0.
        expectProbability(BinomialProbabilidade(r.y, r.n, r.p), r.equal, "BinomialProbabilidade" + a);
        expectProbability(BinomialSuperior(r.y, r.n, r.p), r.greater, "BinomialSuperior" + a);
        expectLowerTail(BinomialInferior(r.y, r.n, r.p), r.atMost, "BinomialInferior" + a);
    }
}

// Covers two distinct edge cases: counts outside the support, which return a plain 0 or 1, and
// invalid parameters, which set the fault flag.
TEST(BetaBinomial, BinomialBoundariesAndFaults)
{
    // y outside 0..n-1 leaves ifault as it was.
    std::int32_t ifault = 77;
    // 77 is not a code the routine produces, so ifault still reading 77 after these three calls
    // shows that out-of-support counts never touch the flag. y below 0 gives 0; y at or above n
    // gives 1.
    EXPECT_EQ(BinomialAcumulada(ifault, -1, 10, 0.5L), 0.0L);
    EXPECT_EQ(BinomialAcumulada(ifault, 10, 10, 0.3L), 1.0L);
    EXPECT_EQ(BinomialAcumulada(ifault, 12, 10, 0.3L), 1.0L);
    EXPECT_EQ(ifault, 77);
    // One invalid parameter set: a count y with trials n and probability p.
    struct Fault { long double y, n, p; };
    // The invalid sets are n <= 0 and p at or beyond 0 or 1. p = 0 and p = 1 count as faults even
    // though the distribution is only degenerate there.
    for (const auto& f : {Fault{3, 0, 0.5L}, Fault{3, -2, 0.5L}, Fault{3, 10, 0}, Fault{3, 10, 1}, Fault{3, 10, 1.5L}}) {
        // Reset to 0 on each pass, so reading 1 afterwards shows that this particular call set it.
        ifault = 0;
        EXPECT_EQ(BinomialAcumulada(ifault, f.y, f.n, f.p), 0.0L);
        EXPECT_EQ(ifault, 1);
        // The point probability has no fault flag; it signals the same invalid inputs with a NaN
        // instead.
        EXPECT_TRUE(std::isnan(BinomialProbabilidade(f.y, f.n, f.p)));
    }
    // A count above n has probability exactly 0.
    EXPECT_EQ(BinomialProbabilidade(11, 10, 0.3L), 0.0L);
    // No mass lies above y = n, so the upper tail there is exactly 0.
    EXPECT_EQ(BinomialSuperior(10, 10, 0.3L), 0.0L);
    // The lower tail at y = -1 is exactly 0.
    EXPECT_EQ(BinomialInferior(-1, 10, 0.3L), 0.0L);
    // A non-integer count gives NaN from the upper-tail routine rather than a rounded count.
    EXPECT_TRUE(std::isnan(BinomialSuperior(2.5L, 10, 0.3L)));
}

// From the body to tails below 1e-300, at non-centralities up to 1e6 and degrees of freedom from
// 0.25 to 1e6.
TEST(BetaBinomial, tNaoCentralBothTailsAgreeWithTheOracle)
{
    // One row: t, the degrees of freedom v, the non-centrality delta, and the references P(T <= t)
    // and P(T > t).
    struct Row {
        long double t, v, delta, lower, upper;
    };
    // The rows pair extreme t with extreme delta (up to 1e6) and degrees of freedom from 0.25 to
    // 1e6. Some tails are as small as 1e-311, so both tails are checked relatively.
    const Row rows[] = {
        {3L, 20L, 2L, 0.8079477081480548417696L, 0.1920522918519451582304L},
        {2L, 10L, 1L, 0.8076115625303752620316L, 0.1923884374696247379684L},
        {1L, 5L, -3L, 0.9999266316143717237257L, 0.00007336838562827627429661L},
        {90L, 2.5L, 100L, 0.2943519454471174656636L, 0.7056480545528825343364L},
        {-40L, 100L, 0.5L, 8.873536395638562582556e-66L, 1.0L},
        {10000L, 10L, 10000L, 0.4404932938385792767622L, 0.5595067061614207232378L},
        {5000L, 3L, 5000L, 0.391625194772725201635L, 0.608374805227274798365L},
        {1000000L, 1L, 1000000L, 0.3173105078631560735541L, 0.6826894921368439264459L},
        {1000100L, 1000000L, 1000000L, 0.5560405465154143389585L, 0.4439594534845856610415L},
        {75L, 1000000L, 50L, 1.0L, 7.354934938782540349219e-138L},
        {0.5L, 1L, 40L, 2.509158096763429752283e-280L, 1.0L},
        {1L, 10L, 40L, 4.309168232943580854852e-311L, 1.0L},
        {50L, 7L, 40L, 0.7226140350713797422084L, 0.2773859649286202577916L},
        {100L, 10L, 40L, 0.9985602037861127164688L, 0.001439796213887283531207L},
        {39L, 10000L, 40L, 0.1672831148032687418244L, 0.8327168851967312581756L},
        {0.75L, 0.25L, 1.5L, 0.166817462690686476932L, 0.8331825373093133074777L},
        {-2L, 1L, 3L, 0.0001499983267582677247677L, 0.9998500016732417322752L},
        {12L, 4L, 0.5L, 0.9996281778289442548093L, 0.0003718221710557451906919L},
        {-1L, 30L, -2L, 0.8413611329316459727836L, 0.1586388670683540272164L},
        {3L, 2L, 2L, 0.6293856597184411198486L, 0.3706143402815588801514L},
        {5600L, 3L, 5000L, 0.4952036299709704130495L, 0.5047963700290295869505L},
        {4500L, 3L, 5000L, 0.295287472858286957101L, 0.704712527141713042899L},
        {1100000L, 10L, 1000000L, 0.6030218108555885063603L, 0.3969781891444114936397L},
        {95L, 10L, 100L, 0.3514710530056330298925L, 0.6485289469943669701075L},
        // A narrow step of the normal factor beside the density of S.
        {9500L, 20L, 10000L, 0.3318566105856678992908L, 0.6681433894143321007092L},
        {105L, 20L, 100L, 0.5780448477054806103667L, 0.4219551522945193896333L},
        {70L, 20L, 100L, 0.004036845770106926129473L, 0.9959631542298930738705L},
        {41.5L, 20L, 100L, 2.372575170594593582523e-15L, 0.9999999999999976274248L},
        {-310L, 5L, -300L, 0.5441684480875768032448L, 0.4558315519124231967552L},
        {40L, 1L, 38L, 0.3422630507604743354972L, 0.6577369492395256645028L},
        {60L, 0.5L, 50L, 0.3114790269803128375068L, 0.6885209730196871624932L},
        {1000L, 1000L, 1000L, 0.4940617551752912553828L, 0.5059382448247087446172L},
        {1415L, 100000L, 1414L, 0.6179110866752859212204L, 0.3820889133247140787796L},
        {95000L, 100000L, 100000L, 8.851872323195583690451e-121L, 1.0L},
        // Tails across 0 from delta, where sums of the series lose their digits.
        {-3L, 20L, 3L, 2.460573616455734845914e-8L, 0.9999999753942638354427L},
        {-3L, 10L, 20L, 3.195946994388666714275e-99L, 1.0L},
        {-4L, 1000L, 3L, 1.570090031077578552791e-12L, 0.9999999999984299099689L},
        {-1.5L, 1000L, 6L, 3.304348711387625004728e-14L, 0.9999999999999669565129L},
        {3L, 1000L, -3L, 0.9999999989236168108975L, 1.076383189102465759706e-9L},
        {-2L, 100000L, 3L, 2.867333501223035347228e-7L, 0.9999997132666498776965L},
        {-0.3L, 10L, 1L, 0.09856186214239142473785L, 0.9014381378576085752622L},
        {-2L, 1L, 2L, 0.003301954252026941478757L, 0.9966980457479730585212L},
        {-2L, 1000L, 1L, 0.001365453325495132439211L, 0.9986345466745048675608L},
        {-2.590290616304L, 100000L, 0.5L, 0.0009999999999927484056827L, 0.9990000000000072515943L},
        // Small tails on delta's side of 0, which the series sums directly, and ones whose terms
        // it would lose to underflow.
        {0.5L, 20L, 10L, 1.322881824519078506096e-21L, 0.9999999999999999999987L},
        {3L, 20L, 10L, 1.611015349541296657121e-10L, 0.9999999998388984650459L},
        {1.3L, 3L, 8L, 2.529087384766240300616e-9L, 0.9999999974709126152338L},
        {9.3L, 100L, 2L, 0.9999999996263628264474L, 3.736371735525937462145e-10L},
        {0.5L, 8L, 8L, 4.50199822510379673972e-14L, 0.9999999999999549800177L},
        {1L, 1L, 20L, 2.088487583762544757001e-45L, 1.0L},
        {0.3L, 0.5L, 6L, 1.423038667234655414851e-8L, 0.9999999857696133276534L},
        {0.1L, 5L, 30L, 1.360627823897729772715e-196L, 1.0L},
        {2L, 50L, 37L, 1.43878337282836484597e-256L, 1.0L},
        {0.001L, 20L, 10L, 7.696229616535147391088e-24L, 1.0L},
    };
    // Each row is checked three ways: the lower tail, the upper tail, and the upper routine at
    // (-t, -delta), which must reproduce the lower tail.
    for (const auto& r : rows) {
        const std::string a = args(r.t, r.v, r.delta);
        expectLowerTail(tNaoCentral(r.t, r.v, r.delta), r.lower, "tNaoCentral" + a);
        expectProbability(tNaoCentralSuperior(r.t, r.v, r.delta), r.upper, "tNaoCentralSuperior" + a);
        // P(T <= t; delta) = P(T >= -t; -delta).
        expectProbability(tNaoCentralSuperior(-r.t, r.v, -r.delta), r.lower < 0.5L ? r.lower : 1 - r.upper, "mirror" + a);
    }
    // At t = +infinity and t = -infinity the lower tail is exactly 1 and exactly 0.
    EXPECT_EQ(tNaoCentral(std::numeric_limits<long double>::infinity(), 10, 2), 1.0L);
    EXPECT_EQ(tNaoCentral(-std::numeric_limits<long double>::infinity(), 10, 2), 0.0L);
    // Zero or negative degrees of freedom give 0; this routine has no fault flag to report them.
    EXPECT_EQ(tNaoCentral(1, 0, 1), 0.0L);
    EXPECT_EQ(tNaoCentral(1, -3, 1), 0.0L);
    // T = (Z + delta) / S at a huge delta: P(T <= 1) = P(S >= about delta), far below any number.
    EXPECT_EQ(tNaoCentral(1, 10, 1e301L), 0.0L);
    // The mirrored huge negative delta puts all the mass below t = 1, so the result is exactly 1.
    EXPECT_EQ(tNaoCentral(1, 10, -1e301L), 1.0L);
}

// Tails to a few units of 1e-16 of themselves, from the body to far below double's range, at the
// non-centralities and degrees of freedom of everyday use and well beyond. Below double's range the
// tail's logarithm, held in long double (about 1e-19 of it), bounds the relative precision.
// Reference: data/nct_far_tails.py (output: nct_far_tails.txt).
TEST(BetaBinomial, tNaoCentralSmallTailsKeepEveryDigit)
{
    // One row: the point and parameters, a flag for which tail the reference is, and the reference
    // tail itself.
    struct Row {
        long double t, v, delta;
        bool upper;
        long double tail;
    };
    // The tails reach 1e-3721, far below double's range; they are checked by value in long double,
    // not through a logarithm.
    const Row rows[] = {
        {5L, 20L, 100L, false, 1.128413392658779700071714e-943L},
        {30L, 20L, 100L, false, 3.267374391328674681352213e-35L},
        {200L, 20L, 100L, true, 0.0002803818198250451905994777L},
        {310L, 20L, 100L, true, 0.0000001623698100748672420727697L},
        {500L, 20L, 10000L, false, 6.609194034669030301083077e-1711L},
        {3000L, 20L, 10000L, false, 4.300506928283315896261205e-36L},
        {20000L, 20L, 10000L, true, 0.0002773523966361900140920141L},
        {31000L, 20L, 10000L, true, 0.0000001599045892382723217145301L},
        {-3L, 10L, 20L, false, 3.195946994388666714274934e-99L},
        {0.5L, 20L, 10L, false, 1.322881824519078506095505e-21L},
        {3L, 20L, 10L, false, 1.611015349541296657121129e-10L},
        {1L, 10L, 40L, false, 4.309168232943580854852384e-311L},
        {-50L, 5L, 60L, false, 1.807209268865044453743992e-799L},
        {2L, 3L, 200L, false, 1.785900857895671798949305e-3721L},
        {40L, 4L, 3L, true, 0.0001062878175749049861961592L},
        {-6L, 50L, 2L, false, 1.851030941483202588382356e-12L},
        {6L, 1000L, -1.5L, true, 5.332108833575332418722548e-14L},
        {1.5L, 2.5L, 70L, false, 3.679148874054727780774254e-560L},
        {0.01L, 0.5L, 50L, false, 1.646191871879256081174383e-545L},
        {150L, 8L, 45L, true, 0.0005317101948798280079291335L},
        {-300L, 15L, -250L, true, 0.7927048138144134566798453L},
        {12L, 200L, 30L, false, 1.717506445822611366051536e-52L},
        {60L, 200L, 30L, true, 2.491193169540149566994461e-25L},
        {10000.0L, 30L, 50L, true, 3.702836757217371087135053e-64L},
    };
    // Upper tails are taken through the mirror with tNaoCentral itself, so this test exercises
    // only the lower-tail routine.
    for (const auto& r : rows) {
        // P(T > t; delta) = P(T < -t; -delta).
        const long double got = r.upper ? tNaoCentral(-r.t, r.v, -r.delta) : tNaoCentral(r.t, r.v, r.delta);
        // Each comparison is relative to the reference tail, however small that tail is.
        const long double err = std::fabs(got / r.tail - 1);
        // The bound grows with the tail's logarithm. For a tail of 2.8e-4, |ln| is about 8.2,
        // which adds only 1.6e-18 to 5e-16. For 1.8e-3721, |ln| is about 8568, which adds 1.7e-15,
        // giving a bound of about 2.2e-15.
        EXPECT_LE(err, 5e-16L + 2e-19L * std::fabs(std::log(r.tail)))
            << "tNaoCentral" << args(r.t, r.v, r.delta) << (r.upper ? " upper" : " lower") << ": got "
            << static_cast<double>(got) << ", relative error " << static_cast<double>(err);
    }
}

// Both tails at moderate non-centrality (delta from 0.3 to 25, the benchmark's delta = 1 and 10
// among them), each against the reference to a few units of 1e-15 of itself: the lower one as
// P(T <= t), the upper one by the mirror P(T <= -t; -delta).
// Reference: quadrature over the density of S, data/nct_mixture_oracle.py (output:
// nct_mixture_oracle.txt).
TEST(BetaBinomial, tNaoCentralModerateNonCentralityBothTails)
{
    // One row: t, v, delta, and both reference tails, each meant to be accurate relative to its
    // own value.
    struct Row {
        long double t, v, delta, lower, upper;
    };
    // The last two rows are mirror images of earlier ones (t = 3, delta = 10 against t = -3, delta
    // = -10), so the tails swap places between them.
    const Row rows[] = {
        {0.05L, 20L, 1L, 0.1709058850881869888954L, 0.8290941149118130111046L},
        {0.3L, 20L, 1L, 0.241044607824297059301L, 0.758955392175702940699L},
        {0.7L, 20L, 1L, 0.3794695111068081965689L, 0.6205304888931918034311L},
        {0.95L, 20L, 1L, 0.4755974228261672142628L, 0.5244025771738327857372L},
        {1.05L, 20L, 1L, 0.514499244622728067495L, 0.485500755377271932505L},
        {1.4L, 20L, 1L, 0.6455943246232239713606L, 0.3544056753767760286394L},
        {2.0L, 20L, 1L, 0.8238732672910934566717L, 0.1761267327089065433283L},
        {3.1L, 20L, 1L, 0.9684884516760474006246L, 0.03151154832395259937537L},
        {0.5L, 20L, 10L, 1.322881824519078506096e-21L, 0.9999999999999999999987L},
        {3.0L, 20L, 10L, 1.611015349541296657121e-10L, 0.9999999998388984650459L},
        {7.0L, 20L, 10L, 0.02054726246839629392581L, 0.9794527375316037060742L},
        {9.5L, 20L, 10L, 0.3604464659601780532076L, 0.6395535340398219467924L},
        {10.5L, 20L, 10L, 0.5693868115313855924249L, 0.4306131884686144075751L},
        {14.0L, 20L, 10L, 0.9470798484133867775047L, 0.05292015158661322249529L},
        {20.0L, 20L, 10L, 0.9993206264108701282056L, 0.0006793735891298717943592L},
        {31.0L, 20L, 10L, 0.9999994191904585768532L, 5.808095414231468388476e-7L},
        {1.0L, 7.5L, 3L, 0.02451512595782218810009L, 0.9754848740421778118999L},
        {4.0L, 7.5L, 3L, 0.7253705522132479568475L, 0.2746294477867520431525L},
        {2.0L, 1L, 1L, 0.6228719644602816531633L, 0.3771280355397183468367L},
        {12.0L, 200L, 10L, 0.9558638722416216041649L, 0.04413612775837839583508L},
        {0.2L, 3.5L, 0.3L, 0.4548762689500256799032L, 0.5451237310499743200968L},
        {30.0L, 5L, 25L, 0.6271515927450702349265L, 0.3728484072549297650735L},
        {-3.0L, 20L, -10L, 0.9999999998388984650459L, 1.611015349541296657121e-10L},
        {-0.5L, 10L, -1L, 0.69471976737825611664L, 0.30528023262174388336L},
    };
    // Both tails are checked through tNaoCentral, so the upper-tail routine plays no part in this
    // test.
    for (const auto& r : rows) {
        const std::string a = args(r.t, r.v, r.delta);
        // 5e-15 is applied relatively to each tail, including 1.3e-21 on the lower side.
        expectRelative(tNaoCentral(r.t, r.v, r.delta), r.lower, 5e-15L, "lower tail" + a);
        // The upper tail comes from the mirror identity P(T > t; delta) = P(T < -t; -delta).
        expectRelative(tNaoCentral(-r.t, r.v, -r.delta), r.upper, 5e-15L, "upper tail" + a);
    }
}

// Checks the non-central t against two closed forms: at t = 0 it matches the normal, and at delta
// = 0 it matches the central t.
TEST(BetaBinomial, tNaoCentralAtZeroIsNormalAndCentralIsStudent)
{
    // With T = (Z + delta) / S and S > 0, T <= 0 holds exactly when Z <= -delta, so the value must
    // equal apnormal(-delta) for any delta.
    for (long double delta : {-2.0L, 0.3L, 1.5L, 6.0L, 50.0L})
        expectLowerTail(tNaoCentral(0, 10, delta), apnormal(-delta), "tNaoCentral(0, 10)" + args(delta));
    // At delta = 0 the result must match apte. 2.228138852 sits next to the 0.975 quantile for 10
    // degrees of freedom that is checked in the quantile test below.
    for (long double t : {-3.0L, 0.4L, 2.228138852L})
        expectLowerTail(tNaoCentral(t, 10, 0), apte(t, 10), "tNaoCentral(t, 10, 0)" + args(t));
    // A t or a non-centrality below double's range counts as 0.
    expectLowerTail(tNaoCentral(1e-4000L, 10, 1.5L), apnormal(-1.5L), "tNaoCentral(1e-4000, 10, 1.5)");
    // 1e-4000 fits in long double but not in double, so this non-centrality must be treated as 0
    // and give the central value.
    expectLowerTail(tNaoCentral(2, 10, 1e-4000L), apte(2, 10), "tNaoCentral(2, 10, 1e-4000)");
    // Infinite degrees of freedom: T = Z + delta.
    const long double inf = std::numeric_limits<long double>::infinity();
    // Traced: P(Z + 1 <= 2.5) = P(Z <= 1.5), which is apnormal(1.5).
    expectLowerTail(tNaoCentral(2.5L, inf, 1), apnormal(1.5L), "tNaoCentral(2.5, inf, 1)");
}

TEST(BetaBinomial, tNaoCentralQuantilAgreesWithTheOracle)
{
    // One row: the probability p, v, delta, and the reference quantile t for which P(T <= t) = p.
    struct Row {
        long double p, v, delta, t;
    };
    // The probabilities range from 1e-12 to 1 - 1e-12, and delta reaches 1e6, where the quantile
    // lies near 1001647.
    const Row rows[] = {
        {0.95L, 10L, 1.5L, 3.689789189411277489617L},
        {0.05L, 20L, -2L, -3.981329580411770690715L},
        {0.3L, 3L, 6L, 5.307105182851066686757L},
        {0.9L, 1L, 0.5L, 5.485009833214087510633L},
        {0.99999L, 8L, 3L, 21.36937633228647551812L},
        {1e-6L, 1000L, -10L, -15.01514086473398301287L},
        {1e-6L, 30L, -10L, -24.14778544919206045386L},
        {0.95L, 10L, 50L, 79.73404783718691337088L},
        {0.5L, 3L, 5000L, 5630.223760292722739274L},
        {1e-10L, 10L, 2L, -11.76854546762690796157L},
        {0.99L, 1000000L, 1000000L, 1001647.57002263766339L},
        {0.975L, 2.5L, -100L, -54.56069875639392293424L},
        {1e-12L, 100000L, 3L, -4.034780186268951635058L},
        {0.999999999999L, 20L, -5L, 2.530890358675652190881L},
        {0.9995L, 10L, 50L, 140.7983582115550059907L},
        // Large non-centralities: started from delta / S corrected for Z, and (the step of the
        // normal factor wide beside the density at 200 degrees of freedom) from the normal form.
        {1e-6L, 10L, 50L, 22.92171208860600839775L},
        {0.3L, 4L, -20L, -27.02773661746828442081L},
        {0.999L, 200L, 15L, 19.28167462262153166897L},
    };
    // Every row is checked through the lower-tail quantile; rows with p >= 1/2 are checked through
    // the upper-tail one as well.
    for (const auto& r : rows) {
        const std::string a = args(r.p, r.v, r.delta);
        // Sentinel: a successful search must leave the flag at 0.
        std::int32_t ifault = -5;
        expectValue(tNaoCentralQuantil(ifault, r.p, r.v, r.delta), r.t, "tNaoCentralQuantil" + a);
        EXPECT_EQ(ifault, 0);
        // 1 - p is exact from 1/2 up.
        if (r.p >= 0.5L) expectValue(tNaoCentralQuantilSuperior(1 - r.p, r.v, r.delta), r.t, "tNaoCentralQuantilSuperior" + a);
    }
    // Far in heavy upper tails (the oracle's closed form for tiny S): the search must not run off
    // to an infinite t.
    struct Far {
        // One far case: the upper-tail probability q, v, delta, and the expected t.
        long double q, v, delta, t;
    };
    // The expected quantiles are about 1.2e25 and 1.6e10, so both results must be finite and
    // within 1e-12 relative.
    for (const Far& f : {Far{1e-12L, 0.5L, 20L, 1.216426059603804456194e+25L}, Far{1e-9L, 1L, 20L, 15957691216.05730711791L}})
        expectValue(tNaoCentralQuantilSuperior(f.q, f.v, f.delta), f.t, "tNaoCentralQuantilSuperior" + args(f.q, f.v, f.delta));
    // The central quantile (R 4.2: qt(0.975, 10)).
    std::int32_t ifault = 0;
    // With delta = 0 the routine must return the central t quantile to 1e-15 relative, tighter
    // than the default 1e-12.
    expectValue(tNaoCentralQuantil(ifault, 0.975L, 10, 0), 2.2281388519862739L, "tNaoCentralQuantil(0.975, 10, 0)", 1e-15L);
}

// Pins what the quantile returns for invalid input and which fault code it sets in each case.
TEST(BetaBinomial, tNaoCentralQuantilFaults)
{
    // One fault case: the inputs p and v, the expected fault code, and the expected return value.
    struct Fault { long double p, v; std::int32_t code; long double result; };
    // p <= 0 returns -1e161 and p >= 1 returns +1e161, both with code 2; v <= 0 returns 0 with
    // code 1. Every case uses delta = 1.
    const Fault faults[] = {{0, 10, 2, -1e161L}, {-0.5L, 10, 2, -1e161L}, {1, 10, 2, 1e161L}, {1.5L, 10, 2, 1e161L},
                            {0.5L, 0, 1, 0},     {0.5L, -1, 1, 0}};
    // Each case is compared exactly, both the return value and the code.
    for (const auto& f : faults) {
        // Reset on each pass, so the code read afterwards comes from this call alone.
        std::int32_t ifault = 0;
        EXPECT_EQ(tNaoCentralQuantil(ifault, f.p, f.v, 1), f.result);
        EXPECT_EQ(ifault, f.code);
    }
    std::int32_t ifault = 0;
    // A NaN probability gets code 2, like the other invalid p values, but returns 0 rather than
    // either bound.
    EXPECT_EQ(tNaoCentralQuantil(ifault, std::numeric_limits<long double>::quiet_NaN(), 10, 1), 0.0L);
    EXPECT_EQ(ifault, 2);
    // An infinite non-centrality returns 0 and uses its own code, 9.
    EXPECT_EQ(tNaoCentralQuantil(ifault, 0.5L, 10, std::numeric_limits<long double>::infinity()), 0.0L);
    EXPECT_EQ(ifault, 9);
}

// Checks both tails of the non-central chi-square against the reference, then the reduction to the
// central case and the edge cases.
TEST(BetaBinomial, Qui2NaoCentralBothTailsAgreeWithTheOracle)
{
    // One row: x, the degrees of freedom v, the non-centrality lambda, and the references P(X <=
    // x) and P(X > x).
    struct Row {
        long double x, v, lambda, lower, upper;
    };
    // Non-centralities reach 1e8, and tails reach 1e-22 on either side.
    const Row rows[] = {
        {10010L, 10L, 10000L, 0.5019939056174888335432L, 0.4980060943825111664568L},
        {2L, 10L, 100L, 2.658008407244139510081e-22L, 0.9999999999999999999997L},
        {400L, 10L, 100L, 0.9999999999999999999998L, 1.694987895854820683128e-22L},
        {1e-06L, 0.5L, 1L, 0.01779402596058029431031L, 0.9822059740394197056897L},
        {400L, 200L, 5L, 0.9999999999999790314003L, 2.096859967758397744379e-14L},
        {9L, 3L, 4L, 0.7203598405171567616413L, 0.2796401594828432383587L},
        {0.5L, 2L, 0.25L, 0.1981457276324435860277L, 0.8018542723675564139723L},
        {30L, 1L, 12L, 0.97794920490604465691L, 0.02205079509395534308997L},
        {0.5L, 0.25L, 1.5L, 0.4752098235721013261367L, 0.5247901764278986738633L},
        {100700L, 10L, 100000L, 0.8622890854991415808956L, 0.1377109145008584191044L},
        {995000L, 10L, 1000000L, 0.006077047342176139661976L, 0.993922952657823860338L},
        {1000000L, 3L, 1000000L, 0.4996010577195985673221L, 0.5003989422804014326779L},
        {100000010L, 10L, 100000000L, 0.5000199471132138758167L, 0.4999800528867861241833L},
    };
    // The lower tail may sit near 1, as in 0.9999999999999999999998, so it uses expectLowerTail;
    // the upper tail is compared relatively.
    for (const auto& r : rows) {
        const std::string a = args(r.x, r.v, r.lambda);
        expectLowerTail(Qui2NaoCentral(r.x, r.v, r.lambda), r.lower, "Qui2NaoCentral" + a);
        expectProbability(Qui2NaoCentralSuperior(r.x, r.v, r.lambda), r.upper, "Qui2NaoCentralSuperior" + a);
    }
    // Flag for the GamaIncompleta reference call below; its value is not checked.
    std::int32_t ifault = 0;
    // With lambda = 0 the distribution is the central chi-square, a gamma with shape v/2 taken at
    // x/2. Here that is 1.92 and 0.5, and the two results must agree exactly.
    EXPECT_EQ(Qui2NaoCentral(3.84L, 1, 0), GamaIncompleta(ifault, 1.92L, 0.5L));
    // A negative v, x or lambda gives 0.
    EXPECT_EQ(Qui2NaoCentral(5, -1, 2), 0.0L);
    EXPECT_EQ(Qui2NaoCentral(-1, 3, 2), 0.0L);
    EXPECT_EQ(Qui2NaoCentral(5, 3, -2), 0.0L);
    // At x = 0 the lower tail is exactly 0, both for v = 1 and for v = 4.
    EXPECT_EQ(Qui2NaoCentral(0, 1, 0.5L), 0.0L);
    EXPECT_EQ(Qui2NaoCentral(0, 4, 3), 0.0L);
    // Beyond the series' reach the value is not invented.
    EXPECT_TRUE(std::isnan(Qui2NaoCentral(5e9L, 3, 5e9L)));
}
