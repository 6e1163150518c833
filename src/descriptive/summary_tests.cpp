#include "descriptive/summary_tests.h"

#include "descriptive/summary_intervals.h"
#include "numerics/chi2_f.h"
#include "numerics/normal_t.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <cmath>

namespace quorel::desc {

namespace {

std::string value18(long double v) { return fmtFixed(v, 18, 6); }
// A typed number with all its decimals (one long double holds 19 digits).
std::string typed18(const std::string& text) {
    const DoubledExtended v = typedValue(text);
    return fmtFixedSum(v.hi, v.lo, 18, 6);
}

std::string decision(bool reject, long double alpha) {
    const std::string level = fmtFixed(100 * alpha, 4, 2);
    return reject ? "Rejeita-se Ho ao nível de " + level + "%  de probabilidade"
                  : "Não existem evidências para rejeitar Ho ao nível de " + level + "% de probabilidade";
}

// Two-sided probability of a t statistic, from the upper tail: a small probability keeps its
// digits and its comparison with a small significance level.
long double tProbability(long double t, long long df) {
    return 2 * apte_superior(std::fabs(t), static_cast<long double>(df));
}

void bilateralNote(ReportSink& out) {
    out.line("Obs. Esse teste é bilateral!");
    out.line("Para obter a significância do correspondente unilateral,");
    out.line("divida o valor calculado do nível de significância por 2");
    out.line(underscoreRule());
}

Outcome mean(const EditTexts& e, const std::string& h0, ReportSink& out) {
    Outcome o;
    long double x = 0, alpha = 0, var = 0, mu0 = 0;
    long long n = 0;
    if (!parseReal(e[0], x) || !parseCount(e[1], n) || !parseReal(e[2], alpha) || !parseReal(e[3], var) ||
        !parseReal(h0, mu0) || alpha >= 1 || alpha <= 0 || n <= 1 || var <= 0) {
        o.messages.push_back("Valores inválidos de médias, n, variâncias...");
        return o;
    }
    const long double tc = typedDifference(e[0], h0) / std::sqrt(var / n);
    const long double p = tProbability(tc, n - 1);
    out.line(underscoreRule());
    bilateralNote(out);
    out.line("Tamanho da amostra:         " + fmtInt(n, 18));
    out.line("Média da amostra:           " + typed18(e[0]));
    out.line("Variância da amostra:       " + value18(var));
    out.line("Teste da  hipótese: Ho: m = " + typed18(h0));
    out.line("t calculado: tc =           " + value18(tc));
    out.line("Probabilidade:    P(t>|tc|)=" + value18(p));
    out.line(decision(p <= alpha, alpha));
    out.line(underscoreRule());
    o.computed = true;
    return o;
}

Outcome proportion(const EditTexts& e, const std::string& h0, ReportSink& out) {
    Outcome o;
    long long y = 0, n = 0;
    long double alpha = 0, p0 = 0;
    if (!parseCount(e[0], y) || !parseCount(e[1], n) || !parseReal(e[2], alpha) || !parseReal(h0, p0) ||
        !(alpha > 0 && alpha < 1) || n <= 1 || y < 0 || y > n || p0 < 0 || p0 > 1) {
        o.messages.push_back("Valores inválidos de y, n...");
        return o;
    }
    const long double ph = static_cast<long double>(y) / n;
    long double zc;
    if (p0 == 0 || p0 == 1)
        zc = std::fabs(ph - p0) > 0 ? 999 : 0;
    else
        zc = (ph - p0) / std::sqrt(p0 * (1 - p0) / n);
    const long double p = 2 * apnormal(-std::fabs(zc));
    out.line(underscoreRule());
    bilateralNote(out);
    out.line("Tamanho da amostra:         " + fmtInt(n, 18));
    out.line("Obs. Hipóteses testadas via aproximação normal");
    out.line("Proporção amostral:         " + value18(ph));
    out.line("Número de sucessos:         " + fmtFixed(static_cast<long double>(y), 18, 0));
    out.line("Teste da  hipótese: Ho: p = " + value18(p0));
    out.line("z calculado. zc =           " + value18(zc));
    out.line("Probabilidade:    P(z>|zc|)=" + value18(p));
    out.line(decision(p <= alpha, alpha));
    out.line(underscoreRule());
    o.computed = true;
    return o;
}

Outcome variance(const EditTexts& e, const std::string& h0, ReportSink& out) {
    Outcome o;
    long double var = 0, alpha = 0, var0 = 0;
    long long n = 0;
    if (!parseReal(e[0], var) || !parseCount(e[1], n) || !parseReal(e[2], alpha) || !parseReal(h0, var0) ||
        !(alpha > 0 && alpha < 1) || n <= 1 || var <= 0 || var0 <= 0) {
        o.messages.push_back("Valores inválidos da variância, n...");
        return o;
    }
    const long double chi2 = (n - 1) * var / var0;
    const auto df = static_cast<int32_t>(n - 1);
    // The upper limit from alpha/2 itself: 1 - alpha/2 would round to 1 for a small alpha.
    const long double lower = ppchi2(alpha / 2, df), upper = apinvqui2_superior(static_cast<long double>(df), alpha / 2);
    out.line(underscoreRule());
    out.line("Tamanho da amostra:         " + fmtInt(n, 18));
    out.line("Variância amostral:         " + value18(var));
    out.line("Teste da  hipótese: Ho: V = " + value18(var0));
    out.line("Contra   Ha: V diferente de " + value18(var0));
    out.line("Qui-quadrado calculado: X2c=" + value18(chi2));
    out.line("Limite da região inferior de rejeição:" + value18(lower));
    out.line("Limite da região superior de rejeição:" + value18(upper));
    out.line(decision(chi2 <= lower || chi2 >= upper, alpha));
    out.line(underscoreRule());
    o.computed = true;
    return o;
}

Outcome differenceOfMeans(const EditTexts& e, const std::string& h0, ReportSink& out) {
    Outcome o;
    TwoSamples s;
    long double alpha = 0, d0 = 0;
    if (!parseReal(e[0], s.mean1) || !parseCount(e[1], s.n1) || !parseReal(e[2], s.mean2) ||
        !parseCount(e[3], s.n2) || !parseReal(e[4], s.var1) || !parseReal(e[5], s.var2) ||
        !parseReal(e[6], alpha) || !parseReal(h0, d0) || !(alpha > 0 && alpha < 1) || s.n1 <= 1 || s.n2 <= 1 ||
        s.var1 <= 0 || s.var2 <= 0) {
        o.messages.push_back("Valores inválidos de médias, variâncias, n1, n2...");
        return o;
    }
    s.keepTypedDigits(e[0], e[2]);
    const long double d = typedDifference(e[0], e[2]);
    const long double dd0 = typedDifference(e[0], e[2], h0);   // (x1 - x2) - d0 to all its digits
    const long double sp2 = pooledVariance(s);
    const long long df = s.n1 + s.n2 - 2;
    const long double tp = dd0 / std::sqrt(sp2 * (1.0L / s.n1 + 1.0L / s.n2));
    const long double pp = tProbability(tp, df);
    long double nu = welchDegreesOfFreedom(s);
    if (nu < 1) nu = 1;
    const long double tw = dd0 / std::sqrt(s.var1 / s.n1 + s.var2 / s.n2);
    const long double pw = tProbability(tw, static_cast<long long>(roundHalfEven(nu)));

    writeSampleTable(out, s);
    writeVarianceFTest(out, varianceFTest(s));
    const std::string estimate = "Estimativa por ponto de m1-m2: " + fmtFixed(d, 14, 5);
    const std::string level = fmtFixed(100 * alpha, 12, 5);
    const std::string hypothesis = "Teste da  hipótese: Ho: m1-m2 = " + value18(d0);
    out.line("Situação em que as variâncias são consideradas homogêneas");
    out.line(hyphenRule());
    out.line(estimate);
    out.line("Variância combinada (pooled): " + fmtFixed(sp2, 14, 6));
    out.line("Graus de liberdade:    " + fmtInt(df, 14));
    out.line("Nível de significância: " + level + "%");
    out.line(hypothesis);
    out.line("t calculado: tc =           " + value18(tp));
    out.line("Probabilidade:    P(t>|tc|)=" + value18(pp));
    out.line(decision(pp <= alpha, alpha));
    out.line(hyphenRule());
    out.line("Situação em que as variâncias não são consideradas homogêneas");
    out.line(hyphenRule());
    out.line(estimate);
    out.line("Graus de liberdade:    " + fmtFixed(nu, 14, 0));
    out.line("Nível de significância:" + level);
    out.line(hypothesis);
    out.line("t calculado: tc =           " + value18(tw));
    out.line("Probabilidade:    P(t>|tc|)=" + value18(pw));
    out.line(decision(pw <= alpha, alpha));
    out.line(hyphenRule());
    o.computed = true;
    return o;
}

} // namespace

std::string testHeading(TestedParameter p) {
    switch (p) {
    case TestedParameter::Mean: return "Hipóteses sobre médias";
    case TestedParameter::Proportion: return "Hipóteses sobre proporções";
    case TestedParameter::Variance: return "Hipóteses sobre variâncias";
    case TestedParameter::DiffMeans: return "Hipóteses sobre diferenças de médias";
    }
    return {};
}

std::string hypothesisLabel(TestedParameter p) {
    return p == TestedParameter::DiffMeans ? "Ho: Diferença de médias igual a: " : "Ho: Parâmetro igual a: ";
}

std::vector<std::string> testEditLabels(TestedParameter p) {
    // The same edits as the intervals of the same parameter.
    switch (p) {
    case TestedParameter::Mean: return estimationEditLabels(EstimatedParameter::Mean);
    case TestedParameter::Proportion: return estimationEditLabels(EstimatedParameter::Proportion);
    case TestedParameter::Variance: return estimationEditLabels(EstimatedParameter::Variance);
    case TestedParameter::DiffMeans: return estimationEditLabels(EstimatedParameter::DiffMeans);
    }
    return {};
}

Outcome testFromSummary(TestedParameter p, const EditTexts& edits, const std::string& h0, ReportSink& out) {
    // A number no data file could hold is refused first, naming its field.
    {
        std::vector<std::string> labels = testEditLabels(p);
        std::vector<std::string> texts(edits.begin(), edits.begin() + static_cast<std::ptrdiff_t>(labels.size()));
        std::string h0Label = hypothesisLabel(p);
        h0Label.erase(h0Label.find_last_not_of(": ") + 1);
        labels.push_back(h0Label);
        texts.push_back(h0);
        Outcome o;
        o.messages = beyondFileRangeMessages(labels, texts);
        if (!o.messages.empty()) return o;
    }
    switch (p) {
    case TestedParameter::Mean: return mean(edits, h0, out);
    case TestedParameter::Proportion: return proportion(edits, h0, out);
    case TestedParameter::Variance: return variance(edits, h0, out);
    case TestedParameter::DiffMeans: return differenceOfMeans(edits, h0, out);
    }
    return {};
}

} // namespace quorel::desc
