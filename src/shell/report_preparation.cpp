/*
 * Prepares the single report that analysis roads write into, choosing which window receives each
 * new report and numbering report windows. When a road's `clear` finds both the shared window and
 * the latest window holding unsaved reports, the report goes into a waiting state: caption, font
 * and number are stored, and `open` makes a new window only on the first non-empty `append`.
 * `prepareReport` raises the main window's `NumRelatorio` and passes it through `setNumber` before
 * `clear`, which consumes it.
 */
#include "shell/report_preparation.h"

#include "shell/main_window.h"
#include "shell/report_window.h"

#include <QTextEdit>

namespace quorel {

namespace {

// Every numbered report window is captioned "Relatório " and its number.
void captionWithNumber(TFormNotaRich& w, int n) { w.setWindowTitle(QStringLiteral("Relatório ") + QString::number(n)); }

} // namespace

// ---------------------------------------------------------------- the roads' report

RoadReport& roadReport() {
    // A function-local static, built on the first call and kept for the whole run.
    static RoadReport report;
    return report;
}

// The `QPointer` becomes null once a window of its own is deleted on close, so the shared window
// takes over again.
TFormNotaRich& RoadReport::latestWindow() const { return latest_ ? *latest_ : FormNotaRich(); }

TFormNotaRich* RoadReport::window() const { return waiting_ ? nullptr : &latestWindow(); }

void RoadReport::clear() {
    TFormNotaRich& shared = FormNotaRich();
    TFormNotaRich* reused = nullptr;
    // The shared window is tried first, then the latest one; a window holding an unsaved report is
    // never emptied.
    if (!shared.holdsUnsavedReport()) reused = &shared;
    else if (latest_ && latest_ != &shared && !latest_->holdsUnsavedReport()) reused = latest_;
    if (reused) {
        reused->clear();
        latest_ = reused;
        waiting_ = false;
        waitingNumber_ = 0;
        caption_.reset();
        font_.reset();
    } else {
        // The report waits for a window of its own; the one it spares keeps its report. Emptied
        // again while it waits, it keeps the caption and font it was given, as a window does.
        if (!waiting_) {
            caption_.reset();
            font_.reset();
        }
        waiting_ = true;
        // A clear with no number raised keeps the number an earlier clear left waiting.
        if (number_) waitingNumber_ = number_;
    }
    // Every clear consumes the number, so a later clear from the same road cannot caption a window
    // with it.
    number_ = 0;
}

TFormNotaRich& RoadReport::open() {
    if (!waiting_) return latestWindow();
    const TFormNotaRich& spared = latestWindow();
    TQuorel1& main = Quorel1();
    auto* w = new TFormNotaRich(&main);
    w->setAttribute(Qt::WA_DeleteOnClose);
    const QFont sparedFont = spared.RichEdit1->document()->defaultFont();
    if (font_) w->setFont(font_->first, font_->second);
    else w->setFont(sparedFont.family().toStdString(), sparedFont.pointSize());
    // With `NumRelatorio` at 3, Anava sets the number to 4 and clears while both windows are
    // unsaved, so the new window is captioned "Relatório 4" unless a caption was stored.
    const int n = waitingNumber_ ? waitingNumber_ : ++main.NumRelatorio;
    w->setCaption(caption_ ? *caption_ : "Relatório " + std::to_string(n));
    latest_ = w;
    waiting_ = false;
    waitingNumber_ = 0;
    return *w;
}

void RoadReport::append(const std::string& text) {
    // An empty piece opens no window.
    if (text.empty()) return;
    open().append(text);
}

void RoadReport::setCaption(const std::string& caption) {
    // Kept until `open` gives it to the new window.
    if (waiting_) caption_ = caption;
    else latestWindow().setCaption(caption);
}

void RoadReport::setFont(const std::string& family, int pointSize) {
    if (waiting_) font_ = {family, pointSize};
    else latestWindow().setFont(family, pointSize);
}

void RoadReport::show() {
    TFormNotaRich* w = window();
    // While the report waits, no window exists, so nothing is shown.
    if (w && !w->isEmptyReport()) w->show();
}

std::string RoadReport::text() const { return waiting_ ? std::string() : latestWindow().text(); }

// ---------------------------------------------------------------- menu items

TFormNotaRich& createExtraReportWindow() {
    TQuorel1& main = Quorel1();
    const int n = ++main.NumRelatorio;
    TFormNotaRich& extra = newExtraReportWindow(&main);
    captionWithNumber(extra, n);
    extra.clear();
    QFont f = extra.RichEdit1->font();
    f.setPointSize(8);
    // The font goes to both the widget and the document default, so text inserted later is size 8
    // too.
    extra.RichEdit1->setFont(f);
    extra.RichEdit1->document()->setDefaultFont(f);
    return extra;
}

int prepareReport(ReportRoad road) {
    TQuorel1& main = Quorel1();
    RoadReport& report = roadReport();
    const auto emptied = [&](int n) {
        report.setNumber(n);
        report.clear();
    };
    switch (road) {
    case ReportRoad::Anava:
    case ReportRoad::PlanosExperimentais:
        emptied(++main.NumRelatorio);
        report.setCaption("Relatório " + std::to_string(main.NumRelatorio));
        report.setFont("Courier New", 8);
        break;
    case ReportRoad::EstatisticasDescritivas:
        emptied(++main.NumRelatorio);
        break;
    case ReportRoad::CalculoDeProbabilidade:
        // The report is emptied by the calculator chosen.
        createExtraReportWindow();
        // Recorded without clearing; the calculator's later `clear` takes it.
        report.setNumber(main.NumRelatorio);
        break;
    case ReportRoad::Estimacao:
        createExtraReportWindow();
        // The extra window's number, not raised a second time.
        emptied(main.NumRelatorio);
        break;
    case ReportRoad::TestesDeHipoteses:
        emptied(++main.NumRelatorio);
        // Its own number, not glued to the number of the latest extra window's caption.
        report.setCaption("Relatório " + std::to_string(main.NumRelatorio));
        break;
    }
    return main.NumRelatorio;
}

} // namespace quorel
