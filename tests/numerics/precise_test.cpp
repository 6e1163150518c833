// The long double distribution functions and quantiles the calculators print from, and the far
// tails of the double-precision routines the analyses use, against mpmath references at 40 digits
// and more (data/precise_oracle.py, whose output data/precise_oracle.txt the tables copy).
#include "numerics/beta_binomial.h"
#include "numerics/chi2_f.h"
#include "numerics/incomplete.h"
#include "numerics/normal_t.h"
#include "numerics/precise.h"
#include "numerics/studentized_range.h"

#include "accuracy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quorel;
using testref::args;
using testref::expectRelative;

namespace {

// Positive infinity in long double, used as the expected quantile when the answer lies past the
// largest finite long double, and as an infinite degrees-of-freedom argument for the studentized
// range.
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// The relative error the incomplete gamma and beta functions keep: a few units of 1e-17, and about
// one unit of the last place of long double per unit of |ln p|; with huge beta shapes the
// integral of the density adds about 1e-25 times a + b (1e-16 at a = b = 1e9).
long double tailTolerance(long double p, long double shapes = 0)
{
    // Relative tolerance built from three terms. For example, p = 1.613e-37 with shapes 5 + 1e7
    // gives |ln p| ≈ 84.7, so 4e-17 + 1.69e-16 + 1e-18 ≈ 2.1e-16. For p = 1, ln p is 0 and only
    // the 4e-17 floor remains. The log term is what lets far tails near 1e-315 pass at about
    // 1.5e-15.
    return 4e-17L + 2e-18L * std::fabs(std::log(p)) + 1e-25L * shapes;
}

// A result of precise.h: within the error bound it reports, and that bound small enough for
// minDigits significant digits (what the calculators print from it). The bound grows with |ln p|
// (and for the binomial with the density at P), so far tails hold 13 digits, not 17.
void expectHeld(const precise::Value& got, long double want, int minDigits, const std::string& what)
{
    // ASSERT returns only from this helper, not from the test. A NaN result therefore records one
    // failure and skips the two comparisons below, which would give misleading messages on NaN.
    ASSERT_FALSE(std::isnan(got.value)) << what;
    // The reported error is relative, so it is scaled by |want| before it is compared with the
    // absolute difference. When want is 0, the value must be exact.
    EXPECT_LE(std::fabs(got.value - want), got.error * std::fabs(want))
        << what << ": " << static_cast<double>(got.value) << ", want " << static_cast<double>(want) << ", bound "
        << static_cast<double>(got.error);
    // A correct value with a loose bound still fails here. The bound itself must promise enough
    // digits for what the calculators print.
    EXPECT_GE(precise::digitsHeld(got.error), minDigits) << what << ": bound " << static_cast<double>(got.error);
}

// Puts the small upper probability first and its complement second. For q = 1e-300, 1 - q rounds
// to 1 in long double, so the first member is the only place q survives exactly.
ProbabilityPair pairOfSmall(long double q) { return {q, 1 - q}; }

} // namespace

// Checks both tails of the regularized incomplete beta function separately. For these rows, one
// tail is far smaller than the other.
TEST(PreciseTails, IncompleteBetaBothTails)
{
    // a, b, x (a dyadic fraction: 1 - x is exact), I_x(a, b), 1 - I_x(a, b).
    struct Row { long double a, b, x, lower, upper; };
    // Each x is written out to the exact binary value of a double. This makes the 1 - x passed
    // alongside it exact, so the reference values apply to the same argument the routine sees.
    const Row rows[] = {
        {0.5L, 1e6L, 0.000000499999999999957943364048418288803077302873134613037109375L, 0.6826894921370806673939L, 0.3173105078629193326061L},
        {2L, 1e6L, 0.00000200000000000004861389069077404201379977166652679443359375L, 0.5939949623021451729231L, 0.4060050376978548270769L},
        {15L, 1e5L, 0.000149999999999999959754415357338075409643352031707763671875L, 0.5345690897147228413797L, 0.4654309102852771586203L},
        {5L, 1e7L, 0.000000946999999999948750828426824455164023675024509429931640625L, 0.9589687399748061505802L, 0.04103126002519384941975L},
        {5L, 1e7L, 0.0000100000000000000262290189567693232675082981586456298828125L, 1.0L, 1.613124713092315135887e-37L},
        {1e9L, 1e9L, 0.500003354099999963722211759886704385280609130859375L, 0.6179113551012750206903L, 0.3820886448987249793097L},
        {1e7L, 200L, 0.99997999999999997999822198835317976772785186767578125L, 0.4904840730518549909128L, 0.5095159269481450090872L},
        {0.002L, 630L, 0.0005000000000000000104083408558608425664715468883514404296875L, 0.9982588802839686800575L, 0.001741119716031319942468L},
        {12L, 417244L, 0.000029700000000000017184864642416641800082288682460784912109375L, 0.5824808521800192144475L, 0.4175191478199807855525L},
        {0.5L, 0.5L, 0.99899999999999999911182158029987476766109466552734375L, 0.9798649583666225000829L, 0.02013504163337749991708L},
        {3000L, 0.5L, 0.99911000000000005361044941309955902397632598876953125L, 0.02081838125946359133404L, 0.979181618740536408666L},
        {1000L, 2L, 0.99660000000000004138911435802583582699298858642578125L, 0.145994169367745819455L, 0.854005830632254180545L},
        {0.00513568L, 10.4404L, 0.200000000000000011102230246251565404236316680908203125L, 0.9998129521938189479346L, 0.0001870478061810520654014L},
        {1.75e6L, 0.5L, 0.999999700000000046884451876394450664520263671875L, 0.3055070851717240829216L, 0.6944929148282759170784L},
        // A tiny first shape: the upper tail is the complement of a tail near 1, by its own series.
        {0.005L, 0.5L, 0.000000059999999999968932351546158088240190409123897552490234375L, 0.9138989671654175413094L, 0.08610103283458245869063L},
        {0.005L, 0.5L, 0.001000000000000000020816681711721685132943093776702880859375L, 0.9594194332219956158175L, 0.04058056677800438418247L},
        {0.005L, 0.5L, 0.299999999999999988897769753748434595763683319091796875L, 0.9880096098226694037515L, 0.01199039017733059624853L},
    };
    // Every row must hold in both tails, each against its own reference.
    for (const Row& r : rows) {
        // The routine takes x and 1 - x as separate arguments. Passing the exact complement avoids
        // losing the digits of the upper tail when x is near 1.
        const detail::Tails t = detail::betaTails(r.a, r.b, r.x, 1 - r.x);
        // The shape sum feeds the density-integration term of the tolerance. At a = b = 1e9, that
        // term alone contributes 2e-16.
        expectRelative(t.lower, r.lower, tailTolerance(r.lower, r.a + r.b), "I_x" + args(r.a, r.b, r.x));
        // The upper tail gets its own tolerance from its own size. For example, 1.6e-37 allows
        // about 2.1e-16, while a tail of 0.3 allows about 4.2e-17.
        expectRelative(t.upper, r.upper, tailTolerance(r.upper, r.a + r.b), "1 - I_x" + args(r.a, r.b, r.x));
    }
}

