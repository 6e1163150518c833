#pragma once
// The probability calculators as plain functions: typed texts in, the result text, the report
// block and the messages out. The forms only carry texts to and from these.
#include <functional>
#include <string>
#include <vector>

namespace quorel::calc {

enum class Mode { Probability, Quantile };   // value given -> upper tail p; p given -> quantile
enum class Event { Equal, Greater, AtMost };  // P(Y = y), P(Y > y), P(Y <= y)

struct Outcome {
    bool computed = false;              // false: refused, nothing to show or append
    std::string result;                 // text for the result edit
    std::string report;                 // block appended to the report (lines end in CR LF)
    std::vector<std::string> messages;  // information boxes, in order
};

// Messages of the refusals that keep a wrong number from being shown.
// A result that cannot be computed for the parameters given.
inline constexpr const char* kNotComputable = "O valor não pode ser calculado para estes parâmetros.";
// A result beyond the largest number the machine holds.
inline constexpr const char* kBeyondRange = "O resultado está além do alcance numérico da máquina.";
// A typed number beyond what the machine holds (followed by the text as typed).
inline constexpr const char* kOutOfRange = "Valor fora do alcance numérico da máquina: ";

// Limits of the tables (bounded so that a typed value cannot run without end).
constexpr long kMaxBinomialTableN = 1000000;
constexpr long double kMaxPoissonTableMean = 1000000.0L;

// Texts typed into the calculators; dec is the user's decimal separator for the displayed numbers.
Outcome calcF(Mode mode, const std::string& v1, const std::string& v2, const std::string& fc,
              const std::string& p, char dec);
Outcome calcNormal(Mode mode, const std::string& mean, const std::string& variance,
                   const std::string& xc, const std::string& p, char dec);
Outcome calcT(Mode mode, const std::string& df, const std::string& delta, const std::string& tc,
              const std::string& p, char dec);
Outcome calcQui(Mode mode, const std::string& df, const std::string& lambda, const std::string& x2c,
                const std::string& p, char dec);
Outcome calcBinomial(Event event, const std::string& n, const std::string& y, const std::string& p, char dec);
// askLarge is asked before a table of more than 1000 rows; false stops.
Outcome binomialTable(const std::string& n, const std::string& p, char dec,
                      const std::function<bool()>& askLarge);
Outcome calcPoisson(Event event, const std::string& k, const std::string& y, char dec);
Outcome poissonTable(const std::string& k, char dec);

// Texts of the calculators' number formats, exposed for the forms and tests. fixedDigits shows at
// most `digits` significant digits, the places beyond written as zeros.
std::string fixedLocale(long double v, int decimals, char dec);
std::string fixedDigits(long double v, int decimals, int digits, char dec);
// A result or typed number as the continuous calculators show it: fixedDigits, or from 1e301 on
// (where fixed notation would take hundreds of digits) scientific notation with at most `digits`
// significant digits ("3.18309886183791E+4929").
std::string shownDigits(long double v, int decimals, int digits, char dec);
std::string generalLocale(long double v, int precision, char dec);
bool parseInteger(const std::string& text, long long& value);

// How a typed real number reads: a number, not a number, or a number beyond the range of long
// double (its magnitude overflows, or a non-zero value underflows to 0 or below the normal range).
// With subnormalAllowed, a non-zero value below the normal range (down to the smallest long
// double) reads as a number.
enum class Reading { Number, Invalid, OutOfRange };
Reading readReal(const std::string& text, long double& value, bool subnormalAllowed = false);

} // namespace quorel::calc
