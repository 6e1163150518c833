#pragma once
// The Shapiro-Wilk commands: the test on chosen fields of the data table, the table of the
// coefficients a(i) for a typed sample size, and the p-value of a typed W.
#include <QString>
#include <cstdint>
#include <vector>

namespace quorel {
class DataTable;
class ReportSink;
}

namespace quorel::regression {

// Largest sample size the coefficient command accepts (its table has n div 2 rows).
inline constexpr std::int32_t kSwMaxCoefficientN = 100000;
// Largest sample size the probability command accepts (its approximation is meant for n <= 5000,
// and is shown with a warning above that).
inline constexpr std::int32_t kSwMaxProbabilityN = 100000;

// Replaces the report's text with the header of the test on fields.
void swWriteTestHeader(ReportSink& report);
// The values of field f that are not missing, in record order.
std::vector<double> swReadColumn(const DataTable& table, int f);
// Runs the test on a sample (sorted here) and appends its line: the name (cut to 30 characters,
// or padded to 31 when shorter than 30), n, W and Pr<W. A fault leaves W and Pr<W at 1.
void swTestLine(ReportSink& report, const QString& name, std::vector<double> sample);
// The test on every chosen field, in field order: header, one line per numeric field (text
// fields are skipped; missing values are left out of a field's sample), four line ends.
void swTestFields(ReportSink& report, const DataTable& table, const std::vector<int>& chosen);

// "Calcular a(i)" and "Calcular probabilidade": ask through prompts(), write to the report and
// show it. A sample size that is no whole number or lies outside 0..kSwMaxCoefficientN
// (coefficients) or 1..kSwMaxProbabilityN (probability), and a W that is no number or lies outside
// 0..1, are refused with a message and asked again, the box showing what was typed. A cancelled
// box ends the command with the header written and the report not shown.
void SW_Calcular_ai(ReportSink& report);
void SW_Calcular_Prob(ReportSink& report);

} // namespace quorel::regression
