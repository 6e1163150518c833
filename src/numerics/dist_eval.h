#pragma once
// How the distribution routines call Boost.Math.
//
// Errors come back as NaN or infinities, never as exceptions. The work is done in double
// precision whenever every argument fits a double and the result lands well inside double's
// normal range (1e-290 and up): about 15 significant digits, far more than any report prints, at
// a fraction of the cost of long double. Anything else (arguments or results beyond double's
// range, tails below 1e-290) is recomputed in long double. Probabilities near 1 are formed as
// 1 - (the small tail) in long double, so neither tail loses digits.
#include <boost/math/policies/policy.hpp>

#include <cfloat>
#include <cmath>
#include <exception>
#include <limits>

namespace quorel::detail {

namespace bpol = boost::math::policies;

using Policy = bpol::policy<bpol::domain_error<bpol::ignore_error>, bpol::pole_error<bpol::ignore_error>,
                            bpol::overflow_error<bpol::ignore_error>, bpol::underflow_error<bpol::ignore_error>,
                            bpol::denorm_error<bpol::ignore_error>, bpol::evaluation_error<bpol::ignore_error>,
                            bpol::rounding_error<bpol::ignore_error>,
                            bpol::indeterminate_result_error<bpol::ignore_error>, bpol::promote_float<false>,
                            bpol::promote_double<false>>;

inline constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// True when a long double converts to a double without leaving double's normal range.
inline bool fitsDouble(long double a)
{
    const long double m = std::fabs(a);
    return m == 0 || (m <= DBL_MAX && m >= DBL_MIN);
}

// A double result is kept when it is finite and not close to underflow.
inline bool keepDouble(double r) { return std::isfinite(r) && std::fabs(r) >= 1e-290; }

// f(args...) for a generic callable f: in double when possible (see above), else in long double.
template <class F, class... A>
long double evaluate(F f, A... args)
{
    try {
        if ((fitsDouble(args) && ...)) {
            const double r = f(static_cast<double>(args)...);
            if (keepDouble(r)) return r;
        }
        return f(static_cast<long double>(args)...);
    } catch (const std::exception&) {
        return kNaN;
    }
}

// f(args...) in long double only.
template <class F, class... A>
long double evaluateLong(F f, A... args)
{
    try {
        return f(static_cast<long double>(args)...);
    } catch (const std::exception&) {
        return kNaN;
    }
}

} // namespace quorel::detail
