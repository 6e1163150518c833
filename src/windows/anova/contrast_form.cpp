/*
 * Modal dialog that serves as the contrast input: pedeContraste fills the labels and the level
 * list from the request, runs the dialog, then returns the typed coefficients with two flags. The
 * user types one coefficient per level; Acrescentar appends it and moves the level marker, while
 * Novo contraste and Finalizar check the list with Confere_Contraste. Fim_Contrastes is cleared at
 * each request and Ignora_Contraste at each activation, and both are set by Finalizar or by
 * closing the dialog.
 */
#include "windows/anova/contrast_form.h"

#include "services/prompts.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorel::anova {

void installContrastForm() {
    // The registered factory hands out the single dialog kept by Cont().
    setDefaultContrastInput([]() -> ContrastInput& { return Cont(); });
}

TCont::TCont(QWidget* parent) : ActivatedDialog(parent) {
    setObjectName(QStringLiteral("Cont"));
    setWindowTitle(QStringLiteral("Contrastes "));
    Lb1 = named(new QLabel(QStringLiteral("Nome da FV"), this), "Lb1");
    Lb2 = named(new QLabel(QStringLiteral("Número da opção"), this), "Lb2");
    Lb3 = named(new QLabel(this), "Lb3");
    Lb3->setVisible(false);
    Lbl_niveis = named(new QLabel(QStringLiteral("Níveis dos tratamentos:"), this), "Lbl_niveis");
    Lbl_coef = named(new QLabel(QStringLiteral("Coeficientes:"), this), "Lbl_coef");
    LB_Niveis = named(new QListWidget(this), "LB_Niveis");
    LB_Coef = named(new QListWidget(this), "LB_Coef");
    Lbl_nivel = named(new QLabel(this), "Lbl_nivel");
    Ed_coef = named(new QLineEdit(this), "Ed_coef");
    Bt_ac = makeButton(this, "Bt_ac", QStringLiteral("Acrescentar"));
    Bt_rem = makeButton(this, "Bt_rem", QStringLiteral("Alterar"));
    bt_limp = makeButton(this, "bt_limp", QStringLiteral("Limpar"));
    Novo_Cont = makeButton(this, "Novo_Cont", QStringLiteral("Novo contraste"));
    Finalizar = makeButton(this, "Finalizar", QStringLiteral("Finalizar"));

    auto* layout = new QVBoxLayout(this);
    for (QLabel* l : {Lb1, Lb2, Lb3}) layout->addWidget(l);
    auto* listas = new QGridLayout;
    listas->addWidget(Lbl_niveis, 0, 0);
    listas->addWidget(Lbl_coef, 0, 1);
    listas->addWidget(LB_Niveis, 1, 0);
    listas->addWidget(LB_Coef, 1, 1);
    layout->addLayout(listas);
    auto* entrada = new QHBoxLayout;
    entrada->addWidget(Lbl_nivel);
    entrada->addWidget(Ed_coef);
    layout->addLayout(entrada);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Bt_ac, Bt_rem, bt_limp, Novo_Cont, Finalizar}) botoes->addWidget(b);
    layout->addLayout(botoes);

    onClick(Bt_ac, [this] { Bt_acClick(); });
    onClick(Bt_rem, [this] { Bt_remClick(); });
    onClick(bt_limp, [this] { bt_limpClick(); });
    onClick(Novo_Cont, [this] { Novo_ContClick(); });
    onClick(Finalizar, [this] { FinalizarClick(); });
    // Enter in the coefficient edit acts as Acrescentar.
    connect(Ed_coef, &QLineEdit::returnPressed, this, [this] { Bt_acClick(); });
}

