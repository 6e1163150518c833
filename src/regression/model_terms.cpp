#include "regression/model_terms.h"

#include "numerics/doubled_arithmetic.h"
#include "numerics/report_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace quorel::regression {

namespace {

bool isTermOperator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '=' || c == '(' || c == ')';
}
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string withoutBlanks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!isBlank(c)) out += c;
    return out;
}

// End of the number that starts at i: digits, an optional '.' with digits, an optional exponent
// (e or E, an optional sign, digits). i itself when no digit is found.
std::size_t numberEnd(const std::string& s, std::size_t i) {
    std::size_t j = i;
    bool digits = false;
    while (j < s.size() && isDigit(s[j])) ++j, digits = true;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && isDigit(s[j])) ++j, digits = true;
    }
    if (!digits) return i;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && isDigit(s[k])) {
            while (k < s.size() && isDigit(s[k])) ++k;
            j = k;
        }
    }
    return j;
}

// The field (from 0) a word names: an exact name first, then a name whose blanks are left out.
int fieldOf(const std::string& word, const std::vector<std::string>& names, const std::vector<std::string>& compact) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i] == word) return static_cast<int>(i);
    for (std::size_t i = 0; i < compact.size(); ++i)
        if (!compact[i].empty() && compact[i] == word) return static_cast<int>(i);
    return -1;
}

} // namespace

TranslatedTerm translateTerm(const std::string& term, const std::vector<std::string>& fieldNames) {
    TranslatedTerm out;
    if (term.size() > kMaxTermLength) {
        out.fault = TermFault::TooComplex;
        return out;
    }
    std::vector<std::string> compact;
    compact.reserve(fieldNames.size());
    for (const std::string& n : fieldNames) compact.push_back(withoutBlanks(n));
    const std::string s = withoutBlanks(term);
    std::string& t = out.text;
    for (std::size_t i = 0; i < s.size();) {
        if (isTermOperator(s[i])) {
            t += s[i++];
            continue;
        }
        std::size_t e = i;
        while (e < s.size() && !isTermOperator(s[e])) ++e;
        const std::string word = s.substr(i, e - i);
        if (const int f = fieldOf(word, fieldNames, compact); f >= 0) {
            t += "V" + std::to_string(f + 1);
            i = e;
            continue;
        }
        // A number may run over the sign of its exponent.
        const std::size_t n = numberEnd(s, i);
        if (n > i && (n == s.size() || isTermOperator(s[n]))) {
            t.append(s, i, n - i);
            i = n;
            continue;
        }
        if (e < s.size() && s[e] == '(') {
            out.fault = TermFault::Function;
        } else if (i == 0 && e < s.size() && s[e] == '=' && !isDigit(s[0])) {
            // The label of an assignment: its value goes to the last slot, the name is not read.
            t += word;
            i = e;
            continue;
        } else {
            out.fault = TermFault::UnknownName;
        }
        out.word = word;
        out.text.clear();
        return out;
    }
    return out;
}

std::string termFaultText(TermFault fault) {
    switch (fault) {
    case TermFault::None: return {};
    case TermFault::Syntax: return "Erro de sintaxe";
    case TermFault::Parenthesis: return "Erro na colocacao de parenteses";
    case TermFault::Empty: return "Expressao nao encontrada";
    case TermFault::UnknownField: return "Variável não encontrada no arquivo";
    case TermFault::TooComplex: return "Termo longo ou aninhado demais";
    case TermFault::UnknownName: return "Nome que não é campo do arquivo, número nem operador";
    case TermFault::Function: return "Funções não estão disponíveis nos termos do modelo";
    }
    return {};
}

namespace {

enum class Kind { Delimiter, Variable, Number, Other };

// Recursive-descent parser of one translated term, emitting postfix code.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    template <class Out>
    TermFault run(Out&& out) {
        if (s_.size() > kMaxTermLength) return TermFault::TooComplex;
        next();
        if (atEnd()) return TermFault::Empty;
        evalAssign(out);
        return fault_;
    }
    bool atEnd() const { return kind_ == Kind::Other && tok_ == "$"; }

private:
    static bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    static bool isWordEnd(char c) {
        return c == ' ' || c == '+' || c == '-' || c == '/' || c == '*' || c == '%' || c == '^' ||
               c == '=' || c == '(' || c == ')' || c == '$';
    }
    static bool isOperator(char c) {
        return c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '=' || c == '(' || c == ')';
    }
    char at(std::size_t i) const { return i < s_.size() ? s_[i] : '$'; }

