#pragma once
// The error term of a test: the next error line below the tested line, or the complex variance
// VC = (QMEa + b QMEb) / k of two error strata with Satterthwaite's approximate degrees of freedom.
#include "engines/anova/anova_state.h"

#include <optional>
#include <string>

namespace quorel {
class Prompts;
}

namespace quorel::anova {

struct ErroTeste {
    // GL, SQ and QM of the term. For a complex term GL is the Satterthwaite degrees of freedom
    // rounded half to even, SQ = QM GL, and Fc keeps the unrounded degrees of freedom.
    Var_Q_Anava erro;
    // Empty when the term is sound; otherwise why no test can use it.
    std::string falha;

    explicit operator bool() const { return falha.empty(); }
};

// The error term of test k of line i. A complex term is refused (falha set) when an order does not
// name an error stratum (below 1, above Num_Erros or the strata present, not a whole number) or
// both name the same one, when k is 0, when a stratum it uses has no degrees of freedom, or when
// its mean square or degrees of freedom come out not positive or not finite.
ErroTeste Erro_Teste(const AnovaState& st, int i, int k);

// Erro_Teste with its refusal shown through msg; nothing then, and the caller runs no test.
std::optional<Var_Q_Anava> Erro_Teste(const AnovaState& st, int i, int k, Prompts& msg);

} // namespace quorel::anova