RespostaContraste TCont::pedeContraste(const PedidoContraste& pedido) {
    // Cleared before each request; only Finalizar and reject set it again.
    Fim_Contrastes = false;
    Lb1->setText(QString::fromStdString(pedido.linha));
    Lb2->setText(QStringLiteral("Variável ") + QString::fromStdString(pedido.resposta));
    Lb3->setText(QStringLiteral("codificação ") + QString::number(pedido.codigo));
    Lb3->setVisible(pedido.desdobramento);
    LB_Niveis->clear();
    LB_Coef->clear();
    // Caps how many coefficients Acrescentar accepts.
    Num_Niveis = static_cast<int>(pedido.niveis.size());
    for (const std::string& n : pedido.niveis) LB_Niveis->addItem(QString::fromStdString(n));

    // The analysis runs under the busy cursor; the user types under the normal one.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The override cursor is pushed before the modal run and popped after it, so the busy cursor
    // comes back for the analysis.
    exec();
    QApplication::restoreOverrideCursor();
    Lb3->setVisible(false);

    RespostaContraste r;
    // The coefficient list is read after the dialog closes; the next request clears it.
    r.coeficientes = coeficientes();
    r.fim = Fim_Contrastes;
    r.ignora = Ignora_Contraste;
    return r;
}

std::vector<std::string> TCont::coeficientes() const {
    std::vector<std::string> c;
    for (int j = 0; j < LB_Coef->count(); ++j) c.push_back(LB_Coef->item(j)->text().toStdString());
    return c;
}

void TCont::mostraNivel(int p) {
    // A position past the last level is ignored, so the marker stays put.
    if (p < LB_Niveis->count()) {
        Lbl_nivel->setText(LB_Niveis->item(p)->text());
        LB_Niveis->setCurrentRow(p);
    }
}

void TCont::FormActivate() {
    mostraNivel(0);
    Ed_coef->clear();
    Ed_coef->setFocus();
    // Reset on activation rather than in pedeContraste; each closing path sets it again when
    // needed.
    Ignora_Contraste = false;
}

void TCont::Bt_acClick() {
    const QString texto = Ed_coef->text();
    // Only the empty text and texts of exactly one or two spaces are treated as blank.
    if (texto.isEmpty() || texto == QStringLiteral(" ") || texto == QStringLiteral("  ")) return;
    const int n = LB_Coef->count();
    // With three levels: at n=0 level 2 is shown, at n=1 level 3, at n=2 the third coefficient is
    // added without moving, and at n=3 the entry is refused.
    if (n >= Num_Niveis) return;
    if (n < Num_Niveis - 1) mostraNivel(n + 1);
    LB_Coef->addItem(texto);
    Ed_coef->clear();
    Ed_coef->setFocus();
}

void TCont::Bt_remClick() {
    QListWidgetItem* item = LB_Coef->currentItem();
    // Alterar overwrites the selected coefficient with the edit's text, unchecked until a contrast
    // button is pressed.
    if (item && item->isSelected()) item->setText(Ed_coef->text());
}

void TCont::bt_limpClick() {
    LB_Coef->clear();
    mostraNivel(0);
    Ed_coef->setFocus();
}

void TCont::Novo_ContClick() {
    // A valid contrast closes with Fim_Contrastes false, so the caller asks for another.
    if (Confere_Contraste(coeficientes(), prompts())) {
        accept();
        return;
    }
    prompts().showMessage(QStringLiteral("Erros foram encontrados!"));
    Ed_coef->setFocus();
}

void TCont::FinalizarClick() {
    // An invalid list still ends the entry, but marks this contrast to be ignored.
    if (!Confere_Contraste(coeficientes(), prompts())) {
        prompts().showMessage(QStringLiteral("Aviso: ERROS foram encontrados!\nNada foi feito para esse contraste!"));
        Ignora_Contraste = true;
    }
    Fim_Contrastes = true;
    accept();
}

void TCont::reject() {
    // Both flags set: the unchecked coefficients are dropped and no further contrast is asked.
    Ignora_Contraste = true;
    Fim_Contrastes = true;
    QDialog::reject();
}

TCont& Cont() {
    // Created on first use and never deleted.
    static TCont* form = new TCont;
    return *form;
}

} // namespace quorel::anova
