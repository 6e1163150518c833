#include "shell/report_window.h"

#include "numerics/progress.h"
#include "shell/atomic_file.h"
#include "shell/command_guard.h"
#include "shell/prompts.h"
#include "shell/report_rtf.h"

#include <QAction>
#include <QAbstractTextDocumentLayout>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QColorDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QStringDecoder>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quorel {

namespace {


// A simple drawn toolbar icon: a short text, optionally styled.
QIcon glyphIcon(const QString& glyph, bool bold = false, bool italic = false, bool underline = false) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(QStringLiteral("Liberation Serif"), 14);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// Toolbar icon of a paragraph alignment or of bullets: lines of text drawn as strokes.
QIcon linesIcon(Qt::Alignment align, bool bullets = false) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 2));
    const int widths[] = {18, 12, 18, 10};
    for (int i = 0; i < 4; ++i) {
        const int y = 5 + 5 * i;
        int w = bullets ? 14 : widths[i];
        int x = 3;
        if (bullets) {
            p.drawPoint(4, y);
            x = 8;
        } else if (align & Qt::AlignRight) {
            x = 21 - w;
        } else if (align & Qt::AlignHCenter) {
            x = 12 - w / 2;
        }
        p.drawLine(x, y, x + w, y);
    }
    return QIcon(pm);
}

// Toolbar icon of the clipboard commands: two sheets for copy, a board with a clip for paste.
QIcon sheetsIcon(bool paste) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1.5));
    if (paste) {
        p.setBrush(QColor(222, 184, 135));
        p.drawRect(5, 4, 14, 17);
        p.setBrush(Qt::white);
        p.drawRect(8, 8, 8, 10);
        p.setBrush(Qt::gray);
        p.drawRect(9, 2, 6, 4);
    } else {
        p.setBrush(Qt::white);
        p.drawRect(3, 3, 11, 13);
        p.drawRect(9, 8, 11, 13);
    }
    return QIcon(pm);
}

// A command of the window: it runs inside the command guard, on a memo holding the whole report.
template <typename F>
auto commandOf(TFormNotaRich* w, F handler) {
    return [w, handler] {
        runCommand([w, handler] {
            w->flushPending();
            handler();
        });
    };
}

QString withoutAccelerator(const QString& caption) {
    // The caption without its first character (the "&"), trimmed.
    return caption.mid(1).trimmed();
}

QString fromReportText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

QString TFormNotaRich::defaultCaption() { return QStringLiteral("Relatórios em RTF"); }

QString TFormNotaRich::fileFilter() {
    return QStringLiteral("Arquivo Rich Text (*.rtf);;Arquivo de texto (*.txt);;Todos os arquivos (*.*)");
}

namespace {
// The title of a window showing a file: this before the file's name.
const QString kFileCaption = QStringLiteral("Relatório - ");
} // namespace

QString TFormNotaRich::untitledCaption() { return kFileCaption + QStringLiteral("[Sem Título]"); }

QString TFormNotaRich::reportCaption() const { return NomeArquivo.isEmpty() ? windowTitle() : captionBeforeFile_; }

void TFormNotaRich::showFileInCaption() {
    if (!windowTitle().startsWith(kFileCaption)) captionBeforeFile_ = windowTitle();
    setWindowTitle(kFileCaption + NomeArquivo);
}

TFormNotaRich::TFormNotaRich(QWidget* parent) : QMainWindow(parent) {
    if (parent) setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("FormNotaRich"));
    setWindowTitle(defaultCaption());
    QMainWindow::setFont(QFont(QStringLiteral("Segoe UI")));

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QFont memoFont(QStringLiteral("Courier New"), 12);
    RichEdit1->setFont(memoFont);
    RichEdit1->document()->setDefaultFont(memoFont);
    setCentralWidget(RichEdit1);

    buildMenus();
    buildToolbar();

    NomeArquivo.clear();
    Modificado = false;
    connect(RichEdit1, &QTextEdit::textChanged, this, [this] { RichEdit1Change(); });
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, [this] { RichEdit1SelectionChange(); });
    connect(RichEdit1, &QTextEdit::selectionChanged, this, [this] { RichEdit1SelectionChange(); });
    RichEdit1->installEventFilter(this);
    RichEdit1->viewport()->installEventFilter(this);
    resize(800, 600);
    layoutPage_ = RichEdit1->document()->pageSize();
    registerReportWindow(this);
}

