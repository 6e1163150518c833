#include "engines/descriptive/mean_median_tests.h"

#include "numerics/beta_binomial.h"
#include "numerics/normal_t.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "numerics/typed_decimal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace quorel::desc {

namespace {

// The signs of the differences of the sample from m0 as typed: from the stored numbers where they
// lie farther apart than their distance from the decimals (half an ulp of the largest of them at
// most, each) and the rounding of the difference, from the decimals otherwise.
class SinaisDigitados {
public:
    SinaisDigitados(const std::vector<long double>& x, long double m0) : m0_(m0) {
        long double maior = std::fabs(m0);
        for (long double v : x) maior = std::fmax(maior, std::fabs(v));
        banda_ = 4 * maior * kRepresentacaoDupla;
    }
    int sinal(long double v) const {
        const long double d = v - m0_;
        if (d > banda_) return 1;
        if (d < -banda_) return -1;
        return comparaDigitados(v, m0_);
    }

private:
    long double m0_, banda_ = 0;
};

// The differences of the sample from m0 other than 0 as typed, ascending in size, with the sign of
// each and whether its size is, as typed, that of the one after it. On a common decimal grid of the
// sample and m0 the differences are whole numbers of units, exactly; off one, the sizes are
// compared on the decimals typed where the stored numbers leave them in doubt.
struct TamanhosDigitados {
    std::vector<signed char> sinal;
    std::vector<bool> igualASeguinte;
};
TamanhosDigitados tamanhosDigitados(const std::vector<long double>& x, long double m0) {
    TamanhosDigitados o;
    GradeDecimal g;
    g.inclui(m0);
    g.incluiTodos(x.begin(), x.end());
    if (g.valida()) {
        // Each difference as twice its size in units plus 1 when it is positive: sorted as whole
        // numbers, sizes ascend and equal sizes lie together.
        const std::int64_t m = g.unidades(m0);
        std::vector<std::uint64_t> chave;
        chave.reserve(x.size());
        for (long double v : x) {
            const std::int64_t u = g.unidades(v) - m;
            if (u != 0) chave.push_back(2 * static_cast<std::uint64_t>(u < 0 ? -u : u) + (u > 0));
        }
        std::sort(chave.begin(), chave.end());
        o.sinal.resize(chave.size());
        o.igualASeguinte.resize(chave.size());
        for (std::size_t i = 0; i < chave.size(); ++i) {
            o.sinal[i] = (chave[i] & 1) ? 1 : -1;
            o.igualASeguinte[i] = i + 1 < chave.size() && (chave[i] >> 1) == (chave[i + 1] >> 1);
        }
        return o;
    }
    const SinaisDigitados sinais(x, m0);
    std::vector<std::size_t> d;
    std::vector<signed char> s(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        s[i] = static_cast<signed char>(sinais.sinal(x[i]));
        if (s[i] != 0) d.push_back(i);
    }
    const auto compara = [&](std::size_t a, std::size_t b) { return comparaDistanciasDigitadas(x[a], x[b], m0); };
    std::sort(d.begin(), d.end(), [&](std::size_t a, std::size_t b) { return compara(a, b) < 0; });
    for (std::size_t i = 0; i < d.size(); ++i) {
        o.sinal.push_back(s[d[i]]);
        o.igualASeguinte.push_back(i + 1 < d.size() && compara(d[i], d[i + 1]) == 0);
    }
    return o;
}

long double tCdf(long double t, long double v) { return tNaoCentral(t, v, 0); }

// The t with upper tail q = 1 - p. It is found from q itself, which keeps its digits however small
// it is; q = 0 (a level of 0) gives the quantile routine's stand-in for p = 1.
long double tUpperQuantile(long double q, long double v) {
    if (q > 0) return apinvte_superior(q, v);
    std::int32_t fault = 0;
    return tNaoCentralQuantil(fault, 1, v, 0);
}

} // namespace

