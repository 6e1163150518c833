#include "calculators/probability_calculators.h"

#include "data/normal_far_means_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <regex>
#include <sstream>

using namespace quorel::calc;

namespace {

const std::string kRule(80, '-');

std::vector<std::string> linesOf(const std::string& block) {
    std::vector<std::string> out;
    std::size_t start = 0, pos;
    while ((pos = block.find("\r\n", start)) != std::string::npos) {
        out.push_back(block.substr(start, pos - start));
        start = pos + 2;
    }
    EXPECT_EQ(start, block.size()) << "every line ends with CR LF";
    return out;
}

// Numbers with exactly `decimals` decimals (separator `dec`) found in a line, in order.
std::vector<long double> fixedNumbers(const std::string& line, int decimals, char dec) {
    std::string sep = dec == '.' ? "\\." : std::string(1, dec);
    std::regex re("-?[0-9]+" + sep + "[0-9]{" + std::to_string(decimals) + "}(?![0-9])");
    std::vector<long double> out;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), re); it != std::sregex_iterator(); ++it) {
        std::string s = it->str();
        if (dec != '.') s[s.find(dec)] = '.';
        out.push_back(std::strtold(s.c_str(), nullptr));
    }
    return out;
}

// A line made of a fixed text and fixed-14 numbers: the texts between the numbers must match.
void expectFixedLine(const std::string& line, const std::string& pattern, std::vector<long double> want,
                     long double tol, char dec = '.') {
    auto got = fixedNumbers(line, 14, dec);
    ASSERT_EQ(got.size(), want.size()) << line;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << line;
    std::string sep = dec == '.' ? "\\." : std::string(1, dec);
    std::string skeleton = std::regex_replace(line, std::regex("-?[0-9]+" + sep + "[0-9]{14}"), "#");
    EXPECT_EQ(skeleton, pattern);
}

// The printed number is the reference rounded to the significant digits it shows (the places
// beyond written as zeros), with `decimals` decimals, and it shows at least minDigits of them.
void expectRightToItsDigits(const std::string& printed, long double reference, int minDigits, char dec = '.',
                            int decimals = 14) {
    // Fixed notation, or scientific for the largest values.
    for (int digits = 17; digits >= minDigits; --digits)
        if (fixedDigits(reference, decimals, digits, dec) == printed || generalLocale(reference, digits, dec) == printed) return;
    ADD_FAILURE() << printed << " is not the reference rounded to " << minDigits << " or more significant digits ("
                  << shownDigits(reference, decimals, 17, dec) << ")";
}

// The same for a number in general notation (up to 18 significant digits, trailing zeros left out).
void expectGeneralRightToItsDigits(const std::string& printed, long double reference, int minDigits) {
    for (int digits = 18; digits >= minDigits; --digits)
        if (generalLocale(reference, digits, '.') == printed) return;
    ADD_FAILURE() << printed << " is not " << static_cast<double>(reference) << " rounded to " << minDigits
                  << " or more significant digits (" << generalLocale(reference, 18, '.') << ")";
}

// Every probability a report block prints: the last fixed-point number of each "P ..." line.
std::vector<long double> printedProbabilities(const std::string& report, char dec) {
    std::vector<long double> out;
    for (const std::string& line : linesOf(report)) {
        if (line.rfind("P (", 0) != 0 && line.rfind("P(", 0) != 0) continue;
        const std::size_t eq = line.rfind("= ");
        if (eq == std::string::npos) continue;
        std::string number = line.substr(eq + 2);
        std::replace(number.begin(), number.end(), dec, '.');
        out.push_back(std::strtold(number.c_str(), nullptr));
    }
    return out;
}

} // namespace

// References: R 4.2 (data/calculators_oracle.R), and mpmath (data/calculators_oracle.py) for the
// non-central t, where R's series stops at 1e-12, at very large non-centralities (and at 1e16
// degrees of freedom, data/huge_df_oracle.py) and for the non-central chi-square. Each result is the reference rounded to the significant digits it shows,
// and shows at least minDigits of them (the non-central chi-square holds 13).
TEST(ProbabilityCalculators, ContinuousDistributionsAgainstReferences) {
    struct Case { const char* name; Outcome o; long double want; int minDigits; };
    const Case cases[] = {
        {"F p", calcF(Mode::Probability, "5", "10", "3.33", "", '.'), 0.049831275797221353L, 15},
        {"F q", calcF(Mode::Quantile, "5", "10", "", "0.05", '.'), 3.3258345304130108L, 15},
        {"F q big", calcF(Mode::Quantile, "30000", "40000", "", "0.01", '.'), 1.025425204458414L, 15},
        {"N p", calcNormal(Mode::Probability, "0", "1", "1.96", "", '.'), 0.024997895148220373L, 15},
        {"N q", calcNormal(Mode::Quantile, "0", "1", "", "0.025", '.'), 1.9599639845400536L, 15},
        {"N p2", calcNormal(Mode::Probability, "10", "4", "12", "", '.'), 0.15865525393145707L, 15},
        {"N q2", calcNormal(Mode::Quantile, "10", "4", "", "0.1", '.'), 12.563103131089202L, 15},
        {"t p", calcT(Mode::Probability, "10", "0", "2.0", "", '.'), 0.036694017385370259L, 15},
        {"t p nc", calcT(Mode::Probability, "10", "1.5", "2.0", "", '.'), 0.3408459275578091846L, 15},
        {"t q nc", calcT(Mode::Quantile, "10", "1.5", "", "0.05", '.'), 3.6897891894112781958L, 15},
        {"t q real df", calcT(Mode::Quantile, "7.5", "0", "", "0.1", '.'), 1.4052118464159529L, 15},
        {"t p huge df", calcT(Mode::Probability, "1e16", "3", "2", "", '.'), 0.8413447460685429364866963L, 15},
        {"t p huge delta", calcT(Mode::Probability, "10", "10000", "10000", "", '.'), 0.5595067061614207232378L, 15},
        {"X p", calcQui(Mode::Probability, "3", "0", "5", "", '.'), 0.17179714429673321L, 15},
        {"X p nc", calcQui(Mode::Probability, "3", "2.5", "5", "", '.'), 0.45976101420918497L, 13},
        {"X p huge lambda", calcQui(Mode::Probability, "10", "100000000", "100000010", "", '.'), 0.4999800528867861241833L, 13},
        {"X q", calcQui(Mode::Quantile, "3", "0", "", "0.05", '.'), 7.8147279032511792L, 15},
        {"X q big (mpmath)", calcQui(Mode::Quantile, "200000", "0", "", "0.01", '.'), 201474.2521935656542695L, 15},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.o.computed) << c.name;
        expectRightToItsDigits(c.o.result, c.want, c.minDigits);
        EXPECT_TRUE(std::regex_match(c.o.result, std::regex("-?[0-9]+\\.[0-9]{14}"))) << c.o.result;
    }
}

