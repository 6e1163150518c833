// Bootstrap comparisons of all pairs of level means, of every level with a control, and the
// Scott-Knott-like partitions of the sorted means.
#include "engines/anova/bootstrap_engine.h"

#include "engines/anova/bootstrap_parallel.h"
#include "engines/anova/scott_knott_cut.h"
#include "numerics/report_sink.h"
#include "services/command_guard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace quorel::anova::boot {

namespace {

std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// Refuses a run whose working arrays would take more than 1 GiB.
void garanteMemoria(long double bytes) {
    if (bytes > 1073741824.0L)
        throw CommandError("Memória insuficiente para esta análise: reduza o número de níveis ou de reamostragens.");
}

// A studentized difference: x / ep, where no difference (0 / 0 included) is 0 and a difference
// over an error without variation is infinite.
inline long double razao(long double x, long double ep) { return x == 0 ? 0 : x / ep; }

// The observed statistics sorted, with a table of buckets over their range: the number of them
// at or below any value comes from its bucket and a search within it, in constant time, so each
// resample's statistics are counted in one pass, without a sort. A value's bucket follows the
// statistics' own distribution (a piecewise-linear estimate of the share of them below it), so
// buckets hold about one statistic each however the statistics crowd. Values fall in ranges: 0
// below every finite observed statistic, 1..n the buckets, n + 1 above them; ranges come in
// groups of kFaixasPorGrupo, so that statistics counted group by group touch one slice of the
// table at a time.
class Limiares {
public:
    static constexpr std::size_t kFaixasPorGrupo = 2048;

    explicit Limiares(std::vector<long double> t) : t_(std::move(t)) {
        std::sort(t_.begin(), t_.end());
        finitos_ = static_cast<std::size_t>(std::lower_bound(t_.begin(), t_.end(), kInf) - t_.begin());
        if (finitos_ == 0) return;
        base_ = t_.front();
        maior_ = t_[finitos_ - 1];
        // The share below a value: counts on a grid of equal cells over the range, linear within
        // a cell.
        const std::size_t celulas = std::min<std::size_t>(4096, finitos_);
        const long double amplitude = maior_ - base_;
        escala_ = amplitude > 0 ? static_cast<double>(celulas / amplitude) : 0;
        if (!std::isfinite(escala_)) escala_ = 0;
        abaixo_.assign(celulas + 1, 0);
        for (std::size_t i = 0; i < finitos_; ++i) ++abaixo_[celula(posicao(t_[i])) + 1];
        for (std::size_t c = 1; c <= celulas; ++c) abaixo_[c] += abaixo_[c - 1];
        inicio_.assign(finitos_ + 1, static_cast<std::int32_t>(finitos_));
        // inicio_[b]: the first statistic whose bucket is b or later.
        for (std::size_t i = finitos_; i-- > 0;) inicio_[balde(t_[i])] = static_cast<std::int32_t>(i);
        for (std::size_t b = finitos_; b-- > 0;) inicio_[b] = std::min(inicio_[b], inicio_[b + 1]);
    }

    // The range of d; non-decreasing in d.
    std::size_t faixa(long double d) const {
        if (finitos_ == 0 || !(d >= base_)) return d == kInf ? finitos_ + 1 : 0;
        if (d > maior_) return finitos_ + 1;
        return 1 + balde(d);
    }
    static std::size_t grupo(std::size_t faixa) { return faixa / kFaixasPorGrupo; }

    // How many observed statistics are at or below d, d in range f (none for a d that is not a
    // number).
    std::size_t ate(long double d, std::size_t f) const {
        if (f == 0 || std::isnan(d)) return 0;
        if (f == finitos_ + 1) return d == kInf ? t_.size() : finitos_;
        // A bucket's statistics lie between those of the buckets before and after it, as d does.
        const auto primeiro = t_.begin() + inicio_[f - 1], ultimo = t_.begin() + inicio_[f];
        return static_cast<std::size_t>(std::upper_bound(primeiro, ultimo, d) - t_.begin());
    }
    std::size_t ate(long double d) const { return ate(d, faixa(d)); }

private:
    static constexpr long double kInf = std::numeric_limits<long double>::infinity();

    // Every step below is non-decreasing in x over [base_, maior_]; so is the bucket, and a
    // bucket's statistics lie between those of the buckets before and after it.
    double posicao(long double x) const { return static_cast<double>(x - base_) * escala_; }
    std::size_t celula(double u) const {
        const std::size_t ultima = abaixo_.size() - 2;
        return u >= static_cast<double>(ultima) ? ultima : static_cast<std::size_t>(u);
    }
    std::size_t balde(long double x) const {
        const double u = posicao(x);
        const std::size_t c = celula(u);
        // Within its cell the share grows with u from the count below the cell to the count
        // below the next one (beyond it in the last cell, where the bucket is the last anyway).
        const double dentro = u - static_cast<double>(c);
        const double r = static_cast<double>(abaixo_[c]) + dentro * static_cast<double>(abaixo_[c + 1] - abaixo_[c]);
        const std::size_t ultimo = finitos_ - 1;
        return r >= static_cast<double>(ultimo) ? ultimo : static_cast<std::size_t>(r);
    }

