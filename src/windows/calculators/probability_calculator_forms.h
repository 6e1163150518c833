#pragma once
// The probability calculator dialogs: the chooser and the six calculators. They carry texts
// between their edits and the computations of probability_calculators.h, show the messages and
// append the report blocks to the shared report.
#include "engines/calculators/probability_calculators.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quorel {
class Prompts;
class ReportSink;
}

namespace quorel::calc {

// Where the calculators write and whom they ask; set by the program (or a test) before use.
void setCalculatorContext(Prompts* prompts, ReportSink* report);

// Frame shared by the F, normal, t and chi-square calculators.
class TCalcFrame : public QDialog {
    Q_OBJECT
public:
    QRadioButton* RdBt_C_Prob;
    QRadioButton* Rd_C_Q;
    QLineEdit* Ed_res;
    QPushButton* Bt_calcular;
    QPushButton* Bt_sair;

    void RdBt_C_ProbClick();
    void Rd_C_QClick();
    void Bt_calcularClick();
    void Bt_sairClick();
    Mode mode() const;

protected:
    TCalcFrame(const QString& caption, const QString& probCaption, const QString& quantCaption,
               const QString& sairCaption);
    // Adds a labelled edit to the parameter area.
    QLineEdit* addEdit(const QString& objectName, const QString& label, const QString& text = {},
                       QLabel** labelOut = nullptr);
    void setModeEdits(QLineEdit* value, QLabel* valueLabel, QLineEdit* prob, QLabel* probLabel);
    virtual Outcome compute() = 0;
    virtual void modeChanged(Mode) {}

private:
    QWidget* params_;
    QLineEdit* value_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QLineEdit* prob_ = nullptr;
    QLabel* probLabel_ = nullptr;
};

class TForm_Calc_F : public TCalcFrame {
    Q_OBJECT
public:
    TForm_Calc_F();
    QLineEdit *Ed_v1, *Ed_v2, *Ed_fc, *Ed_p;
protected:
    Outcome compute() override;
};

class TForm_Calc_Prob4 : public TCalcFrame {
    Q_OBJECT
public:
    TForm_Calc_Prob4();
    QLineEdit *Ed_med, *Ed_var, *Ed_xc, *Ed_p;
protected:
    Outcome compute() override;
};

class TForm_Calc_t : public TCalcFrame {
    Q_OBJECT
public:
    TForm_Calc_t();
    QLineEdit *Ed_GL, *lambda, *Ed_tc, *Ed_pr;
protected:
    Outcome compute() override;
};

class TForm_Calc_Qui : public TCalcFrame {
    Q_OBJECT
public:
    TForm_Calc_Qui();
    QLineEdit *Ed_GL, *lambda, *Ed_x2c, *Ed_pr;
    QLabel* Lambdalabel;
protected:
    Outcome compute() override;
    void modeChanged(Mode m) override;
};

class TForm_Dist_Bin : public QDialog {
    Q_OBJECT
public:
    TForm_Dist_Bin();
    QLineEdit *Edt_n, *Edt_y, *Edt_P, *Edit_resul;
    QRadioButton *Rbt_PI, *Rbt_PM, *Rbt_PMI;
    QPushButton *Btn_calc, *Button1, *Btn_Sair;
    void Btn_calcClick();
    void Button1Click();
    void Btn_SairClick();
};

class TForm_Dist_Poi : public QDialog {
    Q_OBJECT
public:
    TForm_Dist_Poi();
    QLineEdit *Edit_k, *Edit_y, *Edt_Res;
    QRadioButton *Rbt_PI, *Rbt_PM, *Rbt_PMI;
    QPushButton *Btn_Calc, *Button1, *Btn_Sair;
    void Btn_CalcClick();
    void Button1Click();
    void Btn_SairClick();
};

class TForm_Calc_Prb : public QDialog {
    Q_OBJECT
public:
    TForm_Calc_Prb();
    QGroupBox* RG_DisCon;
    QRadioButton *Rbt_Bin, *Rbt_Poi, *Rbt_Norm, *Rbt_t, *Rbt_X2, *Rbt_F;
    QPushButton* BitBtn_OK;
    void BitBtn_OKClick();
};

// The "Cálculo de probabilidade" road after its report preparation: the calculators write to
// report and ask through prompts; the chooser is shown modally.
void runCalculatorRoad(Prompts& prompts, ReportSink& report);

// The single instances, created on first use and kept for the run.
TForm_Calc_Prb& Form_Calc_Prb();
TForm_Calc_F& Form_Calc_F();
TForm_Calc_Prob4& Form_Calc_Prob4();
TForm_Calc_t& Form_Calc_t();
TForm_Calc_Qui& Form_Calc_Qui();
TForm_Dist_Bin& Form_Dist_Bin();
TForm_Dist_Poi& Form_Dist_Poi();

} // namespace quorel::calc