// The upper quantiles are computed from p itself, so a small p keeps its digits: 1e-300 is as good
// as 1e-19. References: R 4.2 qf, qnorm, qt, qchisq with lower.tail = FALSE at 1e-19
// (data/calculators_oracle.R), and mpmath at 1e-300 (data/printed_digits_oracle.py).
TEST(ProbabilityCalculators, QuantileOfATinyUpperProbability) {
    struct Case { const char* name; Outcome o; long double want; };
    const Case cases[] = {
        {"F", calcF(Mode::Quantile, "5", "10", "", "1e-19", '.'), 20646.216828060868L},
        {"N", calcNormal(Mode::Quantile, "0", "1", "", "1e-19", '.'), 9.0132711531266754L},
        {"t", calcT(Mode::Quantile, "10", "0", "", "1e-19", '.'), 203.6850180960987L},
        {"X", calcQui(Mode::Quantile, "3", "0", "", "1e-19", '.'), 91.585413482731681L},
        {"N 1e-300", calcNormal(Mode::Quantile, "0", "1", "", "1e-300", '.'), 37.04709629936119923722L},
        {"t 1e-300", calcT(Mode::Quantile, "10", "0", "", "1e-300", '.'), 2.564525718948197828035e30L},
        {"F 1e-300", calcF(Mode::Quantile, "2", "2", "", "1e-300", '.'), 1e300L},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.o.computed) << c.name;
        EXPECT_TRUE(c.o.messages.empty()) << c.name;
        EXPECT_NEAR(std::strtold(c.o.result.c_str(), nullptr) / c.want, 1.0L, 1e-13L) << c.name << " " << c.o.result;
    }
}

// The calculators read a typed number from its decimal text: a probability near 1 keeps the digits
// of its complement, so the quantile is the one of the number typed. References: mpmath
// (data/printed_digits_oracle.py).
TEST(ProbabilityCalculators, TypedProbabilityNearOneKeepsItsComplement) {
    const Outcome n = calcNormal(Mode::Quantile, "0", "1", "", "0,999999999999", ',');
    ASSERT_TRUE(n.computed);
    EXPECT_EQ(n.result, "-7,03448382530113");   // -7.034483825301131929809515
    EXPECT_EQ(linesOf(n.report)[3], "P ( X >= -7.03448382530113 ) = 0.99999999999900");
    // 1 - 0.999999^1000000 = 0.6321207427683549057142019
    const Outcome b = calcBinomial(Event::AtMost, "1000000", "999999", "0.999999", '.');
    ASSERT_TRUE(b.computed);
    expectGeneralRightToItsDigits(b.result, 0.6321207427683549057142019L, 15);
}

// Every printed quantile is the exact one rounded to the digits printed (the places beyond the
// digits the computation holds written as zeros). References: mpmath (data/printed_digits_oracle.py).
TEST(ProbabilityCalculators, QuantilesAreRightToTheirPrintedDigits) {
    struct Case { const char* name; Outcome o; long double exact; int minDigits; };
    const Case cases[] = {
        {"F(2,2) 1e-15", calcF(Mode::Quantile, "2", "2", "", "1e-15", '.'), 999999999999999.0L, 15},
        {"F(2,2) 1e-16", calcF(Mode::Quantile, "2", "2", "", "1e-16", '.'), 9999999999999999.0L, 15},
        {"F(2,2) 1e-6", calcF(Mode::Quantile, "2", "2", "", "1e-6", '.'), 999999.0L, 15},
        {"F(2,2) 1e-300", calcF(Mode::Quantile, "2", "2", "", "1e-300", '.'), 1e300L, 15},
        {"F(6,1) 1e-8", calcF(Mode::Quantile, "6", "1", "", "1e-8", '.'), 5859374999999999.611111111L, 15},
        {"F(4,1) 1e-10", calcF(Mode::Quantile, "4", "1", "", "1e-10", '.'), 56249999999999999999.58333L, 15},
        {"F(1,1) 1e-8", calcF(Mode::Quantile, "1", "1", "", "1e-8", '.'), 4052847345693510.191088512L, 15},
        {"F(1,1) 1e-10", calcF(Mode::Quantile, "1", "1", "", "1e-10", '.'), 40528473456935108576.88512L, 15},
        {"F(3500000,1) 1e-15", calcF(Mode::Quantile, "3500000", "1", "", "1e-15", '.'), 6.366196814219060723992545e29L, 14},
        {"F(6,1) 1e-300", calcF(Mode::Quantile, "6", "1", "", "1e-300", '.'), 5.859375e599L, 13},
        {"chi-square 2621", calcQui(Mode::Quantile, "2621", "0", "", "7.004e-8", '.'), 3020.182429101761128279438L, 16},
        {"t 2.18", calcT(Mode::Quantile, "2.18", "0", "", "5.8e-164", '.'), 5.827917299000256704231546e74L, 14},
        // Its 15th digit a hair above a rounding point: the digit is printed only once the error bound decides it.
        {"t 2.18 near a rounding point", calcT(Mode::Quantile, "2.18", "0", "", "2.79727e-223", '.'), 9.440736148586395015628477e101L, 14},
        {"N 0.999999999999", calcNormal(Mode::Quantile, "0", "1", "", "0.999999999999", '.'), -7.034483825301131929809515L, 15},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.o.computed) << c.name;
        expectRightToItsDigits(c.o.result, c.exact, c.minDigits);
        // The report shows the same text.
        EXPECT_NE(c.o.report.find(c.o.result), std::string::npos) << c.name;
    }
}

