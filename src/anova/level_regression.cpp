#include "anova/level_regression.h"

#include "anova/anova_table.h"
#include "anova/complex_error.h"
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

const std::string kRule(80, '-');
constexpr const char* kCrLf = "\r\n";

// Pivots below this fraction of the column's own sum of squares are taken as zero.
constexpr long double kTolVarre = 1e-13L;

long double r64(long double v) { return static_cast<double>(v); }

const char* const kNomes[kRegressionTerms + 1] = {
    "X",
    "X", "X^2", "X^3", "X^4", "X^5", "X^6", "X^0.5", "X^(1/3)",
    "1/X", "Log10(X)", "Ln(X)", "Sen(X)", "Cos(X)", "Tan(X)", "1/(X+0.5)", "Exp(X)",
    "Exp(-(X^2)/2)", "Log2(X)", "Senh(X)", "Cosh(X)", "Tanh(X)", "Cotan(X)", "Ln(X)*Tan(X)", "Exp(X)*Senh(X)",
};

long double potenciaReal(long double x, long double a) {
    if (x == 0) return 0;
    return std::exp(a * std::log(x));   // not a number for x < 0
}

// The sweep of one regression: the cross products of intercept, terms and mean, swept one index
// at a time on the upper triangle (Sinal_Varre tells which indices are swept).
class Varredura {
public:
    explicit Varredura(int n) : n_(n), XX(static_cast<std::size_t>(n), std::vector<long double>(static_cast<std::size_t>(n), 0)),
          sinal(static_cast<std::size_t>(n), 1), tol(static_cast<std::size_t>(n), 0), singular(static_cast<std::size_t>(n), false) {}

    long double& at(int a, int b) { return XX[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]; }

    // Tolerances relative to each column's sum of squares before any sweep, so that whether a term
    // is singular does not depend on the units of the factor.
    void inicia() {
        for (int a = 0; a < n_; ++a) {
            sinal[static_cast<std::size_t>(a)] = 1;
            singular[static_cast<std::size_t>(a)] = false;
            tol[static_cast<std::size_t>(a)] = kTolVarre * at(a, a);
        }
    }

    void varre(int m) {
        const auto um = static_cast<std::size_t>(m);
        const long double d = r64(at(m, m));
        // Not above its tolerance (a zero column, or not a number): singular, left alone.
        if (!(d > tol[um]) && sinal[um] == 1) {
            singular[um] = true;
            return;
        }
        const auto s = [this](int a) { return static_cast<long double>(sinal[static_cast<std::size_t>(a)]); };
        for (int a = 0; a < n_; ++a) {
            if (a == m) continue;
            const long double f = r64(a > m ? at(m, a) * s(a) * s(m) / d : at(a, m) / d);
            for (int b = a; b < n_; ++b) {
                if (b == m) continue;
                const long double g = r64(b < m ? at(b, m) * s(b) * s(m) : at(m, b));
                at(a, b) -= r64(f * g);
            }
        }
        for (int a = 0; a < m; ++a) at(a, m) = -at(a, m) / d;
        for (int b = m + 1; b < n_; ++b) at(m, b) = at(m, b) / d;
        at(m, m) = 1 / d;
        sinal[um] = -sinal[um];
    }

    int n_;
    std::vector<std::vector<long double>> XX;
    std::vector<int> sinal;
    std::vector<long double> tol;
    std::vector<bool> singular;
};

long double probF(long double f, int gl1, int gl2) { return 1 - apf(f, gl1, gl2); }

} // namespace

std::string Nome_Termo(int codigo) {
    if (codigo < 1 || codigo > kRegressionTerms) codigo = 0;
    return kNomes[codigo];
}

