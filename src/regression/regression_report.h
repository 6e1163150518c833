#pragma once
// The report of one fitted response: header, analysis of variance, fit summary and parameter
// estimates, with optional sequential and partial analyses of variance, partial R^2, X'X, its
// inverse, predicted values with residuals, and standardized coefficients.
#include "regression/regression_fit.h"

#include <string>
#include <vector>

namespace quorel {
class DataTable;
class ReportSink;
}

namespace quorel::regression {

// The optional sections (the check boxes of the options dialog).
struct RegressionReportOptions {
    bool SqpI = false;   // sequential (type I) sums of squares
    bool sqpII = false;  // partial (type II) sums of squares
    bool R2par = false;  // partial and semipartial R^2
    bool xx = false;     // X'X
    bool xxi = false;    // X'X inverse
    bool PR = false;     // predicted values and residuals
    bool best = false;   // standardized coefficients
};

// Which report: the regression itself, or a step of model selection (partial analysis of
// variance always, no other optional section, no note of records left out: the selection says
// it once for all its candidates).
enum class ReportStyle { Regression, BackwardStep, ForwardStep };

struct RegressionReportInput {
    const RegressionFit& fit;
    const ModelTerms& terms;          // the fitted model's terms
    std::string responseName;
    // For the predicted values: the table, the response field and the fields whose missing
    // value leaves a record out (as in the fit).
    const DataTable* table = nullptr;
    int responseField = 0;
    std::vector<int> excludeIfMissing;
};

// A statistic that does not exist is shown as a dash, and a note after the parameter estimates
// says why: a term that is not estimable (no estimate, mean square or test), no error degrees of
// freedom (no error mean square, standard error or test), an exact fit (no F or t test). The
// estimates, their standard errors and t, the root of the error mean square, R^2, the
// standardized coefficients and the predicted values and residuals show only the digits the fit
// holds (regression_columns.h); where some are cut, a note under the table says how many
// significant digits are held.
void writeRegressionReport(ReportSink& sink, const RegressionReportInput& in,
                           const RegressionReportOptions& options, ReportStyle style = ReportStyle::Regression);

// The records a fit left out because a term had no finite value there: how many, and for each
// term (nonFinite[i] is term i + 1's count). Nothing when none was.
void writeLeftOutNote(ReportSink& sink, const std::vector<long>& nonFinite, long leftOut, const ModelTerms& terms);

// Probability of a partial F test with 1 numerator degree of freedom and dfE error degrees of
// freedom, with the guards of the report (F <= 0 tested as 1e-9; 1e-4 without error degrees of
// freedom; 1e-8 for F >= 1e8).
long double partialFProbability(long double f, long dfE);

} // namespace quorel::regression
