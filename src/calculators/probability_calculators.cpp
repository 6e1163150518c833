#include "numerics/probability_calculators.h"

#include "numerics/beta_binomial.h"
#include "numerics/chi2_f.h"
#include "numerics/gamma_poisson.h"
#include "numerics/normal_t.h"
#include "numerics/report_format.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorel::calc {

namespace {

const std::string kRule(80, '-');
const char* const kCrLf = "\r\n";
const char* const kTableNote =
    "Obs Se alguns valores de Y forem omitidos é porque P(Y=y)<=1e-19 ou P(Y<=y)>=1-1e-19)";

std::string withSeparator(std::string s, char dec) {
    if (dec != '.') {
        std::size_t pos = s.find('.');
        if (pos != std::string::npos) s[pos] = dec;
    }
    return s;
}

bool parseReal(const std::string& text, long double& v) { return parseTyped(text, v); }

Outcome refused(std::string message) {
    Outcome o;
    o.messages.push_back(std::move(message));
    return o;
}

void addLine(std::string& block, const std::string& text) { block += text + kCrLf; }

} // namespace

std::string fixedLocale(long double v, int decimals, char dec) {
    return withSeparator(fmtFixed(v, 0, decimals), dec);
}

std::string generalLocale(long double v, int precision, char dec) { return fmtGeneral(v, dec, precision); }

bool parseInteger(const std::string& text, long long& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits || i != text.size() || i - digits > 10) return false;
    long long v = std::strtoll(text.c_str() + start, nullptr, 10);
    if (v < INT_MIN || v > INT_MAX) return false;
    value = v;
    return true;
}

Outcome calcF(Mode mode, const std::string& v1Text, const std::string& v2Text, const std::string& fcText,
              const std::string& pText, char dec) {
    long long v1 = 0, v2 = 0;
    if (!parseInteger(v1Text, v1) || !parseInteger(v2Text, v2) || v1 < 1 || v2 < 1 || v1 > 3500000 ||
        v2 > 3500000)
        return refused("Valores inválidos dos Graus de Liberdade! Somente inteiros são aceitos");
    const auto a = static_cast<std::int32_t>(v1), b = static_cast<std::int32_t>(v2);
    long double fc = 0, p = 0;
    Outcome o;
    if (mode == Mode::Probability) {
        if (!parseReal(fcText, fc) || !(fc > 0)) return refused("Valor inválido de fc!");
        p = 1.0L - (v1 <= 25000 && v2 <= 25000 ? apf(fc, a, b) : apf_pp(fc, a, b));
        if (p < 0) p = 0;
        o.result = fixedLocale(p, 14, dec);
    } else {
        if (!parseReal(pText, p) || !(p > 0 && p < 1)) return refused("Valor inválido de p!");
        fc = apinvf(1.0L - p, a, b);
        o.result = fixedLocale(fc, 14, dec);
    }
    o.computed = true;
    addLine(o.report, kRule);
    addLine(o.report, "Graus de Liberdade numerador   (v1):  " + fmtInt(v1, 9));
    addLine(o.report, "Graus de Liberdade denominador (v2):  " + fmtInt(v2, 9));
    addLine(o.report, "P ( F >= " + fixedLocale(fc, 14, dec) + " ) = " + fixedLocale(p, 14, dec));
    addLine(o.report, kRule);
    return o;
}

