#pragma once
// The dialog in which the coefficients of a contrast are typed, level by level.
#include "engines/anova/contrasts.h"
#include "windows/anova/model_form.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quorel::anova {

class TCont : public ActivatedDialog, public ContrastInput {
    Q_OBJECT
public:
    explicit TCont(QWidget* parent = nullptr);

    QLabel* Lb1 = nullptr;           // the model line
    QLabel* Lb2 = nullptr;           // "Variável " and the response
    QLabel* Lb3 = nullptr;           // "codificação " and the combination, in a breakdown only
    QLabel* Lbl_niveis = nullptr;
    QLabel* Lbl_coef = nullptr;
    QListWidget* LB_Niveis = nullptr;
    QListWidget* LB_Coef = nullptr;
    QLabel* Lbl_nivel = nullptr;     // the level whose coefficient is typed next
    QLineEdit* Ed_coef = nullptr;
    QPushButton* Bt_ac = nullptr;
    QPushButton* Bt_rem = nullptr;
    QPushButton* bt_limp = nullptr;
    QPushButton* Novo_Cont = nullptr;
    QPushButton* Finalizar = nullptr;

    // Shows the dialog modally for one contrast and returns what the user did.
    RespostaContraste pedeContraste(const PedidoContraste& pedido) override;

    void FormActivate() override;
    void Bt_acClick();
    void Bt_remClick();
    void bt_limpClick();
    void Novo_ContClick();
    void FinalizarClick();

    bool fimContrastes() const { return Fim_Contrastes; }
    bool ignoraContraste() const { return Ignora_Contraste; }

protected:
    // Closing through the window frame (or Esc) abandons the entry: the coefficients as they
    // stand were never checked, so they are not analysed.
    void reject() override;

private:
    std::vector<std::string> coeficientes() const;
    void mostraNivel(int p);

    bool Fim_Contrastes = false;
    bool Ignora_Contraste = false;
    int Num_Niveis = 0;
};

TCont& Cont();
// Installs the dialog as the default contrast input (contrastInput()).
void installContrastForm();

} // namespace quorel::anova
