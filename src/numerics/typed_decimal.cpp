#include "numerics/typed_decimal.h"

#include "numerics/report_format.h"

#include <boost/multiprecision/cpp_dec_float.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

namespace quorel {

namespace {

using Decimal = boost::multiprecision::cpp_dec_float_100;

// A typed number as text of the decimal arithmetic: blanks trimmed, ',' read as '.'.
std::string decimalText(const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return "0";
    std::string t = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    for (char& c : t)
        if (c == ',') c = '.';
    return t;
}

// A decimal number rounded once to a long double.
long double rounded(const Decimal& d) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return strtold_l(d.str(40, std::ios_base::scientific).c_str(), nullptr, cLocale);
}

// A decimal number as digits and a power of ten: value = (-1)^negative digits 10^exponent, the
// digits without leading zeros (none for zero).
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    long long exponent = 0;

    // The power of ten of the leading digit (of a number that is not zero).
    long long lead() const { return exponent + static_cast<long long>(digits.size()) - 1; }
};

// The digits of a text parseTyped reads (blanks trimmed, ',' read as '.').
DecimalDigits splitDecimal(const std::string& typed) {
    const std::string t = decimalText(typed);
    DecimalDigits d;
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') d.negative = t[i++] == '-';
    long long fraction = 0;
    bool afterMark = false;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.') {
            afterMark = true;
            continue;
        }
        d.digits += t[i];
        if (afterMark) ++fraction;
    }
    // The exponent, saturated far beyond any number a long double holds.
    long long e = 0;
    if (i < t.size()) {
        ++i;
        const bool minus = t[i] == '-';
        if (t[i] == '+' || t[i] == '-') ++i;
        for (; i < t.size(); ++i) e = std::min(e * 10 + (t[i] - '0'), 1'000'000'000LL);
        if (minus) e = -e;
    }
    d.exponent = e - fraction;
    d.digits.erase(0, std::min(d.digits.find_first_not_of('0'), d.digits.size()));
    return d;
}

// d rounded to a multiple of 10^place, half to even.
void roundAt(DecimalDigits& d, long long place) {
    if (d.digits.empty() || place <= d.exponent) return;
    const long long drop = place - d.exponent;   // digits to drop, at least 1
    const long long size = static_cast<long long>(d.digits.size());
    std::string kept = drop >= size ? std::string() : d.digits.substr(0, static_cast<std::size_t>(size - drop));
    const std::string rest = drop > size ? std::string(static_cast<std::size_t>(std::min(drop - size, 1LL)), '0') + d.digits
                                         : d.digits.substr(static_cast<std::size_t>(size - drop));
    // Compare the dropped digits with one half of a unit of the place kept.
    const char first = rest[0];
    const bool beyondHalf = first > '5' || (first == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
    const bool tie = first == '5' && !beyondHalf;
    const bool odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    d.exponent = place;
    if (beyondHalf || (tie && odd)) {
        // Add one unit at the last kept digit.
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) kept[static_cast<std::size_t>(i)] = '0';
        if (i >= 0) ++kept[static_cast<std::size_t>(i)];
        else kept.insert(kept.begin(), '1');
    }
    kept.erase(0, std::min(kept.find_first_not_of('0'), kept.size()));
    d.digits = kept;
}

} // namespace

std::string typedRounded(const std::string& text, int decimals, int significant) {
    long double parsed = 0;
    if (!parseTyped(text, parsed)) return {};
    DecimalDigits d = splitDecimal(text);
    decimals = std::max(decimals, 0);
    significant = std::max(significant, 1);
    if (!d.digits.empty()) {
        const long long lead = d.lead();
        roundAt(d, std::max<long long>(-decimals, lead - significant + 1));
    }
    const std::string sign = d.negative ? "-" : "";
    if (!d.digits.empty() && d.lead() >= 301) {
        // Scientific: the mantissa without trailing zeros, the exponent with its sign.
        std::string m = d.digits.substr(0, d.digits.find_last_not_of('0') + 1);
        if (m.size() > 1) m.insert(1, ".");
        return sign + m + "E+" + std::to_string(d.lead());
    }
    // Fixed: the digit of every place from the larger of 10^0 and the leading digit down to 10^-decimals.
    auto digitAt = [&](long long place) {
        const long long i = static_cast<long long>(d.digits.size()) - 1 - (place - d.exponent);
        return !d.digits.empty() && i >= 0 && i < static_cast<long long>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
    };
    std::string out = sign;
    for (long long place = d.digits.empty() ? 0 : std::max(0LL, d.lead()); place >= 0; --place) out += digitAt(place);
    if (decimals > 0) {
        out += '.';
        for (long long place = -1; place >= -decimals; --place) out += digitAt(place);
    }
    return out;
}

