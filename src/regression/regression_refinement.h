#pragma once
// Refinement of a regression fit in doubled 80-bit arithmetic (about 128 bits), when the bounds
// the factor alone gives leave printed digits in doubt: passes over the records compute the
// residuals of the coefficients, the terms evaluated in doubled precision too, and correct the
// coefficients through the factor's R'R or, where that is too ill-conditioned, through the cross
// products of the columns summed in doubled precision in one more pass (which also give the
// inverse of X'X and the sequential sums of squares). The bounds then come from the refinement's
// own convergence.
#include "regression/regression_fit.h"

#include <functional>
#include <vector>

namespace quorel::regression {

// Refines the fit over source's records (the source the fit's factorisation was made from, so
// that the same records count) until enough() says what is printed is held, or the refinement
// stops gaining. A fit whose residual sum of squares may be zero is tried as exact: it is when
// every residual of its coefficients rounded to long double vanishes in doubled arithmetic.
void refine(RegressionFit& fit, const RowSource& source, const std::function<bool(const RegressionFit&)>& enough,
            const RecordsDone& done = {});

// The factor's coefficients in doubled precision, in the order of the pivots: c_j = b_j s_y /
// scale_j for the terms, c_0 = s_y (b_0 - shift_y + sum b_j shift_j) for the intercept.
std::vector<DoubledExtended> factorCoefficients(const RegressionFit& fit);

// The coefficients' bounds (fit.accuracy.coef, and fitted) from a bound on their error in the
// factor's units written as R^-1 v with |v| <= alpha: each coefficient's row of the inverse of
// X'X as the factor gives it (fit.factor.inverseRows, good to a factor `room`) times alpha, and
// the roundings of the doubled sums that make the intercept. Predicted values move by at most
// alpha.
void coefficientBounds(RegressionFit& fit, long double alpha, long double room);

} // namespace quorel::regression