// Checks both tails of the regularized incomplete gamma function, P and Q, at arguments where one
// tail underflows double or sits near 1e12.
TEST(PreciseTails, IncompleteGammaBothTails)
{
    // a, x, P(a, x), Q(a, x); the last row's P is e^-25866235.2..., kept by its logarithm.
    struct Row { long double a, x, lower, upper; };
    // Rows where P is 1.0 hold Q to the 4e-17 floor plus the log term of Q. The row P = 3.29e-315
    // has |ln P| ≈ 724, so its tolerance is about 1.49e-15.
    const Row rows[] = {
        {0.01L, 0.81L, 0.9969232268479748477092L, 0.003076773152025152290792L},
        {0.125L, 2L, 0.9926555107226147170125L, 0.007344489277385282987506L},
        {5L, 94.44271909999159L, 1.0L, 3.335018238668373133584e-35L},
        {200L, 765.685424949238L, 1.0L, 8.465500970725757062612e-132L},
        {50L, 1e-5L, 3.287917181993029754541e-315L, 1.0L},
        {10L, 1e-30L, 2.755731922398589066129e-307L, 1.0L},
        {1e5L, 99936.75444679664L, 0.4211360536686350020833L, 0.5788639463313649979167L},
        {1e9L, 999968377.2233983L, 0.1586552538910037098389L, 0.8413447461089962901611L},
        {2e10L, 20000100000L, 0.7602503050665414212555L, 0.2397496949334585787445L},
        {1e12L, 1000010000000L, 1.0L, 7.622392645778691241454e-24L},
    };
    // Each row compares both tails from a single call.
    for (const Row& r : rows) {
        // One call returns both tails, so neither is formed as 1 minus the other.
        const detail::Tails t = detail::gammaTails(r.a, r.x);
        // At P = 1, the tolerance is 4e-17. A P that stops short of 1 by more than that fails.
        expectRelative(t.lower, r.lower, tailTolerance(r.lower), "P" + args(r.a, r.x));
        // Q uses its own magnitude for the tolerance, so a tiny Q is held relative to itself
        // rather than to 1.
        expectRelative(t.upper, r.upper, tailTolerance(r.upper), "Q" + args(r.a, r.x));
    }
    // P(2e10, 1.9e10) = 2.701669435166212859045e-11233417.
    const long double lnP = std::log(2.701669435166212859045L) - 11233417 * std::log(10.0L);
    // P itself is far below the smallest long double, so only its logarithm can be compared: ln of
    // the mantissa minus 11233417 ln 10, about -2.59e7. A relative 1e-17 on that log allows an
    // absolute log error of roughly 2.6e-10.
    expectRelative(detail::gammaLogTails(2e10L, 19000000000L).lower, lnP, 1e-17L, "ln P(2e10, 1.9e10)");
}

