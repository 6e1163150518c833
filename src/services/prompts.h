#pragma once
// Every question and message the program puts to the user goes through Prompts, so that
// roads and engines run in tests with scripted answers.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quorel {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };
enum class Answer { None, Ok, Cancel, Yes, No, Abort, Retry, Ignore, All, NoToAll, YesToAll };

class Prompts {
public:
    virtual ~Prompts() = default;
    // Plain information box with an OK button (the platform's ShowMessage).
    virtual void showMessage(const QString& text) = 0;
    // Message dialog with a type and a set of standard buttons; returns the button pressed
    // (Cancel when the dialog is closed through its frame and Cancel is offered, else None).
    virtual Answer messageDlg(const QString& text, MsgType type, const std::vector<Answer>& buttons,
                              const QString& caption = {}) = 0;
    // Question with custom button captions; returns the index of the button pressed, -1 if closed.
    // The button at defaultButton (none: the platform's choice) is the one Enter presses and
    // Escape too: for a question that destroys something, the harmless one.
    virtual int questionDlg(const QString& caption, const QString& text, MsgType type,
                            const QStringList& buttonCaptions, int defaultButton = -1) = 0;
    // One-line input box; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& caption, const QString& prompt,
                                            const QString& defaultText) = 0;
    // File dialogs; an empty result means cancelled. selectedFilter, when given, is read as the
    // initial filter and receives the chosen one. An empty dir is fileDialogFolder().
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter,
                                 QString* selectedFilter = nullptr) = 0;
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter,
                                 QString* selectedFilter = nullptr) = 0;
    virtual QString directory(const QString& caption, const QString& dir) = 0;
};

// Asks with an input box until a whole number from min to max is typed. A whole number outside
// min..max (however many digits it has) shows outOfRange; a text that is not a whole number shows
// invalidWholeNumberMessage naming the box (its caption); either way the box is asked again
// holding what was typed. nullopt when cancelled.
std::optional<int> askCount(const QString& caption, const QString& prompt, int max, const QString& outOfRange, int min = 1);

// The message for a text typed where a whole number is asked for, in the field called fieldName.
QString invalidWholeNumberMessage(const QString& text, const QString& fieldName);
// A whole number (32 bits) typed into the dialog field called fieldName, blanks around it allowed.
// When the text is not one, shows invalidWholeNumberMessage and returns nullopt.
std::optional<int> typedWholeNumber(const QString& text, const QString& fieldName);

// A number typed into the dialog field called fieldName, read by the one parser of typed numbers
// (',' or '.' as the decimal mark, straight into long double). When the text is not a number,
// shows a message naming the field and what was typed, and returns nullopt: never a silent 0.
std::optional<long double> typedNumber(const QString& text, const QString& fieldName);
// The message typedNumber shows.
QString invalidNumberMessage(const QString& text, const QString& fieldName);
// A number as a dialog shows it: the general format (up to significantDigits significant
// digits) with the decimal separator of the user's locale.
QString localeNumber(long double v, int significantDigits = 15);

// The folder the file dialogs open in: that of the file last opened or saved through one, else
// the user's home folder.
QString fileDialogFolder();
// Remembers the folder of a file just opened or saved, for the next file dialog.
void rememberFileFolder(const QString& fileName);

// The process-wide prompts: those a test installed, else the program's dialogs (installed at
// start-up by installQtPrompts), else, in a program without windows, messages written to the
// error output and every question answered as if its dialog were closed.
Prompts& prompts();
// Installs p (not owned) as the process-wide prompts; nullptr restores the default ones.
void setPrompts(Prompts* p);
// Installs p (not owned) as the default prompts, those setPrompts(nullptr) returns to.
void setDefaultPrompts(Prompts* p);

// Asks with an input box until read takes the text typed: read gives the value, or nullopt once it
// has said why it refused the text, and the box is asked again holding what was typed. nullopt
// when the box is cancelled.
template <typename T, typename Read>
std::optional<T> askUntilAccepted(const QString& caption, const QString& prompt, Read read) {
    QString typed;
    for (;;) {
        const std::optional<QString> answer = prompts().inputBox(caption, prompt, typed);
        if (!answer) return std::nullopt;
        if (std::optional<T> value = read(*answer)) return value;
        typed = *answer;
    }
}

} // namespace quorel