void TFormNotaRich::buildMenus() {
    auto guarded = [this](auto handler) { return commandOf(this, handler); };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [bar](const char* name, const char* caption) {
        QMenu* m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto item = [this, guarded](QMenu* m, const char* name, const char* caption, auto handler) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, guarded(handler));
        return a;
    };
    // A check item whose handler toggles the check itself: the automatic toggle is undone first.
    auto checkItem = [this, guarded](QMenu* m, const char* name, const char* caption, auto handler) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [a, handler, guarded](bool checked) {
            a->setChecked(!checked);
            guarded(handler)();
        });
        return a;
    };
    // An item of a radio group whose handler decides which item ends up checked.
    auto radioItem = [this](QMenu* m, QActionGroup* group, const char* name, const char* caption, auto handler) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a, group, handler] {
            // Put back the check the group moved, then let the handler decide.
            const QVariant before = group->property("checkedBefore");
            if (auto* prev = before.value<QAction*>()) prev->setChecked(true);
            else a->setChecked(false);
            runCommand([this, a, handler] {
                flushPending();
                (this->*handler)(a);
            });
        });
        return a;
    };

    Arquivo1 = menu("Arquivo1", "&Arquivo");
    Novo1 = item(Arquivo1, "Novo1", "&Novo", [this] { Novo1Click(); });
    Abrir1 = item(Arquivo1, "Abrir1", "&Abrir...", [this] { Abrir1Click(); });
    Salvar1 = item(Arquivo1, "Salvar1", "&Salvar", [this] { Salvar1Click(); });
    SalvarComo1 = item(Arquivo1, "SalvarComo1", "Salvar &Como...", [this] { SalvarComo1Click(); });
    Arquivo1->addSeparator();
    Imprimir1 = item(Arquivo1, "Imprimir1", "&Imprimir", [this] { Imprimir1Click(); });
    Arquivo1->addSeparator();
    Sair1 = item(Arquivo1, "Sair1", "Sai&r", [this] { close(); });   // a changed report is offered for saving

    Editar1 = menu("Editar1", "&Editar");
    Undo1 = item(Editar1, "Undo1", "&Undo", [this] { Undo1Click(); });
    Editar1->addSeparator();
    Recortar1 = item(Editar1, "Recortar1", "&Recortar", [this] { RichEdit1->cut(); });
    Recortar1->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    Copiar1 = item(Editar1, "Copiar1", "&Copiar", [this] { RichEdit1->copy(); });
    Copiar1->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    Colar1 = item(Editar1, "Colar1", "Co&lar", [this] { RichEdit1->paste(); });
    Colar1->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));

    Fonte1 = menu("Fonte1", "&Fonte");
    fontGroup_ = new QActionGroup(this);
    TimesRoman1 = radioItem(Fonte1, fontGroup_, "TimesRoman1", "&Times New Roman", &TFormNotaRich::FontNameClick);
    Courier1 = radioItem(Fonte1, fontGroup_, "Courier1", "&Courier New", &TFormNotaRich::FontNameClick);
    Arial1 = radioItem(Fonte1, fontGroup_, "Arial1", "&Arial", &TFormNotaRich::FontNameClick);
    Fonte1->addSeparator();
    Negrito1 = checkItem(Fonte1, "Negrito1", "&Negrito", [this] { Negrito1Click(); });
    Italico1 = checkItem(Fonte1, "Italico1", "&Itálico", [this] { Italico1Click(); });
    Fonte1->addSeparator();
    sizeGroup_ = new QActionGroup(this);
    Pequena1 = radioItem(Fonte1, sizeGroup_, "Pequena1", "&Pequena (10)", &TFormNotaRich::FontSizeClick);
    Media1 = radioItem(Fonte1, sizeGroup_, "Media1", "&Média (14)", &TFormNotaRich::FontSizeClick);
    Grande1 = radioItem(Fonte1, sizeGroup_, "Grande1", "&Grande (18)", &TFormNotaRich::FontSizeClick);
    Pequena1->setData(10);
    Media1->setData(14);
    Grande1->setData(18);
    Fonte1->addSeparator();
    Mais1 = item(Fonte1, "Mais1", "Mais &Fontes...", [this] { Mais1Click(); });

    Paragrafo1 = menu("Paragrafo1", "&Parágrafo");
    Inserirmarcas1 = checkItem(Paragrafo1, "Inserirmarcas1", "&Inserir marcas", [this] { Inserirmarcas1Click(); });
    Paragrafo1->addSeparator();
    alignGroup_ = new QActionGroup(this);
    AlinEsq1 = radioItem(Paragrafo1, alignGroup_, "AlinEsq1", "Alinhado à &Esquerda", &TFormNotaRich::AlignmentClick);
    AlinDir1 = radioItem(Paragrafo1, alignGroup_, "AlinDir1", "Alinhado à &Direita", &TFormNotaRich::AlignmentClick);
    Centralizado1 = radioItem(Paragrafo1, alignGroup_, "Centralizado1", "&Centralizado", &TFormNotaRich::AlignmentClick);
    AlinEsq1->setData(static_cast<int>(Qt::AlignLeft));
    AlinDir1->setData(static_cast<int>(Qt::AlignRight));
    Centralizado1->setData(static_cast<int>(Qt::AlignHCenter));

    Opcoes1 = menu("Opcoes1", "&Opções");
    CorFundo1 = item(Opcoes1, "CorFundo1", "Cor de &Fundo...", [this] { CorFundo1Click(); });
    SoLeitura1 = checkItem(Opcoes1, "SoLeitura1", "Somente &Leitura", [this] { SoLeitura1Click(); });
    Contachars1 = item(Opcoes1, "Contachars1", "&Conta caracteres...", [this] { Contachars1Click(); });

    Ajuda1 = menu("Ajuda1", "Aj&uda");
    Sobre1 = item(Ajuda1, "Sobre1", "&Sobre o relatório...", [this] { Sobre1Click(); });

    Janela_F = menu("Janela_F", "&Janela");
    Janela_F->menuAction()->setVisible(false);

    // Checked at start.
    for (QAction* a : {TimesRoman1, Media1, AlinEsq1}) {
        a->setChecked(true);
        a->actionGroup()->setProperty("checkedBefore", QVariant::fromValue(a));
    }
}

