#pragma once
// Kernel density estimation: the settings shared by the kernel dialogs and the plot window, the
// kernels, the bandwidth rules and the estimate on a grid.
#include "numerics/matrices.h"

#include <cstdint>
#include <string>

namespace quorel {
class DataTable;
class ReportSink;
}

namespace quorel::regression {

enum KernelKind : std::int32_t {
    KernelUniform = 1,
    KernelTriangular = 2,
    KernelEpanechnikov = 3,
    KernelQuartic = 4,
    KernelGaussian = 5,
};

enum BandwidthRule : std::int32_t {
    BandwidthOptimal = 1,      // (24 sqrt(pi) / n)^(1/3)
    BandwidthNormal = 2,       // 1.06 S n^-0.2
    BandwidthWide = 3,         // 2.7772 S n^-0.2
    BandwidthQuartiles = 4,    // 0.79 IQR n^-0.2
    BandwidthTyped = 5,        // Kern_h as typed in the plot window
};

// Largest number of grid points an estimate may use.
inline constexpr std::int32_t kKernMaxPoints = 100000;

// The settings and results shared by the kernel dialogs and the plot window, kept for the run.
struct KernelSettings {
    Matrizes Kern_Dados;        // the analysed values, Kern_N rows by 1 column
    Matrizes Kern_Est;          // the last estimate: grid point, density
    long double Kern_h = 0;     // bandwidth of the last estimate; with rule 5 the one to use
    long double Kern_AIQ = 0;   // Q3 - Q1 of the last estimate
    std::int32_t Kern_NPontos = 0;
    std::int32_t Kern_Regra = 0;
    std::int32_t Kern_Tipo = 0;
    std::int32_t Kern_N = 0;    // number of values loaded
    std::string Kern_Variavel;  // name of the field loaded
};

// The kernel's name ("Gaussiana" for kernel 5); the code itself for an unknown kernel.
std::string kernelName(std::int32_t kernel);

// The process-wide settings.
KernelSettings& kernSettings();

// 1 when |u| <= 1, otherwise 0.
long double Indicadora(long double u);
// K(u) of kernel 1 to 5; 0 for any other code.
long double Kern_Funcao(std::int32_t kernel, long double u);
// The bandwidth of a rule for n values with standard deviation S (divisor n) and the settings'
// interquartile range; rule 5 gives Kern_h, any other code 0.5.
long double Kern_Banda(const KernelSettings& s, std::int32_t rule, long double n, long double S);

// The estimate on points grid points from min - 2h to max + 2h (the last point one step short of
// it): rows (x, f(x)). Sorts column 0 of data in place (shared storage), sets Kern_AIQ and Kern_h.
// The result has erro set, and nothing else is done, when data has more than one column. It also
// has erro set when there are no values, fewer than one grid point, or the bandwidth is not a
// positive finite number (Kern_h then holds that bandwidth).
Matrizes KernelEstimate(KernelSettings& s, Matrizes data, std::int32_t rule, std::int32_t kernel, std::int32_t points);

// Messages of the refusals: a field without values, and an estimate refused for its bandwidth.
inline constexpr const char* kKernNoValues = "A variável escolhida não tem valores para analisar.";
inline constexpr const char* kKernBadBandwidth =
    "Não foi possível estimar a densidade: h deve ser um número maior que zero.";

// Fills Kern_Dados (and Kern_N, Kern_Variavel) from the numeric field f of the table: its values
// that are not missing, in record order. A text field has no values to estimate from: false, and
// the settings are left as they were.
bool kernLoadField(KernelSettings& s, const DataTable& table, int f);

// Appends the analysed field, the kernel and h of the last estimate, then the data and the
// estimate (12 decimals).
void kernWriteReport(ReportSink& report, const KernelSettings& s);

} // namespace quorel::regression
