#include "numerics/typed_decimal.h"

#include <boost/multiprecision/cpp_dec_float.hpp>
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

} // namespace

long double typedDifference(const std::string& a, const std::string& b, const std::string& c) {
    return rounded(Decimal(decimalText(a)) - Decimal(decimalText(b)) - Decimal(decimalText(c)));
}

long double typedRest(const std::string& text, long double value) {
    // The long double exactly (its 64 bits take far fewer than the decimal type's 100 digits at
    // the sizes where the rest matters), then what the typed digits hold beyond it.
    return rounded(Decimal(decimalText(text)) - Decimal(value));
}

} // namespace quorel
