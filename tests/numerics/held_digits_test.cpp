// Decimal text of doubled values and of values known within an error bound.
#include "numerics/held_digits.h"

#include "numerics/doubled_arithmetic.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>

using namespace quorel;

namespace {

std::string printfFixed(long double v, int d) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%.*Lf", d, v);
    return buf;
}

} // namespace

// A single long double: the same text as printf, which rounds its exact binary value correctly.
TEST(HeldDigits, FixedExactOfALongDoubleIsPrintf) {
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-40, 40), places(0, 25);
    for (int i = 0; i < 3000; ++i) {
        const long double v = std::ldexp(static_cast<long double>(mantissa(gen)) + mantissa(gen) * 0x1p-53L, exponent(gen));
        const int d = places(gen);
        ASSERT_EQ(fixedExact(DoubledExtended(v), d), printfFixed(v, d)) << static_cast<double>(v) << " " << d;
    }
}

// The low part counts, and ties go to the even digit.
TEST(HeldDigits, FixedExactOfADoubledValue) {
    DoubledExtended one(1.0L);
    one += DoubledExtended(0x1p-70L);   // 1 + 8.47e-22
    EXPECT_EQ(fixedExact(one, 20), "1.00000000000000000000");
    EXPECT_EQ(fixedExact(one, 22), "1.0000000000000000000008");
    EXPECT_EQ(fixedExact(-one, 21), "-1.000000000000000000001");
    // 2^-12 = 0.000244140625 exactly: halves to even.
    EXPECT_EQ(fixedExact(DoubledExtended(0x1p-12L), 11), "0.00024414062");
    EXPECT_EQ(fixedExact(DoubledExtended(0x1p-12L), 10), "0.0002441406");
    EXPECT_EQ(fixedExact(DoubledExtended(0.5L), 0), "0");
    EXPECT_EQ(fixedExact(DoubledExtended(1.5L), 0), "2");
    // 1/3 to 35 places: the quotient of doubled values holds them.
    EXPECT_EQ(fixedExact(DoubledExtended(1.0L) / DoubledExtended(3.0L), 35), "0.33333333333333333333333333333333333");
    EXPECT_EQ(fixedExact(sqrt(DoubledExtended(2.0L)), 36), "1.414213562373095048801688724209698079");
}

TEST(HeldDigits, FixedKeepsOnlyTheDigitsTheBoundHolds) {
    struct Case {
        long double value, error;
        int decimals;
        const char* text;
        int held;
    };
    const Case cases[] = {
        {1.23456789L, 0, 8, "1.23456789", HeldText::kEveryDigit},
        {1.23456789L, 1e-12L, 8, "1.23456789", HeldText::kEveryDigit},
        {1.23456789L, 1e-5L, 8, "1.23460000", 5},
        // A value on a rounding edge: the bound straddles it, one place fewer is held.
        {0.125L, 1e-10L, 2, "0.10", 1},
        {-335477122.9276737736L, 3e-6L, 9, "-335477122.927700000", 13},
        // Whole places cut too; nothing held gives a dash.
        {123456.789L, 40, 3, "123000.000", 3},
        {5, 100, 2, "-", 0},
        // A zero both ends show, whatever their signs.
        {1e-9L, 1e-8L, 3, "0.000", HeldText::kEveryDigit},
    };
    for (const Case& c : cases) {
        const HeldText t = fixedHeld(DoubledExtended(c.value), c.error, c.decimals);
        EXPECT_EQ(t.text, c.text) << static_cast<double>(c.value);
        EXPECT_EQ(t.held, c.held) << static_cast<double>(c.value);
    }
    EXPECT_EQ(fixedHeld(DoubledExtended(1.0L), std::nanl(""), 2).text, "-");
}

TEST(HeldDigits, ScientificKeepsOnlyTheDigitsTheBoundHolds) {
    DoubledExtended big(45904780262283355475665.83L);
    EXPECT_EQ(sciHeld(big, 0, 15).text, " 4.590478E+0022");
    EXPECT_FALSE(sciHeld(big, 1e15L, 15).cut());
    EXPECT_TRUE(sciHeld(big, 1e17L, 15).cut());
    const HeldText cut = sciHeld(big, 1e18L, 15);
    EXPECT_EQ(cut.text, " 4.590000E+0022");
    EXPECT_EQ(cut.held, 3);
    EXPECT_EQ(sciHeld(DoubledExtended(-9.99999996L), 0, 15).text, "-1.000000E+0001");
    EXPECT_EQ(sciHeld(DoubledExtended(0.0L), 0, 15).text, " 0.000000E+0000");
    EXPECT_EQ(sciHeld(DoubledExtended(3e-12L), 0, 20).text, " 3.00000000000E-0012");
    // A bound that reaches past zero holds no digit.
    const HeldText none = sciHeld(DoubledExtended(1e-12L), 2e-12L, 15);
    EXPECT_EQ(none.text, "              -");
    EXPECT_EQ(none.held, 0);
}
