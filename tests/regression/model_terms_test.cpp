#include "regression/model_terms.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace quorel::regression;

namespace {

struct Slots {
    std::array<long double, kValueSlots + 1> v{};
    Slots() {
        for (int i = 1; i <= kValueSlots; ++i) v[static_cast<std::size_t>(i)] = i * 10;
    }
};

long double eval(const std::string& text, Slots& s) {
    const CompiledTerm t = compileTerm(text);
    EXPECT_EQ(t.fault(), TermFault::None) << text;
    return t.evaluate(s.v.data());
}

} // namespace

TEST(ModelTerms, PrecedenceAssociativityAndSigns) {
    // Hand-computed values; V1 = 10, V2 = 20, V12 = 120 in the slots.
    const std::vector<std::pair<std::string, long double>> cases = {
        {"2^3^2", 512},       {"8/2/2", 2},       {"-2^2", 4},          {"2^-1", 0.5L},
        {"2*(3+4)", 14},      {"10-4-3", 3},      {"1+2*3", 7},         {"V1*2", 20},
        {"V1/V2", 0.5L},      {"x1y2", 120},      {"V1)", 10},          {"V1 V2", 10},
        {"2=3", 2},           {"V1$+V2", 10},     {" V1 +\tV2", 30},    {"1e3", 1000},
        {"1.5*V2", 30},       {"+V1", 10},        {"(V1+V2)^2", 900},   {"V1%2", 10},
        {"-(V1)", -10},       {"2^10", 1024},     {"4^0.5", 2},         {"0^3", 0},
        {"1e-3*V1", 0.01L},   {"2.5E+1", 25},     {"V2*1e2", 2000},     {"1.5e-1-V1", 0.15L - 10},
    };
    for (const auto& [text, expected] : cases) {
        Slots s;
        EXPECT_EQ(eval(text, s), expected) << text;
    }
}

TEST(ModelTerms, AssignmentStoresIntoTheLastSlot) {
    Slots s;
    EXPECT_EQ(eval("y = V1*2", s), 20);
    EXPECT_EQ(s.v[kValueSlots], 20);
    Slots t;
    // Only a variable at the very start assigns; inside parentheses '=' ends the term.
    EXPECT_EQ(eval("(V1)", t), 10);
    EXPECT_FALSE(compileTerm("(V1)").assigns());
    EXPECT_TRUE(compileTerm("y=V1").assigns());
}

TEST(ModelTerms, FaultsAreRecognisedAndGiveNoValue) {
    const std::vector<std::pair<std::string, TermFault>> cases = {
        {"*3", TermFault::Syntax},       {"--2", TermFault::Syntax},       {"V1*.5", TermFault::Syntax},
        {"(V1+2", TermFault::Parenthesis}, {"", TermFault::Empty},          {"   ", TermFault::Empty},
        {"2x", TermFault::Syntax},       {"1e+x", TermFault::Syntax},      {"%", TermFault::Syntax},
        {"x", TermFault::UnknownField},  {"V0", TermFault::UnknownField},  {"V300", TermFault::UnknownField},
        {"V1+", TermFault::Syntax},      {"$", TermFault::Empty},          {"\xC3\xA1+1", TermFault::Syntax},
        {"V99999999999999999999", TermFault::UnknownField},
    };
    for (const auto& [text, fault] : cases) {
        const CompiledTerm t = compileTerm(text);
        EXPECT_EQ(t.fault(), fault) << text;
        Slots s;
        EXPECT_TRUE(std::isnan(t.evaluate(s.v.data()))) << text;
    }
    EXPECT_EQ(termFaultText(TermFault::Syntax), "Erro de sintaxe");
    EXPECT_EQ(termFaultText(TermFault::Parenthesis), "Erro na colocacao de parenteses");
}

TEST(ModelTerms, HostileTextIsRefusedWithoutExhaustingTheStack) {
    const std::string deep(100000, '(');
    EXPECT_EQ(compileTerm(deep).fault(), TermFault::TooComplex);
    std::string signs;
    for (int i = 0; i < 500; ++i) signs += "2^";
    signs += "1";
    EXPECT_EQ(compileTerm(signs).fault(), TermFault::TooComplex);
    // Within the limits a nested term evaluates.
    Slots s;
    EXPECT_EQ(eval(std::string(80, '(') + "V1" + std::string(80, ')'), s), 10);
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    (void)compileTerm(bytes);  // any fault, no crash
    // A huge term full of field names is neither rewritten nor compiled.
    std::string many;
    for (int i = 0; i < 200000; ++i) many += "x+";
    many += "x";
    const TranslatedTerm tr = translateTerm(many, {"x"});
    EXPECT_EQ(tr.fault, TermFault::TooComplex);
    EXPECT_TRUE(tr.text.empty());
}

