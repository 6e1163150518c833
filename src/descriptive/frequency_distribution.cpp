/*
 * Builds a class-based frequency table from a sample and its summary statistics, and writes that
 * table as a plain-text report. numberOfClasses picks the class count k from the chosen rule.
 * frequencyTable then lays out k equal-width classes starting half a width below the minimum,
 * counts each value into one class, and derives relative frequencies and a grouped mode.
 * writeFrequencyTable prints the finished table through a ReportSink and reads only the table's
 * fields.
 */
#include "descriptive/frequency_distribution.h"

#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorel::desc {

// The result is always between 1 and kMaxClasses. For example, Empirical with n 50 gives sqrt(50)
// ≈ 7.07, which rounds to 7, and with n 1000 it gives 5·log10(1000) = 15. Scott with range 10, n
// 27 and sd 2 gives 10·3/6.98 ≈ 4.3, which rounds to 4, plus 1 makes 5.
int numberOfClasses(ClassRule rule, long long n, long double range, long double sd, long double manual) {
    // A range of zero (all values equal) returns one class before any formula runs, so Scott never
    // divides a zero range.
    if (range <= 0) return 1;
    const long double nn = static_cast<long double>(n);
    long double k = 1;
    switch (rule) {
    case ClassRule::Empirical: k = roundHalfEven(n <= 100 ? std::sqrt(nn) : 5 * std::log10(nn)); break;
    case ClassRule::Scott: k = roundHalfEven(range * std::cbrt(nn) / (3.49L * sd)) + 1; break;
    case ClassRule::Manual: k = roundHalfEven(manual); break;
    }
    // The negated test also sends a NaN k to 1, along with zero and negative counts.
    if (!(k >= 1)) return 1;
    // Capping before the cast keeps a very large k within int.
    return static_cast<int>(std::min<long double>(k, kMaxClasses));
}

FrequencyTable frequencyTable(const std::vector<long double>& x, const BasicStatistics& s, ClassRule rule,
                              long double manual) {
    FrequencyTable t;
    t.rule = rule;
    const long double R = s.amplitude;
    t.k = numberOfClasses(rule, s.n, R, s.desvio_padrao, manual);
    const int k = t.k;
    // With k > 1 the k classes span R + c, so the first class is centred on the minimum and the
    // last on the maximum. For example, min 10, max 30, k 5 gives c 5 and classes [7.5, 12.5) …
    // [27.5, 32.5) with midpoints 10 … 30.
    const long double c = k > 1 ? R / (k - 1) : (R > 0 ? 2.1L * R : 0.1L * s.minimo);
    t.classes.resize(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        FrequencyClass& cl = t.classes[static_cast<std::size_t>(i)];
        cl.amplitude_c = c;
        // Each lower limit copies the previous upper limit, so neighbouring classes share exactly
        // the same boundary.
        cl.LI = i == 0 ? s.minimo - c / 2 : t.classes[static_cast<std::size_t>(i - 1)].LS;
        cl.LS = cl.LI + c;
        cl.ponto_medio = (cl.LI + cl.LS) / 2;
    }
    // Each value counts in the first class whose upper limit is above it, the last class at most:
    // the class a forward pass over the sorted values reaches.
    std::vector<long double> upper;
    // Only the k−1 inner boundaries go in. Values at or beyond the last upper limit therefore
    // still land in the last class, and values below the first lower limit land in class 0.
    for (std::size_t i = 0; i + 1 < t.classes.size(); ++i) upper.push_back(t.classes[i].LS);
    std::vector<long long> counts(t.classes.size(), 0);
    // upper_bound finds the first boundary strictly above v, so a value on a boundary counts in
    // the class above. With boundaries 12.5, 17.5, …, the value 12.5 goes to index 1.
    for (long double v : x) ++counts[static_cast<std::size_t>(std::upper_bound(upper.begin(), upper.end(), v) - upper.begin())];
    for (std::size_t i = 0; i < counts.size(); ++i) t.classes[i].FO = static_cast<long double>(counts[i]);
    const long double n = static_cast<long double>(x.size());
    for (FrequencyClass& cl : t.classes) {
        cl.Fr = cl.FO / n;
        cl.Fr_perc = 100 * cl.Fr;
    }
    // The strict > keeps the first class with the top count, so ties go to the earlier class.
    int m = 0;
    for (int i = 1; i < k; ++i)
        if (t.classes[static_cast<std::size_t>(i)].FO > t.classes[static_cast<std::size_t>(m)].FO) m = i;
    t.classe_moda = m;
    const auto& mc = t.classes[static_cast<std::size_t>(m)];
    // An end class has no neighbour on one side, so its midpoint is taken as the mode.
    if (m == 0 || m == k - 1) {
        t.moda = mc.ponto_medio;
    } else {
        t.delta1 = mc.FO - t.classes[static_cast<std::size_t>(m - 1)].FO;
        t.delta2 = mc.FO - t.classes[static_cast<std::size_t>(m + 1)].FO;
        // m is the first class with the top count, so delta1 > 0 and delta2 ≥ 0, and the divisor
        // is positive. For example, counts 3, 8, 5 with LI 12.5 and c 5 give 12.5 + 5·5/8 =
        // 15.625.
        t.moda = mc.LI + c * t.delta1 / (t.delta1 + t.delta2);
    }
    return t;
}

// nd sets the decimals for every fixed-point column except FO, which prints with none. Lines end
// in CR LF.
void writeFrequencyTable(ReportSink& out, const FrequencyTable& t, int nd) {
    const std::string rule = reportRule(), ruleB(88, '-');
    out.append(rule + "\r\n\r\n      Distribuição de freqüências       \r\n\r\n" + rule + "\r\n\r\n");
    out.line("Número de classes:             " + fmtInt(t.k, 30));
    // The last caption covers ClassRule::Manual.
    out.line(t.rule == ClassRule::Empirical ? "Método empírico                    "
             : t.rule == ClassRule::Scott   ? "Método de Scott (1974) - biometrics"
                                            : "Determinação empírica ");
    out.line("Moda =                         " + fmtFixed(t.moda, 30, nd));
    out.line("Obs. Em distribuições multimodais apenas uma moda é calculada!");
    // Every class shares one width, so the first class supplies it. An empty class list shows 0.
    const long double c = t.classes.empty() ? 0 : t.classes.front().amplitude_c;
    out.line("amplitude de classe  (c)  =    " + fmtFixed(c, 30, nd));
    out.line(ruleB);
    out.line("        Classes (i)                          Ponto médio X(i)       FO(i)         Fr(i)");
    out.line(ruleB);
    for (const FrequencyClass& cl : t.classes)
        out.line("[" + fmtFixed(cl.LI, 18, nd) + "; " + fmtFixed(cl.LS, 18, nd) + ")" + fmtFixed(cl.ponto_medio, 20, nd) +
                 fmtFixed(cl.FO, 13, 0) + fmtFixed(cl.Fr, 15, nd));
    out.append(ruleB + "\r\n\r\n");
}

} // namespace quorel::desc
