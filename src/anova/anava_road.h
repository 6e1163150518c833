#pragma once
// The analysis-of-variance road of the "&Anava" menu item, runnable without the main window.
namespace quorel {
class ReportSink;
}

namespace quorel::anova {

// Prepares the report (cleared, captioned "Relatório " + reportNumber, "Courier New" 8), then
// shows the model, line-option, regression, response and transformation dialogs in turn, each
// only while the analysis is not abandoned; then runs the analysis into the report (table
// controls disabled, busy cursor, failures shown by the command guard) and shows the report.
// The model's header ("Arquivo analisado:") goes in with the analysis's first output: an analysis
// that does not run writes nothing and shows no report.
// The run state is Form_modelo().state().
// The caller raises the report number.
void runAnavaRoad(ReportSink& report, int reportNumber);

} // namespace quorel::anova