// A seeded random sample of far-tail arguments of every function, upper tails from 1e-5 down to
// 1e-300 at real degrees of freedom (data/far_tail_sample_oracle.py, mpmath at 60 digits, its
// output beside it).
TEST(PreciseTails, RandomSampleOfFarTails)
{
    // Standard normal argument z and its upper tail P(Z > z).
    struct Normal { long double z, p; };
    // Every z here is above 16, so each p is below 1e-57, far under what 1 - Phi(z) could resolve.
    const Normal normals[] = {
        {16.0826L, 1.689475263341001302732e-58L},
        {20.2666L, 1.267913863885419440447e-91L},
        {21.1741L, 8.275658451874119569898e-100L},
        {25.1732L, 3.937805342651417608434e-140L},
        {21.8221L, 7.156670602014566328005e-106L},
        {34.4692L, 1.161143453643189889739e-260L},
        {29.1081L, 1.417582122600785080982e-186L},
        {31.8882L, 1.945794803742033845357e-223L},
    };
    // The 0 only fills the second slot of the message label. The normal has no degrees of freedom.
    for (const Normal& r : normals) expectHeld(precise::normalUpper(r.z), r.p, 13, "P(Z > z)" + args(r.z, 0));
    // Shared by the t and chi-square samples: argument x, degrees of freedom v (not necessarily
    // integer), and the upper tail.
    struct Two { long double x, v, p; };
    // Arguments range from about 6 to 3.9e117, some at fractional v below 1.
    const Two ts[] = {
        {13.3522L, 14.02L, 1.153761567524397568933e-9L},
        {3.05905e+07L, 2.223L, 1.333953659983756644297e-17L},
        {15.5555L, 14.27L, 1.196884530646245938872e-10L},
        {80569.3L, 12.19L, 7.277741401727890976787e-55L},
        {1.44638e+06L, 5.435L, 5.372939675850818991968e-33L},
        {8.36394L, 306.1L, 1.086296338250777313281e-15L},
        {6.07916L, 58.71L, 4.851717968015889001065e-8L},
        {3.86012e+117L, 0.4772L, 2.492631690976142703837e-57L},
    };
    // Each t tail must carry at least 13 digits within its own error bound.
    for (const Two& r : ts) expectHeld(precise::tUpper(r.x, r.v), r.p, 13, "P(T > t)" + args(r.x, r.v));
    // Chi-square rows reuse the Two layout, with x as the statistic and v as its degrees of
    // freedom.
    const Two chis[] = {
        {80.5202L, 2.308L, 6.233707188963740163688e-18L},
        {82.1576L, 1.416L, 3.770756602364399889751e-19L},
        {82.7051L, 0.7965L, 5.176174704838569801835e-20L},
        {46.7454L, 3.651L, 1.051513749868665796485e-9L},
        {107.989L, 8.067L, 1.080682202324550377128e-19L},
        {997.97L, 286.9L, 2.407081846511306397632e-79L},
        {43.6698L, 1.525L, 1.294783308038083523601e-10L},
        {63.7185L, 0.5766L, 3.894592778270390625236e-16L},
    };
    // The chi-square upper tails are held to 13 digits, like the t tails.
    for (const Two& r : chis) expectHeld(precise::chi2Upper(r.x, r.v), r.p, 13, "P(X2 > x)" + args(r.x, r.v));
    // F statistic x, numerator and denominator degrees of freedom, and the upper tail.
    struct Three { long double x, v1, v2, p; };
    // Rows mix small and large v1 and v2, including v2 = 967 against v1 = 7.8 and v1 = 445 against
    // v2 = 5.5.
    const Three fs[] = {
        {4.81037L, 7.838L, 967L, 9.591533513947805334956e-6L},
        {106.971L, 61.88L, 35.74L, 1.466090310677226275846e-28L},
        {155.15L, 20.93L, 11.86L, 1.962253491520639751658e-11L},
        {16037.3L, 81.41L, 7.351L, 3.160666154514085642316e-15L},
        {307.636L, 350.8L, 21.56L, 1.135436722590455278097e-23L},
        {23855.2L, 102.3L, 4.457L, 4.311344597112234999503e-10L},
        {4364.07L, 445.4L, 5.501L, 3.594038666110777980661e-10L},
        {283.703L, 27.56L, 10.93L, 3.382969447182899195325e-12L},
    };
    // The F upper tails must carry 13 digits inside the reported bound.
    for (const Three& r : fs) expectHeld(precise::fUpper(r.x, r.v1, r.v2), r.p, 13, "P(F > f)" + args(r.x, r.v1, r.v2));

    // Upper probability q and the z whose upper tail is q.
    struct NormalQuantile { long double q, z; };
    // q runs down to 4.4e-212. That is only reachable because pairOfSmall keeps q in its own
    // member.
    const NormalQuantile nq[] = {
        {3.90841e-09L, 5.772361476184280304435L},
        {1.98417e-160L, 2.696344276652826834495e+1L},
        {8.01623e-201L, 3.021290569361796319778e+1L},
        {4.41408e-212L, 3.105824860840840008682e+1L},
        {2.51517e-13L, 7.224476996761308299682L},
        {3.86073e-18L, 8.603658349139238293426L},
    };
    // Inverts the normal upper tail. The expected z is the point whose upper tail equals q.
    for (const NormalQuantile& r : nq) expectHeld(precise::normalUpperQuantile(pairOfSmall(r.q)), r.z, 13, "z quantile" + args(r.q, 0));
    // Shared by the t and chi-square quantile samples: upper probability, degrees of freedom,
    // expected quantile.
    struct Quantile { long double q, v, x; };
    // Small v with tiny q pushes the t quantile to 6.4e27. Larger v keeps it under 100.
    const Quantile tq[] = {
        {8.18747e-261L, 9.488L, 6.397564665129752233376e+27L},
        {5.83933e-147L, 6.286L, 3.410693315530809706256e+23L},
        {1.14116e-138L, 37.05L, 2.988963863958618462287e+4L},
        {3.26062e-107L, 116.6L, 8.52898409756175612225e+1L},
        {2.69147e-24L, 82.71L, 1.425825057208657804034e+1L},
        {1.31727e-81L, 13.81L, 2.269849958465801127878e+6L},
    };
    // The t quantile must come back within its own bound, to 13 digits.
    for (const Quantile& r : tq) expectHeld(precise::tUpperQuantile(pairOfSmall(r.q), r.v), r.x, 13, "t quantile" + args(r.q, r.v));
    // Chi-square quantiles at q down to 8.8e-291 stay within a few thousand, because this tail
    // decays exponentially.
    const Quantile xq[] = {
        {5.79687e-103L, 1.042L, 4.645303330882172034036e+2L},
        {8.78038e-291L, 317.6L, 2.267045218159026053833e+3L},
        {1.69505e-172L, 2.798L, 7.960521914440214785019e+2L},
        {2.1579e-40L, 234.4L, 6.474821084198122675525e+2L},
        {9.9307e-254L, 1648L, 4.434967023173844444053e+3L},
        {2.37834e-111L, 10.27L, 5.491423591779408232333e+2L},
    };
    // The chi-square quantile is checked the same way as the t quantile.
    for (const Quantile& r : xq) expectHeld(precise::chi2UpperQuantile(pairOfSmall(r.q), r.v), r.x, 13, "chi-square quantile" + args(r.q, r.v));
    // Upper probability, numerator and denominator degrees of freedom, and the F quantile.
    struct FQuantile { long double q, v1, v2, f; };
    // Quantiles reach 2.3e97, where the F density's upper tail decays only polynomially in f.
    const FQuantile fq[] = {
        {1.47834e-259L, 14.35L, 33.05L, 2.138618990087476316459e+16L},
        {1.56814e-299L, 21.55L, 341.7L, 1.081169073741620200286e+3L},
        {1.36598e-226L, 3.798L, 37.56L, 1.216031308110812080575e+13L},
        {3.87495e-239L, 1.207L, 44.47L, 1.806855717633599197625e+12L},
        {4.36979e-159L, 55.87L, 3.257L, 2.280933126004448702678e+97L},
        {5.37066e-30L, 10.15L, 22.28L, 1.79836394987042224982e+3L},
    };
    // Each F quantile is held to 13 digits within its reported bound.
    for (const FQuantile& r : fq) expectHeld(precise::fUpperQuantile(pairOfSmall(r.q), r.v1, r.v2), r.f, 13, "F quantile" + args(r.q, r.v1, r.v2));

    // Successes y of n trials with success probability P, and the point and upper-tail
    // probabilities.
    struct Binomial { long double y, n, P, equal, greater; };
    // Every row has y well above n P, so both P(Y = y) and P(Y > y) are tiny. The third row also
    // has P(Y > y) larger than P(Y = y).
    const Binomial bs[] = {
        {29, 50, 8.734e-07L, 1.328515467263160101722e-162L, 8.122289534540130231059e-169L},
        {32, 300, 0.0001257L, 1.850260603163369949927e-82L, 1.890917487294730658348e-85L},
        {10035, 100000, 0.08391L, 2.522889689359863931374e-75L, 1.154561964973151702553e-74L},
        {39, 50, 0.001303L, 1.119276765731754704412e-102L, 4.017159453102711002847e-106L},
        {14, 2000, 0.0001122L, 7.19991969415241431262e-21L, 1.084777236958707806564e-22L},
        {19, 300, 0.0003408L, 6.357772429139762810808e-37L, 3.059194479688780490754e-39L},
        {28, 50, 1.625e-07L, 7.113119976020935515674e-177L, 8.768762392810203666153e-184L},
        {35, 50, 0.006774L, 2.441437097053389891268e-64L, 6.955899965015482853838e-67L},
    };
    // Both binomial functions are checked for every row.
    for (const Binomial& r : bs) {
        // Built once and shared by both failure messages.
        const std::string what = args(r.y, r.n, r.P);
        // pairOfSmall passes P and 1 - P. A tiny P such as 1.6e-7 stays exact in the first member.
        expectHeld(precise::binomialEqual(r.y, r.n, pairOfSmall(r.P)), r.equal, 13, "P(Y = y)" + what);
        // The upper tail excludes y itself. In every row here, it comes out smaller than the point
        // probability.
        expectHeld(precise::binomialGreater(r.y, r.n, pairOfSmall(r.P)), r.greater, 13, "P(Y > y)" + what);
    }
    // Count k, Poisson mean m, P(Y = k) and P(Y > k).
    struct Poisson { long double k, m, equal, greater; };
    // Means go from 1.3 up to 6129, with k far above each, so both probabilities lie between about
    // 1e-29 and 1e-92.
    const Poisson ps[] = {
        {101, 5.1213L, 2.811412455874954941812e-91L, 1.485395942343857298977e-92L},
        {32, 1.3198L, 7.293002535311748351701e-33L, 3.034412471227673043561e-34L},
        {4608, 3723.4L, 2.347971676479061080409e-45L, 9.825604458532652990404e-45L},
        {7698, 6129.4L, 1.25429997451684957936e-83L, 4.886042058812874020301e-83L},
        {494, 191.22L, 1.336598094816122208872e-74L, 8.396196176694725077936e-75L},
        {198, 33.133L, 2.114199380918261413232e-84L, 4.218211491712180524693e-85L},
        {102, 18.674L, 3.743430725957330120401e-41L, 8.26847853281427523721e-42L},
        {180, 68.705L, 3.286458155905223236248e-29L, 2.000051383843250590715e-29L},
    };
    // The Poisson mean is a plain long double here, with no complement pair.
    for (const Poisson& r : ps) {
        // The point probability is held to 13 digits within its bound.
        expectHeld(precise::poissonEqual(r.k, r.m), r.equal, 13, "P(Y = k)" + args(r.k, r.m));
        // The strict upper tail is held to the same 13 digits.
        expectHeld(precise::poissonGreater(r.k, r.m), r.greater, 13, "P(Y > k)" + args(r.k, r.m));
    }
}

