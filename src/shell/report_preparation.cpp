#include "shell/report_preparation.h"

#include "shell/main_window.h"
#include "shell/report_window.h"

#include <QTextEdit>

namespace quorel {

namespace {

void captionWithNumber(TFormNotaRich& w, const QString& prefix, int n) {
    w.setWindowTitle(prefix + QString::number(n));
}

} // namespace

TFormNotaRich& createExtraReportWindow() {
    TQuorel1& main = Quorel1();
    const int n = ++main.NumRelatorio;
    TFormNotaRich& extra = newExtraReportWindow(&main);
    captionWithNumber(extra, extra.windowTitle(), n);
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
        captionWithNumber(report, QStringLiteral("Relatório "), main.NumRelatorio);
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
    case ReportRoad::TestesDeHipoteses: {
        report.clear();
        ++main.NumRelatorio;
        // Before any extra window exists the default caption stands in for the latest one's.
        const TFormNotaRich* latest = FormNotaRich2();
        // The latest one's report caption: its title may name a file it saved, not this report's.
        captionWithNumber(report, latest ? latest->reportCaption() : TFormNotaRich::defaultCaption(),
                          main.NumRelatorio);
        break;
    }
    }
    return main.NumRelatorio;
}

} // namespace quorel
