#include "descriptive/summary_statistics.h"

#include "numerics/chi2_f.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "numerics/typed_decimal.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace quorel::desc {

namespace {

// Whether a finite v keeps its size as a double: it neither overflows nor underflows to zero.
bool withinDoubleRange(long double v) {
    const double d = static_cast<double>(v);
    return std::isfinite(d) && (d != 0 || v == 0);
}

} // namespace

bool parseReal(const std::string& text, long double& value) {
    long double v = 0;
    if (!parseTyped(text, v) || !std::isfinite(v) || !withinDoubleRange(v)) return false;
    value = v;
    return true;
}

bool beyondFileRange(const std::string& text) {
    long double v = 0;
    return parseTyped(text, v) && !withinDoubleRange(v);
}

std::string beyondFileRangeMessage(const std::string& fieldLabel, const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t");
    const std::string typed = b == std::string::npos ? text : text.substr(b, text.find_last_not_of(" \t") - b + 1);
    return "Valor fora do alcance em \"" + fieldLabel + "\": \"" + typed +
           "\".\nUm arquivo de dados guarda zero ou números de módulo entre 4.9E-324 e 1.79769313486232E+308.";
}

std::vector<std::string> beyondFileRangeMessages(const std::vector<std::string>& labels,
                                                 const std::vector<std::string>& texts) {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < labels.size() && i < texts.size(); ++i)
        if (beyondFileRange(texts[i])) messages.push_back(beyondFileRangeMessage(labels[i], texts[i]));
    return messages;
}

DoubledExtended typedValue(const std::string& text) {
    DoubledExtended v;
    if (!parseReal(text, v.hi)) return v;
    v.lo = typedRest(text, v.hi);
    return v;
}

std::string fmtLimit(const DoubledExtended& limit) {
    if (!std::isinf(limit.hi)) return fmtFixedSum(limit.hi, limit.lo, 16, 6);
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

void writeIntervalBlock(ReportSink& out, const std::string& label, const DoubledExtended& statistic, long long n,
                        long double alpha, const DoubledExtended& lower, const DoubledExtended& upper, bool exists) {
    const std::string none = padLeft(".", 16);
    out.line(hyphenRule());
    out.line(label + (exists ? fmtFixedSum(statistic.hi, statistic.lo, 16, 6) : none));
    out.line("Tamanho da amostra:    " + fmtInt(n, 16));
    out.line("Coeficiente de Confiança (%): " + fmtFixed(100 * (1 - alpha), 12, 2));
    out.line("Intervalo de confiança: [LI; LS]");
    out.line("[" + (exists ? fmtLimit(lower) : none) + "; " + (exists ? fmtLimit(upper) : none) + "]");
    out.line(hyphenRule());
}

void writeSampleTable(ReportSink& out, const TwoSamples& s) {
    out.line(hyphenRule());
    out.line("Estatísticas amostrais");
    out.line(hyphenRule());
    out.line("Pop.            Média        Variância  Tamanho da amostra");
    out.line(hyphenRule());
    out.line("  1 " + fmtFixedSum(s.mean1, s.rest1, 17, 6) + " " + fmtFixed(s.var1, 16, 6) + "  " + fmtInt(s.n1, 18));
    out.line("  2 " + fmtFixedSum(s.mean2, s.rest2, 17, 6) + " " + fmtFixed(s.var2, 16, 6) + "  " + fmtInt(s.n2, 18));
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
    t.p = apf_superior(t.f, static_cast<long double>(t.v1), static_cast<long double>(t.v2));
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
