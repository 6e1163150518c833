#include "numerics/held_digits.h"

#include "numerics/report_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quorel {

namespace {

// An exact decimal number: (negative ? -1 : 1) * digits * 10^-scale, digits without leading
// zeros ("0" for zero).
struct Decimal {
    bool negative = false;
    std::string digits = "0";
    int scale = 0;
    bool zero() const { return digits == "0"; }
};

void trimLeadingZeros(std::string& s) {
    const std::size_t first = s.find_first_not_of('0');
    s.erase(0, first == std::string::npos ? s.size() - 1 : first);
    if (s.empty()) s = "0";
}

// The exact decimal value of a long double: printf writes every digit of the binary fraction
// when asked for as many places as it has.
Decimal exactDecimal(long double x) {
    Decimal d;
    if (x == 0) return d;
    int e2 = 0;
    std::frexp(x, &e2);
    const int places = std::max(0, std::numeric_limits<long double>::digits - e2);
    const long double a = std::fabs(x);
    std::string text(128, '\0');
    const int n = std::snprintf(text.data(), text.size(), "%.*Lf", places, a);
    if (n >= static_cast<int>(text.size())) {
        text.assign(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(text.data(), text.size(), "%.*Lf", places, a);
    }
    text.resize(static_cast<std::size_t>(std::max(n, 0)));
    // Whatever mark the locale writes between the whole part and the fraction is left out.
    d.digits.clear();
    for (char c : text)
        if (c >= '0' && c <= '9') d.digits += c;
    trimLeadingZeros(d.digits);
    d.scale = places;
    d.negative = x < 0 && !d.zero();
    return d;
}

// Brings both to the larger scale.
void rescale(Decimal& a, int scale) {
    if (a.scale >= scale) return;
    if (!a.zero()) a.digits.append(static_cast<std::size_t>(scale - a.scale), '0');
    a.scale = scale;
}

void align(Decimal& a, Decimal& b) {
    rescale(a, b.scale);
    rescale(b, a.scale);
}

int compareMagnitudes(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

std::string addMagnitudes(const std::string& a, const std::string& b) {
    std::string r;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        const int s = x + y + carry;
        r += static_cast<char>('0' + s % 10);
        carry = s / 10;
    }
    std::reverse(r.begin(), r.end());
    trimLeadingZeros(r);
    return r;
}

// a - b for a >= b.
std::string subtractMagnitudes(const std::string& a, const std::string& b) {
    std::string r;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int x = a[a.size() - 1 - i] - '0' - borrow;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        borrow = x < y ? 1 : 0;
        x += 10 * borrow;
        r += static_cast<char>('0' + x - y);
    }
    std::reverse(r.begin(), r.end());
    trimLeadingZeros(r);
    return r;
}

Decimal sum(Decimal a, Decimal b) {
    align(a, b);
    Decimal r;
    r.scale = a.scale;
    if (a.negative == b.negative) {
        r.digits = addMagnitudes(a.digits, b.digits);
        r.negative = a.negative;
    } else if (compareMagnitudes(a.digits, b.digits) >= 0) {
        r.digits = subtractMagnitudes(a.digits, b.digits);
        r.negative = a.negative;
    } else {
        r.digits = subtractMagnitudes(b.digits, a.digits);
        r.negative = b.negative;
    }
    if (r.zero()) r.negative = false;
    return r;
}

Decimal exactDecimal(const DoubledExtended& v) { return sum(exactDecimal(v.hi), exactDecimal(v.lo)); }

// |v| * 10^d rounded to a whole number, halves to even, as its digits (d may be negative).
std::string roundedDigits(const Decimal& v, int d) {
    std::string digits = v.digits;
    const long drop = static_cast<long>(v.scale) - d;
    if (drop <= 0) {
        if (!v.zero()) digits.append(static_cast<std::size_t>(-drop), '0');
        return digits;
    }
    const auto len = static_cast<long>(digits.size());
    std::string kept = len > drop ? digits.substr(0, static_cast<std::size_t>(len - drop)) : "0";
    const std::string rest = len > drop ? digits.substr(static_cast<std::size_t>(len - drop))
                                        : std::string(static_cast<std::size_t>(drop - len), '0') + digits;
    const int first = rest[0] - '0';
    const bool tail = rest.find_first_not_of('0', 1) != std::string::npos;
    const bool odd = ((kept.back() - '0') & 1) != 0;
    if (first > 5 || (first == 5 && (tail || odd))) kept = addMagnitudes(kept, "1");
    return kept;
}

// Place of the leading digit: v = d.ddd * 10^leadingPlace.
int leadingPlace(const Decimal& v) { return static_cast<int>(v.digits.size()) - 1 - v.scale; }

// digits (a whole number) as a fixed text with d decimals.
std::string withDecimals(std::string digits, int d, bool negative) {
    if (d > 0) {
        if (static_cast<int>(digits.size()) <= d) digits.insert(0, static_cast<std::size_t>(d + 1) - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(d), ".");
    }
    return (negative ? "-" : "") + digits;
}

// Rounded to s significant digits: exactly s digits and the place of the first.
struct Significant {
    std::string digits;
    int place = 0;
    bool negative = false;
    bool operator==(const Significant& o) const {
        return digits == o.digits && place == o.place && negative == o.negative;
    }
};

Significant significant(const Decimal& v, int s) {
    Significant r;
    r.negative = v.negative;
    if (v.zero()) {
        r.digits.assign(static_cast<std::size_t>(s), '0');
        return r;
    }
    r.place = leadingPlace(v);
    r.digits = roundedDigits(v, s - 1 - r.place);
    if (static_cast<int>(r.digits.size()) > s) {   // 9.99 rounded up to 10.0
        ++r.place;
        r.digits.resize(static_cast<std::size_t>(s));
    }
    return r;
}

std::string sciText(const Significant& v, int w) {
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%04d", v.place < 0 ? '-' : '+', std::abs(v.place));
    std::string mantissa = v.digits.substr(0, 1) + "." + v.digits.substr(1);
    return padLeft((v.negative ? "-" : " ") + mantissa + exponent, w);
}

// The values the bound allows at each end: v - error and v + error, taken a little wider than
// the bound itself.
void ends(const DoubledExtended& v, long double error, Decimal& low, Decimal& high) {
    const Decimal c = exactDecimal(v);
    Decimal e = exactDecimal(error * (1 + 0x1p-40L));
    high = sum(c, e);
    e.negative = true;
    low = sum(c, e);
}

bool usable(long double error) { return error >= 0 && std::isfinite(error); }

} // namespace