// The F upper probability at many denominator degrees of freedom keeps every printed digit
// (mpmath: 0.3000000266849322366349038).
TEST(ProbabilityCalculators, FUpperProbabilityAtLargeDegreesOfFreedom) {
    const Outcome f = calcF(Mode::Probability, "30", "1000000", "1.1176775", "", '.');
    ASSERT_TRUE(f.computed);
    EXPECT_EQ(f.result, "0.30000002668493");
}

// Probabilities stay within [0, 1] and far tails print as zeros, never as a negative number; a
// probability within rounding of 1 prints as 1; huge quantiles print in full.
TEST(ProbabilityCalculators, ResultsStayInRangeAtExtremeParameters) {
    auto t = calcT(Mode::Probability, "1000000", "50", "75", "", ',');
    ASSERT_TRUE(t.computed);
    EXPECT_EQ(t.result, "0,00000000000000");
    auto f = calcF(Mode::Probability, "2", "3500000", "1e-20", "", '.');
    ASSERT_TRUE(f.computed);
    EXPECT_EQ(f.result, "1.00000000000000");
    // mpmath (data/calculators_oracle.py): the F(2, 1) upper 1e-10 quantile is 5e19 - 2.
    auto q = calcF(Mode::Quantile, "2", "1", "", "1e-10", '.');
    ASSERT_TRUE(q.computed);
    EXPECT_NEAR(std::strtold(q.result.c_str(), nullptr) / 4.9999999999999999998e19L, 1.0L, 1e-15L) << q.result;
}

TEST(ProbabilityCalculators, ValuesThatCannotBeComputedAreSaidSo) {
    // The non-central chi-square series cannot index its terms beyond a non-centrality of 4e9; a
    // quantile beyond the largest long double is said to be so.
    const Outcome ncx2 = calcQui(Mode::Probability, "3", "5e9", "5e9", "", '.');
    EXPECT_FALSE(ncx2.computed);
    EXPECT_TRUE(ncx2.result.empty());
    EXPECT_EQ(ncx2.messages, std::vector<std::string>{kNotComputable});
    const Outcome huge = calcT(Mode::Quantile, "0.01", "0", "", "1e-100", '.');
    EXPECT_FALSE(huge.computed);
    EXPECT_EQ(huge.messages, std::vector<std::string>{kBeyondRange});
}

// Any finite non-centrality is computed: T = (Z + delta) / S is integrated over Z, so only
// Z = w - delta enters the normal factor. References: mpmath (data/printed_digits_oracle.py).
TEST(ProbabilityCalculators, NonCentralTAtAHugeNonCentrality) {
    const Outcome q = calcT(Mode::Quantile, "10", "1e300", "", "0.05", '.');
    ASSERT_TRUE(q.computed);
    expectRightToItsDigits(q.result, 1.593071995539450996921918e300L, 15);
    const Outcome p = calcT(Mode::Probability, "10", "1e300", "1.6e300", "", '.');
    ASSERT_TRUE(p.computed);
    expectRightToItsDigits(p.result, 0.04852289403154073653096844L, 13);
    // Small t beside a huge delta: T is about delta / S, so P(T > 1) is 1 to every digit.
    for (const char* delta : {"1e10", "1e200", "1e300"}) {
        const Outcome one = calcT(Mode::Probability, "10", delta, "1", "", '.');
        ASSERT_TRUE(one.computed) << delta;
        EXPECT_EQ(one.result, "1.00000000000000") << delta;
    }
    // A far tail on delta's side of 0 that the double-precision series gave below 0.
    const Outcome far = calcT(Mode::Probability, "3", "5", "5.78e100", "", '.');
    ASSERT_TRUE(far.computed);
    EXPECT_EQ(far.result, "0.00000000000000");
    // The far-tail quantile: mpmath 4.4e-40 at v = 2.82, delta = 0.27.
    const Outcome tail = calcT(Mode::Quantile, "2.82", "0.27", "", "4.4e-40", '.');
    ASSERT_TRUE(tail.computed);
    expectRightToItsDigits(tail.result, 104671302305577.8486112752L, 15);
}

TEST(ProbabilityCalculators, NumbersBeyondTheMachineAreRefused) {
    const std::string big = "1e5000", tiny = "-2.5e-5000";
    struct Case { Outcome o; std::string typed; };
    const Case cases[] = {
        {calcF(Mode::Probability, "5", "10", big, "", '.'), big},
        {calcF(Mode::Quantile, "5", "10", "", tiny, '.'), tiny},
        {calcNormal(Mode::Probability, big, "1", "1", "", '.'), big},
        {calcNormal(Mode::Probability, "0", "1", tiny, "", '.'), tiny},
        {calcNormal(Mode::Quantile, "0", big, "", "0.5", '.'), big},
        {calcT(Mode::Probability, big, "0", "1", "", '.'), big},
        {calcT(Mode::Probability, "10", big, "1", "", '.'), big},
        {calcT(Mode::Quantile, "10", "0", "", " " + big + " ", '.'), big},
        {calcQui(Mode::Probability, "3", big, "1", "", '.'), big},
        {calcQui(Mode::Probability, "3", "0", big, "", '.'), big},
        {calcBinomial(Event::Equal, "10", "3", tiny, '.'), tiny},
        {binomialTable("10", big, '.', nullptr), big},
        {calcPoisson(Event::Equal, big, "3", '.'), big},
        {poissonTable(big, '.'), big},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.o.computed) << c.typed;
        EXPECT_EQ(c.o.messages, std::vector<std::string>{kOutOfRange + c.typed});
    }
    // Zero typed with an exponent is an ordinary zero.
    long double v = 1;
    EXPECT_EQ(readReal("0e-5000", v), Reading::Number);
    EXPECT_EQ(v, 0.0L);
}

