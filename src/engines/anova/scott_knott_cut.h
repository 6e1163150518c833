#pragma once
// The best split of a run of sorted means in the manner of Scott and Knott (1974), shared by the
// test of means of the analysis of variance and by the bootstrap partitions, and the rule by
// which a computed statistic counts as reaching another one.
//
// Means come out of sums and divisions that round, so two statistics that are equal in exact
// arithmetic (equally spaced means give two cuts with the same between-group sum of squares) can
// differ in their last bits either way. Comparisons here allow for that rounding, so that exact
// ties are decided by the rule of the procedure and never by the rounding.
#include <cmath>
#include <cstddef>
#include <vector>

namespace quorel::anova {

// The largest relative rounding of one long double operation (half an ulp).
inline constexpr long double kArredondamento = 0x1p-64L;
// The largest relative distance of a decimal from the double nearest it (half an ulp).
inline constexpr long double kRepresentacaoDupla = 0x1p-53L;

// How far from its exact value a mean of n values, none larger than escala in size, may come out
// after the roundings of its sum and division or of its running updates.
inline long double erroDaMedia(long double n, long double escala) { return 4 * (n + 1) * kArredondamento * escala; }

// What a statistic must reach to count as reaching limiar once a difference within tolerancia is
// taken for a tie: limiar less tolerancia. An infinite or not-a-number tolerance, or an infinite
// limiar, counts for nothing.
inline long double rebaixado(long double limiar, long double tolerancia) {
    if (!std::isfinite(tolerancia) || std::isinf(limiar)) return limiar;
    return limiar - tolerancia;
}
// Whether x reaches limiar (x >= limiar) with ties within tolerancia.
inline bool alcanca(long double x, long double limiar, long double tolerancia) { return x >= rebaixado(limiar, tolerancia); }

struct CorteSK {
    int corte = 0;        // the lower group holds the first corte means; 0 when no cut could be weighed
    long double b0 = -1;  // its between-group sum of squares
};

// Best split of the n ascending means media(0) .. media(n - 1), each within erroMedia of its
// exact value: the cut c (1 .. n - 1) whose between-group sum of squares
// B = T1²/c + T2²/(n - c) - (T1 + T2)²/n is largest, computed as c(n - c)/n times the squared
// difference of the two groups' means (taken about the first mean, so that nothing cancels
// however far the means lie from zero). Sums of squares that may be equal within the rounding
// they carry are a tie; of tied maxima the test of means of the analysis of variance keeps the
// first cut and the bootstrap partitions the last.
enum class EmpateSK { PrimeiroCorte, UltimoCorte };
template <typename Media> CorteSK melhorCorteSK(int n, long double erroMedia, EmpateSK empate, Media&& media) {
    CorteSK r;
    if (n < 2) return r;
    const long double ref = media(0);
    std::vector<long double> desvio(static_cast<std::size_t>(n)), acima(static_cast<std::size_t>(n) + 1, 0);
    long double maior = 0;
    for (int i = 0; i < n; ++i) {
        desvio[static_cast<std::size_t>(i)] = media(i) - ref;
        maior = std::fmax(maior, std::fabs(desvio[static_cast<std::size_t>(i)]));
    }
    // acima[i]: the sum of the deviations from position i on, summed from the last.
    for (int i = n - 1; i >= 0; --i)
        acima[static_cast<std::size_t>(i)] = acima[static_cast<std::size_t>(i) + 1] + desvio[static_cast<std::size_t>(i)];
    // How far a difference of two group means may lie from its exact value: the means' own error
    // on each side, and the roundings of the deviations, sums and divisions.
    const long double eta = 2 * erroMedia + 2 * (n + 2) * kArredondamento * maior;
    long double melhorErro = 0, abaixo = 0;
    bool primeiro = true;
    for (int c = 1; c < n; ++c) {
        abaixo += desvio[static_cast<std::size_t>(c) - 1];
        const long double d = abaixo / c - acima[static_cast<std::size_t>(c)] / (n - c);
        const long double peso = static_cast<long double>(c) * (n - c) / n;
        const long double b = peso * d * d;
        const long double erro = peso * (2 * std::fabs(d) * eta + eta * eta) + 4 * kArredondamento * b;
        const bool vence = empate == EmpateSK::UltimoCorte ? b + erro >= r.b0 - melhorErro
                                                           : b - erro > r.b0 + melhorErro;
        if (primeiro || vence) {
            r.corte = c;
            if (primeiro || b > r.b0) {
                r.b0 = b;
                melhorErro = erro;
            }
            primeiro = false;
        }
    }
    return r;
}

} // namespace quorel::anova
