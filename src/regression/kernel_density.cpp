/*
 * Computes a kernel density estimate of one column and keeps the settings shared by the dialogs
 * and the plot window. KernelEstimate sorts the data, takes the interquartile range and standard
 * deviation, gets h from Kern_Banda, lays a grid from min - 2h to max + 2h, and sums Kern_Funcao
 * over the values near each grid point in chunks spread over the cores. kernLoadField fills the
 * settings before an estimate, and kernWriteReport prints them afterwards. Kern_h and Kern_AIQ are
 * both read and written by the estimate through the one KernelSettings object.
 */
#include "regression/kernel_density.h"

#include "numerics/parallel_chunks.h"
#include "numerics/progress.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ranges>
#include <vector>

namespace quorel::regression {

static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");

KernelSettings& kernSettings()
{
    static KernelSettings settings;
    return settings;
}

long double Indicadora(long double u) { return std::fabs(u) <= 1 ? 1.0L : 0.0L; }

long double Kern_Funcao(std::int32_t kernel, long double u)
{
    const long double I = Indicadora(u);
    // The compact kernels are multiplied by I, so they are zero outside [-1, 1], while the
    // Gaussian has no cut-off. At u = 0.5 they give 0.5 (uniform), 0.5 (triangular), 0.5625
    // (Epanechnikov) and 0.52734375 (quartic).
    switch (kernel) {
    case KernelUniform: return 0.5L * I;
    case KernelTriangular: return I * (1 - std::fabs(u));
    case KernelEpanechnikov: return I * (1 - u * u) * 3 * 0.25L;
    case KernelQuartic: return I * (1 - u * u) * 15 * (1 - u * u) * 0.0625L;
    case KernelGaussian: return std::exp(-u * u * 0.5L) / std::sqrt(2 * std::numbers::pi_v<long double>);
    default: return 0;
    }
}

long double Kern_Banda(const KernelSettings& s, std::int32_t rule, long double n, long double S)
{
    switch (rule) {
    // This rule uses neither S nor the interquartile range: for n = 100, (24 × 1.7725 / 100)^(1/3)
    // ≈ 0.752.
    case BandwidthOptimal: return std::pow(24 * std::sqrt(std::numbers::pi_v<long double>) / n, 1.0L / 3);
    case BandwidthNormal: return 1.06L * S * std::pow(n, -0.2L);
    case BandwidthWide: return 2.7772L * S * std::pow(n, -0.2L);
    case BandwidthQuartiles: return 0.79L * s.Kern_AIQ * std::pow(n, -0.2L);
    case BandwidthTyped: return s.Kern_h;
    default: return 0.5L;
    }
}

std::string kernelName(std::int32_t kernel)
{
    static const char* const names[] = {"Uniforme", "Triangular", "Epanechnikov", "Quártica", "Gaussiana"};
    return kernel >= KernelUniform && kernel <= KernelGaussian ? names[kernel - 1] : std::to_string(kernel);
}

namespace {

// Quartile of the sorted column: position n q formed in single precision.
long double quartile(const Matrizes& x, std::int32_t n, float q)
{
    // The column must be sorted and n at least 1. With n = 10 and q = 0.25, t = 2.5 is not whole,
    // so row 2 is taken; with n = 8, t = 2 is whole, so the mean of rows 1 and 2 is taken.
    const float t = static_cast<float>(n) * q;
    const auto whole = static_cast<std::int32_t>(t);
    if (t != static_cast<float>(whole)) return x.M[whole][0];
    return (x.M[whole - 1][0] + x.M[whole][0]) / 2;
}

} // namespace

Matrizes KernelEstimate(KernelSettings& s, Matrizes data, std::int32_t rule, std::int32_t kernel, std::int32_t points)
{
    Matrizes refused;
    refused.erro = true;
    if (data.nc > 1) return refused;
    const std::int32_t n = data.nl;
    if (n < 1 || data.nc < 1 || points < 1 || !data.shapeFits()) return refused;

    OrdenaColuna(data, 0);
    s.Kern_AIQ = quartile(data, n, 0.75f) - quartile(data, n, 0.25f);

    // S with divisor n, from the deviations about the mean so that data far from zero keep their digits.
    const long double rn = n;
    long double sum = 0;
    for (std::int32_t i = 0; i < n; ++i) sum += data.M[i][0];
    const long double mean = sum / rn;
    // drift sums the deviations from the rounded mean and would be 0 in exact arithmetic;
    // subtracting drift²/n removes the error that rounding leaves in ss. For 1, 2, 3: mean 2, ss
    // 2, drift 0, S = sqrt(2/3) ≈ 0.816.
    long double ss = 0, drift = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const long double d = data.M[i][0] - mean;
        ss += d * d;
        drift += d;
    }
    const long double S = std::sqrt(std::max(0.0L, (ss - drift * drift / rn) / rn));
    const long double h = Kern_Banda(s, rule, rn, S);
    // Stored before the check, so a refused bandwidth is still in Kern_h for the caller to show;
    // !(h > 0) also rejects NaN.
    s.Kern_h = h;
    if (!(h > 0) || !std::isfinite(h)) return refused;

