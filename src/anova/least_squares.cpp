#include "anova/least_squares.h"

#include "anova/sums_of_squares.h"
#include "numerics/progress.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace quorel::anova {

namespace {

// A column is taken as a combination of the columns swept before it when what is left of its sum
// of squares falls below this fraction of the whole.
constexpr long double kTolPivo = 1e-10L;

// Fits with more columns than this report their progress.
constexpr int kColunasComProgresso = 400;

using Entradas = std::vector<std::pair<int, long double>>;

// The cross products of the columns and the response, swept one column at a time (Goodnight's
// symmetric sweep). After a set of columns is swept, the response's diagonal entry is the
// residual sum of squares of the fit on them, and the diagonal entry of a column not swept is what
// is left of its own sum of squares.
class Varredura {
public:
    explicit Varredura(int colunas)
        : p_(colunas), m_(static_cast<std::size_t>(colunas) + 1), a_(m_ * m_, 0.0L),
          d0_(static_cast<std::size_t>(colunas), 0.0L), varrida_(static_cast<std::size_t>(colunas), 0) {}

    // Adds one cell: its columns (sparse), its response y and its weight w.
    void acumula(const Entradas& x, long double y, long double w) {
        for (const auto& [i, vi] : x) {
            const long double wi = w * vi;
            long double* linha = &a_[static_cast<std::size_t>(i) * m_];
            for (const auto& [j, vj] : x) linha[j] += wi * vj;
            linha[p_] += wi * y;
            a_[static_cast<std::size_t>(p_) * m_ + static_cast<std::size_t>(i)] += wi * y;
        }
        a_.back() += w * y * y;
    }

    // The sums of squares of the columns before any sweep, against which pivots are judged.
    void fixaDiagonal() {
        for (int k = 0; k < p_; ++k) d0_[static_cast<std::size_t>(k)] = at(k, k);
    }

    // Sweeps column k unless it is a combination of those already swept; true when swept.
    bool varre(int k) {
        const long double d = at(k, k);
        if (!(d > 0) || !(d > kTolPivo * d0_[static_cast<std::size_t>(k)])) return false;
        troca(k, 1);
        varrida_[static_cast<std::size_t>(k)] = 1;
        return true;
    }

    // Undoes the sweep of column k.
    void desvarre(int k) {
        troca(k, -1);
        varrida_[static_cast<std::size_t>(k)] = 0;
    }

    bool varrida(int k) const { return varrida_[static_cast<std::size_t>(k)] != 0; }
    long double residuo() const { return a_.back(); }
    // Of a swept column: its estimate in the fit on the columns swept, and its diagonal entry of
    // the inverse of their cross products.
    long double estimativa(int k) const { return a_[static_cast<std::size_t>(k) * m_ + static_cast<std::size_t>(p_)]; }
    long double inversa(int k) const { return -a_[static_cast<std::size_t>(k) * m_ + static_cast<std::size_t>(k)]; }
    // For a swept column j and one k not swept: the coefficient of column j when column k is
    // written as a combination of the swept columns (plus what is left of it).
    long double coeficiente(int j, int k) const { return a_[static_cast<std::size_t>(j) * m_ + static_cast<std::size_t>(k)]; }

private:
    long double& at(int i, int j) { return a_[static_cast<std::size_t>(i) * m_ + static_cast<std::size_t>(j)]; }

    void troca(int k, int sinal) {
        const auto uk = static_cast<std::size_t>(k);
        const long double d = a_[uk * m_ + uk];
        std::vector<long double> rk(a_.begin() + static_cast<std::ptrdiff_t>(uk * m_),
                                    a_.begin() + static_cast<std::ptrdiff_t>((uk + 1) * m_));
        for (std::size_t i = 0; i < m_; ++i) {
            if (i == uk) continue;
            long double* linha = &a_[i * m_];
            const long double aik = linha[uk];
            if (aik == 0) continue;
            const long double f = aik / d;
            for (std::size_t j = 0; j < m_; ++j) linha[j] -= f * rk[j];
            linha[uk] = sinal * f;
        }
        long double* lk = &a_[uk * m_];
        for (std::size_t j = 0; j < m_; ++j) lk[j] = sinal * rk[j] / d;
        lk[uk] = -1 / d;
    }