    std::vector<long double> t_;
    std::size_t finitos_ = 0;
    long double base_ = 0, maior_ = 0;
    double escala_ = 0;
    std::vector<std::int64_t> abaixo_;   // [c]: statistics in the cells before c
    std::vector<std::int32_t> inicio_;
};

// The observed statistics of a comparison in ascending order of their computed values, those
// exactly 0 first, each with what a resample's statistic must reach to possibly reach it (baixo)
// and what surely reaches it (alto): within that band the decimals typed decide. Every statistic
// (never negative) surely reaches one exactly 0. By place, both non-decreasing.
struct Observados {
    std::vector<long double> baixo, alto;
    long double largura = 0;           // the widest band, alto - baixo
    std::vector<long double> anterior; // [n]: baixo[n - 1], and -infinity for n = 0
    std::vector<std::size_t> indice;   // the observed statistic at each place
    std::vector<std::size_t> lugar;    // the place of each observed statistic
};

// The observed statistics t, each within folga of its exact value; zero(q) tells whether the
// exact value of t[q] is 0 (asked only of those whose band holds 0).
template <typename Zero>
Observados ordenaObservados(const std::vector<long double>& t, const std::vector<long double>& folga, Zero&& zero) {
    const std::size_t n = t.size();
    std::vector<char> nulo(n, 0);
    for (std::size_t q = 0; q < n; ++q) nulo[q] = t[q] - folga[q] <= 0 && zero(q);
    Observados o;
    o.indice.resize(n);
    for (std::size_t i = 0; i < n; ++i) o.indice[i] = i;
    std::stable_sort(o.indice.begin(), o.indice.end(),
                     [&](std::size_t a, std::size_t b) { return nulo[a] != nulo[b] ? nulo[a] > nulo[b] : t[a] < t[b]; });
    o.baixo.resize(n);
    o.alto.resize(n);
    o.lugar.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t q = o.indice[i];
        // An infinite statistic is reached by an infinite one only.
        o.baixo[i] = nulo[q] ? 0 : std::isinf(t[q]) ? t[q] : t[q] - folga[q];
        o.alto[i] = nulo[q] ? 0 : std::isinf(t[q]) ? t[q] : t[q] + folga[q];
        o.lugar[q] = i;
    }
    // The bounds grow with the statistics; taken as the largest lower bound below and the smallest
    // upper bound above they hold whatever the rounding of the bands.
    for (std::size_t i = 1; i < n; ++i) o.baixo[i] = std::max(o.baixo[i], o.baixo[i - 1]);
    for (std::size_t i = n; i-- > 1;) o.alto[i - 1] = std::min(o.alto[i - 1], o.alto[i]);
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(o.baixo[i])) o.largura = std::max(o.largura, o.alto[i] - o.baixo[i]);
    o.anterior.assign(1, -std::numeric_limits<long double>::infinity());
    o.anterior.insert(o.anterior.end(), o.baixo.begin(), o.baixo.end());
    return o;
}

// Counts of the resamples' statistics per place among the observed ones, for one thread, with
// its working space (on cache lines of its own). A statistic surely reaches the places below the
// first whose upper bound lies above it (porLugar counts those), and may reach the following places
// up to the last whose lower bound it reaches: each of those it reaches as the decimals typed say is
// counted apart (porLugarExato), and so, once for its resample, beyond the resample's surest reach
// (porMaximo, porMaximoExato).
struct alignas(64) Contagem {
    const Limiares* limiares = nullptr;
    const Observados* observados = nullptr;
    std::vector<std::int64_t> porLugar, porLugarExato;
    std::vector<std::int64_t> porMaximo, porMaximoExato;
    std::vector<std::size_t> exatos;       // places the resample's statistics reached in their bands
    std::vector<long double> medias;
    std::vector<long double> passo;
    // Rows of the pairs still to visit, with the next column, its statistic and its range.
    std::vector<std::int32_t> linhas, proxima;
    std::vector<long double> estatistica;
    std::vector<std::size_t> faixa;
    std::int64_t contaF = 0;

