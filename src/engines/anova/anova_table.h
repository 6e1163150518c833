#pragma once
// The analysis-of-variance driver and table: for every response and every analysis of it (the
// response as it is, then each transformation chosen) the sums of squares, the table in the
// report, and the tests chosen for each model line.
//
// The table is computed as a value (QuadroAnava) and written from it, so that the numbers and
// the layout can be checked apart.
#include "engines/anova/anova_state.h"

#include <optional>
#include <string>
#include <vector>

namespace quorel {
class DataTable;
class ReportSink;
class Prompts;
}

namespace quorel::anova {

struct AnovaRun;

// A combination of the levels of a line's factors: the levels as the report names them, the
// number of observations and their mean.
struct GrupoQuadro {
    std::vector<std::string> niveis;
    long double n = 0, media = 0;
};

// One row of the table.
struct LinhaQuadro {
    int linha = 0;               // model line, from 1 (the last is the residual)
    std::string texto;           // the line as typed ("Fim" for the residual)
    bool erro = false;           // an error line: no F of its own
    int estrato = 0;             // an error line's stratum, from 1 at the top
    int denominador = 0;         // another line's error line, whose mean square divides its own
    Var_Q_Anava q;               // GL, SQ, QM; Fc and Pr when testada
    bool testada = false;
    std::string semTeste;        // why a line that is not an error line has no F (empty when it has one)
    std::vector<GrupoQuadro> grupos;   // the level combinations of the line's factors (not for error lines)
};

struct QuadroAnava {
    std::string resposta;
    int transformacao = 0;       // 0 untransformed, else the transformation's code
    int numErros = 1;            // error strata
    std::vector<LinhaQuadro> linhas;
    std::int32_t GL_Total = 0;
    long double SQ_Total = 0;
    std::vector<std::optional<long double>> CV;   // per stratum; none when the stratum has no degrees of freedom
    long double Media_Geral = 0, N_Obs = 0;
    long double Media_Geral_Resto = 0;   // the exact general mean less Media_Geral (a long double)
    bool desbalanceado = false;  // the sums of squares are sequential least squares
    bool contagensDesiguais = false;   // because not every combination of the factors has the same count
};

// The sums of squares and mean squares of one table share one notation: fixed with 6 decimals
// when every one that is not zero lies between 1e-6 and 1e9, scientific otherwise, so that none
// loses its significant digits and a zero prints like the others.
bool Notacao_Cientifica(const std::vector<long double>& valores);
// A sum of squares or mean square in w characters in the table's notation.
std::string Formata_SQ(long double v, int w, bool cientifica);

// The table of response v (from 1) under analysis t (1 = untransformed, t >= 2 the
// transformation Transf_Var[v][t - 1]) from the sums of squares of the run; stores Fc and Pr of
// every line and CV in the run state, and why lines cannot be tested in the run.
QuadroAnava Calcula_Quadro(AnovaRun& run, int v, int t);

// The report text of a table.
std::string Texto_Quadro(const QuadroAnava& q);

// Calcula_Quadro, then its text appended to the report.
void Quadro_Anava(AnovaRun& run, int v, int t);

// Runs every response and analysis on the store of the run.
void Executa_Anava(AnovaRun& run);

// The whole engine: copies the table (refusing more than 60 fields), runs every response and
// analysis, and writes the tables to the report. Messages go to msg.
void Executa_Anava(AnovaState& st, const DataTable& table, ReportSink& out, Prompts& msg);

} // namespace quorel::anova
