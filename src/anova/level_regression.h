#pragma once
// Regression on the levels of a quantitative factor: a model of up to 10 terms in the factor's
// values (powers, roots, logarithms, trigonometric and hyperbolic functions, ...) fitted by
// unweighted least squares to the level means, the terms entering one at a time in the order
// chosen. Every sum of squares is multiplied by the harmonic mean r of the numbers of observations,
// so that it is on the scale of the analysis-of-variance table.
//
// One implementation serves a main-effect line and each combination of a breakdown: the caller
// hands in the level means (unsorted), the value of each level and the error term.
#include "anova/anova_state.h"
#include "anova/least_squares.h"
#include "anova/means_tests.h"

#include <functional>

#include <optional>
#include <string>
#include <vector>

namespace quorel {
class ReportSink;
class Prompts;
}

namespace quorel::anova {

// Number of term codes of a regression model (1..24).
constexpr int kRegressionTerms = 24;

// Label of term code c as the report writes it ("X", "X^2", ..., "Exp(X)*Senh(X)"); a code outside
// 1..24 is the plain "X".
std::string Nome_Termo(int codigo);
// Value of term code c at x; nothing when it is not a finite number (a logarithm of x <= 0, a
// root of a negative x, 1/0, an exponential beyond the range, ...).
std::optional<long double> Termo_Reg(int codigo, long double x);

// What one regression needs besides the means.
struct Regressao {
    modelo mod{};                 // [0] = number of terms p (1..10), [1..p] the term codes in entry order
    Var_Q_Anava erro;             // error term: GL, SQ and QM are used
    std::string fator;            // field name of the factor, for the title of a main-effect line
    bool fatorTexto = false;      // the factor is a text field: the regression is refused
    bool desdobramento = false;   // breakdown layout: no title line, SE in exponent form from 1e7

    // On unbalanced data: the least-squares fit of the terms given their values at the levels
    // (valores[t][l], term t + 1 at level l + 1), and the sum of squares and degrees of freedom of
    // the line (or the breakdown's slice) that the terms break down. Empty on balanced data, which
    // keep the fit to the unweighted means.
    std::function<RegressaoMQ(const std::vector<std::vector<long double>>& valores)> minimosQuadrados;
    long double sqLinha = 0;
    int glLinha = 0;
};

// Results of a regression, for callers and tests; indices as in the report (0 = intercept).
struct ResultadoRegressao {
    bool feita = false;                   // false when refused
    int p = 0;                            // terms in the model
    std::vector<long double> b;           // b[0..p]: estimates after the last term entered
    std::vector<long double> sqSeq;       // sqSeq[1..p]: sequential sum of squares of each term
    std::vector<long double> sqDesvio;    // sqDesvio[0..p]: sum of squares left after 0..j terms
    std::vector<bool> singular;           // singular[0..p]: the term's pivot vanished when it entered
    int numPar = 0;                       // parameters estimated (intercept included)
    int glDesvio = 0;                     // degrees of freedom of the lack of fit
    bool semIntercepto = false;           // the intercept is not estimable (b[0] is then 0)
};

// Fits the model to the means m (level l is m[l], unsorted) at the values x[l - 1] and writes the
// report to out: title, sequential reduced models with their parameters, R^2, observed and
// estimated means, and the type I table with the lack of fit ("Desvio") and the error. A term that
// cannot be evaluated at a level counts as 0 there and is reported once through msg.
ResultadoRegressao Regressao_FV(ReportSink& out, Prompts& msg, const MediasNiveis& m,
                                const std::vector<long double>& x, const Regressao& reg);

// The value of the factor at column col in the first row of each of the groups g0..g1-1 of the
// run's last Ordena_Fatores (the levels that Fecha_Grupos closes from the same groups).
std::vector<long double> Valores_Grupos(const AnovaRun& run, std::size_t g0, std::size_t g1, int col);

// Whether a regression on the levels of the groups g0..g1-1 of the run's last Ordena_Fatores takes
// the least squares: the data are unbalanced, or those levels have unequal numbers of observations.
bool Regressao_Por_MQ(const AnovaRun& run, std::size_t g0, std::size_t g1);

// Test k of main-effect line i (code 7) on the response and analysis the run holds: the level
// means, the error term of the next error line, and the regression with the model Mod_Reg[i][k].
void Regressao_Medias_FV(AnovaRun& run, int i, int k);

} // namespace quorel::anova
