#pragma once
// Prompts answered from a script, recording everything asked. Install with ScopedPrompts.
#include "services/prompts.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <stdexcept>
#include <variant>

namespace quorel::test {

struct Asked {
    QString kind;     // "message", "dlg", "question", "input", "open", "save", "dir"
    QString text;     // the message or prompt
    QString caption;
    QString dir = {};          // the folder a file dialog opened in
    int defaultButton = -1;    // a question's default button (-1: none given)
    QString shown = {};        // the text an input box showed when it opened
};

class ScriptedPrompts : public Prompts {
public:
    // Answers, consumed in order by the calls that need one.
    std::deque<Answer> answers;          // messageDlg
    std::deque<int> questionAnswers;     // questionDlg
    std::deque<std::optional<QString>> inputs;  // inputBox
    std::deque<QString> files;           // open/save/directory
    std::deque<QString> filters;         // selected filter for open/save (optional)
    std::vector<Asked> asked;

    QStringList messages() const {
        QStringList out;
        for (const auto& a : asked) out << a.text;
        return out;
    }

    void showMessage(const QString& text) override { asked.push_back({"message", text, {}}); }
    Answer messageDlg(const QString& text, MsgType, const std::vector<Answer>& buttons,
                      const QString& caption = {}) override {
        asked.push_back({"dlg", text, caption});
        if (answers.empty()) return buttons.empty() ? Answer::None : buttons.front();
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    int questionDlg(const QString& caption, const QString& text, MsgType, const QStringList&,
                    int defaultButton = -1) override {
        asked.push_back({"question", text, caption, {}, defaultButton});
        if (questionAnswers.empty()) return 0;
        int a = questionAnswers.front();
        questionAnswers.pop_front();
        return a;
    }
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& def) override {
        asked.push_back({"input", prompt, caption, {}, -1, def});
        if (inputs.empty()) return def;
        const bool answered = inputs.front().has_value();
        const QString value = answered ? *inputs.front() : QString();
        inputs.pop_front();
        if (!answered) return std::nullopt;
        return value;
    }
    QString openFileName(const QString& caption, const QString& dir, const QString&, QString* sel) override {
        return nextFile("open", caption, dir, sel);
    }
    QString saveFileName(const QString& caption, const QString& dir, const QString&, QString* sel) override {
        return nextFile("save", caption, dir, sel);
    }
    QString directory(const QString& caption, const QString& dir) override { return nextFile("dir", caption, dir, nullptr); }

private:
    QString nextFile(const QString& kind, const QString& caption, const QString& dir, QString* sel) {
        asked.push_back({kind, caption, caption, dir});
        if (sel && !filters.empty()) { *sel = filters.front(); filters.pop_front(); }
        if (files.empty()) return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

// Installs a ScriptedPrompts for the lifetime of the object.
class ScopedPrompts : public ScriptedPrompts {
public:
    ScopedPrompts() { setPrompts(this); }
    ~ScopedPrompts() override { setPrompts(nullptr); }
};

} // namespace quorel::test
