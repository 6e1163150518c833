#pragma once
// Steps of the analysis-of-variance model dialog that its tests share: the split-plot data file
// behind "Abrir arquivo", and a model started on it.
#include "support/dialog_driver.h"
#include "windows/anova/model_form.h"

#include <QStringList>

namespace quorel::test {

// A split-plot layout: whole-plot factor A in blocks, split-plot factor B, responses Y and Z and
// a text field. The model dialog's "Abrir arquivo" loads it as "/dados/parcela.bdt".
inline void useSplitPlotFile() {
    anova::DataFileServices& files = anova::dataFileServices();
    files = anova::DataFileServices::editor();
    files.openTable = [] {
        std::vector<std::vector<Value>> rows;
        int n = 0;
        for (int a = 1; a <= 2; ++a)
            for (int bloco = 1; bloco <= 2; ++bloco)
                for (int b = 1; b <= 3; ++b, ++n)
                    rows.push_back({double(a), double(bloco), double(b), 10.0 + n, 2.0 * n, QStringLiteral("p%1").arg(n)});
        loadTable({{"A", KindNumber}, {"Bloco", KindNumber}, {"B", KindNumber}, {"Y", KindNumber},
                   {"Z", KindNumber}, {"Nome", KindText}},
                  rows);
    };
    files.currentFileName = [] { return QStringLiteral("/dados/parcela.bdt"); };
}

// Starts an empty model on the model dialog with the split-plot file's fields listed, as the
// dialog does when it is shown and "Abrir arquivo" is used, and types the given lines.
inline anova::AnovaState& startModel(const QStringList& lines = {}) {
    useSplitPlotFile();
    anova::TForm_modelo& m = anova::Form_modelo();
    m.FormActivate();
    m.Bt_Ab_Arq->click();
    for (const QString& l : lines) {
        m.Edit_FV->setText(l);
        m.Butt_add->click();
    }
    return m.state();
}

} // namespace quorel::test
