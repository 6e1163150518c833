#include "numerics/normal_t.h"

#include "reference_rows.h"

#include <boost/math/distributions/normal.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quorel;

using testref::expectRow;
using testref::Row;

// References: R 4.2 pnorm.
TEST(NormalDistribution, AgreesWithR)
{
    const Row rows[] = {
        {0.0L, 0, 0.5L, 1e-15L},
        {1.96L, 0, 0.97500210485177963L, 1e-15L},
        {-1.5L, 0, 6.6807201268858071e-02L, 1e-15L},
        {0.3L, 0, 6.1791142218895267e-01L, 1e-15L},
        {2.5L, 0, 9.9379033467422384e-01L, 1e-15L},
        {6.0L, 0, 9.9999999901341230e-01L, 1e-15L},
        {-3.0L, 0, 1.3498980316300946e-03L, 1e-15L},
        // In the far lower tail the approximation holds about 8 significant digits.
        {-5.0L, 0, 2.8665157187919391e-07L, 1e-8L, true},
        {-7.07L, 0, 7.7466848656364781e-13L, 1e-8L, true},  // last point of the rational form
        {-7.072L, 0, 7.6358210543396428e-13L, 1e-8L, true}, // first point of the continued fraction
        {-20.0L, 0, 2.7536241186062337e-89L, 1e-8L, true},
    };
    for (const auto& r : rows) expectRow(apnormal(r.a), r, "apnormal");
}

TEST(NormalDistribution, SaturatesBeyond37AndIsContinuousAtTheBranchCut)
{
    EXPECT_EQ(apnormal(-38.0L), 0.0L);
    EXPECT_EQ(apnormal(38.0L), 1.0L);
    EXPECT_EQ(apnormal(-37.5L), 0.0L);
    // Both sides of the cut at 7.071 give the same upper value to about 15 digits.
    EXPECT_NEAR(static_cast<double>(apnormal(7.0709999L)), static_cast<double>(apnormal(7.0710001L)), 1e-15);
    EXPECT_TRUE(std::isnan(apnormal(std::nanl(""))));
}

TEST(NormalDistribution, MatchesBoostOnAFineGrid)
{
    boost::math::normal_distribution<long double> n;
    for (long double x = -8; x <= 8; x += 0.01L)
        ASSERT_NEAR(static_cast<double>(apnormal(x)), static_cast<double>(boost::math::cdf(n, x)), 1e-15) << static_cast<double>(x);
}

// References: R 4.2 qnorm.
TEST(NormalQuantile, AgreesWithRInAllThreeRegions)
{
    const Row rows[] = {
        {0.975L, 0, 1.9599639845400536L, 1e-15L, true},
        {0.5L, 0, 0.0L, 0.0L},
        {0.6L, 0, 0.25334710313579978L, 1e-15L, true},
        {0.3L, 0, -0.52440051270804067L, 1e-15L, true},
        {0.075L, 0, -1.43953147093845568L, 1e-15L, true}, // just outside the central region
        {0.925L, 0, 1.43953147093845590L, 1e-15L, true},
        {0.02L, 0, -2.05374891063182252L, 1e-15L, true},
        {0.99L, 0, 2.32634787404084076L, 1e-15L, true},
        {1e-5L, 0, -4.26489079392282555L, 1e-15L, true},
        {1e-20L, 0, -9.26234008979840517L, 1e-15L, true}, // r > 5
        {1e-300L, 0, -37.04709629936120052L, 1e-15L, true},
        {1 - 0x1p-40L, 0, 7.0477002566644087L, 1e-15L, true},
    };
    for (const auto& r : rows) expectRow(ppnd16(r.a), r, "ppnd16");
}

TEST(NormalQuantile, GivesZeroOutsideTheOpenInterval)
{
    for (long double p : {0.0L, 1.0L, -0.5L, 1.5L}) EXPECT_EQ(ppnd16(p), 0.0L) << static_cast<double>(p);
}

