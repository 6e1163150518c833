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

// Before a design replaces the data table: a modified table is offered for saving, then the
// table is closed. False when the user kept it (nothing is closed).
bool closeTableForDesign();

// Asks for the data file of a randomised design (".bdt" added to a name without extension),
// creates the empty table and saves it; the file becomes the editor's current file. False when
// the user cancelled or the table could not be created (the message has been shown).
bool Cria_Estrutura(const RandomisedDesign& d);
// After Cria_Estrutura: the systematic layout is written and saved, randomised, numbered and
// saved again, the field book is appended to report and the table is closed.
void generateRandomisedDesign(const RandomisedDesign& d, ReportSink& report, Random& rng);

// Asks for the data file of a lattice (the name as chosen), creates the empty table and saves
// it through the editor, which asks before replacing a file. False when cancelled or failed.
bool Cria_Estrutura_LAT();
// After Cria_Estrutura_LAT: the lattice is built (its warnings shown in turn), its treatments
// randomised, the plots numbered from the first plot number, the table saved and the field
// book appended to report.
void generateLatticeDesign(const LatticeDesign& d, ReportSink& report, Random& rng);

} // namespace quorel::designs
