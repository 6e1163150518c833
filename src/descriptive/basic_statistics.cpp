#include "descriptive/basic_statistics.h"

#include "descriptive/descriptive_table_options.h"
#include "numerics/gamma_poisson.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <cmath>
#include <string>

namespace quorel::desc {

BasicStatistics basicStatistics(const std::vector<long double>& x) {
    BasicStatistics s;
    const long long n = static_cast<long long>(x.size());
    s.n = n;
    if (n == 0) return s;
    s.minimo = x.front();
    s.maximo = x.back();
    s.amplitude = s.maximo - s.minimo;
    s.todos_positivos = s.minimo > 0;
    long double ss = 0, m3 = 0, m4 = 0, h = 0, g = 0, mean = 0;
    for (long long k = 0; k < n; ++k) {
        const long double v = x[static_cast<std::size_t>(k)];
        const long double i = static_cast<long double>(k + 1);
        const long double d = v - mean;
        const long double d2 = d * d;
        m4 = m4 + d2 * d2 * (1 - 4 / i + 6 / (i * i) - 3 / (i * i * i)) + 6 * d2 * ss / (i * i) - 4 * d * m3 / i;
        m3 = m3 + d2 * d * (i - 1) * (i - 2) / (i * i) - 3 * d * ss / i;
        ss = ss + d2 * (i - 1) / i;
        mean = mean + d / i;
        if (s.todos_positivos) {
            h += 1 / v;
            g += std::log(v);
        }
        s.sq_nao_corrigida += v * v;
        s.soma_total += v;
    }
    s.media = mean;
    s.somaQuadrados = ss;
    s.variancia = ss;
    const long double nn = static_cast<long double>(n);
    if (s.todos_positivos) {
        s.media_harmonica = 1 / (h / nn);
        s.media_geometrica = std::exp(g / nn);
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
        const double a = (static_cast<double>(n) - 1) / 2, b = static_cast<double>(n) / 2;
        std::int32_t fault = 0;
        const long double lga = LnGama(fault, a);
        const long double lgb = LnGama(fault, b);
        s.desvio_nv = std::exp(lga + 0.5L * std::log(static_cast<long double>(a)) - lgb) * s.desvio_padrao;
        s.erro_padrao = s.desvio_padrao / std::sqrt(nn);
        s.cv = s.media == 0 ? 0 : 100 * s.desvio_padrao / s.media;
    }
    return s;
}

namespace {

void valueLine(ReportSink& out, const char* label, long double v, int d) {
    out.line(std::string(label) + " " + fmtFixed(v, 30, d));
}

} // namespace

void writeBasicStatistics(ReportSink& out, const BasicStatistics& s, int d) {
    const std::string rule = reportRule();
    out.append(rule + "\r\n\r\n      Estatísticas  descritivas básicas \r\n\r\n" + rule + "\r\n\r\n");
    out.line("n:                             " + fmtInt(s.n, 30));
    valueLine(out, "média aritmética amostral:    ", s.media, d);
    if (s.todos_positivos) {
        valueLine(out, "média harmônica amostral:     ", s.media_harmonica, d);
        valueLine(out, "média geométrica amostral:    ", s.media_geometrica, d);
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