std::optional<long double> Termo_Reg(int codigo, long double x) {
    long double v;
    switch (codigo) {
    case 2: v = x * x; break;
    case 3: v = x * x * x; break;
    case 4: v = (x * x) * (x * x); break;
    case 5: v = (x * x) * (x * x) * x; break;
    case 6: v = (x * x * x) * (x * x * x); break;
    case 7: v = potenciaReal(x, 0.5L); break;
    case 8: v = potenciaReal(x, 1.0L / 3.0L); break;
    case 9: v = 1 / x; break;
    case 10: v = std::log10(x); break;
    case 11: v = std::log(x); break;
    case 12: v = std::sin(x); break;
    case 13: v = std::cos(x); break;
    case 14: v = std::tan(x); break;
    case 15: v = 1 / (x + 0.5L); break;
    case 16: v = std::exp(x); break;
    case 17: v = std::exp(-(x * x) * 0.5L); break;
    case 18: v = std::log2(x); break;
    case 19: v = std::sinh(x); break;
    case 20: v = std::cosh(x); break;
    case 21: v = std::tanh(x); break;
    case 22: v = 1 / std::tan(x); break;
    case 23: v = std::log(x) * std::tan(x); break;
    case 24: v = std::exp(x) * std::sinh(x); break;
    default: v = x; break;
    }
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

namespace {

// What the report of a regression needs, by either road: the entry of every term (singular: it
// added nothing to those before it), its sum of squares, and after j terms the estimates (the
// intercept less the means' reference) and their variances; the sum of squares and degrees of
// freedom that the terms break down.
struct Ajuste {
    std::vector<bool> singular;                    // [0..p]
    std::vector<long double> sq;                   // [1..p]
    std::vector<std::vector<long double>> b, var;  // [j][0..j]
    long double sqLinha = 0;
    int glLinha = 0;
    bool semIntercepto = false;   // the intercept, and with it the estimated means, is not estimable
};

// The Part's arithmetic: the unweighted level means, every sum of squares times r.
Ajuste ajusteMedias(const std::vector<std::vector<long double>>& u, int k, int p, long double r, long double QM) {
    const int y = p + 1;
    Varredura sw(p + 2);
    for (int l = 1; l <= k; ++l)
        for (int a = 0; a <= y; ++a)
            for (int b = 0; b <= y; ++b)
                sw.at(a, b) += u[static_cast<std::size_t>(l)][static_cast<std::size_t>(a)] * u[static_cast<std::size_t>(l)][static_cast<std::size_t>(b)];
    sw.inicia();
    sw.varre(0);
    Ajuste aj;
    aj.sq.assign(static_cast<std::size_t>(p) + 1, 0);
    aj.b.assign(static_cast<std::size_t>(p) + 1, {});
    aj.var.assign(static_cast<std::size_t>(p) + 1, {});
    long double sqRes = r * sw.at(y, y);
    aj.sqLinha = sqRes;
    for (int j = 1; j <= p; ++j) {
        sw.varre(j);
        const auto uj = static_cast<std::size_t>(j);
        aj.sq[uj] = sqRes - r * sw.at(y, y);
        sqRes = r * sw.at(y, y);
        for (int a = 0; a <= j; ++a) {
            aj.b[uj].push_back(sw.at(a, y));
            aj.var[uj].push_back(sw.at(a, a) * QM / r);
        }
    }
    aj.singular.assign(sw.singular.begin(), sw.singular.end());
    aj.singular.resize(static_cast<std::size_t>(p) + 1);
    aj.glLinha = k - (aj.singular[0] ? 0 : 1);
    return aj;
}

} // namespace

ResultadoRegressao Regressao_FV(ReportSink& out, Prompts& msg, const MediasNiveis& m,
                                const std::vector<long double>& x, const Regressao& reg) {
    ResultadoRegressao res;
    if (reg.fatorTexto) {
        msg.showMessage(QString::fromUtf8("Tentativa de aplicar regressão a X qualitativo!\nNada foi feito!"));
        return res;
    }
    const int k = std::min<int>(m.k(), static_cast<int>(x.size()));
    const int p = std::clamp<int>(reg.mod[0], 0, 10);
    const long double r = m.r();
    const int v = reg.erro.GL;
    const long double QM = reg.erro.QM;

    // Values of the terms at every level, each evaluated once: a failure is reported once and
    // counts as 0.
    std::vector<std::vector<long double>> u(static_cast<std::size_t>(k) + 1,
                                            std::vector<long double>(static_cast<std::size_t>(p) + 2, 0));
    for (int l = 1; l <= k; ++l) {
        auto& ul = u[static_cast<std::size_t>(l)];
        ul[0] = 1;
        for (int t = 1; t <= p; ++t) {
            const auto val = Termo_Reg(reg.mod[static_cast<std::size_t>(t)], x[static_cast<std::size_t>(l - 1)]);
            if (!val)
                msg.showMessage(QString::fromUtf8("Tentativa de aplicar um termo de regressão \n"
                                                  "indevido aos valores de X - operação ilegal\n"
                                                  "Certifique-se dos valores de X e do modelo que está tentando ajustar"));
            ul[static_cast<std::size_t>(t)] = val.value_or(0);
        }
        ul[static_cast<std::size_t>(p) + 1] = m.media(l);
    }

    Ajuste aj;
    if (reg.minimosQuadrados) {
        // Unbalanced data: the least squares on the rows, each term after the rest of the model and
        // the terms before it.
        std::vector<std::vector<long double>> valores(static_cast<std::size_t>(p), std::vector<long double>(static_cast<std::size_t>(k)));
        for (int t = 1; t <= p; ++t)
            for (int l = 1; l <= k; ++l)
                valores[static_cast<std::size_t>(t - 1)][static_cast<std::size_t>(l - 1)] = u[static_cast<std::size_t>(l)][static_cast<std::size_t>(t)];
        const RegressaoMQ mq = reg.minimosQuadrados(valores);
        if (!mq.falha.empty()) {
            msg.showMessage(QString::fromStdString(mq.falha));
            return res;
        }
        aj.singular = mq.singular;
        aj.sq = mq.sq;
        aj.b = mq.b;
        aj.var.assign(mq.c.size(), {});
        for (std::size_t j = 0; j < mq.c.size(); ++j)
            for (long double c : mq.c[j]) aj.var[j].push_back(c * QM);
        aj.sqLinha = reg.sqLinha;
        aj.glLinha = reg.glLinha;
        aj.semIntercepto = mq.interceptoNaoEstimavel;
    } else {
        aj = ajusteMedias(u, k, p, r, QM);
    }

    res.p = p;
    res.sqSeq = aj.sq;
    res.sqDesvio.assign(static_cast<std::size_t>(p) + 1, 0);
    res.sqDesvio[0] = aj.sqLinha;

    std::string s;
    if (!reg.desdobramento) s += kRule + kCrLf + "Regressão para a FV " + reg.fator + kCrLf;
    s += kRule + kCrLf;
    s += "Média harmonica do número de repetições (r): " + fmtGeneral(r) + kCrLf;
    s += "Erro padrão de cada média dessa FV: " + fmtGeneral(std::sqrt(QM / r)) + kCrLf + kRule + kCrLf;
    for (int t = 1; t <= p; ++t) s += "b" + std::to_string(t) + " : " + Nome_Termo(reg.mod[static_cast<std::size_t>(t)]) + kCrLf;
    s += kRule + kCrLf + "               Modelos reduzidos sequenciais" + kCrLf + kRule + kCrLf + kCrLf;
    out.append(s);

    const long double limiteSE = reg.desdobramento ? 1e7L : 1e8L;
    const auto singular = [&](int a) { return static_cast<bool>(aj.singular[static_cast<std::size_t>(a)]); };
    int termos = 0;   // terms that entered
    for (int j = 1; j <= p; ++j) {
        const auto uj = static_cast<std::size_t>(j);
        res.sqDesvio[uj] = res.sqDesvio[uj - 1] - aj.sq[uj];
        termos += singular(j) ? 0 : 1;
        s.clear();
        for (int a = 0; a <= j; ++a)
            if (singular(a)) s += "Parâmetro(s) " + std::to_string(a) + " colinear(es) - XX é singular" + kCrLf;

        // Parameters of the model with the first j terms.
        s += kRule + kCrLf + "                                              t para" + kCrLf;
        s += std::string("Parâmetro     Estimativa         SE          H0: Par=0        Pr>|t|") + kCrLf + kRule + kCrLf;
        for (int a = 0; a <= j; ++a) {
            s += "b" + std::to_string(a);
            if (singular(a) || (a == 0 && aj.semIntercepto)) {
                // Not estimable: no estimate, standard error, t or probability.
                s += padLeft("não estimável", 22) + ' ' + padLeft("-", 15) + ' ' + padLeft("-", 12) + ' ' + padLeft("-", 14) + ' ' + kCrLf;
                continue;
            }
            // The means enter less their reference, which the intercept takes back (and prints
            // from the two, whose sum has more decimals than one long double holds).
            const long double semReferencia = aj.b[uj][static_cast<std::size_t>(a)];
            const long double referencia = a == 0 ? m.referencia : 0.0L;
            const long double b = semReferencia + referencia;
            const long double var = aj.var[uj][static_cast<std::size_t>(a)];
            const bool comT = var > 0 && v >= 1;
            const long double se = var > 0 ? std::sqrt(var) : 0.0L;
            const long double t = b / se;
            // (A blank ahead of the column keeps a small estimate in scientific notation, which fills
            // its width, apart from the parameter's name.)
            s += (std::fabs(b) > 1e11L ? fmtSci(b, 22) : ' ' + fmtColumnSum(referencia, semReferencia, 21, 6)) + ' ';
            s += (se >= limiteSE ? fmtSci(se, 15) : fmtColumn(se, 15, 8)) + ' ';
            if (comT) {
                const long double pr = 2 * (1 - apte(std::fabs(t), v));
                s += (std::fabs(t) > 1e9L ? fmtSci(t, 12) : fmtFixed(t, 12, 3)) + ' ' + fmtFixed(pr, 14, 4) + ' ' + kCrLf;
            } else {
                // Without a positive variance or error degrees of freedom there is no t test.
                s += padLeft(var > 0 ? fmtFixed(t, 12, 3) : "-", 12) + ' ' + padLeft("-", 14) + ' ' + kCrLf;
            }
        }
        if (aj.semIntercepto)
            s += std::string("Obs. b0 não estimável: há combinações dos níveis das FV acima desta sem") + kCrLf +
                 "     observações, e b0 depende delas; as médias estimadas também não são" + kCrLf +
                 "     estimáveis (as diferenças entre elas e os demais parâmetros o são)." + kCrLf;
        long double den = res.sqDesvio[0];
        if (den == 0) den = 1e-5L;
        const long double r2 = 100 * (res.sqDesvio[0] - res.sqDesvio[uj]) / den;
        s += kRule + kCrLf + "R^2 = " + fmtFixed(r2, 4, 2) + "% " + kCrLf + kRule + kCrLf + kCrLf + kCrLf;

        // Observed and estimated means; a term that entered singular has no estimate.
        s += kRule + kCrLf + "Valores da variável" + kCrLf;
        s += std::string(" independente        Médias observadas      Médias estimadas") + kCrLf + kRule + kCrLf;
        for (int l = 1; l <= k; ++l) {
            long double est = 0;   // less the means' reference
            for (int a = 0; a <= j; ++a)
                if (!singular(a)) est += aj.b[uj][static_cast<std::size_t>(a)] * u[static_cast<std::size_t>(l)][static_cast<std::size_t>(a)];
            s += fmtFixed(x[static_cast<std::size_t>(l - 1)], 16, 6) + "  " + fmtColumnSum(m.referencia, m.media(l), 19, 6) +
                 "   " + (aj.semIntercepto ? padLeft("-", 19) : fmtColumnSum(m.referencia, est, 19, 6)) + kCrLf;
        }
        s += kRule + kCrLf + kCrLf + kCrLf;
        out.append(s);
    }

    // Sequential (type I) sums of squares, lack of fit and error. A row without degrees of
    // freedom, or an error that cannot divide, has no F and no probability.
    const bool comF = QM > 0 && v >= 1;
    const auto teste = [&](long double qm, int gl) {
        if (!comF || gl < 1) return ' ' + padLeft("-", 8) + ' ' + padLeft("-", 8);
        const long double fc = qm / QM;
        long double pr = probF(fc, gl, v);
        if (pr < 0) pr = 0.0001L;
        return ' ' + fmtFixed(fc, 8, 3) + ' ' + fmtFixed(pr, 8, 3);
    };
    const int gl = aj.glLinha - termos;
    const long double sqDesvio = gl > 0 ? std::max(0.0L, res.sqDesvio[static_cast<std::size_t>(p)]) : 0.0L;
    res.sqDesvio[static_cast<std::size_t>(p)] = sqDesvio;
    const long double qmDesvio = gl > 0 ? sqDesvio / gl : 0;
    std::vector<long double> valores{sqDesvio, qmDesvio, reg.erro.SQ, QM};
    for (int j = 1; j <= p; ++j) valores.push_back(aj.sq[static_cast<std::size_t>(j)]);
    const bool cientifica = Notacao_Cientifica(valores);
    const auto sqFmt = [&](long double x) { return Formata_SQ(x, 18, cientifica); };
    s = std::string(" Somas de quadrados seqüenciais  - Tipo I (Type I)") + kCrLf + kRule + kCrLf;
    s += std::string("Causas de Variação  G.L.            S.Q.              Q.M.") + "         Fc      Pr>F" + kCrLf + kRule + kCrLf;
    for (int j = 1; j <= p; ++j) {
        const long double sq = aj.sq[static_cast<std::size_t>(j)];
        const int glj = singular(j) ? 0 : 1;
        s += "b" + std::to_string(j) + std::string(17, ' ') + fmtInt(glj, 4) + ' ' + sqFmt(sq) + ' ' + (glj > 0 ? sqFmt(sq) : padLeft("-", 18)) +
             teste(sq, glj) + kCrLf;
    }
    s += "Desvio             " + fmtInt(gl, 4) + ' ' + sqFmt(sqDesvio) + ' ' + (gl > 0 ? sqFmt(qmDesvio) : padLeft("-", 18)) +
         teste(qmDesvio, gl) + kCrLf;
    s += "Erro               " + fmtInt(v, 4) + ' ' + sqFmt(reg.erro.SQ) + ' ' + sqFmt(QM) + kCrLf;
    s += kRule + kCrLf + kCrLf + kCrLf;
    out.append(s);

    res.feita = true;
    res.numPar = termos + (singular(0) ? 0 : 1);
    res.glDesvio = gl;
    res.b.resize(static_cast<std::size_t>(p) + 1);
    res.singular.resize(static_cast<std::size_t>(p) + 1);
    for (int a = 0; a <= p; ++a) {
        res.singular[static_cast<std::size_t>(a)] = singular(a);
        res.b[static_cast<std::size_t>(a)] =
            singular(a) || p == 0 ? 0 : aj.b[static_cast<std::size_t>(p)][static_cast<std::size_t>(a)] + (a == 0 ? m.referencia : 0.0L);
    }
    res.semIntercepto = aj.semIntercepto;
    if (res.semIntercepto && p > 0) res.b[0] = 0;
    return res;
}

std::vector<long double> Valores_Grupos(const AnovaRun& run, std::size_t g0, std::size_t g1, int col) {
    const std::size_t j = Posicao_Fator(run, col);
    std::vector<long double> x;
    for (std::size_t g = g0; g < g1 && g < run.Grupos.size(); ++g) x.push_back(run.tab.level(col, run.Grupos.nivelDe(g, j)).valor);
    return x;
}

void Regressao_Medias_FV(AnovaRun& run, int i, int k) {
    AnovaState& st = run.st;
    const std::optional<Var_Q_Anava> erro = Erro_Teste(st, i, k, run.msg);
    if (!erro) return;
    MediasNiveis m = Medias_Niveis_FV(run, i);
    const int col = Coluna_Fator(run, 0);
    Regressao reg;
    reg.mod = st.Mod_Reg[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    reg.erro = *erro;
    reg.fator = run.tab.fieldName(col);
    reg.fatorTexto = run.tab.kind(col) == CellText;
    if (Regressao_Por_MQ(run, 0, run.Grupos.size())) {
        // Each cell takes the terms' values at its level (the groups of the factor).
        const Celulas& cel = *run.celulas;
        const GruposCelulas grupos = run.Grupos;
        reg.minimosQuadrados = [&run, &cel, grupos, i](const std::vector<std::vector<long double>>& valores) {
            std::vector<std::vector<long double>> porCelula(valores.size(), std::vector<long double>(cel.size()));
            for (std::size_t t = 0; t < valores.size(); ++t)
                for (std::size_t c = 0; c < cel.size(); ++c) porCelula[t][c] = valores[t][grupos.deCelula[c]];
            return Regressao_Linha_MQ(cel, run.termos, i - 1, porCelula);
        };
        reg.sqLinha = st.Q_Anava[static_cast<std::size_t>(i)].SQ;
        reg.glLinha = st.Q_Anava[static_cast<std::size_t>(i)].GL;
    }
    Regressao_FV(run.out, run.msg, m, Valores_Grupos(run, 0, run.Grupos.size(), col), reg);
}

bool Regressao_Por_MQ(const AnovaRun& run, std::size_t g0, std::size_t g1) {
    if (!run.celulas) return false;
    if (run.desbalanceado) return true;
    for (std::size_t g = g0 + 1; g < g1 && g < run.Grupos.size(); ++g)
        if (run.Grupos.n[g] != run.Grupos.n[g0]) return true;
    return false;
}

} // namespace quorel::anova
