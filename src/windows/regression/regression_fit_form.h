#pragma once
// Dialogs of linear regression: the model dialog (data file, model terms, responses) shared with
// model selection, the options dialog of the report sections, and the road of the
// "&Regressão linear" menu item.
#include "engines/regression/regression_report.h"
#include "windows/common/dialog_controls.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quorel {
class DataTable;
class ReportSink;
}

namespace quorel::regression {

class TRL1 : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TRL1(QWidget* parent = nullptr);

    QPushButton* Bt_arq = nullptr;
    QListWidget* LsB_V_A = nullptr;   // all fields, table order
    QLineEdit* Ed_Termo = nullptr;
    QListWidget* LB_modelo = nullptr; // model terms as typed
    QListWidget* LB_V_A = nullptr;    // all fields; the selected ones are the responses
    QPushButton* Ajustar = nullptr;
    QPushButton* Cancelar = nullptr;
    QPushButton* Remover = nullptr;
    QPushButton* Limpar = nullptr;

    int Num_Termos = 0;
    bool Cancela = false;

    // How "Arquivo" replaces the table: by the data editor unless a test puts its own.
    std::function<void()> openTable;

    // The model terms as typed and the selected response fields (0-based, table order).
    std::vector<std::string> modelTerms() const;
    std::vector<int> responses() const;

    void FormActivate() override;
    void Bt_arqClick();
    void LsB_V_AClick(int row);
    void Ed_TermoEnter();
    void RemoverClick();
    void LimparClick();
    void AjustarClick();
};

class TRL3 : public QDialog {
    Q_OBJECT
public:
    explicit TRL3(QWidget* parent = nullptr);

    QCheckBox* SqpI = nullptr;
    QCheckBox* sqpII = nullptr;
    QCheckBox* R2par = nullptr;
    QCheckBox* xx = nullptr;
    QCheckBox* xxi = nullptr;
    QCheckBox* PR = nullptr;
    QCheckBox* best = nullptr;
    QPushButton* Continuar = nullptr;

    RegressionReportOptions options() const;
};

TRL1& RL1();
TRL3& RL3();

// Fits every response chosen in RL1 with its terms into the report (emptied first, only after
// the terms and responses were checked); the table's controls are disabled meanwhile. A long fit
// runs under the progress window; stopped there (or failing), it leaves the report as it was.
void Ajusta_Regressao(ReportSink& report, const std::vector<std::string>& terms, const std::vector<int>& responses,
                      const RegressionReportOptions& options);

// The "&Regressão linear" road: RL1, RL3, the fit and the report window shown. Failures are
// shown by the command guard and leave the report window hidden.
void Executa_Regressao(ReportSink& report);

// Runs work on the open table (CommandError "Arquivo não foi ativado!" when it is closed) with
// the table's controls disabled and the busy cursor.
void runOnTable(const std::function<void(DataTable&)>& work);

// After the regression and selection roads: a table still open is closed, a modified one only
// after the offer to save it (Cancelar keeps it open).
void closeTableAfterRoad();

} // namespace quorel::regression
