#pragma once
// Arithmetic on typed numbers as the decimals the user wrote, before any rounding to binary: a
// difference of two numbers far from zero (1000000000000000.1 - 1e15) keeps the digits that
// rounding each of them to a long double first would lose. The texts are those parseTyped
// accepts ('.' or ',' as the decimal mark, optional sign and exponent, surrounding blanks).
#include <string>

namespace quorel {

// a - b - c for three typed reals (an empty or blank c is 0), formed on their decimal digits and
// rounded once: 1000000000000000.1 - 1e15 is 0.1, though no long double holds the first of them.
long double typedDifference(const std::string& a, const std::string& b, const std::string& c = "0");

// What the decimal digits of a typed real hold beyond `rounded`, the long double it was read as,
// rounded once: 1000000000000000.1 read as 1e15 + 0.0999756 leaves 0.0000244.
long double typedRest(const std::string& text, long double rounded);

// A typed real written as reports and dialogs write numbers, rounded once from its decimal digits
// (half to even) to `decimals` decimals and at most `significant` significant digits, the places
// beyond written as zeros: fixed notation ("0.62914480588994" for 0.6291448058899450 with 14
// decimals, where the long double read, a little above the tie, would print ...995), or from 1e301
// on scientific notation as fmtGeneral writes it ("1.5E+310"). '.' as the decimal mark; empty when
// the text is not a number parseTyped reads.
std::string typedRounded(const std::string& text, int decimals, int significant);

} // namespace quorel