// No calculator prints a probability outside [0, 1], in its result or its report, whatever it is
// given: extreme parameters, arguments at the edges of long double, probabilities within a unit of
// the last place of 0 and 1.
TEST(ProbabilityCalculators, NoProbabilityOutsideTheUnitIntervalOverHostileInputs) {
    std::vector<Outcome> outcomes;
    for (const auto& [v1, v2, fc] : std::vector<std::array<const char*, 3>>{
             {"1", "1", "1e-4000"}, {"3500000", "3500000", "1.0000000001"}, {"1", "3500000", "1e4000"},
             {"7", "1", "1e-320"}, {"2", "2", "1e300"}, {"3500000", "1", "1e-30"}})
        outcomes.push_back(calcF(Mode::Probability, v1, v2, fc, "", '.'));
    for (const auto& [mu, var, xc] : std::vector<std::array<const char*, 3>>{
             {"1e300", "1e-300", "1e300"}, {"0", "1", "-1e4000"}, {"0", "1e-4000", "1e-2000"}, {"0", "1", "38.5"},
             {"-5", "1e4000", "1e2000"}})
        outcomes.push_back(calcNormal(Mode::Probability, mu, var, xc, "", '.'));
    for (const auto& [v, d, tc] : std::vector<std::array<const char*, 3>>{
             {"0.001", "0", "1e4000"}, {"1e15", "1e300", "-1e300"}, {"3", "5", "5.78e100"}, {"10", "-1e300", "1"},
             {"0.001", "-50", "-1e-300"}, {"1e16", "0", "-40"}, {"3", "10", "-2.5e277"}})
        outcomes.push_back(calcT(Mode::Probability, v, d, tc, "", '.'));
    for (const auto& [v, l, x] : std::vector<std::array<const char*, 3>>{
             {"1e300", "0", "1e300"}, {"0.001", "0", "1e-4000"}, {"3", "0", "1e-320"}, {"1e-10", "0", "1e10"},
             {"3", "1e5", "1e-300"}, {"1e6", "1e6", "3e6"}})
        outcomes.push_back(calcQui(Mode::Probability, v, l, x, "", '.'));
    for (const char* p : {"1e-4900", "0.99999999999999999999999", "1e-320", "0.5"}) {
        outcomes.push_back(calcF(Mode::Quantile, "6", "1", "", p, '.'));
        outcomes.push_back(calcNormal(Mode::Quantile, "1e300", "1e-300", "", p, '.'));
        outcomes.push_back(calcT(Mode::Quantile, "3", "-5", "", p, '.'));
        outcomes.push_back(calcQui(Mode::Quantile, "0.5", "0", "", p, '.'));
    }
    for (Event e : {Event::Equal, Event::Greater, Event::AtMost}) {
        for (const auto& [n, y, p] : std::vector<std::array<const char*, 3>>{
                 {"2147483647", "0", "1e-320"}, {"10", "10", "0.99999999999999999999"}, {"1", "0", "1e-4000"},
                 {"2147483647", "2147483646", "0.5"}, {"10", "5", "0.5"}, {"10", "0", "1e-300"}})
            outcomes.push_back(calcBinomial(e, n, y, p, '.'));
        for (const auto& [k, y] : std::vector<std::array<const char*, 2>>{
                 {"1e-4000", "0"}, {"1e300", "5"}, {"1e6", "2147483647"}, {"0.5", "0"}, {"1e-300", "0"}})
            outcomes.push_back(calcPoisson(e, k, y, '.'));
    }
    for (const auto& [n, p] : std::vector<std::array<const char*, 2>>{
             {"10", "1e-320"}, {"1000000", "0.999999999999"}, {"1", "0.5"}, {"10", "0.99999999999999999999"}})
        outcomes.push_back(binomialTable(n, p, '.', [] { return true; }));
    for (const char* k : {"1e-300", "1000000", "0.5"}) outcomes.push_back(poissonTable(k, '.'));
    int computed = 0;
    for (const Outcome& o : outcomes) {
        if (!o.computed) continue;
        ++computed;
        std::vector<long double> ps = printedProbabilities(o.report, '.');
        // The table rows: y, P(Y = y), P(Y <= y).
        for (const std::string& line : linesOf(o.report)) {
            std::istringstream in(line);
            long y;
            long double d, f;
            if (in >> y >> d >> f) ps.insert(ps.end(), {d, f});
        }
        for (long double v : ps) {
            EXPECT_GE(v, 0.0L) << o.report;
            EXPECT_LE(v, 1.0L) << o.report;
        }
    }
    EXPECT_GT(computed, 60);
}

// The binomial table prints no probability above 1, and the digits it holds: P = 1e-320 puts all
// the mass at 0; P(Y = 5) of ten fair trials is 63/256 exactly.
TEST(ProbabilityCalculators, BinomialTablesAtTheEdgesPrintTheirDigitsRight) {
    auto l = linesOf(binomialTable("10", "1e-320", '.', nullptr).report);
    ASSERT_EQ(l.size(), 6u + 1u + 2u);
    EXPECT_EQ(l[2], "Probabilidade de sucesso (p):  0.00000000");
    EXPECT_EQ(l[6], "      0 1.0000000000000000000 1.0000000000000000000");
    l = linesOf(binomialTable("10", "0.5", '.', nullptr).report);
    ASSERT_EQ(l.size(), 6u + 11u + 2u);
    EXPECT_EQ(l[6 + 5], "      5 0.2460937500000000000 0.6230468750000000000");
    EXPECT_EQ(l[6 + 10], "     10 0.0009765625000000000 1.0000000000000000000");
    // One binomial probability at P = 1e-300 and 2^31 - 1 trials.
    EXPECT_EQ(calcBinomial(Event::Equal, "10", "0", "1e-300", '.').result, "1");
    EXPECT_EQ(calcBinomial(Event::AtMost, "2147483647", "1073741823", "0.5", '.').result, "0.5");
}

