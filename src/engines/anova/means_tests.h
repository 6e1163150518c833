#pragma once
// Level means of a factor and the multiple-comparison tests run on them: Tukey, Student-Newman-Keuls,
// t with Bonferroni's correction, t with the least significant difference, and Scott-Knott (1974).
//
// The tests are plain functions of the means, the error term and the level, so the tests of a
// main-effect line and those of a breakdown of an interaction run the same code; what differs
// between the two (where the means and the error term come from, the shorter headers of a
// breakdown) is passed in.
#include "engines/anova/anova_state.h"
#include "numerics/report_sink.h"
#include "numerics/typed_decimal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorel::anova {

struct AnovaRun;
class TableStore;

// One level of the factor under test.
struct med1 {
    long double n_rep = 0;       // observations of the level
    long double media_trat = 0;  // mean of the response over them, less the reference of its set
    std::int32_t trat = 0;       // level number, in the order the levels were met
    std::int32_t n_acum = 0;     // observations of this level and all before it
    std::string nome;            // the level's name as printed (text, or the value in the general format)
    // The decimals typed: the level's responses less the reference, summed exactly as a whole
    // number of units 10^-casasUnidades (when MediasNiveis::decimais()), and their mean. Without
    // them mediaDigitada is media_trat.
    long double somaUnidades = 0;
    long double mediaDigitada = 0;
};

// A group of means that do not differ: first and last position among the sorted means (from 1).
struct traco {
    std::int32_t ini = 0, fim = 0;
    bool operator==(const traco&) const = default;
};

// The means of the levels of one factor: positions 1..k() of rec (rec[0] is never used), in the
// order the levels were closed until Ordena_Medias sorts them.
//
// The means are held as differences from a value of the data (`referencia`), so that the
// differences between them, on which every test and contrast rests, keep their digits when the
// data sit far from zero; the report prints referencia and the difference together.
//
// When the responses were typed as decimals on a common grid, the levels may also carry the exact
// sums of those decimals (Somas_Decimais, for Scott-Knott, whose cuts tie): the test then sorts
// and splits the means of the decimals typed, so that means equal as typed are equal and cuts with
// equal sums of squares tie exactly.
struct MediasNiveis {
    std::vector<med1> rec = std::vector<med1>(1);
    long double somaInversos = 0;  // sum of 1/n over the levels
    bool contagensIguais = true;   // every level closed so far has the count of the first
    std::int32_t n_acum = 0;       // running count of observations (a breakdown starts it at its first row)
    long double referencia = 0;
    int casasUnidades = -1;        // the unit of somaUnidades, 10^-casasUnidades; -1: no exact sums

    int k() const { return static_cast<int>(rec.size()) - 1; }
    // Harmonic mean of the numbers of observations: with equal numbers that number exactly.
    long double r() const {
        if (contagensIguais && k() > 0) return static_cast<long double>(rec[1].n_rep);
        return static_cast<long double>(k()) / somaInversos;
    }
    const med1& operator[](int p) const { return rec[static_cast<std::size_t>(p)]; }
    // The mean at position p less referencia.
    long double media(int p) const { return rec[static_cast<std::size_t>(p)].media_trat; }
    // Whether the levels carry the exact sums of the decimals typed.
    bool decimais() const { return casasUnidades >= 0; }
    // The mean at position p less referencia, of the decimals typed when the levels carry them.
    long double mediaDigitada(int p) const { return rec[static_cast<std::size_t>(p)].mediaDigitada; }
    // That mean in units, as an exact fraction (decimais() only).
    Racional mediaExata(int p) const;

    // Closes a level of n observations whose responses (less referencia) sum to soma.
    void fechaNivel(std::int32_t n, long double soma, std::string nome);
    // Closes a level of n observations whose mean less referencia is media.
    void fechaMedia(std::int32_t n, long double media, std::string nome);
};

// What one test needs besides the means.
struct TesteMedias {
    int codigo = TestTukey;      // 1 Tukey, 2 SNK, 3 t Bonferroni, 4 t LSD, 5 Scott-Knott
    long double alpha = 0.05L;   // level chosen for the test, before the test's correction
    Var_Q_Anava erro;            // error term: only GL and QM are used
    std::string fator;           // field name of the factor, for the titles
    bool desdobramento = false;  // breakdown layout: shorter SNK header, no Scott-Knott header
};

