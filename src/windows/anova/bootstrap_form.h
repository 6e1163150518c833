#pragma once
// The dialog of the bootstrap multiple comparisons: data file, classification field, response,
// options and the kind of comparison; "Analisar" runs the comparisons into the report window.
#include "windows/anova/model_form.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QRadioButton;

namespace quorel {
class ReportSink;
}

namespace quorel::anova::boot {

class TZBTMain : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TZBTMain(QWidget* parent = nullptr);

    QPushButton* Abrir_arq = nullptr;
    QComboBox* VarClass = nullptr;
    QListWidget* Variaveis = nullptr;
    QLineEdit* CD = nullptr;
    QLineEdit* nsimboot = nullptr;
    QLineEdit* Ealpha = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* zbt_cont = nullptr;
    QRadioButton* ZBT = nullptr;
    QGroupBox* ZBT_opt = nullptr;
    QRadioButton* rbtukey = nullptr;
    QRadioButton* rbduncan = nullptr;
    QRadioButton* rbsk = nullptr;
    QLineEdit* Ed_no_co = nullptr;
    QLabel* Label_controle = nullptr;    // over Ed_no_co, says what to type there
    QPushButton* Panel1 = nullptr;       // "Analisar"
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Arquivo1 = nullptr;
    QAction* Alterar1 = nullptr;
    QAction* Sair1 = nullptr;
    QAction* Analisar1 = nullptr;
    QAction* Sobre1 = nullptr;

    // Nothing to prepare: the process-wide generator is seeded once, at start-up.
    void FormActivate() override;
    void Abrir_arqClick();
    void Alterar1Click();
    void Sair1Click();
    // Shows the options of all-pairs comparisons or the control's edit, as the radios say.
    void ZBTClick();
    // Runs the chosen comparison on the chosen response, then shows the report.
    void Analisar1Click();
    // Whether the numbers typed into the dialog are numbers; the first that is not is said.
    bool typedNumbersReadable() const;

    // Where runs write (the shared report window unless a test puts its own).
    void setReport(ReportSink* report) { report_ = report; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ReportSink* report_ = nullptr;
};

// The dialog, created on first use and kept for the whole run.
TZBTMain& ZBTMain();

// The "Comparações múltiplas (bootstrap)" road: the dialog modally, then the data table is
// closed (a modified table is offered for saving first).
void runBootstrapRoad();

} // namespace quorel::anova::boot