// A chi-square value below the smallest double is an ordinary tiny number; typed numbers are
// echoed without noise digits.
TEST(ProbabilityCalculators, TinyValuesAndHugeEchoes) {
    const Outcome x = calcQui(Mode::Probability, "3", "0", "1e-320", "", '.');
    ASSERT_TRUE(x.computed);
    EXPECT_EQ(x.result, "1.00000000000000");
    const Outcome t = calcT(Mode::Probability, "1e300", "0", "1", "", '.');
    ASSERT_TRUE(t.computed);
    EXPECT_EQ(linesOf(t.report)[1], "Graus de Liberdade (GL = v ):  1" + std::string(300, '0') + ".00000000000000");
    const Outcome q = calcQui(Mode::Quantile, "1e300", "0", "", "0.5", '.');
    ASSERT_TRUE(q.computed);
    EXPECT_EQ(q.result, "1" + std::string(300, '0') + ".00000000000000");
}

TEST(ProbabilityCalculators, ReportBlocksLayout) {
    auto f = calcF(Mode::Probability, "5", "10", "3.33", "", '.');
    auto l = linesOf(f.report);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], kRule);
    EXPECT_EQ(l[1], "Graus de Liberdade numerador   (v1):          5");
    EXPECT_EQ(l[2], "Graus de Liberdade denominador (v2):         10");
    expectFixedLine(l[3], "P ( F >= # ) = #", {3.33L, 0.049831275797221353L}, 1e-14L);
    EXPECT_EQ(l[4], kRule);

    // The user's decimal separator is used in the result the dialog shows; report blocks use '.'.
    auto n = calcNormal(Mode::Probability, "0", "1", "1,96", "", ',');
    EXPECT_EQ(n.result.substr(0, 6), "0,0249");
    l = linesOf(n.report);
    ASSERT_EQ(l.size(), 5u);
    expectFixedLine(l[1], "Média:     #", {0}, 0);
    expectFixedLine(l[2], "Variância: #", {1}, 0);
    expectFixedLine(l[3], "P ( X >= # ) = #", {1.96L, 0.024997895148220373L}, 1e-14L);

    auto t = calcT(Mode::Quantile, "10", "1.5", "", "0.05", '.');
    l = linesOf(t.report);
    ASSERT_EQ(l.size(), 5u);
    expectFixedLine(l[1], "Graus de Liberdade (GL = v ):  #", {10}, 0);
    EXPECT_EQ(l[2], "Parâmetro de não centralidade = 1.5");
    expectFixedLine(l[3], "P( T >= #) = #", {3.6897891894112781958L, 0.05L}, 1e-13L);

    auto q = calcQui(Mode::Probability, "3", "2.50", "5", "", '.');
    l = linesOf(q.report);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[2], "Parâmetro de não centralidade = 2.50");   // as typed
    // Typed with a decimal comma, it is repeated with '.'.
    EXPECT_EQ(linesOf(calcQui(Mode::Probability, "3", "2,50", "5", "", ',').report)[2], "Parâmetro de não centralidade = 2.50");
    // The non-central chi-square holds 13 significant digits: within half a unit of the 13th.
    expectFixedLine(l[3], "P (X2 >= #) = #", {5, 0.45976101420918497L}, 5e-14L);
    // quantile mode: no non-centrality line, and a hidden invalid value is not an obstacle
    auto qq = calcQui(Mode::Quantile, "3", "xyz", "", "0.05", '.');
    ASSERT_TRUE(qq.computed);
    EXPECT_EQ(linesOf(qq.report).size(), 4u);
}

// Beyond 1e15 degrees of freedom the non-central t is still computed, and tends to the normal
// shifted by delta; the block names delta. References: mpmath (data/huge_df_oracle.py). At 1e16
// with delta = 1e8, t S - delta moves by 1e8 / sqrt(2e16) = 0.7 standard units as S varies: no
// shifted normal gives that tail.
TEST(ProbabilityCalculators, NonCentralTAtHugeDegreesOfFreedom) {
    struct Case { const char* name; Outcome o; long double exact; };
    const Case cases[] = {
        {"1e16 P(T > 1)", calcT(Mode::Probability, "1e16", "5", "1", "", '.'), 0.999968328758166880068709L},
        {"1e16 quantile", calcT(Mode::Quantile, "1e16", "5", "", "0.05", '.'), 6.644853626951474696660144L},
        // t carries the rounding of a typed number: 4 units of the last place of 1e8 move t S - delta
        // by 2e-11, which leaves 9 of the probability's significant digits.
        {"1e16 delta 1e8", calcT(Mode::Probability, "1e16", "100000000", "100000003", "", '.'), 0.007152939722255892011379605L},
        {"2e15 P(T > 1)", calcT(Mode::Probability, "2e15", "5", "1", "", '.'), 0.9999683287581668800285599L},
        {"2e15 quantile", calcT(Mode::Quantile, "2e15", "5", "", "0.05", '.'), 6.644853626951482623845325L},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.o.computed) << c.name;
        EXPECT_TRUE(c.o.messages.empty()) << c.name;
        expectRightToItsDigits(c.o.result, c.exact, c.o.result.rfind("0.00", 0) == 0 ? 9 : 14);
        EXPECT_NE(c.o.report.find("Parâmetro de não centralidade = "), std::string::npos) << c.name;
    }
    EXPECT_EQ(cases[0].o.result, "0.99996832875817");
    EXPECT_EQ(linesOf(cases[2].o.report)[2], "Parâmetro de não centralidade = 100000000");
    // The central t at huge degrees of freedom, far out: 0, not a value that cannot be computed.
    for (const char* v : {"1e16", "1e300", "1e4000"}) {
        const Outcome far = calcT(Mode::Probability, v, "0", "1e5", "", '.');
        ASSERT_TRUE(far.computed) << v;
        EXPECT_EQ(far.result, "0.00000000000000") << v;
    }
    // R: qnorm(0.025, lower.tail = FALSE).
    EXPECT_NEAR(std::strtold(calcT(Mode::Quantile, "1e16", "0", "", "0.025", '.').result.c_str(), nullptr), 1.9599639845400536L, 1e-14L);
}