// Upper tails, the far ones included: P(T > t) with x = v / t^2 below the range of long double,
// the F at a million denominator degrees of freedom, probabilities within 1e-20 of 1.
TEST(PreciseTails, UpperProbabilities)
{
    // Statistic t, degrees of freedom v, and P(T > t). Negative t gives tails above one half.
    struct TRow { long double t, v, p; };
    // t = 1e4000 lies beyond double's range, and 2.4e-324 lies below double's smallest subnormal.
    // Only long double holds these arguments and results.
    const TRow ts[] = {
        {1e4000L, 0.01L, 4.852632857558700411704e-41L},   {1e100L, 0.01L, 0.04852632857558700402847L},
        {-403.429L, 0.01L, 0.542996250434422143644L},     {-1e30L, 0.01L, 0.7567922362311349709268L},
        {38.5L, 1e6L, 2.439429667024274643887e-324L},     {1e150L, 3L, 1.102657790843584099022e-450L},
        {-2L, 200L, 0.9765734069064645113997L},           {1.5L, 0.3L, 0.3061638334143893098724L},
    };
    // Both tails of t, the near-1 ones included, must hold 13 digits within the bound.
    for (const TRow& r : ts) expectHeld(precise::tUpper(r.t, r.v), r.p, 13, "P(T > t)" + args(r.t, r.v));
    // F statistic, numerator and denominator degrees of freedom, and P(F > f).
    struct FRow { long double f, v1, v2, p; };
    // Extremes include f = 1e-300, where the tail is 1, f = 1e300 at (2, 2), and equal v1 = v2 =
    // 3500000 just above f = 1.
    const FRow fs[] = {
        {1.1176775L, 30, 1000000, 0.3000000266849322366547L}, {1e-20L, 2, 3500000, 0.99999999999999999999L},
        {1e300L, 2, 2, 9.99999999999999999991e-301L},         {1e-300L, 7, 1, 1.0L},
        {3.33L, 5, 10, 0.04983127579722130432213L},           {1.0000000001L, 3500000, 3500000, 0.499999962682369395674L},
    };
    // The F upper tails are held to 13 digits, including one within 1e-20 of 1.
    for (const FRow& r : fs) expectHeld(precise::fUpper(r.f, r.v1, r.v2), r.p, 13, "P(F > f)" + args(r.f, r.v1, r.v2));
    // The double-precision routine of the analyses at the large denominator.
    expectRelative(apf_superior(1.1176775L, 30, 1000000), 0.3000000266849322366547L, 1e-14L, "apf_superior");
}

