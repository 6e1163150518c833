#include "services/prompts.h"

#include "numerics/report_format.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>

namespace quorel {

namespace {
QString g_lastFolder;
}

QString fileDialogFolder() {
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir()) return g_lastFolder;
    return QDir::homePath();
}

void rememberFileFolder(const QString& fileName) {
    if (!fileName.isEmpty()) g_lastFolder = QFileInfo(fileName).absolutePath();
}

namespace {

Prompts* g_prompts = nullptr;
Prompts* g_defaultPrompts = nullptr;

// The prompts of a program without windows: a message goes to the error output, and every
// question is answered as its dialog answers when it is closed.
class ClosedPrompts : public Prompts {
public:
    void showMessage(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    Answer messageDlg(const QString& text, MsgType, const std::vector<Answer>& buttons, const QString&) override {
        showMessage(text);
        for (Answer a : buttons)
            if (a == Answer::Cancel) return Answer::Cancel;
        return Answer::None;
    }
    int questionDlg(const QString&, const QString& text, MsgType, const QStringList&, int) override {
        showMessage(text);
        return -1;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFileName(const QString&, const QString&, const QString&, QString*) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, QString*) override { return {}; }
    QString directory(const QString&, const QString&) override { return {}; }
};

} // namespace

Prompts& prompts() {
    static ClosedPrompts closed;
    if (g_prompts) return *g_prompts;
    return g_defaultPrompts ? *g_defaultPrompts : closed;
}

void setPrompts(Prompts* p) { g_prompts = p; }

void setDefaultPrompts(Prompts* p) { g_defaultPrompts = p; }

std::optional<int> askCount(const QString& caption, const QString& prompt, int max, const QString& outOfRange, int min) {
    return askUntilAccepted<int>(caption, prompt, [&](const QString& answer) -> std::optional<int> {
        const std::string text = answer.trimmed().toStdString();
        long long n = 0;
        if (parseTypedInteger(text, n) && n >= min && n <= max) return static_cast<int>(n);
        // A sign and digits make a whole number, even one too long for any count.
        const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
        const bool whole = text.size() > sign && text.find_first_not_of("0123456789", sign) == std::string::npos;
        prompts().showMessage(whole ? outOfRange : invalidWholeNumberMessage(answer, caption));
        return std::nullopt;
    });
}

QString invalidWholeNumberMessage(const QString& text, const QString& fieldName) {
    return QStringLiteral("Número inválido em \"%1\": \"%2\".\nDigite um número inteiro.").arg(fieldName, text.trimmed());
}

std::optional<int> typedWholeNumber(const QString& text, const QString& fieldName) {
    long long v = 0;
    if (parseTypedInteger(text.trimmed().toStdString(), v)) return static_cast<int>(v);
    prompts().showMessage(invalidWholeNumberMessage(text, fieldName));
    return std::nullopt;
}

QString invalidNumberMessage(const QString& text, const QString& fieldName) {
    return QStringLiteral("Número inválido em \"%1\": \"%2\".\nUse vírgula ou ponto como separador decimal, "
                          "sem separador de milhares.")
        .arg(fieldName, text.trimmed());
}

QString localeNumber(long double v, int significantDigits) {
    const QString point = QLocale().decimalPoint();
    return QString::fromStdString(fmtGeneral(v, point.size() == 1 ? point.front().toLatin1() : '.', significantDigits));
}

std::optional<long double> typedNumber(const QString& text, const QString& fieldName) {
    long double v = 0;
    if (parseTyped(text.toStdString(), v)) return v;
    prompts().showMessage(invalidNumberMessage(text, fieldName));
    return std::nullopt;
}

} // namespace quorel