struct ResultadoTeste {
    long double alpha = 0;        // the corrected level the test used
    long double dms = 0;          // least significant difference of codes 1, 3 and 4 (0 otherwise)
    std::vector<traco> grupos;    // groups in the order written
};

// The level a test uses in place of the one chosen.
long double Corrige_Alpha(int codigo, long double alpha);

// The error term of a main-effect line: the first error line at or below line i.
Var_Q_Anava Erro_Proximo(const AnovaState& s, int i);

// Sorts positions a..b by mean, ascending (quicksort; ties keep no particular order).
void Ordena_Medias(MediasNiveis& m, int a, int b);

// Least significant difference of Tukey (1), t Bonferroni (3) or t LSD (4) for k means with
// harmonic replication r; 0 when the error term has no degrees of freedom.
long double DMS_Teste(int codigo, int k, long double r, const Var_Q_Anava& erro, long double alpha);

// Maximal runs of the sorted means whose spread is at most dms, by first position.
std::vector<traco> Grupos_DMS(const MediasNiveis& m, long double dms);

// Student-Newman-Keuls groups of the sorted means; the critical difference of every span is
// written to spans ("p          DMS(p)") when it is given.
std::vector<traco> Grupos_SNK(const MediasNiveis& m, long double alpha, const Var_Q_Anava& erro,
                              ReportSink* spans);

// Scott-Knott groups of the sorted means: disjoint runs numbered from the lowest means upwards.
// Each run is split at its best cut; of cuts with equal between-group sums of squares the first
// one is taken. With the exact sums of the decimals typed the means are those decimals' and ties
// are decided exactly.
std::vector<traco> Grupos_SK(const MediasNiveis& m, long double alpha, const Var_Q_Anava& erro);

// The table of means with the group marks of the test.
void Imprime_Medias(ReportSink& out, const TesteMedias& t, const MediasNiveis& m, const ResultadoTeste& res);

// Runs test t on the means m: sorts them, writes the test's header, finds the groups and writes
// the table of means. Returns the level used, the least significant difference and the groups.
ResultadoTeste Executa_Teste_Medias(ReportSink& out, MediasNiveis& m, const TesteMedias& t);

// Closes, as further levels of m, the groups g0..g1-1 of the run's last Ordena_Fatores, each
// named by its level of column col (a factor of LB_Var).
void Fecha_Grupos(const AnovaRun& run, std::size_t g0, std::size_t g1, int col, MediasNiveis& m);

// The exact sums of the decimals typed of the levels of m, closed (Fecha_Grupos) from the groups
// g0..g1-1 of the run's last Ordena_Fatores, recovered from their computed sums: each lies
// within the roundings of the binary numbers (half an ulp of each response and of the reference,
// and the roundings of the sums) of a whole number of units of the response's grid, which is the
// sum when that distance is below half a unit. Leaves m without exact sums (casasUnidades -1)
// when the response is transformed, has no common grid, or a level's sum cannot be told so (a
// level of many responses of 15 significant digits).
void Somas_Decimais(const AnovaRun& run, std::size_t g0, std::size_t g1, MediasNiveis& m);

// A level of a factor column as the reports name it: a text cut to 30 bytes, a number in the
// general format.
std::string Nome_Nivel(const TableStore& tab, int col, std::uint32_t nivel);

// Stores the level a test used in Alpha and, for Tukey and SNK, back in Alpha_FV[i][k].
void Guarda_Alpha(AnovaState& st, int i, int k, int codigo, long double alpha);

// The means of the levels of main-effect line i for the response and analysis the run holds
// (after Totais_Resposta), levels in key order, with the rows the response uses.
MediasNiveis Medias_Niveis_FV(AnovaRun& run, int i);

// Test k of main-effect line i on the response and analysis the run holds (v, t): the level
// means, the test and the table of means. The level used is left in Alpha, and the Tukey and SNK
// tests write it back to Alpha_FV. Codes 6 and 7 (contrasts, regression) are not run here.
void Medias_FV(AnovaRun& run, int v, int t, int i, int k);

} // namespace quorel::anova
