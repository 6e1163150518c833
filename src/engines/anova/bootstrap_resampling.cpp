// One-way analysis of variance of the data and of resamples, resampling under equal levels,
// sorts and interpolated critical values of the bootstrap comparisons.
#include "engines/anova/bootstrap_engine.h"

#include "engines/anova/scott_knott_cut.h"

#include "numerics/chi2_f.h"
#include "numerics/report_format.h"
#include "services/random.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>
#include <mutex>

namespace quorel::anova::boot {

// What ladoExato forms once.
struct ExatoPendente {
    std::once_flag feito;
    LadoExato lado;
};

namespace {

std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// Mean squares and F of a, the error's mean square on glErro degrees of freedom; returns the
// error's mean square over r (the squared standard error of a mean). An error without variation
// gives an infinite F when the levels differ.
long double fechaAnava(tipo_anava& a, std::int32_t glErro, long double r) {
    a.QM_Erro = a.SQ_Erro / static_cast<long double>(glErro);
    a.GL_Trat = a.GL_Total - a.GL_Erro;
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

// Analyses the values of the reserve at r.escolhidos (r.tamanho[l] of them for level l, level
// after level) as a resample (defined below).
template <typename Valor> void analisa(const BootState& s, const Valor* reserva, Reamostra_t& r);

// The exact means and sums of squares of the levels of valores at lugar (tamanho[l] places for
// level l, level after level), the sums taken in Soma (128 bits when they fit, Inteiro otherwise).
// The squares over the sizes are summed size by size, so that the fractions stay few.
template <typename Soma, typename Valor>
Reamostra_t::ResumoExato resumoExato(const std::vector<Valor>& valores, const std::uint32_t* lugar,
                                     const std::vector<std::uint32_t>& tamanho) {
    const auto inteiro = [](const Soma& v) {
        if constexpr (std::is_same_v<Soma, Inteiro>) return v;
        else return inteiroDe(v);
    };
    Reamostra_t::ResumoExato r;
    r.somas.assign(tamanho.size(), 0);
    r.tamanhos = tamanho;
    std::map<std::uint32_t, Inteiro> quadradosPorTamanho;
    Soma quadrados = 0;
    Inteiro total = 0;
    std::uint64_t N = 0;
    for (std::size_t l = 0; l < tamanho.size(); ++l) {
        const std::uint32_t n = tamanho[l];
        Soma soma = 0;
        for (std::uint32_t j = 0; j < n; ++j) {
            const Valor& u = valores[lugar[j]];
            soma += u;
            quadrados += u * u;
        }
        lugar += n;
        if (n == 0) continue;
        const Inteiro S = inteiro(soma);
        r.somas[l] = S;
        quadradosPorTamanho[n] += S * S;
        total += S;
        N += n;
    }
    Racional entre = 0;
    for (const auto& [n, q] : quadradosPorTamanho) entre += Racional(q, Inteiro(n));
    r.sqErro = Racional(inteiro(quadrados)) - entre;
    r.sqTrat = N > 0 ? entre - Racional(total * total, Inteiro(N)) : Racional(0);
    return r;
}

// The same of the data's exact side, in 128 bits when they fit.
Reamostra_t::ResumoExato resumoExato(const LadoExato& lado, const std::uint32_t* lugar, const std::vector<std::uint32_t>& tamanho) {
    return lado.pequenos.empty() ? resumoExato<Inteiro>(lado.valores, lugar, tamanho)
                                 : resumoExato<__int128>(lado.pequenos, lugar, tamanho);
}

// The reserve the resamples draw from: the observations level after level and a reference
// observation (the one nearest the general mean), in whole units of their common decimal grid
// when they have one; the data's statistics computed from it as a resample's are; the exact side;
// and the bounds of the rounding.
void preparaReserva(BootState& s) {
    const std::int32_t k = s.k();
    s.reserva.clear();
    s.inicio.assign(at(k), 0);
    s.tamanho.assign(at(k), 0);
    long double nMaior = 0;
    for (std::int32_t l = 1; l <= k; ++l) {
        const auto n = static_cast<std::uint32_t>(s.Niveis[at(l)].n_obs);
        s.inicio[at(l - 1)] = static_cast<std::uint32_t>(s.reserva.size());
        s.tamanho[at(l - 1)] = n;
        const auto& y = s.Dados_Obs.M[at(l - 1)];
        s.reserva.insert(s.reserva.end(), y.begin(), y.begin() + n);
        nMaior = std::fmax(nMaior, static_cast<long double>(n));
    }
    s.referencia = 0;
    long double distancia = std::numeric_limits<long double>::infinity(), maior = 0;
    for (const long double y : s.reserva) {
        maior = std::fmax(maior, std::fabs(y));
        const long double d = std::fabs(y - s.Media_Geral_Obs);
        if (d < distancia) {
            distancia = d;
            s.referencia = y;
        }
    }
    GradeDecimal grade;
    grade.incluiTodos(s.reserva.begin(), s.reserva.end());
    const bool exata = grade.valida();
    s.naGrade = exata;
    s.exato = std::make_shared<ExatoPendente>();
    if (exata) {
        const std::int64_t ref = grade.unidades(s.referencia);
        for (long double& y : s.reserva) y = static_cast<long double>(grade.unidades(y) - ref);
        s.exato->lado.casas = grade.casas();
        s.unidade = 1 / grade.porUnidade();
        s.referenciaReserva = 0;
    } else {
        s.unidade = 1;
        s.referenciaReserva = s.referencia;
    }
    s.reservaDupla.assign(s.reserva.begin(), s.reserva.end());
    for (std::size_t i = 0; i < s.reserva.size(); ++i)
        if (static_cast<long double>(s.reservaDupla[i]) != s.reserva[i]) {
            s.reservaDupla.clear();
            break;
        }
    s.escala = 0;
    for (const long double y : s.reserva) s.escala = std::fmax(s.escala, std::fabs(y - s.referenciaReserva));

    // The data analysed as a resample that draws every observation in its place.
    Reamostra_t r;
    r.inicio = s.inicio;
    r.tamanho = s.tamanho;
    r.escolhidos.resize(s.reserva.size());
    for (std::size_t i = 0; i < r.escolhidos.size(); ++i) r.escolhidos[i] = static_cast<std::uint32_t>(i);
    analisa(s, s.reserva.data(), r);
    s.relativasObs = r.relativas;
    s.anavaReserva = r.Anava_Boot;
    s.EP2Reserva = r.EP2Reserva;
    s.somasReserva.clear();
    if (exata) {
        s.somasReserva.assign(at(k), 0);
        for (std::int32_t l = 0; l < k; ++l) {
            for (std::uint32_t j = s.inicio[at(l)]; j < s.inicio[at(l)] + s.tamanho[at(l)]; ++j)
                s.somasReserva[at(l)] += static_cast<std::int64_t>(s.reserva[j]);
            if (s.tamanho[at(l)] > 0)
                s.relativasObs[at(l)] = static_cast<long double>(s.somasReserva[at(l)]) / static_cast<long double>(s.tamanho[at(l)]);
        }
    }

    // Off a grid the observations lie up to half a unit in their last place from the decimals
    // typed: a mean of them that far, relative to the largest observation, from the mean of the
    // decimals. On a grid the reserve is those decimals.
    const long double representacao = exata ? 0 : kRepresentacaoDupla * maior;
    s.erroMedia = erroDaMedia(nMaior, s.escala) + representacao;
    // The deviations of running sums of squares carry roundings of the observations' size (less
    // the reference): their relative error grows with how far the data lie from the reference
    // against their spread within levels.
    const long double n = static_cast<long double>(s.reserva.size());
    const long double desvio = std::sqrt(s.anavaReserva.SQ_Erro / n);
    s.ruido = desvio > 0 ? 8 * (n + 2) * kArredondamento * (1 + s.escala / desvio) + 4 * representacao / desvio
                         : std::numeric_limits<long double>::infinity();
}

} // namespace

const LadoExato& ladoExato(const BootState& s) {
    ExatoPendente& e = *s.exato;
    std::call_once(e.feito, [&] {
        LadoExato& l = e.lado;
        // Less the reference observation, which changes no difference and keeps them small.
        if (s.naGrade) {
            l.valores.reserve(s.reserva.size());
            for (const long double y : s.reserva) l.valores.emplace_back(static_cast<std::int64_t>(y));
        } else {
            std::vector<long double> valores = s.reserva;
            valores.push_back(s.referencia);
            l.valores = unidadesComuns(valores.data(), valores.size(), l.casas);
            const Inteiro ref = l.valores.back();
            l.valores.pop_back();
            for (Inteiro& u : l.valores) u -= ref;
        }
        // In 128 bits when the data's size times the largest square stays below 2^125.
        Inteiro maior = 0;
        for (const Inteiro& u : l.valores) maior = std::max(maior, Inteiro(abs(u)));
        if (maior * maior * Inteiro(l.valores.size() + 1) < (Inteiro(1) << 125)) {
            l.pequenos.reserve(l.valores.size());
            for (const Inteiro& u : l.valores) l.pequenos.push_back(static_cast<__int128>(static_cast<long long>(u)));
        }
        std::vector<std::uint32_t> lugar(s.reserva.size());
        for (std::size_t i = 0; i < lugar.size(); ++i) lugar[i] = static_cast<std::uint32_t>(i);
        l.resumo = resumoExato(l, lugar.data(), s.tamanho);
    });
    return e.lado;
}

void Calc_Anava_Obs(BootState& s) {
    const std::int32_t k = s.k();
    tipo_anava& a = s.Anava_Obs;
    // The running means and sums of squares are taken of the observations less the first one:
    // the differences are exact for data near each other however far from zero they lie, so no
    // digit is lost; the means get it back at the end.
    long double origem = 0;
    for (std::int32_t l = 1; l <= k && origem == 0; ++l)
        if (s.Niveis[at(l)].n_obs > 0) origem = s.Dados_Obs.M[at(l - 1)][0];
    long double m = 0, c = 1, sqTotal = 0, sqErro = 0, somaInv = 0;
    a.GL_Erro = 0;
    s.Medias_Obs.resize(at(k));
    for (std::int32_t l = 1; l <= k; ++l) {
        tipotr& t = s.Medias_Obs[at(l - 1)];
        long double media = 0, var = 0;
        const std::int32_t nl = s.Niveis[at(l)].n_obs;
        const auto& y = s.Dados_Obs.M[at(l - 1)];
        for (std::int32_t j = 1; j <= nl; ++j) {
            const long double v = y[at(j - 1)] - origem;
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
        t.media_trat = origem + media;
        t.var_trat = var;
        t.trat = l;
        t.grupo = 1;
    }
    a.SQ_Total = sqTotal;
    a.GL_Total = static_cast<std::int32_t>(roundHalfEven(c - 2));
    a.SQ_Erro = sqErro;
    a.SQ_Trat = a.SQ_Total - a.SQ_Erro;
    s.Media_Geral_Obs = origem + m;
    s.Origem_Obs = origem;
    s.Desvio_Media_Geral_Obs = m;
    s.Media_Harm = k / somaInv;
    s.EP2_Obs = fechaAnava(a, a.GL_Erro, s.Media_Harm);
    a.Pr = std::isinf(a.Fc) ? 0 : 1 - apf(a.Fc, a.GL_Trat, a.GL_Erro);
    preparaReserva(s);
}

namespace {

// Draws slots values, r.escolhidos[0..slots-1] their places in the reserve, under equal levels
// among the n levels of r.inicio / r.tamanho: for each slot a level, then an observation of that
// level, each by the generator's rule for a whole number below n. The generator's numbers are
// taken first, in that order, so that the arithmetic that follows runs without calls.
void sorteiaValores(Reamostra_t& r, std::uint32_t n, std::size_t slots) {
    // The buffers only grow: the partitions of one resample draw different numbers of slots.
    if (r.sorteios.size() < 2 * slots) r.sorteios.resize(2 * slots);
    r.gerador.preenche(r.sorteios.data(), 2 * slots);
    if (r.escolhidos.size() < slots) r.escolhidos.resize(slots);
    lugaresSorteados(r.sorteios.data(), slots, n, r.inicio.data(), r.tamanho.data(), r.escolhidos.data());
}

// Sum and sum of squares of the n drawn values at lugar[0..n-1], as deviations from the first of
// them: a level whose drawn values are all equal has both exactly 0, and nothing cancels however
// far the values lie from zero.
struct Somas {
    long double primeiro = 0, soma = 0, quadrados = 0;
};
template <typename Valor> Somas somaDesvios(const Valor* reserva, const std::uint32_t* lugar, std::uint32_t n) {
    Somas r;
    if (n == 0) return r;
    r.primeiro = reserva[lugar[0]];
    // Two running pairs of sums, so that each addition need not wait for the one before.
    long double s0 = 0, s1 = 0, q0 = 0, q1 = 0;
    std::uint32_t j = 1;
    for (; j + 1 < n; j += 2) {
        const long double d0 = static_cast<long double>(reserva[lugar[j]]) - r.primeiro;
        const long double d1 = static_cast<long double>(reserva[lugar[j + 1]]) - r.primeiro;
        s0 += d0;
        q0 += d0 * d0;
        s1 += d1;
        q1 += d1 * d1;
    }
    if (j < n) {
        const long double d0 = static_cast<long double>(reserva[lugar[j]]) - r.primeiro;
        s0 += d0;
        q0 += d0 * d0;
    }
    r.soma = s0 + s1;
    r.quadrados = q0 + q1;
    return r;
}

} // namespace

namespace {

template <typename Valor> void analisa(const BootState& s, const Valor* reserva, Reamostra_t& r) {
    const auto k = static_cast<std::int32_t>(r.tamanho.size());
    r.Medias_Boot.resize(at(k));
    r.relativas.resize(at(k));
    r.exatoPronto = false;
    tipo_anava& a = r.Anava_Boot;
    // Within levels: squares about each level's mean; between levels: the levels' means about
    // the general one, both from the means less the reference.
    long double sqErro = 0, geral = 0;
    std::size_t slots = 0;
    const std::uint32_t* lugar = r.escolhidos.data();
    for (std::int32_t l = 1; l <= k; ++l) {
        const std::uint32_t n = r.tamanho[at(l - 1)];
        const Somas q = somaDesvios(reserva, lugar, n);
        lugar += n;
        slots += n;
        const long double media = q.soma / n;
        sqErro += std::fmax(q.quadrados - q.soma * media, 0.0L);
        const long double relativa = (q.primeiro - s.referenciaReserva) + media;
        r.relativas[at(l - 1)] = relativa;
        r.Medias_Boot[at(l - 1)] = tipotr{s.referencia + s.unidade * relativa, 0, l, 0};
        geral += relativa * n;
    }
    geral /= static_cast<long double>(slots);
    long double sqTrat = 0;
    for (std::int32_t l = 1; l <= k; ++l) {
        const long double d = r.relativas[at(l - 1)] - geral;
        sqTrat += d * d * r.tamanho[at(l - 1)];
    }
    a.GL_Erro = s.Anava_Obs.GL_Erro;
    a.GL_Total = s.Anava_Obs.GL_Total;
    a.SQ_Erro = sqErro;
    a.SQ_Trat = sqTrat;
    a.SQ_Total = sqErro + sqTrat;
    r.EP2Reserva = fechaAnava(a, s.Anava_Obs.GL_Erro, s.Media_Harm);
    r.EP2_Boot = r.EP2Reserva * s.unidade * s.unidade;
}

// Reamostra on the reserve of values of type Valor.
template <typename Valor> bool reamostraDe(const BootState& s, const Valor* reserva, Reamostra_t& r) {
    r.inicio.assign(s.inicio.begin(), s.inicio.end());
    r.tamanho.assign(s.tamanho.begin(), s.tamanho.end());
    // Level 1's slots first, each level in order.
    sorteiaValores(r, static_cast<std::uint32_t>(s.k()), s.reserva.size());
    analisa(s, reserva, r);
    // An F within the rounding of the data's reaches it when the decimals typed say so.
    return comparaComFolga(r.Anava_Boot.Fc, 0, s.anavaReserva.Fc, toleranciaF(s), [&] { return comparaFExato(s, r); }) >= 0;
}

} // namespace

bool Reamostra(const BootState& s, Reamostra_t& r) {
    return s.reservaDupla.empty() ? reamostraDe(s, s.reserva.data(), r) : reamostraDe(s, s.reservaDupla.data(), r);
}

namespace {

// The mean less the reference of the n values of reserva at lugar[0..n-1].
template <typename Valor>
long double mediaRelativa(const Valor* reserva, const std::uint32_t* lugar, std::uint32_t n, long double referencia) {
    // Two running sums, so that each addition need not wait for the one before.
    long double s0 = 0, s1 = 0;
    std::uint32_t j = 0;
    for (; j + 1 < n; j += 2) {
        s0 += static_cast<long double>(reserva[lugar[j]]) - referencia;
        s1 += static_cast<long double>(reserva[lugar[j + 1]]) - referencia;
    }
    if (j < n) s0 += static_cast<long double>(reserva[lugar[j]]) - referencia;
    return (s0 + s1) / n;
}

} // namespace

void Reamostra_Particao(const BootState& s, Reamostra_t& r, std::int32_t a, std::int32_t b) {
    const std::int32_t n = b - a + 1;
    r.Medias_Boot.resize(at(n));
    r.relativas.resize(at(n));
    r.inicio.resize(at(n));
    r.tamanho.resize(at(n));
    std::size_t slots = 0;
    for (std::int32_t q = 0; q < n; ++q) {
        const std::int32_t trat = s.Medias_Obs[at(a + q)].trat;
        r.inicio[at(q)] = s.inicio[at(trat - 1)];
        r.tamanho[at(q)] = s.tamanho[at(trat - 1)];
        slots += r.tamanho[at(q)];
    }
    sorteiaValores(r, static_cast<std::uint32_t>(n), slots);
    const std::uint32_t* lugar = r.escolhidos.data();
    r.exatoPronto = false;
    for (std::int32_t q = 0; q < n; ++q) {
        const std::uint32_t nq = r.tamanho[at(q)];
        r.relativas[at(q)] = s.reservaDupla.empty() ? mediaRelativa(s.reserva.data(), lugar, nq, s.referenciaReserva)
                                                    : mediaRelativa(s.reservaDupla.data(), lugar, nq, s.referenciaReserva);
        lugar += nq;
        r.Medias_Boot[at(q)] = tipotr{s.referencia + s.unidade * r.relativas[at(q)], 0, s.Medias_Obs[at(a + q)].trat, 0};
    }
}

long double toleranciaF(const BootState& s) {
    const tipo_anava& a = s.anavaReserva;
    // Without variation within levels the data's F is infinite (the levels differ) and reached
    // only by another infinite one.
    if (!std::isfinite(s.ruido)) return 0;
    // F is a ratio of two mean squares; the treatments' one is a difference of the total and the
    // error sums of squares, whose roundings weigh by the total against the treatments' share.
    return a.Fc * s.ruido * 2 * (2 + a.SQ_Total / a.SQ_Trat);
}

long double toleranciaPar(const BootState& s, long double t) {
    // Without variation within levels the data's statistics are 0 or infinite, exactly; means
    // given without their data carry no rounding to allow for.
    if (!(s.EP2Reserva > 0)) return 0;
    // A difference of two means over the standard error of a mean: the means' own errors, and the
    // relative error of the error mean square under its square root, on either side.
    return 4 * s.erroMedia / std::sqrt(s.EP2Reserva) + t * s.ruido;
}

long double toleranciaAmplitude(const BootState& s, long double L0) {
    // Two means on either side, and the roundings of the differences.
    return 4 * s.erroMedia + 4 * kArredondamento * L0;
}

void exatoDe(const BootState& s, Reamostra_t& r) {
    if (r.exatoPronto) return;
    r.exato = resumoExato(ladoExato(s), r.escolhidos.data(), r.tamanho);
    const std::size_t k = r.tamanho.size();
    // The levels in the order of their computed means, as the comparisons sort them.
    r.nivelNaPosicao.resize(k);
    for (std::size_t l = 0; l < k; ++l) r.nivelNaPosicao[l] = static_cast<std::int32_t>(l);
    std::stable_sort(r.nivelNaPosicao.begin(), r.nivelNaPosicao.end(),
                     [&](std::int32_t x, std::int32_t y) { return r.relativas[at(x)] < r.relativas[at(y)]; });
    r.exatoPronto = true;
}

namespace {

// F of the sums of squares among (sqTrat) and within (sqErro) levels, as fechaAnava forms it:
// infinite without variation within levels when the levels differ, 1e-16 where it would be 0.
struct FExato {
    bool infinito = false;
    Racional valor;
};
FExato fExato(const Racional& sqTrat, const Racional& sqErro, std::int32_t glTrat, std::int32_t glErro) {
    const Racional minimo(1, Inteiro("10000000000000000"));
    if (sqErro <= 0) return sqTrat > 0 ? FExato{true, 0} : FExato{false, minimo};
    const Racional f = sqTrat * glErro / (sqErro * glTrat);
    return {false, f > 0 ? f : minimo};
}

} // namespace

int comparaFExato(const BootState& s, Reamostra_t& r) {
    exatoDe(s, r);
    const Reamostra_t::ResumoExato& dados = ladoExato(s).resumo;
    const std::int32_t glTrat = s.Anava_Obs.GL_Trat, glErro = s.Anava_Obs.GL_Erro;
    const FExato a = fExato(r.exato.sqTrat, r.exato.sqErro, glTrat, glErro), b = fExato(dados.sqTrat, dados.sqErro, glTrat, glErro);
    if (a.infinito || b.infinito) return a.infinito == b.infinito ? 0 : a.infinito ? 1 : -1;
    return a.valor < b.valor ? -1 : a.valor > b.valor ? 1 : 0;
}

void Ordena_Medias_Obs(BootState& s) {
    if (s.k() > 1) quicksort(s.Medias_Obs, 0, s.k() - 1, [&](const tipotr& t) { return s.relativasObs[at(t.trat - 1)]; });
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
