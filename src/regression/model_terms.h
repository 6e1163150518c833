#pragma once
// Model terms of a regression: arithmetic expressions over the fields of the data table, one
// term per line (x^2, x*z, log_x/2). A term is first translated (every field name becomes "V"
// and the field's 1-based position), then compiled once and evaluated for every record.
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

// Rewrites, field by field in table order, every whole-word occurrence of the field's name by
// "V" and its 1-based position. The search for a field stops at its first occurrence that is not
// a whole word (the word running forward from the match up to one of "+-*/^()"), so "x + 1"
// keeps its x while "x+1" becomes "V1+1". Text already rewritten is text like any other: a later
// field named "V1" takes over the "V1" written for the first field.
std::string translateTerm(const std::string& term, const std::vector<std::string>& fieldNames);

enum class TermFault {
    None,
    Syntax,          // an operand that is neither a number nor a variable ("*3", "--2", "x*.5")
    Parenthesis,     // a '(' without its ')'
    Empty,           // nothing to evaluate
    UnknownField,    // a variable that names no field 1 to 102 (an untranslated name, V0, V300)
    TooComplex,      // longer or more deeply nested than the limits above
};

// The message a fault is shown with.
std::string termFaultText(TermFault fault);

class CompiledTerm {
public:
    TermFault fault() const { return fault_; }
    // Slots the term reads (ascending, without repetitions).
    const std::vector<int>& slotsRead() const { return slots_; }
    bool assigns() const { return assigns_; }
    // Value of the term; values[1..102] is the row value array (values[0] unused). Writes only
    // values[102], and that only for an assignment. A faulty term gives NaN.
    long double evaluate(long double* values) const;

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
    bool assigns_ = false;
};

// Parses a translated term.
CompiledTerm compileTerm(const std::string& translated);

// The power function of the terms: exponent 0 gives 1; base 0 with a positive exponent 0; an
// integral exponent up to 2147483647 in absolute value the power by repeated squaring (of 1/base
// for a negative exponent); anything else exp(exponent * ln base).
long double powerOp(long double base, long double exponent);

} // namespace quorel::regression
