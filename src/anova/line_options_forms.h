#pragma once
// The per-line option dialogs of the analysis of variance: the list of model lines, the test
// chosen for a line with its significance level and broken-down factor, the complex error term,
// and the regression models on factor levels. They write into the run state of Form_modelo().
#include "anova/anova_state.h"
#include "anova/model_form.h"

#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace quorel::anova {

// Kind of a model line: error line when it contains "erro=", else nested with '(', interaction
// with '*', main effect otherwise.
LineKind classifyLine(const QString& line);

// Lists the model lines; a click on a line opens the test dialog for a further test of it. Below
// the list, the tests chosen so far for each line.
class TForm_Anova1 : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TForm_Anova1(QWidget* parent = nullptr);

    QListWidget* LstBox_FV1 = nullptr;
    QLabel* Lb_Escolhidos = nullptr;
    QPushButton* Bt_Ok = nullptr;
    QPushButton* Ajuda = nullptr;

    void FormActivate() override;
    void LstBox_FV1DblClick();
    void AjudaClick();
    // Shows in Lb_Escolhidos the tests chosen for every line.
    void MostraEscolhidos();
};

// A test chosen for line i, test k, as the options dialog lists it: its name, its level and, on
// an interaction or nested line, the factor broken down.
QString Descricao_Teste(int i, int k);

// One test of one line: its code, significance level and, for interaction and nested lines,
// the factor broken down; asks whether the test uses a complex error term.
class TForm_Opcao : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TForm_Opcao(QWidget* parent = nullptr);

    // The line (from 1) and test (from 1) being chosen; set before the dialog is shown.
    int Linha = 0;
    int Teste = 0;

    QLabel* Lb_FV = nullptr;
    std::array<QRadioButton*, kMaxTests + 1> RB_op{};   // RB_op[code], codes 0..7
    QLineEdit* Edit_alpha = nullptr;
    QLabel* Lb_mensagem = nullptr;
    QListWidget* LB_var = nullptr;
    QPushButton* Bt_Fim = nullptr;

    void FormActivate() override;
    void Bt_FimClick();
    // Fills LB_var with the field names of line i, each once; a name that is not a field
    // abandons the analysis.
    void Fatores_Linha(int i);
    // Code of the checked test radio button.
    int checkedCode() const;

protected:
    // Once laid out for its line, the dialog takes the size of what it shows.
    void showEvent(QShowEvent* event) override;
};

// The complex error term VC = (QMEa + b QMEb) / k of one test.
class TForm_Var_Camp : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TForm_Var_Camp(QWidget* parent = nullptr);

    int Linha = 0;
    int Teste = 0;

    QLineEdit* Ed_b = nullptr;
    QLineEdit* Ed_k = nullptr;
    QLineEdit* Ed_qma = nullptr;
    QLineEdit* Ed_qmb = nullptr;
    QLabel* Lb_numerros = nullptr;
    QPushButton* Bt_ok = nullptr;

    void FormActivate() override;
    void Bt_okClick();
};

// The terms of one regression model on factor levels: 1 to 10 of the 24 term boxes.
class TForm_Reg_OP_Fv : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TForm_Reg_OP_Fv(QWidget* parent = nullptr);

    QLabel* Lb1 = nullptr;
    QLabel* Lb2 = nullptr;
    std::array<QCheckBox*, 25> cb{};   // cb[n] is the box of term code n, 1..24
    QPushButton* Bt_ok = nullptr;

    void FormActivate() override;
    void Bt_okClick();
    // Boxes counted by the last "Ok".
    int termCount() const { return Num_Termos; }

private:
    int Num_Termos = 0;
};

TForm_Anova1& Form_Anova1();
TForm_Opcao& Form_Opcao();
TForm_Var_Camp& Form_Var_Camp();
TForm_Reg_OP_Fv& Form_Reg_OP_Fv();

// Asks the regression model of every regression test (code 7) of the lines that are not error
// lines, and stores it in Mod_Reg.
void Opcoes_Regressao();

} // namespace quorel::anova
