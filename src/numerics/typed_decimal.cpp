#include "numerics/typed_decimal.h"

#include "numerics/report_format.h"

#include <boost/multiprecision/cpp_dec_float.hpp>
#include <algorithm>
#include <clocale>
#include <locale.h>
#include <stdlib.h>

namespace quorel {

namespace {

using Decimal = boost::multiprecision::cpp_dec_float_100;

// A typed number as text of the decimal arithmetic: blanks trimmed, ',' read as '.'.
std::string decimalText(const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return "0";
    std::string t = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    for (char& c : t)
        if (c == ',') c = '.';
    return t;
}

// A decimal number rounded once to a long double.
long double rounded(const Decimal& d) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return strtold_l(d.str(40, std::ios_base::scientific).c_str(), nullptr, cLocale);
}

// A decimal number as digits and a power of ten: value = (-1)^negative digits 10^exponent, the
// digits without leading zeros (none for zero).
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    long long exponent = 0;

    // The power of ten of the leading digit (of a number that is not zero).
    long long lead() const { return exponent + static_cast<long long>(digits.size()) - 1; }
};

// The digits of a text parseTyped reads (blanks trimmed, ',' read as '.').
DecimalDigits splitDecimal(const std::string& typed) {
    const std::string t = decimalText(typed);
    DecimalDigits d;
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') d.negative = t[i++] == '-';
    long long fraction = 0;
    bool afterMark = false;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.') {
            afterMark = true;
            continue;
        }
        d.digits += t[i];
        if (afterMark) ++fraction;
    }
    // The exponent, saturated far beyond any number a long double holds.
    long long e = 0;
    if (i < t.size()) {
        ++i;
        const bool minus = t[i] == '-';
        if (t[i] == '+' || t[i] == '-') ++i;
        for (; i < t.size(); ++i) e = std::min(e * 10 + (t[i] - '0'), 1'000'000'000LL);
        if (minus) e = -e;
    }
    d.exponent = e - fraction;
    d.digits.erase(0, std::min(d.digits.find_first_not_of('0'), d.digits.size()));
    return d;
}

// d rounded to a multiple of 10^place, half to even.
void roundAt(DecimalDigits& d, long long place) {
    if (d.digits.empty() || place <= d.exponent) return;
    const long long drop = place - d.exponent;   // digits to drop, at least 1
    const long long size = static_cast<long long>(d.digits.size());
    std::string kept = drop >= size ? std::string() : d.digits.substr(0, static_cast<std::size_t>(size - drop));
    const std::string rest = drop > size ? std::string(static_cast<std::size_t>(std::min(drop - size, 1LL)), '0') + d.digits
                                         : d.digits.substr(static_cast<std::size_t>(size - drop));
    // Compare the dropped digits with one half of a unit of the place kept.
    const char first = rest[0];
    const bool beyondHalf = first > '5' || (first == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
    const bool tie = first == '5' && !beyondHalf;
    const bool odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    d.exponent = place;
    if (beyondHalf || (tie && odd)) {
        // Add one unit at the last kept digit.
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) kept[static_cast<std::size_t>(i)] = '0';
        if (i >= 0) ++kept[static_cast<std::size_t>(i)];
        else kept.insert(kept.begin(), '1');
    }
    kept.erase(0, std::min(kept.find_first_not_of('0'), kept.size()));
    d.digits = kept;
}

} // namespace

std::string typedRounded(const std::string& text, int decimals, int significant) {
    long double parsed = 0;
    if (!parseTyped(text, parsed)) return {};
    DecimalDigits d = splitDecimal(text);
    decimals = std::max(decimals, 0);
    significant = std::max(significant, 1);
    if (!d.digits.empty()) {
        const long long lead = d.lead();
        roundAt(d, std::max<long long>(-decimals, lead - significant + 1));
    }
    const std::string sign = d.negative ? "-" : "";
    if (!d.digits.empty() && d.lead() >= 301) {
        // Scientific: the mantissa without trailing zeros, the exponent with its sign.
        std::string m = d.digits.substr(0, d.digits.find_last_not_of('0') + 1);
        if (m.size() > 1) m.insert(1, ".");
        return sign + m + "E+" + std::to_string(d.lead());
    }
    // Fixed: the digit of every place from the larger of 10^0 and the leading digit down to 10^-decimals.
    auto digitAt = [&](long long place) {
        const long long i = static_cast<long long>(d.digits.size()) - 1 - (place - d.exponent);
        return !d.digits.empty() && i >= 0 && i < static_cast<long long>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
    };
    std::string out = sign;
    for (long long place = d.digits.empty() ? 0 : std::max(0LL, d.lead()); place >= 0; --place) out += digitAt(place);
    if (decimals > 0) {
        out += '.';
        for (long long place = -1; place >= -decimals; --place) out += digitAt(place);
    }
    return out;
}

long double typedDifference(const std::string& a, const std::string& b, const std::string& c) {
    return rounded(Decimal(decimalText(a)) - Decimal(decimalText(b)) - Decimal(decimalText(c)));
}

long double typedRest(const std::string& text, long double value) {
    // The long double exactly (its 64 bits take far fewer than the decimal type's 100 digits at
    // the sizes where the rest matters), then what the typed digits hold beyond it.
    return rounded(Decimal(decimalText(text)) - Decimal(value));
}

} // namespace quorel
