#include "descriptive/summary_form_support.h"

#include "numerics/report_sink.h"
#include "shell/command_guard.h"
#include "shell/dialog_fit.h"
#include "shell/prompts.h"
#include "shell/report_preparation.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorel::desc {

namespace {
ReportSink* g_report = nullptr;
}

ReportSink& formReport() { return g_report ? *g_report : roadReport(); }
void setFormReport(ReportSink* sink) { g_report = sink; }

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

void onClick(QAbstractButton* button, std::function<void()> handler) {
    QObject::connect(button, &QAbstractButton::clicked, button, [handler] { runCommand(handler); });
}

void showMessages(const Outcome& o) {
    for (const std::string& m : o.messages) prompts().showMessage(QString::fromStdString(m));
}

SummaryEntryDialog::SummaryEntryDialog(const QString& caption, const std::array<const char*, 7>& labelNames,
                                       const std::array<const char*, 7>& editNames, const char* reportName) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < 7; ++i) {
        labels_[i] = named(new QLabel(this), labelNames[i]);
        edits_[i] = named(new QLineEdit(this), editNames[i]);
        form->addRow(labels_[i], edits_[i]);
        labels_[i]->setVisible(false);
        edits_[i]->setVisible(false);
    }
    layout->addLayout(form);
    extra_ = new QWidget(this);
    extra_->setLayout(new QFormLayout);
    extra_->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(extra_);
    auto* buttons = new QHBoxLayout;
    Bt_Cal_rel = makeButton(this, "Bt_Cal_rel", QStringLiteral("Calcular"));
    reportButton = makeButton(this, reportName, QStringLiteral("Relatório"));
    buttons->addWidget(Bt_Cal_rel);
    buttons->addWidget(reportButton);
    layout->addLayout(buttons);
    onClick(reportButton, [this] { reportClick(); });
}

EditTexts SummaryEntryDialog::editTexts() const {
    EditTexts t;
    for (std::size_t i = 0; i < 7; ++i) t[i] = edits_[i]->text().toStdString();
    return t;
}

void SummaryEntryDialog::reportClick() {
    formReport().show();
    accept();
}

void SummaryEntryDialog::layOutEdits(const std::vector<std::string>& labels, int significanceEdit) {
    for (std::size_t i = 0; i < 7; ++i) {
        const bool shown = i < labels.size();
        labels_[i]->setVisible(shown);
        edits_[i]->setVisible(shown);
        if (!shown) continue;
        labels_[i]->setText(QString::fromStdString(labels[i]));
        edits_[i]->setText(static_cast<int>(i) == significanceEdit ? QStringLiteral("0.05") : QString());
    }
}

void SummaryEntryDialog::startReport(const std::string& heading) {
    ReportSink& out = formReport();
    out.clear();
    out.line(heading);
}

void SummaryEntryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Laid out when the window opens; a message box closing over it changes nothing. The window
    // then takes the size of the edits it shows, each wide enough for the numbers typed there.
    if (event->spontaneous()) return;
    runCommand([this] { FormActivate(); });
    widenEdits(this);
    fitToContents(this);
}

} // namespace quorel::desc
