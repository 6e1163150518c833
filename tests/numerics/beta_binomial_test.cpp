#include "numerics/beta_binomial.h"
#include "numerics/gamma_poisson.h"

#include "close_to.h"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/non_central_chi_squared.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorel;
using quorel::testref::expectClose;

namespace {

long double boostNct(long double t, long double v, long double delta) {
    return boost::math::cdf(boost::math::non_central_t_distribution<long double>(v, delta), t);
}

} // namespace

TEST(BetaBinomial, BetaIncompletaAgainstBoost) {
    // ln Gamma's Lanczos set carries an offset of up to 4.8e-13 for large arguments (c0 =
    // 0.9999999999995183), which the beta ratio inherits once a or b is large.
    struct Case { long double x, a, b, tol; };
    const Case cases[] = {{0.5L, 2, 2, 3e-14L},      {0.1L, 0.5L, 0.5L, 3e-14L}, {0.9L, 0.5L, 3, 3e-14L},
                          {0.3L, 5, 1.5L, 3e-14L},   {0.7L, 5, 1.5L, 3e-14L},    {0.02L, 1, 30, 3e-14L},
                          {0.999L, 2, 0.3L, 3e-14L}, {1e-4L, 0.1L, 9, 3e-14L},   {0.45L, 40, 50, 5e-13L},
                          {0.5L, 40, 50, 5e-13L},    {0.25L, 200, 600, 5e-13L},
                          // Very large parameters: the beta constant is formed from Stirling's series and
                          // 1 - x keeps its digits.
                          {0.99999995L, 1e7L, 0.5L, 3e-14L}, {0.9999994229L, 1e7L, 3, 3e-14L},
                          {0.6L, 3e5L, 2e5L, 3e-14L}};
    for (const auto& c : cases) {
        std::int32_t ifault = -5;
        expectClose(BetaIncompleta(ifault, c.x, c.a, c.b), boost::math::ibeta(c.a, c.b, c.x), c.tol, "I_x(a, b)");
        EXPECT_EQ(ifault, 0);
    }
    std::int32_t ifault = -5;
    EXPECT_EQ(BetaIncompleta(ifault, 1.0L, 3, 4), 1.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(BetaIncompleta(ifault, 0.0L, 3, 4), 0.0L);
    EXPECT_EQ(BetaIncompleta(ifault, 1.2L, 3, 4), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(BetaIncompleta(ifault, -0.1L, 3, 4), 0.0L);
    EXPECT_EQ(ifault, 1);
}

TEST(BetaBinomial, BinomialAcumuladaAgainstBoostAndBoundaries) {
    struct Case { long double y, n, p, tol; };
    const Case cases[] = {{3, 10, 0.5L, 3e-14L},     {0, 5, 0.5L, 3e-14L},      {7, 20, 0.3L, 3e-14L},
                          {1, 50, 0.001L, 3e-14L},   {480, 1000, 0.5L, 5e-13L}, {99, 100, 0.9L, 5e-13L},
                          {500000, 1e6L, 0.5L, 3e-14L}, {119, 1e6L, 1e-4L, 3e-14L}};
    for (const auto& c : cases) {
        std::int32_t ifault = -5;
        expectClose(BinomialAcumulada(ifault, c.y, c.n, c.p),
                    boost::math::cdf(boost::math::binomial_distribution<long double>(c.n, c.p), c.y), c.tol,
                    "binomial");
        EXPECT_EQ(ifault, 0);
    }
    std::int32_t ifault = -5;
    EXPECT_NEAR(static_cast<double>(BinomialAcumulada(ifault, 3, 10, 0.5L)), 0.171875, 1e-15);

    // y outside 0..n-1 leaves ifault as it was.
    ifault = 77;
    EXPECT_EQ(BinomialAcumulada(ifault, -1, 10, 0.5L), 0.0L);
    EXPECT_EQ(BinomialAcumulada(ifault, 10, 10, 0.3L), 1.0L);
    EXPECT_EQ(BinomialAcumulada(ifault, 12, 10, 0.3L), 1.0L);
    EXPECT_EQ(ifault, 77);

    struct Fault { long double y, n, p; };
    for (const auto& f : {Fault{3, 0, 0.5L}, Fault{3, -2, 0.5L}, Fault{3, 10, 0}, Fault{3, 10, 1}, Fault{3, 10, 1.5L}}) {
        ifault = 0;
        EXPECT_EQ(BinomialAcumulada(ifault, f.y, f.n, f.p), 0.0L);
        EXPECT_EQ(ifault, 1);
    }
}

TEST(BetaBinomial, tNaoCentralAgainstBoost) {
    // Large non-centralities or degrees of freedom inherit ln Gamma's offset (see the beta ratio).
    struct Case { long double t, v, delta, tol; };
    const Case cases[] = {{2.228138852L, 10, 0, 3e-14L}, {-1.5L, 4, 0, 3e-14L},     {1, 10, 1.5L, 3e-14L},
                          {3, 10, 1.5L, 3e-14L},         {-1, 10, 1.5L, 3e-14L},    {0.5L, 3, -2, 3e-14L},
                          {2, 1, 0.5L, 3e-14L},          {1.2L, 2.5L, 0.1L, 3e-14L}, {-3, 15, -2.5L, 3e-14L},
                          {0.01L, 8, 0.3L, 3e-14L},      {5, 20, 4, 5e-13L},         {10, 5, 8, 5e-13L},
                          {25, 30, 20, 5e-13L},          {40, 100, 38, 5e-13L},
                          // Huge degrees of freedom (the calculator goes up to 1e15).
                          {2, 1e6L, 1, 3e-14L},          {2, 1e10L, 1, 3e-14L},     {-1, 1e15L, 0.5L, 3e-14L},
                          {2, 1e6L, 0, 3e-14L}};
    for (const auto& c : cases)
        expectClose(tNaoCentral(c.t, c.v, c.delta), boostNct(c.t, c.v, c.delta), c.tol, "non-central t");

    // R 4.2: pt(2.228138852, 10) to eight decimals.
    EXPECT_NEAR(static_cast<double>(tNaoCentral(2.228138852L, 10, 0)), 0.975, 1e-8);
    EXPECT_EQ(tNaoCentral(std::numeric_limits<long double>::infinity(), 10, 2), 1.0L);
    EXPECT_EQ(tNaoCentral(-std::numeric_limits<long double>::infinity(), 10, 2), 0.0L);
    EXPECT_EQ(tNaoCentral(1, 0, 1), 0.0L);
    EXPECT_EQ(tNaoCentral(1, -3, 1), 0.0L);
}

TEST(BetaBinomial, tNaoCentralAtZeroIsNormalAndIsSymmetric) {
    for (long double delta : {-2.0L, 0.0L, 0.3L, 1.5L, 6.0L}) {
        const long double want = boost::math::cdf(boost::math::normal_distribution<long double>(), -delta);
        EXPECT_NEAR(static_cast<double>(tNaoCentral(0, 10, delta)), static_cast<double>(want), 1e-15);
    }
    struct Case { long double t, v, delta; };
    for (const auto& c : {Case{1, 10, 1.5L}, Case{2.5L, 4, -0.7L}, Case{0.3L, 30, 3}, Case{7, 7, 7}, Case{1.1L, 9, 0}}) {
        const long double sum = tNaoCentral(-c.t, c.v, -c.delta) + tNaoCentral(c.t, c.v, c.delta);
        EXPECT_NEAR(static_cast<double>(sum), 1.0, 1e-15) << static_cast<double>(c.t);
    }
}

TEST(BetaBinomial, tNaoCentralQuantilAgainstBoost) {
    // Far in the upper tail the density is small, so the quantile resolves only to about
    // (error of the distribution function) / density.
    struct Case { long double p, v, delta, tol; };
    const Case cases[] = {{0.975L, 10, 0, 1e-12L},  {0.025L, 10, 0, 1e-12L}, {0.5L, 5, 1, 1e-12L},
                          {0.95L, 10, 1.5L, 1e-12L}, {0.05L, 20, -2, 1e-12L}, {0.3L, 3, 6, 1e-12L},
                          {0.9L, 1, 0.5L, 1e-12L},   {0.99999L, 8, 3, 1e-9L},
                          // The secant steps alone end 5 % off here; bisection finishes the search.
                          {1e-6L, 1000, -10, 1e-8L},  {1e-6L, 30, -10, 1e-8L}};
    for (const auto& c : cases) {
        std::int32_t ifault = -5;
        const long double want =
            boost::math::quantile(boost::math::non_central_t_distribution<long double>(c.v, c.delta), c.p);
        const long double got = tNaoCentralQuantil(ifault, c.p, c.v, c.delta);
        EXPECT_LE(std::fabs(got - want), c.tol * std::fmax(1.0L, std::fabs(want)))
            << static_cast<double>(c.p) << " " << static_cast<double>(got) << " " << static_cast<double>(want);
        EXPECT_EQ(ifault, 0);
    }
    std::int32_t ifault = 0;
    // R 4.2: qt(0.975, 10).
    EXPECT_NEAR(static_cast<double>(tNaoCentralQuantil(ifault, 0.975L, 10, 0)), 2.2281388519862739, 1e-12);
}

TEST(BetaBinomial, tNaoCentralQuantilFaults) {
    struct Fault { long double p, v; std::int32_t code; long double result; };
    const Fault faults[] = {{0, 10, 2, -1e161L}, {-0.5L, 10, 2, -1e161L}, {1, 10, 2, 1e161L}, {1.5L, 10, 2, 1e161L},
                            {0.5L, 0, 1, 0},     {0.5L, -1, 1, 0}};
    for (const auto& f : faults) {
        std::int32_t ifault = 0;
        EXPECT_EQ(tNaoCentralQuantil(ifault, f.p, f.v, 1), f.result);
        EXPECT_EQ(ifault, f.code);
    }
    std::int32_t ifault = 0;
    EXPECT_EQ(tNaoCentralQuantil(ifault, std::numeric_limits<long double>::quiet_NaN(), 10, 1), 0.0L);
    EXPECT_EQ(ifault, 2);
    EXPECT_EQ(tNaoCentralQuantil(ifault, 0.5L, 10, std::numeric_limits<long double>::infinity()), 0.0L);
    EXPECT_EQ(ifault, 9);
}

TEST(BetaBinomial, Qui2NaoCentralAgainstBoost) {
    struct Case { long double x, v, lambda, tol; };
    const Case cases[] = {{3.84L, 1, 0.5L, 3e-14L}, {1, 2, 3, 3e-14L},        {10, 5, 2, 3e-14L},
                          {10, 5, 12, 3e-14L},      {0.2L, 3, 0.1L, 3e-14L},  {15, 4, 0.01L, 3e-14L},
                          {2, 0.5L, 1, 3e-14L},     {50, 10, 30, 5e-13L},     {200, 20, 150, 5e-13L},
                          {700, 50, 600, 5e-13L}};
    for (const auto& c : cases)
        expectClose(Qui2NaoCentral(c.x, c.v, c.lambda),
                    boost::math::cdf(boost::math::non_central_chi_squared_distribution<long double>(c.v, c.lambda), c.x),
                    c.tol, "non-central chi-square");
    std::int32_t ifault = 0;
    EXPECT_EQ(Qui2NaoCentral(3.84L, 1, 0), GamaIncompleta(ifault, 1.92L, 0.5L));
    EXPECT_NEAR(static_cast<double>(Qui2NaoCentral(3.84L, 1, 0)), 0.94996, 1e-5);
    EXPECT_EQ(Qui2NaoCentral(5, -1, 2), 0.0L);
    EXPECT_EQ(Qui2NaoCentral(-1, 3, 2), 0.0L);
    EXPECT_EQ(Qui2NaoCentral(5, 3, -2), 0.0L);
    // At 0 the probability is 0 (the density terms would be 0 times infinity for v < 2).
    EXPECT_EQ(Qui2NaoCentral(0, 1, 0.5L), 0.0L);
    EXPECT_EQ(Qui2NaoCentral(0, 4, 3), 0.0L);
}
