/*
 * Checks the normal and Student t distribution functions and their quantiles against tabulated
 * references, plus exact results at the ends of each domain. apnormal is checked for both tails,
 * with the upper tail read as apnormal at -x, down to values below the range of double, and ppnd16
 * gives the normal quantile. apte and apte_superior give the t tails at integer df. apinvte,
 * apinvte2, apinvte_superior and apinvte_real give t quantiles, the last taking real df with its
 * arguments in the order df, p. The lines some quantile routines write to standard output for
 * probabilities outside [0, 1] are captured and compared exactly.
 */
#include "numerics/normal_t.h"

#include "accuracy.h"

#include <boost/math/distributions/normal.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quorel;
using testref::args;
using testref::expectLowerTail;
using testref::expectProbability;
using testref::expectValue;

// References of every table here: mpmath at 40 digits (data/distributions_oracle.py, whose output
// these rows copy).

TEST(NormalDistribution, BothTailsAgreeWithTheOracleInBodyTailsAndBeyondDouble)
{
    // lower is P(X <= x) and upper is 1 - lower, both taken from the reference.
    struct Row {
        long double x, lower, upper;
    };
    // The rows run from the body to the far tail near double's smallest normal value at -37.5, to
    // its subnormal range at -38.5, and beyond double at -40 and -150, values that long double's
    // wider exponent still holds. The upper tail 1.0 at -20 and below is the reference rounded.
    const Row rows[] = {
        {0L, 0.5L, 0.5L},
        {1.96L, 0.9750021048517795658654433L, 0.02499789514822043413455669L},
        {-1.5L, 0.06680720126885806600449404L, 0.933192798731141933995506L},
        {0.3L, 0.617911422188952637310664L, 0.382088577811047362689336L},
        {2.5L, 0.9937903346742238648330219L, 0.006209665325776135166978105L},
        {6L, 0.9999999990134123549623019L, 9.865876450376981407008641e-10L},
        {-3L, 0.001349898031630094526651815L, 0.9986501019683699054733482L},
        {-5L, 2.866515718791939116737523e-7L, 0.9999997133484281208060883L},
        {-7.07L, 7.746684865636494185717575e-13L, 0.9999999999992253315134364L},
        {-7.072L, 7.635821054339645752410184e-13L, 0.999999999999236417894566L},
        {-20L, 2.753624118606233695075623e-89L, 1.0L},
        {-37.5L, 4.605353009581954843827969e-308L, 1.0L},
        {-38.5L, 1.4081824631705174617701e-324L, 1.0L},
        {-40L, 3.655893540915029703748986e-350L, 1.0L},
        {-150L, 4.091457980903002399032777e-4889L, 1.0L},
        {8.5L, 0.9999999999999999905204652L, 9.47953482220331835415105e-18L},
    };
    for (const auto& r : rows) {
        // By symmetry apnormal(-x) is the upper tail, so the tiny tails at large positive x are
        // checked as lower tails at -x.
        expectLowerTail(apnormal(r.x), r.lower, "apnormal" + args(r.x));
        expectProbability(apnormal(-r.x), r.upper, "apnormal" + args(-r.x));
    }
    // The centre and both infinities must come out exact, not merely within a tolerance.
    EXPECT_EQ(apnormal(0.0L), 0.5L);
    EXPECT_EQ(apnormal(-std::numeric_limits<long double>::infinity()), 0.0L);
    EXPECT_EQ(apnormal(std::numeric_limits<long double>::infinity()), 1.0L);
    // A NaN argument must give NaN rather than 0, 0.5 or 1.
    EXPECT_TRUE(std::isnan(apnormal(std::nanl(""))));
}