long double typedDifference(const std::string& a, const std::string& b, const std::string& c) {
    return rounded(Decimal(decimalText(a)) - Decimal(decimalText(b)) - Decimal(decimalText(c)));
}

long double typedRest(const std::string& text, long double value) {
    // The long double exactly (its 64 bits take far fewer than the decimal type's 100 digits at
    // the sizes where the rest matters), then what the typed digits hold beyond it.
    return rounded(Decimal(decimalText(text)) - Decimal(value));
}

// Decisions on stored numbers as the decimals they stand for.

namespace {

using detalhe::inteiroMaisProximo;
using detalhe::kCasasDupla;
using detalhe::kLimiteDupla;
using detalhe::kPotenciaDupla;
constexpr int kCasasLonga = 27;   // 10^27 is the largest a long double holds exactly

template <class T, std::size_t N> constexpr std::array<T, N> potencias() {
    std::array<T, N> p{};
    T v = 1;
    for (auto& x : p) {
        x = v;
        v *= 10;
    }
    return p;
}
constexpr auto kPotencia = potencias<long double, kCasasLonga + 1>();

// The nearest whole number, halves to even, of |v| < 2^62: adding 1.5 * 2^63 leaves no bit below
// the units (inteiroMaisProximo of a double, below 2^51, in the header).
inline long double inteiroMaisProximo(long double v) { return (v + 0x1.8p63L) - 0x1.8p63L; }

// The most units a long double may hold on a grid (kLimiteDupla for a double, in the header).
constexpr long double kLimiteLonga = 0x1p61L;

// The nearest whole number of units 10^-casas to x, when it reads back as x and lies below the
// bound: it is then x's shortest decimal padded to casas decimals, exactly.
std::optional<std::int64_t> unidadesDe(long double x, int casas) {
    const double d = static_cast<double>(x);
    if (static_cast<long double>(d) == x) {
        if (casas > kCasasDupla) return std::nullopt;
        const double p = kPotenciaDupla[static_cast<std::size_t>(casas)];
        const double escalado = d * p;
        if (!(std::fabs(escalado) < kLimiteDupla)) return std::nullopt;
        const double w = inteiroMaisProximo(escalado);
        // w * 10^-casas rounded to the nearest double: one correctly rounded division.
        if (w / p != d) return std::nullopt;
        return static_cast<std::int64_t>(w);
    }
    if (casas > kCasasLonga) return std::nullopt;
    const long double p = kPotencia[static_cast<std::size_t>(casas)];
    const long double escalado = x * p;
    if (!(std::fabs(escalado) < kLimiteLonga)) return std::nullopt;
    const long double w = inteiroMaisProximo(escalado);
    if (w / p != x) return std::nullopt;
    return static_cast<std::int64_t>(w);
}

Racional potencia10(int e) {
    Inteiro p = 1;
    for (int i = 0; i < (e < 0 ? -e : e); ++i) p *= 10;
    return e < 0 ? Racional(Inteiro(1), p) : Racional(p);
}

} // namespace

namespace {

// The decimal typed of x as its digits (with their sign) times 10^expoente: at most 21
// significant digits (those of a long double), which a whole number of 128 bits holds.
struct Digitos {
    __int128 digitos = 0;
    int expoente = 0;
};
Digitos digitosDe(long double x) {
    Digitos d;
    if (!std::isfinite(x)) return d;
    char buf[64];
    const auto fim = (eDupla(x) ? std::to_chars(buf, buf + sizeof buf, static_cast<double>(x)) : std::to_chars(buf, buf + sizeof buf, x)).ptr;
    // Digits with an optional sign, point and exponent.
    bool negativo = false, depoisDoPonto = false;
    for (const char* c = buf; c < fim; ++c) {
        if (*c == '-') negativo = true;
        else if (*c == '.') depoisDoPonto = true;
        else if (*c >= '0' && *c <= '9') {
            d.digitos = d.digitos * 10 + (*c - '0');
            if (depoisDoPonto) --d.expoente;
        } else if (*c == 'e' || *c == 'E') {
            d.expoente += std::atoi(c + 1);
            break;
        }
    }
    if (negativo) d.digitos = -d.digitos;
    return d;
}

} // namespace

