/*
 * Implements the Prompts interface with modal Qt dialogs parented to the active window, with
 * Portuguese button texts. Each method builds its dialog on the stack, runs it with exec, and maps
 * the clicked button or accepted text back to the interface's result. The file dialogs start in
 * the remembered folder when none is given, and they report the chosen name back to be remembered.
 * installQtPrompts registers a single static instance as the default prompts.
 */
#include "windows/common/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quorel {

namespace {

// Null when no window of the application is active; the dialogs then open without a parent.
QWidget* parentWidget() { return QApplication::activeWindow(); }

QMessageBox::Icon iconFor(MsgType type) {
    switch (type) {
    case MsgType::Warning: return QMessageBox::Warning;
    case MsgType::Error: return QMessageBox::Critical;
    case MsgType::Information: return QMessageBox::Information;
    case MsgType::Confirmation: return QMessageBox::Question;
    case MsgType::Custom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// Maps each Answer to its caption and role. messageDlg looks each requested Answer up here, so an
// Answer absent from this table gets no button.
struct ButtonText { Answer a; const char* text; QMessageBox::ButtonRole role; };
const ButtonText kButtons[] = {
    {Answer::Ok, "OK", QMessageBox::AcceptRole},
    {Answer::Cancel, "Cancelar", QMessageBox::RejectRole},
    {Answer::Yes, "Sim", QMessageBox::YesRole},
    {Answer::No, "Não", QMessageBox::NoRole},
    {Answer::Abort, "Abortar", QMessageBox::RejectRole},
    {Answer::Retry, "Repetir", QMessageBox::AcceptRole},
    {Answer::Ignore, "Ignorar", QMessageBox::AcceptRole},
    {Answer::All, "Todos", QMessageBox::YesRole},
    {Answer::NoToAll, "Não para todos", QMessageBox::NoRole},
    {Answer::YesToAll, "Sim para todos", QMessageBox::YesRole},
};

} // namespace

void QtPrompts::showMessage(const QString& text) {
    QMessageBox box(parentWidget());
    box.setWindowTitle(QApplication::applicationName());
    box.setText(text);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

Answer QtPrompts::messageDlg(const QString& text, MsgType type, const std::vector<Answer>& buttons,
                             const QString& caption) {
    QMessageBox box(parentWidget());
    box.setIcon(iconFor(type));
    // Indexed by the MsgType's value, so it relies on the order Warning, Error, Information,
    // Confirmation, Custom; Custom gets an empty title unless a caption is given.
    static const char* titles[] = {"Aviso", "Erro", "Informação", "Confirmação", ""};
    box.setWindowTitle(caption.isEmpty() ? QString::fromUtf8(titles[static_cast<int>(type)]) : caption);
    box.setText(text);
    std::vector<std::pair<QAbstractButton*, Answer>> made;
    // Buttons appear in the caller's order, and a duplicated Answer yields two buttons; the first
    // one matching the click answers.
    for (Answer a : buttons)
        for (const auto& b : kButtons)
            if (b.a == a) made.emplace_back(box.addButton(QString::fromUtf8(b.text), b.role), a);
    // With Cancel offered, Escape or closing the box counts as clicking Cancelar.
    for (const auto& m : made)
        if (m.second == Answer::Cancel) box.setEscapeButton(m.first);
    box.exec();
    for (const auto& m : made)
        if (box.clickedButton() == m.first) return m.second;
    // Fallback when none of the made buttons was clicked: Cancel if the caller offered it,
    // otherwise None.
    for (Answer a : buttons)
        if (a == Answer::Cancel) return Answer::Cancel;
    return Answer::None;
}

int QtPrompts::questionDlg(const QString& caption, const QString& text, MsgType type,
                           const QStringList& buttonCaptions, int defaultButton) {
    QMessageBox box(parentWidget());
    box.setIcon(iconFor(type));
    box.setWindowTitle(caption);
    box.setText(text);
    QList<QAbstractButton*> made;
    // ActionRole keeps the captions plain buttons with no built-in meaning; the result is the
    // clicked caption's index in buttonCaptions.
    for (const QString& c : buttonCaptions) made << box.addButton(c, QMessageBox::ActionRole);
    // An out-of-range defaultButton, such as the default -1, sets neither a default nor an escape
    // button.
    if (defaultButton >= 0 && defaultButton < made.size()) {
        box.setDefaultButton(static_cast<QPushButton*>(made[defaultButton]));
        box.setEscapeButton(made[defaultButton]);
    }
    box.exec();
    // indexOf gives -1 when the clicked button is none of the captions.
    return static_cast<int>(made.indexOf(box.clickedButton()));
}

std::optional<QString> QtPrompts::inputBox(const QString& caption, const QString& prompt,
                                           const QString& defaultText) {
    QInputDialog dlg(parentWidget());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(defaultText);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    // A cancelled or closed dialog gives no value, so an accepted empty text stays distinct from
    // cancelling.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
}

QString QtPrompts::openFileName(const QString& caption, const QString& dir, const QString& filter,
                                QString* selectedFilter) {
    // An empty dir starts in the remembered folder. The chosen name is passed to
    // rememberFileFolder even when it is empty because the user cancelled.
    const QString chosen = QFileDialog::getOpenFileName(parentWidget(), caption, dir.isEmpty() ? fileDialogFolder() : dir,
                                                        filter, selectedFilter);
    rememberFileFolder(chosen);
    return chosen;
}

QString QtPrompts::saveFileName(const QString& caption, const QString& dir, const QString& filter,
                                QString* selectedFilter) {
    const QString chosen = QFileDialog::getSaveFileName(parentWidget(), caption, dir.isEmpty() ? fileDialogFolder() : dir,
                                                        filter, selectedFilter);
    rememberFileFolder(chosen);
    return chosen;
}

QString QtPrompts::directory(const QString& caption, const QString& dir) {
    // Unlike the file dialogs, an empty dir is passed on unchanged, and the choice is not
    // remembered.
    return QFileDialog::getExistingDirectory(parentWidget(), caption, dir);
}

// A function-local static, so repeated calls register the same instance, which lives until the
// program ends.
void installQtPrompts() {
    static QtPrompts qtPrompts;
    setDefaultPrompts(&qtPrompts);
}

} // namespace quorel
