#include "numerics/beta_large_a.h"
#include "numerics/chi2_f.h"
#include "numerics/normal_t.h"

#include "accuracy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

using namespace quorel;
using testref::args;
using testref::expectRelative;

// References: mpmath at 60 digits, each value by two independent routes
// (data/large_a_oracle.py, whose output these rows copy).

namespace {

// The expansion works in double: a few units of its last place, in the body and far out alike.
constexpr long double kDoubleTol = 1e-15L;

} // namespace

TEST(BetaUpperLargeA, AgreesWithTheOracleInBodyAndFarTails)
{
    struct Row {
        double a;
        int twiceB;
        long double q, want;
    };
    const Row rows[] = {
        {10.0, 1, 0.05L, 0.3292565771717090642545026L},
        {10.0, 1, 1.5L, 2.318269906964807693090584e-5L},
        {25.0, 5, 0.15L, 0.2066831403211708038557417L},
        {25.0, 5, 4.5L, 2.348394442482601443091863e-17L},
        {60.0, 1, 0.35L, 2.113041908469536657243929e-9L},
        {60.0, 1, 7L, 5.064473849676439752175517e-56L},
        {500.0, 20, 0.02L, 0.459166849012034198001071L},
        {500.0, 20, 0.65L, 2.505146546757487873468864e-94L},
        {50000.0, 10, 0.0004L, 1.698875952865228426441563e-5L},
        {50000.0, 20, 0.003L, 9.857519180122500625662114e-52L},
        {50000.0, 20, 0.0006L, 7.153784948419694752529649e-6L},
        {1000000.0, 7, 1e-5L, 0.005569845072338052980196739L},
        {1000000.0, 7, 0.00066L, 9.736537416125139481896512e-281L},
    };
    for (const auto& r : rows) {
        const auto got = detail::betaUpperLargeA(r.a, r.twiceB, r.q);
        const std::string what = "betaUpperLargeA" + args(r.a, r.twiceB, r.q);
        ASSERT_TRUE(got.has_value()) << what;
        expectRelative(*got, r.want, kDoubleTol, what);
    }
}

// Where the series cannot reach double precision it may give nothing (the callers then take their
// slower routes), but never a value short of it; outside its domain it always gives nothing.
TEST(BetaUpperLargeA, NeverReturnsAValueShortOfDoublePrecision)
{
    struct Row {
        double a;
        int twiceB;
        long double q, want;
    };
    const Row hard[] = {
        {10.0, 3, 0.35L, 0.1047487208678091255701L},          // b large beside a
        {12.0, 4, 8L, 4.130823855050841397789259e-11L},
        {8.0, 1, 0.65L, 0.005293214124452727728134008L},      // a small for an asymptotic sum
        {60.0, 1, 8000L, 4.707768957920398645556476e-236L},   // q beyond the reach of the sum
    };
    for (const auto& r : hard) {
        if (const auto got = detail::betaUpperLargeA(r.a, r.twiceB, r.q))
            expectRelative(*got, r.want, kDoubleTol, "betaUpperLargeA" + args(r.a, r.twiceB, r.q));
    }
    struct Outside {
        double a;
        int twiceB;
        long double q;
    };
    const Outside outside[] = {
        {50000.0, 1, 0.02L},   // e^-(a ln(1 + q)) far below the range of double
        {60.0, detail::kLargeAMaxTwiceB + 1, 0.3L},
        {60.0, 0, 0.3L},
        {60.0, 1, 0.0L},
        {60.0, 1, -0.5L},
        {-3.0, 1, 0.3L},
    };
    for (const auto& r : outside) EXPECT_FALSE(detail::betaUpperLargeA(r.a, r.twiceB, r.q).has_value()) << args(r.a, r.twiceB, r.q);
}

