#pragma once
// Least-squares fit of a response on an intercept and model terms.
//
// One pass over the records factorises the columns (1, term values, response) by Householder
// reflections in 80-bit arithmetic, block by block and chunk by chunk on every core: each column
// is first taken about an origin near its mean (the mean of the first records) and scaled by a
// power of two, so that neither an offset nor a change of units costs digits. Only the small
// triangular factor is kept. A model is then any choice of its columns, in the order typed: a
// term whose part not explained by the intercept and the earlier terms is negligible against its
// own spread (kRankTolerance) is not estimable and takes no part. Sums of squares (sequential and
// partial), coefficients, their variances, leverages and predicted values all come from that
// factor, each with a bound on its error against the exact least squares of the records' values
// (the terms taken exactly): the roundings of the factorisation and of the terms' values, carried
// through the condition of the factor.
//
// Where those bounds leave a printed digit in doubt (nearly collinear terms, a nearly exact fit,
// coefficients printed to many digits), more passes over the records refine the fit in doubled
// 80-bit arithmetic (about 128 bits), the terms evaluated in it too: the residuals of the
// coefficients give their corrections, through the factor or, where it is too ill-conditioned,
// through the cross products of the columns summed in doubled precision; the bounds then come
// from the refinement's own convergence. What no refinement holds is left to the report to cut.
#include "regression/model_terms.h"

#include <Eigen/Core>

#include <functional>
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
// values), which can stop them, and on several cores.
constexpr int kLongRegressionTable = 20000;
// A term whose part unexplained by the intercept and the earlier terms has a norm below this
// fraction of its own spread about its mean is not estimable.
constexpr long double kRankTolerance = 1e-10L;

using Matrix = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
using Vector = Eigen::Matrix<long double, Eigen::Dynamic, 1>;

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

// The records of a fit: those of the table with no missing value in `fields` and a finite value
// of every term.
struct RowSource {
    const DataTable& table;
    const ModelTerms& terms;
    int responseField = 0;
    std::vector<int> fields;
};

// The columns (1, terms, response) of the records used, factorised: R is upper triangular with a
// non-negative diagonal, R'R the cross products of the columns taken as (value - shift) * scale.
struct Factorisation {
    int terms = 0;
    long n = 0;                            // records used
    std::vector<long double> shift, scale; // per column; the intercept's are 0 and 1
    Matrix R;
    std::vector<long> nonFinite;           // per term: records where its value was not finite
    long leftOut = 0;                      // records left out for a term that was not finite
    // Per column: a bound on the norm, over the records used, of the errors of its long double
    // values (the terms' roundings; 0 for the intercept and the response), in the data's units.
    std::vector<long double> valueError;
    long folds = 0;                        // blocks of rows folded into the factor (its roundings)

    int columns() const { return terms + 2; }
    // Spread of column c about its mean: the norm of its part orthogonal to the intercept, in
    // the factor's units.
    long double centredNorm(int c) const;
};

// Steps of a pass over the records reported to whoever shows progress: the number of records
// done (called on the calling thread, between pieces of work; may throw OperationCancelled).
using RecordsDone = std::function<void(long)>;

// One pass over the records. Throws CommandError naming a term that has no finite value on any
// record, or when no record is left with every term finite.
Factorisation factorise(const RowSource& source, const RecordsDone& done = {});

// The fit of one model. Pivot 1 is the intercept, pivot k + 1 term k; coefficients and
// sums of squares are in the data's units.
struct RegressionFit {
    int p = 0;                        // terms of the model
    long n = 0;                       // records used
    int dfM = 0;                      // model degrees of freedom (estimable terms)
    long double uncorrectedTotal = 0; // sum of y^2
    long double mean = 0;             // mean of y
    std::vector<long double> coef;    // b_0 .. b_p; 0 for a term that is not estimable
    std::vector<long double> coefRest;  // what each coefficient leaves beyond its long double
    std::vector<long double> sqRes;   // sqRes[k]: residual SS after the intercept and terms 1..k-1
    std::vector<char> notEstimable;   // by pivot
    std::vector<long> nonFinite;      // per term of the model (as in the factorisation)
    long leftOut = 0;

