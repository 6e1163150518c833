#pragma once
// The generation of a design as the design dialogs run it: the data table is replaced by a new
// one saved under a name the user chooses, filled, randomised, saved again, and its field book
// written to the report. Works on the data editor's table and file name.
#include "designs/lattice_design.h"
#include "designs/randomised_design.h"

namespace quorel {
class Random;
class ReportSink;
}

namespace quorel::designs {

// True when the data table is open; otherwise shows "Erro: Tabela não está disponível ou não
// foi criada".
bool Tabela_Disponivel();

// Before a design replaces the data table: a modified table is offered for saving. False when
// the user kept it.
bool tableMayBeReplaced();
// The same, then the table is closed. False when the user kept it (nothing is closed).
bool closeTableForDesign();

// Asks for the data file of a randomised design (".bdt" added to a name without extension),
// then closes the open table, creates the empty one and saves it; the file becomes the editor's
// current file. False when the user cancelled (the open table is then as it was) or the table
// could not be created; either way one message has said so.
bool Cria_Estrutura(const RandomisedDesign& d);
// The layouts of a randomised design, computed before anything is written: the systematic one
// and the randomised one, numbered from the first plot number. Reports its progress; when the
// user stops it (OperationCancelled) nothing has been written anywhere.
struct RandomisedPlan {
    PlotRecords systematic{1, 0};
    PlotRecords randomised{1, 0};
};
RandomisedPlan planRandomisedDesign(const RandomisedDesign& d, Random& rng);
// After Cria_Estrutura: the systematic layout is written and saved, then the randomised one is
// written and saved, the field book is appended to report and the table is closed.
void generateRandomisedDesign(const RandomisedDesign& d, const RandomisedPlan& plan, ReportSink& report);

// Asks for the data file of a lattice (the name as chosen), then closes the open table, creates
// the empty one and saves it; the save dialog is the only one that asks before replacing a file.
// False when cancelled (the open table is then as it was) or failed (the message has been shown).
bool Cria_Estrutura_LAT();
// The lattice built, its treatments randomised and its plots numbered from the first plot
// number, with the warnings of its construction; computed before anything is written, and
// stopped like planRandomisedDesign.
LatticeLayout planLatticeDesign(const LatticeDesign& d, Random& rng);
// After Cria_Estrutura_LAT: the warnings of the plan are shown in turn, the plan is written into
// the table and saved, and the field book appended to report.
void generateLatticeDesign(const LatticeLayout& plan, ReportSink& report);

} // namespace quorel::designs
