/*
 * Makes buttons that Enter does not press, and routes button clicks and dialog activation through
 * runCommand, so they run inside the command guard.
 */
#include "windows/common/dialog_controls.h"

#include "services/command_guard.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QShowEvent>

namespace quorel {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

void onClick(QAbstractButton* button, std::function<void()> handler) {
    QObject::connect(button, &QAbstractButton::clicked, button, [h = std::move(handler)] { runCommand(h); });
}

void ActivatedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows that come from the window system are skipped; only shows the program asks for run
    // FormActivate.
    if (!event->spontaneous()) runCommand([this] { FormActivate(); });
}

} // namespace quorel
