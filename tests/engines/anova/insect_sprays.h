#pragma once
// InsectSprays (R datasets): counts of insects under six sprays, twelve plots each, in R's order.
// The means of C, E and D (25/12, 7/2, 59/12) are equally spaced, so the two cuts of {C, E, D}
// have the same between-group sum of squares: the case of a tie in the Scott-Knott split.
#include <string>
#include <utility>
#include <vector>

namespace quorel::test {

inline const std::vector<std::pair<std::string, std::vector<double>>>& insectSprays() {
    static const std::vector<std::pair<std::string, std::vector<double>>> dados = {
        {"A", {10, 7, 20, 14, 14, 12, 10, 23, 17, 20, 14, 13}}, {"B", {11, 17, 21, 11, 16, 14, 17, 17, 19, 21, 7, 13}},
        {"C", {0, 1, 7, 2, 3, 1, 2, 1, 3, 0, 1, 4}},            {"D", {3, 5, 12, 6, 4, 3, 5, 5, 5, 5, 2, 4}},
        {"E", {3, 5, 3, 5, 3, 6, 1, 1, 3, 2, 6, 4}},            {"F", {11, 9, 15, 22, 15, 16, 13, 10, 26, 26, 24, 13}},
    };
    return dados;
}

} // namespace quorel::test
