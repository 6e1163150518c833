#pragma once
// The selection dialog (method and significance levels) and the road of the
// "Seleção de modelos" menu item.
#include "engines/regression/model_selection.h"
#include "windows/common/dialog_controls.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quorel {
class ReportSink;
}

namespace quorel::regression {

class TRL5 : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TRL5(QWidget* parent = nullptr);

    QRadioButton* rd_back = nullptr;
    QRadioButton* rd_forw = nullptr;
    QRadioButton* Rd_sw = nullptr;
    QLabel* Lb_alfa_p = nullptr;
    QLineEdit* Ed_alfa_p = nullptr;   // permanence level
    QLabel* Lb_alfa_e = nullptr;
    QLineEdit* Ed_alfa_e = nullptr;   // entry level
    QPushButton* Ok = nullptr;

    // The options; the levels as typed, with '.' as their decimal mark.
    SelectionOptions options() const;
    // "Ok": closes the dialog when the levels the chosen method uses are numbers.
    void OkClick();

    void FormActivate() override;
    void rd_backClick();
    void rd_forwClick();
    void Rd_swClick();

protected:
    void showEvent(QShowEvent* event) override;
};

TRL5& RL5();

// The "Seleção de modelos" road: RL1, RL5, the selection into the report (emptied, "Courier New"
// 8) and the report window shown. Failures are shown by the command guard.
void Executa_Selecao(ReportSink& report);

} // namespace quorel::regression
