/*
 * Implements the three Shapiro-Wilk menu commands over swilk: the normality test on chosen numeric
 * fields, the table of coefficients a(i) for a typed n, and the p-value of a typed W. Each command
 * writes its header through writeHeaderEnd and calls swilk in the mode it needs (complete test,
 * coefficients only, probability only), with n and n / 2 as sizes. The field test reads each
 * column with swReadColumn and prints one line per field through swTestLine. The typed commands
 * ask for their values before clearing the report.
 */
#include "engines/regression/shapiro_wilk_commands.h"

#include "data/data_table.h"
#include "engines/common/shapiro_wilk.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "services/prompts.h"

#include <algorithm>
#include <cmath>

#include <cstdint>
#include <optional>

namespace quorel::regression {

namespace {

const char* const kAlgorithmLine = "Algoritmo usado: AS R94. T. Applied Statistic - Serie C (1995) vol.44, n4.";

// The typed sample size, a whole number from lo to hi; none when the box is cancelled.
std::optional<std::int32_t> askSampleSize(std::int32_t lo, std::int32_t hi)
{
    // The refusal message carries the accepted range filled from lo and hi, so the probability
    // command shows 1..100000.
    return askCount(QStringLiteral("Tamanho da amostra"), QStringLiteral("entre com n"), hi,
                    QStringLiteral("Tamanho da amostra fora de faixa (%1..%2)").arg(lo).arg(hi), lo);
}

// The typed W, from 0 to 1; none when the box is cancelled.
std::optional<long double> askW()
{
    return askUntilAccepted<long double>(QStringLiteral("Valor de W"), QStringLiteral("entre com Wc"), [](const QString& typed) {
        const std::optional<long double> w = typedNumber(typed, QStringLiteral("Valor de W"));
        // Both 0 and 1 pass. A number outside them shows the message and yields no value.
        if (!w || (*w >= 0 && *w <= 1)) return w;
        prompts().showMessage(QStringLiteral("Limite de W fora de faixa (0..1])"));
        return std::optional<long double>();
    });
}

void writeHeaderEnd(ReportSink& report, const char* columns)
{
    // Shared tail of all three headers: the algorithm reference, three blank lines, then the
    // command's column headings.
    report.line(kAlgorithmLine);
    report.line();
    report.line();
    report.line();
    report.line(columns);
}

} // namespace

void swWriteTestHeader(ReportSink& report)
{
    report.clear();
    report.line("Teste de normalidade W de Shapiro-Wilk e seu valor de significância. ");
    writeHeaderEnd(report, "Variável                               n               W      Pr<W");
}

std::vector<double> swReadColumn(const DataTable& table, int f)
{
    std::vector<double> x;
    const int rows = table.recordCount();
    // The record count is only an upper bound, since missing values make the sample shorter.
    x.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        if (!table.isNullAt(r, f)) x.push_back(table.numberAt(r, f));
    return x;
}

void swTestLine(ReportSink& report, const QString& name, std::vector<double> sample)
{
    // swilk reads the sample in ascending order, so the copy is sorted before the call.
    std::sort(sample.begin(), sample.end());
    const auto n = static_cast<std::int32_t>(sample.size());
    // Here a gets n + 1 slots, with n / 2 passed as the coefficient count, as in the other two
    // commands.
    std::vector<double> a(sample.size() + 1, 0.0);
    long double w = 0, pw = 0;
    std::int32_t ifault = 0;
    swilk(false, sample.data(), a.data(), n, n, n / 2, w, pw, ifault, SwilkComplete);

    const std::u32string chars = name.toStdU32String();
    std::string shown;
    // Length is counted in code points (UTF-32), so an accented letter counts once. A name of
    // exactly 30 is printed unchanged.
    if (chars.size() > 30)
        shown = QString::fromStdU32String(chars.substr(0, 30)).toStdString();
    else if (chars.size() < 30)
        shown = padRight(name.toStdString(), 31);
    else
        shown = name.toStdString();
    report.line(shown + " " + fmtInt(n, 8) + " " + fmtFixed(w, 15, 13) + " " + fmtFixed(pw, 9, 7));
}

void swTestFields(ReportSink& report, const DataTable& table, const std::vector<int>& chosen)
{
    swWriteTestHeader(report);
    for (int f = 0; f < table.fieldCount(); ++f) {
        // The loop runs over the table's fields, so lines follow table order whatever the order of
        // chosen. A field listed twice is tested once, and indices outside the table are ignored.
        if (std::find(chosen.begin(), chosen.end(), f) == chosen.end()) continue;
        if (isTextKind(table.field(f).kind)) continue;
        swTestLine(report, table.field(f).name, swReadColumn(table, f));
    }
    report.append("\r\n\r\n\r\n\r\n");
}

// The sizes and W are asked before the report is touched: a cancelled box leaves it as it was.
void SW_Calcular_ai(ReportSink& report)
{
    // Zero is accepted here, unlike in the probability command, and then no coefficient row is
    // written.
    const auto typed = askSampleSize(0, kSwMaxCoefficientN);
    if (!typed) return;
    const std::int32_t n = *typed;
    report.clear();
    report.line("Valores de ai da distribuição normal, que");
    report.line("são assintoticamente  proporcionais   as");
    report.line("correspondentes estatísticas de ordem");
    report.line("esperadas da distribuição normal");
    writeHeaderEnd(report, "observação (i)              a(i) ");

    std::vector<double> a(static_cast<std::size_t>(n) + 1, 0.0);
    long double w = 0, pw = 0;
    std::int32_t ifault = 0;
    swilk(false, nullptr, a.data(), n, n, n / 2, w, pw, ifault, SwilkCoefficients);
    // Rows are n / 2 rounded up: n = 7 gives 3 + 1 = 4 rows, printing a[0] to a[3], while n = 8
    // gives 4.
    const std::int32_t rows = n / 2 + (n % 2 != 0 ? 1 : 0);
    std::string text;
    for (std::int32_t i = 1; i <= rows; ++i)
        text += fmtInt(i, 12) + " " + fmtFixed(a[static_cast<std::size_t>(i - 1)], 18, 9) + "\r\n";
    text += "\r\n\r\n\r\n\r\n";
    report.append(text);
    report.show();
}

void SW_Calcular_Prob(ReportSink& report)
{
    const auto typed = askSampleSize(1, kSwMaxProbabilityN);
    if (!typed) return;
    const std::int32_t n = *typed;
    const auto typedW = askW();
    if (!typedW) return;
    report.clear();
    report.line("Probabilidades do teste Wde Shapiro-Wilk e seu valor de significância. ");
    writeHeaderEnd(report, "        n               W      Pr<W");

    long double w = *typedW;
    if (w == 0) w = 0;  // a typed "-0" is printed as 0
    long double pw = 0;
    std::int32_t ifault = 0;
    swilk(false, nullptr, nullptr, n, n, n / 2, w, pw, ifault, SwilkProbability);
    // A negative p-value from swilk is replaced by 1e-19, so the column never shows a minus sign.
    if (pw < 0) pw = 1e-19L;
    report.line(fmtInt(n, 9) + " " + fmtFixed(w, 15, 13) + " " + fmtFixed(pw, 7, 7));
    report.show();
}

} // namespace quorel::regression
