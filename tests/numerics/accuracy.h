#pragma once
// The accuracy the distribution routines promise, as test checks: probabilities to 1e-12 relative
// in the body and 1e-10 relative in the tails (below 1e-8), quantiles and other values to 1e-12
// relative. A NaN or an infinity never passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace quorel::testref {

inline void expectRelative(long double got, long double want, long double tol, const std::string& what)
{
    ASSERT_TRUE(std::isfinite(got)) << what << ": got " << static_cast<double>(got);
    const long double err = want == 0 ? std::fabs(got) : std::fabs(got / want - 1);
    EXPECT_LE(err, tol) << what << ": got " << static_cast<double>(got) << " want " << static_cast<double>(want)
                        << " (relative error " << static_cast<double>(err) << ")";
}

inline void expectProbability(long double got, long double want, const std::string& what)
{
    expectRelative(got, want, want < 1e-8L ? 1e-10L : 1e-12L, what);
}

// A lower-tail probability: relative as above below 1/2; above, so that 1 - p keeps 1e-12 of its
// own value, down to a few units of the last place of long double near 1.
inline void expectLowerTail(long double got, long double want, const std::string& what)
{
    if (want < 0.5L) {
        expectProbability(got, want, what);
        return;
    }
    ASSERT_TRUE(std::isfinite(got)) << what;
    const long double tol = std::fmax(1e-12L * (1 - want), 0x1p-61L);
    EXPECT_LE(std::fabs(got - want), tol) << what << ": got " << static_cast<double>(got) << " want "
                                          << static_cast<double>(want);
}

// A small tail `want` against 1 - got, got its complement as a long double: relative to want, down
// to long double's resolution near 1.
inline void expectComplement(long double got, long double want, long double tol, const std::string& what)
{
    ASSERT_TRUE(std::isfinite(got)) << what;
    EXPECT_LE(std::fabs((1 - got) - want), std::fmax(tol * want, 0x1p-62L))
        << what << ": got 1 - " << static_cast<double>(1 - got) << " want " << static_cast<double>(want);
}

inline void expectValue(long double got, long double want, const std::string& what, long double tol = 1e-12L)
{
    expectRelative(got, want, tol, what);
}

// "(a, b, ...)" for the messages.
template <class... A>
std::string args(A... a)
{
    std::string s;
    auto one = [&](long double v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.10Lg", v);
        s += (s.empty() ? "" : ", ") + std::string(buf);
    };
    (one(static_cast<long double>(a)), ...);
    return "(" + s + ")";
}

} // namespace quorel::testref
