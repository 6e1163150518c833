#pragma once
// The tests chosen for a model line (tests of means, breakdowns, regression on the levels,
// contrasts), run after the analysis-of-variance table of each response and analysis.
namespace quorel::anova {

struct AnovaRun;

// Runs the tests of line i for response v under analysis t.
void Executa_Opcoes(AnovaRun& run, int v, int t, int i);

} // namespace quorel::anova
