/*
 * Overrides each Prompts dialog so it returns at once without waiting for input, letting
 * benchmarks run unattended.
 */
#pragma once
// Prompts for benchmarks: every question gets its first or default answer, nothing is shown.
#include "services/prompts.h"

namespace quorel::bench {

class SilentPrompts : public Prompts {
public:
    void showMessage(const QString&) override {}
    Answer messageDlg(const QString&, MsgType, const std::vector<Answer>&, const QString&) override { return Answer::Ok; }
    // Index 0 picks the first choice; the default-index argument is ignored.
    int questionDlg(const QString&, const QString&, MsgType, const QStringList&, int = -1) override { return 0; }
    // Returns the given default text, never nullopt, so the caller sees the input as accepted.
    std::optional<QString> inputBox(const QString&, const QString&, const QString& d) override { return d; }
    // The empty path for this chooser and the two below; the QString* argument is left untouched.
    QString openFileName(const QString&, const QString&, const QString&, QString*) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, QString*) override { return {}; }
    QString directory(const QString&, const QString&) override { return {}; }
};

} // namespace quorel::bench
