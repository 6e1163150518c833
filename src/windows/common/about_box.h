#pragma once
// The About box: the program's name and version, credits and contact links.
#include <QDialog>

class QLabel;
class QPushButton;

namespace quorel {

// The version text: the file version when set, else the product version, else "6.5".
QString versionText(const QString& fileVersion, const QString& productVersion);
// The version text of this build.
QString LerVersao();

class TAboutQuorel1 : public QDialog {
    Q_OBJECT
public:
    explicit TAboutQuorel1(QWidget* parent = nullptr);

    QLabel* Labelvopzelq = nullptr;
    QLabel* lblArquitetura = nullptr;
    QLabel* Labelcopyrigt = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LabelKwelp = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtnOkabt = nullptr;

    static QString contactAddress();
    static QString webAddress();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The About box, created on first use and kept for the whole run.
TAboutQuorel1& AboutQuorel1();

} // namespace quorel
