/*
 * Builds the About dialog: a column of centred labels with the program name and version, credits
 * and two clickable contact lines, above an OK button that accepts. The version line comes from
 * the build's version text through versionText, which falls back to a product version and then to
 * a fixed text. Mouse releases on the contact and web labels reach the dialog's own event filter,
 * which hands the matching address to the desktop's default handler. AboutQuorel1 creates the box
 * on its first call and keeps it. Each time the box is shown, it clears pending override cursors
 * and, when it has no parent, centres itself on its screen.
 */
#include "windows/common/about_box.h"

#include "version.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace quorel {

// Returns the first non-empty text. An empty file version with "x" as product version gives "x";
// both empty give the fixed fallback.
QString versionText(const QString& fileVersion, const QString& productVersion) {
    if (!fileVersion.isEmpty()) return fileVersion;
    if (!productVersion.isEmpty()) return productVersion;
    return QStringLiteral("6.5");
}

// The product version passed is empty, so the result is either the build's version text or the
// fixed fallback.
QString LerVersao() { return versionText(QStringLiteral(QUOREL_VERSION_TEXT), QString()); }

QString TAboutQuorel1::contactAddress() { return QStringLiteral("suporte@quorel.example"); }
QString TAboutQuorel1::webAddress() { return QStringLiteral("https://quorel.example/"); }

namespace {

constexpr int kTextMargin = 16;

// An empty family keeps the label's default font family, and an invalid colour keeps the palette's
// text colour, so callers pass QString() or QColor() to leave either unchanged.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QString& family, const QColor& colour,
                  bool bold) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    // The labels span the whole width; their texts keep a margin from both edges.
    l->setContentsMargins(kTextMargin, 0, kTextMargin, 0);
    QFont f = l->font();
    if (!family.isEmpty()) f.setFamily(family);
    f.setBold(bold);
    l->setFont(f);
    if (colour.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
    }
    return l;
}

} // namespace

TAboutQuorel1::TAboutQuorel1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutQuorel1"));
    setWindowTitle(QStringLiteral("About Quorel"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    const QString black = QStringLiteral("Arial Black");

    Labelvopzelq = makeLabel(this, "Labelvopzelq", QStringLiteral("DPT/ZELQ"), black, Qt::blue, true);
    lblArquitetura = makeLabel(this, "lblArquitetura", QString(), QString(), QColor(), false);
    Labelcopyrigt = makeLabel(this, "Labelcopyrigt", QStringLiteral("Copyright © DPT/ZELQ. Todos os direitos reservados."),
                              QString(), QColor(), true);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Contato: ") + contactAddress(), black, QColor(0, 128, 128), false);
    LabelKwelp = makeLabel(this, "LabelKwelp", QStringLiteral("Suporte econômico Kwelp"), black, Qt::red, true);
    Label2 = makeLabel(this, "Label2", webAddress(), QString(), Qt::blue, true);
    Label2->setCursor(Qt::PointingHandCursor);
    // The dialog filters events of its own two link labels, so eventFilter below sees their
    // clicks.
    Label1->installEventFilter(this);
    Label2->installEventFilter(this);

    // Name and version across the whole width, centred, in a large font.
    lblArquitetura->setText(QStringLiteral("Quorel ") + LerVersao() + QStringLiteral(" (") + QStringLiteral("64-bit") +
                            QStringLiteral(")"));
    QFont big = lblArquitetura->font();
    big.setPointSize(16);
    lblArquitetura->setFont(big);
    // Expanding lets the version line take the dialog's full width, so its centring is across the
    // whole box.
    lblArquitetura->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    BitBtnOkabt = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOkabt->setObjectName(QStringLiteral("BitBtnOkabt"));
    // As the default button, Enter presses OK, which accepts and closes the box.
    BitBtnOkabt->setDefault(true);
    connect(BitBtnOkabt, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    // The side margins are zero because each label keeps its own margin of kTextMargin pixels.
    layout->setContentsMargins(0, 12, 0, 12);
    for (QLabel* l : {Labelvopzelq, lblArquitetura, Labelcopyrigt, Label1, LabelKwelp, Label2}) layout->addWidget(l);
    layout->addSpacing(8);
    layout->addWidget(BitBtnOkabt, 0, Qt::AlignHCenter);
    // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutQuorel1::showEvent(QShowEvent* event) {
    // The menu item set the busy cursor before showing the box.
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // Only a parentless box is placed here: it moves so that its centre meets the centre of its
    // screen's available area.
    if (QWidget* screenParent = parentWidget(); !screenParent) {
        if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool TAboutQuorel1::eventFilter(QObject* watched, QEvent* event) {
    // Acts on the button release. The event is then passed on to QDialog's filter, so the click is
    // not consumed.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Label1) QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + contactAddress()));
        else if (watched == Label2) QDesktopServices::openUrl(QUrl(webAddress()));
    }
    return QDialog::eventFilter(watched, event);
}

TAboutQuorel1& AboutQuorel1() {
    // Made with new, without a parent and never deleted, so every call returns the same dialog
    // with whatever state it last had.
    static TAboutQuorel1* w = new TAboutQuorel1;
    return *w;
}

} // namespace quorel
