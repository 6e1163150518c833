/*
 * Builds a sample's class table and writes it as a report block. numberOfClasses picks k;
 * frequencyTable lays k joined classes of one width c, counts the values into them and finds the
 * modal class and the mode; writeFrequencyTable formats the table, widening columns through
 * columnWidth. The table reads n, range, standard deviation, minimum and maximum from the sample's
 * basic statistics.
 */
#include "engines/descriptive/frequency_distribution.h"

#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "numerics/typed_decimal.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorel::desc {

int numberOfClasses(ClassRule rule, long long n, long double range, long double sd, long double manual) {
    // Equal values leave no range to divide, so there is one class.
    if (range <= 0) return 1;
    const long double nn = static_cast<long double>(n);
    long double k = 1;
    switch (rule) {
    // Up to 100 values the count is sqrt(n), beyond that 5 log10(n): n = 50 gives 7.07, rounded to
    // 7; n = 1000 gives 15.
    case ClassRule::Empirical: k = roundHalfEven(n <= 100 ? std::sqrt(nn) : 5 * std::log10(nn)); break;
    case ClassRule::Scott: k = roundHalfEven(range * std::cbrt(nn) / (3.49L * sd)) + 1; break;
    case ClassRule::Manual: k = roundHalfEven(manual); break;
    }
    // Written as !(k >= 1) so that a NaN from the Scott rule, like any count below 1, falls back
    // to one class.
    if (!(k >= 1)) return 1;
    return static_cast<int>(std::min<long double>(k, kMaxClasses));
}

FrequencyTable frequencyTable(const std::vector<long double>& x, const BasicStatistics& s, ClassRule rule,
                              long double manual) {
    FrequencyTable t;
    t.rule = rule;
    const long double R = s.amplitude;
    t.k = numberOfClasses(rule, s.n, R, s.desvio_padrao, manual);
    const int k = t.k;
    // With k > 1 the range is spread over k - 1 steps, so the midpoints run from the minimum to
    // the maximum: min 10, max 20, k = 5 gives c = 2.5 and midpoints 10, 12.5, ..., 20.
    const long double c = k > 1 ? R / (k - 1) : (R > 0 ? 2.1L * R : 0.1L * s.minimo);
    t.classes.resize(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        FrequencyClass& cl = t.classes[static_cast<std::size_t>(i)];
        cl.amplitude_c = c;
        // Each lower limit is the previous upper limit, so the classes join without gaps.
        cl.LI = i == 0 ? s.minimo - c / 2 : t.classes[static_cast<std::size_t>(i - 1)].LS;
        cl.LS = cl.LI + c;
        cl.ponto_medio = (cl.LI + cl.LS) / 2;
    }
    // Each value counts in the class [LI, LS) that holds it as typed (a value on a limit opens the
    // next class, even where the limits computed in binary lie a rounding off it); with one class,
    // every value is in it.
    const ClassesIguais classes(s.minimo, s.maximo, k);
    std::vector<long long> counts(t.classes.size(), 0);
    for (long double v : x) ++counts[static_cast<std::size_t>(classes.classe(v))];
    for (std::size_t i = 0; i < counts.size(); ++i) t.classes[i].FO = static_cast<long double>(counts[i]);
    const long double n = static_cast<long double>(x.size());
    for (FrequencyClass& cl : t.classes) {
        cl.Fr = cl.FO / n;
        cl.Fr_perc = 100 * cl.Fr;
    }
    int m = 0;
    // The strict > keeps the first of several classes tied for the largest count.
    for (int i = 1; i < k; ++i)
        if (t.classes[static_cast<std::size_t>(i)].FO > t.classes[static_cast<std::size_t>(m)].FO) m = i;
    t.classe_moda = m;
    const auto& mc = t.classes[static_cast<std::size_t>(m)];
    // A modal class at either end lacks the neighbour the interpolation needs, so its midpoint is
    // the mode.
    if (m == 0 || m == k - 1) {
        t.moda = mc.ponto_medio;
    } else {
        t.delta1 = mc.FO - t.classes[static_cast<std::size_t>(m - 1)].FO;
        t.delta2 = mc.FO - t.classes[static_cast<std::size_t>(m + 1)].FO;
        // The mode leans toward the larger neighbour: counts 3, 8, 5 give delta1 5, delta2 3 and
        // LI + 5c/8. Since the modal class is the first of the largest, delta1 > 0 and the sum is
        // never zero.
        t.moda = mc.LI + c * t.delta1 / (t.delta1 + t.delta2);
    }
    return t;
}

int columnWidth(const std::vector<std::string>& texts, int usual, int gap) {
    int w = usual;
    // With usual width 20 and gap 1, texts up to 19 characters keep the width at 20; a
    // 25-character text makes it 26.
    for (const std::string& t : texts) w = std::max(w, static_cast<int>(t.size()) + gap);
    return w;
}

void writeFrequencyTable(ReportSink& out, const FrequencyTable& t, int nd) {
    const std::string rule = reportRule();
    out.append(rule + "\r\n\r\n      Distribuição de freqüências       \r\n\r\n" + rule + "\r\n\r\n");
    out.line("Número de classes:             " + fmtInt(t.k, 30));
    out.line(t.rule == ClassRule::Empirical ? "Método empírico                    "
             : t.rule == ClassRule::Scott   ? "Método de Scott (1974) - biometrics"
                                            : "Determinação empírica ");
    out.line("Moda =                         " + fmtFixed(t.moda, 30, nd));
    out.line("Obs. Em distribuições multimodais apenas uma moda é calculada!");
    // Every class has the same width, so the first class's width stands for all of them.
    const long double c = t.classes.empty() ? 0 : t.classes.front().amplitude_c;
    out.line("amplitude de classe  (c)  =    " + fmtFixed(c, 30, nd));

    // The columns' texts, then their widths.
    std::vector<std::string> lo, hi, mid, fo, fr;
    for (const FrequencyClass& cl : t.classes) {
        lo.push_back(fmtFixed(cl.LI, 0, nd));
        hi.push_back(fmtFixed(cl.LS, 0, nd));
        mid.push_back(fmtFixed(cl.ponto_medio, 0, nd));
        fo.push_back(fmtFixed(cl.FO, 0, 0));
        fr.push_back(fmtFixed(cl.Fr, 0, nd));
    }
    // The limits follow "[" and "; ": a blank before them is not needed.
    const int wLo = columnWidth(lo, 18, 0), wHi = columnWidth(hi, 18, 0), wMid = columnWidth(mid, 20, 1),
              wFo = columnWidth(fo, 13, 1), wFr = columnWidth(fr, 15, 1);
    const auto blanks = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
    // The total growth of the columns beyond their usual widths; the rules and the heading's gaps
    // grow by the same amount.
    const int extra = wLo - 18 + wHi - 18 + wMid - 20 + wFo - 13 + wFr - 15;
    const std::string ruleB(static_cast<std::size_t>(88 + extra), '-');
    out.line(ruleB);
    out.line("        Classes (i)" + blanks(26 + wLo - 18 + wHi - 18 + wMid - 20) + "Ponto médio X(i)" +
             blanks(7 + wFo - 13) + "FO(i)" + blanks(9 + wFr - 15) + "Fr(i)");
    out.line(ruleB);
    for (std::size_t i = 0; i < t.classes.size(); ++i)
        out.line("[" + padLeft(lo[i], wLo) + "; " + padLeft(hi[i], wHi) + ")" + padLeft(mid[i], wMid) +
                 padLeft(fo[i], wFo) + padLeft(fr[i], wFr));
    out.append(ruleB + "\r\n\r\n");
}

} // namespace quorel::desc