// Values at the edges of long double: a probability typed with twenty nines keeps its complement
// (1e-20), one below the normal range is read, the non-central chi-square at x2c beyond the range
// of double is computed as the central one is, and results beyond 1e300 print in scientific
// notation with the digits they hold. References: mpmath (data/huge_df_oracle.py).
TEST(ProbabilityCalculators, ProbabilitiesAndValuesAtTheEdgesOfTheMachine) {
    const Outcome nines = calcNormal(Mode::Quantile, "0", "1", "", "0,99999999999999999999", ',');
    ASSERT_TRUE(nines.computed) << nines.messages.size();
    expectRightToItsDigits(nines.result, -9.262340089798407573717357L, 15, ',');
    EXPECT_EQ(linesOf(nines.report)[3], "P ( X >= -9.26234008979841 ) = 1.00000000000000");
    for (const char* p : {"0.99999999999999999999", "0.999999999999999999999999"}) {
        EXPECT_TRUE(calcT(Mode::Quantile, "10", "0", "", p, '.').computed) << p;
        EXPECT_TRUE(calcF(Mode::Quantile, "3", "4", "", p, '.').computed) << p;
        EXPECT_TRUE(calcQui(Mode::Quantile, "3", "0", "", p, '.').computed) << p;
    }

    const Outcome tiny = calcNormal(Mode::Quantile, "0", "1", "", "1e-4940", '.');
    ASSERT_TRUE(tiny.computed);
    expectRightToItsDigits(tiny.result, 150.7901554327150021008923L, 12);
    const Outcome huge = calcT(Mode::Quantile, "1", "0", "", "1e-4930", '.');
    ASSERT_TRUE(huge.computed);
    EXPECT_LT(huge.result.size(), 30u) << huge.result;
    expectGeneralRightToItsDigits(huge.result, 3.183098861837906715377675e+4929L, 12);
    EXPECT_NE(huge.report.find("P( T >= " + huge.result + ") = 0.00000000000000"), std::string::npos) << huge.report;
    // Below the smallest long double there is nothing to read.
    EXPECT_EQ(calcNormal(Mode::Quantile, "0", "1", "", "1e-5000", '.').messages, std::vector<std::string>{kOutOfRange + std::string("1e-5000")});

    const Outcome low = calcQui(Mode::Probability, "2", "1", "1e-310", "", '.');
    ASSERT_TRUE(low.computed);
    EXPECT_EQ(low.result, "1.00000000000000");
    const Outcome high = calcQui(Mode::Probability, "5", "3", "1e310", "", '.');
    ASSERT_TRUE(high.computed);
    EXPECT_EQ(high.result, "0.00000000000000");
    EXPECT_EQ(linesOf(high.report)[3], "P (X2 >= 1E+310) = 0.00000000000000");
}

// The normal probability at means far from zero and xc close to them: xc - mean is formed from the
// typed decimals, so every printed digit is the exact probability's. 500 seeded random cases,
// some typed with a decimal comma, the first two from the issue that found it; references from
// mpmath at 60 digits (data/normal_far_means_oracle.py, which wrote data/normal_far_means_oracle.h).
// A probability within its error bound of a rounding point of the 14th decimal prints one digit
// fewer (the places beyond as zeros); the others print all 14 decimals.
TEST(ProbabilityCalculators, NormalProbabilityAtMeansFarFromZero) {
    int all = 0, n = 0;
    for (const NormalFarMeanCase& c : kNormalFarMeanCases) {
        const Outcome o = calcNormal(Mode::Probability, c.mean, c.variance, c.xc, "", '.');
        ASSERT_TRUE(o.computed) << c.mean << " " << c.variance << " " << c.xc;
        ++n;
        if (o.result == c.p) {
            ++all;
            continue;
        }
        const std::string p = c.p;
        const auto shown = static_cast<int>(p.size() - std::min(p.find_first_of("123456789"), p.size()));
        EXPECT_EQ(o.result, fixedDigits(c.exact, 14, shown - 1, '.')) << c.mean << " " << c.variance << " " << c.xc;
    }
    EXPECT_EQ(n, 500);
    EXPECT_GE(all, 490);
}

TEST(ProbabilityCalculators, TBlockNamesTheNonCentralityOnlyWhenOneWasTyped) {
    for (Mode m : {Mode::Probability, Mode::Quantile}) {
        auto central = calcT(m, "10", "0", "2", "0.05", '.');
        ASSERT_TRUE(central.computed);
        const auto l = linesOf(central.report);
        ASSERT_EQ(l.size(), 4u);
        EXPECT_EQ(l[2].rfind("P( T >= ", 0), 0u);
        auto shifted = calcT(m, "10", " 1.50 ", "2", "0.05", '.');
        ASSERT_EQ(linesOf(shifted.report).size(), 5u);
        EXPECT_EQ(linesOf(shifted.report)[2], "Parâmetro de não centralidade = 1.50");
    }
}

