#include "numerics/chi2_f.h"
#include "numerics/gamma_whole.h"

#include "accuracy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quorel;
using testref::args;
using testref::expectComplement;
using testref::expectRelative;

// References: mpmath at 60 digits, each value by two independent routes
// (data/whole_gamma_oracle.py, whose output these rows copy).

namespace {

// The sums work in double: a few units of its last place, in the body and far out alike.
constexpr long double kDoubleTol = 1e-15L;

struct Row {
    int twiceA;
    long double y, want;
    bool upper;
};

const Row kRows[] = {
    {2, 1e-5L, 9.999950000166666249949747e-6L, false},
    {2, 0.3L, 0.2591817793182821339411582L, false},
    {2, 2.5L, 0.08208499862389879516952867L, true},
    {2, 600L, 2.650396553004310816338679e-261L, true},
    {3, 0.001L, 2.377405365195056426905011e-5L, false},
    {3, 1.2L, 0.506365377288272009261205L, false},
    {3, 1.6L, 0.36180502749753195720268L, true},
    {3, 40L, 3.06927748617241712886138e-17L, true},
    {3, 650L, 1.471743710698010339558202e-281L, true},
    {4, 0.5L, 0.0902040104310498645943007L, false},
    {4, 3L, 0.1991482734714557719173697L, true},
    {4, 200L, 2.78163201874084243660385e-85L, true},
    {7, 0.02L, 9.576521164408119123295797e-8L, false},
    {7, 3.4L, 0.550003188418974855696483L, false},
    {7, 3.6L, 0.4083574082248141148956069L, true},
    {7, 90L, 1.948150847209167768765092e-35L, true},
    {7, 90.1L, 1.767605638444017159609088e-35L, true},
    {30, 0.75L, 5.063927867821360862183322e-15L, false},
    {30, 4.5L, 7.366052359634227635988644e-5L, false},
    {30, 14.9L, 0.5240695541929536367597102L, false},
    {30, 15.1L, 0.455445245208842800189816L, true},
    {30, 135L, 2.002857723721836335647297e-40L, true},
    {30, 135.3L, 1.530201908752510774494152e-40L, true},
    {30, 500L, 5.131435321572532993504697e-191L, true},
    {31, 1.3L, 3.325325487232643540565083e-12L, false},
    {31, 15.4L, 0.5236771149003167769207294L, false},
    {31, 16L, 0.4167440299455427811133567L, true},
    {31, 300L, 1.338186197321659274289091e-106L, true},
    {100, 3L, 1.248535487154192883806556e-42L, false},
    {100, 49.5L, 0.4905278012016258733614754L, false},
    {100, 50.5L, 0.4531922232763685429942698L, true},
    {100, 400L, 1.136640784050179423676911e-109L, true},
    {100, 400.7L, 6.147804957628571039542141e-110L, true},
    {199, 20L, 7.820654761490319015941354e-37L, false},
    {199, 99L, 0.4933097911795047224166985L, false},
    {199, 100L, 0.4667457435013781838823609L, true},
    {199, 680L, 5.998956430214085696090236e-172L, true},
    {200, 35.5L, 6.641107620199214192959565e-19L, false},
    {200, 99.9L, 0.5093107707358227002820613L, false},
    {200, 100.1L, 0.4827171601131155545475194L, true},
    {200, 689L, 7.112880010104418378154793e-175L, true},
    {200, 650.3L, 1.507097441806779570184735e-160L, true},
};

} // namespace

TEST(GammaSmallerTailWhole, AgreesWithTheOracleInBodyAndFarTails)
{
    for (const auto& r : kRows) {
        const auto got = detail::gammaSmallerTailWhole(r.twiceA, r.y);
        const std::string what = "gammaSmallerTailWhole" + args(r.twiceA, r.y);
        ASSERT_TRUE(got.has_value()) << what;
        EXPECT_EQ(got->upper, r.upper) << what;
        expectRelative(got->value, r.want, kDoubleTol, what);
    }
}

// The chi-square distribution function at whole degrees of freedom takes the sums: its lower tail
// holds the same digits, and its upper one as 1 minus the sum.
TEST(GammaSmallerTailWhole, ServesTheChiSquareDistributionFunction)
{
    for (const auto& r : kRows) {
        const long double got = apqui2(r.twiceA, 2 * r.y);
        const std::string what = "apqui2" + args(r.twiceA, 2 * r.y);
        if (r.upper)
            expectComplement(got, r.want, kDoubleTol, what);
        else
            expectRelative(got, r.want, kDoubleTol, what);
    }
}

// Outside the shapes served, or where the tail leaves double's normal range, nothing: the callers
// take their other routes (checked against the oracle in chi2_f_test).
TEST(GammaSmallerTailWhole, GivesNothingOutsideItsDomain)
{
    const struct {
        int twiceA;
        long double y;
    } outside[] = {
        {1, 0.5L}, {0, 1}, {detail::kWholeGammaMaxTwiceA + 1, 50}, {4, 0}, {4, -1}, {4, 691}, {4, NAN},
        {100, 1e-10L},   // P far below 1e-290
        {2, 680},        // Q = e^-680, below 1e-290
    };
    for (const auto& o : outside)
        EXPECT_FALSE(detail::gammaSmallerTailWhole(o.twiceA, o.y).has_value()) << args(o.twiceA, o.y);
}
