#pragma once
// Least squares of the analysis of variance on unbalanced data, worked on the cells of the model:
// the combinations of the model's factors met in the rows a response uses, each with its count
// and its response total. One pass over the rows gives the cells; every fit after that is a small
// weighted problem over the non-empty cells, whatever the number of rows.
//
// Every model line (error lines included) is a term: the interaction of its crossed factors within
// each combination of its nesting factors, coded by sum-to-zero contrasts of the levels present.
// The sums of squares are sequential: each line's is the reduction in the residual sum of squares
// when it joins the lines above it, in the order typed. On balanced data (every combination of the
// model's factors with the same count and no two lines sharing an effect) the arithmetic on
// marginal totals already gives these values and stays in use.
#include "anova/anova_state.h"
#include "anova/cells.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorel::anova {

struct AnovaRun;

// Most parameters (columns of the model, the intercept included) a least-squares fit accepts.
constexpr int kMaxParametrosMQ = 3000;

// A line's term: its crossed factors within each combination of its nesting factors (positions
// in Celulas::fatores). A main effect or an interaction has no nesting factors.
struct TermoMQ {
    std::vector<int> cruzados, aninhadores;
};

// What the least squares give for one line: degrees of freedom (the rank the line adds to the
// lines above it), sequential sum of squares, and the degrees of freedom the line would have if
// nothing above it overlapped it (the number of its columns).
struct LinhaMQ {
    std::int32_t GL = 0;
    long double SQ = 0;
    std::int32_t glNominal = 0;
};

// The sequential fit of the model lines 1..L-1 (result index i-1 for line i).
struct AjusteMQ {
    std::vector<LinhaMQ> linhas;
    long double residuo = 0;   // residual sum of squares among the cells (the within-cell part excluded)
};

// One combination of the other factors of a broken-down line: the levels of those factors (the
// store's codes, in the order of the line's other factors) and the row of its slice.
struct FatiaMQ {
    std::vector<std::uint32_t> outros;
    std::int32_t GL = 0;
    long double SQ = 0;
};

struct FatiasMQ {
    std::vector<FatiaMQ> fatias;
    std::string falha;   // why there are none (a model too large), else empty
};

// The term of every line but the last, from its text and kind.
std::vector<TermoMQ> Termos_Modelo(const AnovaRun& run, const Celulas& cel);

// Every combination of the levels of the model's factors is present, each with the same count.
bool Contagens_Iguais(const Celulas& cel);

// Every combination of the model's factors has the same, positive count, and no two lines share
// an effect (a set of factors whose interaction some line's term holds): the sums of squares
// from marginal totals are then the sequential least-squares ones.
bool Balanceado_Estrutural(const Celulas& cel, const std::vector<TermoMQ>& termos);

// Columns the term of a line has in the model: the nominal degrees of freedom.
std::int64_t Colunas_Termo(const Celulas& cel, const TermoMQ& termo);

// The sequential fit of the terms in order.
AjusteMQ Ajuste_Sequencial(const Celulas& cel, const std::vector<TermoMQ>& termos);

// The slices of a breakdown: factor `fator` (a position) within each combination of the factors
// `outros` (positions, in the line's order), each the reduction in the residual sum of squares
// when that combination's contrasts of `fator` are dropped from the full model, with every line
// whose factors all belong to the broken-down line replaced by those contrasts and the
// combinations of `outros`. Slices in the order of their levels.
FatiasMQ Fatias_Desdobramento(const Celulas& cel, const std::vector<TermoMQ>& termos, const std::vector<int>& outros, int fator);

// The regression on the levels of a factor on unbalanced data: the columns of its terms (their
// values at each cell) entering one at a time after the rest of the model, each term's sum of
// squares the reduction it brings. Estimates and the diagonal of the inverse of the cross products
// of the fit after j terms (index 0 the intercept: the mean at the value 0 of every term, the rest
// of the model at its average effect; held less the cells' referencia).
struct RegressaoMQ {
    std::vector<long double> sq;                 // [1..p]
    std::vector<bool> singular;                  // [0..p]: the column adds nothing to those before it
    std::vector<std::vector<long double>> b, c;  // [j][0..j], j = 1..p
    std::string falha;                           // why there is no fit (a model too large), else empty
    // The intercept is not estimable: some combination of the model's levels has no observation,
    // and the intercept (the model at its average effect) depends on it. The terms' coefficients
    // still are.
    bool interceptoNaoEstimavel = false;
};

// Main-effect line `linha` (its term's index): after the intercept and the terms of the lines above.
RegressaoMQ Regressao_Linha_MQ(const Celulas& cel, const std::vector<TermoMQ>& termos, int linha,
                               const std::vector<std::vector<long double>>& valores);
// The slice of factor `fator` within the combination `combinacao` of the factors `outros` (as in
// Fatias_Desdobramento): after the breakdown's model without that slice, the terms' values 0 outside
// the combination; the intercept is the combination's own.
RegressaoMQ Regressao_Fatia_MQ(const Celulas& cel, const std::vector<TermoMQ>& termos, const std::vector<int>& outros, int fator,
                               const std::vector<std::uint32_t>& combinacao, const std::vector<std::vector<long double>>& valores);

// After the sums of squares from marginal totals (SQ_Modelo): the terms of the run's cells; when
// the data are not balanced, the least-squares lines replace those of Q_Anava and the run is
// marked unbalanced. A model with more than kMaxParametrosMQ parameters on unbalanced data is
// refused: the run's falhaMQ then says why.
void Ajusta_Minimos_Quadrados(AnovaRun& run);

} // namespace quorel::anova
