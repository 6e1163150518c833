#include "anova/line_tests.h"

#include "anova/sums_of_squares.h"

namespace quorel::anova {

void Executa_Opcoes(AnovaRun& run, int v, int t, int i) {
    // No line test is available yet.
    (void)run;
    (void)v;
    (void)t;
    (void)i;
}

} // namespace quorel::anova
