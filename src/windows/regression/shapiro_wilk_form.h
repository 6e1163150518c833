#pragma once
// The field chooser of the Shapiro-Wilk test on the data table, and the command that runs it.
#include <QDialog>
#include <cstdint>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace quorel {
class ReportSink;
}

namespace quorel::regression {

class TSW01 : public QDialog {
    Q_OBJECT
public:
    explicit TSW01(QWidget* parent = nullptr);

    // Each time the form is shown the list shows the fields of the open table (empty when none is
    // open) and n its record count.
    void FormActivate();
    // Positions of the fields chosen in SW_LB, ascending.
    std::vector<int> chosenFields() const;

    QLabel* Label1 = nullptr;
    QListWidget* SW_LB = nullptr;
    QPushButton* Finalizar = nullptr;
    QPushButton* Cancelar = nullptr;

    std::int32_t n = 0;   // record count of the table at activation

protected:
    void showEvent(QShowEvent* event) override;
};

// The form, created on first use and kept for the whole run.
TSW01& SW01();

// "Aplicar a uma amostra": closes the data table (a modified table is offered for saving; Cancelar
// ends the command) and opens a data file; a cancelled choice ends the command. Then shows SW01;
// on Finalizar writes the test of the chosen numeric fields to the report and shows it, then
// closes the data table (a modified table is offered for saving).
void SW_Aplicar(ReportSink& report);

} // namespace quorel::regression
