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

// Texts of the calculators' number formats, exposed for the forms and tests.
std::string fixedLocale(long double v, int decimals, char dec);
std::string generalLocale(long double v, int precision, char dec);
bool parseInteger(const std::string& text, long long& value);

} // namespace quorel::calc
