#pragma once
// The estimation windows: the chooser of parameter and data source, and the entry window of the
// summary statistics whose "Calcular" appends the confidence intervals.
#include "engines/descriptive/summary_intervals.h"
#include "windows/descriptive/summary_form_support.h"

class QGroupBox;
class QRadioButton;

namespace quorel::desc {

class TForm_Est_Par1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Est_Par1(QWidget* parent = nullptr);

    QGroupBox* GpB_OP_IC = nullptr;
    QRadioButton* Rd_Med = nullptr;
    QRadioButton* Rd_P = nullptr;
    QRadioButton* Rd_var = nullptr;
    QRadioButton* Rd_S = nullptr;
    QRadioButton* Rd_Cv = nullptr;
    QRadioButton* Rd_difmed = nullptr;
    QGroupBox* Gp_box_Dados = nullptr;
    QRadioButton* Rd_Teclado = nullptr;
    QRadioButton* Rd_Arq = nullptr;
    QPushButton* Bt_ok = nullptr;

    void Rd_TecladoClick();
    void Rd_ArqClick();
    // With the keyboard as source shows the entry window; then closes.
    void Bt_okClick();

    // The parameter checked.
    EstimatedParameter parameter() const;
};

class TForm_est_par2 : public SummaryEntryDialog {
    Q_OBJECT
public:
    explicit TForm_est_par2(QWidget* parent = nullptr);

    QLineEdit *Ed_par1, *Ed_par2, *Ed_Par3, *Ed_par4, *Ed_par5, *Ed_par6, *Ed_par7;
    QPushButton* Bt_Ok = nullptr;

    // Validates the edits and appends the intervals of the parameter chosen in the chooser.
    void Bt_Cal_relClick();

protected:
    void FormActivate() override;
};

TForm_Est_Par1& Form_Est_Par1();
TForm_est_par2& Form_est_par2();

// The "E&stimação" road after the report is prepared: the chooser, then, with the file as data
// source, the estimation from the data table.
void runEstimationRoad();

} // namespace quorel::desc