TEST(ModelTerms, SlotsReadAreListedOnce) {
    const CompiledTerm t = compileTerm("V3*V1+V3^2");
    EXPECT_EQ(t.slotsRead(), (std::vector<int>{1, 3}));
}

TEST(ModelTerms, TranslationRewritesWholeWordNames) {
    const std::vector<std::string> xy = {"x", "y"};
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases = {
        {"x^2", xy, "V1^2"},
        {"x*y", xy, "V1*V2"},
        {"x+1", xy, "V1+1"},
        {"x + 1", xy, "V1+1"},                 // blanks are ignored
        {" ( x )\t*\r(y) ", xy, "(V1)*(V2)"},
        {"log_x/2", {"a", "log_x"}, "V2/2"},
        {"V1*V2", {"V1", "V2"}, "V1*V2"},      // a name equal to its own replacement
        {"V1+b", {"a", "V1", "b"}, "V2+V3"},   // the field named V1, not the first field
        {"1+1", {"1"}, "V1+V1"},               // a field name goes before a number
        {"altura*peso", {"peso", "altura"}, "V2*V1"},
        {"X*x", {"x", "X"}, "V2*V1"},          // case-sensitive
        {"x2*x", {"x", "x2", "y"}, "V2*V1"},   // no prefix of a word is read as a name
        {"peso seco/2", {"peso seco"}, "V1/2"},   // a name's own blanks count as ignored too
        {"pesoseco/2", {"peso seco"}, "V1/2"},
        {"produção*2", {"área", "produção"}, "V2*2"},
        {"1e-3*x", xy, "1e-3*V1"},             // an exponent with its sign
        {"2.5E+2-x", xy, "2.5E+2-V1"},
        {"x*.5", xy, "V1*.5"},                 // left to the parser, which refuses it
        {"z = x*2", xy, "z=V1*2"},             // the label of an assignment
        {"y = x*2", xy, "V2=V1*2"},
        {"", xy, ""},
    };
    for (const auto& [term, names, expected] : cases) {
        const TranslatedTerm t = translateTerm(term, names);
        EXPECT_EQ(t.fault, TermFault::None) << term;
        EXPECT_EQ(t.text, expected) << term;
    }
}

// A word that is not exactly a field name, a number or an operator is refused with the word.
TEST(ModelTerms, TranslationRefusesWordsThatAreNoFieldNumberOrOperator) {
    const std::vector<std::string> ab = {"a", "b"}, xs = {"x", "x2", "y"};
    const std::vector<std::tuple<std::string, std::vector<std::string>, TermFault, std::string>> cases = {
        {"ab", ab, TermFault::UnknownName, "ab"},            // not b read at the end of ab
        {"xy", xs, TermFault::UnknownName, "xy"},            // not the response y
        {"xy*x", {"x", "y"}, TermFault::UnknownName, "xy"},
        {"a*V2", ab, TermFault::UnknownName, "V2"},          // a typed reference is no name
        {"2x", ab, TermFault::UnknownName, "2x"},
        {"1e+a", ab, TermFault::UnknownName, "1e"},
        {"a$+b", ab, TermFault::UnknownName, "a$"},
        {"a%2", ab, TermFault::UnknownName, "a%2"},
        {"A", ab, TermFault::UnknownName, "A"},
        {"3 = a", ab, TermFault::None, ""},                  // a number is no label: left to the parser
        {"log(a)", ab, TermFault::Function, "log"},
        {"a*sqrt (b)", ab, TermFault::Function, "sqrt"},
        {"exp((a))", ab, TermFault::Function, "exp"},
        {"a(b)", ab, TermFault::None, ""},                   // a field before '(': left to the parser
    };
    for (const auto& [term, names, fault, word] : cases) {
        const TranslatedTerm t = translateTerm(term, names);
        EXPECT_EQ(t.fault, fault) << term;
        EXPECT_EQ(t.word, word) << term;
    }
}

// The messages a term that cannot be evaluated is refused with, naming the term.
TEST(ModelTerms, PreparedTermsNameTheTermAndTheWordAtFault) {
    const std::vector<std::string> names = {"x", "x2", "y"};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"xy", "O termo \"xy\" usa \"xy\", que não é nome de campo do arquivo, número nem operador."},
        {"x2 * xx", "O termo \"x2 * xx\" usa \"xx\", que não é nome de campo do arquivo, número nem operador."},
        {"log(x)", "O termo \"log(x)\" usa a função \"log\": funções não estão disponíveis nos termos do modelo."},
        {"x*.5", "Erro de sintaxe no termo \"x*.5\"."},
        {"(x+1", "Erro na colocacao de parenteses no termo \"(x+1\"."},
        {"  ", "Expressao nao encontrada no termo \"  \"."},
        // What the parser would leave unread makes a typed term a syntax error.
        {"x)", "Erro de sintaxe no termo \"x)\"."},
        {"x(y)", "Erro de sintaxe no termo \"x(y)\"."},
        {"2=x", "Erro de sintaxe no termo \"2=x\"."},
        {"z=x*2", ""},
        {"x2*x", ""},
        {"x + 1", ""},
        {"1e-3*x", ""},
    };
    for (const auto& [term, message] : cases) EXPECT_EQ(prepareTerm(term, names).error, message) << term;
    // A sound term evaluates from the slots of its fields.
    const PreparedTerm p = prepareTerm("1e-3 * x2 + y", names);
    ASSERT_TRUE(p.error.empty());
    Slots s;
    EXPECT_EQ(p.compiled.evaluate(s.v.data()), 1e-3L * 20 + 30);
}

