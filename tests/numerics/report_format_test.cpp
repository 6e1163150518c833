#include "numerics/report_format.h"

#include <gtest/gtest.h>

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

TEST(ReportFormat, GeneralFormatUsesGivenSeparatorAnd15Digits) {
    EXPECT_EQ(fmtGeneral(1234.5678L, ','), "1234,5678");
    EXPECT_EQ(fmtGeneral(0.1L, '.'), "0.1");
    EXPECT_EQ(fmtGeneral(1.0L / 3.0L, '.'), "0.333333333333333");
    EXPECT_EQ(fmtGeneral(1e20L, '.'), "1E+20");
    EXPECT_EQ(fmtGeneral(-2.0L, '.'), "-2");
}

TEST(ReportFormat, TypedNumbersUseDotOnly) {
    long double v = 0;
    EXPECT_TRUE(parseTyped(" 0.05 ", v));
    EXPECT_DOUBLE_EQ(static_cast<double>(v), 0.05);
    EXPECT_TRUE(parseTyped("-1.5e3", v));
    EXPECT_DOUBLE_EQ(static_cast<double>(v), -1500.0);
    for (const char* bad : {"", "0,05", "abc", "1.2.3", "1e", "--1", "."}) EXPECT_FALSE(parseTyped(bad, v)) << bad;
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
