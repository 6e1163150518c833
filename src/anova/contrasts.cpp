/*
 * Reports contrasts among the level means of one source of variation. Contrastes_Medias_FV gathers
 * the error term, the means, the level names and the significance level, and passes them to
 * Contrastes_FV. Contrastes_FV keeps asking for coefficient sets and reports each one through
 * Calcula_Contraste, numbering them in the order computed. It then sums up the analysed contrasts
 * in a one-degree-of-freedom table against the error line.
 */
#include "anova/contrasts.h"

#include "anova/anova_table.h"
#include "anova/complex_error.h"
#include "anova/level_regression.h"
#include "anova/sums_of_squares.h"
#include "numerics/chi2_f.h"
#include "numerics/normal_t.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/prompts.h"

#include <QString>
#include <cmath>

namespace quorel::anova {

namespace {

// Separator rule of the report blocks; every report line ends with CR LF.
const std::string kRule(80, '-');
constexpr const char* kCrLf = "\r\n";

// Upper-tail F probability: the exact function above 1, Peizer and Pratt's approximation below.
long double probF(long double f, int gl1, int gl2) {
    // An F of exactly 1 takes the approximation branch.
    return f > 1 ? 1 - apf(f, gl1, gl2) : 1 - apf_pp(f, gl1, gl2);
}

std::string linhaFixa(const char* rotulo, long double v, int d) { return rotulo + fmtFixed(v, 19, d) + kCrLf; }
// A value in the units of the data (or their square), which may be small: fixed while that shows
// its significant digits, scientific below.
std::string linhaDados(const char* rotulo, long double v) { return rotulo + fmtColumn(v, 19, 8) + kCrLf; }

} // namespace

// True only when there are at least two coefficients, each parses and their sum is zero to within
// 1e-6. The first coefficient that fails to parse is reported by its 1-based position and stops
// the scan. Fewer than two fail without a message of their own. For example, 1, -0.5, -0.5 passes,
// while 1, -1, 0.5 sums to 0.5 and is rejected.
bool Confere_Contraste(const std::vector<std::string>& coeficientes, Prompts& msg) {
    bool erro = coeficientes.size() < 2;
    long double soma = 0;
    for (std::size_t j = 0; j < coeficientes.size(); ++j) {
        long double c = 0;
        if (!parseTyped(coeficientes[j], c)) {
            msg.showMessage(QString::fromUtf8("Erro no coeficiente %1").arg(j + 1));
            erro = true;
            break;
        }
        soma += c;
    }
    if (soma != 0 && std::fabs(soma) > 1e-6L) {
        msg.showMessage(QString::fromUtf8("Esse não é um contraste, pois não soma zero!"));
        erro = true;
    }
    return !erro;
}

// Uses the fewest decimals, from 0 to 15, at which every value read back from its text equals the
// original as a double. All names share that count, and 15 is used when none is exact. For
// example, 1 and 2.5 need one decimal, since zero decimals cannot give back 2.5.
std::vector<std::string> Nomes_Niveis_Numericos(const std::vector<long double>& valores) {
    std::vector<std::string> nomes;
    for (int d = 0; d <= 15; ++d) {
        nomes.clear();
        bool exatos = true;
        for (long double x : valores) {
            nomes.push_back(fmtFixed(x, 16, d));
            long double lido = 0;
            if (!parseTyped(nomes.back(), lido) || static_cast<double>(lido) != static_cast<double>(x)) exatos = false;
        }
        if (exatos) break;
    }
    return nomes;
}

// A level outside (0, 0.5] falls back to 0.05, and so does NaN through the negated comparison. For
// example, 0.01 is kept and 0.7 becomes 0.05.
long double Alpha_Contraste(long double alpha) { return alpha > 0.5L || !(alpha > 0) ? 0.05L : alpha; }

// Builds the whole report block as one string and appends it once, whether or not the contrast is
// analysed.
ResultadoContraste Calcula_Contraste(ReportSink& out, const MediasNiveis& m, const std::vector<long double>& c,
                                     const Contrastes& e, int n) {
    const long double r = m.r();
    const long double QM = e.erro.QM;
    const int v = e.erro.GL;
    const int k = m.k();

    std::string s = kRule + kCrLf + "Contraste para a FV " + e.fator + kCrLf + kRule + kCrLf;
    s += "Média harmonica do número de repetições (r): " + fmtGeneral(r) + kCrLf;
    s += "Erro padrão de cada média dessa FV:  " + fmtGeneral(std::sqrt(QM / r)) + kCrLf;
    s += "CONTRASTE NÚMERO " + std::to_string(n) + kCrLf + kRule + kCrLf + kCrLf;
    s += kRule + kCrLf + "O contraste testado está apresentado a seguir:" + kCrLf + kRule + kCrLf;
    s += std::string("Nível dessa Fonte de Variação ") + " " + "  Coeficientes " + kCrLf + kRule + kCrLf;

    ResultadoContraste res;
    long double qPos = 0, qNeg = 0, yPos = 0, yNeg = 0;
    // Coefficient j goes with mean j + 1, since the means are 1-based. Coefficients past the k
    // levels are ignored.
    for (std::size_t j = 0; j < c.size() && j < static_cast<std::size_t>(k); ++j) {
        const long double cj = c[j];
        // Positive and negative coefficients are scaled by their own sums. For example, c = 2, -1,
        // -1 with means 10, 6, 4 gives yPos = 20, sPos = 2, yNeg = -10 and sNeg = 2. So Y = 10 - 5
        // = 5, and w = 4/4 + 2/4 = 1.5.
        if (cj > 0) {
            qPos += cj * cj;
            res.sPos += cj;
            yPos += cj * m.media(static_cast<int>(j) + 1);
        } else if (cj < 0) {
            qNeg += cj * cj;
            res.sNeg += -cj;
            yNeg += cj * m.media(static_cast<int>(j) + 1);
        }
        const std::string nome = j < e.pedido.niveis.size() ? e.pedido.niveis[j] : std::string();
        s += padRight(nome, 30) + " " + fmtFixed(cj, 13, 4) + kCrLf;
    }
    const long double alpha = Alpha_Contraste(e.alpha);
    s += kRule + kCrLf + "Obs. Valores dos coeficientes positivos foram divididos por" + kCrLf;
    s += "     " + fmtGeneral(res.sPos) + " e os negativos por" + fmtGeneral(res.sNeg) + kCrLf + kRule + kCrLf;

    // Without a positive and a negative coefficient there is nothing to estimate, and without
    // an error variance nothing to test: the report says which, instead of figures made of 0/0.
    std::string motivo;
    // The coefficient check comes first, so a one-signed contrast is reported for that reason even
    // when the error also lacks degrees of freedom.
    if (!(res.sPos > 0 && res.sNeg > 0))
        motivo = "o contraste precisa de coeficientes positivos e negativos";
    else if (!(QM > 0) || v < 1)
        motivo = v < 1 ? "o erro não tem graus de liberdade" : "o quadrado médio do erro é zero";
    if (!motivo.empty()) {
        s += "Obs. Contraste não analisado: " + motivo + "." + kCrLf + kRule + kCrLf + kCrLf + kCrLf + kCrLf;
        out.append(s);
        return res;
    }
    res.analisado = true;
    res.Y = yPos / res.sPos + yNeg / res.sNeg;
    const long double w = qPos / (res.sPos * res.sPos) + qNeg / (res.sNeg * res.sNeg);
    // Uses the squared scaled coefficients times the variance of one mean; in the example, V = 1.5
    // QM / r.
    res.V = w * QM / r;
    if (res.V < 0) res.V = 0;
    res.SE = std::sqrt(res.V);
    res.t = res.Y / res.SE;
    res.prT = 2 * (1 - apte(std::fabs(res.t), v));
    // F = t squared on 1 and v degrees of freedom gives the same two-sided test as t.
    res.F = res.t * res.t;
    res.prF = probF(res.F, 1, v);
    res.dms = std::sqrt((k - 1) * res.V * apinvf(1 - alpha, k - 1, v));
    // Scheffé's statistic uses k - 1 and v degrees of freedom; for example, Y = 5, V = 2 and k = 3
    // give 25 / 4 = 6.25.
    const long double fs = res.Y * res.Y / ((k - 1) * res.V);
    res.prScheffe = probF(fs, k - 1, v);
    // QM times F equals Y squared divided by w / r, a sum of squares on one degree of freedom.
    res.SQ = QM * res.F;

    s += linhaDados("Estimativa       : ", res.Y);
    s += linhaDados("DMS Scheffé      : ", res.dms);
    s += std::string(e.pedido.desdobramento ? "NMS Scheffé      : " : "NMS:             : ") + fmtGeneral(alpha) + kCrLf;
    s += linhaDados("Variância        : ", res.V);
    s += linhaDados("Erro padrão      : ", res.SE);
    s += linhaFixa("t para H0: Y = 0 : ", res.t, 3);
    s += linhaFixa("Pr>|t|           : ", res.prT, 3);
    s += linhaFixa("F para H0: Y = 0 : ", res.F, 3);
    s += linhaFixa("Pr>F             : ", res.prF, 3);
    s += linhaFixa("Pr exata Scheffé : ", res.prScheffe, 3);
    s += kRule + kCrLf + kCrLf + kCrLf + kCrLf;
    out.append(s);
    return res;
}

// An ignored reply computes nothing and takes no number. The reply that sets fim is still computed
// unless it is ignored. Text that does not parse enters as coefficient 0.
ResultadoContrastes Contrastes_FV(ReportSink& out, ContrastInput& entrada, const MediasNiveis& m, const Contrastes& e) {
    ResultadoContrastes res;
    for (;;) {
        const RespostaContraste resp = entrada.pedeContraste(e.pedido);
        if (!resp.ignora) {
            std::vector<long double> c;
            for (const std::string& texto : resp.coeficientes) {
                long double x = 0;
                if (!parseTyped(texto, x)) x = 0;
                c.push_back(x);
            }
            const int n = static_cast<int>(res.contrastes.size()) + 1;
            res.contrastes.push_back(Calcula_Contraste(out, m, c, e, n));
            // Stays empty when no contrast was computed, so the caller leaves the state's level
            // alone.
            res.alpha = Alpha_Contraste(e.alpha);
        }
        if (resp.fim) break;
    }
    // The table of the contrasts analysed, its sums of squares in one notation.
    std::vector<long double> sq{e.erro.SQ, e.erro.QM};
    for (const ResultadoContraste& rc : res.contrastes)
        if (rc.analisado) sq.push_back(rc.SQ);
    const bool cientifica = Notacao_Cientifica(sq);
    std::string tabela;
    // Rows keep the report's contrast number, so contrasts not analysed leave gaps.
    for (std::size_t n = 0; n < res.contrastes.size(); ++n) {
        const ResultadoContraste& rc = res.contrastes[n];
        if (!rc.analisado) continue;
        // With one degree of freedom the mean square equals the sum of squares, so SQ fills both
        // columns.
        tabela += "Contraste    " + fmtInt(static_cast<long long>(n) + 1, 3) + std::string(8, ' ') + "1  " + Formata_SQ(rc.SQ, 17, cientifica) + " " +
                  Formata_SQ(rc.SQ, 17, cientifica) + " " + fmtFixed(rc.F, 10, 3) + " " + fmtFixed(rc.prF, 6, 4) + kCrLf;
    }
    if (!tabela.empty()) {
        std::string s = std::string("            TABELA DE ANÁLISE DE VARIÂNCIA DOS CONTRASTES") + kCrLf + kCrLf + kCrLf;
        s += kRule + kCrLf + "FV                     GL                 SQ                QM         Fc  Pr>Fc" + kCrLf;
        s += kRule + kCrLf + tabela;
        s += "Erro               " + fmtInt(e.erro.GL, 6) + "  " + Formata_SQ(e.erro.SQ, 17, cientifica) + " " +
             Formata_SQ(e.erro.QM, 17, cientifica) + " " + kCrLf + kRule + kCrLf;
        out.append(s);
    }
    return res;
}

std::vector<std::string> Nomes_Niveis_Contraste(const AnovaRun& run, std::size_t g0, std::size_t g1, int col) {
    // A text column gives each group's level name at the factor's position; other columns give
    // names built from the groups' values.
    if (run.tab.kind(col) != CellText) return Nomes_Niveis_Numericos(Valores_Grupos(run, g0, g1, col));
    const std::size_t j = Posicao_Fator(run, col);
    std::vector<std::string> nomes;
    for (std::size_t g = g0; g < g1 && g < run.Grupos.size(); ++g) nomes.push_back(Nome_Nivel(run.tab, col, run.Grupos.nivelDe(g, j)));
    return nomes;
}

void Contrastes_Medias_FV(AnovaRun& run, int v, int i, int k) {
    AnovaState& st = run.st;
    const std::optional<Var_Q_Anava> erro = Erro_Teste(st, i, k, run.msg);
    if (!erro) return;
    MediasNiveis m = Medias_Niveis_FV(run, i);
    // Contrasts run over the factor in column 0, across every group.
    const int col = Coluna_Fator(run, 0);
    Contrastes e;
    // i and v are 1-based, and out-of-range values leave these fields at their defaults.
    if (i >= 1 && static_cast<std::size_t>(i) <= st.lines.size()) e.pedido.linha = st.lines[static_cast<std::size_t>(i - 1)];
    if (v >= 1 && static_cast<std::size_t>(v) <= st.responses.size()) e.pedido.resposta = st.responses[static_cast<std::size_t>(v - 1)];
    e.pedido.niveis = Nomes_Niveis_Contraste(run, 0, run.Grupos.size(), col);
    e.fator = run.tab.fieldName(col);
    e.alpha = st.Alpha_FV[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    e.erro = *erro;
    const ResultadoContrastes res = Contrastes_FV(run.out, contrastInput(), m, e);
    if (res.alpha) st.Alpha = *res.alpha;
}

} // namespace quorel::anova
