#include "regression/regression_fit.h"
#include "regression/regression_refinement.h"
#include "regression_fixture.h"

#include "numerics/progress.h"
#include "shell/command_guard.h"
#include "support/scripted_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace quorel;
using namespace quorel::regression;
using namespace quorel::regression::testing;

namespace {

RegressionFit fitOf(DataTable& t, const std::vector<std::string>& typed, int response) {
    const ModelTerms terms = prepareTerms(t, typed);
    return fitRegression(RowSource{t, terms, response, fieldsUsed(terms, response)});
}

void expectRel(long double got, double want, double rel, const char* what) {
    EXPECT_NEAR(static_cast<double>(got), want, rel * std::fabs(want)) << what;
}

} // namespace

// Reference: R 4.2, lm(y ~ x + z + I(x*z)), anova() and drop1() on the xzy table.
TEST(RegressionFit, MatchesLinearModelOfR) {
    DataTable t;
    fillTable(t, xzyColumns());
    const RegressionFit f = fitOf(t, {"x", "z", "x*z"}, 2);
    ASSERT_EQ(f.n, 10);
    EXPECT_EQ(f.dfM, 3);
    EXPECT_EQ(f.dfE(), 6);
    const double coef[] = {-0.846665618484150, 2.648356746236641, 0.320759832313649, 0.130364594746407};
    const double inverseDiag[] = {2.522578409388998, 0.1159793374282131, 0.2312246498230382, 0.0053528790675958};
    for (int i = 0; i < 4; ++i) {
        expectRel(f.coef[i], coef[i], 1e-12, "coefficient");
        expectRel(f.inverse(i, i), inverseDiag[i], 1e-12, "inverse diagonal");
    }
    expectRel(f.inverse(0, 1), -0.4263719476656787, 1e-12, "inverse (0,1)");
    expectRel(f.inverse(3, 2), -0.0295242905902815, 1e-12, "inverse (2,3)");
    // Sequential sums of squares: SQ_Res[k] - SQ_Res[k + 1].
    const double seq[] = {1104.7710303030, 15.8111621991, 3.1749134155};
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(static_cast<double>(f.sqRes[i] - f.sqRes[i + 1]), seq[i - 1], 1e-9);
    EXPECT_NEAR(static_cast<double>(f.sqRes[1]), 1124.8, 1e-10);
    EXPECT_NEAR(static_cast<double>(f.sqRes[4]), 1.0428940823, 1e-9);
    EXPECT_NEAR(static_cast<double>(f.uncorrectedTotal), 4547.3, 1e-12);
    // Cross products and the mean.
    EXPECT_NEAR(static_cast<double>(f.crossProduct(2, 3)), 1426.89, 1e-10);
    EXPECT_NEAR(static_cast<double>(f.crossProduct(3, 2)), 1426.89, 1e-10);
    EXPECT_NEAR(static_cast<double>(f.crossProduct(0, 1)), 55.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(f.mean), 18.5, 1e-15);
}

TEST(RegressionFit, AliasedTermAddsNoDegreeOfFreedom) {
    DataTable t;
    fillTable(t, xzyColumns());
    // 2*x copies x; the constant term repeats the intercept.
    const RegressionFit f = fitOf(t, {"x", "2*x", "z", "3"}, 2);
    EXPECT_FALSE(f.aliased(2));
    EXPECT_TRUE(f.aliased(3));
    EXPECT_FALSE(f.aliased(4));
    EXPECT_TRUE(f.aliased(5));
    EXPECT_EQ(f.dfM, 2);
    EXPECT_EQ(f.sqRes[2], f.sqRes[3]);  // the aliased pivot changes nothing
    // R: lm(y ~ x + z) residual sum of squares 4.21780749784 (drop1 above).
    EXPECT_NEAR(static_cast<double>(f.sqRes[5]), 4.21780749784, 1e-9);
}

