#pragma once
// The kernel density dialogs: the data-file and field chooser that runs the analysis, and the
// choice of kernel and bandwidth rule.
#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quorel {
class ReportSink;
}

namespace quorel::regression {

class TH_K_F : public QDialog {
    Q_OBJECT
public:
    explicit TH_K_F(QWidget* parent = nullptr);

    // Sets Kern_Tipo and Kern_Regra from the first selected radio of each group and closes.
    void Button1Click();

    QRadioButton* RB_uniform = nullptr;
    QRadioButton* RB_triangular = nullptr;
    QRadioButton* RB_Epa = nullptr;
    QRadioButton* Rd_Quartica = nullptr;
    QRadioButton* Rd_normal = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RB_Hopt = nullptr;
    QRadioButton* RB_hg = nullptr;
    QRadioButton* RB_Hq = nullptr;
    QRadioButton* Rb_Hg_2 = nullptr;
    QPushButton* Button1 = nullptr;
};

class TKern_form1 : public QDialog {
    Q_OBJECT
public:
    explicit TKern_form1(QWidget* parent = nullptr);

    // Where "Analisar" writes its report: the shared report window unless set.
    void setReport(ReportSink* report) { report_ = report; }

    void FormActivate();
    void FormClose();
    void Button2Click();   // "Abrir arquivo"
    void Button3Click();   // "Analisar"
    void VarArqChange(int index);

    QLabel* Label1 = nullptr;
    QComboBox* VarArq = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    ReportSink& report();
    ReportSink* report_ = nullptr;
};

// Gives a control its name and returns it.
template <typename W> W* kernNamed(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
// A named push button that Enter does not press.
QPushButton* kernButton(QWidget* parent, const char* name, const QString& caption);

// The forms, created on first use and kept for the whole run.
TH_K_F& H_K_F();
TKern_form1& Kern_form1();

// The field chosen in a combo of field names: its index when the combo names that field of the
// open table there, else -1 (no table, nothing chosen, or a list left from another table).
int kernChosenField(int comboIndex, const QString& comboText);
// The field chosen in the combo when an estimate can be made of it: without one, shows
// kKernNoVariable; for a text field, which holds no numbers, shows kKernTextField; either way -1.
int kernUsableField(const QComboBox* combo);
// Loads the chosen field into the shared settings. False, after the message of kernUsableField or
// kKernNoValues (a field without values), when there is nothing to estimate from; the settings
// are then left as they were.
bool kernLoadChosenField(const QComboBox* combo);

// The refusal of an analysis without a table and a chosen variable, and of a text field.
inline constexpr const char* kKernNoVariable = "Você precisa associar um arquivo e uma variável antes.";
inline constexpr const char* kKernTextField = "Erro: variável alfanumérica";

} // namespace quorel::regression
