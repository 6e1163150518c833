#pragma once
// Location, dispersion and shape statistics of a sample, and their two report blocks. The sums
// are compensated (each is the sum of its terms rounded once); the central moments come from one
// pass over the deviations from the mean.
#include "engines/descriptive/cores.h"

#include <span>
#include <vector>

namespace quorel {
class ReportSink;
}

namespace quorel::desc {

struct BasicStatistics {
    long long n = 0;
    long double minimo = 0, maximo = 0, amplitude = 0;
    long double soma_total = 0, sq_nao_corrigida = 0, media = 0;
    long double mediaResto = 0;        // the exact mean less media, which is rounded
    bool todos_positivos = false;
    long double media_harmonica = 0, media_geometrica = 0;
    long double mediaHarmonicaResto = 0, mediaGeometricaResto = 0;   // the exact means less those
    long double somaQuadrados = 0;     // corrected sum of squares
    long double variancia = 0;         // SS/(n - 1) when n > 1, else SS (0)
    long double desvio_padrao = 0, desvio_nv = 0, erro_padrao = 0, cv = 0;
    long double momento3 = 0, momento4 = 0;   // central sums divided by n - 1 (n > 1)
    long double assim_beta = 0, curt_beta = 0, assim_gama = 0, curt_gama = 0;
};

// x: the sample in any order.
BasicStatistics basicStatistics(std::span<const double> x, Cores cores = Cores::All);
BasicStatistics basicStatistics(const std::vector<long double>& x);

// The blocks "Estatísticas  descritivas básicas" and, when n > 1, "Estatísticas da natureza da
// distribuição", numbers with the given decimals.
void writeBasicStatistics(ReportSink& out, const BasicStatistics& s, int decimals);

} // namespace quorel::desc
