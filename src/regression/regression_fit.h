#pragma once
// Least-squares fit of a response on an intercept and model terms, through the augmented
// cross-product matrix of (1, term values, response) and sweeps of its pivots in turn.
#include "regression/model_terms.h"

#include <string>
#include <vector>

namespace quorel {
class DataTable;
}

namespace quorel::regression {

// Most terms a model may have (the intercept, the terms and the response make at most 103
// columns).
constexpr int kMaxModelTerms = 101;
// Tables of more records than this are read under the progress window (the fit, the predicted
// values), which can stop them.
constexpr int kLongRegressionTable = 20000;
// Tolerance below which a pivot is not swept (its term is aliased with earlier ones).
constexpr long double kPivotTolerance = 1e-13L;

// Model terms as typed and ready to evaluate.
struct ModelTerms {
    std::vector<std::string> typed;       // as the user typed them
    std::vector<std::string> translated;  // field names rewritten as V1, V2, ...
    std::vector<CompiledTerm> compiled;
    std::size_t size() const { return typed.size(); }
};

// Translates and checks typed terms against the table's fields. Throws CommandError naming the
// term when one cannot be evaluated: a syntax fault, a name that is no field, a field holding
// texts, or more terms or fields than the matrix holds.
ModelTerms prepareTerms(const DataTable& table, const std::vector<std::string>& typed);

// Checks that field f can be a response (a numeric field); throws CommandError otherwise.
void checkResponseField(const DataTable& table, int f);

// Fields (0-based) whose missing value leaves a record out: those the terms read and the response.
std::vector<int> fieldsUsed(const ModelTerms& terms, int responseField);

// The fit of one response. Matrices are 1-based, (m + 1) x (m + 1) with m = p + 2; X holds the
// cross products in full, Z the swept matrix in its upper triangle (i <= j).
struct RegressionFit {
    int p = 0;
    long n = 0;                       // records used
    int dfM = 0;                      // model degrees of freedom (pivots 2..p+1 not aliased)
    long double uncorrectedTotal = 0; // sum of y^2
    std::vector<long double> X, Z;
    std::vector<int> sign;            // +1 unswept, -1 swept
    std::vector<char> singular;       // pivot below tolerance, not swept
    std::vector<long double> sqRes;   // sqRes[k]: residual SS after the intercept and terms 1..k-1

    int m() const { return p + 2; }
    long dfE() const { return n - dfM - 1; }
    long double& x(int i, int j) { return X[static_cast<std::size_t>(i * (m() + 1) + j)]; }
    long double x(int i, int j) const { return X[static_cast<std::size_t>(i * (m() + 1) + j)]; }
    long double& z(int i, int j) { return Z[static_cast<std::size_t>(i * (m() + 1) + j)]; }
    long double z(int i, int j) const { return Z[static_cast<std::size_t>(i * (m() + 1) + j)]; }
    bool aliased(int pivot) const { return singular[static_cast<std::size_t>(pivot)] != 0; }
};

// Accumulates the cross products of the records of the open table (those with no missing value
// in excludeIfMissing), then sweeps pivots 1 to p + 1, keeping the residual sums of squares. A long
// table reports its progress; OperationCancelled when the user stops it.
RegressionFit fitRegression(const DataTable& table, const std::vector<CompiledTerm>& terms,
                            int responseField, const std::vector<int>& excludeIfMissing);

// Sweeps pivot k of the upper triangle Z (not at all when it is below its tolerance).
void sweepPivot(RegressionFit& fit, int k);

// Fills the row value array from a record: slots of the given fields get their values. Returns
// false when one of them is missing.
bool readRecord(const DataTable& table, int row, const std::vector<int>& fields, long double* values);

// The term values of the current record: z[1] = 1, z[k + 1] = term k, z[p + 2] = response.
void evaluateRow(const std::vector<CompiledTerm>& terms, long double* values, int responseField,
                 std::vector<long double>& z);

} // namespace quorel::regression
