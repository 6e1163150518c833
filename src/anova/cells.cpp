#include "anova/cells.h"

#include "anova/progress_rows.h"
#include "anova/table_store.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quorel::anova {

namespace {

constexpr std::uint32_t kSemCelula = 0xFFFFFFFFu;

// Sums of one cell while the rows are read: its responses less its first one (y0), their
// squares, its rows, and the first row (which names its levels).
template <class Valor>
struct Acumulo {
    long double S = 0, Q = 0;
    Valor y0 = 0;
    std::uint64_t n = 0;
    std::uint32_t linha = 0;
};

// Rows a pass takes at a time: their keys (and on the hashed road the level codes of every
// factor) stay in the nearest cache while the rows' cells are found.
constexpr std::size_t kLinhasPorBloco = 2048;
static_assert(kLinhasPorPasso % kLinhasPorBloco == 0);

// Where each combination of levels keeps its cell. While there are few combinations a table
// indexed by them serves, each a mixed-radix number of its level codes worked out from the
// factors' values; otherwise an open-addressing table of the combinations met, hashed from the
// level codes (codigos[j][0..k-1] those of factor j for the rows at hand) and compared level by
// level.
class IndiceCelulas {
public:
    IndiceCelulas(const TableStore& tab, const std::vector<int>& fatores, std::size_t linhas) : F_(fatores.size()) {
        long double produto = 1;
        for (int f : fatores) {
            const std::uint32_t L = std::max<std::uint32_t>(tab.levelCount(f), 1);
            radices_.push_back(L);
            produto *= L;
        }
        const long double limite = std::max<long double>(std::size_t{1} << 16, static_cast<long double>(linhas) / 4);
        direto_ = produto <= limite;
        if (direto_) tabela_.assign(static_cast<std::size_t>(produto), kSemCelula);
        else espalha_.assign(1024, kSemCelula);
        pesos_.assign(F_, 1);
        for (std::size_t j = F_; j-- > 1;) pesos_[j - 1] = pesos_[j] * radices_[j];
    }

    bool direto() const { return direto_; }
    // What the level code of factor j weighs in a key of the direct table.
    std::uint64_t peso(std::size_t j) const { return pesos_[j]; }
    // The levels of the combination whose key of the direct table is `chave`, added to niveis.
    void niveisDaChave(std::uint64_t chave, std::vector<std::uint32_t>& niveis) const {
        for (std::size_t j = 0; j < F_; ++j) {
            niveis.push_back(static_cast<std::uint32_t>(chave / pesos_[j]));
            chave %= pesos_[j];
        }
    }

    // Hashed keys of the k rows into chave; false in valida where a factor is missing.
    void chaves(const std::uint32_t* const* codigos, std::size_t k, std::uint64_t* chave, std::uint8_t* valida) const {
        for (std::size_t j = 0; j < F_; ++j) {
            const std::uint32_t* c = codigos[j];
            // Equal hashes are told apart by the levels themselves.
            for (std::size_t r = 0; r < k; ++r) {
                valida[r] &= c[r] != kNoLevel;
                chave[r] = (chave[r] ^ c[r]) * 0x9E3779B97F4A7C15ull;
                chave[r] ^= chave[r] >> 29;
            }
        }
    }

    // The slot of the cell of row r whose key is `chave`; kSemCelula in it when new. niveis holds
    // the levels of the cells made so far, F for each.
    std::uint32_t& lugar(std::uint64_t chave, const std::uint32_t* const* codigos, std::size_t r, const std::vector<std::uint32_t>& niveis) {
        if (direto_) return tabela_[chave];
        if (2 * (usados_ + 1) > espalha_.size()) cresce();
        const std::size_t mascara = espalha_.size() - 1;
        for (std::size_t i = chave & mascara;; i = (i + 1) & mascara) {
            std::uint32_t& s = espalha_[i];
            if (s == kSemCelula) {
                ++usados_;
                pendente_ = chave;
                return s;
            }
            if (hashes_[s] == chave && mesmosNiveis(niveis.data() + static_cast<std::size_t>(s) * F_, codigos, r)) return s;
        }
    }

    // Records the hash of a cell just created in the slot lugar() returned.
    void criada(std::uint32_t celula) {
        if (direto_) return;
        if (hashes_.size() <= celula) hashes_.resize(celula + 1);
        hashes_[celula] = pendente_;
    }

private:
    bool mesmosNiveis(const std::uint32_t* celula, const std::uint32_t* const* codigos, std::size_t r) const {
        for (std::size_t j = 0; j < F_; ++j)
            if (celula[j] != codigos[j][r]) return false;
        return true;
    }