    void next() {
        while (isWhite(at(pos_))) ++pos_;
        start_ = pos_;
        const char c = at(pos_);
        const auto uc = static_cast<unsigned char>(c);
        if (c == '$') {
            tok_ = "$";
            kind_ = Kind::Other;
        } else if (isOperator(c)) {
            tok_.assign(1, c);
            kind_ = Kind::Delimiter;
            ++pos_;
        } else if (uc < 128 && (std::isalpha(uc) || std::isdigit(uc))) {
            const std::size_t b = pos_;
            if (std::isdigit(uc)) pos_ = std::max(pos_, numberEnd(s_, pos_));
            while (!isWordEnd(at(pos_))) ++pos_;
            tok_ = s_.substr(b, pos_ - b);
            kind_ = std::isdigit(uc) ? Kind::Number : Kind::Variable;
        } else {
            // A character the scanner does not accept: every later read stops here.
            tok_.clear();
            kind_ = Kind::Other;
        }
    }
    bool is(char c) const { return kind_ == Kind::Delimiter && tok_[0] == c; }
    void fail(TermFault f) {
        if (fault_ == TermFault::None) fault_ = f;
    }
    bool enter() {
        if (++depth_ > kMaxTermDepth) {
            fail(TermFault::TooComplex);
            return false;
        }
        return true;
    }

    template <class Out>
    void evalAssign(Out& out) {
        if (kind_ == Kind::Variable) {
            const std::size_t varStart = start_;
            next();
            if (is('=')) {
                next();
                evalSum(out);
                out.assign();
                return;
            }
            pos_ = varStart;
            next();
        }
        evalSum(out);
    }
    template <class Out>
    void evalSum(Out& out) {
        if (!enter()) return;
        evalProduct(out);
        while (fault_ == TermFault::None && (is('+') || is('-'))) {
            const char op = tok_[0];
            next();
            evalProduct(out);
            out.binary(op);
        }
        --depth_;
    }
    template <class Out>
    void evalProduct(Out& out) {
        evalPower(out);
        while (fault_ == TermFault::None && (is('*') || is('/'))) {
            const char op = tok_[0];
            next();
            evalPower(out);
            out.binary(op);
        }
    }
    template <class Out>
    void evalPower(Out& out) {
        if (!enter()) return;
        evalUnary(out);
        if (fault_ == TermFault::None && is('^')) {
            next();
            evalPower(out);
            out.binary('^');
        }
        --depth_;
    }
    template <class Out>
    void evalUnary(Out& out) {
        char sign = 0;
        if (is('+') || is('-')) {
            sign = tok_[0];
            next();
        }
        evalParen(out);
        if (sign == '-') out.negate();
    }
    template <class Out>
    void evalParen(Out& out) {
        if (is('(')) {
            next();
            evalSum(out);
            if (!is(')')) fail(TermFault::Parenthesis);
            next();
        } else {
            atom(out);
        }
    }
    template <class Out>
    void atom(Out& out) {
        if (kind_ == Kind::Number) {
            long double v = 0;
            if (!parseTyped(tok_, v)) fail(TermFault::Syntax);
            out.number(v);
        } else if (kind_ == Kind::Variable) {
            // The field number is made of the name's digits; more than three digits can only
            // name a slot beyond the array.
            int k = 0;
            for (char c : tok_) {
                if (c >= '0' && c <= '9') k = std::min(10000, k * 10 + (c - '0'));
            }
            if (k < 1 || k > kValueSlots) fail(TermFault::UnknownField);
            out.variable(k);
        } else {
            fail(TermFault::Syntax);
        }
        next();
    }

    const std::string& s_;
    std::size_t pos_ = 0, start_ = 0;
    std::string tok_;
    Kind kind_ = Kind::Delimiter;
    TermFault fault_ = TermFault::None;
    int depth_ = 0;
};

constexpr long double kUnit = kLongDoubleRounding;
constexpr long double kInfinite = std::numeric_limits<long double>::infinity();

