/*
 * Runs three one-sample location tests against a hypothesised value m0 and writes them to a
 * report: Student's t from summary statistics, the exact sign test, and the Wilcoxon signed-rank
 * test with normal and Iman t approximations, each with and without continuity correction.
 * DiferencasDigitadas gives both sign-based tests the signs and size order of the differences from
 * m0, either as whole grid units or by comparing typed decimals. tTest, signTest and wilcoxonTest
 * fill result structs. Each writer prints a heading, stops early for too small a sample, and
 * otherwise formats its result. writeMeanMedianTests calls the chosen writers in the order t,
 * sign, Wilcoxon.
 */
#include "descriptive/mean_median_tests.h"

#include "numerics/beta_binomial.h"
#include "numerics/normal_t.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "numerics/typed_decimals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace quorel::desc {

namespace {

// The sample's differences from m0 as typed: which are zero, their signs, and their sizes in an
// order where sizes equal as typed are equal. On a common decimal grid of the sample and m0 the
// differences are whole numbers of units, exactly; off one, each comparison is taken on the
// decimals typed where the stored numbers leave it in doubt.
class DiferencasDigitadas {
public:
    // Builds one grid from m0 and every sample value. When the grid is not valid the constructor
    // returns with unidades_ empty, and every later query falls back to the typed-decimal
    // comparisons. The object keeps a reference to x, so x must outlive it.
    DiferencasDigitadas(const std::vector<long double>& x, long double m0) : x_(x), m0_(m0) {
        GradeDecimal g;
        g.inclui(m0);
        g.incluiTodos(x.begin(), x.end());
        if (!g.valida()) return;
        // Subtracting m0's units from each value's units turns each difference into an exact
        // integer, so the zero, sign and size tests below need no tolerance.
        const std::int64_t m = g.unidades(m0);
        unidades_.reserve(x.size());
        for (long double v : x) unidades_.push_back(g.unidades(v) - m);
    }
    // Sign of x[i] - m0.
    int sinal(std::size_t i) const {
        if (!unidades_.empty()) return unidades_[i] > 0 ? 1 : unidades_[i] < 0 ? -1 : 0;
        return comparaDigitados(x_[i], m0_);
    }
    // The differences other than 0, ascending in size: the sign of each, and whether its size is
    // that of the one after it.
    struct Ordem {
        std::vector<signed char> sinal;
        std::vector<bool> igualASeguinte;
    };
    // Zero differences are dropped in both branches, so the result has one entry per non-zero
    // difference. The last entry's flag is always false, which is what ends the run loop in
    // wilcoxonTest.
    Ordem ordena() const {
        Ordem o;
        if (!unidades_.empty()) {
            std::vector<std::int64_t> d;
            for (std::int64_t u : unidades_)
                if (u != 0) d.push_back(u);
            const auto tamanho = [](std::int64_t u) { return u < 0 ? -u : u; };
            // std::sort is not stable, so differences of equal size may come out in any order.
            // That does no harm, because they share one mid-rank and each keeps its own sign.
            // Example: units 3, -1, 0, -3 give signs -1, then 1 and -1 in either order, with flags
            // false, true, false.
            std::sort(d.begin(), d.end(), [&](std::int64_t a, std::int64_t b) { return tamanho(a) < tamanho(b); });
            for (std::size_t i = 0; i < d.size(); ++i) {
                o.sinal.push_back(d[i] > 0 ? 1 : -1);
                o.igualASeguinte.push_back(i + 1 < d.size() && tamanho(d[i]) == tamanho(d[i + 1]));
            }
            return o;
        }
        std::vector<std::size_t> d;
        std::vector<signed char> sinais;
        // Signs are kept for every index, zeros included, so sinais can be read by the original
        // index stored in d.
        for (std::size_t i = 0; i < x_.size(); ++i) {
            const int s = sinal(i);
            if (s != 0) d.push_back(i);
            sinais.push_back(static_cast<signed char>(s));
        }
        const auto compara = [&](std::size_t a, std::size_t b) { return comparaDistanciasDigitadas(x_[a], x_[b], m0_); };
        // A comparison result below zero orders a before b, and a result of zero marks sizes equal
        // as typed.
        std::sort(d.begin(), d.end(), [&](std::size_t a, std::size_t b) { return compara(a, b) < 0; });
        for (std::size_t i = 0; i < d.size(); ++i) {
            o.sinal.push_back(sinais[d[i]]);
            o.igualASeguinte.push_back(i + 1 < d.size() && compara(d[i], d[i + 1]) == 0);
        }
        return o;
    }

private:
    const std::vector<long double>& x_;
    long double m0_;
    std::vector<std::int64_t> unidades_;   // x[i] - m0 in units of the grid; empty off a grid
};

// The central t distribution function, taken from the noncentral routine with a noncentrality of
// 0; it is used for the Iman t approximations.
long double tCdf(long double t, long double v) { return tNaoCentral(t, v, 0); }

// The t with upper tail q = 1 - p. It is found from q itself, which keeps its digits however small
// it is; q = 0 (a level of 0) gives the quantile routine's stand-in for p = 1.
long double tUpperQuantile(long double q, long double v) {
    if (q > 0) return apinvte_superior(q, v);
    std::int32_t fault = 0;
    return tNaoCentralQuantil(fault, 1, v, 0);
}

} // namespace

