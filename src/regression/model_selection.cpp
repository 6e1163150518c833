#include "regression/model_selection.h"

#include "numerics/progress.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "regression/regression_columns.h"
#include "regression/regression_refinement.h"
#include "regression/regression_report.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorel::regression {

namespace {

const std::string kRule(80, '-');

// A significance level as typed: a number from 0 to 1, or the run is refused naming the level.
long double levelOf(const std::string& text, const char* which) {
    long double v = 0;
    if (!parseTyped(text, v) || !(v >= 0 && v <= 1))
        throw CommandError(std::string("Nível de significância de ") + which + " inválido: \"" + text +
                           "\". Use um número de 0 a 1.");
    return v;
}

// Partial F values that agree to this relative amount are the same F (the factor gives each to
// a few units of the 19th digit; equal values in exact arithmetic must tie).
constexpr long double kSameF = 1e-12L;
bool notBelow(long double a, long double b) { return a >= b - kSameF * std::fabs(b); }
bool notAbove(long double a, long double b) { return a <= b + kSameF * std::fabs(b); }

// The lines that end a forward or stepwise procedure when no candidate can be tested.
void noErrorDegreesOfFreedom(ReportSink& sink, const std::string& first) {
    sink.line(first);
    sink.line("não restariam graus de liberdade para o resíduo, sem os quais o teste F não pode ser feito!");
}

// The current model of one response: indices into the candidates, in model order.
class Selection {
public:
    // One pass over the records factorises every candidate with the response; each model the
    // procedure weighs is then made from that factor alone.
    // done counts the records of the factorisation's pass; asked serves the passes that refine a
    // step's fit.
    Selection(ReportSink& sink, const DataTable& table, const ModelTerms& candidates, int response,
              const SelectionOptions& opt, const RecordsDone& done, const RecordsDone& asked)
        : sink_(sink), table_(table), cand_(candidates), response_(response), opt_(opt),
          used_(fieldsUsed(candidates, response)), asked_(asked),
          factor_(factorise(RowSource{table, candidates, response, used_}, done)) {}

    RegressionFit fit(const std::vector<std::size_t>& model) const {
        return fitModel(factor_, std::vector<int>(model.begin(), model.end()));
    }

    // The records every fit of this response leaves out for a candidate without a finite value.
    void leftOutNote() const { writeLeftOutNote(sink_, factor_.nonFinite, factor_.leftOut, cand_); }

    // The step report of a model, its fit refined first where that changes printed digits.
    void stepReport(RegressionFit f, const std::vector<std::size_t>& model, ReportStyle style) const {
        if (!printedDigitsHeld(f)) refine(f, RowSource{table_, cand_, response_, used_}, printedDigitsHeld, asked_);
        ModelTerms t;
        for (std::size_t c : model) {
            t.typed.push_back(cand_.typed[c]);
            t.translated.push_back(cand_.translated[c]);
            t.compiled.push_back(cand_.compiled[c]);
        }
        writeRegressionReport(sink_, {f, t, table_.field(response_).name.toStdString(), &table_, response_, used_},
                              RegressionReportOptions{}, style);
    }

    void backward(long double alphaP) {
        std::vector<std::size_t> model;
        for (std::size_t c = 0; c < cand_.size(); ++c) model.push_back(c);
        sink_.line("Backward selection procedure - Passo 0");
        sink_.line();
        bool stop = false;
        for (std::size_t step = 1; !stop && step <= cand_.size(); ++step) {
            const RegressionFit f = fit(model);
            stepReport(f, model, ReportStyle::BackwardStep);
            if (f.dfE() < 1) {
                // Without error degrees of freedom no partial test can say which term to remove.
                sink_.line("Passo " + std::to_string(step));
                sink_.line("Nenhuma variável pode ser testada para sair do modelo:");
                sink_.line("não restam graus de liberdade para o resíduo, sem os quais o teste F não pode ser feito!");
                sink_.line(kRule);
                sink_.line();
                break;
            }
            int out = -1;
            long double runMin = 0;
            for (int i = 1; i <= f.p; ++i) {
                const PartialTest t = partialTest(f, i);
                if (i == 1) runMin = t.rawF;
                if (alphaP < t.pr && notAbove(t.F, runMin)) {
                    out = i;
                    runMin = t.F;
                }
            }
            if (out < 0) {
                stop = true;
            } else {
                const std::size_t c = model[static_cast<std::size_t>(out - 1)];
                sink_.line("Passo " + std::to_string(step));
                sink_.line("Variável " + cand_.typed[c] + " deve sair do modelo a");
                sink_.line(opt_.alphaPermanence + " de probabilidade");
                sink_.line(kRule);
                sink_.line();
                model.erase(model.begin() + (out - 1));
            }
            if (!stop && model.empty()) stop = true;
        }
    }