TEST(ProbabilityCalculators, RefusedInputsShowTheirMessageAndComputeNothing) {
    struct Case { Outcome o; std::vector<std::string> msgs; };
    const Case cases[] = {
        {calcF(Mode::Probability, "", "10", "1", "", '.'), {"Valores inválidos dos Graus de Liberdade! Somente inteiros são aceitos"}},
        {calcF(Mode::Probability, "0", "10", "1", "", '.'), {"Valores inválidos dos Graus de Liberdade! Somente inteiros são aceitos"}},
        {calcF(Mode::Probability, "5", "3500001", "1", "", '.'), {"Valores inválidos dos Graus de Liberdade! Somente inteiros são aceitos"}},
        {calcF(Mode::Probability, "5", "10", "0", "", '.'), {"Valor inválido de fc!"}},
        {calcF(Mode::Quantile, "5", "10", "", "1", '.'), {"Valor inválido de p!"}},
        {calcNormal(Mode::Probability, "0", "0", "1", "", '.'), {"Valores inválidos de média e variância!"}},
        {calcNormal(Mode::Probability, "0", "1", "1.234,5", "", '.'), {"Valor inválido de xc!"}},
        {calcNormal(Mode::Quantile, "0", "1", "", "0", '.'), {"Valor inválido de p!"}},
        {calcT(Mode::Probability, "0", "0", "1", "", '.'), {"Valor inválido dos graus de liberdade (v)!"}},
        {calcT(Mode::Probability, "5", "a", "1", "", '.'), {"Valor inválido de tc ou do pârametro de não-centralidade!"}},
        {calcT(Mode::Quantile, "5", "0", "", "1", '.'), {"Valor inválido de p ou do parâmetro de centralidade!"}},
        {calcQui(Mode::Probability, "3", "-1", "1", "", '.'), {"Valor inválido de Graus de Liberdade (v) ou do parâmetro de não-centralidade!"}},
        {calcQui(Mode::Probability, "3", "0", "0", "", '.'), {"Valor inválido de x2c!"}},
        {calcQui(Mode::Quantile, "3", "0", "", "1.5", '.'), {"Valor inválido de p!"}},
        {calcBinomial(Event::Equal, "10", "x", "0.5", '.'), {"Valores incorretos de n e/ou y!"}},
        {calcBinomial(Event::Equal, "5", "6", "0.5", '.'), {"n deve ser maior que y!"}},
        {calcBinomial(Event::Equal, "0", "0", "0.5", '.'), {"Respeite as condições: n >= 0 e y > 0 "}},
        // several checks can speak one after another
        {calcBinomial(Event::Equal, "0", "1", "1", '.'), {"n deve ser maior que y!", "Respeite as condições: n >= 0 e y > 0 ", "Condições: P > 0 e P < 1 "}},
        {binomialTable("0", "0.5", '.', nullptr), {"Respeite as condições: n >= 0 e y > 0 "}},
        {binomialTable("10", "a", '.', nullptr), {"Valores incorretos de n e/ou p!"}},
        {calcPoisson(Event::Equal, "2", "-1", '.'), {"Respeite a condição: y > 0 "}},
        {calcPoisson(Event::Equal, "0", "-1", '.'), {"Respeite a condição: y > 0 ", "Condição: K > 0"}},
        {calcPoisson(Event::Equal, "2", "1.5", '.'), {"Valores incorretos de k e/ou y!"}},
        {poissonTable("abc", '.'), {"Valor incorreto de k!"}},
        {poissonTable("-2", '.'), {"Condição: K > 0"}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.o.computed);
        EXPECT_TRUE(c.o.report.empty());
        EXPECT_TRUE(c.o.result.empty());
        EXPECT_EQ(c.o.messages, c.msgs);
    }
}

TEST(ProbabilityCalculators, BinomialAndPoissonSingleValues) {
    // R: dbinom(3,10,.5), pbinom(3,10,.5), 1-pbinom(3,10,.5), dbinom(0,5,.5), dpois(3,2), ppois(3,2)
    struct Case { Outcome o; long double want; };
    const Case cases[] = {
        {calcBinomial(Event::Equal, "10", "3", "0.5", '.'), 0.1171875L},
        {calcBinomial(Event::AtMost, "10", "3", "0.5", '.'), 0.171875L},
        {calcBinomial(Event::Greater, "10", "3", "0.5", '.'), 0.828125L},
        {calcBinomial(Event::Equal, "5", "0", "0.5", '.'), 0.03125L},
        {calcPoisson(Event::Equal, "2", "3", '.'), 0.18044704431548361L},
        {calcPoisson(Event::AtMost, "2", "3", '.'), 0.85712346049854704L},
        {calcPoisson(Event::Greater, "2", "3", '.'), 0.14287653950145296L},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.o.computed);
        EXPECT_NEAR(std::strtold(c.o.result.c_str(), nullptr), c.want, 1e-13L) << c.o.result;
    }
    auto l = linesOf(calcBinomial(Event::AtMost, "10", "3", "0.5", '.').report);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1], "Tamanho da amostra (n) : 10");
    EXPECT_EQ(l[2], "Probabilidade de sucesso (P): 0.50000000000000");
    EXPECT_EQ(l[3].substr(0, 15), "P ( Y <= 3 ) = ");
    EXPECT_NEAR(std::strtold(l[3].substr(15).c_str(), nullptr), 0.171875L, 1e-15L);
    l = linesOf(calcPoisson(Event::Equal, "2", "3", '.').report);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1], "Número de sucessos:       3");
    EXPECT_EQ(l[2], "Parâmetro da Poisson (K): 2.00000000000000");
    expectFixedLine(l[3], "P (Y =       3) = #", {0.18044704431548361L}, 1e-14L);
}

// Small probabilities are computed directly, not as differences of numbers near 1.
// References: mpmath for the binomial (R's dbinom is 1.5e-13 off here), R 4.2 for the Poisson.
TEST(ProbabilityCalculators, SmallBinomialAndPoissonProbabilitiesKeepTheirDigits) {
    struct Case { Outcome o; long double want; };
    const Case cases[] = {
        {calcBinomial(Event::Equal, "1000", "900", "0.5", '.'), 5.9589359803626458251e-162L},
        {calcBinomial(Event::Greater, "1000", "900", "0.5", '.'), 7.4278180964365051557e-163L},
        {calcPoisson(Event::Equal, "2", "20", '.'), 5.8329241982692745e-14L},
        {calcPoisson(Event::Greater, "2", "20", '.'), 6.1080719484281792e-15L},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.o.computed);
        EXPECT_NEAR(std::strtold(c.o.result.c_str(), nullptr) / c.want, 1.0L, 1e-13L) << c.o.result;
    }
}