// Multiplications of the whole power by repeated squaring: squarings and products, at most
// twice the exponent's bits (and a reciprocal for a negative exponent).
int powerRoundings(long double exponent) {
    long long i = static_cast<long long>(std::fabs(exponent));
    int bits = 0;
    for (; i > 0; i >>= 1) ++bits;
    return 2 * bits + 1;
}

bool wholeExponent(long double y) {
    return std::isfinite(y) && y == std::floor(y) && std::fabs(y) <= 2147483647.0L;
}

// Bound on the relative error of a term built by products, quotients, signs and whole constant
// powers, and sums and differences of exact operands (fields and numbers, whose sum rounds once)
// (units of kUnit, first order, with room for the second), or -1: a sum with an inexact operand
// may cancel, and its error is only known from the values.
long double staticRelativeError(const std::vector<CompiledTerm::Step>& code) {
    using Op = CompiledTerm::Op;
    struct Item {
        long double roundings;   // -1: depends on the values
        bool constant;
        long double value;
    };
    std::vector<Item> st;
    for (const auto& s : code) {
        switch (s.op) {
        case Op::Const: st.push_back({0, true, s.value}); break;
        case Op::Var: st.push_back({0, false, 0}); break;
        case Op::Neg: st.back().value = -st.back().value; break;
        case Op::Assign: break;
        case Op::Add:
        case Op::Sub: {
            const Item b = st.back();
            st.pop_back();
            Item& a = st.back();
            a.roundings = (a.roundings == 0 && b.roundings == 0) ? 1 : -1;
            a.constant = false;
            break;
        }
        case Op::Mul:
        case Op::Div: {
            const Item b = st.back();
            st.pop_back();
            Item& a = st.back();
            a.roundings = (a.roundings < 0 || b.roundings < 0) ? -1 : a.roundings + b.roundings + 1;
            a.constant = false;
            break;
        }
        case Op::Pow: {
            const Item y = st.back();
            st.pop_back();
            Item& a = st.back();
            if (a.roundings < 0 || !y.constant || !wholeExponent(y.value)) a.roundings = -1;
            else if (y.value != 0) a.roundings = std::fabs(y.value) * a.roundings + powerRoundings(y.value);
            else a.roundings = 0;
            a.constant = false;
            break;
        }
        }
    }
    if (st.empty() || st.back().roundings < 0) return -1;
    return st.back().roundings * kUnit * 1.0625L;
}

// Arithmetic of the evaluations with an error bound: long double, or doubled.
long double magnitude(long double x) { return std::fabs(x); }
long double magnitude(const DoubledExtended& x) { return std::fabs(x.hi); }
long double roundingUnit(long double) { return kUnit; }
long double roundingUnit(const DoubledExtended&) { return kDoubledRounding; }
long double toLong(long double x) { return x; }
long double toLong(const DoubledExtended& x) { return x.hi; }
// Whether a value is a single long double, whose sums and products with another are exact in
// doubled arithmetic (never so known in long double).
bool single(long double) { return false; }
bool single(const DoubledExtended& x) { return x.lo == 0; }

// The power by repeated squaring (of 1/base for a negative exponent); rounded counts the
// operations that may round.
template <class N>
N wholePower(N base, long double exponent, int& rounded) {
    long long i = static_cast<long long>(std::fabs(exponent));
    rounded = 0;
    N b = base;
    if (exponent < 0) {
        b = N(1.0L) / base;
        ++rounded;
    }
    N r(1.0L);
    auto times = [&rounded](const N& x, const N& y) {
        if (!(single(x) && single(y))) ++rounded;
        return x * y;
    };
    while (i > 0) {
        while ((i & 1) == 0) {
            i >>= 1;
            b = times(b, b);
        }
        --i;
        r = times(r, b);
    }
    return r;
}

template <class N>
N wholePower(N base, long double exponent) {
    int rounded = 0;
    return wholePower(base, exponent, rounded);
}