    // Counts the statistic d (in range f). Where d lies within the band of the observed statistic
    // at a place, alcanca(observed index) (the sign of d less it, exactly) decides.
    template <typename Alcanca> void conta(long double d, std::size_t f, Alcanca&& alcanca) {
        const std::size_t n = limiares->ate(d, f);
        // Beyond the widest band above the last lower bound it reaches, d surely reaches them all.
        if (!(d - observados->anterior[n] < observados->largura) || !(d < observados->alto[n - 1])) {
            ++porLugar[n];
            return;
        }
        const std::size_t seguro = alcanceSeguro(d, n);
        ++porLugar[seguro];
        for (std::size_t p = seguro; p < n; ++p)
            if (alcanca(observados->indice[p]) >= 0) {
                ++porLugarExato[p];
                exatos.push_back(p);
            }
    }
    template <typename Alcanca> void conta(long double d, Alcanca&& alcanca) { conta(d, limiares->faixa(d), alcanca); }
    // The places d surely reaches, of the n whose lower bounds it reaches; non-decreasing in d.
    std::size_t alcanceSeguro(long double d, std::size_t n) const {
        while (n > 0 && d < observados->alto[n - 1]) --n;
        return n;
    }
    // Ends the resample's statistics, maximo the largest of them: its sure reach is the resample's.
    void fecha(long double maximo) {
        const std::size_t seguro = alcanceSeguro(maximo, limiares->ate(maximo));
        ++porMaximo[seguro];
        std::sort(exatos.begin(), exatos.end());
        exatos.erase(std::unique(exatos.begin(), exatos.end()), exatos.end());
        for (const std::size_t p : exatos)
            if (p >= seguro) ++porMaximoExato[p];
        exatos.clear();
    }

    // Visits f(i, j, d, range of d) for every pair i < j of the ascending means m (0 to k - 1),
    // d = |m[j] - m[i]| / ep, group of ranges by group: within a row the statistics grow with j.
    template <typename F> void visitaPares(std::int32_t k, long double ep, F&& f) {
        const long double* m = medias.data();
        // Multiplied by the reciprocal, as the statistics of a resample share their divisor; a
        // difference over an error without variation stays infinite, no difference stays 0.
        const long double inverso = 1 / ep;
        const auto razao = [inverso](long double x) { return x == 0 ? 0 : x * inverso; };
        linhas.clear();
        proxima.resize(at(k));
        estatistica.resize(at(k));
        faixa.resize(at(k));
        std::size_t grupo = std::numeric_limits<std::size_t>::max();
        for (std::int32_t i = 0; i + 1 < k; ++i) {
            linhas.push_back(i);
            proxima[at(i)] = i + 1;
            estatistica[at(i)] = razao(std::fabs(m[i + 1] - m[i]));
            faixa[at(i)] = limiares->faixa(estatistica[at(i)]);
            grupo = std::min(grupo, Limiares::grupo(faixa[at(i)]));
        }
        while (!linhas.empty()) {
            std::size_t vivas = 0, seguinte = std::numeric_limits<std::size_t>::max();
            for (const std::int32_t i : linhas) {
                std::int32_t j = proxima[at(i)];
                long double d = estatistica[at(i)];
                std::size_t fx = faixa[at(i)];
                while (Limiares::grupo(fx) <= grupo) {
                    f(i, j, d, fx);
                    if (++j == k) break;
                    d = razao(std::fabs(m[j] - m[i]));
                    fx = limiares->faixa(d);
                }
                if (j < k) {
                    proxima[at(i)] = j;
                    estatistica[at(i)] = d;
                    faixa[at(i)] = fx;
                    linhas[vivas++] = i;
                    seguinte = std::min(seguinte, Limiares::grupo(fx));
                }
            }
            linhas.resize(vivas);
            grupo = seguinte;
        }
    }
};

// Corrected probability of each observed statistic (in their order): the share of the n x B
// resample statistics that reach it; adjusted: the share of the B resamples one of whose
// statistics reaches it.
struct Probabilidades {
    std::vector<long double> corrigida, ajustada;
};
Probabilidades probabilidades(const Observados& o, const std::vector<Contagem>& threads, std::int32_t n, std::int32_t B) {
    const std::size_t lugares = o.indice.size();
    // acima[p]: statistics (resamples, for the maxima) that surely reach at least p places; the
    // counts of those that reached place p in its band.
    std::vector<std::int64_t> acima(lugares + 2, 0), acimaMax(lugares + 2, 0), exato(lugares, 0), exatoMax(lugares, 0);
    for (const Contagem& c : threads)
        for (std::size_t p = 0; p <= lugares; ++p) {
            acima[p] += c.porLugar[p];
            acimaMax[p] += c.porMaximo[p];
            if (p < lugares) {
                exato[p] += c.porLugarExato[p];
                exatoMax[p] += c.porMaximoExato[p];
            }
        }
    for (std::size_t p = lugares; p-- > 0;) {
        acima[p] += acima[p + 1];
        acimaMax[p] += acimaMax[p + 1];
    }
    Probabilidades r;
    for (std::size_t q = 0; q < lugares; ++q) {
        const std::size_t p = o.lugar[q];
        r.corrigida.push_back(static_cast<long double>(acima[p + 1] + exato[p]) / (static_cast<long double>(n) * B));
        r.ajustada.push_back(static_cast<long double>(acimaMax[p + 1] + exatoMax[p]) / B);
    }
    return r;
}