TEST(NormalDistribution, MatchesBoostOnAFineGrid)
{
    // About 1601 points from -8 to 8 in steps of 0.01. Accumulating 0.01L drifts slightly off the
    // decimal grid, but both sides see the same x. ASSERT stops at the first point beyond 1e-15.
    boost::math::normal_distribution<long double> n;
    for (long double x = -8; x <= 8; x += 0.01L)
        ASSERT_NEAR(static_cast<double>(apnormal(x)), static_cast<double>(boost::math::cdf(n, x)), 1e-15) << static_cast<double>(x);
}

TEST(NormalQuantile, AgreesWithTheOracleFromTheBodyTo1e4000)
{
    struct Row {
        long double p, x;
    };
    // p reaches 1e-4000, far below double's range. 1 - 2^-40 and 1 - 2^-62 are both exact in long
    // double and test the upper end. The 0.075 and 0.925 rows differ in about the twentieth digit
    // rather than being exact mirrors, because each decimal p is rounded to binary on its own.
    const Row rows[] = {
        {0.975L, 1.95996398454005423589561L},
        {0.6L, 0.2533471031357997988543227L},
        {0.3L, -0.5244005127080407840071065L},
        {0.075L, -1.439531470938455915323085L},
        {0.925L, 1.439531470938455915418825L},
        {0.02L, -2.053748910631823052945749L},
        {0.99L, 2.326347874040841101211044L},
        {1e-5L, -4.264890793922824628499665L},
        {1e-20L, -9.26234008979840757371371L},
        {1e-300L, -37.0470962993611992372239L},
        {1e-320L, -38.26912505232067227001569L},
        {1e-4000L, -135.67985171756345255569L},
        {1 - 0x1p-40L, 7.047700256664408725350992L},
        {1 - 0x1p-62L, 8.92802519989827058667725L},
    };
    // A single call per row: ppnd16 takes the lower-tail probability and returns x.
    for (const auto& r : rows) expectValue(ppnd16(r.p), r.x, "ppnd16" + args(r.p));
    // The median comes out exactly 0.
    EXPECT_EQ(ppnd16(0.5L), 0.0L);
}

TEST(NormalQuantile, GivesZeroOutsideTheOpenInterval)
{
    // The ends and values outside (0, 1) give 0 rather than an infinity or NaN, the same value the
    // median gives.
    for (long double p : {0.0L, 1.0L, -0.5L, 1.5L}) EXPECT_EQ(ppnd16(p), 0.0L) << static_cast<double>(p);
}

TEST(StudentT, BothTailsAgreeWithTheOracle)
{
    struct Row {
        long double t;
        int32_t df;
        long double lower, upper;
    };
    // df 2147483647 is the largest int32_t, where t approaches the normal: at t = 3 its upper tail
    // 0.0013498980471 sits next to the normal 0.0013498980316. The row at 2.228138852 with df 10
    // lies near the 0.975 quantile listed in the quantile table below.
    const Row rows[] = {
        {-3L, 1, 0.1024163823495667258245989L, 0.8975836176504332741754011L},
        {0.4L, 1, 0.6211189415908433987250701L, 0.3788810584091566012749299L},
        {10L, 1, 0.9682744825694464304850229L, 0.03172551743055356951497712L},
        {1e10L, 1, 0.9999999999681690113816209L, 3.183098861837906715367065e-11L},
        {-0.7L, 2, 0.2781965123164327302898717L, 0.7218034876835672697101283L},
        {2.5L, 2, 0.9351941398892445954432281L, 0.06480586011075540455677186L},
        {-3L, 3, 0.02883444281121865428883504L, 0.971165557188781345711165L},
        {10L, 3, 0.9989358004707929249712982L, 0.00106419952920707502870184L},
        {-1e5L, 3, 1.102657790446627294446556e-15L, 0.9999999999999988973422096L},
        {1L, 4, 0.8130495168499705574972843L, 0.1869504831500294425027157L},
        {-0.7L, 4, 0.2612500827967251070811025L, 0.7387499172032748929188975L},
        {10L, 4, 0.9997189981886420044221447L, 0.0002810018113579955778552556L},
        {-3L, 5, 0.01504962394873128692355241L, 0.9849503760512687130764476L},
        {2.5L, 5, 0.9727549503288118794422436L, 0.02724504967118812055775638L},
        {-0.7L, 6, 0.2550716904753797180022611L, 0.7449283095246202819977389L},
        {0.4L, 10, 0.6512162951704385657966689L, 0.3487837048295614342033311L},
        {2.228138852L, 10, 0.975000000000581744580882L, 0.02499999999941825541911797L},
        {-50L, 10, 1.23715516465133998734144e-13L, 0.9999999999998762844835349L},
        {-3L, 30, 0.002694982032825973306381318L, 0.9973050179671740266936187L},
        {-40L, 30, 6.863022597203201393574918e-28L, 1.0L},
        {2.5L, 120, 0.9931152325374847884961901L, 0.006884767462515211503809927L},
        {-0.7L, 1000, 0.2420450569963011697087481L, 0.7579549430036988302912519L},
        {-8L, 1000, 1.713330741195737198732642e-15L, 0.9999999999999982866692588L},
        {3L, 2147483647, 0.9986501019528918536440127L, 0.001349898047108146355987255L},
        {-38L, 2147483647, 2.886129828787363803702519e-316L, 1.0L},
    };
    for (const auto& r : rows) {
        const std::string a = args(r.t, r.df);
        // The lower tail comes from apte and the upper from apte_superior, each checked against
        // its own reference rather than as 1 minus the other.
        expectLowerTail(apte(r.t, r.df), r.lower, "apte" + a);
        expectProbability(apte_superior(r.t, r.df), r.upper, "apte_superior" + a);
    }
}

