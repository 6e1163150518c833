/*
 * Builds the report of an analysis-of-variance breakdown, in which one factor of a model term is
 * tested within each combination of levels of the term's other factors. Combinacoes_Desdob
 * reorders the term's factors so the broken-down factor is last, splits consecutive groups into
 * combinations and gives each a sum of squares. When the run is unbalanced and has cells, those
 * sums come from least-squares slices instead. Desdobra_FV turns each combination into F,
 * probability and a skip reason, writes the table with its error line, notes and legend, and then
 * runs the chosen test per combination. The text helpers share an 80-dash rule, CRLF line ends and
 * a UTF-8 character count.
 */
#include "engines/anova/breakdowns.h"

#include "engines/anova/anova_table.h"
#include "engines/anova/complex_error.h"
#include "engines/anova/contrasts.h"
#include "engines/anova/level_regression.h"
#include "engines/anova/sums_of_squares.h"
#include "numerics/chi2_f.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "services/command_guard.h"
#include "services/prompts.h"

#include <QString>
#include <map>

namespace quorel::anova {

namespace {

const std::string kRule(80, '-');
constexpr const char* kCrLf = "\r\n";

// A byte of the form 10xxxxxx continues a UTF-8 sequence, so counting only the other bytes counts
// code points.
bool continuacao(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters (code points) of a UTF-8 text.
std::size_t caracteres(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += continuacao(c) ? 0 : 1;
    return n;
}

// The first n characters of a UTF-8 text.
std::string primeiros(const std::string& s, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t b = 0; b < s.size(); ++b) {
        if (continuacao(s[b])) continue;
        // Cuts at the lead byte of character n, so no multibyte character is split: "ação" with n
        // = 2 gives "aç". Texts with at most n characters come back whole.
        if (chars++ == n) return s.substr(0, b);
    }
    return s;
}

// Header line of each test code's report in a breakdown.
const char* cabecalhoTeste(int codigo) {
    switch (codigo) {
    case TestTukey: return "Teste de Tukey para o ";
    case TestSNK: return "Teste de Student-Newman-Keuls para o ";
    case TestBonferroni: return "Teste de t de Student (Bonferroni) para o ";
    case TestLSD: return "Teste de t de Student (LSD) para o ";
    case TestScottKnott: return "Teste de Scott-Knott (1974) para o ";
    case TestContrasts: return "Contraste entre médias para o ";
    case TestRegression: return "Análise de regressão para o ";
    // Any other code gives null, which Desdobra_FV reads as a table without a test.
    default: return nullptr;
    }
}

} // namespace

// Follows each item with a space and counts it as its characters plus one. A new line starts
// before an item that would push a non-empty line past 80, but an item longer than 80 still stands
// alone on its line. The result always ends in CRLF, so an empty list gives just CRLF.
std::string Itens_Em_Linhas(const std::vector<std::string>& itens) {
    std::string s;
    std::size_t naLinha = 0;
    for (const std::string& item : itens) {
        const std::size_t n = caracteres(item) + 1;
        if (naLinha > 0 && naLinha + n > 80) {
            s += kCrLf;
            naLinha = 0;
        }
        s += item + ' ';
        naLinha += n;
    }
    return s + kCrLf;
}

std::string Quadro_Desdob(const std::string& fator, const std::vector<std::string>& outros) {
    std::string s = kRule + kCrLf;
    s += "Análise do desdobramento de " + fator + " dentro de cada nível de:" + kCrLf;
    s += Itens_Em_Linhas(outros);
    s += kRule + kCrLf + kCrLf + kCrLf + "                     TABELA DE ANÁLISE DE VARIÂNCIA" + kCrLf + kCrLf;
    s += kRule + kCrLf;
    s += std::string("FV                  ") + ' ' + "  GL" + ' ' + "                SQ" + ' ' + "               QM" + ' ' +
         "       Fc" + ' ' + " Pr>Fc" + kCrLf;
    return s + kRule + kCrLf;
}

std::string Linha_Desdob(const std::string& fator, int codigo, const Var_Q_Anava& q, bool testada, bool cientifica) {
    // The source name is cut to 17 characters and padded, then followed by '/' and the combination
    // code, so rows with one-digit codes take 19 columns, as the error line does.
    std::string s = padRight(primeiros(fator, 17), 17) + '/' + std::to_string(codigo);
    // A source without degrees of freedom shows '-' for its mean square instead of the zero
    // Q_Desdob leaves there.
    s += ' ' + fmtInt(q.GL, 4) + ' ' + Formata_SQ(q.SQ, 18, cientifica) + ' ' + (q.GL < 1 ? padLeft("-", 17) : Formata_SQ(q.QM, 17, cientifica));
    // Untested rows keep their SQ and QM but show '-' for Fc and Pr>Fc.
    if (!testada) return s + ' ' + padLeft("-", 10) + ' ' + padLeft("-", 5) + kCrLf;
    // F values above 10^7 switch to scientific form to fit the 10-column field.
    s += ' ' + (q.Fc <= 1e7L ? fmtFixed(q.Fc, 10, 3) : fmtSci(q.Fc, 10));
    return s + ' ' + fmtFixed(q.Pr, 5, 4) + kCrLf;
}

std::string Linha_Erro_Desdob(const Var_Q_Anava& erro, const std::string& legenda, const std::string& notas, bool cientifica) {
    std::string s = padRight("Erro    ", 19) + ' ' + fmtInt(erro.GL, 4) + ' ' + Formata_SQ(erro.SQ, 18, cientifica) + ' ' +
                    Formata_SQ(erro.QM, 17, cientifica) + kCrLf;
    s += kRule + kCrLf;
    // Notes, when present, sit between two rules above the legend.
    if (!notas.empty()) s += notas + kRule + kCrLf;
    return s + kCrLf + legenda + kCrLf + kCrLf;
}

std::string Legenda_Cod(const std::vector<std::string>& outros) {
    return std::string("Codificação usada para o desdobramento") + kCrLf + "cod. " + Itens_Em_Linhas(outros);
}

std::string Linha_Cod(int codigo, const std::vector<std::string>& valores) {
    return std::to_string(codigo) + "  = " + Itens_Em_Linhas(valores);
}

// An empty result means the F test may be done. The checks run in this order, so a source without
// degrees of freedom is reported before any problem with the error.
std::string Motivo_Desdob(std::int32_t gl, bool umNivel, const Var_Q_Anava& erro) {
    if (gl < 1) return umNivel ? "o fator tem um só nível nessa codificação" : "confundida com as demais FV do modelo";
    if (erro.GL < 1) return "o erro não tem graus de liberdade";
    if (!(erro.QM > 0)) return "o quadrado médio do erro é zero";
    return {};
}

// SQ = 12 and GL = 3 with an error QM of 2 give QM = 4 and Fc = 2, and Pr is then the upper tail
// of F(3, error GL) at 2. An error QM of zero or less sets Fc to 1e99.
Var_Q_Anava Q_Desdob(long double sq, std::int32_t gl, const Var_Q_Anava& erro) {
    Var_Q_Anava q;
    q.SQ = sq;
    q.GL = gl;
    q.QM = q.GL < 1 ? 0.0L : q.SQ / q.GL;
    q.Fc = erro.QM <= 0 ? 1e99L : q.QM / erro.QM;
    // Either side lacking degrees of freedom gives Pr = 1e-6. Otherwise an Fc at or below 1e-10
    // counts as probability 1, a tail below 100 comes from apf2, and a tail at 100 or above comes
    // from apf_pp2.
    if (erro.GL < 1 || q.GL < 1) q.Pr = 1e-6L;
    else if (q.Fc <= 1e-10L) q.Pr = 1;
    else if (q.Fc < 100) q.Pr = 1 - apf2(q.Fc, q.GL, erro.GL);
    else q.Pr = 1 - apf_pp2(q.Fc, q.GL, erro.GL);
    // A probability that comes out as zero or below is reported as 1e-6 rather than 0.
    if (q.Pr <= 0) q.Pr = 1e-6L;
    return q;
}

// i is the 1-based term index and desdob the 1-based position of the factor within it. This leaves
// run.LB_Var reordered with the broken-down factor last. Desdobra_FV reads that order afterwards
// to name the other factors, so it must call this first.
std::vector<Combinacao> Combinacoes_Desdob(AnovaRun& run, int i, int desdob) {
    Fatores_FV(run, i - 1);
    const std::vector<std::string> fatores = run.LB_Var;
    std::vector<std::string> ordem;
    for (std::size_t j = 0; j < fatores.size(); ++j)
        if (static_cast<int>(j) + 1 != desdob) ordem.push_back(fatores[j]);
    // .at throws when desdob is outside the term's factors, so callers check the range 1..count
    // first.
    ordem.push_back(fatores.at(static_cast<std::size_t>(desdob - 1)));
    run.LB_Var = ordem;
    Ordena_Fatores(run);

    const int outros = static_cast<int>(ordem.size()) - 1;
    std::vector<int> cols;
    for (int j = 0; j < outros; ++j) cols.push_back(Coluna_Fator(run, j));
    const int col = Coluna_Fator(run, outros);

    // A combination is a run of groups that agree on every other factor.
    const GruposCelulas& g = run.Grupos;
    const auto mesmaCombinacao = [&](std::size_t a, std::size_t b) {
        for (std::size_t j = 0; j < cols.size(); ++j)
            if (g.nivelDe(a, j) != g.nivelDe(b, j)) return false;
        return true;
    };
    std::vector<Combinacao> comb;
    long double antes = 0;   // rows of the combinations before
    // Each run of consecutive groups that agree on all other factors becomes one combination,
    // coded 1, 2, … in order of appearance. Only neighbours are compared, so groups that match but
    // are not adjacent start a new combination.
    for (std::size_t g0 = 0; g0 < g.size();) {
        std::size_t g1 = g0 + 1;
        while (g1 < g.size() && mesmaCombinacao(g0, g1)) ++g1;
        Combinacao c;
        c.codigo = static_cast<int>(comb.size()) + 1;
        c.g0 = g0;
        c.g1 = g1;
        for (std::size_t j = 0; j < cols.size(); ++j) {
            c.valores.push_back(Nome_Nivel(run.tab, cols[j], g.nivelDe(g0, j)));
            c.outros.push_back(g.nivelDe(g0, j));
        }
        // n_acum holds the rows of all earlier combinations.
        c.medias.n_acum = static_cast<std::int32_t>(antes);
        Fecha_Grupos(run, g0, g1, col, c.medias);
        // Sum of squares among the levels within the combination, about the combination's mean.
        long double n = 0, soma = 0;
        for (std::size_t k = g0; k < g1; ++k) {
            n += g.n[k];
            soma += g.n[k] * g.media[k];
        }
        const long double media = soma / n;
        long double entre = 0;
        // Two levels with 2 rows each and means 3 and 5 give a combined mean of 4 and SQ = 2·1 +
        // 2·1 = 4, with GL = levels − 1 = 1.
        for (std::size_t k = g0; k < g1; ++k) entre += g.n[k] * (g.media[k] - media) * (g.media[k] - media);
        c.q.SQ = entre;
        c.q.GL = c.medias.k() - 1;
        antes += n;
        comb.push_back(std::move(c));
        g0 = g1;
    }
    // An unbalanced run with cells replaces each combination's SQ and GL with those of the
    // least-squares slice whose other-factor levels match. A combination with no slice gets 0 and
    // 0, which Motivo_Desdob later marks as untested. A failure in building the slices throws
    // CommandError with its message.
    if (run.desbalanceado && run.celulas) {
        // Least-squares slices, found by the levels of the other factors.
        const Celulas& cel = *run.celulas;
        std::vector<int> pos;
        for (int oc : cols) pos.push_back(cel.posicao(oc));
        const FatiasMQ f = Fatias_Desdobramento(cel, run.termos, pos, cel.posicao(col));
        if (!f.falha.empty()) throw CommandError(f.falha);
        // Keyed by the other factors' levels, the same key each combination keeps in c.outros.
        std::map<std::vector<std::uint32_t>, const FatiaMQ*> porNivel;
        for (const FatiaMQ& x : f.fatias) porNivel[x.outros] = &x;
        for (Combinacao& c : comb) {
            const auto it = porNivel.find(c.outros);
            c.q.SQ = it == porNivel.end() ? 0.0L : it->second->SQ;
            c.q.GL = it == porNivel.end() ? 0 : it->second->GL;
        }
    }
    return comb;
}

// Reports whether an unbalanced breakdown has at least one combination with a degree of freedom.
// Balanced runs, out-of-range term, test or factor indices, and any CommandError from building the
// combinations all give false. Like Combinacoes_Desdob, this reorders run.LB_Var.
bool Desdobramento_Estimavel(AnovaRun& run, int i, int k) {
    const auto li = static_cast<std::size_t>(i);
    if (!run.desbalanceado || i < 1 || i > static_cast<int>(run.st.lines.size()) || k < 1 || k > kMaxTests) return false;
    const int desdob = run.st.Fator_Desdob[li][static_cast<std::size_t>(k)];
    if (desdob < 1 || desdob > static_cast<int>(Nomes_Termo(run.st.lines[li - 1]).size())) return false;
    try {
        for (const Combinacao& c : Combinacoes_Desdob(run, i, desdob))
            if (c.q.GL >= 1) return true;
    } catch (const CommandError&) {
    }
    return false;
}

void Desdobra_FV(AnovaRun& run, int v, int t, int i, int k) {
    AnovaState& st = run.st;
    const auto li = static_cast<std::size_t>(i), ki = static_cast<std::size_t>(k);
    const int codigo = st.Opcao_FV[li][ki];
    const int desdob = st.Fator_Desdob[li][ki];
    const int fatores = static_cast<int>(Nomes_Termo(st.lines.at(li - 1)).size());
    // A factor index outside 1..count means none was chosen, so a message is shown and nothing is
    // written.
    if (desdob < 1 || desdob > fatores) {
        run.msg.showMessage(QString::fromStdString("Nenhuma variável a ser desdobrada foi escolhida para a FV " +
                                                   st.lines.at(li - 1) + ", teste " + std::to_string(k) +
                                                   "!\nO teste não foi feito."));
        return;
    }
    const std::optional<Var_Q_Anava> erro = Erro_Teste(st, i, k, run.msg);
    // Without an error term for this test, the method stops here and writes no output.
    if (!erro) return;
    // Group totals are rebuilt only when v or t differs from the run's current ones.
    if (run.v != v || run.t != t) Totais_Resposta(run, v, t);

    std::vector<Combinacao> comb;
    try {
        comb = Combinacoes_Desdob(run, i, desdob);
    } catch (const CommandError& e) {
        run.msg.showMessage(QString::fromUtf8(e.what()));
        return;
    }
    // Scott-Knott's cuts tie as the decimals typed do.
    if (codigo == TestScottKnott)
        for (Combinacao& c : comb) Somas_Decimais(run, c.g0, c.g1, c.medias);
    // After Combinacoes_Desdob the last entry of LB_Var is the broken-down factor, so every entry
    // before it is another factor.
    const std::vector<std::string> outros(run.LB_Var.begin(), run.LB_Var.end() - 1);
    const int col = Coluna_Fator(run, static_cast<int>(outros.size()));
    const std::string fator = run.tab.fieldName(col);

    // The table and its legend first, then the test of each combination.
    std::string tabela = Quadro_Desdob(fator, outros);
    std::string legenda = Legenda_Cod(outros);
    std::string notas;
    if (run.desbalanceado)
        notas = std::string("Obs. SQ de cada codificação ajustada ao restante do modelo (quadrados mínimos).") + kCrLf;
    // The notation choice sees the error SQ and QM, every combination's SQ, and a combination's QM
    // only where GL ≥ 1, so the whole table uses one format.
    std::vector<long double> sq{erro->SQ, erro->QM};
    for (Combinacao& c : comb) {
        c.q = Q_Desdob(c.q.SQ, c.q.GL, *erro);
        c.semTeste = Motivo_Desdob(c.q.GL, c.medias.k() < 2, *erro);
        sq.push_back(c.q.SQ);
        if (c.q.GL >= 1) sq.push_back(c.q.QM);
    }
    const bool cientifica = Notacao_Cientifica(sq);
    for (Combinacao& c : comb) {
        tabela += Linha_Desdob(fator, c.codigo, c.q, c.semTeste.empty(), cientifica);
        legenda += Linha_Cod(c.codigo, c.valores);
        if (!c.semTeste.empty())
            notas += "Obs. Sem teste F para " + primeiros(fator, 17) + "/" + std::to_string(c.codigo) + ": " + c.semTeste + "." + kCrLf;
    }
    run.out.append(tabela + Linha_Erro_Desdob(*erro, legenda, notas, cientifica));

    const char* cabecalho = cabecalhoTeste(codigo);
    if (!cabecalho) return;   // "no test": the table only
    // Each combination gets its heading, and a combination with a skip reason prints that reason
    // instead of a test.
    for (Combinacao& c : comb) {
        run.out.append(std::string(cabecalho) + kCrLf + "desdobramento de " + fator + " dentro da codificação:" + kCrLf +
                       ' ' + std::to_string(c.codigo) + kCrLf +
                       "Obs. Identifique a codificação conforme valores apresentados anteriormente" + kCrLf);
        if (!c.semTeste.empty()) {
            run.out.append("Obs. Teste não realizado: " + c.semTeste + "." + kCrLf + kCrLf + kCrLf);
            continue;
        }
        if (codigo == TestContrasts) {
            Contrastes e;
            e.pedido.linha = st.lines.at(li - 1);
            if (v >= 1 && static_cast<std::size_t>(v) <= st.responses.size()) e.pedido.resposta = st.responses[static_cast<std::size_t>(v - 1)];
            e.pedido.codigo = c.codigo;
            e.pedido.desdobramento = true;
            e.pedido.niveis = Nomes_Niveis_Contraste(run, c.g0, c.g1, col);
            e.fator = fator;
            e.alpha = st.Alpha_FV[li][ki];
            e.erro = *erro;
            const ResultadoContrastes res = Contrastes_FV(run.out, contrastInput(), c.medias, e);
            // A significance level returned by the contrasts replaces the state's Alpha.
            if (res.alpha) st.Alpha = *res.alpha;
            continue;
        }
        if (codigo == TestRegression) {
            Regressao reg;
            reg.mod = st.Mod_Reg[li][ki];
            reg.erro = *erro;
            reg.fator = fator;
            reg.fatorTexto = run.tab.kind(col) == CellText;
            reg.desdobramento = true;
            // When Regressao_Por_MQ holds, the regression is fitted by least squares on the
            // model's cells. The closure spreads each term's per-group values over this
            // combination's cells and passes them to Regressao_Fatia_MQ. It holds run and the
            // cells by reference but copies the groups, so it must not be called once run is gone.
            if (Regressao_Por_MQ(run, c.g0, c.g1)) {
                // The terms' values at the combination's cells (by their level), 0 elsewhere.
                const Celulas& cel = *run.celulas;
                std::vector<int> outrosPos;
                for (const std::string& nome : outros) outrosPos.push_back(cel.posicao(run.tab.fieldIndex(nome)));
                const GruposCelulas grupos = run.Grupos;
                const std::size_t g0 = c.g0, g1 = c.g1;
                reg.minimosQuadrados = [&run, &cel, grupos, g0, g1, outrosPos, fatorPos = cel.posicao(col),
                                        combinacao = c.outros](const std::vector<std::vector<long double>>& valores) {
                    std::vector<std::vector<long double>> porCelula(valores.size(), std::vector<long double>(cel.size(), 0));
                    for (std::size_t cc = 0; cc < cel.size(); ++cc) {
                        const std::size_t g = grupos.deCelula[cc];
                        if (g < g0 || g >= g1) continue;
                        // Group g maps to position g − g0 of each term's values, so index 0 is the
                        // combination's first group; cells outside the combination keep 0.
                        for (std::size_t t = 0; t < valores.size(); ++t) porCelula[t][cc] = valores[t][g - g0];
                    }
                    return Regressao_Fatia_MQ(cel, run.termos, outrosPos, fatorPos, combinacao, porCelula);
                };
                // The combination's least-squares SQ and GL go along with the fit.
                reg.sqLinha = c.q.SQ;
                reg.glLinha = c.q.GL;
            }
            Regressao_FV(run.out, run.msg, c.medias, Valores_Grupos(run, c.g0, c.g1, col), reg);
            continue;
        }
        // Any other code runs a comparison of means, and the level it returns is passed to
        // Guarda_Alpha with the term, test index and code.
        TesteMedias teste;
        teste.codigo = codigo;
        teste.alpha = st.Alpha_FV[li][ki];
        teste.erro = *erro;
        teste.fator = fator;
        teste.desdobramento = true;
        const ResultadoTeste res = Executa_Teste_Medias(run.out, c.medias, teste);
        Guarda_Alpha(st, i, k, codigo, res.alpha);
    }
}

} // namespace quorel::anova