// The B resamples of a comparison of the observed statistics: each resample is drawn and
// analysed (counting the bootstrap F test), then estatisticas(r, c, b) counts each of its
// statistics with c.conta and returns their maximum, kept in Max_Boot[b]. Returns the
// probabilities of the observed statistics; Max_Boot ends sorted and Pr of Anava_Boot set.
template <typename Estatisticas>
Probabilidades comparaReamostras(BootState& s, const Observados& observados, Estatisticas&& estatisticas) {
    const std::int32_t B = s.N_Boot;
    const Limiares lim(observados.baixo);
    std::vector<Contagem> contagens(at(threadsUsadas(s)));
    for (Contagem& c : contagens) {
        c.limiares = &lim;
        c.observados = &observados;
        c.porLugar.assign(observados.indice.size() + 1, 0);
        c.porMaximo.assign(observados.indice.size() + 1, 0);
        c.porLugarExato.assign(observados.indice.size(), 0);
        c.porMaximoExato.assign(observados.indice.size(), 0);
    }
    s.Max_Boot.assign(at(B + 1), 0);
    reamostraEmParalelo(s, [&](int thread, std::int32_t b, Reamostra_t& r) {
        Contagem& c = contagens[at(thread)];
        if (Reamostra(s, r)) ++c.contaF;
        const long double maximo = estatisticas(r, c, b);
        s.Max_Boot[at(b)] = maximo;
        c.fecha(maximo);
    });
    s.contaF = 0;
    for (const Contagem& c : contagens) s.contaF += c.contaF;
    s.Anava_Boot.Pr = static_cast<long double>(s.contaF) / B;
    Ordena_Valores(s.Max_Boot, 1, B);
    return probabilidades(observados, contagens, s.N_Comp, B);
}

// The observed studentized differences of the levels (a, b) of each pair, in the reserve's units.
// On a grid each difference of means is formed from the exact sums as one rounded quotient.
Observados observadosDosPares(const BootState& s, const std::vector<std::pair<std::int32_t, std::int32_t>>& pares) {
    std::vector<long double> t(pares.size()), folga(pares.size());
    const long double ep = std::sqrt(s.EP2Reserva);
    for (std::size_t q = 0; q < pares.size(); ++q) {
        const auto [a, b] = pares[q];
        long double diferenca = std::fabs(s.relativasObs[at(b)] - s.relativasObs[at(a)]);
        if (!s.somasReserva.empty()) {
            const auto na = static_cast<std::int64_t>(s.tamanho[at(a)]), nb = static_cast<std::int64_t>(s.tamanho[at(b)]);
            const std::int64_t g = na == nb ? na : std::gcd(na, nb);
            const __int128 num = s.somasReserva[at(b)] * (na / g) - s.somasReserva[at(a)] * (nb / g);
            diferenca = static_cast<long double>(num < 0 ? -num : num) / static_cast<long double>(na / g * nb);
        }
        t[q] = razao(diferenca, ep);
        folga[q] = toleranciaPar(s, t[q]);
    }
    return ordenaObservados(t, folga, [&](std::size_t q) {
        // On a grid a difference is 0 exactly when its quotient is.
        if (!s.somasReserva.empty()) return t[q] == 0;
        const Reamostra_t::ResumoExato& m = ladoExato(s).resumo;
        return m.media(at(pares[q].first)) == m.media(at(pares[q].second));
    });
}

// Sign of the exact studentized difference of the resample's levels (x, y) less the observed one
// of the data's levels (a, b): both over their own errors, which share degrees of freedom and
// harmonic mean.
int comparaParExato(const BootState& s, Reamostra_t& r, std::int32_t x, std::int32_t y, std::pair<std::int32_t, std::int32_t> ab) {
    exatoDe(s, r);
    const Reamostra_t::ResumoExato& dados = ladoExato(s).resumo;
    // The difference of the means at p and q (S_q/n_q - S_p/n_p) over the error's sum of squares
    // e/f, squared: (S_q n_p - S_p n_q)^2 f / ((n_p n_q)^2 e), as a numerator and a denominator.
    const auto razaoQuadrada = [](const Reamostra_t::ResumoExato& m, std::size_t p, std::size_t q, Inteiro& num, Inteiro& den) {
        const Inteiro d = m.somas[q] * m.tamanhos[p] - m.somas[p] * m.tamanhos[q], n = Inteiro(m.tamanhos[p]) * m.tamanhos[q];
        num = d * d * denominator(m.sqErro);
        den = n * n * numerator(m.sqErro);
    };
    Inteiro a, b, c, d;
    razaoQuadrada(r.exato, at(x), at(y), a, b);
    razaoQuadrada(dados, at(ab.first), at(ab.second), c, d);
    return comparaRazoes(a, b, c, d);
}

