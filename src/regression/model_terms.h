#pragma once
// Model terms of a regression: arithmetic expressions over the fields of the data table, one
// term per line (x^2, x*z, log_x/2). A term is first translated (every field name becomes "V"
// and the field's 1-based position), then compiled once and evaluated for every record.
//
// Translation reads a typed term as words between the operators "+-*/^=()", blanks ignored.
// Each word must be exactly a field name (case-sensitive; a name's own blanks are ignored too),
// a number (digits, an optional decimal part and exponent: 1e-3) or, before the '=' that opens
// a term, the label of an assignment. Anything else is refused with the word it found.
//
// Grammar of a translated term (80-bit arithmetic throughout):
//   term    := [variable '='] sum | sum          assignment only at the very start
//   sum     := product { ('+'|'-') product }
//   product := power { ('*'|'/') power }
//   power   := unary [ '^' power ]               right-associative
//   unary   := ['+'|'-'] paren                   the sign binds tighter than '^'
//   paren   := '(' sum ')' | number | variable
// Whatever follows a complete term is ignored ("V1)" and "V1 V2" read V1); a '$' ends the term.
// A variable's field number is made of the decimal digits of its name, in order (x1y2 is 12).
#include "numerics/doubled_extended.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorel::regression {

// Slots of the row value array: field j (1-based) is slot j; slot 102 also receives the value
// of an assignment term. A table of more fields does not fit.
constexpr int kValueSlots = 102;
// Nesting allowed in a term (parentheses, signs and powers together).
constexpr int kMaxTermDepth = 200;
// Longest term accepted, in bytes.
constexpr std::size_t kMaxTermLength = 4000;

enum class TermFault {
    None,
    Syntax,          // an operand that is neither a number nor a variable ("*3", "--2", "x*.5")
    Parenthesis,     // a '(' without its ')'
    Empty,           // nothing to evaluate
    UnknownField,    // a variable that names no field 1 to 102 (V0, V300)
    TooComplex,      // longer or more deeply nested than the limits above
    UnknownName,     // a word that is no field name, number or operator ("ab" with fields a, b)
    Function,        // a word followed by '(' that is no field name: terms have no functions
};

// The message a fault is shown with.
std::string termFaultText(TermFault fault);

class CompiledTerm {
public:
    TermFault fault() const { return fault_; }
    // Slots the term reads (ascending, without repetitions).
    const std::vector<int>& slotsRead() const { return slots_; }
    bool assigns() const { return assigns_; }
    // Something followed the complete term and was not read ("V1)", "V1 V2", "2=3").
    bool restIgnored() const { return restIgnored_; }
    // Value of the term; values[1..102] is the row value array (values[0] unused). Writes only
    // values[102], and that only for an assignment. A faulty term gives NaN.
    long double evaluate(long double* values) const;
    // The same value with a bound on its absolute error against the exact value of the term on
    // the values given (every operation taken exactly, a power by its exact value): the roundings
    // of the evaluation, bounded as they happen. Writes values[102] as evaluate() does.
    long double evaluate(long double* values, long double& error) const;
    // The value in doubled precision (about 128 bits) with a bound on its absolute error; a power
    // that is not a whole number keeps the precision of long double. Writes nothing.
    DoubledExtended evaluateDoubled(const long double* values, long double& error) const;
    // A bound on the relative error of evaluate()'s value, known without evaluating when the term
    // is built of fields and numbers by products, quotients, signs and whole powers, and sums and
    // differences of fields and numbers (0 for a field or a number); negative for any other term
    // (a sum with an operand already rounded, a power that is not whole), whose error depends on
    // the values.
    long double relativeError() const { return relativeError_; }

    // Postfix code of a sound term.
    enum class Op : std::uint8_t { Const, Var, Neg, Add, Sub, Mul, Div, Pow, Assign };
    struct Step {
        Op op;
        int slot = 0;
        long double value = 0;
    };

private:
    friend CompiledTerm compileTerm(const std::string& translated);
    std::vector<Step> code_;
    std::vector<int> slots_;
    TermFault fault_ = TermFault::None;
    long double relativeError_ = 0;
    bool assigns_ = false;
    bool restIgnored_ = false;
};

// Parses a translated term.
CompiledTerm compileTerm(const std::string& translated);

// A typed term rewritten with "V" and the 1-based field position for every field name. On a
// fault, word holds the word at fault (for UnknownName and Function) and text is not usable.
struct TranslatedTerm {
    std::string text;
    TermFault fault = TermFault::None;
    std::string word;
};
TranslatedTerm translateTerm(const std::string& term, const std::vector<std::string>& fieldNames);

// A typed term translated and compiled. error is empty when the term can be evaluated;
// otherwise it is the message that names the term (and the word at fault). Unlike the parser
// alone, a typed term must be read to its end: "x)" or "x(y)" is a syntax error.
struct PreparedTerm {
    std::string translated;
    CompiledTerm compiled;
    std::string error;
};
PreparedTerm prepareTerm(const std::string& term, const std::vector<std::string>& fieldNames);

// The power function of the terms: exponent 0 gives 1; base 0 with a positive exponent 0; an
// integral exponent up to 2147483647 in absolute value the power by repeated squaring (of 1/base
// for a negative exponent); anything else exp(exponent * ln base).
long double powerOp(long double base, long double exponent);

} // namespace quorel::regression
