#pragma once
// Selection of model terms by backward elimination, forward selection or stepwise selection with
// partial F tests. Every step refits the current model and writes its step report.
#include "engines/regression/regression_fit.h"

#include <string>
#include <vector>

namespace quorel {
class DataTable;
class ReportSink;
}

namespace quorel::regression {

enum class SelectionMethod { Backward, Forward, Stepwise };

struct SelectionOptions {
    SelectionMethod method = SelectionMethod::Backward;
    // Significance levels as typed; the texts are repeated in the report.
    std::string alphaPermanence = "0.05";
    std::string alphaEntry = "0.05";
};

// Partial F test of the term at pivot i + 1 of a fitted model, with the guards of the selection
// (error mean square 1e-13 without error degrees of freedom, 1e-9 when not positive).
struct PartialTest {
    long double rawF = 0;  // S / MSE
    long double F = 0;     // rawF, or 1e-9 when not positive
    long double pr = 0;
};
PartialTest partialTest(const RegressionFit& fit, int term);

// Throws CommandError when a level the chosen procedure needs is not a number from 0 to 1.
void checkSelectionOptions(const SelectionOptions& options);

// Runs the chosen procedure for every response (0-based fields, in table order), writing to the
// report. Records with a missing value in the response or in a field any candidate reads are left
// out of every fit of that response. A candidate whose model would leave no error degrees of
// freedom cannot be tested and never enters; a backward step without them ends the procedure;
// either is said in the report. Throws CommandError when a level the procedure needs is not a
// number from 0 to 1. Each response costs one pass over the records (reported as progress), which
// factorises all the candidates; every model weighed is made from that factor. When the user
// stops it (OperationCancelled) nothing has been written to the report.
void runModelSelection(ReportSink& sink, const DataTable& table, const ModelTerms& candidates,
                       const std::vector<int>& responses, const SelectionOptions& options);

} // namespace quorel::regression
