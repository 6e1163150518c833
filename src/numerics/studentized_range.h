#pragma once
// Studentized range distribution: Q = (range of r independent standard normal means) / s,
// with s^2 an independent mean square on v degrees of freedom.
// ifault: 0 sound; 1 when v < 1 or r < 2; 9 when the quantile cannot be found (p outside
// [0, 1), or not a number).
//
// The distribution function is the integral, over the density of s, of the distribution function
// of the range of r normals at q s; both integrals are computed by Gauss-Legendre quadrature
// (the outer one adaptively, with Kronrod error estimates) to about 1e-13 in probability, for any
// number of means and any v from 1 to infinity (v = +inf gives the range of r normals).
// Every routine is re-entrant.
#include <cstdint>

namespace quorel {

// P(Q < q); 0 when q <= 0 or on fault.
long double prtrng(int32_t& ifault, long double q, long double v, long double r);

// Start value of the quantile (AS 190.2); never sets ifault.
long double qtrng0(int32_t& ifault, long double p, long double v, long double r);

// q with P(Q < q) = p; 0 on fault. For r = 2 the exact relation Q = sqrt(2)|T| is used.
long double qtrng(int32_t& ifault, long double p, long double v, long double r);

} // namespace quorel