    void forward(long double alphaE, bool stepwise, long double alphaP) {
        std::vector<std::size_t> model;
        std::vector<char> entered(cand_.size(), 0);
        sink_.line("Forward selection procedure - Passo 0");
        sink_.line();
        bool stop = false;
        for (std::size_t step = 1; !stop && step <= cand_.size(); ++step) {
            long best = -1;
            long double fBest = -1;
            bool untestable = false;
            for (std::size_t c = 0; c < cand_.size(); ++c) {
                if (entered[c]) continue;
                model.push_back(c);
                const RegressionFit f = fit(model);
                model.pop_back();
                // A candidate that would leave no error degrees of freedom cannot be tested.
                if (f.dfE() < 1) {
                    untestable = true;
                    continue;
                }
                const PartialTest t = partialTest(f, f.p);
                if (t.pr <= alphaE && notBelow(t.F, fBest)) {
                    best = static_cast<long>(c);
                    fBest = t.F;
                }
            }
            if (best < 0) {
                sink_.line("Passo " + std::to_string(step - 1));
                if (untestable) {
                    noErrorDegreesOfFreedom(sink_, "Nenhuma outra variável pode entrar no modelo:");
                } else {
                    sink_.line("Nenhuma outra variável alcançou o nível de significância ");
                    sink_.line("(" + opt_.alphaEntry + ") para entrar no modelo!");
                }
                stop = true;
                continue;
            }
            const auto b = static_cast<std::size_t>(best);
            sink_.line("Passo " + std::to_string(step - 1));
            sink_.line("Variável " + cand_.typed[b] + " deve entrar no modelo a ");
            sink_.line(opt_.alphaEntry + " de significância! ");
            sink_.line();
            sink_.line();
            model.push_back(b);
            entered[b] = 1;
            if (stepwise) prune(model, step, alphaP);
            stepReport(fit(model), model, ReportStyle::ForwardStep);
        }
    }

private:
    // Removes, one at a time, the weakest term whose partial test is not significant at alphaP.
    void prune(std::vector<std::size_t>& model, std::size_t step, long double alphaP) {
        while (!model.empty()) {
            const RegressionFit f = fit(model);
            int out = -1;
            long double runMin = 0;
            for (int i = 1; i <= f.p; ++i) {
                const PartialTest t = partialTest(f, i);
                if (i == 1) runMin = t.F;
                if (t.pr >= alphaP && notAbove(t.F, runMin)) {
                    out = i;
                    runMin = t.F;
                }
            }
            if (out < 0) return;
            const std::size_t c = model[static_cast<std::size_t>(out - 1)];
            sink_.line("Passo " + std::to_string(step - 1));
            sink_.line("Variável " + cand_.typed[c] + " deve sair do modelo a ");
            sink_.line(opt_.alphaPermanence + " de significância! ");
            sink_.line();
            sink_.line();
            model.erase(model.begin() + (out - 1));
        }
    }

    ReportSink& sink_;
    const DataTable& table_;
    const ModelTerms& cand_;
    int response_;
    const SelectionOptions& opt_;
    std::vector<int> used_;
    RecordsDone asked_;
    Factorisation factor_;
};

} // namespace

PartialTest partialTest(const RegressionFit& f, int term) {
    const long double S = f.partialSS(term);
    const long dfE = f.dfE();
    long double mse = dfE >= 1 ? f.ssE() / dfE : 1e-13L;
    if (mse <= 0) mse = 1e-9L;
    PartialTest t;
    t.rawF = S / mse;
    t.F = t.rawF <= 0 ? 1e-9L : t.rawF;
    t.pr = partialFProbability(t.F, dfE);
    return t;
}

void checkSelectionOptions(const SelectionOptions& opt) {
    if (opt.method != SelectionMethod::Forward) (void)levelOf(opt.alphaPermanence, "permanência");
    if (opt.method != SelectionMethod::Backward) (void)levelOf(opt.alphaEntry, "entrada");
}

void runModelSelection(ReportSink& sink, const DataTable& table, const ModelTerms& candidates,
                       const std::vector<int>& responses, const SelectionOptions& opt) {
    checkSelectionOptions(opt);
    const long double alphaP = opt.method != SelectionMethod::Forward ? levelOf(opt.alphaPermanence, "permanência") : 0;
    const long double alphaE = opt.method != SelectionMethod::Backward ? levelOf(opt.alphaEntry, "entrada") : 0;
    for (int j : responses) checkResponseField(table, j);
    // The report is built apart and handed over whole: a run the user stops writes nothing. The
    // long work is one pass over the records for each response.
    StringReportSink built;
    const std::int64_t rows = table.recordCount();
    ProgressScope progress("Selecionando modelos", rows * static_cast<std::int64_t>(responses.size()));
    std::int64_t passes = 0;
    const RecordsDone done = [&](long records) { progress.step(passes * rows + records); };
    const RecordsDone asked = [&](long) { progress.step(passes * rows); };
    for (int j : responses) {
        Selection s(built, table, candidates, j, opt, done, asked);
        ++passes;
        s.leftOutNote();
        if (opt.method == SelectionMethod::Backward) s.backward(alphaP);
        else s.forward(alphaE, opt.method == SelectionMethod::Stepwise, alphaP);
    }
    sink.append(built.text());
}

} // namespace quorel::regression
