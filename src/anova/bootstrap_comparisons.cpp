// Bootstrap comparisons of all pairs of level means, of every level with a control, and the
// Scott-Knott-like partitions of the sorted means.
#include "anova/bootstrap_engine.h"

#include "numerics/report_sink.h"
#include "shell/command_guard.h"

#include <algorithm>
#include <cmath>

namespace quorel::anova::boot {

namespace {

// Converts the signed 1-based or 0-based positions of this file into vector indices.
std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// Refuses a run whose working arrays would take more than 1 GiB.
void garanteMemoria(long double elementos) {
    // The limit is 2^30 bytes; a run estimated above it throws CommandError with a message that
    // asks for fewer levels or resamples.
    if (elementos * sizeof(long double) > 1073741824.0L)
        throw CommandError("Memória insuficiente para esta análise: reduza o número de níveis ou de reamostragens.");
}

// Counts, for each observed statistic, the resample's statistics at or above it (ties count),
// and whether the resample's maximum is at or above it. Statistics that are not a number never
// count.
class Contagem {
public:
    // One hit counter per observed statistic in each of the two tallies, all starting at zero.
    explicit Contagem(std::vector<long double> observados)
        : obs_(std::move(observados)), corrigida_(obs_.size(), 0), ajustada_(obs_.size(), 0) {}

