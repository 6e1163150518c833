#include "anova/anava_road.h"

#include "anova/anova_table.h"
#include "anova/line_options_forms.h"
#include "anova/model_form.h"
#include "anova/response_forms.h"
#include "numerics/report_sink.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/prompts.h"

#include <string>

namespace quorel::anova {

void runAnavaRoad(ReportSink& report, int reportNumber) {
    report.clear();
    report.setCaption("Relatório " + std::to_string(reportNumber));
    report.setFont("Courier New", 8);

    TForm_modelo& model = Form_modelo();
    AnovaState& s = model.state();
    model.setReport(&report);
    model.exec();
    model.setReport(nullptr);

    if (s.Abandona) return;
    Form_Anova1().exec();
    if (s.Abandona) return;
    Opcoes_Regressao();
    if (s.Abandona) return;
    Form_VarToAnal().exec();
    if (s.Abandona) return;
    Form_Sel_Transf().exec();
    if (s.Abandona) return;

    // Every choice is made: the analysis runs with the table's controls disabled and the busy
    // cursor; a failure is shown and leaves the report window hidden.
    const bool ran = runCommand([&] {
        DataTable& table = table1();
        table.disableControls();
        struct ControlsBack {
            DataTable& t;
            ~ControlsBack() { t.enableControls(); }
        } controlsBack{table};
        BusyCursor busy;
        Executa_Anava(s, table, report, prompts());
    });
    if (ran) report.show();
}

} // namespace quorel::anova