    void cresce() {
        std::vector<std::uint32_t> velho(espalha_.size() * 2, kSemCelula);
        velho.swap(espalha_);
        const std::size_t mascara = espalha_.size() - 1;
        for (std::uint32_t s : velho) {
            if (s == kSemCelula) continue;
            std::size_t i = hashes_[s] & mascara;
            while (espalha_[i] != kSemCelula) i = (i + 1) & mascara;
            espalha_[i] = s;
        }
    }

    const std::size_t F_;
    std::vector<std::uint64_t> radices_, pesos_;
    bool direto_ = true;
    std::vector<std::uint32_t> tabela_;
    std::vector<std::uint32_t> espalha_;
    std::vector<std::uint64_t> hashes_;
    std::size_t usados_ = 0;
    std::uint64_t pendente_ = 0;
};

// The cells of one piece of rows: their sums, and the levels of each (F codes a cell).
template <class Valor>
struct Peca {
    std::vector<Acumulo<Valor>> acc;
    std::vector<std::uint32_t> niveis;
    bool foraDoDominio = false;
};

// The pass over rows de0..ate0-1, for responses of type Valor (double as stored; long double once
// transformed) given by valor(row, y): false outside the transformation's domain.
template <class Valor, class LeValor, class Avanca>
void passa(const TableStore& tab, const std::vector<int>& fatores, const std::uint8_t* falta, LeValor valor, std::size_t de0,
           std::size_t ate0, Peca<Valor>& p, Avanca& avanca) {
    const std::size_t F = fatores.size();
    IndiceCelulas indice(tab, fatores, ate0 - de0);
    std::vector<std::uint32_t> guarda(indice.direto() ? 0 : F * kLinhasPorBloco);
    std::vector<const std::uint32_t*> codigos(F);
    std::vector<std::uint64_t> chave(kLinhasPorBloco);
    std::vector<std::uint8_t> valida(kLinhasPorBloco);
    auto& acc = p.acc;
    for (std::size_t passo = de0; passo < ate0; passo += kLinhasPorPasso) {
        const std::size_t fimPasso = std::min(ate0, passo + kLinhasPorPasso);
        for (std::size_t de = passo; de < fimPasso; de += kLinhasPorBloco) {
            const std::size_t k = std::min(fimPasso - de, kLinhasPorBloco);
            std::fill_n(chave.begin(), k, 0);
            if (falta)
                for (std::size_t r = 0; r < k; ++r) valida[r] = falta[de + r] == 0;
            else
                std::fill_n(valida.begin(), k, 1);
            if (indice.direto()) {
                // The keys straight from the factors' values.
                for (std::size_t j = 0; j < F; ++j) tab.addLevelKeys(fatores[j], de, k, indice.peso(j), chave.data(), valida.data());
            } else {
                for (std::size_t j = 0; j < F; ++j) codigos[j] = tab.levelCodes(fatores[j], de, k, guarda.data() + j * kLinhasPorBloco);
                indice.chaves(codigos.data(), k, chave.data(), valida.data());
            }
            for (std::size_t r = 0; r < k; ++r) {
                if (!valida[r]) continue;
                const auto linha = static_cast<std::uint32_t>(de + r);
                Valor y;
                if (!valor(linha, y)) {
                    p.foraDoDominio = true;
                    return;
                }
                std::uint32_t& lugar = indice.lugar(chave[r], codigos.data(), r, p.niveis);
                if (lugar == kSemCelula) {
                    lugar = static_cast<std::uint32_t>(acc.size());
                    indice.criada(lugar);
                    Acumulo<Valor> a;
                    a.y0 = y;
                    a.linha = linha;
                    acc.push_back(a);
                    if (indice.direto()) indice.niveisDaChave(chave[r], p.niveis);
                    else
                        for (std::size_t j = 0; j < F; ++j) p.niveis.push_back(codigos[j][r]);
                }
                Acumulo<Valor>& a = acc[lugar];
                const long double e = static_cast<long double>(y) - static_cast<long double>(a.y0);
                a.S += e;
                a.Q += e * e;
                ++a.n;
            }
        }
        if (!avanca(fimPasso - passo)) return;
    }
}

// The cells from the sums of the pieces, in the order of their levels. A cell met in several
// pieces keeps the first response of the first as its own, the sums of the others moved to it.
template <class Valor>
void monta(const TableStore& tab, const std::vector<int>& fatores, const std::vector<Peca<Valor>>& pecas, Celulas& cel) {
    const std::size_t F = fatores.size();
    std::vector<const Acumulo<Valor>*> todas;
    std::vector<std::uint32_t> nivel;
    for (const Peca<Valor>& p : pecas) {
        for (const Acumulo<Valor>& a : p.acc) todas.push_back(&a);
        nivel.insert(nivel.end(), p.niveis.begin(), p.niveis.end());
    }
    const std::size_t T = todas.size();
    std::vector<std::uint32_t> ordem(T);
    std::iota(ordem.begin(), ordem.end(), 0);
    const auto niveisDe = [&](std::uint32_t c) { return nivel.begin() + static_cast<std::ptrdiff_t>(c * F); };
    const auto mesmos = [&](std::uint32_t a, std::uint32_t b) { return std::equal(niveisDe(a), niveisDe(a) + static_cast<std::ptrdiff_t>(F), niveisDe(b)); };
    std::sort(ordem.begin(), ordem.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (std::lexicographical_compare(niveisDe(a), niveisDe(a) + static_cast<std::ptrdiff_t>(F), niveisDe(b), niveisDe(b) + static_cast<std::ptrdiff_t>(F)))
            return true;
        return mesmos(a, b) && todas[a]->linha < todas[b]->linha;
    });
    // Each cell from its run of pieces.
    std::vector<Acumulo<long double>> acc;
    std::vector<std::uint32_t> primeiraDe;   // position in ordem of each cell's first piece
    for (std::size_t i = 0; i < T; ++i) {
        const Acumulo<Valor>& p = *todas[ordem[i]];
        if (i == 0 || !mesmos(ordem[i - 1], ordem[i])) {
            Acumulo<long double> a;
            a.S = p.S;
            a.Q = p.Q;
            a.y0 = p.y0;
            a.n = p.n;
            a.linha = p.linha;
            acc.push_back(a);
            primeiraDe.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        Acumulo<long double>& a = acc.back();
        const long double d = static_cast<long double>(p.y0) - a.y0;
        const long double np = static_cast<long double>(p.n);
        a.Q += p.Q + d * (2 * p.S + np * d);
        a.S += p.S + np * d;
        a.n += p.n;
    }
    const std::size_t K = acc.size();
    cel.fatores = fatores;
    cel.nivel.resize(K * F);
    cel.n.resize(K);
    cel.media.resize(K);
    cel.dentro.resize(K);
    // The reference is the first response of the data: the first row's cell's own first one.
    std::size_t primeira = 0;
    for (std::size_t c = 1; c < K; ++c)
        if (acc[c].linha < acc[primeira].linha) primeira = c;
    cel.referencia = K ? acc[primeira].y0 : 0.0L;
    cel.N = 0;
    for (std::size_t i = 0; i < K; ++i) {
        const Acumulo<long double>& a = acc[i];
        const long double n = static_cast<long double>(a.n);
        std::copy_n(niveisDe(ordem[primeiraDe[i]]), F, cel.nivel.begin() + static_cast<std::ptrdiff_t>(i * F));
        cel.n[i] = n;
        const long double m = a.S / n;
        cel.media[i] = (a.y0 - cel.referencia) + m;
        cel.dentro[i] = std::max(0.0L, a.Q - a.S * m);
        cel.N += n;
    }
    long double soma = 0;
    for (std::size_t i = 0; i < K; ++i) soma += cel.n[i] * cel.media[i];
    cel.mediaGeral = K ? soma / cel.N : 0.0L;
    cel.niveis.assign(F, 0);
    for (std::size_t f = 0; f < F; ++f) {
        std::vector<std::uint8_t> visto(tab.levelCount(fatores[f]), 0);
        for (std::size_t i = 0; i < K; ++i) {
            std::uint8_t& v = visto[cel.nivelDe(i, f)];
            if (!v) {
                v = 1;
                ++cel.niveis[f];
            }
        }
    }
}

// The pass spread over the pieces of rows, then the cells; false outside the domain.
template <class Valor, class LeValor>
bool somaCelulas(const TableStore& tab, const std::vector<int>& fatores, int resposta, LeValor valor, Celulas& cel,
                 ProgressoLinhas* progresso) {
    const std::size_t linhas = static_cast<std::size_t>(tab.rowCount());
    std::vector<Peca<Valor>> pecas(Numero_Pecas(linhas));
    const std::uint8_t* falta = tab.missingFlags(resposta);
    Em_Pecas(linhas, progresso, [&](std::size_t i, std::size_t de, std::size_t ate, auto& avanca) {
        passa<Valor>(tab, fatores, falta, valor, de, ate, pecas[i], avanca);
    });
    for (const Peca<Valor>& p : pecas)
        if (p.foraDoDominio) return false;
    monta(tab, fatores, pecas, cel);
    return true;
}

} // namespace

