/*
 * Wires each menu item of the main window to the road of one subsystem, a lambda that runs when
 * the item is chosen. Most roads first call prepareReport with their own ReportRoad and then hand
 * roadReport() to the engine or form that fills it. The function also adds the checks the main
 * window runs before it closes, and sets the hook the descriptive dialog uses for its data-file
 * road. main calls it once, after the forms with work to do at creation have been built and before
 * the event loop starts.
 */
#include "app/menu_roads.h"

#include "engines/regression/shapiro_wilk_commands.h"
#include "services/prompts.h"
#include "windows/anova/anava_road.h"
#include "windows/anova/bootstrap_form.h"
#include "windows/calculators/probability_calculator_forms.h"
#include "windows/common/graph_form.h"
#include "windows/common/main_window.h"
#include "windows/common/report_preparation.h"
#include "windows/common/report_window.h"
#include "windows/descriptive/descriptive_table_forms.h"
#include "windows/descriptive/summary_intervals_form.h"
#include "windows/descriptive/summary_tests_form.h"
#include "windows/descriptive/typed_sample_form.h"
#include "windows/designs/design_forms.h"
#include "windows/regression/kernel_density_forms.h"
#include "windows/regression/model_selection_form.h"
#include "windows/regression/regression_fit_form.h"
#include "windows/regression/shapiro_wilk_form.h"

namespace quorel {

// All connections go to the single main window returned by Quorel1(), so calling this twice would
// connect every road a second time.
void connectMenuRoads() {
    TQuorel1& w = Quorel1();
    // Manipular1 opens the data table form modally and returns only when the user closes it.
    connectRoad(w.Manipular1, [] { GraphForm().exec(); });
    // Before the program ends, a modified data table is offered for saving.
    w.closeQueries.push_back([] { return GraphForm().QuerySaveChangesBeforeExit(); });
    // And so is every report that changed since it was saved.
    w.closeQueries.push_back([] { return confirmReportsBeforeExit(); });
    // Unlike the roads below, the prepared report is passed as an argument to the ANOVA road
    // rather than prepared in a separate statement first.
    connectRoad(w.Anava1, [] { anova::runAnavaRoad(roadReport(), prepareReport(ReportRoad::Anava)); });
    // The multiple-comparison road takes no report here.
    connectRoad(w.Comparcoaesmultiplas1, [] { anova::boot::runBootstrapRoad(); });
    connectRoad(w.Planosexperimentais1, [] {
        prepareReport(ReportRoad::PlanosExperimentais);
        designs::runPlanosRoad(roadReport());
    });
    connectRoad(w.Calculodeprobabilidades1, [] {
        prepareReport(ReportRoad::CalculoDeProbabilidade);
        calc::runCalculatorRoad(prompts(), roadReport());
    });
    connectRoad(w.Estimadorkerneldedensidades1, [] { regression::Kern_form1().exec(); });
    // The three Shapiro-Wilk items share roadReport() without calling prepareReport first.
    connectRoad(w.Aplicar1, [] { regression::SW_Aplicar(roadReport()); });
    connectRoad(w.Calcularai1, [] { regression::SW_Calcular_ai(roadReport()); });
    connectRoad(w.Calcularprobabilidade1, [] { regression::SW_Calcular_Prob(roadReport()); });
    // Linear regression and model selection leave the data table closed.
    connectRoad(w.Regressaolinear1, [] {
        // The table is closed only after the regression road returns.
        regression::Executa_Regressao(roadReport());
        regression::closeTableAfterRoad();
    });
    connectRoad(w.Selecao1, [] {
        regression::Executa_Selecao(roadReport());
        regression::closeTableAfterRoad();
    });
    // Typed data, or the data-file road chosen in the same dialog.
    desc::descriptiveFileRoad() = desc::runDescriptiveTableRoad;
    connectRoad(w.Estatisticasdescritivas1, [] {
        prepareReport(ReportRoad::EstatisticasDescritivas);
        desc::runDescriptiveStatisticsRoad();
    });
    connectRoad(w.Estimacao1, [] {
        prepareReport(ReportRoad::Estimacao);
        desc::runEstimationRoad();
    });
    connectRoad(w.Testesdehipoteses1, [] {
        prepareReport(ReportRoad::TestesDeHipoteses);
        desc::runHypothesisTestsRoad();
    });
}

} // namespace quorel
