// Numbers read as the decimals typed: the common decimal grid, the exact fractions of the decimals,
// and the equal-width classes decided on them. References come from the decimals the tests type
// (whole numbers of units, built digit by digit) and from std::to_chars, never from the grid itself.
#include "numerics/typed_decimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace quorel;

namespace {

// The decimal w * 10^-casas as the user types it.
std::string texto(long long w, int casas) {
    std::string s = std::to_string(w < 0 ? -w : w);
    if (casas > 0) {
        if (static_cast<int>(s.size()) <= casas) s.insert(0, static_cast<std::size_t>(casas + 1) - s.size(), '0');
        s.insert(s.size() - static_cast<std::size_t>(casas), ".");
    }
    return (w < 0 ? "-" : "") + s;
}
// The double the data table holds for it.
double digitado(long long w, int casas) { return std::strtod(texto(w, casas).c_str(), nullptr); }
// And the long double a dialog reads.
long double digitadoLongo(long long w, int casas) { return std::strtold(texto(w, casas).c_str(), nullptr); }

} // namespace

TEST(TypedDecimals, ShortestDecimalAsAFraction) {
    EXPECT_EQ(racionalDigitado(6.1), Racional(61, 10));
    EXPECT_EQ(racionalDigitado(6.1L), Racional(61, 10));   // a dialog's long double reads as typed too
    EXPECT_EQ(racionalDigitado(static_cast<long double>(0.1)), Racional(1, 10));   // a table's double widened
    EXPECT_EQ(racionalDigitado(-1000000000002.6), Racional(-10000000000026, 10));
    EXPECT_EQ(racionalDigitado(1e-9), Racional(1, 1000000000));
    EXPECT_EQ(racionalDigitado(2.5e20), Racional(Inteiro(250000000000000000) * 1000));
    EXPECT_EQ(racionalDigitado(0.30000000000000004), Racional(30000000000000004, Inteiro("100000000000000000")));
    EXPECT_EQ(racionalDigitado(0), Racional(0));
    // The common unit of numbers on no grid of a long double's digits.
    const long double x[] = {1e20L, 0.001L, -2.5L};
    int casas = 0;
    const std::vector<Inteiro> u = unidadesComuns(x, 3, casas);
    EXPECT_EQ(casas, 3);
    EXPECT_EQ(u, (std::vector<Inteiro>{Inteiro("100000000000000000000000"), 1, -2500}));
}

// Random decimals of 0 to 9 places at offsets up to 1e12, as doubles and as long doubles: the grid
// takes the most places any of them has, and each one's units are its decimal typed.
TEST(TypedDecimals, GridHoldsEveryDecimalTypedExactly) {
    std::mt19937_64 gen(38);
    for (int amostra = 0; amostra < 300; ++amostra) {
        const int casas = static_cast<int>(gen() % 10);
        const long long deslocamento = static_cast<long long>(gen() % 4 == 0 ? 0 : std::pow(10.0, static_cast<double>(gen() % 13)));
        const bool longo = gen() % 3 == 0;
        std::vector<long long> w;
        long long escala = 1;
        for (int i = 0; i < casas; ++i) escala *= 10;
        // The whole part's digits and the places together stay within 15 significant digits.
        const long long base = deslocamento <= 100000000000000LL / escala ? deslocamento * escala : 0;
        for (int i = 0; i < 20; ++i) w.push_back((gen() % 2 ? 1 : -1) * (base + static_cast<long long>(gen() % 100000)));
        GradeDecimal g;
        for (long long v : w) g.inclui(longo ? digitadoLongo(v, casas) : digitado(v, casas));
        ASSERT_TRUE(g.valida()) << casas << " " << base;
        // The grid's places are those of the value that needs most (trailing zeros dropped).
        int precisa = 0;
        for (long long v : w) {
            int c = casas;
            for (long long x = v; c > 0 && x % 10 == 0; x /= 10) --c;
            precisa = std::max(precisa, c);
        }
        EXPECT_EQ(g.casas(), precisa);
        long long fator = 1;
        for (int i = precisa; i < casas; ++i) fator *= 10;
        for (long long v : w) EXPECT_EQ(g.unidades(longo ? digitadoLongo(v, casas) : digitado(v, casas)) * fator, v) << texto(v, casas);
    }
}

