#pragma once
// Number formats of reports. Reports always use '.' as the decimal mark, whatever the user's
// locale, their general-format numbers included; a dialog that shows a number in the user's
// locale passes the locale's separator to fmtGeneral.
#include <string>

namespace quorel {

static_assert(sizeof(long double) >= 10, "80-bit long double expected");

// An integer right-aligned in w characters (wider when it needs more).
std::string fmtInt(long long v, int w);
// Fixed notation, right-aligned in w characters with d decimals and '.', wider when needed.
std::string fmtFixed(long double v, int w, int d);
// fmtFixed showing at most `significant` significant digits: the value is rounded to them and the
// places beyond are written as zeros, so no digit is shown that the value does not hold
// (fmtFixedDigits(3020.182429101761132L, 0, 14, 17) is "3020.18242910176110").
std::string fmtFixedDigits(long double v, int w, int d, int significant);
// Fixed notation of the sum hi + lo, correctly rounded to d decimals: a number far from zero
// held as a reference value plus a small difference (a mean of data at 1e12, a value of 1e15 and
// its fraction) keeps the decimals that one long double, with its 19 significant digits, would
// round away.
std::string fmtFixedSum(long double hi, long double lo, int w, int d);
// A number of a report column of w characters with d decimals: fixed notation (fmtFixed) where
// that shows at least 4 significant digits, so from 10^(3 - d) on in magnitude (every value from
// 0.001 up in a 6-decimal column), and for zero; below, scientific notation (fmtSci) in the same w
// characters, or in d + 9 when that is wider, so that it shows at least the d + 1 significant
// digits the fixed layout shows for a value between 1 and 10, never 0.000000. Values in ordinary
// units print as fmtFixed prints them.
std::string fmtColumn(long double v, int w, int d);
// fmtColumn of the sum hi + lo, in fixed notation as fmtFixedSum writes it.
std::string fmtColumnSum(long double hi, long double lo, int w, int d);
// Scientific notation in exactly w characters: ' ' or '-', one digit, '.', w-9 digits, 'E',
// the exponent's sign and four exponent digits. 1.5e10 with w = 18 is " 1.500000000E+0010".
std::string fmtSci(long double v, int w);
// The shortest text with up to 15 significant digits, using the given decimal separator:
// fixed notation, or scientific for magnitudes below 1e-5 or from 1e15 on, with the exponent's
// sign and no leading zeros ("1.5E-7", "1E+20"). Not-a-number and infinities read "Nan", "+Inf",
// "-Inf".
std::string fmtGeneral(long double v, char decimalSeparator);
// The same with another number of significant digits (the calculators use 18).
std::string fmtGeneral(long double v, char decimalSeparator, int significantDigits);
// fmtGeneral with '.', as every report writes it.
std::string fmtGeneral(long double v);
// Pads on the left (right-aligns) or on the right to w characters counted in UTF-8 code points.
std::string padLeft(const std::string& s, int w);
std::string padRight(const std::string& s, int w);
// Parses a number typed into a dialog straight into long double: '.' or ',' as the decimal mark
// (at most one of them; "1.234,5" is refused, a grouping mark is never guessed), optional sign
// and exponent, surrounding blanks allowed. Returns false when the text does not convert. Every
// typed number goes through here.
bool parseTyped(const std::string& text, long double& value);
// parseTyped that also gives 1 - value worked out from the decimal text itself, so that a typed
// probability near 1 keeps the digits of its complement (0.999999999999 gives exactly the long
// double nearest 1e-12, not 1 minus the long double nearest 0.999999999999).
bool parseTypedComplement(const std::string& text, long double& value, long double& oneMinus);
// The same rules, read straight into a double (rounded once, from the decimal text), for values
// kept as doubles (the data table).
bool parseTyped(const std::string& text, double& value);
// Parses a whole number typed into a dialog: optional sign, decimal digits, surrounding blanks
// allowed before; false unless it fits a 32-bit signed integer.
bool parseTypedInteger(const std::string& text, long long& value);
// Rounds to the nearest whole number, halves to even.
long double roundHalfEven(long double v);
// Cuts a UTF-8 text to at most maxBytes bytes at a character boundary.
std::string cutUtf8(const std::string& s, std::size_t maxBytes);

} // namespace quorel
