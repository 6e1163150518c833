#pragma once
// Numbers read back from a report: the fields of a line, and whether a printed number is an exact
// value to half a unit of its last printed digit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace quorel::anova::test {

// The whitespace-separated fields of the report line that starts with `label`.
inline std::vector<std::string> fields(const std::string& report, const std::string& label) {
    const std::size_t at = report.find("\r\n" + label);
    if (at == std::string::npos) return {};
    std::istringstream s(report.substr(at + 2 + label.size(), report.find("\r\n", at + 2) - at - 2 - label.size()));
    std::vector<std::string> out;
    for (std::string w; s >> w;) out.push_back(w);
    return out;
}

// The printed number is the exact value to half a unit of its last digit (fixed or scientific).
inline ::testing::AssertionResult printedExactly(const std::string& printed, const char* exact) {
    const long double p = std::strtold(printed.c_str(), nullptr), x = std::strtold(exact, nullptr);
    const std::size_t dot = printed.find('.'), e = printed.find('E');
    const int decimals = static_cast<int>((e == std::string::npos ? printed.size() : e) - dot - 1);
    const int exponent = e == std::string::npos ? 0 : std::stoi(printed.substr(e + 1));
    const long double half = 0.5L * std::pow(10.0L, static_cast<long double>(exponent - decimals));
    if (dot != std::string::npos && std::fabs(p - x) <= half * (1 + 1e-9L)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << printed << " is not " << exact << " to half a unit of its last digit";
}

} // namespace quorel::anova::test
