#pragma once
// The numbers of the regression report that carry the fit's precision: the parameter estimates
// (estimate, standard error, t), the residual standard deviation ("Raiz do QME") and R^2. Each is
// written with only the digits the fit's error bounds hold, the places beyond them as zeros, and
// never wider than its column: a number too wide for the column's decimals loses decimals, one
// too wide for a single decimal takes the scientific form.
#include "numerics/held_digits.h"

namespace quorel::regression {

struct RegressionFit;

// The error term of a fit: its mean square exists with error degrees of freedom; the F and t
// tests need it positive.
struct ErrorTerm {
    explicit ErrorTerm(const RegressionFit& f);
    long dfE;
    bool exists;
    long double mse;
    bool tests;
};

// A value in a column w wide: fixed with d decimals, fewer when the number needs the room (down
// to one), scientific when it needs more or when `scientific` asks for it.
HeldText columnText(const DoubledExtended& v, long double error, int w, int d, bool scientific);

// Estimate (20 wide), standard error (15) and t (18) of coefficient i (estimable); a statistic
// that does not exist (no error degrees of freedom, no test) is a dash.
struct EstimateTexts {
    HeldText estimate, error, t;
    long double tValue = 0;
};
EstimateTexts estimateTexts(const RegressionFit& fit, int i, const ErrorTerm& e);
// The root of the error mean square and R^2, 18 wide with 8 decimals.
HeldText rootMseText(const RegressionFit& fit, const ErrorTerm& e);
HeldText r2Text(const RegressionFit& fit);

// Whether the fit holds every digit these print, for every estimable coefficient, and predicted
// values to their fifth decimal.
bool printedDigitsHeld(const RegressionFit& fit);

} // namespace quorel::regression
