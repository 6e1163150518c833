#pragma once
// Arithmetic of doubled long doubles beyond sums: products, quotients and square roots, each
// with a relative error of a few units of 2^-126, and the sums and differences as values.
#include "numerics/doubled_extended.h"

#include <cmath>

namespace quorel {

// Bounds on the error of one operation, relative to the size of its operands: long double
// rounds to 64 bits; a doubled product loses at most its low parts' product and two roundings of
// 2^-64 of the cross products (about 3 * 2^-128), a doubled sum two roundings of its low parts
// (about 2^-127): 2^-125 leaves room. A sum or a product of two long doubles is exact.
constexpr long double kLongDoubleRounding = 0x1p-64L;
constexpr long double kDoubledRounding = 0x1p-125L;

// A doubled value put in order: hi the rounded sum, lo what it leaves.
inline DoubledExtended doubled(long double hi, long double lo) {
    DoubledExtended r;
    DoubledExtended::twoSum(hi, lo, r.hi, r.lo);
    return r;
}

inline DoubledExtended operator-(const DoubledExtended& a) {
    DoubledExtended r;
    r.hi = -a.hi;
    r.lo = -a.lo;
    return r;
}
inline DoubledExtended operator+(DoubledExtended a, const DoubledExtended& b) { return a += b; }
inline DoubledExtended operator-(DoubledExtended a, const DoubledExtended& b) { return a -= b; }

inline DoubledExtended operator*(const DoubledExtended& a, const DoubledExtended& b) {
    long double p, e;
    DoubledExtended::twoProduct(a.hi, b.hi, p, e);
    return doubled(p, e + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubledExtended operator/(const DoubledExtended& a, const DoubledExtended& b) {
    // Three quotient digits of 64 bits, each from what the earlier ones leave.
    const long double q1 = a.hi / b.hi;
    if (!std::isfinite(q1) || q1 == 0) return DoubledExtended(q1);
    DoubledExtended r = a - b * DoubledExtended(q1);
    const long double q2 = r.hi / b.hi;
    r -= b * DoubledExtended(q2);
    const long double q3 = r.hi / b.hi;
    DoubledExtended q = doubled(q1, q2);
    q += DoubledExtended(q3);
    return q;
}

// The square root of a non-negative value (NaN below zero): one Newton step from the long double
// root.
inline DoubledExtended sqrt(const DoubledExtended& a) {
    const long double s = std::sqrt(a.hi);
    if (s == 0 || !std::isfinite(s)) return DoubledExtended(s);
    long double p, e;
    DoubledExtended::twoProduct(s, s, p, e);
    DoubledExtended rest = a;
    rest -= doubled(p, e);
    return doubled(s, rest.hi / (2 * s));
}

inline DoubledExtended abs(const DoubledExtended& a) { return a.hi < 0 ? -a : a; }

} // namespace quorel
