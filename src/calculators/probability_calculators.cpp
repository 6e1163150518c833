#include "calculators/probability_calculators.h"

#include "numerics/beta_binomial.h"
#include "numerics/chi2_f.h"
#include "numerics/gamma_poisson.h"
#include "numerics/normal_t.h"
#include "numerics/precise.h"
#include "numerics/report_format.h"
#include "numerics/typed_decimal.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace quorel::calc {

namespace {

const std::string kRule(80, '-');
const char* const kCrLf = "\r\n";
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
const char* const kTableNote =
    "Obs Se alguns valores de Y forem omitidos é porque P(Y=y)<=1e-19 ou P(Y<=y)>=1-1e-19)";

std::string withSeparator(std::string s, char dec) {
    if (dec != '.') {
        std::size_t pos = s.find('.');
        if (pos != std::string::npos) s[pos] = dec;
    }
    return s;
}

// A typed number repeated in a report: as typed, with '.' for its decimal mark (reports use '.'
// whatever the locale; the dialogs take ',' or '.').
std::string reportEcho(std::string typed) {
    std::replace(typed.begin(), typed.end(), ',', '.');
    return typed;
}

Outcome refused(std::string message) {
    Outcome o;
    o.messages.push_back(std::move(message));
    return o;
}

std::string trimmed(const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

Outcome outOfRange(const std::string& text) { return refused(std::string(kOutOfRange) + trimmed(text)); }

void addLine(std::string& block, const std::string& text) { block += text + kCrLf; }

// Reads the typed real numbers of a calculator in order; the first one beyond the machine's range
// gives the refusal to return, any unreadable one makes ok() false.
class Fields {
public:
    long double read(const std::string& text) {
        long double v = 0;
        const Reading r = readReal(text, v);
        if (r == Reading::Invalid) ok_ = false;
        if (r == Reading::OutOfRange && !range_) range_ = outOfRange(text);
        return v;
    }
    // A typed probability with its complement worked out from the decimal text. Any positive
    // probability long double holds is taken, those below its normal range (with fewer
    // significant bits) included.
    ProbabilityPair readProbability(const std::string& text) {
        long double value = 0;
        const Reading r = readReal(text, value, true);
        if (r == Reading::Invalid) ok_ = false;
        if (r == Reading::OutOfRange && !range_) range_ = outOfRange(text);
        ProbabilityPair pair{value, 0};
        pair.q = parseTypedComplement(text, value, pair.q) ? pair.q : 1 - pair.p;
        return pair;
    }
    bool ok() const { return ok_ && !range_; }
    // The refusal for a number out of range, if one was read.
    const std::optional<Outcome>& rangeRefusal() const { return range_; }

private:
    bool ok_ = true;
    std::optional<Outcome> range_;
};

// The non-central chi-square, from the double-precision routine, with a bound on its relative
// error: against mpmath over a random sample of both tails it stays within 1.1e-14.
constexpr long double kNoncentralError = 2e-14L;
precise::Value noncentralChi2Upper(long double x, long double v, long double lambda) {
    return {Qui2NaoCentralSuperior(x, v, lambda), kNoncentralError};
}

// A probability as the calculators show it: within [0, 1].
long double clampProbability(long double p) { return std::clamp(p, 0.0L, 1.0L); }

// A probability below the normal range of long double holds fewer significant bits than the 64 of
// the others: the typed decimal lies between the neighbours of the number read. A result f(p) at
// such a probability takes the spread of the results at those neighbours into its error.
template <class F>
precise::Value atTypedProbability(const ProbabilityPair& p, F f) {
    precise::Value r = f(p);
    const bool lowP = p.p > 0 && p.p < LDBL_MIN, lowQ = p.q > 0 && p.q < LDBL_MIN;
    if (!(lowP || lowQ) || std::isnan(r.value)) return r;
    long double spread = 0;
    for (const long double towards : {0.0L, 1.0L}) {
        ProbabilityPair n = p;
        (lowP ? n.p : n.q) = std::nextafter(lowP ? p.p : p.q, towards);
        const precise::Value rn = f(n);
        spread = std::fmax(spread, std::fabs(rn.value - r.value));
    }
    if (spread > 0) r.error += r.value == 0 ? HUGE_VALL : spread / std::fabs(r.value);
    return r;
}

// Results from 1e301 on are shown in scientific notation (fixed notation would write hundreds of
// digits, up to 4,933); below, in fixed notation with `decimals` decimals.
constexpr long double kScientificFrom = 1e301L;

// A typed number echoed in a report: long double holds the 18 significant digits of a decimal.
constexpr int kEchoDigits = 18;

// A probability typed into a quantile mode: strictly between 0 and 1 (either part of the pair can
// round to 1 when the other is tiny, so both are checked).
bool openProbability(const ProbabilityPair& p) { return p.p > 0 && p.q > 0 && p.p <= 1 && p.q <= 1; }

// The value and its upper-tail probability of a continuous calculator, each with the significant
// digits it holds.
struct ValueAndP {
    long double x = 0, p = 0;
    int xDigits = kEchoDigits, pDigits = kEchoDigits;
};

// The significant digits of v that `text(x, digits)` prints as the exact value's: those its error
// bound holds, fewer where the bound straddles a point where the printed text changes (its last
// digit would then be the rounding of the computed number, not of the exact one).
template <class Text>
int digitsDecided(const precise::Value& v, Text text) {
    int digits = precise::digitsHeld(v.error);
    const long double spread = std::fabs(v.value) * v.error;
    while (digits > 1 && text(v.value - spread, digits) != text(v.value + spread, digits)) --digits;
    return digits;
}

// The significant digits of a quantile, or of a probability (kept within [0, 1]), printed with
// `decimals` decimals (see shownDigits).
int fixedDigitsDecided(const precise::Value& v, int decimals, bool probability) {
    return digitsDecided(v, [&](long double x, int digits) {
        return shownDigits(probability ? clampProbability(x) : x, decimals, digits, '.');
    });
}

// A result that is a number, and one within the range of long double, or the refusal that says why not.
std::optional<Outcome> unusable(const precise::Value& v) {
    if (std::isnan(v.value)) return refused(kNotComputable);
    if (std::isinf(v.value)) return refused(kBeyondRange);
    return std::nullopt;
}

// The step the four continuous calculators share: in probability mode x is read from valueText
// and p = upper(x), in quantile mode p is read from pText (with its complement) and x = quantile(p).
// Numbers the fields read before (the parameters) take part in the checks. Returns the refusal
// when a number is beyond the machine, x fails valueOk (message badValue), p is not in (0, 1)
// (badP), or the result cannot be computed; out.result gets the result's text otherwise, with no
// more significant digits than it holds.
template <class ValueOk, class Upper, class Quantile>
std::optional<Outcome> continuousStep(Mode mode, Fields& fields, const std::string& valueText, const std::string& pText,
                                      ValueOk valueOk, const char* badValue, const char* badP, Upper upper,
                                      Quantile quantile, char dec, ValueAndP& v, Outcome& out) {
    if (mode == Mode::Probability) {
        v.x = fields.read(valueText);
        if (fields.rangeRefusal()) return fields.rangeRefusal();
        if (!fields.ok() || !valueOk(v.x)) return refused(badValue);
        const precise::Value r = upper(v.x);
        if (std::isnan(r.value)) return refused(kNotComputable);
        v.p = clampProbability(r.value);
        v.pDigits = fixedDigitsDecided(r, 14, true);
        out.result = shownDigits(v.p, 14, v.pDigits, dec);
    } else {
        const ProbabilityPair p = fields.readProbability(pText);
        if (fields.rangeRefusal()) return fields.rangeRefusal();
        if (!fields.ok() || !openProbability(p)) return refused(badP);
        const precise::Value r = atTypedProbability(p, quantile);
        if (auto refusal = unusable(r)) return refusal;
        v.p = p.p;
        v.x = r.value;
        v.xDigits = fixedDigitsDecided(r, 14, false);
        out.result = shownDigits(v.x, 14, v.xDigits, dec);
    }
    return std::nullopt;
}

} // namespace

std::string fixedLocale(long double v, int decimals, char dec) {
    return withSeparator(fmtFixed(v, 0, decimals), dec);
}

std::string fixedDigits(long double v, int decimals, int digits, char dec) {
    return withSeparator(fmtFixedDigits(v, 0, decimals, digits), dec);
}

std::string shownDigits(long double v, int decimals, int digits, char dec) {
    if (std::fabs(v) >= kScientificFrom) return generalLocale(v, std::min(digits, kEchoDigits), dec);
    return fixedDigits(v, decimals, digits, dec);
}

std::string generalLocale(long double v, int precision, char dec) { return fmtGeneral(v, dec, precision); }

bool parseInteger(const std::string& text, long long& value) { return parseTypedInteger(text, value); }

Reading readReal(const std::string& text, long double& value, bool subnormalAllowed) {
    if (!parseTyped(text, value)) return Reading::Invalid;
    if (!std::isfinite(value)) return Reading::OutOfRange;
    if (value == 0 || (std::fabs(value) < LDBL_MIN && !subnormalAllowed)) {
        // Zero is out of range only when the typed digits were not all zeros (an underflow).
        const std::string t = trimmed(text);
        const std::size_t e = t.find_first_of("eE");
        const std::string mantissa = t.substr(0, e);
        if (mantissa.find_first_of("123456789") != std::string::npos) return Reading::OutOfRange;
    }
    return Reading::Number;
}

Outcome calcF(Mode mode, const std::string& v1Text, const std::string& v2Text, const std::string& fcText,
              const std::string& pText, char dec) {
    long long v1 = 0, v2 = 0;
    if (!parseInteger(v1Text, v1) || !parseInteger(v2Text, v2) || v1 < 1 || v2 < 1 || v1 > 3500000 ||
        v2 > 3500000)
        return refused("Valores inválidos dos Graus de Liberdade! Somente inteiros são aceitos");
    const auto a = static_cast<long double>(v1), b = static_cast<long double>(v2);
    Outcome o;
    Fields fields;
    ValueAndP v;
    if (auto refusal = continuousStep(
            mode, fields, fcText, pText, [](long double fc) { return fc > 0; }, "Valor inválido de fc!",
            "Valor inválido de p!", [&](long double fc) { return precise::fUpper(fc, a, b); },
            [&](const ProbabilityPair& p) { return precise::fUpperQuantile(p, a, b); }, dec, v, o))
        return *refusal;
    o.computed = true;
    addLine(o.report, kRule);
    addLine(o.report, "Graus de Liberdade numerador   (v1):  " + fmtInt(v1, 9));
    addLine(o.report, "Graus de Liberdade denominador (v2):  " + fmtInt(v2, 9));
    addLine(o.report, "P ( F >= " + shownDigits(v.x, 14, v.xDigits, '.') + " ) = " + shownDigits(v.p, 14, v.pDigits, '.'));
    addLine(o.report, kRule);
    return o;
}

Outcome calcNormal(Mode mode, const std::string& meanText, const std::string& varText,
                   const std::string& xcText, const std::string& pText, char dec) {
    Fields params;
    const long double mu = params.read(meanText);
    const long double var = params.read(varText);
    if (params.rangeRefusal()) return *params.rangeRefusal();
    if (!params.ok() || !(var > 0)) return refused("Valores inválidos de média e variância!");
    const long double sd = std::sqrt(var);
    Outcome o;
    Fields fields;
    ValueAndP v;
    constexpr long double ulp = 0x1p-64L;
    // P(X > xc) = P(Z > (xc - mu)/sd); xc = mu + sd z, whose error is that of sd z and the roundings.
    auto quantile = [&](const ProbabilityPair& p) {
        const precise::Value z = precise::normalUpperQuantile(p);
        const long double xc = mu + sd * z.value;
        const long double spread = std::fabs(sd * z.value) * (z.error + 3 * ulp) + std::fabs(mu) * ulp;
        return precise::Value{xc, xc == 0 ? (spread == 0 ? 0 : HUGE_VALL) : spread / std::fabs(xc) + ulp};
    };
    if (auto refusal = continuousStep(
            mode, fields, xcText, pText, [](long double) { return true; }, "Valor inválido de xc!", "Valor inválido de p!",
            [&](long double) {
                // xc - mu from the typed decimals: far from zero the two long doubles would each
                // carry a rounding as large as the digits of the difference that matter.
                return precise::normalUpper(typedDifference(xcText, meanText) / sd);
            },
            quantile, dec, v, o))
        return *refusal;
    o.computed = true;
    addLine(o.report, kRule);
    addLine(o.report, "Média:     " + shownDigits(mu, 14, kEchoDigits, '.'));
    addLine(o.report, "Variância: " + shownDigits(var, 14, kEchoDigits, '.'));
    addLine(o.report, "P ( X >= " + shownDigits(v.x, 14, v.xDigits, '.') + " ) = " + shownDigits(v.p, 14, v.pDigits, '.'));
    addLine(o.report, kRule);
    return o;
}

Outcome calcT(Mode mode, const std::string& dfText, const std::string& deltaText, const std::string& tcText,
              const std::string& pText, char dec) {
    Fields dfField;
    const long double v = dfField.read(dfText);
    if (dfField.rangeRefusal()) return *dfField.rangeRefusal();
    if (!dfField.ok() || !(v > 0)) return refused("Valor inválido dos graus de liberdade (v)!");
    Outcome o;
    Fields fields;
    const long double delta = fields.read(deltaText);
    ValueAndP r;
    // Any degrees of freedom: far out the t tends to the normal, shifted by delta when it is not 0.
    auto upper = [&](long double tc) {
        if (delta == 0) return precise::tUpper(tc, v);
        return precise::nctUpper(tc, v, delta);
    };
    auto quantile = [&](const ProbabilityPair& p) {
        if (delta == 0) return precise::tUpperQuantile(p, v);
        return precise::nctUpperQuantile(p, v, delta);
    };
    if (auto refusal = continuousStep(
            mode, fields, tcText, pText, [](long double) { return true; },
            "Valor inválido de tc ou do pârametro de não-centralidade!", "Valor inválido de p ou do parâmetro de centralidade!",
            upper, quantile, dec, r, o))
        return *refusal;
    o.computed = true;
    addLine(o.report, kRule);
    addLine(o.report, "Graus de Liberdade (GL = v ):  " + shownDigits(v, 14, kEchoDigits, '.'));
    // The non-centrality is named whenever one was typed.
    if (delta != 0) addLine(o.report, "Parâmetro de não centralidade = " + reportEcho(trimmed(deltaText)));
    addLine(o.report, "P( T >= " + shownDigits(r.x, 14, r.xDigits, '.') + ") = " + shownDigits(r.p, 14, r.pDigits, '.'));
    addLine(o.report, kRule);
    return o;
}

Outcome calcQui(Mode mode, const std::string& dfText, const std::string& lambdaText, const std::string& x2cText,
                const std::string& pText, char dec) {
    Fields params;
    const long double v = params.read(dfText);
    // The non-centrality is hidden and unused in quantile mode, so only probability mode reads it.
    const long double lambda = mode == Mode::Probability ? params.read(lambdaText) : 0.0L;
    if (params.rangeRefusal()) return *params.rangeRefusal();
    if (!params.ok() || !(v > 0) || !(lambda >= 0))
        return refused("Valor inválido de Graus de Liberdade (v) ou do parâmetro de não-centralidade!");
    Outcome o;
    Fields fields;
    ValueAndP r;
    auto upper = [&](long double x) {
        return lambda == 0 ? precise::chi2Upper(x, v) : noncentralChi2Upper(x, v, lambda);
    };
    if (auto refusal = continuousStep(
            mode, fields, x2cText, pText, [](long double x) { return x > 0; }, "Valor inválido de x2c!", "Valor inválido de p!",
            upper, [&](const ProbabilityPair& p) { return precise::chi2UpperQuantile(p, v); }, dec, r, o))
        return *refusal;
    o.computed = true;
    addLine(o.report, kRule);
    addLine(o.report, "Graus de Liberdade (GL = v ):  " + shownDigits(v, 14, kEchoDigits, '.'));
    if (mode == Mode::Probability) addLine(o.report, "Parâmetro de não centralidade = " + reportEcho(lambdaText));
    addLine(o.report, "P (X2 >= " + shownDigits(r.x, 14, r.xDigits, '.') + ") = " + shownDigits(r.p, 14, r.pDigits, '.'));
    addLine(o.report, kRule);
    return o;
}

namespace {

const char* eventText(Event e, bool spaced) {
    switch (e) {
    case Event::Equal: return spaced ? "P ( Y = " : "P (Y = ";
    case Event::Greater: return spaced ? "P ( Y > " : "P (Y > ";
    case Event::AtMost: return spaced ? "P ( Y <= " : "P (Y <= ";
    }
    return "";
}

// The probability of an event, each computed directly (never as a difference that would lose the
// digits of a small probability).
template <class Eq, class Gt, class Le>
precise::Value eventProbability(Event e, Eq equal, Gt greater, Le atMost) {
    switch (e) {
    case Event::Equal: return equal();
    case Event::Greater: return greater();
    case Event::AtMost: return atMost();
    }
    return {0, 0};
}

// A probability of a table: within [0, 1], in fixed notation with `decimals` decimals and no more
// significant digits than it holds.
std::string tableProbability(const precise::Value& v, int decimals, char dec) {
    return fixedDigits(clampProbability(v.value), decimals, fixedDigitsDecided(v, decimals, true), dec);
}

// The rows of a table of a discrete distribution from `first` on: y, P(Y = y) and P(Y <= y), while
// P(Y = y) >= 1e-18 is still to come; writing stops after a line with P(Y <= y) >= 1.
template <class Pmf, class Cdf>
void tableRows(std::string& b, long long first, long long last, long double mean, int decimals, char dec, Pmf pmf, Cdf cdf) {
    for (long long y = first; y <= last; ++y) {
        const precise::Value d = pmf(y);
        if (d.value >= 1e-18L) {
            const precise::Value f = cdf(y);
            addLine(b, fmtInt(y, 7) + " " + tableProbability(d, decimals, dec) + " " + tableProbability(f, decimals, dec));
            if (f.value >= 1) break;  // writing stops: nothing further would be written
        } else if (static_cast<long double>(y) > mean) {
            break;                    // past the mode the terms only shrink: no further line qualifies
        }
    }
}

// The first y in [0, mode] whose probability reaches 1e-18 (the probabilities rise up to the
// mode), by bisection.
template <class Pmf>
long long firstListed(long long mode, Pmf pmf) {
    if (pmf(0).value >= 1e-18L) return 0;
    long long lo = 0, hi = mode;  // pmf(lo) < 1e-18 <= pmf(hi), or hi is the mode
    while (hi - lo > 1) {
        const long long mid = lo + (hi - lo) / 2;
        if (pmf(mid).value >= 1e-18L) hi = mid;
        else lo = mid;
    }
    return hi;
}

// A single probability of the discrete calculators: within [0, 1], in general notation with up to
// 18 significant digits, no more than it holds.
std::string generalProbability(const precise::Value& v, char dec) {
    const int digits = digitsDecided(v, [](long double x, int d) { return generalLocale(clampProbability(x), std::min(18, d), '.'); });
    return generalLocale(clampProbability(v.value), std::min(18, digits), dec);
}

} // namespace

Outcome calcBinomial(Event event, const std::string& nText, const std::string& yText, const std::string& pText,
                     char dec) {
    long long n = 0, y = 0;
    Fields fields;
    const ProbabilityPair p = fields.readProbability(pText);
    if (fields.rangeRefusal()) return *fields.rangeRefusal();
    if (!parseInteger(nText, n) || !parseInteger(yText, y) || !fields.ok())
        return refused("Valores incorretos de n e/ou y!");
    Outcome o;
    bool stop = false;
    if (n < y) { o.messages.push_back("n deve ser maior que y!"); stop = true; }
    if (n <= 0 || y < 0) { o.messages.push_back("Respeite as condições: n >= 0 e y > 0 "); stop = true; }
    if (!openProbability(p)) { o.messages.push_back("Condições: P > 0 e P < 1 "); stop = true; }
    if (stop) return o;
    const auto yy = static_cast<long double>(y), nn = static_cast<long double>(n);
    const precise::Value r = eventProbability(
        event, [&] { return precise::binomialEqual(yy, nn, p); }, [&] { return precise::binomialGreater(yy, nn, p); },
        [&] { return precise::binomialAtMost(yy, nn, p); });
    if (std::isnan(r.value)) return refused(kNotComputable);
    o.computed = true;
    o.result = generalProbability(r, dec);
    addLine(o.report, kRule);
    addLine(o.report, "Tamanho da amostra (n) : " + std::to_string(n));
    addLine(o.report, "Probabilidade de sucesso (P): " + fixedDigits(p.p, 14, kEchoDigits, '.'));
    addLine(o.report, eventText(event, true) + std::to_string(y) + " ) = " + generalProbability(r, '.'));
    addLine(o.report, kRule);
    return o;
}

Outcome binomialTable(const std::string& nText, const std::string& pText, char /*dec: a table is report text*/,
                      const std::function<bool()>& askLarge) {
    long long n = 0;
    Fields fields;
    const ProbabilityPair p = fields.readProbability(pText);
    if (fields.rangeRefusal()) return *fields.rangeRefusal();
    if (!parseInteger(nText, n) || !fields.ok()) return refused("Valores incorretos de n e/ou p!");
    if (n < 1) return refused("Respeite as condições: n >= 0 e y > 0 ");
    if (!openProbability(p)) return refused("Condições: P > 0 e P < 1 ");
    if (n > kMaxBinomialTableN)
        return refused("Tamanho de amostra acima do limite de " + std::to_string(kMaxBinomialTableN) +
                       " para a tabela.");
    if (n > 1000 && askLarge && !askLarge()) return Outcome{};
    Outcome o;
    o.computed = true;
    std::string& b = o.report;
    addLine(b, kRule);
    addLine(b, "Tamanho da amostra (n) : " + std::string(" ") + fmtInt(n, 22));
    addLine(b, "Probabilidade de sucesso (p): " + std::string(" ") + fixedDigits(p.p, 8, kEchoDigits, '.'));
    addLine(b, kRule);
    addLine(b, "      y             P(Y = y)          P(Y <= y)");
    addLine(b, kRule);
    const auto nn = static_cast<long double>(n);
    auto pmf = [&](long long y) { return precise::binomialEqual(static_cast<long double>(y), nn, p); };
    auto cdf = [&](long long y) { return precise::binomialAtMost(static_cast<long double>(y), nn, p); };
    const long double mean = nn * p.p;
    const long long mode = std::min(n, static_cast<long long>(std::floor((nn + 1) * p.p)));
    tableRows(b, firstListed(mode, pmf), n, mean, 19, '.', pmf, cdf);
    addLine(b, kRule);
    addLine(b, kTableNote);
    return o;
}

Outcome calcPoisson(Event event, const std::string& kText, const std::string& yText, char dec) {
    long long y = 0;
    long double k = 0;
    const Reading kr = readReal(kText, k);
    if (kr == Reading::OutOfRange) return outOfRange(kText);
    if (!parseInteger(yText, y) || kr != Reading::Number) return refused("Valores incorretos de k e/ou y!");
    Outcome o;
    bool stop = false;
    if (y < 0) { o.messages.push_back("Respeite a condição: y > 0 "); stop = true; }
    if (k <= 0) { o.messages.push_back("Condição: K > 0"); stop = true; }
    if (stop) return o;
    const auto yy = static_cast<long double>(y);
    const precise::Value r = eventProbability(
        event, [&] { return precise::poissonEqual(yy, k); }, [&] { return precise::poissonGreater(yy, k); },
        [&] { return precise::poissonAtMost(yy, k); });
    if (std::isnan(r.value)) return refused(kNotComputable);
    o.computed = true;
    o.result = generalProbability(r, dec);
    addLine(o.report, kRule);
    addLine(o.report, "Número de sucessos: " + fmtInt(y, 7));
    addLine(o.report, "Parâmetro da Poisson (K): " + shownDigits(k, 14, kEchoDigits, '.'));
    addLine(o.report, eventText(event, false) + fmtInt(y, 7) + ") = " +
                          fixedDigits(clampProbability(r.value), 14, fixedDigitsDecided(r, 14, true), '.'));
    addLine(o.report, kRule);
    return o;
}

Outcome poissonTable(const std::string& kText, char /*dec: a table is report text*/) {
    long double k = 0;
    const Reading kr = readReal(kText, k);
    if (kr == Reading::OutOfRange) return outOfRange(kText);
    if (kr != Reading::Number) return refused("Valor incorreto de k!");
    if (k <= 0) return refused("Condição: K > 0");
    if (k > kMaxPoissonTableMean)
        return refused("Média da Poisson acima do limite de " +
                       std::to_string(static_cast<long>(kMaxPoissonTableMean)) + " para a tabela.");
    Outcome o;
    o.computed = true;
    std::string& b = o.report;
    addLine(b, kRule);
    addLine(b, "Média (k) da Poisson: " + std::string(" ") + fixedDigits(k, 18, kEchoDigits, '.'));
    addLine(b, kRule);
    addLine(b, "      y            P(Y = y)          P(Y <= y)");
    addLine(b, kRule);
    auto pmf = [&](long long y) { return precise::poissonEqual(static_cast<long double>(y), k); };
    auto cdf = [&](long long y) { return precise::poissonAtMost(static_cast<long double>(y), k); };
    tableRows(b, firstListed(static_cast<long long>(std::floor(k)), pmf), LLONG_MAX, k, 18, '.', pmf, cdf);
    addLine(b, kRule);
    addLine(b, kTableNote);
    return o;
}

} // namespace quorel::calc