std::string fixedExact(const DoubledExtended& v, int d) {
    const Decimal c = exactDecimal(v);
    return withDecimals(roundedDigits(c, d), d, c.negative || (v.hi < 0 && c.zero()));
}

HeldText fixedHeld(const DoubledExtended& v, long double error, int d) {
    HeldText r;
    if (!std::isfinite(v.hi)) {
        r.text = fmtFixed(v.hi, 0, d);
        return r;
    }
    if (error == 0) {
        r.text = fixedExact(v, d);
        return r;
    }
    if (!usable(error)) {
        r.text = "-";
        r.held = 0;
        return r;
    }
    Decimal low, high;
    ends(v, error, low, high);
    // The finest place both ends round to alike; a zero shown at both ends whatever their signs.
    // Far enough to the left both ends round to zero, which ends the search.
    int k = d;
    for (;; --k) {
        const std::string a = roundedDigits(low, k), b = roundedDigits(high, k);
        if (a == b && (a == "0" || low.negative == high.negative)) break;
    }
    if (k == d) {
        r.text = fixedExact(v, d);
        return r;
    }
    const Decimal c = exactDecimal(v);
    const std::string shown = roundedDigits(c, k);
    if (shown == "0") {
        r.text = "-";
        r.held = 0;
        return r;
    }
    r.held = static_cast<int>(shown.size());
    std::string digits = shown;
    digits.append(static_cast<std::size_t>(d - k), '0');
    r.text = withDecimals(digits, d, c.negative);
    return r;
}

HeldText sciHeld(const DoubledExtended& v, long double error, int w) {
    HeldText r;
    const int s = std::max(1, w - 8);
    if (!std::isfinite(v.hi)) {
        r.text = fmtSci(v.hi, w);
        return r;
    }
    if (error == 0) {
        r.text = sciText(significant(exactDecimal(v), s), w);
        return r;
    }
    if (usable(error)) {
        Decimal low, high;
        ends(v, error, low, high);
        for (int k = s; k >= 1; --k) {
            if (low.zero() || high.zero() || low.negative != high.negative) break;
            if (!(significant(low, k) == significant(high, k))) continue;
            if (k == s) {
                r.text = sciText(significant(exactDecimal(v), s), w);
                return r;
            }
            Significant shown = significant(exactDecimal(v), k);
            shown.digits.append(static_cast<std::size_t>(s - k), '0');
            r.text = sciText(shown, w);
            r.held = k;
            return r;
        }
    }
    r.text = padLeft("-", w);
    r.held = 0;
    return r;
}

} // namespace quorel
