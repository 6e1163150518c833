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

} // namespace quorel