    int p_;
    std::size_t m_;
    std::vector<long double> a_;
    std::vector<long double> d0_;
    std::vector<char> varrida_;
};

// One combination of a term's nesting factors: its cells and, for each crossed factor, the
// levels present in them (ascending).
struct BlocoTermo {
    std::vector<std::size_t> celulas;
    std::vector<std::vector<std::uint32_t>> niveis;

    // Columns of the block: the product of the crossed factors' levels less one (kept below the
    // most a fit accepts).
    std::int64_t colunas() const {
        if (niveis.empty()) return 0;
        std::int64_t n = 1;
        for (const auto& nv : niveis) {
            const std::int64_t l = static_cast<std::int64_t>(nv.size()) - 1;
            if (l <= 0) return 0;
            n = std::min<std::int64_t>(n * l, kMaxParametrosMQ + 1);
        }
        return n;
    }
};

// The blocks of a term over the cells in `so` (every cell when empty), in order of first appearance.
std::vector<BlocoTermo> blocosDoTermo(const Celulas& cel, const TermoMQ& t, const std::vector<char>& so = {}) {
    std::map<std::vector<std::uint32_t>, std::size_t> indice;
    std::vector<BlocoTermo> blocos;
    std::vector<std::uint32_t> chave;
    for (std::size_t c = 0; c < cel.size(); ++c) {
        if (!so.empty() && !so[c]) continue;
        chave.clear();
        for (int f : t.aninhadores) chave.push_back(cel.nivelDe(c, static_cast<std::size_t>(f)));
        auto [it, novo] = indice.try_emplace(chave, blocos.size());
        if (novo) blocos.emplace_back();
        blocos[it->second].celulas.push_back(c);
    }
    for (BlocoTermo& b : blocos) {
        b.niveis.resize(t.cruzados.size());
        for (std::size_t k = 0; k < t.cruzados.size(); ++k) {
            auto& nv = b.niveis[k];
            for (std::size_t c : b.celulas) nv.push_back(cel.nivelDe(c, static_cast<std::size_t>(t.cruzados[k])));
            std::sort(nv.begin(), nv.end());
            nv.erase(std::unique(nv.begin(), nv.end()), nv.end());
        }
    }
    return blocos;
}

std::int64_t colunasDosBlocos(const std::vector<BlocoTermo>& blocos) {
    std::int64_t n = 0;
    for (const BlocoTermo& b : blocos) n = std::min<std::int64_t>(n + b.colunas(), kMaxParametrosMQ + 1);
    return n;
}

// The columns of a model at the cells: one sparse row per cell.
struct Colunas {
    std::vector<Entradas> linha;
    int total = 0;

    explicit Colunas(std::size_t celulas) : linha(celulas) {}

    // The intercept.
    int constante() {
        for (auto& l : linha) l.emplace_back(total, 1.0L);
        return total++;
    }

    // Sum-to-zero contrasts of the crossed factors, multiplied together, within each combination
    // of the nesting factors. Returns the number of columns added.
    int termo(const Celulas& cel, const std::vector<BlocoTermo>& blocos, const TermoMQ& t) {
        const int inicio = total;
        const std::size_t q = t.cruzados.size();
        for (const BlocoTermo& b : blocos) {
            const std::int64_t colunas = b.colunas();
            if (colunas <= 0) continue;
            // The contrast of level position l among L levels: 1 in column l for l < L - 1, -1 in
            // every column for the last level.
            std::vector<std::vector<std::pair<int, long double>>> fatorCol(q);
            for (std::size_t c : b.celulas) {
                for (std::size_t k = 0; k < q; ++k) {
                    const auto& nv = b.niveis[k];
                    const int L = static_cast<int>(nv.size());
                    const auto nivel = cel.nivelDe(c, static_cast<std::size_t>(t.cruzados[k]));
                    const int pos = static_cast<int>(std::lower_bound(nv.begin(), nv.end(), nivel) - nv.begin());
                    fatorCol[k].clear();
                    if (pos < L - 1) fatorCol[k].emplace_back(pos, 1.0L);
                    else
                        for (int j = 0; j < L - 1; ++j) fatorCol[k].emplace_back(j, -1.0L);
                }
                // Every product of one entry per factor, at its mixed-radix column.
                std::vector<std::size_t> idx(q, 0);
                for (;;) {
                    long double v = 1;
                    std::int64_t col = 0;
                    for (std::size_t k = 0; k < q; ++k) {
                        const auto& [j, x] = fatorCol[k][idx[k]];
                        v *= x;
                        col = col * (static_cast<std::int64_t>(b.niveis[k].size()) - 1) + j;
                    }
                    linha[c].emplace_back(total + static_cast<int>(col), v);
                    std::size_t k = q;
                    while (k > 0 && ++idx[k - 1] == fatorCol[k - 1].size()) idx[--k] = 0;
                    if (k == 0) break;
                }
            }
            total += static_cast<int>(colunas);
        }
        return total - inicio;
    }

};

// The cross products of the columns and the cell means about the general mean, each cell weighted
// by its rows.
Varredura monta(const Celulas& cel, const Colunas& x) {
    Varredura v(x.total);
    for (std::size_t c = 0; c < cel.size(); ++c) v.acumula(x.linha[c], cel.media[c] - cel.mediaGeral, cel.n[c]);
    v.fixaDiagonal();
    return v;
}

// Steps of a fit, shown only for large ones.
class Passos {
public:
    Passos(int colunas) {
        if (colunas > kColunasComProgresso) escopo_.emplace("Calculando somas de quadrados (dados desbalanceados)", colunas);
    }
    void passo(int feitos) {
        if (escopo_) escopo_->step(feitos);
    }

private:
    std::optional<ProgressScope> escopo_;
};

std::vector<int> fatoresDoTermo(const TermoMQ& t) {
    std::vector<int> f = t.cruzados;
    f.insert(f.end(), t.aninhadores.begin(), t.aninhadores.end());
    return f;
}

} // namespace

