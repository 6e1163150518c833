#pragma once
// The program's dialogs behind Prompts: QMessageBox, QInputDialog and QFileDialog with
// Portuguese buttons.
#include "services/prompts.h"

namespace quorel {

// The real dialogs (QMessageBox, QInputDialog, QFileDialog) with Portuguese buttons.
class QtPrompts : public Prompts {
public:
    void showMessage(const QString& text) override;
    Answer messageDlg(const QString& text, MsgType type, const std::vector<Answer>& buttons,
                      const QString& caption = {}) override;
    int questionDlg(const QString& caption, const QString& text, MsgType type,
                    const QStringList& buttonCaptions, int defaultButton = -1) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                    const QString& defaultText) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                         QString* selectedFilter = nullptr) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter,
                         QString* selectedFilter = nullptr) override;
    QString directory(const QString& caption, const QString& dir) override;
};


// Installs QtPrompts as the default prompts (done at start-up by the program and the tests).
void installQtPrompts();

} // namespace quorel
