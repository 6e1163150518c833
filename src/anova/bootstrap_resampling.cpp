// One-way analysis of variance of the data and of resamples, resampling under equal levels,
// sorts and interpolated critical values of the bootstrap comparisons.
#include "anova/bootstrap_engine.h"

#include "numerics/chi2_f.h"
#include "numerics/report_format.h"
#include "shell/random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorel::anova::boot {

namespace {

std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// The one-way analysis of k levels, level l (from 1) having n(l) observations given in stored
// order by valor(l): running means, variances and total sum of squares into medias (level
// order) and a. Returns the general mean; somaInv receives the sum of 1 / n over the levels.
// The data and every resample go through this one routine, so that a resample equal to the data
// gives exactly the data's statistics.
template <typename Tamanho, typename Valor>
long double somasUmaVia(std::int32_t k, Tamanho&& n, Valor&& valor, std::vector<tipotr>& medias, tipo_anava& a,
                        bool marcaGrupo, long double& somaInv) {
    long double m = 0, c = 1, sqTotal = 0, sqErro = 0;
    somaInv = 0;
    a.GL_Erro = 0;
    medias.resize(at(k));
    for (std::int32_t l = 1; l <= k; ++l) {
        tipotr& t = medias[at(l - 1)];
        long double media = 0, var = 0;
        const std::int32_t nl = n(l);
        for (std::int32_t j = 1; j <= nl; ++j) {
            const long double v = valor(l);
            const long double dm = v - media;
            var = var + dm * dm * (j - 1) / j;
            media = media + dm / j;
            const long double dg = v - m;
            sqTotal = sqTotal + dg * dg * (c - 1) / c;
            m = m + dg / c;
            c = c + 1;
        }
        a.GL_Erro += nl - 1;
        if (nl > 1) var = var / (nl - 1);
        sqErro += var * (nl - 1);
        somaInv += 1.0L / nl;
        t.media_trat = media;
        t.var_trat = var;
        t.trat = l;
        if (marcaGrupo) t.grupo = 1;
    }
    a.SQ_Total = sqTotal;
    a.GL_Total = static_cast<std::int32_t>(roundHalfEven(c - 2));
    a.SQ_Erro = sqErro;
    return m;
}

// Mean squares and F of a, the error's mean square on glErro degrees of freedom; returns the
// error's mean square over r (the squared standard error of a mean). An error without variation
// gives an infinite F when the levels differ.
long double fechaAnava(tipo_anava& a, std::int32_t glErro, long double r) {
    a.QM_Erro = a.SQ_Erro / static_cast<long double>(glErro);
    a.GL_Trat = a.GL_Total - a.GL_Erro;
    a.SQ_Trat = a.SQ_Total - a.SQ_Erro;
    if (a.SQ_Trat < 0) a.SQ_Trat = 0;
    a.QM_Trat = a.SQ_Trat / static_cast<long double>(a.GL_Trat);
    if (a.QM_Erro <= 0) a.Fc = a.QM_Trat > 0 ? std::numeric_limits<long double>::infinity() : 1e-16L;
    else a.Fc = a.QM_Trat / a.QM_Erro;
    if (a.Fc <= 0) a.Fc = 1e-16L;
    return a.QM_Erro / r;
}

// The quicksort every sort of the bootstrap comparisons uses; the order of equal keys is part
// of the results (it decides which level takes which position). The smaller part is sorted by
// recursion and the larger one by the loop, so the stack stays shallow.
template <typename T, typename Key> void quicksort(std::vector<T>& v, std::int32_t lo, std::int32_t hi, Key key) {
    while (lo < hi) {
        const long double pivo = key(v[at((lo + hi) / 2)]);
        std::int32_t i = lo, j = hi;
        do {
            while (key(v[at(i)]) < pivo) ++i;
            while (pivo < key(v[at(j)])) --j;
            if (i <= j) {
                std::swap(v[at(i)], v[at(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j) quicksort(v, lo, j, key);
            lo = i;
        } else {
            if (i < hi) quicksort(v, i, hi, key);
            hi = j;
        }
    }
}

} // namespace

void Calc_Anava_Obs(BootState& s) {
    const std::int32_t k = s.k();
    std::vector<std::int32_t> proxima(at(k + 1), 0);
    long double somaInv = 0;
    tipo_anava& a = s.Anava_Obs;
    s.Media_Geral_Obs = somasUmaVia(
        k, [&](std::int32_t l) { return s.Niveis[at(l)].n_obs; },
        [&](std::int32_t l) { return s.Dados_Obs.M[at(l - 1)][at(proxima[at(l)]++)]; }, s.Medias_Obs, a, true, somaInv);
    s.Media_Harm = k / somaInv;
    s.EP2_Obs = fechaAnava(a, a.GL_Erro, s.Media_Harm);
    a.Pr = std::isinf(a.Fc) ? 0 : 1 - apf(a.Fc, a.GL_Trat, a.GL_Erro);
}

namespace {

// Draws slots values, r.escolhidos[0..slots-1] pointing at them, under equal levels among the n levels of
// r.fonte / r.tamanho: for each slot a level, then an observation of that level, each by the
// generator's rule for a whole number below n. The generator's numbers are taken first, in that
// order, so that the arithmetic that follows runs without calls.
void sorteiaValores(Reamostra_t& r, std::uint32_t n, std::size_t slots) {
    r.sorteios.resize(2 * slots);
    r.gerador.preenche(r.sorteios.data(), r.sorteios.size());
    r.escolhidos.resize(slots);
    const std::uint32_t* u = r.sorteios.data();
    const long double* const* fonte = r.fonte.data();
    const std::uint32_t* tamanho = r.tamanho.data();
    for (std::size_t i = 0; i < slots; ++i, u += 2) {
        const auto a = static_cast<std::uint32_t>((static_cast<std::uint64_t>(u[0]) * n) >> 32);
        const auto o = static_cast<std::uint32_t>((static_cast<std::uint64_t>(u[1]) * tamanho[a]) >> 32);
        r.escolhidos[i] = fonte[a] + o;
    }
}

} // namespace

bool Reamostra(const BootState& s, Reamostra_t& r) {
    const std::int32_t k = s.k();
    r.fonte.resize(at(k));
    r.tamanho.resize(at(k));
    std::size_t slots = 0;
    for (std::int32_t l = 1; l <= k; ++l) {
        r.fonte[at(l - 1)] = s.Dados_Obs.M[at(l - 1)].data();
        r.tamanho[at(l - 1)] = static_cast<std::uint32_t>(s.Niveis[at(l)].n_obs);
        slots += r.tamanho[at(l - 1)];
    }
    // Level 1's slots first, each level in order.
    sorteiaValores(r, static_cast<std::uint32_t>(k), slots);
    const std::uint32_t* tamanho = r.tamanho.data();
    const long double* const* v = r.escolhidos.data();
    long double somaInv = 0;
    somasUmaVia(
        k, [&](std::int32_t l) { return static_cast<std::int32_t>(tamanho[l - 1]); }, [&](std::int32_t) { return **v++; },
        r.Medias_Boot, r.Anava_Boot, false, somaInv);
    r.EP2_Boot = fechaAnava(r.Anava_Boot, s.Anava_Obs.GL_Erro, s.Media_Harm);
    return s.Anava_Obs.Fc <= r.Anava_Boot.Fc;
}

void Reamostra_Particao(const BootState& s, Reamostra_t& r, std::int32_t a, std::int32_t b) {
    const std::int32_t n = b - a + 1;
    r.Medias_Boot.resize(at(n));
    r.fonte.resize(at(n));
    r.tamanho.resize(at(n));
    std::size_t slots = 0;
    for (std::int32_t q = 0; q < n; ++q) {
        const std::int32_t trat = s.Medias_Obs[at(a + q)].trat;
        r.fonte[at(q)] = s.Dados_Obs.M[at(trat - 1)].data();
        r.tamanho[at(q)] = static_cast<std::uint32_t>(s.Niveis[at(trat)].n_obs);
        r.Medias_Boot[at(q)] = tipotr{0, 0, trat, 0};
        slots += r.tamanho[at(q)];
    }
    sorteiaValores(r, static_cast<std::uint32_t>(n), slots);
    const long double* const* v = r.escolhidos.data();
    for (std::int32_t q = 0; q < n; ++q) {
        const std::uint32_t nq = r.tamanho[at(q)];
        long double media = 0;
        for (std::uint32_t j = 0; j < nq; ++j) media = media + **v++ / nq;
        r.Medias_Boot[at(q)].media_trat = media;
    }
}

void Ordena_Medias(std::vector<tipotr>& m, std::int32_t a, std::int32_t b) {
    // Positions from 1 are elements from 0.
    if (a < b) quicksort(m, a - 1, b - 1, [](const tipotr& t) { return t.media_trat; });
}

void Ordena_Valores(std::vector<long double>& v, std::int32_t a, std::int32_t b) {
    // Plain values: any sort gives the same order.
    if (a < b) std::sort(v.begin() + a, v.begin() + b + 1);
}

long double Quantil(const std::vector<long double>& M, std::int32_t B, long double alpha) {
    const long double x = B * (1 - alpha);
    const auto i = static_cast<std::int32_t>(std::trunc(x));
    const long double f = x - i;
    if (i == 0) return M[0];
    // Infinite statistics (errors without variation) make an infinite critical value.
    if (f == 0 || std::isinf(M[at(i)])) return M[at(i)];
    if (std::isinf(M[at(i + 1)])) return M[at(i + 1)];
    return (1 - f) * M[at(i)] + f * M[at(i + 1)];
}

void Quantil_Max(BootState& s) { s.Q_Max = Quantil(s.Max_Boot, s.N_Boot, s.Alpha_Boot); }

void Quantis_Passo(BootState& s) {
    Quantil_Max(s);
    for (std::int32_t d = 1; d < s.k(); ++d) s.Q_Passo[at(d)] = Quantil(s.Max_Passo[at(d)], s.N_Boot, s.Alpha_Boot);
}

} // namespace quorel::anova::boot
