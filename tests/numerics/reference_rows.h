#pragma once
// A row of a reference table: two arguments, the expected value and the tolerance that fits
// the algorithm under test (absolute, or relative to the expected value).
#include <gtest/gtest.h>

#include <cmath>

namespace quorel::testref {

struct Row {
    long double a;
    long double b;
    long double want;
    long double tol;
    bool relative = false;
};

inline void expectRow(long double got, const Row& r, const char* what)
{
    const long double err = std::fabs(got - r.want);
    const long double bound = r.relative ? r.tol * std::fabs(r.want) : r.tol;
    EXPECT_LE(err, bound) << what << "(" << static_cast<double>(r.a) << ", " << static_cast<double>(r.b) << ") = "
                          << static_cast<double>(got) << ", want " << static_cast<double>(r.want);
}

} // namespace quorel::testref