bool cobre(const std::vector<std::int32_t>& alcance, std::int32_t i, std::int32_t j) { return alcance[at(i)] >= j; }

// Adds the group (i, j); alcance[p] is the last position of the groups that hold p.
void acrescenta(std::vector<gr>& grupos, std::vector<std::int32_t>& alcance, std::int32_t i, std::int32_t j) {
    grupos.push_back({i, j});
    for (std::int32_t p = i; p <= j; ++p) alcance[at(p)] = std::max(alcance[at(p)], j);
}

// Every position not covered by a group becomes a group of its own.
void completaGrupos(std::vector<gr>& grupos, const std::vector<std::int32_t>& alcance, std::int32_t k) {
    for (std::int32_t p = 1; p <= k; ++p)
        if (alcance[at(p)] == 0) grupos.push_back({p, p});
}

// Ends a procedure that has nothing to compare, saying why in the report.
bool nadaAComparar(const BootState& s, ReportSink& report) {
    const std::string motivo = semComparacoes(s);
    if (!motivo.empty()) report.append(motivo + "\r\n");
    return !motivo.empty();
}

// The data's level at sorted position p (from 0).
std::int32_t nivelEm(const BootState& s, std::int32_t p) { return s.Medias_Obs[at(p)].trat - 1; }
// The mean at sorted position p (from 0) the decisions take, and the squared standard error of a
// mean in the same units: the reserve's once Calc_Anava_Obs has prepared it, the means
// themselves otherwise.
long double mediaDecisao(const BootState& s, std::int32_t p) {
    return s.relativasObs.empty() ? s.Medias_Obs[at(p)].media_trat : s.relativasObs[at(nivelEm(s, p))];
}
long double ep2Decisao(const BootState& s) { return s.relativasObs.empty() ? s.Anava_Obs.QM_Erro / s.Media_Harm : s.EP2Reserva; }

// Whether the mean at sorted position j (from 1) lies within the least significant difference of
// the critical value q above the one at i: their studentized difference, of the means the
// decisions take, at most q (equal within its rounding included). Without variation within
// levels only equal means lie within a finite one.
bool dentroDaDiferenca(const BootState& s, std::int32_t i, std::int32_t j, long double q) {
    const long double t = razao(mediaDecisao(s, j - 1) - mediaDecisao(s, i - 1), std::sqrt(ep2Decisao(s)));
    return t <= q || t - q <= toleranciaPar(s, t);
}

// Best split of the sorted means at positions a..b (from 0), of the means the decisions take: the
// cut c. Of cuts whose between-group sums of squares are equal (exactly, for the decimals typed)
// the later one is taken.
std::int32_t Corte_SK_Obs(const BootState& s, std::int32_t a, std::int32_t b) {
    const auto media = [&](int i) { return mediaDecisao(s, a + i); };
    if (!s.exato) return std::max(melhorCorteSK(b - a + 1, s.erroMedia, EmpateSK::UltimoCorte, media).corte, 1);
    std::vector<Racional> exatas;
    const CorteSK corte = melhorCorteSK(b - a + 1, s.erroMedia, EmpateSK::UltimoCorte, media, [&](int c1, int c2) {
        if (exatas.empty())
            for (std::int32_t p = a; p <= b; ++p) exatas.push_back(ladoExato(s).resumo.media(at(nivelEm(s, p))));
        return comparaCortesSK(exatas, c1, c2);
    });
    return std::max(corte.corte, 1);
}

std::int32_t Acha_Particao(const BootState& s, std::int32_t a, std::int32_t b) {
    for (std::size_t p = 1; p < s.Particoes.size(); ++p)
        if (s.Particoes[p].DI == a && s.Particoes[p].EF == b) return static_cast<std::int32_t>(p);
    return 0;
}

void Marca_Grupos_SK(BootState& s, const part& p) {
    for (std::int32_t q = p.DI; q <= p.DF; ++q) s.Medias_Obs[at(q)].grupo = s.Prox_Grupo;
    for (std::int32_t q = p.EI; q <= p.EF; ++q) s.Medias_Obs[at(q)].grupo = s.Prox_Grupo + 1;
    s.Prox_Grupo += 2;
}

} // namespace

