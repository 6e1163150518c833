// Kernel density estimator: bandwidth rules, quartiles and the estimate on its grid, against the
// direct sums of the kernel formulas evaluated in R 4.2 (and R's density() for the Gaussian kernel).
#include "regression/kernel_density.h"

#include "numerics/report_sink.h"
#include "regression_fixture.h"
#include "shell/data_table.h"
#include "support/scripted_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quorel;
using namespace quorel::regression;

namespace {

Matrizes column(const std::vector<long double>& v)
{
    Matrizes m(static_cast<std::int32_t>(v.size()), 1);
    for (std::size_t i = 0; i < v.size(); ++i) m.M[i][0] = v[i];
    return m;
}

const std::vector<long double> kB = {12.1L, 9.4L, 15.8L, 11.0L, 10.2L, 13.7L, 8.9L, 14.4L, 12.9L, 11.6L};

void expectDensities(const Matrizes& est, const std::vector<long double>& f, double tol = 1e-13)
{
    ASSERT_FALSE(est.erro);
    ASSERT_EQ(est.nl, static_cast<std::int32_t>(f.size()));
    ASSERT_EQ(est.nc, 2);
    for (std::size_t i = 0; i < f.size(); ++i)
        EXPECT_NEAR(static_cast<double>(est.M[i][1]), static_cast<double>(f[i]), tol) << "point " << i;
}

} // namespace

TEST(KernelDensity, EveryKernelOnFourValues)
{
    // 3, 1, 4, 2: S^2 = 1.25, rule 2 gives h = 1.06 sqrt(1.25) 4^-0.2; 10 points.
    const std::vector<std::vector<long double>> f = {
        {0, 0, 0.1391749710064584L, 0.2783499420129168L, 0.2783499420129168L, 0.2783499420129168L,
         0.2783499420129168L, 0.2783499420129168L, 0.1391749710064584L, 0},
        {0, 0, 0.13027886812204267L, 0.24678512315145704L, 0.24678512315145701L, 0.24678512315145701L,
         0.24678512315145701L, 0.24678512315145701L, 0.1302788681220422L, 0},
        {0, 0, 0.14968652470426819L, 0.23561584005928563L, 0.22803381068136744L, 0.28812777944188067L,
         0.22803381068136774L, 0.2356158400592854L, 0.1496865247042678L, 0},
        {0, 0, 0.13415999249008723L, 0.24757325625087076L, 0.24879763289009107L, 0.24854090946860632L,
         0.24879763289009105L, 0.24757325625087079L, 0.13415999249008656L, 0},
        {0.01591535053434498L, 0.056628771134876528L, 0.12761092612615865L, 0.19721552871213102L,
         0.23541466942573652L, 0.24527294709890524L, 0.23541466942573652L, 0.19721552871213097L,
         0.12761092612615846L, 0.056628771134876528L},
    };
    const std::vector<long double> grid = {-0.79629999699011078L, -0.13703999759208851L, 0.52222000180593375L,
                                           1.1814800012039559L,   1.8407400006019783L,   2.5000000000000004L,
                                           3.1592599993980226L,   3.8185199987960448L,   4.4777799981940678L,
                                           5.1370399975920886L};
    for (std::int32_t kernel = KernelUniform; kernel <= KernelGaussian; ++kernel) {
        SCOPED_TRACE(kernel);
        KernelSettings s;
        Matrizes data = column({3, 1, 4, 2});
        const Matrizes est = KernelEstimate(s, data, BandwidthNormal, kernel, 10);
        EXPECT_NEAR(static_cast<double>(s.Kern_h), 0.89814999849505539, 1e-15);
        EXPECT_NEAR(static_cast<double>(s.Kern_AIQ), 2.0, 0);   // (3 + 4)/2 - (1 + 2)/2
        expectDensities(est, f[static_cast<std::size_t>(kernel - 1)]);
        for (std::size_t i = 0; i < grid.size(); ++i)
            EXPECT_NEAR(static_cast<double>(est.M[i][0]), static_cast<double>(grid[i]), 1e-14);
        // The caller's matrix shares the storage and is sorted.
        for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(data.M[i][0], i + 1.0L);
    }
    EXPECT_EQ(Kern_Funcao(6, 0), 0.0L);
}

