#pragma once
// The model dialog of the analysis of variance. It collects the model lines (one source of
// variation per line) and owns the run state of the whole analysis, which the later dialogs
// and the engine read and write.
#include "anova/anova_state.h"

#include <QDialog>
#include <QString>
#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quorel {
class ReportSink;
}

namespace quorel::anova {

// How the analysis reaches the data editor. Each member is one call, so that the editor's own
// operation takes its place in one line.
struct DataFileServices {
    // Closes table1(), offering to save unsaved changes; false when the user kept it open.
    std::function<bool()> closeTable;
    // Lets the user choose a data file and loads it into table1(), offering to save a modified
    // table first; with no file chosen the open table stays. The caller tests table1().active()
    // afterwards.
    std::function<void()> openTable;
    // Full name of the data file the table belongs to; empty when it was never saved.
    std::function<QString()> currentFileName;

    // The data editor's own operations.
    static DataFileServices editor();
};
// The services in use: the editor's unless replaced (tests put their own files behind them).
DataFileServices& dataFileServices();

// Opens the program's manual (quorel.pdf beside the executable) with the desktop's opener;
// nothing is reported when it cannot be opened.
void openManual();

// Helpers shared by the analysis dialogs.
// Runs handler inside the command guard whenever the button is clicked.
void onClick(QAbstractButton* button, std::function<void()> handler);
// Gives w its control name and returns it.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
// A push button that Enter does not press.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption);

// A dialog whose activation handler runs, inside the command guard, each time it is shown.
class ActivatedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    virtual void FormActivate() = 0;

protected:
    void showEvent(QShowEvent* event) override;
};

class TForm_modelo : public ActivatedDialog {
    Q_OBJECT
public:
    explicit TForm_modelo(QWidget* parent = nullptr);

    // The run state of the analysis (lines, kinds, tests, responses, results, ...).
    AnovaState& state() { return state_; }
    const AnovaState& state() const { return state_; }
    // Where "Fim" writes the name of the analysed file; the road sets it, null writes nothing.
    void setReport(ReportSink* report) { report_ = report; }

    // Model line i (from 1) as listed in LB_Anova.
    QString line(int i) const;
    // Whether name is one of the listed field names (whole, case-sensitive).
    bool isFieldName(const QString& name) const;

    QListWidget* LB_Anova = nullptr;
    QLineEdit* Edit_FV = nullptr;
    QListWidget* ListBox_Variaveis = nullptr;
    QLabel* Lb_Doub_Clik = nullptr;
    QPushButton* Butt_add = nullptr;
    QPushButton* Btn_Remove = nullptr;
    QPushButton* Bt_limp = nullptr;
    QPushButton* Btn_erro = nullptr;
    QPushButton* Butt_Ast = nullptr;
    QPushButton* Btt_Par_ab = nullptr;
    QPushButton* Butt_p_fechar = nullptr;
    QPushButton* Bt_fim = nullptr;
    QPushButton* Bt_Ab_Arq = nullptr;
    QPushButton* But_fechar = nullptr;
    QPushButton* bt_help = nullptr;

    // Handlers.
    void FormActivate() override;
    void Bt_Ab_ArqClick();
    void But_fecharClick();
    void ListBox_VariaveisDblClick();
    void ListBox_VariaveisEnter();
    void ListBox_VariaveisExit();
    void Btn_erroClick();
    void Butt_AstClick();
    void Btt_Par_abClick();
    void Butt_p_fecharClick();
    void Butt_addClick();
    void Edit_FVEscape();
    void Btn_RemoveClick();
    void Bt_limpClick();
    void Bt_fimClick();
    void bt_helpClick();
    // Model checks: 0 when sound, else the code of the last fault found (messages shown).
    int Confere_Parenteses();
    int Confere_Duplicadas();

public slots:
    // The window's close button (and Escape): asks before abandoning an unfinished model.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendToEdit(const QString& text);
    void syncLines();
    // Lists the fields of the open table (none when it is closed).
    void fillFieldList();

    AnovaState state_;
    ReportSink* report_ = nullptr;
};

// The model dialog, created on first use and kept for the whole run.
TForm_modelo& Form_modelo();

} // namespace quorel::anova