TEST(StudentT, DistributionIsSymmetricAndHalfAtZero)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    // The df list covers the small whole values 1 to 5 and larger ones up to 500.
    for (int32_t df : {1, 2, 3, 4, 5, 9, 40, 500}) {
        // t = 0 must give exactly 0.5 and the infinities exactly 1 and 0 at every df. A 1e-18
        // tolerance is below the spacing of doubles near 0.5, so for the larger tails apte(-t) and
        // 1 - apte(t) must round to the same double.
        EXPECT_EQ(apte(0.0L, df), 0.5L) << df;
        EXPECT_EQ(apte(inf, df), 1.0L) << df; // a zero standard error
        EXPECT_EQ(apte(-inf, df), 0.0L) << df;
        for (long double t : {0.05L, 0.3L, 1.7L, 4.0L, 25.0L})
            EXPECT_NEAR(static_cast<double>(apte(-t, df)), static_cast<double>(1 - apte(t, df)), 1e-18) << df << " " << static_cast<double>(t);
    }
}

TEST(StudentT, QuantileAgreesWithTheOracleDownTo1e300)
{
    struct Row {
        long double p;
        int32_t df;
        long double t;
    };
    // For df 1 the quantile at 1e-300 is about -1/(pi p) = -3.18e299. For df 2 it is about
    // -1/sqrt(2p) = -7.07e149. Each df also takes the body points 0.05, 0.3, 0.9 and 0.975 and the
    // tails 0.001 and 0.9995.
    const Row rows[] = {
        {1e-300L, 1, -3.183098861837906715532865e+299L},
        {1e-20L, 1, -3.1830988618379067153e+19L},
        {0.001L, 1, -318.3088389855504459352575L},
        {0.05L, 1, -6.313751514675043098904703L},
        {0.3L, 1, -0.726542528005360885816474L},
        {0.9L, 1, 3.077683537175253401948181L},
        {0.975L, 1, 12.70620473617470465700977L},
        {0.9995L, 1, 636.6192487687196029655379L},
        {1e-300L, 2, -7.07106781186547524399325e+149L},
        {1e-20L, 2, -7071067811.865475243655965L},
        {0.001L, 2, -22.32712477011987543557697L},
        {0.05L, 2, -2.919985580353725686925635L},
        {0.3L, 2, -0.6172133998483676409934403L},
        {0.9L, 2, 1.885618083164126731414L},
        {0.975L, 2, 4.302652729749463854152722L},
        {0.9995L, 2, 31.59905457644362040351554L},
        {1e-300L, 3, -1.033110836044652909574526e+100L},
        {1e-20L, 3, -4795275.720468973101787924L},
        {0.001L, 3, -10.21453185240738654971857L},
        {0.05L, 3, -2.353363434801823877713482L},
        {0.3L, 3, -0.5843897274398186690786468L},
        {0.9L, 3, 1.637744353696210105285607L},
        {0.975L, 3, 3.182446305283709593928441L},
        {0.9995L, 3, 12.92397863668748297450231L},
        {1e-300L, 4, -1.316074012952492460790626e+75L},
        {1e-20L, 4, -131607.4012825853179791125L},
        {0.001L, 4, -7.173182219782308479153962L},
        {0.05L, 4, -2.131846786326650318335423L},
        {0.3L, 4, -0.5686490630497054441286602L},
        {0.9L, 4, 1.533206274058943910712765L},
        {0.975L, 4, 2.776445105197794358691844L},
        {0.9995L, 4, 8.610301581379275050274341L},
        {1e-300L, 5, -1.568392559099337808967858e+60L},
        {1e-20L, 5, -15683.92545436577568596093L},
        {0.001L, 5, -5.893429531356010127709014L},
        {0.05L, 5, -2.01504837333302423772307L},
        {0.3L, 5, -0.5594296444693607501120591L},
        {0.9L, 5, 1.475884048824481078337773L},
        {0.975L, 5, 2.570581835636315515465113L},
        {0.9995L, 5, 6.868826625881110216212747L},
        {1e-300L, 10, -2.564525718948197828027335e+30L},
        {1e-20L, 10, -256.434699318526185526923L},
        {0.001L, 10, -4.143700494046589666167005L},
        {0.05L, 10, -1.81246112281167641363264L},
        {0.3L, 10, -0.5415280387550156579597963L},
        {0.9L, 10, 1.37218364111033562703244L},
        {0.975L, 10, 2.228138851986274748969395L},
        {0.9995L, 10, 4.586893858702635885923535L},
        {1e-300L, 30, -5.017857536050508075766265e+10L},
        {1e-20L, 30, -22.65887837194018307029192L},
        {0.001L, 30, -3.385184866829305123481046L},
        {0.05L, 30, -1.697260886593957848647151L},
        {0.3L, 30, -0.5300190039065044772992243L},
        {0.9L, 30, 1.31041502539139557813189L},
        {0.975L, 30, 2.042272456301238310366793L},
        {0.9995L, 30, 3.645958635042021808432382L},
        {1e-300L, 120, -3369.704381498445632359129L},
        {1e-20L, 120, -11.22377766345015612453953L},
        {0.001L, 120, -3.15953874331711064796669L},
        {0.05L, 120, -1.657650899355235649265065L},
        {0.3L, 120, -0.5257963906071053713077532L},
        {0.9L, 120, 1.288646233656377906721165L},
        {0.975L, 120, 1.979930405082440847094102L},
        {0.9995L, 120, 3.373453768562500377733472L},
        {1e-300L, 1000, -54.29138855305174285632852L},
        {1e-20L, 1000, -9.46704481525592422526752L},
        {0.001L, 1000, -3.098402163912922912679566L},
        {0.05L, 1000, -1.646378817285464715551319L},
        {0.3L, 1000, -0.5245677073092269005036205L},
        {0.9L, 1000, 1.28239872146092443724397L},
        {0.975L, 1000, 1.962339080826408485352854L},
        {0.9995L, 1000, 3.300282648423912903903714L},
    };
    for (const auto& r : rows) {
        const std::string a = args(r.p, r.df);
        // apinvte and apinvte2 are held to the same reference at every row.
        expectValue(apinvte(r.p, r.df), r.t, "apinvte" + a);
        expectValue(apinvte2(r.p, r.df), r.t, "apinvte2" + a);
        // the upper quantile of p is minus the lower one
        expectValue(apinvte_superior(r.p, r.df), -r.t, "apinvte_superior" + a);
    }
}

