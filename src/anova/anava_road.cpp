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

namespace {

// The report of one analysis: the model's header goes in with the analysis's first output, so
// an analysis that does not run (a misspelled field, too many columns) writes nothing.
class HeaderedReport : public ReportSink {
public:
    HeaderedReport(ReportSink& report, std::string header) : report_(report), header_(std::move(header)) {}
    void clear() override { report_.clear(); }
    void append(const std::string& text) override {
        if (text.empty()) return;
        if (!written_) report_.append(header_);
        written_ = true;
        report_.append(text);
    }
    void setCaption(const std::string& caption) override { report_.setCaption(caption); }
    void setFont(const std::string& family, int pointSize) override { report_.setFont(family, pointSize); }
    void show() override { report_.show(); }
    std::string text() const override { return report_.text(); }
    bool written() const { return written_; }

private:
    ReportSink& report_;
    std::string header_;
    bool written_ = false;
};

} // namespace

void runAnavaRoad(ReportSink& report, int reportNumber) {
    report.clear();
    report.setCaption("Relatório " + std::to_string(reportNumber));
    report.setFont("Courier New", 8);

    TForm_modelo& model = Form_modelo();
    AnovaState& s = model.state();
    // "Fim" writes the model's header here; it reaches the report with the analysis.
    StringReportSink header;
    model.setReport(&header);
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
    // cursor; a failure is shown and leaves the report window hidden, as does an analysis that
    // did not run.
    HeaderedReport out(report, header.text());
    const bool ran = runCommand([&] {
        DataTable& table = table1();
        table.disableControls();
        struct ControlsBack {
            DataTable& t;
            ~ControlsBack() { t.enableControls(); }
        } controlsBack{table};
        BusyCursor busy;
        Executa_Anava(s, table, out, prompts());
    });
    if (ran && out.written()) report.show();
}

} // namespace quorel::anova
