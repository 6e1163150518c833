#pragma once
// Decisions on numbers as the user typed them.
//
// A number typed into the data table, a file or a dialog is kept as the binary number nearest to
// it: 6.1 is held as 6.09999999999999964..., 0.3 as 0.29999999999999998... Arithmetic on the
// binary numbers drifts from arithmetic on the decimals by up to half a unit in the last place of
// each, so wherever a decision hangs on equality (two cuts of Scott-Knott with the same sum of
// squares, a resample statistic equal to the observed one, a value on a class limit, two equal
// differences in a rank test) it is taken here on the decimals typed, which are what the user
// checks by hand: values equal as typed are equal, values that differ as typed are never merged.
//
// The decimal a stored number stands for is the shortest decimal that reads back as it (what
// std::to_chars writes); it is the decimal typed whenever that had at most 15 significant digits.
// A long double that a double holds exactly is read as that double (the data table holds
// doubles); any other as a long double (numbers typed into dialogs are read as long doubles).
//
// Two tools serve the decisions:
// - GradeDecimal: a unit 10^-casas in which every number of a set is a whole number, its typed
//   decimal exactly, small enough that sums and differences of the whole numbers are exact in
//   binary. A computation on them rounds only at the scale of the quantities it forms, so its
//   ties can be told from its differences by the rounding alone.
// - Racional: exact fractions, for the rare comparison whose two sides lie within their rounding
//   of each other (comparaComFolga), and for numbers on no common grid (racionalDigitado).
//
// Texts typed into the calculators are also taken as their decimal digits before any rounding to
// binary (typedDifference, typedRest): a difference of two numbers far from zero
// (1000000000000000.1 - 1e15) keeps the digits that rounding each of them to a long double first
// would lose. The texts are those parseTyped accepts ('.' or ',' as the decimal mark, optional
// sign and exponent, surrounding blanks).
#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorel {

// a - b - c for three typed reals (an empty or blank c is 0), formed on their decimal digits and
// rounded once: 1000000000000000.1 - 1e15 is 0.1, though no long double holds the first of them.
long double typedDifference(const std::string& a, const std::string& b, const std::string& c = "0");

// What the decimal digits of a typed real hold beyond `rounded`, the long double it was read as,
// rounded once: 1000000000000000.1 read as 1e15 + 0.0999756 leaves 0.0000244.
long double typedRest(const std::string& text, long double rounded);

// A typed real written as reports and dialogs write numbers, rounded once from its decimal digits
// (half to even) to `decimals` decimals and at most `significant` significant digits, the places
// beyond written as zeros: fixed notation ("0.62914480588994" for 0.6291448058899450 with 14
// decimals, where the long double read, a little above the tie, would print ...995), or from 1e301
// on scientific notation as fmtGeneral writes it ("1.5E+310"). '.' as the decimal mark; empty when
// the text is not a number parseTyped reads.
std::string typedRounded(const std::string& text, int decimals, int significant);

using Racional = boost::multiprecision::cpp_rational;
using Inteiro = boost::multiprecision::cpp_int;

// The largest relative rounding of one long double operation (half an ulp).
inline constexpr long double kArredondamento = 0x1p-64L;
// The largest relative distance of a typed decimal from the double nearest it (half an ulp).
inline constexpr long double kRepresentacaoDupla = 0x1p-53L;

// Whether x is read as a double (a number of the data table) rather than a long double.
inline bool eDupla(long double x) { return static_cast<long double>(static_cast<double>(x)) == x; }

// The shortest decimal that reads back as x (a double when eDupla(x)), as std::to_chars writes it,
// as an exact fraction.
Racional racionalDigitado(long double x);

// How far from the decimal it stands for a stored number may lie: half a unit in its last place.
inline long double erroRepresentacao(long double x) {
    return std::fabs(x) * (eDupla(x) ? kRepresentacaoDupla : kArredondamento);
}