int Celulas::posicao(int campo) const {
    const auto it = std::find(fatores.begin(), fatores.end(), campo);
    return it == fatores.end() ? -1 : static_cast<int>(it - fatores.begin());
}

namespace {

// Sum of squares of means about m, each weighted by its rows.
long double sqPonderada(const std::vector<long double>& n, const std::vector<long double>& media, long double m) {
    long double s = 0;
    for (std::size_t c = 0; c < n.size(); ++c) {
        const long double d = media[c] - m;
        s += n[c] * d * d;
    }
    return s;
}

} // namespace

long double Celulas::sqEntre() const { return sqPonderada(n, media, mediaGeral); }

long double Celulas::sqDentro() const {
    long double s = 0;
    for (long double w : dentro) s += w;
    return s;
}

bool Transforma_Codigo(int codigo, long double y, long double& out) {
    switch (codigo) {
    case 1: if (y >= 0) { out = std::sqrt(y); return true; } return false;
    case 2: if (y + 0.5L >= 0) { out = std::sqrt(y + 0.5L); return true; } return false;
    case 3: if (y + 1.0L >= 0) { out = std::sqrt(y + 1.0L); return true; } return false;
    case 4: if (y > 0) { out = std::log10(y); return true; } return false;
    case 5: if (y > 0) { out = std::log(y); return true; } return false;
    default: out = y; return true;
    }
}