// Random doubles: where the grid holds them, their units are the digits std::to_chars writes.
TEST(TypedDecimals, GridAgreesWithTheShortestDecimal) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(-1000, 1000);
    int validas = 0;
    for (int i = 0; i < 2000; ++i) {
        const double x = std::round(u(gen) * 1000) / 1000 + (i % 2 ? 1e6 : 0);
        GradeDecimal g;
        g.inclui(x);
        if (!g.valida()) continue;
        ++validas;
        long long potencia = 1;
        for (int c = 0; c < g.casas(); ++c) potencia *= 10;
        EXPECT_EQ(Racional(g.unidades(x), potencia), racionalDigitado(x)) << static_cast<double>(x);
    }
    EXPECT_GT(validas, 1900);
}

TEST(TypedDecimals, GridTooFineForItsLargestNumberIsInvalid) {
    GradeDecimal g;
    g.inclui(100000000000000.5);   // 15 digits: 10^15 + 5 tenths
    EXPECT_TRUE(g.valida());
    g.inclui(0.001);                // the unit 10^-3 would need 10^17 units for the first
    EXPECT_FALSE(g.valida());
    GradeDecimal h;
    h.inclui(0.001);
    h.inclui(100000000000000.5);
    EXPECT_FALSE(h.valida());
    GradeDecimal grande;
    grande.inclui(1e20);
    EXPECT_FALSE(grande.valida());
    GradeDecimal terco;
    terco.inclui(1.0 / 3);   // 0.3333333333333333: 16 places, 3.3e15 units, beyond 2^51
    EXPECT_FALSE(terco.valida());
    GradeDecimal bilionesimos;
    for (int i = 0; i < 30; ++i) bilionesimos.inclui(digitado(i * 3, 10));
    ASSERT_TRUE(bilionesimos.valida());
    EXPECT_EQ(bilionesimos.casas(), 10);
    EXPECT_EQ(bilionesimos.unidades(digitado(27, 10)), 27);
}

TEST(TypedDecimals, WholeNumberWithinAnError) {
    EXPECT_EQ(inteiroDentro(41.9999999L, 0.001L), 42.0L);
    EXPECT_EQ(inteiroDentro(-7.0000001L, 1e-6L), -7.0L);
    EXPECT_FALSE(inteiroDentro(41.6L, 0.01L));    // no whole number within the error
    EXPECT_FALSE(inteiroDentro(42.2L, 0.4L));     // 42 within it, but so could another be
    EXPECT_FALSE(inteiroDentro(42, 0.5L));
}

TEST(TypedDecimals, ComparisonWithinTheErrorsTurnsExact) {
    int chamadas = 0;
    const auto exato = [&] { ++chamadas; return 0; };
    EXPECT_EQ(comparaComFolga(1.0L, 1e-10L, 0.9L, 1e-10L, exato), 1);
    EXPECT_EQ(comparaComFolga(0.9L, 1e-10L, 1.0L, 1e-10L, exato), -1);
    EXPECT_EQ(chamadas, 0);
    EXPECT_EQ(comparaComFolga(1.0L, 1e-10L, 1.0L + 1e-11L, 0, exato), 0);
    EXPECT_EQ(chamadas, 1);
    const long double inf = INFINITY;
    EXPECT_EQ(comparaComFolga(inf, 0, 1e300L, 1e290L, exato), 1);
    EXPECT_EQ(comparaComFolga(inf, 0, inf, 0, exato), 0);
    EXPECT_EQ(chamadas, 2);

    // Ratios: x/0 infinite, 0/0 zero.
    EXPECT_EQ(comparaRazoes(1, 3, 2, 6), 0);
    EXPECT_EQ(comparaRazoes(1, 3, 1, 4), 1);
    EXPECT_EQ(comparaRazoes(1, 0, 1000, 1), 1);
    EXPECT_EQ(comparaRazoes(0, 0, 0, 5), 0);
    EXPECT_EQ(comparaRazoes(0, 0, 1, 5), -1);
    EXPECT_EQ(comparaRazoes(2, 0, 5, 0), 0);
}

