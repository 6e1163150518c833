#pragma once
// What each analysis item of the main menu does to the report number and the report windows
// before its first dialog, and the report every road writes into.
#include "numerics/report_sink.h"

#include <QPointer>
#include <optional>
#include <string>
#include <utility>

namespace quorel {

class TFormNotaRich;

enum class ReportRoad {
    Anava,                    // number +1; report emptied, captioned "Relatório n", "Courier New" 8
    PlanosExperimentais,      // as Anava
    EstatisticasDescritivas,  // report emptied, then number +1; caption and font unchanged
    CalculoDeProbabilidade,   // new extra report window (number +1); report untouched
    Estimacao,                // report emptied; new extra report window (number +1)
    TestesDeHipoteses,        // report emptied; number +1; captioned after the latest extra window
};

// The report of the road that runs: the menu items hand it to their roads. A new report (clear)
// goes into the shared report window, as long as that window holds no unsaved report (see
// TFormNotaRich::holdsUnsavedReport); otherwise into the window of the latest report when that
// one may be emptied; otherwise into a window of its own, so that no report is lost without a
// question. That window is made when the report's first text arrives (an analysis that writes
// nothing leaves no window behind), captioned as the road captions its report or "Relatório "
// with the report's number, in the road's font or the spared window's; it belongs to the main
// window and is freed when the user closes it (asked first, as every changed report is).
class RoadReport : public ReportSink {
public:
    void clear() override;
    void append(const std::string& text) override;
    void setCaption(const std::string& caption) override;
    void setFont(const std::string& family, int pointSize) override;
    // Shows the report's window; an empty report is not shown.
    void show() override;
    std::string text() const override;

    // The window holding the report; nullptr while the report waits for a window of its own
    // (nothing written yet).
    TFormNotaRich* window() const;
    // The window of the latest report: the shared one until a report went elsewhere.
    TFormNotaRich& latestWindow() const;
    // The number the menu item raised for the report it prepares: a window of its own is
    // captioned with it (otherwise it takes the next number).
    void setNumber(int n) { number_ = n; }

private:
    // The report's window, made now when the report waits for one.
    TFormNotaRich& open();

    QPointer<TFormNotaRich> latest_;
    bool waiting_ = false;
    int number_ = 0;          // set by the menu item, taken by the next clear
    int waitingNumber_ = 0;   // the number of the report waiting for its window
    std::optional<std::string> caption_;
    std::optional<std::pair<std::string, int>> font_;
};

// The one report of the roads, kept for the whole run.
RoadReport& roadReport();

// Prepares the report for a road and returns the new report number.
int prepareReport(ReportRoad road);

// Raises the report number and creates a new extra report window owned by the main window,
// captioned with its default caption followed by the number, empty, font size 8.
TFormNotaRich& createExtraReportWindow();

} // namespace quorel
