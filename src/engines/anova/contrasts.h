#pragma once
// Contrasts among the level means of a factor: the user types the coefficients of any number of
// contrasts, each is analysed as soon as it is accepted (estimate, variance, t and F tests of
// H0: Y = 0, Scheffé's least significant difference and probability), and a table of the
// contrasts with the error line closes the entry.
//
// One implementation serves a main-effect line and each combination of a breakdown: the caller
// hands in the level means (unsorted), the level names and the error term. The coefficients come
// from a ContrastInput, the dialog in the program and a script in tests.
#include "engines/anova/anova_state.h"
#include "engines/anova/means_tests.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorel {
class ReportSink;
class Prompts;
}

namespace quorel::anova {

// What the coefficient dialog shows for one contrast.
struct PedidoContraste {
    std::string linha;                // the model line
    std::string resposta;             // the response's name
    int codigo = 0;                   // the breakdown combination; shown only in a breakdown
    bool desdobramento = false;
    std::vector<std::string> niveis;  // the level names, in level order
};

// What the dialog returns when it closes.
struct RespostaContraste {
    std::vector<std::string> coeficientes;  // as typed, one per level from the first
    bool fim = false;                       // the user ended the entry
    bool ignora = false;                    // the coefficients are not to be analysed
};

// Where the coefficients of each contrast come from.
class ContrastInput {
public:
    virtual ~ContrastInput() = default;
    // Shows the entry of one contrast with an empty list of coefficients.
    virtual RespostaContraste pedeContraste(const PedidoContraste& pedido) = 0;
};

// The process-wide input: the one a test installed, else the default (the contrast dialog, which
// the analysis-of-variance road installs with installContrastForm).
ContrastInput& contrastInput();
// Installs c (not owned); nullptr restores the default.
void setContrastInput(ContrastInput* c);
// Installs the default input, given by a function called each time it is needed.
void setDefaultContrastInput(std::function<ContrastInput&()> input);

// Checks the typed coefficients of a contrast: at least two; each a number with '.' as decimal
// mark (the first that is not shows "Erro no coeficiente " and its position, and the check of
// the others stops); the sum zero or within 1e-6 of it (otherwise "Esse não é um contraste, pois
// não soma zero!"). Returns true when the contrast is sound; messages go to msg.
bool Confere_Contraste(const std::vector<std::string>& coeficientes, Prompts& msg);

// The names of numeric levels as the dialog lists them: each value fixed in 16 characters with
// the fewest decimals (0 to 15) that write every value exactly, so that levels are told apart.
std::vector<std::string> Nomes_Niveis_Numericos(const std::vector<long double>& valores);

// What one contrast entry needs besides the means.
struct Contrastes {
    PedidoContraste pedido;       // what the dialog shows, the level names included
    std::string fator;            // field name of the factor
    long double alpha = 0.05L;    // level chosen for the test (Scheffé's difference)
    Var_Q_Anava erro;             // error term: GL, SQ and QM are used
};

// Results of one contrast.
struct ResultadoContraste {
    long double sPos = 0, sNeg = 0;    // sums of the positive coefficients and of |negative| ones
    long double Y = 0, V = 0, SE = 0;  // normalised estimate, its variance and standard error
    long double t = 0, prT = 0, F = 0, prF = 0;
    long double dms = 0, prScheffe = 0;
    long double SQ = 0;                // the contrast's sum of squares, QM F
    bool analisado = false;            // false: no estimate or no test, the report says why
};

struct ResultadoContrastes {
    std::vector<ResultadoContraste> contrastes;  // in the order analysed
    std::optional<long double> alpha;            // the level of the last contrast analysed
};

// The significance level of a contrast: above 0.5 or not above 0 it becomes 0.05.
long double Alpha_Contraste(long double alpha);

// Analyses contrast n with the coefficients c (c[j] applies to level j + 1) and writes its report.
ResultadoContraste Calcula_Contraste(ReportSink& out, const MediasNiveis& m, const std::vector<long double>& c,
                                     const Contrastes& e, int n);

// The whole entry: shows the dialog for one contrast after another until the user ends it,
// analysing each accepted contrast, then writes the table of the contrasts.
ResultadoContrastes Contrastes_FV(ReportSink& out, ContrastInput& entrada, const MediasNiveis& m, const Contrastes& e);

// The level names of the groups g0..g1-1 of the run's last Ordena_Fatores, from column col of
// each group's first row: the text of a text field, the value of a number field.
std::vector<std::string> Nomes_Niveis_Contraste(const AnovaRun& run, std::size_t g0, std::size_t g1, int col);

// Test k of main-effect line i (code 6) for response v on the run: the level means, the error
// term of the test, and the entry through contrastInput(). Leaves the level used in Alpha.
void Contrastes_Medias_FV(AnovaRun& run, int v, int i, int k);

} // namespace quorel::anova
