#include "engines/anova/means_tests.h"

#include "engines/anova/complex_error.h"
#include "engines/anova/scott_knott_cut.h"
#include "engines/anova/sums_of_squares.h"
#include "engines/anova/table_store.h"
#include "numerics/chi2_f.h"
#include "numerics/normal_t.h"
#include "numerics/report_format.h"
#include "numerics/studentized_range.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quorel::anova {

namespace {

const std::string kRule(80, '-');
constexpr const char* kCrLf = "\r\n";

std::string geral(long double v) { return fmtGeneral(v); }

// Level name in a column of 30 characters: cut to 30 bytes at a character boundary, padded with
// blanks to 30 characters.
std::string nome30(const std::string& nome) { return padRight(cutUtf8(nome, kMaxCellText), 30); }

} // namespace

void MediasNiveis::fechaNivel(std::int32_t n, long double soma, std::string nome) {
    fechaMedia(n, soma / static_cast<long double>(n), std::move(nome));
}

void MediasNiveis::fechaMedia(std::int32_t n, long double media, std::string nome) {
    med1 m;
    m.trat = k() + 1;
    m.media_trat = media;
    m.mediaDigitada = media;
    m.n_rep = n;
    n_acum += n;
    m.n_acum = n_acum;
    m.nome = std::move(nome);
    somaInversos += 1.0L / static_cast<long double>(n);
    contagensIguais = contagensIguais && (k() == 0 || n == rec[1].n_rep);
    rec.push_back(std::move(m));
}

Racional MediasNiveis::mediaExata(int p) const {
    const med1& r = rec[static_cast<std::size_t>(p)];
    return Racional(static_cast<long long>(r.somaUnidades), static_cast<long long>(r.n_rep));
}

long double Corrige_Alpha(int codigo, long double a) {
    switch (codigo) {
    case TestTukey:
        if (a >= 0.5L || a <= 0) a = 0.05L;
        if (a > 0.1L) a = 0.1L;
        if (a < 0.01L) a = 0.01L;
        break;
    case TestSNK:
        if (a > 0.1L) a = 0.1L;
        if (a < 0.01L) a = 0.01L;
        break;
    case TestBonferroni:
    case TestLSD:
        if (a >= 0.5L || a <= 0) a = 0.05L;
        break;
    case TestScottKnott:
        if (a >= 1 || a <= 0) a = 0.05L;
        break;
    default:
        break;
    }
    return a;
}

Var_Q_Anava Erro_Proximo(const AnovaState& s, int i) {
    for (int j = i; j >= 1 && j <= s.Num_FV && j <= kMaxLines; ++j)
        if (s.Tipo_FV[static_cast<std::size_t>(j)] == KindError) return s.Q_Anava[static_cast<std::size_t>(j)];
    return {};
}

