#include "shell/report_preparation.h"

#include "shell/main_window.h"
#include "shell/report_window.h"

#include <QTextEdit>

namespace quorel {

namespace {

// Every numbered report window is captioned "Relatório " and its number.
void captionWithNumber(TFormNotaRich& w, int n) { w.setWindowTitle(QStringLiteral("Relatório ") + QString::number(n)); }

} // namespace

TFormNotaRich& createExtraReportWindow() {
    TQuorel1& main = Quorel1();
    const int n = ++main.NumRelatorio;
    TFormNotaRich& extra = newExtraReportWindow(&main);
    captionWithNumber(extra, n);
    extra.clear();
    QFont f = extra.RichEdit1->font();
    f.setPointSize(8);
    extra.RichEdit1->setFont(f);
    extra.RichEdit1->document()->setDefaultFont(f);
    return extra;
}

int prepareReport(ReportRoad road) {
    TQuorel1& main = Quorel1();
    TFormNotaRich& report = FormNotaRich();
    switch (road) {
    case ReportRoad::Anava:
    case ReportRoad::PlanosExperimentais:
        ++main.NumRelatorio;
        report.clear();
        captionWithNumber(report, main.NumRelatorio);
        report.setFont("Courier New", 8);
        break;
    case ReportRoad::EstatisticasDescritivas:
        report.clear();
        ++main.NumRelatorio;
        break;
    case ReportRoad::CalculoDeProbabilidade:
        createExtraReportWindow();
        break;
    case ReportRoad::Estimacao:
        report.clear();
        createExtraReportWindow();
        break;
    case ReportRoad::TestesDeHipoteses:
        report.clear();
        ++main.NumRelatorio;
        // Its own number, not glued to the number of the latest extra window's caption.
        captionWithNumber(report, main.NumRelatorio);
        break;
    }
    return main.NumRelatorio;
}

} // namespace quorel