TEST(ModelTerms, PowerFunction) {
    EXPECT_EQ(powerOp(5, 0), 1);
    EXPECT_EQ(powerOp(0, 2.5L), 0);
    EXPECT_EQ(powerOp(2, -2), 0.25L);
    EXPECT_EQ(powerOp(-2, 3), -8);
    EXPECT_TRUE(std::isinf(powerOp(0, -1)));
    EXPECT_TRUE(std::isnan(powerOp(-2, 0.5L)));
    EXPECT_NEAR(static_cast<double>(powerOp(2, 0.5L)), std::sqrt(2.0), 1e-15);
}

// A term's value with its error bound, in long double and in doubled precision, against its
// exact value on the stored doubles (data/term_values_oracle.py: fractions, mpmath for the powers
// that are not whole). The bounds hold the exact value; the doubled value is exact to about 120
// bits but for a power that is not whole; products, quotients, whole powers and sums of fields
// have their bound known beforehand, other sums and powers only as they are evaluated.
TEST(ModelTerms, ValuesWithTheirErrorBounds) {
    struct Case {
        const char* term;
        std::vector<double> values;
        const char *hi, *lo;   // the exact value as hi + lo
        bool known;            // its relative error known beforehand
        long double plainBound, doubledBound;   // the largest error bounds allowed
    };
    const Case cases[] = {
        {"V1^10", {-8.781464495}, "2726901792.451597757638", "-2.143744867643197994223e-11", true, 1e-8L, 1e-24L},
        {"V1*V1", {1000000000000.5}, "1.000000000000999999996e+24", "4096.25", true, 1e5L, 1e-11L},
        {"(V1+V2)/2", {0.1, 0.2}, "0.1500000000000000083267", "0", true, 1e-19L, 1e-35L},
        {"V1/3", {1.0}, "0.3333333333333333333424", "-9.03501810404587028364e-21", true, 1e-19L, 1e-35L},
        {"V1^-3", {0.1}, "999.9999999999998334665", "1.848892746611746247877e-29", true, 1e-15L, 1e-32L},
        {"V1^0.5", {2.0}, "1.414213562373095048764", "3.790065117786514159243e-20", false, 1e-18L, 1e-18L},
        {"V1^1.5", {7.3}, "19.72351388571519148485", "3.087312905329161702418e-19", false, 1e-16L, 1e-16L},
        // A difference that cancels: the bounds are those of its operands.
        {"V1*V2-V1", {3.0000000001, 0.9999999999}, "-3.000000248321113013788e-10", "-3.155443620884047221647e-30", false,
         1e-18L, 1e-34L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const CompiledTerm t = compileTerm(c.term);
        std::array<long double, kValueSlots + 1> v{};
        for (std::size_t i = 0; i < c.values.size(); ++i) v[i + 1] = c.values[i];
        const long double hi = std::strtold(c.hi, nullptr), lo = std::strtold(c.lo, nullptr);
        // The distance of x (+ its low part) from the exact value.
        auto off = [&](long double x, long double xlo) { return std::fabs((x - hi) + (xlo - lo)); };

        long double e = 0;
        const long double plain = t.evaluate(v.data(), e);
        EXPECT_EQ(plain, t.evaluate(v.data()));
        EXPECT_LE(off(plain, 0), e);
        EXPECT_LE(e, c.plainBound);
        if (c.known) {
            EXPECT_GE(t.relativeError(), 0);
            EXPECT_LE(off(plain, 0), t.relativeError() * std::fabs(plain));
        } else {
            EXPECT_LT(t.relativeError(), 0);
        }

        long double ed = 0;
        const quorel::DoubledExtended d = t.evaluateDoubled(v.data(), ed);
        EXPECT_LE(off(d.hi, d.lo), ed);
        EXPECT_LE(ed, c.doubledBound);
    }
    EXPECT_EQ(compileTerm("V1").relativeError(), 0);
    EXPECT_EQ(compileTerm("2").relativeError(), 0);
}