TEST(ProbabilityCalculators, BinomialTableTenTrials) {
    auto o = binomialTable("10", "0.3", '.', [] { ADD_FAILURE() << "no question below 1000"; return true; });
    ASSERT_TRUE(o.computed);
    auto l = linesOf(o.report);
    ASSERT_EQ(l.size(), 6u + 11u + 2u);
    EXPECT_EQ(l[1], "Tamanho da amostra (n) :                      10");
    EXPECT_EQ(l[2], "Probabilidade de sucesso (p):  0.30000000");
    EXPECT_EQ(l[4], "      y             P(Y = y)          P(Y <= y)");
    // Exact: P(Y = y) = C(10, y) 0.3^y 0.7^(10-y).
    long double cum = 0, comb = 1;
    for (int y = 0; y <= 10; ++y) {
        if (y > 0) comb = comb * (10 - y + 1) / y;
        long double d = comb * std::pow(0.3L, y) * std::pow(0.7L, 10 - y);
        cum += d;
        const std::string& line = l[6 + static_cast<std::size_t>(y)];
        std::istringstream in(line);
        long yy; long double dd, ff;
        in >> yy >> dd >> ff;
        EXPECT_EQ(yy, y);
        EXPECT_NEAR(dd, d, 1e-15L) << line;
        EXPECT_NEAR(ff, cum, 1e-15L) << line;
        EXPECT_TRUE(std::regex_match(line, std::regex(" {5,6}[0-9]{1,2} [0-9]\\.[0-9]{19} [0-9]\\.[0-9]{19}"))) << line;
    }
    EXPECT_EQ(l[17], kRule);
    EXPECT_EQ(l[18], "Obs Se alguns valores de Y forem omitidos é porque P(Y=y)<=1e-19 ou P(Y<=y)>=1-1e-19)");
}

TEST(ProbabilityCalculators, LargeBinomialTableAsksAndStartsAtFirstVisibleRow) {
    int asked = 0;
    auto no = binomialTable("2000", "0.5", '.', [&] { ++asked; return false; });
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(no.computed);
    EXPECT_TRUE(no.report.empty());
    auto yes = binomialTable("2000", "0.5", '.', [&] { ++asked; return true; });
    ASSERT_TRUE(yes.computed);
    auto l = linesOf(yes.report);
    std::istringstream first(l[6]);
    long y0; long double d0;
    first >> y0 >> d0;
    // R: min(which(dbinom(0:2000, 2000, .5) >= 1e-18)) - 1 = 808
    EXPECT_EQ(y0, 808);
    EXPECT_GE(d0, 1e-18L);
    EXPECT_EQ(binomialTable("1000001", "0.5", '.', nullptr).messages.size(), 1u);
    // The largest table lists only its visible rows. R: the probabilities of Binomial(1e6, 0.5)
    // reach 1e-18 from y = 495858 to y = 504142.
    auto big = binomialTable("1000000", "0.5", '.', [] { return true; });
    ASSERT_TRUE(big.computed);
    const auto rows = linesOf(big.report);
    ASSERT_EQ(rows.size(), 6u + (504142u - 495858u + 1u) + 2u);
    EXPECT_EQ(rows[6].substr(0, 7), " 495858");
    EXPECT_EQ(rows[rows.size() - 3].substr(0, 7), " 504142");
}

TEST(ProbabilityCalculators, PoissonTableEndsWhenTheDistributionReachesOne) {
    // R: dpois(0:25, 2.5), ppois(0:25, 2.5)
    const long double d[] = {0.082084998623898800L, 0.205212496559746993L, 0.256515620699683755L,
                             0.213763017249736481L, 0.133601885781085311L, 0.066800942890542628L,
                             0.027833726204392766L, 0.009940616501568847L, 0.003106442656740264L,
                             0.000862900737983407L, 0.000215725184495852L, 0.000049028451021784L,
                             0.000010214260629538L, 0.000001964280890296L, 0.000000350764444696L,
                             0.000000058460740783L, 0.000000009134490747L, 0.000000001343307463L,
                             0.000000000186570481L, 0.000000000024548747L, 0.000000000003068593L,
                             0.000000000000365309L, 0.000000000000041512L, 0.000000000000004512L,
                             0.000000000000000470L, 0.000000000000000047L};
    auto o = poissonTable("2.5", '.');
    ASSERT_TRUE(o.computed);
    auto l = linesOf(o.report);
    EXPECT_EQ(l[1], "Média (k) da Poisson:  2.500000000000000000");
    EXPECT_EQ(l[3], "      y            P(Y = y)          P(Y <= y)");
    ASSERT_GE(l.size(), 6u + 20u + 2u);
    const std::size_t rows = l.size() - 8;
    long double cum = 0;
    for (std::size_t y = 0; y < rows; ++y) {
        std::istringstream in(l[5 + y]);
        long yy; long double dd, ff;
        in >> yy >> dd >> ff;
        cum += d[y];
        EXPECT_EQ(yy, static_cast<long>(y));
        EXPECT_NEAR(dd, d[y], 1e-15L);
        EXPECT_NEAR(ff, cum, 1e-15L);
    }
    // The last row is where F reaches 1 (about y = 24 for this mean) or where nothing visible remains.
    EXPECT_GE(rows, 22u);
    EXPECT_LE(rows, 27u);
    EXPECT_EQ(l.back(), "Obs Se alguns valores de Y forem omitidos é porque P(Y=y)<=1e-19 ou P(Y<=y)>=1-1e-19)");
    // A large mean ends too (bounded) and an excessive one is refused with a message.
    EXPECT_TRUE(poissonTable("5000", '.').computed);
    // R: the probabilities of Poisson(1e6) reach 1e-18 from y = 991811 on.
    auto million = poissonTable("1000000", '.');
    ASSERT_TRUE(million.computed);
    EXPECT_EQ(linesOf(million.report)[5].substr(0, 7), " 991811");
    auto big = poissonTable("2000000", '.');
    EXPECT_FALSE(big.computed);
    EXPECT_EQ(big.messages.size(), 1u);
}
