#pragma once
// The response dialogs of the analysis of variance: the numeric fields to analyse and the
// transformations of each. They write into the run state of Form_modelo().
#include "windows/anova/model_form.h"

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace quorel::anova {

// Chooses the responses among the table's fields.
class TForm_VarToAnal : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TForm_VarToAnal(QWidget* parent = nullptr);

    QListWidget* LB_VToA = nullptr;
    QListWidget* Lb_Var_Arq = nullptr;
    QLabel* Lb_numVar = nullptr;
    QPushButton* Bt_fim = nullptr;
    QPushButton* Bt_Remove = nullptr;

    void FormActivate() override;
    void Lb_Var_ArqClick();
    void Bt_RemoveClick();
    void Bt_fimClick();

public slots:
    // The window's close button: without a response, asks whether to finish anyway.
    void reject() override;

private:
    // Asks whether to finish without a response; Yes abandons the analysis.
    bool confirmNoResponse();
    void showCount();
    void syncResponses();

    bool Finalizou = false;
};

// Lists the responses; a click on one opens the transformation dialog for a further analysis.
class TForm_Sel_Transf : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TForm_Sel_Transf(QWidget* parent = nullptr);

    QListWidget* Lb_VA = nullptr;
    QStatusBar* Stt_bar_Opcao = nullptr;
    QLabel* Stt_panel = nullptr;   // the status bar's one panel
    QPushButton* Bt_fim = nullptr;

    void FormActivate() override;
    void Lb_VAClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// One transformation of one response.
class TForm_Op_VA : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TForm_Op_VA(QWidget* parent = nullptr);

    // The response (from 1) being transformed; set before the dialog is shown.
    int Resposta = 0;

    QLabel* Lb_nva = nullptr;
    QRadioButton* Rd_sqrt = nullptr;
    QRadioButton* rd_sqrt05 = nullptr;
    QRadioButton* rd_sqrt1 = nullptr;
    QRadioButton* rd_log = nullptr;
    QRadioButton* rd_ln = nullptr;
    QRadioButton* Rd_original = nullptr;
    QPushButton* Bt_fim = nullptr;

    void FormActivate() override;
    void Bt_fimClick();
    // Code of the checked transformation, 0 for "Nenhuma".
    int checkedCode() const;
};

TForm_VarToAnal& Form_VarToAnal();
TForm_Sel_Transf& Form_Sel_Transf();
TForm_Op_VA& Form_Op_VA();

} // namespace quorel::anova
