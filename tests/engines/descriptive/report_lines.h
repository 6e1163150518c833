#pragma once
// Expected report texts for the descriptive tests: lines joined with CR LF, and numbers that come
// from approximations written as tolerance marks for reportMatches (see anova/golden_report.h).
#include "support/golden_report.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace quorel::test {

// The lines, each followed by CR LF.
inline std::string crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// A reference value right-aligned in w columns as the report prints it with d decimals, compared
// within the relative tolerance tol on top of the rounding to d decimals: the blanks before it,
// then the tolerance mark.
inline std::string near(long double reference, int w, int d, double tol = 1e-6) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.*Lf", d, reference);
    const int len = static_cast<int>(std::string(digits).size());
    const long double magnitude = reference < 0 ? -reference : reference;
    const double allowed = magnitude == 0 ? 0.5 * std::pow(10.0, -d) + tol
                                          : tol + 0.5 * std::pow(10.0, -d) / static_cast<double>(magnitude);
    char mark[96];
    std::snprintf(mark, sizeof mark, "{=%.17Lg~%.6g}", reference, allowed * 1.000001);
    return std::string(len < w ? static_cast<std::size_t>(w - len) : 0, ' ') + mark;
}

// Right-aligns a literal text in w columns.
inline std::string col(const std::string& text, int w) {
    return std::string(text.size() < static_cast<std::size_t>(w) ? w - text.size() : 0, ' ') + text;
}

// The message refusing a typed number no data file could hold.
inline std::string beyondFileRange(const std::string& field, const std::string& text) {
    return "Valor fora do alcance em \"" + field + "\": \"" + text +
           "\".\nUm arquivo de dados guarda zero ou números de módulo entre 4.9E-324 e 1.79769313486232E+308.";
}

inline std::string hyphens() { return std::string(80, '-'); }
inline std::string underscores(int n = 80) { return std::string(static_cast<std::size_t>(n), '_'); }

} // namespace quorel::test
