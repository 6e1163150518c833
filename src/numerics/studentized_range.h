#pragma once
// Studentized range distribution: Q = (range of r independent standard normal means) / s,
// with s^2 an independent mean square on v degrees of freedom.
// ifault: 0 sound; 1 when v < 1 or r < 2; 9 when an inner evaluation of qtrng failed.
#include <cstdint>

namespace quorel {

// P(Q < q) by AS 190; 0 when q <= 0 or on fault.
long double prtrng(int32_t& ifault, long double q, long double v, long double r);

// Start value of the quantile (AS 190.2); never sets ifault.
long double qtrng0(int32_t& ifault, long double p, long double v, long double r);

// q with P(Q < q) = p: bracket and secant search on prtrng; 0 on fault. For r = 2 the exact
// relation Q = sqrt(2)|T| with the integer part of v is used.
long double qtrng(int32_t& ifault, long double p, long double v, long double r);

} // namespace quorel
