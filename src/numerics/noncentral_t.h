#pragma once
// The integral form of the non-central t: T = (Z + delta) / S, S = sqrt(chi2_v / v), mixed over
// the density of ln S.
#include "numerics/integration.h"

namespace quorel::detail {

// The density of ln S for v degrees of freedom, kept for the last v asked for: a quantile's search
// asks for the same v at every step.
const LogChiDensity& chiDensity(double v);

// For s > 0, P(Z <= c - s S) (minus) or P(Z <= s S - c) (otherwise), as the integral over
// x = ln S, to a few units of 1e-16 of itself however far it lies below 1 (also below double's
// range).
long double mixedNormal(double v, double c, double s, bool minus);

} // namespace quorel::detail
