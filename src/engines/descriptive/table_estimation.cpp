#include "engines/descriptive/table_estimation.h"

#include "data/data_table.h"
#include "engines/descriptive/basic_statistics.h"
#include "engines/descriptive/summary_intervals.h"
#include "numerics/chi2_f.h"
#include "numerics/normal_t.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <cmath>

namespace quorel::desc {

namespace {

// The value of a field in a row as a number; false for a missing value or a text that is not one.
bool numberAt(const DataTable& t, int row, int field, long double& v) {
    if (t.isNullAt(row, field)) return false;
    if (t.field(field).kind == KindNumber) {
        v = t.numberAt(row, field);
        return true;
    }
    return isTextKind(t.field(field).kind) && parseReal(t.textAt(row, field).toStdString(), v);
}

// A level of the classification field: a text for a text field, a number otherwise.
struct Level {
    bool isText = false;
    QString text;
    double number = 0;
    bool operator==(const Level& o) const { return isText ? text == o.text : number == o.number; }
};

Level levelAt(const DataTable& t, int row, int field) {
    Level l;
    l.isText = isTextKind(t.field(field).kind);
    if (l.isText)
        l.text = t.textAt(row, field);
    else
        l.number = t.numberAt(row, field);
    return l;
}

// The text of a level on the population lines; an unset level shows the marker of its kind.
std::string levelText(const std::optional<Level>& l, bool textField) {
    if (!l) return textField ? "-bu%$#@#!" : fmtGeneral(-999999.0L);
    return l->isText ? l->text.toStdString() : fmtGeneral(static_cast<long double>(l->number));
}


} // namespace

long double estimationAlpha(const std::string& text) {
    long double a = 0;
    return parseReal(text, a) && a > 0 && a <= 1 ? a : 0.05L;
}

std::vector<long double> fieldValues(const DataTable& t, int field) {
    std::vector<long double> x;
    x.reserve(static_cast<std::size_t>(t.recordCount()));
    long double v = 0;
    for (int r = 0; r < t.recordCount(); ++r)
        if (numberAt(t, r, field, v)) x.push_back(v);
    return x;
}

Outcome estimateParameters(const DataTable& t, int field, const std::string& alphaText, ReportSink& out) {
    Outcome o;
    const long double alpha = estimationAlpha(alphaText);
    const std::vector<long double> x = fieldValues(t, field);
    const long long n = static_cast<long long>(x.size());
    if (n < 2) {
        o.messages.push_back("O valor deve n ser > 1");
        return o;
    }
    const long double N = static_cast<long double>(n);
    // Moments about the mean (the same as the descriptive statistics): the skewness g and the
    // kurtosis b exist only when the values spread.
    const BasicStatistics st = basicStatistics(x);
    const long double var = st.variancia, s = st.desvio_padrao;
    const long double cv = st.cv / 100;
    const bool spread = st.amplitude > 0;
    const long double g = st.assim_beta, b = st.curt_beta;

    // The upper quantiles are taken at alpha/2 itself: 1 - alpha/2 would round to 1 for a small
    // alpha.
    const long double p2 = alpha / 2;
    const auto df = static_cast<int32_t>(n - 1);
    const long double h = apinvte_superior(p2, N - 1) * std::sqrt(var / N);
    const long double q1 = apinvqui2_superior(N - 1, p2);
    const long double q2 = n < 1000 ? ppchi2(p2, df) : apinvqui2_wh(N - 1, p2);
    const long double varLo = (N - 1) * var / q1, varHi = (N - 1) * var / q2;
    long double cvLo = cv, cvHi = cv;
    if (std::fabs(cv) <= 1) {
        cvLo = mcKayLimit(cv, q1, N);
        cvHi = mcKayLimit(cv, q2, N);
    }
    const long double z = -ppnd16(p2);
    const long double seg = n >= 3 ? std::sqrt(6 * (N - 2) / ((N + 1) * (N + 3))) : 0;
    const long double seb =
        n >= 4 ? std::sqrt(24 * N * (N - 2) * (N - 3) / ((N + 1) * (N + 1) * (N + 3) * (N + 5))) : 0;
    const long double bc = b + 6 / (N + 1);

    out.line("    Estimação dos principais parâmetros ");
    out.line(underscoreRule());
    // The mean and its limits from the rounded mean and what it leaves: far from zero they have
    // more decimals than one long double holds.
    DoubledExtended mean(st.media), lower, upper;
    mean += st.mediaResto;
    lower = upper = mean;
    lower -= h;
    upper += h;
    writeIntervalBlock(out, "Média amostral:              ", mean, n, alpha, lower, upper);
    writeIntervalBlock(out, "Variância amostral:          ", var, n, alpha, varLo, varHi);
    writeIntervalBlock(out, "Desvio padrão amostral:      ", s, n, alpha, std::sqrt(varLo), std::sqrt(varHi));
    writeIntervalBlock(out, "Coeficiente de variação(CV)(0, 1):", cv, n, alpha, cvLo, cvHi);
    writeIntervalBlock(out, "Coeficiente de assimetria - Normal=0:", g, n, alpha, g - z * seg, g + z * seg, spread);
    writeIntervalBlock(out, "Coeficiente de curtose- normal=3:", b, n, alpha, bc - z * seb, bc + z * seb, spread);
    out.line(underscoreRule());
    o.computed = true;
    return o;
}

Outcome estimateDifferenceOfMeans(const DataTable& t, int classField, int field, const std::string& alphaText,
                                  ReportSink& out, std::optional<EditTexts>* handedOver) {
    Outcome o;
    const bool textClass = isTextKind(t.field(classField).kind);
    // Levels in table order: the first present class value, then the first one different from it.
    std::optional<Level> first, second;
    for (int r = 0; r < t.recordCount(); ++r) {
        if (t.isNullAt(r, classField)) continue;
        const Level l = levelAt(t, r, classField);
        if (!first) {
            first = l;
        } else if (!(l == *first)) {
            if (!second) {
                second = l;
            } else if (!(l == *second)) {
                o.messages.push_back("Variável classificatória com mais de dois níveis");
                return o;
            }
        }
    }
    out.line("População 1 :" + levelText(first, textClass));
    out.line("População 2 :" + levelText(second, textClass));

    std::vector<long double> x1, x2;
    long double v = 0;
    for (int r = 0; r < t.recordCount(); ++r) {
        if (t.isNullAt(r, classField) || !numberAt(t, r, field, v)) continue;
        (levelAt(t, r, classField) == *first ? x1 : x2).push_back(v);
    }
    if (x1.empty() || x2.empty()) {
        o.messages.push_back("Amostras insuficientes");
        return o;
    }
    // Means and variances about the mean; the entry window's texts: reals in exponent form with
    // the 21 significant digits that give back the long double (in 20 columns, 12 of them would
    // make means that agree on those digits one number), counts as whole numbers in 20 columns.
    const BasicStatistics s1 = basicStatistics(x1), s2 = basicStatistics(x2);
    constexpr int kRealColumns = 30;
    const EditTexts edits{fmtSci(s1.media, kRealColumns),     fmtInt(s1.n, 20),
                          fmtSci(s2.media, kRealColumns),     fmtInt(s2.n, 20),
                          fmtSci(s1.variancia, kRealColumns), fmtSci(s2.variancia, kRealColumns),
                          alphaText};
    if (handedOver) *handedOver = edits;
    Outcome interval = estimateFromSummary(EstimatedParameter::DiffMeans, edits, out);
    interval.messages.insert(interval.messages.begin(), o.messages.begin(), o.messages.end());
    return interval;
}

} // namespace quorel::desc
