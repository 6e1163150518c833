#pragma once
// Sums of squares of an analysis of variance: parsing of the model lines into factors, the
// response values under a transformation, the general totals, and the degrees of freedom, sum of
// squares and mean square of every model line.
//
// Rows are grouped on whole keys: the rows of one group are equal on every factor of the line,
// and groups follow the lexicographic order of the factors (numbers in numeric order, texts in
// byte order). A row whose response or any factor of the model is missing is left out of that
// response's analysis everywhere: totals, sums of squares, means and counts use the same rows.
//
// One pass over the rows gathers the cells of the model (cells.h); the totals, every line's sum
// of squares, the means of the tests and the breakdowns come from the cells, each sum of squares
// from differences about a mean, never from raw sums of squares.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engines/anova/anova_state.h"
#include "engines/anova/cells.h"
#include "engines/anova/least_squares.h"
#include "engines/anova/table_store.h"

#include <memory>

namespace quorel {
class ReportSink;
class Prompts;
}

namespace quorel::anova {

// What one analysis run works with: the run state, the table store, the report and the
// messages, the factor lists of the line being processed, and the rows and values of the
// response under analysis.
struct AnovaRun {
    AnovaRun(AnovaState& state, const TableStore& store, ReportSink& report, Prompts& prompts)
        : st(state), tab(store), out(report), msg(prompts) {}

    AnovaState& st;
    const TableStore& tab;
    ReportSink& out;
    Prompts& msg;

    // Factor lists: LB_Var the factors of the line in key order (the last is the innermost key),
    // LB_var1 a copy of the full list while subsets are formed, LB_var2 the nesting factors.
    std::vector<std::string> LB_Var, LB_var1, LB_var2;

    // The response under analysis (v from 1) and the analysis (t = 1 untransformed).
    int v = 0, t = 0;

    // Result of Ordena_Fatores: the groups of the factors of LB_Var in key order.
    GruposCelulas Grupos;

    // Sums of squares already computed for the current analysis, by factor list.
    std::map<std::vector<int>, std::pair<long double, std::int32_t>> memo;

    // The cells of the model for the current analysis (Totais_Resposta), the terms of its lines
    // (Ajusta_Minimos_Quadrados), and whether the lines of Q_Anava are the least-squares ones
    // because the data are unbalanced, and why (Motivo_Desbalanceado).
    std::shared_ptr<const Celulas> celulas;
    std::vector<TermoMQ> termos;
    bool desbalanceado = false;
    bool contagensDesiguais = false;   // not every combination of the model's factors has the same count

    // Rows read, reported to the progress service (none when null).
    ProgressoLinhas* progresso = nullptr;
    // Degrees of freedom of each line (from 1) if nothing above it overlapped it.
    std::vector<std::int32_t> glNominal;
    // Why the unbalanced data could not be analysed (empty when they could).
    std::string falhaMQ;

    // Set by the table of the analysis, by line (from 1): why the line cannot be tested (it has
    // no degrees of freedom), and why its error line cannot serve as a denominator; empty when
    // nothing stands in the way.
    std::vector<std::string> motivoLinha, motivoErro;
};

// The names of a line's term: the text (without its first five characters when it holds
// "erro=") cut at every '*', '(' and ')', empty names dropped, each name once, in order.
std::vector<std::string> Nomes_Termo(const std::string& line);
// Kind of a term of an error line: nested with '(', interaction with '*', main effect otherwise.
std::uint8_t Tipo_Termo(const std::string& line);

// The term of line i (from 1, not the last): its crossed factors and the nesting factors they lie
// within (the names after '('); a main effect's is the whole line.
void Fatores_Termo(const AnovaState& st, int i, std::vector<std::string>& cruzados, std::vector<std::string>& aninhadores);

// Fills LB_Var with the factors of line i0 + 1 (i0 from 0); nothing for the closing line.
// A name that is not a field sets Abandona.
void Fatores_FV(AnovaRun& run, int i0);
// Fills LB_Var with every name of a nested line and LB_var2 with the names after its '('.
void Fatores_Aninhados(AnovaRun& run, int i0);
// Checks that every factor of every line but the last is a field; sets Abandona otherwise and
// returns the names that are not fields, each once.
std::vector<std::string> Confere_FV(AnovaRun& run);
// The message of a model with names that are not fields, naming them.
std::string Mensagem_Nomes_Errados(const std::vector<std::string>& nomes);

// Field index of factor j (from 0) of LB_Var, of response j + 1; -1 when not a field.
int Coluna_Fator(const AnovaRun& run, int j);
// Position among the factors of LB_Var (the order of the levels of Grupos) of field col.
std::size_t Posicao_Fator(const AnovaRun& run, int col);
int Coluna_Resposta(const AnovaRun& run, int j);

// The groups of the factors of LB_Var, in the lexicographic order of their levels (Grupos: levels
// in the order of LB_Var). Needs Totais_Resposta first.
void Ordena_Fatores(AnovaRun& run);

// Value of an observation y of response v under analysis t; outside the transformation's domain
// the result is 0 and Abandona is set.
long double Transforma(AnovaState& st, int v, int t, long double y);
// The cells of response v under analysis t (one pass over the rows), its number of observations,
// general mean, corrected total sum of squares with its parts within and among the cells, and
// its degrees of freedom.
void Totais_Resposta(AnovaRun& run, int v, int t);

// Sum of squares among the groups of the factors of LB_Var, and the number of groups.
long double SQ_Grupos(AnovaRun& run, std::int32_t& groups);
// Sum of squares of the factors of LB_Var that follow the nesting ones (the first
// LB_var2.size() of LB_Var) within the blocks of the nesting ones, and its degrees of freedom.
long double SQ_Aninhado(AnovaRun& run, std::int32_t& gl);
// GL, SQ and QM of lines 1 to Num_FV - 1 for response v under analysis t: from marginal totals
// on balanced data, sequential least squares otherwise (Ajusta_Minimos_Quadrados). A sum of
// squares is never negative.
void SQ_Modelo(AnovaRun& run, int v, int t);
// GL, SQ and QM of the residual (the last line): the corrected total less every line above it
// (the sum of squares within the cells, plus what the lines leave of the one among them), never
// negative, and 0 without degrees of freedom.
void SQ_Residuo(AnovaState& st);

// Advances Comb_FV[1..k] to the next k-combination of 1..m in lexicographic order; starting from
// 1, 2, ..., k-1, k-1 the first call gives 1..k. Returns false when there is no next one.
bool Proxima_Comb(AnovaState& st, int m, int k);

} // namespace quorel::anova