// Quantiles of small upper probabilities, from the probability itself. F(6, 1), F(4, 1) and F(2, 2)
// are the corners where the search once failed (v2 = 1..3, p down to 1e-300); F(12, 275) at a lower
// probability of 3.2e-160 is the reciprocal of the F(275, 12) upper quantile.
TEST(PreciseTails, FUpperQuantiles)
{
    // Upper probability q, numerator and denominator degrees of freedom, and the quantile f.
    struct Row { long double q, v1, v2, f; };
    // With v2 = 1 or 2, the quantiles grow like a power of 1/q. For (2, 2), q = 1e-16 gives about
    // 1e16 and q = 1e-300 gives about 1e300.
    const Row rows[] = {
        {1e-8L, 6, 1, 5.859374999999999611103e+15L},     {1e-10L, 4, 1, 5.624999999999999999752e+19L},
        {1e-6L, 2, 2, 999998.9999999999999637L},         {1e-16L, 2, 2, 9.999999999999999000179e+15L},
        {1e-300L, 2, 2, 1.000000000000000000035e+300L},  {1e-15L, 2, 2, 9.999999999999990000059e+14L},
        {1e-8L, 1, 1, 4.052847345693510191083e+15L},     {1e-10L, 1, 1, 4.05284734569351085754e+19L},
        {1e-15L, 3500000, 1, 6.366196814219060724067e+29L}, {1e-300L, 6, 1, 5.859375000000000000407e+599L},
        {1e-300L, 4, 1, 5.62500000000000000039e+599L},   {1e-19L, 200, 1, 6.350302173313223258753e+37L},
        {1e-300L, 200, 3, 1.243796288404400819376e+200L}, {1e-5L, 1, 1, 4052847345.026844191146L},
        {1e-19L, 7, 3, 6.14736646659737136173e+12L},     {1e-5L, 200, 2, 99999.49499916674583423L},
        {1e-19L, 2, 3, 6.962383250417668338661e+12L},    {0.05L, 5, 10, 3.325834530413012011286L},
        {0.3L, 30000, 40000, 1.005673935675932517274L},  {3.2e-160L, 275, 12, 7.801842720993731964203e+26L},
    };
    // Each row is checked twice: by the long double routine with its bound, and by the
    // double-precision routine.
    for (const Row& r : rows) {
        // Shared by both checks, so a failure names the row either way.
        const std::string what = "F quantile" + args(r.q, r.v1, r.v2);
        // pairOfSmall keeps q = 1e-300 exact as the upper probability.
        expectHeld(precise::fUpperQuantile(pairOfSmall(r.q), r.v1, r.v2), r.f, 13, what);
        // The double-precision routine agrees to its own precision.
        expectRelative(apinvf_superior(r.q, r.v1, r.v2), r.f, 1e-13L, what + " (double)");
    }
    // The lower quantile of F(12, 275) at a probability p equals the reciprocal of the upper
    // quantile of F(275, 12) at that same p. This reuses the reference from the last row above.
    const long double lower = 1 / 7.801842720993731964203e+26L;
    // The pair is reversed relative to pairOfSmall: upper probability 1, lower probability
    // 3.2e-160. The small value is the lower tail, so this asks for a lower quantile.
    expectHeld(precise::fUpperQuantile({1, 3.2e-160L}, 12, 275), lower, 13, "F(12, 275) lower 3.2e-160");
    // The double routine takes the lower probability directly and must match the same reciprocal
    // to 1e-13.
    expectRelative(apinvf(3.2e-160L, 12, 275), lower, 1e-13L, "apinvf(3.2e-160, 12, 275)");
}

