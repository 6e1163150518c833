#include "numerics/gamma_poisson.h"

#include "close_to.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorel;
using quorel::testref::expectClose;

TEST(GammaPoisson, LnGamaAgainstBoost) {
    for (long double x : {1e-3L, 0.1L, 0.5L, 1.0L, 1.5L, 2.0L, 3.7L, 10.0L, 33.3L, 171.5L, 1000.0L, 123456.5L}) {
        std::int32_t ifault = -5;
        expectClose(LnGama(ifault, x), boost::math::lgamma(x), 1e-14L, "LnGama");
        EXPECT_EQ(ifault, 0);
    }
    std::int32_t ifault = 0;
    EXPECT_EQ(LnGama(ifault, std::numeric_limits<long double>::infinity()), std::numeric_limits<long double>::infinity());
    EXPECT_EQ(LnGama(ifault, 0.0L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(LnGama(ifault, -2.5L), 0.0L);
    EXPECT_EQ(ifault, 1);
}

TEST(GammaPoisson, GamaIncompletaAgainstBoost) {
    // The Lanczos set in use has c0 = 0.9999999999995183, so ln Gamma carries an offset of up to
    // 4.8e-13 for large arguments; the ratio inherits it as a relative error once a is large.
    struct Case { long double x, a, tol; };
    const Case cases[] = {
        {0.5L, 0.5L, 1e-14L}, {1, 1, 1e-14L}, {1e-5L, 2, 1e-14L}, {0.3L, 0.01L, 1e-14L}, {2, 3, 1e-14L},
        {3, 2, 1e-14L}, {10, 3.5L, 1e-14L}, {7, 20, 1e-14L}, {20, 7, 1e-14L}, {100, 0.2L, 1e-14L},
        {50, 10, 1e-14L}, {95, 100, 5e-13L}, {110, 100, 5e-13L}, {60, 100, 5e-13L}, {150, 100, 5e-13L},
        {1000, 999.5L, 5e-13L}, {4800, 4999, 5e-13L}, {5100, 5000, 5e-13L}, {4900, 5000, 5e-13L},
        {5000, 5000, 5e-13L},
    };
    for (const auto& c : cases) {
        std::int32_t ifault = -5;
        expectClose(GamaIncompleta(ifault, c.x, c.a), boost::math::gamma_p(c.a, c.x), c.tol, "P(a, x)");
        EXPECT_EQ(ifault, 0);
    }
}

TEST(GammaPoisson, GamaIncompletaWilsonHilfertyAbove5000) {
    // Above a = 5000 the normal approximation holds to about 1e-6.
    for (long double a : {5001.0L, 6000.0L, 1e5L}) {
        for (long double z : {-3.0L, -1.0L, 0.0L, 0.5L, 2.5L}) {
            const long double x = a + z * std::sqrt(a);
            std::int32_t ifault = -5;
            EXPECT_NEAR(static_cast<double>(GamaIncompleta(ifault, x, a)),
                        static_cast<double>(boost::math::gamma_p(a, x)), 1e-6)
                << a << " " << z;
            EXPECT_EQ(ifault, 0);
        }
    }
    std::int32_t ifault = 0;
    // The case the documentation mentions: far in the upper tail.
    EXPECT_NEAR(static_cast<double>(GamaIncompleta(ifault, 6000.0L, 5500.0L)), 1.0, 1e-6);
}

TEST(GammaPoisson, GamaIncompletaArgumentFaults) {
    std::int32_t ifault = -5;
    EXPECT_EQ(GamaIncompleta(ifault, 0.0L, 3.0L), 0.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(GamaIncompleta(ifault, 2.0L, -1.0L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(GamaIncompleta(ifault, -1.0L, 2.0L), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(GamaIncompleta(ifault, 2e18L, 2.0L), 1.0L);
    // A NaN argument returns at once instead of iterating for ever.
    EXPECT_TRUE(std::isnan(GamaIncompleta(ifault, std::numeric_limits<long double>::quiet_NaN(), 2.0L)));
    EXPECT_EQ(ifault, 1);
    EXPECT_TRUE(std::isnan(GamaIncompleta(ifault, 3.0L, std::numeric_limits<long double>::quiet_NaN())));
}

TEST(GammaPoisson, GamaAcumuladaScalesTheArgument) {
    EXPECT_EQ(GamaAcumulada(0.0L, 2, 3), 0.0L);
    EXPECT_EQ(GamaAcumulada(-1.0L, 2, 3), 0.0L);
    const boost::math::gamma_distribution<long double> g(2.5L, 3.0L);
    for (long double x : {0.2L, 4.0L, 7.5L, 30.0L})
        expectClose(GamaAcumulada(x, 2.5L, 3.0L), boost::math::cdf(g, x), 1e-14L, "GamaAcumulada");
}

TEST(GammaPoisson, PoissonAcumuladaAgainstBoost) {
    struct Case { long double mean; std::int32_t k; long double tol; };
    const Case cases[] = {{2, 0, 1e-14L},    {2, 3, 1e-14L},      {0.1L, 1, 1e-14L},       {10, 5, 1e-14L},
                          {10, 15, 1e-14L},  {100, 80, 5e-13L},   {100, 130, 5e-13L},      {1000, 1000, 5e-13L},
                          {4000, 3999, 5e-13L}};
    for (const auto& c : cases)
        expectClose(PoissonAcumulada(c.mean, c.k),
                    boost::math::cdf(boost::math::poisson_distribution<long double>(c.mean), c.k), c.tol,
                    "Poisson");
    EXPECT_EQ(PoissonAcumulada(2, -1), 0.0L);
    EXPECT_EQ(PoissonAcumulada(0, 3), 0.0L);
    EXPECT_EQ(PoissonAcumulada(-1, 3), 0.0L);
    // The distribution function reaches 1 exactly in the upper tail (the calculator's table stops there).
    EXPECT_EQ(PoissonAcumulada(2, 40), 1.0L);
}

TEST(GammaPoisson, GamaQuantilAgainstBoost) {
    struct Case { long double p, a, c; };
    const Case cases[] = {{0.5L, 1, 1}, {0.05L, 2.5L, 3}, {0.95L, 2.5L, 3}, {0.999L, 0.5L, 2},
                          {0.01L, 10, 0.5L}, {0.3L, 0.3L, 1}, {0.9L, 50, 1}, {1e-6L, 4, 1}};
    for (const auto& c : cases) {
        std::int32_t ifault = -5;
        const long double want = boost::math::quantile(boost::math::gamma_distribution<long double>(c.a, c.c), c.p);
        const long double got = GamaQuantil(ifault, c.p, c.a, c.c);
        EXPECT_LE(std::fabs(got - want), 1e-12L * want) << static_cast<double>(c.p) << " " << static_cast<double>(c.a);
        EXPECT_EQ(ifault, 0);
    }
}

TEST(GammaPoisson, GamaQuantilFaults) {
    std::int32_t ifault = -5;
    EXPECT_EQ(GamaQuantil(ifault, 0.0L, 2, 1), 0.0L);
    EXPECT_EQ(ifault, 0);
    EXPECT_EQ(GamaQuantil(ifault, 0.5L, 0, 1), 0.0L);
    EXPECT_EQ(ifault, 1);
    EXPECT_EQ(GamaQuantil(ifault, 0.5L, 2, -1), 0.0L);
    EXPECT_EQ(ifault, 1);
    // p = 1 and beyond can never be reached: a fault instead of an endless scan.
    for (long double p : {1.0L, 1.5L, -0.1L, std::numeric_limits<long double>::quiet_NaN()}) {
        EXPECT_EQ(GamaQuantil(ifault, p, 2, 1), 0.0L);
        EXPECT_EQ(ifault, 2);
    }
}

TEST(GammaPoisson, Qui2QuantilAgainstBoostAndTables) {
    // Below one degree of freedom the secant steps alone stop far from the root (8 % off at
    // v = 0.1, p = 0.5); the search then finishes by bisection.
    for (long double v : {0.05L, 0.1L, 0.3L, 1.0L, 2.0L, 5.0L, 10.0L, 30.5L, 100.0L}) {
        for (long double p : {1e-6L, 0.001L, 0.05L, 0.5L, 0.95L, 0.999L}) {
            std::int32_t ifault = -5;
            const long double want = boost::math::quantile(boost::math::chi_squared_distribution<long double>(v), p);
            EXPECT_LE(std::fabs(Qui2Quantil(ifault, v, p) - want), 1e-12L * want)
                << static_cast<double>(v) << " " << static_cast<double>(p);
            EXPECT_EQ(ifault, 0);
        }
    }
    // Large degrees of freedom: exact ratio up to a = 5000, Wilson-Hilferty beyond.
    std::int32_t ifault = 0;
    const long double big = boost::math::quantile(boost::math::chi_squared_distribution<long double>(9000), 0.95L);
    EXPECT_LE(std::fabs(Qui2Quantil(ifault, 9000, 0.95L) - big), 1e-12L * big);
    const long double huge = boost::math::quantile(boost::math::chi_squared_distribution<long double>(20000), 0.05L);
    EXPECT_LE(std::fabs(Qui2Quantil(ifault, 20000, 0.05L) - huge), 1e-8L * huge);
    // R 4.2: qchisq(0.95, 1), qchisq(0.95, 10).
    EXPECT_NEAR(static_cast<double>(Qui2Quantil(ifault, 1, 0.95L)), 3.8414588206941236, 1e-12);
    EXPECT_NEAR(static_cast<double>(Qui2Quantil(ifault, 10, 0.95L)), 18.307038053275146, 1e-12);

    struct Fault { long double v, p; std::int32_t code; };
    for (const auto& f : {Fault{5, 0, 0}, Fault{5, 1, -2}, Fault{5, -0.1L, -2}, Fault{0, 0.5L, -1}, Fault{-3, 0.5L, -1}}) {
        EXPECT_EQ(Qui2Quantil(ifault, f.v, f.p), 0.0L);
        EXPECT_EQ(ifault, f.code) << static_cast<double>(f.v) << " " << static_cast<double>(f.p);
    }
}
