#pragma once
// Decimal text of a number known within an error bound: the exact decimal value of a doubled long
// double correctly rounded (halves to even), and of it only the digits the bound holds, those
// shown by every value the bound allows. The places beyond them are written as zeros, so a column
// keeps its layout and shows no digit that was not computed.
#include "numerics/doubled_extended.h"

#include <climits>
#include <string>

namespace quorel {

// A text and how many significant digits of it are held: kEveryDigit when every printed place
// is, otherwise the count of significant digits before the places written as zeros (0 when not
// even the first one is held: the text is then "-").
struct HeldText {
    static constexpr int kEveryDigit = INT_MAX;
    std::string text;
    int held = kEveryDigit;
    bool cut() const { return held != kEveryDigit; }
};

// hi + lo in fixed notation with d decimals (d >= 0), correctly rounded; a leading '-' for a
// negative value, as printf writes it. Not padded.
std::string fixedExact(const DoubledExtended& v, int d);

// Fixed notation with d decimals of a value whose absolute error is at most `error` (0: exact;
// NaN or infinite: nothing held). Not padded.
HeldText fixedHeld(const DoubledExtended& v, long double error, int d);

// Scientific notation in exactly w characters as fmtSci writes it (a blank or '-', one digit,
// '.', w - 9 digits, 'E', the exponent's sign and four digits), of the digits the error holds.
// A value none of whose digits is held is "-" right-aligned in w characters.
HeldText sciHeld(const DoubledExtended& v, long double error, int w);

} // namespace quorel
