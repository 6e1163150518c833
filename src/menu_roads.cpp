/*
 * Binds each menu item of the main window to a lambda that runs one command, and registers two
 * queries to be run before the program closes. Most roads first call prepareReport with their
 * ReportRoad value and then hand roadReport() on. The Shapiro-Wilk commands take roadReport()
 * without it. Regression and model selection close the data table once their command returns.
 */
#include "menu_roads.h"

#include "anova/anava_road.h"
#include "anova/bootstrap_form.h"
#include "descriptive/descriptive_table_forms.h"
#include "descriptive/summary_intervals_form.h"
#include "descriptive/summary_tests_form.h"
#include "descriptive/typed_sample_form.h"
#include "designs/design_forms.h"
#include "calculators/probability_calculator_forms.h"
#include "regression/model_selection_form.h"
#include "regression/regression_fit_form.h"
#include "regression/kernel_density_forms.h"
#include "regression/shapiro_wilk_commands.h"
#include "regression/shapiro_wilk_form.h"
#include "shell/graph_form.h"
#include "shell/main_window.h"
#include "shell/prompts.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"

namespace quorel {

void connectMenuRoads() {
    TQuorel1& w = Quorel1();
    connectRoad(w.Manipular1, [] { GraphForm().exec(); });
    // Before the program ends, a modified data table is offered for saving.
    w.closeQueries.push_back([] { return GraphForm().QuerySaveChangesBeforeExit(); });
    // And so is every report that changed since it was saved.
    w.closeQueries.push_back([] { return confirmReportsBeforeExit(); });
    connectRoad(w.Anava1, [] { anova::runAnavaRoad(roadReport(), prepareReport(ReportRoad::Anava)); });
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
    connectRoad(w.Aplicar1, [] { regression::SW_Aplicar(roadReport()); });
    // No prepareReport here: SW_Calcular_ai and SW_Calcular_Prob clear the report themselves once
    // their boxes are answered.
    connectRoad(w.Calcularai1, [] { regression::SW_Calcular_ai(roadReport()); });
    connectRoad(w.Calcularprobabilidade1, [] { regression::SW_Calcular_Prob(roadReport()); });
    // Linear regression and model selection leave the data table closed.
    connectRoad(w.Regressaolinear1, [] {
        regression::Executa_Regressao(roadReport());
        // Runs only after Executa_Regressao returns normally. An exception leaving it skips the
        // close.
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
