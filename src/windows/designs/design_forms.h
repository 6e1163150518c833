#pragma once
// The dialogs of the experimental-designs road: the choice of design, the parameters of a
// completely randomised or randomised-block design, its factors one at a time, and the lattice
// dialog; and the road itself.
#include <QDialog>
#include <QString>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quorel {
class ReportSink;
}

namespace quorel::designs {

struct LatticeDesign;
struct RandomisedDesign;

// A dialog whose activation handler runs, inside the command guard, each time it is shown, and
// whose close handler runs however it closes.
class DesignDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    virtual void FormActivate() = 0;
    virtual void FormClose() {}
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};

class TForm_Plan_Exp : public DesignDialog {
    Q_OBJECT
public:
    explicit TForm_Plan_Exp(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* Rd_DIC = nullptr;
    QRadioButton* Rd_Dbc = nullptr;
    QRadioButton* Rd_Lat = nullptr;
    QPushButton* Bt_ok = nullptr;
    bool Confirmado = false;
    bool Cancelado = false;

    void FormActivate() override;
    void FormClose() override;   // the close query: a close without Ok cancels
    void Bt_okClick();
};

class TForm_Dic : public DesignDialog {
    Q_OBJECT
public:
    explicit TForm_Dic(QWidget* parent = nullptr);

    QLineEdit* Ed_nr = nullptr;
    QLineEdit* Ed_NFP = nullptr;
    QLineEdit* Ed_NFS = nullptr;
    QLineEdit* Ed_Pn = nullptr;
    QPushButton* Bt_Ok = nullptr;
    QPushButton* Bt_cancel = nullptr;

    int Num_Rep = 0;
    int Num_FP = 0;
    int Num_FS = 0;
    int Parcela_Inicial = 1;
    bool Confirmado = false;
    bool Cancelado = false;

    void FormActivate() override;
    void FormClose() override;
    // Checks the four numbers; when they pass, closes and shows the factor dialog.
    void Bt_OkClick();
    void Bt_cancelClick();
};

class TForm_DIC_Var : public DesignDialog {
    Q_OBJECT
public:
    explicit TForm_DIC_Var(QWidget* parent = nullptr);

    QLineEdit* Ed_Nome = nullptr;
    QLineEdit* Ed_Nivel = nullptr;
    QLabel* Lb_Fati = nullptr;
    QLabel* Pa_Info = nullptr;
    QPushButton* Bt_Prox_Ok = nullptr;
    QPushButton* Bt_Anter = nullptr;
    QPushButton* Bt_Ok = nullptr;

    // Indexed 1 to 7.
    std::array<QString, 8> Nome_Fator;
    std::array<int, 8> Niveis_Fator{};
    std::array<bool, 8> Fator_Definido{};
    int Fator_Atual = 1;

    void FormActivate() override;
    // Accepts the factor being edited and moves on; after the last one asks for confirmation
    // and generates the design.
    void Bt_OkClick();
    void Bt_Prox_OkClick();
    void Bt_AnterClick();

    // The design the dialogs describe.
    RandomisedDesign design() const;

private:
    int factors() const;
    void setFactorLabel();
    void showStored();
    void generate();
};

class TForm_LAT : public DesignDialog {
    Q_OBJECT
public:
    explicit TForm_LAT(QWidget* parent = nullptr);

    QLineEdit* Ed_nr = nullptr;
    QLineEdit* Ed_K = nullptr;
    QLineEdit* Ed_V = nullptr;
    QLineEdit* Ed_Pn = nullptr;
    QPushButton* Bt_Ok = nullptr;

    int Num_Rep_Lat = 0;
    int Num_Blocos = 0;
    int Tam_Bloco = 0;
    int Parcela_Inicial_Lat = 1;
    long long Num_Trat = 0;
    bool Confirmado = false;
    bool Cancelado = false;

    // Clears the flags; the random generator is not seeded again.
    void FormActivate() override;
    void FormClose() override;
    // Checks the numbers; when they pass, creates, generates, randomises and reports the lattice.
    void Bt_OkClick();

    LatticeDesign design() const;
};

// The dialogs, created on first use and kept for the whole run.
TForm_Plan_Exp& Form_Plan_Exp();
TForm_Dic& Form_Dic();
TForm_DIC_Var& Form_DIC_Var();
TForm_LAT& Form_LAT();

// The experimental-designs road after its report was prepared: the design choice, then the
// design's dialog; unless that was cancelled, the data table is closed (a modified one offered
// for saving first) and the report shown. Field books are written to report.
void runPlanosRoad(ReportSink& report);

} // namespace quorel::designs