// Example: n = 4, media = 10.5, mediaResto = 0, m0 = 10 and desvio_padrao = 1 give t_calc = 0.5 /
// (1 / 2) = 1 with 3 degrees of freedom. With a standard deviation of 0, exists is false and
// t_calc and p keep their defaults, but the tabulated quantiles are still filled.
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
        // For Less, the upper tail at -t equals the lower tail at t, because the t distribution is
        // symmetric.
        case Alternative::Less: r.p = apte_superior(-r.t_calc, v); break;
        }
    }
    // These are the critical values for the report. With alfa = 0.05, tHalf has an upper tail of
    // 0.025 and tFull an upper tail of 0.05.
    r.tHalf = tUpperQuantile(alfa / 2, v);
    r.tFull = tUpperQuantile(alfa, v);
    return r;
}

SignTestResult signTest(const std::vector<long double>& x, long double m0, Alternative h1) {
    SignTestResult r;
    // Values equal to m0 as typed are not counted.
    const DiferencasDigitadas d(x, m0);
    // n_mais counts the positive differences and n_efet all non-zero ones, so n- is n_efet -
    // n_mais.
    for (std::size_t i = 0; i < x.size(); ++i) {
        const int s = d.sinal(i);
        if (s > 0) ++r.n_mais;
        if (s != 0) ++r.n_efet;
    }
    const long double ne = static_cast<long double>(r.n_efet);
    // P(S <= y) for ne trials with probability 0.5, which is the null distribution of the count of
    // positive signs.
    auto B = [&](long double y) {
        std::int32_t fault = 0;
        return BinomialAcumulada(fault, y, ne, 0.5L);
    };
    const long double plus = static_cast<long double>(r.n_mais), minus = ne - plus;
    switch (h1) {
    // The two-sided case doubles the smaller tail, and the min with 0.5 keeps p at or below 1.
    // Example: n+ = 1 and n- = 5 give B(1) = 7/64 and p = 14/64 = 0.21875.
    case Alternative::TwoSided: r.p = 2 * std::min(B(std::min(plus, minus)), 0.5L); break;
    // P(S >= n+) is 1 - P(S <= n+ - 1). The case n+ = 0 is set to 1 directly rather than asking
    // for B(-1).
    case Alternative::Greater: r.p = r.n_mais == 0 ? 1 : 1 - B(plus - 1); break;
    case Alternative::Less: r.p = B(plus); break;
    }
    return r;
}

