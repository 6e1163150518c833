#include "numerics/report_format.h"

#include "numerics/doubled_extended.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdlib.h>

namespace quorel {

namespace {

std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Text for values that have no digits.
bool nonFinite(long double v, std::string& out) {
    if (std::isnan(v)) { out = "Nan"; return true; }
    if (std::isinf(v)) { out = v > 0 ? "+Inf" : "-Inf"; return true; }
    return false;
}

// printf of a long double with '.' whatever the process locale; any length.
std::string cFormat(const char* fmt, int a, int b, long double v) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, fmt, a, b, v);
    std::string s;
    if (n < 0) return s;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        s.assign(buf, static_cast<std::size_t>(n));
    } else {
        s.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(s.data(), s.size(), fmt, a, b, v);
        s.resize(static_cast<std::size_t>(n));
    }
    const char* dp = std::localeconv()->decimal_point;
    if (dp && dp[0] && std::strcmp(dp, ".") != 0) {
        std::size_t pos = s.find(dp);
        if (pos != std::string::npos) s.replace(pos, std::strlen(dp), ".");
    }
    return s;
}

} // namespace

std::string padLeft(const std::string& s, int w) {
    std::size_t len = utf8Length(s);
    return len >= static_cast<std::size_t>(w < 0 ? 0 : w) ? s : std::string(w - len, ' ') + s;
}

std::string padRight(const std::string& s, int w) {
    std::size_t len = utf8Length(s);
    return len >= static_cast<std::size_t>(w < 0 ? 0 : w) ? s : s + std::string(w - len, ' ');
}

std::string fmtInt(long long v, int w) { return padLeft(std::to_string(v), w); }

std::string fmtFixed(long double v, int w, int d) {
    std::string special;
    if (nonFinite(v, special)) return padLeft(special, w);
    return padLeft(cFormat("%*.*Lf", 0, d < 0 ? 0 : d, v), w);
}

std::string fmtFixedDigits(long double v, int w, int d, int significant) {
    std::string special;
    if (nonFinite(v, special)) return padLeft(special, w);
    if (d < 0) d = 0;
    if (significant < 1) significant = 1;
    const std::string full = cFormat("%*.*Lf", 0, d, v);
    const std::size_t first = full.find_first_of("123456789");
    std::size_t count = 0;
    if (first != std::string::npos)
        for (std::size_t i = first; i < full.size(); ++i) count += std::isdigit(static_cast<unsigned char>(full[i])) ? 1 : 0;
    if (count <= static_cast<std::size_t>(significant)) return padLeft(full, w);
    // Rounded to the significant digits, then written out place by place from the exponent.
    const std::string sci = cFormat("%*.*Le", 0, significant - 1, v);
    const std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (std::isdigit(static_cast<unsigned char>(sci[i]))) digits += sci[i];
    const long exp = std::strtol(sci.c_str() + e + 1, nullptr, 10);
    auto digitAt = [&](long place) {
        const long i = exp - place;
        return i >= 0 && i < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
    };
    std::string out = sci[0] == '-' ? "-" : "";
    for (long place = exp > 0 ? exp : 0; place >= 0; --place) out += digitAt(place);
    if (d > 0) {
        out += '.';
        for (long place = -1; place >= -d; --place) out += digitAt(place);
    }
    return padLeft(out, w);
}

std::string fmtFixedSum(long double hi, long double lo, int w, int d) {
    std::string special;
    if (nonFinite(hi + lo, special)) return padLeft(special, w);
    if (d < 0) d = 0;
    DoubledExtended v(hi);
    v += lo;   // hi the sum rounded, lo what it leaves
    // From 2^63 on a long double holds whole numbers only; without a rest the value is hi.
    if (v.lo == 0 || std::fabs(v.hi) >= 0x1p63L) return fmtFixed(v.hi, w, d);
    const bool negative = v.hi < 0;
    const long double h = negative ? -v.hi : v.hi, l = negative ? -v.lo : v.lo;
    // The whole part exactly, the fraction (with the rest) to the 64 bits of a number below 1.
    long double whole = std::floor(h);
    long double fraction = (h - whole) + l;
    if (fraction < 0) {
        fraction += 1;
        whole -= 1;
    } else if (fraction >= 1) {
        fraction -= 1;
        whole += 1;
    }
    std::string decimals = cFormat("%*.*Lf", 0, d, fraction);   // "0.ddd", or "1.000" when it rounds up
    if (decimals[0] == '1') {
        whole += 1;
        decimals[0] = '0';
    }
    return padLeft((negative ? "-" : "") + cFormat("%*.*Lf", 0, 0, whole) + decimals.substr(1), w);
}