Outcome calcNormal(Mode mode, const std::string& meanText, const std::string& varText,
                   const std::string& xcText, const std::string& pText, char dec) {
    long double mu = 0, var = 0;
    if (!parseReal(meanText, mu) || !parseReal(varText, var) || !(var > 0))
        return refused("Valores inválidos de média e variância!");
    long double xc = 0, p = 0;
    Outcome o;
    if (mode == Mode::Probability) {
        if (!parseReal(xcText, xc)) return refused("Valor inválido de xc!");
        p = 1.0L - apnormal((xc - mu) / std::sqrt(var));
        o.result = fixedLocale(p, 14, dec);
    } else {
        if (!parseReal(pText, p) || !(p > 0 && p < 1)) return refused("Valor inválido de p!");
        xc = mu + std::sqrt(var) * ppnd16(1.0L - p);
        o.result = fixedLocale(xc, 14, dec);
    }
    o.computed = true;
    addLine(o.report, kRule);
    addLine(o.report, "Média:     " + fixedLocale(mu, 14, dec));
    addLine(o.report, "Variância: " + fixedLocale(var, 14, dec));
    addLine(o.report, "P ( X >= " + fixedLocale(xc, 14, dec) + " ) = " + fixedLocale(p, 14, dec));
    addLine(o.report, kRule);
    return o;
}

Outcome calcT(Mode mode, const std::string& dfText, const std::string& deltaText, const std::string& tcText,
              const std::string& pText, char dec) {
    long double v = 0;
    if (!parseReal(dfText, v) || !(v > 0)) return refused("Valor inválido dos graus de liberdade (v)!");
    const bool central = v > 1e15L;
    long double delta = 0, tc = 0, p = 0;
    Outcome o;
    if (mode == Mode::Probability) {
        if (!parseReal(deltaText, delta) || !parseReal(tcText, tc))
            return refused("Valor inválido de tc ou do pârametro de não-centralidade!");
        if (!central) {
            p = 1.0L - tNaoCentral(tc, v, delta);
        } else {
            p = 1.0L - apnormal(tc);
            o.messages.push_back("Importante: devido ao alto valor dos graus de liberdade\r"
                                 "apenas a probabilidade do t central foi obtida!");
        }
        o.result = fixedLocale(p, 14, dec);
    } else {
        if (!parseReal(deltaText, delta) || !parseReal(pText, p) || p <= 0 || p >= 1)
            return refused("Valor inválido de p ou do parâmetro de centralidade!");
        if (!central) {
            std::int32_t ifault = 0;
            tc = tNaoCentralQuantil(ifault, 1.0L - p, v, delta);
        } else {
            tc = ppnd16(1.0L - p);
            o.messages.push_back("Importante: devido ao alto valor dos graus de liberdade\r"
                                 "apenas o quantil do t central foi obtido!");
        }
        o.result = fixedLocale(tc, 14, dec);
    }
    o.computed = true;
    addLine(o.report, kRule);
    addLine(o.report, "Graus de Liberdade (GL = v ):  " + fixedLocale(v, 14, dec));
    // The block names the non-centrality actually used (none when the central t was used).
    addLine(o.report, "Parâmetro de não centralidade = " + (central ? std::string("0") : deltaText));
    addLine(o.report, "P( T >= " + fixedLocale(tc, 14, dec) + ") = " + fixedLocale(p, 14, dec));
    addLine(o.report, kRule);
    return o;
}

Outcome calcQui(Mode mode, const std::string& dfText, const std::string& lambdaText, const std::string& x2cText,
                const std::string& pText, char dec) {
    long double v = 0, lambda = 0;
    // The non-centrality is hidden and unused in quantile mode, so only probability mode reads it.
    const bool lambdaOk = mode == Mode::Quantile || (parseReal(lambdaText, lambda) && lambda >= 0);
    if (!parseReal(dfText, v) || !(v > 0) || !lambdaOk)
        return refused("Valor inválido de Graus de Liberdade (v) ou do parâmetro de não-centralidade!");
    long double x = 0, p = 0;
    Outcome o;
    if (mode == Mode::Probability) {
        if (!parseReal(x2cText, x) || !(x > 0)) return refused("Valor inválido de x2c!");
        p = 1.0L - Qui2NaoCentral(x, v, lambda);
        if (p < 0) p = 0;
        o.result = fixedLocale(p, 14, dec);
    } else {
        if (!parseReal(pText, p) || !(p > 0 && p < 1)) return refused("Valor inválido de p!");
        std::int32_t ifault = 0;
        x = v <= 150000 ? Qui2Quantil(ifault, v, 1.0L - p) : apinvqui2_wh(v, 1.0L - p);
        o.result = fixedLocale(x, 14, dec);
    }
    o.computed = true;
    addLine(o.report, kRule);
    addLine(o.report, "Graus de Liberdade (GL = v ):  " + fixedLocale(v, 14, dec));
    if (mode == Mode::Probability) addLine(o.report, "Parâmetro de não centralidade = " + lambdaText);
    addLine(o.report, "P (X2 >= " + fixedLocale(x, 14, dec) + ") = " + fixedLocale(p, 14, dec));
    addLine(o.report, kRule);
    return o;
}