void Ordena_Medias(MediasNiveis& m, int a, int b) {
    auto& rec = m.rec;
    // The two parts of each pass are sorted independently, so the smaller one is sorted by
    // recursion and the larger one by the loop: the stack stays shallow whatever the data.
    while (a < b) {
        // By the means of the decimals typed when the levels carry them (the means themselves
        // otherwise): means equal as typed are equal keys.
        const long double pivo = rec[static_cast<std::size_t>((a + b) / 2)].mediaDigitada;
        int i = a, j = b;
        do {
            while (rec[static_cast<std::size_t>(i)].mediaDigitada < pivo) ++i;
            while (pivo < rec[static_cast<std::size_t>(j)].mediaDigitada) --j;
            if (i <= j) {
                std::swap(rec[static_cast<std::size_t>(i)], rec[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - a < b - i) {
            if (a < j) Ordena_Medias(m, a, j);
            a = i;
        } else {
            if (i < b) Ordena_Medias(m, i, b);
            b = j;
        }
    }
}

long double DMS_Teste(int codigo, int k, long double r, const Var_Q_Anava& erro, long double alpha) {
    if (erro.GL <= 0) return 0;
    const int v = erro.GL;
    switch (codigo) {
    case TestTukey: {
        std::int32_t ifault = 0;
        return qtrng(ifault, 1 - alpha, v, k) * std::sqrt(erro.QM / r);
    }
    case TestBonferroni: {
        const long double comparacoes = static_cast<long double>(k) * (k - 1) / 2;
        if (comparacoes < 1) return 0;  // a single mean: nothing to compare
        return apinvte2(1 - alpha / (2 * comparacoes), v) * std::sqrt(2 * erro.QM / r);
    }
    case TestLSD:
        return apinvte2(1 - alpha / 2, v) * std::sqrt(2 * erro.QM / r);
    default:
        return 0;
    }
}

std::vector<traco> Grupos_DMS(const MediasNiveis& m, long double dms) {
    std::vector<traco> g;
    const int k = m.k();
    // On sorted means the positions within dms of mean(a) end where they ended for a - 1 or later.
    int b = 1;
    for (int a = 1; a <= k; ++a) {
        b = std::max(b, a);
        while (b < k && m.media(b + 1) <= m.media(a) + dms) ++b;
        if (g.empty() || b > g.back().fim) g.push_back({a, b});
    }
    return g;
}

std::vector<traco> Grupos_SNK(const MediasNiveis& m, long double alpha, const Var_Q_Anava& erro,
                              ReportSink* spans) {
    std::vector<traco> g;
    const int k = m.k();
    const long double r = m.r();
    // alcance[a]: the largest fim of the groups that start at or before position a, so that a range
    // (a, b) lies inside a group written before exactly when b <= alcance[a].
    std::vector<int> alcance(static_cast<std::size_t>(k) + 1, 0);
    const auto acrescenta = [&](int a, int b) {
        g.push_back({a, b});
        for (int x = a; x <= k && alcance[static_cast<std::size_t>(x)] < b; ++x) alcance[static_cast<std::size_t>(x)] = b;
    };
    for (int p = k; p >= 2; --p) {
        long double dms = 0;
        if (erro.GL >= 1) {
            std::int32_t ifault = 0;
            dms = qtrng(ifault, 1 - alpha, erro.GL, p) * std::sqrt(erro.QM / r);
        }
        if (spans) spans->append(std::to_string(p) + std::string(10, ' ') + geral(dms) + kCrLf);
        for (int a = 1; a <= k - p + 1; ++a) {
            const int b = a + p - 1;
            if (m.media(b) <= m.media(a) + dms && b > alcance[static_cast<std::size_t>(a)]) acrescenta(a, b);
        }
    }
    for (int a = 1; a <= k; ++a)
        if (a > alcance[static_cast<std::size_t>(a)]) acrescenta(a, a);
    return g;
}

namespace {

// The recursive split of Scott and Knott on positions a..b of the sorted means.
class ParticaoSK {
public:
    ParticaoSK(const MediasNiveis& m, long double alpha, const Var_Q_Anava& erro)
        : m_(m), alpha_(alpha), v_(erro.GL), varMedia_(erro.QM / m.r()) {
        // Each mean is a sum of its level's observations over their count: it may lie a few
        // roundings of the largest mean's size from its exact value. The mean of exact sums of the
        // decimals typed rounds only in its two divisions.
        long double escala = 0, n = 0;
        for (int p = 1; p <= m.k(); ++p) {
            escala = std::fmax(escala, std::fabs(m.mediaDigitada(p)));
            n = std::fmax(n, m[p].n_rep);
        }
        erroMedia_ = erroDaMedia(m.decimais() ? 0 : n, escala);
    }

    void particao(int a, int b) {
        if (a == b) {
            grupos.push_back({a, a});
            return;
        }
        const long double n = b - a + 1;
        const auto media = [&](int i) { return m_.mediaDigitada(a + i); };
        CorteSK corte;
        if (m_.decimais()) {
            // Cuts whose sums of squares lie within their rounding of each other: the exact sums of
            // squares of the decimals typed decide.
            std::vector<Racional> exatas;
            corte = melhorCorteSK(b - a + 1, erroMedia_, EmpateSK::PrimeiroCorte, media, [&](int c1, int c2) {
                if (exatas.empty())
                    for (int j = a; j <= b; ++j) exatas.push_back(m_.mediaExata(j));
                return comparaCortesSK(exatas, c1, c2);
            });
        } else {
            corte = melhorCorteSK(b - a + 1, erroMedia_, EmpateSK::PrimeiroCorte, media);
        }
        const long double sigma2 = (somaQuadrados(a, b) + v_ * varMedia_) / (v_ + n);
        const long double pi = std::numbers::pi_v<long double>;
        const long double lambda = (corte.b0 / sigma2) * pi / (2 * (pi - 2));
        long double p = 1;
        if (lambda > 0) p = 1 - apqui2(n / (pi - 2), lambda);
        // Kept together unless clearly significant: a probability that is not a number keeps the
        // group, and so does a range that offers no cut at all.
        if (!(p <= alpha_) || corte.corte == 0) {
            grupos.push_back({a, b});
        } else {
            particao(a, a + corte.corte - 1);
            particao(a + corte.corte, b);
        }
    }

    std::vector<traco> grupos;

private:
    // Squares of the means a..b about their mean, taken in two passes so that nothing cancels.
    long double somaQuadrados(int a, int b) const {
        const long double n = b - a + 1;
        long double desvios = 0;
        for (int j = a; j <= b; ++j) desvios += m_.mediaDigitada(j) - m_.mediaDigitada(a);
        const long double media = m_.mediaDigitada(a) + desvios / n;
        long double ssq = 0;
        for (int j = a; j <= b; ++j) ssq += (m_.mediaDigitada(j) - media) * (m_.mediaDigitada(j) - media);
        return ssq;
    }

    const MediasNiveis& m_;
    long double alpha_;
    long double v_;
    long double varMedia_;
    long double erroMedia_ = 0;
};

} // namespace

std::vector<traco> Grupos_SK(const MediasNiveis& m, long double alpha, const Var_Q_Anava& erro) {
    if (m.k() < 1) return {};
    ParticaoSK sk(m, alpha, erro);
    sk.particao(1, m.k());
    return std::move(sk.grupos);
}

void Imprime_Medias(ReportSink& out, const TesteMedias& t, const MediasNiveis& m, const ResultadoTeste& res) {
    std::string s;
    const char* titulo = nullptr;
    switch (t.codigo) {
    case TestTukey: titulo = "   Teste Tukey para a FV "; break;
    case TestBonferroni: titulo = "   Teste t (Bonferroni) para a FV "; break;
    case TestLSD: titulo = "   Teste t (LSD) para a FV "; break;
    default: break;
    }
    if (titulo) {
        s += kRule + kCrLf + titulo + t.fator + kCrLf + kRule + kCrLf + kCrLf + kCrLf;
        s += "DMS: " + geral(res.dms) + "  NMS: " + geral(res.alpha) + kCrLf + kRule + kCrLf + kCrLf + kCrLf;
    } else if (t.codigo == TestScottKnott) {
        s += std::string(kCrLf) + "  NMS: " + geral(res.alpha) + kCrLf + kRule + kCrLf + kCrLf + kCrLf;
    }
    const long double r = m.r();
    s += "Média harmonica do número de repetições (r): " + geral(r) + kCrLf;
    s += "Erro padrão: " + geral(std::sqrt(t.erro.QM / r)) + kCrLf + kRule + kCrLf + kCrLf + kCrLf;
    s += "Tratamentos                             Médias      Resultados do teste ";
    s += kCrLf + kRule + kCrLf;
    out.append(s);

    const bool semBrancos = t.codigo == TestScottKnott;
    for (int p = 1; p <= m.k(); ++p) {
        s = nome30(m[p].nome) + ' ' + fmtColumnSum(m.referencia, m.media(p), 16, 6) + ' ';
        for (std::size_t g = 0; g < res.grupos.size(); ++g) {
            if (res.grupos[g].ini <= p && p <= res.grupos[g].fim)
                s += 'a' + std::to_string(g + 1) + ' ';
            else if (!semBrancos)
                s += "   ";
        }
        s += kCrLf;
        out.append(s);
    }
    out.append(kRule + kCrLf + kCrLf + kCrLf);
}

void Fecha_Grupos(const AnovaRun& run, std::size_t g0, std::size_t g1, int col, MediasNiveis& m) {
    const std::size_t j = Posicao_Fator(run, col);
    const GruposCelulas& g = run.Grupos;
    if (run.celulas) m.referencia = run.celulas->referencia;
    for (std::size_t k = g0; k < g1 && k < g.size(); ++k)
        m.fechaMedia(static_cast<std::int32_t>(g.n[k]), g.media[k], Nome_Nivel(run.tab, col, g.nivelDe(k, j)));
}


void Somas_Decimais(const AnovaRun& run, std::size_t g0, std::size_t g1, MediasNiveis& m) {
    m.casasUnidades = -1;
    // Transformed responses were not typed.
    const int transformacao = run.t <= 1 ? 0 : run.st.Transf_Var[static_cast<std::size_t>(run.v)][static_cast<std::size_t>(run.t - 1)];
    if (!run.celulas || transformacao != 0) return;
    const int col = Coluna_Resposta(run, run.v - 1);
    if (col < 0) return;
    const DecimaisColuna& d = run.tab.decimais(col);
    if (!d.grade.valida() || static_cast<std::size_t>(m.k()) != g1 - g0) return;
    const long double porUnidade = d.grade.porUnidade();
    const long double maior = std::fmax(std::fabs(d.menor), std::fabs(d.maior)), espalhamento = d.maior - d.menor;
    const auto celulas = static_cast<long double>(run.celulas->size());
    const GruposCelulas& g = run.Grupos;
    std::vector<long double> somas;
    for (std::size_t k = g0; k < g1; ++k) {
        const long double n = g.n[k];
        // The level's computed sum less n times the reference, against the sum of the decimals:
        // half an ulp of each response and of the reference; the cells' sums of differences (each
        // partial sum at most n times the spread), their means, and the level's mean of them,
        // each a few roundings of that size.
        const long double erro = n * 2 * maior * kRepresentacaoDupla + 8 * (n + celulas + 8) * n * espalhamento * kArredondamento;
        const long double s = n * g.media[k] * porUnidade;
        const std::optional<long double> w = inteiroDentro(s, erro * porUnidade + 4 * std::fabs(s) * kArredondamento);
        if (!w || !(std::fabs(*w) < 0x1p62L)) return;
        somas.push_back(*w);
    }
    m.casasUnidades = d.grade.casas();
    for (std::size_t i = 0; i < somas.size(); ++i) {
        med1& r = m.rec[i + 1];
        r.somaUnidades = somas[i];
        r.mediaDigitada = somas[i] / r.n_rep / porUnidade;
    }
}

std::string Nome_Nivel(const TableStore& tab, int col, std::uint32_t nivel) {
    const Var_arq_ord c = tab.level(col, nivel);
    return c.tipo == CellText ? cutUtf8(c.texto, kMaxCellText) : geral(c.valor);
}

MediasNiveis Medias_Niveis_FV(AnovaRun& run, int i) {
    Fatores_FV(run, i - 1);
    Ordena_Fatores(run);
    MediasNiveis m;
    Fecha_Grupos(run, 0, run.Grupos.size(), Coluna_Fator(run, 0), m);
    return m;
}

void Guarda_Alpha(AnovaState& st, int i, int k, int codigo, long double alpha) {
    st.Alpha = alpha;
    if (codigo == TestTukey || codigo == TestSNK)
        st.Alpha_FV[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] = alpha;
}

void Medias_FV(AnovaRun& run, int /*v*/, int /*t*/, int i, int k) {
    AnovaState& st = run.st;
    const auto li = static_cast<std::size_t>(i), ki = static_cast<std::size_t>(k);
    const int codigo = st.Opcao_FV[li][ki];
    if (codigo < TestTukey || codigo > TestScottKnott) return;
    const std::optional<Var_Q_Anava> erro = Erro_Teste(st, i, k, run.msg);
    if (!erro) return;
    MediasNiveis m = Medias_Niveis_FV(run, i);
    if (codigo == TestScottKnott) Somas_Decimais(run, 0, run.Grupos.size(), m);
    TesteMedias teste;
    teste.codigo = codigo;
    teste.alpha = st.Alpha_FV[li][ki];
    teste.erro = *erro;
    teste.fator = run.tab.fieldName(Coluna_Fator(run, 0));
    const ResultadoTeste res = Executa_Teste_Medias(run.out, m, teste);
    Guarda_Alpha(st, i, k, codigo, res.alpha);
}

ResultadoTeste Executa_Teste_Medias(ReportSink& out, MediasNiveis& m, const TesteMedias& t) {
    ResultadoTeste res;
    res.alpha = Corrige_Alpha(t.codigo, t.alpha);
    const int k = m.k();
    if (k >= 1) Ordena_Medias(m, 1, k);
    switch (t.codigo) {
    case TestTukey:
    case TestBonferroni:
    case TestLSD:
        res.dms = DMS_Teste(t.codigo, k, m.r(), t.erro, res.alpha);
        res.grupos = Grupos_DMS(m, res.dms);
        break;
    case TestSNK: {
        std::string h = kRule + kCrLf;
        if (!t.desdobramento) h += "Teste SNK para a FV " + t.fator + kCrLf;
        h += std::string("Médias") + "                DMS " + kCrLf + "  NMS: " + geral(res.alpha) + kCrLf;
        if (!t.desdobramento) h += kRule + kCrLf;
        out.append(h);
        res.grupos = Grupos_SNK(m, res.alpha, t.erro, &out);
        out.append(kRule + kCrLf);
        break;
    }
    case TestScottKnott:
        if (!t.desdobramento)
            out.append(kRule + kCrLf + "Teste Scott-Knott (1974) para a FV " + t.fator + kCrLf + kRule + kCrLf);
        res.grupos = Grupos_SK(m, res.alpha, t.erro);
        break;
    default:
        return res;
    }
    Imprime_Medias(out, t, m, res);
    return res;
}

} // namespace quorel::anova
