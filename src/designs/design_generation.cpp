#include "designs/design_generation.h"

#include "shell/app.h"
#include "shell/bdt_file.h"
#include "shell/data_table.h"
#include "shell/graph_form.h"
#include "shell/prompts.h"

#include <QCoreApplication>
#include <exception>

namespace quorel::designs {

namespace {

const QString kSaveFilter = QStringLiteral("Arquivos de Dados (*.bdt);;Todos os arquivos (*.*)");

// The save dialog of the design commands; empty when cancelled (the user has been told).
QString chooseDesignFile() {
    const QString chosen = prompts().saveFileName(QStringLiteral("Salvar como"), GraphForm().LastDirectory, kSaveFilter);
    if (chosen.isEmpty()) prompts().showMessage(QStringLiteral("Operação cancelada pelo usuário"));
    return chosen;
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Tabela_Disponivel, followed by the step's own message when the table is not there.
bool tableReadyFor(const QString& step) {
    if (Tabela_Disponivel()) return true;
    prompts().showMessage(step);
    return false;
}

QString programDir() { return QCoreApplication::applicationDirPath(); }

} // namespace

bool Tabela_Disponivel() {
    if (table1().active()) return true;
    prompts().showMessage(QStringLiteral("Erro: Tabela não está disponível ou não foi criada"));
    return false;
}

bool closeTableForDesign() {
    if (!GraphForm().QuerySaveChanges()) return false;
    if (table1().active()) table1().close();
    return true;
}

bool Cria_Estrutura(const RandomisedDesign& d) {
    const QString chosen = chooseDesignFile();
    if (chosen.isEmpty()) return false;
    const QString fileName = GraphForm().completedFileName(chosen);
    if (fileName.isEmpty()) {
        prompts().showMessage(QStringLiteral("Operação cancelada pelo usuário"));
        return false;
    }
    try {
        createDesignTable(table1(), d);
        saveBdtFile(table1(), fileName);
    } catch (const std::exception& e) {
        if (table1().active()) table1().close();
        prompts().showMessage(QStringLiteral("Erro ao criar estrutura: ") + errorText(e));
        return false;
    }
    GraphForm().CurrentFileName = fileName;
    return true;
}

void generateRandomisedDesign(const RandomisedDesign& d, ReportSink& report, Random& rng) {
    DataTable& table = table1();
    QString& fileName = GraphForm().CurrentFileName;
    PlotRecords plots = Gera_Parcelas(d);
    if (!tableReadyFor(QStringLiteral("Erro: Tabela não foi criada corretamente"))) return;
    writePlots(table, plots);
    saveDesignTable(table, fileName, programDir(), QStringLiteral("Planilha_Casualizada.fds"));

    if (!tableReadyFor(QStringLiteral("Erro: Tabela não está disponível para casualização"))) return;
    if (d.dic)
        Casualiza_DIC(plots, d, rng);
    else
        Casualiza_DBC(plots, d, rng);
    numberPlots(plots, d.Parcela_Inicial);
    writePlots(table, plots);
    saveDesignTable(table, fileName, programDir(),
                    d.dic ? QStringLiteral("Backup_Quorel.fds") : QStringLiteral("Planilha_Casualizada.fds"));

    if (!table.active()) {
        prompts().showMessage(QStringLiteral("Não há dados para gerar relatório"));
        return;
    }
    Relatorio_Campo(table, d, fileName, report);
    table.close();
}

bool Cria_Estrutura_LAT() {
    const QString chosen = chooseDesignFile();
    if (chosen.isEmpty()) return false;
    TGraphForm& editor = GraphForm();
    const QString previous = editor.CurrentFileName;
    editor.CurrentFileName = chosen;
    bool saved = false;
    try {
        createLatticeTable(table1());
        saved = editor.SaveTable();
    } catch (const std::exception& e) {
        prompts().showMessage(QStringLiteral("Erro ao criar estrutura da tabela: ") + errorText(e));
    }
    if (!saved) {
        // Declined or failed: nothing is generated over the file the user kept.
        editor.CurrentFileName = previous;
        if (table1().active()) table1().close();
    }
    return saved;
}

void generateLatticeDesign(const LatticeDesign& d, ReportSink& report, Random& rng) {
    DataTable& table = table1();
    LatticeLayout layout = generateLattice(d);
    for (const QString& warning : layout.warnings) prompts().showMessage(warning);
    const QString activeError = QStringLiteral("Erro: Tabela não está ativa para gerar relatório");
    if (!table.active()) {
        prompts().showMessage(activeError);
        return;
    }
    Casualiza_Tratamentos(layout.plots, d.Num_Trat(), rng);
    numberPlots(layout.plots, d.Parcela_Inicial_Lat);
    writePlots(table, layout.plots);
    table.checkBrowseMode();
    saveBdtFile(table, GraphForm().CurrentFileName);
    Relatorio_LAT(table, GraphForm().CurrentFileName, report);
}

} // namespace quorel::designs