TEST(BetaUpperWholeB, AgreesWithTheOracleFromSmallToLargeA)
{
    struct Row {
        double a;
        int b;
        long double q, want;
    };
    const Row rows[] = {
        {0.5, 1, 3L, 0.5L},
        {1.5, 2, 40L, 0.009383432451367764793536222L},
        {6.0, 2, 0.3L, 0.494035580155623438860701L},
        {6.0, 5, 2.5L, 0.03764798522223800216917412L},
        {25.0, 5, 0.01L, 0.9999907332099587989661633L},
        {500.0, 10, 1.2L, 1.569763556953283141175285e-155L},
        {50000.0, 3, 0.0002L, 0.002771212047147919471264539L},
        {0.5, 10, 1e4L, 0.03522708086064321017257529L},
        {30.0, 4, 15L, 3.404028867205827778482336e-33L},
    };
    for (const auto& r : rows) {
        const auto got = detail::betaUpperWholeB(r.a, r.b, r.q);
        const std::string what = "betaUpperWholeB" + args(r.a, r.b, r.q);
        ASSERT_TRUE(got.has_value()) << what;
        expectRelative(*got, r.want, kDoubleTol, what);
    }
    for (const auto& [a, b, q] : {std::tuple{60.0, 0, 0.3L}, std::tuple{60.0, detail::kWholeBMax + 1, 0.3L}, std::tuple{60.0, 2, 0.0L},
                                  std::tuple{-1.0, 2, 0.3L}, std::tuple{1e6, 2, 1.0L}})
        EXPECT_FALSE(detail::betaUpperWholeB(a, b, q).has_value()) << args(a, b, q);
}

TEST(StudentT, UpperTailAtTwentyDegreesOfFreedomAndMoreHoldsDoublePrecision)
{
    struct Row {
        long double t, df, upper;
    };
    const Row rows[] = {
        {0.01L, 20, 0.4960601830896988382021833L},
        {0.7L, 20, 0.2459951088289151429951202L},
        {2.1L, 20, 0.02430879362877848903076546L},
        {2.6L, 20, 0.008563474182588638898089937L},
        {5.2L, 20, 2.173703527081232241187774e-5L},
        {8L, 20, 5.828314135744261275432197e-8L},
        {0.01L, 25.5, 0.4960495565977652815261392L},
        {0.7L, 25.5, 0.2451323969230578301748459L},
        {2.1L, 25.5, 0.02288938693990032954849846L},
        {5.2L, 25.5, 1.049302117878759611872999e-5L},
        {15L, 25.5, 1.834473547175675454847898e-14L},
        {0.7L, 60, 0.2433163324927562376342865L},
        {2.6L, 60, 0.005859507127259483357670324L},
        {8L, 60, 2.450132573975101719738698e-11L},
        {15L, 60, 2.875404000451222017114996e-22L},
        {0.01L, 120, 0.4960189466498231337573303L},
        {0.7L, 120, 0.2426410777428201521401472L},
        {2.1L, 120, 0.0189117141490241912989121L},
        {2.6L, 120, 0.005246461448887309368793841L},
        {5.2L, 120, 4.152289205448933804102261e-7L},
        {8L, 120, 4.416712831415019627506573e-13L},
        {15L, 120, 1.35857432003233526385834e-29L},
        {0.01L, 1000, 0.4960116409660936444791981L},
        {2.1L, 1000, 0.01798943715539098146911169L},
        {5.2L, 1000, 1.208216227241152257220809e-7L},
        {15L, 1000, 2.505119468497824521413687e-46L},
        {40L, 1000, 5.239426077586680469794739e-210L},
        {0.7L, 1e5, 0.2419644664236610668459527L},
        {2.6L, 1e5, 0.004661873169657570608793373L},
        {8L, 1e5, 6.286959938128186793094768e-16L},
        {15L, 1e5, 4.170138276734254821591499e-51L},
    };
    for (const auto& r : rows) {
        const std::string a = args(r.t, r.df);
        expectRelative(apte_superior(r.t, r.df), r.upper, kDoubleTol, "apte_superior" + a);
        // The other side, 1 minus the tail, carries the tail's own error and no more.
        EXPECT_LE(std::fabs(apte_superior(-r.t, r.df) - (1 - r.upper)), kDoubleTol * r.upper + 0x1p-63L) << "apte_superior" << args(-r.t, r.df);
        if (r.df == std::floor(r.df)) {
            expectRelative(apte(-r.t, static_cast<int32_t>(r.df)), r.upper, kDoubleTol, "apte" + args(-r.t, r.df));
            EXPECT_LE(std::fabs(apte(r.t, static_cast<int32_t>(r.df)) - (1 - r.upper)), kDoubleTol * r.upper + 0x1p-63L) << "apte" << a;
        }
    }
    // Below double's range the long double route takes over.
    testref::expectProbability(apte_superior(40, 1e5L), 2.073134322800241484844641e-347L, "apte_superior(40, 1e5)");
}

