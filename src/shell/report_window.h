#pragma once
// The report window: a rich-text memo that every analysis writes its report into, and a small
// text editor with file, clipboard, font, paragraph and printing commands.
#include "numerics/report_sink.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QPrinter;
class QTextCharFormat;
class QTextDocument;
class QTextEdit;
class QToolBar;

namespace quorel {

class TFormNotaRich : public QMainWindow, public ReportSink {
    Q_OBJECT
public:
    // The default caption, which extra report windows extend with their report number.
    static QString defaultCaption();

    explicit TFormNotaRich(QWidget* parent = nullptr);

    // ReportSink: the memo is the only carrier of the report. clear() starts a new report: it
    // also forgets the file the window last saved or opened, and the report is unchanged. append() adds at the end
    // without rewriting what is there: pieces are gathered and laid into the memo in blocks
    // (when a block is full, when the event loop runs again, when the window is shown or read,
    // and before any command of the window), so a report costs time in proportion to its
    // length whether the window is shown or not. A very long piece is laid in block by block
    // under a progress window and can be stopped there (OperationCancelled; the memo then holds
    // the blocks laid so far). text() gives the memo's lines joined by "\r\n".
    void clear() override;
    void append(const std::string& text) override;
    void setCaption(const std::string& caption) override;
    void setFont(const std::string& family, int pointSize) override;
    using QMainWindow::setFont;
    // Shows the window (maximised the first time); an already visible window stays as it is.
    // Shown while a modal dialog is open (the dialog that wrote the report), the window answers
    // beside it.
    void show() override;
    std::string text() const override;

    // Lays the gathered pieces into the memo now.
    void flushPending();

    QTextEdit* RichEdit1 = nullptr;
    QToolBar* ToolB = nullptr;

    // Full name of the report file last opened or saved; empty while untitled.
    QString NomeArquivo;
    // The text changed since it was last loaded, saved or emptied by "&Novo".
    bool Modificado = false;
    // The window holds a report (written by an analysis or typed) that changed since it was last
    // loaded or saved: closing the program asks about it, and no road empties it for a new report.
    bool holdsUnsavedReport() const;
    // The window holds no text at all.
    bool isEmptyReport() const;

    // Menus and commands.
    QMenu* Arquivo1 = nullptr;
    QMenu* Editar1 = nullptr;
    QMenu* Fonte1 = nullptr;
    QMenu* Paragrafo1 = nullptr;
    QMenu* Opcoes1 = nullptr;
    QMenu* Ajuda1 = nullptr;
    QMenu* Janela_F = nullptr;
    QAction* Novo1 = nullptr;
    QAction* Abrir1 = nullptr;
    QAction* Salvar1 = nullptr;
    QAction* SalvarComo1 = nullptr;
    QAction* Imprimir1 = nullptr;
    QAction* Sair1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Recortar1 = nullptr;
    QAction* Copiar1 = nullptr;
    QAction* Colar1 = nullptr;
    QAction* TimesRoman1 = nullptr;
    QAction* Courier1 = nullptr;
    QAction* Arial1 = nullptr;
    QAction* Negrito1 = nullptr;
    QAction* Italico1 = nullptr;
    QAction* Pequena1 = nullptr;
    QAction* Media1 = nullptr;
    QAction* Grande1 = nullptr;
    QAction* Mais1 = nullptr;
    QAction* Inserirmarcas1 = nullptr;
    QAction* AlinEsq1 = nullptr;
    QAction* AlinDir1 = nullptr;
    QAction* Centralizado1 = nullptr;
    QAction* CorFundo1 = nullptr;
    QAction* SoLeitura1 = nullptr;
    QAction* Contachars1 = nullptr;
    QAction* Sobre1 = nullptr;

    // Toolbar buttons, left to right.
    QAction* TAABRIR = nullptr;
    QAction* tbsc = nullptr;
    QAction* tbPRINT = nullptr;
    QAction* TBUNDO = nullptr;
    QAction* TBCUT = nullptr;
    QAction* tbcopiar = nullptr;
    QAction* tbcolar = nullptr;
    QAction* tbbold = nullptr;
    QAction* tbitalico = nullptr;
    QAction* tbunder = nullptr;
    QAction* tbae = nullptr;
    QAction* tbac = nullptr;
    QAction* tbaesq = nullptr;
    QAction* tbmarcar = nullptr;

    // Commands (each runs inside the command guard when chosen from the menu or toolbar).
    void Novo1Click();
    void Abrir1Click();
    void Salvar1Click();
    void SalvarComo1Click();
    void Imprimir1Click();
    void Undo1Click();
    void FontNameClick(QAction* item);
    void Negrito1Click();
    void Italico1Click();
    void FontSizeClick(QAction* item);
    void Mais1Click();
    void Inserirmarcas1Click();
    void AlignmentClick(QAction* item);
    void tbboldClick();
    void tbitalicoClick();
    void tbunderClick();
    void CorFundo1Click();
    void SoLeitura1Click();
    void Contachars1Click();
    void Sobre1Click();

