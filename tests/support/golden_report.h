#pragma once
// Comparison of a report with a golden text in which numbers that come from approximations
// (quantiles, probabilities) are written as {=value~tolerance}: the report must hold, at that place,
// a number within the relative tolerance of value (absolute when value is 0). Everything else must
// match byte for byte. Golden texts are written with "\n" line ends, "<rule>" for a line of 80
// dashes and a '|' closing a line whose trailing blanks matter; golden() turns them into the
// report's form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace quorel::test {

inline std::string golden(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    const std::string rule = "<rule>";
    while (i < text.size()) {
        if (text.compare(i, rule.size(), rule) == 0) {
            out.append(80, '-');
            i += rule.size();
        } else if (text[i] == '|' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i++];
        }
    }
    return out;
}

inline std::string showPlace(const std::string& s, std::size_t at) {
    const std::size_t from = at < 60 ? 0 : at - 60;
    return "..." + s.substr(from, at - from) + "[HERE]" + s.substr(at, 40) + "...";
}

inline ::testing::AssertionResult reportMatches(const std::string& actual, const std::string& expected) {
    std::size_t a = 0, e = 0;
    while (e < expected.size()) {
        if (expected.compare(e, 2, "{=") == 0) {
            const std::size_t close = expected.find('}', e);
            const std::size_t tilde = expected.find('~', e);
            const long double want = std::strtold(expected.substr(e + 2, tilde - e - 2).c_str(), nullptr);
            const long double tol = std::strtold(expected.substr(tilde + 1, close - tilde - 1).c_str(), nullptr);
            std::size_t end = a;
            while (end < actual.size() && std::string("0123456789.-+eE").find(actual[end]) != std::string::npos) ++end;
            if (end == a)
                return ::testing::AssertionFailure() << "number expected at " << showPlace(actual, a);
            const long double got = std::strtold(actual.substr(a, end - a).c_str(), nullptr);
            const long double allowed = want == 0 ? tol : tol * std::fabs(want);
            if (!(std::fabs(got - want) <= allowed))
                return ::testing::AssertionFailure() << "number " << static_cast<double>(got) << " differs from "
                                                     << static_cast<double>(want) << " by more than "
                                                     << static_cast<double>(allowed) << " at "
                                                     << showPlace(actual, a);
            a = end;
            e = close + 1;
            continue;
        }
        if (a >= actual.size() || actual[a] != expected[e])
            return ::testing::AssertionFailure() << "text differs at byte " << a << ": " << showPlace(actual, a)
                                                 << "\nexpected: " << showPlace(expected, e);
        ++a;
        ++e;
    }
    if (a != actual.size())
        return ::testing::AssertionFailure() << "report goes on: " << showPlace(actual, a);
    return ::testing::AssertionSuccess();
}

} // namespace quorel::test
