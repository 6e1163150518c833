/*
 * Formats the precision-bearing numbers of a regression report from a fit and the error bounds in
 * its accuracy fields. ErrorTerm fixes the error degrees of freedom and mean square once;
 * estimateTexts, rootMseText and r2Text each derive a value and a bound on its absolute error and
 * hand both to columnText. printedDigitsHeld runs those same formatters and tells whether any
 * printed digit falls beyond its bound, which decides whether the fit is refined.
 */
#include "regression/regression_columns.h"

#include "numerics/doubled_arithmetic.h"
#include "numerics/report_format.h"
#include "regression/regression_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorel::regression {

namespace {

constexpr long double kUnit = kLongDoubleRounding;
constexpr long double kInfinite = std::numeric_limits<long double>::infinity();

// A bound on the error of sqrt(x) when x is known within dx (and sqrt rounds once).
long double rootError(long double x, long double dx) {
    const long double r = std::sqrt(x);
    // Written as a negated comparison so that a NaN bound, as well as an infinite one, gives an
    // infinite result.
    if (!(dx < kInfinite)) return kInfinite;
    // The larger move of sqrt across [x - dx, x + dx], the lower end clamped at 0, plus two
    // roundings: x = 4, dx = 0.44 gives max(2 - 1.887, 2.107 - 2) = 0.113.
    return std::max(r - std::sqrt(std::max(0.0L, x - dx)), std::sqrt(x + dx) - r) + 2 * kUnit * r;
}

// The bound on the error mean square.
long double errorMeanSquare(const RegressionFit& f, const ErrorTerm& e) {
    // Only called once ErrorTerm has found at least one error degree of freedom.
    return f.accuracy.ssE / static_cast<long double>(e.dfE);
}

HeldText dashText(int w) {
    HeldText t;
    t.text = padLeft("-", w);
    return t;
}

} // namespace

ErrorTerm::ErrorTerm(const RegressionFit& f)
    : dfE(f.dfE()), exists(dfE >= 1), mse(exists ? f.ssE() / static_cast<long double>(dfE) : 0),
      tests(exists && mse > 0) {}

HeldText columnText(const DoubledExtended& v, long double error, int w, int d, bool scientific) {
    if (!scientific)
        for (int places = d; places >= 1; --places) {
            HeldText t = fixedHeld(v, error, places);
            if (static_cast<int>(t.text.size()) <= w) {
                t.text = padLeft(t.text, w);
                return t;
            }
        }
    return sciHeld(v, error, w);
}

EstimateTexts estimateTexts(const RegressionFit& f, int i, const ErrorTerm& e) {
    EstimateTexts out;
    const DoubledExtended b = f.coefficient(i);
    const long double bError = f.accuracy.coef[static_cast<std::size_t>(i)];
    out.estimate = columnText(b, bError, 20, 11, std::fabs(b.hi) <= 1e-10L);
    out.error = dashText(15);
    out.t = dashText(18);
    if (!e.exists) return out;
    const long double inverse = f.inverse(i, i);
    const long double se = std::sqrt(inverse * e.mse);
    const long double seError =
        rootError(inverse * e.mse, inverse * e.mse * f.accuracy.inverse[static_cast<std::size_t>(i)] +
                                       inverse * errorMeanSquare(f, e) * (1 + f.accuracy.inverse[static_cast<std::size_t>(i)]));
    out.error = columnText(DoubledExtended(se), seError, 15, 9, std::fabs(se) <= 1e-8L);
    if (!e.tests) return out;
    const long double t = b.hi / se;
    out.tValue = t;
    // The numerator's error is divided by the smallest standard error the bound allows; a bound at
    // or above se leaves no such floor.
    const long double tError = (bError + std::fabs(t) * seError) / std::max(se - seError, 0.0L) + 4 * kUnit * std::fabs(t);
    const long double at = std::fabs(t);
    out.t = columnText(DoubledExtended(t), tError, 18, 9, at > 1e8L || at < 1e-9L);
    return out;
}

HeldText rootMseText(const RegressionFit& f, const ErrorTerm& e) {
    if (!e.exists) return dashText(18);
    const long double root = std::sqrt(e.mse);
    return columnText(DoubledExtended(root), rootError(e.mse, errorMeanSquare(f, e)), 18, 8, false);
}

HeldText r2Text(const RegressionFit& f) {
    if (f.n <= 0) return dashText(18);
    const long double ssT = f.ssT(), ssE = f.ssE();
    // With no spread in the response, R^2 prints as an exact 0.
    if (ssT == 0) return columnText(DoubledExtended(0.0L), 0, 18, 8, false);
    const long double r2 = (ssT - ssE) / ssT;
    const long double error = (f.accuracy.ssE + ssE * f.accuracy.ssT) / ssT + 4 * kUnit;
    return columnText(DoubledExtended(r2), error, 18, 8, false);
}

bool printedDigitsHeld(const RegressionFit& f) {
    // With no pivots nothing is estimable, so there is nothing to check.
    if (f.factor.pivots.empty()) return true;
    const ErrorTerm e(f);
    for (int i = 0; i <= f.p; ++i) {
        if (f.aliased(i + 1)) continue;
        const EstimateTexts t = estimateTexts(f, i, e);
        if (t.estimate.cut() || t.error.cut() || t.t.cut()) return false;
    }
    // A residual sum of squares that may be zero prints no digit of its own.
    if (f.accuracy.ssE > 0 && f.accuracy.ssE >= f.ssE()) return false;
    // Predicted values show five decimals (eight significant digits from 1e9 on).
    const long double fittedNeeded = 1e-7L + 1e-16L * std::fabs(f.mean);
    return !rootMseText(f, e).cut() && !r2Text(f).cut() && f.accuracy.fitted <= fittedNeeded;
}

} // namespace quorel::regression
