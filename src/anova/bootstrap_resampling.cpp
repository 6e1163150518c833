// One-way analysis of variance of the data and of resamples, resampling under equal levels,
// sorts and interpolated critical values of the bootstrap comparisons.
#include "anova/bootstrap_engine.h"

#include "numerics/chi2_f.h"
#include "numerics/report_format.h"
#include "shell/random.h"

#include <cmath>

namespace quorel::anova::boot {

namespace {

std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// The one-way analysis of the levels in dados (level l with niveis[l].n_obs observations) into
// medias (level order) and a; returns the general mean. glErro and mediaHarm, when given, take
// the place of the values of this analysis in the mean square of the error and in ep2.
long double anavaUmaVia(const Matt& dados, const std::vector<Tr>& niveis, std::vector<tipotr>& medias,
                        tipo_anava& a, bool marcaGrupo, long double& mediaHarm, long double& ep2,
                        const std::int32_t* glErroDados, const long double* mediaHarmDados) {
    const auto k = static_cast<std::int32_t>(niveis.size()) - 1;
    long double m = 0, c = 1, somaInv = 0, sqErro = 0;
    a.SQ_Total = 0;
    a.GL_Erro = 0;
    medias.resize(at(k));
    for (std::int32_t l = 1; l <= k; ++l) {
        tipotr& t = medias[at(l - 1)];
        t.media_trat = 0;
        t.var_trat = 0;
        t.trat = l;
        if (marcaGrupo) t.grupo = 1;
        const std::int32_t n = niveis[at(l)].n_obs;
        const std::vector<long double>& y = dados.M[at(l - 1)];
        for (std::int32_t j = 1; j <= n; ++j) {
            const long double v = y[at(j - 1)];
            const long double dm = v - t.media_trat;
            t.var_trat = t.var_trat + dm * dm * (j - 1) / j;
            t.media_trat = t.media_trat + dm / j;
            const long double dg = v - m;
            a.SQ_Total = a.SQ_Total + dg * dg * (c - 1) / c;
            m = m + dg / c;
            c = c + 1;
        }
        a.GL_Erro += n - 1;
        if (n > 1) t.var_trat = t.var_trat / (n - 1);
        sqErro += t.var_trat * (n - 1);
        somaInv += 1.0L / n;
    }
    a.GL_Total = static_cast<std::int32_t>(roundHalfEven(c - 2));
    a.SQ_Erro = sqErro;
    mediaHarm = k / somaInv;
    const std::int32_t gl = glErroDados ? *glErroDados : a.GL_Erro;
    const long double r = mediaHarmDados ? *mediaHarmDados : mediaHarm;
    a.QM_Erro = a.SQ_Erro / static_cast<long double>(gl);
    ep2 = a.QM_Erro / r;
    a.GL_Trat = a.GL_Total - a.GL_Erro;
    a.SQ_Trat = a.SQ_Total - a.SQ_Erro;
    if (a.SQ_Trat < 0) a.SQ_Trat = 0;
    a.QM_Trat = a.SQ_Trat / static_cast<long double>(a.GL_Trat);
    a.Fc = a.QM_Erro <= 0 ? 1e-16L : a.QM_Trat / a.QM_Erro;
    if (a.Fc <= 0) a.Fc = 1e-16L;
    return m;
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
    long double ep2 = 0;
    s.Media_Geral_Obs = anavaUmaVia(s.Dados_Obs, s.Niveis, s.Medias_Obs, s.Anava_Obs, true, s.Media_Harm, ep2,
                                    nullptr, nullptr);
    s.EP2_Obs = ep2;
    tipo_anava& a = s.Anava_Obs;
    a.Pr = 1 - apf(a.Fc, a.GL_Trat, a.GL_Erro);
}

void Calc_Anava_Boot(BootState& s) {
    long double harm = 0;
    anavaUmaVia(s.Dados_Boot, s.Niveis, s.Medias_Boot, s.Anava_Boot, false, harm, s.EP2_Boot,
                &s.Anava_Obs.GL_Erro, &s.Media_Harm);
    if (s.Anava_Obs.Fc <= s.Anava_Boot.Fc) ++s.contaF;
    s.Anava_Boot.Pr = static_cast<long double>(s.contaF) / s.N_Boot;
}

void Reamostra(BootState& s) {
    Random& rnd = globalRandom();
    const std::int32_t k = s.k();
    for (std::int32_t l = 1; l <= k; ++l) {
        std::vector<long double>& destino = s.Dados_Boot.M[at(l - 1)];
        const std::int32_t n = s.Niveis[at(l)].n_obs;
        for (std::int32_t j = 0; j < n; ++j) {
            const std::uint32_t a = rnd.below(static_cast<std::uint32_t>(k));
            const std::uint32_t o = rnd.below(static_cast<std::uint32_t>(s.Niveis[a + 1].n_obs));
            destino[at(j)] = s.Dados_Obs.M[a][o];
        }
    }
}

void Reamostra_Particao(BootState& s, std::int32_t a, std::int32_t b) {
    Random& rnd = globalRandom();
    const std::int32_t n = b - a + 1;
    s.Dados_Boot.M.resize(at(n));
    s.Medias_Boot.assign(at(n), tipotr{});
    s.Dados_Boot.nl = n;
    s.Dados_Boot.nc = 0;
    // The pools are the levels' own observations, read in place.
    std::vector<const std::vector<long double>*> pool(at(n));
    std::vector<std::int32_t> tamanho(at(n));
    for (std::int32_t q = 0; q < n; ++q) {
        const std::int32_t trat = s.Medias_Obs[at(a + q)].trat;
        pool[at(q)] = &s.Dados_Obs.M[at(trat - 1)];
        tamanho[at(q)] = s.Niveis[at(trat)].n_obs;
        s.Dados_Boot.M[at(q)].resize(at(tamanho[at(q)]));
        s.Medias_Boot[at(q)].trat = trat;
        s.Dados_Boot.nc += tamanho[at(q)];
    }
    for (std::int32_t q = 0; q < n; ++q) {
        std::vector<long double>& destino = s.Dados_Boot.M[at(q)];
        long double& media = s.Medias_Boot[at(q)].media_trat;
        for (std::int32_t j = 0; j < tamanho[at(q)]; ++j) {
            const std::uint32_t p = rnd.below(static_cast<std::uint32_t>(n));
            const std::uint32_t o = rnd.below(static_cast<std::uint32_t>(tamanho[p]));
            destino[at(j)] = (*pool[p])[o];
            media = media + destino[at(j)] / tamanho[at(q)];
        }
    }
}

void Ordena_Medias(std::vector<tipotr>& m, std::int32_t a, std::int32_t b) {
    // Positions from 1 are elements from 0.
    if (a < b) quicksort(m, a - 1, b - 1, [](const tipotr& t) { return t.media_trat; });
}

void Ordena_Valores(std::vector<long double>& v, std::int32_t a, std::int32_t b) {
    if (a < b) quicksort(v, a, b, [](long double x) { return x; });
}

long double Quantil(const std::vector<long double>& M, std::int32_t B, long double alpha) {
    const long double x = B * (1 - alpha);
    const auto i = static_cast<std::int32_t>(std::trunc(x));
    const long double f = x - i;
    if (i == 0) return M[0];
    return (1 - f) * M[at(i)] + f * M[at(i + 1)];
}

void Quantil_Max(BootState& s) { s.Q_Max = Quantil(s.Max_Boot, s.N_Boot, s.Alpha_Boot); }

void Quantis_Passo(BootState& s) {
    Quantil_Max(s);
    for (std::int32_t d = 1; d < s.k(); ++d) s.Q_Passo[at(d)] = Quantil(s.Max_Passo[at(d)], s.N_Boot, s.Alpha_Boot);
}

} // namespace quorel::anova::boot
