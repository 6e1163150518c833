#include "regression/regression_report.h"

#include "numerics/chi2_f.h"
#include "numerics/doubled_arithmetic.h"
#include "numerics/normal_t.h"
#include "numerics/parallel_chunks.h"
#include "numerics/progress.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "regression/regression_columns.h"
#include "shell/data_table.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <thread>

namespace quorel::regression {

namespace {

const std::string kRule(80, '-');
const std::string kColumns = "FV                  " + std::string(" ") + "  GL" + " " + "                SQ" + " " +
                             "               QM" + " " + "        Fc" + " " + " Pr>Fc";

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// What a column shows for a statistic that does not exist.
std::string dash(int w) { return padLeft("-", w); }

std::string v18(long double x) { return (x > 1e9L || x < 1e-9L) ? fmtSci(x, 18) : fmtFixed(x, 18, 9); }
std::string v17(long double x) { return (x > 1e9L || x < 1e-9L) ? fmtSci(x, 17) : fmtFixed(x, 17, 8); }

// Probability of an F test with q numerator degrees of freedom (dfE >= 1).
long double fProbability(long double f, int q, long dfE) {
    if (f <= 0) f = 1e-9L;
    if (dfE <= 0) return 1e-4L;
    if (f >= 1e8L) return 1e-8L;
    return 1 - apf(f, q, static_cast<int32_t>(dfE));
}

long double tProbability(long double t, long dfE) {
    if (std::fabs(t) >= 1e8L) return 1e-8L;
    return 2 * (1 - apte(std::fabs(t), static_cast<int32_t>(dfE)));
}

// The fewest significant digits held of the numbers a section wrote with some cut; a note says
// how many.
struct Cuts {
    int least = INT_MAX;
    const std::string& operator()(const HeldText& t) {
        if (t.cut()) least = std::min(least, t.held);
        return t.text;
    }
};

void cutNote(ReportSink& s, const Cuts& cuts) {
    if (cuts.least == INT_MAX) return;
    if (cuts.least == 0)
        s.line("Obs. Termos quase colineares: valores de que o ajuste não retém nenhum algarismo significativo são "
               "mostrados com um traço.");
    else
        s.line("Obs. Termos quase colineares: o ajuste retém " + std::to_string(cuts.least) +
               (cuts.least == 1 ? " algarismo significativo" : " algarismos significativos") +
               " de alguns valores; os demais são escritos como zeros.");
}

void emptyLines(ReportSink& s, int k) {
    for (int i = 0; i < k; ++i) s.append("\r\n");
}

// Sequential or partial analysis of variance of the terms. A term that is not estimable has no
// degree of freedom, no mean square and no test.
void termTable(ReportSink& s, const RegressionFit& f, const std::string& title, bool partial, const ErrorTerm& e) {
    s.line(kRule);
    emptyLines(s, 1);
    s.line(title);
    s.line(kRule);
    emptyLines(s, 3);
    s.line(kColumns);
    s.line(kRule);
    for (int i = 1; i <= f.p; ++i) {
        const std::string head = "b              (" + fmtInt(i, 3) + ") ";
        if (f.aliased(i + 1)) {
            s.line(head + fmtInt(0, 4) + " " + v18(0) + " " + dash(17) + " " + dash(10) + " " + dash(6) + " ");
            continue;
        }
        const long double S = partial ? f.partialSS(i)
                                      : f.sqRes[static_cast<std::size_t>(i)] - f.sqRes[static_cast<std::size_t>(i + 1)];
        std::string test = dash(10) + " " + dash(6);
        if (e.tests) {
            const long double F = S / e.mse;
            test = ((F >= 1e6L || F <= 1e-6L) ? fmtSci(F, 10) : fmtFixed(F, 10, 4)) + " " +
                   fmtFixed(fProbability(F, 1, e.dfE), 6, 4);
        }
        s.line(head + fmtInt(1, 4) + " " + v18(S) + " " + v17(S) + " " + test + " ");
    }
}

// Square matrix of rows and columns 1..p+1, five values to a line.
template <class Value>
void matrixSection(ReportSink& s, int p, const std::string& title, const std::string& continuation, Value value) {
    s.line(kRule);
    emptyLines(s, 1);
    s.line(title);
    s.line(kRule);
    emptyLines(s, 1);
    const int cols = p + 1;
    std::string text = "   ";
    for (int c = 1; c <= cols; ++c) {
        text += " b       (" + fmtInt(c - 1, 3) + ")";
        if (c % 5 != 0) text += " ";
        else {
            s.line(text);
            text = "   ";
        }
    }
    if (cols % 5 != 0) s.line(text);
    for (int r = 1; r <= cols; ++r) {
        text = "b" + fmtInt(r - 1, 2);
        for (int c = 1; c <= cols; ++c) {
            const long double x = value(r, c);
            const long double ax = std::fabs(x);
            text += (std::isnan(x) ? dash(14) : (ax > 1e7L || ax < 1e-6L) ? fmtSci(x, 14) : fmtFixed(x, 14, 5)) + " ";
            if (c % 5 == 0) {
                s.line(text);
                emptyLines(s, 1);
                text = continuation;
            }
        }
        if (cols % 5 != 0) {
            s.line(text);
            emptyLines(s, 1);
        }
    }
}

std::string obsForm(long double v, int w, long double big, int d) {
    const long double a = std::fabs(v);
    return (a >= big || a <= 1e-6L) ? fmtSci(v, w) : fmtFixed(v, w, d);
}

// Appends the pieces and CR LF to out.
void appendLine(std::string& out, std::initializer_list<std::string_view> pieces) {
    for (std::string_view p : pieces) out += p;
    out += "\r\n";
}

// Whether a value printed in fixed notation with five decimals (the form of the predicted values
// from 1e-6 to 1e9) rounds alike wherever in [v - error, v + error] the exact value lies: no
// rounding edge within the bound, the multiplication's own rounding counted.
bool clearOfEdges(long double v, long double error) {
    const long double a = std::fabs(v);
    if (!(a < 1e9L && a > 1e-6L)) return false;
    const long double x = a * 1e5L;
    return std::fabs(x - std::floor(x) - 0.5L) > error * 1e5L + 4 * kLongDoubleRounding * x;
}

// A predicted value or a residual in the form of its column, of the digits its bound holds; a
// value that vanishes in doubled precision is zero.
HeldText obsHeld(const DoubledExtended& v, long double error, int w) {
    const long double a = std::fabs(v.hi);
    if (v.hi == 0) error = 0;
    if (a >= 1e9L || a <= 1e-6L) return sciHeld(v, error, w);
    HeldText t = fixedHeld(v, error, 5);
    t.text = padLeft(t.text, w);
    return t;
}

// The two table lines of the records [from, to) of the table, appended to first and second.
// values, z and the rest are the row work space, carried from record to record as the fit
// carries them. The predicted value and the residual are those of the long double values when
// no rounding edge of their printed digits lies within their bound; otherwise the record's terms
// are evaluated again in doubled precision, and the digits that bound holds are printed (the
// fewest held go to least).
struct RowWork {
    std::array<long double, kValueSlots + 1> values{};
    std::vector<long double> z, errors;
    std::vector<DoubledExtended> zd;
};

void predictedLines(const RegressionReportInput& in, const ErrorTerm& e, long double tq, int from, int to, RowWork& w,
                    std::string& first, std::string& second, int& least) {
    const RegressionFit& f = in.fit;
    const int m = f.m();
    std::vector<long double>& z = w.z;
    for (int r = from; r < to; ++r) {
        // Records left out of the fit (a missing value, a term without a finite value) are left
        // out here; the observation number stays the record's number.
        if (!readRecord(*in.table, r, in.excludeIfMissing, w.values.data())) continue;
        const long double carried = w.values[kValueSlots];
        evaluateRow(in.terms.compiled, w.values.data(), in.responseField, z, w.errors);
        if (!termsFinite(z)) continue;
        const long double y = z[static_cast<std::size_t>(m)];
        const long double yhat = f.predicted(z);
        const long double h = f.leverage(z);
        const long double res = y - yhat;
        const long double bound = f.predictedError(z, w.errors);
        std::string yhatText, resText;
        if (clearOfEdges(yhat, bound) && clearOfEdges(res, bound + 2 * kLongDoubleRounding * std::fabs(res))) {
            yhatText = obsForm(yhat, 16, 1e9L, 5);
            resText = obsForm(res, 15, 1e9L, 5);
        } else {
            w.values[kValueSlots] = carried;
            evaluateRow(in.terms.compiled, w.values.data(), in.responseField, z, w.zd, w.errors);
            const DoubledExtended precise = f.predictedDoubled(w.zd);
            long double error = f.accuracy.fitted, size = std::fabs(precise.hi);
            for (std::size_t k = 2; k < static_cast<std::size_t>(m); ++k) {
                const long double b = std::fabs(f.coef[k - 1]);
                error += b * w.errors[k];
                size += b * std::fabs(z[k]);
            }
            error += 8 * kDoubledRounding * size;
            const HeldText a = obsHeld(precise, error, 16);
            const HeldText b = obsHeld(DoubledExtended(y) - precise, error, 15);
            if (a.cut()) least = std::min(least, a.held);
            if (b.cut()) least = std::min(least, b.held);
            yhatText = a.text;
            resText = b.text;
        }
        const std::string o = fmtInt(r + 1, 4);
        if (!e.exists) {
            appendLine(first, {o, " ", obsForm(y, 16, 1e9L, 5), " ", yhatText, "  ", dash(16), "  ", resText});
            appendLine(second, {o, " ", dash(19), " ", dash(19), " ", dash(16), " ", dash(17)});
            continue;
        }
        const long double sy = std::sqrt(h * e.mse);
        const long double se = std::sqrt(e.mse * std::max(0.0L, 1 - h));
        const long double lo = yhat - sy * tq, hi = yhat + sy * tq;
        appendLine(first, {o, " ", obsForm(y, 16, 1e9L, 5), " ", yhatText, "  ", obsForm(sy, 16, 1e9L, 5), "  ", resText});
        appendLine(second, {o, " ", obsForm(lo, 19, 1e9L, 7), " ", obsForm(hi, 19, 1e9L, 5), " ",
                            obsForm(se, 16, 1e10L, 5), " ", se <= 0 ? fmtSci(res, 17) : obsForm(res / se, 17, 1e9L, 5)});
    }
}

// Records whose lines are made and handed to the report at a time.
constexpr int kPredictionBlock = 4096;

void predictedValues(ReportSink& s, const RegressionReportInput& in, const ErrorTerm& e) {
    const RegressionFit& f = in.fit;
    s.line(blanks(5) + blanks(17) + " " + blanks(15) + " " + "   Erro  padrão do " + " " + blanks(15));
    s.line("Obs  " + std::string("  Valor observado") + " " + "  Valor predito" + " " + "    valor predito " + " " +
           "       Resíduos");
    s.line(kRule);
    emptyLines(s, 1);
    const long double tq = e.exists ? apinvte(0.975L, static_cast<int32_t>(e.dfE)) : std::nanl("");
    const int rows = in.table ? in.table->recordCount() : 0;
    std::optional<ProgressScope> progress;
    if (rows > kLongRegressionTable) progress.emplace("Calculando valores preditos e resíduos", rows);
    std::string second;
    second.reserve(static_cast<std::size_t>(f.n) * 82);
    // Each record's lines depend on that record alone, unless a term assigns a value that later
    // records read: then the records go one after the other. Otherwise blocks of records are
    // worked on by all cores at once, a wave of blocks at a time, and handed on in order.
    const bool carried = std::any_of(in.terms.compiled.begin(), in.terms.compiled.end(),
                                     [](const CompiledTerm& t) { return t.assigns(); });
    const std::size_t wave = carried || rows <= kLongRegressionTable
                                 ? 1
                                 : 2 * std::max(1u, std::thread::hardware_concurrency());
    struct Block {
        RowWork work;
        std::string first, second;
        int least = INT_MAX;
    };
    std::vector<Block> blocks(wave);
    for (int from = 0; from < rows; from += static_cast<int>(wave) * kPredictionBlock) {
        const std::size_t count = std::min<std::size_t>(
            wave, static_cast<std::size_t>((rows - from + kPredictionBlock - 1) / kPredictionBlock));
        forEachChunk(count, [&](std::size_t i) {
            Block& b = blocks[i];
            b.first.clear();
            b.second.clear();
            const int begin = from + static_cast<int>(i) * kPredictionBlock;
            predictedLines(in, e, tq, begin, std::min(rows, begin + kPredictionBlock), b.work, b.first, b.second,
                           b.least);
        });
        for (std::size_t i = 0; i < count; ++i) {
            s.append(blocks[i].first);
            second += blocks[i].second;
        }
        if (progress) progress->step(std::min(rows, from + static_cast<int>(count) * kPredictionBlock));
    }
    s.line(kRule);
    Cuts cuts;
    for (const Block& b : blocks) cuts.least = std::min(cuts.least, b.least);
    cutNote(s, cuts);
    emptyLines(s, 2);
    s.line("              LI 95% para          LS 95% para     Erro  padrão        Resíduos");
    s.line("Obs        o valor predito       o valor predito   dos resíduos  estudentizados");
    s.line(kRule);
    s.append(second);
    s.line(kRule);
    emptyLines(s, 1);
}

// Why statistics of the parameter table are missing.
void estimateNotes(ReportSink& s, const RegressionFit& f, const ErrorTerm& e) {
    for (int i = 0; i <= f.p; ++i)
        if (f.aliased(i + 1))
            s.line(i == 0 ? "Obs. b(  0) não estimável: não há registros para o ajuste."
                          : "Obs. b(" + fmtInt(i, 3) +
                                ") não estimável: o termo é combinação linear do intercepto e dos termos anteriores.");
    if (!e.exists)
        s.line("Obs. Sem graus de liberdade para o erro: não há erros padrão nem testes F e t.");
    else if (!e.tests)
        s.line("Obs. Ajuste perfeito (soma de quadrados do erro nula): não há testes F e t.");
}

} // namespace

long double partialFProbability(long double f, long dfE) { return fProbability(f, 1, dfE); }

void writeLeftOutNote(ReportSink& s, const std::vector<long>& nonFinite, long leftOut, const ModelTerms& terms) {
    if (leftOut == 0) return;
    s.line("Obs. " + std::to_string(leftOut) + (leftOut == 1 ? " registro deixado" : " registros deixados") +
           " de fora do ajuste: termo sem valor finito");
    s.line("     (divisão por zero, estouro ou potência sem valor real):");
    for (std::size_t i = 0; i < nonFinite.size(); ++i) {
        const long k = nonFinite[i];
        if (k == 0) continue;
        s.line("     b(" + fmtInt(static_cast<long long>(i + 1), 3) + "): " + terms.typed[i] + " em " + std::to_string(k) +
               (k == 1 ? " registro" : " registros"));
    }
}

void writeRegressionReport(ReportSink& s, const RegressionReportInput& in, const RegressionReportOptions& opt,
                           ReportStyle style) {
    const RegressionFit& f = in.fit;
    const int p = f.p;
    const bool step = style != ReportStyle::Regression;
    const ErrorTerm e(f);

    const long double ssT = f.ssT();
    const long double ssE = f.ssE();
    const long double ssM = ssT - ssE;
    const long double msM = f.dfM >= 1 ? ssM / f.dfM : 0;

    // 1. Header.
    s.line(kRule);
    s.line("Variável analisada: " + in.responseName);
    s.line(kRule);
    s.line(style == ReportStyle::ForwardStep ? "    Variáveis do modelo e codificaçõo usada "
                                             : "    Variáveis do modelo e codificação usada ");
    s.line(kRule);
    for (int i = 1; i <= p; ++i) s.line("b(" + fmtInt(i, 3) + "): " + in.terms.typed[static_cast<std::size_t>(i - 1)]);
    if (!step) writeLeftOutNote(s, f.nonFinite, f.leftOut, in.terms);

    // 2. Analysis of variance.
    emptyLines(s, 2);
    s.line(kRule);
    s.line("Análise de variância ");
    s.line(kRule);
    emptyLines(s, 3);
    s.line(kColumns);
    s.line(kRule);
    std::string modelTest = dash(10) + " " + dash(6);
    if (e.tests && f.dfM >= 1) {
        const long double F = msM / e.mse;
        modelTest = (F >= 1e10L ? fmtSci(F, 10) : fmtFixed(F, 10, 4)) + " " +
                    fmtFixed(fProbability(F, f.dfM, e.dfE), 6, 4);
    }
    s.line("Modelo               " + fmtInt(f.dfM, 4) + " " + v18(ssM) + " " + (f.dfM >= 1 ? v17(msM) : dash(17)) + " " +
           modelTest + " ");
    s.line("Erro                 " + fmtInt(e.dfE, 4) + " " + v18(ssE) + " " + (e.exists ? v17(e.mse) : dash(17)) + " ");
    s.line(kRule);
    s.line("Total corrigido      " + fmtInt(f.n - 1, 4) + " " + v18(ssT) + " ");
    emptyLines(s, 1);
    s.line("Total não corrigido  " + fmtGeneral(f.uncorrectedTotal));
    s.line(kRule);

    // 3. Fit summary; a statistic that does not exist shows a dash.
    // The root of the error mean square and R^2 show only the digits the fit holds.
    auto summary = [](long double v, bool exists) { return exists && std::isfinite(v) ? fmtFixed(v, 18, 8) : dash(18); };
    const long double r2 = ssT == 0 ? 0 : ssM / ssT;
    const double r = static_cast<double>(f.n - 1) / static_cast<double>(f.n - f.dfM - 1);
    const long double root = std::sqrt(e.mse);
    Cuts cuts;
    s.line("Média        " + summary(f.mean, f.n > 0) + blanks(4) + "Raiz do QME  " + cuts(rootMseText(f, e)));
    s.line("R^2          " + cuts(r2Text(f)) + blanks(4) + "R^2 ajustado " + summary(1 - r * (1 - r2), e.exists));
    s.line("C.V.(%)      " + summary(100 * root / f.mean, e.exists && f.mean != 0) + blanks(4));
    s.line(kRule);
    emptyLines(s, 1);

    // 4 and 5. Sequential and partial analyses of variance.
    if (opt.SqpI && !step) termTable(s, f, "Análise de variância seqüencial (Tipo I)", false, e);
    if (opt.sqpII || step) termTable(s, f, "Análise de variância parcial (Tipo II)", true, e);

    // 6.
    s.line(kRule);
    emptyLines(s, 3);

    // 7. Parameter estimates.
    s.line(kRule);
    emptyLines(s, 1);
    s.line("                     Estimativas dos parâmetros");
    s.line(kRule);
    s.line(blanks(12) + " " + blanks(2) + " " + "      Estimativa dos   " + " " + blanks(15) + " " +
           "     t para H0:    " + " " + blanks(6));
    s.line("Variável    " + std::string(" ") + "GL" + " " + "       parâmetros     " + " " + "           EP" + " " +
           "     parâmetro = 0 " + " " + " Pr>|t|");
    s.line(kRule);
    for (int i = 0; i <= p; ++i) {
        const std::string head = "b      (" + fmtInt(i, 3) + ") ";
        if (f.aliased(i + 1)) {
            s.line(head + fmtInt(0, 2) + " " + padLeft("não estimável", 20) + " " + dash(15) + " " + dash(18) + " " +
                   dash(8) + " ");
            continue;
        }
        const EstimateTexts t = estimateTexts(f, i, e);
        const std::string probability = e.tests ? fmtFixed(tProbability(t.tValue, e.dfE), 8, 4) : dash(8);
        s.line(head + fmtInt(1, 2) + " " + cuts(t.estimate) + " " + cuts(t.error) + " " + cuts(t.t) + " " + probability +
               " ");
    }
    estimateNotes(s, f, e);
    cutNote(s, cuts);
    if (step) {
        s.line(kRule);
        emptyLines(s, 3);
        return;
    }

    // 8. Partial R^2.
    if (opt.R2par) {
        s.line(kRule);
        emptyLines(s, 1);
        s.line("           R^2 paciais e semi parciais tipo I e tipo II");
        s.line(kRule);
        s.line(blanks(11) + "   R^2 Parcial  " + " " + "R^2 semi Parcial" + " " + "   R^2 Parcial  " + " " +
               "R^2 Semi Parcial" + " ");
        s.line("Variável   " + std::string("      tipo I    ") + " " + "      tipo I    " + " " + "      tipo II   " +
               " " + "      tipo II   " + " ");
        s.line(kRule);
        for (int i = 1; i <= p; ++i) {
            const bool al = f.aliased(i + 1);
            const long double before = f.sqRes[static_cast<std::size_t>(i)];
            const long double seq = before - f.sqRes[static_cast<std::size_t>(i + 1)];
            const long double p1 = (al || before == 0) ? 0 : seq / before;
            const long double s1 = (al || ssT <= 0) ? 0 : seq / ssT;
            const long double S = f.partialSS(i);
            const long double p2 = S + ssE == 0 ? 0 : S / (S + ssE);
            const long double s2 = ssT == 0 ? 0 : S / ssT;
            s.line("b     (" + fmtInt(i, 3) + ") " + fmtFixed(p1, 16, 11) + " " + fmtFixed(s1, 16, 11) + " " +
                   fmtFixed(p2, 16, 11) + " " + fmtFixed(s2, 16, 11));
        }
    }

    // 9 to 12. X'X and its inverse.
    if (opt.xx) matrixSection(s, p, "  Matriz X'X  ", "   ", [&](int r, int c) { return f.crossProduct(r - 1, c - 1); });
    s.line(kRule);
    emptyLines(s, 1);
    if (opt.xxi) matrixSection(s, p, "  Matriz X'X inversa  ", "", [&](int r, int c) { return f.inverse(r - 1, c - 1); });
    s.line(kRule);
    emptyLines(s, 1);

    // 13. Predicted values and residuals.
    if (opt.PR) predictedValues(s, in, e);

    // 14. Standardized coefficients.
    if (opt.best) {
        s.line(kRule);
        emptyLines(s, 1);
        s.line("                     Estimativas dos parâmetros padronizados");
        s.line(kRule);
        s.line(blanks(12) + " " + blanks(2) + " " + "  Estimativa dos coeficientes  ");
        s.line("Variável    " + std::string(" ") + "GL" + " " + "    de regressão padronizados  ");
        s.line(kRule);
        const long double n1 = static_cast<long double>(f.n - 1);
        const long double vy = f.n < 2 ? 0 : f.centredSS(p + 1) / n1;
        // The variances come from the factor, to its roundings.
        const long double spread =
            32 * kLongDoubleRounding * std::sqrt(static_cast<long double>(f.factor.folds + 1)) * (f.p + 7);
        Cuts standardized;
        for (int i = 1; i <= p; ++i) {
            const std::string head = "b      (" + fmtInt(i, 3) + ") " + fmtInt(f.aliased(i + 1) ? 0 : 1, 2) + " ";
            if (f.aliased(i + 1)) {
                s.line(head + padLeft("não estimável", 25) + " ");
                continue;
            }
            const long double vi = f.n < 2 ? 0 : f.centredSS(i) / n1;
            const long double b = f.coef[static_cast<std::size_t>(i)];
            const long double ratio = (vi <= 0 || vy == 0) ? 1 : std::sqrt(vi / vy);
            const long double v = b * ratio;
            const long double error = f.accuracy.coef[static_cast<std::size_t>(i)] * ratio + std::fabs(v) * spread;
            s.line(head + standardized(columnText(DoubledExtended(v), error, 25, 11, false)) + " ");
        }
        cutNote(s, standardized);
        s.line(kRule);
        emptyLines(s, 2);
    }
}

} // namespace quorel::regression
