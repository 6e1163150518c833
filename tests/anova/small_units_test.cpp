// Data in small units print their significant digits: means, critical differences, estimates and
// standard errors below what a fixed column of 6 or 8 decimals shows with 4 digits are written in
// scientific notation. References: R 4.2 (data/small_scale_oracle.R).
#include "anova/line_tests.h"

#include "anova_fixture.h"
#include "oats.h"
#include "printed_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

using namespace quorel;
using namespace quorel::anova;
using namespace quorel::anova::test;

namespace {

// The oats split plot (B, V, erro=B*V, N, V*N) with the yields times `scale`: Tukey on V, and the
// regression on N to the cubic.
std::string oatsReport(double scale) {
    AnovaFixture fx;
    oatsSplitPlot(fx, [](int, const Oat&) { return true; }, {3, 1, 2, 3}, scale);
    fx.st.Opcao_FV[2][0] = 1;
    fx.st.Opcao_FV[2][1] = TestTukey;
    fx.st.Alpha_FV[2][1] = 0.05L;
    return fx.run();
}

std::vector<std::string> splitLines(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0, at;
    while ((at = s.find("\r\n", start)) != std::string::npos) {
        out.push_back(s.substr(start, at - start));
        start = at + 2;
    }
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool isNumber(const std::string& w) {
    char* end = nullptr;
    std::strtold(w.c_str(), &end);
    return !w.empty() && end == w.c_str() + w.size() && w.find_first_of("0123456789") != std::string::npos;
}

// Significant digits a printed number shows: from its first non-zero digit to its last digit (the
// mantissa's, in scientific notation).
int significantDigits(const std::string& w) {
    const std::string m = w.substr(0, w.find('E'));
    const std::size_t first = m.find_first_of("123456789");
    if (first == std::string::npos) return 0;
    return static_cast<int>(std::count_if(m.begin() + static_cast<std::ptrdiff_t>(first), m.end(),
                                          [](char c) { return c >= '0' && c <= '9'; }));
}

// Half a unit of the last digit of a printed number.
long double halfUnit(const std::string& w) {
    const std::size_t e = w.find('E'), dot = w.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>((e == std::string::npos ? w.size() : e) - dot - 1);
    const int exponent = e == std::string::npos ? 0 : std::stoi(w.substr(e + 1));
    return 0.5L * std::pow(10.0L, static_cast<long double>(exponent - decimals));
}

// The estimates and standard errors of the last model of a regression, each R's to half a unit of
// its last printed digit, with at least minDigits significant digits.
void expectCoefficients(const std::string& rel, const std::vector<std::array<const char*, 2>>& b, int minDigits) {
    const std::size_t last = rel.rfind("Parâmetro     Estimativa");
    ASSERT_NE(last, std::string::npos) << rel;
    for (std::size_t j = 0; j < b.size(); ++j) {
        const std::vector<std::string> f = fields(rel.substr(last), "b" + std::to_string(j) + " ");
        ASSERT_GE(f.size(), 2u) << j;
        EXPECT_TRUE(printedExactly(f[0], b[j][0])) << "b" << j;
        EXPECT_TRUE(printedExactly(f[1], b[j][1])) << "se b" << j;
        EXPECT_GE(significantDigits(f[0]), minDigits) << f[0];
    }
}

} // namespace

// The report of the yields in units of 1e-9 is the report of the yields, line for line: every
// number that scales (means, critical differences, estimates, standard errors, sums of squares)
// is the same value to a unit of the last digit of either (the yields times 1e-9 are other doubles,
// so the last digit of a 15-digit number may round the other way), and carries as many significant
// digits as the report in ordinary units, or at least 8 where that shows more (a scientific column
// holds the d + 1 digits a fixed one of d decimals shows from 1 to 10); everything else (t, F,
// probabilities, counts, the levels of N) prints alike.
TEST(SmallUnits, OatsInUnitsOfOneBillionthCarryTheSameDigits) {
    const std::vector<std::string> one = splitLines(oatsReport(1)), small = splitLines(oatsReport(1e-9));
    ASSERT_EQ(one.size(), small.size());
    int scaled = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        if (one[i] == small[i]) continue;
        const std::vector<std::string> a = words(one[i]), b = words(small[i]);
        ASSERT_EQ(a.size(), b.size()) << one[i] << "\n" << small[i];
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (a[k] == b[k]) continue;
            ASSERT_TRUE(isNumber(a[k]) && isNumber(b[k])) << one[i] << "\n" << small[i];
            const long double x = std::strtold(a[k].c_str(), nullptr), y = std::strtold(b[k].c_str(), nullptr);
            // Means and their differences scale by 1e-9, sums of squares by 1e-18.
            const long double s = std::fabs(std::log10(std::fabs(y / x)) + 9) < 1 ? 1e-9L : 1e-18L;
            EXPECT_LE(std::fabs(y / s - x), 2 * (halfUnit(a[k]) + halfUnit(b[k]) / s)) << one[i] << "\n" << small[i];
            EXPECT_GE(significantDigits(b[k]), std::min(significantDigits(a[k]), 8)) << one[i] << "\n" << small[i];
            ++scaled;
        }
    }
    EXPECT_GT(scaled, 40);

    // R: the variety means, the general mean and the cubic's coefficients and standard errors.
    const std::string rel = oatsReport(1e-9);
    for (const auto& [nome, media] : std::vector<std::pair<std::string, const char*>>{
             {"Victory", "9.7625000000000002e-08"}, {"Golden.rain", "1.045e-07"}, {"Marvellous", "1.0979166666666668e-07"}}) {
        const std::vector<std::string> f = fields(rel, nome);
        ASSERT_FALSE(f.empty()) << nome;
        EXPECT_TRUE(printedExactly(f[0], media)) << nome;
    }
    EXPECT_TRUE(printedExactly(fields(rel, "Média geral:")[0], "1.0397222222222223e-07"));
    expectCoefficients(rel, {{"7.9388888888888936e-08", "3.1365527196211786e-09"}, {"1.0458333333333308e-07", "6.0174055238683741e-08"},
                             {"-2.7083333333332580e-08", "2.6591419442423888e-07"}, {"-4.1666666666667166e-08", "2.9223104567018893e-07"}},
                       8);
}

