#include "numerics/normal_t.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorel;

namespace {

struct Ref {
    long double x;
    long double want;
    long double tol;
};

} // namespace

// Reference values: R 4.2 pnorm / qnorm.
TEST(NormalDistribution, AgreesWithRAcrossBothBranches)
{
    const Ref cases[] = {
        {0.0L, 0.5L, 1e-15L},
        {1.96L, 0.97500210485177963L, 1e-15L},
        {-1.0L, 0.15865525393145705L, 1e-15L},
        {-7.07L, 7.7466848656364781e-13L, 1e-20L}, // rational branch (relative 1e-8 in the far tail)
        {-7.072L, 7.6358210543396428e-13L, 1e-20L}, // continued-fraction branch
        {-38.0L, 0.0L, 0.0L},
        {38.0L, 1.0L, 0.0L},
    };
    for (const auto& c : cases) EXPECT_NEAR(static_cast<double>(apnormal(c.x)), static_cast<double>(c.want), static_cast<double>(c.tol)) << "x=" << static_cast<double>(c.x);
}

TEST(NormalDistribution, QuantileAgreesWithR)
{
    EXPECT_NEAR(static_cast<double>(ppnd16(0.975L)), 1.9599639845400536, 1e-15);
    EXPECT_EQ(ppnd16(0.0L), 0.0L);
    EXPECT_EQ(ppnd16(1.0L), 0.0L);
}

// Reference values: R 4.2 pt / qt.
TEST(StudentT, DistributionAndQuantileAgreeWithR)
{
    EXPECT_NEAR(static_cast<double>(apte(1.0L, 4)), 0.81304951684997051, 1e-10);
    EXPECT_NEAR(static_cast<double>(apinvte(0.975L, 10)), 2.2281388519862739, 2.3e-5);
    EXPECT_NEAR(static_cast<double>(apinvte(0.995L, 3)), 5.8409093097333544, 5.9e-5);
    EXPECT_EQ(apinvte(0.5L, 7), 0.0L);
}
