/*
 * Computes confidence intervals from typed summary statistics rather than from a data table: for a
 * proportion by eight approximations, for the difference of two means with pooled and Welch
 * variances, and for a mean, variance, standard deviation or coefficient of variation.
 * estimateFromSummary is the entry point: it first refuses numbers beyond the data-file range,
 * then hands proportions and differences of means to their own routines and validates and computes
 * the other parameters itself. Every routine returns an Outcome whose messages hold the refusals
 * and whose computed flag is set only once the report has been written. The edit texts e are read
 * by index in the order estimationEditLabels lists their labels.
 */
#include "engines/descriptive/summary_intervals.h"

#include "numerics/chi2_f.h"
#include "numerics/normal_t.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <cmath>

namespace quorel::desc {

namespace {

// Mean, and any parameter without its own case, falls to the default label.
std::string statisticLabel(EstimatedParameter p) {
    switch (p) {
    case EstimatedParameter::Variance: return "Variância amostral:          ";
    case EstimatedParameter::StdDev: return "Desvio padrão amostral:      ";
    case EstimatedParameter::CV: return "Coeficiente de variação(CV)(0, 1):";
    default: return "Média amostral:              ";
    }
}

// Lower chi-square quantile of a Poisson limit: the Wilson-Hilferty form from 3000 degrees of
// freedom.
long double poissonChi2(long double p, long long v) {
    // v is 2y here. Below 3000 degrees the chi-square quantile is computed directly, with v
    // narrowed to int32_t, which cannot overflow in that range.
    return v < 3000 ? ppchi2(p, static_cast<int32_t>(v)) : apinvqui2_wh(static_cast<long double>(v), p);
}

void writeProportionBlock(ReportSink& out, long long y, long long n, int method, long double alpha,
                          long double lower, long double upper) {
    // Indexed by method - 1, so method must be 1..8, in the order proportion emits its blocks.
    static const char* const titles[] = {"Intervalo exato",
                                         "Aproximação normal",
                                         "Aproximação normal com convergência ArcSen",
                                         "Aproximação de Poisson",
                                         "Aproximação de Blyth (1986)",
                                         "Aproximação Hall (1982)",
                                         "Aproximação Molenaar (1973)",
                                         "Aproximação Pratt (1968)"};
    out.line(hyphenRule());
    out.line(titles[method - 1]);
    out.line(hyphenRule());
    out.line("Tamanho da amostra:    " + fmtInt(n, 16));
    out.line("Número de sucessos(y): " + fmtInt(y, 16));
    // n > 1 has been checked, so the point estimate never divides by zero.
    out.line("Estimativa por ponto:  " + fmtFixed(static_cast<long double>(y) / n, 16, 8));
    out.line("Coeficiente de Confiança(%):" + fmtFixed(100 * (1 - alpha), 11, 2));
    out.line("Intervalo de confiança: [LI; LS]");
    // A limit the approximation cannot give (the root of a negative number, when z is large for n)
    // does not exist: its place shows the placeholder and a note says why.
    auto limit = [](long double v) { return std::isnan(v) ? padLeft(".", 16) : fmtFixed(v, 16, 6); };
    out.line("[" + limit(lower) + "; " + limit(upper) + "]");
    if (std::isnan(lower) || std::isnan(upper))
        out.line("Obs. A aproximação não se aplica a este n e a este nível de significância: o limite marcado com \".\" não existe.");
    out.line(hyphenRule());
}

Outcome proportion(const EditTexts& e, ReportSink& out) {
    Outcome o;
    long long y = 0, n = 0;
    long double alpha = 0;
    // All three fields are parsed before any refusal, and y > n is tested only once both parse, so
    // the user gets one combined message.
    const bool yOk = parseCount(e[0], y) && y >= 0;
    const bool nOk = parseCount(e[1], n) && n > 1;
    const bool aOk = parseReal(e[2], alpha) && alpha > 0 && alpha < 1;
    if (!yOk || !nOk || !aOk || y > n) {
        o.messages.push_back("Valores inválidos de y e/ou n e/ou nível de significância!");
        return o;
    }
    // Upper quantiles are taken at alpha/2 itself: 1 - alpha/2 would round to 1 for a small alpha.
    const long double p2 = alpha / 2;
    // ppnd16 gives the lower-tail quantile, negative at p2 < 0.5, so negating it gives the upper
    // critical value: for alpha = 0.05, p2 = 0.025 and z ≈ 1.96.
    const long double z = -ppnd16(p2), z2 = z * z;
    const long double N = static_cast<long double>(n), Y = static_cast<long double>(y);
    const long double ph = Y / N, qh = 1 - ph;
    auto emit = [&](int method, long double lo, long double hi) { writeProportionBlock(out, y, n, method, alpha, lo, hi); };

    // 1. Exact (Clopper-Pearson).
    {
        long double lo = 0, hi = 1;
        // With y = 0 the F quantile would need 2Y = 0 degrees of freedom, so the lower limit stays
        // 0; likewise the upper limit stays 1 when y = n.
        if (y != 0) {
            const long double f1 = apinvf_superior(p2, 2 * (N - Y + 1), 2 * Y);
            // Clopper-Pearson lower limit from the upper F quantile with 2(n - y + 1) and 2y
            // degrees of freedom.
            lo = 1 / (1 + (N - Y + 1) * f1 / Y);
        }
        if (y != n) {
            const long double f2 = apinvf_superior(p2, 2 * (Y + 1), 2 * (N - Y));
            hi = 1 / (1 + (N - Y) / ((Y + 1) * f2));
        }
        emit(1, lo, hi);
    }
    // 2. Normal.
    {
        // The limits are not clipped to [0, 1]; with y = 0 the half-width is 0 and the interval
        // collapses to [0; 0].
        const long double h = z * std::sqrt(ph * qh / N);
        emit(2, ph - h, ph + h);
    }
    // 3. Arcsine.
    {
        const long double a = std::asin(std::sqrt(ph)), h = z / (2 * std::sqrt(N));
        const long double sl = std::sin(a - h), su = std::sin(a + h);
        emit(3, sl * sl, su * su);
    }
    // 4. Poisson.
    {
        // Lower limit from the lower chi-square quantile with 2y degrees, upper from the upper
        // quantile with 2(y + 1) degrees, both over 2n.
        const long double lo = y == 0 ? 0 : poissonChi2(p2, 2 * y) / (2 * N);
        const long double hi = y == n ? 1 : apinvqui2_superior(2 * (Y + 1), p2) / (2 * N);
        emit(4, lo, hi);
    }
    // The observed proportion moved half a success down and up: the continuity-corrected centres
    // used by the Blyth and Hall limits and shared by both.
    const long double pm = (Y - 0.5L) / N, pp = (Y + 0.5L) / N;
    // 5. Blyth: the continuity-corrected score interval.
    {
        long double lo = 0, hi = 1;
        if (y != 0) lo = (pm + z2 / (2 * N) - z * std::sqrt(pm * (1 - pm) / N + z2 / (4 * N * N))) / (1 + z2 / N);
        if (y != n) hi = (pp + z2 / (2 * N) + z * std::sqrt(pp * (1 - pp) / N + z2 / (4 * N * N))) / (1 + z2 / N);
        emit(5, lo, hi);
    }
    // 6. Hall.
    {
        long double lo = 0, hi = 1;
        if (y != 0) lo = pm - z * std::sqrt(pm * (1 - pm)) / std::sqrt(N) + (1 - 2 * pm) * (z2 + 0.5L) / (3 * N);
        if (y != n) hi = pp + z * std::sqrt(pp * (1 - pp)) / std::sqrt(N) + (1 - 2 * pp) * (z2 + 0.5L) / (3 * N);
        emit(6, lo, hi);
    }
    // 7. Molenaar.
    {
        // X, D, E and tail depend only on n and z, so both limits share them.
        const long double X = 1 + (1 - z2) / (3 * N), D = N + (z2 + 2) / 3, E = 1 + (7 - z2) / (18 * N);
        const long double tail = (7 - z2) * (N + 1) / (18 * N);
        long double lo = 0, hi = 1;
        if (y != 0) {
            const long double A = (Y - 1) * X + (z2 + 2) / 3 + (1 - z2) / (6 * N);
            // B can turn negative when z is large for n; its square root is then NaN, and
            // writeProportionBlock prints that limit as "." with the note.
            const long double B = Y * (N - Y + 1) / N * E - tail;
            lo = (A - z * std::sqrt(B)) / D;
        }
        if (y != n) {
            const long double A = Y * X + (z2 + 2) / 3 + (1 - z2) / (6 * N);
            const long double B = (N - Y) * (Y + 1) / N * E - tail;
            hi = (A + z * std::sqrt(B)) / D;
        }
        emit(7, lo, hi);
    }
    // 8. Pratt.
    {
        long double lo = 0, hi = 1;
        if (y != 0) {
            const long double m = N - Y + 1;
            // The root's argument falls below zero when z² exceeds 9N + 5 by enough, giving a NaN
            // limit that is reported as not existing.
            const long double c = (81 * Y * m - 9 * N - 8 + 3 * z * std::sqrt(9 * Y * m * (9 * N + 5 - z2) + N + 1)) /
                                  (81 * Y * Y - 9 * Y * (z2 + 2) + 1);
            const long double r = Y / m;
            // The limit is 1 / (1 + (y / (n - y + 1))² c³); the upper limit repeats this with y +
            // 1 and n - y.
            lo = 1 / (1 + r * r * c * c * c);
        }
        if (y != n) {
            const long double a = Y + 1, m = N - Y;
            const long double c = (81 * a * m - 9 * N - 8 - 3 * z * std::sqrt(9 * a * m * (9 * N + 5 - z2) + N + 1)) /
                                  (81 * a * a - 9 * a * (z2 + 2) + 1);
            const long double r = a / m;
            hi = 1 / (1 + r * r * c * c * c);
        }
        emit(8, lo, hi);
    }
    // Reached only after all eight blocks are written.
    o.computed = true;
    return o;
}

// Why the typed summary statistics of two samples cannot give the intervals, one reason a line;
// empty when they can.
std::string twoSampleFaults(const EditTexts& e, TwoSamples& s, long double& alpha) {
    // Every field is checked independently, so all the reasons are reported together rather than
    // only the first.
    std::vector<std::string> why;
    auto mean = [&](const std::string& text, long double& v, const char* which) {
        if (!parseReal(text, v)) why.push_back(std::string("Valor inválido para a média da amostra ") + which);
    };
    auto size = [&](const std::string& text, long long& n, const char* which) {
        if (!parseCount(text, n))
            why.push_back(std::string("Valor inválido para o tamanho da amostra ") + which);
        else if (n <= 1)
            why.push_back(std::string("O tamanho da amostra ") + which + " deve ser maior que 1");
    };
    auto variance = [&](const std::string& text, long double& v, const char* which) {
        if (!parseReal(text, v))
            why.push_back(std::string("Valor inválido para a variância da amostra ") + which);
        else if (v <= 0)
            why.push_back(std::string("A variância da amostra ") + which + " deve ser maior que 0");
    };
    mean(e[0], s.mean1, "1");
    size(e[1], s.n1, "1");
    mean(e[2], s.mean2, "2");
    size(e[3], s.n2, "2");
    variance(e[4], s.var1, "1");
    variance(e[5], s.var2, "2");
    // Called whatever the fields' validity.
    s.keepTypedDigits(e[0], e[2]);
    if (!parseReal(e[6], alpha))
        why.push_back("Valor inválido para o nível de significância");
    else if (!(alpha > 0 && alpha < 1))
        why.push_back("O nível de significância deve estar entre 0 e 1");
    std::string text;
    // Joins the reasons with newlines and no trailing one; empty means every field passed.
    for (const std::string& w : why) text += (text.empty() ? "" : "\n") + w;
    return text;
}

Outcome differenceOfMeans(const EditTexts& e, ReportSink& out) {
    Outcome o;
    TwoSamples s;
    long double alpha = 0;
    // The reasons go out as one message, one reason a line.
    const std::string faults = twoSampleFaults(e, s, alpha);
    if (!faults.empty()) {
        o.messages.push_back(faults);
        return o;
    }
    const long double p2 = alpha / 2;
    // The sample table and the F test of equal variances precede both intervals.
    writeSampleTable(out, s);
    writeVarianceFTest(out, varianceFTest(s));

    // The point estimate is taken from the typed texts of the two means, not from the parsed
    // values in s.
    const long double d = typedDifference(e[0], e[2]);
    const long double sp2 = pooledVariance(s);
    // Each size is above 1, so df is at least 2.
    const long long df = s.n1 + s.n2 - 2;
    const long double t = apinvte_superior(p2, static_cast<long double>(df));
    // Pooled half-width: for n1 = n2 = 10, df = 18, t ≈ 2.101 at alpha = 0.05, times sqrt(sp2 ·
    // 0.2).
    const long double hp = t * std::sqrt(sp2 * (1.0L / s.n1 + 1.0L / s.n2));
    // The Welch degrees of freedom are fractional, hence printed with four decimals below rather
    // than as an integer.
    const long double nu = welchDegreesOfFreedom(s);
    const long double tw = apinvte_superior(p2, nu);
    const long double hw = tw * std::sqrt(s.var1 / s.n1 + s.var2 / s.n2);
    const std::string estimate = "Estimativa por ponto de m1-m2: " + fmtFixed(d, 14, 5);
    const std::string confidence = "Coeficiente de confiança: " + fmtFixed(100 * (1 - alpha), 12, 5);

    out.line("Situação em que as variâncias são consideradas homogêneas");
    out.line(hyphenRule());
    out.line(estimate);
    out.line("Variância combinada (pooled): " + fmtFixed(sp2, 14, 6));
    out.line("Graus de liberdade: " + fmtInt(df, 14));
    out.line(confidence);
    out.line("Intervalo de confiança para m1-m2: [LI; LS]");
    out.line("[" + fmtFixed(d - hp, 16, 6) + "; " + fmtFixed(d + hp, 16, 6) + "]");
    out.line(hyphenRule());
    out.line("Situação em que as variâncias não são consideradas homogêneas");
    out.line(hyphenRule());
    out.line(estimate);
    out.line("Graus de liberdade: " + fmtFixed(nu, 14, 4));
    out.line(confidence);
    out.line("Intervalo de confiança para m1-m2: [LI; LS]");
    out.line("[" + fmtFixed(d - hw, 16, 6) + "; " + fmtFixed(d + hw, 16, 6) + "]");
    out.line(hyphenRule());
    o.computed = true;
    return o;
}

} // namespace

std::string estimationHeading(EstimatedParameter p) {
    switch (p) {
    case EstimatedParameter::Mean: return "Estimação de médias";
    case EstimatedParameter::Proportion: return "Estimação de proporções";
    case EstimatedParameter::Variance: return "Estimação de variâncias";
    case EstimatedParameter::StdDev: return "Estimação de desvio padrão";
    case EstimatedParameter::CV: return "Estimação de Coeficientes de Variação (CV)";
    case EstimatedParameter::DiffMeans: return "Estimação de diferenças de médias";
    }
    // An out-of-range parameter gives an empty heading.
    return {};
}

std::vector<std::string> estimationEditLabels(EstimatedParameter p) {
    switch (p) {
    case EstimatedParameter::Mean:
        return {"Média amostral", "Tamanho da amostra", "Nível de significância", "Variância da amostra"};
    case EstimatedParameter::Proportion:
        return {"Número de sucessos (y)", "Tamanho da amostra (n)", "Nível de significância"};
    case EstimatedParameter::Variance:
        return {"Variância amostral", "Tamanho da amostra", "Nível de significância"};
    case EstimatedParameter::StdDev:
        return {"Desvio padrão amostral", "Tamanho da amostra", "Nível de significância"};
    case EstimatedParameter::CV:
        return {"Coeficiente de variação amostral", "Tamanho da amostra", "Nível de significância"};
    case EstimatedParameter::DiffMeans:
        return {"Média da amostra 1",     "Tamanho da amostra 1",   "Média da amostra 2",    "Tamanho da amostra 2",
                "Variância da amostra 1", "Variância da amostra 2", "Nível de significância"};
    }
    // An out-of-range parameter gives no labels.
    return {};
}

Outcome estimateFromSummary(EstimatedParameter p, const EditTexts& e, ReportSink& out) {
    // A number no data file could hold is refused first, naming its field.
    {
        const std::vector<std::string> labels = estimationEditLabels(p);
        Outcome o;
        // Only as many texts as the parameter has labels are checked, so e must hold at least that
        // many.
        o.messages = beyondFileRangeMessages(labels, std::vector<std::string>(e.begin(), e.begin() + labels.size()));
        if (!o.messages.empty()) return o;
    }
    if (p == EstimatedParameter::Proportion) return proportion(e, out);
    if (p == EstimatedParameter::DiffMeans) return differenceOfMeans(e, out);

    Outcome o;
    long double stat = 0, alpha = 0;
    long long n = 0;
    // An else-if chain: at most one message about the statistic, though the size and level checks
    // below add theirs independently.
    if (!parseReal(e[0], stat))
        o.messages.push_back("Valor inválido para a estatística amostral");
    else if (stat < 0 && p == EstimatedParameter::Variance)
        o.messages.push_back("Valor inválido para a estatística amostral: a variância não pode ser negativa");
    else if (stat < 0 && p == EstimatedParameter::StdDev)
        o.messages.push_back("Valor inválido para a estatística amostral: o desvio padrão não pode ser negativo");
    if (!parseCount(e[1], n) || n <= 1) o.messages.push_back("Valor inválido para o tamanho da amostra");
    if (!parseReal(e[2], alpha) || alpha >= 1 || alpha <= 0)
        o.messages.push_back("Valor inválido para o nível de significância");
    if (!o.messages.empty()) return o;

    // The upper quantiles are taken at alpha/2 itself: 1 - alpha/2 would round to 1 for a small
    // alpha.
    const long double p2 = alpha / 2;
    // n - 1 is at least 1 here; ppchi2 takes int32_t degrees.
    const auto df = static_cast<int32_t>(n - 1);
    const long double N = static_cast<long double>(n);
    // The mean as typed, to all its digits: its limits about it.
    DoubledExtended statistic(stat), lower, upper;
    switch (p) {
    case EstimatedParameter::Mean: {
        long double var = 0;
        // The variance is read only for the mean, after the shared checks; zero is accepted and
        // gives a zero-width interval.
        if (!parseReal(e[3], var) || var < 0) {
            o.messages.push_back("Valor inválido para a variância amostral");
            return o;
        }
        // Example: n = 25, variance 16, alpha = 0.05: t ≈ 2.064 with 24 degrees, sqrt(16/25) =
        // 0.8, so h ≈ 1.651.
        const long double h = apinvte_superior(p2, N - 1) * std::sqrt(var / N);
        // lower and upper start from the typed mean so the half-width is added to all its digits.
        statistic = lower = upper = typedValue(e[0]);
        lower -= h;
        upper += h;
        break;
    }
    case EstimatedParameter::Variance: {
        // The larger upper quantile q1 yields the lower limit. Example: n = 10, s² = 4, alpha =
        // 0.05: q1 ≈ 19.023, q2 ≈ 2.700, limits ≈ 1.892 and ≈ 13.33.
        const long double q1 = apinvqui2_superior(N - 1, p2), q2 = ppchi2(p2, df);
        lower = (N - 1) * stat / q1;
        upper = (N - 1) * stat / q2;
        break;
    }
    case EstimatedParameter::StdDev: {
        const long double q1 = apinvqui2_superior(N - 1, p2), q2 = ppchi2(p2, df);
        // The square roots of the variance limits: with s = 2 and n = 10 the limits are ≈ 1.376
        // and ≈ 3.651.
        lower = stat * std::sqrt((N - 1) / q1);
        upper = stat * std::sqrt((N - 1) / q2);
        break;
    }
    case EstimatedParameter::CV: {
        // The range (0, 1) is checked only here, after the shared validation, so this message
        // comes alone.
        if (!(stat > 0 && stat < 1)) {
            o.messages.push_back("Valor do CV deve estar entre 0 e 1");
            return o;
        }
        const long double u1 = apinvqui2_superior(N - 1, p2), u2 = ppchi2(p2, df);
        // The upper chi-square quantile u1 gives the lower limit and the lower quantile u2 the
        // upper one.
        lower = mcKayLimit(stat, u1, N);
        upper = mcKayLimit(stat, u2, N);
        break;
    }
    default: break;
    }
    // For every parameter but the mean, statistic still holds stat as parsed.
    writeIntervalBlock(out, statisticLabel(p), statistic, n, alpha, lower, upper);
    o.computed = true;
    return o;
}

} // namespace quorel::desc
