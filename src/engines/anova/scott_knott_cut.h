#pragma once
// The best split of a run of sorted means in the manner of Scott and Knott (1974), shared by the
// test of means of the analysis of variance and by the bootstrap partitions.
//
// Means come out of sums and divisions that round, so two statistics that are equal in exact
// arithmetic (equally spaced means give two cuts with the same between-group sum of squares) can
// differ in their last bits either way. Comparisons here allow for that rounding, so that exact
// ties are decided by the rule of the procedure and never by the rounding; given the exact means
// (of the decimals typed), sums of squares within their rounding of each other are compared
// exactly, so that ties are ties and nothing else is.
#include "numerics/typed_decimal.h"

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace quorel::anova {

// How far from its exact value a mean of n values, none larger than escala in size, may come out
// after the roundings of its sum and division or of its running updates.
inline long double erroDaMedia(long double n, long double escala) { return 4 * (n + 1) * kArredondamento * escala; }

struct CorteSK {
    int corte = 0;        // the lower group holds the first corte means; 0 when no cut could be weighed
    long double b0 = -1;  // its between-group sum of squares
};

// The between-group sum of squares of the cut after the first c of the exact means m, and the
// sign of B(c1) - B(c2).
inline Racional somaQuadradosEntreSK(const std::vector<Racional>& m, int c) {
    const auto n = static_cast<long long>(m.size());
    Racional t1 = 0, t2 = 0;
    for (long long i = 0; i < n; ++i) (i < c ? t1 : t2) += m[static_cast<std::size_t>(i)];
    const Racional d = t1 / c - t2 / (n - c);
    return Racional(c) * (n - c) / n * d * d;
}
inline int comparaCortesSK(const std::vector<Racional>& m, int c1, int c2) {
    const Racional b1 = somaQuadradosEntreSK(m, c1), b2 = somaQuadradosEntreSK(m, c2);
    return b1 < b2 ? -1 : b1 > b2 ? 1 : 0;
}

// Best split of the n ascending means media(0) .. media(n - 1), each within erroMedia of its
// exact value: the cut c (1 .. n - 1) whose between-group sum of squares
// B = T1²/c + T2²/(n - c) - (T1 + T2)²/n is largest, computed as c(n - c)/n times the squared
// difference of the two groups' means (taken about the first mean, so that nothing cancels
// however far the means lie from zero). Of tied maxima the test of means of the analysis of
// variance keeps the first cut and the bootstrap partitions the last. Sums of squares within the
// rounding they carry of each other are compared by exato(c1, c2), the sign of B(c1) - B(c2) in
// exact arithmetic, when it is given; without it they are a tie.
enum class EmpateSK { PrimeiroCorte, UltimoCorte };
template <typename Media, typename Exato = std::nullptr_t>
CorteSK melhorCorteSK(int n, long double erroMedia, EmpateSK empate, Media&& media, Exato&& exato = nullptr) {
    (void)exato;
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
        // B(c) against the best so far: 1 above, -1 below, 0 equal (or within the rounding).
        int sinal = 0;
        if (primeiro || b - erro > r.b0 + melhorErro) sinal = 1;
        else if (b + erro < r.b0 - melhorErro) sinal = -1;
        else if constexpr (!std::is_null_pointer_v<std::decay_t<Exato>>) sinal = exato(c, r.corte);
        if (empate == EmpateSK::UltimoCorte ? sinal >= 0 : sinal > 0) {
            r.corte = c;
            if (sinal > 0 || b > r.b0) {
                r.b0 = b;
                melhorErro = erro;
            }
        }
        primeiro = false;
    }
    return r;
}

} // namespace quorel::anova
