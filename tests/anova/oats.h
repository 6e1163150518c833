#pragma once
// oats (R package MASS): yields Y of three varieties V on the whole plots of six blocks B, with four
// levels of nitrogen N (cwt/acre) on the subplots, 72 rows in R's order (B, then V, then N).
#include "anova_fixture.h"

#include <vector>

namespace quorel::anova::test {

struct Oat {
    const char *b, *v;
    double n, y;
};

inline const std::vector<Oat>& oatsRows() {
    static const std::vector<Oat> rows = {
        {"I", "Victory", 0, 111}, {"I", "Victory", 0.2, 130}, {"I", "Victory", 0.4, 157}, {"I", "Victory", 0.6, 174},
        {"I", "Golden.rain", 0, 117}, {"I", "Golden.rain", 0.2, 114}, {"I", "Golden.rain", 0.4, 161}, {"I", "Golden.rain", 0.6, 141},
        {"I", "Marvellous", 0, 105}, {"I", "Marvellous", 0.2, 140}, {"I", "Marvellous", 0.4, 118}, {"I", "Marvellous", 0.6, 156},
        {"II", "Victory", 0, 61}, {"II", "Victory", 0.2, 91}, {"II", "Victory", 0.4, 97}, {"II", "Victory", 0.6, 100},
        {"II", "Golden.rain", 0, 70}, {"II", "Golden.rain", 0.2, 108}, {"II", "Golden.rain", 0.4, 126}, {"II", "Golden.rain", 0.6, 149},
        {"II", "Marvellous", 0, 96}, {"II", "Marvellous", 0.2, 124}, {"II", "Marvellous", 0.4, 121}, {"II", "Marvellous", 0.6, 144},
        {"III", "Victory", 0, 68}, {"III", "Victory", 0.2, 64}, {"III", "Victory", 0.4, 112}, {"III", "Victory", 0.6, 86},
        {"III", "Golden.rain", 0, 60}, {"III", "Golden.rain", 0.2, 102}, {"III", "Golden.rain", 0.4, 89}, {"III", "Golden.rain", 0.6, 96},
        {"III", "Marvellous", 0, 89}, {"III", "Marvellous", 0.2, 129}, {"III", "Marvellous", 0.4, 132}, {"III", "Marvellous", 0.6, 124},
        {"IV", "Victory", 0, 74}, {"IV", "Victory", 0.2, 89}, {"IV", "Victory", 0.4, 81}, {"IV", "Victory", 0.6, 122},
        {"IV", "Golden.rain", 0, 64}, {"IV", "Golden.rain", 0.2, 103}, {"IV", "Golden.rain", 0.4, 132}, {"IV", "Golden.rain", 0.6, 133},
        {"IV", "Marvellous", 0, 70}, {"IV", "Marvellous", 0.2, 89}, {"IV", "Marvellous", 0.4, 104}, {"IV", "Marvellous", 0.6, 117},
        {"V", "Victory", 0, 62}, {"V", "Victory", 0.2, 90}, {"V", "Victory", 0.4, 100}, {"V", "Victory", 0.6, 116},
        {"V", "Golden.rain", 0, 80}, {"V", "Golden.rain", 0.2, 82}, {"V", "Golden.rain", 0.4, 94}, {"V", "Golden.rain", 0.6, 126},
        {"V", "Marvellous", 0, 63}, {"V", "Marvellous", 0.2, 70}, {"V", "Marvellous", 0.4, 109}, {"V", "Marvellous", 0.6, 99},
        {"VI", "Victory", 0, 53}, {"VI", "Victory", 0.2, 74}, {"VI", "Victory", 0.4, 118}, {"VI", "Victory", 0.6, 113},
        {"VI", "Golden.rain", 0, 89}, {"VI", "Golden.rain", 0.2, 82}, {"VI", "Golden.rain", 0.4, 86}, {"VI", "Golden.rain", 0.6, 104},
        {"VI", "Marvellous", 0, 97}, {"VI", "Marvellous", 0.2, 99}, {"VI", "Marvellous", 0.4, 119}, {"VI", "Marvellous", 0.6, 121}};
    return rows;
}

// The split plot B, V, erro=B*V, N, V*N on the rows r (from 1) for which keep(r, row), the yields
// times `scale`, with the regression on N (line 4) on the given terms ({count, codes...}).
template <class Keep>
void oatsSplitPlot(AnovaFixture& fx, Keep keep, const std::vector<int>& regression, double scale = 1) {
    std::vector<std::vector<Value>> rows;
    for (std::size_t r = 1; r <= oatsRows().size(); ++r) {
        const Oat& o = oatsRows()[r - 1];
        if (keep(static_cast<int>(r), o)) rows.push_back({QString(o.b), QString(o.v), o.n, o.y * scale});
    }
    fillTable(fx.table, {{"B", KindText}, {"V", KindText}, {"N", KindNumber}, {"Y", KindNumber}}, rows);
    setModel(fx.st, {"B", "V", "erro=B*V", "N", "V*N"});
    setResponses(fx.st, {{"Y", {}}});
    fx.st.Opcao_FV[4][0] = 1;
    fx.st.Opcao_FV[4][1] = TestRegression;
    for (std::size_t k = 0; k < regression.size(); ++k) fx.st.Mod_Reg[4][1][k] = static_cast<std::uint8_t>(regression[k]);
}

} // namespace quorel::anova::test
