#include "descriptive/summary_statistics.h"

#include "numerics/chi2_f.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace quorel::desc {

bool parseReal(const std::string& text, long double& value) {
    long double v = 0;
    if (!parseTyped(text, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string fmtLimit(long double limit) {
    if (!std::isinf(limit)) return fmtFixed(limit, 16, 6);
    const std::string word = kUnboundedLimit;
    return std::string(16 - word.size(), ' ') + word;
}

bool parseCount(const std::string& text, long long& value) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    const std::size_t e = text.find_last_not_of(" \t");
    std::size_t i = b;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i > e) return false;
    long long v = 0;
    for (; i <= e; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        v = v * 10 + (text[i] - '0');
        if (v > kMaxTypedCount) return false;
    }
    value = negative ? -v : v;
    return true;
}

std::string hyphenRule() { return std::string(80, '-'); }
std::string underscoreRule(int length) { return std::string(static_cast<std::size_t>(length), '_'); }

void writeIntervalBlock(ReportSink& out, const std::string& label, long double statistic, long long n,
                        long double alpha, long double lower, long double upper) {
    out.line(hyphenRule());
    out.line(label + fmtFixed(statistic, 16, 6));
    out.line("Tamanho da amostra:    " + fmtInt(n, 16));
    out.line("Coeficiente de Confiança (%): " + fmtFixed(100 * (1 - alpha), 12, 2));
    out.line("Intervalo de confiança: [LI; LS]");
    out.line("[" + fmtLimit(lower) + "; " + fmtLimit(upper) + "]");
    out.line(hyphenRule());
}

void writeSampleTable(ReportSink& out, const TwoSamples& s) {
    out.line(hyphenRule());
    out.line("Estatísticas amostrais");
    out.line(hyphenRule());
    out.line("Pop.            Média        Variância  Tamanho da amostra");
    out.line(hyphenRule());
    out.line("  1 " + fmtFixed(s.mean1, 17, 6) + " " + fmtFixed(s.var1, 16, 6) + "  " + fmtInt(s.n1, 18));
    out.line("  2 " + fmtFixed(s.mean2, 17, 6) + " " + fmtFixed(s.var2, 16, 6) + "  " + fmtInt(s.n2, 18));
    out.line(hyphenRule());
}

VarianceFTest varianceFTest(const TwoSamples& s) {
    VarianceFTest t;
    if (s.var1 > s.var2) {
        t.f = s.var1 / s.var2;
        t.v1 = s.n1 - 1;
        t.v2 = s.n2 - 1;
    } else {
        t.f = s.var2 / s.var1;
        t.v1 = s.n2 - 1;
        t.v2 = s.n1 - 1;
    }
    t.p = 1 - apf(t.f, static_cast<int32_t>(t.v1), static_cast<int32_t>(t.v2));
    return t;
}

void writeVarianceFTest(ReportSink& out, const VarianceFTest& t) {
    out.line(hyphenRule());
    out.line("Teste da hipótese de igualdade das variâncias populacionais (1 e 2)");
    out.line(hyphenRule());
    out.line("Fc=" + fmtFixed(t.f, 16, 3) + " V1=" + fmtInt(t.v1, 12) + " V2=" + fmtInt(t.v2, 12));
    out.line("P(F* >" + fmtFixed(t.f, 16, 3) + ")=" + fmtFixed(t.p, 12, 4));
    out.line(t.p < 0.025L ? "Ao nível de 5% de significância as variâncias não podem ser consideradas iguais"
                          : "Ao nível de 5% de significância as variâncias podem ser consideradas iguais");
    out.line(hyphenRule());
}

long double mcKayLimit(long double k, long double q, long double n) {
    const long double d = q / (n - 1) + k * k * ((q + 2) / n - 1);
    if (!(d > 0)) return std::copysign(std::numeric_limits<long double>::infinity(), k);
    return k / std::sqrt(d);
}

long double welchDegreesOfFreedom(const TwoSamples& s) {
    const long double a = s.var1 / s.n1, b = s.var2 / s.n2;
    return (a + b) * (a + b) / (a * a / (s.n1 - 1) + b * b / (s.n2 - 1));
}

long double pooledVariance(const TwoSamples& s) {
    return ((s.n1 - 1) * s.var1 + (s.n2 - 1) * s.var2) / (s.n1 + s.n2 - 2);
}

} // namespace quorel::desc