    // Asks whether to save a changed report: true to go on (saved or declined), false to stop.
    bool ConfirmaGravacao();
    // Saves under NomeArquivo (asking for a name while untitled); false when no name was given.
    bool GravarRelatorio();
    // Asks for a name and saves under it; false when cancelled.
    bool GravarRelatorioComo();
    // Loads a report file (an RTF file shows its text; any other is read as UTF-8 text); NomeArquivo
    // changes only when the load succeeds.
    void loadFile(const QString& fileName);
    // Prints the whole report on printer (job title, margins of 2 cm) as printReport.
    void printTo(QPrinter& printer);
    // The font the "Mais &Fontes..." dialog starts from: the memo's font, named as the font
    // actually drawn (a requested face that is not installed is replaced by its substitute).
    QFont fontForDialog() const;

    // Brings the menu check marks in line with the text at the caret.
    void RichEdit1SelectionChange();

    // The file dialogs' filter.
    static QString fileFilter();
    // The caption of an untitled report ("&Novo", or a new report in a window that had a file).
    static QString untitledCaption();
    // The caption the report protocol gave the window, also after the window's title came to
    // name the file it saved.
    QString reportCaption() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    // Makes the window answer while the modal dialog is open (its transient parent becomes the
    // dialog's window); with none, the window belongs to its owner again.
    void answerBeside(QWidget* modal);
    QPointer<QWidget> besideOf_;
    void buildToolbar();
    void RichEdit1Change();
    void saveTo(const QString& fileName);
    // The title names the window's own file; the caption before it is kept for reportCaption.
    void showFileInCaption();
    QString captionBeforeFile_;
    // Character attributes of the character at a position of the memo, fully resolved.
    QTextCharFormat attributesAt(int position) const;
    // Writes a whole attribute record over the selection.
    void writeOverSelection(const QTextCharFormat& attributes);
    void toggleStyleOfSelection(int which, bool fromMenu);
    void toggleBullets();

    QActionGroup* fontGroup_ = nullptr;
    QActionGroup* sizeGroup_ = nullptr;
    QActionGroup* alignGroup_ = nullptr;
    bool shownOnce_ = false;

    // Appended text not yet in the memo (UTF-8, line ends as written).
    std::string pending_;
    bool flushQueued_ = false;
    // Where a block is turned into UTF-16 on its way into the memo, kept from block to block.
    QString decodeBuffer_;
    // The memo's page size while its layout is held back (a null page size stops the layout).
    QSizeF layoutPage_;
    void queueFlush();
    // Inserts text at the end of the memo with the layout held back; with progress, in blocks
    // of whole lines, each followed by a progress step.
    void insertAtEnd(const std::string& text, bool withProgress);
    void holdLayout();
    void releaseLayout();

    // Runs a paragraph command (alignment, bullets) on the selection, the lines of the paragraphs
    // it touches made paragraphs of their own first; one step for undo.
    void onSelectedLines(const std::function<void()>& command);
    // Makes each line of the paragraphs from position from to position to a paragraph of its own.
    void splitIntoLineParagraphs(int from, int to);
    // A triple click at position selects its line, as a paragraph of its own would be.
    void selectLineOfTripleClick(int position);
    QElapsedTimer doubleClickClock_;
    QPoint doubleClickAt_;
};

// Prints a document: its lines are never wrapped nor clipped; the whole document is scaled
// down when its widest line is wider than the printer's page between the margins, and laid out
// page by page within them (no margin of its own). A long one reports its progress; stopped
// there, the print run is aborted and OperationCancelled thrown.
void printReport(const QTextDocument& source, QPrinter& printer);

// Makes each line of the paragraphs of document from position from to position to a paragraph of
// its own (a report's lines are laid into the memo as lines of longer paragraphs).
void splitLines(QTextDocument& document, int from, int to);

// Before the program ends: every report window whose report changed since it was last saved
// (typed into or written by an analysis) asks, in front, whether to save it ("O documento ... foi
// alterado."). False when the user cancelled one of the questions, or a save failed or was
// declined: the program then goes on.
bool confirmReportsBeforeExit();
// The same over the given windows, in order.
bool confirmReportsBeforeExit(const std::vector<TFormNotaRich*>& windows);
// Records a report window among those confirmReportsBeforeExit asks about (done by its constructor).
void registerReportWindow(TFormNotaRich* w);

// The shared report window, created on first use and kept for the whole run.
TFormNotaRich& FormNotaRich();
// The latest extra report window, or nullptr while no road has created one.
TFormNotaRich* FormNotaRich2();
// Creates a new extra report window owned by owner (the application when null), makes it the
// latest one and returns it. Earlier ones stay alive, hidden.
TFormNotaRich& newExtraReportWindow(QWidget* owner = nullptr);

} // namespace quorel