// References: R 4.2 pt.
TEST(StudentT, DistributionAgreesWithR)
{
    const Row rows[] = {
        // closed forms
        {-3.0L, 1, 0.10241638234956672L, 1e-15L},
        {0.4L, 1, 0.62111894159084335L, 1e-15L},
        {10.0L, 1, 0.96827448256944648L, 1e-15L},
        {-0.7L, 2, 0.278196512316432720L, 1e-15L},
        {2.5L, 2, 0.935194139889244602L, 1e-15L},
        {-3.0L, 3, 0.028834442811218657L, 1e-10L}, // sqrt 3 is taken to ten decimals
        {10.0L, 3, 0.998935800470792890L, 1e-10L},
        {1.0L, 4, 0.81304951684997051L, 1e-15L},
        {-0.7L, 4, 0.261250082796725180L, 1e-15L},
        {10.0L, 4, 0.999718998188642072L, 1e-15L},
        // Hill's approximation
        {-3.0L, 5, 0.015049623948731284L, 2e-7L},
        {2.5L, 5, 0.972754950328811874L, 2e-7L},
        {-0.7L, 6, 0.255071690475379809L, 2e-7L},
        {0.4L, 10, 0.651216295170438553L, 2e-7L},
        {2.228138852L, 10, 0.975L, 2e-7L},
        {-3.0L, 30, 0.0026949820328259705L, 2e-7L},
        {2.5L, 120, 0.993115232537484793L, 2e-7L},
        {-0.7L, 1000, 0.242045056996301244L, 2e-7L},
    };
    for (const auto& r : rows) expectRow(apte(r.a, static_cast<int32_t>(r.b)), r, "apte");
}

TEST(StudentT, DistributionIsSymmetricAndHalfAtZero)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    for (int32_t df : {1, 2, 3, 4, 5, 9, 40, 500}) {
        EXPECT_EQ(apte(0.0L, df), 0.5L) << df;
        EXPECT_EQ(apte(inf, df), 1.0L) << df; // a zero standard error
        EXPECT_EQ(apte(-inf, df), 0.0L) << df;
        for (long double t : {0.05L, 0.3L, 1.7L, 4.0L, 25.0L})
            EXPECT_NEAR(static_cast<double>(apte(-t, df)), static_cast<double>(1 - apte(t, df)), 1e-18) << df << " " << static_cast<double>(t);
    }
}

// References: R 4.2 qt.
TEST(StudentT, QuantileAgreesWithR)
{
    const long double ps[] = {0.001L, 0.05L, 0.3L, 0.9L, 0.975L, 0.9995L};
    struct DfRow {
        int32_t df;
        long double want[6];
        long double relTol;
    };
    const DfRow rows[] = {
        {1, {-318.30883898555043743L, -6.31375151467504381L, -0.72654252800536101L, 3.07768353717525445L, 12.70620473617469415L, 636.61924876878970281L}, 1e-12L},
        {2, {-22.32712477011987318L, -2.91998558035372602L, -0.61721339984836765L, 1.88561808316412693L, 4.30265272974946189L, 31.59905457644536497L}, 1e-12L},
        {3, {-10.21453185240738470L, -2.35336343480182553L, -0.58438972743981865L, 1.63774435369620908L, 3.18244630528370775L, 12.92397863668796099L}, 2e-5L},
        {4, {-7.17318221978230941L, -2.13184678632664992L, -0.56864906304970553L, 1.53320627405894294L, 2.77644510519779342L, 8.61030158137952206L}, 1e-5L},
        {5, {-5.89342953135601011L, -2.01504837333302333L, -0.55942964446936105L, 1.47588404882448043L, 2.57058183563631371L, 6.86882662588127335L}, 1e-5L},
        {10, {-4.14370049404658936L, -1.81246112281167626L, -0.54152803875501587L, 1.37218364111033564L, 2.22813885198627393L, 4.58689385870270794L}, 1e-5L},
        {30, {-3.38518486682930542L, -1.69726088659395802L, -0.53001900390650458L, 1.31041502539139554L, 2.04227245630123777L, 3.64595863504206275L}, 1e-5L},
        {120, {-3.15953874331711004L, -1.65765089935522969L, -0.52579639060710515L, 1.28864623365637687L, 1.97993040508242224L, 3.37345376856253276L}, 1e-5L},
        {1000, {-3.09840216391292200L, -1.64637881728546454L, -0.52456770730922675L, 1.28239872146092471L, 1.96233908082640762L, 3.30028264842394359L}, 1e-5L},
    };
    for (const auto& r : rows)
        for (int i = 0; i < 6; ++i) {
            expectRow(apinvte(ps[i], r.df), {ps[i], static_cast<long double>(r.df), r.want[i], r.relTol, true}, "apinvte");
            expectRow(apinvte2(ps[i], r.df), {ps[i], static_cast<long double>(r.df), r.want[i], r.relTol, true}, "apinvte2");
        }
}