void TFormNotaRich::buildToolbar() {
    ToolB = addToolBar(QStringLiteral("ToolB"));
    ToolB->setObjectName(QStringLiteral("ToolB"));
    ToolB->setMovable(false);
    QStyle* st = style();
    auto guarded = [this](auto handler) { return commandOf(this, handler); };
    auto button = [this, guarded](const char* name, const QIcon& icon, const char* hint, auto handler) {
        QAction* a = ToolB->addAction(icon, QString::fromUtf8(hint));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hint));
        a->setStatusTip(QString::fromUtf8(hint));
        connect(a, &QAction::triggered, this, guarded(handler));
        return a;
    };
    TAABRIR = button("TAABRIR", st->standardIcon(QStyle::SP_DialogOpenButton), "Abrir novo arquivo",
                     [this] { Abrir1Click(); });
    tbsc = button("tbsc", st->standardIcon(QStyle::SP_DialogSaveButton), "Salvar como", [this] { SalvarComo1Click(); });
    tbPRINT = button("tbPRINT", glyphIcon(QStringLiteral("P")), "Imprimir o documento", [this] { Imprimir1Click(); });
    TBUNDO = button("TBUNDO", st->standardIcon(QStyle::SP_ArrowBack), "Undo", [this] { Undo1Click(); });
    TBCUT = button("TBCUT", glyphIcon(QStringLiteral("✂")), "Cortar texto selecionado", [this] { RichEdit1->cut(); });
    tbcopiar = button("tbcopiar", sheetsIcon(false), "Copiar texto selecionado", [this] { RichEdit1->copy(); });
    tbcolar = button("tbcolar", sheetsIcon(true), "Colar", [this] { RichEdit1->paste(); });
    tbbold = button("tbbold", glyphIcon(QStringLiteral("N"), true), "Negrito no texto selecionado ou no texto todo",
                    [this] { tbboldClick(); });
    tbitalico = button("tbitalico", glyphIcon(QStringLiteral("I"), false, true),
                       "Itálico no texto selecionado ou no texto todo", [this] { tbitalicoClick(); });
    tbunder = button("tbunder", glyphIcon(QStringLiteral("S"), false, false, true),
                     "Sublinhar o texto selecionado ou no texto todo", [this] { tbunderClick(); });
    tbae = button("tbae", linesIcon(Qt::AlignLeft), "Alinhar parágrafo à esquerda",
                  [this] { onSelectedLines([this] { RichEdit1->setAlignment(Qt::AlignLeft); }); });
    tbac = button("tbac", linesIcon(Qt::AlignHCenter), "Centralizar parágrafo",
                  [this] { onSelectedLines([this] { RichEdit1->setAlignment(Qt::AlignHCenter); }); });
    tbaesq = button("tbaesq", linesIcon(Qt::AlignRight), "Alinhar à direita",
                    [this] { onSelectedLines([this] { RichEdit1->setAlignment(Qt::AlignRight); }); });
    tbmarcar = button("tbmarcar", linesIcon(Qt::AlignLeft, true), "Inserir/retirar marcas do parágrafo",
                      [this] { Inserirmarcas1Click(); });
}

// ---------------------------------------------------------------- report protocol

namespace {

// Appended text is laid into the memo in blocks of about this many bytes of whole lines.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

// Report lines are laid into the memo as paragraphs of up to this many lines, a line separator
// ending each line inside one. The memo shows, prints, copies and saves them exactly as lines of
// paragraphs of their own (its plain text gives a line feed for either), and a paragraph costs
// the memo many times what a line inside one costs. The paragraph commands and the triple click
// still act on one line (splitIntoLineParagraphs, selectLineOfTripleClick).
constexpr int kLinesPerParagraph = 64;

// Turns the line ends of text (CR LF, CR or LF, as the memo reads them) into line separators, a
// paragraph separator after every kLinesPerParagraph-th line and after the last one; returns the
// new end of the text, which only shrinks.
QChar* joinLinesIntoParagraphs(QChar* first, QChar* last) {
    QChar* out = first;
    QChar* lastEnd = nullptr;
    int lines = 0;
    for (const QChar* p = first; p != last; ++p) {
        const char16_t c = p->unicode();
        if (c == u'\r' && p + 1 != last && p[1] == u'\n') continue;   // CR LF ends one line
        if (c == u'\r' || c == u'\n') {
            lastEnd = out;
            if (++lines == kLinesPerParagraph) lines = 0;
            *out++ = lines == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
            continue;
        }
        if (c == QChar::ParagraphSeparator) lines = 0;
        *out++ = *p;
    }
    if (lastEnd) *lastEnd = QChar(u'\n');
    return out;
}

} // namespace

void TFormNotaRich::clear() {
    pending_.clear();
    RichEdit1->clear();
    // A new report: no file of its own yet (its first Salvar asks for a name), nothing to lose.
    if (!NomeArquivo.isEmpty()) {
        if (windowTitle() == kFileCaption + NomeArquivo) setWindowTitle(untitledCaption());
        NomeArquivo.clear();
    }
    Modificado = false;
}

void TFormNotaRich::append(const std::string& text) {
    if (text.empty()) return;
    Modificado = true;   // every append counts as a change, also before it reaches the memo
    if (pending_.size() + text.size() < kBlockBytes) {
        pending_ += text;
        queueFlush();
        return;
    }
    // A full block: what was gathered goes in first, then this piece, a long one under progress.
    // The layout stays held until the road ends (the next flush): taking it up again goes over
    // the whole document.
    queueFlush();
    if (!pending_.empty()) {
        insertAtEnd(pending_, false);
        pending_.clear();
    }
    insertAtEnd(text, text.size() > 4 * kBlockBytes);
}