// CO2 (R datasets), the plants as blocks, nine rows lost: the cubic in conc has b3 near 1.4e-7
// and b2 near -2.7e-4, in ordinary units; printed in fixed notation with 6 decimals they gave a
// curve of -126.9 at conc 1000 instead of 33.7.
TEST(SmallUnits, CubicCoefficientsOfOrdinaryDataKeepTheirDigits) {
    struct Plot {
        const char* plant;
        double conc, uptake;
    };
    const Plot co2[] = {
        {"Qn1", 95, 16}, {"Qn1", 175, 30.4}, {"Qn1", 250, 34.8}, {"Qn1", 350, 37.2}, {"Qn1", 500, 35.3}, {"Qn1", 675, 39.2},
        {"Qn1", 1000, 39.7}, {"Qn2", 95, 13.6}, {"Qn2", 175, 27.3}, {"Qn2", 250, 37.1}, {"Qn2", 350, 41.8}, {"Qn2", 500, 40.6},
        {"Qn2", 675, 41.4}, {"Qn2", 1000, 44.3}, {"Qn3", 95, 16.2}, {"Qn3", 175, 32.4}, {"Qn3", 250, 40.3}, {"Qn3", 350, 42.1},
        {"Qn3", 500, 42.9}, {"Qn3", 675, 43.9}, {"Qn3", 1000, 45.5}, {"Qc1", 95, 14.2}, {"Qc1", 175, 24.1}, {"Qc1", 250, 30.3},
        {"Qc1", 350, 34.6}, {"Qc1", 500, 32.5}, {"Qc1", 675, 35.4}, {"Qc1", 1000, 38.7}, {"Qc2", 95, 9.3}, {"Qc2", 175, 27.3},
        {"Qc2", 250, 35}, {"Qc2", 350, 38.8}, {"Qc2", 500, 38.6}, {"Qc2", 675, 37.5}, {"Qc2", 1000, 42.4}, {"Qc3", 95, 15.1},
        {"Qc3", 175, 21}, {"Qc3", 250, 38.1}, {"Qc3", 350, 34}, {"Qc3", 500, 38.9}, {"Qc3", 675, 39.6}, {"Qc3", 1000, 41.4},
        {"Mn1", 95, 10.6}, {"Mn1", 175, 19.2}, {"Mn1", 250, 26.2}, {"Mn1", 350, 30}, {"Mn1", 500, 30.9}, {"Mn1", 675, 32.4},
        {"Mn1", 1000, 35.5}, {"Mn2", 95, 12}, {"Mn2", 175, 22}, {"Mn2", 250, 30.6}, {"Mn2", 350, 31.8}, {"Mn2", 500, 32.4},
        {"Mn2", 675, 31.1}, {"Mn2", 1000, 31.5}, {"Mn3", 95, 11.3}, {"Mn3", 175, 19.4}, {"Mn3", 250, 25.8}, {"Mn3", 350, 27.9},
        {"Mn3", 500, 28.5}, {"Mn3", 675, 28.1}, {"Mn3", 1000, 27.8}, {"Mc1", 95, 10.5}, {"Mc1", 175, 14.9}, {"Mc1", 250, 18.1},
        {"Mc1", 350, 18.9}, {"Mc1", 500, 19.5}, {"Mc1", 675, 22.2}, {"Mc1", 1000, 21.9}, {"Mc2", 95, 7.7}, {"Mc2", 175, 11.4},
        {"Mc2", 250, 12.3}, {"Mc2", 350, 13}, {"Mc2", 500, 12.5}, {"Mc2", 675, 13.7}, {"Mc2", 1000, 14.4}, {"Mc3", 95, 10.6},
        {"Mc3", 175, 18}, {"Mc3", 250, 17.9}, {"Mc3", 350, 17.9}, {"Mc3", 500, 17.9}, {"Mc3", 675, 18.9}, {"Mc3", 1000, 19.9}};
    std::vector<std::vector<Value>> rows;
    for (int r = 1; r <= 84; ++r) {
        if (r % 7 == 3 && r <= 59) continue;   // rows 3, 10, ..., 59 lost
        rows.push_back({QString(co2[r - 1].plant), co2[r - 1].conc, co2[r - 1].uptake});
    }
    AnovaFixture fx;
    fillTable(fx.table, {{"Plant", KindText}, {"conc", KindNumber}, {"uptake", KindNumber}}, rows);
    setModel(fx.st, {"Plant", "conc"});
    setResponses(fx.st, {{"uptake", {}}});
    fx.st.Opcao_FV[2][0] = 1;
    fx.st.Opcao_FV[2][1] = TestRegression;
    fx.st.Mod_Reg[2][1] = {3, 1, 2, 3};
    const std::string rel = fx.run();
    expectCoefficients(rel, {{"-5.0083528209567785e-01", "2.1957004577053247e+00"}, {"1.6738339479070133e-01", "1.8912503674297202e-02"},
                             {"-2.7378122109198517e-04", "4.1568783319495658e-05"}, {"1.4060999101763987e-07", "2.5232321132110373e-08"}},
                       4);
    // The estimated mean at conc 1000 (R: the curve 33.711329434260321).
    const std::vector<std::string> at1000 = fields(rel.substr(rel.rfind("Parâmetro     Estimativa")), "     1000.000000");
    ASSERT_EQ(at1000.size(), 2u);
    EXPECT_TRUE(printedExactly(at1000[1], "33.711329434260321"));
}