WilcoxonResult wilcoxonTest(const std::vector<long double>& x, long double m0, Alternative h1) {
    WilcoxonResult r;
    // The values other than m0 as typed, in ascending order of their distance from it; ties are
    // distances equal as typed.
    const DiferencasDigitadas::Ordem d = DiferencasDigitadas(x, m0).ordena();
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
    // Continuing the example with ne = 4: mean = 5, variance = 4*5*9/24 = 7.5, tiedVariance = 7.5
    // - 0.5*6/24 = 7.375, T- = 10 - 7.5 = 2.5 and d = 2.5.
    r.mean = ne * (ne + 1) / 4;
    r.variance = ne * (ne + 1) * (2 * ne + 1) / 24;
    r.tiedVariance = r.variance - 0.5L * r.ties / 24;
    r.tMinus = ne * (ne + 1) / 2 - r.tPlus;
    r.d = r.tPlus - r.mean;
    // The normal approximations divide by the tie-corrected standard deviation, and the Iman t
    // uses ne - 1 degrees of freedom.
    const long double D = r.d, sd = std::sqrt(r.tiedVariance), v = ne - 1;
    // Iman's statistic; NaN when the quantity under the root is not positive (every difference of
    // the same size and sign, or a continuity correction larger than what is left of it).
    auto imanT = [&](long double num, long double sq) {
        // With the example values and D = 2.5, the radicand is (4*7.375 - 6.25)/3 = 7.75, so the
        // uncorrected t is 2.5/sqrt(7.75), about 0.898.
        const long double radicand = (ne * r.tiedVariance - sq) / (ne - 1);
        return radicand > 0 ? num / std::sqrt(radicand) : std::numeric_limits<long double>::quiet_NaN();
    };
    switch (h1) {
    case Alternative::TwoSided: {
        // The two-sided case works on |D| and doubles the upper tail. When |D| < 0.5 the corrected
        // z is negative, and its absolute value is used for the tail.
        const long double a = std::fabs(D);
        r.zc = (a - 0.5L) / sd;
        r.pzc = 2 * (1 - apnormal(std::fabs(r.zc)));
        r.z = a / sd;
        r.pz = 2 * (1 - apnormal(r.z));
        r.tc = imanT(a - 0.5L, (a - 0.5L) * (a - 0.5L));
        r.ptc = 2 * (1 - tCdf(std::fabs(r.tc), v));
        r.t = imanT(a, D * D);
        r.pt = 2 * (1 - tCdf(std::fabs(r.t), v));
        break;
    }
    // Greater subtracts the continuity correction and takes upper tails, while Less adds it and
    // takes lower tails.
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
    // A NaN from imanT fails isfinite, so the writer prints the not-computable text in place of
    // that statistic and its probability.
    r.tcComputable = std::isfinite(r.tc);
    r.tComputable = std::isfinite(r.t);
    return r;
}

namespace {

// Two CR LF pairs end a report line and leave a blank line after it.
const char* const kCrlf2 = "\r\n\r\n";

// Writes a rule, the title and a rule, each followed by a blank line. Every writer prints this
// before checking the sample size, so the heading appears even for a skipped test.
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
    // With one value or none there are no degrees of freedom, so only the heading is written.
    if (s.n <= 1) return;
    const TTestResult r = tTest(s, o.m0, o.alfa, o.alternative);
    const Alternative h1 = o.alternative;
    out.line(" Teste de t de Student - pressuposição de normalidade é assumida!");
    out.line(rule);
    out.append(std::string(pick(h1, " Teste para H0: Média populacional = ", " Teste para H0: Média populacional <= ",
                                " Teste para H0: Média populacional >= ")) +
               fmtFixed(o.m0, 25, nd) + kCrlf2);
    // Without a t statistic, the explanation replaces tc and its probability, but the degrees of
    // freedom and tabulated values are still printed.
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
    // The p printed here is the significance level alfa at which the quantiles were taken.
    out.append(" p = " + fmtFixed(o.alfa, 20, nd) + kCrlf2);
    out.append(" t(p/2) = " + fmtFixed(r.tHalf, 25, nd) + kCrlf2);
    out.append(" t(p) = " + fmtFixed(r.tFull, 25, nd) + kCrlf2 + rule + kCrlf2);
}

void writeSignTest(ReportSink& out, const std::vector<long double>& x, const DescriptiveOptions& o) {
    const std::string rule = reportRule();
    const int nd = o.decimals;
    heading(out, "      Teste de hipótese sobre a média (mediana) populacional ");
    const SignTestResult r = signTest(x, o.m0, o.alternative);
    // With fewer than two non-zero differences, only the heading is written.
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
    // The test is computed first, but with fewer than two non-zero differences only the heading is
    // written.
    if (r.ne <= 1) return;
    const Alternative h1 = o.alternative;
    // Writes a label, the value in a field of 25 characters with d decimals, and a blank line.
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

    // The formula texts A to H follow the alternative. E is reused for both normal probabilities,
    // and H for both t probabilities.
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

// Each test runs only when its option is set, in the order t, sign, Wilcoxon. The t test reads
// only the summary s, and the other two read only the raw values x.
void writeMeanMedianTests(ReportSink& out, const std::vector<long double>& x, const BasicStatistics& s,
                          const DescriptiveOptions& o) {
    if (o.tTest) writeTTest(out, s, o);
    if (o.signTest) writeSignTest(out, x, o);
    if (o.wilcoxon) writeWilcoxon(out, x, o);
}

} // namespace quorel::desc