bool Soma_Celulas(const TableStore& tab, const std::vector<int>& fatores, int resposta, int transformacao, Celulas& cel,
                  ProgressoLinhas* progresso) {
    const double* y = tab.values(resposta);
    if (transformacao == 0)
        return somaCelulas<double>(tab, fatores, resposta, [y](std::uint32_t r, double& v) { v = y[r]; return true; }, cel, progresso);
    return somaCelulas<long double>(
        tab, fatores, resposta, [y, transformacao](std::uint32_t r, long double& v) { return Transforma_Codigo(transformacao, y[r], v); }, cel,
        progresso);
}

long double GruposCelulas::sqEntre(long double m) const { return sqPonderada(n, media, m); }

GruposCelulas Agrupa_Celulas(const Celulas& cel, const std::vector<int>& pos) {
    GruposCelulas g;
    const std::size_t K = cel.size(), P = pos.size();
    g.fatores = P;
    std::vector<std::uint32_t> ordem(K);
    std::iota(ordem.begin(), ordem.end(), 0);
    const auto menor = [&](std::uint32_t a, std::uint32_t b) {
        for (int p : pos) {
            const std::uint32_t x = cel.nivelDe(a, static_cast<std::size_t>(p)), y = cel.nivelDe(b, static_cast<std::size_t>(p));
            if (x != y) return x < y;
        }
        return false;
    };
    std::stable_sort(ordem.begin(), ordem.end(), menor);
    g.deCelula.assign(K, 0);
    std::vector<long double> soma;
    for (std::size_t i = 0; i < K; ++i) {
        const std::uint32_t c = ordem[i];
        if (i == 0 || menor(ordem[i - 1], c)) {
            for (int p : pos) g.nivel.push_back(cel.nivelDe(c, static_cast<std::size_t>(p)));
            g.n.push_back(0);
            soma.push_back(0);
        }
        g.deCelula[c] = static_cast<std::uint32_t>(g.n.size() - 1);
        g.n.back() += cel.n[c];
        soma.back() += cel.n[c] * cel.media[c];
    }
    g.media.resize(g.n.size());
    for (std::size_t k = 0; k < g.n.size(); ++k) g.media[k] = soma[k] / g.n[k];
    return g;
}

} // namespace quorel::anova