    // Bounds on the errors against the exact least squares of the records' values: absolute for
    // the coefficients and the residual sum of squares, relative for the diagonal of the inverse
    // of X'X and for the corrected total sum of squares; fitted bounds the error the
    // coefficients' errors give any predicted value. Infinite where nothing is known.
    struct Accuracy {
        std::vector<long double> coef;     // by coefficient 0..p
        std::vector<long double> inverse;  // by coefficient 0..p
        long double ssE = 0, ssT = 0;
        long double fitted = 0;
    } accuracy;
    int refinements = 0;              // passes over the records that refined the fit

    int m() const { return p + 2; }
    long dfE() const { return n - dfM - 1; }
    bool aliased(int pivot) const { return notEstimable[static_cast<std::size_t>(pivot)] != 0; }
    long double ssT() const { return sqRes[1]; }
    long double ssE() const { return sqRes[static_cast<std::size_t>(p + 1)]; }
    // Coefficient i in doubled precision.
    DoubledExtended coefficient(int i) const;
    // Element (i, j) of the inverse of X'X (pivots i + 1 and j + 1); NaN unless both are estimable.
    long double inverse(int i, int j) const;
    // Element (i, j) of X'X, the cross products of the intercept (0) and the terms (1..p).
    long double crossProduct(int i, int j) const;
    // Sum of squares about the mean of term i (1..p), or of the response (p + 1).
    long double centredSS(int i) const;
    // Partial (type II) sum of squares of term i: b_i^2 over its element of the inverse.
    long double partialSS(int i) const;
    // Predicted value and leverage of a row z (z[1] = 1, z[k + 1] term k), from the factor.
    long double predicted(const std::vector<long double>& z) const;
    long double leverage(const std::vector<long double>& z) const;
    // A bound on the error of predicted(z) against the exact least squares' prediction of the
    // exact term values, given the bounds zError on z's values.
    long double predictedError(const std::vector<long double>& z, const std::vector<long double>& zError) const;
    // The predicted value in doubled precision from the terms' doubled values (z[1] unused).
    DoubledExtended predictedDoubled(const std::vector<DoubledExtended>& z) const;

    // The factor of the estimable columns and what maps the data to its units.
    struct Factor {
        std::vector<int> pivots;             // estimable pivots, in order (1-based)
        std::vector<int> source;             // by pivot (and p + 2, the response): its index in the
                                             // factorisation's rows z (1 the intercept, k + 1 term k)
        std::vector<long double> shift, scale; // per pivot 1..p+1, then the response at p + 2
        Matrix R;                             // upper triangular, of the estimable columns
        Matrix columns;                       // the factorisation's columns of the model, unreduced
        Matrix inverseRows;                   // row i: pivot i + 1's row of A R^-1 (NaN when not estimable)
        Matrix inverse;                       // the inverse of X'X when refined through the cross
                                              // products (empty otherwise)
        long double interceptPart = 0;        // s_y + c_0 / scale_y
        std::vector<long double> valueError;  // per model column (as Factorisation::valueError)
        long double backward = 0;             // bound on the norm of the columns' backward error
                                              // (factor units): roundings of the factor and terms
        long folds = 0;
    } factor;
};

// The model made of the factorisation's terms `terms` (0-based, in model order), with the bounds
// of its accuracy.
RegressionFit fitModel(const Factorisation& f, const std::vector<int>& terms);

// Factorises and fits every term of the source, then refines it while the report would not hold
// every digit it prints: the whole fit of one response. A long table reports its progress
// ("Ajustando a regressão", counted as two passes); OperationCancelled when the user stops it.
RegressionFit fitRegression(const RowSource& source);

// Fills the row value array from a record: slots of the given fields get their values. Returns
// false when one of them is missing.
bool readRecord(const DataTable& table, int row, const std::vector<int>& fields, long double* values);

// The term values of the current record: z[1] = 1, z[k + 1] = term k, z[p + 2] = response.
void evaluateRow(const std::vector<CompiledTerm>& terms, long double* values, int responseField,
                 std::vector<long double>& z);
// The same with a bound on the error of each value (0 for the intercept and the response).
void evaluateRow(const std::vector<CompiledTerm>& terms, long double* values, int responseField,
                 std::vector<long double>& z, std::vector<long double>& errors);
// The same values, and also the terms' values in doubled precision (zd) with their error bounds.
void evaluateRow(const std::vector<CompiledTerm>& terms, long double* values, int responseField,
                 std::vector<long double>& z, std::vector<DoubledExtended>& zd, std::vector<long double>& errors);

// Whether every term value of z (z[2] .. z[p + 1]) is finite.
bool termsFinite(const std::vector<long double>& z);

} // namespace quorel::regression