TTestResult tTest(const BasicStatistics& s, long double m0, long double alfa, Alternative h1) {
    TTestResult r;
    const long double n = static_cast<long double>(s.n);
    r.df = s.n - 1;
    const long double v = static_cast<long double>(r.df);
    r.exists = s.desvio_padrao > 0;
    if (r.exists) {
        // The mean's distance from m0 to all its digits: the rounded mean's (exact when the two are
        // close) plus what the rounding left out.
        r.t_calc = ((s.media - m0) + s.mediaResto) / (s.desvio_padrao / std::sqrt(n));
        // Probabilities from the upper tail, so that a small one keeps its digits.
        switch (h1) {
        case Alternative::TwoSided: r.p = 2 * apte_superior(std::fabs(r.t_calc), v); break;
        case Alternative::Greater: r.p = apte_superior(r.t_calc, v); break;
        case Alternative::Less: r.p = apte_superior(-r.t_calc, v); break;
        }
    }
    r.tHalf = tUpperQuantile(alfa / 2, v);
    r.tFull = tUpperQuantile(alfa, v);
    return r;
}

SignTestResult signTest(const std::vector<long double>& x, long double m0, Alternative h1) {
    SignTestResult r;
    // Values equal to m0 as typed are not counted.
    const SinaisDigitados sinais(x, m0);
    for (long double v : x) {
        const int s = sinais.sinal(v);
        if (s > 0) ++r.n_mais;
        if (s != 0) ++r.n_efet;
    }
    const long double ne = static_cast<long double>(r.n_efet);
    auto B = [&](long double y) {
        std::int32_t fault = 0;
        return BinomialAcumulada(fault, y, ne, 0.5L);
    };
    const long double plus = static_cast<long double>(r.n_mais), minus = ne - plus;
    switch (h1) {
    case Alternative::TwoSided: r.p = 2 * std::min(B(std::min(plus, minus)), 0.5L); break;
    case Alternative::Greater: r.p = r.n_mais == 0 ? 1 : 1 - B(plus - 1); break;
    case Alternative::Less: r.p = B(plus); break;
    }
    return r;
}

WilcoxonResult wilcoxonTest(const std::vector<long double>& x, long double m0, Alternative h1) {
    WilcoxonResult r;
    // The values other than m0 as typed, in ascending order of their distance from it; ties are
    // distances equal as typed.
    const TamanhosDigitados d = tamanhosDigitados(x, m0);
    r.ne = static_cast<long long>(d.sinal.size());
    // Mid-ranks over runs of equal sizes.
    for (std::size_t i = 0; i < d.sinal.size();) {
        std::size_t j = i;
        while (d.igualASeguinte[j]) ++j;
        const long double rank = (static_cast<long double>(i + 1) + static_cast<long double>(j + 1)) / 2;
        for (std::size_t k = i; k <= j; ++k)
            if (d.sinal[k] > 0) r.tPlus += rank;
        const long double f = static_cast<long double>(j - i + 1);
        if (j > i) r.ties += f * f * f - f;
        i = j + 1;
    }
    const long double ne = static_cast<long double>(r.ne);
    r.mean = ne * (ne + 1) / 4;
    r.variance = ne * (ne + 1) * (2 * ne + 1) / 24;
    r.tiedVariance = r.variance - 0.5L * r.ties / 24;
    r.tMinus = ne * (ne + 1) / 2 - r.tPlus;
    r.d = r.tPlus - r.mean;
    const long double D = r.d, sd = std::sqrt(r.tiedVariance), v = ne - 1;
    // Iman's statistic; NaN when the quantity under the root is not positive (every difference of
    // the same size and sign, or a continuity correction larger than what is left of it).
    auto imanT = [&](long double num, long double sq) {
        const long double radicand = (ne * r.tiedVariance - sq) / (ne - 1);
        return radicand > 0 ? num / std::sqrt(radicand) : std::numeric_limits<long double>::quiet_NaN();
    };
    switch (h1) {
    case Alternative::TwoSided: {
        const long double a = std::fabs(D);
        // The correction moves |D| towards 0 by 0.5, never past it: for |D| below 0.5 it is |D|
        // itself (a corrected statistic cannot be farther from the null value than the uncorrected).
        const long double c = a - std::min(0.5L, a);
        r.correctionCapped = a < 0.5L;
        r.zc = c / sd;
        r.pzc = 2 * (1 - apnormal(std::fabs(r.zc)));
        r.z = a / sd;
        r.pz = 2 * (1 - apnormal(r.z));
        r.tc = imanT(c, c * c);
        r.ptc = 2 * (1 - tCdf(std::fabs(r.tc), v));
        r.t = imanT(a, D * D);
        r.pt = 2 * (1 - tCdf(std::fabs(r.t), v));
        break;
    }
    case Alternative::Greater:
        r.zc = (D - 0.5L) / sd;
        r.pzc = 1 - apnormal(r.zc);
        r.z = D / sd;
        r.pz = 1 - apnormal(r.z);
        r.tc = imanT(D - 0.5L, (D - 0.5L) * (D - 0.5L));
        r.ptc = 1 - tCdf(r.tc, v);
        r.t = imanT(D, D * D);
        r.pt = 1 - tCdf(r.t, v);
        break;
    case Alternative::Less:
        r.zc = (D + 0.5L) / sd;
        r.pzc = apnormal(r.zc);
        r.z = D / sd;
        r.pz = apnormal(r.z);
        r.tc = imanT(D + 0.5L, D * D);   // the correction only in the numerator
        r.ptc = tCdf(r.tc, v);
        r.t = imanT(D, D * D);
        r.pt = tCdf(r.t, v);
        break;
    }
    r.tcComputable = std::isfinite(r.tc);
    r.tComputable = std::isfinite(r.t);
    return r;
}