// Upper quantiles of t and chi-square from probabilities down to 1e-300.
TEST(PreciseTails, TAndChiSquareUpperQuantiles)
{
    // Upper probability, degrees of freedom, expected quantile.
    struct Row { long double q, v, x; };
    // At v = 1, the quantile at 1e-300 is about 3.18e299. At v = 0.01, it reaches 3.96e3968,
    // beyond double's range.
    const Row ts[] = {
        {5.8e-164L, 2.18L, 5.827917299000256676403e+74L}, {1e-300L, 1L, 3.183098861837906715488e+299L},
        {0.05L, 10L, 1.812461122811676413617L},           {1e-12L, 3L, 10331.1082442924861343L},
        {0.01L, 0.3L, 139581.2007062223465309L},          {6.77375e-164L, 2.10591L, 2.255497149691793387325e+77L},
        {1e-200L, 3L, 4.795275720469223348176e+66L},      {1e-250L, 4.15814L, 1.802455456157910829398e+60L},
        {1e-40L, 0.5L, 1.028491156316340011874e+79L},     {1e-3L, 0.01L, 3.960440137152481877939e+268L},
        {1e-40L, 0.01L, 3.960440137152482552833e+3968L},
    };
    // Every t row is checked in long double. Only some are checked in double.
    for (const Row& r : ts) {
        // Held to 13 digits within the reported bound.
        expectHeld(precise::tUpperQuantile(pairOfSmall(r.q), r.v), r.x, 13, "t quantile" + args(r.q, r.v));
        // Rows with x at or above 1e300, such as the 3.96e3968 one, skip the double routine. Its
        // results cannot reach that far.
        if (r.x < 1e300L) expectRelative(apinvte_superior(r.q, r.v), r.x, 1e-13L, "apinvte_superior" + args(r.q, r.v));
    }
    // Beyond the largest long double: infinity, which the calculator refuses with its message.
    EXPECT_EQ(precise::tUpperQuantile(pairOfSmall(1e-100L), 0.01L).value, kInf);
    // Degrees of freedom range from 0.5 to 1e6. Even q = 1e-300 at v = 3 gives a quantile under
    // 1400.
    const Row chis[] = {
        {7.004e-8L, 2621L, 3020.182429101761128279L},  {1e-300L, 3L, 1388.336773854685773252L},
        {0.01L, 200000L, 201474.2521935656542695L},    {1e-20L, 0.5L, 83.88819376639192162179L},
        {1e-100L, 1e6L, 1030386.988093871454406L},
    };
    // Chi-square quantiles are checked only in long double.
    for (const Row& r : chis) expectHeld(precise::chi2UpperQuantile(pairOfSmall(r.q), r.v), r.x, 13, "chi-square quantile" + args(r.q, r.v));
}