std::vector<TermoMQ> Termos_Modelo(const AnovaRun& run, const Celulas& cel) {
    std::vector<TermoMQ> termos;
    const AnovaState& st = run.st;
    for (int i = 1; i < st.Num_FV && i <= static_cast<int>(st.lines.size()); ++i) {
        std::vector<std::string> cruzados, aninhadores;
        Fatores_Termo(st, i, cruzados, aninhadores);
        TermoMQ t;
        const auto posicoes = [&](const std::vector<std::string>& nomes, std::vector<int>& out) {
            for (const std::string& n : nomes) {
                const int p = cel.posicao(run.tab.fieldIndex(n));
                if (p >= 0 && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
            }
        };
        posicoes(aninhadores, t.aninhadores);
        posicoes(cruzados, t.cruzados);
        std::erase_if(t.cruzados, [&](int p) { return std::find(t.aninhadores.begin(), t.aninhadores.end(), p) != t.aninhadores.end(); });
        termos.push_back(std::move(t));
    }
    return termos;
}

bool Contagens_Iguais(const Celulas& cel) {
    if (cel.size() == 0) return true;
    for (long double n : cel.n)
        if (n != cel.n[0]) return false;
    long double combinacoes = 1;
    for (std::uint32_t L : cel.niveis) combinacoes *= L;
    return combinacoes == static_cast<long double>(cel.size());
}

bool Balanceado_Estrutural(const Celulas& cel, const std::vector<TermoMQ>& termos) {
    if (!Contagens_Iguais(cel)) return false;
    // The effects each term holds: its crossed factors together with each subset of its nesting
    // factors. An effect with a factor of one level is empty and may be shared.
    std::set<std::uint64_t> vistos;
    for (const TermoMQ& t : termos) {
        if (t.cruzados.empty() || t.aninhadores.size() > 16) return false;
        std::uint64_t base = 0;
        for (int f : t.cruzados) base |= std::uint64_t{1} << f;
        for (std::uint64_t sub = 0; sub < (std::uint64_t{1} << t.aninhadores.size()); ++sub) {
            std::uint64_t efeito = base;
            for (std::size_t j = 0; j < t.aninhadores.size(); ++j)
                if (sub >> j & 1) efeito |= std::uint64_t{1} << t.aninhadores[j];
            bool vazio = false;
            for (std::size_t f = 0; f < cel.fatores.size(); ++f)
                if ((efeito >> f & 1) && cel.niveis[f] < 2) vazio = true;
            if (!vazio && !vistos.insert(efeito).second) return false;
        }
    }
    return true;
}

std::int64_t Colunas_Termo(const Celulas& cel, const TermoMQ& termo) { return colunasDosBlocos(blocosDoTermo(cel, termo)); }

AjusteMQ Ajuste_Sequencial(const Celulas& cel, const std::vector<TermoMQ>& termos) {
    Colunas x(cel.size());
    x.constante();
    std::vector<std::pair<int, int>> faixa;   // first column and column count of each term
    for (const TermoMQ& t : termos) {
        const int inicio = x.total;
        faixa.emplace_back(inicio, x.termo(cel, blocosDoTermo(cel, t), t));
    }
    Varredura v = monta(cel, x);
    Passos passos(x.total);
    v.varre(0);
    AjusteMQ a;
    for (const auto& [inicio, n] : faixa) {
        LinhaMQ l;
        l.glNominal = n;
        const long double antes = v.residuo();
        for (int k = inicio; k < inicio + n; ++k) {
            if (v.varre(k)) ++l.GL;
            passos.passo(k);
        }
        l.SQ = l.GL > 0 ? std::max(0.0L, antes - v.residuo()) : 0.0L;
        a.linhas.push_back(l);
    }
    a.residuo = std::max(0.0L, v.residuo());
    return a;
}

namespace {

// The model of a breakdown's slices: indicators of the combinations of the other factors (the
// constant is in their span), the lines that go beyond the broken-down line's factors, then the
// contrasts of the factor within each combination (first column and count of each in faixa).
struct ModeloFatias {
    Colunas x;
    std::vector<std::vector<std::uint32_t>> combinacoes;
    std::vector<std::pair<int, int>> faixa;
    int comuns = 0;   // columns before the slices
    std::string falha;
    explicit ModeloFatias(std::size_t celulas) : x(celulas) {}
};

ModeloFatias modeloFatias(const Celulas& cel, const std::vector<TermoMQ>& termos, const std::vector<int>& outros, int fator) {
    ModeloFatias m(cel.size());
    std::vector<int> linha = outros;
    linha.push_back(fator);
    const auto daLinha = [&](int f) { return std::find(linha.begin(), linha.end(), f) != linha.end(); };
    std::map<std::vector<std::uint32_t>, std::size_t> indice;
    std::vector<std::vector<std::uint32_t>> chave(cel.size());
    for (std::size_t c = 0; c < cel.size(); ++c) {
        for (int f : outros) chave[c].push_back(cel.nivelDe(c, static_cast<std::size_t>(f)));
        indice.emplace(chave[c], 0);
    }
    for (auto& [k, i] : indice) {
        i = m.combinacoes.size();
        m.combinacoes.push_back(k);
    }
    std::vector<std::vector<BlocoTermo>> outrosTermos;
    std::vector<const TermoMQ*> quais;
    for (const TermoMQ& t : termos) {
        const std::vector<int> f = fatoresDoTermo(t);
        if (std::all_of(f.begin(), f.end(), daLinha)) continue;
        outrosTermos.push_back(blocosDoTermo(cel, t));
        quais.push_back(&t);
    }
    TermoMQ fatia;
    fatia.cruzados = {fator};
    std::vector<std::vector<BlocoTermo>> blocosFatia;
    for (std::size_t o = 0; o < m.combinacoes.size(); ++o) {
        std::vector<char> so(cel.size(), 0);
        for (std::size_t c = 0; c < cel.size(); ++c) so[c] = indice[chave[c]] == o;
        blocosFatia.push_back(blocosDoTermo(cel, fatia, so));
    }
    std::int64_t parametros = static_cast<std::int64_t>(m.combinacoes.size());
    for (const auto& b : outrosTermos) parametros += colunasDosBlocos(b);
    for (const auto& b : blocosFatia) parametros += colunasDosBlocos(b);
    if (parametros > kMaxParametrosMQ) {
        m.falha = "Os dados são desbalanceados e o desdobramento tem mais de " + std::to_string(kMaxParametrosMQ) +
                  " parâmetros:\no desdobramento não foi feito.";
        return m;
    }
    for (std::size_t c = 0; c < cel.size(); ++c) m.x.linha[c].emplace_back(static_cast<int>(indice[chave[c]]), 1.0L);
    m.x.total = static_cast<int>(m.combinacoes.size());
    for (std::size_t j = 0; j < quais.size(); ++j) m.x.termo(cel, outrosTermos[j], *quais[j]);
    m.comuns = m.x.total;
    for (const auto& b : blocosFatia) {
        const int inicio = m.x.total;
        m.faixa.emplace_back(inicio, m.x.termo(cel, b, fatia));
    }
    return m;
}

} // namespace

FatiasMQ Fatias_Desdobramento(const Celulas& cel, const std::vector<TermoMQ>& termos, const std::vector<int>& outros, int fator) {
    FatiasMQ res;
    ModeloFatias m = modeloFatias(cel, termos, outros, fator);
    if (!m.falha.empty()) {
        res.falha = m.falha;
        return res;
    }
    const Colunas& x = m.x;
    const std::vector<std::vector<std::uint32_t>>& combinacoes = m.combinacoes;
    const std::vector<std::pair<int, int>>& faixa = m.faixa;
    const int comuns = m.comuns;

    Varredura cheia = monta(cel, x);
    Passos passos(x.total + static_cast<int>(combinacoes.size()));
    for (int k = 0; k < x.total; ++k) {
        cheia.varre(k);
        passos.passo(k);
    }
    for (std::size_t o = 0; o < combinacoes.size(); ++o) {
        const auto [inicio, n] = faixa[o];
        FatiaMQ f;
        f.outros = combinacoes[o];
        Varredura sem = cheia;
        for (int k = inicio; k < inicio + n; ++k)
            if (sem.varrida(k)) {
                sem.desvarre(k);
                ++f.GL;
            }
        // Columns of other combinations that only the dropped ones made redundant enter now.
        for (int k = comuns; k < x.total; ++k)
            if ((k < inicio || k >= inicio + n) && !sem.varrida(k) && sem.varre(k)) --f.GL;
        if (f.GL < 0) f.GL = 0;
        f.SQ = f.GL > 0 ? std::max(0.0L, sem.residuo() - cheia.residuo()) : 0.0L;
        res.fatias.push_back(std::move(f));
        passos.passo(x.total + static_cast<int>(o));
    }
    return res;
}

namespace {

// The columns of the regression's terms (one value per cell) entering one at a time after the
// columns of x, those in [pulaDe, pulaAte) left out; `intercepto` the column whose estimate is the
// regression's intercept.
RegressaoMQ regressao(const Celulas& cel, Colunas x, int intercepto, int pulaDe, int pulaAte,
                      const std::vector<std::vector<long double>>& valores) {
    RegressaoMQ res;
    const int base = x.total, p = static_cast<int>(valores.size());
    for (int t = 0; t < p; ++t)
        for (std::size_t c = 0; c < cel.size(); ++c)
            if (valores[static_cast<std::size_t>(t)][c] != 0) x.linha[c].emplace_back(base + t, valores[static_cast<std::size_t>(t)][c]);
    x.total += p;
    Varredura v = monta(cel, x);
    Passos passos(x.total);
    for (int k = 0; k < base; ++k) {
        if (k < pulaDe || k >= pulaAte) v.varre(k);
        passos.passo(k);
    }
    res.sq.assign(static_cast<std::size_t>(p) + 1, 0);
    res.singular.assign(static_cast<std::size_t>(p) + 1, false);
    res.b.assign(static_cast<std::size_t>(p) + 1, {});
    res.c.assign(static_cast<std::size_t>(p) + 1, {});
    res.singular[0] = !v.varrida(intercepto);
    // A column of the model that is a combination of those before it (a combination of the levels
    // without observations, such as a whole plot lost) leaves the parameters undetermined along
    // that combination: the intercept with it, unless the combination does not involve the
    // intercept's column.
    for (int k = 0; k < base && !res.singular[0] && !res.interceptoNaoEstimavel; ++k)
        if ((k < pulaDe || k >= pulaAte) && k != intercepto && !v.varrida(k))
            res.interceptoNaoEstimavel = std::fabs(v.coeficiente(intercepto, k)) > 1e-8L;
    for (int j = 1; j <= p; ++j) {
        const auto uj = static_cast<std::size_t>(j);
        const long double antes = v.residuo();
        res.singular[uj] = !v.varre(base + j - 1);
        res.sq[uj] = res.singular[uj] ? 0.0L : std::max(0.0L, antes - v.residuo());
        auto& b = res.b[uj];
        auto& c = res.c[uj];
        b.assign(uj + 1, 0);
        c.assign(uj + 1, 0);
        if (!res.singular[0]) {
            b[0] = v.estimativa(intercepto) + cel.mediaGeral;
            c[0] = v.inversa(intercepto);
        }
        for (int a = 1; a <= j; ++a)
            if (!res.singular[static_cast<std::size_t>(a)]) {
                b[static_cast<std::size_t>(a)] = v.estimativa(base + a - 1);
                c[static_cast<std::size_t>(a)] = v.inversa(base + a - 1);
            }
        passos.passo(base + j);
    }
    return res;
}

} // namespace

RegressaoMQ Regressao_Linha_MQ(const Celulas& cel, const std::vector<TermoMQ>& termos, int linha,
                               const std::vector<std::vector<long double>>& valores) {
    Colunas x(cel.size());
    x.constante();
    for (int i = 0; i < linha && i < static_cast<int>(termos.size()); ++i)
        x.termo(cel, blocosDoTermo(cel, termos[static_cast<std::size_t>(i)]), termos[static_cast<std::size_t>(i)]);
    if (x.total + static_cast<int>(valores.size()) > kMaxParametrosMQ) {
        RegressaoMQ r;
        r.falha = "Os dados são desbalanceados e a regressão tem mais de " + std::to_string(kMaxParametrosMQ) +
                  " parâmetros:\na regressão não foi feita.";
        return r;
    }
    return regressao(cel, std::move(x), 0, 0, 0, valores);
}

RegressaoMQ Regressao_Fatia_MQ(const Celulas& cel, const std::vector<TermoMQ>& termos, const std::vector<int>& outros, int fator,
                               const std::vector<std::uint32_t>& combinacao, const std::vector<std::vector<long double>>& valores) {
    ModeloFatias m = modeloFatias(cel, termos, outros, fator);
    RegressaoMQ r;
    r.falha = m.falha;
    const auto it = std::find(m.combinacoes.begin(), m.combinacoes.end(), combinacao);
    if (!r.falha.empty() || it == m.combinacoes.end()) return r;
    const auto o = static_cast<std::size_t>(it - m.combinacoes.begin());
    const auto [inicio, n] = m.faixa[o];
    return regressao(cel, std::move(m.x), static_cast<int>(o), inicio, inicio + n, valores);
}

void Ajusta_Minimos_Quadrados(AnovaRun& run) {
    AnovaState& st = run.st;
    if (!run.celulas) return;
    const Celulas* cel = run.celulas.get();
    run.termos = Termos_Modelo(run, *cel);
    run.desbalanceado = false;
    run.contagensDesiguais = !Contagens_Iguais(*cel);
    run.falhaMQ.clear();
    run.glNominal.assign(run.termos.size() + 1, 0);
    const int L = static_cast<int>(run.termos.size()) + 1;
    for (int i = 1; i < L; ++i) run.glNominal[static_cast<std::size_t>(i)] = st.Q_Anava[static_cast<std::size_t>(i)].GL;
    if (Balanceado_Estrutural(*cel, run.termos)) return;
    // A single main effect: the sum of squares among its groups is its least-squares reduction.
    if (run.termos.size() == 1 && run.termos[0].cruzados.size() == 1 && run.termos[0].aninhadores.empty()) return;

    std::int64_t parametros = 1;
    for (const TermoMQ& t : run.termos) parametros += Colunas_Termo(*cel, t);
    if (parametros > kMaxParametrosMQ) {
        run.falhaMQ = "Os dados são desbalanceados e o modelo tem mais de " + std::to_string(kMaxParametrosMQ) +
                      " parâmetros:\na análise por quadrados mínimos não foi feita.";
        return;
    }
    const AjusteMQ a = Ajuste_Sequencial(*cel, run.termos);

    // The marginal arithmetic stands when it gives the same lines (designs whose lines do not
    // overlap though not every combination is present, as a Latin square).
    long double escala = std::fabs(st.SQ_Total);
    for (int i = 1; i < L; ++i) escala += std::fabs(st.Q_Anava[static_cast<std::size_t>(i)].SQ);
    bool iguais = true;
    for (int i = 1; i < L && iguais; ++i) {
        const Var_Q_Anava& q = st.Q_Anava[static_cast<std::size_t>(i)];
        const LinhaMQ& l = a.linhas[static_cast<std::size_t>(i - 1)];
        iguais = q.GL == l.GL && std::fabs(q.SQ - l.SQ) <= 1e-9L * escala;
    }
    for (int i = 1; i < L; ++i) run.glNominal[static_cast<std::size_t>(i)] = a.linhas[static_cast<std::size_t>(i - 1)].glNominal;
    if (iguais) return;

    run.desbalanceado = true;
    for (int i = 1; i < L; ++i) {
        Var_Q_Anava& q = st.Q_Anava[static_cast<std::size_t>(i)];
        const LinhaMQ& l = a.linhas[static_cast<std::size_t>(i - 1)];
        q.GL = l.GL;
        q.SQ = l.SQ;
        q.QM = l.GL > 0 ? l.SQ / l.GL : 0.0L;
    }
}

} // namespace quorel::anova