namespace {

const char* const kCrlf2 = "\r\n\r\n";

void heading(ReportSink& out, const char* title) {
    const std::string rule = reportRule();
    out.append(rule + kCrlf2 + title + kCrlf2 + rule + kCrlf2);
}

const char* pick(Alternative h1, const char* two, const char* greater, const char* less) {
    return h1 == Alternative::TwoSided ? two : h1 == Alternative::Greater ? greater : less;
}

void writeTTest(ReportSink& out, const BasicStatistics& s, const DescriptiveOptions& o) {
    const std::string rule = reportRule();
    const int nd = o.decimals;
    heading(out, "      Teste de hipótese sobre a média populacional ");
    if (s.n <= 1) return;
    const TTestResult r = tTest(s, o.m0, o.alfa, o.alternative);
    const Alternative h1 = o.alternative;
    out.line(" Teste de t de Student - pressuposição de normalidade é assumida!");
    out.line(rule);
    out.append(std::string(pick(h1, " Teste para H0: Média populacional = ", " Teste para H0: Média populacional <= ",
                                " Teste para H0: Média populacional >= ")) +
               fmtFixed(o.m0, 25, nd) + kCrlf2);
    if (r.exists) {
        out.append(" tc = " + fmtFixed(r.t_calc, 25, nd) + "   " + pick(h1, " Pr > |tc| = ", " Pr > tc = ", " Pr < tc = ") +
                   fmtFixed(r.p, 20, nd) + kCrlf2);
    } else {
        out.append(std::string(" tc não pode ser calculado para esta amostra:") + kCrlf2);
        out.append(std::string("     todos os valores são iguais (desvio padrão zero);") + kCrlf2);
        out.append(std::string("     nem a estatística nem a sua probabilidade existem.") + kCrlf2);
    }
    out.append(" Graus de liberdade = " + fmtInt(r.df, 20) + kCrlf2);
    out.append(std::string(" t tabelado (quantil superior p/2 ou p)") + kCrlf2);
    out.append(" p = " + fmtFixed(o.alfa, 20, nd) + kCrlf2);
    out.append(" t(p/2) = " + fmtFixed(r.tHalf, 25, nd) + kCrlf2);
    out.append(" t(p) = " + fmtFixed(r.tFull, 25, nd) + kCrlf2 + rule + kCrlf2);
}

void writeSignTest(ReportSink& out, const std::vector<long double>& x, const DescriptiveOptions& o) {
    const std::string rule = reportRule();
    const int nd = o.decimals;
    heading(out, "      Teste de hipótese sobre a média (mediana) populacional ");
    const SignTestResult r = signTest(x, o.m0, o.alternative);
    if (r.n_efet <= 1) return;
    const Alternative h1 = o.alternative;
    out.line(" Teste exato do sinal- pressuposição de simetria é assumida!");
    out.line(rule);
    out.append(std::string(pick(h1, " Teste para H0: Média (mediana) populacional = ",
                                " Teste para H0: Média (mediana) populacional <= ",
                                " Teste para H0: Média (mediana) populacional >= ")) +
               fmtFixed(o.m0, 25, nd) + kCrlf2);
    out.append(" (Sinais positivos (S=n+):   n+ = " + fmtInt(r.n_mais, 25) + "   " + kCrlf2);
    out.append(std::string(pick(h1, " 2*Pr [S <= min(n+,n-)]  = ", " Pr [S >= s]             = ",
                                " Pr [S <= s ]            = ")) +
               fmtFixed(r.p, 20, nd) + kCrlf2);
    out.append(" Número de sinais efetivos nefet = (n+) + (n-) = " + fmtFixed(static_cast<long double>(r.n_efet), 20, 0) +
               kCrlf2 + rule + kCrlf2);
}

void writeWilcoxon(ReportSink& out, const std::vector<long double>& x, const DescriptiveOptions& o) {
    const std::string rule = reportRule();
    const int nd = o.decimals;
    heading(out, "      Teste de hipótese sobre a média (mediana) populacional ");
    const WilcoxonResult r = wilcoxonTest(x, o.m0, o.alternative);
    if (r.ne <= 1) return;
    const Alternative h1 = o.alternative;
    auto value = [&](const char* label, long double v, int d) { out.append(label + fmtFixed(v, 25, d) + "   " + kCrlf2); };
    out.line(" Teste do sinal com postos  de Wilcoxon - pressupõe simetria!");
    out.line(rule);
    out.append(std::string(pick(h1, " Teste para H0: Média (mediana) populacional =  ",
                                " Teste para H0: Média (mediana) populacional <= ",
                                " Teste para H0: Média (mediana) populacional >= ")) +
               fmtFixed(o.m0, 25, nd) + kCrlf2);
    value("Soma dos postos com sinais positivos (T+): T+ = ", r.tPlus, nd);
    value("Soma dos postos com sinais negativos (T-): T- = ", r.tMinus, nd);
    value(" Média de T+ (Mt+):                             ", r.mean, nd);
    value(" T+ - Mt+ =                                     ", r.d, nd);
    value("Variância de T+ não corrigida para empates(St+):", r.variance, nd);
    value("Variância de T+ corrigida para empates (Vt+):   ", r.tiedVariance, nd);
    value("Correção de empates Sum(f*f*f-f):               ", r.ties, nd);
    value("Tamanho efetivo amostral:        ne =           ", static_cast<long double>(r.ne), 0);

    const char* A = pick(h1, "Zc=(|T+ - Mt+|-0.5)/(Vt+)^0.5                     ",
                         "Zc=(T+ - 0.5 - Mt+)/(Vt+)^0.5                     ",
                         "Zc=(T+ + 0.5 - Mt+)/(Vt+)^0.5                     ");
    const char* B = h1 == Alternative::Less ? "Vt+=[(ne(ne+1)(2ne+1) - 0.5*Sum(f*f*f-f)]/24 em que:"
                                            : "Vt+=[(ne(ne+1)(2ne+1)-0.5*Sum(f*f*f-f)]/24 em que:";
    const char* C = h1 == Alternative::Greater ? "ne: é o tamanho efetivo amostral, ou seja, número de X(j)<>m0, para todo j"
                                               : "ne: é o tamanho efetivo amostral, ou seja, número de X(j)<>m0";
    const char* D = pick(h1, "Zc = (|T+ - Mt+|-0.5)/(Vt+)^0.5 =               ",
                         "Zc = (T+ - 0.5 - Mt+)/(Vt+)^0.5 =               ",
                         "Zc = (T+ + 0.5 - Mt+)/(Vt+)^0.5 =               ");
    const char* E = pick(h1, "2*P(Z>|Zc|) = 2*Pr [T+ <= min(t+,t-)]  =        ",
                         "P(Z>Zc) = Pr [T+ >= t+]  =                      ",
                         "P(Z<Zc) = Pr [T+ <= t+]  =                      ");
    const char* F = pick(h1, "tc=(|T+ - Mt+|-0.5)/{[ne*Vt+-(|T+ - Mt+|-0.5)^2]/(ne-1)}^0.5",
                         "tc=(T+ - 0.5 - Mt+)/{[ne*Vt+ - (T+ - 0.5 - Mt+)^2]/(ne-1)}^0.5",
                         "tc=(T+ + 0.5 - Mt+)/{[ne*Vt+ - (T+ - Mt)^2]/(ne-1)}^0.5");
    const char* G = pick(h1, "tc=(T+ - Mt+)/{[ne*Vt+-(T+ - Mt+)^2]/(ne-1)}^0.5",
                         "tc=(T+ - Mt+)/{[ne*Vt+ - (T+ - Mt+)^2]/(ne-1)}^0.5",
                         "tc = (T+ - Mt+)/{[ne*Vt+  -  (T+ - Mt+)^2]/(ne-1)}^0.5");
    const char* H = pick(h1, "2*P(t>|tc|) = 2*Pr [T+ <= min(t+,t-)]  =        ",
                         "P(t>tc) = Pr [T+ >= t+]  =                      ",
                         "P(t<tc) = Pr [T+ <= t+]  =                      ");
    out.line(rule);
    out.line("Aproximação normal  com correção de continuidade ");
    out.line(A);
    out.line(B);
    out.line("f representa o número de empates e a soma extende-se por todos os grupos de empates");
    out.line(C);
    out.line("<>: \"significa diferente de\"       ");
    out.line("Também é apresentado o teste sem correção de continuidade");
    out.append(rule + "   " + kCrlf2);
    value(D, r.zc, nd);
    value(E, r.pzc, nd);
    if (r.correctionCapped) out.append(std::string("Obs. |T+ - Mt+| < 0.5: a correção de continuidade é |T+ - Mt+|, não 0.5.") + kCrlf2);
    value("Zc = (T+ - Mt+)/(Vt+)^0.5 =                     ", r.z, nd);
    value(E, r.pz, nd);
    out.line(rule + "   ");
    out.line("Aproximação t  com correção de continuidade (Iman, 1974)   ");
    out.line(F);
    if (h1 == Alternative::Less) out.line("obs. Correção somente no numerador!!! ");
    out.line("Também é apresentado o teste sem correção de continuidade");
    out.line(G);
    out.append("\r\n" + rule + kCrlf2);
    // A t approximation that does not exist for this sample is said so, with no value and no
    // probability.
    auto approximation = [&](const char* label, bool computable, long double t, long double p) {
        if (computable) {
            value(label, t, nd);
            value(H, p, nd);
            return;
        }
        out.append(std::string(label) + "não pode ser calculado para esta amostra:" + kCrlf2);
        out.append(std::string("     a quantidade sob a raiz do denominador não é positiva;") + kCrlf2);
        out.append(std::string("     nem a estatística nem a sua probabilidade existem.") + kCrlf2);
    };
    approximation("tc=                                             ", r.tcComputable, r.tc, r.ptc);
    approximation("Sem correção de continuidade!  tc =             ", r.tComputable, r.t, r.pt);
    out.append(kCrlf2 + rule + kCrlf2);
}

} // namespace

void writeMeanMedianTests(ReportSink& out, const std::vector<long double>& x, const BasicStatistics& s,
                          const DescriptiveOptions& o) {
    if (o.tTest) writeTTest(out, s, o);
    if (o.signTest) writeSignTest(out, x, o);
    if (o.wilcoxon) writeWilcoxon(out, x, o);
}

} // namespace quorel::desc
