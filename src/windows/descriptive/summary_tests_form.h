#pragma once
// The hypothesis-test windows: the chooser of the parameter and the entry window of the summary
// statistics and the value under H0, whose "Calcular" appends the test.
#include "engines/descriptive/summary_tests.h"
#include "windows/descriptive/summary_form_support.h"

class QGroupBox;
class QRadioButton;

namespace quorel::desc {

class TForm_Teste_Hipo1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Teste_Hipo1(QWidget* parent = nullptr);

    QGroupBox* GpB_OP_IC = nullptr;
    QRadioButton* Rd_Med = nullptr;
    QRadioButton* Rd_P = nullptr;
    QRadioButton* Rd_var = nullptr;
    QRadioButton* Rd_difmed = nullptr;
    QPushButton* Bt_Sair_H = nullptr;

    // Shows the entry window, then closes.
    void Bt_Sair_HClick();
    TestedParameter parameter() const;
};

class TForm_Teste_Hipo2 : public SummaryEntryDialog {
    Q_OBJECT
public:
    explicit TForm_Teste_Hipo2(QWidget* parent = nullptr);

    QLineEdit *P1, *P2, *P3, *P4, *P5, *P6, *P7;
    QLabel* Lb_Hip = nullptr;
    QLineEdit* Ed_Hip = nullptr;
    QPushButton* Bt_OK = nullptr;

    // Validates the edits and appends the test of the parameter chosen in the chooser.
    void Bt_Cal_relClick();

protected:
    void FormActivate() override;
};

TForm_Teste_Hipo1& Form_Teste_Hipo1();
TForm_Teste_Hipo2& Form_Teste_Hipo2();

// The "&Testes de hipóteses" road after the report is prepared.
void runHypothesisTestsRoad();

} // namespace quorel::desc