void TFormNotaRich::queueFlush() {
    if (flushQueued_) return;
    flushQueued_ = true;
    // The road that appends runs to its end first: the gathered text follows in one block.
    QTimer::singleShot(0, this, [this] {
        flushQueued_ = false;
        flushPending();
    });
}

void TFormNotaRich::flushPending() {
    // The gathered text keeps its buffer for the next pieces.
    if (!pending_.empty()) {
        insertAtEnd(pending_, false);
        pending_.clear();
    }
    if (isVisible()) releaseLayout();
}

void TFormNotaRich::holdLayout() {
    QTextDocument* doc = RichEdit1->document();
    const QSizeF page = doc->pageSize();
    if (page.isNull()) return;
    layoutPage_ = page;
    // A null page size stops the document's layout: inserted text is not measured line by line.
    doc->setPageSize(QSizeF(0, 0));
}

void TFormNotaRich::releaseLayout() {
    QTextDocument* doc = RichEdit1->document();
    // Giving the page size back lays the whole document out again lazily, a piece at a time
    // from the event loop, and at once only as far as the view needs.
    if (doc->pageSize().isNull() && !layoutPage_.isNull()) doc->setPageSize(layoutPage_);
}

void TFormNotaRich::insertAtEnd(const std::string& text, bool withProgress) {
    QTextDocument* doc = RichEdit1->document();
    struct Restore {
        TFormNotaRich& w;
        QTextDocument* doc;
        bool undo;
        int anchor, position;
        ~Restore() {
            doc->setUndoRedoEnabled(undo);
            // The caret stays where it was: the report is shown from where the user left it.
            QTextCursor caret = w.RichEdit1->textCursor();
            if (caret.anchor() != anchor || caret.position() != position) {
                caret.setPosition(anchor);
                caret.setPosition(position, QTextCursor::KeepAnchor);
                w.RichEdit1->setTextCursor(caret);
            }
        }
    };
    // Appended report text is not kept for undo: the history would hold a copy of every report.
    Restore restore{*this, doc, doc->isUndoRedoEnabled(), RichEdit1->textCursor().anchor(),
                    RichEdit1->textCursor().position()};
    doc->setUndoRedoEnabled(false);
    holdLayout();
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    std::optional<ProgressScope> progress;
    if (withProgress) progress.emplace("Escrevendo o relatório", static_cast<std::int64_t>(text.size()));
    // Block by block through one buffer: blocks end after a line feed, so no character and no
    // CR LF pair is split.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString& buffer = decodeBuffer_;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t cut = at + kBlockBytes;
        if (cut < text.size()) {
            const std::size_t lf = text.find('\n', cut);
            cut = lf == std::string::npos ? text.size() : lf + 1;
        } else {
            cut = text.size();
        }
        // Growing leaves the new characters unset: the decoder writes them.
        if (static_cast<std::size_t>(buffer.size()) < cut - at) buffer.resize(static_cast<qsizetype>(cut - at));
        QChar* last = utf8.appendToBuffer(buffer.data(), QByteArrayView(text.data() + at, cut - at));
        last = joinLinesIntoParagraphs(buffer.data(), last);
        end.insertText(QString::fromRawData(buffer.data(), last - buffer.data()));
        at = cut;
        if (progress) progress->step(static_cast<std::int64_t>(at));
    }
}

void TFormNotaRich::setCaption(const std::string& caption) { setWindowTitle(fromReportText(caption)); }

void TFormNotaRich::setFont(const std::string& family, int pointSize) {
    flushPending();
    QFont f = RichEdit1->font();
    f.setFamily(fromReportText(family));
    f.setPointSize(pointSize);
    RichEdit1->setFont(f);
    RichEdit1->document()->setDefaultFont(f);
    // Text already in the memo takes the new font as well.
    if (!RichEdit1->document()->isEmpty()) {
        QTextCursor all(RichEdit1->document());
        all.select(QTextCursor::Document);
        QTextCharFormat fmt;
        fmt.setFontFamilies({f.family()});
        fmt.setFontPointSize(pointSize);
        all.mergeCharFormat(fmt);
    }
}

void TFormNotaRich::answerBeside(QWidget* modal) {
    // A window whose transient parent is the modal dialog is not blocked by it (nor by the
    // dialogs beneath it, which block the dialog itself no more than it).
    if (modal && (modal == this || modal->window() == window() || isModal())) return;
    winId();   // the native window, so that its transient parent can be set
    QWindow* mine = windowHandle();
    if (!mine) return;
    QWindow* owner = nullptr;
    if (modal) {
        modal->window()->winId();   // its native window
        owner = modal->window()->windowHandle();
    } else if (parentWidget()) {
        owner = parentWidget()->window()->windowHandle();
    }
    if (mine->transientParent() != owner) mine->setTransientParent(owner);
    // When the dialog closes, the window goes back to its owner (or beside the dialog still open).
    QWidget* beside = modal ? modal->window() : nullptr;
    if (besideOf_ != beside) {
        if (besideOf_) besideOf_->removeEventFilter(this);
        besideOf_ = beside;
        if (beside) beside->installEventFilter(this);
    }
}

void TFormNotaRich::show() {
    // The report a modal dialog wrote answers (scrolls, is copied, saved) while that dialog
    // stays open.
    answerBeside(QApplication::activeModalWidget());
    if (isVisible()) return;
    if (!shownOnce_) {
        shownOnce_ = true;
        showMaximized();
    } else {
        QMainWindow::show();
    }
}

void TFormNotaRich::showEvent(QShowEvent* event) {
    flushPending();
    releaseLayout();
    QMainWindow::showEvent(event);
}

