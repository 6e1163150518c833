/*
 * Runs the design commands against the shared data table and the graph form's current file name.
 * Cria_Estrutura and Cria_Estrutura_LAT ask for a file, then replace the table with an empty one
 * saved under that name. The plan functions compute layouts under a progress window without
 * touching the table. generateRandomisedDesign and generateLatticeDesign then write those layouts
 * into the table, save it and append the field book to the report. Cancellations and failures are
 * reported to the user through prompts() messages.
 */
#include "designs/design_generation.h"

#include "numerics/progress.h"
#include "shell/app.h"
#include "shell/bdt_file.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"
#include "shell/prompts.h"

#include <QCoreApplication>
#include <exception>
#include <functional>

namespace quorel::designs {

namespace {

// Filter of the save dialog: data files first, then every file.
const QString kSaveFilter = QStringLiteral("Arquivos de Dados (*.bdt);;Todos os arquivos (*.*)");

// The save dialog of the design commands; empty when cancelled (the user has been told).
QString chooseDesignFile() {
    // The dialog opens in the graph form's LastDirectory.
    const QString chosen = prompts().saveFileName(QStringLiteral("Salvar como"), GraphForm().LastDirectory, kSaveFilter);
    if (chosen.isEmpty()) prompts().showMessage(QStringLiteral("Operação cancelada pelo usuário"));
    return chosen;
}

// what() is read as UTF-8 text for the message box.
QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Tabela_Disponivel, followed by the step's own message when the table is not there.
bool tableReadyFor(const QString& step) {
    // When the table is missing, two messages appear: first Tabela_Disponivel's general one, then
    // the step's own.
    if (Tabela_Disponivel()) return true;
    prompts().showMessage(step);
    return false;
}

QString programDir() { return QCoreApplication::applicationDirPath(); }

// Closes the open table (its changes were offered for saving before the file was chosen), then
// creates the empty table of a design and saves it under fileName, which becomes the editor's
// file. On an error the table is closed and the message shown after errorPrefix.
bool createEmptyTable(const QString& fileName, const std::function<void()>& create, const QString& errorPrefix) {
    // Reached only after a file was chosen, so a cancelled dialog leaves the open table as it was.
    if (table1().active()) table1().close();
    try {
        create();
        saveBdtFile(table1(), fileName);
    } catch (const std::exception& e) {
        // create() or the save may throw after the new table was opened; closing it leaves no
        // half-made design in the editor.
        if (table1().active()) table1().close();
        prompts().showMessage(errorPrefix + errorText(e));
        return false;
    }
    // Set only after the save succeeded, so a failure keeps the editor's previous file name.
    GraphForm().CurrentFileName = fileName;
    return true;
}

} // namespace

bool Tabela_Disponivel() {
    if (table1().active()) return true;
    prompts().showMessage(QStringLiteral("Erro: Tabela não está disponível ou não foi criada"));
    return false;
}

bool tableMayBeReplaced() { return GraphForm().QuerySaveChanges(); }

bool closeTableForDesign() {
    if (!tableMayBeReplaced()) return false;
    if (table1().active()) table1().close();
    return true;
}

bool Cria_Estrutura(const RandomisedDesign& d) {
    const QString chosen = chooseDesignFile();
    if (chosen.isEmpty()) return false;
    // completedFileName can still refuse the name by returning empty, which is treated as a
    // cancellation with its own message.
    const QString fileName = GraphForm().completedFileName(chosen);
    if (fileName.isEmpty()) {
        prompts().showMessage(QStringLiteral("Operação cancelada pelo usuário"));
        return false;
    }
    return createEmptyTable(fileName, [&] { createDesignTable(table1(), d); }, QStringLiteral("Erro ao criar estrutura: "));
}

RandomisedPlan planRandomisedDesign(const RandomisedDesign& d, Random& rng) {
    // The scope lasts until return, so it covers both the plot generation and the randomisation.
    ProgressScope progress("Gerando o plano experimental", 0);
    RandomisedPlan plan;
    plan.systematic = Gera_Parcelas(d);
    // The systematic order is kept as generated; only the copy is randomised and then numbered
    // from Parcela_Inicial.
    plan.randomised = plan.systematic;
    if (d.dic)
        Casualiza_DIC(plan.randomised, d, rng);
    else
        Casualiza_DBC(plan.randomised, d, rng);
    numberPlots(plan.randomised, d.Parcela_Inicial);
    return plan;
}

void generateRandomisedDesign(const RandomisedDesign& d, const RandomisedPlan& plan, ReportSink& report) {
    DataTable& table = table1();
    // A reference to the editor's current name, which Cria_Estrutura set; both saves below use it.
    QString& fileName = GraphForm().CurrentFileName;
    // Availability is checked again before each write, because a save can leave the table closed.
    if (!tableReadyFor(QStringLiteral("Erro: Tabela não foi criada corretamente"))) return;
    writePlots(table, plan.systematic);
    // This first save always passes Planilha_Casualizada.fds; only the second save chooses its
    // name by d.dic.
    saveDesignTable(table, fileName, programDir(), QStringLiteral("Planilha_Casualizada.fds"));

    if (!tableReadyFor(QStringLiteral("Erro: Tabela não está disponível para casualização"))) return;
    writePlots(table, plan.randomised);
    saveDesignTable(table, fileName, programDir(),
                    d.dic ? QStringLiteral("Backup_Quorel.fds") : QStringLiteral("Planilha_Casualizada.fds"));

    if (!table.active()) {
        prompts().showMessage(QStringLiteral("Não há dados para gerar relatório"));
        return;
    }
    // The report is built from the randomised rows now in the table, before the table is closed.
    Relatorio_Campo(table, d, fileName, report);
    table.close();
}

bool Cria_Estrutura_LAT() {
    const QString chosen = chooseDesignFile();
    // Unlike Cria_Estrutura, the chosen name is used as typed, without completedFileName.
    if (chosen.isEmpty()) return false;
    // The save dialog has asked before replacing an existing file: nothing asks again.
    return createEmptyTable(chosen, [] { createLatticeTable(table1()); },
                            QStringLiteral("Erro ao criar estrutura da tabela: "));
}

LatticeLayout planLatticeDesign(const LatticeDesign& d, Random& rng) {
    ProgressScope progress("Gerando o plano experimental", 0);
    LatticeLayout plan = generateLattice(d);
    Casualiza_Tratamentos(plan.plots, d.Num_Trat(), rng);
    numberPlots(plan.plots, d.Parcela_Inicial_Lat);
    return plan;
}

void generateLatticeDesign(const LatticeLayout& plan, ReportSink& report) {
    DataTable& table = table1();
    // Warnings are shown before the table check, so they appear even when nothing is written.
    for (const QString& warning : plan.warnings) prompts().showMessage(warning);
    if (!table.active()) {
        prompts().showMessage(QStringLiteral("Erro: Tabela não está ativa para gerar relatório"));
        return;
    }
    writePlots(table, plan.plots);
    table.checkBrowseMode();
    saveBdtFile(table, GraphForm().CurrentFileName);
    // The report reads the rows just saved, under the same current file name.
    Relatorio_LAT(table, GraphForm().CurrentFileName, report);
}

} // namespace quorel::designs