// A unit 10^-casas in which every number included is a whole number of units, its typed decimal
// exactly, of at most 2^51 units (a double) or 2^61 (a long double): the smallest such unit, so
// that sums of millions of them stay exact in a long double. The grid is invalid once a number
// cannot be held with the others (more than about 15 significant digits across the set).
namespace detalhe {
// The nearest whole number, halves to even, of |v| < 2^51: adding 1.5 * 2^52 leaves no bit below
// the units.
inline double inteiroMaisProximo(double v) { return (v + 0x1.8p52) - 0x1.8p52; }
// The most units a double may hold on a grid: below it, half an ulp of the number is less than a
// quarter of the unit, so no other multiple of the unit reads back as it, and with the rounding of
// x * 10^casas the product still lies within half a unit of the right whole number.
inline constexpr double kLimiteDupla = 0x1p51;
inline constexpr int kCasasDupla = 22;   // 10^22 is the largest power of ten a double holds exactly
inline constexpr double kPotenciaDupla[kCasasDupla + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
} // namespace detalhe

class GradeDecimal {
public:
    // Makes the unit small enough for x too, or the grid invalid.
    void inclui(long double x);
    // The same for a number of the data table; inline, for passes over whole columns: a number
    // the unit already holds changes nothing but the largest magnitude.
    void inclui(double d) {
        if (!valida_) return;
        if (casas_ <= detalhe::kCasasDupla) {
            const double p = detalhe::kPotenciaDupla[casas_];
            const double escalado = d * p;
            // w * 10^-casas rounded to the nearest double (one correctly rounded division) is d.
            if (std::fabs(escalado) < detalhe::kLimiteDupla && detalhe::inteiroMaisProximo(escalado) / p == d) {
                if (std::fabs(d) > maiorDupla_) maiorDupla_ = std::fabs(d);
                return;
            }
        }
        inclui(static_cast<long double>(d));
    }
    template <class It> void incluiTodos(It primeiro, It ultimo) {
        for (; primeiro != ultimo && valida_; ++primeiro) inclui(*primeiro);
    }
    bool valida() const { return valida_; }
    int casas() const { return casas_; }
    // 10^casas, exact.
    long double porUnidade() const;
    // x in units; x must be held by the grid (included, or tested with contem).
    std::int64_t unidades(long double x) const;

private:
    int casas_ = 0;
    bool valida_ = true;
    // The largest magnitudes included, read as doubles and as long doubles: a finer unit must
    // still hold them.
    long double maiorDupla_ = -1, maiorLonga_ = -1;
};

// A whole number of 128 bits as an Inteiro.
Inteiro inteiroDe(__int128 v);

// The decimals typed of x[0..n-1] as whole numbers of one unit 10^-casas (the unit of the value
// with most decimal places), exactly, whatever their number of digits: the exact side of
// computations on numbers that may have no common grid.
std::vector<Inteiro> unidadesComuns(const long double* x, std::size_t n, int& casas);

// The whole number a computed value s stands for when s lies within erro of it: nearest to s,
// provided erro (with s's own distance to it) leaves no other whole number possible.
std::optional<long double> inteiroDentro(long double s, long double erro);

// Sign of a - b (-1, 0 or 1) for two computed values that lie within folgaA and folgaB of the
// exact values they stand for: the computed values decide when they lie farther apart than that
// (an infinite one against a finite one included); otherwise exato() gives the sign of the exact
// difference.
template <class Exato> int comparaComFolga(long double a, long double folgaA, long double b, long double folgaB, Exato&& exato) {
    const long double folga = folgaA + folgaB;
    if (std::isinf(a) || std::isinf(b)) {
        if (a == b) return exato();
        return a > b ? 1 : -1;
    }
    // The subtraction's own rounding counts too.
    const long double d = a - b, margem = folga + std::fabs(d) * (4 * kArredondamento);
    if (d > margem) return 1;
    if (d < -margem) return -1;
    return exato();
}

// Sign of a - b for the decimals typed.
int comparaDigitados(long double a, long double b);
// Sign of |a - m| - |b - m| for the decimals typed: which of a and b lies farther from m.
int comparaDistanciasDigitadas(long double a, long double b, long double m);

// Sign of a/b - c/d for ratios of non-negative whole numbers, with the conventions of the
// studentized statistics: x/0 is infinite for x > 0, and 0/0 is 0.
int comparaRazoes(const Inteiro& a, const Inteiro& b, const Inteiro& c, const Inteiro& d);

// Equal-width classes, each closed on the left: k classes of width c = (maximo - minimo)/(k - 1),
// the first starting at minimo - c/2, so that the mid points run from the minimum to the maximum.
// A value's class is the whole part of its position (x - minimo)/c + 1/2 taken on the decimals
// typed: a value exactly on a limit belongs to the class that limit opens. The class is found
// among limits computed from the stored numbers; only for a value within their distance from the
// decimals (a tiny band around each limit) are the decimals of x, minimo and maximo consulted, in
// whole units of their common grid (exact fractions when they have none). With one class (or
// minimo = maximo) every value is in it.
class ClassesIguais {
public:
    ClassesIguais(long double minimo, long double maximo, int k);
    // The class from 0 (at most k - 1) of x, minimo <= x <= maximo.
    int classe(long double x) const {
        if (k_ == 1) return 0;
        if (sempreExata_) return classeExata(x);
        const auto acima = std::upper_bound(limites_.begin(), limites_.end(), x);
        const bool pertoDeBaixo = acima != limites_.begin() && x - *(acima - 1) <= banda_;
        const bool pertoDeCima = acima != limites_.end() && *acima - x <= banda_;
        if (pertoDeBaixo || pertoDeCima) return classeExata(x);
        return static_cast<int>(acima - limites_.begin());
    }

private:
    int classeExata(long double x) const;

    int k_ = 1;
    bool sempreExata_ = false;
    long double minimo_ = 0, maximo_ = 0;
    std::vector<long double> limites_;   // [i - 1]: the lower limit of class i (from 0), computed
    long double banda_ = 0;              // how far from a computed limit a value may lie and be on it
    GradeDecimal extremos_;   // the grid of minimo and maximo
};

} // namespace quorel
