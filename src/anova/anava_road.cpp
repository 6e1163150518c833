#include "anova/anava_road.h"

#include "anova/line_options_forms.h"
#include "anova/model_form.h"
#include "anova/response_forms.h"
#include "numerics/report_sink.h"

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

    // Every choice is made: the analysis of the table into the report runs from here.
}

} // namespace quorel::anova