    // Grid example: min 0, max 10, h 1 and 200 points give lo -2, hi 12, step 0.07, and a last
    // point of 11.93.
    const long double lo = data.M[0][0] - 2 * h;
    const long double hi = data.M[n - 1][0] + 2 * h;
    const long double step = (hi - lo) / points;
    Matrizes est(points, 2);
    long double x = lo;
    for (std::int32_t p = 0; p < points; ++p) {
        est.M[p][0] = x;
        x += step;
    }
    // Each point sums the kernel over the sorted values within its reach: those farther than h
    // (for the Gaussian, than kGaussianReach h, where it is 0 in 80 bits) add nothing, and the
    // sum of the others, in the same order, is the same. The points go to every core, beside the
    // progress window when there is much to do.
    constexpr long double kGaussianReach = 152;
    // The factor 1 + 1e-12 widens the window slightly, so a value at exactly |u| = 1 is not lost
    // to rounding in at ± reach.
    const long double reach = (kernel == KernelGaussian ? kGaussianReach : 1) * h * (1 + 1e-12L);
    // The first sorted value for which before(value) no longer holds.
    const auto firstNot = [&data, n](auto before) {
        const auto rows = std::views::iota(std::int32_t{0}, n);
        const auto it = std::ranges::partition_point(rows, [&](std::int32_t j) { return before(data.M[j][0]); });
        return it == rows.end() ? n : *it;
    };
    constexpr std::int32_t kPointsPerChunk = 64;
    // Ceiling division: 200 points make 4 chunks, the last covering points 192 to 199. Each chunk
    // writes only its own rows of est.
    const auto chunks = static_cast<std::size_t>((points + kPointsPerChunk - 1) / kPointsPerChunk);
    const auto estimate = [&] {
        forEachChunk(chunks, [&](std::size_t c) {
            const std::int32_t first = static_cast<std::int32_t>(c) * kPointsPerChunk;
            for (std::int32_t p = first; p < std::min(points, first + kPointsPerChunk); ++p) {
                const long double at = est.M[p][0];
                long double f = 0;
                const long double from = at - reach, to = at + reach;
                // end is the first value above to, and the loop starts at the first value not
                // below from, so j runs over the values in [from, to].
                const std::int32_t end = firstNot([to](long double v) { return v <= to; });
                for (std::int32_t j = firstNot([from](long double v) { return v < from; }); j < end; ++j)
                    f += Kern_Funcao(kernel, (at - data.M[j][0]) / h);
                est.M[p][1] = f / (h * rn);
            }
        });
    };
    constexpr long double kLongEstimate = 2e7;   // kernel values
    if (static_cast<long double>(n) * points > kLongEstimate) besideProgress("Estimando a densidade", estimate);
    else estimate();
    return est;
}

bool kernLoadField(KernelSettings& s, const DataTable& table, int f)
{
    if (isTextKind(table.field(f).kind)) return false;
    const int rows = table.recordCount();
    // A first pass counts the non-missing values so Kern_Dados is sized exactly. A field holding
    // only missing values gives Kern_N 0 and still returns true.
    std::int32_t count = 0;
    for (int r = 0; r < rows; ++r)
        if (!table.isNullAt(r, f)) ++count;
    s.Kern_Dados = Matrizes(count, 1);
    s.Kern_N = count;
    s.Kern_Variavel = table.field(f).name.toStdString();
    std::int32_t i = 0;
    for (int r = 0; r < rows; ++r)
        if (!table.isNullAt(r, f)) s.Kern_Dados.M[i++][0] = table.numberAt(r, f);
    return true;
}

void kernWriteReport(ReportSink& report, const KernelSettings& s)
{
    report.line("Variável: " + s.Kern_Variavel);
    report.line("Kernel: " + kernelName(s.Kern_Tipo));
    report.line("h: " + fmtGeneral(s.Kern_h, '.'));
    PrintMatrix(report, "Dados originais", 12, s.Kern_Dados);
    PrintMatrix(report, "Estimativas kernel da densidade", 12, s.Kern_Est);
}

} // namespace quorel::regression