namespace {

// Whether fixed notation with d decimals would show fewer than 4 significant digits of v (a
// number that is neither zero nor beyond the fixed layout's digits).
bool belowFixedDigits(long double v, int d) {
    if (v == 0 || !std::isfinite(v)) return false;
    // The long double nearest 10^(3 - d), as a typed 0.001 reads.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", 3 - std::max(d, 0));
    return std::fabs(v) < strtold_l(text, nullptr, cLocale);
}

// Scientific notation carries at least the d + 1 significant digits the fixed layout shows for a
// value between 1 and 10: in w characters, or wider when those need more.
std::string columnSci(long double v, int w, int d) { return fmtSci(v, std::max(w, d + 9)); }

} // namespace

std::string fmtColumn(long double v, int w, int d) { return belowFixedDigits(v, d) ? columnSci(v, w, d) : fmtFixed(v, w, d); }

std::string fmtColumnSum(long double hi, long double lo, int w, int d) {
    const long double v = hi + lo;
    return belowFixedDigits(v, d) ? columnSci(v, w, d) : fmtFixedSum(hi, lo, w, d);
}

std::string fmtSci(long double v, int w) {
    std::string special;
    if (nonFinite(v, special)) return padLeft(special, w);
    int digits = w - 9;
    if (digits < 0) digits = 0;
    // '#' keeps the '.' when no further digits fit.
    std::string s = cFormat("%#*.*Le", 0, digits, v);   // e.g. "1.500000000e+10"
    std::size_t e = s.find_first_of("eE");
    if (e == std::string::npos) return padLeft(s, w);
    std::string mant = s.substr(0, e);
    char sign = s[e + 1];
    long exp = std::strtol(s.c_str() + e + 2, nullptr, 10);
    char ebuf[32];
    std::snprintf(ebuf, sizeof ebuf, "E%c%04ld", sign, exp);
    std::string out = (mant[0] == '-' ? "" : " ") + mant + ebuf;
    return padLeft(out, w);
}

std::string fmtGeneral(long double v, char decimalSeparator) { return fmtGeneral(v, decimalSeparator, 15); }

std::string fmtGeneral(long double v, char decimalSeparator, int significantDigits) {
    std::string special;
    if (nonFinite(v, special)) return special;
    const int digits = significantDigits < 1 ? 1 : significantDigits;
    // Rounded to the significant digits; the exponent is the rounded value's.
    const std::string sci = cFormat("%*.*Le", 0, digits - 1, v);   // "-d.dddddddddddddde+XX"
    const std::size_t e = sci.find('e');
    const long exp = std::strtol(sci.c_str() + e + 1, nullptr, 10);
    const bool tooSmall = v != 0 && std::fabs(v) < 0.00001L;
    std::string s;
    if (tooSmall || exp >= digits) {
        // Mantissa without trailing zeros, exponent with its sign and no leading zeros.
        std::string mant = sci.substr(0, e);
        while (mant.back() == '0') mant.pop_back();
        if (mant.back() == '.') mant.pop_back();
        s = mant + (exp < 0 ? "E-" : "E+") + std::to_string(std::labs(exp));
    } else {
        s = cFormat("%*.*Lf", 0, static_cast<int>(exp >= digits - 1 ? 0 : digits - 1 - exp), v);
        if (s.find('.') != std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        if (s == "-0") s = "0";
    }
    if (decimalSeparator != '.') {
        std::size_t pos = s.find('.');
        if (pos != std::string::npos) s[pos] = decimalSeparator;
    }
    return s;
}

std::string fmtGeneral(long double v) { return fmtGeneral(v, '.'); }

namespace {

// The text of a typed number with '.' as its decimal mark, or empty when it is not one.
std::string typedNumberText(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t");
    std::size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return {};
    std::string t = text.substr(b, e - b + 1);
    // Digits with at most one decimal mark, '.' or ',' (never both: no grouping mark is
    // guessed), an optional sign and an optional exponent.
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    bool digits = false, mark = false;
    for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.' || t[i] == ','); ++i) {
        if (t[i] == '.' || t[i] == ',') {
            if (mark) return {};
            mark = true;
            t[i] = '.';
        } else {
            digits = true;
        }
    }
    if (!digits) return {};
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        bool ed = false;
        for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ed = true;
        if (!ed) return {};
    }
    if (i != t.size()) return {};
    return t;
}