namespace {

long double binomialF(long long y, long long n, long double p) {
    std::int32_t ifault = 0;
    return BinomialAcumulada(ifault, static_cast<long double>(y), static_cast<long double>(n), p);
}

long double poissonF(long double k, long long y) {
    return PoissonAcumulada(k, static_cast<std::int32_t>(y));
}

const char* eventText(Event e, bool spaced) {
    switch (e) {
    case Event::Equal: return spaced ? "P ( Y = " : "P (Y = ";
    case Event::Greater: return spaced ? "P ( Y > " : "P (Y > ";
    case Event::AtMost: return spaced ? "P ( Y <= " : "P (Y <= ";
    }
    return "";
}

} // namespace

Outcome calcBinomial(Event event, const std::string& nText, const std::string& yText, const std::string& pText,
                     char dec) {
    long long n = 0, y = 0;
    long double p = 0;
    if (!parseInteger(nText, n) || !parseInteger(yText, y) || !parseReal(pText, p))
        return refused("Valores incorretos de n e/ou y!");
    Outcome o;
    bool stop = false;
    if (n < y) { o.messages.push_back("n deve ser maior que y!"); stop = true; }
    if (n <= 0 || y < 0) { o.messages.push_back("Respeite as condições: n >= 0 e y > 0 "); stop = true; }
    if (p <= 0 || p >= 1) { o.messages.push_back("Condições: P > 0 e P < 1 "); stop = true; }
    if (stop) return o;
    long double r = 0;
    switch (event) {
    case Event::Equal: r = y == 0 ? binomialF(0, n, p) : binomialF(y, n, p) - binomialF(y - 1, n, p); break;
    case Event::Greater: r = 1.0L - binomialF(y, n, p); break;
    case Event::AtMost: r = binomialF(y, n, p); break;
    }
    if (r < 0) r = 0;
    o.computed = true;
    o.result = generalLocale(r, 18, dec);
    addLine(o.report, kRule);
    addLine(o.report, "Tamanho da amostra (n) : " + std::to_string(n));
    addLine(o.report, "Probabilidade de sucesso (P): " + fixedLocale(p, 14, dec));
    addLine(o.report, eventText(event, true) + std::to_string(y) + " ) = " + generalLocale(r, 18, dec));
    addLine(o.report, kRule);
    return o;
}

