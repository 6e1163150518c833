/*
 * Lets the user pick fields of the open table and runs the Shapiro-Wilk command on them.
 * SW_Aplicar opens a table, shows the single TSW01 dialog modally, passes the indices of the
 * selected fields to swTestFields, shows the report and may then close the table. Each time the
 * program shows the dialog, FormActivate refills its list from the current table, so the selected
 * rows map to field numbers.
 */
#include "regression/shapiro_wilk_form.h"

#include "numerics/report_sink.h"
#include "regression/shapiro_wilk_commands.h"
#include "shell/app.h"
#include "shell/command_guard.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorel::regression {

TSW01::TSW01(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SW01"));
    setWindowTitle(QStringLiteral("Variáveis a analisar"));
    Label1 = new QLabel(QStringLiteral("Use o Control ou  o Shift juntamente com o mouse para selecionar:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SW_LB = new QListWidget(this);
    SW_LB->setObjectName(QStringLiteral("SW_LB"));
    SW_LB->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Finalizar = new QPushButton(QStringLiteral("Finalizar"), this);
    Finalizar->setObjectName(QStringLiteral("Finalizar"));
    Cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    Cancelar->setObjectName(QStringLiteral("Cancelar"));
    Finalizar->setAutoDefault(false);
    Cancelar->setAutoDefault(false);
    connect(Finalizar, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Finalizar);
    buttons->addWidget(Cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(SW_LB);
    layout->addLayout(buttons);
    resize(380, 360);
}

void TSW01::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows from the window system do not refill the list. runCommand turns an
    // exception from FormActivate into a message instead of letting it leave the event handler.
    if (!event->spontaneous()) runCommand([this] { FormActivate(); });
}

void TSW01::FormActivate()
{
    const DataTable& table = table1();
    SW_LB->clear();
    // Without an active table the list stays empty and n keeps its previous value.
    if (!table.active()) return;
    for (int f = 0; f < table.fieldCount(); ++f) SW_LB->addItem(table.field(f).name);
    n = table.recordCount();
}

std::vector<int> TSW01::chosenFields() const
{
    std::vector<int> chosen;
    // Row i is field i because FormActivate adds one item per field, in field order.
    for (int i = 0; i < SW_LB->count(); ++i)
        if (SW_LB->item(i)->isSelected()) chosen.push_back(i);
    return chosen;
}

TSW01& SW01()
{
    // Built on the first call with no parent and never deleted, so it keeps its state between
    // commands.
    static TSW01* form = new TSW01;
    return *form;
}

void SW_Aplicar(ReportSink& report)
{
    // The data file is chosen before the fields: a cancelled choice ends the command there, and
    // Cancelar on the offer to save a modified table keeps it and ends the command too; either
    // way the open table stays as it was.
    DataTable& table = table1();
    if (!GraphForm().OpenTable()) return;
    TSW01& form = SW01();
    if (form.exec() != QDialog::Accepted) return;
    swTestFields(report, table, form.chosenFields());
    report.show();
    // The table is closed only when QuerySaveChanges returns true; otherwise it stays open.
    if (GraphForm().QuerySaveChanges()) table.close();
}

} // namespace quorel::regression