long double diferencaMinima(long double q, long double ep) {
    if (ep == 0) return std::isinf(q) ? q : 0;
    return q * ep;
}

std::vector<gr> Grupos_Tukey_Boot(const BootState& s, long double& dms) {
    const std::int32_t k = s.k();
    dms = diferencaMinima(s.Q_Max, std::sqrt(s.Anava_Obs.QM_Erro / s.Media_Harm));
    std::vector<gr> grupos;
    std::vector<std::int32_t> alcance(at(k + 1), 0);
    for (std::int32_t i = 1; i <= k; ++i) {
        std::int32_t ultima = i;
        while (ultima < k && dentroDaDiferenca(s, i, ultima + 1, s.Q_Max)) ++ultima;
        if (cobre(alcance, i, ultima)) continue;
        acrescenta(grupos, alcance, i, ultima);
        if (ultima == k) break;
    }
    completaGrupos(grupos, alcance, k);
    return grupos;
}

std::vector<gr> Grupos_SNK_Boot(const BootState& s, std::vector<long double>& dms) {
    const std::int32_t k = s.k();
    dms.assign(at(std::max(k, 1)), 0);
    const long double ep = std::sqrt(s.Anava_Obs.QM_Erro / s.Media_Harm);
    for (std::int32_t d = 1; d < k; ++d) dms[at(d)] = diferencaMinima(s.Q_Passo[at(d)], ep);
    std::vector<gr> grupos;
    std::vector<std::int32_t> alcance(at(k + 1), 0);
    for (std::int32_t p = k; p >= 2; --p)
        for (std::int32_t i = 1; i + p - 1 <= k; ++i) {
            const std::int32_t j = i + p - 1;
            if (dentroDaDiferenca(s, i, j, s.Q_Passo[at(p - 1)]) && !cobre(alcance, i, j)) acrescenta(grupos, alcance, i, j);
        }
    completaGrupos(grupos, alcance, k);
    // By first position (first positions are distinct: a group starting inside another would be covered).
    std::sort(grupos.begin(), grupos.end(), [](const gr& x, const gr& y) { return x.ini < y.ini; });
    return grupos;
}

void ZBT_Boot(BootState& s, int kind, ReportSink& report) {
    if (kind != 1 && kind != 2) return;
    Calc_Anava_Obs(s);
    if (nadaAComparar(s, report)) return;
    const std::int32_t k = s.k();
    Ordena_Medias_Obs(s);
    const std::int32_t B = s.N_Boot;
    s.N_Comp = k * (k - 1) / 2;
    // Observed statistics with their bounds, order and buckets, and the counts of every thread;
    // the pair probabilities; the maxima per distance serve the SNK-like groups only.
    const long double comparacoes = s.N_Comp;
    garanteMemoria(comparacoes * (5 * sizeof(long double) + 4 * sizeof(std::size_t) + sizeof(std::int32_t) +
                                  threadsUsadas(s) * 2 * sizeof(std::int64_t)) +
                   static_cast<long double>(k + 1) * (k + 1) * sizeof(long double) +
                   (kind == 2 ? static_cast<long double>(k) * (B + 1) * sizeof(long double) : 0));
    s.Max_Passo.assign(at(k), {});
    if (kind == 2)
        for (std::int32_t d = 1; d < k; ++d) s.Max_Passo[at(d)].assign(at(B + 1), 0);
    s.Q_Passo.assign(at(k), 0);
    s.P_Valores.assign(at(k + 1), std::vector<long double>(at(k + 1), 0));

    // The data's levels at the sorted positions of each pair, and their statistics.
    std::vector<std::pair<std::int32_t, std::int32_t>> pares;
    pares.reserve(at(s.N_Comp));
    for (std::int32_t i = 1; i < k; ++i)
        for (std::int32_t j = i + 1; j <= k; ++j) pares.emplace_back(s.Medias_Obs[at(i - 1)].trat - 1, s.Medias_Obs[at(j - 1)].trat - 1);
    const Observados observados = observadosDosPares(s, pares);

    const Probabilidades p = comparaReamostras(s, observados, [&](Reamostra_t& r, Contagem& c, std::int32_t b) {
        c.medias.resize(at(k));
        for (std::int32_t l = 0; l < k; ++l) c.medias[at(l)] = r.relativas[at(l)];
        // Sorted, the statistics of a row grow with the column, and the distance of a pair is
        // that of the sorted means.
        std::sort(c.medias.begin(), c.medias.end());
        const long double ep = std::sqrt(r.EP2Reserva);
        const auto conta = [&](std::int32_t i, std::int32_t j, long double d, std::size_t f) {
            c.conta(d, f, [&](std::size_t q) {
                exatoDe(s, r);
                return comparaParExato(s, r, r.nivelNaPosicao[at(i)], r.nivelNaPosicao[at(j)], pares[q]);
            });
        };
        if (kind == 2) {
            c.passo.assign(at(k), -1);
            c.visitaPares(k, ep, [&](std::int32_t i, std::int32_t j, long double d, std::size_t f) {
                conta(i, j, d, f);
                if (d > c.passo[at(j - i)]) c.passo[at(j - i)] = d;
            });
            for (std::int32_t d = 1; d < k; ++d) s.Max_Passo[at(d)][at(b)] = c.passo[at(d)];
        } else {
            c.visitaPares(k, ep, conta);
        }
        // The largest statistic is that of the extreme means (as visitaPares forms it).
        const long double amplitude = c.medias[at(k - 1)] - c.medias[0];
        return amplitude == 0 ? 0.0L : amplitude * (1 / ep);
    });

    std::size_t q = 0;
    for (std::int32_t i = 1; i < k; ++i)
        for (std::int32_t j = i + 1; j <= k; ++j, ++q) {
            s.P_Valores[at(i)][at(j)] = p.corrigida[q];
            s.P_Valores[at(j)][at(i)] = p.ajustada[q];
        }
    if (kind == 2) {
        for (std::int32_t d = 1; d < k; ++d) Ordena_Valores(s.Max_Passo[at(d)], 1, B);
        Quantis_Passo(s);
    } else {
        Quantil_Max(s);
    }

    Relat_Anava_Boot(s, report);
    Relat_Prob_Pares(s, report);
    if (kind == 1) Relat_Tukey_Boot(s, report);
    else Relat_SNK_Boot(s, report);
}