// One power with its error, from the base a (error ea) and the exponent y (error ey).
template <class N>
N powerWithError(const N& a, long double ea, long double y, long double ey, long double& e) {
    const long double u = roundingUnit(a);
    const long double aa = magnitude(a);
    if (y == 0 && ey == 0) {
        e = 0;
        return N(1.0L);
    }
    if (toLong(a) == 0 && y > 0) {
        e = ea == 0 ? 0 : kInfinite;
        return N(0.0L);
    }
    if (ey == 0 && wholeExponent(y)) {
        int rounded = 0;
        const N v = wholePower(a, y, rounded);
        e = magnitude(v) * (std::fabs(y) * ea / aa * 1.0625L + rounded * u);
        return v;
    }
    // exp(y ln a) in long double: its own roundings grow with the size of y ln a.
    const long double v = powerOp(toLong(a), y);
    const long double t = std::fabs(y * std::log(toLong(a)));
    const long double rest = magnitude(a - N(toLong(a)));   // what a doubled base loses
    e = std::fabs(v) * (std::fabs(y) * (ea + rest) / aa * 1.0625L + std::fabs(std::log(toLong(a))) * ey +
                        4 * kUnit * (1 + t));
    return N(v);
}

// The evaluation of a term's code with a running bound on its error. Assign writes the value
// into values (long double only).
template <class N>
struct ValueWithError {
    N v;
    long double e;
};

template <class N>
N evaluateWithError(const std::vector<CompiledTerm::Step>& code, const long double* in, long double* out,
                    long double& error, ValueWithError<N>* st) {
    using Op = CompiledTerm::Op;
    using Item = ValueWithError<N>;
    std::size_t n = 0;
    for (const auto& s : code) {
        switch (s.op) {
        case Op::Const: st[n++] = {N(s.value), 0}; break;
        case Op::Var: st[n++] = {N(in[s.slot]), 0}; break;
        case Op::Neg: st[n - 1].v = -st[n - 1].v; break;
        case Op::Assign:
            if (out) out[s.slot] = toLong(st[n - 1].v);
            break;
        default: {
            --n;
            const Item b = st[n];
            Item& a = st[n - 1];
            const long double u = roundingUnit(a.v);
            const long double ma = magnitude(a.v), mb = magnitude(b.v);
            N v;
            long double e;
            switch (s.op) {
            case Op::Add: v = a.v + b.v; e = a.e + b.e; break;
            case Op::Sub: v = a.v - b.v; e = a.e + b.e; break;
            case Op::Mul: v = a.v * b.v; e = ma * b.e + mb * a.e + a.e * b.e; break;
            case Op::Div:
                v = a.v / b.v;
                e = mb > b.e ? (a.e + magnitude(v) * b.e) / (mb - b.e) : kInfinite;
                break;
            default: v = powerWithError(a.v, a.e, toLong(b.v), b.e + magnitude(b.v - N(toLong(b.v))), e); break;
            }
            // A sum or product of two exact single long doubles is exact in doubled arithmetic.
            const bool exact = a.e == 0 && b.e == 0 && single(a.v) && single(b.v) && s.op != Op::Div;
            if (s.op != Op::Pow && !exact) e += u * magnitude(v);
            a = {v, e};
        }
        }
    }
    if (n == 0) {
        error = kInfinite;
        return N(std::nanl(""));
    }
    error = std::isfinite(toLong(st[n - 1].v)) ? st[n - 1].e : kInfinite;
    return st[n - 1].v;
}

// The same on a stack as deep as the code needs: a short term (the common case) sets up only a
// few items.
template <class N>
N evaluateWithError(const std::vector<CompiledTerm::Step>& code, const long double* in, long double* out,
                    long double& error) {
    if (code.size() <= 8) {
        ValueWithError<N> st[8];
        return evaluateWithError<N>(code, in, out, error, st);
    }
    std::vector<ValueWithError<N>> st(code.size());
    return evaluateWithError<N>(code, in, out, error, st.data());
}

} // namespace

long double powerOp(long double base, long double exponent) {
    if (exponent == 0) return 1;
    if (base == 0 && exponent > 0) return 0;
    if (wholeExponent(exponent)) return wholePower(base, exponent);
    return std::exp(exponent * std::log(base));
}

