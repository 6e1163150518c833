#pragma once
// What every dialog of the program builds its controls with: control names, buttons that Enter
// does not press, handlers that run inside the command guard, and a dialog whose activation runs
// each time it is shown.
#include <QDialog>
#include <QString>
#include <functional>

class QAbstractButton;
class QPushButton;
class QShowEvent;

namespace quorel {

// Gives w its control name and returns it.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
// A push button that Enter does not press.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption);
// Runs handler inside the command guard whenever the button is clicked.
void onClick(QAbstractButton* button, std::function<void()> handler);

// A dialog whose activation handler runs, inside the command guard, each time it is shown.
class ActivatedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    virtual void FormActivate() = 0;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace quorel