// A field that is another one times a constant, each value rounded to a double when it was
// stored, is the other field to the data's precision: not estimable, whatever the units, and
// never fitted to its rounding noise. A column that the data do separate, though barely (the
// square of x taken a million units from zero: its curvature is 1e-7 of its spread), stays in the
// model.
TEST(RegressionFit, ColumnsTheDataCannotSeparateAreNotEstimable) {
    for (double unit : {1.0, 1e-9, 1e12}) {
        NumberColumn x{"x", {}}, z{"z", {}}, w{"w", {}}, y{"y", {}};
        for (int i = 1; i <= 12; ++i) {
            const double xi = (i * 0.37 + (i % 3) * 0.11) * unit;
            x.values.push_back(xi);
            z.values.push_back(xi * 0.7);          // rounded to a double: 0.7 x to 16 digits
            w.values.push_back(1e6 * unit + xi);   // x far from zero
            y.values.push_back(3 + 2 * i + (i % 4) * 0.5);
        }
        DataTable t;
        fillTable(t, {x, z, w, y});
        const RegressionFit f = fitOf(t, {"x", "z", "w^2"}, 3);
        EXPECT_FALSE(f.aliased(2)) << unit;
        EXPECT_TRUE(f.aliased(3)) << unit;
        EXPECT_FALSE(f.aliased(4)) << unit;
        EXPECT_EQ(f.dfM, 2) << unit;
    }
    // x^2 beside x at 1e12 + i / 8: its part not explained by x (the curvature, 6e-13 of its
    // spread) is below its long double values' roundings (about 1e5 each): not estimable, as
    // exact arithmetic would also judge it. At 1e9 + i / 8 the curvature is 6e-10 of the spread.
    for (double offset : {1e12, 1e9}) {
        NumberColumn x{"x", {}}, y{"y", {}};
        for (int i = 1; i <= 40; ++i) {
            x.values.push_back(offset + i / 8.0);
            y.values.push_back(6.1 * i + 0.3 * (i * i % 7));
        }
        DataTable t;
        fillTable(t, {x, y});
        const RegressionFit f = fitOf(t, {"x", "x^2"}, 1);
        EXPECT_EQ(f.aliased(3), offset == 1e12) << offset;
    }
}

TEST(RegressionFit, InterceptOnlyAndEmptyTable) {
    DataTable t;
    fillTable(t, xzyColumns());
    const RegressionFit f = fitOf(t, {}, 2);
    EXPECT_EQ(f.dfM, 0);
    EXPECT_NEAR(static_cast<double>(f.sqRes[1]), 1124.8, 1e-10);
    EXPECT_NEAR(static_cast<double>(f.coef[0]), 18.5, 1e-15);

    DataTable empty;
    fillTable(empty, {{"x", {}}, {"y", {}}});
    const RegressionFit e = fitOf(empty, {"x"}, 1);
    EXPECT_EQ(e.n, 0);
    EXPECT_TRUE(e.aliased(1));
    EXPECT_EQ(e.sqRes[1], 0);
    EXPECT_EQ(e.sqRes[2], 0);
}

TEST(RegressionFit, RecordsWithMissingValuesAreLeftOut) {
    auto cols = xzyColumns();
    cols[1].values[4] = std::nullopt;   // z missing in record 5
    cols[2].values[7] = std::nullopt;   // y missing in record 8
    cols.push_back({"w", {std::nullopt, 1, 1, 1, 1, 1, 1, 1, 1, 1}});  // unused field
    DataTable t;
    fillTable(t, cols);
    const RegressionFit f = fitOf(t, {"x", "z"}, 2);
    EXPECT_EQ(f.n, 8);
    // R: lm(y ~ x + z) on the records other than 5 and 8.
    expectRel(f.coef[0], -3.26081997932282, 1e-11, "intercept");
    expectRel(f.coef[1], 3.21313808477643, 1e-11, "x");
    expectRel(f.coef[2], 1.02625032308090, 1e-11, "z");
}