bool TFormNotaRich::eventFilter(QObject* watched, QEvent* event) {
    if (watched == besideOf_ && event->type() == QEvent::Hide) {
        besideOf_->removeEventFilter(this);
        besideOf_ = nullptr;
        QTimer::singleShot(0, this, [this] { answerBeside(QApplication::activeModalWidget()); });
        return QMainWindow::eventFilter(watched, event);
    }
    // The user's hands on the memo: it must hold the whole report first.
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        flushPending();
        if (watched == RichEdit1->viewport()) {
            doubleClickClock_.start();
            doubleClickAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        }
        break;
    case QEvent::MouseButtonPress:
        flushPending();
        if (watched == RichEdit1->viewport() && doubleClickClock_.isValid() &&
            doubleClickClock_.elapsed() < QApplication::doubleClickInterval()) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            doubleClickClock_.invalidate();
            if ((at - doubleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
                // Once the memo took the press as a triple click (and scrolled to its selection).
                const int position = RichEdit1->cursorForPosition(at).position();
                QTimer::singleShot(0, this, [this, position] { selectLineOfTripleClick(position); });
            }
        }
        break;
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        flushPending();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

std::string TFormNotaRich::text() const {
    const_cast<TFormNotaRich*>(this)->flushPending();
    QString t = RichEdit1->toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t.toStdString();
}

// ---------------------------------------------------------------- files

bool TFormNotaRich::isEmptyReport() const { return pending_.empty() && RichEdit1->document()->isEmpty(); }

bool TFormNotaRich::holdsUnsavedReport() const { return Modificado && !isEmptyReport(); }

bool TFormNotaRich::ConfirmaGravacao() {
    flushPending();
    // The report is named by its file, or while it has none by the window's title.
    const QString name = NomeArquivo.isEmpty() ? QLatin1Char('"') + windowTitle() + QLatin1Char('"') : NomeArquivo;
    const QString text = QStringLiteral("O documento ") + name + QStringLiteral(" foi alterado.") +
                         QLatin1Char('\n') + QStringLiteral("Você quer salvar as alterações?");
    switch (prompts().messageDlg(text, MsgType::Confirmation, {Answer::Yes, Answer::No, Answer::Cancel},
                                 QStringLiteral("Confirmação"))) {
    case Answer::Yes: return GravarRelatorio();
    case Answer::No: return true;
    default: return false;
    }
}

bool TFormNotaRich::GravarRelatorio() {
    flushPending();
    if (NomeArquivo.isEmpty()) return GravarRelatorioComo();
    saveTo(NomeArquivo);
    Modificado = false;
    return true;
}

bool TFormNotaRich::GravarRelatorioComo() {
    QString selected = fileFilter().section(QStringLiteral(";;"), 0, 0);
    const QString start = NomeArquivo.isEmpty() ? fileDialogFolder() : NomeArquivo;
    QString name = prompts().saveFileName(QStringLiteral("Salvar como"), start, fileFilter(), &selected);
    if (name.isEmpty()) return false;
    // A name without extension takes the chosen type's: text for the text filter, else RTF.
    if (QFileInfo(name).suffix().isEmpty())
        name += selected.contains(QStringLiteral("*.txt")) ? QStringLiteral(".txt") : QStringLiteral(".rtf");
    saveTo(name);
    NomeArquivo = name;
    Modificado = false;
    rememberFileFolder(name);
    showFileInCaption();
    return true;
}

void TFormNotaRich::saveTo(const QString& fileName) {
    flushPending();
    // The file's extension decides: RTF for ".rtf", otherwise plain UTF-8 text with a line feed
    // after every line. Written whole or not at all.
    QByteArray bytes;
    if (QFileInfo(fileName).suffix().compare(QStringLiteral("rtf"), Qt::CaseInsensitive) == 0) {
        bytes = documentToRtf(*RichEdit1->document());
    } else {
        QString plain = RichEdit1->toPlainText();
        if (!plain.isEmpty() && !plain.endsWith(QLatin1Char('\n'))) plain += QLatin1Char('\n');
        bytes = plain.toUtf8();
    }
    saveFileAtomically(fileName, bytes);
}

void TFormNotaRich::loadFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                               .arg(fileName, file.errorString())
                               .toStdString());
    const QByteArray bytes = file.readAll();
    // An RTF file shows its text; any other is read as UTF-8 text.
    QString text = looksLikeRtf(bytes) ? rtfToText(bytes) : QString::fromUtf8(bytes);
    if (file.error() != QFileDevice::NoError)
        throw CommandError(QStringLiteral("Erro ao ler o arquivo \"%1\": %2")
                               .arg(fileName, file.errorString())
                               .toStdString());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    pending_.clear();   // the loaded file replaces the whole report
    RichEdit1->setPlainText(text);
    NomeArquivo = fileName;
    Modificado = false;
    rememberFileFolder(fileName);
    showFileInCaption();
}

void TFormNotaRich::Novo1Click() {
    flushPending();
    if (Modificado && !ConfirmaGravacao()) return;
    RichEdit1->clear();
    Modificado = false;
    NomeArquivo.clear();
    setWindowTitle(untitledCaption());
}

void TFormNotaRich::Abrir1Click() {
    if (Modificado && !ConfirmaGravacao()) return;
    const QString name = prompts().openFileName(QStringLiteral("Abrir"), fileDialogFolder(), fileFilter());
    if (name.isEmpty()) return;
    loadFile(name);
}

void TFormNotaRich::Salvar1Click() {
    flushPending();
    if (Modificado) GravarRelatorio();
}