locale_t cNumericLocale() {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale;
}

} // namespace

bool parseTyped(const std::string& text, long double& value) {
    const std::string t = typedNumberText(text);
    if (t.empty()) return false;
    // Converted under the C locale, whatever the process locale says, straight to long double
    // so that the value is the one typed to 64 bits.
    value = strtold_l(t.c_str(), nullptr, cNumericLocale());
    return true;
}

bool parseTyped(const std::string& text, double& value) {
    const std::string t = typedNumberText(text);
    if (t.empty()) return false;
    value = strtod_l(t.c_str(), nullptr, cNumericLocale());
    return true;
}

bool parseTypedComplement(const std::string& text, long double& value, long double& oneMinus) {
    if (!parseTyped(text, value)) return false;
    oneMinus = 1 - value;
    // Between 1/2 and 1 the complement is worked out in decimal: value = M 10^-k with M the typed
    // digits, so 1 - value = (10^k - M) 10^-k exactly, rounded once. A value that rounded to 1
    // (twenty nines and more) still has its complement in the text.
    if (!(value > 0.5L && value <= 1)) return true;
    const std::size_t b = text.find_first_not_of(" \t");
    const std::string t = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    std::string m;
    long fraction = 0;
    bool afterMark = false;
    std::size_t i = t[0] == '+' ? 1 : 0;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.' || t[i] == ',') {
            afterMark = true;
            continue;
        }
        m += t[i];
        if (afterMark) ++fraction;
    }
    long exponent = 0;
    if (i < t.size()) {
        errno = 0;
        exponent = std::strtol(t.c_str() + i + 1, nullptr, 10);
        if (errno != 0) return true;
    }
    const long k = fraction - exponent;
    m.erase(0, std::min(m.find_first_not_of('0'), m.size()));
    if (k < 1 || static_cast<long>(m.size()) > k) return true;   // cannot happen below 1
    m.insert(0, static_cast<std::size_t>(k) - m.size(), '0');
    // 10^k - M from the right: the trailing zeros stay, the last non-zero digit d gives 10 - d and
    // every digit d before it 9 - d.
    std::string c(m.size(), '0');
    bool borrowing = false;
    for (std::size_t j = m.size(); j-- > 0;) {
        const int digit = m[j] - '0';
        if (borrowing) c[j] = static_cast<char>('0' + 9 - digit);
        else if (digit != 0) c[j] = static_cast<char>('0' + 10 - digit), borrowing = true;
    }
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    oneMinus = strtold_l(("0." + c).c_str(), nullptr, cLocale);
    return true;
}

bool parseTypedInteger(const std::string& text, long long& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == digits || i != text.size() || i - digits > 10) return false;
    const long long v = std::strtoll(text.c_str() + start, nullptr, 10);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = v;
    return true;
}

long double roundHalfEven(long double v) {
    if (!std::isfinite(v)) return v;
    int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    long double r = std::nearbyintl(v);
    std::fesetround(old);
    return r;
}

std::string cutUtf8(const std::string& s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

} // namespace quorel
