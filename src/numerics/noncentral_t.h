#pragma once
// The integral form of the non-central t: T = (Z + delta) / S, S = sqrt(chi2_v / v), mixed over
// the density of ln S.
#include "numerics/integration.h"

namespace quorel::detail {

// The density of ln S for v degrees of freedom, kept for the last v asked for: a quantile's search
// asks for the same v at every step.
const LogChiDensity& chiDensity(double v);

// For s > 0, P(Z <= c - s S) (minus) or P(Z <= s S - c) (otherwise), as the integral over
// x = ln S. `exact` asks for the integrand relative to its peak in a form that keeps its digits
// however far the result lies below 1 (a few units of 1e-16, also below double's range), at some
// cost; otherwise results below about 1e-8 keep only about 1e-13 of themselves.
long double mixedNormal(double v, double c, double s, bool minus, bool exact = false);

} // namespace quorel::detail