TEST(KernelDensity, DataFarFromZeroKeepTheirBandwidth)
{
    // 1e12 + (3, 1, 4, 2): the deviations are those of 1 to 4, so S^2 = 1.25 and rule 2 gives the
    // same h; the Gaussian estimate is the one of 1 to 4 moved along (R's dnorm sums above).
    KernelSettings s;
    const long double far = 1e12L;
    const Matrizes est = KernelEstimate(s, column({far + 3, far + 1, far + 4, far + 2}), BandwidthNormal, KernelGaussian, 10);
    EXPECT_NEAR(static_cast<double>(s.Kern_h), 0.89814999849505539, 1e-15);
    expectDensities(est, {0.01591535053434498L, 0.056628771134876528L, 0.12761092612615865L, 0.19721552871213102L,
                          0.23541466942573652L, 0.24527294709890524L, 0.23541466942573652L, 0.19721552871213097L,
                          0.12761092612615846L, 0.056628771134876528L},
                    1e-7);
}

TEST(KernelDensity, BandwidthRulesOnTenValues)
{
    struct Row {
        std::int32_t rule, kernel, points;
        long double h;
        std::vector<long double> f;
    };
    const std::vector<Row> rows = {
        // Sorted: 8.9 9.4 10.2 11.0 11.6 12.1 12.9 13.7 14.4 15.8; t = 7.5 gives Q3 = x[7] = 13.7 and
        // t = 2.5 gives Q1 = x[2] = 10.2: IQR 3.5.
        {BandwidthQuartiles, KernelEpanechnikov, 12, 1.7445970574877343L,
         {0, 0, 0.026759708440445437L, 0.10055514891393345L, 0.14297660266751933L, 0.14540368190618486L,
          0.15036465928135676L, 0.12701603632316416L, 0.096633922709512377L, 0.057509652311712393L,
          0.023451600966205469L, 0}},
        {BandwidthOptimal, KernelGaussian, 5, 1.6202998533218878L,
         {0.005679289165880912L, 0.067570329083287528L, 0.13636491592429337L, 0.11504266519066333L,
          0.045075353404977279L}},
        {BandwidthWide, KernelQuartic, 7, 3.7039382589745955L,
         {0, 0, 0.04451442196273258L, 0.139473691196324L, 0.11314562656449306L, 0.027788995530149699L, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        KernelSettings s;
        const Matrizes est = KernelEstimate(s, column(kB), row.rule, row.kernel, row.points);
        EXPECT_NEAR(static_cast<double>(s.Kern_AIQ), 3.5, 1e-15);
        EXPECT_NEAR(static_cast<double>(s.Kern_h), static_cast<double>(row.h), 1e-14);
        expectDensities(est, row.f);
    }
    // R's density() (binned, interpolated) agrees with the Gaussian sums to its own accuracy.
    KernelSettings s;
    const Matrizes est = KernelEstimate(s, column(kB), BandwidthOptimal, KernelGaussian, 5);
    const double density[] = {0.005682778621, 0.06757922343, 0.1363768684, 0.1150543519, 0.04508252667};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(static_cast<double>(est.M[i][1]), density[i], 1e-4);

    // Rule 5 uses the typed h; an unknown rule 0.5.
    s.Kern_h = 0.3L;
    KernelEstimate(s, column(kB), BandwidthTyped, KernelGaussian, 20);
    EXPECT_EQ(s.Kern_h, 0.3L);
    KernelEstimate(s, column(kB), 9, KernelGaussian, 20);
    EXPECT_EQ(s.Kern_h, 0.5L);
}

// A long estimate (a million kernel values and more) runs beside the progress window, which can
// stop it.
TEST(KernelDensity, LongEstimateCanBeStopped)
{
    Matrizes data(500000, 1);
    for (std::int32_t i = 0; i < data.nl; ++i) data.M[i][0] = (i * 7919 % 1000) * 0.01L;
    test::ScriptedProgress stopping;
    stopping.stopAtCall = 1;
    test::ScopedProgress installed(stopping);
    KernelSettings s;
    EXPECT_THROW(KernelEstimate(s, data, BandwidthNormal, KernelGaussian, 200), OperationCancelled);
    EXPECT_EQ(stopping.labels, std::vector<std::string>{"Estimando a densidade"});
    EXPECT_EQ(stopping.ends, 1);
}

TEST(KernelDensity, RefusedEstimates)
{
    KernelSettings s;
    EXPECT_TRUE(KernelEstimate(s, Matrizes(4, 2), BandwidthNormal, KernelGaussian, 10).erro);
    EXPECT_TRUE(KernelEstimate(s, Matrizes(0, 1), BandwidthNormal, KernelGaussian, 10).erro);
    EXPECT_TRUE(KernelEstimate(s, column({1, 2}), BandwidthNormal, KernelGaussian, 0).erro);
    // Constant data: S = 0 and IQR = 0 give h = 0 under rules 2 to 4.
    for (std::int32_t rule : {BandwidthNormal, BandwidthWide, BandwidthQuartiles}) {
        EXPECT_TRUE(KernelEstimate(s, column({5, 5, 5}), rule, KernelGaussian, 10).erro) << rule;
    }
    s.Kern_h = -1;
    EXPECT_TRUE(KernelEstimate(s, column({1, 2, 3}), BandwidthTyped, KernelGaussian, 10).erro);
    // One value with rule 1 is a sound estimate: h = (24 sqrt(pi))^(1/3).
    const Matrizes one = KernelEstimate(s, column({7}), BandwidthOptimal, KernelGaussian, 4);
    ASSERT_FALSE(one.erro);
    EXPECT_NEAR(static_cast<double>(s.Kern_h), std::cbrt(24 * std::sqrt(M_PI)), 1e-15);
}

TEST(KernelDensity, LoadingAFieldAndTheReport)
{
    DataTable t;
    regression::testing::fillTable(t, {{"v", {2.5, std::nullopt, 1.0}}}, {"Nome"});
    KernelSettings s;
    ASSERT_TRUE(kernLoadField(s, t, 0));
    ASSERT_EQ(s.Kern_N, 2);   // the missing value is left out
    s.Kern_Est = KernelEstimate(s, s.Kern_Dados, BandwidthTyped, KernelUniform, 2);
    // h = 0 (typed h not set) is refused; a typed h of 1 gives a uniform estimate.
    EXPECT_TRUE(s.Kern_Est.erro);
    s.Kern_h = 1;
    s.Kern_Tipo = KernelUniform;
    s.Kern_Est = KernelEstimate(s, s.Kern_Dados, BandwidthTyped, KernelUniform, 2);
    StringReportSink report;
    kernWriteReport(report, s);
    // Grid from 1 - 2 = -1 in steps of (4.5 - -1)/2 = 2.75: f(-1) = 0, f(1.75) = (0.5 + 0.5)/2.
    EXPECT_EQ(report.text(),
              "Variável: v\r\n"
              "Kernel: Uniforme\r\n"
              "h: 1\r\n"
              "\r\nDados originais\r\n"
              " 1.000000000000 \r\n\r\n"
              " 2.500000000000 \r\n\r\n"
              "\r\nEstimativas kernel da densidade\r\n"
              "-1.000000000000  0.000000000000 \r\n\r\n"
              " 1.750000000000  0.500000000000 \r\n\r\n");

    // A text field holds no numbers: it is refused and the values loaded stay.
    EXPECT_FALSE(kernLoadField(s, t, 1));
    ASSERT_EQ(s.Kern_N, 2);
    EXPECT_EQ(s.Kern_Dados.M[0][0], 1.0L);
    EXPECT_EQ(s.Kern_Variavel, "v");
}