TEST(RegressionFit, TermsThatCannotBeEvaluatedAreRefusedByName) {
    DataTable t;
    fillTable(t, xzyColumns(), {"nome"});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x*.5", "Erro de sintaxe no termo \"x*.5\"."},
        {"(x+z", "Erro na colocacao de parenteses no termo \"(x+z\"."},
        {"xz + 1", "O termo \"xz + 1\" usa \"xz\", que não é nome de campo do arquivo, número nem operador."},
        {"V9", "O termo \"V9\" usa \"V9\", que não é nome de campo do arquivo, número nem operador."},
        {"nome*2", "O termo \"nome*2\" usa o campo de texto \"nome\"."},
    };
    for (const auto& [term, message] : cases) {
        try {
            (void)prepareTerms(t, {"x", term});
            ADD_FAILURE() << term;
        } catch (const CommandError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    EXPECT_THROW(checkResponseField(t, 3), CommandError);
    EXPECT_NO_THROW(checkResponseField(t, 2));
    EXPECT_THROW((void)prepareTerms(t, std::vector<std::string>(102, "x")), CommandError);
}

// A long table is read under the progress window, which can stop the fit: two passes, the
// factorisation and the residuals.
TEST(RegressionFit, LongTableReportsProgressAndCanBeStopped) {
    DataTable t;
    fillTable(t, longLineColumns(kLongRegressionTable + 1));
    {
        test::ScriptedProgress progress;
        test::ScopedProgress installed(progress);
        EXPECT_EQ(fitOf(t, {"x"}, 1).n, kLongRegressionTable + 1);
        EXPECT_EQ(progress.labels, std::vector<std::string>{"Ajustando a regressão"});
        EXPECT_EQ(progress.totals, std::vector<std::int64_t>{2 * (kLongRegressionTable + 1)});
        EXPECT_EQ(progress.ends, 1);
    }
    test::ScriptedProgress stopping;
    stopping.stopAtCall = 2;
    test::ScopedProgress installed(stopping);
    EXPECT_THROW(fitOf(t, {"x"}, 1), OperationCancelled);
    EXPECT_EQ(stopping.ends, 1);

    // A short table reports nothing.
    DataTable small;
    fillTable(small, xzyColumns());
    test::ScriptedProgress quiet;
    test::ScopedProgress again(quiet);
    fitOf(small, {"x"}, 2);
    EXPECT_TRUE(quiet.labels.empty());
}

// The bounds the factor alone gives hold: on tables of many kinds (offsets far from zero, tiny
// and huge units, nearly collinear terms, sums that cancel, powers that are not whole, long
// tables read in chunks on every core), the factor's coefficients, the diagonal of the inverse
// and the residual sum of squares lie within their bounds of the refined fit (which the exact
// least squares check to every printed digit in regression_strd_test.cpp), whose own bounds
// are tighter.
TEST(RegressionFit, BoundsOfTheFactorHoldTheRefinedFit) {
    std::mt19937 gen(5);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(1, 2);
    const int sizes[] = {12, 200, 3000, 12, 200, 3000, 12, 200, 3000, 12, 200, kLongRegressionTable + 5000};
    const double offsets[] = {0, 1e6, 1e12}, units[] = {1e-9, 1, 1e9}, apart[] = {1, 1e-4, 1e-8};
    int checked = 0;
    for (int trial = 0; trial < 36; ++trial) {
        const int n = sizes[trial % 12];
        const double offset = offsets[trial % 3], unit = units[(trial / 3) % 3], away = apart[(trial / 9) % 3];
        const double noise = trial % 2 ? 1 : 1e-6;
        NumberColumn a{"a", {}}, b{"b", {}}, c{"c", {}}, d{"d", {}}, y{"y", {}};
        for (int i = 0; i < n; ++i) {
            const double u = normal(gen), v = normal(gen), w = normal(gen), s = uniform(gen);
            a.values.push_back(offset + unit * u);
            b.values.push_back(offset + unit * (u + away * v));
            c.values.push_back(w);
            d.values.push_back(s);
            y.values.push_back(1 + 0.5 * u + 0.25 * w - 2 * s + noise * normal(gen));
        }
        DataTable t;
        fillTable(t, {a, b, c, d, y});
        const ModelTerms terms = prepareTerms(t, {"a", "b", "c*c", "a*c-b", "d^1.5"});
        const RowSource src{t, terms, 4, fieldsUsed(terms, 4)};
        const RegressionFit cheap = fitModel(factorise(src), {0, 1, 2, 3, 4});
        RegressionFit refined = cheap;
        refine(refined, src, [](const RegressionFit& f) { return f.refinements >= 3; });
        SCOPED_TRACE(trial);
        ASSERT_GT(refined.refinements, 0);
        for (int i = 0; i <= cheap.p; ++i) {
            if (cheap.aliased(i + 1)) continue;
            DoubledExtended off(cheap.coef[static_cast<std::size_t>(i)]);
            off -= refined.coefficient(i);
            const long double coefBound = cheap.accuracy.coef[static_cast<std::size_t>(i)];
            EXPECT_LE(std::fabs(off.value()), coefBound + refined.accuracy.coef[static_cast<std::size_t>(i)]) << i;
            EXPECT_LE(refined.accuracy.coef[static_cast<std::size_t>(i)], coefBound) << i;
            const long double inverse = refined.inverse(i, i);
            EXPECT_LE(std::fabs(cheap.inverse(i, i) - inverse),
                      (cheap.accuracy.inverse[static_cast<std::size_t>(i)] +
                       refined.accuracy.inverse[static_cast<std::size_t>(i)]) * inverse) << i;
            ++checked;
        }
        EXPECT_LE(std::fabs(cheap.ssE() - refined.ssE()), cheap.accuracy.ssE + refined.accuracy.ssE);
    }
    EXPECT_GT(checked, 100);
}
