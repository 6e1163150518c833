#pragma once
// The dialog of the descriptive statistics of a data file and its five option dialogs. Each is
// one instance for the whole run and keeps the user's last choices.
#include "engines/descriptive/descriptive_table_driver.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace quorel::desc {

// "Opções do método de percentis".
class TPct_opt : public QDialog {
    Q_OBJECT
public:
    explicit TPct_opt(QWidget* parent = nullptr);
    QRadioButton *Metodo_1, *Metodo_2, *Metodo_3, *Metodo_4, *Metodo_5;
    QRadioButton *de5, *de25, *de1;
    QPushButton* Finalizar;

    PercentileMethod method() const;
    int rows() const;
};

// "Teste de hipótese H0: M = m0".
class TTestMu_Mu0 : public QDialog {
    Q_OBJECT
public:
    explicit TTestMu_Mu0(QWidget* parent = nullptr);
    QCheckBox *Teste_t, *Teste_W, *Teste_Sinal;
    QLineEdit* MoEd;
    QRadioButton *Bilateral, *unimaior, *unimenor;
    QPushButton* Button1;   // "Finalizar"

    long double m0 = 0;
    Alternative alternative() const;
    // m0 from MoEd (',' or '.' as decimal mark). A text that is not a number is said, m0 keeps
    // its value and false is returned: the dialog then stays open.
    bool Button1Click();
    void done(int r) override;
};

// "Distibruição freqüências".
class TDist_Freq : public QDialog {
    Q_OBJECT
public:
    explicit TDist_Freq(QWidget* parent = nullptr);
    QRadioButton *MEMP, *Scott, *K_manual;
    QCheckBox* Normal;
    QPushButton* Finalizar;

    long double k_classes = 0;
    ClassRule rule() const;
    void K_manualClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// "Escolha a variável para fazer análise pelos seus níveis".
class TEscolhaVar : public QDialog {
    Q_OBJECT
public:
    explicit TEscolhaVar(QWidget* parent = nullptr);
    QLabel* Label1;   // says what to choose
    QComboBox* ByVar;
    QPushButton* Finalizar;
    void FormActivate();

protected:
    void showEvent(QShowEvent* e) override;
};

// "Selecione as observações inicial e final".
class TObsSel : public QDialog {
    Q_OBJECT
public:
    explicit TObsSel(QWidget* parent = nullptr);
    QLineEdit *ObsI, *ObsF;
    QPushButton* Finalizar;

    long double obs_ini = 0, obs_fim = 0;
    void FormActivate();
    // Reads the range and clamps it to the table. A first or last value that is not a number is
    // said, the range is left as it was and false is returned: the dialog then stays open.
    bool FinalizarClick();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
};

// "Estatísticas descritivas".
class TProcDesc : public QDialog {
    Q_OBJECT
public:
    explicit TProcDesc(QWidget* parent = nullptr);
    QPushButton* AbrArq;
    QListWidget* LstVarArq;
    QGroupBox* GroupBox1;
    QCheckBox *HistPolig, *TesteNormal, *Percentis, *TesteMuHo, *DistFreq;
    QLabel *AlphaC, *Label2;
    QLineEdit *EdAlpha, *Edit1;
    QGroupBox* RadioGroup1;
    QRadioButton *ByVariavel, *ObsSelecionadas;
    QPushButton *Analisar, *Finalizar;

    int cont_relat = 0;
    // Shows the histogram window of a sample; while none is installed the option stays disabled.
    ShowHistogram histogramWindow;
    void setHistogramWindow(ShowHistogram show);

    void AbrArqClick();
    void PercentisClick();
    void TesteMuHoClick();
    void DistFreqClick();
    void HistPoligClick();
    void ByVariavelClick();
    void ObsSelecionadasClick();
    void AnalisarClick();

    // The run the controls and the option dialogs describe (decimals and alfa as "Analisar" reads them).
    DescriptiveRun currentRun() const;
    // Whether the decimals and alpha typed are numbers; the first that is not is said.
    bool typedOptionsReadable() const;

protected:
    void changeEvent(QEvent* e) override;
};

TPct_opt& Pct_opt();
TTestMu_Mu0& TestMu_Mu0();
TDist_Freq& Dist_Freq();
TEscolhaVar& EscolhaVar();
TObsSel& ObsSel();
TProcDesc& ProcDesc();

// The file part of the "Estatísticas descritivas" road: shows ProcDesc modally.
void runDescriptiveTableRoad();

} // namespace quorel::desc
