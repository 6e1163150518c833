#pragma once
// The error term a test of a model line is run against: the next error line, or the complex
// (combined) mean square (QMa + b QMb) / k of two error lines with Satterthwaite's degrees of freedom.
#include "anova/anova_state.h"

namespace quorel::anova {

// Error term of test k of line i. Without a complex term: the next error line at or below line i.
// With one: error lines are numbered from the top of the model (the first has order 1);
// QM = (QM of order a + b QM of order b) / k, df = (k QM)^2 / (QMa^2/dfa + (b QMb)^2/dfb) rounded
// half to even (0 when it is not a number), SQ = QM GL, and Fc keeps the unrounded df. An order
// that names no error line contributes nothing.
Var_Q_Anava Erro_Teste(const AnovaState& s, int i, int k);

} // namespace quorel::anova
