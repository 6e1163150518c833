#pragma once
// Comparison of a computed value with a reference value: the tolerance is absolute for values of
// order one and relative beyond.
#include <gtest/gtest.h>

#include <cmath>

namespace quorel::testref {

inline void expectClose(long double got, long double want, long double tol, const char* what) {
    const long double scale = std::fmax(1.0L, std::fabs(want));
    EXPECT_LE(std::fabs(got - want), tol * scale)
        << what << ": got " << static_cast<double>(got) << " want " << static_cast<double>(want)
        << " diff " << static_cast<double>(got - want);
}

} // namespace quorel::testref