Inteiro inteiroDe(__int128 v) {
    const bool negativo = v < 0;
    const auto u = static_cast<unsigned __int128>(negativo ? -v : v);
    Inteiro r = static_cast<std::uint64_t>(u >> 64);
    r <<= 64;
    r += static_cast<std::uint64_t>(u);
    return negativo ? Inteiro(-r) : r;
}

Racional racionalDigitado(long double x) {
    const Digitos d = digitosDe(x);
    return Racional(inteiroDe(d.digitos)) * potencia10(d.expoente);
}

std::vector<Inteiro> unidadesComuns(const long double* x, std::size_t n, int& casas) {
    std::vector<Digitos> d(n);
    casas = 0;
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = digitosDe(x[i]);
        casas = std::max(casas, -d[i].expoente);
    }
    // Each value's digits times the power of ten that takes it to the common unit (the powers
    // formed once).
    std::vector<Inteiro> potencias(1, Inteiro(1));
    std::vector<Inteiro> u(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto e = static_cast<std::size_t>(d[i].expoente + casas);
        while (potencias.size() <= e) potencias.push_back(potencias.back() * 10);
        u[i] = inteiroDe(d[i].digitos) * potencias[e];
    }
    return u;
}

void GradeDecimal::inclui(long double x) {
    if (!valida_) return;
    // The common case first: a double already held as the unit stands.
    const double d = static_cast<double>(x);
    if (static_cast<long double>(d) == x && casas_ <= kCasasDupla) {
        const double p = kPotenciaDupla[static_cast<std::size_t>(casas_)];
        const double escalado = d * p;
        if (std::fabs(escalado) < kLimiteDupla && inteiroMaisProximo(escalado) / p == d) {
            if (std::fabs(d) > maiorDupla_) maiorDupla_ = std::fabs(d);
            return;
        }
    }
    if (!std::isfinite(x)) {
        valida_ = false;
        return;
    }
    // The unit only shrinks: a number held with casas decimals is held with more (its decimal
    // padded with zeros) as long as it stays below the bound, which the largest numbers included
    // tell.
    const int antes = casas_;
    while (!unidadesDe(x, casas_)) {
        if (++casas_ > kCasasLonga) {
            valida_ = false;
            return;
        }
    }
    long double& maior = eDupla(x) ? maiorDupla_ : maiorLonga_;
    if (std::fabs(x) > maior) maior = std::fabs(x);
    if (casas_ != antes) {
        const long double p = kPotencia[static_cast<std::size_t>(casas_)];
        if ((maiorDupla_ >= 0 && (casas_ > kCasasDupla || !(maiorDupla_ * p < kLimiteDupla))) ||
            (maiorLonga_ >= 0 && !(maiorLonga_ * p < kLimiteLonga)))
            valida_ = false;
    }
}

long double GradeDecimal::porUnidade() const { return kPotencia[static_cast<std::size_t>(casas_)]; }

std::int64_t GradeDecimal::unidades(long double x) const {
    const double d = static_cast<double>(x);
    if (static_cast<long double>(d) == x) return static_cast<std::int64_t>(inteiroMaisProximo(d * kPotenciaDupla[static_cast<std::size_t>(casas_)]));
    return static_cast<std::int64_t>(inteiroMaisProximo(x * kPotencia[static_cast<std::size_t>(casas_)]));
}

std::optional<long double> inteiroDentro(long double s, long double erro) {
    if (!std::isfinite(s) || !(erro >= 0)) return std::nullopt;
    const long double w = std::nearbyint(s);
    // The whole number stood for lies within erro of s; it is w when no other one does. The
    // difference s - w and the rounding of w itself (beyond 2^64) count as well.
    const long double resto = std::fabs(s - w) + std::fabs(w) * kArredondamento;
    if (resto + erro >= 0.5L || resto > erro + std::fabs(w) * kArredondamento) return std::nullopt;
    return w;
}

