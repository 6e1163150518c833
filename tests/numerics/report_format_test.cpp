#include "numerics/report_format.h"

#include <cmath>
#include <gtest/gtest.h>
#include <clocale>
#include <limits>
#include <string>

using namespace quorel;

TEST(ReportFormat, FixedIntegerAndScientificColumns) {
    struct Case { std::string got, want; };
    const Case cases[] = {
        {fmtInt(42, 6), "    42"},
        {fmtInt(-7, 3), " -7"},
        {fmtInt(1234567, 3), "1234567"},              // wider when needed
        {fmtFixed(3.14159L, 10, 4), "    3.1416"},
        {fmtFixed(-0.5L, 8, 2), "   -0.50"},
        {fmtFixed(123456.789L, 5, 1), "123456.8"},
        {fmtFixed(2.5L, 4, 0), "   2"},               // exact half: the binary value decides, to even
        {fmtSci(1.5e10L, 18), " 1.500000000E+0010"},
        {fmtSci(-1.5e-10L, 18), "-1.500000000E-0010"},
        {fmtSci(0.0L, 14), " 0.00000E+0000"},
        {fmtSci(123.456L, 12), " 1.235E+0002"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// A value held as hi + lo (a reference far from zero and a small difference) is printed from the
// exact sum, where hi + lo in one long double would round away the last decimals (1e15 + 0.1 is
// 1e15 + 0.1000366 there). Expected texts: data/fixed_sum_oracle.py.
TEST(ReportFormat, FixedSumRoundsTheExactSum) {
    struct Case { std::string got, want; };
    const Case cases[] = {
        {fmtFixedSum(1e12L + 0.5L, 0x1p-40L, 0, 12), "1000000000000.500000000001"},
        {fmtFixedSum(1e15L, 0.1L, 0, 6), "1000000000000000.100000"},
        {fmtFixedSum(1e9L, -0x1p-45L, 0, 12), "1000000000.000000000000"},   // the carry into the whole part
        {fmtFixedSum(1e12L + 0.5L, 0x1p-60L, 0, 0), "1000000000001"},        // just above a half
        {fmtFixedSum(1e12L + 0.5L, -0x1p-60L, 0, 0), "1000000000000"},       // just below it
        {fmtFixedSum(-1e15L - 0.5L, -0.0625L, 0, 3), "-1000000000000000.562"},  // an exact half: to even
        {fmtFixedSum(-1e12L, 0.25L, 0, 2), "-999999999999.75"},
        {fmtFixedSum(0.75L, 0x1p-70L, 0, 19), "0.7500000000000000000"},
        {fmtFixedSum(1.5L, 0.0L, 8, 2), "    1.50"},
        {fmtFixedSum(1e15L, 0.1L, 26, 6), "   1000000000000000.100000"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(fmtFixedSum(std::numeric_limits<long double>::infinity(), 1, 5, 2), " +Inf");
}

TEST(ReportFormat, ScientificKeepsItsWidthAtTheEdges) {
    struct Case { std::string got, want; };
    const Case cases[] = {
        {fmtSci(9.9999999999L, 12), " 1.000E+0001"},   // rounding carries into the exponent
        {fmtSci(1e-4000L, 14), " 1.00000E-4000"},      // four exponent digits suffice for 80-bit values
        {fmtSci(2.0L, 9), " 2.E+0000"},                // no further digits: the '.' stays
        {fmtSci(-3.0L, 10), "-3.0E+0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.want);
        EXPECT_EQ(c.got.size(), c.want.size());
    }
}

TEST(ReportFormat, FixedFormatOfHugeValuesIsComplete) {
    const std::string s = fmtFixed(1e300L, 10, 2);
    EXPECT_EQ(s.size(), 301u + 3u);   // 301 digits, '.', 2 decimals
    EXPECT_EQ(s.substr(0, 2), "10");
    EXPECT_EQ(s.substr(s.size() - 3), ".00");
}

TEST(ReportFormat, GeneralFormatUsesGivenSeparatorAnd15Digits) {
    struct Case { long double v; char sep; const char* want; };
    const Case cases[] = {
        {1234.5678L, ',', "1234,5678"},
        {0.1L, '.', "0.1"},
        {1.0L / 3.0L, '.', "0.333333333333333"},
        {-2.0L, '.', "-2"},
        {0.0L, '.', "0"},
        {123456789012345.0L, '.', "123456789012345"},   // 15 digits stay fixed
        {1e15L, '.', "1E+15"},
        {1e20L, '.', "1E+20"},
        {-2.5e100L, ',', "-2,5E+100"},
        {1e-5L, '.', "0.00001"},                         // fixed down to 1e-5
        {1.234e-5L, '.', "0.00001234"},
        {1.5e-7L, ',', "1,5E-7"},                        // below 1e-5: scientific
        {99999.9999999999999L, '.', "100000"},           // rounded to 15 digits
        {2.0L / 3.0L * 1e-9L, '.', "6.66666666666667E-10"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmtGeneral(c.v, c.sep), c.want) << c.want;
    EXPECT_EQ(fmtGeneral(std::numeric_limits<long double>::quiet_NaN(), '.'), "Nan");
    EXPECT_EQ(fmtGeneral(-std::numeric_limits<long double>::infinity(), '.'), "-Inf");
}

TEST(ReportFormat, TypedNumbersTakeEitherDecimalMarkIntoLongDouble) {
    struct Case { const char* text; long double want; };
    const Case good[] = {
        {" 0.05 ", 0.05L}, {"0,05", 0.05L}, {"-1.5e3", -1500.0L}, {"1,96", 1.96L}, {"5,8", 5.8L},
        {"12,5E-1", 1.25L}, {",5", 0.5L}, {"3.", 3.0L},
        // Read to 64 bits, not through a double: the two differ in the last bits.
        {"0,999999999999", 0.999999999999L}, {"0.999999", 0.999999L},
    };
    for (const auto& c : good) {
        long double v = 0;
        ASSERT_TRUE(parseTyped(c.text, v)) << c.text;
        EXPECT_EQ(v, c.want) << c.text;
    }
    long double v = 0;
    for (const char* bad : {"", "abc", "1.2.3", "1,2,3", "1.234,5", "1,234.5", "1e", "--1", ".", ",", "1 000", "5,8x"})
        EXPECT_FALSE(parseTyped(bad, v)) << bad;
}

TEST(ReportFormat, TypedNumbersForADoubleAreRoundedOnceFromTheText) {
    // Just above the midpoint of 1 and the next double: rounded through long double it lands on
    // the midpoint and then on 1 (ties to even); from the text it is the next double (Python's
    // float() of the same text gives 1.0000000000000002).
    double v = 0;
    ASSERT_TRUE(parseTyped("1,00000000000000011102230246251565404236316680908203126", v));
    EXPECT_EQ(v, std::nextafter(1.0, 2.0));
    ASSERT_TRUE(parseTyped(" 45,2 ", v));
    EXPECT_EQ(v, 45.2);
    EXPECT_FALSE(parseTyped("1.234,5", v));
}

TEST(ReportFormat, TypedNumbersIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    long double a = 0, b = 0;
    EXPECT_TRUE(parseTyped("2.5", a));
    EXPECT_TRUE(parseTyped("2,5", b));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(a, 2.5L);
    EXPECT_EQ(b, 2.5L);
}

TEST(ReportFormat, ReportNumbersIgnoreTheProcessLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string general = fmtGeneral(14042.31L), fixed = fmtFixed(2.5L, 8, 3), sci = fmtSci(1.5e10L, 18);
    const std::string sum = fmtFixedSum(1e15L, 0.1L, 0, 6);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(general, "14042.31");
    EXPECT_EQ(fixed, "   2.500");
    EXPECT_EQ(sum, "1000000000000000.100000");
    EXPECT_EQ(sci, " 1.500000000E+0010");
}

TEST(ReportFormat, RoundingAndUtf8Cut) {
    EXPECT_EQ(roundHalfEven(2.5L), 2.0L);
    EXPECT_EQ(roundHalfEven(3.5L), 4.0L);
    EXPECT_EQ(roundHalfEven(-2.5L), -2.0L);
    EXPECT_EQ(roundHalfEven(2.6L), 3.0L);
    EXPECT_EQ(cutUtf8("açúcar", 3), "aç");     // 'ç' is two bytes
    EXPECT_EQ(cutUtf8("açúcar", 2), "a");      // never half a character
    EXPECT_EQ(cutUtf8("abc", 30), "abc");
    EXPECT_EQ(padLeft("ção", 5), "  ção");
}