// Binomial point, upper and lower tails, compared in long double against references and with the
// double routine of the analyses.
TEST(PreciseTails, BinomialProbabilities)
{
    // y, n, P, P(Y = y), P(Y > y), P(Y <= y); P = 0.999999 as the long double nearest it, whose
    // complement is exact.
    struct Row { long double y, n, p, equal, greater, atMost; };
    // The {5, 10, 0.5} row can be checked by hand: C(10, 5) / 1024 = 252/1024 = 0.24609375. P(Y >
    // 5) is (210 + 120 + 45 + 10 + 1)/1024 = 0.376953125.
    const Row rows[] = {
        {999999, 1000000, 0.999999L, 0.367879625111270205556L, 0.3678792572316361522559L, 0.6321207427683638477441L},
        {1073741823, 2147483647, 0.5L, 1.721769969122546310461e-5L, 0.5L, 0.5L},
        {1073700000, 2147483647, 0.5L, 3.37658100451668628428e-6L, 0.9644636471143917723536L, 0.0355363528856082276464L},
        {600000000, 2147483647, 0.28L, 1.643914908124476840905e-847L, 1.0L, 5.497189620109143185185e-845L},
        {0, 10, 1e-300L, 1.0L, 9.999999999999999999653e-300L, 1.0L},
        {5, 10, 0.5L, 0.24609375L, 0.376953125L, 0.623046875L},
        {3, 10, 0.001L, 1.191625158041974808251e-7L, 2.089940976015744400493e-10L, 0.9999999997910059023984L},
    };
    // Every row runs the three long double functions and the cumulative double routine.
    for (const Row& r : rows) {
        // Here the pair carries the success probability and its complement, rather than a tail
        // probability.
        const ProbabilityPair P{r.p, 1 - r.p};
        // Shared by all the messages of this row.
        const std::string what = args(r.y, r.n, r.p);
        // Held to 12 digits rather than 13. The bound also grows with the density at P.
        expectHeld(precise::binomialEqual(r.y, r.n, P), r.equal, 12, "P(Y = y)" + what);
        // The strict upper tail, with y excluded.
        expectHeld(precise::binomialGreater(r.y, r.n, P), r.greater, 12, "P(Y > y)" + what);
        // The lower tail including y. Within each row it complements the upper tail.
        expectHeld(precise::binomialAtMost(r.y, r.n, P), r.atMost, 12, "P(Y <= y)" + what);
        // The routine reports trouble through this out-parameter. It starts at 0 so that a nonzero
        // value can only come from the call.
        int32_t fault = 0;
        // The cumulative double routine must match the lower tail to 1e-13, including at n near
        // 2.1e9.
        expectRelative(BinomialAcumulada(fault, r.y, r.n, r.p), r.atMost, 1e-13L, "BinomialAcumulada" + what);
        // A nonzero fault would mean the routine gave up on an argument the long double code
        // handles.
        EXPECT_EQ(fault, 0);
        // Only an upper limit is checked for the point routine, not its value.
        EXPECT_LE(BinomialProbabilidade(r.y, r.n, r.p), 1.0L) << what;
    }
}

// The studentized range: probabilities far below 1e-28 keep their relative digits (the leading
// term of the distribution near 0 serves as reference), and the quantile of two means is
// sqrt(2) times a t quantile, the normal one at infinite degrees of freedom.
TEST(PreciseTails, StudentizedRangeFarBelowAndTwoMeans)
{
    // Range q near 0, degrees of freedom v, number of means r, and the probability P(range <= q).
    struct Small { long double q, v, r, p; };
    // Probabilities fall to 1e-84, far below the 1e-28 mentioned above, and one row uses infinite
    // v.
    const Small small[] = {
        {1e-10L, 10, 3, 2.756644477108960247658e-21L}, {1e-10L, 2, 5, 1.132805270925034978861e-41L},
        {1e-12L, 1, 3, 2.756644477108960247571e-25L},  {1e-8L, kInf, 4, 1.269872718684819395718e-25L},
        {1e-9L, 60, 10, 1.040961477610064120492e-84L},
    };
    // Every row must match to 1e-12 relative and leave the fault at 0.
    for (const Small& s : small) {
        // Reset for each row, so a fault from one row cannot carry into the next.
        int32_t fault = 0;
        // A relative tolerance of 1e-12 on values like 1e-84 requires the routine to keep relative
        // digits, not just an absolute error.
        expectRelative(prtrng(fault, s.q, s.v, s.r), s.p, 1e-12L, "prtrng" + args(s.q, s.v, s.r));
        // A zero fault confirms the result came from a normal completion.
        EXPECT_EQ(fault, 0);
    }
    // Lower probability p, degrees of freedom v, and the range quantile for two means.
    struct Two { long double p, v, q; };
    // Check of the first row: the range of two normals is |X1 - X2|, with variance 2, so the 0.9
    // quantile is sqrt(2) times z at 0.95, which is 1.41421 x 1.64485 ≈ 2.32617.
    const Two two[] = {
        {0.9L, kInf, 2.326174307353348173304L}, {0.95L, 10, 3.151064183329407960577L},
        {0.99L, 1, 90.02422668900665573633L},   {0.5L, 3, 1.081721104584560456231L},
    };
    // Each two-mean quantile is compared with the scaled t or normal reference.
    for (const Two& t : two) {
        // Reset per row, as in the loop above.
        int32_t fault = 0;
        // The third argument sets the number of means to 2, which is the case these references
        // hold for.
        expectRelative(qtrng(fault, t.p, t.v, 2), t.q, 1e-14L, "qtrng" + args(t.p, t.v));
        // The quantile routine must also finish without a fault.
        EXPECT_EQ(fault, 0);
    }
}