int comparaDigitados(long double a, long double b) {
    return comparaComFolga(a, erroRepresentacao(a), b, erroRepresentacao(b), [&] {
        // In units of the two numbers' grid when they have one, in fractions otherwise.
        GradeDecimal g;
        g.inclui(a);
        g.inclui(b);
        if (g.valida()) {
            const std::int64_t x = g.unidades(a), y = g.unidades(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const Racional x = racionalDigitado(a), y = racionalDigitado(b);
        return x < y ? -1 : x > y ? 1 : 0;
    });
}

int comparaDistanciasDigitadas(long double a, long double b, long double m) {
    const long double da = std::fabs(a - m), db = std::fabs(b - m);
    // Each distance within the distances of its two numbers from their decimals, and its rounding.
    const long double fm = erroRepresentacao(m);
    return comparaComFolga(da, erroRepresentacao(a) + fm + da * kArredondamento, db, erroRepresentacao(b) + fm + db * kArredondamento, [&] {
        GradeDecimal g;
        g.inclui(a);
        g.inclui(b);
        g.inclui(m);
        if (g.valida()) {
            const std::int64_t u = g.unidades(m), x = std::llabs(g.unidades(a) - u), y = std::llabs(g.unidades(b) - u);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const Racional r = racionalDigitado(m);
        const Racional x = abs(racionalDigitado(a) - r), y = abs(racionalDigitado(b) - r);
        return x < y ? -1 : x > y ? 1 : 0;
    });
}

int comparaRazoes(const Inteiro& a, const Inteiro& b, const Inteiro& c, const Inteiro& d) {
    // Each ratio as a class (0, finite positive, infinite) and, when finite, its value.
    const auto classe = [](const Inteiro& x, const Inteiro& y) { return x == 0 ? 0 : y == 0 ? 2 : 1; };
    const int ca = classe(a, b), cc = classe(c, d);
    if (ca != cc || ca != 1) return ca < cc ? -1 : ca > cc ? 1 : 0;
    const Inteiro esquerda = a * d, direita = c * b;
    return esquerda < direita ? -1 : esquerda > direita ? 1 : 0;
}

ClassesIguais::ClassesIguais(long double minimo, long double maximo, int k) : k_(k), minimo_(minimo), maximo_(maximo) {
    if (k_ <= 1 || !(maximo > minimo)) {
        k_ = 1;
        return;
    }
    // The limit that opens class i (from 1): minimo + (i - 1/2) c.
    const long double c = (maximo - minimo) / (k_ - 1);
    limites_.resize(static_cast<std::size_t>(k_ - 1));
    for (int i = 1; i < k_; ++i) limites_[static_cast<std::size_t>(i - 1)] = minimo + (i - 0.5L) * c;
    // How far a value may lie from a limit computed so and still be on the limit for the decimals
    // typed: each of the value, minimo and maximo within half an ulp of its decimal (the limits
    // lie between minimo and maximo), and the roundings of the limit.
    banda_ = std::fmax(std::fabs(minimo), std::fabs(maximo)) * (4 * kRepresentacaoDupla + 16 * kArredondamento);
    // Numbers so far from zero that the band reaches across a good part of a class (beyond 15
    // significant digits): every value from its decimals.
    sempreExata_ = !(banda_ < c / 4);
    extremos_.inclui(minimo);
    extremos_.inclui(maximo);
}

int ClassesIguais::classeExata(long double x) const {
    // The whole part of the position of the decimals typed: in units of their common grid,
    // 2(X - Xmin)(k - 1) + (Xmax - Xmin) over 2(Xmax - Xmin); in fractions when they have none.
    std::int64_t c = 0;
    GradeDecimal g = extremos_;
    g.inclui(x);
    if (g.valida()) {
        const std::int64_t xMin = g.unidades(minimo_), amplitude = g.unidades(maximo_) - xMin;
        const __int128 num = static_cast<__int128>(g.unidades(x) - xMin) * (2 * (k_ - 1)) + amplitude;
        c = static_cast<std::int64_t>(num / (static_cast<__int128>(2) * amplitude));
    } else {
        const Racional amplitude = racionalDigitado(maximo_) - racionalDigitado(minimo_);
        const Racional posicao = (racionalDigitado(x) - racionalDigitado(minimo_)) * (k_ - 1) / amplitude + Racional(1, 2);
        c = static_cast<std::int64_t>(Inteiro(numerator(posicao) / denominator(posicao)));
    }
    return static_cast<int>(c < 0 ? 0 : c >= k_ ? k_ - 1 : c);
}

} // namespace quorel