    // estat is read from index 1 to n. NaNs are dropped and the rest sorted; lower_bound then
    // counts entries >= t. For sorted {1, 2, 2, 3} and t = 2 it adds 3. The adjusted tally gains
    // one when t is at or below the resample's maximum.
    void conta(const std::vector<long double>& estat, std::int32_t n, long double maximo) {
        ordenadas_.clear();
        for (std::int32_t u = 1; u <= n; ++u)
            if (!std::isnan(estat[at(u)])) ordenadas_.push_back(estat[at(u)]);
        std::sort(ordenadas_.begin(), ordenadas_.end());
        for (std::size_t q = 0; q < obs_.size(); ++q) {
            const long double t = obs_[q];
            if (std::isnan(t)) continue;
            corrigida_[q] += ordenadas_.end() - std::lower_bound(ordenadas_.begin(), ordenadas_.end(), t);
            if (t <= maximo) ++ajustada_[q];
        }
    }
    // Share of all n x B statistics at or above statistic q, and of the B maxima.
    long double corrigida(std::size_t q, std::int32_t n, std::int32_t B) const {
        // For example, 30 hits with n = 3 and B = 100 give 30 / 300 = 0.1.
        return static_cast<long double>(corrigida_[q]) / (static_cast<long double>(n) * B);
    }
    long double ajustada(std::size_t q, std::int32_t B) const {
        return static_cast<long double>(ajustada_[q]) / B;
    }

private:
    std::vector<long double> obs_;
    std::vector<std::int64_t> corrigida_, ajustada_;
    std::vector<long double> ordenadas_;
};

bool cobre(const std::vector<gr>& grupos, std::int32_t i, std::int32_t j) {
    for (const gr& g : grupos)
        if (g.ini <= i && i <= g.fim && j <= g.fim) return true;
    return false;
}

// Every position not covered by a group becomes a group of its own.
void completaGrupos(std::vector<gr>& grupos, std::int32_t k) {
    // Completes the groups so that every position 1..k ends up in at least one group.
    for (std::int32_t p = 1; p <= k; ++p) {
        bool coberta = false;
        for (const gr& g : grupos) coberta = coberta || (g.ini <= p && p <= g.fim);
        if (!coberta) grupos.push_back({p, p});
    }
}

// Positions are 1-based and read from the sorted observed means.
long double media(const BootState& s, std::int32_t posicao) { return s.Medias_Obs[at(posicao - 1)].media_trat; }

// Best split of the sorted means at positions a..b (from 0): the cut c and the range L0.
std::int32_t Corte_SK_Obs(const BootState& s, std::int32_t a, std::int32_t b, long double& L0) {
    // Tries every cut c from 1 to b-a and keeps the one with the largest between-group sum b0 =
    // T1²/c + T2²/(n−c) − (T1+T2)²/n; with >=, ties go to the later cut. For means 1, 2, 6: c = 1
    // gives 6 and c = 2 gives 13.5, so the cut is 2. L0 is the range of the segment.
    const std::vector<tipotr>& m = s.Medias_Obs;
    long double melhor = -1;
    std::int32_t corte = 1;
    const std::int32_t n = b - a + 1;
    for (std::int32_t c = 1; c <= b - a; ++c) {
        long double t1 = 0, t2 = 0;
        for (std::int32_t p = a; p <= a + c - 1; ++p) t1 += m[at(p)].media_trat;
        for (std::int32_t p = a + c; p <= b; ++p) t2 += m[at(p)].media_trat;
        const long double b0 = t1 * t1 / c + t2 * t2 / (n - c) - (t1 + t2) * (t1 + t2) / n;
        if (b0 >= melhor) {
            melhor = b0;
            corte = c;
        }
    }
    L0 = std::fabs(m[at(a)].media_trat - m[at(b)].media_trat);
    return corte;
}

// Linear search from slot 1, since slot 0 is unused; returning 0 means no partition spans a..b.
std::int32_t Acha_Particao(const BootState& s, std::int32_t a, std::int32_t b) {
    for (std::size_t p = 1; p < s.Particoes.size(); ++p)
        if (s.Particoes[p].DI == a && s.Particoes[p].EF == b) return static_cast<std::int32_t>(p);
    return 0;
}

// The two halves get two fresh consecutive codes; deeper splits overwrite the codes of outer ones,
// and Numera_Grupos_SK later renumbers them.
void Marca_Grupos_SK(BootState& s, const part& p) {
    for (std::int32_t q = p.DI; q <= p.DF; ++q) s.Medias_Obs[at(q)].grupo = s.Prox_Grupo;
    for (std::int32_t q = p.EI; q <= p.EF; ++q) s.Medias_Obs[at(q)].grupo = s.Prox_Grupo + 1;
    s.Prox_Grupo += 2;
}

} // namespace

// dms = Q_Max·sqrt(QM_Erro/Media_Harm). From each sorted position i, a group extends while the
// next mean is <= mean i + dms. Ranges inside an earlier group are skipped, and the loop stops
// once a group reaches k. For means 1, 2, 4 with dms 1.5 this gives {1,2} then {3,3}.
std::vector<gr> Grupos_Tukey_Boot(const BootState& s, long double& dms) {
    const std::int32_t k = s.k();
    dms = s.Q_Max * std::sqrt(s.Anava_Obs.QM_Erro / s.Media_Harm);
    std::vector<gr> grupos;
    for (std::int32_t i = 1; i <= k; ++i) {
        std::int32_t ultima = i;
        while (ultima < k && media(s, ultima + 1) <= media(s, i) + dms) ++ultima;
        if (cobre(grupos, i, ultima)) continue;
        grupos.push_back({i, ultima});
        if (ultima == k) break;
    }
    completaGrupos(grupos, k);
    return grupos;
}

std::vector<gr> Grupos_SNK_Boot(const BootState& s, std::vector<long double>& dms) {
    const std::int32_t k = s.k();
    dms.assign(at(std::max(k, 1)), 0);
    const long double ep = std::sqrt(s.Anava_Obs.QM_Erro / s.Media_Harm);
    // dms[d] is the critical difference for means d positions apart, scaled from Q_Passo[d].
    for (std::int32_t d = 1; d < k; ++d) dms[at(d)] = s.Q_Passo[at(d)] * ep;
    std::vector<gr> grupos;
    // Ranges are tried from the widest (p = k) down to pairs. A range is kept when its spread is
    // within the dms for its width and it is not already covered.
    for (std::int32_t p = k; p >= 2; --p)
        for (std::int32_t i = 1; i + p - 1 <= k; ++i) {
            const std::int32_t j = i + p - 1;
            if (media(s, j) <= media(s, i) + dms[at(p - 1)] && !cobre(grupos, i, j)) grupos.push_back({i, j});
        }
    completaGrupos(grupos, k);
    // By first position (first positions are distinct: a group starting inside another would be covered).
    std::sort(grupos.begin(), grupos.end(), [](const gr& x, const gr& y) { return x.ini < y.ini; });
    return grupos;
}

void ZBT_Boot(BootState& s, int kind, ReportSink& report) {
    // kind 1 produces Tukey-like groups and kind 2 SNK-like groups; any other kind returns without
    // doing anything.
    if (kind != 1 && kind != 2) return;
    Calc_Anava_Obs(s);
    const std::int32_t k = s.k();
    Ordena_Medias(s.Medias_Obs, 1, k);
    const std::int32_t B = s.N_Boot;
    s.N_Comp = k * (k - 1) / 2;
    // The maxima per distance serve the SNK-like groups only.
    garanteMemoria(static_cast<long double>(s.N_Comp) + static_cast<long double>(k + 1) * (k + 1) +
                   (kind == 2 ? static_cast<long double>(k) * (B + 1) : 0));
    s.Max_Passo.assign(at(k), {});
    if (kind == 2)
        for (std::int32_t d = 1; d < k; ++d) s.Max_Passo[at(d)].assign(at(B + 1), 0);
    s.Q_Passo.assign(at(k), 0);
    s.Max_Boot.assign(at(B + 1), 0);
    s.Estat_Pares.assign(at(s.N_Comp + 1), 0);
    s.P_Valores.assign(at(k + 1), std::vector<long double>(at(k + 1), 0));
    s.contaF = 0;

    std::vector<long double> observados;
    const long double epObs = std::sqrt(s.EP2_Obs);
    for (std::int32_t i = 1; i < k; ++i)
        for (std::int32_t j = i + 1; j <= k; ++j) observados.push_back((media(s, j) - media(s, i)) / epObs);
    Contagem contagem(observados);

    for (std::int32_t b = 1; b <= B; ++b) {
        Reamostra(s);
        Calc_Anava_Boot(s);
        Ordena_Medias(s.Medias_Boot, 1, k);
        const long double ep = std::sqrt(s.EP2_Boot);
        long double maximo = -1;
        if (kind == 2)
            for (std::int32_t d = 1; d < k; ++d) s.Max_Passo[at(d)][at(b)] = -1;
        // u starts at 1 because Contagem::conta reads Estat_Pares from index 1.
        std::int32_t u = 1;
        for (std::int32_t i = 1; i < k; ++i)
            for (std::int32_t j = i + 1; j <= k; ++j) {
                const long double d = std::fabs(s.Medias_Boot[at(j - 1)].media_trat - s.Medias_Boot[at(i - 1)].media_trat) / ep;
                if (d > maximo) maximo = d;
                s.Estat_Pares[at(u)] = d;
                // Per-distance maxima are kept by j − i, the number of positions apart in the
                // resample's sorted means.
                if (kind == 2 && d > s.Max_Passo[at(j - i)][at(b)]) s.Max_Passo[at(j - i)][at(b)] = d;
                ++u;
            }
        s.Max_Boot[at(b)] = maximo;
        contagem.conta(s.Estat_Pares, s.N_Comp, maximo);
    }

    // The comparisons are walked in the same order as observados. The upper triangle receives the
    // per-comparison share and the lower triangle the share of maxima.
    std::size_t q = 0;
    for (std::int32_t i = 1; i < k; ++i)
        for (std::int32_t j = i + 1; j <= k; ++j, ++q) {
            s.P_Valores[at(i)][at(j)] = contagem.corrigida(q, s.N_Comp, B);
            s.P_Valores[at(j)][at(i)] = contagem.ajustada(q, B);
        }
    // The B maxima are sorted over 1..B before Quantil_Max or Quantis_Passo reads them.
    Ordena_Valores(s.Max_Boot, 1, B);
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

// Compares every level with the control level c; the means are not sorted here, so c and l index
// Medias_Obs directly.
void ZBT_Boot_Controle(BootState& s, ReportSink& report) {
    Calc_Anava_Obs(s);
    const std::int32_t k = s.k();
    const std::int32_t c = s.Controle.indice;
    const std::int32_t B = s.N_Boot;
    s.N_Comp = k - 1;
    s.Max_Boot.assign(at(B + 1), 0);
    s.Estat_Pares.assign(at(s.N_Comp + 1), 0);
    s.P_Valores.assign(at(k + 1), std::vector<long double>(3, 0));
    s.contaF = 0;

    std::vector<long double> observados;
    const long double epObs = std::sqrt(s.EP2_Obs);
    for (std::int32_t l = 1; l <= k; ++l)
        if (l != c) observados.push_back(std::fabs(media(s, c) - media(s, l)) / epObs);
    Contagem contagem(observados);

    for (std::int32_t b = 1; b <= B; ++b) {
        Reamostra(s);
        Calc_Anava_Boot(s);
        const long double ep = std::sqrt(s.EP2_Boot);
        const long double mc = s.Medias_Boot[at(c - 1)].media_trat;
        long double maximo = -1;
        std::int32_t u = 1;
        for (std::int32_t l = 1; l <= k; ++l) {
            if (l == c) continue;
            const long double d = std::fabs(mc - s.Medias_Boot[at(l - 1)].media_trat) / ep;
            if (d > maximo) maximo = d;
            s.Estat_Pares[at(u++)] = d;
        }
        s.Max_Boot[at(b)] = maximo;
        contagem.conta(s.Estat_Pares, s.N_Comp, maximo);
    }

    std::size_t q = 0;
    for (std::int32_t l = 1; l <= k; ++l) {
        if (l == c) continue;
        // Column 1 holds the per-comparison share and column 2 the share of maxima; the control's
        // own row stays zero.
        s.P_Valores[at(l)][1] = contagem.corrigida(q, s.N_Comp, B);
        s.P_Valores[at(l)][2] = contagem.ajustada(q, B);
        ++q;
    }
    Ordena_Valores(s.Max_Boot, 1, B);
    Quantil_Max(s);
    Relat_Anava_Boot(s, report);
    Relat_Controle(s, report);
}

// Records each split in the next slot and recurses into every half that holds more than one mean
// (EF − EI = b − a − c > 0 on the right). k sorted means give k − 1 splits, which fills slots
// 1..k-1.
void Particiona_Obs(BootState& s, std::int32_t a, std::int32_t b) {
    long double L0 = 0;
    const std::int32_t c = Corte_SK_Obs(s, a, b, L0);
    ++s.N_Part;
    part& p = s.Particoes[at(s.N_Part)];
    p = part{};
    p.DI = a;
    p.DF = a + c - 1;
    p.EI = a + c;
    p.EF = b;
    p.L0 = L0;
    if (b > a) {
        if (c > 1) Particiona_Obs(s, a, a + c - 1);
        if (b - a - c > 0) Particiona_Obs(s, a + c, b);
    }
}

// Each recorded partition resamples its own span. conta counts resamples whose range of means
// reaches L0, and P = conta/N_Boot is recomputed each time, so it is final after the last
// resample.
void Particiona_Boot(BootState& s) {
    const auto partes = static_cast<std::int32_t>(s.Particoes.size()) - 1;
    for (std::int32_t p = 1; p <= partes; ++p) {
        s.N_Part = p;
        part& q = s.Particoes[at(p)];
        Reamostra_Particao(s, q.DI, q.EF);
        const std::int32_t n = q.EF - q.DI + 1;
        Ordena_Medias(s.Medias_Boot, 1, n);
        const long double amplitude = std::fabs(s.Medias_Boot[at(n - 1)].media_trat - s.Medias_Boot[0].media_trat);
        if (q.L0 <= amplitude) ++q.conta;
        q.P = static_cast<long double>(q.conta) / s.N_Boot;
    }
}

// A split is accepted when P <= Alpha_Boot; a NaN P fails that test too. Recursion continues only
// into accepted halves with more than one mean.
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

// Runs of equal codes in the sorted means become group numbers 1, 2, …, with a new number at each
// change of code.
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
    const std::int32_t k = s.k();
    Ordena_Medias(s.Medias_Obs, 1, k);
    // A single level leaves nothing to split: no partition is recorded.
    s.Particoes.assign(at(std::max(k, 1)), part{});
    s.N_Part = 0;
    s.Prox_Grupo = 1;
    s.contaF = 0;
    if (k >= 2) Particiona_Obs(s, 0, k - 1);

    for (std::int32_t b = 1; b <= s.N_Boot; ++b) {
        // Dados_Boot is reshaped to k levels, each sized to its level's observation count, before
        // every resample.
        s.Dados_Boot.nl = k;
        s.Dados_Boot.M.resize(at(k));
        for (std::int32_t l = 1; l <= k; ++l) s.Dados_Boot.M[at(l - 1)].resize(at(s.Niveis[at(l)].n_obs));
        s.Medias_Boot.assign(at(k), tipotr{});
        Reamostra(s);
        s.N_Part = 0;
        Calc_Anava_Boot(s);
        Particiona_Boot(s);
    }

    s.N_Part = 0;
    s.Prox_Grupo = 1;
    if (k >= 2) Decide_SK_Boot(s, 0, k - 1);
    Numera_Grupos_SK(s);
    Relat_Anava_Boot(s, report);
    Relat_SK_Boot(s, report);
}

} // namespace quorel::anova::boot