void TFormNotaRich::SalvarComo1Click() { GravarRelatorioComo(); }

void TFormNotaRich::Imprimir1Click() {
    flushPending();
    if (RichEdit1->document()->isEmpty()) {
        prompts().showMessage(QStringLiteral("Não há texto para imprimir."));
        return;
    }
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    QString failure;
    try {
        printTo(printer);
        if (printer.printerState() == QPrinter::Error) failure = QStringLiteral("a impressão falhou.");
    } catch (const OperationCancelled&) {
        return;   // the user stopped it: the print run was aborted
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        prompts().showMessage(QStringLiteral("Erro ao enviar para a impressora:") + QLatin1Char('\n') + failure);
}

void TFormNotaRich::printTo(QPrinter& printer) {
    flushPending();
    printer.setDocName(QFileInfo(NomeArquivo).fileName());
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    printReport(*RichEdit1->document(), printer);
}

void printReport(const QTextDocument& source, QPrinter& printer) {
    std::unique_ptr<QTextDocument> doc(source.clone());
    // Page by page the layout moves whole paragraphs: each line is printed as one.
    doc->setUndoRedoEnabled(false);
    splitLines(*doc, 0, doc->characterCount());
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("a impressora não pôde ser aberta.");
    // Laid out in the printer's own units, with no margin of the document's: the page's margins
    // are the only ones.
    doc->documentLayout()->setPaintDevice(painter.device());
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    doc->setDefaultTextOption(option);
    doc->setDocumentMargin(0);
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    if (area.width() <= 0 || area.height() <= 0) throw std::runtime_error("a página não tem área de impressão.");
    // The widest line decides the scale: every character of it fits between the margins.
    doc->setTextWidth(area.width());
    const qreal widest = std::max<qreal>(doc->idealWidth(), 1);
    const qreal scale = widest > area.width() ? area.width() / widest : 1;
    const QSizeF page(area.width() / scale, area.height() / scale);
    doc->setPageSize(page);
    const int pages = doc->pageCount();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    // A long report is printed under the progress window; stopped there, the print run is aborted.
    std::optional<ProgressScope> progress;
    if (pages > 20) progress.emplace("Imprimindo o relatório", pages);
    for (int i = 0; i < pages; ++i) {
        if (progress) {
            try {
                progress->step(i);
            } catch (const OperationCancelled&) {
                printer.abort();
                throw;
            }
        }
        if (i > 0 && !printer.newPage()) throw std::runtime_error("a página seguinte não pôde ser aberta.");
        painter.save();
        painter.scale(scale, scale);
        const QRectF view(QPointF(0, i * page.height()), page);
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        // A line the layout moved to the next page may start a rounding error above this page's
        // end: it belongs to the next page only.
        context.clip = view.adjusted(0, 0, 0, -1 / scale);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    if (!painter.end()) throw std::runtime_error("a impressão não pôde ser concluída.");
}

QFont TFormNotaRich::fontForDialog() const {
    const QFont memo = RichEdit1->document()->defaultFont();
    const QFontInfo drawn(memo);
    QFont f(drawn.family());
    f.setPointSizeF(drawn.pointSizeF());
    f.setWeight(drawn.weight() >= QFont::Bold ? QFont::Bold : QFont::Normal);
    f.setItalic(drawn.italic());
    return f;
}

// ---------------------------------------------------------------- editing and attributes

void TFormNotaRich::Undo1Click() {
    flushPending();
    if (RichEdit1->document()->isUndoAvailable()) RichEdit1->undo();
}

QTextCharFormat TFormNotaRich::attributesAt(int position) const {
    QTextCursor c(RichEdit1->document());
    c.setPosition(position);
    // charFormat() describes the character before the cursor: the one at position is read from
    // its fragment instead (without laying its paragraph out), except at the paragraph's end.
    QTextCharFormat at = c.charFormat();
    if (!c.atBlockEnd())
        for (auto it = c.block().begin(); !it.atEnd(); ++it)
            if (it.fragment().contains(position)) {
                at = it.fragment().charFormat();
                break;
            }
    const QFont f = at.font().resolve(RichEdit1->document()->defaultFont());
    QTextCharFormat rec;
    rec.setFontFamilies({f.family()});
    rec.setFontPointSize(f.pointSizeF() > 0 ? f.pointSizeF() : f.pointSize());
    rec.setFontWeight(f.bold() ? QFont::Bold : QFont::Normal);
    rec.setFontItalic(f.italic());
    rec.setFontUnderline(f.underline());
    rec.setForeground(at.hasProperty(QTextFormat::ForegroundBrush) ? at.foreground()
                                                                    : RichEdit1->palette().brush(QPalette::Text));
    return rec;
}

void TFormNotaRich::writeOverSelection(const QTextCharFormat& attributes) {
    QTextCursor sel = RichEdit1->textCursor();
    if (!sel.hasSelection()) return;
    sel.mergeCharFormat(attributes);
}

void TFormNotaRich::FontNameClick(QAction* item) {
    flushPending();
    QTextCursor sel = RichEdit1->textCursor();
    if (!sel.hasSelection()) return;
    QTextCharFormat rec = attributesAt(sel.selectionStart());
    rec.setFontFamilies({withoutAccelerator(item->text())});
    writeOverSelection(rec);
    item->setChecked(true);
    fontGroup_->setProperty("checkedBefore", QVariant::fromValue(item));
}

void TFormNotaRich::toggleStyleOfSelection(int which, bool fromMenu) {
    flushPending();
    QTextCursor sel = RichEdit1->textCursor();
    if (!sel.hasSelection()) return;
    QTextCharFormat rec = attributesAt(sel.selectionStart());
    if (fromMenu) {
        // The item's check is toggled first and gives the new state.
        QAction* item = which == 0 ? Negrito1 : Italico1;
        item->setChecked(!item->isChecked());
        if (which == 0) rec.setFontWeight(item->isChecked() ? QFont::Bold : QFont::Normal);
        else rec.setFontItalic(item->isChecked());
    } else if (which == 0) {
        rec.setFontWeight(rec.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
    } else if (which == 1) {
        rec.setFontItalic(!rec.fontItalic());
    } else {
        rec.setFontUnderline(!rec.fontUnderline());
    }
    writeOverSelection(rec);
}

void TFormNotaRich::Negrito1Click() { toggleStyleOfSelection(0, true); }
void TFormNotaRich::Italico1Click() { toggleStyleOfSelection(1, true); }
void TFormNotaRich::tbboldClick() { toggleStyleOfSelection(0, false); }
void TFormNotaRich::tbitalicoClick() { toggleStyleOfSelection(1, false); }
void TFormNotaRich::tbunderClick() { toggleStyleOfSelection(2, false); }

void TFormNotaRich::FontSizeClick(QAction* item) {
    flushPending();
    QTextCursor sel = RichEdit1->textCursor();
    if (sel.hasSelection()) {
        QTextCharFormat rec = attributesAt(sel.selectionStart());
        rec.setFontPointSize(item->data().toInt());
        writeOverSelection(rec);
    }
    item->setChecked(true);
    sizeGroup_->setProperty("checkedBefore", QVariant::fromValue(item));
}

void TFormNotaRich::Mais1Click() {
    flushPending();
    QFontDialog dialog(fontForDialog(), this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    if (dialog.exec() != QDialog::Accepted) return;
    const QFont chosen = dialog.selectedFont();
    QTextCursor sel = RichEdit1->textCursor();
    if (sel.hasSelection()) {
        // A fresh record: name, size and colour only, so the styles are cleared.
        QTextCharFormat rec;
        rec.setFontFamilies({chosen.family()});
        rec.setFontPointSize(chosen.pointSizeF() > 0 ? chosen.pointSizeF() : chosen.pointSize());
        rec.setForeground(RichEdit1->palette().brush(QPalette::Text));
        sel.setCharFormat(rec);
    }
    RichEdit1SelectionChange();
}

void TFormNotaRich::AlignmentClick(QAction* item) {
    flushPending();
    if (!item) return;
    onSelectedLines([this, item] { RichEdit1->setAlignment(Qt::Alignment(item->data().toInt())); });
    item->setChecked(true);
    alignGroup_->setProperty("checkedBefore", QVariant::fromValue(item));
}

void TFormNotaRich::Inserirmarcas1Click() {
    flushPending();
    onSelectedLines([this] { toggleBullets(); });
    RichEdit1->setFocus();
}

void TFormNotaRich::toggleBullets() {
    QTextCursor sel = RichEdit1->textCursor();
    QTextCursor start(RichEdit1->document());
    start.setPosition(sel.selectionStart());
    if (start.block().textList()) {
        // Remove the bullets and put the paragraph metrics back to their defaults.
        QTextBlockFormat plain;
        plain.setObjectIndex(-1);
        plain.setIndent(0);
        plain.setTextIndent(0);
        plain.setLeftMargin(0);
        plain.setRightMargin(0);
        plain.setTopMargin(0);
        plain.setBottomMargin(0);
        plain.setLineHeight(0, QTextBlockFormat::SingleHeight);
        QTextDocument* doc = RichEdit1->document();
        QTextBlock b = doc->findBlock(sel.selectionStart());
        const QTextBlock last = doc->findBlock(sel.selectionEnd());
        for (;; b = b.next()) {
            if (QTextList* list = b.textList()) list->remove(b);
            QTextCursor bc(b);
            bc.mergeBlockFormat(plain);
            if (b == last || !b.isValid()) break;
        }
        Inserirmarcas1->setChecked(false);
    } else {
        QTextListFormat bullets;
        bullets.setStyle(QTextListFormat::ListDisc);
        bullets.setIndent(1);
        sel.createList(bullets);
        Inserirmarcas1->setChecked(true);
    }
}

void TFormNotaRich::onSelectedLines(const std::function<void()>& command) {
    const QTextCursor sel = RichEdit1->textCursor();
    QTextCursor step(RichEdit1->document());
    step.beginEditBlock();
    splitIntoLineParagraphs(sel.selectionStart(), sel.selectionEnd());
    command();
    step.endEditBlock();
}

void TFormNotaRich::splitIntoLineParagraphs(int from, int to) { splitLines(*RichEdit1->document(), from, to); }

void splitLines(QTextDocument& document, int from, int to) {
    QTextDocument* doc = &document;
    // A line separator becomes a paragraph separator: positions do not move. A block keeps its
    // first line, so the next one starts at the following line.
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        const QString line = b.text();
        for (qsizetype i = line.lastIndexOf(QChar::LineSeparator); i >= 0;
             i = i > 0 ? line.lastIndexOf(QChar::LineSeparator, i - 1) : -1) {
            QTextCursor c(doc);
            c.setPosition(b.position() + static_cast<int>(i));
            c.deleteChar();
            c.insertBlock();
        }
    }
}

void TFormNotaRich::selectLineOfTripleClick(int position) {
    // The memo selected the paragraph under the pointer and its end: only the line is wanted.
    QTextCursor sel = RichEdit1->textCursor();
    const QTextBlock b = RichEdit1->document()->findBlock(sel.selectionStart());
    const QString text = b.text();
    if (!sel.hasSelection() || sel.selectionStart() != b.position() || !text.contains(QChar::LineSeparator)) return;
    const int inBlock = position - b.position();
    if (inBlock < 0 || inBlock > text.size()) return;
    const qsizetype start = inBlock > 0 ? text.lastIndexOf(QChar::LineSeparator, inBlock - 1) + 1 : 0;
    const qsizetype end = text.indexOf(QChar::LineSeparator, inBlock);
    sel.setPosition(b.position() + static_cast<int>(start));
    sel.setPosition(std::min(b.position() + static_cast<int>(end < 0 ? text.size() : end) + 1,
                             RichEdit1->document()->characterCount() - 1),
                    QTextCursor::KeepAnchor);
    RichEdit1->setTextCursor(sel);
}

void TFormNotaRich::RichEdit1SelectionChange() {
    if (!RichEdit1) return;
    const QTextCursor sel = RichEdit1->textCursor();
    const QTextCharFormat rec = attributesAt(sel.selectionStart());
    const QString family = rec.fontFamilies().toStringList().value(0);
    for (QAction* a : fontGroup_->actions())
        if (a->text() == QLatin1Char('&') + family) {
            a->setChecked(true);
            fontGroup_->setProperty("checkedBefore", QVariant::fromValue(a));
        }
    Negrito1->setChecked(rec.fontWeight() >= QFont::Bold);
    Italico1->setChecked(rec.fontItalic());
    for (QAction* a : sizeGroup_->actions())
        if (a->data().toInt() == qRound(rec.fontPointSize())) {
            a->setChecked(true);
            sizeGroup_->setProperty("checkedBefore", QVariant::fromValue(a));
        }
    QTextCursor start(RichEdit1->document());
    start.setPosition(sel.selectionStart());
    Qt::Alignment align = start.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (align == Qt::AlignLeading || align == 0) align = Qt::AlignLeft;
    if (align == Qt::AlignTrailing) align = Qt::AlignRight;
    for (QAction* a : alignGroup_->actions())
        if (Qt::Alignment(a->data().toInt()) == align) {
            a->setChecked(true);
            alignGroup_->setProperty("checkedBefore", QVariant::fromValue(a));
        }
}

void TFormNotaRich::RichEdit1Change() { Modificado = true; }

// ---------------------------------------------------------------- options

void TFormNotaRich::CorFundo1Click() {
    QPalette pal = RichEdit1->palette();
    const QColor chosen = QColorDialog::getColor(pal.color(QPalette::Base), this);
    if (!chosen.isValid()) return;
    pal.setColor(QPalette::Base, chosen);
    RichEdit1->setPalette(pal);
}

void TFormNotaRich::SoLeitura1Click() {
    RichEdit1->setReadOnly(!RichEdit1->isReadOnly());
    SoLeitura1->setChecked(RichEdit1->isReadOnly());
}

void TFormNotaRich::Contachars1Click() {
    flushPending();
    const auto count = RichEdit1->toPlainText().toUcs4().size();
    prompts().messageDlg(QStringLiteral("O texto possui %1 caracteres.").arg(count), MsgType::Information,
                         {Answer::Ok});
}

void TFormNotaRich::Sobre1Click() {
    prompts().messageDlg(QStringLiteral("Relatório de saída em Rich Text"), MsgType::Information, {Answer::Ok});
}

void TFormNotaRich::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    runCommand([&] { mayClose = !Modificado || ConfirmaGravacao(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    // Saved, or the user declined to save it: a window kept hidden holds nothing to ask about again.
    Modificado = false;
    event->accept();
}

// ---------------------------------------------------------------- instances

namespace {
TFormNotaRich* g_latestExtra = nullptr;

// Every report window alive, in the order they were made.
std::vector<QPointer<TFormNotaRich>>& allReportWindows() {
    static std::vector<QPointer<TFormNotaRich>> windows;
    return windows;
}
} // namespace

void registerReportWindow(TFormNotaRich* w) {
    auto& all = allReportWindows();
    all.erase(std::remove_if(all.begin(), all.end(), [](const QPointer<TFormNotaRich>& p) { return p.isNull(); }), all.end());
    all.emplace_back(w);
}

bool confirmReportsBeforeExit() {
    std::vector<TFormNotaRich*> windows;
    for (const QPointer<TFormNotaRich>& w : allReportWindows())
        if (w) windows.push_back(w);
    return confirmReportsBeforeExit(windows);
}

bool confirmReportsBeforeExit(const std::vector<TFormNotaRich*>& windows) {
    for (TFormNotaRich* w : windows) {
        if (!w->holdsUnsavedReport()) continue;
        // The report asked about is the one in front.
        w->show();
        w->raise();
        if (!w->ConfirmaGravacao()) return false;
    }
    return true;
}



TFormNotaRich& FormNotaRich() {
    static TFormNotaRich* w = new TFormNotaRich;
    return *w;
}

TFormNotaRich* FormNotaRich2() { return g_latestExtra; }

TFormNotaRich& newExtraReportWindow(QWidget* owner) {
    auto* w = new TFormNotaRich(owner);
    w->setObjectName(QStringLiteral("FormNotaRich2"));
    g_latestExtra = w;
    return *w;
}

} // namespace quorel