void ZBT_Boot_Controle(BootState& s, ReportSink& report) {
    Calc_Anava_Obs(s);
    if (nadaAComparar(s, report)) return;
    const std::int32_t k = s.k();
    const std::int32_t c = s.Controle.indice;
    s.N_Comp = k - 1;
    s.P_Valores.assign(at(k + 1), std::vector<long double>(3, 0));

    std::vector<std::pair<std::int32_t, std::int32_t>> pares;
    for (std::int32_t l = 1; l <= k; ++l)
        if (l != c) pares.emplace_back(c - 1, l - 1);
    const Observados observados = observadosDosPares(s, pares);

    const Probabilidades p = comparaReamostras(s, observados, [&](Reamostra_t& r, Contagem& n, std::int32_t) {
        const long double ep = std::sqrt(r.EP2Reserva);
        const long double mc = r.relativas[at(c - 1)];
        long double maximo = -1;
        for (std::int32_t l = 1; l <= k; ++l) {
            if (l == c) continue;
            const long double d = razao(std::fabs(mc - r.relativas[at(l - 1)]), ep);
            if (d > maximo) maximo = d;
            n.conta(d, [&](std::size_t q) { return comparaParExato(s, r, c - 1, l - 1, pares[q]); });
        }
        return maximo;
    });

    std::size_t q = 0;
    for (std::int32_t l = 1; l <= k; ++l) {
        if (l == c) continue;
        s.P_Valores[at(l)][1] = p.corrigida[q];
        s.P_Valores[at(l)][2] = p.ajustada[q];
        ++q;
    }
    Quantil_Max(s);
    Relat_Anava_Boot(s, report);
    Relat_Controle(s, report);
}

void Particiona_Obs(BootState& s, std::int32_t a, std::int32_t b) {
    const std::int32_t c = Corte_SK_Obs(s, a, b);
    ++s.N_Part;
    part& p = s.Particoes[at(s.N_Part)];
    p = part{};
    p.DI = a;
    p.DF = a + c - 1;
    p.EI = a + c;
    p.EF = b;
    // The range as the report prints it, and as the resamples' are compared with it.
    p.L0 = std::fabs(s.Medias_Obs[at(a)].media_trat - s.Medias_Obs[at(b)].media_trat);
    p.L0Reserva = std::fabs(mediaDecisao(s, b) - mediaDecisao(s, a));
    if (b > a) {
        if (c > 1) Particiona_Obs(s, a, a + c - 1);
        if (b - a - c > 0) Particiona_Obs(s, a + c, b);
    }
}