TEST(StudentT, QuantileTailsAreSymmetricAndEndsAreFixed)
{
    for (int32_t df : {1, 2, 3, 7, 10, 60}) {
        EXPECT_LE(std::fabs(apinvte(0.5L, df)), 1e-18L) << df; // cot(pi/2) leaves a rounding residue
        const long double hi = apinvte(0.975L, df);
        EXPECT_NEAR(static_cast<double>(apinvte(0.025L, df) / -hi), 1.0, 1e-12) << df;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(apinvte(0.0L, 5), -1e10L);
    EXPECT_EQ(apinvte(1.0L, 5), 1e10L);
    EXPECT_EQ(apinvte_real(3.5L, 0.0L), -1e10L);
    EXPECT_EQ(apinvte_real(3.5L, 1.0L), 1e10L);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(StudentT, ProbabilityOutsideUnitIntervalWritesALineAndReturnsZero)
{
    struct Case {
        long double (*fn)(long double, int32_t);
        long double p;
        const char* line;
    };
    const Case cases[] = {
        {apinvte, 1.5L, "probabilidade em apinvte maior que 1 \n"},
        {apinvte, -0.1L, "probabilidade em apinvte menor que zero \n"},
        {apinvte2, 1.5L, "probabilidade em apinvte maior que 1 \n"},
        {apinvte2, -0.1L, "probabilidade em apinvte menor que zero \n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        const long double t = c.fn(c.p, 5);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(t, 0.0L);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(apinvte_real(4.5L, 2.0L), 0.0L);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "probabilidade em apinvte maior que 1 \n");
}

// References: R 4.2 qt with fractional df.
TEST(StudentT, RealDfQuantileAgreesWithR)
{
    const Row rows[] = {
        // df, p
        {1.4L, 0.975L, 6.6570025687084300L, 1e-10L, true}, // solved on the exact distribution
        {2.4L, 0.975L, 3.6835042896750192L, 1e-10L, true},
        {0.7L, 0.9L, 5.0099479596464818L, 1e-10L, true},
        {1.9L, 0.025L, -4.5271180771003303L, 1e-10L, true},
        {2.5L, 0.975L, 3.5746548420036919L, 1e-10L, true},  // rounds to 2 (halves to even)
        {2.6L, 0.975L, 3.4781824106911308L, 1e-5L, true},   // Hill's algorithm at the real df
        {7.3L, 0.95L, 1.8829300179564301L, 1e-5L, true},
        {15.5L, 0.99L, 2.5926463066900070L, 1e-5L, true},
    };
    for (const auto& r : rows) expectRow(apinvte_real(r.a, r.b), r, "apinvte_real");
}

TEST(StudentT, RealDfQuantileAtWholeDfFollowsTheIntegerRoutine)
{
    for (int32_t df : {1, 2, 3, 4, 8, 25})
        for (long double p : {0.01L, 0.2L, 0.5L, 0.95L})
            EXPECT_NEAR(static_cast<double>(apinvte_real(df, p)), static_cast<double>(apinvte(p, df)), 1e-6 * std::fabs(static_cast<double>(apinvte(p, df))) + 1e-15)
                << df << " " << static_cast<double>(p);
}