// The typed sample 5.8 5.2 6.1 5.9 6.4 5.5 6.0 5.7 in three classes of width 0.6 from 4.9: limits
// 4.9, 5.5, 6.1, 6.7, each closed on the left, so 5.5 opens the second class and 6.1 the third.
// The doubles of 6.1 and of 5.2 + 1.5 * 0.6 lie on either side of each other; the decimals are
// equal.
TEST(TypedDecimals, ValuesOnAClassLimitOpenIt) {
    for (const bool longo : {false, true}) {
        const std::vector<long long> w = {58, 52, 61, 59, 64, 55, 60, 57};
        std::vector<long double> x;
        for (long long v : w) x.push_back(longo ? digitadoLongo(v, 1) : digitado(v, 1));
        const ClassesIguais classes(*std::min_element(x.begin(), x.end()), *std::max_element(x.begin(), x.end()), 3);
        std::vector<int> contagem(3, 0);
        for (long double v : x) ++contagem[static_cast<std::size_t>(classes.classe(v))];
        EXPECT_EQ(contagem, (std::vector<int>{1, 5, 2})) << longo;
    }
}

// Numbers too large for a grid of whole units (beyond 2^51): from 0 to 4503599627370500 in three
// classes the second limit is 1125899906842625, which opens the second class; the numbers a unit
// either side fall on either side of it (decided on the decimals as fractions).
TEST(TypedDecimals, ClassesOffAnyGridAreDecidedOnTheDecimals) {
    GradeDecimal g;
    g.inclui(4503599627370500.0);
    ASSERT_FALSE(g.valida());
    const ClassesIguais classes(0, 4503599627370500.0, 3);
    EXPECT_EQ(classes.classe(1125899906842624.0), 0);
    EXPECT_EQ(classes.classe(1125899906842625.0), 1);
    EXPECT_EQ(classes.classe(1125899906842626.0), 1);
    EXPECT_EQ(classes.classe(3377699720527874.0), 1);
    EXPECT_EQ(classes.classe(3377699720527875.0), 2);
    EXPECT_EQ(classes.classe(4503599627370500.0), 2);
}

// 200 random samples of decimals with 1 to 3 places at offsets up to 1e9, in 2 to 12 classes: every
// value's class is the whole part of its exact position 2(w - wmin)(k - 1) + (wmax - wmin) over
// 2(wmax - wmin), in the whole numbers the sample was typed from. Samples are drawn on a coarse
// step so that many values fall exactly on limits.
TEST(TypedDecimals, ClassesOfRandomDecimalSamplesAreTheExactOnes) {
    std::mt19937_64 gen(2024);
    long long naLimite = 0;
    for (int amostra = 0; amostra < 200; ++amostra) {
        const int casas = 1 + static_cast<int>(gen() % 3);
        long long escala = 1;
        for (int i = 0; i < casas; ++i) escala *= 10;
        const long long deslocamento = static_cast<long long>(std::pow(10.0, static_cast<double>(gen() % 10))) * escala;
        const int k = 2 + static_cast<int>(gen() % 11);
        const long long passo = 1 + static_cast<long long>(gen() % 7);
        const long long sinal = gen() % 5 == 0 ? -1 : 1;
        std::vector<long long> w;
        const int n = 5 + static_cast<int>(gen() % 60);
        for (int i = 0; i < n; ++i) w.push_back(sinal * (deslocamento + passo * static_cast<long long>(gen() % 40)));
        const long long wMin = *std::min_element(w.begin(), w.end()), wMax = *std::max_element(w.begin(), w.end());
        if (wMin == wMax) continue;
        const ClassesIguais classes(digitado(wMin, casas), digitado(wMax, casas), k);
        for (std::size_t i = 0; i < w.size(); ++i) {
            const long long num = 2 * (w[i] - wMin) * (k - 1) + (wMax - wMin), den = 2 * (wMax - wMin);
            naLimite += num % den == 0;
            const long long esperada = std::min<long long>(num / den, k - 1);
            EXPECT_EQ(classes.classe(digitado(w[i], casas)), esperada) << texto(w[i], casas) << " k " << k;
        }
    }
    EXPECT_GT(naLimite, 50);   // the samples put many values exactly on a limit
}