void Particiona_Boot(const BootState& s, Reamostra_t& r, std::vector<std::int64_t>& conta) {
    const auto partes = static_cast<std::int32_t>(s.Particoes.size()) - 1;
    for (std::int32_t p = 1; p <= partes; ++p) {
        const part& q = s.Particoes[at(p)];
        Reamostra_Particao(s, r, q.DI, q.EF);
        // The range of the resampled means, as the sorted means' last minus first; one within the
        // rounding of the observed range reaches it when the decimals typed say so.
        long double menor = r.relativas[0], maior = menor;
        for (const long double m : r.relativas) {
            menor = std::min(menor, m);
            maior = std::max(maior, m);
        }
        const int sinal = comparaComFolga(maior - menor, 0, q.L0Reserva, toleranciaAmplitude(s, q.L0Reserva), [&] {
            exatoDe(s, r);
            std::vector<Racional> medias;
            for (std::size_t l = 0; l < r.exato.somas.size(); ++l) medias.push_back(r.exato.media(l));
            const auto [mn, mx] = std::minmax_element(medias.begin(), medias.end());
            const Reamostra_t::ResumoExato& m = ladoExato(s).resumo;
            const Racional amplitude = *mx - *mn, L0 = abs(m.media(at(nivelEm(s, q.EF))) - m.media(at(nivelEm(s, q.DI))));
            return amplitude < L0 ? -1 : amplitude > L0 ? 1 : 0;
        });
        if (sinal >= 0) ++conta[at(p)];
    }
}

void Decide_SK_Boot(BootState& s, std::int32_t a, std::int32_t b) {
    const std::int32_t p = Acha_Particao(s, a, b);
    if (p == 0) return;
    const part q = s.Particoes[at(p)];
    if (!(q.P <= s.Alpha_Boot)) return;
    ++s.N_Part;
    Marca_Grupos_SK(s, q);
    if (q.DF > q.DI) Decide_SK_Boot(s, q.DI, q.DF);
    if (q.EF > q.EI) Decide_SK_Boot(s, q.EI, q.EF);
}

void Numera_Grupos_SK(BootState& s) {
    std::int32_t numero = 1, anterior = 0;
    for (std::size_t q = 0; q < s.Medias_Obs.size(); ++q) {
        const std::int32_t codigo = s.Medias_Obs[q].grupo;
        if (q > 0 && codigo != anterior) ++numero;
        anterior = codigo;
        s.Medias_Obs[q].grupo = numero;
    }
}

void SK_Boot(BootState& s, ReportSink& report) {
    Calc_Anava_Obs(s);
    if (nadaAComparar(s, report)) return;
    const std::int32_t k = s.k();
    Ordena_Medias_Obs(s);
    s.Particoes.assign(at(k), part{});
    s.N_Part = 0;
    s.Prox_Grupo = 1;
    Particiona_Obs(s, 0, k - 1);

    const int threads = threadsUsadas(s);
    // Each thread's counts end a cache line before the next thread's begin.
    std::vector<std::vector<std::int64_t>> conta(at(threads), std::vector<std::int64_t>(at(k) + 64 / sizeof(std::int64_t), 0));
    std::vector<DoThread<std::int64_t>> contaF(at(threads));
    reamostraEmParalelo(s, [&](int thread, std::int32_t, Reamostra_t& r) {
        if (Reamostra(s, r)) ++contaF[at(thread)].valor;
        Particiona_Boot(s, r, conta[at(thread)]);
    });

    s.contaF = 0;
    for (const auto& n : contaF) s.contaF += n.valor;
    s.Anava_Boot.Pr = static_cast<long double>(s.contaF) / s.N_Boot;
    for (std::int32_t p = 1; p < k; ++p) {
        part& q = s.Particoes[at(p)];
        q.conta = 0;
        for (const auto& c : conta) q.conta += c[at(p)];
        q.P = static_cast<long double>(q.conta) / s.N_Boot;
    }

    s.N_Part = 0;
    s.Prox_Grupo = 1;
    Decide_SK_Boot(s, 0, k - 1);
    Numera_Grupos_SK(s);
    Relat_Anava_Boot(s, report);
    Relat_SK_Boot(s, report);
}

std::string semComparacoes(const BootState& s) {
    const std::int32_t k = s.k();
    if (k == 0) return "Não há observações da variável para analisar.";
    if (k == 1) return "Há um só nível de " + s.nomeClasse + ": não há médias para comparar.";
    const long double primeira = s.Dados_Obs.M[0].empty() ? 0 : s.Dados_Obs.M[0][0];
    bool iguais = true;
    for (std::int32_t l = 1; l <= k && iguais; ++l)
        for (std::int32_t j = 0; j < s.Niveis[at(l)].n_obs && iguais; ++j) iguais = s.Dados_Obs.M[at(l - 1)][at(j)] == primeira;
    if (iguais) return "Todas as observações da variável são iguais: não há variação para comparar.";
    if (s.Anava_Obs.GL_Erro == 0)
        return "Cada nível de " + s.nomeClasse +
               " tem uma só observação: sem graus de liberdade para o erro, as médias não podem ser comparadas.";
    return {};
}

} // namespace quorel::anova::boot