TEST(StudentT, QuantileTailsAreSymmetricAndEndsAreFixed)
{
    // 0.5 must give exactly 0, and the 0.025 and 0.975 quantiles must be mirror images to a
    // relative 1e-15.
    for (int32_t df : {1, 2, 3, 7, 10, 60}) {
        EXPECT_EQ(apinvte(0.5L, df), 0.0L) << df;
        const long double hi = apinvte(0.975L, df);
        EXPECT_NEAR(static_cast<double>(apinvte(0.025L, df) / -hi), 1.0, 1e-15) << df;
    }
    // p exactly 0 or 1 returns the finite caps -1e10 and 1e10, and the capture checks that nothing
    // is written, unlike the out-of-range case below.
    testing::internal::CaptureStdout();
    EXPECT_EQ(apinvte(0.0L, 5), -1e10L);
    EXPECT_EQ(apinvte(1.0L, 5), 1e10L);
    // apinvte_real takes df first and p second, the reverse of apinvte.
    EXPECT_EQ(apinvte_real(3.5L, 0.0L), -1e10L);
    EXPECT_EQ(apinvte_real(3.5L, 1.0L), 1e10L);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(StudentT, ProbabilityOutsideUnitIntervalWritesALineAndReturnsZero)
{
    // The function pointer lets one table cover apinvte and apinvte2. Both write the same line
    // naming apinvte.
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
    // Each case gets its own capture, so every call's output is compared alone.
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        const long double t = c.fn(c.p, 5);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(t, 0.0L);
    }
    // Here p = 2.0 is the second argument, so apinvte_real writes the same above-1 line and
    // returns 0.
    testing::internal::CaptureStdout();
    EXPECT_EQ(apinvte_real(4.5L, 2.0L), 0.0L);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "probabilidade em apinvte maior que 1 \n");
}

