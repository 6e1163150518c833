#include "engines/descriptive/basic_statistics.h"

#include "engines/descriptive/descriptive_table_options.h"
#include "numerics/doubled_extended.h"
#include "numerics/gamma_poisson.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

namespace quorel::desc {

namespace {

// A sum with the rounding error of every addition kept aside (Knuth's two-sum): the result is the
// sum of the terms rounded once.
class CompensatedSum {
public:
    void add(long double v) {
        const long double t = s_ + v;
        const long double z = t - s_;
        c_ += (s_ - (t - z)) + (v - z);
        s_ = t;
    }
    void add(const CompensatedSum& other) {
        add(other.s_);
        add(other.c_);
    }
    long double value() const { return s_ + c_; }

private:
    long double s_ = 0, c_ = 0;
};

// A product kept as a fraction times a power of two, so that it never overflows.
struct ScaledProduct {
    long double fraction = 1;
    long long exponent = 0;
    void normalize() {
        int e = 0;
        fraction = std::frexp(fraction, &e);
        exponent += e;
    }
    void multiply(const ScaledProduct& other) {
        fraction *= other.fraction;
        exponent += other.exponent;
        normalize();
    }
};

// Values handled by one chunk of the work: every sum is made of chunks of this size, added in
// their order, whatever the number of cores.
constexpr std::size_t kChunk = std::size_t{1} << 17;

template <class T>
struct FirstPass {
    explicit FirstPass(T start) : lo(start), hi(start) {}
    T lo, hi;
    CompensatedSum sum, squares;
};

template <class T>
FirstPass<T> firstPass(std::span<const T> x) {
    FirstPass<T> r(x.front());
    for (const T value : x) {
        r.lo = std::min(r.lo, value);
        r.hi = std::max(r.hi, value);
        const long double v = value;
        r.sum.add(v);
        r.squares.add(v * v);
    }
    return r;
}

struct CentralSums {
    CompensatedSum d1, d2, d3, d4;
};

template <class T>
CentralSums centralSums(std::span<const T> x, long double mean) {
    CentralSums r;
    for (const T value : x) {
        const long double d = value - mean;
        const long double dd = d * d;
        r.d1.add(d);
        r.d2.add(dd);
        r.d3.add(dd * d);
        r.d4.add(dd * dd);
    }
    return r;
}

// For a positive sample, the sum of d/x and the product of x/m, d = x - m the deviation from the
// rounded mean m: the harmonic mean is m/(1 - mean of d/x) and the geometric mean m times the n-th
// root of the product of x/m, whatever m is, and formed so about the mean they keep the digits
// that data far from zero would lose in sums of 1/x and of ln x. (A pass of its own: with the
// central sums the floating-point registers would not hold them all.)
struct RatioSums {
    CompensatedSum relative;
    ScaledProduct ratios;
};

template <class T>
RatioSums ratioSums(std::span<const T> x, long double mean) {
    RatioSums r;
    // x/m as x times 1/m: the rounding of 1/m scales every ratio alike, and the n-th root of their
    // product by no more than that rounding.
    const long double inverseMean = 1 / mean;
    std::size_t i = 0;
    for (const T value : x) {
        r.relative.add((value - mean) / value);
        r.ratios.fraction *= value * inverseMean;
        // A ratio's exponent is at most about 2100 in size: four of them fit in a long double's.
        if ((++i & 3) == 0) r.ratios.normalize();
    }
    r.ratios.normalize();
    return r;
}

template <class T>
BasicStatistics statisticsOf(std::span<const T> x, Cores cores) {
    BasicStatistics s;
    const long long n = static_cast<long long>(x.size());
    s.n = n;
    if (n == 0) return s;
    const long double nn = static_cast<long double>(n);
    const std::size_t chunks = (x.size() + kChunk - 1) / kChunk;
    auto chunk = [&](std::size_t i) { return x.subspan(i * kChunk, std::min(kChunk, x.size() - i * kChunk)); };

    // First pass: extremes and sums.
    std::vector<FirstPass<T>> first(chunks, FirstPass<T>(x.front()));
    forEachChunkOn(cores, chunks, [&](std::size_t i) { first[i] = firstPass(chunk(i)); });
    FirstPass<T> all = first.front();
    for (std::size_t i = 1; i < chunks; ++i) {
        const FirstPass<T>& f = first[i];
        all.lo = std::min(all.lo, f.lo);
        all.hi = std::max(all.hi, f.hi);
        all.sum.add(f.sum);
        all.squares.add(f.squares);
    }
    s.minimo = all.lo;
    s.maximo = all.hi;
    s.amplitude = s.maximo - s.minimo;
    s.todos_positivos = s.minimo > 0;
    s.soma_total = all.sum.value();
    s.sq_nao_corrigida = all.squares.value();
    const long double mean = s.soma_total / nn;
    // The harmonic and geometric means exist only for positive samples. Where every value lies
    // within 2^-14 of the smallest one, they follow from the central sums (the series of ln(1 + r)
    // and r/(1 + r) in r = d/m, whose fifth terms are below the last digit); else each value adds
    // its own terms.
    const bool nearlyConstant = s.amplitude <= std::ldexp(static_cast<long double>(s.minimo), -14);
    const bool ratios = s.todos_positivos && !nearlyConstant;

    // Second pass: the sums of powers of the deviations from the mean. The mean is rounded: what
    // the deviations add up to, a = (sum of d)/n, moves them to the exact mean (a large variance
    // makes the third and fourth moments sensitive to the mean's last digit).
    std::vector<CentralSums> central(chunks);
    forEachChunkOn(cores, chunks, [&](std::size_t i) { central[i] = centralSums(chunk(i), mean); });
    CentralSums& c = central.front();
    for (std::size_t i = 1; i < chunks; ++i) {
        c.d1.add(central[i].d1);
        c.d2.add(central[i].d2);
        c.d3.add(central[i].d3);
        c.d4.add(central[i].d4);
    }
    RatioSums q;
    if (ratios) {
        std::vector<RatioSums> parts(chunks);
        forEachChunkOn(cores, chunks, [&](std::size_t i) { parts[i] = ratioSums(chunk(i), mean); });
        q = parts.front();
        for (std::size_t i = 1; i < chunks; ++i) {
            q.relative.add(parts[i].relative);
            q.ratios.multiply(parts[i].ratios);
        }
    }
    const long double a = c.d1.value() / nn, s2 = c.d2.value(), s3 = c.d3.value(), s4 = c.d4.value();
    // A sample of one value repeated has no spread, however its mean was rounded.
    const long double ss = s.amplitude == 0 ? 0 : std::max(0.0L, s2 - nn * a * a);
    const long double m3 = s.amplitude == 0 ? 0 : s3 - 3 * a * s2 + 2 * nn * a * a * a;
    const long double m4 = s.amplitude == 0 ? 0 : s4 - 4 * a * s3 + 6 * a * a * s2 - 3 * nn * a * a * a * a;
    s.media = mean;
    s.mediaResto = a;
    s.somaQuadrados = ss;
    s.variancia = ss;
    if (s.todos_positivos) {
        long double meanLog = 0, meanRelative = 0;   // of ln(x/m) and of d/x
        if (ratios) {
            meanLog = (std::log(q.ratios.fraction) + static_cast<long double>(q.ratios.exponent) * std::log(2.0L)) / nn;
            meanRelative = q.relative.value() / nn;
        } else {
            const long double r1 = c.d1.value() / mean / nn, r2 = s2 / (mean * mean) / nn,
                              r3 = s3 / (mean * mean * mean) / nn, r4 = s4 / (mean * mean * mean * mean) / nn;
            meanLog = r1 - r2 / 2 + r3 / 3 - r4 / 4;
            meanRelative = r1 - r2 + r3 - r4;
        }
        // Near the mean each is the mean plus a small correction, held apart from it (far from
        // zero the sum has more decimals than one long double); far from it (values over many
        // orders of size) the mean times the factor.
        const auto nearTheMean = [mean](long double correction, long double& value, long double& rest) {
            DoubledExtended v(mean);
            v += correction;
            value = v.hi;
            rest = v.lo;
        };
        if (std::fabs(meanRelative) < 0.5L)
            nearTheMean(mean * meanRelative / (1 - meanRelative), s.media_harmonica, s.mediaHarmonicaResto);
        else
            s.media_harmonica = mean / (1 - meanRelative);
        if (std::fabs(meanLog) < 0.5L)
            nearTheMean(mean * std::expm1(meanLog), s.media_geometrica, s.mediaGeometricaResto);
        else
            s.media_geometrica = mean * std::exp(meanLog);
    }
    if (n > 1) {
        if (ss != 0) {
            s.assim_beta = (m3 / nn) / std::pow(ss / nn, 1.5L);
            s.curt_beta = (m4 / nn) / ((ss / nn) * (ss / nn));
        }
        s.assim_gama = n >= 3 ? s.assim_beta * std::sqrt(nn * (nn - 1)) / (nn - 2) : 0;
        s.curt_gama = n >= 4 ? (nn - 1) * ((nn + 1) * s.curt_beta - 3 * (nn - 1)) / ((nn - 2) * (nn - 3)) : 0;
        s.variancia = ss / (nn - 1);
        s.momento3 = m3 / (nn - 1);
        s.momento4 = m4 / (nn - 1);
        s.desvio_padrao = std::sqrt(s.variancia);
        const double ga = (static_cast<double>(n) - 1) / 2, gb = static_cast<double>(n) / 2;
        std::int32_t fault = 0;
        const long double lga = LnGama(fault, ga);
        const long double lgb = LnGama(fault, gb);
        s.desvio_nv = std::exp(lga + 0.5L * std::log(static_cast<long double>(ga)) - lgb) * s.desvio_padrao;
        s.erro_padrao = s.desvio_padrao / std::sqrt(nn);
        s.cv = s.media == 0 ? 0 : 100 * s.desvio_padrao / s.media;
    }
    return s;
}

} // namespace

BasicStatistics basicStatistics(std::span<const double> x, Cores cores) { return statisticsOf(x, cores); }
BasicStatistics basicStatistics(const std::vector<long double>& x) {
    return statisticsOf(std::span<const long double>(x), Cores::All);
}

namespace {

void valueLine(ReportSink& out, const char* label, long double v, int d, long double rest = 0) {
    out.line(std::string(label) + " " + fmtFixedSum(v, rest, 30, d));
}

} // namespace

void writeBasicStatistics(ReportSink& out, const BasicStatistics& s, int d) {
    const std::string rule = reportRule();
    out.append(rule + "\r\n\r\n      Estatísticas  descritivas básicas \r\n\r\n" + rule + "\r\n\r\n");
    out.line("n:                             " + fmtInt(s.n, 30));
    valueLine(out, "média aritmética amostral:    ", s.media, d, s.mediaResto);
    if (s.todos_positivos) {
        valueLine(out, "média harmônica amostral:     ", s.media_harmonica, d, s.mediaHarmonicaResto);
        valueLine(out, "média geométrica amostral:    ", s.media_geometrica, d, s.mediaGeometricaResto);
    }
    const bool several = s.n > 1;
    if (several) {
        valueLine(out, "variância:                    ", s.variancia, d);
        valueLine(out, "desvio padrão:                ", s.desvio_padrao, d);
        valueLine(out, "desvio padrão não viesado:    ", s.desvio_nv, d);
        valueLine(out, "coeficiente de variação(em %):", s.cv, d);
        valueLine(out, "erro padrão da média:         ", s.erro_padrao, d);
    }
    valueLine(out, "soma total:                   ", s.soma_total, d);
    valueLine(out, "soma de quadrados não corrig.:", s.sq_nao_corrigida, d);
    valueLine(out, "soma de quadrados corrigida:  ", static_cast<long double>(s.n - 1) * s.variancia, d);
    valueLine(out, "amplitude total (A ou R):     ", s.amplitude, d);
    valueLine(out, "mínimo:                       ", s.minimo, d);
    valueLine(out, "máximo:                       ", s.maximo, d);
    if (several)
        valueLine(out, "amplitude estudentizada (W):  ", s.desvio_padrao == 0 ? 0 : s.amplitude / s.desvio_padrao, d);
    out.line(rule);
    out.line("Obs. O Desvio padrão não viesado é obtido por: Sc = Q * S, em que Q é dado");
    out.line("     por: Q = [(n-1)/2]^0.5 * G[(n-1)/2]/G[n/2] * S; sendo G(a)  a  função");
    out.line("     gama do argumento a!");
    out.append(rule + "\r\n\r\n\r\n");
    if (!several) return;

    out.line("                Estatísticas da natureza da distribuição    ");
    out.append(rule + "\r\n\r\n");
    auto shapeLine = [&](const char* label, long double v, bool shown) {
        out.line(std::string(label) + " " + (shown ? fmtFixed(v, 30, d) : std::string(29, ' ') + "."));
    };
    const bool spread = s.variancia > 0;
    shapeLine("Coef. de Assimetria - Estimador beta:  ", s.assim_beta, spread);
    shapeLine("Coef. de Assimetria - Estimador gama:  ", s.assim_gama, s.n > 2 && spread);
    shapeLine("Coef. de curtose    - Estimador beta:  ", s.curt_beta, spread);
    shapeLine("Coef. de curtose    - Estimador gama:  ", s.curt_gama, s.n > 3 && spread);
    shapeLine("Momento de ordem 3 centrado na média:  ", s.momento3, true);
    shapeLine("Momento de ordem 4 centrado na média:  ", s.momento4, true);
    out.append(rule + "\r\n\r\n");
    out.line("Nota: Os estimadores beta de assimetria e curtose têm como referências");
    out.line("      os valores 0 (para o coef. de assimetria) e 3 para o de curtose!");
    out.line("      Já os estimadores gama têm como referência o valor 0 (zero)!    ");
    out.line("      Os momentos foram dividos por (n-1) e não por n!");
    out.append(rule + "\r\n\r\n");
}

} // namespace quorel::desc
