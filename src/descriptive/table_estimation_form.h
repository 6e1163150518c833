#pragma once
// The windows of the estimation from the data table: the options window that opens a data file
// and runs the estimates, the list of fields to analyse and the choice of the classification field.
#include "descriptive/table_estimation.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace quorel::desc {

class TForm_Est_Par4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Est_Par4(QWidget* parent = nullptr);

    QLabel* Alpha = nullptr;
    QLineEdit* Ed_Alpha = nullptr;
    QGroupBox* Gp_B_Op = nullptr;
    QRadioButton* Rd_MCVSa3 = nullptr;
    QRadioButton* Rd_difmed = nullptr;
    QPushButton* Btn_Ok = nullptr;

    // Opens a data file and runs the estimates of the chosen option; then closes.
    void Btn_OkClick();

private:
    void estimateFields();
    void estimateDifferences();
};

class TForm_Est_Desc1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Est_Desc1(QWidget* parent = nullptr);

    QLabel* Var_name = nullptr;
    QListWidget* LstBox_var_name = nullptr;
    QLabel* Lbl_Tam_n = nullptr;
    QLabel* Lbl_n_t = nullptr;
    QPushButton* Btn_ok1 = nullptr;
};

class TForm_Sel_VarClass : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Sel_VarClass(QWidget* parent = nullptr);

    QLabel* Var_name = nullptr;
    QListWidget* LstBox_var_name = nullptr;
    QPushButton* Bt_Fim = nullptr;
};

TForm_Est_Par4& Form_Est_Par4();
TForm_Est_Desc1& Form_Est_Desc1();
TForm_Sel_VarClass& Form_Sel_VarClass();

// Lets the user choose a data file and loads it into the data table (the data editor's open
// dialog); true when a file was chosen and loaded. Tests put their own files behind it.
std::function<bool()>& estimationTableOpener();

} // namespace quorel::desc