// Fractional degrees of freedom, where an integer rounding would change the answer.
TEST(StudentT, RealDfQuantileAgreesWithTheOracle)
{
    struct Row {
        long double df, p, t;
    };
    // df below 1, such as 0.75 and 0.25, gives tails heavier than df 1, so p = 1e-3 already
    // reaches -1.7e10. df 1e6 gives 1.9599664, close to the normal 1.9599640. The rows at 2.4, 2.5
    // and 2.6 sit just around whole values.
    const Row rows[] = {
        {1.4L, 0.975L, 6.657002568708428578937372L},
        {2.4L, 0.975L, 3.68350428967502123770144L},
        {0.75L, 0.9L, 4.475779476158916906974525L},
        {1.9L, 0.025L, -4.527118077100329837517481L},
        {2.5L, 0.975L, 3.57465484200368321997341L},
        {2.6L, 0.975L, 3.478182410691131170644465L},
        {7.3L, 0.95L, 1.882930017956431617261268L},
        {15.5L, 0.99L, 2.592646306690008117692807L},
        {0.25L, 1e-3L, -1.70469333084264726866968e+10L},
        {1e6L, 0.975L, 1.959966356814107035679961L},
    };
    for (const auto& r : rows) expectValue(apinvte_real(r.df, r.p), r.t, "apinvte_real" + args(r.df, r.p));
}

TEST(StudentT, RealDfQuantileAtWholeDfIsTheIntegerRoutine)
{
    // At whole df the two routines must agree exactly, with EXPECT_EQ rather than a tolerance, and
    // with apinvte_real taking df first.
    for (int32_t df : {1, 2, 3, 4, 8, 25})
        for (long double p : {0.01L, 0.2L, 0.5L, 0.95L})
            EXPECT_EQ(apinvte_real(df, p), apinvte(p, df)) << df << " " << static_cast<double>(p);
}