// A typed real rounded once from its decimal digits, half to even: a tie typed in decimal stays a
// tie whichever side of it the long double read lies (0.6291448058899450 reads a little above,
// so printing the long double gives ...995). Expected texts: data/typed_rounded_oracle.py.
TEST(TypedDecimal, RoundedOnceFromTheDigitsTyped) {
    struct Case {
        std::string text;
        int decimals, significant;
        std::string want;
    };
    const Case cases[] = {
        {"0.6291448058899450", 14, 18, "0.62914480588994"},
        {"0,6291448058899550", 14, 18, "0.62914480588996"},
        {"0.62914480588994500001", 14, 18, "0.62914480588995"},
        {"0.62914480588994499999", 14, 18, "0.62914480588994"},
        {" \t-969000.0037 ", 14, 18, "-969000.00370000000000"},
        {"9.781e-05", 14, 18, "0.00009781000000"},
        {"3,93237E-5", 14, 18, "0.00003932370000"},
        {"2e15", 14, 18, "2000000000000000.00000000000000"},
        {"123456789012345678901", 14, 18, "123456789012345679000.00000000000000"},
        {"99999999999999999999.5", 14, 18, "100000000000000000000.00000000000000"},
        {"12345678901234567890e-5", 14, 18, "123456789012345.67900000000000"},
        {"0.99999999999999999999", 14, 18, "1.00000000000000"},
        {"0.999999999999994999", 14, 18, "0.99999999999999"},
        {"1e-4940", 14, 18, "0.00000000000000"},
        {"5e-15", 14, 18, "0.00000000000000"},
        {"1.5e-14", 14, 18, "0.00000000000002"},
        {"2.5e-14", 14, 18, "0.00000000000002"},
        {"-4e-15", 14, 18, "-0.00000000000000"},
        {"0", 14, 18, "0.00000000000000"},
        {"000.000", 14, 18, "0.00000000000000"},
        {".5", 0, 18, "0"},
        {"1.5", 0, 18, "2"},
        {"2.5", 0, 18, "2"},
        {"+5.", 2, 18, "5.00"},
        {"0.123456785", 8, 18, "0.12345678"},
        {"0.123456775", 8, 18, "0.12345678"},
        {"3.14159265358979323846", 18, 18, "3.141592653589793240"},
        {"0.123456725", 8, 18, "0.12345672"},
        {"10.00000000000000005", 18, 18, "10.000000000000000000"},
        {"1.5e310", 14, 18, "1.5E+310"},
        {"-2.25E+400", 14, 18, "-2.25E+400"},
        {"9.9999999999999999995e300", 14, 18, "1E+301"},
        {"1234567890123456789012345E+290", 14, 18, "1.23456789012345679E+314"},
        {"abc", 14, 18, ""},
        {"1,2.3", 14, 18, ""},
        {"1e", 14, 18, ""},
        {"", 14, 18, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typedRounded(c.text, c.decimals, c.significant), c.want) << '"' << c.text << "\" " << c.decimals;
}
