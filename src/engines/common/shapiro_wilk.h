#pragma once
// The Shapiro-Wilk W test of normality by algorithm AS R94 (Royston 1995): the coefficients a(i),
// the statistic W of a sorted sample and its p-value.
#include <cstdint>

namespace quorel {

struct Matrizes;

namespace regression {

// What swilk computes.
enum SwilkMode : std::int32_t {
    SwilkComplete = 1,      // coefficients (unless init), W and its p-value
    SwilkCoefficients = 2,  // coefficients only
    SwilkProbability = 3,   // p-value of the W given in w only
};

// Fault codes left in ifault.
enum SwilkFault : std::int32_t {
    SwilkSound = 0,
    SwilkTooFew = 1,          // n1 < 3
    SwilkTooFewCoefficients = 3,  // n2 < n div 2
    SwilkN1AboveN = 4,        // n1 > n
    SwilkCensoredTooMuch = 5, // more than 80 percent censored
    SwilkZeroRange = 6,       // range of the sample below 1e-19
    SwilkNotSorted = 7,       // sample not in ascending order
};

// The message shown (once per call, through prompts()) when n > 5000; the work then goes on.
inline constexpr const char* kSwilkLargeSampleMessage = "O procedimento não é recomendado para n>5000";

// Shapiro-Wilk test on a sample sorted ascending.
//   x: x(1..n) at x[0..n-1] (not read in mode 3);
//   a: the coefficients a(1..n div 2) are written to a[0..n/2-1] (not touched in mode 3);
//   n: sample size; n1: uncensored observations (callers pass n); n2: n div 2;
//   init: true when a already holds the coefficients for this n (not changed here);
//   w: W (read in mode 3, else written); pw: P(W' < W) under normality; ifault: SwilkFault.
// A fault leaves pw = 1 and (except in mode 3) w = 1.
// This copy keeps the sample and the coefficients as 64-bit values: every value stored in a is
// rounded to double, as the arrays of the Shapiro-Wilk commands hold them. Arithmetic is 80-bit.
void swilk(bool init, const double* x, double* a, std::int32_t n, std::int32_t n1, std::int32_t n2,
           long double& w, long double& pw, std::int32_t& ifault, std::int32_t modo);

// The same routine with 80-bit storage: x(i) is X.M[i-1][0] and a(i) goes to X.M[i-1][1].
// X must have at least n rows and 2 columns (std::invalid_argument otherwise, except in mode 3,
// which reads neither column).
void swilk(bool init, Matrizes& X, std::int32_t n, std::int32_t n1, std::int32_t n2,
           long double& w, long double& pw, std::int32_t& ifault, std::int32_t modo);

} // namespace regression
} // namespace quorel
