#pragma once
// Pieces shared by the intervals and tests computed from typed summary statistics and by the
// estimation from the data table: parsing of the typed values, the block of one confidence
// interval, the table of two samples and the F test of equal variances.
#include "numerics/doubled_extended.h"
#include "numerics/typed_decimal.h"

#include <array>
#include <string>
#include <vector>

namespace quorel {
class ReportSink;
}

namespace quorel::desc {

// Largest sample size (or count of successes) a dialog accepts: the degrees of freedom built from
// it (up to 2(n + 1)) must fit a 32-bit integer.
constexpr long long kMaxTypedCount = 1000000000;

// A real typed with '.' or ',' as the decimal mark (optional sign and exponent, surrounding
// blanks) that a data file could hold: zero, or of a size a double holds (from 4.9e-324 to
// 1.8e308). Any other text is refused.
bool parseReal(const std::string& text, long double& value);
// Whether text reads as a number that no data file could hold (beyond a double's range).
bool beyondFileRange(const std::string& text);
// The message naming the field whose typed text is beyond that range.
std::string beyondFileRangeMessage(const std::string& fieldLabel, const std::string& text);
// One message for each of the texts (shown in the fields of the given labels) beyond that range.
std::vector<std::string> beyondFileRangeMessages(const std::vector<std::string>& labels,
                                                 const std::vector<std::string>& texts);

// A real typed as parseReal reads it (hi), with what its decimal digits hold beyond that long
// double (lo): 1000000000000000.1 is hi = 1e15 + 0.0999756 and lo = 0.0000244.
DoubledExtended typedValue(const std::string& text);
// A whole number (optional sign, surrounding blanks) of at most kMaxTypedCount in magnitude.
bool parseCount(const std::string& text, long long& value);

// The texts of the seven edits of an entry window, first to seventh.
using EditTexts = std::array<std::string, 7>;

// What a computation asks the window to do: the information boxes to show, in order, and whether
// a block was appended to the report.
struct Outcome {
    std::vector<std::string> messages;
    bool computed = false;
};

// What a confidence limit without bound shows in place of its number.
inline constexpr const char* kUnboundedLimit = "ilimitado";
// A confidence limit in 16 columns with 6 decimals, or kUnboundedLimit when it is infinite.
std::string fmtLimit(const DoubledExtended& limit);

// Rule of 80 hyphens and of 80 underscores.
std::string hyphenRule();
std::string underscoreRule(int length = 80);

// One confidence interval: rule; label and statistic (16 columns, 6 decimals); sample size;
// confidence coefficient; the interval; rule. An infinite limit (an interval without bound on
// that side) is written as kUnboundedLimit. A statistic that does not exist (exists false) shows
// the placeholder "." in the place of itself and of both limits. The statistic and the limits may
// carry more digits than a long double (a mean far from zero and the limits about it).
void writeIntervalBlock(ReportSink& out, const std::string& label, const DoubledExtended& statistic, long long n,
                        long double alpha, const DoubledExtended& lower, const DoubledExtended& upper,
                        bool exists = true);

// Summary statistics of two samples.
struct TwoSamples {
    long double mean1 = 0, mean2 = 0, var1 = 0, var2 = 0;
    long double rest1 = 0, rest2 = 0;   // what the typed means hold beyond mean1 and mean2
    long long n1 = 0, n2 = 0;

    // The rests of the means from their typed texts.
    void keepTypedDigits(const std::string& typedMean1, const std::string& typedMean2) {
        rest1 = typedValue(typedMean1).lo;
        rest2 = typedValue(typedMean2).lo;
    }
};

// Table "Estatísticas amostrais" of the two samples.
void writeSampleTable(ReportSink& out, const TwoSamples& s);

// F test of equal variances: the larger variance over the smaller one.
struct VarianceFTest {
    long double f = 0;
    long long v1 = 0, v2 = 0;
    long double p = 0;   // upper-tail probability of f
};
VarianceFTest varianceFTest(const TwoSamples& s);
// Rule, title, rule, the statistic and its probability, the sentence at 5 %, rule.
void writeVarianceFTest(ReportSink& out, const VarianceFTest& t);

// One limit of the modified McKay interval of a coefficient of variation k (a fraction), for the
// chi-square quantile q of n - 1 degrees of freedom. When the expression under the root is not
// positive the interval has no bound on that side: the limit is infinite, with the sign of k.
long double mcKayLimit(long double k, long double q, long double n);

// Welch-Satterthwaite degrees of freedom of the difference of two means.
long double welchDegreesOfFreedom(const TwoSamples& s);
// Pooled variance of the two samples.
long double pooledVariance(const TwoSamples& s);

} // namespace quorel::desc