// The non-central t in both tails, at huge non-centralities and arguments near the range of long
// double: P(T > t) and P(T <= t) (each the smaller one computed directly), and upper quantiles down
// to 1e-300.
TEST(PreciseTails, NonCentralT)
{
    // Argument t, degrees of freedom v, non-centrality delta, and the upper and lower tails.
    struct Row { long double t, v, delta, upper, lower; };
    // Arguments reach 2.5e277 and delta reaches 1e300. Some tails drop to 4.6e-2781, which only
    // long double holds.
    const Row rows[] = {
        {5.78e100L, 3L, 5L, 1.001948061329485350944e-300L, 1.0L},
        {-2.5e277L, 3L, 5L, 1.0L, 9.027588318483063443475e-841L},
        {2.5e277L, 10L, -5L, 4.582440796196160312939e-2781L, 1.0L},
        {1.6e300L, 10L, 1e300L, 0.04852289403154073651877L, 0.9514771059684592634812L},
        {0.784034962L, 6127.71L, 0.757951L, 0.4896082018290056294066L, 0.5103917981709943705934L},
        {-8.764879001L, 15L, -26.3269L, 1.290137325104793128685e-17L, 0.9999999999999999870986L},
        {11858.12456L, 4.38347L, -0.0192269L, 6.099037414279767686242e-18L, 0.999999999999999993901L},
        {0.0101091L, 651922L, -8.37058L, 2.630936119284661924534e-17L, 0.9999999999999999736906L},
        {9.3L, 100L, 2L, 3.736371735525948684789e-10L, 0.9999999996263628264474L},
        {1.3L, 3L, 8L, 0.9999999974709126152338L, 2.529087384766238948504e-9L},
        {-0.0168004L, 0.211398L, -27.1013L, 6.698948395058173846086e-162L, 1.0L},
        {3L, 20L, 2L, 0.1920522918519451582304L, 0.8079477081480548417696L},
        {1e-10L, 5L, 1L, 0.8413447460455186389831L, 0.1586552539544813610169L},
    };
    // Each row checks the upper tail, the lower tail by reflection, and the double routine.
    for (const Row& r : rows) {
        // Labels all three checks of the row.
        const std::string what = args(r.t, r.v, r.delta);
        // The upper tail is computed directly and held to 13 digits.
        expectHeld(precise::nctUpper(r.t, r.v, r.delta), r.upper, 13, "P(T > t)" + what);
        // P(T <= t) = P(-T >= -t), -T of non-centrality -delta.
        expectHeld(precise::nctUpper(-r.t, r.v, -r.delta), r.lower, 13, "P(T <= t)" + what);
        // The double-precision routine of the analyses (long double in its far tails).
        expectRelative(tNaoCentral(r.t, r.v, r.delta), r.lower, 1e-12L, "tNaoCentral" + what);
    }
    // Upper probability q, degrees of freedom v, non-centrality delta, and the expected quantile
    // t.
    struct Quantile { long double q, v, delta, t; };
    // Rows include a negative quantile at delta = -50, and quantiles near 1.6e300 at delta =
    // 1e300.
    const Quantile quantiles[] = {
        {4.4e-40L, 2.82L, 0.27L, 1.046713023055778486837e+14L},
        {1e-300L, 10L, -50L, -2.757292218996273537092L},
        {1e-300L, 10L, 10000L, 1.385373567280774224169e+34L},
        {0.05L, 10L, 1e300L, 1.593071995539450996933e+300L},
        {0.05L, 10L, 1.5L, 3.689789189411278195961L},
        {1e-5L, 8L, 3L, 21.36937633227381776241L},
        {1e-12L, 0.5L, 20L, 1.216426059603804456194e+25L},
    };
    // Each quantile is checked by both the long double routine and the library routine.
    for (const Quantile& r : quantiles) {
        // Shared by both checks of the row.
        const std::string what = "quantile" + args(r.q, r.v, r.delta);
        // pairOfSmall keeps q exact down to 1e-300.
        expectHeld(precise::nctUpperQuantile(pairOfSmall(r.q), r.v, r.delta), r.t, 13, what);
        // The library routine is held to 1e-15 relative, tighter than the 1e-13 used for the other
        // double routines in this file.
        expectRelative(tNaoCentralQuantilSuperior(r.q, r.v, r.delta), r.t, 1e-15L, what + " (library)");
    }
}