// The quantile found on that tail keeps the tail's precision, in the body and down to 1e-12; near
// the centre the problem's own conditioning, Q / (t f(t)), about 4 at q = 0.4, magnifies any
// route's error. The lower quantile is the mirror image.
TEST(StudentT, UpperQuantileAtTwentyDegreesOfFreedomAndMoreAgreesWithTheOracle)
{
    struct Row {
        long double q, df, t;
    };
    const Row rows[] = {
        {0.4L, 20, 0.2567427538545019775090226L},
        {0.05L, 20, 1.724718242920787272824686L},
        {0.001L, 20, 3.551808343203333178810119L},
        {1e-6L, 20, 6.596530148358775744996053L},
        {1e-12L, 20, 15.15114959210309178123397L},
        {0.4L, 25.5, 0.2560061909706127425177595L},
        {0.05L, 25.5, 1.706853695866719875055738L},
        {1e-6L, 25.5, 6.112518136857524369278489L},
        {1e-12L, 25.5, 12.5637576733934893081341L},
        {0.4L, 120, 0.2539095232149285640927087L},
        {0.05L, 120, 1.657650899355235649215514L},
        {0.001L, 120, 3.159538743317110648055698L},
        {1e-6L, 120, 4.997443829589942651508023L},
        {1e-12L, 120, 7.845254551022930126182811L},
        {0.05L, 1000, 1.64637881728546471558663L},
        {1e-6L, 1000, 4.781608620458350564838466L},
        {1e-12L, 1000, 7.124228925314409135566411L},
        {0.4L, 1e5, 0.2533477771571799429793886L},
        {0.001L, 1e5, 3.090313809427237613758061L},
        {1e-12L, 1e5, 7.03537174239357634162424L},
    };
    for (const auto& r : rows) {
        const std::string a = args(r.q, r.df);
        const long double tol = r.q > 0.1L ? 4 * kDoubleTol : kDoubleTol;
        expectRelative(apinvte_superior(r.q, r.df), r.t, tol, "apinvte_superior" + a);
        expectRelative(apinvte_real(r.df, r.q), -r.t, tol, "apinvte_real" + a);
    }
}

// The F upper tail is the same function with a = df2/2, 2b = df1, q = df1 f / df2; its
// complement, the distribution function, is checked to the tail's own precision.
TEST(FDistribution, LowerTailFromTheExpansionAgreesWithTheOracle)
{
    struct Row {
        long double f;
        int df1, df2;
        long double upper;
    };
    const Row rows[] = {
        {1.2L, 3, 20, 0.335281144710382607651698L},
        {3.3L, 3, 20, 0.04143786178796111812523448L},
        {9.0L, 3, 20, 0.0005638329796068680562737349L},
        {0.9L, 3, 20, 0.4585396566051231778859269L},
        {2.0L, 10, 1000, 0.03039237614099067656621657L},
    };
    for (const auto& r : rows)
        EXPECT_LE(std::fabs(apf(r.f, r.df1, r.df2) - (1 - r.upper)), kDoubleTol * r.upper + 0x1p-63L) << "apf" << args(r.f, r.df1, r.df2);
}
