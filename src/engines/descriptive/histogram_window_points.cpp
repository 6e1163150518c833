/*
 * Turns a class table into chart points. The polygon passes through each class midpoint at its
 * percent frequency. The normal curve is scaled by the class width so that its heights read as the
 * percent of values expected per class, on the same axis.
 */
#include "engines/descriptive/histogram_window_points.h"

#include "engines/descriptive/frequency_distribution.h"
#include "numerics/report_format.h"

#include <cmath>
#include <numbers>

namespace quorel::desc {

std::string histogramLabel(long double x) { return x <= 100 ? fmtFixed(x, 8, 2) : fmtFixed(x, 6, 0); }

std::vector<ChartPoint> histogramPoints(const FrequencyTable& t) {
    std::vector<ChartPoint> points;
    if (t.classes.empty()) return points;
    const long double c = t.classes.front().amplitude_c;
    auto add = [&](long double x, long double y) { points.push_back({x, y, histogramLabel(x)}); };
    // This point is one class width before the first midpoint, so the polygon starts at zero.
    add(t.classes.front().LI - c / 2, 0);
    for (const FrequencyClass& cl : t.classes) add(cl.ponto_medio, cl.Fr_perc);
    add(t.classes.back().LS + c / 2, 0);
    return points;
}

std::vector<ChartPoint> normalCurvePoints(const FrequencyTable& t, long double mean, long double sd) {
    std::vector<ChartPoint> points;
    if (t.classes.empty()) return points;
    if (!(sd > 0)) sd = 1;
    const long double c = t.classes.front().amplitude_c;
    const long double first = t.classes.front().LI;
    // The other points step by a 192nd of the classes' span, so the last runs 11 steps past the
    // last limit.
    const long double step = (t.classes.back().LS - first) / 192;
    const long double norm = 1 / std::sqrt(2 * std::numbers::pi_v<long double>);
    auto y = [&](long double x) {
        const long double z = (x - mean) / sd;
        // Density times c is the expected share per class; times 100 it matches Fr_perc.
        return 100 * c * norm * std::exp(-z * z / 2) / sd;
    };
    const long double x0 = first - 0.2L * c;
    points.push_back({x0, y(x0), {}});
    for (int i = 2; i <= 204; ++i) {
        const long double x = first + (i - 1) * step;
        points.push_back({x, y(x), {}});
    }
    return points;
}

} // namespace quorel::desc
