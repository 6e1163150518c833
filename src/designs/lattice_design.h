#pragma once
// Lattice designs: r replicates of s blocks of k plots with v = s·k treatments. Square
// lattices (k = s) from the field of integers modulo a prime, a group table for prime powers
// or cyclic squares otherwise; rectangular arrangements (k < s) by cyclic shifts. Then a random
// permutation of the treatment labels and the field book. Plain QtCore.
#include "designs/randomised_design.h"
#include "numerics/matrices.h"

#include <QString>
#include <QStringList>

namespace quorel {
class DataTable;
class Random;
class ReportSink;
}

namespace quorel::designs {

// Bound of the block count and the block size of a lattice.
inline constexpr int kMaxLatticeSide = 1000;

struct LatticeDesign {
    int Num_Rep_Lat = 2;          // r: replicates
    int Num_Blocos = 0;           // s: blocks per replicate
    int Tam_Bloco = 0;            // k: plots per block
    int Parcela_Inicial_Lat = 1;  // number of the first plot

    long long Num_Trat() const { return static_cast<long long>(Num_Blocos) * Tam_Bloco; }
    long long plots() const { return Num_Rep_Lat * Num_Trat(); }
};

// Number helpers.
// True unless some d from 2 to n div 2 divides n (so 1, 2 and 3 count as prime).
bool E_Primo(int n);
// True when n is a power p^e of a prime, with p and e.
bool Potencia_Primo(int n, int& p, int& e);
// The smallest primitive root of the prime p (called with n = p); 1 when there is none.
int Raiz_Primitiva(int p, int n);
// a^b mod n for b >= 1.
int Potencia_Mod(int a, int b, int n);
// (a + b) mod n.
int Soma_Mod(int a, int b, int n);

// The lattice before randomisation: records (plot number, replicate, block, treatment) in the
// order replicate, block, plot, and the warnings the construction gives, each a single text.
struct LatticeLayout {
    PlotRecords plots{4, 0};
    QStringList warnings;
};

// The square lattice for k = s when k < 8 or k is prime, or the rectangular arrangement for
// k < s; no records for k > s.
LatticeLayout Gera_Latice(const LatticeDesign& d);
// The square lattice for k = s >= 8 not prime: cyclic squares. They keep every pair of treatments
// apart up to replicate p + 1, p the smallest prime dividing k.
LatticeLayout Gera_Latice_NaoPrimo(const LatticeDesign& d);
// The generator the dialog chooses for d, with the warnings on its plan: for 6 x 6 from replicate
// 4 on, and for the cyclic squares beyond the replicates that keep every pair apart, the ones on
// Galois fields or cyclic squares, naming how many first replicates keep the pairs apart; then the
// count of the pairs of treatments meeting in more than one block, when there are any.
LatticeLayout generateLattice(const LatticeDesign& d);

// How the pairs of treatments of a plan meet (blocks are the runs of blockSize records in table
// order, the replicate in field 1).
struct PairMeetings {
    long long repeatedPairs = 0;       // pairs that share more than one block; none in a lattice
    int firstReplicateRepeating = 0;   // the first replicate where a pair meets again; 0 for none
};
PairMeetings pairMeetings(const PlotRecords& plots, long long v, int blockSize);
// Treatment pairs of the plan that share more than one block.
long long pairsMeetingMoreThanOnce(const PlotRecords& plots, long long v, int blockSize);
// The warning about pairs that meet more than once.
QString repeatedPairsWarning(long long pairs);
// Replaces every treatment t by label[t] of one uniformly random permutation of 1 to v drawn from
// rng by the Fisher-Yates shuffle (for c = 1 .. v - 1, exchange labels c and c + Random(v - c + 1)),
// applied to the whole design.
void Casualiza_Tratamentos(PlotRecords& plots, long long v, Random& rng);

// The table structure: "Parcelas", "Repeticoes", "Blocos", "Tratamentos".
void createLatticeTable(DataTable& table);
// The field book of the lattice in the open table.
void Relatorio_LAT(const DataTable& table, const QString& fileName, ReportSink& report);

} // namespace quorel::designs
