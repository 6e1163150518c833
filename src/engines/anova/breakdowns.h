#pragma once
// Breakdown of an interaction or nested line: one factor of the line is analysed within every
// combination of the levels of the others. For each combination the level means of that factor,
// a one-line analysis of variance within the combination (F against the test's error term), and
// the chosen test on the means (Tukey, SNK, t Bonferroni, t LSD, Scott-Knott, regression on the
// levels). The report holds, in order: the breakdown table with its error row, the legend of the
// combination codes, and one test report per combination.
#include "engines/anova/anova_state.h"
#include "engines/anova/means_tests.h"

#include <string>
#include <vector>

namespace quorel::anova {

struct AnovaRun;

// One combination of the other factors: its code (from 1, in key order), the value of each
// other factor as the legend writes it, the means of the broken-down factor's levels in it, and
// its row of the breakdown table.
struct Combinacao {
    int codigo = 0;
    std::vector<std::string> valores;
    std::vector<std::uint32_t> outros;   // the levels of the other factors (the store's codes)
    MediasNiveis medias;
    Var_Q_Anava q;                // SQ and GL of the broken-down factor within the combination
    std::size_t g0 = 0, g1 = 0;   // its groups in the run's last Ordena_Fatores
    std::string semTeste;         // why its row has no F (empty when it has one)
};

// Items each followed by a blank, in lines of at most 80 characters: a line is broken before an
// item that would carry it past 80 (only the items count, not a prefix before them).
std::string Itens_Em_Linhas(const std::vector<std::string>& itens);

// Header of the breakdown table of factor `fator` within the combinations of `outros`.
std::string Quadro_Desdob(const std::string& fator, const std::vector<std::string>& outros);
// Row of combination `codigo`; without a test, "-" in place of F and its probability (and of the
// mean square without degrees of freedom). cientifica: the table's sums of squares are in
// scientific notation (Notacao_Cientifica).
std::string Linha_Desdob(const std::string& fator, int codigo, const Var_Q_Anava& q, bool testada = true, bool cientifica = false);
// Error row of the table, then the notes (lines ended by CR LF, may be empty) and the legend.
std::string Linha_Erro_Desdob(const Var_Q_Anava& erro, const std::string& legenda, const std::string& notas = {}, bool cientifica = false);
// Legend: its title and header line, and the line of one combination.
std::string Legenda_Cod(const std::vector<std::string>& outros);
std::string Linha_Cod(int codigo, const std::vector<std::string>& valores);

// The breakdown row of a combination whose levels have sum of squares sq among them on gl degrees
// of freedom: QM, and F with its probability against the error term.
Var_Q_Anava Q_Desdob(long double sq, std::int32_t gl, const Var_Q_Anava& erro);

// Why a breakdown row with gl degrees of freedom cannot be tested against the error term; empty
// when it can. umNivel: the broken-down factor has a single level in the combination.
std::string Motivo_Desdob(std::int32_t gl, bool umNivel, const Var_Q_Anava& erro);

// The combinations of line i with factor position `desdob` (from 1, among the line's factors in
// order of first appearance) broken down, for the response and analysis the run holds. Leaves
// LB_Var as the other factors followed by the broken-down one, and the run sorted by them. On
// balanced data a combination's row is the sum of squares among its levels (levels less one
// degrees of freedom); on unbalanced data it is the least-squares slice of the factor within the
// combination, given the rest of the model (a model too large for it throws CommandError).
std::vector<Combinacao> Combinacoes_Desdob(AnovaRun& run, int i, int desdob);

// Whether test k of line i, a line that the least squares left without degrees of freedom, still
// has some combination whose slice can be tested (a slice of its own beside the rest of the model).
bool Desdobramento_Estimavel(AnovaRun& run, int i, int k);

// Test k of interaction or nested line i for response v under analysis t: the breakdown table,
// the legend and the test of every combination, written to the run's report. A complex error
// term that cannot be formed, or no factor chosen, is reported through the run's messages and
// nothing is written.
void Desdobra_FV(AnovaRun& run, int v, int t, int i, int k);

} // namespace quorel::anova
