#pragma once
// What each analysis item of the main menu does to the report number and the report windows
// before its first dialog.
namespace quorel {

class TFormNotaRich;

enum class ReportRoad {
    Anava,                    // number +1; shared report emptied, captioned "Relatório n", "Courier New" 8
    PlanosExperimentais,      // as Anava
    EstatisticasDescritivas,  // shared report emptied, then number +1; caption and font unchanged
    CalculoDeProbabilidade,   // new extra report window (number +1); shared report untouched
    Estimacao,                // shared report emptied; new extra report window (number +1)
    TestesDeHipoteses,        // shared report emptied; number +1; captioned after the latest extra window
};

// Prepares the report for a road and returns the new report number.
int prepareReport(ReportRoad road);

// Raises the report number and creates a new extra report window owned by the main window,
// captioned with its default caption followed by the number, empty, font size 8.
TFormNotaRich& createExtraReportWindow();

} // namespace quorel