Outcome binomialTable(const std::string& nText, const std::string& pText, char dec,
                      const std::function<bool()>& askLarge) {
    long long n = 0;
    long double p = 0;
    if (!parseInteger(nText, n) || !parseReal(pText, p)) return refused("Valores incorretos de n e/ou p!");
    if (n < 1) return refused("Respeite as condições: n >= 0 e y > 0 ");
    if (p <= 0 || p >= 1) return refused("Condições: P > 0 e P < 1 ");
    if (n > kMaxBinomialTableN)
        return refused("Tamanho de amostra acima do limite de " + std::to_string(kMaxBinomialTableN) +
                       " para a tabela.");
    if (n > 1000 && askLarge && !askLarge()) return Outcome{};
    Outcome o;
    o.computed = true;
    std::string& b = o.report;
    addLine(b, kRule);
    addLine(b, "Tamanho da amostra (n) : " + std::string(" ") + fmtInt(n, 22));
    addLine(b, "Probabilidade de sucesso (p): " + std::string(" ") + fixedLocale(p, 8, dec));
    addLine(b, kRule);
    addLine(b, "      y             P(Y = y)          P(Y <= y)");
    addLine(b, kRule);
    long double prev = 0;
    const long double mean = static_cast<long double>(n) * p;
    for (long long y = 0; y <= n; ++y) {
        const long double f = binomialF(y, n, p);
        const long double d = f - prev;
        prev = f;
        if (d >= 1e-18L) {
            addLine(b, fmtInt(y, 7) + " " + fixedLocale(d, 19, dec) + " " + fixedLocale(f, 19, dec));
            if (f >= 1) break;   // writing stops: nothing further would be written
        } else if (static_cast<long double>(y) > mean) {
            break;               // past the mode the terms only shrink: no further line qualifies
        }
    }
    addLine(b, kRule);
    addLine(b, kTableNote);
    return o;
}

Outcome calcPoisson(Event event, const std::string& kText, const std::string& yText, char dec) {
    long long y = 0;
    long double k = 0;
    if (!parseInteger(yText, y) || !parseReal(kText, k)) return refused("Valores incorretos de k e/ou y!");
    Outcome o;
    bool stop = false;
    if (y < 0) { o.messages.push_back("Respeite a condição: y > 0 "); stop = true; }
    if (k <= 0) { o.messages.push_back("Condição: K > 0"); stop = true; }
    if (stop) return o;
    long double r = 0;
    switch (event) {
    case Event::Equal: r = y > 0 ? poissonF(k, y) - poissonF(k, y - 1) : poissonF(k, 0); break;
    case Event::Greater: r = 1.0L - poissonF(k, y); break;
    case Event::AtMost: r = poissonF(k, y); break;
    }
    o.computed = true;
    o.result = generalLocale(r, 18, dec);
    addLine(o.report, kRule);
    addLine(o.report, "Número de sucessos: " + fmtInt(y, 7));
    addLine(o.report, "Parâmetro da Poisson (K): " + fixedLocale(k, 14, dec));
    addLine(o.report, eventText(event, false) + fmtInt(y, 7) + ") = " + fixedLocale(r, 14, dec));
    addLine(o.report, kRule);
    return o;
}

Outcome poissonTable(const std::string& kText, char dec) {
    long double k = 0;
    if (!parseReal(kText, k)) return refused("Valor incorreto de k!");
    if (k <= 0) return refused("Condição: K > 0");
    if (k > kMaxPoissonTableMean)
        return refused("Média da Poisson acima do limite de " +
                       std::to_string(static_cast<long>(kMaxPoissonTableMean)) + " para a tabela.");
    Outcome o;
    o.computed = true;
    std::string& b = o.report;
    addLine(b, kRule);
    addLine(b, "Média (k) da Poisson: " + std::string(" ") + fixedLocale(k, 18, dec));
    addLine(b, kRule);
    addLine(b, "      y            P(Y = y)          P(Y <= y)");
    addLine(b, kRule);
    long double prev = 0;
    for (long long y = 0;; ++y) {
        const long double f = poissonF(k, y);
        const long double d = f - prev;
        prev = f;
        if (d >= 1e-18L) addLine(b, fmtInt(y, 7) + " " + fixedLocale(d, 18, dec) + " " + fixedLocale(f, 18, dec));
        if (f >= 1) break;
        // Past the mean the terms only shrink; once below what is written, F may never reach 1 in
        // floating point, so the table ends there.
        if (static_cast<long double>(y) > k && d < 1e-18L) break;
    }
    addLine(b, kRule);
    addLine(b, kTableNote);
    return o;
}

} // namespace quorel::calc