CompiledTerm compileTerm(const std::string& translated) {
    using Op = CompiledTerm::Op;
    CompiledTerm ct;
    struct Out {
        std::vector<CompiledTerm::Step>& code;
        bool& assigns;
        void number(long double v) { code.push_back({Op::Const, 0, v}); }
        void variable(int k) { code.push_back({Op::Var, k, 0}); }
        void negate() { code.push_back({Op::Neg, 0, 0}); }
        void assign() {
            code.push_back({Op::Assign, kValueSlots, 0});
            assigns = true;
        }
        void binary(char op) {
            const Op o = op == '+' ? Op::Add : op == '-' ? Op::Sub : op == '*' ? Op::Mul : op == '/' ? Op::Div : Op::Pow;
            code.push_back({o, 0, 0});
        }
    } out{ct.code_, ct.assigns_};
    // A '$' ends the term.
    const std::string text = translated.substr(0, translated.find('$'));
    Parser parser(text);
    ct.fault_ = parser.run(out);
    ct.restIgnored_ = ct.fault_ == TermFault::None && !parser.atEnd();
    if (ct.fault_ != TermFault::None) {
        ct.code_.clear();
        ct.assigns_ = false;
        return ct;
    }
    for (const auto& s : ct.code_) {
        if (s.op == Op::Var) ct.slots_.push_back(s.slot);
    }
    std::sort(ct.slots_.begin(), ct.slots_.end());
    ct.slots_.erase(std::unique(ct.slots_.begin(), ct.slots_.end()), ct.slots_.end());
    ct.relativeError_ = staticRelativeError(ct.code_);
    return ct;
}

long double CompiledTerm::evaluate(long double* values) const {
    if (fault_ != TermFault::None) return std::nanl("");
    // The code of a sound term never needs more stack than it has steps.
    long double small[32];
    std::vector<long double> big;
    long double* st = small;
    if (code_.size() > 32) {
        big.resize(code_.size());
        st = big.data();
    }
    std::size_t n = 0;
    for (const Step& s : code_) {
        switch (s.op) {
        case Op::Const: st[n++] = s.value; break;
        case Op::Var: st[n++] = values[s.slot]; break;
        case Op::Neg: st[n - 1] = -st[n - 1]; break;
        case Op::Add: --n; st[n - 1] = st[n - 1] + st[n]; break;
        case Op::Sub: --n; st[n - 1] = st[n - 1] - st[n]; break;
        case Op::Mul: --n; st[n - 1] = st[n - 1] * st[n]; break;
        case Op::Div: --n; st[n - 1] = st[n - 1] / st[n]; break;
        case Op::Pow: --n; st[n - 1] = powerOp(st[n - 1], st[n]); break;
        case Op::Assign: values[s.slot] = st[n - 1]; break;
        }
    }
    return n > 0 ? st[n - 1] : std::nanl("");
}

long double CompiledTerm::evaluate(long double* values, long double& error) const {
    if (fault_ != TermFault::None) {
        error = kInfinite;
        return std::nanl("");
    }
    return evaluateWithError<long double>(code_, values, values, error);
}

DoubledExtended CompiledTerm::evaluateDoubled(const long double* values, long double& error) const {
    if (fault_ != TermFault::None) {
        error = kInfinite;
        return DoubledExtended(std::nanl(""));
    }
    return evaluateWithError<DoubledExtended>(code_, values, nullptr, error);
}

PreparedTerm prepareTerm(const std::string& term, const std::vector<std::string>& fieldNames) {
    PreparedTerm p;
    const TranslatedTerm tr = translateTerm(term, fieldNames);
    const std::string quoted = "\"" + term + "\"";
    switch (tr.fault) {
    case TermFault::UnknownName:
        p.error = "O termo " + quoted + " usa \"" + tr.word + "\", que não é nome de campo do arquivo, número nem operador.";
        return p;
    case TermFault::Function:
        p.error = "O termo " + quoted + " usa a função \"" + tr.word +
                  "\": funções não estão disponíveis nos termos do modelo.";
        return p;
    case TermFault::None: break;
    default: p.error = termFaultText(tr.fault) + " no termo " + quoted + "."; return p;
    }
    p.translated = tr.text;
    p.compiled = compileTerm(tr.text);
    const TermFault f = p.compiled.restIgnored() ? TermFault::Syntax : p.compiled.fault();
    if (f != TermFault::None) p.error = termFaultText(f) + " no termo " + quoted + ".";
    return p;
}

} // namespace quorel::regression
