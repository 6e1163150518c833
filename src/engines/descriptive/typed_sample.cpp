/*
 * Turns typed texts into a numeric sample, a Scott-rule frequency table and thirteen statistics,
 * and writes them as one report. describeTypedSample parses the texts and takes the moments from
 * basicStatistics. It then builds k equal-width classes; when the values spread, the first
 * midpoint falls on the minimum and the last on the maximum. It counts the values into those
 * classes, interpolates the median and mode from the counts and hands everything to writeReport.
 * typedSampleClasses keeps one table that lasts for the whole program run, and chartPoints turns a
 * class table into the chart's points.
 */
#include "engines/descriptive/typed_sample.h"

#include "engines/descriptive/basic_statistics.h"
#include "engines/descriptive/frequency_distribution.h"
#include "engines/descriptive/summary_statistics.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "numerics/typed_decimal.h"

#include <cmath>

namespace quorel::desc {

// A function-local static is built on the first call and returned on every later call, so what one
// sample stores here stays until another overwrites it.
ClassTable& typedSampleClasses() {
    static ClassTable table;
    return table;
}

std::vector<ChartPoint> chartPoints(const ClassTable& table) {
    std::vector<ChartPoint> points;
    if (table.classes.empty()) return points;
    auto add = [&](long double x, long double y) { points.push_back({x, y, fmtFixed(x, 6, x <= 100 ? 2 : 0)}); };
    // The zero-height points one width beyond each end bring the polygon down to the axis.
    // Midpoints 2 and 4 with width 2 give extra points at 0 and 6.
    add(table.classes.front().midpoint - table.width, 0);
    for (const SampleClass& c : table.classes) add(c.midpoint, c.frequency);
    add(table.classes.back().midpoint + table.width, 0);
    return points;
}

std::string tooFewValuesMessage() {
    return "O  valor  deve  n  ser  >  1.  Seu  arquivo\nprovavelmente não está digitado devidamente!";
}

namespace {

// Number of classes by Scott's rule, at most kMaxSampleClasses.
int scottClasses(long double range, long double s, long long n) {
    // A zero, negative or NaN standard deviation gives 2 classes. With all values equal, the range
    // is 0 and the caller then falls back to one class.
    if (!(s > 0)) return 2;
    // k = round(1 + range·n^(1/3) / (3.49·s)), with the cube root taken as exp(ln n / 3). For n =
    // 8, range 10 and s = 2, this is 1 + 20/6.98 ≈ 3.87, so 4 classes.
    const long double k = roundHalfEven(1 + range * std::exp(std::log(static_cast<long double>(n)) / 3) / (3.49L * s));
    // The negated test also caps an infinite or NaN k.
    if (!(k < kMaxSampleClasses)) return kMaxSampleClasses;
    return static_cast<int>(k);
}

void writeReport(ReportSink& out, const std::vector<long double>& x, const ClassTable& table,
                 const SampleStatistics& st) {
    const std::string rule = underscoreRule();
    out.line(underscoreRule(79));
    out.line("                Amostra original ");
    out.line(rule);
    std::string row;
    for (std::size_t i = 0; i < x.size(); ++i) {
        row += " " + fmtFixed(x[i], 18, 8);
        // Four values go on each line, and the last, shorter line is still written.
        if (i % 4 == 3 || i + 1 == x.size()) {
            out.line(row);
            row.clear();
        }
    }
    out.line(rule);
    out.line("              distribuição de frequências - Critério de Scott(1974)");
    out.line(rule);
    // A column whose numbers need more than 15 characters (large values) widens to hold them, one
    // blank apart from the column before, and its heading moves with it.
    std::vector<std::string> lo, hi, mid, fo, fr;
    for (const SampleClass& c : table.classes) {
        lo.push_back(fmtFixed(c.lower, 0, 5));
        hi.push_back(fmtFixed(c.upper, 0, 5));
        mid.push_back(fmtFixed(c.midpoint, 0, 5));
        fo.push_back(fmtFixed(c.frequency, 0, 5));
        fr.push_back(fmtFixed(c.relative, 0, 5));
    }
    const int wLo = columnWidth(lo, 15, 0), wHi = columnWidth(hi, 15, 0), wMid = columnWidth(mid, 15, 1),
              wFo = columnWidth(fo, 15, 1), wFr = columnWidth(fr, 15, 1);
    const auto blanks = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
    out.line(blanks(13 + wLo - 15) + "LI" + blanks(18 + wHi - 15) + "LS" + blanks(4 + wMid - 15) + "Ponto Médio" +
             blanks(12 + wFo - 15) + "FOi" + blanks(11 + wFr - 15) + "Fri");
    out.line(rule);
    for (std::size_t i = 0; i < table.classes.size(); ++i)
        out.line(padLeft(lo[i], wLo) + " |---" + padLeft(hi[i], wHi) + padLeft(mid[i], wMid) + padLeft(fo[i], wFo) +
                 padLeft(fr[i], wFr));
    out.line(rule);
    out.line();
    out.line();
    out.line(rule);
    out.line("      Estatísticas descritivas ");
    out.line(rule);
    out.line("n:                    " + fmtInt(st.n, 18));
    const std::pair<const char*, long double> rows[] = {
        {"Média:                ", st.mean},     {"Variância:            ", st.variance},
        {"Desvio padrão:        ", st.stdDev},   {"Coeficiente variação: ", st.cv},
        {"Erro padrão da média: ", st.stdError}, {"Coef. de assimetria:  ", st.skewness},
        {"Coef. de Curtose:     ", st.kurtosis}, {"Mínimo:               ", st.minimum},
        {"Máximo:               ", st.maximum},  {"Amplitude total:      ", st.range},
        {"Mediana:              ", st.median},   {"Moda:                 ", st.mode}};
    for (const auto& [label, v] : rows) out.line(label + fmtFixed(v, 18, 6));
    out.line(rule);
}

} // namespace

bool describeTypedSample(const std::vector<std::string>& values, ReportSink& out, ClassTable& table,
                         SampleStatistics* statsOut) {
    // Only finite numbers are values; anything else is missing and left out.
    std::vector<long double> x;
    x.reserve(values.size());
    for (const std::string& text : values) {
        long double v = 0;
        if (parseReal(text, v) && std::isfinite(v)) x.push_back(v);
    }
    const long long n = static_cast<long long>(x.size());
    if (n < 2) return false;

    // Moments about the mean, as the descriptive statistics of a data file form them.
    const BasicStatistics b = basicStatistics(x);
    SampleStatistics st;
    st.n = n;
    st.minimum = b.minimo;
    st.maximum = b.maximo;
    const long double N = static_cast<long double>(n);
    st.mean = b.media;
    st.variance = b.variancia;
    st.stdDev = b.desvio_padrao;
    st.cv = b.cv;
    st.stdError = b.erro_padrao;
    st.skewness = b.assim_beta;
    st.kurtosis = b.curt_beta;
    st.range = b.amplitude;

    // Classes.
    int k = scottClasses(st.range, st.stdDev, n);
    // c = range/(k − 1), and the first lower limit is min − c/2, so the last midpoint lands on the
    // maximum. Range 9 with k = 4 gives c = 3 and midpoints min, min+3, min+6 and min+9.
    long double c = st.range / (k - 1);
    // Equal values give c = 0. They are then put in a single class of width 0.01 centred on the
    // value, not in classes of zero width.
    if (c == 0) {
        k = 1;
        c = 0.01L;
    }
    table.width = c;
    table.classes.assign(static_cast<std::size_t>(k), SampleClass{});
    long double li = st.minimum - 0.5L * c;
    for (SampleClass& cl : table.classes) {
        cl.lower = li;
        cl.upper = li + c;
        cl.midpoint = 0.5L * cl.upper + 0.5L * cl.lower;
        li = cl.upper;
    }
    // Each value in the class [LI, LS) that holds it as typed: 6.1 on the limit 5.2 + 1.5 * 0.6
    // opens the third class, though the limit computed in binary lies above the 6.1 stored.
    const ClassesIguais classes(st.minimum, st.maximum, k);
    for (long double v : x) table.classes[static_cast<std::size_t>(classes.classe(v))].frequency += 1;

    // Median and mode classes.
    long double cum = 0, highest = 0, d1 = 0, d2 = 0;
    int medianClass = -1, modeClass = 0;
    for (int j = 0; j < k; ++j) {
        SampleClass& cl = table.classes[static_cast<std::size_t>(j)];
        if (medianClass < 0) {
            // The median class is the first one whose cumulative count passes N/2, and cum stops
            // at the count before it. For N = 10 with counts 2, 5, 3, class 0 leaves cum at 2 and
            // class 1 reaches 7 > 5, so class 1 is the median class with cum 2.
            if (cum <= N / 2 && cum + cl.frequency > N / 2)
                medianClass = j;
            else
                cum += cl.frequency;
        }
        // The strict > keeps the first of several equally high classes. The final mode class has
        // the highest count and no equal class before it, so d1 > 0 and d2 ≥ 0, and their sum is
        // never zero.
        if (cl.frequency > highest) {
            highest = cl.frequency;
            modeClass = j;
            if (k == 1) {
                d1 = d2 = cl.frequency;
            } else {
                d1 = j == 0 ? cl.frequency : cl.frequency - table.classes[static_cast<std::size_t>(j - 1)].frequency;
                d2 = j == k - 1 ? cl.frequency : cl.frequency - table.classes[static_cast<std::size_t>(j + 1)].frequency;
            }
        }
        // Classes with no values keep the relative frequency 0 from the assignment.
        if (cl.frequency > 0) cl.relative = cl.frequency / N;
    }
    // Every value lies in some class, so a median class is always found; the last class stands in
    // should rounding have left a value out.
    if (medianClass < 0) {
        medianClass = k - 1;
        // cum has taken in every class, the last one included, so the last count is subtracted to
        // leave the count before that class.
        cum -= table.classes.back().frequency;
    }
    const SampleClass& mc = table.classes[static_cast<std::size_t>(medianClass)];
    // This is linear interpolation within the median class. In the example above, median = lower +
    // c·(5 − 2)/5.
    st.median = mc.lower + c * (N / 2 - cum) / mc.frequency;
    // mode = lower + c·d1/(d1 + d2). With one class, d1 = d2, so the mode is the class midpoint.
    st.mode = table.classes[static_cast<std::size_t>(modeClass)].lower + c * d1 / (d1 + d2);

    writeReport(out, x, table, st);
    if (statsOut) *statsOut = st;
    return true;
}

} // namespace quorel::desc
