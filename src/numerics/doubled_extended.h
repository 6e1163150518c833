#pragma once
// Numbers carried as the unevaluated sum of two 80-bit values (about 128 significant bits), for
// sums that must not lose what a single long double would round away: residuals of a fit near
// its data's precision, and sums of their squares and products. Built from the error-free
// transformations of a sum (Knuth) and of a product (Dekker's splitting of the 64-bit mantissa).
#include <limits>

namespace quorel {

static_assert(std::numeric_limits<long double>::digits == 64, "80-bit long double expected");

struct DoubledExtended {
    long double hi = 0, lo = 0;

    DoubledExtended() = default;
    DoubledExtended(long double v) : hi(v) {}   // NOLINT: a long double is exactly one of these

    long double value() const { return hi + lo; }

    // s + e = a + b exactly.
    static void twoSum(long double a, long double b, long double& s, long double& e) {
        s = a + b;
        const long double z = s - a;
        e = (a - (s - z)) + (b - z);
    }
    // p + e = a * b exactly (no overflow or underflow assumed).
    static void twoProduct(long double a, long double b, long double& p, long double& e) {
        constexpr long double kSplit = 4294967297.0L;   // 2^32 + 1: halves of 32 bits
        p = a * b;
        const long double ca = kSplit * a, cb = kSplit * b;
        const long double ah = ca - (ca - a), al = a - ah;
        const long double bh = cb - (cb - b), bl = b - bh;
        e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    }

    DoubledExtended& operator+=(const DoubledExtended& o) {
        long double s, e;
        twoSum(hi, o.hi, s, e);
        e += lo + o.lo;
        twoSum(s, e, hi, lo);
        return *this;
    }
    DoubledExtended& operator-=(const DoubledExtended& o) { return *this += DoubledExtended{-o.hi, -o.lo}; }
    // Adds v, the rounding error of the sum kept in lo without putting the pair back in order:
    // cheap for long runs of sums, which += ends.
    void addLazily(long double v) {
        long double s, e;
        twoSum(hi, v, s, e);
        hi = s;
        lo += e;
    }
    // Puts the pair back in order: hi the rounded value, lo what it leaves.
    void normalize() {
        long double s, e;
        twoSum(hi, lo, s, e);
        hi = s;
        lo = e;
    }
    // Adds a * b, the product taken exactly.
    void addProduct(long double a, long double b) {
        long double p, e;
        twoProduct(a, b, p, e);
        *this += DoubledExtended{p, e};
    }
    // Adds a * x for a doubled x: the product with x.hi exactly, with x.lo rounded.
    void addProduct(long double a, const DoubledExtended& x) {
        long double p, e;
        twoProduct(a, x.hi, p, e);
        *this += DoubledExtended{p, e + a * x.lo};
    }

private:
    DoubledExtended(long double h, long double l) : hi(h), lo(l) {}
};

} // namespace quorel
