// Means of responses far from zero (1e12 + k/8192, exact as doubles) print every decimal of the
// exact mean: the general mean's seventh and the treatment means' sixth decimal lie beyond the
// 19 significant digits of one long double. Expected values: data/means_far_from_zero_oracle.py
// (Python fractions).
#include "anova_fixture.h"
#include "printed_numbers.h"

#include <gtest/gtest.h>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;

namespace {

double y(int k) { return 1e12 + k / 8192.0; }

// Rows {factor, y} of the given levels and their k values.
std::vector<std::vector<Value>> rowsOf(const std::vector<std::pair<double, std::vector<int>>>& levels) {
    std::vector<std::vector<Value>> rows;
    for (const auto& [level, ks] : levels)
        for (int k : ks) rows.push_back({level, y(k)});
    return rows;
}

void oneTest(AnovaFixture& fx, const char* factor, int code) {
    setModel(fx.st, {factor});
    setResponses(fx.st, {{"y", {}}});
    fx.st.Opcao_FV[1][0] = 1;
    fx.st.Opcao_FV[1][1] = static_cast<std::uint8_t>(code);
    fx.st.Alpha_FV[1][1] = 0.05L;
}

} // namespace

TEST(MeansFarFromZero, GeneralAndTreatmentMeans) {
    AnovaFixture fx;
    fillTable(fx.table, numbers({"trat", "y"}),
              rowsOf({{1, {275488, 180893, 239377}}, {2, {218009, 73429}}, {3, {211595, 196495}}}));
    oneTest(fx, "trat", TestLSD);
    const std::string report = fx.run();
    EXPECT_EQ(fields(report, "Média geral:").at(0), "1000000000024.3318569") << report;
    for (const char* mean : {"1000000000028.310465", "1000000000017.787964", "1000000000024.907837"})
        EXPECT_NE(report.find(std::string(30, ' ') + mean + " "), std::string::npos) << mean << report;
}

TEST(MeansFarFromZero, RegressionOnTheLevels) {
    AnovaFixture fx;
    fillTable(fx.table, numbers({"x", "y"}),
              rowsOf({{1, {46565, 161036}}, {2, {330044, 149362}}, {3, {54038, 271321}}, {4, {28921, 13312}}}));
    oneTest(fx, "x", TestRegression);
    fx.st.Mod_Reg[1][1][0] = 1;
    fx.st.Mod_Reg[1][1][1] = 1;
    const std::string report = fx.run();
    for (const char* line : {"        1.000000  1000000000012.670959   1000000000022.044214\r\n",
                             "        2.000000  1000000000029.260620   1000000000018.076007\r\n",
                             "        3.000000  1000000000019.858337   1000000000014.107800\r\n",
                             "        4.000000  1000000000002.577698   1000000000010.139594\r\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
}
